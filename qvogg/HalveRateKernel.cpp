#include "HalveRateKernel.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"

namespace qvogg {

namespace {

// Output frames computed per block. Inputs of a block are copied (as
// doubles) before its outputs are stored, and a block's outputs land on
// frames below the first input of the next block once a block holds at least
// four frames, so the filter works in place without a copy of the PCM.
constexpr int64_t kBlockFrames = 256;
constexpr int kLanes = 4;
// Staged inputs: two taps per staged pair, window reach of 2 pairs either
// side, plus the lanes that a last partial vector reads.
constexpr int64_t kStagedPairs = kBlockFrames + 4 + kLanes;

using Vec = double __attribute__((vector_size(kLanes * sizeof(double))));
using IntVec = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
// The vector of the four doubles at any double in memory (staging is aligned
// to one double only at odd offsets). A copy is the one unaligned load that
// every compiler honours: clang keeps a vector typedef's full alignment even
// when an attribute asks for less.
#define QVOGG_LOAD(at)                                    \
    ({                                                    \
        Vec loaded_;                                      \
        __builtin_memcpy(&loaded_, (at), sizeof loaded_); \
        loaded_;                                          \
    })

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

// The filter over all blocks and channels. Inputs outside the data are staged
// as 0.0: a missing tap then adds w x 0.0 = +0.0, which leaves every partial
// sum as it was (no partial sum is -0.0, since weights are positive and samples
// are integers), so S equals the sum over the existing taps alone. The weight
// sum of each output counts only its existing taps.
//
// Each lane sums its ten products in increasing tap order with separate
// multiply and add (this file is compiled without contraction into fused
// multiply-add), then divides and truncates, exactly as a scalar loop would.
inline __attribute__((always_inline)) void filterBody(uint8_t* pcm, int64_t channels, int64_t n) {
    const double fullSum = fullWindowSum();
    const Vec w0 = Vec{} + kHalveRateWeights[0];
    const Vec w1 = Vec{} + kHalveRateWeights[1];
    const Vec w2 = Vec{} + kHalveRateWeights[2];
    const Vec w3 = Vec{} + kHalveRateWeights[3];
    const Vec w4 = Vec{} + kHalveRateWeights[4];
    const Vec w5 = Vec{} + kHalveRateWeights[5];
    const Vec w6 = Vec{} + kHalveRateWeights[6];
    const Vec w7 = Vec{} + kHalveRateWeights[7];
    const Vec w8 = Vec{} + kHalveRateWeights[8];
    const Vec w9 = Vec{} + kHalveRateWeights[9];

    alignas(32) double even[kStagedPairs];
    alignas(32) double odd[kStagedPairs];
    alignas(32) double sums[kBlockFrames + kLanes];
    const int64_t frameBytes = 2 * channels;

    for (int64_t first = 0; first < n; first += kBlockFrames) {
        const int64_t count = std::min(kBlockFrames, n - first);
        const int64_t vectors = (count + kLanes - 1) / kLanes;
        for (int64_t j = 0; j < vectors * kLanes; ++j) {
            const int64_t k = first + j;
            if (j >= count) {
                sums[j] = 1.0;
            } else if (k >= 2 && k <= n - 3) {
                sums[j] = fullSum;
            } else {
                sums[j] = weightSumFor(k, n);
            }
        }
        // Pair p of the staging holds input frames 2m and 2m+1, m = first-2+p;
        // both exist exactly when 0 <= m < n.
        const int64_t pairs = vectors * kLanes + 4;
        const int64_t mFirst = first - 2;
        const int64_t pLo = std::max<int64_t>(0, -mFirst);
        const int64_t pHi = std::min<int64_t>(pairs, n - mFirst);

        for (int64_t c = 0; c < channels; ++c) {
            for (int64_t p = 0; p < pLo; ++p) {
                even[p] = 0.0;
                odd[p] = 0.0;
            }
            const uint8_t* in = pcm + (2 * (mFirst + pLo) * channels + c) * 2;
            for (int64_t p = pLo; p < pHi; ++p) {
                even[p] = getLe16s(in);
                odd[p] = getLe16s(in + frameBytes);
                in += 2 * frameBytes;
            }
            for (int64_t p = std::max(pHi, pLo); p < pairs; ++p) {
                even[p] = 0.0;
                odd[p] = 0.0;
            }

            uint8_t* out = pcm + (first * channels + c) * 2;
            for (int64_t v = 0; v < vectors; ++v) {
                const double* e = even + v * kLanes;
                const double* o = odd + v * kLanes;
                // Tap t of output k reads frame 2k-4+t: even taps from the
                // even frames, odd taps from the odd ones, two pairs back.
                Vec s = w0 * QVOGG_LOAD(e);
                s = s + w1 * QVOGG_LOAD(o);
                s = s + w2 * QVOGG_LOAD(e + 1);
                s = s + w3 * QVOGG_LOAD(o + 1);
                s = s + w4 * QVOGG_LOAD(e + 2);
                s = s + w5 * QVOGG_LOAD(o + 2);
                s = s + w6 * QVOGG_LOAD(e + 3);
                s = s + w7 * QVOGG_LOAD(o + 3);
                s = s + w8 * QVOGG_LOAD(e + 4);
                s = s + w9 * QVOGG_LOAD(o + 4);
                // The quotient lies between the window's smallest and largest
                // sample, so it fits 16 bits; the conversion truncates.
                const IntVec q = __builtin_convertvector(s / QVOGG_LOAD(sums + v * kLanes), IntVec);
                const int64_t lanes = std::min<int64_t>(kLanes, count - v * kLanes);
                for (int64_t l = 0; l < lanes; ++l) {
                    putLe16s(out, static_cast<int16_t>(q[l]));
                    out += frameBytes;
                }
            }
        }
    }
}

void filterPortable(uint8_t* pcm, int64_t channels, int64_t n) { filterBody(pcm, channels, n); }

#if defined(__x86_64__) || defined(__i386__)
#define QVOGG_HAS_AVX2_KERNEL 1
__attribute__((target("avx2"))) void filterAvx2(uint8_t* pcm, int64_t channels, int64_t n) {
    filterBody(pcm, channels, n);
}
#endif

#undef QVOGG_LOAD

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

void halveRatePcm(uint8_t* pcm, int32_t channels, int32_t outputFrames, HalveRateKernel kernel) {
    if (pcm == nullptr || channels <= 0 || outputFrames <= 0) {
        return;
    }
    if (kernel == HalveRateKernel::automatic) {
        kernel = cpuHasAvx2() ? HalveRateKernel::avx2 : HalveRateKernel::portable;
    }
#ifdef QVOGG_HAS_AVX2_KERNEL
    if (kernel == HalveRateKernel::avx2 && cpuHasAvx2()) {
        filterAvx2(pcm, channels, outputFrames);
        return;
    }
#endif
    filterPortable(pcm, channels, outputFrames);
}

}  // namespace qvogg
