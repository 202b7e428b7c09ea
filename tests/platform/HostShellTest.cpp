// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>

#include "HostError.h"
#include "HostShell.h"
#include "Recorder.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

class HostShellTest : public TestPrefix {
protected:
    // The base class goes first, since the recorder is built on temp(). The prefix is made here so
    // that tests can write to drive C and map paths at once.
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
        m_recorder = std::make_unique<Recorder>(temp());
        m_recorder->add("xdg-open");
        m_recorder->add("wine");
        // Anything a shell would run lands here, where the test looks for it.
        ASSERT_EQ(::chdir(QFile::encodeName(temp()).constData()), 0);
    }
    std::unique_ptr<Recorder> m_recorder;
};

TEST(HostShell, SplitsCommandTextsByQuotes) {
    // Quotes only group, and a backslash before one does not escape it: "C:\Program Files\" keeps
    // its final backslash. In ""C:\a b"" the first pair closes at once, which leaves the space
    // outside quotes and splits the text in two. An empty pair still makes one empty word, while
    // blanks alone make none.
    struct Row {
        const char* text;
        QStringList words;
    } rows[] = {
        {"C:\\a.txt", {"C:\\a.txt"}},
        {"\"C:\\a b\\c.txt\"", {"C:\\a b\\c.txt"}},
        {"C:\\a.exe  -x \"y z\"", {"C:\\a.exe", "-x", "y z"}},
        {"\"C:\\Program Files\\\"", {"C:\\Program Files\\"}},
        {"\"\"C:\\a b\"\"", {"C:\\a", "b"}},
        {"\"\"", {""}},
        {"  ", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(HostShell::splitCommandLine(QString::fromUtf8(row.text)), row.words);
    }
}

TEST(HostShell, TellsAddressesFromPaths) {
    // What stands before the colon decides. It must be longer than one letter, or C:\a would be an
    // address; it must start with a letter, which rules out 1http; and it may hold digits, plus,
    // dot and minus, but no space or backslash. No slashes need follow, as mailto shows.
    struct Row {
        const char* text;
        bool address;
    } rows[] = {
        {"https://example.com/patch", true},
        {"http://x", true},
        {"mailto:a@b", true},
        {"ftp+x.y-z:rest", true},
        {"C:\\a", false},
        {"c:/a", false},
        {"\\\\server\\share", false},
        {"1http://x", false},
        {"a b://x", false},
        {"relative\\a:b", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(HostShell::isAddress(QString::fromUtf8(row.text)), row.address);
    }
}

TEST_F(HostShellTest, DocumentWithShellCharactersOpensThatFileAndNothingElse) {
    // Each touch sits behind a different shell construct: a semicolon, $( ) and backticks. Had a
    // shell read the name, files called pwned1 to pwned3 would appear in the working folder, which
    // SetUp set to temp().
    const QString name =
        QStringLiteral("a; touch pwned1 $(touch pwned2) `touch pwned3` 'q' & x.txt");
    writeBytes(driveC("Game/") + name, "help");
    // The quotes keep the name, spaces and all, as one word when the text is split.
    HostShell::run(QStringLiteral("\"C:\\Game\\") + name + QStringLiteral("\""));
    const QList<QStringList> starts = m_recorder->waitFor(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(0), QStringLiteral("xdg-open"));
    // A record holds the program's name, then its WINEPREFIX entry, then the arguments, so these
    // start at index 2.
    EXPECT_EQ(starts[0].mid(2), QStringList{driveC("Game/") + name});
    for (const char* pwned : {"pwned1", "pwned2", "pwned3"}) {
        EXPECT_FALSE(QFileInfo::exists(temp() + '/' + pwned)) << pwned;
    }
}

TEST_F(HostShellTest, AddressesGoToTheOpenerAsOneArgument) {
    HostShell::run(QStringLiteral("https://example.com/patch?a=1&b=$(x)"));
    const QList<QStringList> starts = m_recorder->waitFor(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(0), QStringLiteral("xdg-open"));
    // Comparing the whole list shows that & and $(x) arrive unexpanded and that nothing was split
    // off.
    EXPECT_EQ(starts[0].mid(2), QStringList{"https://example.com/patch?a=1&b=$(x)"});
}

TEST_F(HostShellTest, WindowsProgramsStartThroughWineInThePrefix) {
    writeBytes(driveC("Game/Game.EXE"), "MZ");
    writeBytes(driveC("Game/run me.bat"), "@echo off");
    // The lower-case spelling has to be mapped to Game/Game.EXE on the host, and the word after it
    // passed on as an argument.
    HostShell::run(QStringLiteral("C:\\game\\game.exe -window"));
    HostShell::startProgram(QStringLiteral("C:\\Game\\run me.bat"));
    const QList<QStringList> starts = m_recorder->waitFor(2);
    ASSERT_EQ(starts.size(), 2);
    // An .exe is handed to wine directly, a .bat through wine's start command with its host path.
    // Both get WINEPREFIX, so they run in the prefix their paths came from.
    QList<QStringList> expected = {
        {"wine", "WINEPREFIX=" + prefix(), driveC("Game/Game.EXE"), "-window"},
        {"wine", "WINEPREFIX=" + prefix(), "start", "/unix", driveC("Game/run me.bat")},
    };
    // The records are named by process number; compare without order.
    std::sort(expected.begin(), expected.end());
    QList<QStringList> got = starts;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(HostShellTest, HostProgramsStartDirectly) {
    // The record is written under a hidden name and then renamed, so the recorder cannot pick up a
    // half-written one.
    writeBytes(driveC("Game/start.sh"),
               "#!/bin/sh\nprintf 'started\\0WINEPREFIX=\\0' > \"$QV_RECORD_DIR/.t\"\n"
               "mv \"$QV_RECORD_DIR/.t\" \"$QV_RECORD_DIR/game\"\n");
    // The execute bit is what lets a host file be started; without it startProgram raises, as the
    // last test checks.
    setMode(driveC("Game/start.sh"), 0755);
    HostShell::startProgram(QStringLiteral("C:\\Game\\start.sh"));
    const QList<QStringList> starts = m_recorder->waitFor(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0].value(0), QStringLiteral("started"));
}

TEST_F(HostShellTest, ProgramsStartInTheirOwnFolder) {
    // Stand-ins that record the folder they were started in.
    const QByteArray sayWhere =
        "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" > \"$QV_RECORD_DIR/.$$\"\n"
        "mv \"$QV_RECORD_DIR/.$$\" \"$QV_RECORD_DIR/${0##*/}.$$\"\n";
    // This replaces the wine script that SetUp installed. The process number in the record's name
    // keeps the two wine starts from overwriting each other.
    for (const QString& script : {m_recorder->bin() + "/wine", driveC("Game Folder/start.sh")}) {
        writeBytes(script, sayWhere);
        setMode(script, 0755);
    }
    writeBytes(driveC("Game Folder/game.exe"), "MZ");
    HostShell::run(QStringLiteral("\"C:\\Game Folder\\game.exe\""));
    HostShell::startProgram(QStringLiteral("C:\\Game Folder\\game.exe"));
    HostShell::startProgram(QStringLiteral("C:\\Game Folder\\start.sh"));
    const QList<QStringList> starts = m_recorder->waitFor(3);
    ASSERT_EQ(starts.size(), 3);
    // pwd -P prints the path with links resolved, so the expected folder has to be resolved too,
    // or a linked temporary folder would fail the comparison.
    const QString folder = QFileInfo(driveC("Game Folder")).canonicalFilePath();
    for (const QStringList& start : starts) {
        EXPECT_EQ(start, QStringList{folder});
    }
}

TEST_F(HostShellTest, ProgramOutputGoesToTheFileGiven) {
    writeBytes(driveC("Game/talk.sh"),
               "#!/bin/sh\necho out; echo err >&2\nprintf 'done\\0' > \"$QV_RECORD_DIR/.t\"\n"
               "mv \"$QV_RECORD_DIR/.t\" \"$QV_RECORD_DIR/talk\"\n");
    setMode(driveC("Game/talk.sh"), 0755);
    const QString log = temp() + "/install.log";
    // The earlier line must survive, which shows that output is appended and the file not emptied.
    writeBytes(log, "before\n");
    HostShell::setProgramOutput(log);
    HostShell::startProgram(QStringLiteral("C:\\Game\\talk.sh"));
    // The setting outlives the call, so it is cleared before other tests start programs. The
    // program already started keeps writing to the log.
    HostShell::setProgramOutput(std::nullopt);
    // The script leaves its record after both echo lines, so once it is seen the log is complete
    // and can be read.
    ASSERT_EQ(m_recorder->waitFor(1).size(), 1);
    const QByteArray text = readBytes(log);
    EXPECT_TRUE(text.startsWith("before\n")) << text.constData();
    EXPECT_TRUE(text.contains("out\n")) << text.constData();
    EXPECT_TRUE(text.contains("err\n")) << text.constData();
}

TEST_F(HostShellTest, WhatCannotBeStartedRaisesAndStartsNothing) {
    writeBytes(driveC("doc.txt"), "x");
    writeBytes(driveC("plain"), "not a program");
    writeBytes(driveC("game.exe"), "MZ");
    // The last two rows name files that exist, so the empty PATH folder alone makes them fail.
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* path;  // PATH for the call; null keeps the recorders
    } rows[] = {
        {"missing document", [] { HostShell::run("C:\\none.txt"); }, nullptr},
        {"missing drive", [] { HostShell::run("Q:\\a.txt"); }, nullptr},
        {"relative name", [] { HostShell::run("notepad"); }, nullptr},
        {"empty text", [] { HostShell::run(""); }, nullptr},
        {"missing program", [] { HostShell::startProgram("C:\\none.exe"); }, nullptr},
        {"host file that is not executable", [] { HostShell::startProgram("C:\\plain"); }, nullptr},
        {"no opener", [] { HostShell::run("C:\\doc.txt"); }, "/nonexistent"},
        {"no wine", [] { HostShell::startProgram("C:\\game.exe"); }, "/nonexistent"},
    };
    // A copy is kept because some rows replace PATH; every row sets it again, so one row's value
    // does not leak into the next.
    const QByteArray path = qgetenv("PATH");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::setenv("PATH", row.path ? row.path : path.constData(), 1);
        EXPECT_THROW(row.call(), HostError);
    }
    ::setenv("PATH", path.constData(), 1);
    // A start made before the error was raised would show up here as a record.
    EXPECT_EQ(m_recorder->count(), 0);
}

}  // namespace
