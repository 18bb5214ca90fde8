// The main thread's longest stall with large and hostile data in the Desk's
// lists, at the sizes people and scripts reach: what each step keeps the
// event loop from answering (a D-Bus call, a key, a frame), measured as the
// longest gap between the fires of a 1 ms timer while the step runs and its
// answers come back. Every figure is that gap, in milliseconds; one frame
// at 60 Hz is 16.7 ms.
//
//   BM_TodosDeskOpen/20000      the to-do widget made, bound and painted, and
//                               the repository's reload that every open runs
//   BM_TodoAdd/20000            one to-do added through the composer's
//                               closure and the list bound again and painted
//   BM_ShortcutsPane/2011       the shortcuts pane shown until its listing of
//                               2,011 shortcuts is in
//   BM_QuickAppsDesk/5000       the quick apps widget bound to a service
//                               loaded from "quickapps.json" with 5,000 pins
//   BM_QuickAppsPane/5000       the quick apps pane shown over that service
//   BM_NoteTyping/10MiB         one letter typed into a 10 MiB note (five
//                               letters, the longest counted); and, as
//                               save_stall_ms, the save once typing rests,
//                               until the store holds it
//   BM_NoteDeskOpen/10MiB       the notes widget made and bound to that note,
//                               until the whole note is in its editor
//   BM_ClipboardStart/200x2MiB  the clipboard history made over a history of
//                               200 clips of 2 MiB until it holds them,
//                               and the Desk's list bound to them; also the
//                               memory the history keeps (RSS)
//   BM_ImageClipRestore         an 11000×11000 image clip put back on the
//                               clipboard, then one paste of it as PNG
#include "Platform/Desktop/GioApplicationCatalog.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Vude/Desk/ClipboardWidget.h"
#include "Vude/Desk/DeskEnvironment.h"
#include "Vude/Desk/NotesWidget.h"
#include "Vude/Desk/QuickAppsWidget.h"
#include "Vude/Desk/TodoWidget.h"
#include "Vude/Permissions/FakePermissions.h"
#include "Vude/Settings/QuickAppsPane.h"
#include "Vude/Settings/SettingsEnvironment.h"
#include "Vude/Settings/ShortcutsPane.h"
#include "Vude/Shell/NotchDeskAdapters.h"
#include "Vude/Toolkit/ScrollArea.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/SerialQueue.h"
#include "VudeServices/ClipboardService.h"
#include "VudeServices/QuickAppsService.h"
#include "VudeServices/ShortcutsService.h"
#include "VudeSync/DidoDivuzerore.h"
#include "VudeSync/ModelContainer.h"
#include "VudeSync/ModelContext.h"
#include "VudeUI/qt/QtTokens.h"

#include "support/BenchRig.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// The process's resident set in MiB; -1 when unreadable.
double rssMiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

/// Runs `step`, then the event loop until `done` holds (at most a minute),
/// with a 1 ms timer ticking; returns the longest time in ms the loop went
/// without firing it, the step itself included.
double longestStall(const std::function<void()>& step, const std::function<bool()>& done = [] { return true; })
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    step();
    const qint64 afterStep = clock.nsecsElapsed();
    longest = std::max(longest, afterStep - last);
    last = afterStep;
    benchsupport::waitFor([&] { return done(); }, 60s);
    // A few more turns, for what the answers posted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return double(longest) / 1e6;
}

void report(benchmark::State& state, const std::vector<double>& stalls)
{
    std::vector<double> sorted = stalls;
    std::ranges::sort(sorted);
    state.counters["longest_stall_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["median_stall_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

struct DeskRig {
    ManualClock clock{kReferenceDate + std::chrono::hours(24 * 365 * 20)};
    ManualScheduler scheduler{clock};
    FixedReduceMotionSetting reduceMotion{false};
    NotificationCenter notifications;
    DeskEnvironment desk{{scheduler, clock, &reduceMotion}, clock, notifications};
    FakePermissions permissions;
    SettingsEnvironment settings{{scheduler, clock, &reduceMotion}, clock, permissions.system()};
    QTemporaryDir folder;
    fs::path root() const { return fs::path(folder.path().toStdString()); }
};

/// A repository in a fresh store holding `todos` to-dos, saved in one go.
std::shared_ptr<DidoDivuzerore> repositoryWith(DeskRig& rig, std::unique_ptr<ModelContainer>& container, int todos,
                                               const std::string& note = {})
{
    ModelConfiguration configuration;
    configuration.url = rig.root() / "Vude.store";
    auto opened = ModelContainer::open(configuration);
    container = std::move(*opened);
    {
        auto context = container->makeContext();
        for (int i = 0; i < todos; ++i)
            context->insert(std::make_shared<SyncedTodo>(Uuid::random(), "Task number " + std::to_string(i),
                                                         i % 3 == 0, i % 50 == 0,
                                                         rig.clock.now() - std::chrono::minutes(i), std::nullopt, 0,
                                                         "Bench computer"));
        (void)context->save();
    }
    auto repository = std::make_shared<DidoDivuzerore>(container->makeContext(), "Bench computer", rig.clock);
    // As the app keeps it.
    repository->writeNoteOn(std::make_shared<SerialQueue>("bench.note"), container->makeContext());
    if (!note.empty()) {
        repository->saveNote(note);
        // In the store before anything is measured.
        repository->finishNoteWrites();
    }
    return repository;
}

TodosBinding todosBinding(const std::shared_ptr<DidoDivuzerore>& repository)
{
    TodosBinding binding;
    binding.items = repository->sharedTodos();
    binding.onAdd = [repository](const std::string& text) { repository->addTodo(text); };
    binding.onToggle = [repository](const TodoSnapshot& todo) { repository->toggleTodo(todo.id); };
    binding.onFavorite = [repository](const TodoSnapshot& todo) { repository->favoriteTodo(todo.id); };
    binding.onDelete = [repository](const TodoSnapshot& todo) { repository->deleteTodo(todo.id); };
    return binding;
}

} // namespace

static void BM_TodosDeskOpen(benchmark::State& state)
{
    DeskRig rig;
    std::unique_ptr<ModelContainer> container;
    auto repository = repositoryWith(rig, container, int(state.range(0)));
    std::vector<double> stalls;
    for (auto _ : state) {
        std::unique_ptr<TodoWidget> widget;
        stalls.push_back(longestStall([&] {
            repository->reloadFromStore();
            widget = std::make_unique<TodoWidget>(rig.desk);
            widget->resize(300, 220);
            widget->bind(todosBinding(repository));
            widget->show();
            widget->repaint();
        }));
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
}
BENCHMARK(BM_TodosDeskOpen)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_TodoAdd(benchmark::State& state)
{
    DeskRig rig;
    std::unique_ptr<ModelContainer> container;
    auto repository = repositoryWith(rig, container, int(state.range(0)));
    TodoWidget widget(rig.desk);
    widget.resize(300, 220);
    widget.bind(todosBinding(repository));
    widget.show();
    QObject::connect(repository.get(), &DidoDivuzerore::todosChanged, &widget,
                     [&] { widget.bind(todosBinding(repository)); });
    std::vector<double> stalls;
    int added = 0;
    for (auto _ : state) {
        stalls.push_back(longestStall([&] {
            widget.field()->setText(QStringLiteral("Added task %1").arg(++added));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(widget.field(), &press);
            widget.repaint();
        }));
    }
    report(state, stalls);
    state.counters["todos"] = double(repository->todos().size());
}
BENCHMARK(BM_TodoAdd)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);

static void BM_ShortcutsPane(benchmark::State& state)
{
    DeskRig rig;
    const fs::path tool = rig.root() / "vude-shortcuts";
    {
        std::ofstream script(tool);
        script << "#!/bin/sh\ncat <<'EOF'\n";
        for (int i = 0; i < state.range(0); ++i)
            script << "Shortcut number " << i << "\n";
        script << "EOF\n";
    }
    fs::permissions(tool, fs::perms::owner_all);
    ShortcutsService service("Vude", ShortcutsService::Options{tool, rig.root() / "support"});
    std::vector<double> stalls;
    for (auto _ : state) {
        // In a scroll area, as the settings window shows its panes.
        auto scroll = std::make_unique<ScrollArea>();
        scroll->resize(520, 600);
        ShortcutsPane* pane = nullptr;
        stalls.push_back(longestStall(
            [&] {
                pane = new ShortcutsPane(rig.settings);
                scroll->setWidget(pane);
                ShortcutsPaneInputs inputs;
                inputs.shortcuts = &service;
                inputs.profile = BuildProfile(false);
                pane->bind(inputs);
                scroll->show();
            },
            [&] { return !pane->isLoading(); }));
        scroll.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
}
BENCHMARK(BM_ShortcutsPane)->Arg(2011)->Iterations(3)->Unit(benchmark::kMillisecond);

namespace {

/// "quickapps.json" with `count` pins of applications this machine lacks,
/// a few it has among them.
void writeQuickApps(const fs::path& container, int count)
{
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        const std::string id = i % 100 == 0 ? "xterm" : "org.example.App" + std::to_string(i);
        json += (i ? "," : "") + std::string("{\"id\":\"") + Uuid::random().toString() + "\",\"bundleID\":\"" + id +
                "\",\"name\":\"App " + std::to_string(i) + "\"}";
    }
    json += "]";
    (void)AtomicFile::write(container / "quickapps.json", json);
}

QuickAppsBinding quickAppsBinding(QuickAppsService& service)
{
    QuickAppsBinding binding;
    for (const QuickApp& app : service.apps())
        binding.apps.push_back(notchQuickApp(app));
    binding.icon = [&service](const NotchQuickApp& app) { return service.icon(quickApp(app)); };
    binding.isMissing = [&service](const NotchQuickApp& app) { return service.isMissing(quickApp(app)); };
    binding.isRunning = [&service](const NotchQuickApp& app) { return service.isRunning(quickApp(app)); };
    binding.onLaunch = [](const NotchQuickApp&) {};
    binding.onConfigure = [] {};
    return binding;
}

} // namespace

static void BM_QuickAppsDesk(benchmark::State& state)
{
    DeskRig rig;
    fs::create_directories(rig.root() / "Vude");
    writeQuickApps(rig.root() / "Vude", int(state.range(0)));
    GioApplicationCatalog catalog;
    QuickAppsService::Options options;
    options.applicationSupport = rig.root();
    QuickAppsService service("Vude", catalog, options);
    std::vector<double> stalls;
    for (auto _ : state) {
        std::unique_ptr<QuickAppsWidget> widget;
        stalls.push_back(longestStall([&] {
            widget = std::make_unique<QuickAppsWidget>(rig.desk);
            widget->resize(300, 220);
            widget->bind(quickAppsBinding(service));
            widget->show();
            widget->repaint();
        }));
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
    state.counters["pins"] = double(service.apps().size());
}
BENCHMARK(BM_QuickAppsDesk)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_QuickAppsPane(benchmark::State& state)
{
    DeskRig rig;
    fs::create_directories(rig.root() / "Vude");
    writeQuickApps(rig.root() / "Vude", int(state.range(0)));
    GioApplicationCatalog catalog;
    QuickAppsService::Options options;
    options.applicationSupport = rig.root();
    QuickAppsService service("Vude", catalog, options);
    std::vector<double> stalls;
    for (auto _ : state) {
        auto scroll = std::make_unique<ScrollArea>();
        scroll->resize(520, 600);
        stalls.push_back(longestStall(
            [&] {
                auto* pane = new QuickAppsPane(rig.settings);
                scroll->setWidget(pane);
                QuickAppsPaneInputs inputs;
                inputs.quickApps = &service;
                inputs.onChange = [] {};
                pane->bind(inputs);
                scroll->show();
                scroll->repaint();
            },
            [] { return true; }));
        scroll.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
}
BENCHMARK(BM_QuickAppsPane)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

namespace {

std::string largeNote(std::size_t bytes)
{
    std::string note;
    note.reserve(bytes + 80);
    for (int line = 0; note.size() < bytes; ++line)
        note += "Line " + std::to_string(line) + " of a long note kept for the benchmark, with words.\n";
    return note;
}

NotesBinding notesBinding(const std::shared_ptr<DidoDivuzerore>& repository)
{
    NotesBinding binding;
    binding.editable = true;
    binding.text = [repository] { return repository->sharedNoteText(); };
    binding.setText = [repository](const SharedText& text, const SharedText& typedInto) {
        repository->saveNote(text, typedInto);
    };
    // As the Desk commits after each save.
    binding.onCommit = [repository] { repository->commitNote(); };
    return binding;
}

} // namespace

static void BM_NoteDeskOpen(benchmark::State& state)
{
    DeskRig rig;
    std::unique_ptr<ModelContainer> container;
    auto repository = repositoryWith(rig, container, 0, largeNote(std::size_t(state.range(0)) << 20));
    std::vector<double> stalls;
    for (auto _ : state) {
        std::unique_ptr<NotesWidget> widget;
        stalls.push_back(longestStall([&] {
            repository->reloadFromStore();
            widget = std::make_unique<NotesWidget>(rig.desk);
            widget->resize(300, 220);
            widget->bind(notesBinding(repository));
            widget->show();
            widget->repaint();
        }, [&] { return !widget->isLoading(); }));
        widget.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
}
BENCHMARK(BM_NoteDeskOpen)->Arg(10)->ArgName("MiB")->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_NoteTyping(benchmark::State& state)
{
    DeskRig rig;
    std::unique_ptr<ModelContainer> container;
    auto repository = repositoryWith(rig, container, 0, largeNote(std::size_t(state.range(0)) << 20));
    NotesWidget widget(rig.desk);
    widget.resize(300, 220);
    widget.bind(notesBinding(repository));
    widget.show();
    benchsupport::waitFor([&] { return !widget.isLoading(); }, 60s);
    QObject::connect(repository.get(), &DidoDivuzerore::noteTextChanged, &widget,
                     [&] { widget.bind(notesBinding(repository)); });
    widget.editor()->setFocus();
    std::vector<double> stalls;
    std::vector<double> saves;
    for (auto _ : state) {
        for (const char letter : std::string("hello")) {
            stalls.push_back(longestStall([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter - 'a'), Qt::NoModifier, QString(QChar(letter)));
                QCoreApplication::sendEvent(widget.editor(), &press);
                widget.repaint();
            }));
        }
        // Typing rests: what waits to be saved comes due, until it is written.
        saves.push_back(longestStall([&] { rig.scheduler.advance(2s); },
                                     [&] { return !widget.isSaving() && !repository->isWritingNote(); }));
    }
    report(state, stalls);
    state.counters["save_stall_ms"] = *std::ranges::max_element(saves);
}
BENCHMARK(BM_NoteTyping)->Arg(10)->ArgName("MiB")->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ClipboardStart(benchmark::State& state)
{
    DeskRig rig;
    const int clips = int(state.range(0));
    const std::size_t bytes = std::size_t(state.range(1)) << 20;
    fs::create_directories(rig.root() / "Vude");
    {
        std::vector<Clip> history;
        for (int i = 0; i < clips; ++i) {
            Clip clip;
            clip.id = Uuid::random();
            clip.text = std::to_string(i) + " " + std::string(bytes - 16, char('a' + i % 26));
            clip.copiedAt = rig.clock.now() - std::chrono::minutes(i);
            history.push_back(std::move(clip));
        }
        (void)AtomicFile::write(rig.root() / "Vude" / "clipboard.json", encodeClipHistory(history));
    }
    QtPasteboard pasteboard(QGuiApplication::clipboard());
    double before = 0;
    double kept = 0;
    std::vector<double> stalls;
    std::vector<double> opens;
    for (auto _ : state) {
        before = rssMiB();
        std::unique_ptr<ClipboardService> service;
        stalls.push_back(longestStall(
            [&] {
                ClipboardService::Options options;
                options.clock = &rig.clock;
                options.applicationSupport = rig.root();
                service = std::make_unique<ClipboardService>(pasteboard, "Vude", options);
            },
            [&] { return service->clips().size() == std::size_t(clips); }));
        kept = rssMiB() - before;
        std::unique_ptr<ClipboardWidget> widget;
        opens.push_back(longestStall([&] {
            ClipboardBinding binding;
            for (const Clip& clip : service->clips())
                binding.clips.push_back(notchClip(clip));
            binding.onRestore = [](const NotchClip&) {};
            binding.onRemove = [](const NotchClip&) {};
            binding.onClear = [] {};
            widget = std::make_unique<ClipboardWidget>(rig.desk);
            widget->resize(300, 220);
            widget->bind(binding);
            widget->show();
            widget->repaint();
        }));
        widget.reset();
        service.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(state, stalls);
    state.counters["desk_open_stall_ms"] = *std::ranges::max_element(opens);
    state.counters["rss_kept_mib"] = kept;
}
BENCHMARK(BM_ClipboardStart)->Args({200, 2})->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_ImageClipRestore(benchmark::State& state)
{
    DeskRig rig;
    const fs::path media = rig.root() / "Vude" / "Clipboard";
    fs::create_directories(media);
    const fs::path file = media / (Uuid::random().toString() + ".png");
    {
        QImage image(int(state.range(0)), int(state.range(0)), QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        image.save(QString::fromStdString(file.string()), "PNG");
    }
    Clip clip;
    clip.id = Uuid::random();
    clip.kind = Clip::Kind::image;
    clip.text = "Image";
    clip.storedPath = file.string();
    clip.copiedAt = rig.clock.now();
    (void)AtomicFile::write(rig.root() / "Vude" / "clipboard.json", encodeClipHistory({clip}));
    QtPasteboard pasteboard(QGuiApplication::clipboard());
    ClipboardService::Options options;
    options.clock = &rig.clock;
    options.applicationSupport = rig.root();
    ClipboardService service(pasteboard, "Vude", options);
    benchsupport::waitFor([&] { return !service.clips().empty(); });
    const auto offered = [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && (data->hasImage() || data->hasFormat(QStringLiteral("image/png")));
    };
    std::vector<double> restores;
    std::vector<double> pastes;
    double rssAfter = 0;
    const double rssBefore = rssMiB();
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        restores.push_back(longestStall([&] { service.restore(service.clips().front()); }, offered));
        rssAfter = rssMiB();
        // What the clipboard hands a program that pastes it as PNG.
        pastes.push_back(longestStall([&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            QByteArray png = data->data(QStringLiteral("image/png"));
            if (png.isEmpty() && data->hasImage()) {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG");
            }
            benchmark::DoNotOptimize(png);
        }));
    }
    state.counters["restore_stall_ms"] = *std::ranges::max_element(restores);
    state.counters["paste_stall_ms"] = *std::ranges::max_element(pastes);
    state.counters["rss_added_mib"] = rssAfter - rssBefore;
}
BENCHMARK(BM_ImageClipRestore)->Arg(11000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // As the app's main sets it: large blocks go back to the system when freed.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pinFontFamilies("DejaVu Sans", "DejaVu Sans Mono");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
