#pragma once
// A PNG's text chunks ("tEXt"): a keyword and a Latin-1 text each, which
// every reader skips. The app marks files of its own with them (the tray's
// cached thumbnails say how they were made).

#include <optional>
#include <string>
#include <string_view>

namespace PngText {

/// `png` with a text chunk `keyword` = `text` right after its header; `png`
/// unchanged when it is no PNG. The keyword is 1 to 79 printable Latin-1
/// characters.
std::string withText(std::string png, std::string_view keyword, std::string_view text);

/// The text of the first chunk named `keyword`; none when there is none or
/// the file is no PNG. Stops at the first chunk that does not fit the data.
std::optional<std::string> textOf(std::string_view png, std::string_view keyword);

} // namespace PngText
