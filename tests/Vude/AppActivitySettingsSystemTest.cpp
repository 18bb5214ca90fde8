// The real `vude`: what the Sound, Display, Battery, Connectivity, Focus,
// Calendar, File Tray and Now Playing panes change, changed in the running
// app through the settings window's keyboard, then the activity caused
// through the desktop's stand-ins (pactl on the private sound server,
// brightness keys over a stand-in sysfs panel, python3-dbusmock UPower,
// power-profiles-daemon, BlueZ and a notification server on private buses, a
// calendars folder, files seeded into the tray, an MPRIS player on the private
// session bus), or read from a hand-written settings file. The pill is checked
// in the app's trace: shown or not, its texts, and its stay, measured from outside
// with a tolerance that holds on a loaded machine (never shorter than asked;
// at most half a minute longer). A pill that must not show is looked for
// for a while after the setting is known to be in force; a loaded machine
// could only make that check pass wrongly, never fail wrongly.
#include "RunningApp.h"

#include "BluezMock.h"
#include "FakeMprisPlayer.h"

#include "Platform/Input/XcbConnection.h"
#include "Vude/Shell/Views/NowPlayingLook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

using apptest::ActivityLine;
using testsupport::MockDBusService;

/// How long a pill that must not show is looked for.
constexpr int kAbsenceMs = 8000;
/// How much longer than asked a pill may stay on a loaded machine.
constexpr qint64 kStaySlackMs = 30000;

/// The screen is 1440 × 900 and the notch the handler centred on it: the
/// ambient item's waveform stands right of the middle, near the top.
const QRect kWaveformArea(721, 0, 280, 50);

/// How far `pixel` is from `colour`: the largest difference of a component.
int pixelDistance(QRgb pixel, const Vude::Color& colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red255()), std::abs(qGreen(pixel) - colour.green255()),
                     std::abs(qBlue(pixel) - colour.blue255())});
}

/// Whether some pixel of `area` is within `tolerance` of `colour`.
bool hasColour(const QImage& image, const QRect& area, const Vude::Color& colour, int tolerance = 8)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (pixelDistance(image.pixel(x, y), colour) <= tolerance)
                return true;
    return false;
}

/// The columns of `area` that hold something lit (the waveform's bars).
std::pair<int, int> litColumns(const QImage& image, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) > 40) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

/// The middle of the first run of at least `length` pixels of exactly
/// `colour` on the screen, row by row.
std::optional<QPoint> findRun(const QImage& image, QRgb colour, int length, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        int run = 0;
        for (int x = within.left(); x <= within.right() + 1; ++x) {
            if (x <= within.right() && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                ++run;
                continue;
            }
            if (run >= length)
                return QPoint(x - 1 - run / 2, y);
            run = 0;
        }
    }
    return std::nullopt;
}

/// The columns of `area` on the screen in which `colour` shows, read
/// through one connection so that a frame of a quick turn is not missed.
class ColourColumns {
public:
    explicit ColourColumns(const QString& display, QRect area)
        : m_x11(XcbConnection::open(display.toStdString())), m_area(area)
    {
    }
    bool isOpen() const { return m_x11 != nullptr; }

    /// The area as the X server has it now; null when it answers nothing.
    QImage grab() const
    {
        xcb_connection_t* c = m_x11->connection();
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x11->rootWindow(), std::int16_t(m_area.x()),
                                              std::int16_t(m_area.y()), std::uint16_t(m_area.width()),
                                              std::uint16_t(m_area.height()), ~0u),
                                nullptr),
            &std::free);
        if (!reply || reply->depth != 24 ||
            xcb_get_image_data_length(reply.get()) < m_area.width() * m_area.height() * 4)
            return {};
        return QImage(xcb_get_image_data(reply.get()), m_area.width(), m_area.height(), m_area.width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

    /// How many columns, from the first to the last, hold `colour`; 0 where
    /// none does.
    static int width(const QImage& image, const Vude::Color& colour)
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (pixelDistance(image.pixel(x, y), colour) <= 12) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }

private:
    std::unique_ptr<XcbConnection> m_x11;
    QRect m_area;
};

/// The stay of the pill `shown` from the lines that follow it: until the
/// next line that is not the same pill restyled.
template <typename Next>
std::optional<qint64> stayOf(const ActivityLine& shown, const QString& pill, Next next)
{
    while (const auto line = next()) {
        if (line->isEnd() || !line->text.contains(pill))
            return line->seenAt - shown.seenAt;
    }
    return std::nullopt;
}

// MARK: - Sound

class AppSoundSettings : public apptest::RunningAppTest {
protected:
    /// Sets the speakers' volume as another program would.
    void setVolume(int percent)
    {
        ASSERT_TRUE(sound.pactl({"set-sink-volume", "@DEFAULT_SINK@", QStringLiteral("%1%").arg(percent)}));
    }

    /// Moves the volume until a volume pill shows (the app's first reading
    /// of the output raises none) and returns its line.
    std::optional<ActivityLine> firstSoundPill()
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        for (int percent = 30; !deadline.hasExpired(); percent = percent == 30 ? 35 : 30) {
            setVolume(percent);
            if (const auto line = nextShown("activity shown sound", 5000))
                return line;
        }
        return std::nullopt;
    }

    /// Switches the volume activity off while a volume pill shows and waits
    /// for the line that says it was taken down. Should the pill end on its
    /// own first (a loaded machine), the switch goes back on and the pill is
    /// raised again, so the take-down is never mistaken for an expiry.
    std::optional<ActivityLine> switchOffWhileShowing(int switchTabs)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            setVolume(attempt % 2 ? 45 : 40);
            if (!nextShown("activity shown sound"))
                return std::nullopt;
            workControl(attempt == 0 ? switchTabs : 0, "space", "soundEnabled", false);
            // The server may report one change twice: the same pill again.
            auto line = nextActivity();
            while (line && line->text.startsWith("activity shown sound"))
                line = nextActivity();
            if (!line || !line->isEnd())
                return line;
            workControl(0, "space", "soundEnabled", true);
        }
        return std::nullopt;
    }

    /// Skips lines up to the next end of a pill; false when none comes.
    bool nextEnd()
    {
        while (const auto line = nextActivity())
            if (line->isEnd())
                return true;
        return false;
    }
};

// The pane's controls as Tab reaches them from the sidebar's search field:
// the sidebar, the header's switch and duration, then the card's two
// switches. The bar and speed pickers take no keyboard focus: their tiles
// are clicked, in the rows of option tiles from the top.
namespace soundPane {
constexpr int enabled = 2, duration = 3, showPercentage = 4, hideLabel = 5;
constexpr int barRow = 0, speedRow = 1;
constexpr int accent = 1, decibel = 2, smooth = 0;
}

// The issue's walk through the pane: the decibel bar at the smooth speed,
// the device name hidden, the percentage shown, ten seconds. Then a label
// and a bar style changed on the pill showing, and the activity off.
TEST_F(AppSoundSettings, LabelPercentageLookStayAndSwitchReachTheVolumePill)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "sound"}});
    focusSettingsWindow();
    clickTile(soundPane::barRow, soundPane::decibel, "soundBarStyle", "decibel");
    clickTile(soundPane::speedRow, soundPane::smooth, "soundSpeed", "smooth");
    workControl(soundPane::hideLabel, "space", "soundHideLabel", true);
    workControl(soundPane::showPercentage - soundPane::hideLabel, "space", "soundShowPercentage", true);
    workControl(soundPane::duration - soundPane::showPercentage, "End", "soundDuration", 10);

    ASSERT_TRUE(firstSoundPill()) << "no volume pill";
    ASSERT_TRUE(nextEnd()) << "the first pill never ended";
    setVolume(25);
    const auto shown = nextShown("activity shown sound");
    ASSERT_TRUE(shown) << "no pill for 25 %";
    EXPECT_TRUE(shown->text.contains("activity shown sound - / - bar 0.25 decibel smooth \"25%\" 10 s"))
        << shown->text.toStdString();

    // The name comes back on the pill showing, which keeps its time.
    workControl(soundPane::hideLabel - soundPane::duration, "space", "soundHideLabel", false);
    const auto named = nextShown("activity shown sound \"");
    ASSERT_TRUE(named) << "the pill showing never took the name back";
    EXPECT_TRUE(named->text.contains("activity shown sound \"Speakers\" / - bar 0.25 decibel smooth \"25%\" 10 s"))
        << "the pill showing names its device again: " << named->text.toStdString();
    clickTile(soundPane::barRow, soundPane::accent, "soundBarStyle", "accent");
    const auto restyled = nextShown("activity shown sound \"");
    ASSERT_TRUE(restyled) << "the pill showing never took the accent bar";
    EXPECT_TRUE(restyled->text.contains("activity shown sound \"Speakers\" / - bar 0.25 accent smooth \"25%\" 10 s"))
        << restyled->text.toStdString();
    const auto stay = stayOf(*shown, "activity shown sound", [&] { return nextActivity(); });
    ASSERT_TRUE(stay);
    EXPECT_GE(*stay, 10000 - 500);
    EXPECT_LE(*stay, 10000 + kStaySlackMs);

    // Off: the pill showing goes at once, and the next change raises none.
    const auto down = switchOffWhileShowing(soundPane::enabled - soundPane::hideLabel);
    ASSERT_TRUE(down) << "the volume pill was never taken down";
    EXPECT_EQ(down->text, "activity taken down sound: switched off");
    const auto end = nextActivity();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->isEnd()) << end->text.toStdString();
    setVolume(60);
    EXPECT_FALSE(nextShown("activity shown sound", kAbsenceMs)) << "a volume pill while the activity is off";
}

// A hand-written file: what cannot be a value of its setting reads as the
// default, what is beyond its range as the bound, and the app names those
// settings once on standard error, leaving the file as it is.
TEST_F(AppSoundSettings, AHandWrittenFileReachesThePillWithinRangeAndIsNamedOnce)
{
    QJsonArray huge;
    for (int i = 0; i < 100000; ++i)
        huge.append(true);
    writeSettings({
        {"soundDuration", QJsonObject{{"$double", "inf"}}},
        {"soundBarStyle", "Decibel"},
        {"soundShowPercentage", "true"},
        {"soundHideLabel", huge},
        {"displayDuration", QJsonObject{{"$double", "nan"}}},
    });
    launch();

    const auto shown = firstSoundPill();
    ASSERT_TRUE(shown) << "no volume pill";
    EXPECT_TRUE(shown->text.startsWith("activity shown sound \"Speakers\" / - bar 0.3") &&
                shown->text.endsWith(" white fast 10 s"))
        << "infinity at the top of its range, the rest at their defaults: " << shown->text.toStdString();
    const QString corrected = "vude: settings out of range or unreadable, used corrected (the file is left as it "
                              "is): soundDuration, soundBarStyle, soundShowPercentage, soundHideLabel, "
                              "displayDuration\n";
    EXPECT_EQ(standardError().count(corrected), 1) << standardError().toStdString();
    EXPECT_EQ(readSettings().value("soundBarStyle"), "Decibel");
}

// MARK: - Display

class AppDisplaySettings : public apptest::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        panel = addDevice("class/backlight/panel", "raw", 50, 100);
        keyboard = addDevice("class/leds/vude::kbd_backlight", "", 1, 3);
    }

    /// A backlight of the stand-in sysfs, as the kernel lays it out.
    QString addDevice(const QString& path, const QString& type, int brightness, int maxBrightness)
    {
        const QString folder = home.filePath("sys/" + path);
        EXPECT_TRUE(QDir().mkpath(folder));
        const auto write = [&](const QString& name, const QString& text) {
            QFile file(folder + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8() + "\n");
        };
        if (!type.isEmpty())
            write("type", type);
        write("brightness", QString::number(brightness));
        write("max_brightness", QString::number(maxBrightness));
        return folder;
    }

    static QString brightnessOf(const QString& folder)
    {
        QFile file(folder + "/brightness");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    /// Presses `key` until a pill whose line holds `pill` shows: a level
    /// counts as asked for only shortly after its key, which a loaded
    /// machine may miss.
    std::optional<ActivityLine> pressUntilShown(const QString& key, const QString& pill)
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        while (!deadline.hasExpired()) {
            pressKeysAnywhere({key});
            if (const auto line = nextShown(pill, 5000))
                return line;
        }
        return std::nullopt;
    }

    void launchOnPanel()
    {
        // The app applies the keys itself: the stand-in panel has no desktop
        // behind it to do so.
        writeSettings({{"suppressSystemHUD", true}});
        launch({{"VUDE_SETTINGS", "display"}, {"VUDE_SYSFS", home.filePath("sys")}});
        focusSettingsWindow();
    }

    QString panel;
    QString keyboard;
};

namespace displayPane {
constexpr int enabled = 2, duration = 3, showPercentage = 4;
constexpr int barRow = 0, speedRow = 1;
constexpr int accent = 1, instant = 2;
}

TEST_F(AppDisplaySettings, PercentageStayAndSwitchReachTheBrightnessPills)
{
    launchOnPanel();
    clickTile(displayPane::barRow, displayPane::accent, "displayBarStyle", "accent");
    clickTile(displayPane::speedRow, displayPane::instant, "displaySpeed", "instant");
    workControl(displayPane::showPercentage, "space", "displayShowPercentage", true);
    workControl(displayPane::duration - displayPane::showPercentage, "End", "displayDuration", 10);

    const auto shown = pressUntilShown("XF86MonBrightnessUp", "activity shown display");
    ASSERT_TRUE(shown) << "no brightness pill; the panel is at " << brightnessOf(panel).toStdString();
    const QString level = brightnessOf(panel);
    EXPECT_TRUE(shown->text.contains("activity shown display \"Built-in Display\" / - bar " +
                                     QString::number(level.toInt() / 100.0) + " accent instant \"" + level +
                                     "%\" 10 s"))
        << shown->text.toStdString() << " at " << level.toStdString();
    const auto stay = stayOf(*shown, "activity shown display", [&] { return nextActivity(); });
    ASSERT_TRUE(stay);
    EXPECT_GE(*stay, 10000 - 500);
    EXPECT_LE(*stay, 10000 + kStaySlackMs);

    // The keyboard's pill is the brightness HUD too.
    const auto lit = pressUntilShown("XF86KbdBrightnessUp", "activity shown keyboardBacklight");
    ASSERT_TRUE(lit) << "no keyboard pill";
    EXPECT_TRUE(lit->text.contains("\"Keyboard Brightness\" / - bar ") && lit->text.contains(" accent instant \"") &&
                lit->text.endsWith("%\" 10 s"))
        << lit->text.toStdString();

    // Off: the keys still set the panel, but no pill shows.
    workControl(displayPane::enabled - displayPane::duration, "space", "displayEnabled", false);
    const QString before = brightnessOf(panel);
    pressKeysAnywhere({"XF86MonBrightnessUp"});
    EXPECT_FALSE(nextShown("activity shown display", kAbsenceMs)) << "a brightness pill while the activity is off";
    EXPECT_NE(brightnessOf(panel), before) << "the key was not applied";
}

// MARK: - Battery

constexpr auto kUPowerPath = "/org/freedesktop/UPower";
constexpr auto kProfilesPath = "/net/hadess/PowerProfiles";
constexpr uint kCharging = 1, kDischarging = 2;

class AppBatterySettings : public apptest::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        ASSERT_TRUE(upower.start(buses(), "upower", true, R"({"OnBattery": false})"));
        setPower(false, 60);
    }

    /// Plugged in or not, as UPower says it: the display device, then
    /// OnBattery, one PropertiesChanged each. The app may read between the
    /// two; the device first, that reading already has the new charge, so
    /// whichever reading makes the pill, the pill has it.
    void setPower(bool onBattery, double percentage)
    {
        ASSERT_TRUE(testsupport::replied(upower.mock(
            "SetupDisplayDevice", {2u, onBattery ? kDischarging : kCharging, percentage, percentage, 100.0, 10.0,
                                   qlonglong(onBattery ? 5400 : 0), qlonglong(onBattery ? 0 : 1800), true,
                                   QString("battery"), 1u})));
        ASSERT_TRUE(testsupport::replied(
            upower.setProperty(kUPowerPath, "org.freedesktop.UPower", "OnBattery", onBattery)));
    }

    /// Unplugs and plugs in again until a battery pill shows: a change the
    /// app hears before its first reading is part of how things stood.
    std::optional<ActivityLine> firstBatteryPill()
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        while (!deadline.hasExpired()) {
            onBattery = !onBattery;
            setPower(onBattery, 60);
            if (const auto line = nextShown("activity shown battery", 5000))
                return line;
        }
        return std::nullopt;
    }

    /// Unplugs (or plugs in) at `percentage` and returns the pill of it. The
    /// app reads UPower after its signals, so two changes in a row may read
    /// as none: from the other state, each waits for its own pill.
    std::optional<ActivityLine> switchPower(bool toBattery, double percentage)
    {
        if (onBattery == toBattery && !switchPower(!toBattery, percentage))
            return std::nullopt;
        setPower(toBattery, percentage);
        onBattery = toBattery;
        return nextShown(toBattery ? "\"On battery\"" : "\"Charging\"");
    }

    /// The power profile, as power-profiles-daemon says it.
    void setProfile(const QString& profile)
    {
        ASSERT_TRUE(testsupport::replied(
            profiles.setProperty(kProfilesPath, "net.hadess.PowerProfiles", "ActiveProfile", profile)));
    }

    bool onBattery = false;
    MockDBusService upower{systemBus(), "org.freedesktop.UPower", kUPowerPath};
    MockDBusService profiles{systemBus(), "net.hadess.PowerProfiles", kProfilesPath};
};

// The pane's controls as Tab reaches them from where the window starts, the
// sidebar's search field: the sidebar, the switch and the duration of the
// header, then the card's rows.
namespace batteryPane {
constexpr int enabled = 2, duration = 3, lowPowerMode = 4, warnLow = 5, threshold = 6, hidePercentage = 7;
}

TEST_F(AppBatterySettings, HiddenPercentageStayAndSwitchReachThePills)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "battery"}});
    focusSettingsWindow();

    // Hidden percentage, from the next pill on.
    workControl(batteryPane::hidePercentage, "space", "batteryHidePercentage", true);
    const auto first = firstBatteryPill();
    ASSERT_TRUE(first) << "no battery pill";
    EXPECT_TRUE(first->text.contains(" none 5 s")) << first->text.toStdString();
    ASSERT_TRUE(nextActivity()); // its end

    // The longest stay; and the percentage back on the pill showing.
    workControl(batteryPane::duration - batteryPane::hidePercentage, "End", "batteryDuration", 15);
    const auto charging = switchPower(false, 40);
    ASSERT_TRUE(charging) << "no pill for plugging in";
    EXPECT_TRUE(charging->text.contains(" none 15 s")) << charging->text.toStdString();
    workControl(batteryPane::hidePercentage - batteryPane::duration, "space", "batteryHidePercentage", false);
    const auto restyled = nextActivity();
    ASSERT_TRUE(restyled);
    EXPECT_TRUE(restyled->text.contains("\"Charging\"") && restyled->text.contains(" percent 0.4 15 s"))
        << "the pill showing takes its percentage back: " << restyled->text.toStdString();
    const auto stay = stayOf(*charging, "\"Charging\"", [&] { return nextActivity(); });
    ASSERT_TRUE(stay);
    EXPECT_GE(*stay, 15000 - 500);
    EXPECT_LE(*stay, 15000 + kStaySlackMs);

    // Battery pills off: nothing, once the switch is in force.
    workControl(batteryPane::enabled - batteryPane::hidePercentage, "space", "batteryEnabled", false);
    setPower(true, 40);
    EXPECT_FALSE(nextShown("activity shown battery", kAbsenceMs)) << "a battery pill while they are off";
}

// A warning at the threshold the user set: the slider at its top (50 %),
// then a discharge to 45 % warns.
TEST_F(AppBatterySettings, TheLowBatteryWarningComesAtTheUsersThreshold)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "battery"}});
    focusSettingsWindow();
    workControl(batteryPane::threshold, "End", "batteryLowThreshold", 50);
    ASSERT_TRUE(firstBatteryPill());
    ASSERT_TRUE(switchPower(true, 60)) << "no warning above the threshold, only the unplugging";
    setPower(true, 45);
    const auto warning = nextShown("\"Low battery\"");
    ASSERT_TRUE(warning) << "no warning at 45 % under a 50 % threshold";
    EXPECT_TRUE(warning->text.contains(" percent 0.45 5 s")) << warning->text.toStdString();
}

// "Power saver changes" and "Warn on low battery" each hold back their
// own pills and nothing else; switched on again, the next change shows.
TEST_F(AppBatterySettings, ThePowerSaverAndWarningSwitchesHoldBackOnlyTheirOwnPills)
{
    ASSERT_TRUE(profiles.start(buses(), "power_profiles_daemon", true, R"({"ActiveProfile": "balanced"})"));
    writeSettings();
    launch({{"VUDE_SETTINGS", "battery"}});
    focusSettingsWindow();
    workControl(batteryPane::lowPowerMode, "space", "batteryNotifyLowPowerMode", false);
    workControl(batteryPane::warnLow - batteryPane::lowPowerMode, "space", "batteryWarnLow", false);
    ASSERT_TRUE(firstBatteryPill()) << "no battery pill";

    // Off: the power saver and a drop under 20 % raise nothing, while
    // unplugging still does.
    setProfile("power-saver");
    ASSERT_TRUE(switchPower(true, 30)) << "no pill for unplugging";
    setPower(true, 15);
    for (auto line = nextActivity(kAbsenceMs); line; line = nextActivity(kAbsenceMs))
        EXPECT_FALSE(line->text.contains("\"Low ") || line->text.contains("\"Power saver"))
            << "held back: " << line->text.toStdString();

    // On again: the next change of each shows.
    workControl(batteryPane::lowPowerMode - batteryPane::warnLow, "space", "batteryNotifyLowPowerMode", true);
    setProfile("balanced");
    const auto mode = nextShown("\"Power saver");
    ASSERT_TRUE(mode) << "no power-saver pill once they are on again";
    EXPECT_TRUE(mode->text.contains("\"Power saver off\"")) << mode->text.toStdString();
    workControl(batteryPane::warnLow - batteryPane::lowPowerMode, "space", "batteryWarnLow", true);
    // Plugging in ends the crossing that was held back; unplugging under the
    // threshold is the next one.
    ASSERT_TRUE(switchPower(false, 12)) << "no pill for plugging in";
    setPower(true, 12);
    onBattery = true;
    const auto warning = nextShown("\"Low battery\"");
    ASSERT_TRUE(warning) << "no warning for the next crossing once warnings are on again";
    EXPECT_TRUE(warning->text.contains(" percent 0.12 5 s")) << warning->text.toStdString();
}

// MARK: - Connectivity

class AppConnectivitySettings : public apptest::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        ASSERT_TRUE(bluez.start(buses()));
        bluez.addAdapter();
        buds = bluez.addDevice(kBudsAddress, "Studio Buds");
        bluez.setBattery(buds, 45);
    }

    /// Connects the buds until the app reports them: Bluetooth starts a few
    /// seconds after the app, and a device connected before that is only
    /// followed, never announced.
    std::optional<ActivityLine> connectBuds()
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        while (!deadline.hasExpired()) {
            bluez.connectDevice(kBudsAddress);
            if (const auto line = nextShown("\"Connected\"", 6000))
                return line;
            bluez.disconnectDevice(kBudsAddress);
        }
        return std::nullopt;
    }

    static constexpr const char* kBudsAddress = "AA:BB:CC:DD:EE:01";
    testsupport::BluezMock bluez{systemBus()};
    QString buds;
};

namespace connectivityPane {
constexpr int enabled = 2, duration = 3, warnLow = 4, threshold = 5;
}

TEST_F(AppConnectivitySettings, ThresholdFollowingAndSwitchReachThePills)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "connectivity"}}, true);
    focusSettingsWindow();

    // At 50 %, buds connecting at 45 % are warned about at once.
    workControl(connectivityPane::threshold, "End", "connectivityLowThreshold", 50);
    const auto connected = connectBuds();
    ASSERT_TRUE(connected) << "the buds were never announced";
    EXPECT_TRUE(connected->text.contains("\"Studio Buds\" / \"Connected\" percent 0.45 5 s"))
        << connected->text.toStdString();
    const auto warning = nextShown("battery low");
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->text.contains("\"Studio Buds battery low\" / - percent 0.45")) << warning->text.toStdString();

    // Charged above the threshold while connected, then running low again:
    // a second warning.
    bluez.changeBattery(buds, 80);
    bluez.changeBattery(buds, 50);
    const auto again = nextShown("battery low");
    ASSERT_TRUE(again) << "no warning for a connected device running low";
    EXPECT_TRUE(again->text.contains("percent 0.5")) << again->text.toStdString();

    // Connectivity pills off: leaving raises nothing. (The connect pill the
    // warnings set aside may still come back meanwhile.)
    workControl(connectivityPane::enabled - connectivityPane::threshold, "space", "connectivityEnabled", false);
    bluez.disconnectDevice(kBudsAddress);
    EXPECT_FALSE(nextShown("\"Disconnected\"", kAbsenceMs)) << "a device pill while they are off";
}

// With warnings off, buds connecting under the threshold are announced and
// stay the pane's time with no warning cutting in; with warnings on again,
// the next drop under it warns.
TEST_F(AppConnectivitySettings, TheWarningSwitchAndTheStayReachTheDevicePills)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "connectivity"}}, true);
    focusSettingsWindow();
    workControl(connectivityPane::duration, "End", "connectivityDuration", 15);
    workControl(connectivityPane::warnLow - connectivityPane::duration, "space", "connectivityWarnLow", false);
    bluez.changeBattery(buds, 10);

    const auto connected = connectBuds();
    ASSERT_TRUE(connected) << "the buds were never announced";
    EXPECT_TRUE(connected->text.contains("\"Studio Buds\" / \"Connected\" percent 0.1 15 s"))
        << connected->text.toStdString();
    std::optional<ActivityLine> after;
    const auto stay = stayOf(*connected, "\"Connected\"", [&] { return after = nextActivity(); });
    ASSERT_TRUE(stay);
    EXPECT_TRUE(after->isEnd()) << "cut in on the pill: " << after->text.toStdString();
    EXPECT_GE(*stay, 15000 - 500);
    EXPECT_LE(*stay, 15000 + kStaySlackMs);

    workControl(0, "space", "connectivityWarnLow", true);
    bluez.changeBattery(buds, 60);
    bluez.changeBattery(buds, 10);
    const auto warning = nextShown("battery low");
    ASSERT_TRUE(warning) << "no warning once warnings are on again";
    EXPECT_TRUE(warning->text.contains("\"Studio Buds battery low\" / - percent 0.1 15 s"))
        << warning->text.toStdString();
}

// MARK: - Focus

constexpr auto kNotifications = "org.freedesktop.Notifications";
constexpr auto kNotificationsPath = "/org/freedesktop/Notifications";

class AppFocusSettings : public apptest::RunningAppTest {
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        ASSERT_TRUE(server.start(buses(), "notification_daemon", false));
        const QVariantList property{QString(kNotifications), QStringLiteral("Inhibited"),
                                    QVariant::fromValue(QDBusVariant(false))};
        ASSERT_TRUE(testsupport::replied(server.mock("AddProperty", property)));
    }

    void setInhibited(bool inhibited)
    {
        ASSERT_TRUE(
            testsupport::replied(server.setProperty(kNotificationsPath, kNotifications, "Inhibited", inhibited)));
        m_inhibited = inhibited;
    }

    /// Turns Do Not Disturb over until a Focus pill shows: the app's first
    /// state only sets its gate.
    std::optional<ActivityLine> firstFocusPill()
    {
        QDeadlineTimer deadline(apptest::kDeadlineMs);
        while (!deadline.hasExpired()) {
            setInhibited(!m_inhibited);
            if (const auto line = nextShown("activity shown focus", 5000))
                return line;
        }
        return std::nullopt;
    }

    MockDBusService server{sessionBus(), kNotifications, kNotificationsPath};
    bool m_inhibited = false;
};

namespace focusPane {
constexpr int enabled = 2, duration = 3, replaceWaveform = 4, hideLabel = 5;
}

TEST_F(AppFocusSettings, HiddenLabelStayAndSwitchReachThePills)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "focus"}});
    focusSettingsWindow();

    workControl(focusPane::hideLabel, "space", "focusHideLabel", true);
    const auto first = firstFocusPill();
    ASSERT_TRUE(first) << "no Focus pill";
    EXPECT_TRUE(first->text.contains("activity shown focus - / \"O")) << "no label: " << first->text.toStdString();
    ASSERT_TRUE(nextActivity()); // its end

    workControl(focusPane::duration - focusPane::hideLabel, "End", "focusDuration", 15);
    setInhibited(!m_inhibited);
    const auto shown = nextShown("activity shown focus");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->text.contains(" none 15 s")) << shown->text.toStdString();
    const auto stay = stayOf(*shown, "activity shown focus", [&] { return nextActivity(); });
    ASSERT_TRUE(stay);
    EXPECT_GE(*stay, 15000 - 500);
    EXPECT_LE(*stay, 15000 + kStaySlackMs);

    workControl(focusPane::enabled - focusPane::duration, "space", "focusEnabled", false);
    setInhibited(!m_inhibited);
    EXPECT_FALSE(nextShown("activity shown focus", kAbsenceMs)) << "a Focus pill while they are off";
}

// With a track playing, Focus takes the waveform's place while it is on,
// once the user asks for that; the bars come back when it ends.
TEST_F(AppFocusSettings, FocusStandsInTheWaveformsPlaceWhenTheUserAsks)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "focus"}});
    focusSettingsWindow();
    fakempris::FakePlayer player(buses().sessionAddress(), "fakeplayer", fakempris::song("One"));
    ASSERT_TRUE(nextShown("activity shown nowPlaying \"One\""));
    const auto waitForWaveform = [&](bool focusShown) {
        return testsupport::waitUntil(
            [&] {
                const QImage screen = grabScreen();
                return hasColour(screen, kWaveformArea, Vude::Semantic::slate) == focusShown &&
                       hasColour(screen, kWaveformArea, Vude::Accent::x500) == !focusShown;
            },
            std::chrono::milliseconds(apptest::kDeadlineMs));
    };
    ASSERT_TRUE(waitForWaveform(false)) << "no waveform to begin with";

    workControl(focusPane::replaceWaveform, "space", "focusReplaceWaveform", true);
    setInhibited(true);
    EXPECT_TRUE(waitForWaveform(true)) << "Focus is on, but the waveform stays";
    QDir().mkpath("screenshots");
    grabScreen().save("screenshots/app-focus-in-the-waveforms-place.png");
    setInhibited(false);
    EXPECT_TRUE(waitForWaveform(false)) << "Focus is off, but the waveform does not come back";
}

// MARK: - Calendar

// One calendar of events lasting no time at all, one a second from `from`
// for `count` seconds: whenever the app looks, the next event starts within a
// second and is over as it starts.
void writeEverySecondCalendar(const QString& folder, const QDateTime& from, int count)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/seconds.ics");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vude tests//EN\r\n");
    for (int i = 0; i < count; ++i) {
        const QString at = from.addSecs(i).toUTC().toString("yyyyMMdd'T'HHmmss'Z'");
        file.write(QStringLiteral("BEGIN:VEVENT\r\nUID:second-%1\r\nSUMMARY:Tick %1\r\nDTSTART:%2\r\nDTEND:%2\r\n"
                                  "END:VEVENT\r\n")
                       .arg(i)
                       .arg(at)
                       .toUtf8());
    }
    file.write("END:VCALENDAR\r\n");
}

using AppCalendarSettings = apptest::RunningAppTest;

// After the search field and the sidebar: the three event switches, the two
// day sliders, the lead slider, then the switch. (The calendars' own rows are
// made after the pane's other controls, so the keyboard reaches them last.)
namespace calendarPane {
constexpr int dismissAtEventEnd = 8;
}

// An event's pill leaves when the event ends: with every event over as it
// starts, the pill goes within moments of its announcement; with the switch
// off it stays its 6 s.
TEST_F(AppCalendarSettings, TheEventsPillLeavesWhenTheEventEndsUnlessTheUserSaysOtherwise)
{
    writeEverySecondCalendar(home.filePath(".local/share/Vude/Calendars/work"),
                             QDateTime::currentDateTimeUtc().addSecs(5), 400);
    writeSettings();
    launch({{"VUDE_SETTINGS", "calendar"}});

    const auto announced = nextShown("activity shown calendar");
    ASSERT_TRUE(announced) << "no event announced";
    const auto early = stayOf(*announced, "activity shown calendar", [&] { return nextActivity(); });
    ASSERT_TRUE(early);
    EXPECT_LT(*early, 5000) << "the pill outlived its event";

    focusSettingsWindow();
    workControl(calendarPane::dismissAtEventEnd, "space", "dismissAtEventEnd", false);
    const auto next = nextShown("activity shown calendar");
    ASSERT_TRUE(next) << "no second announcement";
    EXPECT_TRUE(next->text.contains(" 6 s")) << next->text.toStdString();
    const auto full = stayOf(*next, "activity shown calendar", [&] { return nextActivity(); });
    ASSERT_TRUE(full);
    EXPECT_GE(*full, 6000 - 500) << "the pill left with its event though the user said otherwise";
    EXPECT_LE(*full, 6000 + kStaySlackMs);
}

// MARK: - File Tray

using AppTraySettings = apptest::RunningAppTest;

namespace trayPane {
// After the search field and the sidebar (the pickers take no focus).
constexpr int maxItems = 2;
}

// "Keep at most", set in the pane, caps what the next start seeds into the
// tray; the oldest go with their stored copies.
TEST_F(AppTraySettings, TheTrayKeepsAtMostWhatThePaneSays)
{
    const auto seed = [&](const QString& name, int count) {
        const QString folder = home.filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile file(folder + QStringLiteral("/file-%1.txt").arg(i, 3, 10, QChar('0')));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        return folder;
    };
    const auto traySize = [&] {
        QFile index(home.filePath(".local/share/Vude/Tray/index.json"));
        return index.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(index.readAll()).array().size() : -1;
    };
    const auto folders = [&] {
        return QDir(home.filePath(".local/share/Vude/Tray")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const auto within = std::chrono::milliseconds(apptest::kDeadlineMs);
    const auto restart = [&](const std::map<QString, QString>& variables) {
        testsupport::stopProcess(app);
        launch(variables);
    };

    writeSettings();
    launch({{"VUDE_SETTINGS", "fileTray"}});
    focusSettingsWindow();
    workControl(trayPane::maxItems, "Home", "trayMaxItems", 5);

    restart({{"VUDE_SEED_TRAY", seed("first", 21)}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return traySize() == 5; }, within))
        << "the tray holds " << traySize();
    EXPECT_TRUE(testsupport::waitUntil([&] { return folders() == 5; }, within))
        << "the copies of the items that left are swept: " << folders() << " folders";

    restart({{"VUDE_SETTINGS", "fileTray"}});
    focusSettingsWindow();
    workControl(trayPane::maxItems, "End", "trayMaxItems", 200);
    restart({{"VUDE_SEED_TRAY", seed("second", 121)}});
    EXPECT_TRUE(testsupport::waitUntil([&] { return traySize() == 126; }, within))
        << "the tray holds " << traySize();
}

// MARK: - Now Playing

class AppNowPlayingSettings : public apptest::RunningAppTest {
protected:
    /// The player joins the session bus playing `title`.
    void startPlayer(const QString& title)
    {
        player = std::make_unique<fakempris::FakePlayer>(buses().sessionAddress(), "fakeplayer",
                                                         fakempris::song(title));
    }

    /// The ambient item of `title` ("activity shown nowPlaying "<title>" /
    /// "<artist>" waveform playing 3600 s").
    static QString ambient(const QString& title, bool playing = true)
    {
        return "nowPlaying \"" + title + "\" / \"Artist A, Artist B\" waveform" + (playing ? " playing" : "") +
               " 3600 s";
    }
    /// The pill a new track raises, for the inactivity timeout's 10 s.
    static QString trackPill(const QString& title)
    {
        return "nowPlaying \"" + title + "\" / \"Artist A, Artist B\" waveform playing 10 s";
    }

    std::unique_ptr<fakempris::FakePlayer> player;
};

// After the search field and the sidebar: the switch and the idle slider,
// then the three switches (the progress bar's tiles take no focus).
namespace nowPlayingPane {
constexpr int enabled = 2, idleDuration = 3, peekOnChange = 4, disableArtworkFlip = 5, hideWhileInFront = 6;
}

TEST_F(AppNowPlayingSettings, PeekAndSwitchReachTheItem)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "nowPlaying"}});
    focusSettingsWindow();

    // The first track stands beside the notch without a pill of its own;
    // the next peeks.
    startPlayer("One");
    ASSERT_TRUE(nextShown(ambient("One"))) << "the playing track never showed";
    player->setMetadata(fakempris::song("Two"));
    ASSERT_TRUE(nextShown(trackPill("Two"))) << "a new track did not peek";

    // No peek: the next track only changes the item.
    workControl(nowPlayingPane::peekOnChange, "space", "nowPlayingPeekOnChange", false);
    player->setMetadata(fakempris::song("Three"));
    ASSERT_TRUE(nextShown("nowPlaying \"Three\"")) << "the item did not follow the track";
    EXPECT_FALSE(nextShown(trackPill("Three"), kAbsenceMs)) << "a peek though the user turned it off";

    // Switched off: the item goes at once, and nothing comes back.
    workControl(nowPlayingPane::enabled - nowPlayingPane::peekOnChange, "space", "nowPlayingEnabled", false);
    ASSERT_TRUE(nextEnd()) << "the item stayed though Now Playing is off";
    player->setMetadata(fakempris::song("Four"));
    EXPECT_FALSE(nextShown("nowPlaying", kAbsenceMs)) << "a now-playing item while it is off";
}

// With the player's window active (a window of the process that answers
// for the player on the bus, named by a window manager the test plays), the
// item keeps out of the way once the user asks for that, and comes back,
// without a pill, when another window is active.
TEST_F(AppNowPlayingSettings, TheItemKeepsOutOfTheWayWhileThePlayersWindowIsActive)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "nowPlaying"}});
    focusSettingsWindow();
    startPlayer("One");
    ASSERT_TRUE(nextShown(ambient("One")));

    // The fake player answers on the bus from this process: its window is
    // one of ours.
    const auto x11 = XcbConnection::open(xserver.display().toStdString());
    ASSERT_TRUE(x11);
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const std::string& name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x11->rootWindow(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::uint32_t pid = std::uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const auto activate = [&](xcb_window_t active) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x11->rootWindow(), atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &active);
        x11->roundTrip();
    };

    activate(window);
    EXPECT_FALSE(nextEnd(kAbsenceMs)) << "the item left though the user did not ask for it";

    workControl(nowPlayingPane::hideWhileInFront, "space", "nowPlayingHideWhileSourceActive", true);
    ASSERT_TRUE(nextEnd()) << "the item stayed in front of its player";
    player->setMetadata(fakempris::song("Two"));
    EXPECT_FALSE(nextShown("nowPlaying", kAbsenceMs)) << "a now-playing item over its player";

    activate(XCB_NONE);
    const auto back = nextShown("nowPlaying");
    ASSERT_TRUE(back) << "the item never came back";
    EXPECT_TRUE(back->text.contains(ambient("Two"))) << back->text.toStdString();
}

// The progress bar's tiles, found on the screen by what they draw, set the
// waveform's colours: beside the notch it looks as the chosen tile does,
// from the cover's colour. The artwork flip's switch reaches the look too.
TEST_F(AppNowPlayingSettings, TheWaveformLooksLikeTheChosenTile)
{
    // A cover of one colour, light enough to be used as it is.
    const Vude::Color red{0xC8503C};
    const Vude::Color lighter = WaveformFill::towardsWhite(red, WaveformFill::gradientLift);
    const Vude::Color accent = Vude::Accent::x500;
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(QColor(0xC8, 0x50, 0x3C));
    ASSERT_TRUE(cover.save(home.filePath("cover.png")));

    writeSettings();
    launch({{"VUDE_SETTINGS", "nowPlaying"}});
    focusSettingsWindow();
    player = std::make_unique<fakempris::FakePlayer>(
        buses().sessionAddress(), "fakeplayer",
        fakempris::song("One", QUrl::fromLocalFile(home.filePath("cover.png")).toString()));
    ASSERT_TRUE(nextShown(ambient("One")));
    const auto waitForScreen = [&](const std::function<bool(const QImage&)>& shows) {
        return testsupport::waitUntil([&] { return shows(grabScreen()); },
                                      std::chrono::milliseconds(apptest::kDeadlineMs));
    };
    EXPECT_TRUE(waitForScreen([&](const QImage& screen) {
        return hasColour(screen, kWaveformArea, accent) && !hasColour(screen, kWaveformArea, red);
    })) << "monochrome: the accent";

    // The tiles: the middle one draws the preview's artwork colour, the one
    // left of it the accent; the third is as far right again.
    const QImage screen = grabScreen();
    const auto artworkTile = findRun(screen, qRgb(0x8A, 0x7F, 0x70), 15);
    ASSERT_TRUE(artworkTile) << "no Artwork tile on the screen";
    const auto accentTile = findRun(screen, qRgb(0xED, 0xE6, 0xDA), 15,
                                    QRect(0, artworkTile->y(), artworkTile->x() - 20, 1));
    ASSERT_TRUE(accentTile) << "no Monochrome tile left of it";
    const QPoint gradientTile = *artworkTile + (*artworkTile - *accentTile);

    clickControl(*artworkTile, "nowPlayingBarStyle", "colored");
    EXPECT_TRUE(waitForScreen([&](const QImage& now) {
        return hasColour(now, kWaveformArea, red) && !hasColour(now, kWaveformArea, accent);
    })) << "artwork colour: the cover's";

    clickControl(gradientTile, "nowPlayingBarStyle", "gradient");
    EXPECT_TRUE(waitForScreen([&](const QImage& now) {
        const auto [first, last] = litColumns(now, kWaveformArea);
        if (first < 0 || last - first < 10)
            return false;
        return hasColour(now, QRect(first, 0, 3, 50), red, 20) && hasColour(now, QRect(last - 2, 0, 3, 50), lighter, 20);
    })) << "gradient: the cover's colour to a lighter one";
    QDir().mkpath("screenshots");
    grabScreen().save("screenshots/app-now-playing-gradient.png");

    workControl(nowPlayingPane::disableArtworkFlip, "space", "nowPlayingDisableArtworkFlip", true);
    EXPECT_TRUE(traced("media look gradient, no flip"));
}

// A new track's cover turns over (the old face narrows to its edge, the new
// one widens from it) unless the user turns that off: then the new cover
// simply stands in the old one's place. Each cover is one colour, so a face
// is measured on the screen by the columns its colour holds. A turn lasts
// half a second; a loaded machine may paint few of its frames, so the turn
// need only be seen in one of a few track changes.
TEST_F(AppNowPlayingSettings, ANewTracksCoverTurnsOverUnlessTheUserSaysNot)
{
    const std::vector<Vude::Color> colours{Vude::Color{0xC8503C}, Vude::Color{0x3CC850}, Vude::Color{0x3C50C8},
                                           Vude::Color{0xC83CB4}, Vude::Color{0xC8B43C}, Vude::Color{0x3CB4C8}};
    const auto coverOf = [&](std::size_t track) {
        const QString path = home.filePath(QString("cover-%1.png").arg(track));
        QImage cover(64, 64, QImage::Format_RGB32);
        cover.fill(QColor::fromRgb(colours[track].red255(), colours[track].green255(), colours[track].blue255()));
        EXPECT_TRUE(cover.save(path));
        return fakempris::song(QString("Track %1").arg(track), QUrl::fromLocalFile(path).toString());
    };

    writeSettings();
    launch({{"VUDE_SETTINGS", "nowPlaying"}});
    focusSettingsWindow();
    // Without a peek the item changes its face in place: only its cover turns.
    workControl(nowPlayingPane::peekOnChange, "space", "nowPlayingPeekOnChange", false);
    player = std::make_unique<fakempris::FakePlayer>(buses().sessionAddress(), "fakeplayer", coverOf(0));
    ASSERT_TRUE(nextShown(ambient("Track 0")));

    // Left of the screen's middle, near the top: the ambient item's cover.
    const ColourColumns screen(xserver.display(), QRect(420, 0, 300, 50));
    ASSERT_TRUE(screen.isOpen());
    int faceOn = 0;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            faceOn = ColourColumns::width(screen.grab(), colours[0]);
            return faceOn >= 15;
        },
        std::chrono::milliseconds(apptest::kDeadlineMs)))
        << "the first cover never showed";

    // Changes to `track` and watches until its cover stands face on: whether
    // a face narrower than most of the cover showed meanwhile; none when the
    // new cover never stood face on.
    const auto changeTo = [&](std::size_t track) -> std::optional<bool> {
        player->setMetadata(coverOf(track));
        bool narrowed = false;
        const bool faceOnAgain = testsupport::waitUntil(
            [&] {
                const QImage now = screen.grab();
                const int before = ColourColumns::width(now, colours[track - 1]);
                const int after = ColourColumns::width(now, colours[track]);
                for (const int face : {before, after})
                    narrowed = narrowed || (face > 0 && face < faceOn * 7 / 10);
                return after >= faceOn && before == 0;
            },
            std::chrono::milliseconds(apptest::kDeadlineMs));
        return faceOnAgain ? std::optional(narrowed) : std::nullopt;
    };

    bool turned = false;
    std::size_t track = 1;
    for (; track <= 3 && !turned; ++track) {
        const auto narrowed = changeTo(track);
        ASSERT_TRUE(narrowed) << "the cover of track " << track << " never stood face on";
        turned = *narrowed;
    }
    EXPECT_TRUE(turned) << "no cover turned over in " << track - 1 << " track changes";

    workControl(nowPlayingPane::disableArtworkFlip - nowPlayingPane::peekOnChange, "space",
                "nowPlayingDisableArtworkFlip", true);
    for (const std::size_t last = track + 1; track <= last; ++track) {
        const auto narrowed = changeTo(track);
        ASSERT_TRUE(narrowed) << "the cover of track " << track << " never stood face on";
        EXPECT_FALSE(*narrowed) << "the cover of track " << track << " turned though the user turned that off";
    }
}

// Paused, the item stays the idle duration the slider sets, measured from
// the pause: never shorter, and on a loaded machine at most the slack more.
TEST_F(AppNowPlayingSettings, TheItemStaysTheIdleDurationAfterPlaybackStops)
{
    writeSettings();
    launch({{"VUDE_SETTINGS", "nowPlaying"}});
    focusSettingsWindow();
    workControl(nowPlayingPane::idleDuration, "End", "nowPlayingIdleDuration", 30);

    startPlayer("One");
    ASSERT_TRUE(nextShown(ambient("One")));
    const qint64 paused = sinceLaunch();
    player->setStatus("Paused");
    ASSERT_TRUE(nextShown(ambient("One", false))) << "the item did not show the pause";
    const auto end = nextEnd();
    ASSERT_TRUE(end) << "the item never left";
    EXPECT_GE(end->seenAt - paused, 30000 - 500);
    EXPECT_LE(end->seenAt - paused, 30000 + kStaySlackMs);
}

} // namespace
