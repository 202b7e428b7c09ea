// SPDX-License-Identifier: MIT
#include "Pcm16Read.h"

#include "ByteOrder.h"
#include "VorbisFileArgs.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace qvogg {

using namespace vorbisfile;

#if defined(__x86_64__)

namespace {

// ov_read's conversion on x86-64 is, for each sample, cvtsd2si of the float
// times 32768 widened to a double, clamped to [-32768, 32767]. Widening a
// float is exact, so cvtps2dq of the float product rounds the same value the
// same way (to nearest, ties to even, under the default rounding mode), and
// gives the same 0x80000000 for NaN and for magnitudes from 2^31 on, which
// both clamp to -32768. packssdw clamps exactly as ov_read's comparisons do.
inline __m128i scaled(const float* from) {
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(from), _mm_set1_ps(32768.0f)));
}

inline int16_t sample(float value) {
    const int rounded = _mm_cvtss_si32(_mm_set_ss(value * 32768.0f));
    return static_cast<int16_t>(rounded > 32767 ? 32767 : rounded < -32768 ? -32768 : rounded);
}

// Interleaves frames frames of channels planes of floats into 16-bit samples.
void interleave(const float* const* planes, int channels, long frames, uint8_t* at) {
    long j = 0;
    if (channels == 2) {
        const float* left = planes[0];
        const float* right = planes[1];
        for (; j + 8 <= frames; j += 8) {
            const __m128i l = _mm_packs_epi32(scaled(left + j), scaled(left + j + 4));
            const __m128i r = _mm_packs_epi32(scaled(right + j), scaled(right + j + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4 * j), _mm_unpacklo_epi16(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4 * j + 16), _mm_unpackhi_epi16(l, r));
        }
    } else if (channels == 1) {
        const float* mono = planes[0];
        for (; j + 8 <= frames; j += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * j),
                             _mm_packs_epi32(scaled(mono + j), scaled(mono + j + 4)));
        }
    }
    for (; j < frames; ++j) {
        for (int c = 0; c < channels; ++c) {
            putLe16s(at + kSampleBytes * (j * channels + c), sample(planes[c][j]));
        }
    }
}

}  // namespace

long readPcm16(OggVorbis_File& decoder, uint8_t* at, int room, int* link) {
    // A call for no samples decodes until the link it reaches has samples
    // ready and takes none of them, so that the frame size is that link's
    // before any sample is taken (a chain may change its channel count).
    // Its link is not reported: ov_read sets *link only with samples.
    float** planes = nullptr;
    int readyLink = 0;
    const long ready = ov_read_float(&decoder, &planes, 0, &readyLink);
    if (ready < 0) {
        return ready;
    }
    const vorbis_info* info = ov_info(&decoder, kCurrentStream);
    const long frameBytes = info != nullptr ? long{kSampleBytes} * info->channels : 0;
    // Room for less than a frame (none or a negative count included) and
    // channel counts ov_read refuses are left to ov_read, which answers them
    // as it does.
    if (info == nullptr || info->channels < 1 || info->channels > 255 || room < frameBytes) {
        return ov_read(&decoder, reinterpret_cast<char*>(at), room, kLittleEndian, kWordBytes,
                       kSigned, link);
    }
    const long got = ov_read_float(&decoder, &planes, static_cast<int>(room / frameBytes), link);
    if (got <= 0) {
        return got;
    }
    interleave(planes, info->channels, got, at);
    return got * frameBytes;
}

#else

long readPcm16(OggVorbis_File& decoder, uint8_t* at, int room, int* link) {
    return ov_read(&decoder, reinterpret_cast<char*>(at), room, kLittleEndian, kWordBytes, kSigned,
                   link);
}

#endif

}  // namespace qvogg
