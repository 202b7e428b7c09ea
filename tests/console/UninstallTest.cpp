// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleFixture.h"

namespace fs = std::filesystem;

namespace {

using namespace consoletest;

// The demo installed with both shortcuts, removed again by the installer
// with --uninstall, for a Japanese player: the removal's texts as written.
class Uninstall : public ConsoleInstall {
protected:
    Uninstall() { m_language = "LANG=ja_JP.UTF-8"; }

    fs::path world() const { return m_root / "world"; }
    fs::path recordFolder() const { return record().parent_path(); }

    void install(const fs::path& medium) {
        const Ran installed = qvsetup(medium, {"--silent", "--desktop", "--menu"});
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    }

    // What the game does when played: a save in a folder of its own, a
    // settings file that the install wrote, changed, and a file that the
    // install wrote, rewritten in place to the same size: only its time
    // tells that it changed.
    void play() const {
        fs::create_directories(game() / "save/slots");
        std::ofstream(game() / "save/slots/save1.dat") << "level 3";
        std::ofstream(game() / "system/settings.txt", std::ios::app) << "volume=2\n";
        const fs::path notes = game() / "docs/はじめに.txt";
        const auto size = fs::file_size(notes);
        const auto written = fs::last_write_time(notes);
        std::ofstream(notes, std::ios::trunc) << std::string(size, 'x');
        fs::last_write_time(notes, written + std::chrono::hours(1));
    }

    // The world as it must be after removing a played game: as before the
    // install, with the save, the changed file and the folders that hold them.
    std::map<std::string, std::string> afterPlayedRemoval(
        std::map<std::string, std::string> before) const {
        const auto now = snapshot(world());
        for (const char* kept :
             {"prefix/drive_c/Program Files/Ruritama", "prefix/drive_c/Program Files/Ruritama/save",
              "prefix/drive_c/Program Files/Ruritama/save/slots",
              "prefix/drive_c/Program Files/Ruritama/save/slots/save1.dat",
              "prefix/drive_c/Program Files/Ruritama/system",
              "prefix/drive_c/Program Files/Ruritama/system/settings.txt",
              "prefix/drive_c/Program Files/Ruritama/docs",
              "prefix/drive_c/Program Files/Ruritama/docs/はじめに.txt"}) {
            before[kept] = now.at(kept);
        }
        return before;
    }

    // The world without what the Linux desktop's menus share between every
    // entry made the way Wine makes them (the submenus' directory files, the
    // applications' cache) and the empty folders of those places: they stay,
    // as Wine leaves them.
    std::map<std::string, std::string> withoutSharedMenuFiles() const {
        auto entries = snapshot(world());
        std::erase_if(entries, [](const auto& entry) {
            const std::string& name = entry.first;
            return name.rfind("home/", 0) == 0 &&
                   (entry.second.find("folder") != std::string::npos ||
                    name.ends_with(".directory") || name.ends_with("/mimeinfo.cache"));
        });
        return entries;
    }
};

TEST_F(Uninstall, RemovesWhatTheInstallWroteAndKeepsWhatThePlayerMade) {
    const auto before = snapshot(world());
    install(m_medium);
    const std::string manifest = readFile(kept() / "qvsetup-manifest.txt");
    ASSERT_TRUE(contains(manifest, "\nexport\t")) << manifest;
    EXPECT_TRUE(fs::exists(kept() / "qvsetup"));
    EXPECT_TRUE(fs::exists(kept() / "qvsetup.ini"));
    // Among the player's documents only the install record.
    std::vector<std::string> documents;
    for (const auto& entry : fs::directory_iterator(recordFolder())) {
        documents.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(documents, std::vector<std::string>{"rpgsetup.ini"});
    const fs::path uninstallEntry =
        home() / ".local/share/applications/wine/Programs/瑠璃玉の迷宮 のアンインストール.desktop";
    ASSERT_TRUE(fs::exists(uninstallEntry));
    EXPECT_TRUE(
        contains(readFile(uninstallEntry), (kept() / "qvsetup").string() + " --uninstall\n"))
        << readFile(uninstallEntry);
    // The menus list the game among the games, and its removal only in the
    // Wine folder.
    EXPECT_FALSE(contains(readFile(uninstallEntry), "Categories=")) << readFile(uninstallEntry);
    EXPECT_TRUE(
        contains(readFile(home() / ".local/share/applications/wine/Programs/瑠璃玉の迷宮.desktop"),
                 "\nCategories=Game;\n"));
    play();

    // The kept installer does the removal, as the menu entry starts it.
    const Ran removed = qvsetup(kept(), {"--silent", "--uninstall"});
    ASSERT_TRUE(removed.exited) << "signal " << removed.status;
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_TRUE(contains(removed.err, "瑠璃玉の迷宮 をアンインストールしますか？")) << removed.err;
    EXPECT_TRUE(contains(removed.err, "C:\\Program Files\\Ruritama\\system\\settings.txt"))
        << removed.err;
    EXPECT_TRUE(contains(removed.err, "C:\\Program Files\\Ruritama\\save\\slots\\save1.dat"))
        << removed.err;
    EXPECT_EQ(differences(afterPlayedRemoval(before), withoutSharedMenuFiles()), "");

    // Nothing is left to remove: the run says so and touches nothing.
    const Ran again = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(again.status, 1) << again.out << again.err;
    EXPECT_TRUE(contains(again.err, "アンインストール情報が見つかりません")) << again.err;
    EXPECT_EQ(differences(afterPlayedRemoval(before), withoutSharedMenuFiles()), "");
}

// What a medium that carries its libraries holds for its installer.
const std::map<std::string, std::string> kCarried = {
    {"qt.conf", "[Paths]\nPrefix=lib\n"},
    {"lib/libQt6Core.so.6", "a library"},
    {"lib/plugins/platforms/libqxcb.so", "a plugin"},
    {"lib/fonts/ipag.ttf", "a font"}};

// The demo medium with kCarried beside its installer.
fs::path carriedMedium(const fs::path& medium, const fs::path& root) {
    const fs::path carried = root / "carried-medium";
    if (!fs::exists(carried)) {
        fs::copy(medium, carried, fs::copy_options::recursive);
        for (const auto& [name, bytes] : kCarried) {
            fs::create_directories((carried / name).parent_path());
            std::ofstream(carried / name) << bytes;
        }
    }
    return carried;
}

// A medium that carries its libraries: the kept installer gets them too, so
// that it runs once the medium is gone, and the removal takes them away.
TEST_F(Uninstall, KeepsWhatTheMediumCarriesForTheInstallerAndRemovesItAgain) {
    const auto before = snapshot(world());
    const std::map<std::string, std::string>& files = kCarried;
    install(carriedMedium(m_medium, m_root));
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(readFile(kept() / name), bytes) << name;
    }

    const fs::path keptFolder = kept();
    const Ran removed = qvsetup(keptFolder, {"--silent", "--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists(keptFolder / "lib"));
    EXPECT_EQ(differences(before, withoutSharedMenuFiles()), "");
}

// Two games installed from media that carry the same libraries (here the
// same game in two prefixes) keep one copy of them, which each kept folder
// links to; it goes with the removal of the last of them.
TEST_F(Uninstall, KeptFoldersShareOneCopyOfWhatTheInstallerCarries) {
    const auto withoutSecondPrefix = [](std::map<std::string, std::string> entries) {
        std::erase_if(entries,
                      [](const auto& entry) { return entry.first.rfind("second-prefix", 0) == 0; });
        return entries;
    };
    const auto before = snapshot(world());
    const fs::path carried = carriedMedium(m_medium, m_root);
    const std::string second = "WINEPREFIX=" + (world() / "second-prefix").string();
    install(carried);
    const Ran installed = qvsetup(carried, {"--silent", "--menu"}, {second});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    const fs::path data = home() / ".local/share/qvsetup-uninstall";
    std::vector<fs::path> keptFolders;
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.path().filename() != "runtime") {
            keptFolders.push_back(entry.path());
        }
    }
    ASSERT_EQ(keptFolders.size(), 2U);
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(data / "runtime")) {
        copies.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0].size(), 40U) << copies[0];
    const auto checkKept = [&](const fs::path& kept) {
        ASSERT_TRUE(fs::is_symlink(kept / "lib")) << kept;
        EXPECT_EQ(fs::read_symlink(kept / "lib"), "../runtime/" + copies[0] + "/lib");
        for (const auto& [name, bytes] : kCarried) {
            EXPECT_EQ(readFile(kept / name), bytes) << kept / name;
        }
    };
    for (const fs::path& kept : keptFolders) {
        checkKept(kept);
    }

    // The second game's removal leaves the first one's copy as it is.
    const Ran removedSecond = qvsetup(keptFolders[0], {"--silent", "--uninstall"}, {second});
    ASSERT_EQ(removedSecond.status, 0) << removedSecond.out << removedSecond.err;
    const int left = fs::exists(keptFolders[0]) ? 0 : 1;
    ASSERT_TRUE(fs::exists(keptFolders[left]));
    EXPECT_FALSE(fs::exists(keptFolders[1 - left]));
    checkKept(keptFolders[left]);

    const Ran removedFirst = qvsetup(keptFolders[left], {"--silent", "--uninstall"});
    ASSERT_EQ(removedFirst.status, 0) << removedFirst.out << removedFirst.err;
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(differences(before, withoutSecondPrefix(withoutSharedMenuFiles())), "");
}

// What lies in the folder of the shared copies under names that no install
// gives (a file and a folder of the player's, a name that only looks like a
// copy's) stays through the install and the removal of a game that shares
// a copy there.
TEST_F(Uninstall, TheSharedCopiesFolderKeepsWhatIsNotACopy) {
    const fs::path runtime = home() / ".local/share/qvsetup-uninstall/runtime";
    const std::vector<fs::path> foreign = {
        runtime / "メモ.txt", runtime / "写真/1.png",
        runtime / "0123456789abcdef0123456789abcdef01234567.bak/lib/a.so",
        runtime / "0123456789abcdef0123456789abcdef01234567.part-x/lib/a.so"};
    for (const fs::path& file : foreign) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "the player's";
    }
    install(carriedMedium(m_medium, m_root));
    ASSERT_TRUE(fs::is_symlink(kept() / "lib"));
    const Ran removed = qvsetup(kept(), {"--silent", "--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    for (const fs::path& file : foreign) {
        EXPECT_EQ(readFile(file), "the player's") << file;
    }
}

// An install or a removal killed at any moment of its work on the shared
// copy, then run again, ends as an undisturbed one: one complete copy under
// its final name while a kept folder refers to it, none once none does, and
// nothing left under a temporary name.
TEST_F(Uninstall, ASharedCopyIsNeverHalfMadeOrHalfRemoved) {
    const fs::path carried = carriedMedium(m_medium, m_root);
    const fs::path data = home() / ".local/share/qvsetup-uninstall";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const auto shim = [&](const std::string& setting) {
        return std::vector<std::string>{
            "LD_PRELOAD=" QV_FAULT_SHIM, "QV_FAULT_ROOT=" + fs::canonical(data).string(),
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0",
            setting};
    };
    // The moments of a run that touch the shared copy.
    const auto momentsOf = [&](const std::vector<std::string>& args) {
        const fs::path log = m_root / "moments.txt";
        fs::remove(log);
        const Ran ran = qvsetup(carried, args, shim("QV_FAULT_LOG=" + log.string()));
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        std::vector<int> moments;
        std::istringstream lines(readFile(log));
        for (std::string line; std::getline(lines, line);) {
            if (contains(line, "/runtime")) {
                moments.push_back(std::stoi(line));
            }
        }
        return moments;
    };
    const auto fresh = [&] {
        makePrefix();
        fs::create_directories(data);
    };
    const auto leftovers = [&] {
        std::string found;
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (contains(name, ".part-") || contains(name, ".gone-") || contains(name, ".link-")) {
                found += entry.path().string() + "\n";
            }
        }
        return found;
    };

    fresh();
    const std::vector<int> keeping = momentsOf({"--silent", "--menu"});
    ASSERT_GT(keeping.size(), 4U);
    for (const int at : keeping) {
        SCOPED_TRACE("install killed at moment " + std::to_string(at));
        fresh();
        const Ran killed = qvsetup(carried, {"--silent", "--menu"},
                                   shim("QV_FAULT_KILL_AT=" + std::to_string(at)));
        ASSERT_FALSE(killed.exited) << killed.out << killed.err;
        const Ran again = qvsetup(carried, {"--silent", "--menu"});
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        for (const auto& [name, bytes] : kCarried) {
            EXPECT_EQ(readFile(kept() / name), bytes) << name;
        }
        EXPECT_EQ(leftovers(), "");
    }

    fresh();
    install(carried);
    const std::vector<int> removing = momentsOf({"--silent", "--uninstall"});
    ASSERT_GT(removing.size(), 2U);
    for (const int at : removing) {
        SCOPED_TRACE("removal killed at moment " + std::to_string(at));
        fresh();
        install(carried);
        const Ran killed = qvsetup(carried, {"--silent", "--uninstall"},
                                   shim("QV_FAULT_KILL_AT=" + std::to_string(at)));
        ASSERT_FALSE(killed.exited) << killed.out << killed.err;
        const fs::path copies = data / "runtime";
        if (fs::exists(copies)) {
            for (const auto& entry : fs::directory_iterator(copies)) {
                const std::string name = entry.path().filename().string();
                if (name.size() == 40) {
                    for (const auto& [file, bytes] : kCarried) {
                        if (file.rfind("lib/", 0) == 0) {
                            EXPECT_EQ(readFile(entry.path() / file), bytes) << file;
                        }
                    }
                }
            }
        }
        const Ran again = qvsetup(carried, {"--silent", "--uninstall"});
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_FALSE(fs::exists(data)) << leftovers();
    }
}

// A second install into the folder that the first removal kept (the save, a
// changed settings file): its removal still says what stays.
TEST_F(Uninstall, ARemovalListsWhatStaysWhateverTheFolderHeldBefore) {
    install(m_medium);
    play();
    ASSERT_EQ(qvsetup(m_medium, {"--silent", "--uninstall"}).status, 0);
    install(m_medium);
    const Ran removed = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_TRUE(fs::exists(game() / "save/slots/save1.dat"));
    EXPECT_FALSE(contains(removed.err, "残したものはありません")) << removed.err;
    for (const char* kept : {"C:\\Program Files\\Ruritama\\system\\settings.txt",
                             "C:\\Program Files\\Ruritama\\save\\slots\\save1.dat",
                             "それらを残したフォルダ:\n  C:\\Program Files\\Ruritama\n"}) {
        EXPECT_TRUE(contains(removed.err, kept)) << kept << "\n" << removed.err;
    }
}

// The player deletes the game's menu entry: a re-install with the box
// ticked makes it again, and after it is deleted once more the removal
// still takes the menu file that the export made.
TEST_F(Uninstall, AMenuEntryThePlayerDeletedComesBackAndItsMenuFileGoes) {
    const fs::path entry = home() / ".local/share/applications/wine/Programs/瑠璃玉の迷宮.desktop";
    const fs::path menu =
        home() / ".config/menus/applications-merged/wine-Programs-瑠璃玉の迷宮.menu";
    install(m_medium);
    ASSERT_TRUE(fs::exists(entry));
    ASSERT_TRUE(fs::exists(menu));
    fs::remove(entry);
    install(m_medium);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(contains(readFile(entry), "X-Qvsetup-Shortcut=")) << readFile(entry);

    fs::remove(entry);
    const Ran removed = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(menuShortcut()));
}

// The player deletes the prefix, and the game with it. The uninstall entry
// still starts (its folder is the kept one), removes what lies outside the
// prefix, says that the prefix was gone, and makes no prefix.
TEST_F(Uninstall, APrefixThePlayerDeletedIsNotMadeAgainAndWhatLayOutsideItGoes) {
    // The prefix, and what its drive Z: link leads to.
    const auto withoutPrefix = [](std::map<std::string, std::string> entries) {
        std::erase_if(entries, [](const auto& entry) {
            return entry.first.rfind("prefix", 0) == 0 || entry.first.rfind("..", 0) == 0;
        });
        return entries;
    };
    const auto before = withoutPrefix(withoutSharedMenuFiles());
    install(m_medium);
    const fs::path keptFolder = kept();
    const std::string entry = readFile(
        home() / ".local/share/applications/wine/Programs/瑠璃玉の迷宮 のアンインストール.desktop");
    const auto value = [&](const std::string& key) {
        const std::size_t at = entry.find("\n" + key + "=");
        return at == std::string::npos
                   ? std::string()
                   : entry.substr(at + key.size() + 2,
                                  entry.find('\n', at + 1) - at - key.size() - 2);
    };
    EXPECT_EQ(value("Path"), keptFolder.string()) << entry;
    const std::string exec = value("Exec");
    ASSERT_EQ(exec.find('"'), std::string::npos) << "an Exec line this test splits by spaces";
    std::vector<std::string> command;
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
        command.push_back(word);
    }
    ASSERT_FALSE(command.empty()) << entry;
    ASSERT_TRUE(fs::exists(home() / ".local/share/icons/hicolor")) << "the icons to remove";

    fs::remove_all(prefix());
    // As the desktop starts the entry, without a question.
    if (command[0] == "env") {
        command[0] = "/usr/bin/env";
    }
    command.push_back("--silent");
    const Ran removed = run(command, environment(), value("Path"));
    ASSERT_TRUE(removed.exited) << "signal " << removed.status;
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_TRUE(contains(removed.err, "Wine のプレフィックス " + prefix().string() +
                                          " (そのドライブ C:) はすでにありません。"
                                          "インストール先 C:\\Program Files\\Ruritama "
                                          "はその中にあったため"))
        << removed.err;
    EXPECT_FALSE(fs::exists(prefix())) << "a prefix was made";
    EXPECT_FALSE(fs::exists(keptFolder));
    EXPECT_EQ(differences(before, withoutPrefix(withoutSharedMenuFiles())), "");

    // Run again (the manifest went too), it refuses and still makes nothing.
    const Ran again = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(again.status, 1) << again.out << again.err;
    EXPECT_FALSE(fs::exists(prefix())) << "a prefix was made";
}

// A prefix whose desktop and documents were links to the player's (as a new
// prefix gets them): the record and its folder outlived the prefix and go
// with the removal, the game's save beside them stays, and the shortcut file
// on the desktop stays and is named. A new install into a new prefix then
// is removed in full.
TEST_F(Uninstall, WhatThePrefixsDesktopAndDocumentsLedToOutlivesIt) {
    for (const char* folder : {"Desktop", "Documents"}) {
        fs::create_directories(home() / folder);
        fs::remove_all(m_users / folder);
        fs::create_directory_symlink(home() / folder, m_users / folder);
    }
    install(m_medium);
    const fs::path hostRecord = home() / "Documents/Ruritama/rpgsetup.ini";
    const fs::path hostShortcut = home() / "Desktop/瑠璃玉の迷宮.desktop";
    ASSERT_TRUE(fs::exists(hostRecord));
    ASSERT_TRUE(fs::exists(hostShortcut));
    const fs::path save = home() / "Documents/Ruritama/save01.dat";
    std::ofstream(save) << "a save";
    const auto windows = [](const fs::path& path) {
        std::string text = "Z:" + path.string();
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };

    fs::remove_all(prefix());
    const Ran removed = qvsetup(kept(), {"--silent", "--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_FALSE(fs::exists(hostRecord));
    EXPECT_EQ(readFile(save), "a save");
    EXPECT_TRUE(fs::exists(hostShortcut));
    for (const std::string& said :
         {"プレフィックスの外のデスクトップにあるため残したショートカット:\n  " +
              windows(hostShortcut),
          "それらを残したフォルダ:\n  " + windows(save.parent_path()) + "\\",
          "  " + windows(save)}) {
        EXPECT_TRUE(contains(removed.err, said)) << said << "\n" << removed.err;
    }
    EXPECT_FALSE(contains(removed.err, "残したものはありません")) << removed.err;
    EXPECT_FALSE(fs::exists(prefix())) << "a prefix was made";

    // The installer makes the new prefix, with the same links.
    fs::remove(save);
    install(m_medium);
    const Ran again = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_FALSE(fs::exists(home() / "Documents/Ruritama"));
    EXPECT_FALSE(fs::exists(prefix() / "drive_c/Program Files/Ruritama"));
}

// The Windows path of a host path, through drive Z: (the whole host).
std::string onDriveZ(const fs::path& host) {
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A game installed into a host folder (--dir with a host path, as the folder
// dialog gives it: a folder on drive Z:, or on a drive D: of the prefix that
// holds it) is removed as one on drive C: is, the player's save kept: with
// the prefix there, and on Z: also after the player deleted the prefix,
// which the folder outlived (Z: is the host's root without a prefix, as in
// every new one). A drive D: that only the deleted prefix mapped cannot be
// found again: that removal refuses, says why, and keeps everything.
TEST_F(Uninstall, AGameInAHostFolderIsRemovedWithOrWithoutThePrefix) {
    struct Row {
        const char* name;
        bool onDriveD;
        bool prefixGone;
    };
    const Row rows[] = {{"drive Z:, prefix there", false, false},
                        {"drive Z:, prefix gone", false, true},
                        {"drive D:, prefix there", true, false},
                        {"drive D:, gone with the prefix", true, true}};
    const auto withoutPrefix = [](std::map<std::string, std::string> entries) {
        std::erase_if(entries, [](const auto& entry) {
            return entry.first.rfind("prefix", 0) == 0 || entry.first.rfind("..", 0) == 0;
        });
        return entries;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makePrefix();
        fs::path folder = world() / "games/Ruritama";
        std::string windowsFolder = onDriveZ(folder);
        if (row.onDriveD) {
            fs::create_directories(world() / "d-drive");
            fs::create_directory_symlink(world() / "d-drive", prefix() / "dosdevices/d:");
            folder = world() / "d-drive/Ruritama";
            windowsFolder = "D:\\Ruritama";
        }
        // The player's own folder for games, which the install goes into.
        fs::create_directories(folder.parent_path());
        const auto before = withoutPrefix(withoutSharedMenuFiles());
        const Ran installed =
            qvsetup(m_medium, {"--silent", "--menu", "--desktop", "--dir", folder.string()});
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
        ASSERT_TRUE(fs::exists(folder / "ruritama"));
        const fs::path keptFolder = kept();
        ASSERT_TRUE(fs::exists(keptFolder / "qvsetup-manifest.txt"));
        fs::create_directories(folder / "save");
        std::ofstream(folder / "save/save1.dat") << "level 3";
        if (row.prefixGone) {
            fs::remove_all(prefix());
        }

        const Ran removed = qvsetup(m_medium, {"--silent", "--uninstall"});
        EXPECT_EQ(fs::exists(prefix()), !row.prefixGone) << "a prefix was made";
        EXPECT_EQ(readFile(folder / "save/save1.dat"), "level 3");
        if (row.onDriveD && row.prefixGone) {
            EXPECT_EQ(removed.status, 1) << removed.out << removed.err;
            EXPECT_TRUE(contains(removed.err, "のインストール先 " + windowsFolder +
                                                  "\\ のドライブ D: が、Wine のプレフィックスに"
                                                  "ありません"))
                << removed.err;
            EXPECT_FALSE(contains(removed.err, "書き換えられたおそれ")) << removed.err;
            EXPECT_TRUE(fs::exists(folder / "ruritama"));
            EXPECT_TRUE(fs::exists(keptFolder / "qvsetup-manifest.txt"));
            continue;
        }
        EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_TRUE(contains(removed.err, "  " + windowsFolder + "\\save\\save1.dat"))
            << removed.err;
        EXPECT_EQ(contains(removed.err, "はすでにありません。インストール先 " + windowsFolder +
                                            " はその外にあるため"),
                  row.prefixGone)
            << removed.err;
        EXPECT_FALSE(contains(removed.err, "はその中にあったため")) << removed.err;
        EXPECT_FALSE(fs::exists(keptFolder));
        // As before, but for the save and the folders that hold it.
        auto expected = before;
        const auto now = withoutPrefix(withoutSharedMenuFiles());
        for (const fs::path& kept : {folder, folder / "save", folder / "save/save1.dat"}) {
            const std::string name = fs::relative(kept, world()).string();
            ASSERT_TRUE(now.contains(name)) << name;
            expected[name] = now.at(name);
        }
        EXPECT_EQ(differences(expected, now), "");
    }
}

// A game installed by an earlier version of the installer, which kept the
// manifest and its copies beside the install record. Both the removal
// itself and a re-install, which moves them out of the documents, then
// leave the world as it was.
TEST_F(Uninstall, AnInstallThatKeptItsManifestBesideTheRecord) {
    for (const bool reinstall : {false, true}) {
        SCOPED_TRACE(reinstall ? "re-installed first" : "removed");
        makePrefix();
        const auto before = snapshot(world());
        install(m_medium);
        // The manifest and the copies as that version left them.
        std::string manifest = readFile(kept() / "qvsetup-manifest.txt");
        const std::size_t at = manifest.find("\\qvsetup-uninstall\\Ruritama-");
        ASSERT_NE(at, std::string::npos) << manifest;
        const std::size_t start = manifest.rfind('\t', at) + 1;
        const std::string keptWindows =
            manifest.substr(start, manifest.find('\\', at + 20) - start);
        const std::string recordWindows =
            "C:\\users\\" + m_users.filename().string() + "\\Documents\\Ruritama";
        for (std::size_t from = 0;
             (from = manifest.find(keptWindows, from)) != std::string::npos;) {
            manifest.replace(from, keptWindows.size(), recordWindows);
        }
        for (const char* name : {"qvsetup", "qvsetup.ini"}) {
            ASSERT_EQ(run({"/bin/cp", "-a", (kept() / name).string(), recordFolder().string()}, {})
                          .status,
                      0);
        }
        std::ofstream(recordFolder() / "qvsetup-manifest.txt", std::ios::binary) << manifest;
        fs::remove_all(kept().parent_path());

        if (reinstall) {
            install(m_medium);
            EXPECT_FALSE(fs::exists(recordFolder() / "qvsetup-manifest.txt"));
            EXPECT_TRUE(fs::exists(kept() / "qvsetup-manifest.txt"));
        }
        const Ran removed = qvsetup(m_medium, {"--silent", "--uninstall"});
        EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_TRUE(contains(removed.err, "残したものはありません")) << removed.err;
        EXPECT_EQ(differences(before, withoutSharedMenuFiles()), "");
    }
}

TEST_F(Uninstall, RemovesWhatAPatchAddedToo) {
    const auto before = snapshot(world());
    install(m_medium);
    const fs::path patch = patchMedium("1.10");
    std::ofstream(patch / "Ruritama/data/patch.dat") << "new in 1.10";
    fs::permissions(patch / "Ruritama/data/tiles.dat", fs::perms::owner_write,
                    fs::perm_options::add);
    std::ofstream(patch / "Ruritama/data/tiles.dat", std::ios::trunc) << "tiles of 1.10";
    const Ran patched = qvsetup(patch, {"--silent"});
    ASSERT_EQ(patched.status, 0) << patched.out << patched.err;
    ASSERT_TRUE(fs::exists(game() / "data/patch.dat"));

    const Ran removed = qvsetup(patch, {"--silent", "--uninstall"});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_TRUE(contains(removed.err, "残したものはありません")) << removed.err;
    EXPECT_EQ(differences(before, withoutSharedMenuFiles()), "");
}

TEST_F(Uninstall, DecliningChangesNothing) {
    install(m_medium);
    play();
    const auto installed = snapshot(world());
    // The text wizard's question with no answer on its input: No.
    const Ran declined = qvsetup(m_medium, {"--text", "--uninstall"});
    EXPECT_EQ(declined.status, 2) << declined.out << declined.err;
    EXPECT_TRUE(contains(declined.out, "アンインストールしますか")) << declined.out;
    EXPECT_EQ(differences(installed, snapshot(world())), "");
}

TEST_F(Uninstall, RefusesWithoutAManifest) {
    install(m_medium);
    fs::remove(kept() / "qvsetup-manifest.txt");
    const auto installed = snapshot(world());
    const Ran refused = qvsetup(m_medium, {"--silent", "--uninstall"});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "何も削除しません")) << refused.err;
    EXPECT_EQ(differences(installed, snapshot(world())), "");
}

// A removal killed at one moment after another, then run again, ends where
// a removal that was let be ends.
TEST_F(Uninstall, ARerunAfterAKillEndsTheSame) {
    install(m_medium);
    play();
    // Copies that keep the files' times, which the removal goes by.
    const fs::path pristine = m_root / "pristine";
    ASSERT_EQ(run({"/bin/cp", "-a", world().string(), pristine.string()}, {}).status, 0);
    const auto restore = [&] {
        fs::remove_all(world());
        ASSERT_EQ(run({"/bin/cp", "-a", pristine.string(), world().string()}, {}).status, 0);
    };

    // Only the prefix counts: the desktop's own tools, started by the
    // removal, work in the home and would count moments of their own.
    const fs::path moments = m_root / "moments.txt";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> shim = {
        "LD_PRELOAD=" QV_FAULT_SHIM, "QV_FAULT_ROOT=" + fs::canonical(prefix()).string(),
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0"};
    std::vector<std::string> logged = shim;
    logged.push_back("QV_FAULT_LOG=" + moments.string());
    ASSERT_EQ(qvsetup(m_medium, {"--silent", "--uninstall"}, logged).status, 0);
    const auto expected = withoutSharedMenuFiles();
    int count = 0;
    std::istringstream lines(readFile(moments));
    for (std::string line; std::getline(lines, line);) {
        ++count;
    }
    ASSERT_GT(count, 10) << readFile(moments);

    for (const int at : {1, 2, count / 3, count / 2, count - 2, count - 1, count}) {
        SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(count));
        restore();
        std::vector<std::string> killed = shim;
        killed.push_back("QV_FAULT_KILL_AT=" + std::to_string(at));
        const Ran first = qvsetup(m_medium, {"--silent", "--uninstall"}, killed);
        ASSERT_FALSE(first.exited) << first.out << first.err;
        const Ran rerun = qvsetup(m_medium, {"--silent", "--uninstall"});
        EXPECT_TRUE(rerun.exited);
        EXPECT_EQ(differences(expected, withoutSharedMenuFiles()), "") << rerun.err;
    }
}

}  // namespace

namespace {

// A file line that matches the file as it is now.
std::string fileLine(const fs::path& host, const std::string& windowsPath) {
    struct stat st {};
    ::stat(host.c_str(), &st);
    return "file\t" + std::to_string(st.st_size) + "\t" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                          st.st_mtim.tv_nsec) +
           "\t" + windowsPath + "\n";
}

// An edited manifest cannot make the removal delete outside the install: an
// install folder that is a drive's root, the host's root, the player's home
// or one that holds it (links followed), or that a link leads off its drive,
// or a file outside the install folders and the record folder, refuses the
// whole manifest before anything is deleted.
TEST_F(Uninstall, AManifestNamingAnythingOutsideTheInstallIsRefusedWhole) {
    install(m_medium);
    // The player's file that each edited manifest aims at, with links that
    // lead to it, and a drive D: whose folder "off" a link leads off it.
    const fs::path victim = home() / "victim" / "bashrc";
    fs::create_directories(victim.parent_path());
    std::ofstream(victim) << "export PS1=victim\n";
    fs::create_directory_symlink(home(), world() / "to-home");
    fs::create_directory_symlink("/", world() / "to-root");
    fs::create_directories(world() / "d-drive");
    fs::create_directory_symlink(victim.parent_path(), world() / "d-drive/off");
    fs::create_directory_symlink(world() / "d-drive", prefix() / "dosdevices/d:");
    const fs::path manifest = kept() / "qvsetup-manifest.txt";
    std::stringstream original;
    original << std::ifstream(manifest).rdbuf();
    // An install folder, and the victim's file line through it.
    const auto aimedAt = [&](const std::string& folder, const std::string& file) {
        return "install\t" + folder + "\n" + fileLine(victim, file);
    };
    const std::string victimOnZ = onDriveZ(victim);
    struct Row {
        const char* name;
        std::string added;
    };
    const Row rows[] = {
        {"the root of drive C:", std::string("install\tC:\\\n")},
        {"the host's root, drive Z:'s", aimedAt("Z:\\", victimOnZ)},
        {"a link to the host's root",
         aimedAt(onDriveZ(world() / "to-root") + "\\",
                 onDriveZ(world() / "to-root" / victim.relative_path()))},
        {"the player's home", aimedAt(onDriveZ(home()) + "\\", victimOnZ)},
        {"a folder that holds the home", aimedAt(onDriveZ(world()) + "\\", victimOnZ)},
        {"a link to the home", aimedAt(onDriveZ(world() / "to-home") + "\\",
                                       onDriveZ(world() / "to-home/victim/bashrc"))},
        {"the root of drive D:", aimedAt("D:\\", "D:\\off\\bashrc")},
        {"a folder a link leads off drive D:", aimedAt("D:\\off\\", "D:\\off\\bashrc")},
        {"a file outside every install folder", fileLine(victim, victimOnZ)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(manifest, std::ios::trunc) << original.str() << row.added;
        const auto before = snapshot(world());
        const Ran refused = qvsetup(m_medium, {"--silent", "--uninstall"});
        EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
        EXPECT_TRUE(contains(refused.err, "書き換えられたおそれがあるため")) << refused.err;
        EXPECT_EQ(differences(before, snapshot(world())), "");
    }
}

}  // namespace
