// SPDX-License-Identifier: MIT
// install-bench: the installer's music pass, tree copy and start-up against
// the references a user would compare them with, each ratio measured side by
// side in the same rounds. Not a test: it prints figures and checks nothing.
//
//   install-bench [--rounds N] [--startup-rounds N] [--work FOLDER]
//                 [--only music|copy|startup] [--cpus LIST]
//
// Music: the installer's pass over twenty tunes of one to four minutes (the
// real window offscreen, the real flow and libqvogg.so) on 1, 2 and 4 cores
// against the decode limit on one (a bare ov_read loop over the same files)
// and the peer pipelines: oggdec then sox, ffmpeg twice, ffmpeg -threads N
// once with both outputs; every row pinned with taskset.
// Copy: the installer's copy of 5,000 small files and three of 100 MiB, with
// its progress updates, against cp -a of the same tree.
// Start-up: from starting the installer to its welcome screen, offscreen in
// a process of this program's own, and, on an X display, the real qvsetup
// program until its window is mapped.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchCpus.h"
#include "BenchMedia.h"

#ifdef QV_BENCH_XCB
#include <xcb/xcb.h>
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_self;
std::string g_work;
// The copy rows are pinned too: --cpus was given.
bool g_copyPinned = false;
// bench-peak, from beside this program.
std::string g_peakLauncher;
// The processors the music rows are pinned to (--cpus, or all this program
// may use).
std::vector<int> g_cpus;

long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

struct Run {
    bool ok = false;
    double seconds = 0;  // wall time of the process
    long peakKiB = 0;    // its maximum resident set
    long long startNs = 0;
    std::map<std::string, std::string> printed;  // "key value" lines of its output
};

// Runs a program without a shell, its output collected, with extra
// environment entries.
Run runProgram(const std::vector<std::string>& argv,
               const std::vector<std::string>& environment = {}) {
    Run run;
    const std::string outputPath = g_work + "/run-output.txt";
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& extra : environment) {
            replaced = replaced || extra.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) {
            env.push_back(text);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // Through the launcher that reports the peak memory of this run's own
    // processes.
    const std::string peakPath = g_work + "/run-peak.txt";
    std::remove(peakPath.c_str());
    std::vector<std::string> args = {g_peakLauncher, peakPath};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> argp;
    for (std::string& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    run.startNs = monotonicNanoseconds();
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "install-bench: cannot start %s\n", argv[0].c_str());
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream peak(peakPath);
    std::string word;
    if (!(peak >> word >> run.peakKiB) || word != "peak") {
        run.peakKiB = 0;
        run.ok = false;
    }
    std::ifstream output(outputPath);
    for (std::string line; std::getline(output, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) {
            run.printed[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    if (!run.ok) {
        std::fprintf(stderr, "install-bench: %s failed (status %d)\n", argv[0].c_str(), status);
    }
    return run;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

void flushWrites() { sync(); }

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The environment of an installer run: a prefix and home of the run's own.
std::vector<std::string> installerEnvironment(const std::string& home) {
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/runtime");
    fs::permissions(home + "/runtime", fs::perms::owner_all);
    return {"HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_RUNTIME_DIR=" + home + "/runtime",
            "WINEPREFIX=" + home + "/prefix",
            "QT_QPA_PLATFORM=offscreen",
            std::string("QV_BENCH_COPY_TITLE=") + BenchMedia::kCopyTitle,
            std::string("QV_BENCH_MUSIC_TITLE=") + BenchMedia::kMusicTitle};
}

// One contender of a comparison: what it runs in a round, and its figures.
struct Contender {
    using Runner = std::function<bool(double& seconds, long& peakKiB)>;
    Contender(std::string name, Runner run, std::function<void()> clean)
        : name(std::move(name)), run(std::move(run)), clean(std::move(clean)) {}

    std::string name;
    std::function<bool(double& seconds, long& peakKiB)> run;
    std::function<void()> clean;  // before each run, not timed
    std::vector<double> seconds;
    std::vector<long> peaks;
    bool failed = false;
};

// Runs every contender once per round, each round starting one contender
// later; round 0 only warms the caches. Prints the median time of each and
// the median of its ratio to the first contender within the same round.
std::vector<double> compare(const std::string& title, std::vector<Contender>& contenders,
                            int rounds) {
    double loadBefore[3] = {};
    getloadavg(loadBefore, 3);
    std::printf("\n%s: %d rounds, load average %.2f\n", title.c_str(), rounds, loadBefore[0]);
    std::fflush(stdout);
    for (int round = 0; round <= rounds; ++round) {
        for (size_t j = 0; j < contenders.size(); ++j) {
            Contender& c = contenders[(j + static_cast<size_t>(round)) % contenders.size()];
            if (c.failed) {
                continue;
            }
            if (c.clean) {
                c.clean();
            }
            flushWrites();
            double seconds = 0;
            long peak = 0;
            if (!c.run(seconds, peak)) {
                c.failed = true;
                continue;
            }
            if (round > 0) {
                c.seconds.push_back(seconds);
                c.peaks.push_back(peak);
            }
        }
    }
    const Contender& reference = contenders[0];
    // The median ratio of each contender to the first, NaN for one that failed.
    std::vector<double> medianRatios;
    std::printf("  %-46s %9s %9s %9s %10s\n", "", "median s", "x first", "fastest x", "peak MiB");
    for (const Contender& c : contenders) {
        if (c.failed || c.seconds.size() != reference.seconds.size()) {
            std::printf("  %-46s   failed\n", c.name.c_str());
            medianRatios.push_back(std::nan(""));
            continue;
        }
        std::vector<double> ratios;
        for (size_t r = 0; r < c.seconds.size(); ++r) {
            ratios.push_back(c.seconds[r] / reference.seconds[r]);
        }
        // The fastest run of each against the first row's fastest: whatever
        // else the machine does only ever slows a run down.
        const double fastest =
            *std::min_element(c.seconds.begin(), c.seconds.end()) /
            *std::min_element(reference.seconds.begin(), reference.seconds.end());
        const long peak = *std::max_element(c.peaks.begin(), c.peaks.end());
        medianRatios.push_back(median(ratios));
        std::printf("  %-46s %9.3f %9.3f %9.3f ", c.name.c_str(), median(c.seconds), median(ratios),
                    fastest);
        if (peak > 0) {
            std::printf("%10.1f\n", static_cast<double>(peak) / 1024);
        } else {
            std::printf("%10s\n", "-");
        }
    }
    double loadAfter[3] = {};
    getloadavg(loadAfter, 3);
    std::printf("  load average %.2f after\n", loadAfter[0]);
    std::fflush(stdout);
    return medianRatios;
}

// Runs a pipeline of programs one after another; its time is the sum.
bool runAll(const std::vector<std::vector<std::string>>& programs, double& seconds, long& peak) {
    seconds = 0;
    peak = 0;
    for (const auto& program : programs) {
        const Run run = runProgram(program);
        if (!run.ok) {
            return false;
        }
        seconds += run.seconds;
        peak = std::max(peak, run.peakKiB);
    }
    return true;
}

void benchMusic(int rounds) {
    std::vector<std::string> tunes;
    const std::string medium = BenchMedia::makeMusic(g_work, tunes);
    if (medium.empty()) {
        return;
    }
    const std::string home = g_work + "/music-run";
    const std::string out = g_work + "/music-out";
    long idle = 0;
    // The rows run pinned with taskset: the decode limit on one core, the
    // installer (whose library finds its worker count from its affinity, as
    // for a user) and ffmpeg on 1, 2 and 4 cores, or on as many as there are.
    const std::vector<Pinning> cores = pinnings(g_cpus, {1, 2, 4});
    const Pinning& one = cores.front();
    std::vector<Contender> contenders;
    // A decode limit: the child of mode over the tunes, pinned, timed by its
    // own clock.
    const auto decodeLimit = [&](const std::string& name, const char* mode,
                                 const Pinning& pinning) {
        return Contender{name,
                         [&, mode, pinning](double& seconds, long& peak) {
                             std::vector<std::string> argv = {g_self, "--child", mode};
                             argv.insert(argv.end(), tunes.begin(), tunes.end());
                             const Run run = runProgram(pinning.command(argv));
                             seconds = std::atof(run.printed.count("seconds") != 0
                                                     ? run.printed.at("seconds").c_str()
                                                     : "0");
                             peak = run.peakKiB;
                             return run.ok;
                         },
                         {}};
    };
    contenders.push_back(
        decodeLimit("decode limit, 1 core: ov_read loop, 20 files", "decode", one));
    // The decode limit on the most cores, a loop on each at once: one core
    // alone may run at a higher clock than four together.
    const Pinning& most = cores.back();
    const size_t parallelLimit = most.pinned() > 1 ? contenders.size() : 0;
    if (parallelLimit != 0) {
        contenders.push_back(decodeLimit(
            "decode limit, " + most.label() + ": a loop on each at once", "decode-at-once", most));
    }
    // Each installer row with its pinning.
    std::vector<std::pair<Pinning, size_t>> installerRows;
    for (const Pinning& pinning : cores) {
        installerRows.emplace_back(pinning, contenders.size());
        contenders.push_back({"installer, " + pinning.label() + ": the music pass",
                              [&, pinning](double& seconds, long& peak) {
                                  const Run run = runProgram(
                                      pinning.command({g_self, "--child", "install", medium}),
                                      installerEnvironment(home));
                                  if (!run.ok || run.printed.count("music") == 0) {
                                      return false;
                                  }
                                  seconds = std::atof(run.printed.at("music").c_str());
                                  peak = run.peakKiB;
                                  idle = std::max(idle, std::atol(run.printed.at("idle").c_str()));
                                  return true;
                              },
                              [&] { fs::remove_all(home); }});
    }
    const auto perTune = [&](const std::function<std::vector<std::vector<std::string>>(
                                 const std::string& source, const std::string& full,
                                 const std::string& reduced)>& make) {
        std::vector<std::vector<std::string>> programs;
        for (size_t i = 0; i < tunes.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const auto more =
                make(tunes[i], out + "/Wav-" + n + ".wav", out + "/Midi-" + n + ".wav");
            programs.insert(programs.end(), more.begin(), more.end());
        }
        return programs;
    };
    const auto cleanOut = [&] {
        fs::remove_all(out);
        fs::create_directories(out);
    };
    if (onPath("oggdec") && onPath("sox")) {
        const auto programs =
            perTune([&](const std::string& s, const std::string& f, const std::string& r) {
                return std::vector<std::vector<std::string>>{
                    one.command({"oggdec", "-Q", "-o", f, s}),
                    one.command({"sox", f, "-r", "22050", "-c", "1", "-b", "8", r})};
            });
        contenders.push_back({"oggdec, then sox on its output, 1 core",
                              [programs](double& s, long& p) { return runAll(programs, s, p); },
                              cleanOut});
    }
    if (onPath("ffmpeg")) {
        const auto ffmpeg = [](int threads, const std::string& source) {
            return std::vector<std::string>{
                "ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", std::to_string(threads),
                "-i",     source};
        };
        const auto twice = perTune([&](const std::string& s, const std::string& f,
                                       const std::string& r) {
            std::vector<std::string> full = ffmpeg(1, s);
            full.push_back(f);
            std::vector<std::string> reduced = ffmpeg(1, s);
            reduced.insert(reduced.end(), {"-ac", "1", "-ar", "22050", "-c:a", "pcm_u8", r});
            return std::vector<std::vector<std::string>>{one.command(full), one.command(reduced)};
        });
        contenders.push_back({"ffmpeg twice, one output each, 1 core",
                              [twice](double& s, long& p) { return runAll(twice, s, p); },
                              cleanOut});
        for (const Pinning& pinning : cores) {
            const auto once =
                perTune([&](const std::string& s, const std::string& f, const std::string& r) {
                    std::vector<std::string> both = ffmpeg(pinning.pinned(), s);
                    both.insert(both.end(), {"-map", "0:a", f, "-map", "0:a", "-ac", "1", "-ar",
                                             "22050", "-c:a", "pcm_u8", r});
                    return std::vector<std::vector<std::string>>{pinning.command(both)};
                });
            contenders.push_back({"ffmpeg -threads " + std::to_string(pinning.pinned()) + ", " +
                                      pinning.label() + ", both outputs",
                                  [once](double& s, long& p) { return runAll(once, s, p); },
                                  cleanOut});
        }
    }
    for (const Pinning& pinning : cores) {
        if (!pinning.complete()) {
            std::printf("\n%d-core rows: only %d processor%s to pin (%s); they run on %s\n",
                        pinning.asked, pinning.pinned(), pinning.pinned() == 1 ? "" : "s",
                        pinning.list().c_str(), pinning.list().c_str());
        }
    }
    std::vector<double> ratios =
        compare("music pass over 20 tunes of 1 to 4 minutes, 44.1 kHz stereo, on cores " +
                    cores.back().list(),
                contenders, rounds);
    // The installer's own memory: the peak of its process tree in its
    // highest run, against what it held on the welcome screen.
    long installerPeak = 0;
    for (const auto& [pinning, row] : installerRows) {
        for (const long peak : contenders[row].peaks) {
            installerPeak = std::max(installerPeak, peak);
        }
    }
    const double largest = static_cast<double>(BenchMedia::largestDecodedBytes()) / (1 << 20);
    const double more = (installerPeak - idle) / 1024.0;
    std::printf(
        "  installer memory: %.1f MiB on the welcome screen, %.1f MiB at most: %.1f MiB "
        "more (largest decoded tune %.1f MiB, target at most %.1f MiB more): %s\n",
        idle / 1024.0, installerPeak / 1024.0, more, largest, largest + 8,
        more <= largest + 8 ? "met" : "NOT MET");
    const struct {
        int cores;
        double limit;
    } targets[] = {{1, 1.08}, {4, 0.33}};
    for (const auto& target : targets) {
        const auto found =
            std::find_if(installerRows.begin(), installerRows.end(),
                         [&](const auto& row) { return row.first.asked == target.cores; });
        if (found == installerRows.end() || ratios.empty()) {
            continue;
        }
        const Pinning& pinning = found->first;
        const double pass = ratios[found->second];
        if (!pinning.complete()) {
            std::printf(
                "  installer's music pass on %s %.3f x the decode limit (the target <= %.2f "
                "is for %d cores: not judged)\n",
                pinning.label().c_str(), pass, target.limit, target.cores);
            continue;
        }
        std::printf("  installer's music pass on %s %.3f x the decode limit (target <= %.2f): %s\n",
                    pinning.label().c_str(), pass, target.limit,
                    pass <= target.limit ? "met" : "NOT MET");
    }
    // The pass on the most cores against what those cores decode at best
    // together, round by round.
    if (parallelLimit == 0 || ratios.empty()) {
        return;
    }
    const Contender& limit = contenders[parallelLimit];
    const Contender& pass = contenders[installerRows.back().second];
    if (limit.failed || pass.failed || limit.seconds.size() != pass.seconds.size()) {
        return;
    }
    std::vector<double> toLimit;
    for (size_t r = 0; r < pass.seconds.size(); ++r) {
        toLimit.push_back(pass.seconds[r] / limit.seconds[r]);
    }
    std::printf(
        "  installer's music pass on %s %.3f x the decode limit on %s (a loop on each at once, "
        "itself %.3f x the one-core limit)\n",
        most.label().c_str(), median(toLimit), most.label().c_str(), ratios[parallelLimit]);
}

// One tree against cp -a: the installer's install step with the pool's own
// number of workers, with one worker, and with painting left out, whose
// difference is the share of the step that painting takes.
void compareCopy(const char* title, const std::string& medium, const std::string& game,
                 int rounds) {
    const std::string home = g_work + "/copy-run";
    const std::string destination = g_work + "/copy-cp";
    std::vector<long> paints;
    const auto installer = [&](std::vector<std::string> extra, bool count,
                               std::optional<Pinning> pinning = std::nullopt) {
        return [&, extra, count, pinning](double& seconds, long& peak) {
            std::vector<std::string> environment = installerEnvironment(home);
            environment.insert(environment.end(), extra.begin(), extra.end());
            std::vector<std::string> argv = {g_self, "--child", "install", medium};
            const Run run = runProgram(pinning ? pinning->command(argv) : argv, environment);
            if (!run.ok || run.printed.count("copy") == 0) {
                return false;
            }
            seconds = std::atof(run.printed.at("copy").c_str());
            peak = run.peakKiB;
            if (count) {
                paints.push_back(std::atol(run.printed.at("paints").c_str()));
            }
            return true;
        };
    };
    std::vector<Contender> contenders;
    const auto cp = [&](std::optional<Pinning> pinning) {
        return [&, pinning](double& seconds, long& peak) {
            const std::vector<std::string> argv = {"cp", "-a", game, destination};
            const Run run = runProgram(pinning ? pinning->command(argv) : argv);
            seconds = run.seconds;
            peak = run.peakKiB;
            return run.ok;
        };
    };
    const auto cleanCp = [&] { fs::remove_all(destination); };
    contenders.push_back({"cp -a of the game tree", cp(std::nullopt), cleanCp});
    const auto clean = [&] { fs::remove_all(home); };
    contenders.push_back({"installer: count and copy with progress", installer({}, true), clean});
    contenders.push_back({"installer: the same with one copy worker",
                          installer({"QVSETUP_COPY_WORKERS=1"}, false), clean});
    contenders.push_back(
        {"installer: the same without painting", installer({"QV_BENCH_NO_PAINT=1"}, false), clean});
    compare(title, contenders, rounds);
    const Contender& painted = contenders[1];
    const Contender& unpainted = contenders[3];
    if (!painted.failed && !unpainted.failed && !paints.empty()) {
        std::vector<double> paintCounts(paints.begin(), paints.end());
        const double share = 1 - median(unpainted.seconds) / median(painted.seconds);
        std::printf(
            "  repaints of the progress label: %.0f (median); painting takes %.1f %% of "
            "the copy\n",
            median(paintCounts), 100 * share);
    }
    // What a one-core machine gets: one copy worker beside the window, both
    // on one processor, against cp -a on the same one.
    if (g_copyPinned) {
        const Pinning one = pinnings(g_cpus, {1}).front();
        std::vector<Contender> oneCore;
        oneCore.push_back({"cp -a of the game tree, " + one.label(), cp(one), cleanCp});
        oneCore.push_back({"installer: one copy worker, " + one.label(),
                           installer({"QVSETUP_COPY_WORKERS=1"}, false, one), clean});
        compare(std::string(title) + ", on processor " + one.list(), oneCore, rounds);
    }
}

void benchCopy(int rounds) {
    std::string game;
    std::string medium = BenchMedia::makeTree(g_work, game);
    if (!medium.empty()) {
        compareCopy("tree copy of 5,000 small files and 3 x 100 MiB", medium, game, rounds);
    }
    medium = BenchMedia::makeSmallFiles(g_work, 200, game);
    if (!medium.empty()) {
        compareCopy("tree copy of 20,000 files of 1 to 4 KiB in 200 folders", medium, game, rounds);
    }
    medium = BenchMedia::makeSmallFiles(g_work, 1, game);
    if (!medium.empty()) {
        compareCopy("tree copy of 20,000 files of 1 to 4 KiB in one folder", medium, game, rounds);
    }
}

#ifdef QV_BENCH_XCB
// The real program on the X display: from its start until its window is
// mapped, seen from here as a client watching the root window.
bool mappedAfter(const std::string& program, const std::vector<std::string>& environment,
                 double& seconds) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) {
            env.push_back(*entry);
        }
    }
    for (const std::string& extra : environment) {
        if (extra.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            env.push_back(extra);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    bool mapped = false;
    while (started && !mapped) {
        pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (poll(&wait, 1, 20000) <= 0) {
            break;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect == 0) {
                mapped = true;
            }
            std::free(event);
        }
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    xcb_disconnect(connection);
    return mapped;
}
#endif

void benchStartUp(int rounds) {
    std::vector<std::string> tunes;
    const std::string medium = BenchMedia::makeMusic(g_work, tunes);
    if (medium.empty()) {
        return;
    }
    const std::string home = g_work + "/startup-run";
    std::vector<Contender> contenders;
    contenders.push_back(
        {"installer to its welcome screen, offscreen",
         [&](double& seconds, long& peak) {
             const Run run =
                 runProgram({g_self, "--child", "startup", medium}, installerEnvironment(home));
             if (!run.ok || run.printed.count("shown") == 0) {
                 return false;
             }
             seconds =
                 static_cast<double>(std::atoll(run.printed.at("shown").c_str()) - run.startNs) /
                 1e9;
             peak = run.peakKiB;
             return true;
         },
         {}});
#ifdef QV_BENCH_XCB
    // The real program, laid out beside the medium's setup description.
    const fs::path bin = fs::path(g_self).parent_path();
    const fs::path laidOut = fs::path(g_work) / "startup-medium";
    fs::create_directories(laidOut);
    fs::copy_file(bin / "qvsetup", laidOut / "qvsetup", fs::copy_options::overwrite_existing);
    fs::copy_file(bin / "libqvogg.so", laidOut / "libqvogg.so",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(medium) / "qvsetup.ini", laidOut / "qvsetup.ini",
                  fs::copy_options::overwrite_existing);
    if (std::getenv("DISPLAY") != nullptr) {
        contenders.push_back(
            {"qvsetup until its window is mapped, on " + std::string(std::getenv("DISPLAY")),
             [&, laidOut](double& seconds, long& peak) {
                 peak = 0;
                 return mappedAfter((laidOut / "qvsetup").string(), installerEnvironment(home),
                                    seconds);
             },
             {}});
        // The same medium as ship.sh lays it out by default: the installer
        // with the libraries, plugins and fonts it carries.
        const fs::path carried = fs::path(g_work) / "startup-carried-medium";
        const Run shipped = runProgram({"/bin/bash", QV_SHIP_SCRIPT, "--bin", bin.string(),
                                        "--replace", carried.string(), medium});
        if (shipped.ok && fs::exists(carried / "qt.conf")) {
            contenders.push_back({"qvsetup carrying its libraries (ship.sh), until mapped",
                                  [&, carried](double& seconds, long& peak) {
                                      peak = 0;
                                      return mappedAfter((carried / "qvsetup").string(),
                                                         installerEnvironment(home), seconds);
                                  },
                                  {}});
        }
    }
#endif
    compare("start-up to the welcome screen (the first row is the reference of the ratios)",
            contenders, rounds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        if (mode == "decode") {
            return childDecode(argc - 3, argv + 3);
        }
        if (mode == "decode-at-once") {
            return childDecodeAtOnce(argc - 3, argv + 3);
        }
        if (mode == "install" && argc == 4) {
            return childInstall(1, argv, argv[3]);
        }
        if (mode == "startup" && argc == 4) {
            return childStartUp(1, argv, argv[3]);
        }
        return 2;
    }
    int rounds = 5;
    int startUpRounds = 15;
    std::string only;
    const char* tmp = std::getenv("TMPDIR");
    g_work = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvsetup-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--startup-rounds" && i + 1 < argc) {
            startUpRounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--work" && i + 1 < argc) {
            g_work = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--cpus" && i + 1 < argc) {
            g_cpus = parseCpuList(argv[++i]);
            g_copyPinned = true;
            if (g_cpus.empty()) {
                std::fprintf(stderr, "install-bench: --cpus takes a list such as 2,5-7\n");
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: install-bench [--rounds N] [--startup-rounds N] [--work FOLDER] "
                         "[--only music|copy|startup] [--cpus LIST]\n");
            return 2;
        }
    }
    if (g_cpus.empty()) {
        g_cpus = allowedCpus();
    }
    // The library's worker count is what the pinning gives it.
    unsetenv("QVOGG_THREADS");
    g_self = fs::read_symlink("/proc/self/exe").string();
    g_peakLauncher = (fs::path(g_self).parent_path() / "bench-peak").string();
    fs::create_directories(g_work);
    g_work = fs::canonical(g_work).string();
    // Two runs in one work folder would clean and overwrite each other's
    // homes and outputs, and report each other's failures as their own.
    const int lock = ::open((g_work + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr,
                     "install-bench: another run is using the work folder %s; wait for it or "
                     "give this one its own with --work FOLDER\n",
                     g_work.c_str());
        return 1;
    }
    std::printf("install-bench: work folder %s, %ld processors\n", g_work.c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    if (only.empty() || only == "startup") {
        benchStartUp(startUpRounds);
    }
    if (only.empty() || only == "copy") {
        benchCopy(rounds);
    }
    if (only.empty() || only == "music") {
        benchMusic(rounds);
    }
    return 0;
}
