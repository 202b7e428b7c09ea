// qvogg-bench: how close the library's conversions come to the cost of
// decoding alone, and how they compare with the tools a user would run
// instead. Not a test: it prints figures and asserts nothing.
//
// Every command runs in a child process of its own, so that its peak memory
// (maximum resident set) is its own; the commands run one after another in
// every round, and each figure is the median over the rounds.

#include <dlfcn.h>
#include <fcntl.h>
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
#include <string>
#include <vector>

#include "OggSynth.h"
#include "qvogg.h"

extern char** environ;

namespace {

constexpr int kDefaultRounds = 21;
// The full pass writes the time of each of its stages here (one line a run).
constexpr const char* kStageTimesVariable = "QVOGG_BENCH_STAGE_TIMES";
constexpr int kPassStages = 7;
constexpr const char* kPassStageNames[kPassStages] = {
    "0 decode",    "1 write full copy",    "2 halve rate", "3 mix to mono",
    "4 to 8 bits", "1 write reduced copy", "5 release"};
constexpr double kDefaultSeconds = 180.0;
constexpr int kRate = 44100;
constexpr int kChannels = 2;

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string besideSelf(const std::string& name) {
    return (std::filesystem::path(selfPath()).parent_path() / name).string();
}

// ---- the measured work, run in a child process -------------------------

// The decode limit: libvorbisfile's ov_read loop into one block sized from the
// duration, as the library does it, with no library code.
int childDecode(const char* source) {
    FILE* file = std::fopen(source, "rb");
    OggVorbis_File decoder;
    if (file == nullptr || ov_open(file, &decoder, nullptr, 0) < 0) {
        return 3;
    }
    const vorbis_info* info = ov_info(&decoder, -1);
    const double seconds = ov_time_total(&decoder, -1);
    const size_t capacity = static_cast<size_t>(
        std::ceil(static_cast<double>(info->rate * info->channels) * 2 * seconds));
    char* buffer = static_cast<char*>(std::malloc(QVOGG_HEADER_SIZE + capacity));
    size_t filled = 0;
    int stream = 0;
    long got = 0;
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
    return got < 0 ? 4 : static_cast<int>(sum & 0);
}

struct Library {
    QvOggVorbisToWavFn toWav = nullptr;
    QvOggToWavQvFn stage = nullptr;
};

// libqvogg.so from beside this program, bound by name as the installer binds it.
bool loadLibrary(Library& library) {
    void* handle = dlopen(besideSelf("libqvogg.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "qvogg-bench: %s\n", dlerror());
        return false;
    }
    library.toWav = reinterpret_cast<QvOggVorbisToWavFn>(dlsym(handle, "OggVorbisToWav"));
    library.stage = reinterpret_cast<QvOggToWavQvFn>(dlsym(handle, "OggToWavQv"));
    return library.toWav != nullptr && library.stage != nullptr;
}

// The installer's pass over one file: both copies, or the full one alone.
int childStages(const char* source, const char* full, const char* reduced) {
    Library lib;
    if (!loadLibrary(lib)) {
        return 3;
    }
    if (reduced == nullptr) {
        if (lib.stage(source, QVOGG_STAGE_LOAD) < 0) {
            return 3;
        }
        lib.stage(full, QVOGG_STAGE_SAVE);
        lib.stage(nullptr, QVOGG_STAGE_RELEASE);
        return 0;
    }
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
        if (lib.stage(pass[i].path, pass[i].stage) < 0) {
            return 3;
        }
        seconds[i] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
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

int childToWav(const char* source, const char* destination, int32_t flags) {
    Library lib;
    if (!loadLibrary(lib)) {
        return 3;
    }
    return lib.toWav(source, destination, flags) < 0 ? 4 : 0;
}

int runChild(int argc, char** argv) {
    const std::string mode = argv[2];
    if (mode == "decode" && argc == 4) {
        return childDecode(argv[3]);
    }
    if (mode == "stages" && argc == 6) {
        return childStages(argv[3], argv[4], argv[5]);
    }
    if (mode == "stages01" && argc == 5) {
        return childStages(argv[3], argv[4], nullptr);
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
    long maxRssKiB = 0;
};

double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs one program to its end; false when it cannot start or fails.
bool runOnce(const std::vector<std::string>& argv, Sample& sample) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    sample.maxRssKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One line of the table: one or more programs run back to back.
struct Command {
    Command(std::string title, std::vector<std::vector<std::string>> run,
            std::vector<std::string> files = {})
        : name(std::move(title)), programs(std::move(run)), outputs(std::move(files)) {}

    std::string name;
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> outputs;  // removed before every run, outside the time
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<long> peaks;
    bool failed = false;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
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

int64_t frameCount(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    OggVorbis_File decoder;
    if (file == nullptr) {
        return -1;
    }
    if (ov_open(file, &decoder, nullptr, 0) < 0) {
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
    for (size_t i = 12; i + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + i + 4, 4);
        if (std::memcmp(bytes.data() + i, "data", 4) == 0) {
            const size_t end = std::min(bytes.size(), i + 8 + size);
            return std::vector<char>(bytes.begin() + i + 8, bytes.begin() + end);
        }
        i += 8 + size + (size & 1);
    }
    return {};
}

int usage() {
    std::fprintf(stderr,
                 "usage: qvogg-bench [--rounds N] [--seconds S] [--work FOLDER]\n"
                 "Makes a music-like %d Hz stereo Ogg Vorbis file of S seconds (default %.0f) in\n"
                 "FOLDER (default $TMPDIR or /tmp) and times, over N alternating rounds\n"
                 "(default %d, at least 15 for reported figures), the decode limit, the\n"
                 "library's conversions and the peer tools that are installed.\n",
                 kRate, kDefaultSeconds, kDefaultRounds);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argc, argv);
    }
    int rounds = kDefaultRounds;
    double seconds = kDefaultSeconds;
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
        } else {
            return usage();
        }
    }
    if (rounds < 1 || !(seconds > 0)) {
        return usage();
    }
    std::filesystem::create_directories(work);

    // The source, made once and kept for later runs.
    const int64_t frames = std::llround(seconds * kRate);
    const std::string source = work + "/music-" + std::to_string(frames) + ".ogg";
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
    std::vector<Command> commands = {
        {"(a) decode limit: ov_read loop", {{self, "--child", "decode", source}}},
        {"(b) full pass: stages 0,1,2,3,4,1,5",
         {{self, "--child", "stages", source, out("b-full.wav"), out("b-reduced.wav")}},
         {out("b-full.wav"), out("b-reduced.wav")}},
        {"    stages 0,1,5 (full copy only)",
         {{self, "--child", "stages01", source, out("b01-full.wav")}},
         {out("b01-full.wav")}},
        {"(c) OggVorbisToWav flags 0",
         {{self, "--child", "towav", source, out("c0.wav"), "0"}},
         {out("c0.wav")}},
        {"(c) OggVorbisToWav flags 7",
         {{self, "--child", "towav", source, out("c7.wav"), "7"}},
         {out("c7.wav")}},
    };
    const bool haveOggdec = onPath("oggdec");
    const bool haveSox = onPath("sox");
    const bool haveFfmpeg = onPath("ffmpeg");
    if (haveOggdec && haveSox) {
        commands.push_back({"(d) oggdec, then sox on its output",
                            {{"oggdec", "-Q", "-o", out("d-full.wav"), source},
                             {"sox", out("d-full.wav"), "-r", "22050", "-c", "1", "-b", "8",
                              out("d-reduced.wav")}},
                            {out("d-full.wav"), out("d-reduced.wav")}});
    }
    if (haveFfmpeg) {
        const std::vector<std::string> ff = {"ffmpeg", "-nostdin", "-v",  "error",
                                             "-y",     "-i",       source};
        auto with = [&](std::vector<std::string> tail) {
            std::vector<std::string> all = ff;
            all.insert(all.end(), tail.begin(), tail.end());
            return all;
        };
        commands.push_back({"(d) ffmpeg twice, one output each",
                            {with({out("f-full.wav")}), with({"-ac", "1", "-ar", "22050", "-c:a",
                                                              "pcm_u8", out("f-reduced.wav")})},
                            {out("f-full.wav"), out("f-reduced.wav")}});
        commands.push_back({"(d) ffmpeg once, both outputs",
                            {with({"-map", "0:a", out("g-full.wav"), "-map", "0:a", "-ac", "1",
                                   "-ar", "22050", "-c:a", "pcm_u8", out("g-reduced.wav")})},
                            {out("g-full.wav"), out("g-reduced.wav")}});
    }

    const std::string stageTimes = out("stage-times.txt");
    std::remove(stageTimes.c_str());
    setenv(kStageTimesVariable, stageTimes.c_str(), 1);

    std::printf("%d rounds of %zu commands on %s (%lld frames)\n", rounds, commands.size(),
                source.c_str(), static_cast<long long>(frames));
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
            double total = 0;
            double cpu = 0;
            long peak = 0;
            for (const auto& program : command.programs) {
                Sample sample;
                if (!runOnce(program, sample)) {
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
    auto peakOf = [](const Command& command) {
        return static_cast<double>(*std::max_element(command.peaks.begin(), command.peaks.end()));
    };
    const double limitPeak = peakOf(commands[0]);
    if (std::getenv("QVOGG_BENCH_SAMPLES") != nullptr) {
        for (const Command& command : commands) {
            std::printf("%-40s", command.name.c_str());
            for (const double t : command.seconds) {
                std::printf(" %.3f", t);
            }
            std::printf("\n");
        }
    }
    std::printf("\n%-38s %8s %6s | %8s %6s | %8s %6s | %8s %9s\n", "", "median", "", "fastest", "",
                "cpu", "", "peak", "");
    std::printf("%-38s %8s %6s | %8s %6s | %8s %6s | %8s %9s\n", "command", "wall s", "x (a)",
                "wall s", "x (a)", "s", "x (a)", "MiB", "- (a) MiB");
    for (const Command& command : commands) {
        std::printf("%-38s %8.4f %6.3f | %8.4f %6.3f | %8.4f %6.3f | %8.1f %+9.2f%s\n",
                    command.name.c_str(), median(command.seconds),
                    ratio(command, &Command::seconds), fastest(command),
                    fastest(command) / fastest(commands[0]), median(command.cpuSeconds),
                    ratio(command, &Command::cpuSeconds), peakOf(command) / 1024.0,
                    (peakOf(command) - limitPeak) / 1024.0, command.failed ? "  FAILED" : "");
    }
    std::printf(
        "x (a): median over the rounds of the time / the decode limit's in the same "
        "round;\nfastest: the quickest run of each, against the quickest decode.\n");

    // Where the full pass spends its time, stage by stage.
    std::vector<double> stageSeconds[kPassStages];
    {
        std::ifstream in(stageTimes);
        for (double t = 0; in >> t;) {
            const size_t i = [&] {
                size_t least = 0;
                for (size_t j = 1; j < kPassStages; ++j) {
                    if (stageSeconds[j].size() < stageSeconds[least].size()) {
                        least = j;
                    }
                }
                return least;
            }();
            stageSeconds[i].push_back(t);
        }
    }
    if (!stageSeconds[0].empty()) {
        std::printf("\nfull pass by stage (ms)     median  fastest  fastest / fastest decode\n");
        for (int i = 0; i < kPassStages; ++i) {
            const double least = *std::min_element(stageSeconds[i].begin(), stageSeconds[i].end());
            std::printf("  stage %-20s %7.2f %8.2f %8.4f\n", kPassStageNames[i],
                        1000 * median(stageSeconds[i]), 1000 * least, least / fastest(commands[0]));
        }
    }

    // What the library wrote, against the peers' files of the same content.
    const bool sameAsOggdec =
        haveOggdec && wavData(out("b-full.wav")) == wavData(out("d-full.wav"));
    std::printf("\nfull copy: %lld bytes; its PCM %s oggdec's\n",
                static_cast<long long>(std::filesystem::file_size(out("b-full.wav"))),
                !haveOggdec ? "was not compared with" : (sameAsOggdec ? "equals" : "DIFFERS FROM"));
    std::printf("reduced copy: %lld bytes\n",
                static_cast<long long>(std::filesystem::file_size(out("b-reduced.wav"))));

    const double full = ratio(commands[1], &Command::seconds);
    const double stages01 = ratio(commands[2], &Command::seconds);
    const double fullPeak = peakOf(commands[1]) - limitPeak;
    std::printf("\nfull pass %.3f x decode limit (target <= 1.08): %s\n", full,
                full <= 1.08 ? "met" : "NOT MET");
    std::printf("stages 0,1 %.3f x decode limit (target <= 1.03): %s\n", stages01,
                stages01 <= 1.03 ? "met" : "NOT MET");
    std::printf("full pass peak memory %+.2f MiB over the decode limit (target <= 4): %s\n",
                fullPeak / 1024.0, fullPeak <= 4096 ? "met" : "NOT MET");
    for (size_t i = 5; i < commands.size(); ++i) {
        const double peer = ratio(commands[i], &Command::seconds);
        std::printf("full pass vs %s (%.3f x): %s\n", commands[i].name.c_str() + 4, peer,
                    full < peer ? "faster" : "NOT FASTER");
    }
    return 0;
}
