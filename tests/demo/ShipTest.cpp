// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CommandRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// "ゲーム" in code page 932 and in UTF-8.
const std::string kGameCp932 = "\x83\x51\x81\x5b\x83\x80";
const std::string kGameUtf8 = "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every text the window shows is given, so that a sound medium gets no
// warning; cancel is the Cancel button's caption.
std::string iniWith(const std::string& information, const std::string& title = kGameCp932,
                    const std::string& cancel = "Cancel") {
    return "; " + kGameCp932 + "\r\n[Information]\r\n" + information + "title=" + title +
           "\r\nmode=new\r\nversion=1.00\r\nshortcut=game.lnk\r\n[else]\r\nfolder=Other\r\n"
           "cancel=Stop?\r\n[title]\r\nstart=Welcome\r\nfolder=Folder\r\ncopy=Copying\r\n"
           "finish=Done\r\n[command]\r\nnext=Next\r\nfinish=Finish\r\ncancel=" +
           cancel + "\r\n[text]\r\nstart=Hello\r\nfinish=Bye\r\n";
}

using Result = qvtest::CommandRun;

// A short tune of the given format; serial numbers set apart the links of a
// chain.
std::string tune(int rate, int channels, int serial = 1) {
    const qvtest::TempFolder scratch("tune");
    const fs::path path = fs::path(scratch.path()) / "tune.ogg";
    const Result made =
        qvtest::runCommand(std::string("'") + QV_SYNTH_TOOL + "' '" + path.string() +
                           "' --frames 4000 --rate " + std::to_string(rate) + " --channels " +
                           std::to_string(channels) + " --serial " + std::to_string(serial));
    EXPECT_EQ(made.status, 0) << made.output;
    return readFile(path);
}

// A medium source, a build folder with stand-in programs, and a place for the
// medium, all in a folder of the test's own.
class ShipTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = m_folder.emplace("ship").path();
        m_source = m_root / "source";
        m_bin = m_root / "build" / "bin";
        m_dest = m_root / "out" / "medium";
        fs::create_directories(m_bin);
        // Any program that needs only system libraries stands in for the
        // installer; the music is decoded by the real library.
        fs::copy_file("/bin/true", m_bin / "qvsetup");
        fs::copy_file(QV_SHIP_LIBRARY, m_bin / "libqvogg.so");
        fs::copy_file(QV_PROFILE_TOOL, m_bin / "qvsetup-profile");
        fs::copy_file(QV_CHECK_TOOL, m_bin / "qvsetup-check");

        writeFile(m_source / "qvsetup.ini",
                  iniWith(" Folder = \"game\" \r\nhelp=manual.html\r\nexe=game.exe\r\n"));
        writeFile(m_source / "manual.html", "<p>manual</p>");
        writeFile(m_source / "notes-for-the-distributor.txt", "not shipped");
        writeFile(m_source / "Other" / "x.txt", "not shipped");
        writeFile(m_source / "outside.txt", "linked");
        writeFile(m_source / "Game" / "game.exe", "program");
        writeFile(m_source / "Game" / "sub" / "deep" / "b.txt", "b");
        writeFile(m_source / "Game" / "ro.dat", "read-only");
        fs::permissions(m_source / "Game" / "ro.dat", fs::perms(0444));
        fs::create_directories(m_source / "Game" / "empty");
        fs::create_symlink("sub/deep/b.txt", m_source / "Game" / "link.txt");
    }

    void TearDown() override { m_folder.reset(); }

    Result ship(const std::string& options = "") const {
        const std::string command = "bash '" QV_SHIP_SCRIPT "' --bin '" + m_bin.string() + "' " +
                                    options + " '" + m_dest.string() + "' '" + m_source.string() +
                                    "'";
        return qvtest::runCommand(command);
    }

    std::set<std::string> laidOut() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dest)) {
            names.insert(fs::relative(entry.path(), m_dest).string() +
                         (entry.is_directory() ? "/" : ""));
        }
        return names;
    }

    bool leftovers() const {
        for (const auto& entry : fs::directory_iterator(m_dest.parent_path())) {
            if (entry.path().filename().string().rfind(".ship", 0) == 0) return true;
        }
        return false;
    }

    std::optional<qvtest::TempFolder> m_folder;
    fs::path m_root, m_source, m_bin, m_dest;
};

TEST_F(ShipTest, LaysOutExactlyTheInstallerTheDescriptionAndWhatItNames) {
    const Result result = ship();
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(laidOut(), (std::set<std::string>{
                             "qvsetup", "libqvogg.so", "qvsetup.ini", "manual.html", "Game/",
                             "Game/game.exe", "Game/ro.dat", "Game/link.txt", "Game/empty/",
                             "Game/sub/", "Game/sub/deep/", "Game/sub/deep/b.txt"}));
    EXPECT_EQ(readFile(m_dest / "qvsetup.ini"), readFile(m_source / "qvsetup.ini"));
    EXPECT_EQ(fs::status(m_dest / "Game" / "ro.dat").permissions() & fs::perms::all,
              fs::perms(0444));
    EXPECT_FALSE(fs::is_symlink(m_dest / "Game" / "link.txt"));
    EXPECT_EQ(readFile(m_dest / "Game" / "link.txt"), "b");
    EXPECT_NE(fs::status(m_dest / "qvsetup").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_FALSE(leftovers());
}

TEST_F(ShipTest, RefusesBadInputAndCreatesNothing) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& bin)> spoil;
        const char* message;
    };
    const Row rows[] = {
        {"description saved in UTF-8",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\n", kGameUtf8));
         },
         "UTF-8"},
        {"description not code page 932",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\n", "\x81\x20"));
         },
         "code page 932"},
        {"no game folder named",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("help=manual.html\r\n"));
         },
         "information.folder"},
        // A line without '=' is a key with an empty value, and the first key
        // wins: the installer finds no game folder here.
        {"game folder named empty first",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder\r\nfolder=Game\r\n"));
         },
         "information.folder"},
        {"game folder outside the medium",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=..\\Game\r\n"));
         },
         "information.folder \"..\\Game\" is not a plain name"},
        {"game folder with a drive",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=C:\\Game\r\n"));
         },
         "information.folder \"C:\\Game\" is not a plain name"},
        {"game folder missing",
         [](const fs::path& s, const fs::path&) { fs::remove_all(s / "Game"); }, "is not in"},
        {"help file missing",
         [](const fs::path& s, const fs::path&) { fs::remove(s / "manual.html"); }, "help file"},
        // The help file is copied to its own name under the install folder,
        // where only the game folder's folders exist.
        {"help file in a folder the game folder lacks",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "docs" / "manual.html", "<p>manual</p>");
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nhelp=docs\\manual.html\r\n"));
         },
         "has no folder for"},
        {"help file inside the game folder",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "Game" / "manual.html", "<p>manual</p>");
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nhelp=Game\\manual.html\r\n"));
         },
         "has no folder for"},
        {"no installer built",
         [](const fs::path&, const fs::path& b) { fs::remove(b / "qvsetup"); }, "no qvsetup"},
        {"no profile reader built",
         [](const fs::path&, const fs::path& b) { fs::remove(b / "qvsetup-profile"); },
         "no qvsetup-profile"},
        {"no checker built",
         [](const fs::path&, const fs::path& b) { fs::remove(b / "qvsetup-check"); },
         "no qvsetup-check"},
        // What the installer itself refuses, found by its own code.
        {"a link out of the game folder",
         [](const fs::path& s, const fs::path&) {
             fs::create_symlink("../outside.txt", s / "Game" / "out.txt");
         },
         "the symbolic link \"Game/out.txt\" points outside the game folder"},
        {"a link into a cycle",
         [](const fs::path& s, const fs::path&) {
             fs::create_symlink("..", s / "Game" / "sub" / "loop");
         },
         "the symbolic link \"Game/sub/loop\" leads back into a folder that holds it"},
        {"names that differ only in case",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "Game" / "sub" / "Deep" / "c.txt", "c");
         },
         "\"Game/sub/Deep\" and \"Game/sub/deep\" differ only in letter case"},
        // Every finding of the tree, not only the first one.
        {"a second problem after the first",
         [](const fs::path& s, const fs::path&) {
             fs::create_symlink("../outside.txt", s / "Game" / "out.txt");
             writeFile(s / "Game" / "sub" / "Deep" / "c.txt", "c");
         },
         "\"Game/sub/Deep\" and \"Game/sub/deep\" differ only in letter case"},
        // The medium's other entries are held to the tree's rule.
        {"a help file that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             writeFile(s.parent_path() / "secret.txt", "secret");
             fs::remove(s / "manual.html");
             fs::create_symlink("../secret.txt", s / "manual.html");
         },
         "the help file \"manual.html\" is a symbolic link that leads out of the medium's folder"},
        {"a game folder that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             fs::rename(s / "Game", s.parent_path() / "Elsewhere");
             fs::create_symlink("../Elsewhere", s / "Game");
         },
         "the game folder \"Game\" is a symbolic link that leads out of the medium's folder"},
        {"a setup description that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             fs::rename(s / "qvsetup.ini", s.parent_path() / "other.ini");
             fs::create_symlink("../other.ini", s / "qvsetup.ini");
         },
         "the setup description \"qvsetup.ini\" is a symbolic link that leads out"},
        {"an installer that is a link out of the build tree",
         [](const fs::path&, const fs::path& b) {
             fs::remove(b / "qvsetup");
             fs::create_symlink("/bin/true", b / "qvsetup");
         },
         "leads out of the build tree"},
        {"a game folder that Windows refuses",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=CON\r\n"));
         },
         "information.folder \"CON\" is a name that Windows refuses"},
        {"a shortcut with no name before its extension",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nshortcut=.desktop\r\n"));
         },
         "information.shortcut \".desktop\" has no name before its extension"},
        {"a NUL in a value",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini",
                       iniWith(std::string("folder=Game\r\nexe=game\0.exe\r\n", 28)));
         },
         "holds a NUL byte on line 4"},
        {"a name in neither UTF-8 nor code page 932",
         [](const fs::path& s, const fs::path&) { writeFile(s / "Game" / "\x81\x20x.txt", "x"); },
         "\"Game/\\x81 x.txt\" is neither UTF-8 nor code page 932"},
        {"a music folder above the install folder",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nmusic=..\\..\\Music\r\n"));
         },
         "information.music \"..\\..\\Music\" is not a path inside the install folder"},
        // Tunes whose copies would have one name.
        {"Field.OGG beside Wav-Field.ogg",
         [](const fs::path& s, const fs::path&) {
             const std::string ogg = tune(22050, 1);
             writeFile(s / "Game" / "music" / "Field.OGG", ogg);
             writeFile(s / "Game" / "music" / "Wav-Field.ogg", ogg);
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nmusic=music\r\n"));
         },
         "\"Game/music/Field.OGG\" and \"Game/music/Wav-Field.ogg\" would both get the copy "
         "\"Midi-Field.wav\""},
        {"Midi-Town.ogg beside Wav-Town.ogg",
         [](const fs::path& s, const fs::path&) {
             const std::string ogg = tune(22050, 1);
             writeFile(s / "Game" / "music" / "Midi-Town.ogg", ogg);
             writeFile(s / "Game" / "music" / "Wav-Town.ogg", ogg);
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nmusic=music\r\n"));
         },
         "\"Game/music/Midi-Town.ogg\" and \"Game/music/Wav-Town.ogg\" would both get the copy "
         "\"Midi-Town.wav\""},
        {"a shortcut that is neither .lnk nor .desktop",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nshortcut=Game.exe\r\n"));
         },
         "information.shortcut \"Game.exe\" ends in neither .lnk nor .desktop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        row.spoil(m_source, m_bin);
        const Result result = ship();
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(m_dest));
        if (fs::exists(m_dest.parent_path())) {
            EXPECT_FALSE(leftovers());
        }
    }
}

// What the installer would silently get wrong is laid out all the same, with
// a warning that names it; a sound medium gets none.
TEST_F(ShipTest, WarnsOfWhatTheInstallerWouldNotDoAsMeant) {
    const std::string ogg = tune(22050, 1);
    struct Row {
        const char* name;
        std::string information;
        std::function<void(const fs::path& game)> files;
        const char* warning;  // null: no warning at all
    };
    const Row rows[] = {
        {"sound medium",
         "folder=Game\r\nexe=game.exe\r\nmusic=music\r\ncheck=ro.dat\r\nhelp=sub\\manual.html\r\n",
         [&](const fs::path& g) {
             writeFile(g / "music" / "Wav-Title.ogg", ogg);
             writeFile(g / "music" / "Wav-Loud.OGG", ogg);
             writeFile(g.parent_path() / "sub" / "manual.html", "<p>manual</p>");
         },
         nullptr},
        {"music below the music folder", "folder=Game\r\nmusic=music\r\n",
         [&](const fs::path& g) { writeFile(g / "music" / "more" / "Wav-Extra.ogg", ogg); },
         "\"Game/music/more/Wav-Extra.ogg\" is in a folder below the music folder"},
        {"music that is no Ogg Vorbis", "folder=Game\r\nmusic=music\r\n",
         [](const fs::path& g) { writeFile(g / "music" / "Wav-Title.ogg", "RIFF....WAVEfmt "); },
         "\"Game/music/Wav-Title.ogg\" is not an Ogg Vorbis file"},
        // What the library cannot decode, asked of the library itself.
        {"a tune cut off after 100 bytes", "folder=Game\r\nmusic=music\r\n",
         [&](const fs::path& g) { writeFile(g / "music" / "Wav-Cut.ogg", ogg.substr(0, 100)); },
         "\"Game/music/Wav-Cut.ogg\" is not an Ogg Vorbis file"},
        {"a chain of streams of two formats", "folder=Game\r\nmusic=music\r\n",
         [](const fs::path& g) {
             writeFile(g / "music" / "Wav-Chain.ogg", tune(44100, 2, 1) + tune(8000, 1, 2));
         },
         "\"Game/music/Wav-Chain.ogg\" is damaged, or is a chain of streams"},
        {"music folder missing", "folder=Game\r\nmusic=sounds\r\n", [](const fs::path&) {},
         "no music will be converted"},
        {"check file missing", "folder=Game\r\ncheck=system\\install.chk\r\n",
         [](const fs::path&) {}, "information.check"},
        {"lmt file missing", "folder=Game\r\nlmt=save\\limit.dat\r\n", [](const fs::path&) {},
         "information.lmt"},
        {"mode in capitals", "folder=Game\r\nmode=New\r\n", [](const fs::path&) {},
         "this medium is a patch"},
        {"version that is no number", "folder=Game\r\nversion=v2\r\n", [](const fs::path&) {},
         "information.version \"v2\" is not a decimal number"},
        // 表.txt as an archive unpacked without a code page leaves it.
        {"a name in code page 932", "folder=Game\r\n",
         [](const fs::path& g) { writeFile(g / "\x95\x5c.txt", "hyou"); },
         "the installer reads it as code page 932 and installs it as \"Game/表.txt\""},
        // キャンセル(&C): the button shows キャンセル(C and cuts off the rest.
        {"a caption wider than its button", "folder=Game\r\n",
         [](const fs::path& g) {
             writeFile(g.parent_path() / "qvsetup.ini",
                       iniWith("folder=Game\r\n", kGameCp932,
                               "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b(&C)"));
         },
         "command.cancel \"キャンセル(&C)\" does not fit cmdCancel"},
        // What would leave the window blank or cut.
        {"no title", "folder=Game\r\n",
         [](const fs::path& g) {
             writeFile(g.parent_path() / "qvsetup.ini", iniWith("folder=Game\r\n", ""));
         },
         "information.title is empty or missing"},
        {"no caption of Next", "folder=Game\r\n",
         [](const fs::path& g) {
             std::string ini = iniWith("folder=Game\r\n");
             ini.replace(ini.find("next=Next"), 9, "next=");
             writeFile(g.parent_path() / "qvsetup.ini", ini);
         },
         "command.next is empty or missing: the Next button is blank"},
        {"a value longer than the installer reads", "folder=Game\r\n",
         [](const fs::path& g) {
             writeFile(g.parent_path() / "qvsetup.ini",
                       iniWith("folder=Game\r\nurl=http://example.org/" + std::string(5000, 'a') +
                               "\r\n"));
         },
         "information.url is longer than the 4095 bytes the installer reads"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        writeFile(m_source / "qvsetup.ini", iniWith(row.information));
        row.files(m_source / "Game");
        const Result result = ship();
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(fs::exists(m_dest / "qvsetup.ini"));
        if (row.warning == nullptr) {
            EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
        } else {
            EXPECT_NE(result.output.find(row.warning), std::string::npos) << result.output;
        }
    }
}

// --strict makes every warning an error, for build scripts: nothing is laid
// out, and a sound medium passes.
TEST_F(ShipTest, StrictFailsOnAnyWarning) {
    const Result sound = ship("--strict");
    ASSERT_EQ(sound.status, 0) << sound.output;

    TearDown();
    SetUp();
    writeFile(m_source / "qvsetup.ini", iniWith("folder=Game\r\nversion=v2\r\n"));
    const Result warned = ship("--strict");
    EXPECT_NE(warned.status, 0);
    EXPECT_NE(warned.output.find("is not a decimal number"), std::string::npos) << warned.output;
    EXPECT_NE(warned.output.find("--strict"), std::string::npos) << warned.output;
    EXPECT_FALSE(fs::exists(m_dest));
}

TEST_F(ShipTest, ReplacesAnEarlierMediumOnlyWhenAsked) {
    writeFile(m_dest / "stale.txt", "from an earlier layout");
    const Result refused = ship();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("--replace"), std::string::npos) << refused.output;
    EXPECT_EQ(readFile(m_dest / "stale.txt"), "from an earlier layout");

    const Result replaced = ship("--replace");
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_FALSE(fs::exists(m_dest / "stale.txt"));
    EXPECT_TRUE(fs::exists(m_dest / "Game" / "game.exe"));
    EXPECT_FALSE(leftovers());

    m_dest = m_source / "medium";
    const Result inside = ship("--replace");
    EXPECT_NE(inside.status, 0);
    EXPECT_NE(inside.output.find("inside the medium source"), std::string::npos) << inside.output;
}

}  // namespace
