// qvogg-convert: converts one Ogg Vorbis file into a WAV file through
// libqvogg.so, for people who ship music with a game.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qvogg.h"

namespace {

constexpr const char* kUsage =
    "usage: qvogg-convert [--flags N | --reduced] SOURCE.ogg DEST.wav\n"
    "Decodes SOURCE.ogg and writes it as a RIFF WAVE file DEST.wav (16-bit PCM at\n"
    "the source's rate and channel count unless reduced).\n"
    "  --flags N   reductions to apply, the sum of:\n"
    "                1  half the sample rate (smoothed)\n"
    "                2  mix two channels into one\n"
    "                4  8 bits per sample instead of 16\n"
    "  --reduced   the same as --flags 7: the small copy a game plays instead of\n"
    "              MIDI music\n"
    "  --help      show this text\n"
    "DEST.wav appears only complete; an older file under that name is replaced.\n"
    "Exit status: 0 written, 1 conversion failed, 2 wrong arguments.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "qvogg-convert: %s\n%s", message.c_str(), kUsage);
    return 2;
}

std::string describeFailure(int32_t code, const std::string& source, int32_t flags) {
    switch (code) {
        case QVOGG_E_FLAGS:
            return "invalid flags " + std::to_string(flags) + " (must be 0 to 7)";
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

// The file's identity before the call: the library renames a new file over
// the destination, so a file that was written has a new inode.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Identity identify(const char* path) {
    Identity id;
    struct stat st {};
    if (stat(path, &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t flags = 0;
    bool flagsGiven = false;
    const char* positional[2] = {nullptr, nullptr};
    int count = 0;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--reduced") {
            if (flagsGiven) {
                return usageError("give --flags or --reduced once");
            }
            flags = QVOGG_HALVE_RATE | QVOGG_MIX_TO_MONO | QVOGG_TO_8BIT;
            flagsGiven = true;
        } else if (!optionsDone && arg == "--flags") {
            if (flagsGiven) {
                return usageError("give --flags or --reduced once");
            }
            if (i + 1 >= argc) {
                return usageError("--flags needs a number");
            }
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(argv[i + 1], &end, 10);
            if (errno != 0 || end == argv[i + 1] || *end != '\0' || value < INT32_MIN ||
                value > INT32_MAX) {
                return usageError(std::string("--flags needs a number, not ") + argv[i + 1]);
            }
            if (value < 0 || value > 7) {
                return usageError(std::string("--flags must be 0 to 7, not ") + argv[i + 1]);
            }
            flags = static_cast<int32_t>(value);
            flagsGiven = true;
            ++i;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (count < 2) {
            positional[count++] = argv[i];
        } else {
            return usageError("too many arguments");
        }
    }
    if (count != 2) {
        return usageError("need SOURCE.ogg and DEST.wav");
    }
    const char* source = positional[0];
    const char* destination = positional[1];

    const Identity before = identify(destination);
    // Writing over the source would replace the music with its own decoding
    // before anyone noticed; a second name for the same file counts too.
    const Identity input = identify(source);
    if (input.exists && before.exists && input.device == before.device &&
        input.inode == before.inode) {
        return usageError(std::string("SOURCE and DEST are the same file: ") + destination);
    }
    // A device, a named pipe or a socket is never replaced by a file; it is
    // named as what it is rather than left to the generic failure below.
    struct stat target {};
    if (stat(destination, &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        std::fprintf(stderr,
                     "qvogg-convert: cannot write %s: not a regular file (a device, named pipe or "
                     "socket)\n",
                     destination);
        return 1;
    }
    const int32_t size = OggVorbisToWav(source, destination, flags);
    if (size < 0) {
        std::fprintf(stderr, "qvogg-convert: %s\n", describeFailure(size, source, flags).c_str());
        return 1;
    }

    // The library returns the image size whether or not the file could be
    // written; what is on disk tells.
    const Identity after = identify(destination);
    unsigned char header[QVOGG_HEADER_SIZE];
    FILE* written = nullptr;
    if (after.exists &&
        !(before.exists && before.device == after.device && before.inode == after.inode)) {
        written = std::fopen(destination, "rb");
    }
    const bool readable =
        written != nullptr && std::fread(header, 1, sizeof header, written) == sizeof header;
    if (written != nullptr) {
        std::fclose(written);
    }
    if (!readable) {
        std::fprintf(stderr,
                     "qvogg-convert: cannot write %s (missing folder, read-only file or disk "
                     "full?)\n",
                     destination);
        return 1;
    }
    if (size == QVOGG_HEADER_SIZE) {
        // A valid but empty stream, or one cut off before its first audio page.
        std::fprintf(stderr, "qvogg-convert: warning: no audio was decoded from %s\n", source);
    }
    const uint16_t channels = le16(header + 22);
    std::printf("%s: %u Hz, %u channel%s, %u bits, %d bytes\n", destination, le32(header + 24),
                channels, channels == 1 ? "" : "s", le16(header + 34), size);
    return 0;
}
