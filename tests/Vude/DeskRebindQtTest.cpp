// Every closure a Desk widget calls may bind the widget again before it
// returns: a store announces its change at once and the Desk rebinds. Here
// each closure does exactly that, with a fresh binding whose lists are new
// and longer (so the old ones are freed), and only then reads its own
// captures and its arguments. Driven through each widget's own controls, so
// the sanitizer build reports any call that ran on a replaced closure or an
// argument pointing into the old binding.
#include "Platform/Network/FakeLocationBackend.h"
#include "Platform/Network/FakeReverseGeocoder.h"
#include "Platform/Network/FakeWeatherService.h"
#include "Vude/Desk/AudioDeviceWidget.h"
#include "Vude/Desk/CalendarRow.h"
#include "Vude/Desk/CalendarWidget.h"
#include "Vude/Desk/ClipboardWidget.h"
#include "Vude/Desk/MediaLaunchPrompt.h"
#include "Vude/Desk/MediaWidget.h"
#include "Vude/Desk/NotesWidget.h"
#include "Vude/Desk/PipelineBanner.h"
#include "Vude/Desk/QuickAppsWidget.h"
#include "Vude/Desk/ShortcutsWidget.h"
#include "Vude/Desk/TimerRow.h"
#include "Vude/Desk/TimerWidget.h"
#include "Vude/Desk/TodoRow.h"
#include "Vude/Desk/TodoWidget.h"
#include "Vude/Desk/TrayChip.h"
#include "Vude/Desk/TrayDragHandle.h"
#include "Vude/Desk/TrayWidget.h"
#include "Vude/Desk/WeatherWidget.h"
#include "Vude/Desk/WidgetEmptyState.h"
#include "Vude/Toolkit/PlainButton.h"
#include "VudeServices/WeatherProvider.h"

#include "DeskRig.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <any>

namespace {

using desktest::DeskRig;

void hover(QWidget& widget)
{
    QEnterEvent event(QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)), widget.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

/// Triggers the context menu's action titled `title`.
void choose(std::unique_ptr<QMenu> menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title) {
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no menu action " << title.toStdString();
}

/// Hands out closures that rebind the widget before they return, and notes
/// which ran.
class Rebinder {
public:
    /// Binds the widget again with a fresh binding.
    std::function<void()> rebind;
    /// The closures that ran, in order.
    std::vector<std::string> heard;
    /// A new list item each time the binding is made afresh.
    int generation = 0;

    /// A closure named `name`: it rebinds, then reads its name (a capture
    /// that lives on the heap with the closure) and copies every argument.
    template <typename... Arguments>
    std::function<void(Arguments...)> closure(std::string name)
    {
        return [this, name](Arguments... arguments) {
            rebind();
            heard.push_back(name);
            (m_kept.emplace_back(std::decay_t<Arguments>(arguments)), ...);
        };
    }

    /// Runs `step`, which must call the closure `name` once.
    void expect(const std::string& name, const std::function<void()>& step)
    {
        SCOPED_TRACE(name);
        const std::size_t before = heard.size();
        step();
        ASSERT_EQ(heard.size(), before + 1) << "the control did not reach its closure";
        EXPECT_EQ(heard.back(), name);
    }

private:
    std::vector<std::any> m_kept;
};

class DeskRebindQtTest : public ::testing::Test {
protected:
    /// Binds `widget` through `fresh` now and from inside every closure.
    template <typename Widget, typename Binding>
    void bindAgainAndAgain(Widget& widget, std::function<Binding()> fresh)
    {
        rebinder.rebind = [this, &widget, fresh] {
            ++rebinder.generation;
            widget.bind(fresh());
        };
        widget.resize(320, 180);
        widget.bind(fresh());
        widget.show();
    }

    /// `count` items made by `make(i)`, one more for every rebind so far.
    template <typename Item>
    std::vector<Item> items(int count, const std::function<Item(int)>& make) const
    {
        std::vector<Item> made;
        for (int i = 0; i < count + rebinder.generation; ++i)
            made.push_back(make(i));
        return made;
    }

    /// Ids that stay the same across bindings, so rows are kept and updated.
    Uuid id(int i)
    {
        while (int(m_ids.size()) <= i)
            m_ids.push_back(Uuid::random());
        return m_ids[std::size_t(i)];
    }

    DeskRig rig;
    Rebinder rebinder;

private:
    std::vector<Uuid> m_ids;
};

TEST_F(DeskRebindQtTest, Timer)
{
    TimerWidget widget(rig.environment);
    bool listed = false;
    bindAgainAndAgain<TimerWidget, WidgetBinding>(widget, [&] {
        TimerBinding binding;
        if (listed)
            binding.timers = items<NotchTimer>(2, [&](int i) {
                return NotchTimer{id(i), "A timer with a label long enough to live on the heap", 300,
                                  rig.clock.now(), std::nullopt};
            });
        binding.onAdd = rebinder.closure<double>("onAdd");
        binding.onToggle = rebinder.closure<const NotchTimer&>("onToggle");
        binding.onRemove = rebinder.closure<const NotchTimer&>("onRemove");
        return WidgetBinding(binding);
    });
    listed = true;
    rebinder.expect("onAdd", [&] { QTest::mouseClick(widget.startButton(), Qt::LeftButton); });
    ASSERT_FALSE(widget.rows().empty());
    rebinder.expect("onAdd", [&] { QTest::mouseClick(widget.addButton(), Qt::LeftButton); });
    rebinder.expect("onToggle", [&] { QTest::mouseClick(widget.rows()[0]->toggleButton(), Qt::LeftButton); });
    rebinder.expect("onRemove", [&] { choose(widget.rows()[1]->contextMenu(), "Remove"); });
}

TEST_F(DeskRebindQtTest, Todos)
{
    TodoWidget widget(rig.environment);
    bindAgainAndAgain<TodoWidget, WidgetBinding>(widget, [&] {
        TodosBinding binding;
        binding.items = std::make_shared<const std::vector<TodoSnapshot>>(items<TodoSnapshot>(2, [&](int i) {
            return TodoSnapshot{id(i), "A task with a title long enough to live on the heap", false, false,
                                rig.clock.now()};
        }));
        binding.onAdd = rebinder.closure<const std::string&>("onAdd");
        binding.onToggle = rebinder.closure<const TodoSnapshot&>("onToggle");
        binding.onFavorite = rebinder.closure<const TodoSnapshot&>("onFavorite");
        binding.onDelete = rebinder.closure<const TodoSnapshot&>("onDelete");
        return WidgetBinding(binding);
    });
    rebinder.expect("onAdd", [&] {
        QTest::keyClicks(widget.field(), "Water the plants");
        QTest::keyClick(widget.field(), Qt::Key_Return);
    });
    const auto row = [&] {
        TodoRow* first = widget.rows().at(0);
        hover(*first);
        return first;
    };
    rebinder.expect("onToggle", [&] { QTest::mouseClick(row()->checkButton(), Qt::LeftButton); });
    rebinder.expect("onFavorite", [&] { QTest::mouseClick(row()->starButton(), Qt::LeftButton); });
    rebinder.expect("onDelete", [&] { QTest::mouseClick(row()->deleteButton(), Qt::LeftButton); });
    rebinder.expect("onDelete", [&] { choose(row()->contextMenu(), "Delete"); });
}

TEST_F(DeskRebindQtTest, Calendar)
{
    CalendarWidget widget(rig.environment);
    NotchCalendarAccess access = NotchCalendarAccess::notDetermined;
    bindAgainAndAgain<CalendarWidget, WidgetBinding>(widget, [&] {
        CalendarBinding binding;
        binding.access = access;
        if (access == NotchCalendarAccess::granted) {
            NotchCalendarDay day{rig.clock.now(), {}};
            day.events = items<NotchCalendarEvent>(2, [&](int i) {
                NotchCalendarEvent event;
                event.id = "event-" + std::to_string(i) + "-with-an-id-long-enough-to-live-on-the-heap";
                event.title = "Standing meeting";
                event.start = rig.clock.now() + std::chrono::hours(1);
                event.end = event.start + std::chrono::hours(1);
                return event;
            });
            binding.days = {day};
        }
        binding.onRequestAccess = rebinder.closure<>("onRequestAccess");
        binding.onOpenSettings = rebinder.closure<>("onOpenSettings");
        binding.onOpen = rebinder.closure<const NotchCalendarEvent&>("onOpen");
        return WidgetBinding(binding);
    });
    rebinder.expect("onRequestAccess", [&] { QTest::mouseClick(widget.emptyState()->button(), Qt::LeftButton); });
    access = NotchCalendarAccess::denied;
    rebinder.rebind();
    rebinder.expect("onOpenSettings", [&] { QTest::mouseClick(widget.emptyState()->button(), Qt::LeftButton); });
    access = NotchCalendarAccess::granted;
    rebinder.rebind();
    ASSERT_FALSE(widget.rows().empty());
    rebinder.expect("onOpen", [&] { QTest::mouseClick(widget.rows()[0], Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, Notes)
{
    NotesWidget widget(rig.environment);
    std::string note = "A note";
    bindAgainAndAgain<NotesWidget, WidgetBinding>(widget, [&] {
        NotesBinding binding;
        binding.editable = true;
        binding.text = [&note] { return note; };
        binding.setText = [&note, inner = rebinder.closure<const SharedText&, const SharedText&>("setText")](
                              const SharedText& text, const SharedText& typedInto) {
            note = text.str();
            inner(text, typedInto);
        };
        binding.onCommit = rebinder.closure<>("onCommit");
        return WidgetBinding(binding);
    });
    widget.editor()->setFocus();
    QTest::keyClick(widget.editor(), Qt::Key_End);
    QTest::keyClicks(widget.editor(), "!");
    rig.scheduler.advance(NotesWidget::savePause);
    ASSERT_GE(rebinder.heard.size(), 2u);
    EXPECT_EQ(rebinder.heard[rebinder.heard.size() - 2], "setText");
    EXPECT_EQ(rebinder.heard.back(), "onCommit");
    rebinder.expect("onCommit", [&] { widget.hide(); });
}

TEST_F(DeskRebindQtTest, Shortcuts)
{
    ShortcutsWidget widget(rig.environment);
    bool listed = false;
    bindAgainAndAgain<ShortcutsWidget, WidgetBinding>(widget, [&] {
        ShortcutsBinding binding;
        if (listed)
            binding.items = items<ShortcutSnapshot>(2, [&](int i) {
                return ShortcutSnapshot{id(i), "A shortcut with a name long enough to live on the heap",
                                        std::nullopt, "bolt", std::nullopt};
            });
        binding.onRun = rebinder.closure<const ShortcutSnapshot&>("onRun");
        binding.onConfigure = rebinder.closure<>("onConfigure");
        return WidgetBinding(binding);
    });
    rebinder.expect("onConfigure", [&] { QTest::mouseClick(widget.emptyState()->button(), Qt::LeftButton); });
    listed = true;
    rebinder.rebind();
    rebinder.expect("onRun", [&] { QTest::mouseClick(widget.row(id(0)), Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, QuickApps)
{
    QuickAppsWidget widget(rig.environment);
    bool listed = false;
    bindAgainAndAgain<QuickAppsWidget, WidgetBinding>(widget, [&] {
        QuickAppsBinding binding;
        if (listed)
            binding.apps = items<NotchQuickApp>(2, [&](int i) {
                return NotchQuickApp{"org.example.an-app-id-long-enough-to-live-on-the-heap", "Example", id(i),
                                     std::nullopt};
            });
        binding.onLaunch = rebinder.closure<const NotchQuickApp&>("onLaunch");
        binding.onConfigure = rebinder.closure<>("onConfigure");
        return WidgetBinding(binding);
    });
    rebinder.expect("onConfigure", [&] { QTest::mouseClick(widget.emptyState()->button(), Qt::LeftButton); });
    listed = true;
    rebinder.rebind();
    rebinder.expect("onConfigure", [&] { QTest::mouseClick(widget.plusButton(), Qt::LeftButton); });
    rebinder.expect("onLaunch", [&] { QTest::mouseClick(widget.tile(id(0)), Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, Clipboard)
{
    ClipboardWidget widget(rig.environment);
    bindAgainAndAgain<ClipboardWidget, WidgetBinding>(widget, [&] {
        ClipboardBinding binding;
        binding.clips = items<NotchClip>(2, [&](int i) {
            return NotchClip{id(i), "A clip with a preview long enough to live on the heap", Clip::Kind::text,
                             "A clip with a text long enough to live on the heap"};
        });
        binding.onRestore = rebinder.closure<const NotchClip&>("onRestore");
        binding.onRemove = rebinder.closure<const NotchClip&>("onRemove");
        binding.onClear = rebinder.closure<>("onClear");
        return WidgetBinding(binding);
    });
    rebinder.expect("onRemove", [&] {
        ClipRow* row = widget.row(id(0));
        hover(*row);
        QTest::mouseClick(row->removeButton(), Qt::LeftButton);
    });
    rebinder.expect("onRestore", [&] { QTest::mouseClick(widget.row(id(1)), Qt::LeftButton); });
    rebinder.expect("onClear", [&] { QTest::mouseClick(widget.clearButton(), Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, SoundOutput)
{
    AudioDeviceWidget widget(rig.environment);
    bindAgainAndAgain<AudioDeviceWidget, WidgetBinding>(widget, [&] {
        AudioDeviceBinding binding;
        binding.devices = items<AudioOutputDevice>(2, [](int i) {
            return AudioOutputDevice{std::uint32_t(i + 1), "An output with a name long enough to live on the heap",
                                     AudioState::Transport::builtIn, i == 0};
        });
        binding.onSelect = rebinder.closure<const AudioOutputDevice&>("onSelect");
        return WidgetBinding(binding);
    });
    rebinder.expect("onSelect", [&] { QTest::mouseClick(widget.row(2), Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, Media)
{
    MediaWidget widget(rig.environment);
    std::optional<std::string> title;
    bindAgainAndAgain<MediaWidget, WidgetBinding>(widget, [&] {
        MediaBinding binding;
        binding.state.title = title;
        binding.state.isPlaying = true;
        binding.onCommand = rebinder.closure<const MediaCommand&>("onCommand");
        binding.playerIcon = [](const std::string&) -> std::optional<QIcon> {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::red);
            return QIcon(pixmap);
        };
        binding.onLaunchPlayer = rebinder.closure<const std::string&>("onLaunchPlayer");
        return WidgetBinding(binding);
    });
    rig.scheduler.runDue();
    ASSERT_FALSE(widget.prompt()->tiles().empty());
    rebinder.expect("onLaunchPlayer", [&] { QTest::mouseClick(widget.prompt()->tiles()[0], Qt::LeftButton); });
    title = "Harbour Lights";
    rebinder.rebind();
    rebinder.expect("onCommand", [&] { QTest::mouseClick(widget.toggleButton(), Qt::LeftButton); });
    rebinder.expect("onCommand", [&] { QTest::mouseClick(widget.nextButton(), Qt::LeftButton); });
}

TEST_F(DeskRebindQtTest, Weather)
{
    using Status = LocationAuthorizationStatus;
    for (const Status status : {Status::denied, Status::authorizedAlways}) {
        SCOPED_TRACE(int(status));
        auto backendOwned = std::make_unique<FakeLocationBackend>(status);
        FakeLocationBackend& backend = *backendOwned;
        auto geocoder = std::make_unique<FakeReverseGeocoder>();
        geocoder->autoAnswer = std::vector<Placemark>{};
        LocationProvider locations(std::move(backendOwned), std::move(geocoder), rig.clock, rig.scheduler);
        auto serviceOwned = std::make_unique<FakeWeatherService>();
        FakeWeatherService& service = *serviceOwned;
        service.autoAttribution = WeatherAttribution{QUrl("https://open-meteo.com/en/license"), std::nullopt};
        auto provider = std::make_shared<WeatherProvider>(locations, std::move(serviceOwned), rig.clock, rig.scheduler);
        provider->start();
        rig.scheduler.runDue();

        WeatherWidget widget(rig.environment);
        bindAgainAndAgain<WeatherWidget, WidgetBinding>(widget, [&] {
            WeatherBinding binding;
            binding.provider = provider;
            binding.onOpenSettings = rebinder.closure<>("onOpenSettings");
            binding.onOpenURL = rebinder.closure<const QUrl&>("onOpenURL");
            return WidgetBinding(binding);
        });
        if (status == Status::denied) {
            rebinder.expect("onOpenSettings",
                            [&] { QTest::mouseClick(widget.emptyState()->button(), Qt::LeftButton); });
        } else {
            backend.deliver({{52.52, 13.4, rig.clock.now()}});
            ASSERT_EQ(service.waiting().size(), 1u);
            service.answer(WeatherReport{{21.4, 19.8, 2, true}, {{23.6, 12.5}}});
            rebinder.expect("onOpenURL", [&] { QTest::mouseClick(widget.attributionButton(), Qt::LeftButton); });
        }
    }
}

TEST_F(DeskRebindQtTest, TrayAndItsBanner)
{
    rig.environment.dragExecutor = [](QDrag&, Qt::DropActions, Qt::DropAction chosen) { return chosen; };
    TrayWidget tray(rig.environment);
    bindAgainAndAgain<TrayWidget, TrayBinding>(tray, [&] {
        TrayBinding binding;
        binding.items = items<NotchTrayItem>(2, [&](int i) {
            NotchTrayItem item;
            item.id = id(i);
            item.displayName = "A file with a name long enough to live on the heap.txt";
            item.storedPath = "/nowhere/" + item.displayName;
            return item;
        });
        binding.copyByDefault = false;
        binding.onRemove = rebinder.closure<const NotchTrayItem&>("onRemove");
        binding.onClear = rebinder.closure<>("onClear");
        binding.onMoved = rebinder.closure<const NotchTrayItem&>("onMoved");
        binding.onReveal = rebinder.closure<const NotchTrayItem&>("onReveal");
        binding.onCopy = rebinder.closure<const NotchTrayItem&>("onCopy");
        return binding;
    });
    const auto chip = [&] {
        TrayChip* first = tray.chips().at(0);
        hover(*first);
        return first;
    };
    rebinder.expect("onRemove", [&] { QTest::mouseClick(chip()->removeButton(), Qt::LeftButton); });
    rebinder.expect("onRemove", [&] { choose(chip()->contextMenu(), "Remove"); });
    rebinder.expect("onReveal", [&] { choose(chip()->contextMenu(), "Show in Files"); });
    rebinder.expect("onCopy", [&] { choose(chip()->contextMenu(), "Copy"); });
    rebinder.expect("onMoved", [&] { chip()->dragHandle()->startDrag(Qt::NoModifier); });
    rebinder.expect("onClear", [&] { QTest::mouseClick(tray.clearButton(), Qt::LeftButton); });

    PipelineBanner banner(rig.environment);
    bindAgainAndAgain<PipelineBanner, PipelineBannerBinding>(banner, [&] {
        PipelineBannerBinding binding;
        binding.state = PipelineRunState::finished(
            {PipelineID::zip, "Zip", {"/out/an-archive-with-a-name-long-enough-to-live-on-the-heap.zip"}, 2});
        binding.onUndo = rebinder.closure<>("onUndo");
        return binding;
    });
    rebinder.expect("onUndo", [&] { QTest::mouseClick(banner.undoButton(), Qt::LeftButton); });
}

} // namespace
