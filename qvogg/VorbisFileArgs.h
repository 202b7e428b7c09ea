// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The arguments the library passes to libvorbisfile, named once for the
// linear decode (WaveImage) and the segmented one (SegmentedDecode).
namespace qvogg::vorbisfile {

// The link argument: the current logical stream for ov_info, the whole file
// for ov_time_total and ov_pcm_total.
constexpr int kCurrentStream = -1;
constexpr int kEntireFile = -1;

// ov_read: little-endian, 16-bit words, signed samples.
constexpr int kLittleEndian = 0;
constexpr int kWordBytes = 2;
constexpr int kSigned = 1;

// Bytes of one decoded sample (kWordBytes as an image counts them).
constexpr int32_t kSampleBytes = 2;

}  // namespace qvogg::vorbisfile
