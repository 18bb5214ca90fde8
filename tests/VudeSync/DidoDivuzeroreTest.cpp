#include "StoreFixture.h"

#include "Platform/Core/SerialQueue.h"
#include "VudeSync/DidoDivuzerore.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

constexpr Duration kSecond = std::chrono::seconds(1);
constexpr Duration kDay = std::chrono::hours(24);

std::vector<std::string> titles(const std::vector<TodoSnapshot>& todos)
{
    std::vector<std::string> result;
    for (const auto& todo : todos)
        result.push_back(todo.title);
    return result;
}

using Titles = std::vector<std::string>;

/// A note queue whose thread waits at a gate (work handed over queues
/// behind it) until the test opens it.
struct HeldNoteQueue {
    HeldNoteQueue()
    {
        queue->async([gate = gate.get_future().share()] { gate.wait(); });
    }
    ~HeldNoteQueue() { open(); }
    void open()
    {
        if (!opened.exchange(true))
            gate.set_value();
    }
    /// Opens the gate from another thread once `started` is set: the main
    /// thread is then in the call that waits for the queue.
    std::thread openOnceStarted(const std::atomic<bool>& started)
    {
        return std::thread([this, &started] {
            while (!started.load())
                std::this_thread::yield();
            open();
        });
    }

    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("test.note");
    std::promise<void> gate;
    std::atomic<bool> opened{false};
};

} // namespace

class DidoDivuzeroreTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        clock.set(kReferenceDate + std::chrono::hours(24 * 365 * 20));
    }

    std::unique_ptr<DidoDivuzerore> makeRepository(const std::string& deviceID = "desk-a")
    {
        return std::make_unique<DidoDivuzerore>(container->makeContext(), deviceID, clock,
                                                [this](const std::string& line) { traceLines.push_back(line); });
    }

    /// Writes rows through a context of its own, as another device would.
    template <typename Model>
    void store(std::vector<std::shared_ptr<Model>> rows)
    {
        auto context = container->makeContext();
        for (const auto& row : rows)
            context->insert(row);
        ASSERT_TRUE(context->save().has_value());
    }

    std::shared_ptr<SyncedTodo> todoRow(const std::string& title, bool isDone, bool isFavorite, Date createdAt,
                                        std::optional<Date> completedAt = std::nullopt)
    {
        return std::make_shared<SyncedTodo>(Uuid::random(), title, isDone, isFavorite, createdAt, completedAt, 0, "x");
    }

    /// A repository that keeps its note on `queue`'s thread.
    std::unique_ptr<DidoDivuzerore> makeQueuedRepository(const std::shared_ptr<SerialQueue>& queue)
    {
        auto repository = makeRepository();
        repository->writeNoteOn(queue, container->makeContext());
        return repository;
    }

    /// This device's note revision texts as the store holds them, read
    /// through a connection of its own.
    std::vector<std::string> storedNoteTexts()
    {
        std::vector<std::string> texts;
        auto rows = container->makeContext()->fetchAll<SyncedNoteRevision>();
        EXPECT_TRUE(rows.has_value());
        if (rows)
            for (const auto& row : *rows)
                texts.push_back(row->text);
        return texts;
    }

    ManualClock clock;
    std::vector<std::string> traceLines;
};

TEST_F(DidoDivuzeroreTest, SortsOpenBeforeDoneThenFavouritesThenNewestFirst)
{
    const Date t = clock.now();
    store<SyncedTodo>({
        todoRow("done favourite, newest", true, true, t + 5 * kSecond),
        todoRow("open, old", false, false, t),
        todoRow("open favourite, old", false, true, t),
        todoRow("done, newest", true, false, t + 9 * kSecond),
        todoRow("open, new", false, false, t + kSecond),
        todoRow("open favourite, new", false, true, t + kSecond),
        todoRow("tie A", false, false, t - kSecond),
        todoRow("tie B", false, false, t - kSecond),
        todoRow("never dated", false, false, kDistantPast),
        todoRow("done, old", true, false, t),
    });
    const auto repository = makeRepository();
    EXPECT_EQ(titles(repository->todos()), (Titles{
                                               "open favourite, new",
                                               "open favourite, old",
                                               "open, new",
                                               "open, old",
                                               "tie A", // equal on every key: fetch order
                                               "tie B",
                                               "never dated",
                                               "done favourite, newest",
                                               "done, newest",
                                               "done, old",
                                           }));
}

TEST_F(DidoDivuzeroreTest, AddTodoTrimsWhiteSpaceAndIgnoresABlankTitle)
{
    const auto repository = makeRepository();
    QSignalSpy changed(repository.get(), &DidoDivuzerore::todosChanged);
    const struct {
        const char* why;
        std::string title;
        std::optional<std::string> stored;
    } cases[] = {
        {"spaces and line breaks", "  Buy milk \n", "Buy milk"},
        {"Unicode spaces", "\u00A0\u2003Call the bank\u3000\u2028", "Call the bank"},
        {"inner spaces stay", "\tpay  rent\r\n", "pay  rent"},
        {"only white space", " \n\t\u00A0\u2029 ", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        const auto before = repository->todos().size();
        const auto signalsBefore = changed.count();
        repository->addTodo(row.title);
        if (!row.stored) {
            EXPECT_EQ(repository->todos().size(), before);
            EXPECT_EQ(changed.count(), signalsBefore);
            continue;
        }
        ASSERT_EQ(repository->todos().size(), before + 1);
        const auto& added = repository->todos().front();
        EXPECT_EQ(added.title, *row.stored);
        EXPECT_FALSE(added.isDone);
        EXPECT_FALSE(added.isFavorite);
        EXPECT_EQ(added.createdAt, clock.now());
        clock.advance(kSecond);
    }
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 3);
    auto stored = container->makeContext()->fetchAll<SyncedTodo>();
    ASSERT_TRUE(stored.has_value());
    for (const auto& row : *stored) {
        EXPECT_EQ(row->deviceID, "desk-a");
        EXPECT_EQ(row->sortIndex, 0);
        EXPECT_EQ(row->completedAt, std::nullopt);
    }
}

TEST_F(DidoDivuzeroreTest, AnAddedToDoTakesThePlaceAFreshFetchGivesIt)
{
    const Date t = clock.now();
    const struct {
        const char* why;
        Date addedAt;
    } rows[] = {
        {"newest of all", t + 10 * kSecond},
        {"as old as open ones: after them", t},
        {"older than every open one", t - kDay},
        {"from a clock far behind", kDistantPast},
    };
    // Held: a view still shows the list, so the add publishes a new one.
    for (const bool held : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.why);
            SCOPED_TRACE(held ? "the list held" : "the list not held");
            store<SyncedTodo>({
                todoRow("open favourite", false, true, t),
                todoRow("open A", false, false, t),
                todoRow("open B", false, false, t),
                todoRow("open, old", false, false, t - 5 * kSecond),
                todoRow("done", true, false, t + kDay),
            });
            const auto repository = makeRepository();
            const auto shown = held ? repository->sharedTodos() : nullptr;
            QSignalSpy changed(repository.get(), &DidoDivuzerore::todosChanged);
            clock.set(row.addedAt);
            repository->addTodo("added");
            EXPECT_EQ(changed.count(), 1);
            const auto fresh = makeRepository();
            EXPECT_EQ(repository->todos(), fresh->todos());
            EXPECT_EQ(*repository->sharedTodos(), fresh->todos());
            if (shown) {
                EXPECT_EQ(shown->size(), 5u) << "the list a view holds stays as it was";
            }
            // Cleared for the next row.
            for (const auto todos = repository->todos(); const auto& todo : todos)
                repository->deleteTodo(todo.id);
            ASSERT_TRUE(repository->todos().empty());
        }
    }
}

TEST_F(DidoDivuzeroreTest, AListHandedOutStaysAsItWasThroughEveryChange)
{
    // The Desk keeps the list it was handed and draws rows from it later:
    // a change must come as a new list, never by changing that one.
    const auto repository = makeRepository();
    repository->addTodo("first");
    clock.advance(kSecond);
    repository->addTodo("second");
    const auto idOf = [&](const std::string& title) {
        for (const auto& todo : repository->todos())
            if (todo.title == title)
                return todo.id;
        ADD_FAILURE() << "no to-do " << title;
        return Uuid();
    };
    const struct {
        const char* why;
        std::function<void()> change;
        Titles after;
    } rows[] = {
        {"an add",
         [&] {
             clock.advance(kSecond);
             repository->addTodo("third");
         },
         {"third", "second", "first"}},
        {"a toggle", [&] { repository->toggleTodo(idOf("third")); }, {"second", "first", "third"}},
        {"a favourite", [&] { repository->favoriteTodo(idOf("first")); }, {"first", "second", "third"}},
        {"a delete", [&] { repository->deleteTodo(idOf("second")); }, {"first", "third"}},
        {"another connection's commit, reloaded",
         [&] {
             store<SyncedTodo>({todoRow("theirs", false, false, clock.now() + kDay)});
             repository->reloadFromStore();
         },
         {"first", "theirs", "third"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const auto shown = repository->sharedTodos();
        const std::vector<TodoSnapshot> before = *shown;
        row.change();
        EXPECT_EQ(*shown, before);
        EXPECT_EQ(titles(*repository->sharedTodos()), row.after);
        EXPECT_EQ(repository->todos(), *repository->sharedTodos());
    }
}

TEST_F(DidoDivuzeroreTest, TogglingSetsAndClearsTheCompletionTime)
{
    const auto repository = makeRepository();
    repository->addTodo("Water plants");
    const Uuid id = repository->todos().front().id;
    const auto completedAt = [&] {
        return container->makeContext()->fetch<SyncedTodo>(id)->front()->completedAt;
    };

    clock.advance(kSecond);
    repository->toggleTodo(id);
    EXPECT_TRUE(repository->todos().front().isDone);
    EXPECT_EQ(completedAt(), clock.now());

    clock.advance(kSecond);
    repository->toggleTodo(id);
    EXPECT_FALSE(repository->todos().front().isDone);
    EXPECT_EQ(completedAt(), std::nullopt);

    clock.advance(kSecond);
    repository->toggleTodo(id);
    EXPECT_EQ(completedAt(), clock.now());

    repository->favoriteTodo(id);
    EXPECT_TRUE(repository->todos().front().isFavorite);
    repository->deleteTodo(id);
    EXPECT_TRUE(repository->todos().empty());
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 0);
}

TEST_F(DidoDivuzeroreTest, OperationsOnAnUnknownIdChangeNothing)
{
    const auto repository = makeRepository();
    repository->addTodo("kept");
    repository->addShortcut("Resize", "bolt");
    repository->addTimer(60, "tea");
    QSignalSpy todos(repository.get(), &DidoDivuzerore::todosChanged);
    QSignalSpy shortcuts(repository.get(), &DidoDivuzerore::shortcutsChanged);
    QSignalSpy timers(repository.get(), &DidoDivuzerore::timersChanged);
    const Uuid unknown = Uuid::random();

    repository->toggleTodo(unknown);
    repository->favoriteTodo(unknown);
    repository->deleteTodo(unknown);
    repository->removeShortcut(unknown);
    repository->removeTimer(unknown);

    EXPECT_EQ(todos.count() + shortcuts.count() + timers.count(), 0);
    EXPECT_EQ(repository->todos().size(), 1u);
    EXPECT_FALSE(repository->context().hasChanges());
}

TEST_F(DidoDivuzeroreTest, ArchiveExpiredDeletesOnlyDoneToDosCompletedLongerAgoThanTheLimit)
{
    const Date now = clock.now();
    store<SyncedTodo>({
        todoRow("exactly one day", true, false, now - 2 * kDay, now - kDay),
        todoRow("one second more", true, false, now - 2 * kDay, now - kDay - kSecond),
        todoRow("open, old", false, false, now - 9 * kDay),
        todoRow("done, no completion time", true, false, now - 9 * kDay),
        todoRow("done just now", true, false, now, now),
    });
    const auto repository = makeRepository();

    EXPECT_EQ(repository->archiveExpired(1, now), 1);
    EXPECT_EQ(titles(repository->todos()),
              (Titles{"open, old", "done just now", "exactly one day", "done, no completion time"}));

    QSignalSpy changed(repository.get(), &DidoDivuzerore::todosChanged);
    EXPECT_EQ(repository->archiveExpired(1, now), 0);
    EXPECT_EQ(changed.count(), 0);

    EXPECT_EQ(repository->archiveExpired(0, now + kSecond), 2);
    EXPECT_EQ(titles(repository->todos()), (Titles{"open, old", "done, no completion time"}));
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 2);
    // A day count beyond the clock's range deletes nothing and does not overflow.
    EXPECT_EQ(repository->archiveExpired(std::numeric_limits<int>::max(), now), 0);
}

TEST_F(DidoDivuzeroreTest, ArchiveExpiredMeasuresDamagedCompletionTimesWithoutOverflow)
{
    // Completion times at the ends of the clock's range, as a damaged row
    // from another device may hold: the time since them does not fit in a
    // duration, yet each still counts as long ago or in the future.
    executeOnStore(storeURL(), "INSERT INTO SyncedTodo (Z_RECORDNAME, title, isDone, completedAt) VALUES "
                               "('a', 'earliest', 1, -9223372036854775807 - 1), "
                               "('b', 'latest', 1, 9223372036854775807)");
    const auto repository = makeRepository();
    ASSERT_EQ(repository->todos().size(), 2u);

    const Date centuryLater = clock.now() + 100 * 365 * kDay;
    EXPECT_EQ(repository->archiveExpired(1, centuryLater), 1);
    EXPECT_EQ(titles(repository->todos()), (Titles{"latest"}));
    EXPECT_EQ(repository->archiveExpired(0, kDistantPast), 0);
    EXPECT_EQ(titles(repository->todos()), (Titles{"latest"}));
}

TEST_F(DidoDivuzeroreTest, ShortcutsAndTimersAreListedBySortIndexAndAddedAtTheEnd)
{
    store<SyncedShortcut>({
        std::make_shared<SyncedShortcut>(Uuid::random(), "third", std::nullopt, "a", std::nullopt, 30),
        std::make_shared<SyncedShortcut>(Uuid::random(), "first", std::string("Nickname"), "b", std::nullopt, 10),
        std::make_shared<SyncedShortcut>(Uuid::random(), "second A", std::string(""), "c", std::string("in"), 20),
        std::make_shared<SyncedShortcut>(Uuid::random(), "second B", std::nullopt, "d", std::nullopt, 20),
    });
    const auto repository = makeRepository();
    const auto names = [&] {
        std::vector<std::string> result;
        for (const auto& shortcut : repository->shortcuts())
            result.push_back(shortcut.displayName());
        return result;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Nickname", "", "second B", "third"}));

    repository->addShortcut("Resize", "bolt");
    EXPECT_EQ(names(), (std::vector<std::string>{"Resize", "Nickname", "", "second B", "third"}));
    const auto& resize = repository->shortcuts().front();
    EXPECT_EQ(resize.symbol, "bolt");
    EXPECT_EQ(resize.customName, std::nullopt);
    EXPECT_EQ(resize.textInput, std::nullopt);
    // Its index is the count listed when it was added (4), below the stored 10.
    auto rows = container->makeContext()->fetch<SyncedShortcut>(resize.id);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front()->sortIndex, 4);

    repository->removeShortcut(resize.id);
    EXPECT_EQ(names(), (std::vector<std::string>{"Nickname", "", "second B", "third"}));

    repository->addTimer(300, "  pasta ");
    repository->addTimer(60, "");
    ASSERT_EQ(repository->timers().size(), 2u);
    EXPECT_EQ(repository->timers()[0], (TimerSnapshot{repository->timers()[0].id, "  pasta ", 300}));
    EXPECT_EQ(repository->timers()[1].total, 60);
    repository->removeTimer(repository->timers()[0].id);
    ASSERT_EQ(repository->timers().size(), 1u);
    EXPECT_EQ(repository->timers()[0].label, "");
}

TEST_F(DidoDivuzeroreTest, ARefreshThatFindsTheSameListsNotifiesNoOne)
{
    const auto repository = makeRepository();
    repository->addTodo("one");
    repository->addShortcut("s", "bolt");
    repository->saveNote("note");
    QSignalSpy todos(repository.get(), &DidoDivuzerore::todosChanged);
    QSignalSpy shortcuts(repository.get(), &DidoDivuzerore::shortcutsChanged);
    QSignalSpy timers(repository.get(), &DidoDivuzerore::timersChanged);
    QSignalSpy note(repository.get(), &DidoDivuzerore::noteTextChanged);
    QSignalSpy conflict(repository.get(), &DidoDivuzerore::noteHadConflictChanged);

    repository->refresh();
    repository->reloadFromStore();

    EXPECT_EQ(todos.count() + shortcuts.count() + timers.count() + note.count() + conflict.count(), 0);
}

TEST_F(DidoDivuzeroreTest, AReloadAfterOurOwnEditsStillTakesWhatAnotherConnectionCommitted)
{
    // Opening the Desk skips fetching the to-dos while the store is as they
    // were read; our own saves must not make a later commit look old.
    const auto repository = makeRepository();
    repository->addTodo("mine");
    store<SyncedTodo>({todoRow("theirs", false, false, clock.now() - kSecond)});
    repository->reloadFromStore();
    EXPECT_EQ(titles(repository->todos()), (Titles{"mine", "theirs"}));

    repository->toggleTodo(repository->todos().front().id);
    repository->reloadFromStore();
    EXPECT_EQ(titles(repository->todos()), (Titles{"theirs", "mine"})) << "done goes last, as saved";

    {
        auto other = container->makeContext();
        auto rows = other->fetchAll<SyncedTodo>();
        ASSERT_TRUE(rows.has_value());
        for (const auto& row : *rows)
            if (row->title == "theirs")
                other->remove(row);
        ASSERT_TRUE(other->save().has_value());
    }
    repository->addTodo("later");
    repository->reloadFromStore();
    EXPECT_EQ(titles(repository->todos()), (Titles{"later", "mine"}));
}

TEST_F(DidoDivuzeroreTest, AFailedSaveIsTracedKeptAndSavedByTheNextReload)
{
    const auto repository = makeRepository();
    StoreWriteLock lock(storeURL());

    repository->addTodo("written while locked");
    ASSERT_EQ(titles(repository->todos()), (Titles{"written while locked"}));
    ASSERT_EQ(traceLines.size(), 1u);
    EXPECT_NE(traceLines[0].find("save failed"), std::string::npos) << traceLines[0];
    EXPECT_NE(traceLines[0].find("locked"), std::string::npos) << traceLines[0];

    // Opening the Desk while the store is still locked drops nothing.
    repository->reloadFromStore();
    EXPECT_EQ(titles(repository->todos()), (Titles{"written while locked"}));
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 0);

    lock.release();
    repository->reloadFromStore();
    EXPECT_EQ(titles(repository->todos()), (Titles{"written while locked"}));
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 1);
    EXPECT_FALSE(repository->context().hasChanges());
    EXPECT_NE(traceLines.back().find("saved the changes kept"), std::string::npos) << traceLines.back();
}

TEST_F(DidoDivuzeroreTest, AFailedSaveIsWrittenByTheNextEdit)
{
    const auto repository = makeRepository();
    {
        StoreWriteLock lock(storeURL());
        repository->addTodo("first");
    }
    repository->addTodo("second");
    EXPECT_EQ(countOnStore(storeURL(), "SyncedTodo"), 2);
    EXPECT_FALSE(repository->context().hasChanges());
}

TEST_F(DidoDivuzeroreTest, ARemoteChangeRefreshesAndKeepsUnsavedEdits)
{
    const auto repository = makeRepository();
    repository->addTodo("mine");
    QSignalSpy changed(repository.get(), &DidoDivuzerore::todosChanged);
    {
        StoreWriteLock lock(storeURL());
        repository->favoriteTodo(repository->todos().front().id); // kept pending
    }
    store<SyncedTodo>({todoRow("from another device", false, false, clock.now() - kSecond)});

    container->postRemoteChange();

    EXPECT_EQ(titles(repository->todos()), (Titles{"mine", "from another device"}));
    EXPECT_TRUE(repository->todos().front().isFavorite);
    auto stored = container->makeContext()->fetch<SyncedTodo>(repository->todos().front().id);
    EXPECT_TRUE(stored->front()->isFavorite);
    EXPECT_GE(changed.count(), 2);
}

TEST_F(DidoDivuzeroreTest, StopEndsTheRemoteChangeObservation)
{
    const auto repository = makeRepository();
    repository->stop();
    repository->stop();
    store<SyncedTodo>({todoRow("from another device", false, false, clock.now())});

    container->postRemoteChange();
    EXPECT_TRUE(repository->todos().empty());
    repository->refresh();
    EXPECT_EQ(repository->todos().size(), 1u);
}

TEST_F(DidoDivuzeroreTest, ARepositoryGoneBeforeARemoteChangeIsNotCalled)
{
    makeRepository().reset();
    container->postRemoteChange(); // must not reach the destroyed repository
    SUCCEED();
}

TEST_F(DidoDivuzeroreTest, ANoteSaveOnTheQueueReturnsAtOnceAndTheWritesLandInOrder)
{
    HeldNoteQueue held;
    const auto repository = makeQueuedRepository(held.queue);
    QSignalSpy shown(repository.get(), &DidoDivuzerore::noteTextChanged);

    // The queue's thread is held: every save returns with the text shown
    // and nothing written yet.
    for (const char* text : {"first", "first second", "first second third"})
        repository->saveNote(text);
    EXPECT_EQ(repository->noteText(), "first second third");
    EXPECT_EQ(shown.count(), 3);
    EXPECT_TRUE(repository->isWritingNote());
    EXPECT_EQ(storedNoteTexts(), Titles{});

    held.open();
    repository->finishNoteWrites();
    EXPECT_FALSE(repository->isWritingNote());
    EXPECT_EQ(storedNoteTexts(), Titles{"first second third"}) << "the last save written last, one revision";
    EXPECT_TRUE(traceLines.empty());

    // What the store holds is what a repository opened afresh shows.
    repository->refresh();
    EXPECT_EQ(repository->noteText(), "first second third");
    EXPECT_EQ(makeRepository()->noteText(), "first second third");
}

TEST_F(DidoDivuzeroreTest, AReadOfTheNoteAndDeletingTheRepositoryWaitForTheWritesHandedOver)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<DidoDivuzerore>&)> call;
    };
    const std::vector<Case> cases{
        {"a reload (the Desk opens)", [](auto& repository) { repository->reloadFromStore(); }},
        {"a remote change", [this](auto&) { container->postRemoteChange(); }},
        {"the repository deleted (the app quits)", [](auto& repository) { repository.reset(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        executeOnStore(storeURL(), "DELETE FROM SyncedNote; DELETE FROM SyncedNoteRevision;");
        auto repository = makeQueuedRepository(std::make_shared<SerialQueue>("test.note"));
        repository->saveNote("stored before");
        repository->finishNoteWrites();

        // The write of the newer text is held when the call begins.
        HeldNoteQueue held;
        repository->writeNoteOn(held.queue, container->makeContext());
        repository->saveNote("typed last");
        std::atomic<bool> started{false};
        std::thread opener = held.openOnceStarted(started);
        started = true;
        each.call(repository);
        opener.join();

        if (repository) {
            EXPECT_EQ(repository->noteText(), "typed last") << "never the older text the store held";
            EXPECT_FALSE(repository->isWritingNote());
        }
        EXPECT_EQ(storedNoteTexts(), Titles{"typed last"});
    }
}

TEST_F(DidoDivuzeroreTest, ANoteWriteThatFailsOnTheQueueIsTracedShownAndWrittenLater)
{
    const auto queue = std::make_shared<SerialQueue>("test.note");
    const auto repository = makeQueuedRepository(queue);
    {
        StoreWriteLock lock(storeURL());
        repository->saveNote("written while locked");
        repository->finishNoteWrites();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(traceLines.size(), 1u);
        EXPECT_NE(traceLines[0].find("note failed"), std::string::npos) << traceLines[0];

        // Opening the Desk while the store is still locked shows it all the same.
        repository->reloadFromStore();
        EXPECT_EQ(repository->noteText(), "written while locked");
        EXPECT_EQ(storedNoteTexts(), Titles{});
    }
    repository->reloadFromStore();
    EXPECT_EQ(storedNoteTexts(), Titles{"written while locked"});

    // And with the next save, when no reload came between.
    {
        StoreWriteLock lock(storeURL());
        repository->saveNote("one");
        repository->finishNoteWrites();
    }
    repository->saveNote("one two");
    repository->finishNoteWrites();
    EXPECT_EQ(storedNoteTexts(), Titles{"one two"});
    EXPECT_EQ(repository->noteText(), "one two");
}

TEST_F(DidoDivuzeroreTest, ACommitWritesTheShownNoteOnlyWhereTheStoreDoesNotHoldItYet)
{
    struct Case {
        const char* name;
        /// Brings the repository to the moment of the commit.
        std::function<void(DidoDivuzerore&)> before;
        /// This device's revision as stored after the commit; none: none stored.
        std::optional<std::string> stored;
        /// Whether the commit wrote it, moving its time.
        bool written;
    };
    const std::vector<Case> cases{
        {"right after the save of the same text: nothing to write",
         [](DidoDivuzerore& repository) { repository.saveNote("typed"); }, "typed", false},
        {"nothing saved here yet: the empty note is stored", [](DidoDivuzerore&) {}, "", true},
        {"the shown note came from another device: stored as this one's",
         [this](DidoDivuzerore& repository) {
             repository.saveNote("typed");
             repository.finishNoteWrites();
             store<SyncedNoteRevision>(
                 {std::make_shared<SyncedNoteRevision>(Uuid::random(), "typed, and more", clock.now() + kSecond, "desk-b")});
             repository.reloadFromStore();
             ASSERT_EQ(repository.noteText(), "typed, and more");
         },
         "typed, and more", true},
        {"the save failed: written again",
         [this](DidoDivuzerore& repository) {
             StoreWriteLock lock(storeURL());
             repository.saveNote("typed while locked");
             repository.finishNoteWrites();
         },
         "typed while locked", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        executeOnStore(storeURL(), "DELETE FROM SyncedNote; DELETE FROM SyncedNoteRevision;");
        const auto repository = makeQueuedRepository(std::make_shared<SerialQueue>("test.note"));
        each.before(*repository);
        repository->finishNoteWrites();
        const Date committedAt = clock.now() + std::chrono::minutes(1);
        clock.set(committedAt);
        repository->commitNote();
        repository->finishNoteWrites();

        auto rows = container->makeContext()->fetchAll<SyncedNoteRevision>();
        ASSERT_TRUE(rows.has_value());
        const auto mine = std::ranges::find(*rows, std::string("desk-a"), [](const auto& row) { return row->deviceID; });
        if (!each.stored) {
            EXPECT_EQ(mine, rows->end());
            continue;
        }
        ASSERT_NE(mine, rows->end());
        EXPECT_EQ((*mine)->text, *each.stored);
        EXPECT_EQ((*mine)->editedAt == committedAt, each.written);
        // Each save is one write, and a skipped commit is none.
        repository->commitNote();
        repository->finishNoteWrites();
        EXPECT_EQ(repository->noteText(), *each.stored);
    }
}

TEST_F(DidoDivuzeroreTest, TheNoteIsReadAgainOnceAnotherConnectionChangedTheStore)
{
    struct Case {
        const char* name;
        const char* sql;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"the revision rewritten", "UPDATE SyncedNoteRevision SET text = 'changed elsewhere';", "changed elsewhere"},
        {"the note deleted", "DELETE FROM SyncedNote; DELETE FROM SyncedNoteRevision;", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        executeOnStore(storeURL(), "DELETE FROM SyncedNote; DELETE FROM SyncedNoteRevision;");
        const auto repository = makeQueuedRepository(std::make_shared<SerialQueue>("test.note"));
        repository->saveNote("mine");
        repository->reloadFromStore();
        ASSERT_EQ(repository->noteText(), "mine");
        // Nothing changed since: the Desk opens on the same note.
        repository->reloadFromStore();
        EXPECT_EQ(repository->noteText(), "mine");

        executeOnStore(storeURL(), each.sql);
        repository->reloadFromStore();
        EXPECT_EQ(repository->noteText(), each.shown);
    }
}
