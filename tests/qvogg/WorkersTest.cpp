// SPDX-License-Identifier: MIT
// The library's work on several cores: whatever the number of workers,
// Load, HalveRate and MixToMono give the same bytes, codes and fields as on
// one, and no thread outlives the call.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileAccess.h"
#include "HalveRateKernel.h"
#include "OggSynth.h"
#include "SegmentedDecode.h"
#include "TestFiles.h"
#include "WaveImage.h"
#include "WorkerThreads.h"
#include "qvogg.h"

namespace {

using qvogg::WaveImage;
using qvtest::TempFolder;

constexpr int kWorkerCounts[] = {1, 2, 3, 4, 8};

// Sets QVOGG_THREADS for its lifetime (unset for an empty value), then puts
// back what was there.
class ThreadsVariable {
public:
    explicit ThreadsVariable(const std::string& value) {
        if (const char* old = std::getenv("QVOGG_THREADS")) {
            m_old = old;
        }
        set(value);
    }
    ~ThreadsVariable() { set(m_old.value_or("")); }
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;

private:
    static void set(const std::string& value) {
        if (value.empty()) {
            unsetenv("QVOGG_THREADS");
        } else {
            setenv("QVOGG_THREADS", value.c_str(), 1);
        }
    }
    std::optional<std::string> m_old;
};

int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

// Waits until this process has count threads: a joined thread's entry may
// stay listed for a moment after it has ended. False after two seconds.
bool settlesAt(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (threadCount() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::string makeTune(const TempFolder& folder, const std::string& name, int32_t rate,
                     int32_t channels, double seconds, float quality, int32_t serial = 0x51564f47,
                     int64_t claimedFrames = -1) {
    qvogg::OggSynthOptions options;
    options.rate = rate;
    options.channels = channels;
    options.frames = static_cast<int64_t>(seconds * rate);
    options.quality = quality;
    options.serial = serial;
    options.claimedFrames = claimedFrames;
    const std::string path = folder.file(name);
    std::string error;
    EXPECT_TRUE(qvogg::writeOggVorbis(path, options, qvogg::musicLike(2, rate), &error)) << error;
    return path;
}

// What a Load leaves behind, all of it.
struct LoadResult {
    int32_t code = 0;
    int32_t channels = 0, pcmBytes = 0, bytesPerSample = 0, sampleRate = 0;
    double duration = 0;
    bool empty = true;
    std::vector<uint8_t> pcm;

    bool operator==(const LoadResult&) const = default;
};

// Loads a previous file first, so that the fields a failure keeps are seen.
LoadResult loadWith(int workers, const std::string& previous, const std::string& path) {
    const ThreadsVariable threads(std::to_string(workers));
    WaveImage image;
    EXPECT_GT(image.Load(previous.c_str()), 0);
    LoadResult result;
    result.code = image.Load(path.c_str());
    result.channels = image.channels;
    result.pcmBytes = image.pcmBytes;
    result.bytesPerSample = image.bytesPerSample;
    result.sampleRate = image.sampleRate;
    result.duration = image.duration;
    result.empty = image.buffer == nullptr;
    result.pcm = qvtest::pcmOf(image);
    return result;
}

class WorkersTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(WorkersTest, LoadGivesTheSameImageCodeAndFieldsOnAnyNumberOfWorkers) {
    const std::string previous = qvtest::makeMono22050(folder);
    const std::string tune = makeTune(folder, "tune.ogg", 44100, 2, 8, 0.4f);
    struct Row {
        const char* name;
        std::function<std::string()> make;
    };
    const Row rows[] = {
        {"mono 8 kHz, quality -1, 3 min",
         [&] { return makeTune(folder, "a.ogg", 8000, 1, 180, -0.1f); }},
        {"stereo 11.025 kHz, quality 10, 3 s",
         [&] { return makeTune(folder, "b.ogg", 11025, 2, 3, 1.0f); }},
        {"mono 22.05 kHz, quality 4, 8 s",
         [&] { return makeTune(folder, "c.ogg", 22050, 1, 8, 0.4f); }},
        {"stereo 44.1 kHz, quality 4, 8 s", [&] { return tune; }},
        {"stereo 48 kHz, quality 10, 0.5 s",
         [&] { return makeTune(folder, "e.ogg", 48000, 2, 0.5, 1.0f); }},
        {"stereo 48 kHz, quality -1, 8 s",
         [&] { return makeTune(folder, "f.ogg", 48000, 2, 8, -0.1f); }},
        {"eight channels 44.1 kHz, 4 s",
         [&] { return makeTune(folder, "g.ogg", 44100, 8, 4, 0.4f); }},
        {"two links of different rates",
         [&] {
             std::vector<uint8_t> bytes =
                 qvtest::readFile(makeTune(folder, "h1.ogg", 44100, 2, 6, 0.4f, 1));
             const std::vector<uint8_t> second =
                 qvtest::readFile(makeTune(folder, "h2.ogg", 22050, 2, 6, 0.4f, 2));
             bytes.insert(bytes.end(), second.begin(), second.end());
             qvtest::writeFile(folder.file("h.ogg"), bytes);
             return folder.file("h.ogg");
         }},
        {"a damaged page in the middle",
         [&] {
             std::vector<uint8_t> bytes = qvtest::readFile(tune);
             for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) {
                 bytes[i] ^= 0x5a;
             }
             qvtest::writeFile(folder.file("damaged.ogg"), bytes);
             return folder.file("damaged.ogg");
         }},
        {"damage in the last tenth",
         [&] {
             std::vector<uint8_t> bytes = qvtest::readFile(tune);
             bytes[bytes.size() * 9 / 10] ^= 0x01;
             qvtest::writeFile(folder.file("late.ogg"), bytes);
             return folder.file("late.ogg");
         }},
        {"cut off part way",
         [&] {
             std::vector<uint8_t> bytes = qvtest::readFile(tune);
             bytes.resize(bytes.size() * 3 / 5);
             qvtest::writeFile(folder.file("cut.ogg"), bytes);
             return folder.file("cut.ogg");
         }},
        {"longer than its stated duration",
         [&] { return makeTune(folder, "long.ogg", 44100, 2, 8, 0.4f, 3, 44100 * 2); }},
        {"shorter than its stated duration",
         [&] { return makeTune(folder, "short.ogg", 44100, 2, 8, 0.4f, 4, 44100 * 10); }},
        {"not Ogg Vorbis",
         [&] {
             qvtest::writeFile(folder.file("x.wav"), std::vector<uint8_t>(5000, 'R'));
             return folder.file("x.wav");
         }},
        {"no such file", [&] { return folder.file("missing.ogg"); }},
    };
    // A first load on several workers, so that threads a sanitizer starts
    // with the first worker are there before any count is taken.
    EXPECT_EQ(loadWith(2, previous, tune).code, 1411246);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.make();
        const LoadResult linear = loadWith(1, previous, path);
        for (const int workers : kWorkerCounts) {
            SCOPED_TRACE(workers);
            const int threadsBefore = threadCount();
            // Compared field by field first, for a readable failure.
            const LoadResult result = loadWith(workers, previous, path);
            EXPECT_EQ(result.code, linear.code);
            EXPECT_EQ(result.pcmBytes, linear.pcmBytes);
            EXPECT_EQ(result.channels, linear.channels);
            EXPECT_EQ(result.sampleRate, linear.sampleRate);
            EXPECT_TRUE(result == linear);
            EXPECT_TRUE(settlesAt(threadsBefore));
        }
    }
}

// The segmented decode is really taken where it can be, and refused where
// the front-to-back decode must decide.
TEST_F(WorkersTest, SegmentedDecodeTakesLongStreamsAndGivesUpOnDamage) {
    const std::string tune = makeTune(folder, "tune.ogg", 44100, 2, 20, 0.4f);
    std::vector<uint8_t> damagedBytes = qvtest::readFile(tune);
    damagedBytes[damagedBytes.size() / 2] ^= 0x10;
    qvtest::writeFile(folder.file("damaged.ogg"), damagedBytes);
    const std::vector<uint8_t> expected = qvtest::decodeAll(tune);
    struct Row {
        const char* name;
        std::string path;
        int workers;
        bool taken;
    };
    const Row rows[] = {
        {"two workers", tune, 2, true},
        {"seven workers", tune, 7, true},
        {"one worker", tune, 1, false},
        {"damaged", folder.file("damaged.ogg"), 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FILE* file = qvogg::openForReading(row.path.c_str());
        ASSERT_NE(file, nullptr);
        OggVorbis_File decoder;
        ASSERT_EQ(ov_open(file, &decoder, nullptr, 0), 0);
        std::vector<uint8_t> pcm(expected.size() + 4096);
        qvogg::SegmentedDecode segmented(file, decoder, pcm.data(),
                                         static_cast<int32_t>(pcm.size()), row.workers);
        const bool taken = segmented.run();
        EXPECT_EQ(taken, row.taken);
        if (taken) {
            pcm.resize(static_cast<size_t>(segmented.bytes()));
            EXPECT_TRUE(pcm == expected);
        }
        ov_clear(&decoder);
    }
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a conversion leaves: its code, the image's fields, whether it wrote,
// the target's bytes and the folder's names (no temporary file stays).
struct SaveResult {
    int32_t code = 0;
    int32_t channels = 0, pcmBytes = 0, bytesPerSample = 0, sampleRate = 0;
    bool saved = false;
    bool exists = false;
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;

    bool operator==(const SaveResult&) const = default;
};

// LoadAndSave reduces and writes each part of the file while the later
// segments decode, and writes a copy without reductions piece by piece as
// it decodes, from several workers at once or front to back, holding no
// image: on any number of workers it must leave what Load, the transforms,
// BuildHeader and SaveWav leave on one, for every choice of reductions, also
// where the decode gives up after much of the file is reduced and written,
// where the stream is shorter or longer than its duration says and where
// the write itself fails part-way.
TEST_F(WorkersTest, LoadAndSaveLeavesWhatLoadThenSaveWavLeaveOnOneWorker) {
    const std::string tune = makeTune(folder, "tune.ogg", 44100, 2, 20, 0.4f);
    const std::vector<uint8_t> tuneBytes = qvtest::readFile(tune);
    auto variant = [&](const std::string& name,
                       const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = tuneBytes;
        change(bytes);
        qvtest::writeFile(folder.file(name), bytes);
        return folder.file(name);
    };
    const std::string out = folder.file("out/Wav-01.wav");
    struct Row {
        const char* name;
        std::string source;
        // Made before each conversion: what the target folder holds.
        std::function<void()> before = [] {};
        // The most bytes a file may have (0: no limit), as a full disk stops a write.
        rlim_t fileLimit = 0;
        // The reductions tried: the full copy and the installer's reduced one,
        // or every choice.
        std::vector<int32_t> flags = {0, 7};
    };
    const std::vector<int32_t> everyFlag = {0, 1, 2, 3, 4, 5, 6, 7};
    const Row rows[] = {
        {"long enough for segments", tune, [] {}, 0, everyFlag},
        {"shorter than one segment", makeTune(folder, "short.ogg", 44100, 2, 1, 0.4f)},
        {"mono, segments of odd sizes", makeTune(folder, "mono.ogg", 22050, 1, 19.3, 0.2f), [] {},
         0, everyFlag},
        {"three channels", makeTune(folder, "three.ogg", 44100, 3, 7, 0.4f), [] {}, 0, everyFlag},
        {"two links of one format",
         variant("chain.ogg",
                 [&](std::vector<uint8_t>& bytes) {
                     const std::vector<uint8_t> second =
                         qvtest::readFile(makeTune(folder, "second.ogg", 44100, 2, 9, 0.4f, 7));
                     bytes.insert(bytes.end(), second.begin(), second.end());
                 })},
        {"damaged in the middle",
         variant("damaged.ogg",
                 [](std::vector<uint8_t>& bytes) { bytes[bytes.size() / 2] ^= 0x10; })},
        {"damaged in the last page",
         variant("late.ogg",
                 [](std::vector<uint8_t>& bytes) { bytes[bytes.size() - 200] ^= 0x01; })},
        {"longer than its stated duration",
         makeTune(folder, "long.ogg", 44100, 2, 20, 0.4f, 3, 44100 * 12)},
        {"shorter than its stated duration",
         makeTune(folder, "claims.ogg", 44100, 2, 8, 0.4f, 4, 44100 * 14)},
        {"no samples", makeTune(folder, "empty.ogg", 44100, 2, 0, 0.4f)},
        {"replacing a longer file", tune,
         [&] { qvtest::writeFile(out, std::vector<uint8_t>(9000000, 0x33)); }},
        {"read-only target", tune,
         [&] {
             qvtest::writeFile(out, std::vector<uint8_t>(100, 0x44));
             chmod(out.c_str(), 0444);
         }},
        {"a folder in the target's place", tune, [&] { std::filesystem::create_directory(out); }},
        {"the write stops part-way", tune, [] {}, 1 << 20},
    };
    auto convert = [&](const Row& row, int32_t flags, int workers, bool inOneStep) {
        const ThreadsVariable threads(std::to_string(workers));
        std::filesystem::remove_all(folder.file("out"));
        std::filesystem::create_directory(folder.file("out"));
        row.before();
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (row.fileLimit != 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit tight = saved;
            tight.rlim_cur = row.fileLimit;
            setrlimit(RLIMIT_FSIZE, &tight);
        }
        SaveResult result;
        WaveImage image;
        if (inOneStep) {
            result.code = image.LoadAndSave(row.source.c_str(), out.c_str(), flags, result.saved);
        } else {
            result.code = image.Load(row.source.c_str());
            if (result.code > 0) {
                image.Reduce(flags);
                image.BuildHeader();
                result.saved = image.SaveWav(out.c_str());
            }
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        result.channels = image.channels;
        result.pcmBytes = image.pcmBytes;
        result.bytesPerSample = image.bytesPerSample;
        result.sampleRate = image.sampleRate;
        result.exists = qvtest::exists(out);
        if (result.exists && std::filesystem::is_regular_file(out)) {
            result.bytes = qvtest::readFile(out);
        }
        chmod(out.c_str(), 0644);
        result.names = namesIn(folder.file("out"));
        return result;
    };
    for (const Row& row : rows) {
        for (const int32_t flags : row.flags) {
            SCOPED_TRACE(std::string(row.name) + ", flags " + std::to_string(flags));
            const SaveResult reference = convert(row, flags, 1, false);
            for (const int workers : kWorkerCounts) {
                SCOPED_TRACE(workers);
                const SaveResult result = convert(row, flags, workers, true);
                EXPECT_EQ(result.code, reference.code);
                EXPECT_EQ(result.saved, reference.saved);
                EXPECT_EQ(result.names, reference.names);
                EXPECT_EQ(result.bytes.size(), reference.bytes.size());
                EXPECT_TRUE(result == reference);
            }
        }
    }
}

std::vector<int16_t> noise(size_t count, uint32_t seed) {
    std::vector<int16_t> samples(count);
    for (int16_t& sample : samples) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(seed >> 16);
    }
    samples.front() = -32768;
    samples.back() = 32767;
    return samples;
}

std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(samples[i] & 0xff);
        bytes[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xff);
    }
    return bytes;
}

// Small shares split short images into many levels and parts; 0 to 25
// frames more move every edge between them.
TEST(Workers, HalveRateKernelGivesTheSameBitsForAnySplit) {
    for (const int32_t channels : {1, 2, 3}) {
        for (int32_t extra = 0; extra <= 25; ++extra) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(extra) +
                         " frames more");
            const int32_t frames = 3000 + extra;
            const std::vector<uint8_t> input =
                bytesOf(noise(static_cast<size_t>(frames) * channels, 7u + extra));
            std::vector<uint8_t> reference = input;
            qvogg::halveRatePcm(reference.data(), channels, frames / 2,
                                qvogg::HalveRateKernel::portable, 1);
            reference.resize(static_cast<size_t>(2 * channels * (frames / 2)));
            for (const int workers : kWorkerCounts) {
                for (const int64_t share : {3, 40}) {
                    SCOPED_TRACE(std::to_string(workers) + " workers, shares of " +
                                 std::to_string(share));
                    std::vector<uint8_t> pcm = input;
                    qvogg::halveRatePcm(pcm.data(), channels, frames / 2,
                                        qvogg::HalveRateKernel::automatic, workers, share);
                    pcm.resize(reference.size());
                    EXPECT_TRUE(pcm == reference);
                }
            }
        }
    }
}

// The real transforms, their worker count from QVOGG_THREADS, on images
// long enough to be split.
TEST(Workers, HalveRateAndMixToMonoGiveTheSameBitsOnAnyNumberOfWorkers) {
    struct Row {
        int32_t channels;
        int32_t frames;
        void (WaveImage::*transform)();
    };
    const Row rows[] = {
        {1, (1 << 19) + 0, &WaveImage::HalveRate}, {1, (1 << 19) + 25, &WaveImage::HalveRate},
        {2, (1 << 19) + 1, &WaveImage::HalveRate}, {2, (1 << 19) + 2, &WaveImage::HalveRate},
        {2, (1 << 19) + 3, &WaveImage::HalveRate}, {2, (1 << 21) + 0, &WaveImage::MixToMono},
        {2, (1 << 21) + 7, &WaveImage::MixToMono},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels, " + std::to_string(row.frames) +
                     " frames");
        const std::vector<int16_t> samples =
            noise(static_cast<size_t>(row.frames) * row.channels, 99u + row.frames);
        std::vector<uint8_t> reference;
        for (const int workers : kWorkerCounts) {
            SCOPED_TRACE(workers);
            const ThreadsVariable threads(std::to_string(workers));
            WaveImage image;
            qvtest::fillImage16(image, row.channels, 44100, samples);
            (image.*row.transform)();
            if (workers == 1) {
                reference = qvtest::pcmOf(image);
            } else {
                EXPECT_TRUE(qvtest::pcmOf(image) == reference);
            }
        }
    }
}

TEST(Workers, MixToMonoOf8BitSamplesIsTheSameOnAnyNumberOfWorkers) {
    std::vector<uint8_t> pcm((1 << 22) + 7);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
    }
    std::vector<uint8_t> reference;
    for (const int workers : kWorkerCounts) {
        SCOPED_TRACE(workers);
        const ThreadsVariable threads(std::to_string(workers));
        WaveImage image;
        qvtest::fillImage(image, 2, 1, 22050, pcm);
        image.MixToMono();
        if (workers == 1) {
            reference = qvtest::pcmOf(image);
            ASSERT_EQ(reference.size(), pcm.size() / 2);
            for (size_t i = 0; i < reference.size(); i += 4099) {
                ASSERT_EQ(reference[i], (pcm[2 * i] + pcm[2 * i + 1]) / 2);
            }
        } else {
            EXPECT_TRUE(qvtest::pcmOf(image) == reference);
        }
    }
}

TEST(Workers, CountComesFromTheVariableOrTheProcessorsThisProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    const int byDefault = cpus < 8 ? cpus : 8;
    const struct {
        const char* value;
        int expected;
    } rows[] = {
        {"", byDefault},
        {"1", 1},
        {"3", 3},
        {"8", 8},
        {"12", 12},
        {"64", 64},
        {"65", byDefault},
        {"0", byDefault},
        {"-2", byDefault},
        {"4x", byDefault},
        {"many", byDefault},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const ThreadsVariable threads(row.value);
        EXPECT_EQ(qvogg::WorkerThreads::available(), row.expected);
    }

    // Pinned to one processor, as taskset does it: one worker.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const ThreadsVariable unset("");
    const int pinned = qvogg::WorkerThreads::available();
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(pinned, 1);
}

}  // namespace
