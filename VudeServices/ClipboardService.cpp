#include "VudeServices/ClipboardService.h"

#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/MainThread.h"
#include "Platform/Core/SerialQueue.h"
#include "Platform/Core/XdgPaths.h"
#include "Platform/Images/ImageCodec.h"

#include <QChar>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The history may hold up to 200 texts of maxTextBytes each, escaped.
constexpr std::uintmax_t kMaxStoreBytes = std::uintmax_t(1) << 30;
// The history and its images may hold passwords the markers missed.
constexpr mode_t kPrivateFileMode = 0600;
constexpr std::string_view kImageText = "Image";
constexpr std::string_view kImageExtension = ".png";
constexpr std::string_view kSecretHint = "secret";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
// An unreadable history is moved to "clipboard.json.corrupt", "-2", ...
constexpr std::string_view kSetAsideSuffix = ".corrupt";
// Set-aside histories larger than this are not searched: they count as
// naming every image.
constexpr std::uintmax_t kMaxSetAsideSearchBytes = std::uintmax_t(64) << 20;

// Whether `text` is empty or only white space and line ends, in Unicode's
// sense (no-break spaces, line separators...). `text` is valid UTF-8.
bool isBlank(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t codePoint = lead;
        std::size_t length = 1;
        if (lead >= 0xF0)
            codePoint = lead & 0x07, length = 4;
        else if (lead >= 0xE0)
            codePoint = lead & 0x0F, length = 3;
        else if (lead >= 0xC0)
            codePoint = lead & 0x1F, length = 2;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (!QChar::isSpace(codePoint))
            return false;
        i += length;
    }
    return true;
}

bool isWebLink(std::string_view text)
{
    return text.starts_with("http://") || text.starts_with("https://");
}

// "<UUID>.png": the only names the history gives its images.
bool isImageFileName(std::string_view name)
{
    return name.size() == 36 + kImageExtension.size() && name.ends_with(kImageExtension) &&
           Uuid::parse(name.substr(0, 36)).has_value();
}

// "<UUID>.txt": the only names the history gives its bodies.
constexpr std::string_view kBodyExtension = ".txt";

std::optional<Uuid> bodyFileId(std::string_view name)
{
    if (name.size() != 36 + kBodyExtension.size() || !name.ends_with(kBodyExtension))
        return std::nullopt;
    return Uuid::parse(name.substr(0, 36));
}

fs::path bodyFile(const fs::path& folder, const Uuid& id)
{
    return folder / (id.toString() + std::string(kBodyExtension));
}

// Judged by the text alone, so "Clipboard/../x" and relative paths are not ours.
bool isImageIn(const fs::path& mediaDirectory, const std::string& storedPath)
{
    const fs::path path = fs::path(storedPath).lexically_normal();
    return path.parent_path() == mediaDirectory && isImageFileName(path.filename().string());
}

// Moves a long text to its body file, keeping its beginning in the clip;
// a text whose file cannot be written stays whole in memory.
void keepBodyApart(Clip& clip, const fs::path& bodies)
{
    if (clip.body || clip.text.size() <= Clip::inlineTextBytes ||
        (clip.kind != Clip::Kind::text && clip.kind != Clip::Kind::url))
        return;
    if (!AtomicFile::write(bodyFile(bodies, clip.id), clip.text, kPrivateFileMode))
        return;
    clip.body = ClipBody{clip.text.size(), clipDigest(clip.text)};
    clip.text = std::string(clipTextBeginning(clip.text));
}

std::string lastPathComponent(const fs::path& path)
{
    std::string name = path.filename().string();
    return name.empty() ? path.string() : name;
}

} // namespace

struct ClipboardService::Notice {
    std::uint64_t generation = 0;
    // The entry's id, known before the read so a long text's body file
    // can be named by it.
    Uuid id;
    Date copiedAt;
    std::optional<std::string> sourceApp;
};

// What a read found. Made on the reading thread from nothing but the reader.
struct ClipboardService::Reading {
    enum class Outcome { nothing, concealed, tooLarge, entry };
    Outcome outcome = Outcome::nothing;
    Clip::Kind kind = Clip::Kind::text;
    std::string text;
    std::optional<std::string> storedPath;
    std::optional<ClipBody> body;
    bool wroteImage = false;

    // The first rule that applies decides: markers, files, text, images.
    static Reading classify(PasteboardReader& reader, const fs::path& imagePath, const fs::path& bodyPath)
    {
        Reading reading;
        if (isConcealed(reader)) {
            reading.outcome = Outcome::concealed;
            return reading;
        }
        const auto files = PasteboardContent::fileURLs(reader);
        if (!files)
            return reading;
        if (!files->empty()) {
            // Several files copied at once: the first stands for them.
            reading.set(Clip::Kind::file, lastPathComponent(files->front()), files->front().string());
            return reading;
        }
        auto text = PasteboardContent::string(reader, maxTextBytes);
        if (text && !isBlank(*text)) {
            const auto kind = isWebLink(*text) ? Clip::Kind::url : Clip::Kind::text;
            if (text->size() > Clip::inlineTextBytes &&
                AtomicFile::write(bodyPath, *text, kPrivateFileMode)) {
                reading.body = ClipBody{text->size(), clipDigest(*text)};
                reading.set(kind, std::string(clipTextBeginning(*text)), std::nullopt);
                return reading;
            }
            reading.set(kind, std::move(*text), std::nullopt);
            return reading;
        }
        if (!text && text.error() == PasteboardDataError::tooLarge) {
            reading.outcome = Outcome::tooLarge;
            return reading;
        }
        if (!text && text.error() == PasteboardDataError::timedOut)
            return reading;
        const auto image = PasteboardContent::imageData(reader, maxImageBytes);
        if (!image)
            return reading;
        const auto decoded = ImageCodec::decode(*image);
        if (!decoded)
            return reading;
        ImageCodec::EncodeOptions options;
        options.format = ImageFormat::png;
        const auto png = ImageCodec::encode(decoded->image, options);
        if (!png || !AtomicFile::write(imagePath, *png, kPrivateFileMode))
            return reading;
        reading.wroteImage = true;
        reading.set(Clip::Kind::image, std::string(kImageText), imagePath.string());
        return reading;
    }

    void set(Clip::Kind newKind, std::string newText, std::optional<std::string> path)
    {
        outcome = Outcome::entry;
        kind = newKind;
        text = std::move(newText);
        storedPath = std::move(path);
    }
};

ClipboardService::ClipboardService(Pasteboard& pasteboard, const std::string& containerName, Options options)
    : m_pasteboard(pasteboard), m_clock(options.clock), m_frontmostApplication(options.frontmostApplication),
      m_trace(std::move(options.trace)), m_context(std::make_unique<QObject>())
{
    if (!m_clock) {
        m_ownClock = std::make_unique<SystemClock>();
        m_clock = m_ownClock.get();
    }
    const fs::path root =
        options.applicationSupport.empty() ? XdgPaths::applicationSupportRoot() : options.applicationSupport;
    const fs::path container = root / containerName;
    m_storeURL = (container / storeFileName).lexically_normal();
    m_mediaDirectory = (container / mediaFolderName).lexically_normal();
    m_bodyDirectory = (container / bodyFolderName).lexically_normal();
    m_writer = std::make_unique<ClipHistoryWriter>(m_storeURL, kPrivateFileMode, std::move(options.writeExecutor));
    m_loadExecutor = std::move(options.loadExecutor);
    m_restoreExecutor = std::move(options.restoreExecutor);
    m_restoreState = std::make_shared<LoadState>();
    m_restoreState->context = m_context.get();
    std::error_code error;
    fs::create_directories(m_mediaDirectory, error);
    m_lastChangeCount = m_pasteboard.changeCount();
    // No write of ours runs yet, so what a killed one left is garbage.
    sweepLeftovers();

    const auto status = fs::symlink_status(m_storeURL, error);
    if (status.type() == fs::file_type::not_found) {
        // Nothing was kept, so no image or body belongs to anything.
        sweepImages();
        sweepBodies();
        return;
    }
    const auto size = fs::file_size(m_storeURL, error);
    if (status.type() != fs::file_type::regular || error || size <= syncLoadBytes) {
        finishLoad(loadHistory(m_storeURL, m_mediaDirectory, m_bodyDirectory, nullptr));
        return;
    }
    startLoad();
}

ClipboardService::~ClipboardService()
{
    {
        const std::lock_guard guard(m_restoreState->lock);
        m_restoreState->context = nullptr;
    }
    m_restoreQueue.reset();
    // A load under way stops at its next step, and posts nothing more.
    if (m_loadState) {
        const std::lock_guard guard(m_loadState->lock);
        m_loadState->context = nullptr;
        m_loadState->cancelled = true;
    }
    m_loadQueue.reset();
}

// Made on any thread from the files alone.
ClipboardService::Loaded ClipboardService::loadHistory(const fs::path& store, const fs::path& media,
                                                       const fs::path& bodies, const std::atomic<bool>* cancelled)
{
    Loaded loaded;
    auto bytes = AtomicFile::read(store, kMaxStoreBytes);
    if (!bytes) {
        loaded.error = bytes.error();
        return loaded;
    }
    if (cancelled && *cancelled)
        return loaded;
    auto clips = decodeClipHistory(*bytes);
    bytes->clear();
    bytes->shrink_to_fit();
    if (!clips) {
        loaded.error = "not a clipboard history";
        return loaded;
    }
    // An image entry owns its file: one that names a file anywhere else would
    // have it deleted with the entry.
    loaded.stray = std::size_t(std::erase_if(*clips, [&](const Clip& clip) {
        return clip.kind == Clip::Kind::image && clip.storedPath && !isImageIn(media, *clip.storedPath);
    }));
    // A history written before bodies were kept apart holds long texts whole.
    for (Clip& clip : *clips) {
        if (cancelled && *cancelled)
            return loaded;
        const bool whole = !clip.body;
        keepBodyApart(clip, bodies);
        loaded.movedBodies = loaded.movedBodies || (whole && clip.body);
    }
    loaded.clips = std::move(clips);
    return loaded;
}

void ClipboardService::startLoad()
{
    m_loading = true;
    const std::uint64_t generation = ++m_loadGeneration;
    m_loadState = std::make_shared<LoadState>();
    m_loadState->context = m_context.get();
    auto job = [state = m_loadState, store = m_storeURL, media = m_mediaDirectory, bodies = m_bodyDirectory,
                generation, this] {
        auto loaded = std::make_shared<Loaded>(loadHistory(store, media, bodies, &state->cancelled));
        const std::lock_guard guard(state->lock);
        if (!state->context)
            return;
        postTo(state->context, [this, generation, loaded] {
            if (generation == m_loadGeneration && m_loading)
                finishLoad(std::move(*loaded));
        });
    };
    if (m_loadExecutor) {
        m_loadExecutor(std::move(job));
        return;
    }
    m_loadQueue = std::make_unique<SerialQueue>("app.ruvudav.notch.clipboard-load");
    m_loadQueue->async(std::move(job));
}

void ClipboardService::finishLoad(Loaded loaded)
{
    const bool wasLoading = m_loading;
    m_loading = false;
    if (!loaded.clips) {
        setAsideUnreadable(loaded.error);
    } else {
        if (loaded.stray > 0 && m_trace)
            m_trace("clipboard: dropped " + std::to_string(loaded.stray) + " image entr" +
                    (loaded.stray == 1 ? "y" : "ies") + " stored outside " + m_mediaDirectory.string());
        // What was copied while it loaded stays in front; an older copy of
        // the same content leaves with its files.
        std::vector<Clip> merged = std::move(m_clips);
        const std::size_t recorded = merged.size();
        for (Clip& clip : *loaded.clips) {
            const bool copiedAgain = std::any_of(merged.begin(), merged.begin() + std::ptrdiff_t(recorded),
                                                 [&](const Clip& newer) { return newer.sameContent(clip); });
            if (copiedAgain)
                deleteFiles(clip);
            else
                merged.push_back(std::move(clip));
        }
        m_clips = std::move(merged);
        m_saveAfterLoad = m_saveAfterLoad || loaded.movedBodies;
    }
    if (std::exchange(m_saveAfterLoad, false))
        save();
    if (wasLoading)
        changed();
}

// The user's history is in there: it is kept for them rather than replaced
// by the next save, and the history starts empty.
void ClipboardService::setAsideUnreadable(const std::string& why)
{
    const auto moved = AtomicFile::setAside(m_storeURL, kSetAsideSuffix);
    if (!moved) {
        // Left where it is, it must not be written over either.
        m_storeWritable = false;
        if (m_trace)
            m_trace("clipboard: " + m_storeURL.string() + " could not be read (" + why + ") and " + moved.error() +
                    "; starting with an empty history that is not saved");
        return;
    }
    if (m_trace)
        m_trace("clipboard: " + m_storeURL.string() + " could not be read (" + why + "); moved to " +
                moved->string() + ", starting with an empty history");
}

void ClipboardService::sweepLeftovers()
{
    AtomicFile::removeLeftovers(m_storeURL);
    // Images are written the same way, each under a name of its own.
    std::error_code error;
    std::vector<fs::path> images;
    for (fs::directory_iterator it(m_mediaDirectory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t imageNameLength = 36 + kImageExtension.size();
        if (name.size() > imageNameLength + 1 && name.front() == '.' &&
            isImageFileName(std::string_view(name).substr(1, imageNameLength)))
            images.push_back(m_mediaDirectory / name.substr(1, imageNameLength));
    }
    for (const auto& image : images)
        AtomicFile::removeLeftovers(image);
    std::vector<fs::path> bodies;
    for (fs::directory_iterator it(m_bodyDirectory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t bodyNameLength = 36 + kBodyExtension.size();
        if (name.size() > bodyNameLength + 1 && name.front() == '.' &&
            bodyFileId(std::string_view(name).substr(1, bodyNameLength)))
            bodies.push_back(m_bodyDirectory / name.substr(1, bodyNameLength));
    }
    for (const auto& body : bodies)
        AtomicFile::removeLeftovers(body);
}

void ClipboardService::poll()
{
    const std::int64_t count = m_pasteboard.changeCount();
    if (count == m_lastChangeCount)
        return;
    m_lastChangeCount = count;
    Notice notice{++m_generation, Uuid::random(), m_clock->now(),
                  m_frontmostApplication ? m_frontmostApplication->identifier() : std::nullopt};
    if (m_reading) {
        // The read under way is of older contents; this one follows it.
        m_waitingNotice = std::make_unique<Notice>(std::move(notice));
        return;
    }
    startRead(notice);
}

void ClipboardService::startRead(const Notice& notice)
{
    m_reading = true;
    std::string imageName = Uuid::random().toString() + std::string(kImageExtension);
    m_imagesInFlight.insert(imageName);
    m_bodiesInFlight.insert(notice.id);
    auto reading = std::make_shared<Reading>();
    m_pasteboard.read(
        m_context.get(), readTimeout,
        [reading, imagePath = m_mediaDirectory / imageName,
         bodyPath = bodyFile(m_bodyDirectory, notice.id)](PasteboardReader& reader) {
            *reading = Reading::classify(reader, imagePath, bodyPath);
        },
        [this, notice, reading, imageName](std::optional<PasteboardReadError> error) {
            finishRead(notice, *reading, error, imageName);
        });
}

void ClipboardService::finishRead(const Notice& notice, const Reading& reading,
                                  std::optional<PasteboardReadError> error, const std::string& imageName)
{
    m_reading = false;
    m_imagesInFlight.erase(imageName);
    m_bodiesInFlight.erase(notice.id);
    const bool current = notice.generation == m_generation;
    if (current && !error && reading.outcome == Reading::Outcome::entry) {
        record(Clip{notice.id, reading.kind, reading.text, reading.storedPath, notice.copiedAt, notice.sourceApp,
                    reading.body});
    } else {
        std::error_code ignored;
        if (reading.wroteImage && reading.storedPath)
            fs::remove(*reading.storedPath, ignored);
        if (reading.body)
            fs::remove(bodyFile(m_bodyDirectory, notice.id), ignored);
    }
    if (m_waitingNotice) {
        const auto next = std::move(m_waitingNotice);
        startRead(*next);
    }
}

void ClipboardService::restore(const Clip& clip)
{
    // An image still being read for an earlier restore is not put back.
    ++m_restoreGeneration;
    m_pasteboard.clearContents();
    switch (clip.kind) {
    case Clip::Kind::text:
    case Clip::Kind::url:
        if (!clip.body) {
            m_pasteboard.writeString(clip.text);
            break;
        }
        // A body that is gone, or not the one recorded, restores nothing.
        if (const auto whole = AtomicFile::read(bodyPath(clip.id), clip.body->bytes);
            whole && whole->size() == clip.body->bytes)
            m_pasteboard.writeString(*whole);
        break;
    case Clip::Kind::image:
        if (clip.storedPath)
            restoreImage(*clip.storedPath);
        break;
    case Clip::Kind::file:
        if (clip.storedPath)
            m_pasteboard.writeFileURLs({fs::path(*clip.storedPath)});
        break;
    }
    m_lastChangeCount = m_pasteboard.changeCount();
    // A read under way may already see what was just written: drop it.
    ++m_generation;
    m_waitingNotice.reset();
}

// The picture is read off the main thread and offered as the PNG it is
// kept as, so neither this restore nor any paste of it decodes it here. A
// file that is not PNG is converted there too, within the decode budget.
void ClipboardService::restoreImage(const std::string& storedPath)
{
    const std::uint64_t restore = ++m_restoreGeneration;
    auto job = [path = fs::path(storedPath), state = m_restoreState, restore, this] {
        std::optional<std::string> png;
        if (auto bytes = AtomicFile::read(path, maxImageBytes)) {
            if (bytes->starts_with(kPngSignature)) {
                png = std::move(*bytes);
            } else {
                ImageCodec::DecodeOptions decodeOptions;
                decodeOptions.encodingAs = ImageFormat::png;
                if (const auto decoded = ImageCodec::decode(*bytes, decodeOptions)) {
                    ImageCodec::EncodeOptions encodeOptions;
                    encodeOptions.format = ImageFormat::png;
                    if (auto encoded = ImageCodec::encode(decoded->image, encodeOptions))
                        png = std::move(*encoded);
                }
            }
        }
        const std::lock_guard guard(state->lock);
        if (!png || !state->context)
            return;
        postTo(state->context, [this, restore, png = std::move(*png)]() mutable {
            // A later restore or copy has the clipboard now.
            if (restore != m_restoreGeneration || m_pasteboard.changeCount() != m_lastChangeCount)
                return;
            m_pasteboard.writePNG(std::move(png));
            m_lastChangeCount = m_pasteboard.changeCount();
        });
    };
    if (m_restoreExecutor) {
        m_restoreExecutor(std::move(job));
        return;
    }
    if (!m_restoreQueue)
        m_restoreQueue = std::make_unique<SerialQueue>("app.ruvudav.notch.clipboard-restore");
    m_restoreQueue->async(std::move(job));
}

void ClipboardService::remove(const Clip& clip)
{
    deleteFiles(clip);
    std::erase_if(m_clips, [&](const Clip& entry) { return entry.id == clip.id; });
    save();
    changed();
}

void ClipboardService::clear()
{
    for (const auto& clip : m_clips)
        deleteFiles(clip);
    m_clips.clear();
    // A history still loading is dropped with the rest.
    ++m_loadGeneration;
    m_loading = false;
    m_saveAfterLoad = false;
    sweepImages();
    sweepBodies();
    // What was cleared must not reach the disk after this returns.
    if (m_persists && m_storeWritable)
        m_writer->writeNow(m_clips);
    else
        m_writer->cancel();
    changed();
}

void ClipboardService::forgetOnDisk()
{
    m_writer->remove();
    m_saveAfterLoad = false;
    sweepImages();
    sweepBodies();
}

void ClipboardService::flush()
{
    m_writer->flush();
}

bool ClipboardService::isConcealed(PasteboardReader& pasteboard)
{
    const auto types = pasteboard.types();
    if (!types)
        return false;
    bool hinted = false;
    for (const auto& type : *types) {
        if (std::find(concealedTypes.begin(), concealedTypes.end(), type) != concealedTypes.end())
            return true;
        hinted = hinted || type == passwordManagerHintType;
    }
    if (!hinted)
        return false;
    const auto hint = pasteboard.data(std::string(passwordManagerHintType), 64);
    if (!hint)
        return false;
    std::string_view value = *hint;
    while (!value.empty() && (value.back() == '\0' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    return value == kSecretHint;
}

void ClipboardService::record(Clip clip)
{
    std::erase_if(m_clips, [&](const Clip& entry) {
        const bool duplicate = entry.sameContent(clip);
        if (duplicate)
            deleteFiles(entry);
        return duplicate;
    });
    m_clips.insert(m_clips.begin(), std::move(clip));
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(m_maxItems, 0));
    if (m_clips.size() > keep) {
        std::for_each(m_clips.begin() + static_cast<std::ptrdiff_t>(keep), m_clips.end(),
                      [&](const Clip& dropped) { deleteFiles(dropped); });
        m_clips.resize(keep);
    }
    save();
    changed();
}

void ClipboardService::deleteFiles(const Clip& clip)
{
    std::error_code ignored;
    if (clip.body)
        fs::remove(bodyPath(clip.id), ignored);
    if (clip.kind != Clip::Kind::image || !clip.storedPath || !isOwnImage(*clip.storedPath))
        return;
    fs::remove(*clip.storedPath, ignored);
}

bool ClipboardService::isOwnImage(const std::string& storedPath) const
{
    return isImageIn(m_mediaDirectory, storedPath);
}

fs::path ClipboardService::bodyPath(const Uuid& id) const
{
    return bodyFile(m_bodyDirectory, id);
}

void ClipboardService::sweepBodies()
{
    std::set<Uuid> kept = m_bodiesInFlight;
    for (const auto& clip : m_clips)
        if (clip.body)
            kept.insert(clip.id);
    std::error_code error;
    std::vector<fs::path> orphans;
    for (fs::directory_iterator it(m_bodyDirectory, error), end; !error && it != end; it.increment(error)) {
        const auto id = bodyFileId(it->path().filename().string());
        std::error_code typeError;
        if (id && !kept.contains(*id) && !it->is_directory(typeError))
            orphans.push_back(it->path());
    }
    if (orphans.empty())
        return;
    const auto setAside = setAsideHistories();
    for (const auto& orphan : orphans) {
        const std::string id = orphan.filename().string().substr(0, 36);
        const bool named = std::ranges::any_of(setAside, [&](const std::optional<std::string>& history) {
            return !history || history->find(id) != std::string::npos;
        });
        if (!named)
            fs::remove(orphan, error);
    }
}

void ClipboardService::sweepImages()
{
    std::set<std::string> kept = m_imagesInFlight;
    for (const auto& clip : m_clips)
        if (clip.kind == Clip::Kind::image && clip.storedPath)
            kept.insert(fs::path(*clip.storedPath).filename().string());
    std::error_code error;
    std::vector<fs::path> orphans;
    for (fs::directory_iterator it(m_mediaDirectory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (isImageFileName(name) && !kept.contains(name) && !it->is_directory(typeError))
            orphans.push_back(it->path());
    }
    if (orphans.empty())
        return;
    const auto setAside = setAsideHistories();
    for (const auto& orphan : orphans) {
        const std::string name = orphan.filename().string();
        const bool named = std::ranges::any_of(setAside, [&](const std::optional<std::string>& history) {
            return !history || history->find(name) != std::string::npos;
        });
        if (!named)
            fs::remove(orphan, error);
    }
}

// The histories set aside as unreadable, each as its bytes; none for one too
// large or unreadable itself, which then counts as naming every image.
std::vector<std::optional<std::string>> ClipboardService::setAsideHistories() const
{
    const std::string prefix = m_storeURL.filename().string() + std::string(kSetAsideSuffix);
    std::vector<std::optional<std::string>> histories;
    std::error_code error;
    for (fs::directory_iterator it(m_storeURL.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix))
            continue;
        auto bytes = AtomicFile::read(it->path(), kMaxSetAsideSearchBytes);
        histories.push_back(bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt);
    }
    return histories;
}

void ClipboardService::save()
{
    if (m_loading) {
        // Written with the loaded history, never without it.
        m_saveAfterLoad = true;
        return;
    }
    if (!m_persists || !m_storeWritable)
        return;
    m_writer->save(m_clips);
}

void ClipboardService::changed()
{
    if (m_onChange)
        m_onChange(m_clips);
}
