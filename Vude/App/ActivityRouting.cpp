#include "Vude/App/ActivityRouting.h"

#include "Vude/Shell/NotchPanel.h"
#include "Vude/Shell/NotchViewModel.h"
#include "VudeKit/Numbers.h"
#include "VudeUI/PercentText.h"
#include "VudeServices/NowPlayingSource.h"

#include <QPointer>

ActivityRouting::ActivityRouting(ActivityCoordinator& coordinator, ActiveModel activeModel, MediaSource mediaSource,
                                 QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_activeModel(std::move(activeModel))
    , m_mediaSource(std::move(mediaSource))
{
}

std::string ActivityRouting::traceLine(const ActivityPayload& payload)
{
    const auto quoted = [](const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "-"; };
    const ActivityTrailing& trailing = payload.trailing();
    std::string accessory = "none";
    if (const auto* bar = trailing.as<ActivityTrailing::Bar>()) {
        accessory = "bar " + formatShortest(bar->fraction) + " " + std::string(rawValue(bar->look.style)) + " " +
                    std::string(rawValue(bar->look.speed));
        if (bar->look.showsPercentage)
            accessory += " \"" + levelPercentText(bar->fraction) + "\"";
    }
    else if (const auto* percent = trailing.as<ActivityTrailing::Percent>())
        accessory = "percent " + formatShortest(percent->fraction);
    else if (const auto* waveform = trailing.as<ActivityTrailing::Waveform>())
        accessory = waveform->isPlaying ? "waveform playing" : "waveform";
    else if (const auto* text = trailing.as<ActivityTrailing::Text>())
        accessory = "text \"" + text->text + "\"";
    return "activity shown " + std::string(rawValue(payload.kind())) + " " + quoted(payload.title()) + " / " +
           quoted(payload.subtitle()) + " " + accessory + " " + formatShortest(toSeconds(payload.duration())) + " s";
}

void ActivityRouting::show(NotchViewModel& model, const ActivityPayload& payload)
{
    if (m_trace)
        m_trace(traceLine(payload));
    model.send(NotchEvent::activityArrived(payload));
}

void ActivityRouting::present(const ActivityPayload& payload)
{
    if (NotchViewModel* model = m_activeModel())
        show(*model, payload);
}

void ActivityRouting::syncCoordinatorToSurface()
{
    NotchViewModel* model = m_activeModel();
    if (!model)
        return;
    if (const auto& current = m_coordinator.current()) {
        show(*model, *current);
        return;
    }
    if (m_trace)
        m_trace("activity ended");
    model->send(NotchEvent::activityTimedOut());
}

void ActivityRouting::handleEffect(const NotchEffect& effect, NotchViewModel* source)
{
    switch (effect.kind()) {
    case NotchEffect::Kind::cycleActivity: {
        const auto before = m_coordinator.current();
        m_coordinator.cycle(effect.forward());
        showIfChanged(before, targetFor(source));
        return;
    }
    case NotchEffect::Kind::dismissActivity: {
        const auto before = m_coordinator.current();
        m_coordinator.dismissCurrent();
        showIfChanged(before, targetFor(source));
        return;
    }
    case NotchEffect::Kind::mediaNext:
        handleMediaCommand(MediaCommand::next());
        return;
    case NotchEffect::Kind::mediaPrevious:
        handleMediaCommand(MediaCommand::previous());
        return;
    case NotchEffect::Kind::openRavo:
    case NotchEffect::Kind::requestKeyboardFocus:
    case NotchEffect::Kind::haptic:
        return;
    }
}

void ActivityRouting::handleMediaCommand(const MediaCommand& command)
{
    if (NowPlayingSource* media = m_mediaSource ? m_mediaSource() : nullptr)
        media->send(command);
}

void ActivityRouting::install(NotchViewModel& model)
{
    QPointer<ActivityRouting> self(this);
    QPointer<NotchViewModel> source(&model);
    model.onEffect = [self, source](const NotchEffect& effect) {
        if (self)
            self->handleEffect(effect, source.data());
    };
    model.onMediaCommand = [self](const MediaCommand& command) {
        if (self)
            self->handleMediaCommand(command);
    };
}

void ActivityRouting::showIfChanged(const std::optional<ActivityPayload>& before, NotchViewModel* target)
{
    const auto& current = m_coordinator.current();
    // Nothing left: the swipe has already closed the pill. The same payload
    // again: the ambient activity the user just swiped away, which stays
    // away until it comes round again.
    if (!target || !current || (before && before->id() == current->id()))
        return;
    show(*target, *current);
}

NotchViewModel* ActivityRouting::targetFor(NotchViewModel* source) const
{
    return source ? source : m_activeModel();
}
