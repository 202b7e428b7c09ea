// SPDX-License-Identifier: MIT
// The three reductions of a wave image. They work in place on the image's own
// buffer and allocate nothing; bytes beyond a reduced pcmBytes are simply no
// longer part of the image. An empty image (no buffer) is left as it is.
//
// MixToMono and To8Bit write output i behind the input it came from, so one
// forward pass never overwrites input it has not read yet; on little-endian
// hosts they handle eight or sixteen samples per step, reading each group
// before storing its result.

#include <bit>
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "HalveRateKernel.h"
#include "PcmReductions.h"
#include "ReducedCopy.h"
#include "VectorMoves.h"
#include "WaveImage.h"
#include "WaveSizes.h"
#include "WorkerThreads.h"

namespace qvogg {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Outputs of MixToMono a worker is given at least: a single forward loop over
// fewer is quicker than starting a thread for them.
constexpr int64_t kMinSharePerWorker = 262144;

// Eight 32-bit words, each a stereo frame of 16-bit samples (left low).
using Frames8 = int32_t __attribute__((vector_size(32)));
using Samples8 = int16_t __attribute__((vector_size(16)));
// Sixteen 16-bit words: pairs of bytes, or samples whose high byte is wanted.
using Words16 = uint16_t __attribute__((vector_size(32)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

}  // namespace

void mixToMono16(uint8_t* pcm, int64_t begin, int64_t end) {
    int64_t i = begin;
    if constexpr (kLittleEndian) {
        for (; i + 8 <= end; i += 8) {
            Frames8 x;
            loadInto(x, pcm + 4 * i);
            const Frames8 mean = (((x << 16) >> 16) + (x >> 16)) / 2;
            storeFrom(pcm + 2 * i, __builtin_convertvector(mean, Samples8));
        }
    }
    for (; i < end; ++i) {
        const int32_t left = getLe16s(pcm + 4 * i);
        const int32_t right = getLe16s(pcm + 4 * i + 2);
        // The sum is formed in 32 bits; the division truncates toward zero.
        putLe16s(pcm + 2 * i, static_cast<int16_t>((left + right) / 2));
    }
}

void mixToMono8(uint8_t* pcm, int64_t begin, int64_t end) {
    int64_t i = begin;
    if constexpr (kLittleEndian) {
        for (; i + 16 <= end; i += 16) {
            Words16 x;
            loadInto(x, pcm + 2 * i);
            const Words16 mean = ((x & 0xff) + (x >> 8)) >> 1;
            storeFrom(pcm + i, __builtin_convertvector(mean, Bytes16));
        }
    }
    for (; i < end; ++i) {
        pcm[i] = static_cast<uint8_t>((pcm[2 * i] + pcm[2 * i + 1]) / 2);
    }
}

void to8Bit(uint8_t* pcm, int64_t begin, int64_t end) {
    int64_t i = begin;
    // The high byte of the little-endian sample with its top bit inverted:
    // floor(sample / 256) + 128, the low byte dropped without rounding.
    if constexpr (kLittleEndian) {
        for (; i + 16 <= end; i += 16) {
            Words16 x;
            loadInto(x, pcm + 2 * i);
            const Bytes16 narrow = __builtin_convertvector(x >> 8, Bytes16) ^ 0x80;
            storeFrom(pcm + i, narrow);
        }
    }
    for (; i < end; ++i) {
        pcm[i] = static_cast<uint8_t>(pcm[2 * i + 1] ^ 0x80);
    }
}

void WaveImage::HalveRate() {
    if (bytesPerSample != 2 || buffer == nullptr || channels <= 0 || pcmBytes < 0) {
        return;
    }
    const bool deferred = deferReduction(Reduction::halveRate);
    // N output frames from exactly 2N input frames; a last odd frame and the
    // bytes of an incomplete frame are not used. Both counts are below the
    // input's, so they fit in 32 bits.
    const int32_t outputFrames =
        static_cast<int32_t>(WaveSizes::halvedRateFrames(pcmBytes, channels));
    sampleRate /= 2;
    if (!deferred) {
        halveRatePcm(buffer + headerSize, channels, outputFrames, HalveRateKernel::automatic,
                     WorkerThreads::available());
    }
    pcmBytes = static_cast<int32_t>(WaveSizes::halvedRatePcmBytes(pcmBytes, channels));
    reductionDone(deferred);
}

void WaveImage::MixToMono() {
    if (channels != 2 || buffer == nullptr || pcmBytes < 0) {
        return;
    }
    const bool deferred = deferReduction(Reduction::mixToMono);
    channels = 1;
    uint8_t* pcm = buffer + headerSize;
    // Output i is written over input i and read from inputs 2i and 2i + 1 (as
    // samples, or as bytes): a halving pass, on several cores for long images.
    const int workers = WorkerThreads::available();
    if (bytesPerSample == 2) {
        const int32_t frames = static_cast<int32_t>(WaveSizes::monoFrames(pcmBytes, 2));
        auto mix = [pcm](int64_t begin, int64_t end) { mixToMono16(pcm, begin, end); };
        if (!deferred) {
            WorkerThreads::runHalvingPass(frames, workers, kMinSharePerWorker, mix);
        }
        pcmBytes = static_cast<int32_t>(WaveSizes::monoPcmBytes(pcmBytes, 2));
    } else {
        const int32_t frames = static_cast<int32_t>(WaveSizes::monoFrames(pcmBytes, 1));
        auto mix = [pcm](int64_t begin, int64_t end) { mixToMono8(pcm, begin, end); };
        if (!deferred) {
            WorkerThreads::runHalvingPass(frames, workers, kMinSharePerWorker, mix);
        }
        pcmBytes = static_cast<int32_t>(WaveSizes::monoPcmBytes(pcmBytes, 1));
    }
    reductionDone(deferred);
}

void WaveImage::To8Bit() {
    if (bytesPerSample != 2 || buffer == nullptr || pcmBytes < 0) {
        return;
    }
    const bool deferred = deferReduction(Reduction::to8Bit);
    bytesPerSample = 1;
    const int32_t samples = static_cast<int32_t>(WaveSizes::eightBitPcmBytes(pcmBytes));
    if (!deferred) {
        to8Bit(buffer + headerSize, 0, samples);
    }
    pcmBytes = samples;
    reductionDone(deferred);
}

WaveImage::Shape WaveImage::shape() const {
    return {headerSize, channels, pcmBytes, bytesPerSample, sampleRate};
}

void WaveImage::setShape(const Shape& to) {
    headerSize = to.headerSize;
    channels = to.channels;
    pcmBytes = to.pcmBytes;
    bytesPerSample = to.bytesPerSample;
    sampleRate = to.sampleRate;
}

int WaveImage::chainLength() const { return m_loadedShape.channels == 2 ? 3 : 2; }

WaveImage::Reduction WaveImage::chainStep(int index) const {
    // MixToMono leaves a one-channel image alone, so its chain skips it.
    static constexpr Reduction kStereo[] = {Reduction::halveRate, Reduction::mixToMono,
                                            Reduction::to8Bit};
    static constexpr Reduction kMono[] = {Reduction::halveRate, Reduction::to8Bit};
    return m_loadedShape.channels == 2 ? kStereo[index] : kMono[index];
}

bool WaveImage::deferReduction(Reduction step) {
    // The image is no longer the PCM as loaded, and the program reduces
    // what it loads.
    dropEarlyCopy();
    m_reductionsFollow = true;
    if (m_chain && shape() == m_chainShape && m_chainSteps < chainLength() &&
        chainStep(m_chainSteps) == step) {
        return true;
    }
    settleReductions();
    m_chain = false;
    m_reducedCopy.reset();
    return false;
}

void WaveImage::reductionDone(bool deferred) {
    if (!deferred) {
        return;
    }
    ++m_chainSteps;
    m_chainShape = shape();
    if (m_chainSteps < chainLength()) {
        return;
    }
    // The last step: the reduced copy, made while the image decoded or now
    // in one pass, takes the PCM's place behind the header area as it
    // stands, and the block gives back the rest.
    const int steps = m_chainSteps;
    std::unique_ptr<ReducedCopy> copy = std::move(m_reducedCopy);
    m_chain = false;
    m_chainSteps = 0;
    if (copy == nullptr) {
        copy.reset(new (std::nothrow) ReducedCopy(*this));
        if (copy != nullptr && !copy->plan(m_loadedShape.channels, m_loadedShape.pcmBytes)) {
            copy.reset();
        }
    }
    if (copy != nullptr &&
        copy->complete(buffer + headerSize, m_loadedShape.pcmBytes, WorkerThreads::available())) {
        std::memcpy(buffer + headerSize, copy->pcm(), static_cast<size_t>(copy->pcmBytes()));
        copy.reset();
        shrinkBlock(pcmBytes);
        return;
    }
    // Without the memory for a copy the passes run in place.
    replayReductions(steps);
}

void WaveImage::settleReductions() {
    if (!m_chain || m_chainSteps == 0) {
        return;
    }
    const int steps = m_chainSteps;
    m_chain = false;
    m_chainSteps = 0;
    m_reducedCopy.reset();
    replayReductions(steps);
}

void WaveImage::replayReductions(int steps) {
    // Each reduction sets the fields from the loaded ones as it did when it
    // was deferred; the fields as they stand are kept, should they have
    // changed since.
    const Shape now = shape();
    setShape(m_loadedShape);
    for (int i = 0; i < steps; ++i) {
        switch (chainStep(i)) {
            case Reduction::halveRate:
                HalveRate();
                break;
            case Reduction::mixToMono:
                MixToMono();
                break;
            case Reduction::to8Bit:
                To8Bit();
                break;
        }
    }
    setShape(now);
}

}  // namespace qvogg
