#pragma once
// The real `vude` as a user runs it, for system tests of what a setting does
// to the pills: on a private X server, with private session and system buses
// (for python3-dbusmock stand-ins of the desktop's daemons) and a private
// sound server, in a fresh home that has seen the walkthrough.
//
// The app's developer trace names every pill the notch shows ("activity
// shown <kind> "<title>" / "<subtitle>" <trailing> <stay> s"), every pill
// taken down because its activity was switched off ("activity taken down
// <kind>: switched off") and every end of one ("activity ended");
// nextActivity() hands those lines over in order,
// with the time the test first saw each, so a pill's stay is measured from
// outside. Settings change the way a user without a mouse changes them: the
// settings window opened on a pane (VUDE_SETTINGS), the keyboard focus moved
// with Tab and a control worked with a key (xdotool), or an option tile, which
// takes no focus, clicked where a capture of the window shows it (ImageMagick's
// import) or where the screen shows its preview; then the settings file read
// until it shows the change. What the notch draws is read back from the X
// server.
//
// Every wait is for an event, under a deadline only a fault reaches: the
// machine may be loaded.

#include "ChildProcess.h"
#include "PrivateBusTest.h"
#include "PrivatePulseServer.h"
#include "PrivateXServer.h"
#include "TestSupport.h"

#include "Platform/Input/XcbConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace apptest {

/// Long enough for a starved machine; only a fault waits this long.
constexpr int kDeadlineMs = 60000;

/// A line of the trace about a pill, and when the test saw it.
struct ActivityLine {
    QString text;
    /// Milliseconds since the app was launched.
    qint64 seenAt = 0;

    bool isEnd() const { return text == QStringLiteral("activity ended"); }
};

class RunningAppTest : public testsupport::PrivateBusTest {
protected:
    void SetUp() override
    {
        PrivateBusTest::SetUp();
        ASSERT_TRUE(xserver.start("1440x900x24"));
        ASSERT_TRUE(sound.start()) << sound.errorText().toStdString();
        QDir(home.path()).mkpath("run");
        QFile::setPermissions(home.filePath("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(home.path()).mkpath(".config/Vude");
    }

    void TearDown() override { testsupport::stopProcess(app); }

    /// The settings file the app starts with: the walkthrough seen, the
    /// shortcuts seeded (else the app writes that flag whenever its listing
    /// of shortcuts comes back, maybe while a control is being worked), and
    /// `settings` on top.
    void writeSettings(QJsonObject settings = {})
    {
        settings.insert("hasCompletedOnboarding", true);
        if (!settings.contains("hasSeededShortcuts"))
            settings.insert("hasSeededShortcuts", true);
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
    }

    /// The settings file as the app last wrote it; empty while unreadable.
    QJsonObject readSettings() const
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    /// Starts the app with `variables` added to its environment and waits
    /// until it runs. Bluetooth stays off unless `withBluetooth`.
    void launch(const std::map<QString, QString>& variables = {}, bool withBluetooth = false)
    {
        QProcessEnvironment environment = xserver.childEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "PULSE_SERVER", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP",
                                 "VUDE_DEMO", "VUDE_OPEN", "VUDE_SETTINGS", "VUDE_SEED_TRAY", "VUDE_ONBOARDING",
                                 "VUDE_CLOUDKIT_PROBE", "VUDE_NO_BT"})
            environment.remove(name);
        environment.insert("HOME", home.path());
        environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        environment.insert("TMPDIR", home.path());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", buses().sessionAddress());
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", buses().systemAddress());
        environment.insert("PULSE_SERVER", sound.address());
        environment.insert("GSETTINGS_BACKEND", "memory");
        environment.insert("VUDE_TRACE", "");
        if (!withBluetooth)
            environment.insert("VUDE_NO_BT", "");
        // Qt's X11 keyboard library hands over unterminated strndup buffers.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        app.setProcessEnvironment(environment);
        // A file, not a pipe: the trace's geometry lines never wait for a reader.
        app.setStandardOutputFile(home.filePath("stdout.log"));
        app.setStandardErrorFile(home.filePath("stderr.log"));
        m_launched.start();
        app.start(VUDE_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(kDeadlineMs));
        ASSERT_TRUE(testsupport::waitUntil([&] { return standardError().contains("Vude is running on display"); },
                                           std::chrono::milliseconds(kDeadlineMs)))
            << "the app did not start: " << standardError().toStdString();
    }

    QString standardError() const
    {
        QFile file(home.filePath("stderr.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    /// The next line of the trace about a pill; none by the deadline.
    std::optional<ActivityLine> nextActivity(int milliseconds = kDeadlineMs)
    {
        QDeadlineTimer deadline(milliseconds);
        while (true) {
            if (const auto line = takeActivityLine())
                return line;
            if (deadline.hasExpired())
                return std::nullopt;
            QThread::msleep(25);
        }
    }

    /// The next pill shown whose line contains `text`, skipping others; none
    /// by the deadline.
    std::optional<ActivityLine> nextShown(const QString& text, int milliseconds = kDeadlineMs)
    {
        QDeadlineTimer deadline(milliseconds);
        while (const auto line = nextActivity(int(std::max<qint64>(deadline.remainingTime(), 0))))
            if (!line->isEnd() && line->text.contains(text))
                return line;
        return std::nullopt;
    }

    /// Waits for the settings window the app opened (VUDE_SETTINGS) and
    /// gives it the keyboard.
    void focusSettingsWindow()
    {
        const auto found = xdotool({"search", "--sync", "--name", "^Vude Settings$"});
        ASSERT_TRUE(found && !found->isEmpty()) << "no settings window";
        m_settingsWindow = found->split('\n').constFirst();
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", m_settingsWindow}));
    }

    /// Presses `keys` (X key names) in the settings window, one after the
    /// other.
    void pressKeys(const QStringList& keys)
    {
        ASSERT_TRUE(xdotool(QStringList{"key", "--window", m_settingsWindow, "--delay", "50"} + keys));
    }

    /// Presses `keys` (X key names) as a keyboard would, for whoever holds
    /// them: the media keys the app grabs, say.
    void pressKeysAnywhere(const QStringList& keys)
    {
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "50"} + keys));
    }

    /// Presses Tab `tabs` times in the settings window (from wherever the
    /// focus is; Shift+Tab for a negative count), then `key` (an X key name: "space", "End"), and waits
    /// until the settings file holds `wanted` under `setting`. Fails when
    /// another setting changed instead: the pane's controls are not where
    /// the test counts them.
    void workControl(int tabs, const QString& key, const QString& setting, const QJsonValue& wanted)
    {
        const QJsonObject before = readSettings();
        QStringList keys;
        for (int i = 0; i < std::abs(tabs); ++i)
            keys << (tabs > 0 ? "Tab" : "shift+Tab");
        keys << key;
        pressKeys(keys);
        expectOnlyChanged(before, setting, wanted);
    }

    /// Clicks tile `tile` (from the left, from 0) of the `row`-th row of
    /// option tiles (from the top, from 0) of the settings window, and waits
    /// as workControl does. The tiles are found in a capture of the window:
    /// their previews are the only pure black boxes, side by side.
    void clickTile(int row, int tile, const QString& setting, const QJsonValue& wanted)
    {
        const QJsonObject before = readSettings();
        // The pane may not have painted its tiles yet.
        std::optional<std::pair<int, int>> centre;
        testsupport::waitUntil([&] { return (centre = tileCentre(row, tile)).has_value(); },
                               std::chrono::milliseconds(kDeadlineMs));
        ASSERT_TRUE(centre) << "no tile " << tile << " in row " << row << " of option tiles";
        ASSERT_TRUE(xdotool({"mousemove", "--window", m_settingsWindow, QString::number(centre->first),
                             QString::number(centre->second), "click", "1"}));
        expectOnlyChanged(before, setting, wanted);
    }

    /// Waits until the settings file holds `wanted` under `setting`, and
    /// fails when another setting changed from `before` instead or as well.
    void expectOnlyChanged(const QJsonObject& before, const QString& setting, const QJsonValue& wanted)
    {
        const bool changed = testsupport::waitUntil([&] { return readSettings().value(setting) == wanted; },
                                                    std::chrono::milliseconds(kDeadlineMs));
        QJsonObject after = readSettings();
        QStringList others;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (it.key() != setting && before.value(it.key()) != it.value())
                others << it.key();
        ASSERT_TRUE(changed) << setting.toStdString() << " did not change; changed instead: "
                             << others.join(", ").toStdString();
        EXPECT_TRUE(others.isEmpty()) << "also changed: " << others.join(", ").toStdString();
    }

    /// Clicks at `point` on the screen, then waits until the settings file
    /// holds `wanted` under `setting`: a control the keyboard cannot reach.
    void clickControl(QPoint point, const QString& setting, const QJsonValue& wanted)
    {
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y()), "click",
                             "1"}));
        ASSERT_TRUE(testsupport::waitUntil([&] { return readSettings().value(setting) == wanted; },
                                           std::chrono::milliseconds(kDeadlineMs)))
            << setting.toStdString() << " did not change";
    }

    /// The whole screen as the X server has it now; null when it answers
    /// nothing.
    QImage grabScreen() const
    {
        const auto x11 = XcbConnection::open(xserver.display().toStdString());
        if (!x11)
            return {};
        xcb_connection_t* c = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto width = screen->width_in_pixels;
        const auto height = screen->height_in_pixels;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u),
                                nullptr),
            &std::free);
        if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < width * height * 4)
            return {};
        return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
    }

    QString settingsPath() const { return home.filePath(".config/Vude/defaults.json"); }

    /// Milliseconds since the app was launched, on the clock the lines'
    /// `seenAt` use: for a stay that starts with something the test does.
    qint64 sinceLaunch() const { return m_launched.elapsed(); }

    /// Waits until a line of the trace contains `text`.
    bool traced(const QString& text)
    {
        return testsupport::waitUntil(
            [&] {
                QFile trace(home.filePath("run/vude-diagnostics.log"));
                return trace.open(QIODevice::ReadOnly) && QString::fromUtf8(trace.readAll()).contains(text);
            },
            std::chrono::milliseconds(kDeadlineMs));
    }

    /// The next end of a pill; none by the deadline.
    std::optional<ActivityLine> nextEnd(int milliseconds = kDeadlineMs)
    {
        QDeadlineTimer deadline(milliseconds);
        while (const auto line = nextActivity(int(std::max<qint64>(deadline.remainingTime(), 0))))
            if (line->isEnd())
                return line;
        return std::nullopt;
    }

    testsupport::PrivateXServer xserver;
    testsupport::PrivatePulseServer sound{{{"speakers", "device.description=Speakers"}}};
    QTemporaryDir home;
    QProcess app;

private:
    std::optional<QString> xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(xserver.childEnvironment());
        process.start("xdotool", arguments);
        if (!process.waitForFinished(kDeadlineMs) || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    /// Where tile `tile` of the `row`-th row of option tiles is in the
    /// settings window: each row of them is a band of pixel lines holding two
    /// or more pure black runs at least 40 wide (a preview's drawing may
    /// split a box's run in its middle lines, never in its top ones).
    std::optional<std::pair<int, int>> tileCentre(int row, int tile)
    {
        QProcess capture;
        capture.setProcessEnvironment(xserver.childEnvironment());
        capture.start("import", {"-window", m_settingsWindow, "png:-"});
        if (!capture.waitForFinished(kDeadlineMs) || capture.exitCode() != 0)
            return std::nullopt;
        const QImage image =
            QImage::fromData(capture.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
        const auto boxes = [&](int y) {
            std::vector<std::pair<int, int>> runs;
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int start = -1;
            for (int x = 0; x <= image.width(); ++x) {
                const bool black = x < image.width() && qRed(line[x]) <= 2 && qGreen(line[x]) <= 2 && qBlue(line[x]) <= 2;
                if (black && start < 0)
                    start = x;
                else if (!black && start >= 0) {
                    if (x - start >= 40)
                        runs.emplace_back(start, x);
                    start = -1;
                }
            }
            return runs;
        };
        int seen = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (boxes(y).size() < 2)
                continue;
            const int top = y;
            while (y < image.height() && boxes(y).size() >= 2)
                ++y;
            if (++seen < row)
                continue;
            // Below the rounded corners, above any drawing.
            const auto runs = boxes(std::min(top + 3, y - 1));
            if (tile >= int(runs.size()))
                return std::nullopt;
            return std::pair((runs[std::size_t(tile)].first + runs[std::size_t(tile)].second) / 2, (top + y) / 2);
        }
        return std::nullopt;
    }

    std::optional<ActivityLine> takeActivityLine()
    {
        if (m_pending.isEmpty()) {
            QFile trace(home.filePath("run/vude-diagnostics.log"));
            if (!trace.open(QIODevice::ReadOnly) || trace.size() <= m_traceOffset)
                return std::nullopt;
            trace.seek(m_traceOffset);
            const QByteArray added = trace.readAll();
            const qsizetype complete = added.lastIndexOf('\n') + 1;
            m_traceOffset += complete;
            const qint64 now = m_launched.elapsed();
            for (const QByteArray& raw : added.left(complete).split('\n')) {
                // "HH:mm:ss  message"
                const QString message = QString::fromUtf8(raw).mid(10);
                if (message.startsWith("activity "))
                    m_pending.push_back({message, now});
            }
        }
        if (m_pending.isEmpty())
            return std::nullopt;
        return m_pending.takeFirst();
    }

    QElapsedTimer m_launched;
    qint64 m_traceOffset = 0;
    QList<ActivityLine> m_pending;
    QString m_settingsWindow;
};

} // namespace apptest
