// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

bool readOnly(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void replaceLine(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find("\n" + from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at + 1, from.size(), to);
}

using Walk = qvtest::CommandRun;

// The demo medium laid out in a folder of the test's own, and a prefix with
// folders of its own for the desktop and the documents, as the run command
// makes it.
class DemoWalkThrough : public testing::Test {
protected:
    void SetUp() override {
        m_medium = m_root / "medium";
        m_prefix = m_root / "prefix";
        fs::copy(QV_DEMO_STAGE, m_medium, fs::copy_options::recursive);
        fs::copy_file(QV_QVOGG_LIBRARY, m_medium / "libqvogg.so");

        const std::string user = getpwuid(geteuid()) ? getpwuid(geteuid())->pw_name : "user";
        m_users = m_prefix / "drive_c" / "users" / user;
        m_programs = m_users / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs";
        for (const fs::path& folder :
             {m_prefix / "dosdevices", m_prefix / "drive_c" / "Program Files", m_users / "Desktop",
              m_users / "Documents", m_programs}) {
            fs::create_directories(folder);
        }
        fs::create_directory_symlink("../drive_c", m_prefix / "dosdevices" / "c:");
        fs::create_directory_symlink("/", m_prefix / "dosdevices" / "z:");
    }

    // The walk-through on a medium. The demo game that the Game button
    // starts saves a picture of its window and ends, as in the run command;
    // left running, it would hold the output open.
    Walk walk(const fs::path& medium, const fs::path& pictures,
              const std::string& mode = std::string()) const {
        return walkIn(m_prefix, medium, pictures, mode);
    }
    Walk walkIn(const fs::path& prefix, const fs::path& medium, const fs::path& pictures,
                const std::string& mode = std::string()) const {
        // A home of the test's own: the menu entries, desktop entries and
        // icons of the install go there, never into the user's own.
        const fs::path home = m_root / "home";
        const std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" +
                                    (home / ".local/share").string() + "' XDG_CONFIG_HOME='" +
                                    (home / ".config").string() + "' WINEPREFIX='" +
                                    prefix.string() + "' QV_DEMO_SNAPSHOT='" +
                                    (pictures / "6-game.png").string() + "' '" QV_WALKTHROUGH "' " +
                                    mode + " '" + medium.string() + "' '" + pictures.string() + "'";
        return qvtest::runCommand(command);
    }

    qvtest::TempFolder m_folder{"demo-walk"};
    fs::path m_root = m_folder.path();
    fs::path m_medium, m_prefix, m_users, m_programs;
};

// Every screen reached and pictured, the game started by the Game button, and
// what the demo sets out to show is in the prefix.
TEST_F(DemoWalkThrough, InstallsTheDemoMediumThroughEveryScreen) {
    const fs::path pictures = m_root / "pictures";
    const Walk result = walk(m_medium, pictures);
    ASSERT_EQ(result.status, 0) << result.output;

    for (const char* picture :
         {"1-welcome.png", "2-folder.png", "3-install-copy.png", "4-install-music.png",
          "5-finish.png", "6-game.png", "7-icon.png"}) {
        SCOPED_TRACE(picture);
        EXPECT_GT(fs::file_size(pictures / picture), 1000u);
    }

    const fs::path game = m_prefix / "drive_c" / "Program Files" / "Ruritama";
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
    EXPECT_TRUE(fs::is_regular_file(m_users / "Desktop" / "瑠璃玉の迷宮.desktop"));
    EXPECT_TRUE(fs::is_regular_file(m_programs / "瑠璃玉の迷宮.desktop"));
    EXPECT_TRUE(fs::is_regular_file(m_users / "Documents" / "Ruritama" / "rpgsetup.ini"));
    // The menu entry and the game's own icon, as the report shows them.
    const fs::path entry =
        m_root / "home/.local/share/applications/wine/Programs/瑠璃玉の迷宮.desktop";
    EXPECT_TRUE(fs::is_regular_file(entry));
    EXPECT_NE(result.output.find("exported for the Linux desktop:\n      " + entry.string()),
              std::string::npos)
        << result.output;
    EXPECT_EQ(readFile(pictures / "7-icon.png"),
              readFile(m_prefix / "drive_c/Program Files/Ruritama/ruritama.png"));
    // The game, started by the Game button, found the converted music.
    EXPECT_NE(result.output.find("演奏できる曲: WAV 7 曲、MIDI 1 曲"), std::string::npos)
        << result.output;
}

// A patch medium over the installed demo: the installation is found, so the
// folder screen is skipped and the walk still reaches the finish screen; the
// same patch a second time is refused, and the walk says so by its status.
TEST_F(DemoWalkThrough, WalksAPatchAndReportsARefusal) {
    ASSERT_EQ(walk(m_medium, m_root / "pictures-install").status, 0);

    const fs::path patch = m_root / "patch";
    fs::copy(m_medium, patch, fs::copy_options::recursive);
    std::string ini = readFile(patch / "qvsetup.ini");
    replaceLine(ini, "mode=new", "mode=patch");
    replaceLine(ini, "version=1.00", "version=1.10");
    fs::permissions(patch / "qvsetup.ini", fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(patch / "qvsetup.ini", std::ios::binary | std::ios::trunc) << ini;

    const fs::path patched = m_root / "pictures-patch";
    const Walk first = walk(patch, patched);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("no folder screen"), std::string::npos) << first.output;
    EXPECT_FALSE(fs::exists(patched / "2-folder.png"));
    EXPECT_TRUE(fs::exists(patched / "5-finish.png"));
    EXPECT_NE(readFile(m_users / "Documents" / "Ruritama" / "rpgsetup.ini").find("version=1.10"),
              std::string::npos);

    const fs::path refused = m_root / "pictures-refused";
    const Walk second = walk(patch, refused);
    EXPECT_EQ(second.status, 3) << second.output;
    EXPECT_NE(second.output.find("refused to install"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("1.10→1.10"), std::string::npos) << second.output;
    EXPECT_GT(fs::file_size(refused / "1-refusal.png"), 1000u);
    EXPECT_FALSE(fs::exists(refused / "1-welcome.png"));
}

// A host that fails before the installer's window exists (a WINEPREFIX that
// names a file) is told as the installer tells it, and the run ends with the
// installer's status for it rather than abort.
TEST_F(DemoWalkThrough, ReportsAHostFailureAsTheInstallerDoes) {
    const fs::path file = m_root / "not-a-folder";
    std::ofstream(file) << "x";
    const Walk run = walkIn(file, m_medium, m_root / "pictures");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("walk: the host failed:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Wine の環境を作成できませんでした。"), std::string::npos)
        << run.output;
}

// The removal of the walked install through the window's message boxes: the
// question and the summary pictured, and nothing of the game left.
TEST_F(DemoWalkThrough, PicturesTheRemovalOfTheGame) {
    ASSERT_EQ(walk(m_medium, m_root / "pictures-install").status, 0);
    const fs::path pictures = m_root / "pictures-removal";
    const Walk removal = walk(m_medium, pictures, "--uninstall");
    ASSERT_EQ(removal.status, 0) << removal.output;
    EXPECT_GT(fs::file_size(pictures / "8-uninstall-question.png"), 1000u);
    EXPECT_GT(fs::file_size(pictures / "9-uninstall-summary.png"), 1000u);
    EXPECT_NE(removal.output.find("残したものはありません"), std::string::npos) << removal.output;
    EXPECT_FALSE(fs::exists(m_prefix / "drive_c/Program Files/Ruritama"));
    EXPECT_FALSE(fs::exists(m_users / "Documents/Ruritama"));
    EXPECT_FALSE(fs::exists(m_programs / "瑠璃玉の迷宮.desktop"));
    EXPECT_FALSE(
        fs::exists(m_root / "home/.local/share/applications/wine/Programs/瑠璃玉の迷宮.desktop"));
}

}  // namespace
