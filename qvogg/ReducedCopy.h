// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "SegmentedDecode.h"

namespace qvogg {

class WaveImage;

// The reduced copy of a decoded image of one or two channels, HalveRate,
// MixToMono (two channels) and To8Bit in turn, made out of place in a block
// of its own: one 8-bit mono sample per output frame. The image's PCM is
// only read. The block is mapped for the copy alone and unmapped with it, so
// that it leaves nothing behind in the allocator's heap.
//
// As the listener of a segmented decode into the image's block it makes,
// on each segment's worker as soon as that segment is decoded, the outputs
// whose inputs all lie in that segment; complete() makes the few that
// straddle two segments, or all of them when it was told of nothing. The
// bytes are those of the three passes over the whole image.
class ReducedCopy final : public SegmentedDecode::Listener {
public:
    // image: whose channels planned() reads (the decode has set them then).
    explicit ReducedCopy(const WaveImage& image) : m_image(image) {}
    ~ReducedCopy();
    ReducedCopy(const ReducedCopy&) = delete;
    ReducedCopy& operator=(const ReducedCopy&) = delete;

    bool planned(int64_t bytes) override;
    // Only for decodes into a block: data is the block's PCM at offset.
    void decoded(const uint8_t* data, int64_t size, int64_t offset) override;
    void abandoned() override;

    // Plans the copy of bytes 16-bit PCM bytes in channels channels: false
    // for other channel counts, an empty image or no memory for the block.
    bool plan(int32_t channels, int64_t bytes);

    // Makes every output not made yet from the planned bytes of 16-bit PCM
    // at pcm, on up to workers threads. False, with nothing made, when
    // nothing was planned or bytes is not what was.
    bool complete(const uint8_t* pcm, int64_t bytes, int workers);

    // The copy's pcmBytes() bytes once complete() has succeeded.
    const uint8_t* pcm() const { return m_block; }
    int64_t pcmBytes() const { return m_outputs; }

private:
    // Outputs [begin, end) into the block.
    void make(const uint8_t* pcm, int64_t begin, int64_t end);
    void clear();

    const WaveImage& m_image;
    int32_t m_channels = 0;
    int64_t m_bytes = 0;
    int64_t m_outputs = 0;
    uint8_t* m_block = nullptr;
    std::mutex m_madeLock;
    // The output ranges made so far, in the order they were made.
    std::vector<std::pair<int64_t, int64_t>> m_made;
};

}  // namespace qvogg
