#include "VudeSync/ScratchNote.h"

#include "VudeKit/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ScratchNote {

bool isSameDevice(std::string_view revisionDeviceID, std::string_view deviceID)
{
    return revisionDeviceID == deviceID || nfcNormalized(revisionDeviceID) == nfcNormalized(deviceID);
}

std::string encodeAncestry(const Ancestry& ancestry)
{
    auto list = nlohmann::json::array();
    std::size_t earlierBytes = 0;
    for (std::size_t i = 0; i < ancestry.size() && i < kAncestryDepth; ++i) {
        if (i > 0) {
            earlierBytes += ancestry[i].text.size();
            if (earlierBytes > kAncestryEarlierBytes)
                break;
        }
        list.push_back({{"deviceID", ancestry[i].deviceID}, {"text", ancestry[i].text}});
    }
    // Text that is not valid UTF-8 is kept as it is, not refused.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Ancestry decodeAncestry(const std::optional<std::string>& stored)
{
    Ancestry ancestry;
    if (!stored)
        return ancestry;
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array())
        return ancestry;
    for (const auto& entry : list) {
        // What follows an entry that cannot be read is not known to follow it.
        if (!entry.is_object() || !entry.contains("deviceID") || !entry["deviceID"].is_string()
            || !entry.contains("text") || !entry["text"].is_string())
            break;
        ancestry.push_back({entry["deviceID"].get<std::string>(), entry["text"].get<std::string>()});
        if (ancestry.size() == kAncestryDepth)
            break;
    }
    return ancestry;
}

namespace {

bool sameText(std::string_view a, std::string_view b)
{
    return a == b || nfcNormalized(a) == nfcNormalized(b);
}

/// The text of `other`'s device that `side` took in, if its ancestry says.
const Base* tookIn(const Lineage& side, const Lineage& other)
{
    if (side.ancestry.empty() || !isSameDevice(side.ancestry.front().deviceID, other.deviceID))
        return nullptr;
    return &side.ancestry.front();
}

/// Whether the text `side` took in (its ancestry's first) had itself taken
/// in `text` of `side`'s own device.
bool tookInTookIn(const Lineage& side, std::string_view text)
{
    return side.ancestry.size() > 1 && isSameDevice(side.ancestry[1].deviceID, side.deviceID)
        && sameText(side.ancestry[1].text, text);
}

/// How much a merge repeats: its text without the separators, then the
/// separators, then the text itself to break ties alike on every device.
struct MergeWeight {
    std::size_t content = 0;
    std::size_t separators = 0;
    std::string normal;
    friend auto operator<=>(const MergeWeight&, const MergeWeight&) = default;
};

MergeWeight weightOf(const std::string& merged)
{
    std::size_t separators = 0;
    for (auto at = merged.find(NoteMerge::separator); at != std::string::npos;
         at = merged.find(NoteMerge::separator, at + NoteMerge::separator.size()))
        ++separators;
    return {merged.size() - separators * NoteMerge::separator.size(), separators, nfcNormalized(merged)};
}

/// How often each word (a run of anything but blanks and line feeds, in
/// NFC) occurs in `text`.
std::unordered_map<std::string, int> wordCounts(std::string_view text)
{
    std::unordered_map<std::string, int> counts;
    const auto isGap = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isGap(text[i]))
            ++i;
        std::size_t end = i;
        while (end < text.size() && !isGap(text[end]))
            ++end;
        if (end > i)
            ++counts[nfcNormalized(text.substr(i, end - i))];
        i = end;
    }
    return counts;
}

/// Whether `merged` holds a word fewer times than both sides do: a merge
/// from a text that was not truly where the two last agreed can take a word
/// both kept for one each deleted.
bool dropsSharedWord(std::string_view merged, std::string_view mine, std::string_view theirs)
{
    const auto inMerged = wordCounts(merged);
    const auto inTheirs = wordCounts(theirs);
    for (const auto& [word, count] : wordCounts(mine)) {
        const auto other = inTheirs.find(word);
        if (other == inTheirs.end())
            continue;
        const auto kept = inMerged.find(word);
        if ((kept == inMerged.end() ? 0 : kept->second) < std::min(count, other->second))
            return true;
    }
    return false;
}

} // namespace

std::string mergeLineages(const Lineage& mine, const Lineage& theirs, const NoteMerge& merger)
{
    // Where both wrote at one place, the part of the device first by name
    // goes first: as the texts grow and meet again at other points, each
    // device's words keep their place beside the other's, so a later merge
    // finds them where it left them.
    const auto order = nfcNormalized(mine.deviceID) < nfcNormalized(theirs.deviceID) ? NoteMerge::Order::localFirst
                                                                                      : NoteMerge::Order::remoteFirst;
    // Each is a text both grew from: theirs as I took it in, mine as they did.
    const Base* theirsTaken = tookIn(mine, theirs);
    const Base* mineTaken = tookIn(theirs, mine);
    if (!theirsTaken && !mineTaken)
        return merger.merge(std::nullopt, mine.text, theirs.text, order);
    if (!mineTaken)
        return merger.merge(theirsTaken->text, mine.text, theirs.text, order);
    if (!theirsTaken)
        return merger.merge(mineTaken->text, mine.text, theirs.text, order);

    // One grew from the other: the later is where the two last agreed.
    if (sameText(theirsTaken->text, theirs.text) || tookInTookIn(mine, mineTaken->text))
        return merger.merge(theirsTaken->text, mine.text, theirs.text, order);
    if (sameText(mineTaken->text, mine.text) || tookInTookIn(theirs, theirsTaken->text))
        return merger.merge(mineTaken->text, mine.text, theirs.text, order);

    // Each took in a text of the other that the other had not yet joined
    // with its own: both grew from the two together, so the merge starts
    // from their merge, found the same way from what they grew from (with
    // nothing older known, they were joined by the merge with no base, as
    // each device did when it first met the other). Each of the two alone is
    // a text both grew from as well: when the ancestry was cut short the
    // merge from one of them may repeat less, and it never drops a word. Of
    // the three, the merge that keeps every word both sides hold and repeats
    // least is shown; both devices weigh the same three alike.
    const Lineage theirsThen{theirs.deviceID, theirsTaken->text, mine.ancestry.subspan(1)};
    const Lineage mineThen{mine.deviceID, mineTaken->text, theirs.ancestry.subspan(1)};
    const std::string joined = mergeLineages(mineThen, theirsThen, merger);
    std::optional<std::string> best;
    std::optional<std::pair<bool, MergeWeight>> bestScore;
    for (const std::string* base : {&joined, &theirsTaken->text, &mineTaken->text}) {
        auto candidate = merger.merge(*base, mine.text, theirs.text, order);
        auto score = std::pair(dropsSharedWord(candidate, mine.text, theirs.text), weightOf(candidate));
        if (!bestScore || score < *bestScore) {
            bestScore = std::move(score);
            best = std::move(candidate);
        }
    }
    return std::move(*best);
}

Resolution resolve(const std::optional<std::vector<const SyncedNoteRevision*>>& noteRevisions,
                   std::string_view deviceID, const NoteMerge& merger, std::string_view formerDeviceID)
{
    if (!noteRevisions)
        return {std::string(), false, std::nullopt};

    std::vector<const SyncedNoteRevision*> revisions = *noteRevisions;
    std::stable_sort(revisions.begin(), revisions.end(),
                     [](const auto* a, const auto* b) { return a->editedAt < b->editedAt; });
    if (revisions.empty())
        return {std::string(), std::nullopt, std::nullopt};

    // Mine: this device's newest (of two at one time, the later in order).
    // Newest other: the latest time wins, and at one time the earliest in order.
    const SyncedNoteRevision* mine = nullptr;
    const SyncedNoteRevision* newestOther = nullptr;
    for (const auto* revision : revisions) {
        if (isSameDevice(revision->deviceID, deviceID)
            || (!formerDeviceID.empty() && isSameDevice(revision->deviceID, formerDeviceID)))
            mine = revision;
        else if (!newestOther || revision->editedAt > newestOther->editedAt)
            newestOther = revision;
    }
    if (!newestOther)
        return {mine->text, false, std::nullopt};
    const Ancestry theirAncestry = decodeAncestry(newestOther->ancestry);
    Ancestry took{Base{newestOther->deviceID, newestOther->text}};
    took.insert(took.end(), theirAncestry.begin(), theirAncestry.end());
    if (!mine)
        return {newestOther->text, false, std::move(took)};

    const Ancestry myAncestry = decodeAncestry(mine->ancestry);
    auto merged = mergeLineages({mine->deviceID, mine->text, myAncestry},
                                {newestOther->deviceID, newestOther->text, theirAncestry}, merger);
    const bool conflict = merged.find(NoteMerge::separator) != std::string::npos;
    return {std::move(merged), conflict, std::move(took)};
}

} // namespace ScratchNote
