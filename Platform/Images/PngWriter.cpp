#include "Platform/Images/PngWriter.h"

#include <QColorSpace>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VUDE_PNG_FILTERS_WITH_SSSE3 1
#endif

namespace {

// Level 1 with every row "up"-filtered: on photos as small as the adaptive
// filters at the default level, at a fraction of the time.
constexpr int deflateLevel = 1;
constexpr int memoryLevel = 8;
constexpr unsigned char upFilter = 2;
// Bands of about this many filtered bytes: enough of them to keep the cores
// busy, each large enough that priming it costs nothing worth measuring.
constexpr std::size_t bandBytes = 1 << 20;
constexpr std::size_t windowBytes = 32 * 1024;
constexpr int maxThreads = 16;
// What a band's deflated bytes may take beyond zlib's bound for them: the
// empty stored block a sync flush ends with.
constexpr std::size_t flushBytes = 16;
constexpr char zlibHeader[] = "\x78\x01"; // deflate, 32 KiB window, fastest
constexpr std::size_t zlibHeaderBytes = 2;
constexpr std::size_t chunkFrameBytes = 12; // length, type and check sum

/// Bytes that are always written before they are read, so never cleared.
using Buffer = std::unique_ptr<unsigned char[]>;

void putUint32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::string_view charsOf(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

uLong crcOf(uLong crc, std::string_view bytes)
{
    return crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

/// Appends a chunk whose data is `parts`, one after the other.
void putChunk(std::string& out, const char (&type)[5], std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    putUint32(out, static_cast<std::uint32_t>(size));
    uLong crc = crcOf(crc32(0, nullptr, 0), std::string_view(type, 4));
    out.append(type, 4);
    for (const std::string_view part : parts) {
        out.append(part);
        crc = crcOf(crc, part);
    }
    putUint32(out, static_cast<std::uint32_t>(crc));
}

/// `a - b` in each of the four bytes, each wrapping on its own.
std::uint32_t bytewiseDifference(std::uint32_t a, std::uint32_t b)
{
    constexpr std::uint32_t high = 0x80808080u;
    return ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
}

#ifdef VUDE_PNG_FILTERS_WITH_SSSE3
bool hasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

/// Filters the row's pixels four at a time from its start, as filterRow
/// does; returns how many it did, `to` moved past them.
template <bool alpha>
__attribute__((target("ssse3"))) int filterFourAtATime(const QRgb* pixels, const QRgb* above, int width,
                                                        unsigned char*& to)
{
    // A pixel is B, G, R, A in memory; the file takes R, G, B (and A).
    const __m128i order = alpha ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
                                : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    // Without alpha a store writes four bytes past the group's twelve: two
    // more pixels are left for the rest of the row to write over them.
    const int leftOver = alpha ? 0 : 2;
    int x = 0;
    for (; x + 4 + leftOver <= width; x += 4) {
        __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        if (above)
            group = _mm_sub_epi8(group, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(group, order));
        to += alpha ? 16 : 12;
    }
    return x;
}
#endif

class Picture {
public:
    /// `image` is RGB32 or ARGB32.
    explicit Picture(const QImage& image)
        : m_bits(image.constBits())
        , m_bytesPerLine(static_cast<std::size_t>(image.bytesPerLine()))
        , m_width(image.width())
        , m_height(image.height())
        , m_alpha(image.hasAlphaChannel())
    {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasAlpha() const { return m_alpha; }
    std::size_t rowBytes() const { return std::size_t(m_width) * (m_alpha ? 4 : 3); }
    /// A filtered row: its filter byte, then its bytes.
    std::size_t filteredRowBytes() const { return rowBytes() + 1; }

    /// Writes rows [first, last) filtered, as they go into the stream.
    void filter(int first, int last, unsigned char* to) const
    {
        for (int y = first; y < last; ++y) {
            *to++ = upFilter;
            to = m_alpha ? filterRow<true>(y, to) : filterRow<false>(y, to);
        }
    }

private:
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(m_bits + m_bytesPerLine * std::size_t(y)); }

    /// Each byte less the one above it; the first row as it is.
    template <bool alpha>
    unsigned char* filterRow(int y, unsigned char* to) const
    {
        const QRgb* pixels = row(y);
        const QRgb* above = y > 0 ? row(y - 1) : nullptr;
        int x = 0;
#ifdef VUDE_PNG_FILTERS_WITH_SSSE3
        if (hasSsse3())
            x = filterFourAtATime<alpha>(pixels, above, m_width, to);
#endif
        for (; x < m_width; ++x) {
            const QRgb pixel = above ? bytewiseDifference(pixels[x], above[x]) : pixels[x];
            to[0] = static_cast<unsigned char>(qRed(pixel));
            to[1] = static_cast<unsigned char>(qGreen(pixel));
            to[2] = static_cast<unsigned char>(qBlue(pixel));
            if constexpr (alpha) {
                to[3] = static_cast<unsigned char>(qAlpha(pixel));
                to += 4;
            } else {
                to += 3;
            }
        }
        return to;
    }

    const uchar* m_bits;
    std::size_t m_bytesPerLine;
    int m_width;
    int m_height;
    bool m_alpha;
};

struct Band {
    int first = 0;
    int last = 0;
    /// Where its deflated bytes go: `capacity` bytes of the shared output.
    unsigned char* deflated = nullptr;
    std::size_t capacity = 0;
    std::size_t deflatedBytes = 0;
    std::size_t filteredBytes = 0;
    uLong adler = 1;
    /// Of its chunk's type and data, the first band's data with the zlib header.
    uLong crc = 0;
    bool failed = false;
};

/// One thread's deflate stream and filtered rows, kept from band to band.
class BandDeflater {
public:
    explicit BandDeflater(const Picture& picture)
        : m_picture(picture)
        , m_primingRows(int((windowBytes + picture.filteredRowBytes() - 1) / picture.filteredRowBytes()))
    {}

    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;

    ~BandDeflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }

    /// Deflates one band as a piece of a stream: primed with the bytes before
    /// it, ended on a byte boundary (the last band ends the stream).
    void deflateBand(Band& band, bool isFirst, bool isLast)
    {
        band.failed = true;
        if (!reset())
            return;
        const std::size_t rowBytes = m_picture.filteredRowBytes();
        const int primingRows = std::min(band.first, m_primingRows);
        // Grown to the largest band yet: the first band has no rows before it.
        const std::size_t filteredBytes = rowBytes * std::size_t(band.last - band.first + primingRows);
        if (filteredBytes > m_filteredCapacity) {
            m_filtered.reset();
            m_filtered = std::make_unique_for_overwrite<unsigned char[]>(filteredBytes);
            m_filteredCapacity = filteredBytes;
        }
        m_picture.filter(band.first - primingRows, band.last, m_filtered.get());
        const std::size_t primingBytes = rowBytes * std::size_t(primingRows);
        const unsigned char* data = m_filtered.get() + primingBytes;
        band.filteredBytes = rowBytes * std::size_t(band.last - band.first);
        band.adler = adler32(1, data, static_cast<uInt>(band.filteredBytes));
        if (primingBytes > 0) {
            const std::size_t dictionary = std::min(primingBytes, windowBytes);
            if (deflateSetDictionary(&m_stream, data - dictionary, static_cast<uInt>(dictionary)) != Z_OK)
                return;
        }
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = static_cast<uInt>(band.filteredBytes);
        m_stream.next_out = band.deflated;
        m_stream.avail_out = static_cast<uInt>(band.capacity);
        const int result = deflate(&m_stream, isLast ? Z_FINISH : Z_SYNC_FLUSH);
        if (isLast ? result != Z_STREAM_END : (result != Z_OK || m_stream.avail_in != 0 || m_stream.avail_out == 0))
            return;
        band.deflatedBytes = m_stream.total_out;
        uLong crc = crcOf(crc32(0, nullptr, 0), "IDAT");
        if (isFirst)
            crc = crcOf(crc, std::string_view(zlibHeader, zlibHeaderBytes));
        band.crc = crcOf(crc, charsOf(band.deflated, band.deflatedBytes));
        band.failed = false;
    }

private:
    bool reset()
    {
        if (m_ready)
            return deflateReset(&m_stream) == Z_OK;
        m_ready = deflateInit2(&m_stream, deflateLevel, Z_DEFLATED, -MAX_WBITS, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
        return m_ready;
    }

    const Picture& m_picture;
    const int m_primingRows;
    Buffer m_filtered;
    std::size_t m_filteredCapacity = 0;
    z_stream m_stream{};
    bool m_ready = false;
};

std::string physicalSize(const QImage& image)
{
    std::string data;
    putUint32(data, static_cast<std::uint32_t>(std::max(image.dotsPerMeterX(), 0)));
    putUint32(data, static_cast<std::uint32_t>(std::max(image.dotsPerMeterY(), 0)));
    data.push_back(1); // metres
    return data;
}

/// The colour space as an ICC profile chunk, named as Qt's writer names it.
std::string colourProfile(const QColorSpace& colourSpace)
{
    const QByteArray profile = colourSpace.iccProfile();
    if (profile.isEmpty())
        return {};
    QByteArray name = colourSpace.description().toLatin1().left(79).trimmed();
    name.replace('\0', ' ');
    if (name.isEmpty())
        name = "Custom";
    uLongf packedSize = compressBound(static_cast<uLong>(profile.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(profile.constData()), static_cast<uLong>(profile.size()),
                  Z_BEST_COMPRESSION)
        != Z_OK)
        return {};
    packed.resize(packedSize);
    std::string data(name.constData(), static_cast<std::size_t>(name.size()));
    data.push_back('\0');
    data.push_back('\0'); // deflate
    return data + packed;
}

} // namespace

namespace PngWriter {

bool writes(const QImage& image)
{
    if (image.isNull() || image.isGrayscale() || image.depth() > 32 || image.format() == QImage::Format_Indexed8
        || image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        return false;
    return true;
}

Expected<std::string, std::string> encode(const QImage& image, int threads)
{
    if (!writes(image))
        return unexpected(std::string("cannot encode this pixel format as PNG here"));
    // Straight 8-bit pixels: a picture in another layout is read through one copy.
    const QImage::Format layout = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage source = image.format() == layout ? image : image.convertToFormat(layout);
    if (source.isNull())
        return unexpected(std::string("not enough memory to encode"));
    const Picture picture(source);

    const int rowsPerBand = std::max<int>(1, int(bandBytes / picture.filteredRowBytes()));
    std::vector<Band> bands;
    std::size_t capacity = 0;
    for (int first = 0; first < picture.height(); first += rowsPerBand) {
        Band& band = bands.emplace_back();
        band.first = first;
        band.last = std::min(picture.height(), first + rowsPerBand);
        band.capacity = compressBound(static_cast<uLong>(picture.filteredRowBytes() * std::size_t(band.last - first)))
            + flushBytes;
        capacity += band.capacity;
    }
    // One block for every band's deflated bytes; only what they write of it
    // is ever touched.
    const Buffer deflated = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    for (std::size_t i = 0, at = 0; i < bands.size(); at += bands[i].capacity, ++i)
        bands[i].deflated = deflated.get() + at;

    // The cores this process may run on, not all the machine's.
    if (threads <= 0)
        threads = QThread::idealThreadCount();
    threads = std::clamp(threads, 1, std::min<int>(maxThreads, int(bands.size())));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        BandDeflater deflater(picture);
        for (std::size_t i = next++; i < bands.size(); i = next++)
            deflater.deflateBand(bands[i], i == 0, i + 1 == bands.size());
    };
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back(work);
        work();
    }
    if (std::any_of(bands.begin(), bands.end(), [](const Band& band) { return band.failed; }))
        return unexpected(std::string("cannot compress the picture"));

    std::string header;
    putUint32(header, static_cast<std::uint32_t>(picture.width()));
    putUint32(header, static_cast<std::uint32_t>(picture.height()));
    header += std::string{8, static_cast<char>(picture.hasAlpha() ? 6 : 2), 0, 0, 0};
    const std::string profile = image.colorSpace().isValid() ? colourProfile(image.colorSpace()) : std::string();
    const bool hasResolution = image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0;

    // Sized once: the picture's bytes are copied into it once, never moved.
    std::size_t size = 8 + chunkFrameBytes + header.size() + zlibHeaderBytes + 4 + chunkFrameBytes;
    if (!profile.empty())
        size += chunkFrameBytes + profile.size();
    if (hasResolution)
        size += chunkFrameBytes + physicalSize(image).size();
    for (const Band& band : bands)
        size += chunkFrameBytes + band.deflatedBytes;
    std::string out;
    out.reserve(size);
    out.append("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", {header});
    if (!profile.empty())
        putChunk(out, "iCCP", {profile});
    if (hasResolution)
        putChunk(out, "pHYs", {physicalSize(image)});

    // One chunk a band, its check sum worked out on the band's thread; the
    // last one also ends with the check sum of the whole stream.
    uLong adler = 1;
    for (const Band& band : bands)
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredBytes));
    std::string adlerBytes;
    putUint32(adlerBytes, static_cast<std::uint32_t>(adler));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Band& band = bands[i];
        const bool isFirst = i == 0;
        const bool isLast = i + 1 == bands.size();
        const std::size_t dataBytes = band.deflatedBytes + (isFirst ? zlibHeaderBytes : 0) + (isLast ? 4 : 0);
        putUint32(out, static_cast<std::uint32_t>(dataBytes));
        out.append("IDAT");
        if (isFirst)
            out.append(zlibHeader, zlibHeaderBytes);
        out.append(charsOf(band.deflated, band.deflatedBytes));
        uLong crc = band.crc;
        if (isLast) {
            out.append(adlerBytes);
            crc = crcOf(crc, adlerBytes);
        }
        putUint32(out, static_cast<std::uint32_t>(crc));
    }
    putChunk(out, "IEND", {});
    return out;
}

} // namespace PngWriter
