// SPDX-License-Identifier: MIT
#include "PngImage.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The first byte has its high bit set and the text goes on with CR LF, byte 0x1A and LF, so a
// transfer that strips bits or rewrites line ends spoils the match. decode() checks these eight
// bytes first and encode() starts its output with them.
const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

// Colour types of the header chunk.
constexpr int kGrey = 0;
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kGreyAlpha = 4;
constexpr int kRgba = 6;

// Each byte goes through quint8 before it is widened: char may be signed, and a byte such as 0xFF
// would otherwise extend its sign over the higher bits. The bytes 00 00 01 00 give 256. The caller
// must make sure that four bytes are there from at.
quint32 be32(const QByteArray& bytes, qsizetype at) {
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

void putBe32(QByteArray& out, quint32 value) {
    out.append(static_cast<char>(value >> 24));
    out.append(static_cast<char>((value >> 16) & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

// A chunk: length, type, data, then the CRC of type and data.
void putChunk(QByteArray& out, const char* type, const QByteArray& data) {
    putBe32(out, static_cast<quint32>(data.size()));
    // The CRC covers the type and the data but not the length, so these two are joined into one
    // buffer that serves both the checksum and the output.
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    putBe32(out, static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                                              static_cast<uInt>(typed.size()))));
}

// The samples per pixel, where a palette image has one, its index. 0 marks a colour type that is
// not read, and decode() turns that into a refusal.
int channelsOf(int colour) {
    switch (colour) {
        case kGrey:
        case kPalette:
            return 1;
        case kGreyAlpha:
            return 2;
        case kRgb:
            return 3;
        case kRgba:
            return 4;
        default:
            return 0;
    }
}

bool depthFits(int colour, int depth) {
    if (colour == kPalette) {
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    }
    return depth == 8 || depth == 16;
}

// Inflates the zlib stream into exactly size bytes; false when the stream is
// broken or holds fewer. More than size is never written: a stream that
// would expand further cannot take memory beyond what the header asks for.
bool inflateInto(const QByteArray& stream, std::vector<quint8>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    // The cast drops const only because zlib declares next_in without it; inflate reads the input
    // and does not write to it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result = Z_OK;
    // Stops when the output is full or inflate returns anything but Z_OK. Input that runs out
    // early ends the loop too, because a call that can make no progress returns Z_BUF_ERROR.
    while (result == Z_OK && z.avail_out > 0) {
        result = inflate(&z, Z_NO_FLUSH);
    }
    // Z_OK counts as success as well, since the output can be full before inflate has reached the
    // end marker of the stream.
    const bool filled = z.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END);
    inflateEnd(&z);
    return filled;
}

// Picks the neighbour closest to left + up - upLeft, and ties go to left, then up. For left 50, up
// 60 and upLeft 50 the estimate is 60, the distances are 10, 0 and 10, and the result is 60. The
// order of the ties must stay, or the decoded bytes differ from what the encoder filtered.
int paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return left;
    }
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes the filter of every row in place; rows are rowBytes long after
// their filter byte, pixels step bytes apart. False for an unknown filter.
bool unfilter(std::vector<quint8>& raw, int height, size_t rowBytes, size_t step) {
    const std::vector<quint8> zeros(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        quint8* row = raw.data() + y * (rowBytes + 1);
        const quint8 filter = row[0];
        quint8* line = row + 1;
        // The row above has been restored by now, which filters 2 to 4 rely on, so the rows must
        // be taken from top to bottom. The first row has none above it and uses zeros.
        const quint8* up = y == 0 ? zeros.data() : line - (rowBytes + 1);
        for (size_t i = 0; i < rowBytes; ++i) {
            // The byte at the same place in the pixel before, already restored because the work is
            // done in place from left to right. It is 0 for the first pixel of a row.
            const int left = i >= step ? line[i - step] : 0;
            const int upLeft = i >= step ? up[i - step] : 0;
            int add = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    add = left;
                    break;
                case 2:
                    add = up[i];
                    break;
                case 3:
                    add = (left + up[i]) / 2;
                    break;
                case 4:
                    add = paeth(left, up[i], upLeft);
                    break;
                default:
                    return false;
            }
            // The sum wraps modulo 256, as the filters are defined: 200 + 100 is 300 and is stored
            // as 44.
            line[i] = static_cast<quint8>(line[i] + add);
        }
    }
    return true;
}

}  // namespace

std::optional<PngImage> PngImage::decode(const QByteArray& png) {
    if (!png.startsWith(kSignature)) {
        return std::nullopt;
    }
    quint32 width = 0;
    quint32 height = 0;
    int depth = 0;
    // No colour type has this value, so a file without a usable header chunk gets 0 channels below
    // and is refused.
    int colour = -1;
    QByteArray palette;
    QByteArray transparency;
    QByteArray stream;
    qsizetype at = kSignature.size();
    // Each chunk: a 4-byte length, a 4-byte type, the data, a 4-byte CRC.
    while (png.size() - at >= 12) {
        const quint32 length = be32(png, at);
        // The loop condition leaves at least 12 bytes, so the subtraction cannot go below zero.
        // With 20 bytes left, a chunk may hold at most 8 bytes of data.
        if (length > static_cast<quint64>(png.size() - at - 12)) {
            return std::nullopt;
        }
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        at += 12 + static_cast<qsizetype>(length);
        if (type == "IHDR" && data.size() >= 13) {
            width = be32(data, 0);
            height = be32(data, 4);
            depth = quint8(data[8]);
            colour = quint8(data[9]);
            // Compression, filter method and interlacing: only 0 is read.
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return std::nullopt;
            }
        } else if (type == "PLTE") {
            palette = data;
        } else if (type == "tRNS") {
            transparency = data;
        } else if (type == "IDAT") {
            // The image data is one zlib stream that may be split over several chunks at any byte,
            // so the pieces are joined in file order before anything is inflated.
            stream += data;
        } else if (type == "IEND") {
            break;
        }
    }
    const int channels = channelsOf(colour);
    // These checks must come before the buffers are sized from width, height and depth. A palette
    // needs at least one entry of three bytes.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || channels == 0 ||
        !depthFits(colour, depth) || (colour == kPalette && palette.size() < 3)) {
        return std::nullopt;
    }
    // At most 1024 x 8 bytes a row and 1024 rows: 8 MB at most.
    const size_t bitsPerPixel = static_cast<size_t>(channels) * depth;
    // Rounded up to whole bytes, as each row starts on a byte of its own: 10 pixels of 1 bit take
    // (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (width * bitsPerPixel + 7) / 8;
    // The filters work on whole bytes, so pixels smaller than a byte use the byte before: 1 bit
    // gives 1, 16-bit RGBA gives 8.
    const size_t step = std::max<size_t>(1, bitsPerPixel / 8);
    std::vector<quint8> raw(height * (rowBytes + 1));
    if (!inflateInto(stream, raw) || !unfilter(raw, static_cast<int>(height), rowBytes, step)) {
        return std::nullopt;
    }

    PngImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.resize(static_cast<qsizetype>(width) * height * 4);
    quint8* out = reinterpret_cast<quint8*>(image.rgba.data());
    const size_t sampleBytes = depth == 16 ? 2 : 1;
    for (quint32 y = 0; y < height; ++y) {
        const quint8* line = raw.data() + y * (rowBytes + 1) + 1;
        for (quint32 x = 0; x < width; ++x, out += 4) {
            if (colour == kPalette) {
                // Indexes of fewer than 8 bits are packed from the high bit.
                const size_t bit = x * depth;
                // With depth 2 and x 5, bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4 and
                // masked with 3. At depth 8 the shift is 0 and the whole byte is the index.
                const int index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
                // An index past the palette refuses the whole image: with 6 palette bytes (two
                // entries), index 2 needs byte 8.
                if (index * 3 + 2 >= palette.size()) {
                    return std::nullopt;
                }
                out[0] = quint8(palette[index * 3]);
                out[1] = quint8(palette[index * 3 + 1]);
                out[2] = quint8(palette[index * 3 + 2]);
                // The transparency chunk may list fewer entries than the palette; the remaining
                // colours are opaque.
                out[3] = index < transparency.size() ? quint8(transparency[index]) : 255;
                continue;
            }
            const quint8* pixel = line + x * channels * sampleBytes;
            // A 16-bit sample (big-endian) is rounded to the nearest of 8 bits.
            const auto sample = [&](int i) -> quint8 {
                const quint8* at = pixel + i * sampleBytes;
                if (sampleBytes == 1) {
                    return at[0];
                }
                const quint32 value = (quint32(at[0]) << 8) | at[1];
                // Adding 32767, half the divisor, does the rounding: 32768 becomes 8388607 / 65535
                // = 128. The largest product, 65535 * 255, still fits in 32 bits.
                return static_cast<quint8>((value * 255 + 32767) / 65535);
            };
            switch (colour) {
                case kGrey:
                    out[0] = out[1] = out[2] = sample(0);
                    out[3] = 255;
                    break;
                case kGreyAlpha:
                    out[0] = out[1] = out[2] = sample(0);
                    out[3] = sample(1);
                    break;
                case kRgb:
                    out[0] = sample(0);
                    out[1] = sample(1);
                    out[2] = sample(2);
                    out[3] = 255;
                    break;
                default:
                    out[0] = sample(0);
                    out[1] = sample(1);
                    out[2] = sample(2);
                    out[3] = sample(3);
            }
        }
    }
    return image;
}

QByteArray PngImage::encode() const {
    QByteArray header;
    putBe32(header, static_cast<quint32>(width));
    putBe32(header, static_cast<quint32>(height));
    header.append(char(8));      // bits per channel
    header.append(char(kRgba));  // colour type
    header.append(3, '\0');      // deflate, adaptive filtering, not interlaced

    // Every row with filter 0 (none) before its pixels.
    QByteArray rows;
    rows.reserve(static_cast<qsizetype>(height) * (width * 4 + 1));
    for (int y = 0; y < height; ++y) {
        rows.append('\0');
        // Relies on rgba holding width * height * 4 bytes.
        rows.append(rgba.constData() + static_cast<qsizetype>(y) * width * 4, width * 4);
    }
    // The worst-case size for this input. compress2 replaces it with the size really used, and the
    // buffer is cut to that afterwards.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    QByteArray stream(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                  reinterpret_cast<const Bytef*>(rows.constData()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        // An empty result is how a caller sees that compression failed.
        return QByteArray();
    }
    stream.resize(static_cast<qsizetype>(size));

    QByteArray png = kSignature;
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", stream);
    putChunk(png, "IEND", QByteArray());
    return png;
}

PngImage PngImage::scaledDown(int side) const {
    PngImage scaled;
    scaled.width = side;
    scaled.height = side;
    scaled.rgba.resize(static_cast<qsizetype>(side) * side * 4);
    // Source pixels per new pixel: from 48 to 32 this is 1.5, so new column 1 covers 1.5 to 3.0,
    // which is half of source column 1 and all of column 2.
    const double xRatio = static_cast<double>(width) / side;
    const double yRatio = static_cast<double>(height) / side;
    const quint8* in = reinterpret_cast<const quint8*>(rgba.constData());
    quint8* out = reinterpret_cast<quint8*>(scaled.rgba.data());
    for (int dy = 0; dy < side; ++dy) {
        const double top = dy * yRatio;
        const double bottom = (dy + 1) * yRatio;
        for (int dx = 0; dx < side; ++dx, out += 4) {
            const double left = dx * xRatio;
            const double right = (dx + 1) * xRatio;
            double sum[4] = {0, 0, 0, 0};
            double area = 0;
            // Starts at the source row that holds the top edge, even when only part of it is
            // covered. The test against height keeps a rounding error in bottom from reading past
            // the last row.
            for (int sy = static_cast<int>(top); sy < height && sy < bottom; ++sy) {
                const double h = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
                for (int sx = static_cast<int>(left); sx < width && sx < right; ++sx) {
                    const double w = std::min<double>(sx + 1, right) - std::max<double>(sx, left);
                    const quint8* pixel = in + (static_cast<qsizetype>(sy) * width + sx) * 4;
                    const double weight = w * h;
                    const double alpha = pixel[3] * weight;
                    sum[0] += pixel[0] * alpha;
                    sum[1] += pixel[1] * alpha;
                    sum[2] += pixel[2] * alpha;
                    sum[3] += alpha;
                    area += weight;
                }
            }
            // Colours are averaged weighted by alpha; alpha by area.
            for (int c = 0; c < 3; ++c) {
                // An opaque red and a fully transparent pixel of equal area give red 255 with
                // alpha 127.5, rounded to 128. Where everything is transparent there is no weight
                // to divide by, so the colour is 0.
                out[c] = sum[3] > 0 ? static_cast<quint8>(std::lround(sum[c] / sum[3])) : 0;
            }
            out[3] = area > 0 ? static_cast<quint8>(std::lround(sum[3] / area)) : 0;
        }
    }
    return scaled;
}
