#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

bool readOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace

// The demo medium installed by the walk-through, as the run command does it:
// every screen reached and pictured, the game started by the Game button, and
// what the demo sets out to show is in the prefix.
TEST(DemoWalkThrough, InstallsTheDemoMediumThroughEveryScreen) {
    const fs::path root = makeTempFolder("demo-walk");
    const fs::path medium = root / "medium";
    const fs::path pictures = root / "pictures";
    const fs::path prefix = root / "prefix";
    fs::copy(QV_DEMO_STAGE, medium, fs::copy_options::recursive);
    fs::copy_file(QV_QVOGG_LIBRARY, medium / "libqvogg.so");

    // A prefix with folders of its own for the desktop and the documents.
    const std::string user = getpwuid(geteuid()) ? getpwuid(geteuid())->pw_name : "user";
    const fs::path users = prefix / "drive_c" / "users" / user;
    const fs::path programs = users / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
    for (const fs::path& folder : {prefix / "dosdevices", prefix / "drive_c" / "Program Files",
                                   users / "Desktop", users / "Documents", programs}) {
        fs::create_directories(folder);
    }
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");

    const std::string command = "WINEPREFIX='" + prefix.string() + "' QV_DEMO_SNAPSHOT='" +
                                (pictures / "6-game.png").string() + "' '" QV_WALKTHROUGH "' '" +
                                medium.string() + "' '" + pictures.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    ASSERT_EQ(status, 0) << output;

    for (const char* picture : {"1-welcome.png", "2-folder.png", "3-install-copy.png",
                                "4-install-music.png", "5-finish.png", "6-game.png"}) {
        SCOPED_TRACE(picture);
        EXPECT_GT(fs::file_size(pictures / picture), 1000u);
    }

    const fs::path game = prefix / "drive_c" / "Program Files" / "Ruritama";
    const fs::path music = game / "music";
    for (const char* copy : {"Wav-Title.wav", "Midi-Title.wav", "Wav-Field.wav", "Midi-Field.wav",
                             "Wav-Town.wav", "Midi-Town.wav", "Wav-Battle.wav"}) {
        SCOPED_TRACE(copy);
        EXPECT_TRUE(fs::is_regular_file(music / copy));
    }
    EXPECT_FALSE(fs::exists(music / "Midi-Battle.wav")) << "the MIDI version stands in for it";
    EXPECT_TRUE(fs::is_directory(game / "save" / "slots"));
    EXPECT_TRUE(fs::is_empty(game / "save" / "slots"));
    EXPECT_TRUE(readOnly(game / "data" / "tiles.dat"));
    EXPECT_TRUE(readOnly(game / "system" / "install.chk"));
    EXPECT_FALSE(readOnly(game / "save" / "limit.dat"));
    EXPECT_TRUE(fs::is_regular_file(game / "manual.html"));
    EXPECT_TRUE(fs::is_regular_file(game / "docs" / "はじめに.txt"));
    EXPECT_TRUE(fs::is_regular_file(users / "Desktop" / "瑠璃玉の迷宮.desktop"));
    EXPECT_TRUE(fs::is_regular_file(programs / "瑠璃玉の迷宮.desktop"));
    EXPECT_TRUE(fs::is_regular_file(users / "Documents" / "Ruritama" / "rpgsetup.ini"));
    // The game, started by the Game button, found the converted music.
    EXPECT_NE(output.find("演奏できる曲: WAV 7 曲、MIDI 1 曲"), std::string::npos) << output;

    std::error_code ignored;
    fs::remove_all(root, ignored);
}
