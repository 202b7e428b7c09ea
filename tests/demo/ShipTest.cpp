// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "CommandRun.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// "ゲーム" in code page 932 and in UTF-8.
const std::string kGameCp932 = "\x83\x51\x81\x5b\x83\x80";
// The same three characters take nine bytes here and six above. This form serves as the wrongly
// encoded title, and as the output expected nowhere else.
const std::string kGameUtf8 = "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0";

// Makes the missing folders on the way and replaces an existing file. Binary mode keeps the bytes
// as given, and the unnamed stream is closed at the end of its statement, so the file is complete
// before a command reads it.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with known contents also
// fails for a missing file.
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
    // The scratch folder lives until the return, so the bytes are read before it goes away.
    const qvtest::TempFolder scratch("tune");
    const fs::path path = fs::path(scratch.path()) / "tune.ogg";
    const Result made =
        qvtest::runCommand(std::string("'") + QV_SYNTH_TOOL + "' '" + path.string() +
                           "' --frames 4000 --rate " + std::to_string(rate) + " --channels " +
                           std::to_string(channels) + " --serial " + std::to_string(serial));
    // A failure here is recorded but does not stop the caller, which then works with whatever was
    // read.
    EXPECT_EQ(made.status, 0) << made.output;
    return readFile(path);
}

// A medium source, a build folder with stand-in programs, and a place for the
// medium, all in a folder of the test's own.
class ShipTest : public testing::Test {
protected:
    // Builds the whole tree anew. Tests with several rows call TearDown() and SetUp() themselves
    // between rows, so everything a row may spoil has to be made here.
    void SetUp() override {
        m_root = m_folder.emplace("ship").path();
        m_source = m_root / "source";
        m_bin = m_root / "build" / "bin";
        // Only named, not created: a refused run can then be recognised by the medium not being
        // there.
        m_dest = m_root / "out" / "medium";
        fs::create_directories(m_bin);
        // Any program that needs only system libraries stands in for the
        // installer; the music is decoded by the real library.
        fs::copy_file("/bin/true", m_bin / "qvsetup");
        fs::copy_file(QV_SHIP_LIBRARY, m_bin / "libqvogg.so");
        fs::copy_file(QV_PROFILE_TOOL, m_bin / "qvsetup-profile");
        fs::copy_file(QV_CHECK_TOOL, m_bin / "qvsetup-check");

        // The spaces, the quotes and the small letter in "game" are deliberate. The folder on disk
        // is Game, so the script has to read the value and match the name as the installer does,
        // and the medium has to keep the spelling on disk.
        writeFile(m_source / "qvsetup.ini",
                  iniWith(" Folder = \"game\" \r\nhelp=manual.html\r\nexe=game.exe\r\n"));
        writeFile(m_source / "manual.html", "<p>manual</p>");
        // Lies in the source but is named nowhere in the description, so it must stay off the
        // medium.
        writeFile(m_source / "notes-for-the-distributor.txt", "not shipped");
        // Other is the folder value of the [else] section. Only the one in [Information] names the
        // game folder, so this must not be shipped either.
        writeFile(m_source / "Other" / "x.txt", "not shipped");
        // The target for links that leave the game folder but stay inside the medium source.
        writeFile(m_source / "outside.txt", "linked");
        writeFile(m_source / "Game" / "game.exe", "program");
        writeFile(m_source / "Game" / "sub" / "deep" / "b.txt", "b");
        writeFile(m_source / "Game" / "ro.dat", "read-only");
        // An unusual mode, to show that the copy keeps the permissions of the game's files.
        fs::permissions(m_source / "Game" / "ro.dat", fs::perms(0444));
        fs::create_directories(m_source / "Game" / "empty");
        // The target of a symbolic link counts from the folder that holds the link, here Game.
        fs::create_symlink("sub/deep/b.txt", m_source / "Game" / "link.txt");
    }

    // Resetting an optional that is already empty does nothing, so the calls that tests make
    // themselves do not disturb the one the framework makes at the end.
    void TearDown() override { m_folder.reset(); }

    // ship.sh with options, the lean layout unless m_layout says otherwise:
    // the stand-in programs need nothing the medium would carry.
    Result ship(const std::string& options = "") const {
        // The paths are quoted for the shell, but m_layout and options are not: one string can
        // hold several arguments, and an empty one vanishes. A path inside options therefore needs
        // quotes of its own. The destination comes before the source.
        const std::string command = "bash '" QV_SHIP_SCRIPT "' --bin '" + m_bin.string() + "' " +
                                    m_layout + " " + options + " '" + m_dest.string() + "' '" +
                                    m_source.string() + "'";
        return qvtest::runCommand(command);
    }

    // Lists the medium by names relative to it. Folders get a slash at the end, so an empty folder
    // shows up and cannot be mistaken for a file.
    std::set<std::string> laidOut() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dest)) {
            names.insert(fs::relative(entry.path(), m_dest).string() +
                         (entry.is_directory() ? "/" : ""));
        }
        return names;
    }

    // Looks beside the medium for names that begin with .ship, the working files of a run. The
    // folder above m_dest must exist, because the iterator throws otherwise.
    bool leftovers() const {
        for (const auto& entry : fs::directory_iterator(m_dest.parent_path())) {
            if (entry.path().filename().string().rfind(".ship", 0) == 0) return true;
        }
        return false;
    }

    // Optional, so that a test can destroy its folder and get a fresh one between rows.
    std::optional<qvtest::TempFolder> m_folder;
    fs::path m_root, m_source, m_bin, m_dest;
    // SetUp() of this class does not restore it, so a value set by a test stays for its later
    // rows.
    std::string m_layout = "--system-libs";
};

// The programs are shipped without their symbols and debugging information
// (the library stands in for both: the stand-in installer has none), unless
// --no-strip asks for them as built, for debugging a medium.
TEST_F(ShipTest, StripsTheProgramsUnlessAskedNotTo) {
    // The first row has no option at all and expects the same as --strip, which makes stripping
    // the default.
    const struct {
        const char* options;
        bool symbols;
    } rows[] = {{"", false}, {"--strip", false}, {"--no-strip", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        // The rows write to the same place, so each run after the first finds a medium there. The
        // first run shows that --replace also works when there is nothing to replace.
        const Result result = ship(std::string("--replace ") + row.options);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::string sections =
            qvtest::runCommand("readelf -S -W '" + (m_dest / "libqvogg.so").string() + "'").output;
        // The dynamic symbols must survive stripping, since the loader needs them. Finding them
        // also shows that readelf read the file, without which the missing .symtab below would
        // prove nothing.
        EXPECT_NE(sections.find(".dynsym"), std::string::npos) << sections;
        EXPECT_EQ(sections.find(".symtab") != std::string::npos, row.symbols) << sections;
    }
}

// Compares the complete list of names, so a file too many fails as much as a missing one. The two
// helper tools in the build folder and the unnamed files in the source must not appear in it.
TEST_F(ShipTest, LaysOutExactlyTheInstallerTheDescriptionAndWhatItNames) {
    const Result result = ship();
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(laidOut(), (std::set<std::string>{
                             "qvsetup", "libqvogg.so", "qvsetup.ini", "manual.html", "Game/",
                             "Game/game.exe", "Game/ro.dat", "Game/link.txt", "Game/empty/",
                             "Game/sub/", "Game/sub/deep/", "Game/sub/deep/b.txt"}));
    EXPECT_EQ(readFile(m_dest / "qvsetup.ini"), readFile(m_source / "qvsetup.ini"));
    // The mask keeps the permission bits and drops the special ones above them.
    EXPECT_EQ(fs::status(m_dest / "Game" / "ro.dat").permissions() & fs::perms::all,
              fs::perms(0444));
    // The link has become a plain file with the contents of its target, so the medium does not
    // depend on links.
    EXPECT_FALSE(fs::is_symlink(m_dest / "Game" / "link.txt"));
    EXPECT_EQ(readFile(m_dest / "Game" / "link.txt"), "b");
    EXPECT_NE(fs::status(m_dest / "qvsetup").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_FALSE(leftovers());
}

// Each row spoils one thing in a sound tree, runs the script, and expects a failure that names the
// cause and leaves nothing behind.
TEST_F(ShipTest, RefusesBadInputAndCreatesNothing) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& bin)> spoil;
        const char* message;
    };
    const Row rows[] = {
        {"description saved in UTF-8",
         [](const fs::path& s, const fs::path&) {
             // Only the title is in UTF-8. iniWith() still writes its first comment line in code
             // page 932, so the file holds both encodings.
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\n", kGameUtf8));
         },
         "UTF-8"},
        {"description not code page 932",
         [](const fs::path& s, const fs::path&) {
             // 0x81 opens a two-byte character in code page 932, and 0x20 cannot be its second
             // byte.
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\n", "\x81\x20"));
         },
         "code page 932"},
        {"no game folder named",
         [](const fs::path& s, const fs::path&) {
             // The [else] section still says folder=Other, and that folder exists. The script must
             // not take it for the missing value.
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
             // The file exists, but its copy would go to Game\manual.html under the install
             // folder. The game folder holds no folder of that name, so there would be nowhere to
             // put it.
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
             // The target exists and even lies in the medium source. It is refused because it is
             // outside Game, the folder that gets installed.
             fs::create_symlink("../outside.txt", s / "Game" / "out.txt");
         },
         "the symbolic link \"Game/out.txt\" points outside the game folder"},
        {"a link into a cycle",
         [](const fs::path& s, const fs::path&) {
             // Seen from Game/sub, ".." is Game, which holds sub and so the link itself. Following
             // it would never end.
             fs::create_symlink("..", s / "Game" / "sub" / "loop");
         },
         "the symbolic link \"Game/sub/loop\" leads back into a folder that holds it"},
        {"names that differ only in case",
         [](const fs::path& s, const fs::path&) {
             // SetUp() has already made sub/deep. The files in the two folders have different
             // names, so the message has to be about the folders.
             writeFile(s / "Game" / "sub" / "Deep" / "c.txt", "c");
         },
         "\"Game/sub/Deep\" and \"Game/sub/deep\" differ only in letter case"},
        // Every finding of the tree, not only the first one.
        {"a second problem after the first",
         [](const fs::path& s, const fs::path&) {
             // Two of the problems above at once. The message expected is the one of the second,
             // which a run that stopped at the first finding would not print.
             fs::create_symlink("../outside.txt", s / "Game" / "out.txt");
             writeFile(s / "Game" / "sub" / "Deep" / "c.txt", "c");
         },
         "\"Game/sub/Deep\" and \"Game/sub/deep\" differ only in letter case"},
        // The medium's other entries are held to the tree's rule.
        {"a help file that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             writeFile(s.parent_path() / "secret.txt", "secret");
             // The real file has to go first, because a link cannot be created over an existing
             // name.
             fs::remove(s / "manual.html");
             fs::create_symlink("../secret.txt", s / "manual.html");
         },
         "the help file \"manual.html\" is a symbolic link that leads out of the medium's folder"},
        {"a game folder that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             // The folder keeps all its contents in its new place, so nothing is missing behind
             // the link. Only where it leads is wrong.
             fs::rename(s / "Game", s.parent_path() / "Elsewhere");
             fs::create_symlink("../Elsewhere", s / "Game");
         },
         "the game folder \"Game\" is a symbolic link that leads out of the medium's folder"},
        {"a setup description that is a link out of the medium",
         [](const fs::path& s, const fs::path&) {
             // The description behind the link is a sound one, so the refusal can only come from
             // the link.
             fs::rename(s / "qvsetup.ini", s.parent_path() / "other.ini");
             fs::create_symlink("../other.ini", s / "qvsetup.ini");
         },
         "the setup description \"qvsetup.ini\" is a symbolic link that leads out"},
        {"an installer that is a link out of the build tree",
         [](const fs::path&, const fs::path& b) {
             // The target is the very program SetUp() copies here, so only the link makes the
             // difference.
             fs::remove(b / "qvsetup");
             fs::create_symlink("/bin/true", b / "qvsetup");
         },
         "leads out of the build tree"},
        {"a game folder that Windows refuses",
         [](const fs::path& s, const fs::path&) {
             // No folder CON exists in the source, yet the message has to speak of the name and
             // not of a missing folder.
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
             // A tune named Wav- gets a second copy named Midi-, and one without either prefix
             // gets a Midi- copy as well. Both files therefore lead to Midi-Field.wav. The capital
             // extension shows that its letter case does not matter.
             const std::string ogg = tune(22050, 1);
             writeFile(s / "Game" / "music" / "Field.OGG", ogg);
             writeFile(s / "Game" / "music" / "Wav-Field.ogg", ogg);
             writeFile(s / "qvsetup.ini", iniWith("folder=Game\r\nmusic=music\r\n"));
         },
         "\"Game/music/Field.OGG\" and \"Game/music/Wav-Field.ogg\" would both get the copy "
         "\"Midi-Field.wav\""},
        {"Midi-Town.ogg beside Wav-Town.ogg",
         [](const fs::path& s, const fs::path&) {
             // Here the first file keeps its own name for its copy, Midi-Town.wav, which is also
             // the second copy of Wav-Town.ogg.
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
        // A fresh tree for each row. Otherwise the damage of earlier rows would stay, and a row
        // could fail for a reason that is not its own.
        TearDown();
        SetUp();
        row.spoil(m_source, m_bin);
        const Result result = ship();
        EXPECT_NE(result.status, 0);
        // The status alone could come from some other failure, so the message ties the refusal to
        // the spoiled part.
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(m_dest));
        // A run refused early may not have created the folder above the medium, and leftovers()
        // cannot look into a folder that is not there.
        if (fs::exists(m_dest.parent_path())) {
            EXPECT_FALSE(leftovers());
        }
    }
}

// What the installer would silently get wrong is laid out all the same, with
// a warning that names it; a sound medium gets none.
TEST_F(ShipTest, WarnsOfWhatTheInstallerWouldNotDoAsMeant) {
    // Made once and shared by the rows, whose lambdas hold it by reference. It has to outlive
    // them.
    const std::string ogg = tune(22050, 1);
    struct Row {
        const char* name;
        std::string information;
        std::function<void(const fs::path& game)> files;
        const char* warning;  // null: no warning at all
    };
    // The files function runs after the row's description is written, so a row may also replace
    // qvsetup.ini as a whole. The caption, title and length rows do so.
    const Row rows[] = {
        {"sound medium",
         "folder=Game\r\nexe=game.exe\r\nmusic=music\r\ncheck=ro.dat\r\nhelp=sub\\manual.html\r\n",
         [&](const fs::path& g) {
             writeFile(g / "music" / "Wav-Title.ogg", ogg);
             // An extension in capitals counts as music like any other, so this must bring no
             // warning.
             writeFile(g / "music" / "Wav-Loud.OGG", ogg);
             // The help file lies in sub beside the game folder. That is accepted because Game has
             // a folder sub too, so its copy has somewhere to go.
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
             // Two complete streams, one after the other, form a chain. Their serial numbers have
             // to differ, and here rate and channels change in the middle as well.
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
             // Replaces the description already written, because only the third argument of
             // iniWith() can change the caption.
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
             // The 9 characters of "next=Next" become "next=", which leaves the key in place with
             // an empty value.
             std::string ini = iniWith("folder=Game\r\n");
             ini.replace(ini.find("next=Next"), 9, "next=");
             writeFile(g.parent_path() / "qvsetup.ini", ini);
         },
         "command.next is empty or missing: the Next button is blank"},
        {"a value longer than the installer reads", "folder=Game\r\n",
         [](const fs::path& g) {
             // The 19 characters at the front and 5000 letters make 5019 bytes, well past the
             // limit in the message.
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
        // A warning does not change the status: the medium is laid out all the same, and only the
        // output tells the difference.
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(fs::exists(m_dest / "qvsetup.ini"));
        if (row.warning == nullptr) {
            // The word must not occur anywhere in the output, so a warning about something the row
            // did not have in mind fails too.
            EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
        } else {
            EXPECT_NE(result.output.find(row.warning), std::string::npos) << result.output;
        }
    }
}

// --strict makes every warning an error, for build scripts: nothing is laid
// out, and a sound medium passes.
TEST_F(ShipTest, StrictFailsOnAnyWarning) {
    // Uses the tree of SetUp() unchanged. If its description ever earned a warning, this part
    // would fail first.
    const Result sound = ship("--strict");
    ASSERT_EQ(sound.status, 0) << sound.output;

    // The first run has filled m_dest. Without a new tree the second would be refused for the
    // medium already there, and not for its warning.
    TearDown();
    SetUp();
    writeFile(m_source / "qvsetup.ini", iniWith("folder=Game\r\nversion=v2\r\n"));
    const Result warned = ship("--strict");
    EXPECT_NE(warned.status, 0);
    EXPECT_NE(warned.output.find("is not a decimal number"), std::string::npos) << warned.output;
    // The output has to name the option too, so that the user sees why a mere warning stopped the
    // run.
    EXPECT_NE(warned.output.find("--strict"), std::string::npos) << warned.output;
    EXPECT_FALSE(fs::exists(m_dest));
}

TEST_F(ShipTest, ReplacesAnEarlierMediumOnlyWhenAsked) {
    // Creates the medium's folder along with the file, so the first run finds its place taken.
    writeFile(m_dest / "stale.txt", "from an earlier layout");
    const Result refused = ship();
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("--replace"), std::string::npos) << refused.output;
    // The refusal must come before anything in the old medium is touched.
    EXPECT_EQ(readFile(m_dest / "stale.txt"), "from an earlier layout");

    const Result replaced = ship("--replace");
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    // The new medium takes the place of the old one and is not merged into it.
    EXPECT_FALSE(fs::exists(m_dest / "stale.txt"));
    EXPECT_TRUE(fs::exists(m_dest / "Game" / "game.exe"));
    EXPECT_FALSE(leftovers());

    // Puts the medium into its own source. --replace is given, so the refusal cannot be the one
    // about an existing medium.
    m_dest = m_source / "medium";
    const Result inside = ship("--replace");
    EXPECT_NE(inside.status, 0);
    EXPECT_NE(inside.output.find("inside the medium source"), std::string::npos) << inside.output;
}

// The names the medium gives its own files are refused to the game folder,
// the help file and what --add brings, in any letter case.
TEST_F(ShipTest, RefusesNamesThatTheMediumGivesItsOwnFiles) {
    struct Row {
        const char* name;
        const char* layout;
        std::string information;
        std::string options;
        std::string message;
    };
    // Files beside the medium source, in a root that stays for every row.
    const qvtest::TempFolder beside("ship-add");
    const fs::path extras = beside.path();
    // Collides with the medium's own qvsetup.ini only when letter case is ignored, as Windows
    // does. The file below does the same with Game.
    writeFile(extras / "QVSETUP.INI", "x");
    writeFile(extras / "game", "x");
    // An empty layout ships the libraries, so lib and licenses are taken as well. The rows with
    // --system-libs clash with names that are on the medium in either layout, apart from the last,
    // whose file does not exist.
    const Row rows[] = {
        {"a game folder named as the libraries' folder", "", "folder=Lib\r\n", "",
         "takes the name Lib, which the medium already gives to its own lib"},
        {"a help file named as the licences' folder", "", "folder=Game\r\nhelp=LICENSES\r\n", "",
         "the name LICENSES, which the medium already gives to its own licenses"},
        {"an added file named as the setup description", "--system-libs", "folder=Game\r\n",
         "--add '" + (extras / "QVSETUP.INI").string() + "'", "its own qvsetup.ini"},
        {"an added file named as the game folder", "--system-libs", "folder=Game\r\n",
         "--add '" + (extras / "game").string() + "'", "its own Game"},
        {"an added file that is not there", "--system-libs", "folder=Game\r\n",
         "--add '" + (extras / "README.txt").string() + "'",
         "there is no " + (extras / "README.txt").string() + " to add"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        // Both entries exist in every row, so a refusal is about the name and not about something
        // missing. Rows that do not name them are not affected.
        writeFile(m_source / "Lib" / "x.txt", "x");
        writeFile(m_source / "LICENSES", "x");
        writeFile(m_source / "qvsetup.ini", iniWith(row.information));
        // Has to be set in each row, since SetUp() leaves the value of the row before.
        m_layout = row.layout;
        const Result result = ship(row.options);
        EXPECT_NE(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(row.message), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(m_dest));
    }
}

// The medium as it is shipped by default: the real installer and library
// with everything they load beyond the player's C library, graphics and X
// client libraries, found through search paths relative to each file.
class CarriedShipTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        fs::copy_file(QV_QVSETUP, m_bin / "qvsetup", fs::copy_options::overwrite_existing);
        fs::copy_file(QV_QVOGG, m_bin / "libqvogg.so", fs::copy_options::overwrite_existing);
        // From here on the source is the staged demo, which lies outside the test's own folder and
        // outlives it. Tests of this class therefore put their extra files under m_root and write
        // nothing here.
        m_source = QV_DEMO_STAGE;
        m_layout = "";
    }

    // Every ELF file on the medium, relative to it.
    std::set<std::string> elfFiles() const {
        // Knows an ELF file by its first four bytes. The literal is split because the E is a
        // hexadecimal digit and would otherwise become part of the \x7f escape. The two programs
        // at the top are added by name, as the search covers only lib.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_dest / "lib")) {
            if (entry.is_regular_file() && readFile(entry.path())
                                                   .rfind("\x7f"
                                                          "ELF",
                                                          0) == 0) {
                files.insert(fs::relative(entry.path(), m_dest).string());
            }
        }
        files.insert("qvsetup");
        files.insert("libqvogg.so");
        return files;
    }

    // Gives the entries that tell the loader which libraries a file needs and where to look for
    // them.
    std::string dynamicSection(const std::string& file) const {
        return qvtest::runCommand("readelf -d '" + (m_dest / file).string() + "'").output;
    }
};

TEST_F(CarriedShipTest, CarriesWhatTheProgramsLoadWithSearchPathsRelativeToThem) {
    // Placed outside the source, so it can reach the medium only through --add.
    writeFile(m_root / "README-player.txt", "for the player");
    const Result result = ship("--add '" + (m_root / "README-player.txt").string() + "'");
    ASSERT_EQ(result.status, 0) << result.output;

    std::set<std::string> top;
    // Not recursive: only the names at the top of the medium are compared, and what lies in lib is
    // checked below.
    for (const auto& entry : fs::directory_iterator(m_dest)) {
        top.insert(entry.path().filename().string());
    }
    EXPECT_EQ(top, (std::set<std::string>{"qvsetup", "libqvogg.so", "qvsetup.ini", "manual.html",
                                          "Ruritama", "qt.conf", "lib", "licenses",
                                          "README-player.txt"}));
    // Qt takes a relative Prefix from the folder of the program, and the other paths from the
    // Prefix. Plugins are thus looked for in lib/plugins, where the list below expects them.
    EXPECT_EQ(readFile(m_dest / "qt.conf"),
              "[Paths]\nPrefix=lib\nLibraries=.\nPlugins=plugins\nTranslations=translations\n");
    for (const char* file :
         {"lib/libQt6Core.so.6", "lib/libQt6Widgets.so.6", "lib/libQt6XcbQpa.so.6",
          "lib/libicuuc.so.72", "lib/libvorbisfile.so.3", "lib/libogg.so.0", "lib/libstdc++.so.6",
          "lib/libxcb-icccm.so.4", "lib/plugins/platforms/libqxcb.so",
          "lib/translations/qtbase_ja.qm", "lib/fonts/ipag.ttf", "lib/fonts/ipagp.ttf"}) {
        EXPECT_TRUE(fs::is_regular_file(m_dest / file)) << file;
    }
    // What must come from the player's system stays there.
    for (const char* file : {"lib/libc.so.6", "lib/libm.so.6", "lib/ld-linux-x86-64.so.2",
                             "lib/libGL.so.1", "lib/libEGL.so.1", "lib/libOpenGL.so.0",
                             "lib/libGLdispatch.so.0", "lib/libX11.so.6", "lib/libxcb.so.1"}) {
        EXPECT_FALSE(fs::exists(m_dest / file)) << file;
    }

    // Each file finds its libraries beside it or above it on the medium, and
    // ldd finds every one of them there.
    const std::string medium = m_dest.string() + "/";
    for (const std::string& file : elfFiles()) {
        SCOPED_TRACE(file);
        const std::string dynamic = dynamicSection(file);
        // $ORIGIN is the folder of the file itself. For lib/plugins/platforms/libqxcb.so, two
        // steps up lead to lib. The plugins have to be asked about first, since their paths begin
        // with lib/ too. The brackets make the match exact: "[$ORIGIN]" is not found in
        // "[$ORIGIN/lib]".
        const std::string expected = file.rfind("lib/plugins/", 0) == 0 ? "[$ORIGIN/../..]"
                                     : file.rfind("lib/", 0) == 0       ? "[$ORIGIN]"
                                                                        : "[$ORIGIN/lib]";
        EXPECT_NE(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
        EXPECT_NE(dynamic.find(expected), std::string::npos) << dynamic;
        // An RPATH would be searched before LD_LIBRARY_PATH, while a RUNPATH comes after it. The
        // parentheses keep this from matching inside "(RUNPATH)".
        EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
        // Neither the build folder nor the place where the medium was made may remain in a file,
        // as both lie under m_root.
        EXPECT_EQ(dynamic.find(m_root.string()), std::string::npos) << dynamic;
    }
    for (const char* file : {"qvsetup", "libqvogg.so", "lib/plugins/platforms/libqxcb.so"}) {
        SCOPED_TRACE(file);
        // The variable is removed so that a library can be found only through the file's own
        // search path or the system's.
        const Result ldd =
            qvtest::runCommand("env -u LD_LIBRARY_PATH ldd '" + (m_dest / file).string() + "'");
        ASSERT_EQ(ldd.status, 0) << ldd.output;
        EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;
        for (const char* name :
             {"libQt6Core.so.6 => ", "libQt6Gui.so.6 => ", "libstdc++.so.6 => "}) {
            // Of the three names, libqvogg.so is asked only about the C++ library. The programs
            // that use Qt are asked about all of them.
            if (std::string(file) != "libqvogg.so" || std::string(name) == "libstdc++.so.6 => ") {
                // The library's name, the arrow and the medium's path have to follow each other,
                // so a copy found in the system's folders does not count.
                EXPECT_NE(ldd.output.find(name + medium), std::string::npos) << name << ldd.output;
            }
        }
    }

    // The licences: qvsetup's own, and for every carried file the Debian
    // package it came from, whose copyright file is beside the index.
    EXPECT_EQ(readFile(m_dest / "licenses" / "qvsetup.txt"), readFile(QV_LICENSE));
    const std::string index = readFile(m_dest / "licenses" / "README.txt");
    std::set<std::string> carried;
    for (const auto& entry : fs::recursive_directory_iterator(m_dest / "lib")) {
        if (entry.is_regular_file()) {
            carried.insert(fs::relative(entry.path(), m_dest).string());
        }
    }
    for (const std::string& file : carried) {
        // The newline before and the space after make the name a whole first word, so a file whose
        // name merely begins or ends the same is not taken for it.
        const size_t at = index.find("\n" + file + " ");
        ASSERT_NE(at, std::string::npos) << file << " is not in the index:\n" << index;
        // Cuts out the line without its newlines. With at = 10 and the next newline at 50 it takes
        // 50 - 10 - 1 = 39 characters, those from 11 to 49.
        std::istringstream line(index.substr(at + 1, index.find('\n', at + 1) - at - 1));
        std::string name, package;
        line >> name >> package;
        EXPECT_TRUE(fs::is_regular_file(m_dest / "licenses" / (package + ".txt"))) << package;
    }
    EXPECT_NE(readFile(m_dest / "licenses" / "fonts-ipafont-gothic.txt").find("IPA"),
              std::string::npos);

    // The installer's own files stay within 90 MiB, as the summary says.
    uintmax_t bytes = fs::file_size(m_dest / "qvsetup") + fs::file_size(m_dest / "libqvogg.so") +
                      fs::file_size(m_dest / "qt.conf");
    // Adds the two folders to the three files above. The game, its description and the help file
    // are left out, since the sum is to cover only what the installer itself takes up.
    for (const char* folder : {"lib", "licenses"}) {
        for (const auto& entry : fs::recursive_directory_iterator(m_dest / folder)) {
            if (entry.is_regular_file()) bytes += entry.file_size();
        }
    }
#ifndef __SANITIZE_ADDRESS__
    // (A sanitized build carries the sanitizers' runtimes on top.)
    EXPECT_LE(bytes, uintmax_t{90} << 20);
#endif
    EXPECT_NE(result.output.find("the installer's own files take"), std::string::npos);
    // The exact number has to appear, so the script must count the same files as this test does.
    EXPECT_NE(result.output.find("(" + std::to_string(bytes) + " bytes)"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("needs the GNU C library 2."), std::string::npos);
}

// The carried medium installs the demo with its music from its own copies,
// with nothing of the build on the library search path.
TEST_F(CarriedShipTest, InstallsWithTheLibrariesItCarries) {
    const Result shipped = ship();
    ASSERT_EQ(shipped.status, 0) << shipped.output;
    // A home of the test's own. HOME and XDG_DATA_HOME both point into it, so the install leaves
    // the real user's folders alone.
    const fs::path home = m_root / "home";
    fs::create_directories(home);
    const Result run = qvtest::runCommand(
        "cd '" + m_dest.string() +
        "' && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH -u WINEPREFIX "
        "HOME='" +
        home.string() + "' XDG_DATA_HOME='" + home.string() + "/data' ./qvsetup --silent");
    ASSERT_EQ(run.status, 0) << run.output;
    // With WINEPREFIX unset, the program keeps its drive under the data folder given above.
    const fs::path music =
        home / "data" / "qvsetup" / "drive_c" / "Program Files" / "Ruritama" / "music";
    for (const char* wave : {"Wav-Title.wav", "Midi-Title.wav", "Wav-Battle.wav"}) {
        // A missing file reads as empty and so fails here too. RIFF at the start shows that the
        // tune was converted and not just copied.
        EXPECT_EQ(readFile(music / wave).substr(0, 4), "RIFF") << wave;
    }

    // The copy that the install keeps for removing the game is the shipped
    // program, which carries no symbols or debugging information.
    fs::path keptProgram;
    // The game's kept folder, not the copy of the libraries that kept
    // folders share beside it.
    for (const auto& entry : fs::directory_iterator(home / "data" / "qvsetup-uninstall")) {
        if (entry.path().filename() == "runtime") {
            continue;
        }
        // One game is installed, so one folder is left besides the shared one. If there were none,
        // the path would stay empty and the assertion below would stop the test.
        keptProgram = entry.path() / "qvsetup";
    }
    ASSERT_TRUE(fs::is_regular_file(keptProgram)) << keptProgram;
    // Equal bytes mean that the kept program is the stripped one from the medium.
    EXPECT_EQ(readFile(keptProgram), readFile(m_dest / "qvsetup"));
    const std::string sections =
        qvtest::runCommand("readelf -S -W '" + keptProgram.string() + "'").output;
    EXPECT_NE(sections.find(".dynsym"), std::string::npos) << sections;
    for (const char* section : {".symtab", ".debug_info"}) {
        EXPECT_EQ(sections.find(section), std::string::npos) << section;
    }

    // It runs with the carried libraries through its link to their shared
    // copy, and its removal takes that copy too.
    const std::string ldd =
        qvtest::runCommand("env -u LD_LIBRARY_PATH ldd '" + keptProgram.string() + "'").output;
    // The path has to go through the lib entry of the kept folder, so the program does not need
    // the medium any more.
    EXPECT_NE(ldd.find((keptProgram.parent_path() / "lib/libQt6Core.so.6").string()),
              std::string::npos)
        << ldd;
    // Runs from the root folder, so nothing is found by way of the current folder, and the medium
    // plays no part in the removal.
    const Result removed =
        qvtest::runCommand("cd / && env -u LD_LIBRARY_PATH -u QT_PLUGIN_PATH -u WINEPREFIX HOME='" +
                           home.string() + "' XDG_DATA_HOME='" + home.string() + "/data' '" +
                           keptProgram.string() + "' --silent --uninstall");
    ASSERT_EQ(removed.status, 0) << removed.output;
    // The folder above the kept ones has to be gone, which it can be only when the shared runtime
    // copy was removed as well.
    EXPECT_FALSE(fs::exists(home / "data" / "qvsetup-uninstall"));
}

}  // namespace
