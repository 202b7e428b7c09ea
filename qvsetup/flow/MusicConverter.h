// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <cstdint>

#include "qvogg.h"

// The staged conversion of the music pass: one call per stage on the
// conversion library's resident image, the stages and results being those
// of the library's OggToWavQv (qvogg.h: QVOGG_STAGE_LOAD to
// QVOGG_STAGE_RELEASE).
class MusicConverter {
public:
    virtual ~MusicConverter() = default;

    // hostPath is a host path in UTF-8 (no drive letter). The result is the
    // image size (QVOGG_HEADER_SIZE or more), or one of QVOGG_E_OPEN to
    // QVOGG_E_DECODE (negative) when QVOGG_STAGE_LOAD could not decode.
    virtual int32_t OggToWavQv(const QByteArray& hostPath, int32_t stage) = 0;

    // The system's error number that the last call left (a write that
    // failed: ENOSPC for a full disk), 0 when it tells none. The library
    // reports no reason of its own; this is what its last system call met.
    virtual int lastError() const { return 0; }
};
