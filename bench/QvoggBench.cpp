// SPDX-License-Identifier: MIT
// qvogg-bench: how close the library's conversions come to the cost of
// decoding alone, and how they compare with the tools a user would run
// instead. Not a test: it prints figures and asserts nothing.
//
// Every command runs in a child process of its own, so that its peak memory
// (maximum resident set) is its own; the commands run one after another in
// every round, and each figure is the median over the rounds.

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchCpus.h"
#include "OggSynth.h"
#include "qvogg.h"

// Runs in two roles: with --child as its first argument it does one piece of measured work and
// exits, otherwise it is the driver that starts itself and other tools again and again. The driver
// makes or reuses a source file, builds a list of Command rows and sends their programs through
// runOnce, which starts bench-peak, which in turn starts taskset and the program. Results of the
// counted rounds gather in each Command in round order, so that ratio can divide them entry by
// entry by those of commands[0], the decode limit. Stage times come back through a text file named
// in the environment. The output files of the last round stay on disk, where main compares them
// before it judges the targets.
extern char** environ;

namespace {

// The default is odd, so the median of the 21 counted rounds is one measured value, v[10] after
// sorting, and not the mean of two.
constexpr int kDefaultRounds = 21;
// The full pass writes the time of each of its stages here (one line a run).
constexpr const char* kStageTimesVariable = "QVOGG_BENCH_STAGE_TIMES";
// The number of entries in the pass array of childStages, of the figures on one line of a stage
// times file, and of the names below. They are matched by position alone, so a stage added to one
// has to be added to the others at the same place.
constexpr int kPassStages = 7;
// The digit in front is the stage number as the full pass row lists it: 0,1,2,3,4,1,5. Stage 1
// stands twice because the pass saves twice, once before and once after the reduction.
constexpr const char* kPassStageNames[kPassStages] = {
    "0 decode",    "1 write full copy",    "2 halve rate", "3 mix to mono",
    "4 to 8 bits", "1 write reduced copy", "5 release"};
constexpr double kDefaultSeconds = 180.0;
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// Resolves the link the kernel keeps for the running program, so the result does not depend on the
// current folder or on how argv[0] was typed. The driver needs it to start itself as a child.
std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// bench-peak and libqvogg.so are looked for here, so both have to lie in the folder of this
// program.
std::string besideSelf(const std::string& name) {
    return (std::filesystem::path(selfPath()).parent_path() / name).string();
}

// ---- the measured work, run in a child process -------------------------

// The decode limit: libvorbisfile's ov_read loop into one block sized from the
// duration, as the library does it, with no library code.
int childDecode(const char* source) {
    // ov_open takes the file over when it succeeds, and ov_clear below then closes it together
    // with the decoder.
    FILE* file = std::fopen(source, "rb");
    OggVorbis_File decoder;
    if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
        return 3;
    }
    const vorbis_info* info = ov_info(&decoder, -1);
    const double seconds = ov_time_total(&decoder, -1);
    // Two bytes for each sample of each channel: 180 s of 44100 Hz stereo need 44100 * 2 * 2 * 180
    // = 31752000 bytes. Rounding up keeps a fraction of a byte in the duration from making the
    // block too short.
    const size_t capacity = static_cast<size_t>(
        std::ceil(static_cast<double>(info->rate * info->channels) * 2 * seconds));
    char* buffer = static_cast<char*>(std::malloc(QVOGG_HEADER_SIZE + capacity));
    size_t filled = 0;
    int stream = 0;
    long got = 0;
    // Asks for little-endian, signed 16-bit samples. The room that is left is passed with each
    // call, so a read cannot run past the block, and the PCM starts behind space for a header, as
    // in a WAV file built in place.
    while ((got = ov_read(&decoder, buffer + QVOGG_HEADER_SIZE + filled,
                          static_cast<int>(capacity - filled), 0, 2, 1, &stream)) > 0) {
        filled += static_cast<size_t>(got);
    }
    ov_clear(&decoder);
    // Use the result, so that nothing of the loop can be left out.
    unsigned sum = 0;
    for (size_t i = 0; i < filled; i += 4096) {
        sum += static_cast<unsigned char>(buffer[QVOGG_HEADER_SIZE + i]);
    }
    std::free(buffer);
    // sum & 0 is 0 for any sum, so the exit status tells only whether the loop ended at the end of
    // the stream (0) or on a read error (4).
    return got < 0 ? 4 : static_cast<int>(sum & 0);
}

// Both pointers stay null until loadLibrary has found the functions, and a child uses them only
// after it returned true. The library's handle is not kept, so the library stays loaded until the
// process ends.
struct Library {
    QvOggVorbisToWavFn toWav = nullptr;
    QvOggToWavQvFn stage = nullptr;
};

// libqvogg.so from beside this program, bound by name as the installer binds it.
bool loadLibrary(Library& library) {
    // RTLD_NOW resolves the library's symbols during the load, so that work does not fall into the
    // first stage that childStages times.
    void* handle = dlopen(besideSelf("libqvogg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "qvogg-bench: %s\n", dlerror());
        return false;
    }
    library.toWav = reinterpret_cast<QvOggVorbisToWavFn>(dlsym(handle, "OggVorbisToWav"));
    library.stage = reinterpret_cast<QvOggToWavQvFn>(dlsym(handle, "OggToWavQv"));
    return library.toWav != nullptr && library.stage != nullptr;
}

// The installer's pass over one file: the full copy and the reduced one.
int childStages(const char* source, const char* full, const char* reduced) {
    Library lib;
    if (!loadLibrary(lib)) {
        return 3;
    }
    // No handle passes between the calls, so the sound is carried inside the library from one
    // stage to the next and the order matters: the full copy has to be saved before the rate is
    // halved, and the release comes last. Only loading and saving take a path.
    const struct {
        const char* path;
        int32_t stage;
    } pass[kPassStages] = {{source, QVOGG_STAGE_LOAD},        {full, QVOGG_STAGE_SAVE},
                           {nullptr, QVOGG_STAGE_HALVE_RATE}, {nullptr, QVOGG_STAGE_MIX_TO_MONO},
                           {nullptr, QVOGG_STAGE_TO_8BIT},    {reduced, QVOGG_STAGE_SAVE},
                           {nullptr, QVOGG_STAGE_RELEASE}};
    double seconds[kPassStages] = {};
    for (int i = 0; i < kPassStages; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // A failed stage ends the child before anything is written to the stage times file, so a
        // line there holds the times of a complete pass.
        if (lib.stage(pass[i].path, pass[i].stage) < 0) {
            return 3;
        }
        seconds[i] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Written after the last stage, so that this output is in none of the stage times. Appending
    // gives one line for each run; the driver clears the file before its first round and leaves
    // the variable unset where no times are wanted.
    if (const char* times = std::getenv(kStageTimesVariable)) {
        if (FILE* file = std::fopen(times, "a")) {
            for (const double t : seconds) {
                std::fprintf(file, "%.6f ", t);
            }
            std::fprintf(file, "\n");
            std::fclose(file);
        }
    }
    return 0;
}

// The exit status separates a library that could not be loaded (3) from a conversion that failed
// (4). The driver's rows pass flags 0 for the full copy and 7 for the reduced one.
int childToWav(const char* source, const char* destination, int32_t flags) {
    Library lib;
    if (!loadLibrary(lib)) {
        return 3;
    }
    return lib.toWav(source, destination, flags) < 0 ? 4 : 0;
}

// argv[1] is --child and argv[2] the mode, so a mode with one path needs argc 4 and one with three
// arguments argc 6. A wrong count ends in the same message as an unknown mode.
int runChild(int argc, char** argv) {
    const std::string mode = argv[2];
    if (mode == "decode" && argc == 4) {
        return childDecode(argv[3]);
    }
    if (mode == "stages" && argc == 6) {
        return childStages(argv[3], argv[4], argv[5]);
    }
    if (mode == "towav" && argc == 6) {
        return childToWav(argv[3], argv[4], std::atoi(argv[5]));
    }
    std::fprintf(stderr, "qvogg-bench: bad child arguments\n");
    return 2;
}

// ---- the driver ------------------------------------------------------------

struct Sample {
    double seconds = 0;     // wall clock, start to end
    double cpuSeconds = 0;  // user and system time of the process
    // Taken from the report of bench-peak; the rusage that runOnce gets from wait4 serves for the
    // processor time only.
    long maxRssKiB = 0;
};

double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs one program to its end, through bench-peak for the peak memory of its
// own processes; false when it cannot start or fails.
bool runOnce(const std::vector<std::string>& argv, const std::string& peakReport, Sample& sample) {
    std::vector<std::string> launched = {besideSelf("bench-peak"), peakReport};
    launched.insert(launched.end(), argv.begin(), argv.end());
    // Without this, a run that wrote no report would be given the figure left by the run before
    // it.
    std::remove(peakReport.c_str());
    // These pointers lead into the strings of launched, which therefore must neither change nor go
    // away before the spawn. The closing null marks the end of the arguments.
    std::vector<char*> args;
    for (const std::string& a : launched) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so no tool can wait for the terminal or take keys typed into it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The clock starts before the spawn, so the wall time includes starting bench-peak, taskset
    // and the program. The decode limit is started the same way and carries the same cost.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    // The usage of bench-peak includes that of the children it waited for, so the processor time
    // is that of the measured program plus the small launcher's.
    wait4(pid, &status, 0, &usage);
    sample.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    std::ifstream report(peakReport);
    std::string word;
    // The report is one line such as "peak 8340". One that is missing or does not read like this
    // counts as a failed run, since its memory figure would be worthless.
    if (!(report >> word >> sample.maxRssKiB) || word != "peak") {
        return false;
    }
    // bench-peak exits as the program did, with 128 plus the signal number when a signal ended it,
    // so a crash shows here as a non-zero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One line of the table: one or more programs run back to back.
struct Command {
    Command(std::string title, std::vector<std::vector<std::string>> run,
            std::vector<std::string> files = {})
        : name(std::move(title)), programs(std::move(run)), outputs(std::move(files)) {}

    std::string name;
    // Run in order within one sample: their times are added, while the largest of their peaks
    // counts, because they are never in memory together.
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> outputs;  // removed before every run, outside the time
    std::string stageTimes;            // where a full pass writes its stage times
    // One entry for each counted round, round 1 at index 0. The three series have the same length
    // in all commands, which ratio relies on.
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<long> peaks;
    // Stays set after a single failed run; the row is then still printed, marked FAILED.
    bool failed = false;
};

// Takes its own copy, because sorting the caller's series would lose the round order that ratio
// needs. Values 3, 1, 2 give 2; values 4, 1, 3, 2 give (2 + 3) / 2 = 2.5; an empty series gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    // With "/a:/b", of size 5, the pieces are 0 to 2 and 3 to 5; start then becomes 6 and the loop
    // ends. The last piece has no colon behind it, where find returns npos and min cuts that to
    // the size.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Gives -1 for a file that is missing or is no Ogg Vorbis, which equals no wanted count, so main
// makes the source anew in both cases.
int64_t frameCount(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    OggVorbis_File decoder;
    if (file == nullptr) {
        return -1;
    }
    if (ov_open(file, &decoder, nullptr, 0) < 0) {
        // After a failed ov_open the file still belongs to the caller; after a successful one
        // ov_clear closes it.
        std::fclose(file);
        return -1;
    }
    const int64_t frames = ov_pcm_total(&decoder, -1);
    ov_clear(&decoder);
    return frames;
}

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The PCM of a WAV file: what follows the "data" chunk id and size.
std::vector<char> wavData(const std::string& path) {
    const std::vector<char> bytes = readAll(path);
    // Chunks start behind the 12 bytes of "RIFF", size and "WAVE". Walking them instead of
    // assuming a fixed header size lets files of different writers be compared by their samples.
    for (size_t i = 12; i + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + i + 4, 4);
        if (std::memcmp(bytes.data() + i, "data", 4) == 0) {
            // A chunk size larger than the rest of the file, as a writer that cannot seek back may
            // leave it, is cut at the end of the file.
            const size_t end = std::min(bytes.size(), i + 8 + size);
            return std::vector<char>(bytes.begin() + i + 8, bytes.begin() + end);
        }
        // Chunks are padded to an even length that the size does not count: one of 5 bytes moves i
        // on by 8 + 5 + 1 = 14.
        i += 8 + size + (size & 1);
    }
    return {};
}

// Returns the exit status, so that main can leave with "return usage()".
int usage() {
    std::fprintf(stderr,
                 "usage: qvogg-bench [--rounds N] [--seconds S] [--work FOLDER] [--cpus LIST]\n"
                 "Makes a music-like %d Hz stereo Ogg Vorbis file of S seconds (default %.0f) in\n"
                 "FOLDER (default $TMPDIR or /tmp) and times, over N alternating rounds\n"
                 "(default %d, at least 15 for reported figures), the decode limit, the\n"
                 "library's conversions on 1, 2 and 4 cores and the peer tools that are\n"
                 "installed, each pinned with taskset to the first cores of LIST (default:\n"
                 "the processors this program may run on, as taskset -c takes them).\n",
                 kRate, kDefaultSeconds, kDefaultRounds);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the options are read, since the loop below would refuse --child as
    // unknown.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argc, argv);
    }
    int rounds = kDefaultRounds;
    double seconds = kDefaultSeconds;
    std::vector<int> cpus;
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvogg-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--work" && i + 1 < argc) {
            work = argv[++i];
        } else if (arg == "--cpus" && i + 1 < argc) {
            cpus = parseCpuList(argv[++i]);
            // An empty list means "not given" further down and would quietly turn into all allowed
            // processors, so a list that cannot be read is refused here.
            if (cpus.empty()) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    // Text that is no number reads as 0 and is refused here. Writing the test as !(seconds > 0)
    // also catches a NaN, which would pass seconds <= 0. One round at least is needed by fastest
    // and peakOf.
    if (rounds < 1 || !(seconds > 0)) {
        return usage();
    }
    std::filesystem::create_directories(work);

    // The source, made once and kept for later runs.
    const int64_t frames = std::llround(seconds * kRate);
    // The frame count is part of the name, so each duration has a file of its own: 180 s give 180
    // * 44100 = 7938000 and music-7938000.ogg.
    const std::string source = work + "/music-" + std::to_string(frames) + ".ogg";
    // The count is compared, not just the file's existence, so a file cut short by an interrupted
    // run is made again.
    if (frameCount(source) != frames) {
        std::printf("making %s (%.0f s of music-like stereo)...\n", source.c_str(), seconds);
        std::fflush(stdout);
        qvogg::OggSynthOptions options;
        options.rate = kRate;
        options.channels = kChannels;
        options.frames = frames;
        std::string error;
        if (!qvogg::writeOggVorbis(source, options, qvogg::musicLike(1, kRate), &error)) {
            std::fprintf(stderr, "qvogg-bench: %s\n", error.c_str());
            return 1;
        }
    }

    const std::string self = selfPath();
    auto out = [&](const std::string& name) { return work + "/" + name; };
    // The rows run pinned with taskset: the reference decode on one core,
    // the library and ffmpeg on 1, 2 and 4 cores of those this program may
    // use (or of --cpus). The library is left to find its worker count from
    // its affinity, as it does for a user.
    unsetenv("QVOGG_THREADS");
    if (cpus.empty()) {
        cpus = allowedCpus();
    }
    // Rows are named by the cores they ask for; on a machine with fewer
    // they run on all there are and say so.
    const std::vector<int> coreCounts = {1, 2, 4};
    std::map<int, Pinning> pinningFor;
    for (const Pinning& pinning : pinnings(cpus, coreCounts)) {
        pinningFor[pinning.asked] = pinning;
        if (!pinning.complete()) {
            std::printf("%d-core rows: only %d processor%s to pin (%s); they run on those\n",
                        pinning.asked, pinning.pinned(), pinning.pinned() == 1 ? "" : "s",
                        pinning.list().c_str());
        }
    }
    auto pinned = [&](int n, std::vector<std::string> argv) {
        // at() throws for a count that is not in coreCounts, so a new row can only ask for one of
        // those counts.
        return pinningFor.at(n).command(std::move(argv));
    };
    auto stageFile = [&](int n) { return out("stage-times-" + std::to_string(n) + ".txt"); };
    const bool haveOggdec = onPath("oggdec");
    const bool haveSox = onPath("sox");
    const bool haveFfmpeg = onPath("ffmpeg");
    const std::vector<std::string> ff = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    auto ffmpeg = [&](int threads, std::vector<std::string> tail) {
        std::vector<std::string> all = ff;
        // ffmpeg applies an option to the next file named after it: -threads belongs to the input
        // here, and the options in tail to the outputs behind them.
        all.insert(all.end(), {"-threads", std::to_string(threads), "-i", source});
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };

    // The decode limit has to stay the first row: ratio, limitPeak and the "x (a)" columns all
    // read commands[0].
    std::vector<Command> commands = {
        {"(a) decode limit, 1 core: ov_read loop",
         {pinned(1, {self, "--child", "decode", source})}},
    };
    // Indices of the library's rows by core count, for the targets.
    std::map<int, size_t> fullCopyRow, reducedRow, passRow, ffmpegRow;
    for (const int n : coreCounts) {
        const std::string cores = pinningFor.at(n).label();
        const std::string tag = std::to_string(n);
        // The number really pinned, not the number asked for: on a two-core machine the four-core
        // row starts ffmpeg with -threads 2, so it does not crowd two cores with four threads.
        const int threads = pinningFor.at(n).pinned();
        // Taken before the push_back, when the size is still the index the new row is about to
        // get.
        fullCopyRow[n] = commands.size();
        commands.push_back(
            {"full copy, " + cores + ": OggVorbisToWav 0",
             {pinned(n, {self, "--child", "towav", source, out("c0-" + tag + ".wav"), "0"})},
             {out("c0-" + tag + ".wav")}});
        reducedRow[n] = commands.size();
        commands.push_back(
            {"reduced copy, " + cores + ": OggVorbisToWav 7",
             {pinned(n, {self, "--child", "towav", source, out("c7-" + tag + ".wav"), "7"})},
             {out("c7-" + tag + ".wav")}});
        passRow[n] = commands.size();
        commands.push_back(
            {"full pass, " + cores + ": stages 0,1,2,3,4,1,5",
             {pinned(n, {self, "--child", "stages", source, out("b-full-" + tag + ".wav"),
                         out("b-reduced-" + tag + ".wav")})},
             {out("b-full-" + tag + ".wav"), out("b-reduced-" + tag + ".wav")}});
        commands.back().stageTimes = stageFile(n);
        if (haveFfmpeg) {
            ffmpegRow[n] = commands.size();
            commands.push_back(
                {"ffmpeg -threads " + std::to_string(threads) + ", " + cores + ", both outputs",
                 {pinned(n, ffmpeg(threads, {"-map", "0:a", out("g-full-" + tag + ".wav"), "-map",
                                             "0:a", "-ac", "1", "-ar", "22050", "-c:a", "pcm_u8",
                                             out("g-reduced-" + tag + ".wav")}))},
                 {out("g-full-" + tag + ".wav"), out("g-reduced-" + tag + ".wav")}});
        }
    }
    if (haveOggdec && haveSox) {
        commands.push_back({"oggdec, then sox on its output, 1 core",
                            {pinned(1, {"oggdec", "-Q", "-o", out("d-full.wav"), source}),
                             pinned(1, {"sox", out("d-full.wav"), "-r", "22050", "-c", "1", "-b",
                                        "8", out("d-reduced.wav")})},
                            {out("d-full.wav"), out("d-reduced.wav")}});
    }
    if (haveFfmpeg) {
        commands.push_back({"ffmpeg twice, one output each, 1 core",
                            {pinned(1, ffmpeg(1, {out("f-full.wav")})),
                             pinned(1, ffmpeg(1, {"-ac", "1", "-ar", "22050", "-c:a", "pcm_u8",
                                                  out("f-reduced.wav")}))},
                            {out("f-full.wav"), out("f-reduced.wav")}});
    }
    for (const int n : coreCounts) {
        // The children append to these files, so lines of an earlier benchmark run would otherwise
        // mix into this one's medians.
        std::remove(stageFile(n).c_str());
    }

    double loadBefore[3] = {};
    getloadavg(loadBefore, 3);
    std::string cpuText;
    for (const int cpu : cpus) {
        if (!cpuText.empty()) {
            cpuText += ',';
        }
        cpuText += std::to_string(cpu);
    }
    std::printf("%d rounds of %zu commands on %s (%lld frames), cores %s of %ld; load %.2f\n",
                rounds, commands.size(), source.c_str(), static_cast<long long>(frames),
                cpuText.c_str(), sysconf(_SC_NPROCESSORS_ONLN), loadBefore[0]);
    std::fflush(stdout);
    // Round 0 warms the caches and is not counted. Each round starts one
    // command later, so no command always follows the same one.
    for (int round = 0; round <= rounds; ++round) {
        for (size_t j = 0; j < commands.size(); ++j) {
            Command& command = commands[(j + static_cast<size_t>(round)) % commands.size()];
            // Every command starts on a clean slate: its older outputs gone and
            // nothing of other commands' files still waiting to be written.
            for (const std::string& file : command.outputs) {
                std::remove(file.c_str());
            }
            sync();
            // The child inherits this environment. Unsetting the variable for other rows and for
            // round 0 keeps the warm-up out of the file, so the stage medians rest on counted
            // rounds alone.
            if (command.stageTimes.empty() || round == 0) {
                unsetenv(kStageTimesVariable);
            } else {
                setenv(kStageTimesVariable, command.stageTimes.c_str(), 1);
            }
            double total = 0;
            double cpu = 0;
            long peak = 0;
            for (const auto& program : command.programs) {
                Sample sample;
                // A failed run is still added to the series below. Leaving it out would shift the
                // later rounds of this row against those of the decode limit.
                if (!runOnce(program, out("run-peak.txt"), sample)) {
                    command.failed = true;
                }
                total += sample.seconds;
                cpu += sample.cpuSeconds;
                peak = std::max(peak, sample.maxRssKiB);
            }
            if (round > 0) {
                command.seconds.push_back(total);
                command.cpuSeconds.push_back(cpu);
                command.peaks.push_back(peak);
            }
        }
    }
    unsetenv(kStageTimesVariable);
    double loadAfter[3] = {};
    getloadavg(loadAfter, 3);

    // Ratios are taken within each round, against the decode limit of the
    // same round, and their median reported: the machine's drift cancels.
    auto ratio = [&](const Command& command, const std::vector<double> Command::*series) {
        std::vector<double> ratios;
        for (size_t r = 0; r < (command.*series).size(); ++r) {
            ratios.push_back((command.*series)[r] / (commands[0].*series)[r]);
        }
        return median(ratios);
    };
    // The fastest run of each: interference only ever slows a run down.
    auto fastest = [](const Command& command) {
        return *std::min_element(command.seconds.begin(), command.seconds.end());
    };
    // The largest peak of the counted rounds, in KiB, and not their median: a memory bound has to
    // hold in the worst run.
    auto peakOf = [](const Command& command) {
        return static_cast<double>(*std::max_element(command.peaks.begin(), command.peaks.end()));
    };
    const double limitPeak = peakOf(commands[0]);
    if (std::getenv("QVOGG_BENCH_SAMPLES") != nullptr) {
        for (const Command& command : commands) {
            std::printf("%-44s", command.name.c_str());
            for (const double t : command.seconds) {
                std::printf(" %.3f", t);
            }
            std::printf("\n");
        }
    }
    std::printf("\n%-44s %8s %6s | %8s %6s | %8s %6s | %8s %9s\n", "", "median", "", "fastest", "",
                "cpu", "", "peak", "");
    std::printf("%-44s %8s %6s | %8s %6s | %8s %6s | %8s %9s\n", "command", "wall s", "x (a)",
                "wall s", "x (a)", "s", "x (a)", "MiB", "- (a) MiB");
    for (const Command& command : commands) {
        std::printf("%-44s %8.4f %6.3f | %8.4f %6.3f | %8.4f %6.3f | %8.1f %+9.2f%s\n",
                    command.name.c_str(), median(command.seconds),
                    ratio(command, &Command::seconds), fastest(command),
                    fastest(command) / fastest(commands[0]), median(command.cpuSeconds),
                    ratio(command, &Command::cpuSeconds), peakOf(command) / 1024.0,
                    (peakOf(command) - limitPeak) / 1024.0, command.failed ? "  FAILED" : "");
    }
    std::printf(
        "x (a): median over the rounds of the time / the decode limit's in the same "
        "round;\nfastest: the quickest run of each, against the quickest decode. "
        "Load average %.2f before, %.2f after.\n",
        loadBefore[0], loadAfter[0]);

    // Where the full pass spends its time, stage by stage.
    for (const int n : coreCounts) {
        std::vector<double> stageSeconds[kPassStages];
        // When no pass was completed there is no file, nothing is read, and the table for this
        // core count is left out.
        std::ifstream in(stageFile(n));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            double t = 0;
            for (int i = 0; i < kPassStages && fields >> t; ++i) {
                stageSeconds[i].push_back(t);
            }
        }
        if (stageSeconds[0].empty()) {
            continue;
        }
        std::printf("\nfull pass on %s by stage (ms)  median  fastest  fastest / fastest decode\n",
                    pinningFor.at(n).label().c_str());
        for (int i = 0; i < kPassStages; ++i) {
            // Every line was written whole, so if stage 0 has times the other stages have them
            // too, and min_element finds an entry.
            const double least = *std::min_element(stageSeconds[i].begin(), stageSeconds[i].end());
            std::printf("  stage %-27s %7.2f %8.2f %8.4f\n", kPassStageNames[i],
                        1000 * median(stageSeconds[i]), 1000 * least, least / fastest(commands[0]));
        }
    }

    // What the library wrote, against the peers' files of the same content,
    // and on every core count the same bytes.
    const std::string full1 = out("b-full-1.wav");
    // Only the PCM is compared, so headers that differ between the two writers do not count as a
    // difference.
    const bool sameAsOggdec = haveOggdec && wavData(full1) == wavData(out("d-full.wav"));
    std::printf("\nfull copy: %lld bytes; its PCM %s oggdec's\n",
                static_cast<long long>(std::filesystem::file_size(full1)),
                !haveOggdec ? "was not compared with" : (sameAsOggdec ? "equals" : "DIFFERS FROM"));
    std::printf("reduced copy: %lld bytes\n",
                static_cast<long long>(std::filesystem::file_size(out("b-reduced-1.wav"))));
    for (const int n : coreCounts) {
        const std::string tag = std::to_string(n);
        // For n = 1 the first two comparisons are of files with themselves; the third still tells
        // something, that OggVorbisToWav and the staged pass write the same full copy.
        const bool same =
            readAll(out("b-full-" + tag + ".wav")) == readAll(full1) &&
            readAll(out("b-reduced-" + tag + ".wav")) == readAll(out("b-reduced-1.wav")) &&
            readAll(out("c0-" + tag + ".wav")) == readAll(full1);
        std::printf("copies made on %s: %s those made on one\n", pinningFor.at(n).label().c_str(),
                    same ? "the same bytes as" : "DIFFERENT FROM");
    }

    std::printf("\n");
    // With fewer cores than asked the figure is printed but not judged, because a limit for four
    // cores says nothing about a run on two.
    auto target = [&](const char* what, int n, double value, double limit) {
        const Pinning& pinning = pinningFor.at(n);
        std::printf("%s on %s %.3f x decode limit (target <= %.3f): %s\n", what,
                    pinning.label().c_str(), value, limit,
                    !pinning.complete() ? "not judged, too few cores"
                                        : (value <= limit ? "met" : "NOT MET"));
    };
    // The limits are multiples of the decode limit's time on one core. Splitting that work
    // perfectly would give 0.50 on two cores and 0.25 on four, so 0.58 and 0.33 leave room for
    // what cannot be split.
    const struct {
        const char* what;
        std::map<int, size_t>* rows;
        int cores;
        double limit;
    } targets[] = {
        {"full copy", &fullCopyRow, 1, 1.06}, {"full copy", &fullCopyRow, 2, 0.58},
        {"full copy", &fullCopyRow, 4, 0.33}, {"reduced copy", &reducedRow, 4, 0.33},
        {"full pass", &passRow, 1, 1.08},
    };
    for (const auto& t : targets) {
        if (t.rows->count(t.cores) != 0) {
            target(t.what, t.cores, ratio(commands[t.rows->at(t.cores)], &Command::seconds),
                   t.limit);
        }
    }
    for (const int n : coreCounts) {
        // Each worker may add a decoder and its share of the overlaps.
        const double over = (peakOf(commands[passRow[n]]) - limitPeak) / 1024.0;
        // In MiB, and counted by the cores really pinned: four give 8, while a four-core row on a
        // two-core machine gets 6.
        const double allowed = 4.0 + pinningFor.at(n).pinned();
        std::printf(
            "full pass on %s: peak memory %+.2f MiB over the decode limit (target "
            "<= %.0f): %s\n",
            pinningFor.at(n).label().c_str(), over, allowed, over <= allowed ? "met" : "NOT MET");
        // Without ffmpeg on the PATH its map is empty, and the comparison is left out.
        if (ffmpegRow.count(n) != 0) {
            const double pass = ratio(commands[passRow[n]], &Command::seconds);
            const double peer = ratio(commands[ffmpegRow[n]], &Command::seconds);
            std::printf("full pass on %s vs ffmpeg -threads %d (%.3f x against %.3f x): %s\n",
                        pinningFor.at(n).label().c_str(), pinningFor.at(n).pinned(), pass, peer,
                        pass < peer ? "faster" : "NOT FASTER");
        }
    }
    // Missed targets and failed rows appear only in the printed text; the exit status does not
    // change with them.
    return 0;
}
