// SPDX-License-Identifier: MIT
// A library that loads but exports no OggToWavQv.
extern "C" __attribute__((visibility("default"))) int qvNothingHere() { return 0; }
