// What the app costs while nothing happens, seen from outside as `top` sees
// it: the real `vude` (the walkthrough finished, a private session bus and
// sound server, so every service that starts does) on a private Xvfb, and
// the bare Qt window of the start-up bench, each started in turn, pinned with
// the X server to the same cores (VUDE_BENCH_CORES, else the last two). Once
// a subject has run for VUDE_REST_SETTLE seconds (15), the parent reads its
// process tree (the app and the now-playing adapter it starts) from /proc
// over VUDE_REST_SECONDS (30): CPU time, wakeups (context switches of every
// thread), and at the end the memory (PSS, private pages).
//
//   BM_RestAgainstBareWindow  app_cpu_pct (of one core), bare_cpu_pct,
//                             app_wakeups_s, bare_wakeups_s, app_pss_mb
//                             (the app alone), tree_pss_mb (with its
//                             children), bare_pss_mb, pss_ratio,
//                             tree_pss_ratio, app_private_mb,
//                             bare_private_mb, load (start and end)
//
// A table of the app's threads follows, with the wakeups each had in the
// window: what still wakes the app at rest. VUDE_REST_ROUNDS (2) rounds
// each; VUDE_STARTUP_APP names another build of the app.
#include "bench/support/AppHome.h"
#include "bench/support/OutsideProbe.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/PrivateXServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using benchsupport::median;

struct Run {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
    benchsupport::Memory self;
    benchsupport::Memory tree;
    int processes = 0;
    /// Wakeups in the window by thread name (the app's own threads only).
    QMap<QString, double> threadWakeups;
};

int settingOr(const char* name, int fallback)
{
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid && value > 0 ? value : fallback;
}

/// The switches of each thread of `pid`, by thread name.
QMap<QString, double> threadSwitches(qint64 pid)
{
    QMap<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        QFile status(tasks.filePath(task + "/status"));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                byName[name] += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return byName;
}

struct Rig {
    Rig()
    {
        benchsupport::pinTo(0, cores);
        const bool started = xserver.start(QStringLiteral("1920x1080x24")) && sound.start();
        benchsupport::unpin(0);
        if (!started || !bus.start() || !home.isValid() || !benchsupport::writeFinishedHome(home)) {
            failure = "Xvfb, the sound server or the session bus did not start";
            return;
        }
        ready = true;
    }

    std::optional<Run> measure(const QString& program)
    {
        QProcess subject;
        QProcessEnvironment environment =
            benchsupport::appEnvironment(bus.childEnvironment(), xserver.display(), home);
        environment.insert("PULSE_SERVER", sound.address());
        subject.setProcessEnvironment(environment);
        subject.setStandardOutputFile(QProcess::nullDevice());
        // Kept, to say why a subject that ended early did.
        const QString errors = home.filePath("subject-stderr.log");
        subject.setStandardErrorFile(errors);
        benchsupport::startPinned(subject, program, {}, cores);
        std::optional<Run> run;
        if (subject.waitForStarted(5000)) {
            std::this_thread::sleep_for(std::chrono::seconds(settingOr("VUDE_REST_SETTLE", 15)));
            const qint64 pid = subject.processId();
            const std::vector<qint64> tree = benchsupport::processTree(pid);
            const QMap<QString, double> threadsBefore = threadSwitches(pid);
            const benchsupport::Usage before = benchsupport::usageOf(tree);
            const auto started = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(settingOr("VUDE_REST_SECONDS", 30)));
            const benchsupport::Usage after = benchsupport::usageOf(tree);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            run = Run{100 * (after.cpuSeconds - before.cpuSeconds) / seconds,
                      (after.switches - before.switches) / seconds};
            const QMap<QString, double> threadsAfter = threadSwitches(pid);
            for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it)
                run->threadWakeups[it.key()] = it.value() - threadsBefore.value(it.key());
            run->self = benchsupport::memoryOf(pid);
            run->tree = benchsupport::memoryOf(benchsupport::processTree(pid));
            run->processes = int(tree.size());
            // A subject that ended before the window closed measured nothing.
            if (subject.state() != QProcess::Running || run->self.pssMb <= 0) {
                QFile log(errors);
                const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
                std::fprintf(stderr, "%s ended early (status %d): %s\n", qPrintable(program), subject.exitCode(),
                             said.constData());
                run.reset();
            }
        }
        subject.terminate();
        if (!subject.waitForFinished(10000)) {
            subject.kill();
            subject.waitForFinished();
        }
        return run;
    }

    std::vector<int> cores = benchsupport::benchCores();
    testsupport::PrivateXServer xserver;
    testsupport::PrivateSessionBus bus;
    testsupport::PrivatePulseServer sound{{{"speakers", "device.description=Speakers"}}};
    QTemporaryDir home;
    bool ready = false;
    std::string failure;
};

Rig* theRig = nullptr;
std::vector<Run> g_appRuns;
double g_loadBefore = 0, g_loadAfter = 0;

void BM_RestAgainstBareWindow(benchmark::State& state)
{
    if (!theRig->ready) {
        state.SkipWithError(theRig->failure.c_str());
        return;
    }
    const QString app = qEnvironmentVariableIsSet("VUDE_STARTUP_APP") ? qEnvironmentVariable("VUDE_STARTUP_APP")
                                                                      : QStringLiteral(VUDE_EXECUTABLE);
    const QString bare = QStringLiteral(BARE_WINDOW_EXECUTABLE);
    const int rounds = settingOr("VUDE_REST_ROUNDS", 2);
    std::vector<Run> apps, bares;
    g_loadBefore = benchsupport::loadAverage();
    for (auto _ : state) {
        // Unmeasured: the first start makes the store and fills the caches.
        if (!theRig->measure(app)) {
            state.SkipWithError("the app did not start");
            return;
        }
        for (int round = 0; round < rounds; ++round) {
            std::optional<Run> a, b;
            if (round % 2 == 0) {
                a = theRig->measure(app);
                b = theRig->measure(bare);
            } else {
                b = theRig->measure(bare);
                a = theRig->measure(app);
            }
            if (!a || !b) {
                state.SkipWithError("a subject did not start");
                return;
            }
            apps.push_back(*a);
            bares.push_back(*b);
        }
    }
    g_loadAfter = benchsupport::loadAverage();
    const auto of = [](const std::vector<Run>& runs, auto field) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(field(run));
        return median(values);
    };
    const double appPss = of(apps, [](const Run& r) { return r.self.pssMb; });
    const double treePss = of(apps, [](const Run& r) { return r.tree.pssMb; });
    const double barePss = of(bares, [](const Run& r) { return r.self.pssMb; });
    state.counters["app_cpu_pct"] = of(apps, [](const Run& r) { return r.cpuPercent; });
    state.counters["bare_cpu_pct"] = of(bares, [](const Run& r) { return r.cpuPercent; });
    state.counters["app_wakeups_s"] = of(apps, [](const Run& r) { return r.wakeupsPerSecond; });
    state.counters["bare_wakeups_s"] = of(bares, [](const Run& r) { return r.wakeupsPerSecond; });
    state.counters["app_pss_mb"] = appPss;
    state.counters["tree_pss_mb"] = treePss;
    state.counters["bare_pss_mb"] = barePss;
    state.counters["pss_ratio"] = appPss / std::max(barePss, 1e-9);
    state.counters["tree_pss_ratio"] = treePss / std::max(barePss, 1e-9);
    state.counters["app_private_mb"] = of(apps, [](const Run& r) { return r.self.privateMb; });
    state.counters["tree_private_mb"] = of(apps, [](const Run& r) { return r.tree.privateMb; });
    state.counters["bare_private_mb"] = of(bares, [](const Run& r) { return r.self.privateMb; });
    state.counters["app_processes"] = of(apps, [](const Run& r) { return double(r.processes); });
    state.counters["load_start"] = g_loadBefore;
    state.counters["load_end"] = g_loadAfter;
    g_appRuns = std::move(apps);
}
BENCHMARK(BM_RestAgainstBareWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void printThreads()
{
    if (g_appRuns.empty())
        return;
    std::printf("\nThe app's wakeups at rest by thread (per run), cores %s, load %.1f to %.1f\n",
                qPrintable(benchsupport::describeCores(theRig->cores)), g_loadBefore, g_loadAfter);
    QMap<QString, std::vector<double>> byName;
    for (const Run& run : g_appRuns)
        for (auto it = run.threadWakeups.begin(); it != run.threadWakeups.end(); ++it)
            byName[it.key()].push_back(it.value());
    for (auto it = byName.begin(); it != byName.end(); ++it) {
        std::printf("  %-24s", qPrintable(it.key()));
        for (const double wakeups : it.value())
            std::printf(" %6.0f", wakeups);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    for (const char* program : {"Xvfb", "pulseaudio", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("RestingCostBench skipped: %s is not installed\n", program);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    {
        Rig rig;
        theRig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        printThreads();
        theRig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
