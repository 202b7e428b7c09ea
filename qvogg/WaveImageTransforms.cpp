// The three reductions of a wave image. They work in place on the image's own
// buffer and allocate nothing; bytes beyond a reduced pcmBytes are simply no
// longer part of the image. An empty image (no buffer) is left as it is.

#include "ByteOrder.h"
#include "HalveRateKernel.h"
#include "WaveImage.h"

namespace qvogg {

void WaveImage::HalveRate() {
    if (bytesPerSample != 2 || buffer == nullptr || channels <= 0 || pcmBytes < 0) {
        return;
    }
    // N output frames from exactly 2N input frames; a last odd frame and the
    // bytes of an incomplete frame are not used.
    const int32_t outputFrames = static_cast<int32_t>(pcmBytes / (4 * int64_t{channels}));
    sampleRate /= 2;
    halveRatePcm(buffer + headerSize, channels, outputFrames);
    pcmBytes = static_cast<int32_t>(2 * int64_t{channels} * outputFrames);
}

void WaveImage::MixToMono() {
    if (channels != 2 || buffer == nullptr || pcmBytes < 0) {
        return;
    }
    channels = 1;
    uint8_t* pcm = buffer + headerSize;
    if (bytesPerSample == 2) {
        // Sample i goes to bytes 2i and 2i+1, behind the frame it came from
        // (bytes 4i to 4i+3), so a forward loop never overwrites unread input.
        const int32_t frames = pcmBytes / 4;
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t left = getLe16s(pcm + 4 * i);
            const int32_t right = getLe16s(pcm + 4 * i + 2);
            // The sum is formed in 32 bits; the division truncates toward zero.
            putLe16s(pcm + 2 * i, static_cast<int16_t>((left + right) / 2));
        }
        pcmBytes = 2 * frames;
    } else {
        const int32_t frames = pcmBytes / 2;
        for (int32_t i = 0; i < frames; ++i) {
            pcm[i] = static_cast<uint8_t>((pcm[2 * i] + pcm[2 * i + 1]) / 2);
        }
        pcmBytes = frames;
    }
}

void WaveImage::To8Bit() {
    if (bytesPerSample != 2 || buffer == nullptr || pcmBytes < 0) {
        return;
    }
    bytesPerSample = 1;
    uint8_t* pcm = buffer + headerSize;
    const int32_t samples = pcmBytes / 2;
    for (int32_t i = 0; i < samples; ++i) {
        // The high byte of the little-endian sample with its top bit inverted:
        // floor(sample / 256) + 128, the low byte dropped without rounding.
        pcm[i] = static_cast<uint8_t>(pcm[2 * i + 1] ^ 0x80);
    }
    pcmBytes = samples;
}

}  // namespace qvogg
