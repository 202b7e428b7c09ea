// SPDX-License-Identifier: MIT
// The library's four exported functions and its two resident images.

#include "WaveImage.h"
#include "qvogg.h"

namespace {

using qvogg::WaveImage;

constexpr int32_t kMaxFlags = QVOGG_HALVE_RATE | QVOGG_MIX_TO_MONO | QVOGG_TO_8BIT;

// The decode image of LoadOggWave and ReleaseOggWave: created when the library
// is loaded, released when it is unloaded (after the conversion image, which
// registers its release later).
WaveImage g_decodeImage;

// The conversion image of OggToWavQv: created at the first call, its release
// registered then for the time the library is unloaded.
WaveImage& conversionImage() {
    static WaveImage image;
    return image;
}

bool validFlags(int32_t flags) { return flags >= 0 && flags <= kMaxFlags; }

}  // namespace

extern "C" {

QVOGG_EXPORT int32_t QVOGG_CALL OggVorbisToWav(const char* source, const char* destination,
                                               int32_t flags) {
    WaveImage image;
    if (!validFlags(flags)) {
        return QVOGG_E_FLAGS;
    }
    // The size of the image is the result whether or not the file was
    // written. The image is reduced and written as it decodes.
    bool saved = false;
    const int32_t loaded = image.LoadAndSave(source, destination, flags, saved);
    if (loaded < 0) {
        return loaded;
    }
    image.Free();
    return image.TotalSize();
}

QVOGG_EXPORT int32_t QVOGG_CALL OggToWavQv(const char* path, int32_t stage) {
    WaveImage& image = conversionImage();
    // A negative stage counts as any other unknown value.
    switch (static_cast<uint32_t>(stage)) {
        case QVOGG_STAGE_LOAD: {
            // The full copy, saved next into the source's folder, is written
            // while the workers decode.
            const int32_t loaded = image.LoadWithEarlyCopy(path);
            if (loaded < 0) {
                return loaded;
            }
            break;
        }
        case QVOGG_STAGE_SAVE:
            // Only the header area changes; an empty image writes no file.
            // The stage reports the image size whether or not the file could
            // be written, so the write's result is not used.
            image.BuildHeader();
            (void)image.SaveWav(path);
            break;
        case QVOGG_STAGE_HALVE_RATE:
            image.HalveRate();
            break;
        case QVOGG_STAGE_MIX_TO_MONO:
            image.MixToMono();
            break;
        case QVOGG_STAGE_TO_8BIT:
            image.To8Bit();
            break;
        case QVOGG_STAGE_RELEASE:
            image.Free();
            break;
        default:
            break;
    }
    return image.TotalSize();
}

QVOGG_EXPORT int32_t QVOGG_CALL LoadOggWave(const char* path, int32_t flags) {
    if (!validFlags(flags)) {
        return QVOGG_E_FLAGS;
    }
    const int32_t loaded = g_decodeImage.Load(path);
    if (loaded < 0) {
        return loaded;
    }
    g_decodeImage.Reduce(flags);
    g_decodeImage.FitToDuration();
    g_decodeImage.BuildHeader();
    return g_decodeImage.TotalSize();
}

QVOGG_EXPORT void QVOGG_CALL ReleaseOggWave(void) { g_decodeImage.Free(); }

}  // extern "C"
