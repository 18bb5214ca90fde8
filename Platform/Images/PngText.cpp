#include "Platform/Images/PngText.h"

#include <zlib.h>

#include <cstdint>

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Signature, then the header chunk: length, type, 13 bytes of data, sum.
constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;

std::uint32_t bigEndianAt(std::string_view data, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool isPng(std::string_view data)
{
    return data.size() >= kAfterHeader && data.substr(0, 8) == kSignature && data.substr(12, 4) == "IHDR";
}

} // namespace

namespace PngText {

std::string withText(std::string png, std::string_view keyword, std::string_view text)
{
    if (!isPng(png))
        return png;
    std::string typed = "tEXt";
    typed.append(keyword);
    typed.push_back('\0');
    typed.append(text);
    std::string chunk;
    putBigEndian(chunk, static_cast<std::uint32_t>(typed.size() - 4));
    chunk += typed;
    putBigEndian(chunk, static_cast<std::uint32_t>(
                            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    png.insert(kAfterHeader, chunk);
    return png;
}

std::optional<std::string> textOf(std::string_view png, std::string_view keyword)
{
    if (!isPng(png))
        return std::nullopt;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint64_t length = bigEndianAt(png, at);
        const std::string_view type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size() || type == "IEND")
            break;
        if (type == "tEXt") {
            const std::string_view data = png.substr(at + 8, length);
            const std::size_t end = data.find('\0');
            if (end != std::string_view::npos && data.substr(0, end) == keyword)
                return std::string(data.substr(end + 1));
        }
        at += 12 + length;
    }
    return std::nullopt;
}

} // namespace PngText
