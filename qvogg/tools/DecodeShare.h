// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// How much of a tune the library has decoded, seen from outside it: the
// library decodes a stream into one block sized for the whole stream, whose
// pages become resident as they are filled, so a worker's resident memory
// grows by the bytes decoded. The share is that growth against the decoded
// size the stream's own headers give.
class DecodeShare {
public:
    // The bytes of 16-bit PCM that source decodes to: its frames (the whole
    // stream, every link) times the first link's channels times 2, as the
    // library decodes it; 0 when the headers do not say.
    static int64_t pcmBytes(const std::string& source);
    // The resident memory of process pid in bytes; -1 when it cannot be read.
    static int64_t residentBytes(pid_t pid);
    // The percentage decoded, 0 to 99 (100 is left for the end), from the
    // resident memory at the start and now; -1 when pcmBytes is unknown.
    static int percent(int64_t pcmBytes, int64_t residentAtStart, int64_t residentNow);
};
