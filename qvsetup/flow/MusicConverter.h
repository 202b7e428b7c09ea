// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <cstdint>

// The staged conversion of the music pass: one call per stage on the
// conversion library's resident image (0 decode, 1 write WAV, 2 halve the
// rate, 3 mix to mono, 4 reduce to 8 bits, 5 release).
class MusicConverter {
public:
    virtual ~MusicConverter() = default;

    // hostPath is a host path in UTF-8 (no drive letter). The result is the
    // image size (46 or more), or -2 to -6 when stage 0 could not decode.
    virtual int32_t OggToWavQv(const QByteArray& hostPath, int32_t stage) = 0;
};
