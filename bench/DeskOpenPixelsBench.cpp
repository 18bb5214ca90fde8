// How soon a click on the notch shows the Desk, seen from outside: the real
// `vude` (the walkthrough finished, a private session bus and sound server)
// on a private 1920 × 1080 Xvfb without a compositing manager, against a
// bare Qt panel that grows from the notch's size to 1000 × 400 when clicked
// (this program, `--peer`). Both, and the X server, run pinned to the same
// cores (VUDE_BENCH_CORES, else the last two); the bench itself is not.
//
// Each sample: the pointer rests on the notch until the 1000 × 400 area at
// the top centre of the screen is still, XTEST clicks, and the area's top 48
// rows are read back (xcb_get_image; a small read answers at once, and
// whatever opens from the notch crosses them first) until a pixel below the
// notch's rows (from row 40) changes colour: the first Desk pixels. (Any pixel at all may change earlier: a
// window that grows before it paints shows its old pixels at its new top
// left for a moment; that is reported too, as any_pixel.) Then the pointer
// leaves and clicks elsewhere, which closes the Desk (the peer shrinks as
// the pointer leaves), and the area comes back to rest. A subject runs in
// rounds whose order alternates with its peer's; the first open of each
// start is cold (the fonts, the Desk's first layout) and is reported on its
// own.
//
//   BM_DeskOpenAgainstBarePanel  app_median_ms, app_p90_ms, peer_median_ms,
//                                peer_p90_ms, ratio (of the medians),
//                                app_within_frame (share of opens within
//                                16.7 ms), app_cold_ms, app_first_pixels_ms,
//                                peer_first_pixels_ms (any pixel), load
//                                (one-minute average, start and end)
//
// VUDE_DESK_ROUNDS (3) rounds of VUDE_DESK_SAMPLES (10) opens each.
// VUDE_DESK_SNAPSHOTS names a folder to save every frame seen while opening.
// VUDE_STARTUP_APP names another build of the app to time instead.
#include "bench/support/AppHome.h"
#include "bench/support/OutsideProbe.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/PrivateXServer.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using benchsupport::median;
using benchsupport::percentile;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kAreaWidth = 1000;
constexpr int kAreaHeight = 400;
// On the 184 × 8 handler at the top centre.
constexpr int kNotchX = kScreenWidth / 2;
constexpr int kNotchY = 3;
// Far from the notch and anything it opens.
constexpr int kAwayX = 80;
constexpr int kAwayY = kScreenHeight - 80;
// The Desk's pixels are those below the notch's rows: a window that grows
// before it paints shows its old pixels at its new top left for a moment,
// and those stay in the top rows.
constexpr int kDeskTop = 40;
// While timing, only the top rows are read: a small read answers at once,
// and whatever grows from the notch crosses them first.
constexpr int kBandRows = 48;
constexpr auto kShowTimeout = 3s;
constexpr auto kPollPause = 200us;

// The X server keeps a fourth byte beside each pixel's blue, green and red,
// which a translucent window's alpha reaches without changing what shows.
bool sameColour(const std::uint8_t* a, const std::uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool sameFrame(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int fromRow = 0)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = std::size_t(fromRow) * kAreaWidth * 4; i < a.size(); i += 4)
        if (!sameColour(&a[i], &b[i]))
            return false;
    return true;
}

// MARK: - The peer

/// A frameless panel at the top centre, the notch's size, that grows to
/// 1000 × 400 when clicked and shrinks back when the pointer leaves it.
class GrowingPanel final : public QWidget {
public:
    GrowingPanel()
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setAttribute(Qt::WA_TranslucentBackground);
        place(QSize(184, 8));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
    void mouseReleaseEvent(QMouseEvent*) override { place(QSize(kAreaWidth, kAreaHeight)); }
    void leaveEvent(QEvent*) override { place(QSize(184, 8)); }

private:
    void place(QSize size) { setGeometry((kScreenWidth - size.width()) / 2, 0, size.width(), size.height()); }
};

int runPeer(int argc, char** argv)
{
    QApplication app(argc, argv);
    GrowingPanel panel;
    panel.show();
    return app.exec();
}

// MARK: - The rig

/// Moves the pointer and clicks through XTEST on its own connection.
class Pointer {
public:
    explicit Pointer(const QString& display) : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Pointer() { xcb_disconnect(m_connection); }

    bool isValid() const { return !xcb_connection_has_error(m_connection); }

    void moveTo(int x, int y) { send(XCB_MOTION_NOTIFY, 0, x, y); }
    void press() { send(XCB_BUTTON_PRESS, 1); }
    void release() { send(XCB_BUTTON_RELEASE, 1); }

private:
    void send(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, std::int16_t(x), std::int16_t(y), 0);
        // Handled by the server once this round trip returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
};

struct Sample {
    double desk = 0;
    double firstPixels = 0;
};

struct Figures {
    std::vector<double> desk;
    std::vector<double> firstPixels;
    std::vector<double> cold;
    int misses = 0;
};

struct Rig {
    Rig()
    {
        // Xvfb and the sound server inherit the cores; the bench leaves them after.
        benchsupport::pinTo(0, cores);
        const bool started = xserver.start(QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), {"-wr"})
            && sound.start();
        benchsupport::unpin(0);
        if (!started || !bus.start() || !home.isValid() || !benchsupport::writeFinishedHome(home)) {
            failure = "Xvfb, the sound server or the session bus did not start";
            return;
        }
        area.emplace(xserver.display(), (kScreenWidth - kAreaWidth) / 2, 0, kAreaWidth, kAreaHeight);
        band.emplace(xserver.display(), (kScreenWidth - kAreaWidth) / 2, 0, kAreaWidth, kBandRows);
        pointer.emplace(xserver.display());
        if (!area->isValid() || !band->isValid() || !pointer->isValid()) {
            failure = "no connection to Xvfb";
            return;
        }
        pointer->moveTo(kAwayX, kAwayY);
        ready = true;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment =
            benchsupport::appEnvironment(bus.childEnvironment(), xserver.display(), home);
        environment.insert("PULSE_SERVER", sound.address());
        return environment;
    }

    /// Waits until the area has stayed the same for `still`; that frame.
    std::optional<std::vector<std::uint8_t>> restingFrame(std::chrono::milliseconds still,
                                                          std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        std::vector<std::uint8_t> last = area->read();
        auto since = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            std::vector<std::uint8_t> now = area->read();
            if (!sameFrame(now, last)) {
                last = std::move(now);
                since = Clock::now();
            } else if (Clock::now() - since >= still && !last.empty()) {
                return last;
            }
        }
        return std::nullopt;
    }

    /// One click on the notch, timed from the button's release to the first
    /// changed pixels; none when nothing showed or it never came back to rest.
    std::optional<Sample> open()
    {
        pointer->moveTo(kNotchX, kNotchY);
        const std::optional<std::vector<std::uint8_t>> hovered = restingFrame(300ms, 5s);
        if (!hovered)
            return std::nullopt;
        pointer->press();
        const auto clicked = Clock::now();
        pointer->release();
        std::optional<Clock::time_point> changed, desk;
        const auto deadline = clicked + kShowTimeout;
        const std::vector<std::uint8_t> hoveredBand(hovered->begin(), hovered->begin() + kAreaWidth * kBandRows * 4);
        std::vector<std::uint8_t> shown = *hovered;
        // With snapshots, every frame of the opening's first 400 ms.
        const auto watchUntil = clicked + (snapshots.isEmpty() ? 0ms : 400ms);
        while ((!desk || Clock::now() < watchUntil) && Clock::now() < deadline) {
            const std::vector<std::uint8_t> now = band->read();
            if (now.empty())
                return std::nullopt;
            const auto at = Clock::now();
            if (!changed && !sameFrame(now, hoveredBand))
                changed = at;
            if (!desk && !sameFrame(now, hoveredBand, kDeskTop))
                desk = at;
            if (!snapshots.isEmpty()) {
                const std::vector<std::uint8_t> whole = area->read();
                if (!whole.empty() && !sameFrame(whole, shown)) {
                    shown = whole;
                    QImage(shown.data(), kAreaWidth, kAreaHeight, QImage::Format_RGB32)
                        .save(QStringLiteral("%1/open%2-%3ms.png")
                                  .arg(snapshots)
                                  .arg(opens)
                                  .arg(std::chrono::duration<double, std::milli>(at - clicked).count(), 0, 'f', 1));
                }
            }
            if (!desk || !snapshots.isEmpty())
                std::this_thread::sleep_for(kPollPause);
        }
        // A click elsewhere closes the Desk; the peer shrank as the pointer left.
        ++opens;
        pointer->moveTo(kAwayX, kAwayY);
        pointer->press();
        pointer->release();
        const bool rested = restingFrame(300ms, 10s).has_value();
        if (!changed || !desk || !rested)
            return std::nullopt;
        const auto since = [&](Clock::time_point moment) {
            return std::chrono::duration<double, std::milli>(moment - clicked).count();
        };
        return Sample{since(*desk), since(*changed)};
    }

    /// Starts `program`, lets it settle, and opens it `samples` times after
    /// one cold open.
    bool run(const QString& program, const QStringList& arguments, int samples, Figures& figures)
    {
        QProcess subject;
        subject.setProcessEnvironment(environment());
        subject.setStandardOutputFile(QProcess::nullDevice());
        subject.setStandardErrorFile(QProcess::nullDevice());
        pointer->moveTo(kAwayX, kAwayY);
        benchsupport::startPinned(subject, program, arguments, cores);
        bool ok = subject.waitForStarted(5000);
        // What starts after the first frame (the now-playing check, the
        // weather) settles meanwhile.
        if (ok) {
            std::this_thread::sleep_for(3s);
            ok = restingFrame(1s, 20s).has_value();
        }
        for (int i = 0; ok && i <= samples; ++i) {
            if (const std::optional<Sample> sample = open()) {
                if (i == 0) {
                    figures.cold.push_back(sample->desk);
                    continue;
                }
                figures.desk.push_back(sample->desk);
                figures.firstPixels.push_back(sample->firstPixels);
            } else {
                ++figures.misses;
            }
        }
        subject.terminate();
        if (!subject.waitForFinished(10000)) {
            subject.kill();
            subject.waitForFinished();
        }
        return ok;
    }

    std::vector<int> cores = benchsupport::benchCores();
    // Where to save each frame that differs while opening, for a person to look at.
    QString snapshots = qEnvironmentVariable("VUDE_DESK_SNAPSHOTS");
    int opens = 0;
    testsupport::PrivateXServer xserver;
    testsupport::PrivateSessionBus bus;
    testsupport::PrivatePulseServer sound{{{"speakers", "device.description=Speakers"}}};
    QTemporaryDir home;
    std::optional<benchsupport::ScreenArea> area;
    std::optional<benchsupport::ScreenArea> band;
    std::optional<Pointer> pointer;
    bool ready = false;
    std::string failure;
};

Rig* theRig = nullptr;

int settingOr(const char* name, int fallback)
{
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid && value > 0 ? value : fallback;
}

struct Report {
    Figures app, peer;
    std::vector<double> ratios;
    double loadBefore = 0, loadAfter = 0;
};
std::optional<Report> g_report;

void BM_DeskOpenAgainstBarePanel(benchmark::State& state)
{
    if (!theRig->ready) {
        state.SkipWithError(theRig->failure.c_str());
        return;
    }
    const QString app = qEnvironmentVariableIsSet("VUDE_STARTUP_APP") ? qEnvironmentVariable("VUDE_STARTUP_APP")
                                                                      : QStringLiteral(VUDE_EXECUTABLE);
    const QString self = QCoreApplication::applicationFilePath();
    const int rounds = settingOr("VUDE_DESK_ROUNDS", 3);
    const int samples = settingOr("VUDE_DESK_SAMPLES", 10);
    Report report;
    report.loadBefore = benchsupport::loadAverage();
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            Figures app1, peer1;
            const auto runApp = [&] { return theRig->run(app, {}, samples, app1); };
            const auto runPeer = [&] { return theRig->run(self, {"--peer"}, samples, peer1); };
            const bool ok = round % 2 == 0 ? runApp() && runPeer() : runPeer() && runApp();
            if (!ok || app1.desk.empty() || peer1.desk.empty()) {
                state.SkipWithError("a subject never came to rest or showed nothing");
                return;
            }
            report.ratios.push_back(median(app1.desk) / std::max(median(peer1.desk), 1e-9));
            for (const auto& [from, to] : {std::pair{&app1, &report.app}, std::pair{&peer1, &report.peer}}) {
                to->desk.insert(to->desk.end(), from->desk.begin(), from->desk.end());
                to->firstPixels.insert(to->firstPixels.end(), from->firstPixels.begin(), from->firstPixels.end());
                to->cold.insert(to->cold.end(), from->cold.begin(), from->cold.end());
                to->misses += from->misses;
            }
        }
    }
    report.loadAfter = benchsupport::loadAverage();
    const auto withinFrame = [](const std::vector<double>& ms) {
        return ms.empty() ? 0.0
                          : double(std::ranges::count_if(ms, [](double v) { return v <= kFrameMs; })) / double(ms.size());
    };
    state.counters["app_median_ms"] = median(report.app.desk);
    state.counters["app_p90_ms"] = percentile(report.app.desk, 0.9);
    state.counters["peer_median_ms"] = median(report.peer.desk);
    state.counters["peer_p90_ms"] = percentile(report.peer.desk, 0.9);
    state.counters["ratio"] = median(report.app.desk) / std::max(median(report.peer.desk), 1e-9);
    state.counters["app_within_frame"] = withinFrame(report.app.desk);
    state.counters["app_cold_ms"] = median(report.app.cold);
    state.counters["app_first_pixels_ms"] = median(report.app.firstPixels);
    state.counters["peer_first_pixels_ms"] = median(report.peer.firstPixels);
    state.counters["load_start"] = report.loadBefore;
    state.counters["load_end"] = report.loadAfter;
    g_report = std::move(report);
}
BENCHMARK(BM_DeskOpenAgainstBarePanel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void printTable()
{
    if (!g_report)
        return;
    const Report& r = *g_report;
    std::printf("\nClick on the notch to the first changed pixels of the top centre 1000x400 (frame = %.1f ms),\n"
                "subjects and Xvfb pinned to cores %s, load %.1f to %.1f\n",
                kFrameMs, qPrintable(benchsupport::describeCores(theRig->cores)), r.loadBefore, r.loadAfter);
    std::printf("%-6s %7s %6s %10s %8s %8s %8s %10s %15s\n", "who", "samples", "misses", "median_ms", "p90_ms",
                "min_ms", "cold_ms", "in_a_frame", "any_pixel_ms");
    for (const auto& [name, figures] : {std::pair{"app", &r.app}, std::pair{"peer", &r.peer}}) {
        const std::vector<double>& ms = figures->desk;
        const double within =
            ms.empty() ? 0 : 100.0 * double(std::ranges::count_if(ms, [](double v) { return v <= kFrameMs; })) / double(ms.size());
        std::printf("%-6s %7zu %6d %10.1f %8.1f %8.1f %8.1f %9.0f%% %15.1f\n", name, ms.size(), figures->misses,
                    median(ms), percentile(ms, 0.9), percentile(ms, 0), median(figures->cold), within,
                    median(figures->firstPixels));
    }
    std::printf("ratio of the medians %.2f; per round:", median(r.app.desk) / std::max(median(r.peer.desk), 1e-9));
    for (const double ratio : r.ratios)
        std::printf(" %.2f", ratio);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--peer") == 0)
            return runPeer(argc, argv);
    QCoreApplication application(argc, argv);
    for (const char* program : {"Xvfb", "pulseaudio", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("DeskOpenPixelsBench skipped: %s is not installed\n", program);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    {
        Rig rig;
        theRig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        printTable();
        theRig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
