#include "VudeKit/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

/// Where the ASCII character at `at` ends: a carriage return and the line
/// feed after it are one character.
std::size_t asciiCharacterEnd(std::string_view text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

/// The byte length of the first `count` characters of an ASCII run, without
/// ICU: its break rules (and their data, a megabyte once mapped) are needed
/// only past ASCII. There every byte is a character of its own but for a
/// line feed after a carriage return. None when a non-ASCII byte comes
/// before the cut or right after it, as it may extend the character before.
std::optional<std::size_t> asciiPrefixLength(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isAscii(text[at]))
            return std::nullopt;
        if (seen == count)
            return at;
        at = asciiCharacterEnd(text, at);
        ++seen;
    }
    return at;
}

} // namespace

std::size_t graphemeCount(std::string_view text)
{
    if (std::ranges::all_of(text, isAscii)) {
        std::size_t count = 0;
        for (std::size_t at = 0; at < text.size(); ++count)
            at = asciiCharacterEnd(text, at);
        return count;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::size_t count = 0;
    if (U_SUCCESS(status) && characters) {
        characters->setText(utext, status);
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next())
            ++count;
    } else {
        // Without ICU's data, code points are the closest count.
        for (const char byte : text)
            count += U8_IS_TRAIL(static_cast<uint8_t>(byte)) ? 0 : 1;
    }
    utext_close(utext);
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count)
{
    if (count == 0)
        return text.substr(0, 0);
    // Every character takes at least a byte.
    if (text.size() <= count)
        return text;
    if (const auto length = asciiPrefixLength(text, count))
        return text.substr(0, *length);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::size_t length = text.size();
    if (U_SUCCESS(status) && characters) {
        characters->setText(utext, status);
        // A UTF-8 UText indexes by byte, so the boundary is a byte offset.
        std::size_t seen = 0;
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) {
            if (++seen == count) {
                length = static_cast<std::size_t>(end);
                break;
            }
        }
    } else {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (U8_IS_TRAIL(static_cast<uint8_t>(text[i])))
                continue;
            if (seen++ == count) {
                length = i;
                break;
            }
        }
    }
    utext_close(utext);
    return text.substr(0, length);
}

std::string nfcNormalized(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    normalizer->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                              status);
    if (U_FAILURE(status))
        return std::string(text);
    return result;
}
