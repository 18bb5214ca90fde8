// What the Sound, Display, Battery, Connectivity and Focus settings make of
// their pills: which events show, how long a pill stays, what it leaves out
// and how its level bar looks.
#include "Vude/Bridge/NotificationPillSettings.h"

#include "Vude/Bridge/ActivityPayloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace std::chrono_literals;
using T = ActivityTrailing;

const ActivityPayloads::Stamp kStamp{*Uuid::parse("5B0C1E2A-7D34-4F5B-9A61-0C2D3E4F5A6B"), kReferenceDate + 1000s};

NotificationPillSettings readFrom(const std::function<void(SettingsStore&)>& change)
{
    SettingsStore store(std::make_shared<InMemoryUserDefaults>());
    change(store);
    return NotificationPillSettings::read(store);
}

BluetoothDevice buds()
{
    return {.address = "AA:BB:CC:DD:EE:01", .name = "Buds", .batteryPercent = 0.15, .symbol = "headphones"};
}

TEST(NotificationPillSettingsTest, EachSwitchLetsThroughOnlyItsOwnEvents)
{
    const BatteryEvent batteryEvents[] = {BatteryEvent::pluggedIn(0.5), BatteryEvent::unplugged(0.5),
                                          BatteryEvent::charged(), BatteryEvent::lowBattery(0.1),
                                          BatteryEvent::lowPowerMode(true)};
    const BluetoothEvent bluetoothEvents[] = {BluetoothEvent::connected(buds()), BluetoothEvent::disconnected(buds()),
                                              BluetoothEvent::lowBattery(buds(), 0.15)};
    // Which of the events above show: battery, then Bluetooth, then Focus.
    struct Row {
        const char* why;
        std::function<void(SettingsStore&)> change;
        std::vector<bool> battery;
        std::vector<bool> bluetooth;
        bool focus;
    } rows[] = {
        {"defaults: every pill", [](SettingsStore&) {}, {true, true, true, true, true}, {true, true, true}, true},
        {"battery off: none of its pills, its warning included",
         [](SettingsStore& s) { s.setBatteryEnabled(false); },
         {false, false, false, false, false},
         {true, true, true},
         true},
        {"no low-battery warning",
         [](SettingsStore& s) { s.setBatteryWarnLow(false); },
         {true, true, true, false, true},
         {true, true, true},
         true},
        {"no power-saver pill",
         [](SettingsStore& s) { s.setBatteryNotifyLowPowerMode(false); },
         {true, true, true, true, false},
         {true, true, true},
         true},
        {"connectivity off: no connect, disconnect or warning",
         [](SettingsStore& s) { s.setConnectivityEnabled(false); },
         {true, true, true, true, true},
         {false, false, false},
         true},
        {"no device warning",
         [](SettingsStore& s) { s.setConnectivityWarnLow(false); },
         {true, true, true, true, true},
         {true, true, false},
         true},
        {"Focus off", [](SettingsStore& s) { s.setFocusEnabled(false); }, {true, true, true, true, true},
         {true, true, true}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const auto settings = readFrom(row.change);
        for (std::size_t i = 0; i < std::size(batteryEvents); ++i)
            EXPECT_EQ(settings.battery.shows(batteryEvents[i]), row.battery[i]) << "battery event " << i;
        for (std::size_t i = 0; i < std::size(bluetoothEvents); ++i)
            EXPECT_EQ(settings.connectivity.shows(bluetoothEvents[i]), row.bluetooth[i]) << "Bluetooth event " << i;
        EXPECT_EQ(settings.focus.shows(), row.focus);
    }
}

TEST(NotificationPillSettingsTest, EachActivitySwitchStandsForItsOwnKinds)
{
    using K = ActivityKind;
    struct Row {
        const char* why;
        std::function<void(SettingsStore&)> change;
        std::vector<K> off;
    } rows[] = {
        {"defaults: every activity on", [](SettingsStore&) {}, {}},
        {"Sound off: the volume", [](SettingsStore& s) { s.setSoundEnabled(false); }, {K::sound}},
        {"Display off: both brightness pills", [](SettingsStore& s) { s.setDisplayEnabled(false); },
         {K::display, K::keyboardBacklight}},
        {"Battery off", [](SettingsStore& s) { s.setBatteryEnabled(false); }, {K::battery}},
        {"Connectivity off", [](SettingsStore& s) { s.setConnectivityEnabled(false); }, {K::connectivity}},
        {"Focus off", [](SettingsStore& s) { s.setFocusEnabled(false); }, {K::focus}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const auto settings = readFrom(row.change);
        for (K kind : allCases<K>()) {
            const bool off = std::find(row.off.begin(), row.off.end(), kind) != row.off.end();
            EXPECT_EQ(settings.shows(kind), !off) << rawValue(kind);
        }
    }
    EXPECT_FALSE(readFrom([](SettingsStore& s) { s.setSoundEnabled(false); }).sound.shows());
    EXPECT_FALSE(readFrom([](SettingsStore& s) { s.setDisplayEnabled(false); }).display.shows());
}

TEST(NotificationPillSettingsTest, APillStaysItsActivitysDurationAndHidesWhatItsPaneHides)
{
    const auto subtitle = std::optional<std::string>("1 hr 5 min remaining");
    const FocusModeState deepWork{.isActive = true, .modeName = "Deep Work", .symbol = "brain.fill"};
    const AudioState speakers{.volume = 0.4, .deviceName = "Speakers"};
    struct Row {
        const char* why;
        std::function<void(SettingsStore&)> change;
        ActivityPayload pill;
        Duration duration;
        std::optional<std::string> title;
        T trailing;
    } rows[] = {
        {"a battery pill at the defaults keeps its look", [](SettingsStore&) {},
         ActivityPayloads::battery(BatteryEvent::unplugged(0.6), subtitle, kStamp), 5s, "On battery",
         T::percent(0.6)},
        {"every battery pill stays the battery duration, the warning too",
         [](SettingsStore& s) { s.setBatteryDuration(12); },
         ActivityPayloads::battery(BatteryEvent::lowBattery(0.1), subtitle, kStamp), 12s, "Low battery",
         T::percent(0.1)},
        {"the power-saver pill too", [](SettingsStore& s) { s.setBatteryDuration(1); },
         ActivityPayloads::battery(BatteryEvent::lowPowerMode(true), std::nullopt, kStamp), 1s,
         "Power saver on", T::none()},
        {"hidden percentage: the charged pill shows none either",
         [](SettingsStore& s) { s.setBatteryHidePercentage(true); },
         ActivityPayloads::battery(BatteryEvent::charged(), std::nullopt, kStamp), 5s, "Fully charged", T::none()},
        {"a device pill stays the connectivity duration and keeps its percentage",
         [](SettingsStore& s) {
             s.setConnectivityDuration(9.5);
             s.setBatteryHidePercentage(true);
         },
         ActivityPayloads::bluetooth(BluetoothEvent::connected(buds()), kStamp), 9500ms, "Buds", T::percent(0.15)},
        {"a Focus pill with its label hidden keeps On", [](SettingsStore& s) {
             s.setFocusHideLabel(true);
             s.setFocusDuration(2);
         },
         ActivityPayloads::focus(deepWork, kStamp), 2s, std::nullopt, T::none()},
        {"the volume pill at the defaults: the white bar, fast, no percentage", [](SettingsStore&) {},
         ActivityPayloads::audio(speakers, kStamp), 1500ms, "Speakers", T::bar(0.4)},
        {"the volume pill as its pane sets it",
         [](SettingsStore& s) {
             s.setSoundDuration(10);
             s.setSoundHideLabel(true);
             s.setSoundShowPercentage(true);
             s.setSoundBarStyle(BarStyle::decibel);
             s.setSoundSpeed(HUDSpeed::smooth);
         },
         ActivityPayloads::audio(speakers, kStamp), 10s, std::nullopt,
         T::bar(0.4, {.style = BarStyle::decibel, .speed = HUDSpeed::smooth, .showsPercentage = true})},
        {"a muted output keeps its empty bar in the pane's look",
         [](SettingsStore& s) { s.setSoundBarStyle(BarStyle::accent); },
         ActivityPayloads::audio({.volume = 0.4, .isMuted = true, .deviceName = "Speakers"}, kStamp), 1500ms,
         "Speakers", T::bar(0, {.style = BarStyle::accent})},
        {"the brightness pill at the defaults glows", [](SettingsStore&) {},
         ActivityPayloads::brightness(0.5, kStamp), 1500ms, "Built-in Display",
         T::bar(0.5, {.style = BarStyle::glow})},
        {"the display's hidden label has no control: its pills keep theirs",
         [](SettingsStore& s) {
             s.setDisplayHideLabel(true);
             s.setDisplayDuration(0.5);
             s.setDisplayShowPercentage(true);
             s.setDisplaySpeed(HUDSpeed::instant);
         },
         ActivityPayloads::brightness(0.5, kStamp), 500ms, "Built-in Display",
         T::bar(0.5, {.style = BarStyle::glow, .speed = HUDSpeed::instant, .showsPercentage = true})},
        {"the keyboard's pill follows the Display pane",
         [](SettingsStore& s) {
             s.setDisplayBarStyle(BarStyle::white);
             s.setDisplayDuration(3);
             s.setSoundBarStyle(BarStyle::decibel);
         },
         ActivityPayloads::keyboardBacklight(0.25, kStamp), 3s, "Keyboard Brightness", T::bar(0.25)},
        {"the volume settings are the volume pill's alone",
         [](SettingsStore& s) {
             s.setSoundDuration(8);
             s.setSoundHideLabel(true);
         },
         ActivityPayloads::brightness(0.5, kStamp), 1500ms, "Built-in Display",
         T::bar(0.5, {.style = BarStyle::glow})},
        {"other kinds are not these panes' business", [](SettingsStore& s) { s.setBatteryDuration(15); },
         ActivityPayloads::unlocked(kStamp), 2500ms, "Welcome back", T::none()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const ActivityPayload styled = readFrom(row.change).styled(row.pill);
        EXPECT_EQ(styled.duration(), row.duration);
        EXPECT_EQ(styled.title(), row.title);
        EXPECT_EQ(styled.trailing(), row.trailing);
        // The rest is the pill's own.
        EXPECT_EQ(styled.id(), row.pill.id());
        EXPECT_EQ(styled.dedupeKey(), row.pill.dedupeKey());
        EXPECT_EQ(styled.priority(), row.pill.priority());
        EXPECT_EQ(styled.subtitle(), row.pill.subtitle());
        EXPECT_EQ(styled.leading(), row.pill.leading());
        EXPECT_EQ(styled.createdAt(), row.pill.createdAt());
    }
}

} // namespace
