// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// What an Ogg Vorbis file holds, read from its pages without decoding: the
// channels and sample rate of each logical stream (its identification
// header) and its frames (the granule position of its last page). A few
// kilobytes are read for a file of one stream, its first page and its last
// ones; only a chained file (streams one after another) has its page headers
// walked, one small read per page.
//
// Page layout: "OggS", version 0, flags (2 first page of a stream, 4 last),
// the granule position (64-bit little-endian, -1 on a page where no packet
// ends), the stream's serial number, the page number, the CRC-32, the number
// of lacing values and the lacing values; the body is their sum.
class OggPageReader {
public:
    struct Stream {
        int32_t channels = 0;
        int32_t rate = 0;
        // Frames decoded from it: the last granule position, the streams of
        // every encoder starting at position 0. A file cut short counts up
        // to its last complete page.
        int64_t frames = 0;
    };

    // The logical streams of the file at hostPath, in their order; nullopt
    // when it cannot be read or does not start as an Ogg Vorbis stream.
    static std::optional<std::vector<Stream>> read(const QByteArray& hostPath);

    // The checksum of a page (with its four checksum bytes taken as 0): the
    // CRC-32 with polynomial 0x04c11db7, unreflected, starting at 0.
    static uint32_t pageChecksum(const uint8_t* page, size_t size);
};
