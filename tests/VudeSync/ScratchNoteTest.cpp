#include "StoreFixture.h"

#include "VudeSync/DidoDivuzerore.h"
#include "VudeSync/ScratchNote.h"

#include <QSignalSpy>

#include <random>
#include <set>
#include <sstream>

namespace {

constexpr Duration kSecond = std::chrono::seconds(1);
const std::string kSeparator(NoteMerge::separator);

} // namespace

/// Several devices sharing one store, each through its own repository, as the
/// mirror leaves them: every device's rows side by side.
class ScratchNoteTest : public StoreFixture {
protected:
    /// `formerName`: what the device wrote as before it was called `name`.
    DidoDivuzerore& device(const std::string& name, const std::string& formerName = {})
    {
        auto& repository = devices[name];
        if (!repository)
            repository = std::make_unique<DidoDivuzerore>(container->makeContext(), DeviceIdentity(name, formerName),
                                                          clock);
        return *repository;
    }

    /// Each save happens a second after the previous one.
    void write(const std::string& name, const std::string& text)
    {
        clock.advance(kSecond);
        device(name).saveNote(text);
    }

    /// Devices "a" and "b" running before either writes: each writes without
    /// having seen the other's text, as two computers that have not synced.
    void bothUpBeforeEitherWrites()
    {
        device("a");
        device("b");
    }

    std::vector<std::shared_ptr<SyncedNoteRevision>> storedRevisions()
    {
        auto revisions = container->makeContext()->fetchAll<SyncedNoteRevision>();
        EXPECT_TRUE(revisions.has_value());
        return revisions ? *revisions : std::vector<std::shared_ptr<SyncedNoteRevision>>{};
    }

    ManualClock clock{kReferenceDate + std::chrono::hours(1000)};
    std::map<std::string, std::unique_ptr<DidoDivuzerore>> devices;
};

TEST_F(ScratchNoteTest, HasTheFixedIdentity)
{
    EXPECT_EQ(DidoDivuzerore::scratchNoteID.toString(), "00000000-0000-0000-0000-00006E6F7465");
}

TEST_F(ScratchNoteTest, TheFirstSaveCreatesTheNoteWithOneRevisionOfThisDevice)
{
    auto& mine = device("a");
    EXPECT_EQ(mine.noteText(), "");
    EXPECT_FALSE(mine.noteHadConflict());

    write("a", "hello");

    EXPECT_EQ(mine.noteText(), "hello");
    auto notes = container->makeContext()->fetch<SyncedNote>(DidoDivuzerore::scratchNoteID);
    ASSERT_TRUE(notes.has_value());
    ASSERT_EQ(notes->size(), 1u);
    const auto& note = notes->front();
    EXPECT_EQ(note->title, "Notes");
    EXPECT_EQ(note->updatedAt, clock.now());
    ASSERT_EQ(note->revisions().size(), 1u);
    EXPECT_EQ(note->revisions()[0]->deviceID, "a");
    EXPECT_EQ(note->revisions()[0]->text, "hello");
    EXPECT_EQ(note->revisions()[0]->editedAt, clock.now());
}

TEST_F(ScratchNoteTest, WhatEachDeviceShows)
{
    const struct {
        const char* why;
        std::vector<std::pair<std::string, std::string>> writes; // device, text; in time order
        std::string shownOnA;
        bool conflictOnA;
    } cases[] = {
        {"only another device has written: its text, no conflict", {{"b", "from b"}}, "from b", false},
        {"only my own revision", {{"a", "mine"}}, "mine", false},
        {"my text begins the other's newer text", {{"a", "Buy milk"}, {"b", "Buy milk\nCall the bank"}},
         "Buy milk\nCall the bank", false},
        // The parts of a conflict go in by device, a's first, whatever they say.
        {"both changed the same line", {{"a", "list\nmilk"}, {"b", "list\nbread"}},
         "list\nmilk" + kSeparator + "bread", true},
        {"my revision is empty", {{"a", ""}, {"b", "theirs"}}, "theirs", false},
        {"three devices: only the newest other is merged", {{"b", "zzz old b"}, {"a", "mine"}, {"c", "mine, extended by c"}},
         "mine, extended by c", false},
        {"three devices: the older other is ignored even when it differs from both",
         {{"c", "something else"}, {"a", "mine"}, {"b", "mine and more"}}, "mine and more", false},
        {"the newest other conflicts", {{"a", "x\nmine"}, {"c", "x\nolder c"}, {"b", "x\nnewest b"}},
         "x\nmine" + kSeparator + "newest b", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        {
            auto wipe = container->makeContext();
            ASSERT_TRUE(wipe->removeAll<SyncedNote>().has_value());
            ASSERT_TRUE(wipe->save().has_value());
        }
        devices.clear();
        // Every device is up before any writes: none has seen another's text.
        for (const auto& [name, text] : row.writes)
            device(name);
        for (const auto& [name, text] : row.writes)
            write(name, text);
        const auto revisionsBefore = storedRevisions().size();

        device("a").refresh();

        EXPECT_EQ(device("a").noteText(), row.shownOnA);
        EXPECT_EQ(device("a").noteHadConflict(), row.conflictOnA);
        EXPECT_EQ(storedRevisions().size(), revisionsBefore); // showing stores nothing
    }
}

TEST_F(ScratchNoteTest, TwoDevicesSeeTheSameConflictAndNeitherOverwritesTheOther)
{
    bothUpBeforeEitherWrites();
    write("a", "plan\nbeach");
    write("b", "plan\nmountains");
    device("a").refresh();
    device("b").refresh();

    EXPECT_EQ(device("a").noteText(), device("b").noteText());
    EXPECT_TRUE(device("a").noteHadConflict());
    EXPECT_TRUE(device("b").noteHadConflict());
    const auto revisions = storedRevisions();
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0]->text, "plan\nbeach");
    EXPECT_EQ(revisions[1]->text, "plan\nmountains");

    // Settling the conflict on one device makes it the newest text for both.
    write("a", "plan\nmountains, then beach");
    device("b").refresh();
    EXPECT_EQ(device("b").noteText(), "plan\nmountains, then beach");
    EXPECT_FALSE(device("b").noteHadConflict());
}

// Both devices change one word differently after agreeing on the text: the
// conflict shows once on both, typing on either side after it never repeats
// it, and settling it on one device clears it on both.
TEST_F(ScratchNoteTest, ATrueConflictShowsItsSeparatorOnceUntilSettled)
{
    const auto separators = [](const std::string& text) {
        std::size_t count = 0;
        for (auto at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator, at + 1))
            ++count;
        return count;
    };
    bothUpBeforeEitherWrites();
    write("a", "shopping\nbread\n");
    device("b").refresh();
    write("b", "shopping\nbread\nmilk\n");
    device("a").refresh();
    ASSERT_EQ(device("a").noteText(), "shopping\nbread\nmilk\n");
    ASSERT_FALSE(device("a").noteHadConflict());

    write("a", "shopping\nbread\ncream\n");
    write("b", "shopping\nbread\nyogurt\n");
    device("a").refresh();
    device("b").refresh();
    const std::string conflict = "shopping\nbread\ncream" + kSeparator + "yogurt\n";
    EXPECT_EQ(device("a").noteText(), conflict);
    EXPECT_EQ(device("b").noteText(), conflict);
    EXPECT_TRUE(device("a").noteHadConflict());
    EXPECT_TRUE(device("b").noteHadConflict());

    // Each types on into the conflict it shows, a at the end, b at the start,
    // neither having seen the other's typing.
    write("a", conflict + "eggs\n");
    write("b", "Monday\n" + conflict);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        device(name).refresh();
        EXPECT_EQ(device(name).noteText(), "Monday\n" + conflict + "eggs\n");
        EXPECT_TRUE(device(name).noteHadConflict());
    }
    write("a", device("a").noteText() + "tea\n");
    device("b").refresh();
    EXPECT_EQ(separators(device("b").noteText()), 1u) << device("b").noteText();

    write("b", "Monday\nshopping\nbread\nyogurt\neggs\ntea\n");
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        device(name).refresh();
        EXPECT_EQ(device(name).noteText(), "Monday\nshopping\nbread\nyogurt\neggs\ntea\n");
        EXPECT_FALSE(device(name).noteHadConflict());
    }
}

// An edit begun in the shown note and saved after another device's newer
// text was shown (the editor keeps what is being typed) took in only what
// it was typed into: the other's newer words stay, on both devices, and
// the device that saved shows them with its own at once.
TEST_F(ScratchNoteTest, AnEditSavedAfterANewerTextArrivedKeepsThatText)
{
    bothUpBeforeEitherWrites();
    write("a", "milk\n");
    device("b").refresh();
    write("b", "milk\nbread\n");
    device("a").refresh();
    const std::string typedInto = device("a").noteText();
    ASSERT_EQ(typedInto, "milk\nbread\n");

    write("b", "milk\nbread\neggs\n");
    device("a").refresh();
    ASSERT_EQ(device("a").noteText(), "milk\nbread\neggs\n");
    clock.advance(kSecond);
    device("a").saveNote("milk\nbread\ntea\n", typedInto);

    const std::string both = "milk\nbread\ntea" + kSeparator + "eggs\n";
    EXPECT_EQ(device("a").noteText(), both);
    device("b").refresh();
    EXPECT_EQ(device("b").noteText(), both);

    // Typed into the newest shown: that one is taken in, nothing repeats.
    write("a", both + "jam\n");
    device("b").refresh();
    EXPECT_EQ(device("b").noteText(), both + "jam\n");
}

TEST_F(ScratchNoteTest, SavingLeavesTheConflictFlagToTheNextRefresh)
{
    bothUpBeforeEitherWrites();
    write("a", "x\nmine");
    write("b", "x\ntheirs");
    device("a").refresh();
    ASSERT_TRUE(device("a").noteHadConflict());

    write("a", "x\ntheirs, and mine");
    EXPECT_EQ(device("a").noteText(), "x\ntheirs, and mine");
    EXPECT_TRUE(device("a").noteHadConflict());
    device("a").refresh();
    EXPECT_FALSE(device("a").noteHadConflict());
}

TEST_F(ScratchNoteTest, SavingTheSameTextAgainStillMovesItsTime)
{
    write("a", "same");
    write("a", "same");
    const auto revisions = storedRevisions();
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0]->editedAt, clock.now());
}

TEST_F(ScratchNoteTest, ANoteWithoutRevisionsShowsNothingAndKeepsTheConflictFlag)
{
    bothUpBeforeEitherWrites();
    write("a", "x\nmine");
    write("b", "x\ntheirs");
    device("a").refresh();
    ASSERT_TRUE(device("a").noteHadConflict());
    {
        auto context = container->makeContext();
        ASSERT_TRUE(context->removeAll<SyncedNoteRevision>().has_value());
        ASSERT_TRUE(context->save().has_value());
    }
    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "");
    EXPECT_TRUE(device("a").noteHadConflict());
}

TEST_F(ScratchNoteTest, SaveUpdatesTheFirstRevisionOfThisDeviceAndShowsTheNewest)
{
    // Two revisions of this device (two installs that once shared a name):
    // the first in stored order is written, the newest is shown.
    auto context = container->makeContext();
    auto note = std::make_shared<SyncedNote>(DidoDivuzerore::scratchNoteID, "Notes", clock.now());
    context->insert(note);
    note->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "first", clock.now(), "a"));
    note->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "second", clock.now() + 10 * kSecond, "a"));
    ASSERT_TRUE(context->save().has_value());

    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "second");
    write("a", "rewritten"); // one second later: still older than "second"
    EXPECT_EQ(device("a").noteText(), "rewritten");
    const auto revisions = storedRevisions();
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0]->text, "rewritten");
    EXPECT_EQ(revisions[1]->text, "second");
    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "second");
}

// A device's name may reach the store precomposed or decomposed (é as one
// code point, or e and a combining accent); either way it is one device.
TEST_F(ScratchNoteTest, ADeviceNameIsTheSameDeviceInEitherUnicodeForm)
{
    const std::string precomposed = "Zo\xC3\xAB's laptop";
    const std::string decomposed = "Zoe\xCC\x88's laptop";

    // Revisions already stored under both spellings are both this device's:
    // the newest is shown, with no conflict against itself.
    {
        auto context = container->makeContext();
        auto note = std::make_shared<SyncedNote>(DidoDivuzerore::scratchNoteID, "Notes", clock.now());
        context->insert(note);
        note->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "list\nmilk", clock.now(), decomposed));
        note->addRevision(
            std::make_shared<SyncedNoteRevision>(Uuid::random(), "list\nbread", clock.now() + kSecond, precomposed));
        ASSERT_TRUE(context->save().has_value());
    }
    device(precomposed).refresh();
    EXPECT_EQ(device(precomposed).noteText(), "list\nbread");
    EXPECT_FALSE(device(precomposed).noteHadConflict());

    // Saving under one spelling updates the revision stored under the other.
    {
        auto wipe = container->makeContext();
        ASSERT_TRUE(wipe->removeAll<SyncedNote>().has_value());
        ASSERT_TRUE(wipe->save().has_value());
    }
    devices.clear();
    write(decomposed, "list\nmilk");
    write(precomposed, "list\nbread");
    EXPECT_EQ(storedRevisions().size(), 1u);
    device(precomposed).refresh();
    EXPECT_EQ(device(precomposed).noteText(), "list\nbread");
    EXPECT_FALSE(device(precomposed).noteHadConflict());
}

TEST_F(ScratchNoteTest, OfTwoOtherRevisionsAtOneTimeTheFirstInOrderWins)
{
    auto context = container->makeContext();
    auto note = std::make_shared<SyncedNote>(DidoDivuzerore::scratchNoteID, "Notes", clock.now());
    context->insert(note);
    note->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "from b", clock.now(), "b"));
    note->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "from c", clock.now(), "c"));
    ASSERT_TRUE(context->save().has_value());

    EXPECT_EQ(device("a").noteText(), "from b");
}

TEST_F(ScratchNoteTest, ASecondNoteRowWithTheFixedIdentityIsReadAsTheSameNote)
{
    // Two devices created the note before they synced: both rows are read,
    // so neither device's text is hidden until the de-duplicator joins them;
    // the first row fetched is written.
    write("a", "on a");
    auto context = container->makeContext();
    auto other = std::make_shared<SyncedNote>(DidoDivuzerore::scratchNoteID, "Notes", clock.now());
    context->insert(other);
    other->addRevision(std::make_shared<SyncedNoteRevision>(Uuid::random(), "on b", clock.now(), "b"));
    ASSERT_TRUE(context->save().has_value());

    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "on a" + kSeparator + "b");
    write("a", "on a, again");
    EXPECT_EQ(countOnStore(storeURL(), "SyncedNote"), 2);
    EXPECT_EQ(countOnStore(storeURL(), "SyncedNoteRevision"), 2);
}

TEST_F(ScratchNoteTest, ARevisionWhoseNoteIsGoneStillShows)
{
    write("a", "mine\n");
    // As the mirror leaves a revision that arrived for a note deleted here.
    executeOnStore(storeURL(), "INSERT INTO \"SyncedNoteRevision\" (Z_RECORDNAME, uuid, text, editedAt, deviceID) "
                               "VALUES ('orphan', X'00112233445566778899AABBCCDDEEFF', 'mine\nand theirs', "
                               + std::to_string((clock.now() - kReferenceDate).count() + 1) + ", 'b')");
    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "mine\nand theirs");
}

// Each save records the other device's text the shown note took in; the next
// merge of the two starts from it, so a change made on one side only is
// taken whole, and a change on each side is joined without a conflict.
TEST_F(ScratchNoteTest, EachSaveRecordsTheTextItTookInAndMergesStartFromIt)
{
    write("b", "milk\nbread\n");
    device("a").refresh();
    write("a", "milk\nbread\neggs\n");
    auto revisions = storedRevisions();
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(ScratchNote::decodeAncestry(revisions[1]->ancestry),
              (ScratchNote::Ancestry{{"b", "milk\nbread\n"}}));
    EXPECT_EQ(revisions[0]->ancestry, std::nullopt) << "b took in no other text";

    // b changed the first line without having seen a's: both changes stand.
    write("b", "MILK\nbread\n");
    device("b").refresh();
    EXPECT_EQ(device("b").noteText(), "MILK\nbread\neggs\n");
    EXPECT_FALSE(device("b").noteHadConflict());
    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "MILK\nbread\neggs\n");

    // b types on: a takes b's text whole, whatever b removed.
    write("b", "MILK\neggs\n");
    device("a").refresh();
    EXPECT_EQ(device("a").noteText(), "MILK\neggs\n");
    EXPECT_FALSE(device("a").noteHadConflict());
}

TEST_F(ScratchNoteTest, WhatEachDeviceShowsFromTheTextBothAgreedOn)
{
    using ScratchNote::Ancestry;
    const std::string conflictOfRoundOne = "x a1" + kSeparator + "b1";
    const struct {
        const char* why;
        std::string mine; // device "a", written first
        Ancestry myAncestry;
        std::string theirs; // device "b", a second later
        Ancestry theirAncestry;
        std::string shownOnA;
        bool conflict;
    } cases[] = {
        {"theirs grew from my text: taken whole", "a\nb", {}, "a\nX", {{"a", "a\nb"}}, "a\nX", false},
        {"mine grew from theirs: kept whole", "a\nX", {{"b", "a\nb"}}, "a\nb", {}, "a\nX", false},
        {"a text another device recorded is no base here", "a\nb", {}, "a\nX", {{"c", "a\nb"}},
         "a\nb" + kSeparator + "X", true},
        {"both changed since the base: both changes", "MILK\nbread\n", {}, "milk\nbread\neggs\n",
         {{"a", "milk\nbread\n"}}, "MILK\nbread\neggs\n", false},
        {"both changed the same word since the base", "buy milk", {}, "buy eggs", {{"a", "buy bread"}},
         "buy milk" + kSeparator + "eggs", true},
        {"they took in my text after I took in theirs: mine is where we agree", "one two mine",
         {{"b", "one"}}, "one two theirs", {{"a", "one two"}, {"b", "one"}}, "one two mine" + kSeparator + "theirs",
         true},
        {"I took in their text after they took in mine: theirs is where we agree", "one two mine",
         {{"b", "one two"}, {"a", "one"}}, "one two theirs", {{"a", "one"}}, "one two mine" + kSeparator + "theirs",
         true},
        // Each typed a word, then took in the other's word and typed one
        // more before seeing the other's join: the two joins are one text,
        // and only the last words differ.
        {"each took in the other's earlier text: words typed since are met once", conflictOfRoundOne + " a2",
         {{"b", "x b1"}, {"a", "x"}}, conflictOfRoundOne + " b2", {{"a", "x a1"}, {"b", "x"}},
         conflictOfRoundOne + " a2" + kSeparator + "b2", true},
        {"the same with the words apart: no conflict at all", "top a1 a2\nx\nend b1",
         {{"b", "top\nx\nend b1"}, {"a", "top\nx\nend"}}, "top a1\nx\nend b1 b2",
         {{"a", "top a1\nx\nend"}, {"b", "top\nx\nend"}}, "top a1 a2\nx\nend b1 b2", false},
        {"an ancestry that cannot be read is none", "a\nb", {}, "a\nX", {}, "a\nb" + kSeparator + "X", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        auto context = container->makeContext();
        ASSERT_TRUE(context->removeAll<SyncedNote>().has_value());
        auto note = std::make_shared<SyncedNote>(DidoDivuzerore::scratchNoteID, "Notes", clock.now());
        context->insert(note);
        int second = 0;
        for (const auto& [device, text, ancestry] :
             {std::tuple("a", row.mine, row.myAncestry), std::tuple("b", row.theirs, row.theirAncestry)}) {
            auto stored = std::make_shared<SyncedNoteRevision>(Uuid::random(), text,
                                                               clock.now() + (++second) * kSecond, device);
            if (!ancestry.empty())
                stored->ancestry = ScratchNote::encodeAncestry(ancestry);
            note->addRevision(stored);
        }
        if (row.why == std::string("an ancestry that cannot be read is none"))
            note->revisions().back()->ancestry = R"([{"deviceID":"a","text":7}])";
        ASSERT_TRUE(context->save().has_value());
        device("a").refresh();
        EXPECT_EQ(device("a").noteText(), row.shownOnA);
        EXPECT_EQ(device("a").noteHadConflict(), row.conflict);
        device("b").refresh();
        EXPECT_EQ(device("b").noteText(), row.shownOnA) << "both devices show the same text";
    }
}

// What a save records is cut: so deep, and no more of a large note's earlier
// texts than a fixed amount; the newest text is always kept whole.
TEST(ScratchNoteAncestryTest, IsStoredCutAndReadBackWhatever)
{
    using ScratchNote::Ancestry;
    Ancestry deep;
    for (std::size_t i = 0; i < ScratchNote::kAncestryDepth + 3; ++i)
        deep.push_back({i % 2 ? "a" : "b", "text " + std::to_string(i)});
    auto read = ScratchNote::decodeAncestry(ScratchNote::encodeAncestry(deep));
    ASSERT_EQ(read.size(), ScratchNote::kAncestryDepth);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), deep.begin()));

    const std::string large(ScratchNote::kAncestryEarlierBytes, 'w');
    read = ScratchNote::decodeAncestry(ScratchNote::encodeAncestry({{"b", large}, {"a", large}, {"b", "small"}}));
    EXPECT_EQ(read, (Ancestry{{"b", large}, {"a", large}})) << "the first past the limit and all after it go";
    read = ScratchNote::decodeAncestry(ScratchNote::encodeAncestry({{"b", large + large}, {"a", large + "x"}}));
    EXPECT_EQ(read, (Ancestry{{"b", large + large}}));

    for (const char* stored : {"", "{}", "[1]", R"([{"deviceID":"b"}])", "[{\"deviceID\":\"b\",\"text\":\"t\"}"}) {
        SCOPED_TRACE(stored);
        EXPECT_TRUE(ScratchNote::decodeAncestry(std::string(stored)).empty());
    }
    EXPECT_EQ(ScratchNote::decodeAncestry(std::string(R"([{"deviceID":"b","text":"t"},7,{"deviceID":"a","text":"u"}])")),
              (Ancestry{{"b", "t"}}))
        << "what follows an entry that cannot be read is dropped";
    EXPECT_TRUE(ScratchNote::decodeAncestry(std::nullopt).empty());
}

// Two devices type into the note at about the same time, each seeing only
// what the other last published, in many orders (seeded, the same on every
// run): words at the end and at the start, each finished a keystroke later
// where it was begun. Every word typed ends up exactly once and whole, no
// word either revision holds is ever missing from what a device shows, and
// once each has seen the other's newest the two show the same text.
class ScratchNoteTypingTest : public ::testing::Test {
protected:
    struct Revision {
        std::string text;
        Date editedAt = kDistantPast;
        std::optional<std::string> ancestry;
    };

    struct Device {
        std::string id;
        std::string prefix;
        std::optional<Revision> mine;
        /// The other's revision as last published to this device.
        std::optional<Revision> seen;
        std::string shown;
        std::optional<ScratchNote::Ancestry> took;
        int round = 0;
        std::size_t typed = 0;
    };

    /// The words of `text` (runs of anything but blanks and line feeds),
    /// the separator's own words left out.
    static std::multiset<std::string> wordsOf(const std::string& text)
    {
        std::multiset<std::string> words;
        std::string rest = text;
        for (auto at = rest.find(NoteMerge::separator); at != std::string::npos; at = rest.find(NoteMerge::separator))
            rest.replace(at, NoteMerge::separator.size(), " ");
        std::istringstream stream(rest);
        for (std::string word; stream >> word;)
            words.insert(word);
        return words;
    }

    /// Every finished word the two revisions a device merged hold is shown.
    void expectNothingSavedIsLost(const Device& device)
    {
        const auto shown = wordsOf(device.shown);
        for (const auto* revision : {&device.mine, &device.seen}) {
            if (!*revision)
                continue;
            for (const auto& word : wordsOf((*revision)->text))
                if (word.ends_with('q'))
                    EXPECT_EQ(shown.count(word), 1u) << word << " lost or repeated on " << device.id << ": "
                                                     << device.shown;
        }
    }

    /// The note step, over this device's revision and the other's it has seen.
    void refresh(Device& device, const Device& other)
    {
        std::vector<std::shared_ptr<SyncedNoteRevision>> rows;
        for (const auto& [revision, id] : {std::pair(device.mine, device.id), std::pair(device.seen, other.id)}) {
            if (!revision)
                continue;
            rows.push_back(std::make_shared<SyncedNoteRevision>(Uuid::random(), revision->text, revision->editedAt, id));
            rows.back()->ancestry = revision->ancestry;
        }
        std::vector<const SyncedNoteRevision*> revisions;
        for (const auto& row : rows)
            revisions.push_back(row.get());
        auto resolution = ScratchNote::resolve(revisions, device.id, merger);
        device.shown = resolution.text;
        if (resolution.took)
            device.took = resolution.took;
        expectNothingSavedIsLost(device);
    }

    /// The next keystroke of the device's current word into what it shows:
    /// all of a new word but its last letter at the end or (one time in four)
    /// the start, or that letter right after what was typed of it.
    void keystroke(Device& device, std::mt19937& order)
    {
        const std::string word = device.prefix + (device.round < 10 ? "0" : "") + std::to_string(device.round) + "q";
        std::string text = device.shown;
        if (device.typed == 0) {
            const std::string begun = word.substr(0, word.size() - 1);
            if (text.empty())
                text = begun;
            else
                text = order() % 4 == 0 ? begun + " " + text : text + " " + begun;
            device.typed = begun.size();
        } else {
            const std::string begun = word.substr(0, device.typed);
            const auto at = text.rfind(begun);
            ASSERT_NE(at, std::string::npos) << "what " << device.id << " began of " << word << " is gone: " << text;
            text.insert(at + begun.size(), word.substr(device.typed));
            typed.insert(word);
            ++device.round;
            device.typed = 0;
        }
        now += std::chrono::milliseconds(100 + order() % 400);
        device.mine = Revision{text, now, device.took ? std::optional(ScratchNote::encodeAncestry(*device.took))
                                                      : device.mine ? device.mine->ancestry : std::nullopt};
        device.shown = text;
    }

    void publish(const Device& from, Device& to)
    {
        if (!from.mine)
            return;
        to.seen = from.mine;
        refresh(to, from);
    }

    NoteMerge merger;
    Date now = kReferenceDate;
    std::multiset<std::string> typed;
};

TEST_F(ScratchNoteTypingTest, EveryWordTypedEndsUpOnceOnBothDevicesWhateverTheOrder)
{
    constexpr int kRounds = 10;
    constexpr unsigned kOrders = 500;
    // Device "a" types words that sort before b's, then after: the order of
    // two parts of a conflict must not depend on what was typed.
    for (const char* aPrefix : {"A", "Z"}) {
        for (unsigned seed = 1; seed <= kOrders; ++seed) {
            SCOPED_TRACE("a types " + std::string(aPrefix) + "…, order " + std::to_string(seed));
            std::mt19937 order(seed);
            typed.clear();
            Device a{"a", aPrefix};
            Device b{"b", "B"};
            while (a.round < kRounds || b.round < kRounds) {
                switch (order() % 6) {
                case 0:
                case 1:
                    if (a.round < kRounds)
                        keystroke(a, order);
                    break;
                case 2:
                case 3:
                    if (b.round < kRounds)
                        keystroke(b, order);
                    break;
                case 4:
                    publish(b, a);
                    break;
                default:
                    publish(a, b);
                    break;
                }
                if (HasFailure())
                    return;
            }
            publish(a, b);
            publish(b, a);

            ASSERT_EQ(a.shown, b.shown);
            ASSERT_EQ(wordsOf(a.shown), typed) << "every word once, none cut apart: " << a.shown;
        }
    }
}

TEST_F(ScratchNoteTest, AFailedNoteSaveIsKeptForTheNextReload)
{
    auto& mine = device("a");
    {
        StoreWriteLock lock(storeURL());
        write("a", "typed while locked");
        mine.reloadFromStore();
        EXPECT_EQ(mine.noteText(), "typed while locked");
    }
    mine.reloadFromStore();
    const auto revisions = storedRevisions();
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0]->text, "typed while locked");
}

TEST_F(ScratchNoteTest, RevisionsWrittenUnderTheFormerIdentifierAreStillThisDevicesOwn)
{
    // Before each install had its own identifier, this one wrote as the
    // computer; "b" wrote at the same time without having seen it.
    device("b");
    device("computer");
    write("b", "milk");
    write("computer", "plan");

    auto& install = device("computer (install)", "computer");
    EXPECT_NE(install.noteText().find("plan"), std::string::npos) << install.noteText();
    EXPECT_NE(install.noteText().find("milk"), std::string::npos) << install.noteText();

    const auto shown = install.noteText();
    write("computer (install)", shown + "\nbread");
    install.refresh();
    EXPECT_EQ(install.noteText(), shown + "\nbread");
    std::map<std::string, std::string> byDevice;
    for (const auto& revision : storedRevisions())
        byDevice[revision->deviceID] = revision->text;
    EXPECT_EQ(byDevice["computer"], "plan") << "the former revision is left as it was";
    EXPECT_EQ(byDevice["computer (install)"], shown + "\nbread");

    device("b").refresh();
    EXPECT_EQ(device("b").noteText(), shown + "\nbread");
}
