// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace qvogg {

// Little-endian fields of the WAV format and of 16-bit PCM samples, stored and
// read byte by byte so that the layout does not depend on the host.

inline void putLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void putLe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

inline int16_t getLe16s(const uint8_t* at) {
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

inline void putLe16s(uint8_t* at, int16_t value) { putLe16(at, static_cast<uint16_t>(value)); }

}  // namespace qvogg
