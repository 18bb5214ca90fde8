#include "VudeSync/NoteMerge.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

const std::string kSeparator(NoteMerge::separator);

struct MergeCase {
    const char* why;
    std::optional<std::string> base;
    std::string local;
    std::string remote;
    std::string expected;
};

std::string conflict(const std::string& prefix, const std::string& first, const std::string& second)
{
    return prefix + first + kSeparator + second;
}

} // namespace

TEST(NoteMergeTest, SeparatorIsTwentySevenCharacters)
{
    EXPECT_EQ(NoteMerge::separator, "\n\n--- conflicted copy ---\n\n");
    EXPECT_EQ(NoteMerge::separator.size(), 27u);
}

TEST(NoteMergeTest, MergesByTheFirstRuleThatApplies)
{
    const std::string decomposed = "Cafe\u0301 au lait"; // e + combining acute
    const std::string precomposed = "Caf\u00E9 au lait";
    const MergeCase cases[] = {
        {"equal texts", std::nullopt, "same", "same", "same"},
        {"equal texts with a base", std::string("old"), "same", "same", "same"},
        {"empty local takes remote, separator and all", std::nullopt, "", "a" + kSeparator + "b", "a" + kSeparator + "b"},
        {"empty remote takes local", std::nullopt, "mine", "", "mine"},
        {"remote extends local", std::nullopt, "Buy milk", "Buy milk\nCall the bank", "Buy milk\nCall the bank"},
        {"local extends remote", std::nullopt, "Buy milk\nCall the bank", "Buy milk", "Buy milk\nCall the bank"},
        {"base shows only remote changed", std::string("A"), "A", "B", "B"},
        {"base shows only local changed", std::string("A"), "B", "A", "B"},
        {"base equal to neither still conflicts", std::string("C"), "A", "B", conflict("", "A", "B")},
        {"no base: both kept", std::nullopt, "A", "B", conflict("", "A", "B")},
        {"remainders ordered by text, not side", std::nullopt, "x\nzeta", "x\nalpha", conflict("x\n", "alpha", "zeta")},
        {"prefix without a line feed is kept whole", std::nullopt, "abc", "abd", conflict("ab", "c", "d")},
        {"prefix cut after its last line feed", std::nullopt, "one\ntwo\nthree", "one\ntwo\nfour",
         conflict("one\ntwo\n", "four", "three")},
        {"cut drops the partial line", std::nullopt, "ab\ncd", "ab\nce", conflict("ab\n", "cd", "ce")},
        {"CR LF is one character and no line boundary", std::nullopt, "one\r\ntwo", "one\r\nthree",
         conflict("one\r\nt", "hree", "wo")},
        {"a lone line feed before CR LF lines still cuts", std::nullopt, "a\nb\r\nc", "a\nb\r\nd",
         conflict("a\n", "b\r\nc", "b\r\nd")},
        {"canonically equal texts are equal", std::nullopt, decomposed, precomposed, decomposed},
        {"canonically equal beginning extends", std::nullopt, decomposed, precomposed + "!", precomposed + "!"},
        {"a base letter does not begin its accented form", std::nullopt, "Cafe", decomposed,
         conflict("Caf", "e", "e\u0301 au lait")},
        {"part of a character does not begin it, nor join the prefix", std::nullopt, "x\U0001F44D\U0001F3FD",
         "x\U0001F44D", conflict("x", "\U0001F44D", "\U0001F44D\U0001F3FD")},
        {"ordered by code point, not by byte sign", std::nullopt, "n\n\u00E9t\u00E9", "n\nzoo",
         conflict("n\n", "zoo", "\u00E9t\u00E9")},
        {"ordered by code point: astral after BMP", std::nullopt, "\U0001F600", "\uFF21",
         conflict("", "\uFF21", "\U0001F600")},
    };
    const NoteMerge merger;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(merger.merge(row.base, row.local, row.remote), row.expected);
    }
}

// With the last text both sides agreed on, what only one side changed is
// taken whole, a stretch both changed alike is taken once, and only a
// stretch both changed differently is kept from both around the separator.
// A word is never cut, and what both sides hold is never written twice.
TEST(NoteMergeTest, ThreeWayMergesTakeEachSidesChangeAndKeepOnlyTrueConflictsTwice)
{
    const std::string merged = "x a1" + kSeparator + "b1";
    const MergeCase cases[] = {
        {"each side changed its own line", std::string("a\nb\nc\n"), "a\nB\nc\n", "a\nb\nC\n", "a\nB\nC\n"},
        {"one side changed the start, the other added an end", std::string("a\nb\nc\n"), "A\nb\nc\n",
         "a\nb\nc\nd\n", "A\nb\nc\nd\n"},
        {"a deletion on one side is taken", std::string("one two three"), "one three", "one two three four",
         "one three four"},
        {"both deleted the same word", std::string("keep drop keep"), "keep keep", "keep keep, more", "keep keep, more"},
        {"both added the same word at one place", std::string("list:"), "list: milk x", "list: milk y",
         "list: milk x" + kSeparator + "y"},
        {"both added a word at the end: a conflict of the two words alone", std::string("x"), "x a1", "x b1",
         "x a1" + kSeparator + "b1"},
        {"words are never cut: two words sharing a beginning", std::string("go"), "go abc", "go abd",
         "go abc" + kSeparator + "abd"},
        {"words typed after a conflict both saw are met once", std::string("x a1"), merged + " a2", merged + " b2",
         merged + " a2" + kSeparator + "b2"},
        {"the same from the other side's earlier text", std::string("x b1"), merged + " a2", merged + " b2",
         merged + " a2" + kSeparator + "b2"},
        {"one side changed a word, the other the same word differently", std::string("buy bread today"),
         "buy milk today", "buy eggs today", "buy eggs" + kSeparator + "milk today"},
        {"words both sides hold split a conflict", std::string("head\nshared line\ntail"),
         "head\nmine\nshared line\nmore mine\ntail", "head\ntheirs\nshared line\nmore theirs\ntail",
         "head\nmine" + kSeparator + "theirs\nshared line\nmore mine" + kSeparator + "theirs\ntail"},
        {"a part only one side has is taken, around a word both added", std::string("x"), "x the cat sat",
         "x a dog ran to the park", "x a dog ran to the cat sat" + kSeparator + "park"},
        {"a word one side kept and the other finished, with more typed after it on each side", std::string("x A0"),
         "x A0q A1q", "x A0 B0q", "x A0q A1q B0q"},
        {"text one side took in is met once though both typed after it", std::string("P A06q A08"),
         "P A06q A08q A09q B03q", "P A06q A08 B03q B04", "P A06q A08q A09q B03q B04"},
        {"a word one side finished while the other wrote around it is taken finished, once",
         std::string("w B07"), "w A07q B07 A09q", "w B07q B08q", "w A07q A09q" + kSeparator + "B07q B08q"},
        {"a conflict settled on one side stays settled, with what the other typed since",
         "a" + kSeparator + "b", "a" + kSeparator + "b c", "a b", "a b c"},
        {"the blanks after a word are no reason to match: two words never run together", std::string("x y"),
         "x  y z", "x\ty w", "x\ty w" + kSeparator + "z"},
        {"canonically equal words are one word", std::string("Cafe\u0301"), "Cafe\u0301 mine",
         "Caf\u00E9 theirs", "Cafe\u0301 mine" + kSeparator + "theirs"},
    };
    const NoteMerge merger;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(merger.merge(row.base, row.local, row.remote), row.expected);
        EXPECT_EQ(merger.merge(row.base, row.remote, row.local), row.expected) << "either device builds it";
    }
}

// Two people typing at once: each merge places the other's new words after
// its own, so a text both grew from can hold a word in one place that one
// side has since moved behind its own words, and the other side finished
// or wrote after where it was. The finished word stands once, where the
// mover put it, and no word is joined to its neighbour.
TEST(NoteMergeTest, AWordOneSideMovedAndTheOtherFinishedIsMetOnce)
{
    const MergeCase cases[] = {
        {"a word one side kept is given up where the other finished it before words both hold",
         std::string("p B09"), "p A05 A06 B09 A09", "p B09q A05 A06", "p B09q A05 A06 A09"},
        {"finished where the mover's words were as many as the moved ones", std::string("x B08q B09 A04q A05q"),
         "x A04q A05q A06q" + kSeparator + "B08q B09 A07", "x B08q B09q A04q A05q",
         "x A04q A05q A06q" + kSeparator + "B08q B09q A07"},
        {"finished and written after where more of the mover's words were",
         std::string("x B04q B05 A04q A05q A06q A07q A08"),
         "x A04q A05q A06q A07q A08q A09q" + kSeparator + "B04q B05",
         "x B04q B05q A04q A05q A06q A07q A08 B06q B07",
         "x A04q A05q A06q A07q A08q A09q" + kSeparator + "B04q B05q B06q B07"},
        {"a word finished before a separator the other took out stays apart from the next",
         "w A06q A07q" + kSeparator + "B02q B03q A08" + kSeparator + "B04q B05q",
         "w A06q A07q" + kSeparator + "B02q B03q A08q" + kSeparator + "B04q B05q A09q",
         "w B02q B03q B04q B05q A06q A07q" + kSeparator + "A08 B06q B07q B08q",
         "w B02q B03q B04q B05q A06q A07q" + kSeparator + "A08q A09q" + kSeparator + "B06q B07q B08q"},
    };
    const auto words = [](std::string text) {
        for (auto at = text.find(kSeparator); at != std::string::npos; at = text.find(kSeparator))
            text.replace(at, kSeparator.size(), " ");
        std::multiset<std::string> each;
        std::istringstream stream(text);
        for (std::string word; stream >> word;)
            each.insert(word);
        return each;
    };
    const NoteMerge merger;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(merger.merge(row.base, row.local, row.remote), row.expected);
        EXPECT_EQ(merger.merge(row.base, row.remote, row.local), row.expected) << "either device builds it";
        // With the parts in a fixed order the block may stand elsewhere, but
        // holds the same words.
        for (const auto order : {NoteMerge::Order::localFirst, NoteMerge::Order::remoteFirst}) {
            EXPECT_EQ(words(merger.merge(row.base, row.local, row.remote, order)), words(row.expected));
            EXPECT_EQ(words(merger.merge(row.base, row.remote, row.local, order)), words(row.expected));
        }
    }
}

TEST(NoteMergeTest, ThreeWayMergesOfLargeNotesStayWholeAndBounded)
{
    std::string base;
    for (int i = 0; i < 50'000; ++i)
        base += "w" + std::to_string(i) + (i % 12 == 11 ? "\n" : " ");
    const NoteMerge merger;
    EXPECT_EQ(merger.merge(base, "start " + base, base + "end"), "start " + base + "end");

    // Each side wrote more than is diffed word by word (the lines are
    // diffed then): still every word of both, once.
    std::string mine;
    std::string theirs;
    for (int i = 0; i < 3'000; ++i) {
        mine += "m" + std::to_string(i) + " ";
        theirs += "t" + std::to_string(i) + " ";
    }
    const auto merged = merger.merge(base, base + mine, theirs + "\n" + base);
    EXPECT_EQ(merged, theirs + "\n" + base + mine);
}

TEST(NoteMergeTest, TwoDevicesMergingEachOthersTextBuildTheSameResult)
{
    const NoteMerge merger;
    const std::string mine = "list\nmilk\neggs";
    const std::string theirs = "list\nbread";
    EXPECT_EQ(merger.merge(std::nullopt, mine, theirs), merger.merge(std::nullopt, theirs, mine));
}

TEST(NoteMergeTest, CommonPrefixIsWalkedInCanonicallyEqualCharacters)
{
    // The shared beginning is spelled differently on each side; the result
    // keeps the local spelling and cuts the remote text after the same
    // number of characters.
    const NoteMerge merger;
    const std::string local = "Cafe\u0301\nmine";
    const std::string remote = "Caf\u00E9\ntheirs";
    EXPECT_EQ(merger.merge(std::nullopt, local, remote), conflict("Cafe\u0301\n", "mine", "theirs"));
}

TEST(NoteMergeTest, WouldConflictMatchesTheSeparatorInTheResult)
{
    const NoteMerge merger;
    const struct {
        const char* why;
        std::string local;
        std::string remote;
        bool expected;
    } cases[] = {
        {"a conflict", "A", "B", true},
        {"one side extends the other", "A", "AB", false},
        {"an empty side returns a text already holding the separator", "", "x" + kSeparator + "y", true},
        {"equal texts", "A", "A", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(merger.wouldConflict(std::nullopt, row.local, row.remote), row.expected);
    }
}

TEST(NoteMergeTest, MalformedUtf8IsMergedWithoutLosingBytes)
{
    const NoteMerge merger;
    const std::string local = "ok\n\xFF\xFEmine";
    const std::string remote = "ok\n\xC3theirs";
    const auto merged = merger.merge(std::nullopt, local, remote);
    EXPECT_EQ(merged.substr(0, 3), "ok\n");
    EXPECT_NE(merged.find("\xFF\xFEmine"), std::string::npos);
    EXPECT_NE(merged.find("\xC3theirs"), std::string::npos);
}
