#pragma once
// What a settings view needs, over doubles: a settings store in memory, the
// view environment on a manual clock and scheduler, fake permissions, a
// private notification centre, and SettingsServices that record every call
// in one ordered log and answer with the values the test sets.

#include "Platform/Core/NotificationCenter.h"
#include "Vude/Permissions/FakePermissions.h"
#include "Vude/Settings/SettingsEnvironment.h"
#include "Vude/Settings/SettingsServices.h"
#include "VudeKit/Scheduler.h"
#include "VudeKit/SettingsStore.h"
#include "VudeKit/UserDefaults.h"
#include "VudeUI/qt/QtTokens.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace settingstest {

class FakeSettingsServices final : public SettingsServices {
public:
    explicit FakeSettingsServices(SettingsStore& store) : m_store(store) {}

    /// Every call that acts, in order ("refreshCalendar(hard)").
    std::vector<std::string> log;

    std::string report = "Display 1 report";
    bool repository = false;
    std::vector<ShortcutSnapshot> chosen;
    long bluetoothRaw = 0;
    /// What the stack looks like, and the Bluetooth requests still owed an
    /// answer, oldest first.
    BluetoothStackStatus stack;
    std::vector<std::function<void(bool granted)>> bluetoothRequests;
    bool accessibility = false;
    bool brightness = false;
    std::optional<Capability> capabilities;
    BuildProfile buildProfile = BuildProfile::current();
    ClipboardService* clipboard = nullptr;
    IdleService* idleService = nullptr;
    std::string saveError;
    /// Whether the autostart entry exists; setLaunchesAtLogin writes it and
    /// the setting, as the app does.
    bool autostartEntry = false;
    std::filesystem::path cloudFolder = "/home/user/.local/share/Vude/Cloud";
    std::vector<std::pair<std::string, std::string>> about{
        {"Version", "1.2.3 (abc1234)"}, {"Build", "Built from source"}, {"System", "Debian GNU/Linux 13 (trixie), 6.12.0"}};
    bool helpPage = true;

    /// Tells the window that something besides the store changed.
    void republish() { emit inputsChanged(); }
    /// Changes the save error and says so, as the app does.
    void setSaveError(std::string error)
    {
        saveError = std::move(error);
        emit settingsSaveErrorChanged();
    }

    SettingsStore& settings() override { return m_store; }
    std::string geometryReport() const override { return report; }
    void rebuildPanels() override { log.push_back("rebuildPanels"); }
    void relayoutWidgets() override { log.push_back("relayoutWidgets"); }
    void refreshQuickApps() override { log.push_back("refreshQuickApps"); }
    void refreshClips() override { log.push_back("refreshClips"); }
    ShortcutsService* shortcutsService() override { return nullptr; }
    QuickAppsService* quickAppsService() override { return nullptr; }
    ClipboardService* clipboardService() override { return clipboard; }

    bool hasRepository() const override { return repository; }
    std::vector<ShortcutSnapshot> shortcuts() const override
    {
        return repository ? chosen : std::vector<ShortcutSnapshot>{};
    }
    void addShortcut(const std::string& name, const std::string& symbol) override
    {
        log.push_back("addShortcut(" + name + ", " + symbol + ")");
    }
    void removeShortcut(const Uuid& id) override { log.push_back("removeShortcut(" + id.toString() + ")"); }
    void reloadFromStore() override { log.push_back("reloadFromStore"); }

    CalendarService* calendar() override { return nullptr; }
    void refreshCalendar(bool hard) override { log.push_back(hard ? "refreshCalendar(hard)" : "refreshCalendar"); }
    void applyCalendarFilter() override { log.push_back("applyCalendarFilter"); }
    void checkUpcomingEvent() override { log.push_back("checkUpcomingEvent"); }
    IdleService* idle() override { return idleService; }
    void toggleKeepAwake() override { log.push_back("toggleKeepAwake"); }
    void requestBluetoothPermission(std::function<void(bool granted)> done) override
    {
        log.push_back("requestBluetoothPermission");
        bluetoothRequests.push_back(std::move(done));
    }
    BuildProfile profile() const override { return buildProfile; }
    bool brightnessAvailable() const override { return brightness; }
    std::optional<Capability> nowPlayingCapabilities() const override { return capabilities; }

    long bluetoothAuthorization() const override { return bluetoothRaw; }
    BluetoothStackStatus bluetoothStack() const override { return stack; }
    bool hasAccessibility() const override { return accessibility; }
    void requestAccessibility() override { log.push_back("requestAccessibility"); }

    SyncCoordinator* sync() override { return nullptr; }

    std::string settingsSaveError() const override { return saveError; }
    bool launchesAtLogin() const override { return autostartEntry; }
    void setLaunchesAtLogin(bool on) override
    {
        log.push_back(on ? "setLaunchesAtLogin(on)" : "setLaunchesAtLogin(off)");
        autostartEntry = on;
        m_store.setLaunchAtLogin(on);
    }

    std::filesystem::path syncFolder() const override { return cloudFolder; }
    void showInFiles(const std::filesystem::path& place) override { log.push_back("showInFiles(" + place.string() + ")"); }
    std::vector<std::pair<std::string, std::string>> aboutRows() const override { return about; }
    bool hasHelpPage() const override { return helpPage; }
    void openHelpPage() override { log.push_back("openHelpPage"); }

private:
    SettingsStore& m_store;
};

struct SettingsRig {
    SettingsRig() { pinFontFamilies("DejaVu Sans", "DejaVu Sans Mono"); }
    ~SettingsRig() { unpinFontFamilies(); }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    FixedReduceMotionSetting reduceMotion{false};
    FakePermissions permissions;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    SettingsStore store{defaults};
    FakeSettingsServices services{store};
    NotificationCenter notifications;
    SettingsEnvironment environment{{scheduler, clock, &reduceMotion}, clock, permissions.system()};
};

} // namespace settingstest
