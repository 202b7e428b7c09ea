// SPDX-License-Identifier: MIT
#include "ConvertPlan.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "qvogg.h"

namespace {

// Kept apart from the description because shortUsage() shows only these lines after a wrong
// argument, while usage() puts them in front of the whole help text.
constexpr const char* kSynopsis =
    "usage: qvogg-convert [OPTIONS] SOURCE.ogg...\n"
    "       qvogg-convert [OPTIONS] SOURCE.ogg DEST.wav\n"
    "       qvogg-convert [OPTIONS] - [DEST.wav]\n";

constexpr const char* kDescription =
    "Decodes each Ogg Vorbis SOURCE and writes it as a RIFF WAVE file: 16-bit PCM\n"
    "at the source's rate and channel count unless reduced. Each copy is written\n"
    "beside its source with .wav for .ogg (Theme.ogg gives Theme.wav) unless\n"
    "--output or --directory says otherwise; the second form names the one target.\n"
    "- as the SOURCE reads standard input and writes standard output unless a\n"
    "target is named.\n"
    "  -f, --flags N        reductions to apply, the sum of:\n"
    "                         1  half the sample rate (smoothed)\n"
    "                         2  mix two channels into one\n"
    "                         4  8 bits per sample instead of 16\n"
    "  -r, --reduced        the same as --flags 7: the small copy a game plays\n"
    "                       instead of MIDI music\n"
    "      --both           both copies from one decode, named as the installer\n"
    "                       names them: Wav-Theme.ogg gives Wav-Theme.wav and the\n"
    "                       reduced Midi-Theme.wav\n"
    "  -b, --bits 16        16 bits per sample, the only depth of a full copy\n"
    "                       (8 bits is the reduction 4)\n"
    "  -o, --output FILE    the target of the one SOURCE; - is standard output\n"
    "  -d, --directory DIR  write the copies into DIR instead of beside the sources\n"
    "  -j, --jobs N         convert up to N files at once (default 1)\n"
    "  -q, -Q, --quiet      print errors and warnings only\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the version\n"
    "A target appears only complete; an older file under its name is replaced.\n"
    "Standard output (-) receives the WAV file, header first, once it is decoded.\n"
    "Exit status: 0 every copy written, 1 a conversion failed (the other sources\n"
    "are still converted), 2 wrong arguments (nothing is converted).\n";

// The --jobs check and its message both use this bound, so the two cannot disagree.
constexpr int kMaxJobs = 1024;
// getopt_long's code for --both, which has no short letter.
constexpr int kBothOption = 0x100;
// "-" stands for standard output as a target and standard input as a source.
constexpr const char* kStandardStream = "-";
constexpr const char* kStandardInputName = "standard input";

// Only text is lowered, so ending must be given in lower case: "Theme.OGG" ends with ".ogg", but
// nothing ends with ".OGG". The size check comes first because the index below would wrap around
// for a text shorter than the ending.
bool endsWithNoCase(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    for (size_t i = 0; i < ending.size(); ++i) {
        const char c = text[text.size() - ending.size() + i];
        // Lowers ASCII letters only, whatever the locale; the bytes of a UTF-8 name pass through
        // unchanged.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) {
            return false;
        }
    }
    return true;
}

// "music/Theme.ogg" gives "Theme.ogg". A path ending in a slash gives an empty name.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash so that a file name can be appended directly: "music/Theme.ogg" gives
// "music/". A path without a slash gives "", which leaves the copy in the current folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A whole decimal number from min to max; false for anything else.
bool readNumber(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    value = std::strtol(text, &end, 10);
    // end == text means no digits were read, as for an empty argument, and a leftover character
    // refuses "4x". The range is inclusive at both ends. value is overwritten even when the result
    // is false.
    return errno == 0 && end != text && *end == '\0' && value >= min && value <= max;
}

// Device and inode together tell whether two paths lead to the same file, however they are
// spelled. The ordering has no meaning of its own; it lets refuseClashes() use the pair as a map
// key.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const Identity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// Uses stat, not lstat, so a symbolic link is identified as the file it points to. When the path
// cannot be examined, for instance because it does not exist yet, the result is false and id is
// left as it was.
bool identify(const std::string& path, Identity& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    id = {st.st_dev, st.st_ino};
    return true;
}

// True when the file at path starts as an Ogg stream does ("OggS").
bool startsAsOgg(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char magic[4] = {};
    // A file shorter than four bytes fails on the read count. The length is passed to the string
    // because the four bytes have no terminating NUL.
    const bool ogg = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                     std::string(magic, sizeof magic) == "OggS";
    std::fclose(file);
    return ogg;
}

}  // namespace

ConvertPlan::ConvertPlan(int argc, char** argv) { read(argc, argv); }

std::string ConvertPlan::usage() { return std::string(kSynopsis) + kDescription; }

std::string ConvertPlan::shortUsage() {
    return std::string(kSynopsis) + "Try 'qvogg-convert --help' for more.\n";
}

// "Theme.OGG" gives "Theme.wav", while "Theme.oga" gives "Theme.oga.wav" because only .ogg is
// replaced. The comparison is "greater than", so a file called just ".ogg" becomes ".ogg.wav"
// rather than a bare ".wav".
std::string ConvertPlan::fullName(const std::string& sourceName) {
    const std::string ogg = ".ogg";
    if (sourceName.size() > ogg.size() && endsWithNoCase(sourceName, ogg)) {
        return sourceName.substr(0, sourceName.size() - ogg.size()) + ".wav";
    }
    return sourceName + ".wav";
}

// Expects a name without a folder, since the prefix is looked for at the very start. The match is
// case-sensitive: "wav-Theme.wav" gives "Midi-wav-Theme.wav".
std::string ConvertPlan::reducedName(const std::string& fullName) {
    const std::string wav = "Wav-";
    if (fullName.compare(0, wav.size(), wav) == 0) {
        return "Midi-" + fullName.substr(wav.size());
    }
    return "Midi-" + fullName;
}

// Consumes the options first and hands what remains to plan(). It stops at the first refused
// option, leaving m_error set and m_jobs empty.
void ConvertPlan::read(int argc, char** argv) {
    // --both has no short letter: -b is the sample depth to every user of
    // oggdec and sox. -Q is oggdec's -q.
    static const option kOptions[] = {
        {"flags", required_argument, nullptr, 'f'},
        {"reduced", no_argument, nullptr, 'r'},
        {"both", no_argument, nullptr, kBothOption},
        {"bits", required_argument, nullptr, 'b'},
        {"output", required_argument, nullptr, 'o'},
        {"directory", required_argument, nullptr, 'd'},
        {"jobs", required_argument, nullptr, 'j'},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // The leading ':' makes a missing option argument ':' rather than '?',
    // and opterr = 0 leaves every message to this function.
    opterr = 0;
    // getopt_long keeps its position in this global, so it is set back to the first argument
    // before each command line is read.
    optind = 1;
    for (;;) {
        const int code = getopt_long(argc, argv, ":f:rb:o:d:j:qQhV", kOptions, nullptr);
        if (code == -1) {
            break;
        }
        if (code == ':') {
            // optopt holds the option's code whether the short or the long form was typed, so the
            // table turns it into the long name: a bare -o at the end reports "--output needs a
            // value".
            for (const struct option& known : kOptions) {
                if (known.name != nullptr && known.val == optopt) {
                    m_error = std::string("--") + known.name + " needs a value";
                }
            }
            return;
        }
        if (code == '?') {
            // getopt_long has stepped past the option it does not know.
            const std::string written = argv[optind - 1];
            // For an unknown short option optopt holds the letter; for an unknown long one it is
            // 0, and the argument itself is quoted up to its '=', so --rate=8 is reported as
            // --rate.
            m_error =
                "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                 : written.substr(0, written.find('=')));
            return;
        }
        // Help and version end the reading at once, so a mistake later on the command line does
        // not hide them. A mistake before them is still refused first.
        if (!readOption(code, optarg) || m_help || m_version) {
            return;
        }
    }
    // Checked after the loop because the options may come in either order. --reduced needs no test
    // of its own: it sets the flags to 7, which includes the 8-bit bit.
    if (m_sixteenBits && (m_both || (m_flags & QVOGG_TO_8BIT) != 0)) {
        m_error = m_both
                      ? "--bits 16 and --both do not go together: --both's reduced copy has 8 bits"
                      : "--bits 16 and an 8-bit reduction (--reduced, --flags 4 to 7) do not "
                        "go together";
        return;
    }
    // By default getopt_long moves the operands behind the options, so everything from optind on
    // is a file name even when options were typed between the names.
    std::vector<std::string> operands(argv + optind, argv + argc);
    plan(operands);
}

// Takes one option; false with m_error set when it is refused.
bool ConvertPlan::readOption(int code, const char* value) {
    long number = 0;
    switch (code) {
        case 'f':
            // Anything that is not a 32-bit whole number gets this message; a number that can be
            // read but lies outside 0 to 7, such as 9, gets the next one.
            if (!readNumber(value, LONG_MIN, LONG_MAX, number) || number < INT32_MIN ||
                number > INT32_MAX) {
                m_error = std::string("--flags needs a number, not ") + value;
                return false;
            }
            if (number < 0 || number > 7) {
                m_error = std::string("--flags must be 0 to 7, not ") + value;
                return false;
            }
            // Repeating --flags with the same value is accepted. After --reduced it is refused
            // even for --flags 7, although the flags would be equal.
            if (m_flagsGiven && (m_reduced || m_flags != number)) {
                m_error = "give --flags or --reduced once";
                return false;
            }
            m_flags = static_cast<int32_t>(number);
            m_flagsGiven = true;
            return true;
        case 'r':
            // m_reduced tells a repeated --reduced, which is accepted, from one that follows
            // --flags, which is refused.
            if (m_flagsGiven && !m_reduced) {
                m_error = "give --flags or --reduced once";
                return false;
            }
            m_flags = QVOGG_HALVE_RATE | QVOGG_MIX_TO_MONO | QVOGG_TO_8BIT;
            m_flagsGiven = true;
            m_reduced = true;
            return true;
        case kBothOption:
            m_both = true;
            return true;
        case 'b':
            // The depth oggdec users give out of habit: 16 is what a full
            // copy has; 8 bits is a reduction of its own.
            if (!readNumber(value, 16, 16, number)) {
                m_error = std::string(
                              "--bits: qvogg-convert writes 16 bits per sample (8 bits "
                              "only as the reduction --flags 4), not ") +
                          value;
                return false;
            }
            // Changes nothing in the conversion; it is remembered only so that read() can refuse
            // it together with an 8-bit copy.
            m_sixteenBits = true;
            return true;
        case 'o':
            // An empty m_output means that the option was not given, so an empty value has to be
            // refused here. --directory keeps the same rule.
            if (!m_output.empty() || *value == '\0') {
                m_error = *value == '\0' ? "--output needs a file name" : "give --output once";
                return false;
            }
            m_output = value;
            return true;
        case 'd':
            if (!m_directory.empty() || *value == '\0') {
                m_error = *value == '\0' ? "--directory needs a folder" : "give --directory once";
                return false;
            }
            m_directory = value;
            return true;
        case 'j':
            if (!readNumber(value, 1, kMaxJobs, number)) {
                m_error = std::string("--jobs needs a number from 1 to ") +
                          std::to_string(kMaxJobs) + ", not " + value;
                return false;
            }
            m_jobCount = static_cast<int>(number);
            return true;
        case 'q':
        case 'Q':
            m_quiet = true;
            return true;
        case 'h':
            m_help = true;
            return true;
        case 'V':
            m_version = true;
            return true;
        default:
            m_error = "unknown option";
            return false;
    }
}

// Looks at the plan's own jobs, which keep "-" as their source; main replaces it with a file path
// only in its copy of the list.
bool ConvertPlan::readsStandardInput() const {
    for (const ConvertJob& job : m_jobs) {
        if (job.source == kStandardStream) {
            return true;
        }
    }
    return false;
}

// The first conflict found sets m_error and returns. Jobs are built only once the combination of
// options and operands has been accepted, and the clash check comes last because it needs every
// target.
void ConvertPlan::plan(const std::vector<std::string>& operandsGiven) {
    std::vector<std::string> sources = operandsGiven;
    std::string output = m_output;
    // The two-name form: SOURCE.ogg DEST.wav, or SOURCE.ogg - for standard
    // output. Any other second name is a source, and must look like one: a
    // mistyped target (out.raw) would otherwise be read as music after the
    // first source's copy was written.
    if (sources.size() == 2 && output.empty() && m_directory.empty() && !m_both &&
        (sources[1] == kStandardStream || endsWithNoCase(sources[1], ".wav"))) {
        // From here on the second name is treated exactly as if it had been given with --output,
        // so the checks below serve both forms.
        output = sources[1];
        sources.pop_back();
    } else if (sources.size() == 2 && sources[1] != kStandardStream &&
               !endsWithNoCase(sources[1], ".ogg") && !endsWithNoCase(sources[1], ".oga") &&
               !startsAsOgg(sources[1])) {
        // A name ending in .wav gets here only when --output, --directory or --both has ruled out
        // the two-name form, which is why the message names those options. A name such as out.raw
        // gets the other message.
        m_error = endsWithNoCase(sources[1], ".wav")
                      ? sources[1] +
                            " cannot be the target: --both, --directory or --output "
                            "name the targets here"
                      : sources[1] +
                            " is no Ogg file, and a target must end in .wav: "
                            "qvogg-convert writes WAV only";
        return;
    }
    if (sources.empty()) {
        m_error = "need at least one SOURCE.ogg";
        return;
    }
    if (m_both && m_flagsGiven) {
        m_error =
            "--both makes the full and the reduced copy: give it without --flags or "
            "--reduced";
        return;
    }
    if (!output.empty() && !m_directory.empty()) {
        m_error = "give --output or --directory, not both";
        return;
    }
    if (!output.empty() && sources.size() > 1) {
        m_error = "--output names the target of one SOURCE; give --directory for several";
        return;
    }
    if (!output.empty() && m_both) {
        m_error = "--both writes two copies: give --directory instead of --output";
        return;
    }
    // Placed before the jobs are built, so that the loop below meets "-" only as a single source
    // without --both or --directory.
    if (refuseStandardInput(sources)) {
        return;
    }
    if (!m_directory.empty()) {
        // The folder must already exist, as it is not created here. stat follows links, so a link
        // to a folder is accepted.
        struct stat st {};
        if (stat(m_directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            m_error = "--directory " + m_directory + " is not a folder";
            return;
        }
    }
    for (const std::string& source : sources) {
        ConvertJob job;
        job.source = source;
        job.name = source;
        job.flags = m_flags;
        if (source == kStandardStream) {
            // Standard input has no name to give a copy: its copy goes where
            // the command line says, else to standard output, as in oggdec.
            job.name = kStandardInputName;
            job.target = output.empty() ? kStandardStream : output;
            m_jobs.push_back(std::move(job));
            continue;
        }
        // folderOf() already ends in a slash or is empty, while the --directory value needs one
        // added. A doubled slash, as from "out/", still names the same folder.
        const std::string folder = m_directory.empty() ? folderOf(source) : m_directory + "/";
        // The source's folder is dropped first, so with --directory out both a/Theme.ogg and
        // b/Theme.ogg map to out/Theme.wav; refuseClashes() then refuses the pair.
        const std::string full = fullName(baseName(source));
        job.target = output.empty() ? folder + full : output;
        // output is empty whenever --both is set, as checked above, so both copies get their names
        // from the same folder and source.
        if (m_both) {
            job.reducedTarget = folder + reducedName(full);
        }
        m_jobs.push_back(std::move(job));
    }
    refuseClashes();
}

// Standard input is read once, has no name for --both or --directory to
// build targets from, and its copy on standard output would be mixed with
// the lines on other files.
bool ConvertPlan::refuseStandardInput(const std::vector<std::string>& sources) {
    // Counts nothing but exact "-" operands; a file of that name can still be given as "./-".
    size_t count = 0;
    for (const std::string& source : sources) {
        count += source == kStandardStream ? 1 : 0;
    }
    if (count == 0) {
        return false;
    }
    if (sources.size() > 1) {
        m_error = "- (standard input) is converted alone: give it as the only SOURCE";
    } else if (m_both || !m_directory.empty()) {
        m_error = std::string(m_both ? "--both" : "--directory") +
                  " names the copies after their source, and standard input has no name: "
                  "give --output";
    } else if (isatty(STDIN_FILENO) == 1) {
        m_error = "standard input is a terminal: pipe an Ogg Vorbis stream into it";
    }
    // m_error was empty on entry, since plan() returns at its first error, so a text here means
    // that one of the tests above refused.
    return !m_error.empty();
}

// A target that is a source (under any name, links included) would replace
// the music with its own decoding; two copies under one name would leave the
// one converted last. Both are refused before anything is written.
void ConvertPlan::refuseClashes() {
    // Filled from all jobs before any target is examined, so a target that is also a later source
    // on the command line is found too.
    std::map<Identity, std::string> sources;
    for (const ConvertJob& job : m_jobs) {
        Identity id;
        // A source that cannot be examined is left out here without an error; opening it is left
        // to the conversion.
        if (identify(job.source, id)) {
            sources.emplace(id, job.source);
        }
    }
    // Two maps are needed: the names catch a shared target that does not exist yet, and the
    // identities catch one existing file reached through two paths, such as a link. Each maps to
    // the source that claimed the target first.
    std::map<std::string, std::string> targets;
    std::map<Identity, std::string> existingTargets;
    for (const ConvertJob& job : m_jobs) {
        for (const std::string& target : {job.target, job.reducedTarget}) {
            // reducedTarget is empty without --both, and standard output is not a file that could
            // replace a source.
            if (target.empty() || target == kStandardStream) {
                continue;
            }
            Identity id;
            const bool exists = identify(target, id);
            if (exists && sources.count(id) != 0) {
                m_error = "SOURCE and DEST are the same file: " + target;
                break;
            }
            // emplace leaves an existing entry alone and returns it, so on a clash named still
            // points to the first source, which the message needs.
            const auto [named, fresh] = targets.emplace(target, job.source);
            // A target that does not exist has no identity to compare, so it counts as fresh and
            // only its name decides. found is the end iterator in that case and must not be read.
            const auto [found, freshFile] = exists ? existingTargets.emplace(id, job.source)
                                                   : std::make_pair(existingTargets.end(), true);
            if (!fresh || !freshFile) {
                // When the name is fresh, the clash came from the identity map, so found is a real
                // entry here.
                const std::string& other = !fresh ? named->second : found->second;
                m_error = target + " would be written from both " + other + " and " + job.source;
                break;
            }
        }
        // The break above leaves only the loop over one job's targets. The jobs are cleared so
        // that a refused plan holds none that could be run by mistake.
        if (!m_error.empty()) {
            m_jobs.clear();
            return;
        }
    }
}
