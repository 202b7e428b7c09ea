// SPDX-License-Identifier: MIT
#include "HalveRateKernel.h"

#include <algorithm>
#include <bit>

#include "ByteOrder.h"
#include "VectorMoves.h"
#include "WorkerThreads.h"

namespace qvogg {

namespace {

// Output frames computed per block. A block's inputs are copied (as doubles)
// before its outputs are stored, and a block's outputs land on frames below
// the first input of the next block once a block holds at least four frames,
// so the filter works in place without a copy of the PCM.
constexpr int64_t kBlockFrames = 256;
constexpr int kLanes = 4;
// Staged pairs of input frames per channel: one per output, two either side
// for the window's reach, and the lanes that a last partial vector reads.
constexpr int64_t kStagedPairs = kBlockFrames + 4 + kLanes;

using Vec = double __attribute__((vector_size(kLanes * sizeof(double))));
using IntVec = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
using IntPairVec = int32_t __attribute__((vector_size(2 * kLanes * sizeof(int32_t))));
using Short4 = int16_t __attribute__((vector_size(4 * sizeof(int16_t))));
using Short8 = int16_t __attribute__((vector_size(8 * sizeof(int16_t))));
using Byte16 = uint8_t __attribute__((vector_size(16)));
// The sum of all ten weights in increasing tap order: the weight sum of every
// window that lies wholly inside the data.
double fullWindowSum() {
    double sum = 0.0;
    for (const double w : kHalveRateWeights) {
        sum += w;
    }
    return sum;
}

// The weight sum over the taps of output k whose input frames 2k-4+t exist
// among 2n input frames, accumulated in increasing t from 0.0.
double weightSumFor(int64_t k, int64_t n) {
    double sum = 0.0;
    for (int t = 0; t < 10; ++t) {
        const int64_t frame = 2 * k - 4 + t;
        if (frame >= 0 && frame < 2 * n) {
            sum += kHalveRateWeights[t];
        }
    }
    return sum;
}

// Staged inputs of one channel: pair p holds input frames 2m and 2m+1 of the
// block's pair range, even and odd frames apart.
struct Staging {
    alignas(32) double even[kStagedPairs];
    alignas(32) double odd[kStagedPairs];
};

// The outputs of kVectors vectors of four frames, from vector v on, for each
// of kChannels channels staged in st[0] to st[kChannels - 1]: q[i] holds
// channel i % kChannels of vector v + i / kChannels. Tap t of output k reads
// frame 2k-4+t: even taps from the even frames, odd taps from the odd ones,
// starting two pairs back. The chains of additions are independent and
// interleaved, so that the processor overlaps them.
//
// Each lane sums its ten products in increasing tap order with separate
// multiply and add (this file is compiled without contraction into fused
// multiply-add), then divides and truncates, exactly as a scalar loop would.
// The quotient lies between the window's smallest and largest sample, so it
// fits 16 bits.
template <int kChannels, int kVectors>
inline __attribute__((always_inline)) void filterVectors(const Staging* st,
                                                         const double* weightSums, int64_t v,
                                                         IntVec (&q)[kChannels * kVectors]) {
    constexpr int kChains = kChannels * kVectors;
    Vec s[kChains];
#pragma GCC unroll 8
    for (int i = 0; i < kChains; ++i) {
        Vec x;
        loadInto(x, st[i % kChannels].even + (v + i / kChannels) * kLanes);
        s[i] = kHalveRateWeights[0] * x;
    }
#pragma GCC unroll 9
    for (int t = 1; t < 10; ++t) {
        // Tap t: pair t / 2 of the window, the even or odd frame by t's parity.
#pragma GCC unroll 8
        for (int i = 0; i < kChains; ++i) {
            const Staging& from = st[i % kChannels];
            Vec x;
            loadInto(x, (t % 2 == 0 ? from.even : from.odd) + (v + i / kChannels) * kLanes + t / 2);
            s[i] = s[i] + kHalveRateWeights[t] * x;
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < kChains; ++i) {
        Vec w;
        loadInto(w, weightSums + (v + i / kChannels) * kLanes);
        q[i] = __builtin_convertvector(s[i] / w, IntVec);
    }
}

// Stores lanes output frames of kChannels channels (q[c], one vector each) at
// out, interleaved.
template <int kChannels>
inline __attribute__((always_inline)) void storeFrames(uint8_t* out, const IntVec* q,
                                                       int64_t lanes) {
    if (lanes == kLanes && std::endian::native == std::endian::little) {
        if constexpr (kChannels == 1) {
            storeFrom(out, __builtin_convertvector(q[0], Short4));
            return;
        } else if constexpr (kChannels == 2) {
            const IntPairVec both = __builtin_shufflevector(q[0], q[1], 0, 4, 1, 5, 2, 6, 3, 7);
            storeFrom(out, __builtin_convertvector(both, Short8));
            return;
        }
    }
    for (int64_t l = 0; l < lanes; ++l) {
        for (int c = 0; c < kChannels; ++c) {
            putLe16s(out + (l * kChannels + c) * 2, static_cast<int16_t>(q[c][l]));
        }
    }
}

// Stores lanes outputs of the reduced copy at out, one byte each: the mean
// of both channels (their sum in 32 bits, halved toward zero) when there are
// two, as MixToMono forms it, then the high byte of that 16-bit sample with
// its top bit inverted, as To8Bit forms it. Lanes from lanes on hold no
// output (their weight sum is a stand-in) and are not computed with.
template <int kChannels>
inline __attribute__((always_inline)) void storeReduced(uint8_t* out, const IntVec* q,
                                                        int64_t lanes) {
    static_assert(kChannels == 1 || kChannels == 2);
    if (lanes == kLanes && std::endian::native == std::endian::little) {
        IntVec mono = q[0];
        if constexpr (kChannels == 2) {
            mono = (q[0] + q[1]) / 2;
        }
        const IntVec narrow = ((mono >> 8) & 0xff) ^ 0x80;
        // The low byte of each lane, gathered by one byte shuffle.
        const Byte16 bytes = std::bit_cast<Byte16>(narrow);
        storeFrom(out, __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12));
        return;
    }
    for (int64_t l = 0; l < lanes; ++l) {
        const int32_t mono = kChannels == 2 ? (q[0][l] + q[1][l]) / 2 : q[0][l];
        out[l] = static_cast<uint8_t>(((mono >> 8) & 0xff) ^ 0x80);
    }
}

// The outputs of storeFrames, or with kReduced those of storeReduced.
template <int kChannels, bool kReduced>
inline __attribute__((always_inline)) void storeOutputs(uint8_t* out, const IntVec* q,
                                                        int64_t lanes) {
    if constexpr (kReduced) {
        storeReduced<kChannels>(out, q, lanes);
    } else {
        storeFrames<kChannels>(out, q, lanes);
    }
}

// Zeroes the pairs [0, pLo) and [pHi, pairs): frames outside the data.
inline __attribute__((always_inline)) void zeroOutside(int64_t pLo, int64_t pHi, int64_t pairs,
                                                       Staging& st) {
    for (int64_t p = 0; p < pLo; ++p) {
        st.even[p] = 0.0;
        st.odd[p] = 0.0;
    }
    for (int64_t p = std::max(pHi, pLo); p < pairs; ++p) {
        st.even[p] = 0.0;
        st.odd[p] = 0.0;
    }
}

// Stages pairs [pLo, pHi) of channel c from in, which points at channel c of
// the pair's first frame; scalar, for any channel count.
inline __attribute__((always_inline)) void stageScalar(const uint8_t* in, int64_t channels,
                                                       int64_t p, int64_t pHi, Staging& st) {
    const int64_t frameBytes = 2 * channels;
    for (; p < pHi; ++p, in += 2 * frameBytes) {
        st.even[p] = getLe16s(in);
        st.odd[p] = getLe16s(in + frameBytes);
    }
}

// Stages pairs [pLo, pHi) of every channel, from the pair of frames 2m and
// 2m+1 at pairAt. Vectorised for one and two channels on little-endian hosts,
// where the PCM's bytes are the host's 16-bit samples.
template <int kChannels>
inline __attribute__((always_inline)) void stageAll(const uint8_t* pairAt, int64_t pLo, int64_t pHi,
                                                    Staging* st) {
    int64_t p = pLo;
    if constexpr (std::endian::native == std::endian::little) {
        // Read as 32-bit words, the low half is the first sample of the word
        // and the high half the second; shifts sign-extend either.
        if constexpr (kChannels == 1) {
            // A word is a pair of mono frames: even frame low, odd frame high.
            for (; p + 4 <= pHi; p += 4, pairAt += 16) {
                IntVec x;
                loadInto(x, pairAt);
                storeFrom(st[0].even + p, __builtin_convertvector((x << 16) >> 16, Vec));
                storeFrom(st[0].odd + p, __builtin_convertvector(x >> 16, Vec));
            }
        } else {
            // A word is a stereo frame: left low, right high.
            for (; p + 4 <= pHi; p += 4, pairAt += 32) {
                IntPairVec x;
                loadInto(x, pairAt);
                const IntVec even = __builtin_shufflevector(x, x, 0, 2, 4, 6);
                const IntVec odd = __builtin_shufflevector(x, x, 1, 3, 5, 7);
                storeFrom(st[0].even + p, __builtin_convertvector((even << 16) >> 16, Vec));
                storeFrom(st[1].even + p, __builtin_convertvector(even >> 16, Vec));
                storeFrom(st[0].odd + p, __builtin_convertvector((odd << 16) >> 16, Vec));
                storeFrom(st[1].odd + p, __builtin_convertvector(odd >> 16, Vec));
            }
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        stageScalar(pairAt + 2 * c, kChannels, p, pHi, st[c]);
    }
}

// The filter over outputs [begin, end) of n, all channels, block by block in
// increasing order, output begin stored at into and the rest after it (into
// is pcm's frame begin when the filter works in place); with kReduced each
// output is stored as the reduced copy's byte (storeReduced). kChannels is the channel count when
// it is 1 or 2, else 0 and channels gives it. Reads input frames from 2 x begin - 4 on, up to a few
// vectors beyond 2 x end + 5 but never from 2n on.
//
// Inputs outside the data are staged as 0.0: a missing tap then adds
// w x 0.0 = +0.0, which leaves every partial sum as it was (no partial sum is
// -0.0, since weights are positive and samples integers), so S equals the sum
// over the existing taps alone. The weight sum of each output counts only its
// existing taps.
template <int kChannels, bool kReduced>
inline __attribute__((always_inline)) void filterBody(const uint8_t* pcm, int64_t channels,
                                                      int64_t n, int64_t begin, int64_t end,
                                                      uint8_t* into) {
    constexpr int kStaged = kChannels == 0 ? 1 : kChannels;
    Staging staging[kStaged];
    // Weight sums per output of a block: all full inside the data, worked out
    // tap by tap for the blocks that hold an edge (or the lanes beyond the end).
    alignas(32) double fullSums[kBlockFrames];
    alignas(32) double edgeSums[kBlockFrames];
    std::fill(fullSums, fullSums + kBlockFrames, fullWindowSum());
    const int64_t frameBytes = 2 * channels;
    const int64_t outBytes = kReduced ? 1 : frameBytes;

    for (int64_t first = begin; first < end; first += kBlockFrames) {
        const int64_t count = std::min(kBlockFrames, end - first);
        const int64_t vectors = (count + kLanes - 1) / kLanes;
        const double* sums = fullSums;
        if (first < 2 || first + vectors * kLanes > n - 2) {
            for (int64_t j = 0; j < vectors * kLanes; ++j) {
                const int64_t k = first + j;
                edgeSums[j] = j >= count ? 1.0 : weightSumFor(k, n);
            }
            sums = edgeSums;
        }
        // Pair p holds input frames 2m and 2m+1, m = first-2+p; both exist
        // exactly when 0 <= m < n.
        const int64_t pairs = vectors * kLanes + 4;
        const int64_t mFirst = first - 2;
        const int64_t pLo = std::max<int64_t>(0, -mFirst);
        const int64_t pHi = std::min<int64_t>(pairs, n - mFirst);
        uint8_t* out = into + (first - begin) * outBytes;

        if constexpr (kChannels == 0) {
            static_assert(!kReduced);
            for (int64_t c = 0; c < channels; ++c) {
                zeroOutside(pLo, pHi, pairs, staging[0]);
                stageScalar(pcm + (2 * (mFirst + pLo) * channels + c) * 2, channels, pLo, pHi,
                            staging[0]);
                uint8_t* at = out + 2 * c;
                for (int64_t v = 0; v < vectors; ++v) {
                    IntVec q[1];
                    filterVectors<1, 1>(staging, sums, v, q);
                    const int64_t lanes = std::min<int64_t>(kLanes, count - v * kLanes);
                    for (int64_t l = 0; l < lanes; ++l, at += frameBytes) {
                        putLe16s(at, static_cast<int16_t>(q[0][l]));
                    }
                }
            }
        } else {
            // Every channel of the block is staged before any output of it is
            // stored.
            for (int c = 0; c < kChannels; ++c) {
                zeroOutside(pLo, pHi, pairs, staging[c]);
            }
            stageAll<kChannels>(pcm + 2 * (mFirst + pLo) * frameBytes, pLo, pHi, staging);
            // Four chains of additions at a time: two vectors of both stereo
            // channels, or four vectors of a mono one.
            constexpr int kVectorsPerStep = 4 / kChannels;
            constexpr int kChains = kVectorsPerStep * kChannels;
            int64_t v = 0;
            for (; v + kVectorsPerStep <= vectors; v += kVectorsPerStep) {
                IntVec q[kChains];
                filterVectors<kChannels, kVectorsPerStep>(staging, sums, v, q);
                for (int step = 0; step < kVectorsPerStep; ++step) {
                    storeOutputs<kChannels, kReduced>(
                        out + (v + step) * kLanes * outBytes, q + step * kChannels,
                        std::min<int64_t>(kLanes, count - (v + step) * kLanes));
                }
            }
            for (; v < vectors; ++v) {
                IntVec q[kChannels];
                filterVectors<kChannels, 1>(staging, sums, v, q);
                storeOutputs<kChannels, kReduced>(out + v * kLanes * outBytes, q,
                                                  std::min<int64_t>(kLanes, count - v * kLanes));
            }
        }
    }
}

// reduced: the reduced copy's bytes, for one or two channels only.
inline __attribute__((always_inline)) void filterAny(const uint8_t* pcm, int64_t channels,
                                                     int64_t n, int64_t begin, int64_t end,
                                                     uint8_t* into, bool reduced) {
    if (reduced) {
        if (channels == 2) {
            filterBody<2, true>(pcm, 2, n, begin, end, into);
        } else if (channels == 1) {
            filterBody<1, true>(pcm, 1, n, begin, end, into);
        }
    } else if (channels == 2) {
        filterBody<2, false>(pcm, 2, n, begin, end, into);
    } else if (channels == 1) {
        filterBody<1, false>(pcm, 1, n, begin, end, into);
    } else {
        filterBody<0, false>(pcm, channels, n, begin, end, into);
    }
}

void filterPortable(const uint8_t* pcm, int64_t channels, int64_t n, int64_t begin, int64_t end,
                    uint8_t* into, bool reduced) {
    filterAny(pcm, channels, n, begin, end, into, reduced);
}

#if defined(__x86_64__) || defined(__i386__)
#define QVOGG_HAS_AVX2_KERNEL 1
__attribute__((target("avx2"))) void filterAvx2(const uint8_t* pcm, int64_t channels, int64_t n,
                                                int64_t begin, int64_t end, uint8_t* into,
                                                bool reduced) {
    filterAny(pcm, channels, n, begin, end, into, reduced);
}
#endif

bool cpuHasAvx2() {
#ifdef QVOGG_HAS_AVX2_KERNEL
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace

bool halveRateKernelAvailable(HalveRateKernel kernel) {
    return kernel != HalveRateKernel::avx2 || cpuHasAvx2();
}

namespace {

// into: where output begin goes (pcm's frame begin in place).
void filterRange(const uint8_t* pcm, int64_t channels, int64_t n, int64_t begin, int64_t end,
                 uint8_t* into, HalveRateKernel kernel, bool reduced = false) {
#ifdef QVOGG_HAS_AVX2_KERNEL
    if ((kernel == HalveRateKernel::avx2 || kernel == HalveRateKernel::automatic) && cpuHasAvx2()) {
        filterAvx2(pcm, channels, n, begin, end, into, reduced);
        return;
    }
#endif
    filterPortable(pcm, channels, n, begin, end, into, reduced);
}

}  // namespace

void halveRatePcm(uint8_t* pcm, int32_t channels, int32_t outputFrames, HalveRateKernel kernel,
                  int workers, int64_t minShare) {
    if (pcm == nullptr || channels <= 0 || outputFrames <= 0) {
        return;
    }
    if (kernel == HalveRateKernel::automatic) {
        kernel = cpuHasAvx2() ? HalveRateKernel::avx2 : HalveRateKernel::portable;
    }
    const int64_t n = outputFrames;
    const int64_t frameBytes = int64_t{2} * channels;
    auto filter = [&](int64_t begin, int64_t end) {
        filterRange(pcm, channels, n, begin, end, pcm + begin * frameBytes, kernel);
    };

    // Output k reads input frames 2k - 4 to 2k + 5, and the kernel stages a
    // few vectors beyond a range's end: a halving pass.
    WorkerThreads::runHalvingPass(n, workers, minShare, filter);
}

void halveRateRange(uint8_t* pcm, int32_t channels, int32_t outputFrames, int64_t begin,
                    int64_t end, HalveRateKernel kernel) {
    if (pcm == nullptr || channels <= 0 || begin < 0 || end > outputFrames || begin >= end) {
        return;
    }
    filterRange(pcm, channels, outputFrames, begin, end, pcm + begin * int64_t{2} * channels,
                kernel);
}

void reducedCopyRange(const uint8_t* pcm, int32_t channels, int32_t outputFrames, int64_t begin,
                      int64_t end, uint8_t* into, HalveRateKernel kernel) {
    if (pcm == nullptr || into == nullptr || (channels != 1 && channels != 2) || begin < 0 ||
        end > outputFrames || begin >= end) {
        return;
    }
    filterRange(pcm, channels, outputFrames, begin, end, into, kernel, true);
}

}  // namespace qvogg
