// Two installs, each with its own store, repository and install id, sharing
// one cloud folder: what a user of two computers sees.
#include "CloudFixture.h"

#include "VudeSync/Deduplicator.h"
#include "VudeSync/DidoDivuzerore.h"
#include "VudeSync/ScratchNote.h"

#include <QSignalSpy>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr Duration kSecond = std::chrono::seconds(1);
constexpr Duration kExportDelay = std::chrono::seconds(2);
const std::string kSeparator(NoteMerge::separator);

} // namespace

class SyncScenarioTest : public CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        open("a");
        open("b");
        scheduler.runDue();
        deskA = std::make_unique<DidoDivuzerore>(installs["a"].container->makeContext(), "Desk A", clock);
        deskB = std::make_unique<DidoDivuzerore>(installs["b"].container->makeContext(), "Desk B", clock);
    }

    void TearDown() override
    {
        deskA.reset();
        deskB.reset();
        CloudFixture::TearDown();
    }

    /// Both installs pass until neither has anything left to send or apply.
    void syncBoth()
    {
        for (int round = 0; round < 4; ++round) {
            const auto a = installs["a"].sync();
            const auto b = installs["b"].sync();
            if (a.exported + a.imported + b.exported + b.imported == 0)
                return;
        }
        ADD_FAILURE() << "the installs did not settle";
    }

    Deduplicator::Summary deduplicate(const std::string& name)
    {
        auto context = installs[name].container->makeContext();
        auto summary = Deduplicator().run(*context);
        EXPECT_TRUE(summary.has_value());
        return summary ? *summary : Deduplicator::Summary{};
    }

    std::unique_ptr<DidoDivuzerore> deskA;
    std::unique_ptr<DidoDivuzerore> deskB;
};

TEST_F(SyncScenarioTest, AToDoAddedOnOneDeskShowsOnTheOther)
{
    QSignalSpy todosOnB(deskB.get(), &DidoDivuzerore::todosChanged);
    deskA->addTodo("Book the train");
    scheduler.advance(kExportDelay);
    installs["b"].sync();
    ASSERT_EQ(deskB->todos().size(), 1u) << "the remote change refreshes the repository by itself";
    EXPECT_EQ(deskB->todos()[0].title, "Book the train");
    EXPECT_EQ(todosOnB.count(), 1);

    deskB->toggleTodo(deskB->todos()[0].id);
    scheduler.advance(kExportDelay);
    installs["a"].sync();
    EXPECT_TRUE(deskA->todos()[0].isDone);
}

TEST_F(SyncScenarioTest, TheNoteEditedOnBothDesksShowsTheMergedTextWithTheConflictBlock)
{
    deskA->saveNote("Groceries\n");
    syncBoth();
    EXPECT_EQ(deskB->noteText(), "Groceries\n");

    deskA->saveNote("Groceries\nmilk");
    clock.advance(kSecond);
    deskB->saveNote("Groceries\neggs");
    syncBoth();
    // The parts of a conflict go in by desk, Desk A's first.
    const std::string merged = "Groceries\nmilk" + kSeparator + "eggs";
    EXPECT_EQ(deskA->noteText(), merged);
    EXPECT_EQ(deskB->noteText(), merged) << "both desks build the same text";
    EXPECT_TRUE(deskA->noteHadConflict());
    EXPECT_TRUE(deskB->noteHadConflict());
    EXPECT_EQ(installs["a"].rows<SyncedNote>().size(), 1u);
    EXPECT_EQ(installs["a"].rows<SyncedNoteRevision>().size(), 2u) << "one revision per desk";
}

TEST_F(SyncScenarioTest, NotesMadeOnBothDesksCollapseToOneThatHoldsEveryRevision)
{
    // Each desk writes before it has seen the other's note, so each makes one.
    deskA->saveNote("Groceries\nmilk");
    clock.advance(kSecond);
    deskB->saveNote("Groceries\neggs");
    syncBoth();
    ASSERT_EQ(installs["a"].rows<SyncedNote>().size(), 2u);
    ASSERT_EQ(installs["b"].rows<SyncedNote>().size(), 2u);

    EXPECT_EQ(deduplicate("a").notes, 1);
    EXPECT_EQ(deduplicate("b").notes, 1);
    scheduler.advance(kExportDelay);
    syncBoth();
    EXPECT_TRUE(deduplicate("a").isEmpty()) << "nothing is left to collapse";

    for (const auto* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const auto notes = installs[name].rows<SyncedNote>();
        ASSERT_EQ(notes.size(), 1u) << "exactly one note, and not zero";
        EXPECT_EQ(notes[0]->uuid, ScratchNote::kID);
        std::vector<std::string> texts;
        for (const auto& revision : notes[0]->revisions())
            texts.push_back(revision->text);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"Groceries\neggs", "Groceries\nmilk"}));
        EXPECT_EQ(installs[name].rows<SyncedNoteRevision>().size(), 2u);
    }
    EXPECT_EQ(installs["a"].rows<SyncedNote>()[0]->recordName(), installs["b"].rows<SyncedNote>()[0]->recordName());
    // As the start-up task does after a run that removed rows.
    deskA->refresh();
    deskB->refresh();
    // The parts of a conflict go in by desk, Desk A's first.
    const std::string merged = "Groceries\nmilk" + kSeparator + "eggs";
    EXPECT_EQ(deskA->noteText(), merged);
    EXPECT_EQ(deskB->noteText(), merged);
}

TEST_F(SyncScenarioTest, AToDoImportedTwiceCollapsesToTheSameRowEverywhere)
{
    const Uuid legacy = Uuid::random();
    const Date created = clock.now() - std::chrono::hours(24);
    installs["a"].insert<SyncedTodo>(
        {std::make_shared<SyncedTodo>(legacy, "From the old file", false, false, created, std::nullopt, 0, "Desk A")});
    installs["b"].insert<SyncedTodo>(
        {std::make_shared<SyncedTodo>(legacy, "From the old file", false, false, created, std::nullopt, 0, "Desk B")});
    syncBoth();
    deduplicate("b");
    deduplicate("a");
    scheduler.advance(kExportDelay);
    syncBoth();
    ASSERT_EQ(installs["a"].rows<SyncedTodo>().size(), 1u);
    ASSERT_EQ(installs["b"].rows<SyncedTodo>().size(), 1u);
    EXPECT_EQ(installs["a"].rows<SyncedTodo>()[0]->recordName(), installs["b"].rows<SyncedTodo>()[0]->recordName());
}

// A third computer's file that nests 200,000 deep sits in the shared folder
// for good: the two desks skip it and still agree on everything else.
TEST_F(SyncScenarioTest, TheDesksConvergeWhileTheFolderHoldsAFileNestedTooDeep)
{
    const std::string third = "0C000000-0000-4000-8000-0000000000DE";
    std::filesystem::create_directories(containerFolder());
    std::ofstream(containerFolder() / (third + ".json"), std::ios::binary)
        << R"({"format": "vude-cloud-1", "install": ")" << third
        << R"(", "revision": 1, "records": [{"name": "deep", "type": "SyncedTodo", "modified": 1, "revision": 1, )"
        << R"("fields": {"title": )" << std::string(200'000, '[') << std::string(200'000, ']') << "}}]}";

    deskA->addTodo("Book the train");
    clock.advance(kSecond);
    deskB->addTodo("Water the plants");
    scheduler.advance(kExportDelay);
    syncBoth();
    ASSERT_EQ(deskA->todos().size(), 2u);
    ASSERT_EQ(deskB->todos().size(), 2u);

    const auto titled = [](const DidoDivuzerore& desk, const std::string& title) {
        for (const auto& todo : desk.todos())
            if (todo.title == title)
                return todo.id;
        ADD_FAILURE() << "no to-do " << title;
        return Uuid();
    };
    deskB->toggleTodo(titled(*deskB, "Book the train"));
    deskA->deleteTodo(titled(*deskA, "Water the plants"));
    scheduler.advance(kExportDelay);
    syncBoth();
    for (const auto* desk : {deskA.get(), deskB.get()}) {
        ASSERT_EQ(desk->todos().size(), 1u);
        EXPECT_EQ(desk->todos()[0].title, "Book the train");
        EXPECT_TRUE(desk->todos()[0].isDone);
    }
    EXPECT_TRUE(traced("a: cloud: skipped " + third + ".json"));
    EXPECT_TRUE(traced("b: cloud: skipped " + third + ".json"));
}

// Two desks type into the note at about the same time, round after round,
// with the mirror's passes and the start-up de-duplication falling anywhere
// between keystrokes (a different order for each seed). Whatever the order,
// no word a desk has shown ever goes from it, and in the end every word
// typed is on both desks exactly once and whole, and the desks agree.
class ConcurrentNoteTypingTest : public SyncScenarioTest, public ::testing::WithParamInterface<unsigned> {
protected:
    struct Typist {
        std::string name;
        DidoDivuzerore* desk = nullptr;
        std::string prefix;
        int round = 0;
        /// Keystrokes typed of the current word (0: none yet).
        std::size_t typed = 0;
        /// Every finished word this desk has shown.
        std::set<std::string> shown;
    };

    static std::string word(const Typist& typist, int round)
    {
        return typist.prefix + (round < 10 ? "0" : "") + std::to_string(round) + "q";
    }

    /// The words of `text` (runs of anything but blanks and line feeds),
    /// the separator's own words left out.
    static std::multiset<std::string> wordsOf(std::string text)
    {
        for (auto at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator))
            text.replace(at, kSeparator.size(), " ");
        std::multiset<std::string> words;
        std::istringstream stream(text);
        for (std::string each; stream >> each;)
            words.insert(each);
        return words;
    }

    /// The next keystroke of the typist's current word, into the text the
    /// desk shows: all but its last letter at the end, then that letter
    /// right after what was typed of it (where the cursor stayed).
    void keystroke(Typist& typist)
    {
        const std::string full = word(typist, typist.round);
        std::string text = typist.desk->noteText();
        if (typist.typed == 0) {
            text += (text.empty() ? "" : " ") + full.substr(0, full.size() - 1);
            typist.typed = full.size() - 1;
        } else {
            const std::string partial = full.substr(0, typist.typed);
            const auto at = text.rfind(partial);
            ASSERT_NE(at, std::string::npos) << "what " << typist.name << " typed of " << full << " is gone: " << text;
            text.insert(at + partial.size(), full.substr(typist.typed));
            typist.typed = full.size();
        }
        typist.desk->saveNote(text);
        if (typist.typed == full.size()) {
            typed.insert(full);
            ++typist.round;
            typist.typed = 0;
        }
    }

    void expectNothingShownGoes(Typist& typist)
    {
        const auto words = wordsOf(typist.desk->noteText());
        for (const auto& each : typist.shown)
            EXPECT_GE(words.count(each), 1u) << each << " on " << typist.name << ": " << typist.desk->noteText();
        for (const auto& each : words)
            if (each.ends_with('q'))
                typist.shown.insert(each);
    }

    std::multiset<std::string> typed;
};

TEST_P(ConcurrentNoteTypingTest, EveryWordTypedEndsUpOnceOnBothDesks)
{
    constexpr int kRounds = 10;
    std::mt19937 order(GetParam());
    Typist a{"a", deskA.get(), "A"};
    Typist b{"b", deskB.get(), "B"};
    bool dedupedA = false;
    bool dedupedB = false;
    while (a.round < kRounds || b.round < kRounds) {
        clock.advance(std::chrono::milliseconds(100 + order() % 400));
        switch (order() % 6) {
        case 0:
        case 1:
            if (a.round < kRounds)
                keystroke(a);
            break;
        case 2:
        case 3:
            if (b.round < kRounds)
                keystroke(b);
            break;
        case 4:
            installs["a"].sync();
            if (!dedupedA && a.round >= 2) {
                deduplicate("a");
                dedupedA = true;
            }
            break;
        default:
            installs["b"].sync();
            if (!dedupedB && b.round >= 2) {
                deduplicate("b");
                dedupedB = true;
            }
            break;
        }
        expectNothingShownGoes(a);
        expectNothingShownGoes(b);
        if (HasFailure())
            return;
    }
    syncBoth();
    deskA->refresh();
    deskB->refresh();

    const std::string shown = deskA->noteText();
    EXPECT_EQ(deskB->noteText(), shown) << "the desks agree";
    EXPECT_EQ(wordsOf(shown), typed) << "every word once, none cut apart: " << shown;
}

INSTANTIATE_TEST_SUITE_P(Orders, ConcurrentNoteTypingTest, ::testing::Range(1u, 41u));
// Orders in which both desks merged each other's text at one moment and a
// word one had moved behind its own was finished by the other.
INSTANTIATE_TEST_SUITE_P(MovedAndFinished, ConcurrentNoteTypingTest, ::testing::Values(175u, 252u, 273u, 371u, 811u));
