// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace qvogg {

// The filter of WaveImage::HalveRate, w[0] to w[9]: each the double nearest to
// its decimal value. Symmetric and all positive.
inline constexpr double kHalveRateWeights[10] = {1.0,     54.6,   1096.6, 8103.1, 22026.5,
                                                 22026.5, 8103.1, 1096.6, 54.6,   1.0};

// Outputs a worker of HalveRate is given at least: fewer would not repay
// starting its thread.
inline constexpr int64_t kHalveRateMinShare = 32768;

// Instruction sets the filter can run on. Every kernel gives the same bits:
// each output is the same sequence of IEEE double operations in every lane.
enum class HalveRateKernel {
    automatic,  // the fastest one this processor runs
    portable,   // the compiler's baseline for the target
    avx2,       // four outputs per vector register
};

// True when kernel can run on this processor (automatic and portable always).
[[nodiscard]] bool halveRateKernelAvailable(HalveRateKernel kernel);

// Replaces the 2 x outputFrames interleaved 16-bit frames of channels
// channels at pcm by outputFrames filtered frames, packed from the start, in
// place. Output k of a channel is the weighted mean of its input frames 2k-4
// to 2k+5 that exist (taps in increasing order, the weight sum formed the same
// way), truncated toward zero. Long images are split among up to workers
// threads (started and joined here), none given fewer than minShare outputs;
// the bytes are the same for any count and share.
void halveRatePcm(uint8_t* pcm, int32_t channels, int32_t outputFrames,
                  HalveRateKernel kernel = HalveRateKernel::automatic, int workers = 1,
                  int64_t minShare = kHalveRateMinShare);

// Input frames beyond 2 x end that computing outputs below end reads: the
// window reaches frame 2k + 5 of output k, and the last block's vectors
// stage up to frame 2 x end + 9.
inline constexpr int64_t kHalveRateReadsBeyond = 10;

// Outputs [begin, end) of halveRatePcm's filter, on the calling thread, in
// place. Ranges computed one after another from output 0 up, the first at
// least four outputs long, give the bytes of halveRatePcm: output k
// overwrites input frame k, which only outputs up to k / 2 + 2 read. Reads
// input frames from 2 x begin - 4 to 2 x end + kHalveRateReadsBeyond - 1,
// never from 2 x outputFrames on.
void halveRateRange(uint8_t* pcm, int32_t channels, int32_t outputFrames, int64_t begin,
                    int64_t end, HalveRateKernel kernel = HalveRateKernel::automatic);

// Bytes [begin, end) of the reduced copy of the 2 x outputFrames 16-bit
// frames of one or two channels at pcm: HalveRate, MixToMono (two channels)
// and To8Bit in turn, one 8-bit mono sample per output frame, stored from
// into (byte begin first), with the bits of those three passes. On the
// calling thread; pcm is only read, the input frames that halveRateRange
// reads for the same outputs.
void reducedCopyRange(const uint8_t* pcm, int32_t channels, int32_t outputFrames, int64_t begin,
                      int64_t end, uint8_t* into,
                      HalveRateKernel kernel = HalveRateKernel::automatic);

}  // namespace qvogg
