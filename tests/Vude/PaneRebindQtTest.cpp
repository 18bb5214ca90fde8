// A settings pane is bound again in place whenever its inputs change, and
// the closure it calls may be what changed them. Here every closure of a
// pane's inputs does the app's work, binds the pane again with fresh inputs
// and only then reads its own captures and its arguments; each is driven
// through the pane's own controls, so the sanitizer build reports a call
// that ran on replaced inputs.
#include "Vude/Settings/AboutPane.h"
#include "Vude/Settings/CalendarPane.h"
#include "Vude/Settings/ClipboardPane.h"
#include "Vude/Settings/ConnectivityPane.h"
#include "Vude/Settings/DisplayPane.h"
#include "Vude/Settings/GeneralPane.h"
#include "Vude/Settings/QuickAppsPane.h"
#include "Vude/Settings/NoticeCards.h"
#include "Vude/Settings/RavoPane.h"
#include "Vude/Settings/SettingsSwitch.h"
#include "Vude/Settings/ShortcutsPane.h"
#include "Vude/Settings/SoundPane.h"
#include "Vude/Settings/SuppressionCard.h"
#include "Vude/Settings/SyncCard.h"
#include "Vude/Settings/ValueSlider.h"
#include "Vude/Toolkit/AccentButton.h"

#include "SettingsRig.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <any>

namespace {

using settingstest::SettingsRig;

class PaneRebindQtTest : public ::testing::Test {
protected:
    /// The pane `which`, bound with wrapped inputs now and from inside every
    /// closure it calls.
    template <typename Pane>
    Pane& make(SettingsPane which)
    {
        m_pane.reset(makeSettingsPaneView(which, rig.environment, nullptr));
        m_rebind = [this, which] { m_pane->bind(wrapped(settingsPaneInputs(which, rig.services))); };
        m_pane->bind(wrapped(settingsPaneInputs(which, rig.services)));
        m_pane->resize(560, 900);
        m_pane->show();
        auto* pane = dynamic_cast<Pane*>(m_pane.get());
        EXPECT_NE(pane, nullptr);
        return *pane;
    }

    /// Runs `step`, which must call the inputs' closure `name` once.
    void expect(const std::string& name, const std::function<void()>& step)
    {
        SCOPED_TRACE(name);
        const std::size_t before = m_heard.size();
        step();
        ASSERT_EQ(m_heard.size(), before + 1) << "the control did not reach its closure";
        EXPECT_EQ(m_heard.back(), name);
    }

    SettingsRig rig;

private:
    SettingsPaneInputs wrapped(SettingsPaneInputs inputs)
    {
        std::visit([this](auto& alternative) { wrapClosures(alternative); }, inputs);
        return inputs;
    }

    void wrapClosures(GeneralPaneInputs& inputs)
    {
        wrap(inputs.rebuildPanels, "rebuildPanels");
        wrap(inputs.setLaunchesAtLogin, "setLaunchesAtLogin");
        wrap(inputs.showSyncFolder, "showSyncFolder");
    }
    void wrapClosures(ConnectivityPaneInputs& inputs) { wrap(inputs.onRequestBluetooth, "onRequestBluetooth"); }
    void wrapClosures(DisplayPaneInputs& inputs) { wrap(inputs.onRequestAccessibility, "onRequestAccessibility"); }
    void wrapClosures(SoundPaneInputs& inputs) { wrap(inputs.onRequestAccessibility, "onRequestAccessibility"); }
    void wrapClosures(CalendarPaneInputs& inputs)
    {
        wrap(inputs.onFilterChanged, "onFilterChanged");
        wrap(inputs.onRefresh, "onRefresh");
    }
    void wrapClosures(IdleLockPaneInputs& inputs) { wrap(inputs.onToggleKeepAwake, "onToggleKeepAwake"); }
    void wrapClosures(RavoPaneInputs& inputs) { wrap(inputs.onLayoutChanged, "onLayoutChanged"); }
    void wrapClosures(ShortcutsPaneInputs& inputs)
    {
        wrap(inputs.onAdd, "onAdd");
        wrap(inputs.onRemove, "onRemove");
    }
    void wrapClosures(QuickAppsPaneInputs& inputs) { wrap(inputs.onChange, "onChange"); }
    void wrapClosures(ClipboardPaneInputs& inputs) { wrap(inputs.onChange, "onChange"); }
    void wrapClosures(AboutPaneInputs& inputs) { wrap(inputs.openHelp, "openHelp"); }
    template <typename Inputs>
    void wrapClosures(Inputs&)
    {
    }

    /// Calls the app's closure, binds the pane again, then reads its name (a
    /// capture on the heap with the closure) and copies every argument.
    template <typename... Arguments>
    void wrap(std::function<void(Arguments...)>& closure, std::string name)
    {
        if (!closure)
            return;
        closure = [this, inner = closure, name](Arguments... arguments) {
            inner(arguments...);
            m_rebind();
            m_heard.push_back(name);
            (m_kept.emplace_back(std::decay_t<Arguments>(arguments)), ...);
        };
    }

    std::unique_ptr<SettingsPaneView> m_pane;
    std::function<void()> m_rebind;
    std::vector<std::string> m_heard;
    std::vector<std::any> m_kept;
};

TEST_F(PaneRebindQtTest, General)
{
    GeneralPane& pane = make<GeneralPane>(SettingsPane::general);
    expect("rebuildPanels", [&] { emit pane.sliderNamed(QStringLiteral("Notch width"))->moved(6); });
    expect("setLaunchesAtLogin",
           [&] { QTest::mouseClick(pane.switchNamed(QStringLiteral("Launch at login")), Qt::LeftButton); });
    expect("showSyncFolder", [&] { QTest::mouseClick(pane.syncCard()->showFolderButton(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, About)
{
    AboutPane& pane = make<AboutPane>(SettingsPane::about);
    expect("openHelp", [&] { QTest::mouseClick(pane.helpLink(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, PermissionCards)
{
    rig.services.bluetoothRaw = 0;
    rig.services.accessibility = false;
    ConnectivityPane& connectivity = make<ConnectivityPane>(SettingsPane::connectivity);
    expect("onRequestBluetooth",
           [&] { QTest::mouseClick(connectivity.permissionCard()->allowButton(), Qt::LeftButton); });
    SoundPane& sound = make<SoundPane>(SettingsPane::sound);
    expect("onRequestAccessibility",
           [&] { QTest::mouseClick(sound.suppressionCard()->allowButton(), Qt::LeftButton); });
    DisplayPane& display = make<DisplayPane>(SettingsPane::display);
    expect("onRequestAccessibility",
           [&] { QTest::mouseClick(display.suppressionCard()->allowButton(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, Calendar)
{
    CalendarPane& pane = make<CalendarPane>(SettingsPane::calendar);
    expect("onRefresh", [&] { QTest::mouseClick(pane.refreshButton(), Qt::LeftButton); });
    expect("onFilterChanged",
           [&] { QTest::mouseClick(pane.switchNamed(QStringLiteral("Show all-day events")), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, Widgets)
{
    RavoPane& pane = make<RavoPane>(SettingsPane::ravo);
    expect("onLayoutChanged", [&] { QTest::mouseClick(pane.row(WidgetID::weather)->enableSwitch(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, Shortcuts)
{
    rig.services.repository = true;
    rig.services.chosen = {ShortcutSnapshot{Uuid::random(), "A shortcut with a name long enough to live on the heap",
                                            std::nullopt, "bolt", std::nullopt}};
    ShortcutsPane& pane = make<ShortcutsPane>(SettingsPane::shortcuts);
    expect("onAdd", [&] {
        QTest::keyClicks(pane.nameField(), "Morning Focus");
        QTest::mouseClick(pane.addButton(), Qt::LeftButton);
    });
    ASSERT_EQ(pane.deskRows().size(), 1u);
    expect("onRemove", [&] { QTest::mouseClick(pane.deskRows()[0]->removeButton(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, QuickApps)
{
    QuickAppsPane& pane = make<QuickAppsPane>(SettingsPane::quickApps);
    pane.setChooser([](QWidget*, const std::filesystem::path&) {
        return std::optional<std::vector<std::filesystem::path>>({"/nowhere/org.example.App.desktop"});
    });
    expect("onChange", [&] { QTest::mouseClick(pane.chooseButton(), Qt::LeftButton); });
}

TEST_F(PaneRebindQtTest, Clipboard)
{
    ClipboardPane& pane = make<ClipboardPane>(SettingsPane::clipboard);
    expect("onChange", [&] { QTest::mouseClick(pane.clearButton(), Qt::LeftButton); });
}

} // namespace
