// SPDX-License-Identifier: MIT
#include "FileConversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DecodeShare.h"
#include "WriteAll.h"
#include "qvogg.h"

namespace {

// Standard output is fed in pieces of this size, the size pipes and the page
// cache take fastest.
constexpr size_t kStreamPiece = 128 * 1024;

std::string describeFailure(int32_t code, const std::string& source) {
    switch (code) {
        case QVOGG_E_OPEN:
            return "cannot open " + source;
        case QVOGG_E_FORMAT:
            return "not an Ogg Vorbis stream: " + source;
        case QVOGG_E_INFO:
            return "no stream information in " + source;
        case QVOGG_E_MEMORY:
            return "cannot hold the decoded stream of " + source +
                   " in memory (unknown length, or longer than about 3.4 hours of 44.1 kHz "
                   "stereo)";
        case QVOGG_E_DECODE:
            return "damaged Ogg Vorbis stream: " + source;
        default:
            return "unexpected result " + std::to_string(code) + " for " + source;
    }
}

uint32_t le32(const unsigned char* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t le16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The library reports only that a source could not be opened; opening it
// again tells why (no such file, permission denied). Empty when it opens now.
std::string openFailureReason(const std::string& source) {
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    return "";
}

// The library reports only that a target was not written. The steps it takes
// are tried again to learn the system's reason: the target's own write bit
// (checked by the library itself, also for root), a new file in its folder,
// room there for size bytes. The trial file has no name once made. Empty
// when every step succeeds now.
std::string writeFailureReason(const std::string& target, int64_t size) {
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        return "the file is read-only";
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string trial = folder + "/.qvogg-convert-XXXXXX";
    const int fd = mkostemp(trial.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    unlink(trial.c_str());
    int error = 0;
    if (size > 0 && fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP) {
        error = errno;
    }
    close(fd);
    return error != 0 ? std::strerror(error) : "";
}

}  // namespace

FileConversion::FileConversion(const ConvertJob& job, Report& report)
    : m_job(job), m_report(report) {}

FileConversion::Identity FileConversion::identify(const std::string& path) {
    Identity id;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id = {true, st.st_dev, st.st_ino};
    }
    return id;
}

bool FileConversion::run() {
    // A device, a named pipe or a socket is neither read as a tune (a pipe
    // would wait for a writer) nor replaced by a file; it is named as what it
    // is rather than left to a generic failure.
    struct stat input {};
    if (stat(m_job.source.c_str(), &input) == 0 && !S_ISREG(input.st_mode)) {
        m_report.problem("cannot read " + m_job.name + ": not a regular file");
        return false;
    }
    for (const std::string* target : {&m_job.target, &m_job.reducedTarget}) {
        struct stat st {};
        if (!target->empty() && *target != "-" && stat(target->c_str(), &st) == 0 &&
            !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            m_report.problem("cannot write " + *target +
                             ": not a regular file (a device, named pipe or socket)");
            return false;
        }
    }
    if (!m_job.reducedTarget.empty()) {
        return convertBoth();
    }
    if (m_job.target == "-") {
        return convertToStandardOutput();
    }
    return convertOnce(m_job.target, m_job.target);
}

void FileConversion::reportFailure(int code) {
    std::string line = describeFailure(code, m_job.name);
    if (code == QVOGG_E_OPEN) {
        const std::string reason = openFailureReason(m_job.source);
        line += reason.empty() ? "" : ": " + reason;
    }
    m_report.problem(line);
}

void FileConversion::announceDecode() {
    if (m_report.followsDecoding()) {
        m_report.decodeStarts(DecodeShare::pcmBytes(m_job.source));
    }
}

bool FileConversion::convertOnce(const std::string& target, const std::string& shownName) {
    m_report.stage("converting");
    announceDecode();
    const Identity before = identify(target);
    const int32_t size = OggVorbisToWav(m_job.source.c_str(), target.c_str(), m_job.flags);
    if (size < 0) {
        reportFailure(size);
        return false;
    }
    return check(target, shownName, size, before);
}

bool FileConversion::convertBoth() {
    m_report.stage("decoding");
    announceDecode();
    const int32_t loaded = OggToWavQv(m_job.source.c_str(), QVOGG_STAGE_LOAD);
    if (loaded < 0) {
        reportFailure(loaded);
        (void)OggToWavQv("", QVOGG_STAGE_RELEASE);
        return false;
    }
    m_report.stage("writing " + baseName(m_job.target));
    const Identity fullBefore = identify(m_job.target);
    const int32_t fullSize = OggToWavQv(m_job.target.c_str(), QVOGG_STAGE_SAVE);
    const bool full = check(m_job.target, m_job.target, fullSize, fullBefore);

    m_report.stage("reducing");
    (void)OggToWavQv("", QVOGG_STAGE_HALVE_RATE);
    (void)OggToWavQv("", QVOGG_STAGE_MIX_TO_MONO);
    (void)OggToWavQv("", QVOGG_STAGE_TO_8BIT);
    m_report.stage("writing " + baseName(m_job.reducedTarget));
    const Identity reducedBefore = identify(m_job.reducedTarget);
    const int32_t reducedSize = OggToWavQv(m_job.reducedTarget.c_str(), QVOGG_STAGE_SAVE);
    const bool reduced =
        check(m_job.reducedTarget, m_job.reducedTarget, reducedSize, reducedBefore);
    (void)OggToWavQv("", QVOGG_STAGE_RELEASE);
    return full && reduced;
}

// The library writes files only, through a temporary file renamed over its
// target; standard output gets the finished file, header first.
bool FileConversion::convertToStandardOutput() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvogg-convert-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        m_report.problem("cannot make a temporary folder in " +
                         folder.substr(0, folder.rfind('/')) + ": " + std::strerror(errno));
        return false;
    }
    const std::string image = folder + "/" + ConvertPlan::fullName(baseName(m_job.source));
    bool ok = convertOnce(image, "standard output");
    if (ok) {
        m_report.stage("writing to standard output");
        // A reader that goes away gives EPIPE here instead of ending the
        // process, so that the temporary file is still removed.
        std::signal(SIGPIPE, SIG_IGN);
        const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> piece(kStreamPiece);
        ssize_t got = fd < 0 ? -1 : 0;
        while (fd >= 0 && (got = read(fd, piece.data(), piece.size())) != 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 || !writeAll(STDOUT_FILENO, piece.data(), static_cast<size_t>(got))) {
                got = -1;
                break;
            }
        }
        if (got < 0) {
            m_report.problem(std::string("cannot write to standard output: ") +
                             std::strerror(errno));
            ok = false;
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    unlink(image.c_str());
    rmdir(folder.c_str());
    return ok;
}

bool FileConversion::check(const std::string& target, const std::string& shownName, int size,
                           const Identity& before) {
    // The library returns the image size whether or not the file could be
    // written; what is on disk tells.
    const Identity after = identify(target);
    unsigned char header[QVOGG_HEADER_SIZE];
    FILE* written = nullptr;
    if (after.exists &&
        !(before.exists && before.device == after.device && before.inode == after.inode)) {
        written = std::fopen(target.c_str(), "rb");
    }
    const bool readable =
        written != nullptr && std::fread(header, 1, sizeof header, written) == sizeof header;
    if (written != nullptr) {
        std::fclose(written);
    }
    if (!readable) {
        const std::string reason = writeFailureReason(target, size);
        m_report.problem("cannot write " + target + (reason.empty() ? "" : ": " + reason));
        return false;
    }
    if (size == QVOGG_HEADER_SIZE) {
        // A valid but empty stream, or one cut off before its first audio page.
        m_report.problem("warning: no audio was decoded from " + m_job.name);
    }
    const uint16_t channels = le16(header + 22);
    m_report.written(shownName + ": " + std::to_string(le32(header + 24)) + " Hz, " +
                     std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
                     std::to_string(le16(header + 34)) + " bits, " + std::to_string(size) +
                     " bytes");
    return true;
}
