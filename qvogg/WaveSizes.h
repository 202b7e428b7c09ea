// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>

#include "qvogg.h"

// The sizes of the library's WAV images, as its decode and its reductions
// leave them: the one statement of those rules, which the reductions apply
// and the installer reads to know what a conversion will write before it
// runs. Header-only, on the library's public header alone.
namespace qvogg::WaveSizes {

// Header bytes before the PCM of every image: the smallest result of the
// exports.
constexpr int64_t kHeaderBytes = QVOGG_HEADER_SIZE;
// The largest PCM byte count whose image size still fits in 32 bits.
constexpr int64_t kMaxPcmBytes = INT32_MAX - kHeaderBytes;

// The PCM bytes a decode of this many frames gives: 16-bit samples.
constexpr int64_t decodedPcmBytes(int64_t frames, int32_t channels) {
    return frames * channels * 2;
}

// The buffer a decode reserves for a stream of the given duration: (rate x
// channels, in 32 bits) as double, times bytesPerSample, times seconds,
// ceiling. -1 when that is no count from 0 to kMaxPcmBytes (a negative,
// infinite or not-a-number duration, an overflowing product). A stream that
// decodes to more than this fails to load.
inline int64_t capacityForDuration(int32_t rate, int32_t channels, int32_t sampleBytes,
                                   double seconds) {
    // The product of rate and channels is formed in 32 bits, as stored files
    // have always been sized; the rest is double precision in this order.
    const int32_t samplesPerSecond =
        static_cast<int32_t>(static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels));
    const double size = std::ceil(static_cast<double>(samplesPerSecond) * sampleBytes * seconds);
    // Written so that a not-a-number size fails the test as well.
    if (!(size >= 0.0 && size <= static_cast<double>(kMaxPcmBytes))) {
        return -1;
    }
    return static_cast<int64_t>(size);
}

// HalveRate of 16-bit PCM: N output frames from exactly 2N input frames; a
// last odd frame and the bytes of an incomplete frame are dropped.
constexpr int64_t halvedRateFrames(int64_t pcmBytes, int32_t channels) {
    return pcmBytes / (4 * int64_t{channels});
}
constexpr int64_t halvedRatePcmBytes(int64_t pcmBytes, int32_t channels) {
    return 2 * int64_t{channels} * halvedRateFrames(pcmBytes, channels);
}

// MixToMono of a two-channel image: one sample for each whole frame.
constexpr int64_t monoFrames(int64_t pcmBytes, int32_t bytesPerSample) {
    return pcmBytes / (2 * int64_t{bytesPerSample});
}
constexpr int64_t monoPcmBytes(int64_t pcmBytes, int32_t bytesPerSample) {
    return bytesPerSample * monoFrames(pcmBytes, bytesPerSample);
}

// To8Bit of 16-bit PCM: one byte for each whole sample.
constexpr int64_t eightBitPcmBytes(int64_t pcmBytes) { return pcmBytes / 2; }

// The reduced copy of a decoded image of pcmBytes 16-bit PCM bytes in
// channels channels: HalveRate, then MixToMono (two channels only), then
// To8Bit, as the music pass runs them. The whole file, header included.
constexpr int64_t reducedImageBytes(int64_t pcmBytes, int32_t channels) {
    if (channels <= 0) {
        // HalveRate leaves such an image alone; To8Bit still narrows it.
        return kHeaderBytes + eightBitPcmBytes(pcmBytes);
    }
    int64_t pcm = halvedRatePcmBytes(pcmBytes, channels);
    if (channels == 2) {
        pcm = monoPcmBytes(pcm, 2);
    }
    return kHeaderBytes + eightBitPcmBytes(pcm);
}

// The full copy: the decoded image unchanged.
constexpr int64_t fullImageBytes(int64_t pcmBytes) { return kHeaderBytes + pcmBytes; }

}  // namespace qvogg::WaveSizes
