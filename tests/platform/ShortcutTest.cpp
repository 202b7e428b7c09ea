// SPDX-License-Identifier: MIT
#include <QProcess>

#include "DesktopEntry.h"
#include "HostError.h"
#include "Shortcut.h"
#include "TestPrefix.h"
#include "ToolRun.h"
#include "WinePrefix.h"

namespace {

using qvtest::runTool;
using qvtest::ToolResult;

// Each fixture test has Shortcut::write create a .lnk or .desktop file from a Windows path, then
// examines the result at the matching host path under driveC. Link files are read back with
// lnkinfo, while desktop entries go through desktop-file-validate and a comparison of their text.
// SetUp must run first, since it prepares the prefix and the target program that m_target names.
// One plain test needs no prefix and checks the quoting of Exec arguments alone.
class ShortcutTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
        // Two bytes are enough for a target that exists but holds no icon; the desktop entry test
        // expects the themed name applications-games.
        writeBytes(driveC("Program Files/ゲーム/game.exe"), "MZ");
    }
    // The space forces quoting in Exec, and the Japanese folder name shows whether text survives
    // encoding.
    const QString m_target = QStringLiteral("C:\\Program Files\\ゲーム\\game.exe");
};

TEST_F(ShortcutTest, LnkNamesTheTargetItsFolderAndItsIcon) {
    const QString path =
        QStringLiteral("C:\\users\\") + WinePrefix::userName() + "\\Desktop\\ゲーム.lnk";
    Shortcut::write(path, m_target, m_target + ",0");
    const QString host = driveC("users/") + WinePrefix::userName() + "/Desktop/ゲーム.lnk";
    const ToolResult info = runTool(QStringLiteral("lnkinfo"), {host});
    ASSERT_EQ(info.exitCode, 0) << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QStringLiteral("Local path\t\t\t: ") + m_target))
        << info.output.toStdString();
    EXPECT_TRUE(info.output.contains(QStringLiteral("Icon location\t\t\t: ") + m_target))
        << info.output.toStdString();
    // The closing newline matters: without it, a working directory that wrongly included \game.exe
    // would match too.
    EXPECT_TRUE(
        info.output.contains(QStringLiteral("Working directory\t\t: C:\\Program Files\\ゲーム\n")))
        << info.output.toStdString();
}

TEST_F(ShortcutTest, DesktopEntryStartsTheProgramThroughWine) {
    Shortcut::write(QStringLiteral("C:\\users\\Game Menu.desktop"), m_target, m_target + ",0");
    const QString host = driveC("users/Game Menu.desktop");
    const ToolResult check = runTool(QStringLiteral("desktop-file-validate"), {host});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(check.output, QString()) << check.output.toStdString();
    const QString exe = driveC("Program Files/ゲーム/game.exe");
    // Name comes from the file name without its suffix. The program path is quoted for its space,
    // whereas Path takes the folder unquoted.
    EXPECT_EQ(QString::fromUtf8(readBytes(host)),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Game Menu\n"
                             "Exec=env WINEPREFIX=") +
                  prefix() + QStringLiteral(" wine \"") + exe + QStringLiteral("\"\nPath=") +
                  driveC("Program Files/ゲーム") +
                  QStringLiteral("\nIcon=applications-games\nTerminal=false\n"
                                 "StartupNotify=true\nCategories=Game;\n"));
    // 0100 is the owner's execute bit.
    EXPECT_NE(modeOf(host) & 0100, 0u);
}

// A space, quote, dollar, backtick or backslash brings double quotes, and inside them all but the
// space and apostrophe gain a backslash. A percent sign is doubled without causing quotes, and an
// empty argument becomes a quoted pair so that it isn't lost.
TEST(DesktopEntry, ExecArgumentsAreQuotedByTheExecRules) {
    struct Row {
        const char* argument;
        const char* quoted;
    } rows[] = {
        {"/usr/bin/wine", "/usr/bin/wine"},
        {"/a b/c.exe", "\"/a b/c.exe\""},
        {"/a/$(touch x)", "\"/a/\\$(touch x)\""},
        {"/a/`x`", "\"/a/\\`x\\`\""},
        {"/a/\"q\"", "\"/a/\\\"q\\\"\""},
        {"/a/b\\c", "\"/a/b\\\\c\""},
        {"/a/100%", "/a/100%%"},
        {"/a/it's", "\"/a/it's\""},
        {"", "\"\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(DesktopEntry::quoteArgument(QString::fromUtf8(row.argument)),
                  QString::fromUtf8(row.quoted));
    }
}

TEST_F(ShortcutTest, DesktopEntryWithShellCharactersInThePathIsValid) {
    const QString name = QStringLiteral("it's $(x) `y` 100% & z.exe");
    writeBytes(driveC("Game/") + name, "MZ");
    Shortcut::write(QStringLiteral("C:\\odd.desktop"), "C:\\Game\\" + name,
                    "C:\\Game\\" + name + ",0");
    const ToolResult check =
        runTool(QStringLiteral("desktop-file-validate"), {driveC("odd.desktop")});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_EQ(check.output, QString()) << check.output.toStdString();
    // Two layers of escaping add up here: quoting turns $ into \$, then the entry's string
    // escaping doubles the backslash, so the file holds \\$.
    EXPECT_TRUE(QString::fromUtf8(readBytes(driveC("odd.desktop")))
                    .contains(QStringLiteral(" wine \"") + driveC("Game/") +
                              QStringLiteral("it's \\\\$(x) \\\\`y\\\\` 100%% & z.exe\"\n")));
}

TEST_F(ShortcutTest, SecondWriteReplacesTheFirst) {
    writeBytes(driveC("other.exe"), "MZ");
    for (const char* name : {"s.lnk", "s.desktop"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral("C:\\") + name;
        Shortcut::write(path, QStringLiteral("C:\\other.exe"), QStringLiteral("C:\\other.exe,0"));
        const QByteArray first = readBytes(driveC(name));
        Shortcut::write(path, m_target, m_target + ",0");
        const QByteArray second = readBytes(driveC(name));
        // The two targets must give different bytes, or the replacement couldn't be seen.
        EXPECT_NE(first, second);
        // Repeating the same write must reproduce the file byte for byte.
        Shortcut::write(path, m_target, m_target + ",0");
        EXPECT_EQ(readBytes(driveC(name)), second);
    }
    // The full listing also shows that no temporary file stays behind.
    EXPECT_EQ(entries(driveC()),
              (QStringList{"Program Files", "other.exe", "s.desktop", "s.lnk", "users"}));
}

TEST_F(ShortcutTest, UnwritableShortcutsRaise) {
    writeBytes(driveC("ro.lnk"), "old");
    setMode(driveC("ro.lnk"), 0444);
    // In order: an unsupported suffix, no suffix, a missing folder, a drive the test never sets
    // up, and a read-only file.
    for (const char* path :
         {"C:\\game.url", "C:\\game", "C:\\none\\game.lnk", "Q:\\game.lnk", "C:\\ro.lnk"}) {
        SCOPED_TRACE(path);
        try {
            Shortcut::write(path, m_target, m_target + ",0");
            // This is reached only if the write returned normally; the failure isn't fatal, so the
            // remaining paths still run.
            ADD_FAILURE() << "no error";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), HostOperation::CreateShortcut);
            // The error carries the Windows path as the caller gave it, not the host path.
            EXPECT_EQ(error.windowsPath(), QString::fromUtf8(path));
        }
    }
    // A refused write must leave the existing file's content intact.
    EXPECT_EQ(readBytes(driveC("ro.lnk")), QByteArray("old"));
}

}  // namespace
