// SPDX-License-Identifier: MIT
#include "BenchMedia.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Cp932.h"
#include "OggSynth.h"

namespace fs = std::filesystem;

namespace {

// Builds the distribution media that the benchmarks install, each in its own folder under the work
// folder. Each maker fills in the paths its caller needs, returns at once if the medium already
// carries its stamp, and otherwise clears the folder, writes the setup description and the game
// files, and stamps it last. An empty string returned in place of the medium's folder means
// failure, on which the benchmarks skip that medium. Contents come from fixed seeds or fixed
// parameters, so a medium that is made again gets the same file sizes and layout.
constexpr int kTunes = 20;
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// Tune i lasts from one minute (the first) to four (the last).
long long tuneFrames(int i) {
    // Whole seconds by integer division, then frames: tune 0 has 60 s (2,646,000 frames), tune 1
    // has 60 + 180 / 19 = 69 s, tune 19 has 240 s (10,584,000 frames). The cast comes first so
    // that the product is computed in 64 bits.
    return static_cast<long long>(kRate) * (60 + 180 * i / (kTunes - 1));
}

// Creates the parent folders too, so callers can name a file several levels deep without preparing
// its path.
bool writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A setup description of a new install of folder, in code page 932.
std::string description(const char* folder, const char* music) {
    // All four values go into one arg() call, which replaces the placeholders in a single pass; a
    // value that itself held a %1 would not be expanded again.
    const QString text = QStringLiteral(
                             "[information]\r\ntitle=ベンチマーク\r\nversion=1.00\r\nmode=new\r\n"
                             "folder=%1\r\nexe=game\r\nhelp=manual.html\r\nmusic=%2\r\n"
                             "shortcut=Bench.desktop\r\n"
                             "[else]\r\ncpcopy=コピー中\r\ndcload=読み込み中\r\ndcsave1=保存中\r\n"
                             "dcsampl=縮小中\r\ndcsave2=縮小版を保存中\r\n"
                             "[title]\r\nstart=ようこそ\r\nfolder=フォルダ\r\ncopy=%3\r\n"
                             "decode=%4\r\nfinish=完了\r\n"
                             "[command]\r\nnext=次へ(&N) >\r\nfinish=完了(&F)\r\ncancel=中止\r\n")
                             .arg(QLatin1String(folder), QLatin1String(music),
                                  QString::fromUtf8(BenchMedia::kCopyTitle),
                                  QString::fromUtf8(BenchMedia::kMusicTitle));
    return Cp932::encode(text).toStdString();
}

// Only the stamp's existence counts, not how the medium was made: after a change to a maker, the
// old medium is reused until its folder is deleted.
bool stamped(const fs::path& folder) { return fs::exists(folder / ".complete"); }

void stamp(const fs::path& folder) { writeBytes(folder / ".complete", "1\n"); }

}  // namespace

// The same strings go into the setup description and into the environment of the installer runs,
// so the two agree on the screen titles.
const char* const BenchMedia::kCopyTitle = "コピー";
const char* const BenchMedia::kMusicTitle = "音楽の変換";

// Two bytes per 16-bit sample: 10,584,000 frames x 2 channels x 2 bytes = 42,336,000 bytes, about
// 40.4 MiB. The music benchmark derives its memory target from this.
long long BenchMedia::largestDecodedBytes() { return tuneFrames(kTunes - 1) * kChannels * 2; }

std::string BenchMedia::makeMusic(const std::string& work, std::vector<std::string>& tunes) {
    const fs::path medium = fs::path(work) / "music-medium";
    const fs::path music = medium / "Tunes" / "music";
    // Filled before the stamp is looked at, since callers need the paths of a reused medium as
    // well.
    tunes.clear();
    for (int i = 0; i < kTunes; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Wav-%02d.ogg", i + 1);
        tunes.push_back((music / name).string());
    }
    if (stamped(medium)) {
        return medium.string();
    }
    std::printf("making %d tunes in %s (once)\n", kTunes, music.c_str());
    std::fflush(stdout);
    // Without a stamp, whatever is here is left from a run that did not finish, so it is dropped
    // whole.
    fs::remove_all(medium);
    fs::create_directories(music);
    writeBytes(medium / "qvsetup.ini", description("Tunes", "music"));
    writeBytes(medium / "manual.html", "<html></html>\n");
    writeBytes(medium / "Tunes" / "game", "game\n");
    std::vector<std::thread> workers;
    // One int per tune, not vector<bool>: workers write different elements at the same time, which
    // would race if the flags shared a byte.
    std::vector<int> failed(kTunes, 0);
    // hardware_concurrency() may return 0 when the count is unknown; one worker is then still
    // started.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker strides through the tunes, so no index is shared: with 4 threads, worker
            // 1 makes tunes 1, 5, 9, 13 and 17. With more threads than tunes, the surplus workers
            // find nothing to do.
            for (int i = static_cast<int>(t); i < kTunes; i += static_cast<int>(threads)) {
                qvogg::OggSynthOptions options;
                options.rate = kRate;
                options.channels = kChannels;
                options.frames = tuneFrames(i);
                std::string error;
                if (!qvogg::writeOggVorbis(tunes[i], options, qvogg::musicLike(i + 1, kRate),
                                           &error)) {
                    std::fprintf(stderr, "install-bench: %s\n", error.c_str());
                    failed[i] = 1;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (int f : failed) {
        if (f != 0) {
            return std::string();
        }
    }
    stamp(medium);
    return medium.string();
}

std::string BenchMedia::makeTree(const std::string& work, std::string& game) {
    const fs::path medium = fs::path(work) / "tree-medium";
    game = (medium / "Big").string();
    if (stamped(medium)) {
        return medium.string();
    }
    std::printf("making a tree of 5,000 small files and 3 x 100 MiB in %s (once)\n", game.c_str());
    std::fflush(stdout);
    fs::remove_all(medium);
    // No music key: the music folder is the install folder itself, which
    // holds no Ogg Vorbis file, so the pass has nothing to do.
    writeBytes(medium / "qvsetup.ini", description("Big", ""));
    writeBytes(medium / "manual.html", "<html></html>\n");
    std::mt19937 random(5000);
    std::string bytes;
    for (int folder = 0; folder < 100; ++folder) {
        char name[64];
        // Folder 37 becomes area03/room07: ten areas of ten rooms, each room with 50 files.
        std::snprintf(name, sizeof name, "area%02d/room%02d", folder / 10, folder % 10);
        for (int file = 0; file < 50; ++file) {
            // The remainder is at most 16,183, so sizes run from 200 to 16,383 bytes.
            bytes.resize(200 + random() % (16384 - 200));
            for (char& c : bytes) {
                c = static_cast<char>(random());
            }
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "data%02d.bin", file);
            if (!writeBytes(fs::path(game) / name / fileName, bytes)) {
                return std::string();
            }
        }
    }
    // 104,857,600 bytes, a multiple of 4, so the four-byte copies below end exactly at the
    // buffer's end.
    bytes.resize(100u << 20);
    for (int big = 1; big <= 3; ++big) {
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const uint32_t word = static_cast<uint32_t>(random());
            std::memcpy(&bytes[i], &word, 4);
        }
        if (!writeBytes(fs::path(game) / "packs" / ("pack" + std::to_string(big) + ".bin"),
                        bytes)) {
            return std::string();
        }
    }
    stamp(medium);
    return medium.string();
}

std::string BenchMedia::makeSmallFiles(const std::string& work, int folders, std::string& game) {
    constexpr int kFiles = 20000;
    // The folder count is part of the name, so the one-folder and the 200-folder layouts each keep
    // a medium and stamp of their own.
    const fs::path medium = fs::path(work) / ("small-" + std::to_string(folders) + "-medium");
    game = (medium / "Small").string();
    if (stamped(medium)) {
        return medium.string();
    }
    std::printf("making %d files of 1 to 4 KiB in %d folders in %s (once)\n", kFiles, folders,
                game.c_str());
    std::fflush(stdout);
    fs::remove_all(medium);
    writeBytes(medium / "qvsetup.ini", description("Small", ""));
    writeBytes(medium / "manual.html", "<html></html>\n");
    std::mt19937 random(20000 + folders);
    std::string bytes;
    for (int file = 0; file < kFiles; ++file) {
        char name[64];
        // The remainder deals the files out in turn: with 200 folders, file 12345 goes to
        // folder145, and each folder gets 100 files.
        std::snprintf(name, sizeof name, "folder%03d/file%05d.dat", file % folders, file);
        bytes.resize(1024 + random() % (3 * 1024 + 1));
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        // With one folder the prefix is "folder000/", ten characters; skipping it puts the files
        // straight into the game folder. The offset must follow any change to the name's format.
        const fs::path path = folders == 1 ? fs::path(game) / (name + 10) : fs::path(game) / name;
        if (!writeBytes(path, bytes)) {
            return std::string();
        }
    }
    stamp(medium);
    return medium.string();
}
