#include "VudeSync/DidoDivuzerore.h"

#include "Platform/Core/MainThread.h"
#include "Platform/Core/SerialQueue.h"
#include "VudeSync/ModelContainer.h"
#include "VudeSync/ModelContext.h"
#include "VudeSync/ScratchNote.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr Duration kDay = std::chrono::hours(24);

/// `text` without the white space and line breaks at either end (every
/// character with Unicode's White_Space property).
std::string_view trimmed(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 character;
        U8_NEXT(bytes, next, length, character);
        if (character < 0 || !u_isUWhiteSpace(character))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 character;
        U8_PREV(bytes, start, previous, character);
        if (character < 0 || !u_isUWhiteSpace(character))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

/// Whether more than `limit` passed from `earlier` to `later`, exact for any
/// two dates: the time between extreme ones (a damaged stored date) does not
/// fit in a Duration, and then lies beyond every limit in its direction.
bool elapsedExceeds(Date earlier, Date later, Duration limit)
{
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(later.time_since_epoch().count(), earlier.time_since_epoch().count(), &elapsed))
        return later > earlier;
    return Duration(elapsed) > limit;
}

template <typename Value>
bool publish(Value& field, Value value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

// Open before done; favourites first; newest first.
bool todoOrder(const TodoSnapshot& a, const TodoSnapshot& b)
{
    if (a.isDone != b.isDone)
        return !a.isDone;
    if (a.isFavorite != b.isFavorite)
        return a.isFavorite;
    return a.createdAt > b.createdAt;
}

template <typename Row>
void sortBySortIndex(std::vector<std::shared_ptr<Row>>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->sortIndex < b->sortIndex; });
}

} // namespace

const Uuid DidoDivuzerore::scratchNoteID = ScratchNote::kID;

DidoDivuzerore::DidoDivuzerore(std::unique_ptr<ModelContext> context, DeviceIdentity device, const ClockSource& clock,
                               TraceSink trace, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_device(std::move(device)), m_clock(clock),
      m_trace(std::move(trace))
{
    refresh();
    m_remoteChangeObserver = connect(&m_context->container(), &ModelContainer::remoteChange, this,
                                     &DidoDivuzerore::reloadFromStore);
}

DidoDivuzerore::~DidoDivuzerore()
{
    // What was typed is written before the context goes.
    finishNoteWrites();
}

void DidoDivuzerore::trace(const std::string& line) const
{
    if (m_trace)
        m_trace(line);
}

template <typename Model, typename MakeSnapshot>
auto DidoDivuzerore::snapshotsOf(std::string_view what, MakeSnapshot&& makeSnapshot, bool* fetched)
{
    std::vector<decltype(makeSnapshot(std::declval<const Model&>()))> snapshots;
    auto rows = m_context->fetchAll<Model>();
    if (fetched)
        *fetched = rows.has_value();
    if (!rows) {
        // Shown as an empty list; the store itself is untouched.
        trace("repository: reading " + std::string(what) + " failed: " + rows.error());
        return snapshots;
    }
    // Timers and shortcuts are listed by ascending sort index, equal indexes
    // in fetch order; to-dos are sorted by the caller.
    if constexpr (!std::is_same_v<Model, SyncedTodo>)
        sortBySortIndex(*rows);
    snapshots.reserve(rows->size());
    for (const auto& row : *rows)
        snapshots.push_back(makeSnapshot(*row));
    return snapshots;
}

void DidoDivuzerore::refresh()
{
    refreshTodos();
    refreshTimers();
    refreshShortcuts();
    refreshNote();
}

void DidoDivuzerore::refreshTodos()
{
    // Read before the fetch: a commit between the two is fetched again next time.
    const auto version = m_context->storeVersion();
    bool fetched = true;
    auto todos = snapshotsOf<SyncedTodo>("to-dos", [](const SyncedTodo& row) {
        return TodoSnapshot{row.uuid, row.title, row.isDone, row.isFavorite, row.createdAt};
    }, &fetched);
    m_todosFromStore = fetched;
    m_todosVersion = fetched && version ? std::optional<std::int64_t>(*version) : std::nullopt;
    std::stable_sort(todos.begin(), todos.end(), todoOrder);
    if (*m_todos == todos)
        return;
    m_todos = std::make_shared<std::vector<TodoSnapshot>>(std::move(todos));
    emit todosChanged();
}

void DidoDivuzerore::refreshTimers()
{
    auto timers = snapshotsOf<SyncedTimer>("timers", [](const SyncedTimer& row) {
        return TimerSnapshot{row.uuid, row.label, row.total};
    });
    if (publish(m_timers, std::move(timers)))
        emit timersChanged();
}

void DidoDivuzerore::refreshShortcuts()
{
    auto shortcuts = snapshotsOf<SyncedShortcut>("shortcuts", [](const SyncedShortcut& row) {
        return ShortcutSnapshot{row.uuid, row.shortcutName, row.customName, row.symbol, row.textInput};
    });
    if (publish(m_shortcuts, std::move(shortcuts)))
        emit shortcutsChanged();
}

template <typename Model>
void DidoDivuzerore::refreshOf()
{
    if constexpr (std::is_same_v<Model, SyncedTodo>)
        refreshTodos();
    else if constexpr (std::is_same_v<Model, SyncedTimer>)
        refreshTimers();
    else if constexpr (std::is_same_v<Model, SyncedShortcut>)
        refreshShortcuts();
    else
        refresh();
}

void DidoDivuzerore::reloadFromStore()
{
    // Every edit saves at once, so the only pending changes are those a failed
    // save left behind: they are saved again, never discarded. Known from
    // that failure: asking the context would compare every row it holds.
    const bool pending = m_hasUnsavedChanges;
    if (pending)
        saveChanges();
    const auto version = m_context->storeVersion();
    if (pending || !m_todosFromStore || !version || m_todosVersion != *version)
        refreshTodos();
    refreshTimers();
    refreshShortcuts();
    refreshNote();
}

void DidoDivuzerore::stop()
{
    if (m_remoteChangeObserver) {
        disconnect(m_remoteChangeObserver);
        m_remoteChangeObserver = {};
    }
}

bool DidoDivuzerore::saveChanges()
{
    auto saved = m_context->save();
    if (!saved) {
        trace("repository: save failed, the change is kept and will be saved again: " + saved.error());
        m_hasUnsavedChanges = true;
        return false;
    }
    if (m_hasUnsavedChanges) {
        trace("repository: saved the changes kept after a failed save");
        m_hasUnsavedChanges = false;
        return false;
    }
    return true;
}

template <typename Model>
void DidoDivuzerore::saveAndRefreshOf()
{
    // A save that also carried what an earlier failed one left may have
    // changed any list.
    if (saveChanges())
        refreshOf<Model>();
    else
        refresh();
}

template <typename Model, typename Change>
void DidoDivuzerore::changeFirst(const Uuid& id, Change&& change)
{
    // A failed look-up counts as no match: nothing changes, nothing is saved.
    auto rows = m_context->fetch<Model>(id);
    if (!rows || rows->empty())
        return;
    change(rows->front());
    saveAndRefreshOf<Model>();
}

void DidoDivuzerore::addTodo(std::string_view title)
{
    const auto text = trimmed(title);
    if (text.empty())
        return;
    const auto todo = std::make_shared<SyncedTodo>(Uuid::random(), std::string(text), false, false, m_clock.now(),
                                                   std::nullopt, 0, m_device.id);
    m_context->insert(todo);
    if (!saveChanges() || !m_todosFromStore) {
        refresh();
        return;
    }
    // The published list is the store's, sorted; the new row comes last in
    // the store's order, so it goes after its equals, where a fetch and a
    // stable sort would put it. A list of thousands is neither fetched nor
    // sorted again for one more.
    TodoSnapshot added{todo->uuid, todo->title, todo->isDone, todo->isFavorite, todo->createdAt};
    const auto at = std::upper_bound(m_todos->begin(), m_todos->end(), added, todoOrder);
    if (m_todos.use_count() == 1) {
        m_todos->insert(at, std::move(added));
    } else {
        // A view still shows the list as it was: the new one is a copy.
        auto todos = std::make_shared<std::vector<TodoSnapshot>>();
        todos->reserve(m_todos->size() + 1);
        todos->insert(todos->end(), m_todos->begin(), at);
        todos->push_back(std::move(added));
        todos->insert(todos->end(), at, m_todos->end());
        m_todos = std::move(todos);
    }
    emit todosChanged();
}

void DidoDivuzerore::toggleTodo(const Uuid& id)
{
    changeFirst<SyncedTodo>(id, [&](const auto& todo) {
        todo->isDone = !todo->isDone;
        todo->completedAt = todo->isDone ? std::optional<Date>(m_clock.now()) : std::nullopt;
    });
}

void DidoDivuzerore::favoriteTodo(const Uuid& id)
{
    changeFirst<SyncedTodo>(id, [](const auto& todo) { todo->isFavorite = !todo->isFavorite; });
}

void DidoDivuzerore::deleteTodo(const Uuid& id)
{
    changeFirst<SyncedTodo>(id, [&](const auto& todo) { m_context->remove(todo); });
}

int DidoDivuzerore::archiveExpired(int afterDays, Date now)
{
    auto rows = m_context->fetchAll<SyncedTodo>();
    if (!rows)
        return 0;
    // Saturating, so an absurd day count cannot overflow the clock.
    const Duration limit = durationFromSeconds(static_cast<double>(afterDays) * toSeconds(kDay));
    int deleted = 0;
    for (const auto& todo : *rows) {
        if (!todo->isDone || !todo->completedAt)
            continue;
        if (elapsedExceeds(*todo->completedAt, now, limit)) {
            m_context->remove(todo);
            ++deleted;
        }
    }
    if (deleted > 0)
        saveAndRefreshOf<SyncedTodo>();
    return deleted;
}

void DidoDivuzerore::addTimer(double total, std::string label)
{
    m_context->insert(std::make_shared<SyncedTimer>(Uuid::random(), std::move(label), total,
                                                    static_cast<std::int64_t>(m_timers.size())));
    saveAndRefreshOf<SyncedTimer>();
}

void DidoDivuzerore::removeTimer(const Uuid& id)
{
    changeFirst<SyncedTimer>(id, [&](const auto& timer) { m_context->remove(timer); });
}

void DidoDivuzerore::addShortcut(std::string name, std::string symbol)
{
    m_context->insert(std::make_shared<SyncedShortcut>(Uuid::random(), std::move(name), std::nullopt,
                                                       std::move(symbol), std::nullopt,
                                                       static_cast<std::int64_t>(m_shortcuts.size())));
    saveAndRefreshOf<SyncedShortcut>();
}

void DidoDivuzerore::removeShortcut(const Uuid& id)
{
    changeFirst<SyncedShortcut>(id, [&](const auto& shortcut) { m_context->remove(shortcut); });
}

std::shared_ptr<SyncedNote> DidoDivuzerore::fetchScratchNote(ModelContext& context)
{
    auto notes = context.fetch<SyncedNote>(scratchNoteID);
    if (!notes || notes->empty())
        return nullptr;
    return notes->front();
}

std::optional<std::vector<std::shared_ptr<SyncedNoteRevision>>> DidoDivuzerore::scratchNoteRevisions(ModelContext& context)
{
    // A failed look-up counts as no note.
    auto notes = context.fetch<SyncedNote>(scratchNoteID);
    if (!notes)
        return std::nullopt;
    std::vector<std::shared_ptr<SyncedNoteRevision>> revisions;
    for (const auto& note : *notes)
        revisions.insert(revisions.end(), note->revisions().begin(), note->revisions().end());
    if (auto all = context.fetchAll<SyncedNoteRevision>()) {
        for (const auto& revision : *all)
            if (!revision->note())
                revisions.push_back(revision);
    }
    if (notes->empty() && revisions.empty())
        return std::nullopt;
    return revisions;
}

void DidoDivuzerore::writeNoteOn(std::shared_ptr<SerialQueue> queue, std::unique_ptr<ModelContext> context)
{
    finishNoteWrites();
    m_noteQueue = std::move(queue);
    m_noteContext = std::move(context);
    // Read through another connection: its versions are its own.
    m_noteRead.reset();
}

void DidoDivuzerore::finishNoteWrites()
{
    if (m_noteQueue)
        m_noteQueue->waitUntilIdle();
}

template <typename Use>
void DidoDivuzerore::withNoteContext(Use&& use)
{
    if (!m_noteQueue) {
        use(*m_context);
        return;
    }
    std::string failure;
    m_noteQueue->async([&] {
        // A write that failed is tried again first: what is read then is
        // what the store holds, and pending edits are seen either way.
        if (m_noteContext->hasChanges()) {
            m_noteRead.reset();
            auto saved = m_noteContext->save();
            m_noteWriteFailed = !saved;
            if (!saved)
                failure = saved.error();
        }
        use(*m_noteContext);
    });
    m_noteQueue->waitUntilIdle();
    if (!failure.empty())
        trace("repository: saving the note failed, the change is kept and will be saved again: " + failure);
}

DidoDivuzerore::NoteRead DidoDivuzerore::readNote(ModelContext& context) const
{
    NoteRead read;
    // Taken before the fetch: a commit between the two is read again next time.
    if (const auto version = context.storeVersion())
        read.version = *version;
    // Every row of the note is read: two devices may each have made one
    // before they met (the de-duplicator joins them later), and a revision
    // whose row went still holds its device's text.
    const auto stored = scratchNoteRevisions(context);
    std::optional<std::vector<const SyncedNoteRevision*>> revisions;
    if (stored) {
        revisions.emplace();
        for (const auto& revision : *stored)
            revisions->push_back(revision.get());
    }
    read.anyStored = stored && !stored->empty();
    auto resolution = ScratchNote::resolve(revisions, m_device.id, m_merger, m_device.formerID);
    read.text = SharedText(std::move(resolution.text));
    read.hadConflict = resolution.hadConflict;
    if (resolution.took)
        read.took = std::make_shared<const ScratchNote::Ancestry>(std::move(*resolution.took));
    return read;
}

void DidoDivuzerore::refreshNote()
{
    NoteRead read;
    withNoteContext([&](ModelContext& context) {
        // No connection committed since the last read (this one's own
        // writes forget it): the store holds what it read, and a long note
        // is not read again each time the Desk opens.
        if (m_noteRead && m_noteRead->version) {
            const auto version = context.storeVersion();
            if (version && *version == *m_noteRead->version) {
                read = *m_noteRead;
                return;
            }
        }
        read = readNote(context);
        m_noteRead = read;
    });
    // With no other device's text in it, the shown text grew from what the
    // last one did.
    std::shared_ptr<const ScratchNote::Ancestry> took = std::move(read.took);
    if (!took && read.anyStored && !m_noteShown.empty())
        took = m_noteShown.back().took;
    ScratchNote::Shown shown{read.text, std::move(took)};
    if (m_noteShown.empty() || !(m_noteShown.back() == shown)) {
        // The oldest stays: it is what an edit begun before all of these
        // grew from.
        if (m_noteShown.size() == kNoteShownKept)
            m_noteShown.erase(m_noteShown.begin() + 1);
        m_noteShown.push_back(std::move(shown));
        m_noteShownSaved = false;
    }
    if (publishNote(read.text))
        emit noteTextChanged();
    if (read.hadConflict && publish(m_noteHadConflict, *read.hadConflict))
        emit noteHadConflictChanged();
}

bool DidoDivuzerore::publishNote(const SharedText& text)
{
    if (m_noteText.isSameAs(text))
        return false;
    const bool changed = !(m_noteText == text);
    // An equal text is taken all the same: whoever hands it on next
    // compares it with this one without reading it.
    m_noteText = text;
    return changed;
}

void DidoDivuzerore::writeNoteRevision(ModelContext& context, const std::string& text,
                                       const ScratchNote::Ancestry* took, Date now) const
{
    auto note = fetchScratchNote(context);
    if (!note) {
        note = std::make_shared<SyncedNote>(scratchNoteID, ScratchNote::kTitle, now);
        context.insert(note);
    }
    note->updatedAt = now;
    // The first revision of this device in the note's own order, not the newest.
    const auto& revisions = note->revisions();
    const auto mine = std::find_if(revisions.begin(), revisions.end(),
                                   [&](const auto& revision) { return ScratchNote::isSameDevice(revision->deviceID, m_device.id); });
    std::shared_ptr<SyncedNoteRevision> revision;
    if (mine != revisions.end()) {
        revision = *mine;
        revision->text = text;
        revision->editedAt = now;
    } else {
        revision = std::make_shared<SyncedNoteRevision>(Uuid::random(), text, now, m_device.id);
        revision->setNote(note);
        context.insert(revision);
    }
    if (took)
        revision->ancestry = ScratchNote::encodeAncestry(*took);
}

namespace {

bool sameAncestry(const std::shared_ptr<const ScratchNote::Ancestry>& a,
                  const std::shared_ptr<const ScratchNote::Ancestry>& b)
{
    return a == b || (a && b && *a == *b);
}

} // namespace

void DidoDivuzerore::saveNote(SharedText text, const std::optional<SharedText>& typedInto)
{
    const Date now = m_clock.now();
    // The text was typed into a text shown here, which took in a revision of
    // the other device (and what that grew from): the two agree on it from
    // now on. An edit begun before the newest text was shown and saved after
    // (the editor keeps what is being typed) did not take that one in:
    // claiming it did would lose the other's change. A text not known here
    // counts as the oldest shown since the last save.
    std::shared_ptr<const ScratchNote::Ancestry> took;
    bool missedNewest = false;
    if (!m_noteShown.empty()) {
        std::size_t shown = m_noteShown.size() - 1;
        if (typedInto) {
            while (shown > 0 && !(m_noteShown[shown].text == *typedInto))
                --shown;
        }
        took = m_noteShown[shown].took;
        missedNewest = !sameAncestry(m_noteShown.back().took, took);
    }
    if (m_noteQueue) {
        // Handed over before anything hears of the text: a refresh it
        // prompts reads the store after this write.
        ++m_noteWrites;
        m_noteQueue->async([this, text, took, now] {
            m_noteRead.reset();
            writeNoteRevision(*m_noteContext, text.str(), took.get(), now);
            auto saved = m_noteContext->save();
            m_noteWriteFailed = !saved;
            --m_noteWrites;
            if (!saved) {
                postTo(this, [this, error = saved.error()] {
                    trace("repository: saving the note failed, the change is kept and will be saved again: "
                          + error);
                });
                return;
            }
            // What the next refresh shows, read here and not while the main
            // thread waits; mostly the text just written, kept as that one.
            NoteRead read = readNote(*m_noteContext);
            if (read.text == text)
                read.text = text;
            m_noteRead = std::move(read);
        });
    } else {
        // This connection's own write leaves the store's version alone.
        m_noteRead.reset();
        writeNoteRevision(*m_context, text.str(), took.get(), now);
    }
    m_noteShown.assign(1, ScratchNote::Shown{text, std::move(took)});
    m_noteShownSaved = true;
    if (publishNote(text))
        emit noteTextChanged();
    if (!m_noteQueue)
        saveChanges();
    // The other device's newer text is shown with this one.
    if (missedNewest)
        refreshNote();
}

void DidoDivuzerore::commitNote()
{
    // A failed write stays pending: writing again is what saves it.
    const bool failed = m_noteQueue ? m_noteWriteFailed.load() : m_context->hasChanges();
    if (m_noteShownSaved && !failed)
        return;
    saveNote(m_noteText);
}
