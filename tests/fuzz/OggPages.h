// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvfuzz {

// Gives every complete Ogg page in data a correct checksum, in place. libogg
// drops a page whose checksum does not match, so without this nearly every
// mutation of a page would be thrown away before the decoder sees it.
//
// A page starts with "OggS"; byte 26 holds the number of segments, the
// segment table follows the 27 fixed header bytes, and the page body is the
// sum of the segment sizes. The checksum (bytes 22 to 25, little-endian) is
// the CRC-32 with polynomial 0x04c11db7, no reflection, initial value 0 and
// no final inversion, over the whole page with those four bytes taken as 0.
void repairOggPageChecksums(uint8_t* data, size_t size);

}  // namespace qvfuzz
