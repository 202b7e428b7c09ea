#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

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

std::string iniWith(const std::string& information, const std::string& title = kGameCp932) {
    return "; " + kGameCp932 + "\r\n[Information]\r\n" + information + "title=" + title +
           "\r\nmode=new\r\n[else]\r\nfolder=Other\r\n";
}

struct Result {
    int status;
    std::string output;
};

// A medium source, a build folder with stand-in programs, and a place for the
// medium, all in a folder of the test's own.
class ShipTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = makeTempFolder("ship");
        m_source = m_root / "source";
        m_bin = m_root / "build" / "bin";
        m_dest = m_root / "out" / "medium";
        fs::create_directories(m_bin);
        // Any program that needs only system libraries stands in for both.
        fs::copy_file("/bin/true", m_bin / "qvsetup");
        fs::copy_file("/bin/true", m_bin / "libqvogg.so");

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
        fs::create_symlink("../outside.txt", m_source / "Game" / "link.txt");
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    Result ship(const std::string& options = "") const {
        const std::string command = "bash '" QV_SHIP_SCRIPT "' --bin '" + m_bin.string() + "' " +
                                    options + " '" + m_dest.string() + "' '" + m_source.string() +
                                    "' 2>&1";
        Result result{-1, ""};
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            result.output.append(buffer.data(), n);
        }
        result.status = pclose(pipe);
        return result;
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
    EXPECT_EQ(readFile(m_dest / "Game" / "link.txt"), "linked");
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
        {"game folder outside the medium",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=..\\Game\r\n"));
         },
         "leads out"},
        {"game folder with a drive",
         [](const fs::path& s, const fs::path&) {
             writeFile(s / "qvsetup.ini", iniWith("folder=C:\\Game\r\n"));
         },
         "not a name relative"},
        {"game folder missing",
         [](const fs::path& s, const fs::path&) { fs::remove_all(s / "Game"); }, "is not in"},
        {"help file missing",
         [](const fs::path& s, const fs::path&) { fs::remove(s / "manual.html"); }, "help file"},
        {"no installer built",
         [](const fs::path&, const fs::path& b) { fs::remove(b / "qvsetup"); }, "no qvsetup"},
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
