// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The distribution media that install-bench installs, made once in the work
// folder and kept for later runs (a stamp file marks a complete one).
class BenchMedia {
public:
    // The setup description's titles of the copy and the music screens.
    static const char* const kCopyTitle;
    static const char* const kMusicTitle;

    // "music": twenty music-like stereo 44.1 kHz tunes of one to four
    // minutes (qvogg-synth, quality 0.4) in the game's music folder, and
    // nothing else in the game tree. Returns the medium's folder; the tunes'
    // paths in tunes.
    static std::string makeMusic(const std::string& work, std::vector<std::string>& tunes);

    // "tree": a game tree of 5,000 small files (200 bytes to 16 KiB, in 100
    // folders two levels deep) and three files of 100 MiB, without music.
    // Returns the medium's folder; the game folder in game.
    static std::string makeTree(const std::string& work, std::string& game);

    // "small-<folders>": a game tree of 20,000 files of 1 to 4 KiB, spread
    // evenly over the given number of folders (1: all in one folder).
    static std::string makeSmallFiles(const std::string& work, int folders, std::string& game);

    // The decoded size of the longest tune, in bytes.
    static long long largestDecodedBytes();
};
