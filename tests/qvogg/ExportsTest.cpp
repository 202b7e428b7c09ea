// SPDX-License-Identifier: MIT
// The four exports of the built libqvogg.so, loaded with dlopen as the
// installer loads it. Each test loads the library afresh and unloads it, so
// every test starts with resident images that never held a file.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "StreamInfoOverride.h"
#include "TestFiles.h"
#include "qvogg.h"

extern "C" int qvoggHeaderSizeFromC(void);

namespace {

bool libraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libqvogg.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Heap bytes in use, mapped blocks included.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Whether the allocator reports its use (AddressSanitizer's and valgrind's do
// not): a block of 1 MiB must show.
bool heapMeasured() {
    static const bool measured = [] {
        const size_t before = heapInUse();
        // Volatile, so that the compiler cannot leave the block out.
        void* volatile block = std::malloc(1 << 20);
        std::memset(block, 1, 1 << 20);
        const bool shows = heapInUse() >= before + (1 << 20);
        std::free(block);
        return shows;
    }();
    return measured;
}

// The library holds at least bytes more than at before.
void expectHeapGrown(size_t before, size_t bytes) {
    if (heapMeasured()) {
        EXPECT_GE(heapInUse(), before + bytes);
    }
}

// The library holds less than bytes more than at before.
void expectHeapBelow(size_t before, size_t bytes) {
    if (heapMeasured()) {
        EXPECT_LT(heapInUse(), before + bytes);
    }
}

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(libraryMapped());
        m_handle = dlopen(QVOGG_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        toWav = reinterpret_cast<QvOggVorbisToWavFn>(dlsym(m_handle, "OggVorbisToWav"));
        stage = reinterpret_cast<QvOggToWavQvFn>(dlsym(m_handle, "OggToWavQv"));
        loadWave = reinterpret_cast<QvLoadOggWaveFn>(dlsym(m_handle, "LoadOggWave"));
        releaseWave = reinterpret_cast<QvReleaseOggWaveFn>(dlsym(m_handle, "ReleaseOggWave"));
        ASSERT_TRUE(toWav && stage && loadWave && releaseWave);
    }

    void TearDown() override {
        if (m_handle != nullptr) {
            unload();
        }
    }

    void unload() {
        ASSERT_EQ(dlclose(m_handle), 0);
        m_handle = nullptr;
        // Unloading really releases it: the next test gets new images.
        EXPECT_FALSE(libraryMapped());
    }

    qvtest::TempFolder folder;
    QvOggVorbisToWavFn toWav = nullptr;
    QvOggToWavQvFn stage = nullptr;
    QvLoadOggWaveFn loadWave = nullptr;
    QvReleaseOggWaveFn releaseWave = nullptr;

private:
    void* m_handle = nullptr;
};

TEST_F(ExportsTest, OggVorbisToWavWritesTheImageForEveryFlagValue) {
    const std::string source = qvtest::makeStereo66150(folder);
    struct Row {
        int32_t flags, size;
        uint32_t rate;
        uint16_t channels, bits;
    };
    const Row rows[] = {
        {0, 264646, 44100, 2, 16}, {1, 132346, 22050, 2, 16}, {2, 132346, 44100, 1, 16},
        {3, 66196, 22050, 1, 16},  {4, 132346, 44100, 2, 8},  {5, 66196, 22050, 2, 8},
        {6, 66196, 44100, 1, 8},   {7, 33121, 22050, 1, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        const std::string target = folder.file("flags" + std::to_string(row.flags) + ".wav");
        EXPECT_EQ(toWav(source.c_str(), target.c_str(), row.flags), row.size);
        const std::vector<uint8_t> bytes = qvtest::readFile(target);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(row.size));
        const qvtest::WavHeader h = qvtest::parseHeader(bytes);
        EXPECT_EQ(h.sampleRate, row.rate);
        EXPECT_EQ(h.channels, row.channels);
        EXPECT_EQ(h.bitsPerSample, row.bits);
        EXPECT_EQ(h.dataSize + 46, static_cast<uint32_t>(row.size));
    }
}

TEST_F(ExportsTest, OggVorbisToWavFailuresCreateNoFile) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::string missing = folder.file("missing.ogg");
    struct Row {
        const char* name;
        std::string source;
        int32_t flags, expected;
        bool infoMissing = false;
    };
    const Row rows[] = {
        // Flags are checked first: the missing source is never opened.
        {"flags 8", missing, 8, QVOGG_E_FLAGS},
        {"flags -1", missing, -1, QVOGG_E_FLAGS},
        {"lowest flags", missing, INT32_MIN, QVOGG_E_FLAGS},
        {"no such source", missing, 0, QVOGG_E_OPEN},
        {"not Ogg Vorbis", folder.path(), 0, QVOGG_E_FORMAT},
        {"no stream information", source, 0, QVOGG_E_INFO, true},
        {"unrepresentable length",
         qvtest::makeOgg(folder.file("long.ogg"), 44100, 2, 66150, {}, int64_t{1} << 40), 7,
         QVOGG_E_MEMORY},
        {"damaged", qvtest::makeDamaged(folder), 7, QVOGG_E_DECODE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = folder.file("out.wav");
        const int filesBefore = qvtest::openFileCount();
        qvtest::setStreamInfoMissing(row.infoMissing);
        EXPECT_EQ(toWav(row.source.c_str(), target.c_str(), row.flags), row.expected);
        qvtest::setStreamInfoMissing(false);
        EXPECT_FALSE(qvtest::exists(target));
        EXPECT_EQ(qvtest::openFileCount(), filesBefore);
    }
    EXPECT_EQ(toWav(nullptr, folder.file("out.wav").c_str(), 0), QVOGG_E_OPEN);
}

TEST_F(ExportsTest, UnwritableDestinationStillReportsTheImageSize) {
    const std::string source = qvtest::makeStereo66150(folder);
    EXPECT_EQ(toWav(source.c_str(), folder.file("nowhere/out.wav").c_str(), 0), 264646);
    EXPECT_EQ(toWav(source.c_str(), nullptr, 7), 33121);
    EXPECT_FALSE(qvtest::exists(folder.file("nowhere")));
}

TEST_F(ExportsTest, StagesWriteTheFullAndTheReducedCopy) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::string full = folder.file("Wav-01.wav");
    const std::string reduced = folder.file("Midi-01.wav");
    const size_t heapBefore = heapInUse();
    EXPECT_EQ(stage(source.c_str(), 0), 264646);
    expectHeapGrown(heapBefore, 264646);
    EXPECT_EQ(stage(full.c_str(), 1), 264646);
    EXPECT_EQ(stage(nullptr, 2), 132346);
    EXPECT_EQ(stage(nullptr, 3), 66196);
    EXPECT_EQ(stage(nullptr, 4), 33121);
    EXPECT_EQ(stage(reduced.c_str(), 1), 33121);
    EXPECT_EQ(stage(nullptr, 5), 33121);
    expectHeapBelow(heapBefore, 264646);

    // Stage by stage gives the bytes of the one-call conversion.
    EXPECT_EQ(toWav(source.c_str(), folder.file("one-call-full.wav").c_str(), 0), 264646);
    EXPECT_EQ(toWav(source.c_str(), folder.file("one-call-reduced.wav").c_str(), 7), 33121);
    EXPECT_EQ(qvtest::readFile(full), qvtest::readFile(folder.file("one-call-full.wav")));
    EXPECT_EQ(qvtest::readFile(reduced), qvtest::readFile(folder.file("one-call-reduced.wav")));
    EXPECT_EQ(qvtest::fileSize(reduced), 33121);

    // After the release the image is empty: the size stays that of the last
    // image, and no stage writes a file.
    const std::string late = folder.file("late.wav");
    for (const int32_t s : {1, 2, 3, 4, 5, 1}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(stage(late.c_str(), s), 33121);
    }
    EXPECT_FALSE(qvtest::exists(late));
}

// On several workers the load writes the full copy beside its source while
// it decodes: the staged copies are still the one-call conversion's bytes,
// and no other file is left in the folder.
TEST_F(ExportsTest, StagesOnSeveralWorkersLeaveOnlyTheCopies) {
    const qvtest::ScopedEnv threads("QVOGG_THREADS", "4");
    const std::string source = qvtest::makeOgg(folder.file("Tune-01.ogg"), 44100, 2, 441000);
    const std::string full = folder.file("Wav-01.wav");
    const std::string reduced = folder.file("Midi-01.wav");
    const int32_t size = stage(source.c_str(), 0);
    EXPECT_EQ(size, 46 + 441000 * 4);
    EXPECT_EQ(stage(full.c_str(), 1), size);
    for (const int32_t s : {2, 3, 4}) {
        stage(nullptr, s);
    }
    stage(reduced.c_str(), 1);
    stage(nullptr, 5);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Tune-01.ogg", "Wav-01.wav", "Midi-01.wav"}));

    EXPECT_EQ(toWav(source.c_str(), folder.file("one-call-full.wav").c_str(), 0), size);
    EXPECT_GT(toWav(source.c_str(), folder.file("one-call-reduced.wav").c_str(), 7), 46);
    EXPECT_EQ(qvtest::readFile(full), qvtest::readFile(folder.file("one-call-full.wav")));
    EXPECT_EQ(qvtest::readFile(reduced), qvtest::readFile(folder.file("one-call-reduced.wav")));
}

TEST_F(ExportsTest, StagesOnAnImageThatNeverHeldAFileChangeNothing) {
    const std::string target = folder.file("out.wav");
    for (const int32_t s : {5, 2, 6, 1, 3, 4, -1, INT32_MIN, 5}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(stage(target.c_str(), s), 46);
    }
    EXPECT_FALSE(qvtest::exists(target));
}

// After a failed stage 0 the installer still runs the later stages of that
// source: they must write nothing, since a file would count as a finished copy.
TEST_F(ExportsTest, StagesAfterAFailedLoadWriteNoFile) {
    const std::string source = qvtest::makeStereo66150(folder);
    const std::string target = folder.file("Wav-02.wav");
    EXPECT_EQ(stage(source.c_str(), 0), 264646);
    // A stage 0 without a stage 5 before it releases the previous file itself.
    EXPECT_EQ(stage(source.c_str(), 0), 264646);
    EXPECT_EQ(stage(folder.file("missing.ogg").c_str(), 0), QVOGG_E_OPEN);
    for (const int32_t s : {1, 2, 3, 4, 1, 5}) {
        SCOPED_TRACE(s);
        // The size of the last file: the fields still describe it.
        EXPECT_EQ(stage(target.c_str(), s), 264646);
    }
    EXPECT_FALSE(qvtest::exists(target));
    EXPECT_EQ(stage(folder.file("missing.ogg").c_str(), 0), QVOGG_E_OPEN);
}

TEST_F(ExportsTest, LoadOggWaveHoldsTheReducedImageUntilReleased) {
    const std::string source = qvtest::makeStereo66150(folder);
    const size_t heapBefore = heapInUse();
    EXPECT_EQ(loadWave(source.c_str(), 7), 33121);
    // Bad flags leave the held image as it was.
    EXPECT_EQ(loadWave(source.c_str(), 9), QVOGG_E_FLAGS);
    EXPECT_EQ(loadWave(source.c_str(), -1), QVOGG_E_FLAGS);
    expectHeapGrown(heapBefore, 33121);
    releaseWave();
    expectHeapBelow(heapBefore, 33121);
    releaseWave();
    EXPECT_EQ(loadWave(folder.file("missing.ogg").c_str(), 0), QVOGG_E_OPEN);
}

TEST_F(ExportsTest, LoadOggWaveTrimsToTheDurationAtTheHalvedRate) {
    // 22050 frames at 11025 Hz halve to 11025 frames at 5512 Hz: 2 s at the
    // new rate is 22048 bytes, two fewer than the filter produced.
    const std::string source = qvtest::makeMono22050(folder);
    EXPECT_EQ(loadWave(source.c_str(), 1), 22094);
    EXPECT_EQ(loadWave(source.c_str(), 0), 44146);
    EXPECT_EQ(loadWave(qvtest::makeStereo13(folder).c_str(), 0), 98);
}

TEST_F(ExportsTest, UnloadReleasesBothResidentImages) {
    const std::string source = qvtest::makeStereo66150(folder);
    const size_t heapBefore = heapInUse();
    EXPECT_EQ(stage(source.c_str(), 0), 264646);
    EXPECT_EQ(loadWave(source.c_str(), 0), 264646);
    expectHeapGrown(heapBefore, 2 * 264600);
    unload();
    expectHeapBelow(heapBefore, 264600);
}

TEST(PublicHeader, CompilesAsC) { EXPECT_EQ(qvoggHeaderSizeFromC(), 46); }

TEST(ExportedSymbols, AreExactlyTheFourFunctions) {
    const std::string command = std::string("nm -D --defined-only '") + QVOGG_LIBRARY_FILE + "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        text.erase(text.find_last_not_of("\r\n") + 1);
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(names, (std::set<std::string>{"LoadOggWave", "OggToWavQv", "OggVorbisToWav",
                                            "ReleaseOggWave"}));
}

}  // namespace
