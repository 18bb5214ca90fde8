#include "Vude/Shell/Views/ArtworkFlip.h"

#include "VudeUI/qt/SpringAnimator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

ArtworkFlip::Face ArtworkFlip::face(double progress)
{
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
    // Turning about its axis, a face shows |cos| of its width.
    return {p < 0.5, std::abs(std::cos(std::numbers::pi * p))};
}

ArtworkFlip::ArtworkFlip(Scheduler& scheduler, const ClockSource& clock, QObject* parent)
    : QObject(parent), m_progress(std::make_unique<SpringAnimator>(scheduler, clock, std::vector<double>{1}))
{
    m_progress->setStartsAtOnce(true);
    connect(m_progress.get(), &SpringAnimator::valueChanged, this, &ArtworkFlip::frameDue);
    connect(m_progress.get(), &SpringAnimator::finished, this, [this] {
        m_running = false;
        m_from.reset();
        emit frameDue();
    });
}

ArtworkFlip::~ArtworkFlip() = default;

void ArtworkFlip::start(std::optional<QImage> from)
{
    m_from = std::move(from);
    m_running = true;
    m_progress->setValue({0});
    m_progress->animateTo({1}, animation);
}

void ArtworkFlip::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_from.reset();
    m_progress->setValue({1});
}

bool ArtworkFlip::isRunning() const { return m_running; }

double ArtworkFlip::progress() const { return m_running ? m_progress->value()[0] : 1.0; }

void ArtworkFlip::paint(QPainter& painter, const QRectF& square,
                        const std::function<void(QPainter&, bool old)>& paintFace) const
{
    const Face due = face(progress());
    if (due.widthScale <= 0)
        return;
    painter.save();
    painter.translate(square.center().x(), 0);
    painter.scale(due.widthScale, 1);
    painter.translate(-square.center().x(), 0);
    paintFace(painter, due.old);
    painter.restore();
}
