// SPDX-License-Identifier: MIT
// A stand-in for the conversion library: its OggToWavQv answers 4600 + stage
// and touches no file, so a test can tell that this copy was the one bound.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t OggToWavQv(const char* /*path*/,
                                                                     int32_t stage) {
    return 4600 + stage;
}
