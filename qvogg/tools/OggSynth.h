// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qvogg {

// Fills count frames starting at frame firstFrame: channelData[c][i] is
// channel c of frame firstFrame + i, a value from -1 to 1. Called with
// increasing, contiguous ranges of frames.
using SampleGenerator = std::function<void(int64_t firstFrame, int32_t count,
                                           float* const* channelData, int32_t channelCount)>;

struct OggSynthOptions {
    int32_t rate = 44100;
    int32_t channels = 2;
    // Exactly this many frames: libvorbisfile's ov_pcm_total reports it.
    int64_t frames = 0;
    // libvorbisenc's variable-bitrate quality, -0.1 to 1.
    float quality = 0.4f;
    int32_t serial = 0x51564f47;
    // When not negative, the final page claims this many frames instead of
    // the real count: a stream whose stated duration is wrong. Decoders take
    // the start of the stream from the first audio page, so the audio must
    // span more than one page (a second or more) for the claim to show.
    int64_t claimedFrames = -1;
};

// Encodes options.frames frames from generate as Ogg Vorbis into path (written
// under a temporary name, then renamed). False with a message in error when
// the options are out of range or the file cannot be written; no file is
// left under path then.
bool writeOggVorbis(const std::string& path, const OggSynthOptions& options,
                    const SampleGenerator& generate, std::string* error = nullptr);

// Digital silence.
SampleGenerator silence();

// A sine of frequency hz and peak amplitude (0 to 1) in every channel.
SampleGenerator tone(double hz, double amplitude, int32_t rate);

// A music-like signal: a drum pattern, a bass line, chords and a melody in a
// key and tempo chosen by tune, spread over the channels. The same tune, rate
// and channel count always give the same samples.
SampleGenerator musicLike(int32_t tune, int32_t rate);

}  // namespace qvogg
