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

// Runs work while no file may grow beyond limit bytes (0: no limit), as a
// full disk stops a write part-way: the write fails instead of the process.
void withFileLimit(rlim_t limit, const std::function<void()>& work) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (limit != 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved;
        tight.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    work();
    setrlimit(RLIMIT_FSIZE, &saved);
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
        SaveResult result;
        WaveImage image;
        withFileLimit(row.fileLimit, [&] {
            if (inOneStep) {
                result.code =
                    image.LoadAndSave(row.source.c_str(), out.c_str(), flags, result.saved);
            } else {
                result.code = image.Load(row.source.c_str());
                if (result.code > 0) {
                    image.Reduce(flags);
                    image.BuildHeader();
                    result.saved = image.SaveWav(out.c_str());
                }
            }
        });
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

// What the staged conversion leaves in its folder: the image's fields, what
// each save returned, and every file of the folder with its bytes (links as
// links, no temporary file left).
struct StagedResult {
    int32_t code = 0;
    int32_t channels = 0, pcmBytes = 0, bytesPerSample = 0, sampleRate = 0;
    std::vector<bool> saved;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;

    bool operator==(const StagedResult&) const = default;
};

// Every entry under folder, sorted: a file with its bytes, a link with its
// target, a folder as its name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> filesUnder(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        std::vector<uint8_t> bytes;
        if (entry.is_symlink()) {
            const std::string target = std::filesystem::read_symlink(entry.path()).string();
            bytes.assign(target.begin(), target.end());
        } else if (entry.is_regular_file()) {
            bytes = qvtest::readFile(entry.path().string());
        }
        files.emplace_back(name, std::move(bytes));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The staged conversion loads a source of the game folder, saves the full
// copy beside it, reduces the image and saves the reduced copy. On several
// workers the load writes the full copy while it decodes, and the save only
// names it; the reductions only set the fields until the last one, which
// puts the reduced copy (made while the image decoded, or then) in the
// PCM's place. On any number of workers the files, results and fields must
// be those of a plain load whose reductions each make their own pass and
// whose saves write every copy, also where the copy goes elsewhere, the
// reductions come in another order or with a save or a change between
// them, the target may not be written or the early copy cannot be finished.
TEST_F(WorkersTest, StagedConversionLeavesTheSameFilesWithItsEarlyCopy) {
    const std::string tune = makeTune(folder, "tune.ogg", 44100, 2, 20, 0.4f);
    const std::string monoTune = makeTune(folder, "mono.ogg", 22050, 1, 30, -0.1f);
    std::vector<uint8_t> damaged = qvtest::readFile(tune);
    damaged[damaged.size() / 2] ^= 0x10;
    qvtest::writeFile(folder.file("damaged.ogg"), damaged);
    const std::string game = folder.file("game");
    const std::string full = game + "/Wav-01.wav";
    const std::string reduced = game + "/Midi-01.wav";
    const std::string other = game + "/music/Wav-01.wav";

    enum class Step { saveFull, saveOther, reduce, halve, mix, narrow, fit, shorten, saveReduced };
    using Steps = std::vector<Step>;
    const Steps installer = {Step::saveFull, Step::reduce, Step::saveReduced};
    struct Row {
        const char* name;
        std::string source;
        Steps steps;
        // What the game folder holds before the load.
        std::function<void()> before = [] {};
        // The most bytes a file may have while the image loads (0: no limit).
        rlim_t loadLimit = 0;
        // The same while it is saved.
        rlim_t saveLimit = 0;
        // An image loaded and released unreduced first: the reduced copy is
        // then made at the last reduction.
        bool afterUnreduced = false;
    };
    const Row rows[] = {
        {"full and reduced copy", tune, installer},
        {"reduced copy only", tune, {Step::reduce, Step::saveReduced}},
        {"full copy twice", tune, {Step::saveFull, Step::saveFull}},
        {"full copy into another folder first", tune, {Step::saveOther, Step::saveFull}},
        {"image shortened before its save", tune, {Step::shorten, Step::saveFull}},
        {"damaged source", folder.file("damaged.ogg"), installer},
        {"replacing a longer file", tune, installer,
         [&] { qvtest::writeFile(full, std::vector<uint8_t>(9000000, 0x33)); }},
        {"read-only target", tune, installer,
         [&] {
             qvtest::writeFile(full, std::vector<uint8_t>(100, 0x44));
             chmod(full.c_str(), 0444);
         }},
        {"a folder in the target's place", tune, installer,
         [&] { std::filesystem::create_directory(full); }},
        {"a link to a file beside it", tune, installer,
         [&] {
             qvtest::writeFile(game + "/real.wav", {1, 2, 3});
             std::filesystem::create_symlink("real.wav", full);
         }},
        {"a link into another folder", tune, installer,
         [&] { std::filesystem::create_symlink("music/linked.wav", full); }},
        {"the early copy stops part-way", tune, installer, [] {}, 1 << 20, 0},
        // A save that only names the early copy writes nothing that could
        // stop; one into another folder writes and stops, and drops the copy.
        {"a save into another folder stops part-way",
         tune,
         {Step::saveOther, Step::saveFull},
         [] {},
         0,
         1 << 20},
        {"halved, saved, mixed, saved, narrowed, saved",
         tune,
         {Step::halve, Step::saveReduced, Step::mix, Step::saveOther, Step::narrow,
          Step::saveReduced}},
        {"mixed before it is halved",
         tune,
         {Step::mix, Step::halve, Step::narrow, Step::saveReduced}},
        {"narrowed straight after halving", tune, {Step::halve, Step::narrow, Step::saveReduced}},
        {"shortened between the reductions",
         tune,
         {Step::halve, Step::shorten, Step::mix, Step::narrow, Step::saveReduced}},
        {"fitted to its duration between the reductions",
         tune,
         {Step::halve, Step::mix, Step::fit, Step::narrow, Step::saveReduced}},
        {"a mono tune",
         monoTune,
         {Step::saveFull, Step::halve, Step::mix, Step::narrow, Step::saveReduced}},
        {"reduced twice", tune, {Step::reduce, Step::reduce, Step::saveReduced}},
        {"after an image that was not reduced", tune, installer, [] {}, 0, 0, true},
        {"a tune shorter than its stated duration",
         makeTune(folder, "claims.ogg", 44100, 2, 8, 0.4f, 4, 44100 * 14), installer},
        {"a tune longer than its stated duration",
         makeTune(folder, "long.ogg", 44100, 2, 20, 0.4f, 3, 44100 * 12), installer},
    };
    // plain: Load, and every reduction and save on its own.
    auto convert = [&](const Row& row, int workers, bool plain) {
        const ThreadsVariable threads(std::to_string(workers));
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game + "/music");
        std::filesystem::copy_file(row.source, game + "/Tune-01.ogg");
        row.before();
        StagedResult result;
        WaveImage image;
        const std::string source = game + "/Tune-01.ogg";
        if (row.afterUnreduced && !plain) {
            EXPECT_GT(image.LoadWithEarlyCopy(source.c_str()), 0);
            image.Free();
        }
        withFileLimit(row.loadLimit, [&] {
            result.code =
                plain ? image.Load(source.c_str()) : image.LoadWithEarlyCopy(source.c_str());
        });
        withFileLimit(row.saveLimit, [&] {
            for (const Step step : row.steps) {
                switch (step) {
                    case Step::saveFull:
                    case Step::saveOther:
                    case Step::saveReduced:
                        image.BuildHeader();
                        result.saved.push_back(image.SaveWav((step == Step::saveFull    ? full
                                                              : step == Step::saveOther ? other
                                                                                        : reduced)
                                                                 .c_str()));
                        break;
                    case Step::reduce:
                        image.Reduce(7);
                        break;
                    case Step::halve:
                        image.HalveRate();
                        break;
                    case Step::mix:
                        image.MixToMono();
                        break;
                    case Step::narrow:
                        image.To8Bit();
                        break;
                    case Step::fit:
                        image.duration *= 0.9;
                        image.FitToDuration();
                        break;
                    case Step::shorten:
                        image.pcmBytes = image.pcmBytes > 4000 ? image.pcmBytes - 4000 : 0;
                        break;
                }
            }
        });
        result.channels = image.channels;
        result.pcmBytes = image.pcmBytes;
        result.bytesPerSample = image.bytesPerSample;
        result.sampleRate = image.sampleRate;
        image.Free();
        chmod(full.c_str(), 0644);
        result.files = filesUnder(game);
        return result;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StagedResult reference = convert(row, 1, true);
        for (const int workers : kWorkerCounts) {
            SCOPED_TRACE(workers);
            const StagedResult result = convert(row, workers, false);
            EXPECT_EQ(result.code, reference.code);
            EXPECT_EQ(result.saved, reference.saved);
            EXPECT_EQ(result.files.size(), reference.files.size());
            EXPECT_TRUE(result == reference);
        }
    }
}

// The early copy is there: after the load, on several workers or on one,
// the folder holds one hidden file of the image's PCM, the save gives that
// very file the target's name, and an image changed before its save
// removes it.
TEST_F(WorkersTest, LoadWithEarlyCopyWritesTheCopyWhileItDecodes) {
    const std::string game = folder.file("game");
    std::filesystem::create_directory(game);
    const std::string source = makeTune(folder, "game/Tune-01.ogg", 44100, 2, 20, 0.4f);
    auto hiddenFiles = [&] {
        std::vector<std::string> hidden;
        for (const std::string& name : namesIn(game)) {
            if (name[0] == '.') {
                hidden.push_back(game + "/" + name);
            }
        }
        return hidden;
    };
    auto inode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    };

    for (const char* workers : {"4", "1"}) {
        SCOPED_TRACE(workers);
        const ThreadsVariable threads(workers);
        std::filesystem::remove(game + "/Wav-01.wav");
        WaveImage image;
        ASSERT_GT(image.LoadWithEarlyCopy(source.c_str()), 0);
        std::vector<std::string> hidden = hiddenFiles();
        ASSERT_EQ(hidden.size(), 1u);
        const std::vector<uint8_t> early = qvtest::readFile(hidden[0]);
        ASSERT_EQ(early.size(), static_cast<size_t>(image.TotalSize()));
        EXPECT_TRUE(std::equal(early.begin() + WaveImage::kHeaderSize, early.end(),
                               image.buffer + image.headerSize));
        const ino_t earlyFile = inode(hidden[0]);
        image.BuildHeader();
        ASSERT_TRUE(image.SaveWav((game + "/Wav-01.wav").c_str()));
        EXPECT_EQ(inode(game + "/Wav-01.wav"), earlyFile);
        EXPECT_TRUE(hiddenFiles().empty());

        ASSERT_GT(image.LoadWithEarlyCopy(source.c_str()), 0);
        EXPECT_EQ(hiddenFiles().size(), 1u);
        image.HalveRate();
        EXPECT_TRUE(hiddenFiles().empty());
        ASSERT_GT(image.LoadWithEarlyCopy(source.c_str()), 0);
        image.Free();
        EXPECT_TRUE(hiddenFiles().empty());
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
