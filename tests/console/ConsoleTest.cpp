// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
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

#include "ConsoleFixture.h"

namespace fs = std::filesystem;

namespace {

using namespace consoletest;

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
        {{"--silent", "--medium="}, 2, "", "--medium needs a folder"},
        // The command line's own texts follow --language too.
        {{"--language", "ja", "--help"}, 0, "使い方: qvsetup", ""},
        {{"--language=ja", "--help"}, 0, "--language LANG   インストーラ自身の言葉", ""},
        {{"--language", "ja", "--frobnicate"}, 2, "", "qvsetup: 不明なオプションです: frobnicate"},
        {{"--language", "fr"}, 2, "", "--language takes ja or en, not fr"},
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
    // A Japanese locale, and C in UTF-8 (an unknown desktop), get Japanese;
    // plain C, which cannot show it, English.
    for (const char* lang : {"ja_JP.UTF-8", "C.UTF-8"}) {
        EXPECT_TRUE(contains(qvsetup(m_medium, {"--help"}, {std::string("LANG=") + lang}).out,
                             "使い方: qvsetup"))
            << lang;
    }
    EXPECT_TRUE(contains(qvsetup(m_medium, {"--help"}, {"LANG=C"}).out, "usage: qvsetup"));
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

// A medium whose Qt opens its window through X only, on a Wayland desktop
// without XWayland: the program says so instead of failing in Qt.
TEST_F(ConsoleInstall, OnWaylandWithoutXSaysThatTheWindowNeedsX) {
    fs::create_directories(m_medium / "lib/plugins/platforms");
    std::ofstream(m_medium / "lib/plugins/platforms/libqxcb.so") << "the X platform plugin";
    const Ran result = qvsetup(m_medium, {}, {"WAYLAND_DISPLAY=wayland-0"});
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "XWayland")) << result.err;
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
    // Each stage that went through its last item ends at 100 %.
    EXPECT_TRUE(contains(silent.out, "[ 92%] コピー中 14/14 (92%)\n[100%] コピー中 14/14 (100%)\n"))
        << silent.out;
    EXPECT_TRUE(contains(silent.out, "[ 74%]  4/4 (75%) 縮小版を保存中…\n[100%]  4/4 (100%)\n"))
        << silent.out;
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

// An installer that is not on the medium (one installed under /usr/bin, say)
// installs the medium that --medium names, and says where it looked when
// there is none.
TEST_F(ConsoleInstall, SilentInstallsTheMediumNamedOnTheCommandLine) {
    const fs::path bin = m_root / "bin";
    fs::create_directory(bin);
    fs::copy_file(QV_QVSETUP, bin / "qvsetup");
    fs::copy_file(QV_QVOGG_LIBRARY, bin / "libqvogg.so");

    const Ran without = qvsetup(bin, {"--silent"});
    EXPECT_EQ(without.status, 1) << without.out << without.err;
    EXPECT_TRUE(contains(without.err, "qvsetup.ini")) << without.err;
    EXPECT_FALSE(fs::exists(game()));

    // The program kept for the removal is the one that runs, never one of
    // the medium (which here has none).
    fs::remove(m_medium / "qvsetup");
    const Ran result = qvsetup(bin, {"--silent", "--menu", "--medium", m_medium.string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::is_regular_file(game() / "ruritama"));
    EXPECT_TRUE(fs::is_regular_file(game() / "music/Midi-Title.wav"));
    EXPECT_TRUE(contains(readFile(record()), "version=1.00")) << readFile(record());
    const fs::path kept = ConsoleInstall::kept() / "qvsetup";
    EXPECT_TRUE(readFile(kept) == readFile(bin / "qvsetup"));
    const fs::path entry =
        home() / ".local/share/applications/wine/Programs/瑠璃玉の迷宮 のアンインストール.desktop";
    EXPECT_TRUE(contains(readFile(entry), kept.string() + " --uninstall\n")) << readFile(entry);
}

// A folder that the install step refuses ends the run with its message:
// nobody is there to pick another.
TEST_F(ConsoleInstall, SilentEndsOnARefusedFolder) {
    const Ran result = qvsetup(m_medium, {"--silent", "--dir", "Q:\\Games\\Ruritama"});
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.err, "[瑠璃玉の迷宮 ver.1.00]")) << result.err;
    EXPECT_TRUE(contains(result.err, "Q:\\Games\\Ruritama\\ was refused")) << result.err;
    // The free space printed is the given folder's: its drive is not there.
    EXPECT_TRUE(contains(result.out, "ドライブの空き容量：0MB\n> Q:\\Games\\Ruritama\n"))
        << result.out;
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
    // The shim comes before a sanitizer's runtime in a sanitized build. One
    // copy worker copies in the walk's order, so that both runs meet the
    // same moments.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> shim = {
        "LD_PRELOAD=" QV_FAULT_SHIM, "QV_FAULT_ROOT=" + root.string(), "QVSETUP_COPY_WORKERS=1",
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0"};
    std::vector<std::string> logged = shim;
    logged.push_back("QV_FAULT_LOG=" + moments.string());
    ASSERT_EQ(qvsetup(m_medium, {"--silent"}, logged).status, 0);

    // The moment just before the sixth file of the tree is given its name
    // (linked or renamed into place): it is being copied then.
    long long signalAt = -1;
    int renames = 0;
    std::istringstream lines(readFile(moments));
    for (std::string line; std::getline(lines, line);) {
        const bool named = contains(line, " rename ") || contains(line, " link ");
        if (named && contains(line, "Program Files/Ruritama/") && ++renames == 6) {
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
    Terminal(const std::string& program, std::vector<std::string> env,
             std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), options.begin(), options.end());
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

// Text as a terminal of the character set shows it: converted by iconv,
// every character the set cannot hold as '?'.
std::string shownIn(const std::string& charset, const std::string& utf8) {
    if (charset == "UTF-8") {
        return utf8;
    }
    iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        std::string one = utf8.substr(i, length);
        char converted[8];
        char* in = one.data();
        std::size_t inLeft = one.size();
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            out += '?';
        } else {
            out.append(converted, sizeof converted - outLeft);
        }
        i += length;
    }
    iconv_close(cd);
    return out;
}

// The same install through a pseudo-terminal in each kind of locale: the
// installer's own texts in the locale's language (English where the
// character set holds no Japanese), everything in the terminal's character
// set, the description's texts with '?' for what it cannot show. None of
// these locales needs to be installed on the machine.
TEST_F(ConsoleInstall, TextWizardInATerminal) {
    struct Row {
        std::string lang;
        std::string charset;
        std::string notice;
        std::string game;
    };
    const Row rows[] = {
        {"ja_JP.UTF-8", "UTF-8", "ウィザードをこの端末で進めます", "g = ゲーム開始"},
        {"ja_JP.eucJP", "EUC-JP", "ウィザードをこの端末で進めます", "g = ゲーム開始"},
        {"ja_JP.SJIS", "SHIFT_JIS", "ウィザードをこの端末で進めます", "g = ゲーム開始"},
        {"en_US.UTF-8", "UTF-8", "running the wizard in this terminal", "g = Start Game"},
        {"C", "ANSI_X3.4-1968", "running the wizard in this terminal", "g = Start Game"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lang);
        makePrefix();
        const auto shown = [&](const std::string& text) { return shownIn(row.charset, text); };
        Terminal terminal((m_medium / "qvsetup").string(), environment({"LANG=" + row.lang}));
        ASSERT_TRUE(terminal.expect(shown(row.notice))) << terminal.output();
        ASSERT_TRUE(terminal.expect(shown("== ようこそ =="))) << terminal.output();
        ASSERT_TRUE(terminal.expect(shown("n = 次へ(N) >, c = キャンセル [n] ")))
            << terminal.output();
        terminal.answer("c");  // the Cancel question, answered No
        ASSERT_TRUE(terminal.expect("[y/N]")) << terminal.output();
        terminal.answer("");
        ASSERT_TRUE(terminal.expect(shown("n = 次へ(N) >"))) << terminal.output();
        terminal.answer("n");
        ASSERT_TRUE(terminal.expect(shown("== インストール先 =="))) << terminal.output();
        ASSERT_TRUE(terminal.expect("> [C:\\Program Files\\Ruritama\\] ")) << terminal.output();
        terminal.answer("");
        ASSERT_TRUE(terminal.expect("[n] ")) << terminal.output();
        terminal.answer("");
        ASSERT_TRUE(terminal.expect(shown("== セットアップ完了 =="))) << terminal.output();
        ASSERT_TRUE(terminal.expect(shown("デスクトップにアイコンを作る [y/N] ")))
            << terminal.output();
        terminal.answer("y");
        ASSERT_TRUE(terminal.expect(shown("スタートメニューに登録する [y/N] ")))
            << terminal.output();
        terminal.answer("n");
        ASSERT_TRUE(terminal.expect(shown(row.game))) << terminal.output();
        terminal.answer("");
        EXPECT_EQ(terminal.status(), 0) << terminal.output();

        EXPECT_TRUE(contains(terminal.output(), shown("\r[ 92%] コピー中 14/14 (92%)")))
            << "in place";
        if (row.charset != "UTF-8") {
            // Nothing reaches the terminal as UTF-8 bytes it would garble.
            EXPECT_FALSE(contains(terminal.output(), "\xE3\x81")) << terminal.output();
        }
        EXPECT_TRUE(fs::is_regular_file(game() / "music/Midi-Field.wav"));
        EXPECT_TRUE(fs::exists(desktopShortcut()));
        EXPECT_FALSE(fs::exists(menuShortcut()));
        EXPECT_TRUE(contains(readFile(record()), "version=1.00"));
    }
}

// A folder typed in gets its own free space; the game started from the
// terminal wizard prints into the log, and the terminal is left to the
// player.
TEST_F(ConsoleInstall, TextWizardTypedFolderAndGameStartedFromIt) {
    const fs::path log = m_root / "install.log";
    const fs::path target = m_root / "Games/瑠璃玉";
    Terminal terminal((m_medium / "qvsetup").string(), environment({"LANG=ja_JP.UTF-8"}),
                      {"--text", "--log", log.string()});
    ASSERT_TRUE(terminal.expect("n = 次へ(N) >")) << terminal.output();
    terminal.answer("n");
    ASSERT_TRUE(terminal.expect("ドライブの空き容量：")) << terminal.output();
    ASSERT_TRUE(terminal.expect("> [C:\\Program Files\\Ruritama\\] ")) << terminal.output();
    terminal.answer(target.string());
    ASSERT_TRUE(terminal.expect("ドライブの空き容量：")) << terminal.output();
    ASSERT_TRUE(terminal.expect("[n] ")) << terminal.output();
    terminal.answer("");
    ASSERT_TRUE(terminal.expect("デスクトップにアイコンを作る [y/N] ")) << terminal.output();
    terminal.answer("n");
    ASSERT_TRUE(terminal.expect("スタートメニューに登録する [y/N] ")) << terminal.output();
    terminal.answer("n");
    ASSERT_TRUE(terminal.expect("g = ゲーム開始")) << terminal.output();
    terminal.answer("g");
    EXPECT_EQ(terminal.status(), 0) << terminal.output();
    EXPECT_TRUE(fs::is_regular_file(target / "ruritama"));

    const std::string started = "瑠璃玉の迷宮 が起動しました。";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!contains(readFile(log), started) && std::chrono::steady_clock::now() < deadline) {
        usleep(20000);
    }
    EXPECT_TRUE(contains(readFile(log), started)) << readFile(log);
    EXPECT_FALSE(contains(terminal.output(), started)) << terminal.output();
}

}  // namespace
