// SPDX-License-Identifier: MIT
// WaveImage::Load fed arbitrary bytes as an Ogg Vorbis file, then the
// reductions and a write that the first input byte selects. Every result is
// checked against what the image promises: the result codes, whole frames,
// the reductions against plain scalar evaluations of the same arithmetic and
// both filter kernels against each other, the header fields, and a written
// file that is exactly the image with nothing else left in the folder.
//
// Input: one control byte, then the file.
//   bits 0-2  HalveRate, MixToMono, To8Bit (in this order, as the exports do)
//   bit 3     SaveWav, and the file read back
//   bit 4     FitToDuration before the header
//   bit 5     Load into the same image twice, on one worker and then on
//             four: the second result and image must equal the first
//   bit 6     also LoadAndSave with the reductions of bits 0-2, on four
//             workers, as OggVorbisToWav converts: its result, fields and
//             file must be what Load, the reductions and SaveWav give
//   bit 7     repair the checksum of every complete Ogg page first

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "HalveRateKernel.h"
#include "OggPages.h"
#include "ScratchFolder.h"
#include "WaveImage.h"

namespace {

using qvogg::WaveImage;

constexpr uint8_t kHalve = 1 << 0;
constexpr uint8_t kMono = 1 << 1;
constexpr uint8_t k8Bit = 1 << 2;
constexpr uint8_t kWrite = 1 << 3;
constexpr uint8_t kFit = 1 << 4;
constexpr uint8_t kTwice = 1 << 5;
constexpr uint8_t kInOneStep = 1 << 6;
constexpr uint8_t kRepair = 1 << 7;

int16_t sampleAt(const std::vector<uint8_t>& pcm, size_t index) {
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)));
}

void putSample(std::vector<uint8_t>& pcm, size_t index, int16_t value) {
    pcm[2 * index] = static_cast<uint8_t>(static_cast<uint16_t>(value));
    pcm[2 * index + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// The image's format and PCM as a reference evaluation sees it.
struct Reference {
    int32_t channels;
    int32_t bytesPerSample;
    int32_t sampleRate;
    std::vector<uint8_t> pcm;
};

// Output k of each channel: the weighted mean of the input frames 2k-4 to
// 2k+5 that exist among the first 2N, the products and the weights summed in
// increasing tap order from 0.0, truncated toward zero.
void halveRate(Reference& r) {
    static constexpr double kWeights[10] = {1.0,     54.6,   1096.6, 8103.1, 22026.5,
                                            22026.5, 8103.1, 1096.6, 54.6,   1.0};
    if (r.bytesPerSample != 2 || r.channels <= 0) {
        return;
    }
    const int64_t channels = r.channels;
    const int64_t n = static_cast<int64_t>(r.pcm.size()) / (4 * channels);
    std::vector<uint8_t> out(static_cast<size_t>(2 * channels * n));
    for (int64_t c = 0; c < channels; ++c) {
        for (int64_t k = 0; k < n; ++k) {
            double sum = 0.0;
            double weights = 0.0;
            for (int t = 0; t < 10; ++t) {
                const int64_t frame = 2 * k - 4 + t;
                if (frame >= 0 && frame < 2 * n) {
                    sum += kWeights[t] * sampleAt(r.pcm, static_cast<size_t>(frame * channels + c));
                    weights += kWeights[t];
                }
            }
            putSample(out, static_cast<size_t>(k * channels + c),
                      static_cast<int16_t>(static_cast<int32_t>(sum / weights)));
        }
    }
    r.sampleRate /= 2;
    r.pcm = out;
}

void mixToMono(Reference& r) {
    if (r.channels != 2) {
        return;
    }
    std::vector<uint8_t> out;
    if (r.bytesPerSample == 2) {
        const size_t frames = r.pcm.size() / 4;
        out.resize(2 * frames);
        for (size_t i = 0; i < frames; ++i) {
            const int32_t sum = sampleAt(r.pcm, 2 * i) + sampleAt(r.pcm, 2 * i + 1);
            putSample(out, i, static_cast<int16_t>(sum / 2));
        }
    } else {
        const size_t frames = r.pcm.size() / 2;
        out.resize(frames);
        for (size_t i = 0; i < frames; ++i) {
            out[i] = static_cast<uint8_t>((r.pcm[2 * i] + r.pcm[2 * i + 1]) / 2);
        }
    }
    r.channels = 1;
    r.pcm = out;
}

void to8Bit(Reference& r) {
    if (r.bytesPerSample != 2) {
        return;
    }
    std::vector<uint8_t> out(r.pcm.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // floor(sample / 256) + 128: an arithmetic shift, then the offset.
        out[i] = static_cast<uint8_t>((sampleAt(r.pcm, i) >> 8) + 128);
    }
    r.bytesPerSample = 1;
    r.pcm = out;
}

uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void checkHeader(const WaveImage& image) {
    const uint8_t* h = image.buffer;
    const uint32_t pcm = static_cast<uint32_t>(image.pcmBytes);
    CHECK(std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVEfmt ", 8) == 0);
    CHECK(le32(h + 4) == pcm + 38);
    CHECK(le32(h + 16) == 18 && le16(h + 20) == 1);
    CHECK(le16(h + 22) == static_cast<uint16_t>(image.channels));
    CHECK(le32(h + 24) == static_cast<uint32_t>(image.sampleRate));
    CHECK(le16(h + 34) == 8 * image.bytesPerSample && le16(h + 36) == 18);
    CHECK(std::memcmp(h + 38, "data", 4) == 0 && le32(h + 42) == pcm);
}

// Descriptors of this process open on files in folder. None may be left
// open after an input: the sanitizers' own helpers (a symbolizer behind
// pipes) may hold others.
int openFilesIn(const std::string& folder) {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
            if (length > 0 &&
                std::string(target, static_cast<size_t>(length)).rfind(folder, 0) == 0) {
                ++count;
            }
        }
        ::closedir(dir);
    }
    return count;
}

}  // namespace

// What LoadAndSave left: its result, the image's fields and the file, if any.
struct OneStep {
    int32_t result = 0;
    bool saved = false;
    int32_t channels = 0, bytesPerSample = 0, sampleRate = 0, pcmBytes = 0;
    bool written = false;
    std::string file;
};

OneStep convertInOneStep(const std::string& source, const std::string& target, uint8_t control) {
    setenv("QVOGG_THREADS", "4", 1);
    WaveImage image;
    OneStep step;
    step.result = image.LoadAndSave(source.c_str(), target.c_str(), control & 7, step.saved);
    unsetenv("QVOGG_THREADS");
    step.channels = image.channels;
    step.bytesPerSample = image.bytesPerSample;
    step.sampleRate = image.sampleRate;
    step.pcmBytes = image.pcmBytes;
    step.written = qvfuzz::readWholeFile(target, step.file);
    ::unlink(target.c_str());
    return step;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t control = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if ((control & kRepair) != 0) {
        qvfuzz::repairOggPageChecksums(file.data(), file.size());
    }
    const std::string source = qvfuzz::scratchFolder() + "/in.ogg";
    const std::string target = qvfuzz::scratchFolder() + "/out.wav";
    qvfuzz::writeWholeFile(source, file.data(), file.size());

    WaveImage image;
    std::vector<uint8_t> firstPcm;
    int32_t firstResult = 0;
    if ((control & kTwice) != 0) {
        setenv("QVOGG_THREADS", "1", 1);
        firstResult = image.Load(source.c_str());
        if (firstResult >= 0) {
            firstPcm.assign(image.buffer + image.headerSize,
                            image.buffer + image.headerSize + image.pcmBytes);
        }
        setenv("QVOGG_THREADS", "4", 1);
    }
    const int32_t result = image.Load(source.c_str());
    if ((control & kTwice) != 0) {
        unsetenv("QVOGG_THREADS");
        CHECK(result == firstResult);
    }

    if (result < 0) {
        // -2 cannot happen: the file is there.
        CHECK(result >= -6 && result <= -3);
        CHECK(image.buffer == nullptr);
        // Nothing may touch the missing buffer, and no file may appear for it.
        image.HalveRate();
        image.MixToMono();
        image.To8Bit();
        image.FitToDuration();
        image.BuildHeader();
        CHECK(!image.SaveWav(target.c_str()));
        CHECK(::access(target.c_str(), F_OK) != 0);
        if ((control & kInOneStep) != 0) {
            const OneStep step = convertInOneStep(source, target, control);
            CHECK(step.result == result && !step.saved && !step.written);
            CHECK(qvfuzz::namesIn(qvfuzz::scratchFolder()) == "in.ogg\n");
        }
        CHECK(openFilesIn(qvfuzz::scratchFolder()) == 0);
        return 0;
    }

    CHECK(image.buffer != nullptr);
    CHECK(result == image.TotalSize() && result == WaveImage::kHeaderSize + image.pcmBytes);
    CHECK(image.bytesPerSample == 2 && image.channels > 0 && image.pcmBytes >= 0);
    // libvorbisfile delivers whole frames.
    CHECK(image.pcmBytes % (2 * image.channels) == 0);
    CHECK(image.pcmBytes <=
          WaveImage::SizeForDuration(image.sampleRate, image.channels, 2, image.duration));
    if ((control & kTwice) != 0) {
        CHECK(firstPcm.empty() ||
              std::memcmp(firstPcm.data(), image.buffer + image.headerSize, firstPcm.size()) == 0);
    }

    Reference expected{image.channels, image.bytesPerSample, image.sampleRate,
                       std::vector<uint8_t>(image.buffer + image.headerSize,
                                            image.buffer + image.headerSize + image.pcmBytes)};
    if ((control & kHalve) != 0) {
        // The kernel for processors without vector extensions, on a copy:
        // the same bits as the one HalveRate picks.
        std::vector<uint8_t> portable = expected.pcm;
        const int32_t outputFrames =
            static_cast<int32_t>(portable.size() / (4 * static_cast<size_t>(image.channels)));
        qvogg::halveRatePcm(portable.data(), image.channels, outputFrames,
                            qvogg::HalveRateKernel::portable);
        image.HalveRate();
        halveRate(expected);
        CHECK(expected.pcm.empty() ||
              std::memcmp(portable.data(), expected.pcm.data(), expected.pcm.size()) == 0);
    }
    if ((control & kMono) != 0) {
        image.MixToMono();
        mixToMono(expected);
    }
    if ((control & k8Bit) != 0) {
        image.To8Bit();
        to8Bit(expected);
    }
    CHECK(image.channels == expected.channels);
    CHECK(image.bytesPerSample == expected.bytesPerSample);
    CHECK(image.sampleRate == expected.sampleRate);
    CHECK(image.pcmBytes == static_cast<int32_t>(expected.pcm.size()));
    CHECK(expected.pcm.empty() || std::memcmp(image.buffer + image.headerSize, expected.pcm.data(),
                                              expected.pcm.size()) == 0);

    if ((control & kInOneStep) != 0) {
        const OneStep step = convertInOneStep(source, target, control);
        CHECK(step.result == result && step.saved && step.written);
        CHECK(step.channels == expected.channels &&
              step.bytesPerSample == expected.bytesPerSample &&
              step.sampleRate == expected.sampleRate &&
              step.pcmBytes == static_cast<int32_t>(expected.pcm.size()));
        CHECK(step.file.size() == WaveImage::kHeaderSize + expected.pcm.size());
        CHECK(expected.pcm.empty() || std::memcmp(step.file.data() + WaveImage::kHeaderSize,
                                                  expected.pcm.data(), expected.pcm.size()) == 0);
        CHECK(qvfuzz::namesIn(qvfuzz::scratchFolder()) == "in.ogg\n");
    }

    if ((control & kFit) != 0) {
        const int32_t before = image.pcmBytes;
        image.FitToDuration();
        CHECK(image.pcmBytes >= 0 && image.pcmBytes <= before);
    }
    image.BuildHeader();
    checkHeader(image);

    if ((control & kWrite) != 0) {
        CHECK(image.SaveWav(target.c_str()));
        std::string written;
        CHECK(qvfuzz::readWholeFile(target, written));
        CHECK(written.size() == static_cast<size_t>(image.TotalSize()));
        CHECK(std::memcmp(written.data(), image.buffer, written.size()) == 0);
        CHECK(qvfuzz::namesIn(qvfuzz::scratchFolder()) == "in.ogg\nout.wav\n");
        ::unlink(target.c_str());
    }
    image.Free();
    CHECK(image.buffer == nullptr);
    CHECK(openFilesIn(qvfuzz::scratchFolder()) == 0);
    return 0;
}
