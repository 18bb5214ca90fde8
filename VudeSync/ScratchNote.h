#pragma once
// The Desk's one plain-text note, shared by every device through the store.
// No device overwrites another's text: the note keeps one revision per device,
// each device writes only its own, and what a device shows is its own revision
// merged with the newest one written elsewhere. The merged text is shown, not
// stored.

#include "VudeKit/SharedText.h"
#include "VudeSync/NoteMerge.h"
#include "VudeSync/Schema.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ScratchNote {

/// The note's identity, the same on every device, so each finds it without
/// any exchange.
inline constexpr Uuid::Bytes kIDBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x6E, 0x6F, 0x74, 0x65};
inline constexpr Uuid kID{kIDBytes};
/// The title of the note row.
inline constexpr const char* kTitle = "Notes";

/// A text of one device that a revision of another grew from.
struct Base {
    std::string deviceID;
    std::string text;
    friend bool operator==(const Base&, const Base&) = default;
};

/// What a revision grew from, newest first: the other device's text that
/// the shown note took in when it was saved, then the text of the saving
/// device that one had taken in, and so on back. Every text in it is one
/// that both this revision and every later one of the other device grew
/// from, so a merge of the two can start from the newest of them.
using Ancestry = std::vector<Base>;

/// How many texts back a revision records: enough to find where two devices
/// last agreed when each typed after taking in an earlier text of the other,
/// again and again, while neither saw the other's newest.
inline constexpr std::size_t kAncestryDepth = 6;
/// The texts past the first are kept only while they add up to no more than
/// this: a large note is not copied over and over into every save.
inline constexpr std::size_t kAncestryEarlierBytes = 256 * 1024;

/// The stored form of an ancestry (a JSON list of {"deviceID", "text"}),
/// cut to kAncestryDepth and kAncestryEarlierBytes.
std::string encodeAncestry(const Ancestry& ancestry);
/// The ancestry a revision stored; nothing, or a value this version cannot
/// read, is no ancestry (the merge then starts from what the other side
/// records, or from nothing).
Ancestry decodeAncestry(const std::optional<std::string>& stored);

struct Resolution {
    std::string text;
    /// Whether the text is a merge that holds the conflict separator; none
    /// leaves the shown flag as it was.
    std::optional<bool> hadConflict;
    /// What the shown text grew from: the newest other device's revision
    /// text, then that revision's own ancestry. This device's next save
    /// records it. None when no other device has written.
    std::optional<Ancestry> took;
};

/// Whether a revision written under `revisionDeviceID` is this device's: the
/// names compare in NFC, as the merge compares texts, so a precomposed and a
/// decomposed accent name one device.
bool isSameDevice(std::string_view revisionDeviceID, std::string_view deviceID);

/// What this device shows for the note's revisions, given in the note's own
/// order (none: no note yet). This device's newest revision is merged with
/// the newest of another device, starting from the newest text both grew
/// from, as their ancestries tell it. Revisions written under
/// `formerDeviceID`, what this device was called before, are its own too.
Resolution resolve(const std::optional<std::vector<const SyncedNoteRevision*>>& revisions,
                   std::string_view deviceID, const NoteMerge& merger, std::string_view formerDeviceID = {});

/// A text shown on this device and what it grew from (none: no other
/// device's text yet). Both are shared, not copied: a long note is kept by
/// several holders at once.
struct Shown {
    SharedText text;
    std::shared_ptr<const Ancestry> took;
    friend bool operator==(const Shown& a, const Shown& b)
    {
        return a.text == b.text && (a.took == b.took || (a.took && b.took && *a.took == *b.took));
    }
};

/// One device's text and what it grew from.
struct Lineage {
    std::string_view deviceID;
    const std::string& text;
    std::span<const Base> ancestry;
};

/// The merge of two devices' texts from the newest text both grew from.
/// When each took in a text of the other that the other had not yet seen
/// joined with its own, neither text is that point: the two are merged
/// first, the same way from what they grew from, and the merge starts from
/// that. With no ancestry on either side it is the merge with no base.
std::string mergeLineages(const Lineage& mine, const Lineage& theirs, const NoteMerge& merger);

} // namespace ScratchNote
