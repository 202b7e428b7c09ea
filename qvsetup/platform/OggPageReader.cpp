// SPDX-License-Identifier: MIT
#include "OggPageReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Offsets of the fields of a page header.
constexpr size_t kVersionAt = 4;
constexpr size_t kFlagsAt = 5;
constexpr size_t kGranuleAt = 6;
constexpr size_t kSerialAt = 14;
constexpr size_t kChecksumAt = 22;
constexpr size_t kSegmentsAt = 26;
constexpr size_t kFixedHeader = 27;
// 27 fixed bytes, 255 lacing values of 255 bytes each.
constexpr size_t kLargestHeader = kFixedHeader + 255;

constexpr uint8_t kFirstPage = 2;

// The identification header: packet type 1, "vorbis", version (4 bytes),
// channels (1), rate (4), three bit rates (12), block sizes (1), framing
// (1): 30 bytes.
constexpr size_t kIdentificationSize = 30;
constexpr size_t kChannelsAt = 11;
constexpr size_t kRateAt = 12;

// Bytes read at a time at the end of the file when looking for its last page.
constexpr int64_t kTailChunk = 8192;

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int64_t le64(const uint8_t* p) {
    return static_cast<int64_t>(uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32);
}

constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
        }
        table[i] = r;
    }
    return table;
}

// One file open for reading at any offset.
class File {
public:
    explicit File(const QByteArray& path) : m_fd(::open(path.constData(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_size = st.st_size;
        }
    }
    ~File() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // -1 when the file could not be opened as a regular file.
    int64_t size() const { return m_size; }

    // Up to count bytes from offset (fewer at the end of the file); false
    // when reading fails.
    bool read(int64_t offset, size_t count, std::vector<uint8_t>& into) const {
        into.resize(count);
        size_t have = 0;
        while (have < count) {
            const ssize_t got = ::pread(m_fd, into.data() + have, count - have,
                                        static_cast<off_t>(offset + static_cast<int64_t>(have)));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                break;
            }
            have += static_cast<size_t>(got);
        }
        into.resize(have);
        return true;
    }

private:
    int m_fd;
    int64_t m_size = -1;
};

// A page header as read at some offset.
struct PageHeader {
    uint8_t flags = 0;
    int64_t granule = -1;
    uint32_t serial = 0;
    size_t headerSize = 0;
    size_t bodySize = 0;
    size_t size() const { return headerSize + bodySize; }
};

// The header of the page at the start of bytes, when there is one whose
// lacing values lie within them.
std::optional<PageHeader> headerAt(const uint8_t* bytes, size_t available) {
    if (available < kFixedHeader || std::memcmp(bytes, "OggS", 4) != 0 || bytes[kVersionAt] != 0) {
        return std::nullopt;
    }
    PageHeader header;
    header.flags = bytes[kFlagsAt];
    header.granule = le64(bytes + kGranuleAt);
    header.serial = le32(bytes + kSerialAt);
    const size_t segments = bytes[kSegmentsAt];
    header.headerSize = kFixedHeader + segments;
    if (available < header.headerSize) {
        return std::nullopt;
    }
    for (size_t i = 0; i < segments; ++i) {
        header.bodySize += bytes[kFixedHeader + i];
    }
    return header;
}

bool checksumMatches(const uint8_t* page, size_t size) {
    return OggPageReader::pageChecksum(page, size) == le32(page + kChecksumAt);
}

// The stream's format from the body of its first page, which holds the
// identification header and nothing else.
std::optional<OggPageReader::Stream> identification(const uint8_t* body, size_t size) {
    static constexpr uint8_t kMagic[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    if (size < kIdentificationSize || std::memcmp(body, kMagic, sizeof kMagic) != 0) {
        return std::nullopt;
    }
    OggPageReader::Stream stream;
    stream.channels = body[kChannelsAt];
    const uint32_t rate = le32(body + kRateAt);
    if (stream.channels == 0 || rate == 0 || rate > INT32_MAX) {
        return std::nullopt;
    }
    stream.rate = static_cast<int32_t>(rate);
    return stream;
}

// The first page of the file: where it starts, its header and its
// stream's format. Junk before it is passed over, as decoders do.
struct FirstPage {
    int64_t offset = 0;
    PageHeader header;
    OggPageReader::Stream stream;
};

std::optional<FirstPage> firstPage(const File& file, int64_t from) {
    std::vector<uint8_t> bytes;
    if (!file.read(from, 4096, bytes)) {
        return std::nullopt;
    }
    for (size_t at = 0; at + kFixedHeader <= bytes.size(); ++at) {
        const std::optional<PageHeader> header = headerAt(bytes.data() + at, bytes.size() - at);
        if (!header || (header->flags & kFirstPage) == 0) {
            continue;
        }
        std::vector<uint8_t> page;
        if (!file.read(from + static_cast<int64_t>(at), header->size(), page) ||
            page.size() != header->size() || !checksumMatches(page.data(), page.size())) {
            continue;
        }
        const std::optional<OggPageReader::Stream> stream =
            identification(page.data() + header->headerSize, header->bodySize);
        if (!stream) {
            return std::nullopt;
        }
        return FirstPage{from + static_cast<int64_t>(at), *header, *stream};
    }
    return std::nullopt;
}

// The last complete page of the file with a granule position (a page on
// which some packet ends), looked for backwards from the end: its header.
std::optional<PageHeader> lastPage(const File& file, int64_t notBefore) {
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> page;
    for (int64_t end = file.size(); end > notBefore;) {
        const int64_t start = std::max(notBefore, end - kTailChunk);
        // Three bytes more, so that a page starting just before the end of
        // this chunk is seen whole in its name.
        const size_t count = static_cast<size_t>(std::min(file.size(), end + 3) - start);
        if (!file.read(start, count, chunk)) {
            return std::nullopt;
        }
        for (size_t at = chunk.size(); at-- > 0;) {
            const int64_t offset = start + static_cast<int64_t>(at);
            if (offset >= end || chunk.size() - at < 4 ||
                std::memcmp(chunk.data() + at, "OggS", 4) != 0) {
                continue;
            }
            std::optional<PageHeader> header = headerAt(chunk.data() + at, chunk.size() - at);
            if (!header) {
                // Its lacing values run past the chunk: read them on their own.
                if (!file.read(offset, kLargestHeader, page)) {
                    return std::nullopt;
                }
                header = headerAt(page.data(), page.size());
            }
            if (!header || header->granule == -1 ||
                offset + static_cast<int64_t>(header->size()) > file.size()) {
                continue;
            }
            const uint8_t* whole = chunk.data() + at;
            if (at + header->size() > chunk.size()) {
                if (!file.read(offset, header->size(), page) || page.size() != header->size()) {
                    return std::nullopt;
                }
                whole = page.data();
            }
            if (!checksumMatches(whole, header->size())) {
                continue;
            }
            return header;
        }
        end = start;
    }
    return std::nullopt;
}

// Every stream of a chained file, from the page headers walked forward.
std::optional<std::vector<OggPageReader::Stream>> chainedStreams(const File& file,
                                                                 const FirstPage& first) {
    std::vector<OggPageReader::Stream> streams{first.stream};
    uint32_t serial = first.header.serial;
    std::vector<uint8_t> bytes;
    for (int64_t offset = first.offset; offset < file.size();) {
        if (!file.read(offset, kLargestHeader, bytes)) {
            return std::nullopt;
        }
        const std::optional<PageHeader> header = headerAt(bytes.data(), bytes.size());
        if (!header) {
            // Lost the pages (junk or damage): on at the next one there is.
            const std::optional<FirstPage> next = firstPage(file, offset + 1);
            if (!next) {
                break;
            }
            offset = next->offset;
            continue;
        }
        if (offset + static_cast<int64_t>(header->size()) > file.size()) {
            break;  // cut short: this page never completes
        }
        if ((header->flags & kFirstPage) != 0 && header->serial != serial &&
            offset != first.offset) {
            std::vector<uint8_t> page;
            if (!file.read(offset, header->size(), page) || page.size() != header->size()) {
                return std::nullopt;
            }
            const std::optional<OggPageReader::Stream> stream =
                identification(page.data() + header->headerSize, header->bodySize);
            if (!stream) {
                break;  // a stream that is not Vorbis ends what decodes
            }
            streams.push_back(*stream);
            serial = header->serial;
        } else if (header->serial == serial && header->granule != -1) {
            streams.back().frames = header->granule;
        }
        offset += static_cast<int64_t>(header->size());
    }
    return streams;
}

}  // namespace

uint32_t OggPageReader::pageChecksum(const uint8_t* page, size_t size) {
    static constexpr std::array<uint32_t, 256> kTable = crcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = i >= kChecksumAt && i < kChecksumAt + 4 ? 0 : page[i];
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

std::optional<std::vector<OggPageReader::Stream>> OggPageReader::read(const QByteArray& hostPath) {
    const File file(hostPath);
    if (file.size() < 0) {
        return std::nullopt;
    }
    const std::optional<FirstPage> first = firstPage(file, 0);
    if (!first) {
        return std::nullopt;
    }
    const std::optional<PageHeader> last = lastPage(file, first->offset);
    if (!last) {
        return std::nullopt;
    }
    if (last->serial != first->header.serial) {
        return chainedStreams(file, *first);
    }
    Stream stream = first->stream;
    stream.frames = std::max<int64_t>(last->granule, 0);
    return std::vector<Stream>{stream};
}
