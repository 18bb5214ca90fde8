// Compress and Convert on one 12 MP JPEG, side by side with libvips and
// ImageMagick doing the same job. Two comparisons, saying different things:
//
//   *_Vude against *_Vips, *_ImageMagick   the engine in this process against
//       the tools' command lines, their process start-up included (what a
//       user dropping a file sees of each); BM_Startup_* measures that
//       start-up alone so it can be told apart.
//   *_Vude against *_VipsLibrary           like for like: the engine against
//       libvips doing the same work in this process too, started once before
//       the timing (its operation cache off); and *_VudeProcess against
//       *_Vips, the engine started as a process of its own (PipelineOnce)
//       against the vips command. ConvertRun* converts four photos of one
//       size in one run, where the engine reuses memory from photo to photo.
//
// `make bench` installs the tools; libvips is opened at run time, so the
// library rows are skipped where it is missing. Run the program under
// `taskset -c` on the cores to share, so that libvips's threads and ours
// have the same ones.
#include "VudeServices/ImagePipelines.h"
#include "VudeServices/PipelineSupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;

struct Fixture {
    QTemporaryDir root;
    fs::path photo;
    fs::path outputs;

    Fixture()
    {
        const fs::path base = root.path().toStdString();
        photo = base / "photo.jpg";
        outputs = base / "out";
        fs::create_directories(outputs);
        // Gradients, shapes and sensor-like noise: compresses like a photo
        // rather than like a flat test card.
        QImage image(photoWidth, photoHeight, QImage::Format_RGB32);
        std::mt19937 random(12);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < photoHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < photoWidth; ++x) {
                const int base = (x * 255 / photoWidth + y * 255 / photoHeight) / 2;
                line[x] = qRgb(std::clamp(base + noise(random), 0, 255), std::clamp(255 - base + noise(random), 0, 255),
                               std::clamp((x ^ y) % 256 / 2 + noise(random), 0, 255));
            }
        }
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(QRect((i * 397) % photoWidth, (i * 211) % photoHeight, 300, 200),
                             QColor::fromHsv(i * 9 % 360, 180, 200));
        painter.end();
        image.save(QString::fromStdString(photo.string()), "jpeg", 90);
        // A drop of several photos from one camera: the same size each.
        for (int i = 0; i < runLength; ++i) {
            const fs::path copy = base / ("photo-" + std::to_string(i) + ".jpg");
            fs::copy_file(photo, copy);
            run.push_back(copy);
        }
    }

    static constexpr int runLength = 4;
    std::vector<fs::path> run;

    /// Empties the output folder; returns the bytes that were in it.
    std::uintmax_t clearOutputs() const
    {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(outputs))
            bytes += entry.file_size();
        fs::remove_all(outputs);
        fs::create_directories(outputs);
        return bytes;
    }
};

const Fixture& fixture()
{
    static const Fixture shared;
    return shared;
}

void runPipeline(benchmark::State& state, const DropPipeline& pipeline, bool wholeRun = false)
{
    const Fixture& f = fixture();
    const ProgressReporter quiet([](double, const std::string&) {});
    const std::vector<fs::path> inputs = wholeRun ? f.run : std::vector<fs::path>{f.photo};
    for (auto _ : state) {
        const auto result = pipeline.run(inputs, f.outputs, quiet);
        // A skipped run must leave the loop itself, timers untouched.
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            break;
        }
        state.PauseTiming();
        state.counters["output_MB"] = double(f.clearOutputs()) / 1e6;
        state.ResumeTiming();
    }
}

void runTool(benchmark::State& state, const fs::path& tool, const std::vector<std::string>& arguments)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const auto result = PipelineSupport::shell(tool, arguments);
        if (!result) {
            state.SkipWithError(result.error().errorDescription().c_str());
            break;
        }
        state.PauseTiming();
        state.counters["output_MB"] = double(f.clearOutputs()) / 1e6;
        state.ResumeTiming();
    }
}

std::string output(const char* name)
{
    return (fixture().outputs / name).string();
}

// ImageMagick 6 installs its tools under versioned names.
const fs::path magick = "/usr/bin/convert-im6.q16";
const fs::path vips = "/usr/bin/vips";

void BM_Compress_Vude(benchmark::State& state)
{
    runPipeline(state, CompressImagePipeline());
}

void BM_Compress_Vips(benchmark::State& state)
{
    runTool(state, vips,
            {"thumbnail", fixture().photo.string(), output("photo-compressed.jpg[Q=70]"), "2048", "--height", "2048",
             "--size", "down"});
}

void BM_Compress_ImageMagick(benchmark::State& state)
{
    runTool(state, magick,
            {fixture().photo.string(), "-auto-orient", "-resize", "2048x2048>", "-quality", "70",
             output("photo-compressed.jpg")});
}

void BM_ConvertToPNG_Vude(benchmark::State& state)
{
    runPipeline(state, ConvertFormatPipeline());
}

// Several photos in one run, against libvips converting them one by one.
void BM_ConvertRunToPNG_Vude(benchmark::State& state)
{
    runPipeline(state, ConvertFormatPipeline(), true);
}

void BM_ConvertToPNG_Vips(benchmark::State& state)
{
    runTool(state, vips, {"copy", fixture().photo.string(), output("photo.png")});
}

void BM_ConvertToPNG_ImageMagick(benchmark::State& state)
{
    runTool(state, magick, {fixture().photo.string(), output("photo.png")});
}

/// The few libvips calls the library rows make, looked up at run time.
struct VipsLibrary {
    using Init = int (*)(const char*);
    using CacheSetMax = void (*)(int);
    using NewFromFile = void* (*)(const char*, ...);
    using Save = int (*)(void*, const char*, ...);
    using Thumbnail = int (*)(const char*, void**, int, ...);
    using Unref = void (*)(void*);
    using ErrorBuffer = const char* (*)();

    VipsLibrary()
    {
        void* handle = ::dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        init = reinterpret_cast<Init>(::dlsym(handle, "vips_init"));
        cacheSetMax = reinterpret_cast<CacheSetMax>(::dlsym(handle, "vips_cache_set_max"));
        newFromFile = reinterpret_cast<NewFromFile>(::dlsym(handle, "vips_image_new_from_file"));
        pngsave = reinterpret_cast<Save>(::dlsym(handle, "vips_pngsave"));
        jpegsave = reinterpret_cast<Save>(::dlsym(handle, "vips_jpegsave"));
        thumbnail = reinterpret_cast<Thumbnail>(::dlsym(handle, "vips_thumbnail"));
        unref = reinterpret_cast<Unref>(::dlsym(handle, "g_object_unref"));
        errorBuffer = reinterpret_cast<ErrorBuffer>(::dlsym(handle, "vips_error_buffer"));
        available = init && cacheSetMax && newFromFile && pngsave && jpegsave && thumbnail && unref && errorBuffer
            && init("ImagePipelinesBench") == 0;
        if (available)
            cacheSetMax(0); // every run decodes and encodes afresh, as the engine does
    }

    bool available = false;
    Init init = nullptr;
    CacheSetMax cacheSetMax = nullptr;
    NewFromFile newFromFile = nullptr;
    Save pngsave = nullptr;
    Save jpegsave = nullptr;
    Thumbnail thumbnail = nullptr;
    Unref unref = nullptr;
    ErrorBuffer errorBuffer = nullptr;
};

const VipsLibrary& vipsLibrary()
{
    static const VipsLibrary library;
    return library;
}

/// Runs `work` (false on a failure) with libvips, counting the output.
template <typename Work>
void runVipsLibrary(benchmark::State& state, Work work)
{
    const VipsLibrary& vips = vipsLibrary();
    if (!vips.available) {
        state.SkipWithError("libvips is not installed (libvips-tools)");
        return;
    }
    const Fixture& f = fixture();
    for (auto _ : state) {
        if (!work(vips, f)) {
            state.SkipWithError(vips.errorBuffer());
            break;
        }
        state.PauseTiming();
        state.counters["output_MB"] = double(f.clearOutputs()) / 1e6;
        state.ResumeTiming();
    }
}

void BM_ConvertToPNG_VipsLibrary(benchmark::State& state)
{
    runVipsLibrary(state, [](const VipsLibrary& vips, const Fixture& f) {
        void* image = vips.newFromFile(f.photo.c_str(), nullptr);
        if (!image)
            return false;
        const bool saved = vips.pngsave(image, output("photo.png").c_str(), nullptr) == 0;
        vips.unref(image);
        return saved;
    });
}

void BM_ConvertRunToPNG_VipsLibrary(benchmark::State& state)
{
    runVipsLibrary(state, [](const VipsLibrary& vips, const Fixture& f) {
        for (const fs::path& input : f.run) {
            void* image = vips.newFromFile(input.c_str(), nullptr);
            if (!image)
                return false;
            const std::string name = output((input.stem().string() + ".png").c_str());
            const bool saved = vips.pngsave(image, name.c_str(), nullptr) == 0;
            vips.unref(image);
            if (!saved)
                return false;
        }
        return true;
    });
}

void BM_Compress_VipsLibrary(benchmark::State& state)
{
    runVipsLibrary(state, [](const VipsLibrary& vips, const Fixture& f) {
        void* image = nullptr;
        // VIPS_SIZE_DOWN is 2.
        if (vips.thumbnail(f.photo.c_str(), &image, 2048, "height", 2048, "size", 2, nullptr) != 0)
            return false;
        const bool saved = vips.jpegsave(image, output("photo-compressed.jpg").c_str(), "Q", 70, nullptr) == 0;
        vips.unref(image);
        return saved;
    });
}

void BM_ConvertToPNG_VudeProcess(benchmark::State& state)
{
    runTool(state, PIPELINE_ONCE_EXECUTABLE, {"convert", fixture().photo.string(), fixture().outputs.string()});
}

void BM_Compress_VudeProcess(benchmark::State& state)
{
    runTool(state, PIPELINE_ONCE_EXECUTABLE, {"compress", fixture().photo.string(), fixture().outputs.string()});
}

void BM_Startup_Vips(benchmark::State& state)
{
    runTool(state, vips, {"--version"});
}

void BM_Startup_ImageMagick(benchmark::State& state)
{
    runTool(state, magick, {"-version"});
}

} // namespace

BENCHMARK(BM_Compress_Vude)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToPNG_Vude)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToPNG_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToPNG_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress_VipsLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compress_VudeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToPNG_VipsLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToPNG_VudeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertRunToPNG_Vude)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertRunToPNG_VipsLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Startup_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Startup_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
