#pragma once
// One entry of the clipboard history, and the history file's format.

#include "VudeKit/Date.h"
#include "VudeKit/EnumTraits.h"
#include "VudeKit/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where a long text lives: whole in a file of the history's, named by the
/// clip's id, known in memory only by its length and SHA-256 digest.
struct ClipBody {
    std::uint64_t bytes = 0;
    /// Lower-case hexadecimal.
    std::string digest;
    friend bool operator==(const ClipBody&, const ClipBody&) = default;
};

struct Clip {
    enum class Kind { text, url, image, file };

    /// Texts longer than this many UTF-8 bytes are kept in a body file;
    /// `text` then holds their beginning, cut at a character's edge.
    static constexpr std::size_t inlineTextBytes = 4096;

    Uuid id;
    Kind kind = Kind::text;
    /// Text and links: the copied text exactly. Images: "Image". Files: the
    /// file's name.
    std::string text;
    /// Images: the PNG in the history's image folder. Files: the copied file
    /// where it lies. None for text and links.
    std::optional<std::string> storedPath;
    Date copiedAt;
    /// The application in front when the copy was noticed.
    std::optional<std::string> sourceApp;
    /// Set for a text or link longer than `inlineTextBytes`: `text` is then
    /// its beginning only.
    std::optional<ClipBody> body;

    /// Whether the two are the same copy for the history: the same kind and
    /// the same whole text.
    bool sameContent(const Clip& other) const;

    /// The symbol drawn for the kind.
    std::string_view symbol() const;
    /// `text` on one line: line feeds and tabs become spaces, runs of spaces
    /// collapse, and past 120 characters (or where a long text's kept
    /// beginning ends) it is cut and ends in "…".
    std::string preview() const;

    friend bool operator==(const Clip&, const Clip&) = default;
};

template <>
struct EnumTraits<Clip::Kind> {
    using K = Clip::Kind;
    static constexpr std::array cases{
        EnumCase{K::text, "text", "Text", "text.alignleft"},
        EnumCase{K::url, "url", "Link", "link"},
        EnumCase{K::image, "image", "Image", "photo"},
        EnumCase{K::file, "file", "File", "doc"},
    };
};

/// The preview rule on any text.
std::string clipPreview(std::string_view text);

/// The beginning of `text` kept in memory for a long one: at most
/// `Clip::inlineTextBytes` bytes, never half a character.
std::string_view clipTextBeginning(std::string_view text);
/// SHA-256 of `text`, lower-case hexadecimal.
std::string clipDigest(std::string_view text);

/// The history file: a compact JSON array of the clips in order. A long
/// text's clip has "bodyBytes" and "bodyDigest" beside its beginning in
/// "text", which a reader that knows no bodies takes as the whole text.
std::string encodeClipHistory(const std::vector<Clip>& clips);
/// None when the file is not JSON, not an array, or any clip lacks a field,
/// has one of the wrong type or names an unknown kind: the whole history is
/// then unreadable.
std::optional<std::vector<Clip>> decodeClipHistory(std::string_view json);
