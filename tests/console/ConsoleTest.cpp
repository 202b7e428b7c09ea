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

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Ran {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    std::string out;
    std::string err;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// An install manifest without the modification times of its files: those of
// the music copies are the moments they were made, which two runs differ in.
std::string withoutTimes(const std::string& manifest) {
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
std::map<std::string, std::string> snapshot(const fs::path& root) {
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

std::string differences(const std::map<std::string, std::string>& expected,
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
// runs with nothing in its environment but HOME and WINEPREFIX: no display.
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

    fs::path prefix() const { return m_root / "world/prefix"; }
    fs::path home() const { return m_root / "world/home"; }
    fs::path game() const { return prefix() / "drive_c/Program Files/Ruritama"; }
    fs::path record() const { return m_users / "Documents/Ruritama/rpgsetup.ini"; }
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
        std::vector<std::string> env = {"HOME=" + home().string(),
                                        "WINEPREFIX=" + prefix().string()};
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

    // Runs a program with the environment and no input; waits for its end.
    Ran run(std::vector<std::string> argv, std::vector<std::string> env) const {
        const fs::path out = m_root / "out.txt";
        const fs::path err = m_root / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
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

TEST_F(ConsoleInstall, AnswersItsOptionsWithoutADisplay) {
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {{"--help"}, 0, "--silent", ""},
        {{"--version"}, 0, "qvsetup 1.", ""},
        {{"--frobnicate"}, 2, "", "usage: qvsetup"},
        {{"--silent", "--text"}, 2, "", "usage: qvsetup"},
        {{"--dir", "C:\\Games"}, 2, "", "--dir needs --silent or --text"},
        {{"--silent", "stray"}, 2, "", "usage: qvsetup"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const Ran result = qvsetup(m_medium, row.args);
        EXPECT_TRUE(result.exited) << "signal " << result.status;
        EXPECT_EQ(result.status, row.status) << result.out << result.err;
        EXPECT_TRUE(contains(result.out, row.out)) << result.out;
        EXPECT_TRUE(contains(result.err, row.err)) << result.err;
    }
    EXPECT_TRUE(contains(qvsetup(m_medium, {"--help"}).out, "3  with --silent or --text: refused"));
    EXPECT_FALSE(fs::exists(game()));
}

// Without a display and without a terminal there is nobody to show the
// wizard to: the program says what is missing and how to go on.
TEST_F(ConsoleInstall, WithoutDisplayOrTerminalSaysHowToGoOn) {
    const Ran result = qvsetup(m_medium, {});
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "DISPLAY")) << result.err;
    EXPECT_TRUE(contains(result.err, "--text")) << result.err;
    EXPECT_TRUE(contains(result.err, "--silent")) << result.err;
    EXPECT_FALSE(fs::exists(game()));
}

// The unattended install leaves exactly what the window's walk-through
// leaves, with the two shortcut boxes ticked as the walk ticks them.
TEST_F(ConsoleInstall, SilentInstallsWhatTheWindowInstalls) {
    const Ran walk = run({QV_WALKTHROUGH, m_medium.string(), (m_root / "pictures").string()},
                         environment({"QT_QPA_PLATFORM=offscreen",
                                      "QV_DEMO_SNAPSHOT=" + (m_root / "game.png").string()}));
    ASSERT_EQ(walk.status, 0) << walk.out << walk.err;
    const auto byWindow = snapshot(m_root / "world");

    makePrefix();
    const fs::path log = m_root / "install.log";
    const Ran silent =
        qvsetup(m_medium, {"--silent", "--desktop", "--menu", "--log", log.string()});
    ASSERT_TRUE(silent.exited) << "signal " << silent.status;
    ASSERT_EQ(silent.status, 0) << silent.out << silent.err;
    EXPECT_EQ(differences(byWindow, snapshot(m_root / "world")), "");

    // Progress: one line per label change, the bar as a percentage.
    EXPECT_TRUE(contains(silent.out, "[  0%] コピー中 1/14 (0%)\n")) << silent.out;
    EXPECT_TRUE(contains(silent.out, "[ 74%]  4/4 (75%) 縮小版を保存中…\n")) << silent.out;
    EXPECT_TRUE(contains(silent.out, "[x] デスクトップにアイコンを作る")) << silent.out;
    EXPECT_EQ(readFile(log), silent.out);
}

// A host folder given to --dir maps through the prefix's drives; without
// the shortcut options the boxes stay as the finish screen leaves them.
TEST_F(ConsoleInstall, SilentInstallsIntoAHostFolder) {
    const fs::path target = m_root / "Games/瑠璃玉";
    const Ran result = qvsetup(m_medium, {"--silent", "--dir", target.string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::is_regular_file(target / "ruritama"));
    EXPECT_TRUE(fs::is_regular_file(target / "music/Midi-Title.wav"));
    EXPECT_FALSE(fs::exists(game()));
    EXPECT_TRUE(contains(readFile(record()), "path=Z:\\")) << readFile(record());
    EXPECT_FALSE(fs::exists(desktopShortcut()));
    EXPECT_FALSE(fs::exists(menuShortcut()));
}

// A folder that the install step refuses ends the run with its message:
// nobody is there to pick another.
TEST_F(ConsoleInstall, SilentEndsOnARefusedFolder) {
    const Ran result = qvsetup(m_medium, {"--silent", "--dir", "Q:\\Games\\Ruritama"});
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.err, "[瑠璃玉の迷宮 ver.1.00]")) << result.err;
    EXPECT_TRUE(contains(result.err, "Q:\\Games\\Ruritama\\ was refused")) << result.err;
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_FALSE(fs::exists(game()));
}

// A patch over the installed game, unattended, and the same patch again,
// which the version rules refuse: status 3, the refusal screen's leaving
// actions applied, the recorded version kept.
TEST_F(ConsoleInstall, SilentPatchesAndReportsARefusal) {
    ASSERT_EQ(qvsetup(m_medium, {"--silent", "--desktop"}).status, 0);
    const fs::path patch = patchMedium("1.10");

    const Ran patched = qvsetup(patch, {"--silent"});
    ASSERT_EQ(patched.status, 0) << patched.out << patched.err;
    EXPECT_FALSE(contains(patched.out, "== インストール先 ==")) << "the installation is found";
    EXPECT_TRUE(contains(readFile(record()), "version=1.10"));
    EXPECT_TRUE(fs::exists(desktopShortcut())) << "an existing shortcut stays ticked";

    const Ran refused = qvsetup(patch, {"--silent", "--no-desktop", "--menu"});
    EXPECT_TRUE(refused.exited);
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.out, "1.10→1.10")) << refused.out;
    EXPECT_TRUE(contains(readFile(record()), "version=1.10"));
    EXPECT_FALSE(fs::exists(desktopShortcut()));
    EXPECT_TRUE(fs::exists(menuShortcut()));
}

// SIGTERM in the middle of a file's copy: that file is finished, the run
// stops before the next one with status 2, and every file that is there is
// whole.
TEST_F(ConsoleInstall, SigtermMidCopyCancelsAtTheNextFile) {
    const fs::path root = fs::canonical(prefix() / "drive_c");
    const fs::path moments = m_root / "moments.txt";
    // The shim comes before a sanitizer's runtime in a sanitized build.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> shim = {
        "LD_PRELOAD=" QV_FAULT_SHIM, "QV_FAULT_ROOT=" + root.string(),
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0"};
    std::vector<std::string> logged = shim;
    logged.push_back("QV_FAULT_LOG=" + moments.string());
    ASSERT_EQ(qvsetup(m_medium, {"--silent"}, logged).status, 0);

    // The moment just before the sixth file of the tree is renamed into
    // place: it is being copied then.
    long long signalAt = -1;
    int renames = 0;
    std::istringstream lines(readFile(moments));
    for (std::string line; std::getline(lines, line);) {
        if (contains(line, " rename ") && contains(line, "Program Files/Ruritama/") &&
            ++renames == 6) {
            signalAt = std::stoll(line) - 1;
            break;
        }
    }
    ASSERT_GT(signalAt, 0) << readFile(moments);

    makePrefix();
    std::vector<std::string> signalled = shim;
    signalled.push_back("QV_FAULT_SIGNAL_AT=" + std::to_string(signalAt));
    const Ran result = qvsetup(m_medium, {"--silent"}, signalled);
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "コピー中 6/14")) << result.out;
    EXPECT_FALSE(contains(result.out, "コピー中 7/14")) << result.out;

    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(game())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(entry.path(), game());
        const fs::path source =
            relative == "manual.html" ? m_medium / relative : m_medium / "Ruritama" / relative;
        ASSERT_TRUE(fs::exists(source)) << "a stray file " << relative;
        EXPECT_EQ(readFile(entry.path()), readFile(source)) << relative;
    }
    EXPECT_EQ(files, 6);
    EXPECT_FALSE(fs::exists(game() / "music/Wav-Title.wav"));
    EXPECT_FALSE(contains(readFile(record()), "version=")) << readFile(record());
}

// The text wizard in a pseudo-terminal, started without options: the
// program says that it has no display and asks its way through one install.
class Terminal {
public:
    Terminal(const std::string& program, std::vector<std::string> env) {
        std::vector<std::string> argv = {program};
        std::vector<char*> args = pointers(argv);
        std::vector<char*> envp = pointers(env);
        m_pid = forkpty(&m_fd, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) close(m_fd);
    }

    // Waits until the output since the last answer shows text.
    bool expect(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!contains(m_output.substr(m_mark), text)) {
            if (std::chrono::steady_clock::now() > deadline || !readSome()) {
                return false;
            }
        }
        m_mark = m_output.find(text, m_mark) + text.size();
        return true;
    }
    void answer(const std::string& line) {
        const std::string typed = line + "\r";
        (void)!write(m_fd, typed.data(), typed.size());
    }
    int status() {
        while (readSome()) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& output() const { return m_output; }

private:
    bool readSome() {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        m_output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_ended = false;
    std::string m_output;
    std::size_t m_mark = 0;
};

TEST_F(ConsoleInstall, TextWizardInATerminal) {
    Terminal terminal((m_medium / "qvsetup").string(), environment());
    ASSERT_TRUE(terminal.expect("running the wizard in this terminal")) << terminal.output();
    ASSERT_TRUE(terminal.expect("== ようこそ ==")) << terminal.output();
    ASSERT_TRUE(terminal.expect("n = 次へ(N) >, c = キャンセル [n] ")) << terminal.output();
    terminal.answer("c");  // the Cancel question, answered No
    ASSERT_TRUE(terminal.expect("[y/N]")) << terminal.output();
    terminal.answer("");
    ASSERT_TRUE(terminal.expect("n = 次へ(N) >")) << terminal.output();
    terminal.answer("n");
    ASSERT_TRUE(terminal.expect("== インストール先 ==")) << terminal.output();
    ASSERT_TRUE(terminal.expect("> [C:\\Program Files\\Ruritama\\] ")) << terminal.output();
    terminal.answer("");
    ASSERT_TRUE(terminal.expect("[n] ")) << terminal.output();
    terminal.answer("");
    ASSERT_TRUE(terminal.expect("== セットアップ完了 ==")) << terminal.output();
    ASSERT_TRUE(terminal.expect("デスクトップにアイコンを作る [y/N] ")) << terminal.output();
    terminal.answer("y");
    ASSERT_TRUE(terminal.expect("スタートメニューに登録する [y/N] ")) << terminal.output();
    terminal.answer("n");
    ASSERT_TRUE(terminal.expect("g = ゲーム開始")) << terminal.output();
    terminal.answer("");
    EXPECT_EQ(terminal.status(), 0) << terminal.output();

    EXPECT_TRUE(contains(terminal.output(), "\r[ 92%] コピー中 14/14 (92%)")) << "in place";
    EXPECT_TRUE(fs::is_regular_file(game() / "music/Midi-Field.wav"));
    EXPECT_TRUE(fs::exists(desktopShortcut()));
    EXPECT_FALSE(fs::exists(menuShortcut()));
    EXPECT_TRUE(contains(readFile(record()), "version=1.00"));
}

}  // namespace
