// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OggSynth.h"
#include "TempFolder.h"

namespace qvtest {

// Writes an Ogg Vorbis file of exactly frames frames (checked with
// ov_pcm_total unless claimedFrames lies about the length) and returns path.
// Without a generator the file holds a music-like signal. Streams of other
// serial numbers can be chained (written one after the other).
std::string makeOgg(const std::string& path, int32_t rate, int32_t channels, int64_t frames,
                    qvogg::SampleGenerator generate = {}, int64_t claimedFrames = -1,
                    int32_t serial = qvogg::OggSynthOptions().serial);

// The fixtures: stereo 44100 Hz of 66150 frames (1.5 s), stereo 44100 Hz of
// 13 frames, mono 11025 Hz of 22050 frames (2 s), a stream without samples.
std::string makeStereo66150(const TempFolder& folder);
std::string makeStereo13(const TempFolder& folder);
std::string makeMono22050(const TempFolder& folder);
std::string makeEmptyStream(const TempFolder& folder);
// A copy of the 66150-frame file with bytes in its middle damaged: it opens,
// but decoding fails part-way.
std::string makeDamaged(const TempFolder& folder);

// The PCM of an Ogg Vorbis file as 16-bit little-endian interleaved bytes,
// decoded in small reads independently of the library.
std::vector<uint8_t> decodeAll(const std::string& path);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);
int64_t fileSize(const std::string& path);
// Open file descriptors of this process.
int openFileCount();

// The fields of a 46-byte WAV header as written by the library.
struct WavHeader {
    std::string riffId, waveId, fmtId, dataId;
    uint32_t riffSize = 0, fmtSize = 0, sampleRate = 0, bytesPerSecond = 0, dataSize = 0;
    uint16_t formatTag = 0, channels = 0, blockAlign = 0, bitsPerSample = 0, extensionSize = 0;
};
WavHeader parseHeader(const std::vector<uint8_t>& bytes);

// Runs a program with arguments, without a shell, and collects its output;
// its standard input is the file input when one is named.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult runProgram(const std::vector<std::string>& argv, const std::string& workFolder,
                     const std::string& input = "");

// Sets an environment variable for its lifetime, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace qvtest

namespace qvogg {
class WaveImage;
}

namespace qvtest {

// Gives image a buffer holding these PCM bytes behind the 46 header bytes, and
// the format fields, as a Load would.
void fillImage(qvogg::WaveImage& image, int32_t channels, int32_t bytesPerSample,
               int32_t sampleRate, const std::vector<uint8_t>& pcm, double duration = 0.0);
// The same from 16-bit samples.
void fillImage16(qvogg::WaveImage& image, int32_t channels, int32_t sampleRate,
                 const std::vector<int16_t>& samples);
// The image's PCM bytes (pcmBytes of them) and as 16-bit samples.
std::vector<uint8_t> pcmOf(const qvogg::WaveImage& image);
std::vector<int16_t> samplesOf(const qvogg::WaveImage& image);

}  // namespace qvtest
