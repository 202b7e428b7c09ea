#include <QProcess>

#include "HostError.h"
#include "Shortcut.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

struct ToolResult {
    int exitCode;
    QString output;
};

ToolResult runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        return {-1, QStringLiteral("did not finish")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

class ShortcutTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
        writeBytes(driveC("Program Files/ゲーム/game.exe"), "MZ");
    }
    const QString m_target = QStringLiteral("C:\\Program Files\\ゲーム\\game.exe");
};

TEST_F(ShortcutTest, LnkNamesTheTargetAndItsIcon) {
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
}

TEST_F(ShortcutTest, DesktopEntryStartsTheProgramThroughWine) {
    Shortcut::write(QStringLiteral("C:\\users\\Game Menu.desktop"), m_target, m_target + ",0");
    const QString host = driveC("users/Game Menu.desktop");
    const ToolResult check = runTool(QStringLiteral("desktop-file-validate"), {host});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_EQ(check.output, QString()) << check.output.toStdString();
    const QString exe = driveC("Program Files/ゲーム/game.exe");
    EXPECT_EQ(QString::fromUtf8(readBytes(host)),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Game Menu\n"
                             "Exec=env WINEPREFIX=") +
                  prefix() + QStringLiteral(" wine \"") + exe + QStringLiteral("\"\nIcon=") + exe +
                  QStringLiteral("\nTerminal=false\n"));
    EXPECT_NE(modeOf(host) & 0100, 0u);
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
        EXPECT_NE(first, second);
        Shortcut::write(path, m_target, m_target + ",0");
        EXPECT_EQ(readBytes(driveC(name)), second);
    }
    EXPECT_EQ(entries(driveC()),
              (QStringList{"Program Files", "other.exe", "s.desktop", "s.lnk", "users"}));
}

TEST_F(ShortcutTest, UnwritableShortcutsRaise) {
    writeBytes(driveC("ro.lnk"), "old");
    setMode(driveC("ro.lnk"), 0444);
    for (const char* path :
         {"C:\\game.url", "C:\\game", "C:\\none\\game.lnk", "Q:\\game.lnk", "C:\\ro.lnk"}) {
        SCOPED_TRACE(path);
        try {
            Shortcut::write(path, m_target, m_target + ",0");
            ADD_FAILURE() << "no error";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), QStringLiteral("CreateShortcut"));
            EXPECT_EQ(error.windowsPath(), QString::fromUtf8(path));
        }
    }
    EXPECT_EQ(readBytes(driveC("ro.lnk")), QByteArray("old"));
}

}  // namespace
