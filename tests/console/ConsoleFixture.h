// SPDX-License-Identifier: MIT
#pragma once

// The installer run as a program, without a display: a copy of the demo
// medium with the installer and the library beside it, a prefix of its own,
// and what the tests compare.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace fs = std::filesystem;

namespace consoletest {

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Ran {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    std::string out;
    std::string err;
};

inline std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// An install manifest without the modification times of its files: those of
// the music copies are the moments they were made, which two runs differ in.
inline std::string withoutTimes(const std::string& manifest) {
    std::istringstream lines(manifest);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("file\t", 0) == 0) {
            const std::size_t size = line.find('\t', 5);
            const std::size_t time = line.find('\t', size + 1);
            line.replace(size + 1, time - size - 1, "*");
        }
        result += line + '\n';
    }
    return result;
}

// What a host folder holds, for comparing two installs: for every entry its
// kind, permission bits and, for files, the contents (an install manifest's
// without its times); for links the target.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) {
        return entries;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0) {
            continue;
        }
        const std::string name = fs::relative(it->path(), root).string();
        std::ostringstream entry;
        entry << std::oct << (st.st_mode & 07777) << ' ';
        if (S_ISLNK(st.st_mode)) {
            entry << "link " << fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            entry << "folder";
        } else {
            std::string bytes = readFile(it->path());
            if (it->path().filename() == "qvsetup-manifest.txt") {
                bytes = withoutTimes(bytes);
            }
            entry << "file " << bytes.size() << ' ' << std::hex << std::hash<std::string>()(bytes);
        }
        entries[name] = entry.str();
    }
    return entries;
}

inline std::string differences(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual) {
    std::string lines;
    for (const auto& [name, entry] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            lines += "missing " + name + " (" + entry + ")\n";
        } else if (found->second != entry) {
            lines += "differs " + name + ": " + found->second + ", expected " + entry + "\n";
        }
    }
    for (const auto& [name, entry] : actual) {
        if (!expected.count(name)) {
            lines += "extra   " + name + " (" + entry + ")\n";
        }
    }
    return lines;
}

// The demo medium with the installer and the library beside it, as shipped,
// and a prefix with its own desktop, documents and Start menu. The installer
// runs with nothing in its environment but HOME, WINEPREFIX and LANG: no
// display.
class ConsoleInstall : public testing::Test {
protected:
    void SetUp() override {
        m_medium = m_root / "medium";
        fs::copy(QV_DEMO_STAGE, m_medium, fs::copy_options::recursive);
        fs::copy_file(QV_QVOGG_LIBRARY, m_medium / "libqvogg.so");
        fs::copy_file(QV_QVSETUP, m_medium / "qvsetup");
        const passwd* user = getpwuid(geteuid());
        m_users = prefix() / "drive_c/users" / (user ? user->pw_name : "user");
        makePrefix();
    }

    // The locale the installer runs in; English unless a test says otherwise.
    std::string m_language = "LANG=en_US.UTF-8";

    fs::path prefix() const { return m_root / "world/prefix"; }
    fs::path home() const { return m_root / "world/home"; }
    fs::path game() const { return prefix() / "drive_c/Program Files/Ruritama"; }
    fs::path record() const { return m_users / "Documents/Ruritama/rpgsetup.ini"; }
    // What the removal needs, kept outside the documents: the one folder of
    // the game below the data folder's qvsetup-uninstall ("" when none).
    fs::path kept() const {
        const fs::path all = home() / ".local/share/qvsetup-uninstall";
        if (fs::is_directory(all)) {
            for (const auto& entry : fs::directory_iterator(all)) {
                if (entry.path().filename().string().rfind("Ruritama-", 0) == 0) {
                    return entry.path();
                }
            }
        }
        return fs::path();
    }
    fs::path desktopShortcut() const { return m_users / "Desktop/瑠璃玉の迷宮.desktop"; }
    fs::path menuShortcut() const {
        return m_users /
               "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/瑠璃玉の迷宮.desktop";
    }

    void makePrefix() {
        std::error_code ignored;
        fs::remove_all(m_root / "world", ignored);
        fs::create_directories(home());
        for (const fs::path& folder :
             {prefix() / "dosdevices", prefix() / "drive_c/Program Files", m_users / "Desktop",
              m_users / "Documents", menuShortcut().parent_path()}) {
            fs::create_directories(folder);
        }
        fs::create_directory_symlink("../drive_c", prefix() / "dosdevices/c:");
        fs::create_directory_symlink("/", prefix() / "dosdevices/z:");
    }

    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        // An English desktop in UTF-8: the installer's own texts in English,
        // the setup description's as it writes them.
        std::vector<std::string> env = {"HOME=" + home().string(),
                                        "WINEPREFIX=" + prefix().string(), m_language};
        // A sanitized build's settings are no part of a display: they pass.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                env.push_back(std::string(name) + "=" + value);
            }
        }
        for (const std::string& setting : extra) {
            const std::string name = setting.substr(0, setting.find('='));
            std::erase_if(env, [&](const std::string& s) { return s.rfind(name + "=", 0) == 0; });
            env.push_back(setting);
        }
        return env;
    }

    // Runs a program with the environment and no input, in folder when one
    // is given; waits for its end.
    Ran run(std::vector<std::string> argv, std::vector<std::string> env,
            const fs::path& folder = {}) const {
        const fs::path out = m_root / "out.txt";
        const fs::path err = m_root / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        std::vector<char*> args = pointers(argv);
        std::vector<char*> envp = pointers(env);
        pid_t pid = -1;
        Ran result;
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            result.err = "cannot start " + argv[0];
            return result;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exited = WIFEXITED(status);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
        result.out = readFile(out);
        result.err = readFile(err);
        return result;
    }

    Ran qvsetup(const fs::path& medium, std::vector<std::string> args,
                const std::vector<std::string>& extraEnv = {}) const {
        args.insert(args.begin(), (medium / "qvsetup").string());
        return run(args, environment(extraEnv));
    }

    // A copy of the demo medium as a patch to version, over version 1.00.
    fs::path patchMedium(const std::string& version) const {
        const fs::path patch = m_root / ("patch-" + version);
        fs::copy(m_medium, patch, fs::copy_options::recursive);
        std::string ini = readFile(patch / "qvsetup.ini");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"mode=new", "mode=patch"},
              {"version=1.00", "version=" + version}}) {
            const std::size_t at = ini.find("\n" + from + "\r\n");
            EXPECT_NE(at, std::string::npos) << from;
            ini.replace(at + 1, from.size(), to);
        }
        fs::permissions(patch / "qvsetup.ini", fs::perms::owner_write, fs::perm_options::add);
        std::ofstream(patch / "qvsetup.ini", std::ios::binary | std::ios::trunc) << ini;
        return patch;
    }

    qvtest::TempFolder m_folder{"console"};
    fs::path m_root = m_folder.path();
    fs::path m_medium, m_users;
};

}  // namespace consoletest
