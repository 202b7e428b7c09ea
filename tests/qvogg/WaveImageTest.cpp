// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "StreamInfoOverride.h"
#include "TestFiles.h"
#include "WaveImage.h"
#include "qvogg.h"

namespace {

using qvogg::WaveImage;
using qvtest::TempFolder;

// Checks WaveImage from loading to saving: a stream decoded by Load into one buffer, its size
// arithmetic, the WAV header, the file SaveWav writes, and what remains after a failure. Tests
// build their sources in a temporary folder, run the image's methods on them or on hand-filled
// images, then compare return codes, fields and bytes. The usual order is Load or fillImage, then
// BuildHeader, then SaveWav. Some tests change process-wide state, such as resource limits or the
// stream information override, and put it back before they check results.
class WaveImageTest : public ::testing::Test {
protected:
    TempFolder folder;
};

// Load returns header plus PCM: 66150 frames x 2 channels x 2 bytes = 264600, and 46 bytes of
// header make 264646. The duration is 66150 / 44100 = 1.5 s.
TEST_F(WaveImageTest, LoadDecodesTheWholeStreamIntoOneImage) {
    const std::string source = qvtest::makeStereo66150(folder);
    WaveImage image;
    ASSERT_EQ(image.Load(source.c_str()), 264646);
    EXPECT_EQ(image.channels, 2);
    EXPECT_EQ(image.sampleRate, 44100);
    EXPECT_EQ(image.bytesPerSample, 2);
    EXPECT_EQ(image.pcmBytes, 264600);
    EXPECT_EQ(image.duration, 1.5);
    // Reading with all the room left gives what small reads give.
    EXPECT_EQ(qvtest::pcmOf(image), qvtest::decodeAll(source));
}

// The expected sizes are written out rather than computed, so a mistake in the header arithmetic
// cannot repeat itself in the test.
TEST_F(WaveImageTest, WrittenHeaderDescribesTheImageFieldByField) {
    struct Row {
        const char* name;
        int32_t channels, bytesPerSample, rate, pcmBytes;
        uint32_t riffSize, bytesPerSecond;
        uint16_t blockAlign, bits;
    };
    // riffSize counts everything after the first 8 bytes of the file, so it is pcmBytes + 38. The
    // reduced row has 46 + 33075 = 33121 bytes in its file and states 33113.
    const Row rows[] = {
        {"full quality", 2, 2, 44100, 264600, 264638, 176400, 4, 16},
        {"reduced copy, odd length", 1, 1, 22050, 33075, 33113, 22050, 1, 8},
        {"no samples", 2, 2, 44100, 0, 38, 176400, 4, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveImage image;
        qvtest::fillImage(image, row.channels, row.bytesPerSample, row.rate,
                          std::vector<uint8_t>(row.pcmBytes, 0x81));
        image.BuildHeader();
        const std::string target = folder.file(std::string(row.name) + ".wav");
        ASSERT_TRUE(image.SaveWav(target.c_str()));

        const std::vector<uint8_t> bytes = qvtest::readFile(target);
        // Exactly the image: no pad byte after odd-length data.
        ASSERT_EQ(bytes.size(), 46u + row.pcmBytes);
        // The header has to be in the buffer itself, directly before the PCM, since the file must
        // equal one contiguous run of the buffer.
        EXPECT_EQ(bytes, std::vector<uint8_t>(image.buffer, image.buffer + bytes.size()));
        const qvtest::WavHeader h = qvtest::parseHeader(bytes);
        EXPECT_EQ(h.riffId, "RIFF");
        EXPECT_EQ(h.riffSize, row.riffSize);
        EXPECT_EQ(h.waveId, "WAVE");
        EXPECT_EQ(h.fmtId, "fmt ");
        EXPECT_EQ(h.fmtSize, 18u);
        EXPECT_EQ(h.formatTag, 1);
        EXPECT_EQ(h.channels, row.channels);
        EXPECT_EQ(h.sampleRate, static_cast<uint32_t>(row.rate));
        EXPECT_EQ(h.bytesPerSecond, row.bytesPerSecond);
        EXPECT_EQ(h.blockAlign, row.blockAlign);
        EXPECT_EQ(h.bitsPerSample, row.bits);
        EXPECT_EQ(h.extensionSize, 18);
        EXPECT_EQ(h.dataId, "data");
        EXPECT_EQ(h.dataSize, static_cast<uint32_t>(row.pcmBytes));
        // The header field of the image must agree with the bytes in the file, so both are
        // checked.
        EXPECT_EQ(image.header.riffSize, row.riffSize);
        EXPECT_EQ(image.header.format.extensionSize, 18);
    }
}

TEST_F(WaveImageTest, CapacityIsTheCeilingOfTheDoubleProduct) {
    // 13 frames: 176400.0 x (13 / 44100) is 52.00000000000001, so 53 bytes are
    // reserved, 52 read, and the next read reports the end.
    const std::string source = qvtest::makeStereo13(folder);
    WaveImage image;
    // The result counts the bytes read, not those reserved: 46 + 52 = 98, although the capacity is
    // 53.
    ASSERT_EQ(image.Load(source.c_str()), 98);
    EXPECT_EQ(image.pcmBytes, 52);
    EXPECT_EQ(image.duration, 13.0 / 44100.0);
    EXPECT_EQ(WaveImage::SizeForDuration(44100, 2, 2, image.duration), 53);
}

// Zero samples is a success, not a failure: the result is the bare header size.
TEST_F(WaveImageTest, StreamWithoutSamplesGivesAHeaderOnlyFile) {
    const std::string source = qvtest::makeEmptyStream(folder);
    WaveImage image;
    ASSERT_EQ(image.Load(source.c_str()), 46);
    // A buffer must exist even without PCM, because an image without one is treated as empty and
    // SaveWav refuses it.
    EXPECT_NE(image.buffer, nullptr);
    image.BuildHeader();
    const std::string target = folder.file("empty.wav");
    ASSERT_TRUE(image.SaveWav(target.c_str()));
    const qvtest::WavHeader h = qvtest::parseHeader(qvtest::readFile(target));
    EXPECT_EQ(qvtest::fileSize(target), 46);
    EXPECT_EQ(h.riffSize, 38u);
    EXPECT_EQ(h.dataSize, 0u);
}

// The result is a 32-bit byte count, or -1 where the PCM and its 46-byte header would not fit
// together in an int32_t.
TEST(SizeForDuration, AcceptsOnlyCountsThatFitAnImage) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        int32_t rate, channels, bytes;
        double seconds;
        int32_t expected;
    };
    // The largest PCM size is 2147483647 - 46 = 2147483601. At 176400 bytes per second, 12600 s
    // need 2222640000 bytes, which is too many. The last two rows pin down that rate x channels is
    // taken in 32 bits before the duration comes in: 0x40000000 x 4 is 2^32 and wraps to 0, while
    // 0x7fffffff x 2 wraps to -2 and gives -1.
    const Row rows[] = {
        {"stereo 1.5 s", 44100, 2, 2, 1.5, 264600},
        {"halved odd rate", 5512, 1, 2, 2.0, 22048},
        {"no time", 44100, 2, 2, 0.0, 0},
        {"largest image", 1, 1, 1, 2147483601.0, 2147483601},
        {"one byte more", 1, 1, 1, 2147483602.0, -1},
        {"3.5 hours of 44.1 kHz stereo", 44100, 2, 2, 12600.0, -1},
        {"negative duration", 44100, 2, 2, -1.0, -1},
        {"libvorbisfile's error value", 44100, 2, 2, -131.0, -1},
        {"infinite duration", 44100, 2, 2, inf, -1},
        {"not a number", 44100, 2, 2, std::nan(""), -1},
        {"rate x channels wraps to 0 in 32 bits", 0x40000000, 4, 2, 1.0, 0},
        {"rate x channels wraps negative in 32 bits", 0x7fffffff, 2, 2, 1.0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WaveImage::SizeForDuration(row.rate, row.channels, row.bytes, row.seconds),
                  row.expected);
    }
}

// Every failure leaves the image empty and closes the file. The codes -2 to -4
// keep the previous file's fields; -5 and -6 hold the new file's format.
// Two streams one after the other: a chained Ogg file.
std::string chainOf(const TempFolder& folder, int32_t rate1, int32_t channels1, int32_t rate2,
                    int32_t channels2) {
    // The first link has 22050 frames and the second 11025 at whatever rates are asked for, so the
    // frame total of a chain is 33075.
    std::vector<uint8_t> bytes =
        qvtest::readFile(qvtest::makeOgg(folder.file("link1.ogg"), rate1, channels1, 22050));
    const std::vector<uint8_t> second = qvtest::readFile(
        qvtest::makeOgg(folder.file("link2.ogg"), rate2, channels2, 11025, {}, -1, 2));
    // Chaining is plain concatenation: the second stream starts right after the last byte of the
    // first.
    bytes.insert(bytes.end(), second.begin(), second.end());
    qvtest::writeFile(folder.file("chain.ogg"), bytes);
    return folder.file("chain.ogg");
}

// A chain whose links agree is one image of both.
TEST_F(WaveImageTest, AChainOfLinksOfOneFormatDecodesWhole) {
    WaveImage image;
    // Both links are mono with 2 bytes per sample, so the result is 46 + 33075 x 2 = 66196.
    EXPECT_EQ(image.Load(chainOf(folder, 22050, 1, 22050, 1).c_str()), 46 + (22050 + 11025) * 2);
}

// Each row first loads a good mono file and then a failing source into the same image, which shows
// both that the old buffer is gone and whose fields remain.
TEST_F(WaveImageTest, LoadFailuresLeaveAnEmptyImageAndNoOpenFile) {
    const auto chain = [&](int32_t rate1, int32_t channels1, int32_t rate2, int32_t channels2) {
        return chainOf(folder, rate1, channels1, rate2, channels2);
    };
    struct Row {
        const char* name;
        // Sources are made inside the loop, when their row runs, not while the table is built.
        std::function<std::string()> make;
        int32_t code;
        // True where the failure comes before the new stream's format has replaced the fields.
        bool keepsPreviousFields;
        bool infoMissing = false;
    };
    const Row rows[] = {
        {"no such file", [&] { return folder.file("missing.ogg"); }, -2, true},
        {"a WAV file",
         [&] {
             qvtest::writeFile(folder.file("x.wav"), std::vector<uint8_t>(1000, 'R'));
             return folder.file("x.wav");
         },
         -3, true},
        {"an empty file",
         [&] {
             qvtest::writeFile(folder.file("zero.ogg"), {});
             return folder.file("zero.ogg");
         },
         -3, true},
        {"a folder", [&] { return folder.path(); }, -3, true},
        {"no stream information", [&] { return qvtest::makeStereo66150(folder); }, -4, true, true},
        {"duration beyond any image",
         [&] {
             // 2^40 frames of 4 bytes are 2^42 bytes, far beyond a 32-bit size, so Load has to
             // give up before it decodes.
             return qvtest::makeOgg(folder.file("long.ogg"), 44100, 2, 66150, {}, int64_t{1} << 40);
         },
         -5, false},
        {"damaged in the middle", [&] { return qvtest::makeDamaged(folder); }, -6, false},
        // Links of one chain must share rate and channels.
        {"a chain of 44.1 kHz stereo and 22.05 kHz mono", [&] { return chain(44100, 2, 22050, 1); },
         -6, false},
        {"a chain of 44.1 kHz stereo and 8 kHz mono", [&] { return chain(44100, 2, 8000, 1); }, -6,
         false},
        {"a chain of 44.1 kHz stereo and 44.1 kHz mono", [&] { return chain(44100, 2, 44100, 1); },
         -6, false},
        {"more samples than the duration states",
         [&] { return qvtest::makeOgg(folder.file("short.ogg"), 44100, 2, 66150, {}, 1000); }, -6,
         false},
    };
    // Mono at 11025 Hz differs from the failing sources in channels and rate, so the checks can
    // tell old fields from new ones. Its size is 46 + 22050 x 2 = 44146.
    const std::string previous = qvtest::makeMono22050(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = row.make();
        WaveImage image;
        ASSERT_EQ(image.Load(previous.c_str()), 44146);
        // Counted after the good load, so any increase comes from the failing one.
        const int filesBefore = qvtest::openFileCount();
        qvtest::setStreamInfoMissing(row.infoMissing);
        const int32_t code = image.Load(source.c_str());
        // Switched back before any check, because the next row's first load needs its stream
        // information.
        qvtest::setStreamInfoMissing(false);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(image.buffer, nullptr);
        EXPECT_EQ(qvtest::openFileCount(), filesBefore);
        if (row.keepsPreviousFields) {
            EXPECT_EQ(image.channels, 1);
            EXPECT_EQ(image.sampleRate, 11025);
            // TotalSize still reports the previous file although its buffer is gone, so it cannot
            // be used to tell whether an image holds data.
            EXPECT_EQ(image.TotalSize(), 44146);
        } else {
            EXPECT_EQ(image.channels, 2);
            EXPECT_EQ(image.sampleRate, 44100);
            EXPECT_EQ(image.bytesPerSample, 2);
        }
        if (row.code == -5) {
            EXPECT_EQ(image.pcmBytes, 0);
        }
    }
}

TEST_F(WaveImageTest, LoadReportsMemoryThatCannotBeAllocated) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#endif
    // The stated 1.6 GB fit an image but not the address space left.
    const std::string source =
        qvtest::makeOgg(folder.file("long.ogg"), 44100, 2, 66150, {}, int64_t{400000000});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // The limit is 1 GiB, less than the 1.6 GB needed. Only the soft limit is lowered, since a
    // process without privileges could not raise a lowered hard limit again.
    tight.rlim_cur = 1024ull << 20;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    WaveImage image;
    const int32_t code = image.Load(source.c_str());
    // Restored before the checks, so that reporting a failure and the tests that follow have
    // memory to work with.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(code, -5);
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(image.pcmBytes, 0);
}

// FitToDuration may only lower pcmBytes. At 5512 Hz, mono, 2 bytes, 2 s hold 22048 bytes, so 22050
// is cut by one frame while 22000 stays. A duration that SizeForDuration rejects, such as -131,
// leaves the count alone.
TEST(FitToDuration, DropsFramesBeyondTheDurationAndNeverGrows) {
    struct Row {
        const char* name;
        int32_t rate, channels, pcmBytes;
        double duration;
        int32_t expected;
    };
    const Row rows[] = {
        {"two bytes beyond 2 s at 5512 Hz", 5512, 1, 22050, 2.0, 22048},
        {"exactly the duration", 5512, 1, 22048, 2.0, 22048},
        {"shorter than the duration", 5512, 1, 22000, 2.0, 22000},
        {"stereo 1.5 s", 44100, 2, 264600, 1.5, 264600},
        {"duration not representable", 44100, 2, 400, -131.0, 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> pcm(row.pcmBytes);
        for (size_t i = 0; i < pcm.size(); ++i) {
            // A step of 7 runs through all 256 byte values before it repeats, so PCM that was
            // moved instead of cut at its end would show.
            pcm[i] = static_cast<uint8_t>(i * 7);
        }
        WaveImage image;
        qvtest::fillImage(image, row.channels, 2, row.rate, pcm, row.duration);
        image.FitToDuration();
        EXPECT_EQ(image.pcmBytes, row.expected);
        // What remains must be the unchanged start of the samples.
        pcm.resize(row.expected);
        EXPECT_EQ(qvtest::pcmOf(image), pcm);
    }
    // Without a buffer even an excessive count stays: 22050 is above the 22048 that fit, yet
    // nothing is touched.
    WaveImage empty;
    empty.sampleRate = 5512;
    empty.channels = 1;
    empty.bytesPerSample = 2;
    empty.duration = 2.0;
    empty.pcmBytes = 22050;
    empty.FitToDuration();
    EXPECT_EQ(empty.pcmBytes, 22050);
    EXPECT_EQ(empty.buffer, nullptr);
}

// A file under the target's name is always a complete image.
class SaveWavTest : public WaveImageTest {
protected:
    // Gives each test a finished image of 264646 bytes with its header built. The target is only
    // named here; a test that needs an old file writes it itself.
    void SetUp() override {
        qvtest::fillImage(image, 2, 2, 44100, std::vector<uint8_t>(264600, 0x42));
        image.BuildHeader();
        target = folder.file("Wav-01.wav");
    }

    WaveImage image;
    std::string target;
};

TEST_F(SaveWavTest, ReplacesALongerFileWithExactlyTheImage) {
    // The old file is longer than the image, so a write that did not drop the old tail would leave
    // extra bytes.
    qvtest::writeFile(target, std::vector<uint8_t>(1000000, 0x99));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(image.SaveWav(target.c_str()));
    EXPECT_EQ(qvtest::readFile(target), std::vector<uint8_t>(image.buffer, image.buffer + 264646));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The replaced file keeps the permission bits of the old one.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Wav-01.wav"});
}

// A refusal must leave no trace: the folder's names and the target's bytes are the same before and
// after.
TEST_F(SaveWavTest, RefusesTargetsItMayNotWrite) {
    struct Row {
        const char* name;
        std::function<std::string()> make;
    };
    const Row rows[] = {
        {"folder does not exist", [&] { return folder.file("nowhere/Wav-01.wav"); }},
        {"read-only file, also for root",
         [&] {
             qvtest::writeFile(target, {1, 2, 3});
             // Root may open a file whatever its mode, so a failed open alone would not protect
             // this target; the mode itself has to count.
             chmod(target.c_str(), 0444);
             return target;
         }},
        {"owner write bit clear, others may write",
         [&] {
             qvtest::writeFile(target, {1, 2, 3});
             // Mode 0466 has write bits for group and others but not for the owner, so looking for
             // just any write bit would wrongly accept it.
             chmod(target.c_str(), 0466);
             return target;
         }},
        {"a folder",
         [&] {
             mkdir(folder.file("sub").c_str(), 0755);
             return folder.file("sub");
         }},
        {"empty path", [] { return std::string(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.make();
        const std::vector<std::string> namesBefore = folder.names();
        const std::vector<uint8_t> before = qvtest::readFile(path);
        EXPECT_FALSE(image.SaveWav(path.c_str()));
        EXPECT_EQ(folder.names(), namesBefore);
        EXPECT_EQ(qvtest::readFile(path), before);
        // Makes way for the next row, which writes the target again. In rows that made no such
        // file both calls fail without effect.
        chmod(target.c_str(), 0644);
        std::remove(target.c_str());
    }
    EXPECT_FALSE(image.SaveWav(nullptr));
}

// Covers both cases under one limit: replacing an existing file and creating a new one.
TEST_F(SaveWavTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    // A file size limit makes the write stop part-way, as a full disk does.
    const std::vector<uint8_t> old(5000, 0x77);
    qvtest::writeFile(target, old);
    const std::string fresh = folder.file("Midi-01.wav");
    // By default SIGXFSZ ends the process; once ignored, the write that crosses the limit returns
    // an error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // 100000 bytes lie between nothing and the 264646 needed, so the write starts and then fails.
    tight.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool replaced = image.SaveWav(target.c_str());
    const bool created = image.SaveWav(fresh.c_str());
    // Lifted before the checks, so that test output written to a file is not cut off.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(created);
    EXPECT_EQ(qvtest::readFile(target), old);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Wav-01.wav"});
}

// An image without a buffer: never loaded, released, or after a failed Load.
TEST_F(WaveImageTest, EmptyImageTouchesNoBufferAndWritesNoFile) {
    const std::string source = qvtest::makeStereo66150(folder);
    struct Row {
        const char* name;
        // Brings a fresh image into its empty state. An ASSERT inside one of these functions
        // leaves only that function, not the test.
        std::function<void(WaveImage&)> empty;
        int32_t totalSize;
    };
    // Only the buffer goes: after Free or a failed open, TotalSize still gives the 264646 of the
    // last good load, and a fresh image gives the header's 46.
    const Row rows[] = {
        {"never loaded", [](WaveImage&) {}, 46},
        {"released",
         [&](WaveImage& image) {
             ASSERT_EQ(image.Load(source.c_str()), 264646);
             image.Free();
         },
         264646},
        {"failed load",
         [&](WaveImage& image) {
             ASSERT_EQ(image.Load(source.c_str()), 264646);
             ASSERT_EQ(image.Load(folder.file("missing.ogg").c_str()), QVOGG_E_OPEN);
         },
         264646},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaveImage image;
        row.empty(image);
        // Taken before the calls below, because the transforms must not halve the rate or change
        // the channels when there are no samples to convert.
        const int32_t channels = image.channels;
        const int32_t rate = image.sampleRate;
        image.HalveRate();
        image.MixToMono();
        image.To8Bit();
        image.FitToDuration();
        image.BuildHeader();
        EXPECT_FALSE(image.SaveWav(folder.file("copy.wav").c_str()));
        image.Free();
        // A second Free in a row must do no harm, so the buffer pointer has to be null after the
        // first.
        image.Free();
        EXPECT_EQ(image.buffer, nullptr);
        EXPECT_EQ(image.channels, channels);
        EXPECT_EQ(image.sampleRate, rate);
        EXPECT_EQ(image.TotalSize(), row.totalSize);
        EXPECT_FALSE(qvtest::exists(folder.file("copy.wav")));
    }
}

}  // namespace
