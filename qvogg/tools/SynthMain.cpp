// SPDX-License-Identifier: MIT
// qvogg-synth: writes a music-like Ogg Vorbis tune, for demos and benchmarks.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OggSynth.h"

namespace {

// Turns command line arguments into an options structure and hands it, with a generated tune, to
// the Ogg Vorbis writer. Numeric options are all collected as doubles through one shared path,
// checked together once the arguments are read, and only then narrowed to the types the writer
// takes. Wrong arguments exit with 2 before the writer is called, a failed write exits with 1, and
// success prints one summary line.
constexpr const char* kUsage =
    "usage: qvogg-synth OUT.ogg (--seconds S | --frames F) [--rate R] [--channels C]\n"
    "                   [--tune N] [--quality Q] [--serial N]\n"
    "Writes a music-like Ogg Vorbis file of exactly the given length.\n"
    "  --seconds S   length in seconds (frames = S x rate, rounded)\n"
    "  --frames F    length in sample frames\n"
    "  --rate R      sample rate in Hz (default 44100)\n"
    "  --channels C  channel count, 1 to 255 (default 2)\n"
    "  --tune N      which tune: key, tempo and melody (default 1)\n"
    "  --quality Q   Vorbis quality, -0.1 to 1 (default 0.4)\n"
    "  --serial N    the stream's serial number (files of other numbers, written\n"
    "                one after the other, make one chained stream)\n";

// Accepts text only when strtod uses up all of it: "12x" stops at the x and "" leaves end at text,
// so both fail. errno is cleared first because strtod sets it only on an error. isfinite turns
// away "inf" and "nan", which strtod reads without complaint.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value);
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "qvogg-synth: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    // A negative length stands for "not given"; the check after the loop relies on it.
    double seconds = -1.0;
    double frames = -1.0;
    double rate = 44100.0;
    double channels = 2.0;
    double tune = 1.0;
    double quality = 0.4;
    double serial = qvogg::OggSynthOptions().serial;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        double* target = nullptr;
        if (arg == "--seconds") {
            target = &seconds;
        } else if (arg == "--frames") {
            target = &frames;
        } else if (arg == "--rate") {
            target = &rate;
        } else if (arg == "--channels") {
            target = &channels;
        } else if (arg == "--tune") {
            target = &tune;
        } else if (arg == "--quality") {
            target = &quality;
        } else if (arg == "--serial") {
            target = &serial;
        }
        // The next argument is taken as the value even when it starts with a dash, so "--tune -3"
        // works. A repeated option overwrites the earlier value.
        if (target != nullptr) {
            if (i + 1 >= argc || !parseNumber(argv[i + 1], *target)) {
                return usageError(arg + " needs a number");
            }
            ++i;
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (out.empty()) {
            out = arg;
        } else {
            return usageError("more than one output file");
        }
    }
    if (out.empty()) {
        return usageError("no output file");
    }
    // Equal results mean that both lengths were given or neither was. "--seconds 0" counts as
    // given, since 0 is not below 0.
    if ((seconds < 0) == (frames < 0)) {
        return usageError("give either --seconds or --frames");
    }
    // Checked while still doubles, so that the casts below stay in range. The tune may have a
    // fraction, which its cast drops: 2.7 becomes 2.
    if (rate < 1 || rate > 768000 || rate != std::floor(rate) || channels < 1 || channels > 255 ||
        channels != std::floor(channels) || std::fabs(tune) > 1e9) {
        return usageError("rate must be a whole 1 to 768000, channels a whole 1 to 255");
    }
    if (serial < INT32_MIN || serial > INT32_MAX || serial != std::floor(serial)) {
        return usageError("the serial number must be a whole number of 32 bits");
    }

    qvogg::OggSynthOptions options;
    options.rate = static_cast<int32_t>(rate);
    options.channels = static_cast<int32_t>(channels);
    options.quality = static_cast<float>(quality);
    options.serial = static_cast<int32_t>(serial);
    // Rounds to the nearest frame: 0.00002 seconds at 44100 Hz is 0.882, which gives 1 frame
    // instead of 0.
    options.frames = frames >= 0 ? static_cast<int64_t>(std::llround(frames))
                                 : static_cast<int64_t>(std::llround(seconds * rate));
    std::string error;
    if (!qvogg::writeOggVorbis(
            out, options, qvogg::musicLike(static_cast<int32_t>(tune), options.rate), &error)) {
        std::fprintf(stderr, "qvogg-synth: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %lld frames, %d Hz, %d channel%s, tune %d\n", out.c_str(),
                static_cast<long long>(options.frames), options.rate, options.channels,
                options.channels == 1 ? "" : "s", static_cast<int32_t>(tune));
    return 0;
}
