#include "Platform/Images/ImageMetadata.h"

#include "Platform/Images/ImageLibraries.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view pngEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
constexpr std::size_t pngChunkFrameBytes = 12; // length, type and check sum

/// Where the first image data chunk of a PNG starts, when its chunks up to
/// there are whole.
std::optional<std::size_t> firstPngDataChunk(std::string_view png)
{
    if (!png.starts_with(pngSignature))
        return std::nullopt;
    std::size_t at = pngSignature.size();
    while (at + pngChunkFrameBytes <= png.size()) {
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<unsigned char>(png[at + i]);
        const std::string_view type = png.substr(at + 4, 4);
        if (type == "IDAT")
            return at;
        if (type == "IEND" || length > png.size() - at - pngChunkFrameBytes)
            return std::nullopt;
        at += pngChunkFrameBytes + length;
    }
    return std::nullopt;
}

} // namespace

ImageHeaderInfo readImageHeader(std::string_view encoded, ImageFormat format, bool wantMetadata)
{
    const auto libraries = ImageLibraries::shared();
    return libraries ? (*libraries)->readImageHeader(encoded, format, wantMetadata) : ImageHeaderInfo{};
}

ImageMetadata imageMetadataFromExif(std::string_view exifBlock)
{
    const auto libraries = ImageLibraries::shared();
    return libraries ? (*libraries)->imageMetadataFromExif(exifBlock) : ImageMetadata{};
}

std::string exifBlockForCopy(const ImageMetadata& metadata, int width, int height)
{
    const auto libraries = ImageLibraries::shared();
    return libraries ? (*libraries)->exifBlockForCopy(metadata, width, height) : std::string();
}

Expected<std::string, std::string> embedImageMetadata(std::string_view encoded, const ImageMetadata& metadata,
                                                      int width, int height)
{
    const auto libraries = ImageLibraries::shared();
    if (!libraries)
        return unexpected(libraries.error());
    // The metadata chunks of a PNG go before its image data, which the
    // library would otherwise copy whole, several times, to leave unchanged:
    // it gets the chunks before the data, ended there, and the data follows.
    const auto dataAt = metadata.isEmpty() ? std::nullopt : firstPngDataChunk(encoded);
    if (!dataAt)
        return (*libraries)->embedImageMetadata(encoded, metadata, width, height);
    std::string head(encoded.substr(0, *dataAt));
    head += pngEnd;
    auto embedded = (*libraries)->embedImageMetadata(head, metadata, width, height);
    if (!embedded)
        return embedded;
    if (!embedded->ends_with(pngEnd))
        return (*libraries)->embedImageMetadata(encoded, metadata, width, height);
    std::string png;
    png.reserve(embedded->size() - pngEnd.size() + encoded.size() - *dataAt);
    png.append(*embedded, 0, embedded->size() - pngEnd.size());
    png.append(encoded.substr(*dataAt));
    return png;
}
