// SPDX-License-Identifier: MIT
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>

namespace qvogg {

// ov_read with the library's arguments (16-bit little-endian signed samples,
// interleaved): decodes up to room bytes of whole frames of the current
// link into at and returns their count, 0 at the end of the stream, or
// libvorbisfile's negative code; *link is the link they came from. The bytes,
// results and decoder state after the call are those of ov_read. On x86-64
// the samples are taken as floats (ov_read_float) and converted here, four
// at a time, with the rounding and saturation that ov_read's own loop gives
// there one sample at a time; elsewhere this is ov_read itself.
[[nodiscard]] long readPcm16(OggVorbis_File& decoder, uint8_t* at, int room, int* link);

}  // namespace qvogg
