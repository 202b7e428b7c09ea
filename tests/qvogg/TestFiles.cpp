// SPDX-License-Identifier: MIT
#include "TestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qvtest {

// Failures are recorded as non-fatal test failures and path is returned all the same, so a caller
// carries on with a file that may be missing or unusable.
std::string makeOgg(const std::string& path, int32_t rate, int32_t channels, int64_t frames,
                    qvogg::SampleGenerator generate, int64_t claimedFrames, int32_t serial) {
    qvogg::OggSynthOptions options;
    options.serial = serial;
    options.rate = rate;
    options.channels = channels;
    options.frames = frames;
    options.claimedFrames = claimedFrames;
    std::string error;
    if (!qvogg::writeOggVorbis(path, options, generate ? generate : qvogg::musicLike(3, rate),
                               &error)) {
        ADD_FAILURE() << error;
        return path;
    }
    // A negative claimedFrames means that the stream states its true length, so the total can be
    // compared with frames. After a successful ov_open the decoder owns file, and ov_clear closes
    // it.
    if (claimedFrames < 0) {
        OggVorbis_File decoder;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
            ADD_FAILURE() << "libvorbisfile cannot open " << path;
            return path;
        }
        EXPECT_EQ(ov_pcm_total(&decoder, -1), frames) << path;
        ov_clear(&decoder);
    }
    return path;
}

std::string makeStereo66150(const TempFolder& folder) {
    return makeOgg(folder.file("stereo66150.ogg"), 44100, 2, 66150);
}

std::string makeStereo13(const TempFolder& folder) {
    return makeOgg(folder.file("stereo13.ogg"), 44100, 2, 13);
}

std::string makeMono22050(const TempFolder& folder) {
    return makeOgg(folder.file("mono22050.ogg"), 11025, 1, 22050);
}

std::string makeEmptyStream(const TempFolder& folder) {
    return makeOgg(folder.file("empty.ogg"), 44100, 2, 0, qvogg::silence());
}

// Also leaves the intact stereo66150.ogg in folder. XOR with a nonzero mask changes each byte it
// touches, so all 64 bytes from the middle on really differ; the second bound keeps a short file
// from being overrun.
std::string makeDamaged(const TempFolder& folder) {
    std::vector<uint8_t> bytes = readFile(makeStereo66150(folder));
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64 && i < bytes.size(); ++i) {
        bytes[i] ^= 0x5a;
    }
    const std::string path = folder.file("damaged.ogg");
    writeFile(path, bytes);
    return path;
}

std::vector<uint8_t> decodeAll(const std::string& path) {
    std::vector<uint8_t> pcm;
    OggVorbis_File decoder;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
        ADD_FAILURE() << "libvorbisfile cannot open " << path;
        return pcm;
    }
    char chunk[1000];
    int stream = 0;
    // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. A return of 0 is the
    // end of the stream and a negative one a hole or an error, which ends the loop with the PCM
    // gathered so far.
    for (long got; (got = ov_read(&decoder, chunk, sizeof chunk, 0, 2, 1, &stream)) != 0;) {
        if (got < 0) {
            ADD_FAILURE() << "ov_read fails on " << path;
            break;
        }
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    ov_clear(&decoder);
    return pcm;
}

std::vector<uint8_t> readFile(const std::string& path) {
    // The type is checked before opening because opening a named pipe for reading would block
    // until somebody writes to it. A missing file and an empty one both give an empty vector.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

// lstat does not follow links, so a dangling link counts as existing.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike exists: a link gives its target's size, and a dangling one gives -1.
int64_t fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The entries "." and ".." and the descriptor that opendir itself holds are counted too, so with
// only 0, 1 and 2 open the result is 6. The surplus is constant, which makes the count fit for
// comparing before and after. Without /proc it is -1.
int openFileCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (readdir(dir) != nullptr) {
        ++count;
    }
    closedir(dir);
    return count;
}

namespace {

uint32_t le32(const uint8_t* at) {
    // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 does not fit a
    // signed int; the lower three bytes stay below 2^24.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

std::string id(const uint8_t* at) { return std::string(reinterpret_cast<const char*>(at), 4); }

}  // namespace

// The offsets assume an 18-byte fmt body at 20 to 37, which puts the data id at 38, its size at 42
// and the PCM at 46. Values are not checked here; a shorter input gives the default fields.
WavHeader parseHeader(const std::vector<uint8_t>& bytes) {
    WavHeader h;
    if (bytes.size() < 46) {
        ADD_FAILURE() << "a WAV file of " << bytes.size() << " bytes has no complete header";
        return h;
    }
    const uint8_t* b = bytes.data();
    h.riffId = id(b);
    h.riffSize = le32(b + 4);
    h.waveId = id(b + 8);
    h.fmtId = id(b + 12);
    h.fmtSize = le32(b + 16);
    h.formatTag = le16(b + 20);
    h.channels = le16(b + 22);
    h.sampleRate = le32(b + 24);
    h.bytesPerSecond = le32(b + 28);
    h.blockAlign = le16(b + 32);
    h.bitsPerSample = le16(b + 34);
    h.extensionSize = le16(b + 36);
    h.dataId = id(b + 38);
    h.dataSize = le32(b + 42);
    return h;
}

// Output goes to files in workFolder rather than pipes, so a talkative program cannot block on a
// full pipe while waitpid waits. Runs that overlap need different folders. argv must not be empty,
// and argv[0] is a path, as PATH is not searched.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& workFolder,
                     const std::string& input) {
    RunResult result;
    const std::string outPath = workFolder + "/.stdout";
    const std::string errPath = workFolder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // These pointers refer into argv's strings, which outlive the spawn; the list must end with a
    // null pointer.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal reports 128 plus its number, as shells do: signal 11 gives 139.
    // A failed start leaves -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::vector<uint8_t> out = readFile(outPath);
    const std::vector<uint8_t> err = readFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

// The old value is copied before setenv, which may invalidate getenv's pointer. m_had tells an
// unset variable from an empty one, so that the destructor can unset it again.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    m_old = m_had ? old : "";
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (m_had) {
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

}  // namespace qvtest

#include <cstring>

#include "WaveImage.h"

namespace qvtest {

void fillImage(qvogg::WaveImage& image, int32_t channels, int32_t bytesPerSample,
               int32_t sampleRate, const std::vector<uint8_t>& pcm, double duration) {
    image.Free();
    image.buffer = static_cast<uint8_t*>(std::malloc(46 + pcm.size()));
    // The header area gets filler, so it holds no valid header until one is written.
    std::memset(image.buffer, 0xEE, 46);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!pcm.empty()) {
        std::memcpy(image.buffer + 46, pcm.data(), pcm.size());
    }
    image.channels = channels;
    image.bytesPerSample = bytesPerSample;
    image.sampleRate = sampleRate;
    image.pcmBytes = static_cast<int32_t>(pcm.size());
    image.duration = duration;
}

void fillImage16(qvogg::WaveImage& image, int32_t channels, int32_t sampleRate,
                 const std::vector<int16_t>& samples) {
    std::vector<uint8_t> pcm;
    for (const int16_t s : samples) {
        // Low byte first: -2 is 0xFFFE and is stored as FE FF.
        pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
        pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    fillImage(image, channels, 2, sampleRate, pcm);
}

// Returns a copy; pcmBytes must not exceed what the buffer holds after its header.
std::vector<uint8_t> pcmOf(const qvogg::WaveImage& image) {
    if (image.buffer == nullptr) {
        return {};
    }
    return std::vector<uint8_t>(image.buffer + 46, image.buffer + 46 + image.pcmBytes);
}

std::vector<int16_t> samplesOf(const qvogg::WaveImage& image) {
    const std::vector<uint8_t> pcm = pcmOf(image);
    std::vector<int16_t> samples;
    // Comparing i + 1 drops an odd last byte and avoids the unsigned wrap of size() - 1 on an
    // empty image.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8)));
    }
    return samples;
}

}  // namespace qvtest
