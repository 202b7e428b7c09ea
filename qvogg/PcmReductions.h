// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace qvogg {

// The loops of WaveImage::MixToMono and To8Bit over a range of their outputs,
// in place in the PCM at pcm. Output i is written behind the input it comes
// from, so ranges computed one after another from output 0 up give the bytes
// of one pass over the whole image.

// Mono samples [begin, end) from two-channel 16-bit frames: (left + right) / 2
// in 32 bits, truncated toward zero.
void mixToMono16(uint8_t* pcm, int64_t begin, int64_t end);

// Mono samples [begin, end) from two-channel 8-bit frames: floor((a + b) / 2).
void mixToMono8(uint8_t* pcm, int64_t begin, int64_t end);

// 8-bit samples [begin, end) from 16-bit ones: the high byte of the
// little-endian sample with its top bit inverted.
void to8Bit(uint8_t* pcm, int64_t begin, int64_t end);

}  // namespace qvogg
