// SPDX-License-Identifier: MIT
#include "OggPages.h"

#include <array>
#include <cstring>

namespace qvfuzz {

namespace {

// Walks through a buffer page by page and writes a matching checksum into each complete Ogg page,
// so that changed data still passes a reader's checksum test. Bytes that do not start a page are
// stepped over, and a page cut off by the end stops the walk.
constexpr size_t kFixedHeaderBytes = 27;
constexpr size_t kSegmentCountAt = 26;
constexpr size_t kChecksumAt = 22;

std::array<uint32_t, 256> makeTable() {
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

uint32_t pageChecksum(const uint8_t* page, size_t size) {
    static const std::array<uint32_t, 256> kTable = makeTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // The checksum field counts as zeros, so its old content has no effect.
        const uint8_t byte = (i >= kChecksumAt && i < kChecksumAt + 4) ? 0 : page[i];
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xff];
    }
    return crc;
}

}  // namespace

void repairOggPageChecksums(uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos + kFixedHeaderBytes <= size) {
        if (std::memcmp(data + pos, "OggS", 4) != 0) {
            ++pos;
            continue;
        }
        const size_t segments = data[pos + kSegmentCountAt];
        if (pos + kFixedHeaderBytes + segments > size) {
            return;
        }
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) {
            body += data[pos + kFixedHeaderBytes + i];
        }
        // Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
        const size_t pageSize = kFixedHeaderBytes + segments + body;
        if (pos + pageSize > size) {
            return;
        }
        const uint32_t crc = pageChecksum(data + pos, pageSize);
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first, as the Ogg format stores its numbers.
            data[pos + kChecksumAt + i] = static_cast<uint8_t>(crc >> (8 * i));
        }
        pos += pageSize;
    }
}

}  // namespace qvfuzz
