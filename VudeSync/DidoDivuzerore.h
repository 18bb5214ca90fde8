#pragma once
// The one gateway between the synced store and everything that shows or edits
// the Desk's synced data: to-dos, timers, chosen shortcuts and the scratch
// note. It turns stored rows into sorted value snapshots and publishes them;
// every edit changes rows, saves, and rebuilds the snapshots of what it
// changed from the store (an added to-do takes its sorted place in the
// published list instead), so what the Desk shows is what a fresh fetch
// returns. Main thread only.
//
// A save that fails is written to the trace and its change stays pending: the
// next edit, reload or remote change saves it again, and until then it is
// still shown. It is never dropped by a reload.
//
// The note may be kept on a worker instead (writeNoteOn): a save of it then
// publishes the text at once and hands the write to the worker, so a long
// note's write never holds the main thread. The note's text is shared, not
// copied, from the caller to the published value and the write.

#include "VudeKit/ClockSource.h"
#include "VudeKit/SharedText.h"
#include "VudeSync/DeviceIdentity.h"
#include "VudeSync/NoteMerge.h"
#include "VudeSync/ScratchNote.h"
#include "VudeSync/Snapshots.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ModelContext;
class SerialQueue;
class SyncedNote;
class SyncedNoteRevision;

class DidoDivuzerore final : public QObject {
    Q_OBJECT

public:
    /// Receives one line for the diagnostics trace.
    using TraceSink = std::function<void(const std::string&)>;

    /// The scratch note's identity, "00000000-0000-0000-0000-00006E6F7465".
    static const Uuid scratchNoteID;

    /// Loads every snapshot at once, then follows the store's remote changes.
    /// `context` must come from a container that outlives the repository;
    /// `clock` must outlive it too.
    DidoDivuzerore(std::unique_ptr<ModelContext> context, DeviceIdentity device, const ClockSource& clock,
                   TraceSink trace = {}, QObject* parent = nullptr);
    ~DidoDivuzerore() override;

    // Published snapshots; each change signal fires only when the value differs.
    const std::vector<TodoSnapshot>& todos() const { return *m_todos; }
    /// The same to-dos, shared: a change publishes a new list and leaves this
    /// one as it is, so a view may keep it without copying thousands of tasks.
    std::shared_ptr<const std::vector<TodoSnapshot>> sharedTodos() const { return m_todos; }
    const std::vector<TimerSnapshot>& timers() const { return m_timers; }
    const std::vector<ShortcutSnapshot>& shortcuts() const { return m_shortcuts; }
    const std::string& noteText() const { return m_noteText.str(); }
    /// The same note, to keep or hand on without copying it.
    const SharedText& sharedNoteText() const { return m_noteText; }
    /// True when the shown note is a merge holding the conflict separator.
    bool noteHadConflict() const { return m_noteHadConflict; }

    ModelContext& context() const { return *m_context; }
    const std::string& deviceID() const { return m_device.id; }
    const NoteMerge& merger() const { return m_merger; }

    /// Rebuilds every snapshot from the store (a failed fetch gives an empty
    /// list), the scratch note last.
    void refresh();
    /// Called each time the Desk opens: saves what an earlier failed save left
    /// pending (dropping nothing), then refreshes; the to-dos only when the
    /// store changed since they were read, so a long list costs an open no
    /// fetch.
    void reloadFromStore();
    /// Stops following remote changes.
    void stop();

    /// Adds an open to-do with the title trimmed of white space and line
    /// breaks; a title with nothing left does nothing.
    void addTodo(std::string_view title);
    void toggleTodo(const Uuid& id);
    void favoriteTodo(const Uuid& id);
    void deleteTodo(const Uuid& id);
    /// Deletes the done to-dos completed more than `afterDays` days before
    /// `now` (exactly that long ago is kept); returns how many.
    int archiveExpired(int afterDays, Date now);

    void addTimer(double total, std::string label);
    void removeTimer(const Uuid& id);
    void addShortcut(std::string name, std::string symbol);
    void removeShortcut(const Uuid& id);

    /// Writes `text` as this device's revision of the scratch note and shows it.
    /// `typedInto`: the note as it was shown when the edit began (a text
    /// this repository published); none is the note shown now.
    void saveNote(SharedText text, const std::optional<SharedText>& typedInto = std::nullopt);
    /// Writes the shown note as this device's revision again, unless the
    /// last save wrote just that and its write has not failed: then it would
    /// change nothing but the revision's time. A shown merge, a note never
    /// saved here and a write that failed are written.
    void commitNote();

    /// From now on the note is read and written through `context`, on
    /// `queue`'s thread only: a save publishes the text, hands its write to
    /// the queue and returns; the writes land in the order saved, a failed
    /// one stays pending in `context` and goes with the next. Whatever reads
    /// the note from the store (a refresh, a reload) first waits for the
    /// writes handed over, and so does deleting the repository, so nothing
    /// typed is lost. `context` must come from the repository's container.
    void writeNoteOn(std::shared_ptr<SerialQueue> queue, std::unique_ptr<ModelContext> context);
    /// Some note save handed to the queue is not written yet.
    bool isWritingNote() const { return m_noteWrites.load() > 0; }
    /// Waits until every note save handed to the queue is written.
    void finishNoteWrites();

signals:
    void todosChanged();
    void timersChanged();
    void shortcutsChanged();
    void noteTextChanged();
    void noteHadConflictChanged();

private:
    /// Saves; false when it failed, or also saved what an earlier failed
    /// save left (so any list may have changed).
    bool saveChanges();
    /// Saves, then rebuilds the snapshots of `Model` (all of them after a
    /// save that carried older changes too).
    template <typename Model>
    void saveAndRefreshOf();
    void refreshTodos();
    void refreshTimers();
    void refreshShortcuts();
    void refreshNote();
    /// Shows `text` as the note; false when the shown one was equal.
    bool publishNote(const SharedText& text);
    template <typename Model>
    void refreshOf();
    /// Applies `change` to the first row with `uuid` `id`, then saves and
    /// refreshes; without such a row does nothing.
    template <typename Model, typename Change>
    void changeFirst(const Uuid& id, Change&& change);
    /// The snapshots of every row of one model; a failed fetch gives none.
    /// `fetched`, when given, tells whether the fetch succeeded.
    template <typename Model, typename MakeSnapshot>
    auto snapshotsOf(std::string_view what, MakeSnapshot&& makeSnapshot, bool* fetched = nullptr);
    static std::shared_ptr<SyncedNote> fetchScratchNote(ModelContext& context);
    /// The revisions of every note row with the scratch note's identity, and
    /// those whose note is gone; none when there is no note.
    static std::optional<std::vector<std::shared_ptr<SyncedNoteRevision>>> scratchNoteRevisions(ModelContext& context);
    /// What a read of the note from the store shows.
    struct NoteRead {
        SharedText text;
        std::optional<bool> hadConflict;
        std::shared_ptr<const ScratchNote::Ancestry> took;
        bool anyStored = false;
        /// The store's version before the read; none when unknown.
        std::optional<std::int64_t> version;
    };
    /// Reads and resolves the note from `context`; any thread, one context
    /// each.
    NoteRead readNote(ModelContext& context) const;
    /// Makes `text` this device's revision in `context` (not saved yet).
    void writeNoteRevision(ModelContext& context, const std::string& text, const ScratchNote::Ancestry* took,
                           Date now) const;
    /// Runs `use` with the context the note is kept in: on the main thread's
    /// own, or on the note's queue after the writes handed over, waiting.
    template <typename Use>
    void withNoteContext(Use&& use);
    void trace(const std::string& line) const;

    std::unique_ptr<ModelContext> m_context;
    DeviceIdentity m_device;
    const ClockSource& m_clock;
    TraceSink m_trace;
    NoteMerge m_merger;
    QMetaObject::Connection m_remoteChangeObserver;
    /// A failed save left changes pending.
    bool m_hasUnsavedChanges = false;

    /// Never null; replaced, not changed, while anyone else holds it.
    std::shared_ptr<std::vector<TodoSnapshot>> m_todos = std::make_shared<std::vector<TodoSnapshot>>();
    /// The last fetch of to-dos succeeded: m_todos is the store's list.
    bool m_todosFromStore = false;
    /// The store's version that fetch read; our own saves keep m_todos up to
    /// date, so while it stands a reload need not fetch them again.
    std::optional<std::int64_t> m_todosVersion;
    std::vector<TimerSnapshot> m_timers;
    std::vector<ShortcutSnapshot> m_shortcuts;
    SharedText m_noteText;
    bool m_noteHadConflict = false;
    /// The shown note is what the last save wrote, as it grew from what it
    /// took in: committing it again changes nothing but its time.
    bool m_noteShownSaved = false;
    /// The last read of the note (or the one after this device's last
    /// write), with the store's version then: while no connection commits,
    /// a refresh shows it without reading the whole note again. Used where
    /// the note's context is.
    std::optional<NoteRead> m_noteRead;
    /// The texts shown since the last save (that one first), each with what
    /// it grew from: the next save records what the text it was typed into
    /// grew from.
    std::vector<ScratchNote::Shown> m_noteShown;
    static constexpr std::size_t kNoteShownKept = 8;
    /// Where the note is kept when not in m_context; its context is used on
    /// the queue's thread only.
    std::shared_ptr<SerialQueue> m_noteQueue;
    std::unique_ptr<ModelContext> m_noteContext;
    /// Note saves handed to the queue and not yet written.
    std::atomic<int> m_noteWrites{0};
    /// The last write of the note on the queue failed: its change is pending.
    std::atomic<bool> m_noteWriteFailed{false};
};
