// SPDX-License-Identifier: MIT
#include <QProcess>

#include "HostError.h"
#include "Recorder.h"
#include "TestPrefix.h"
#include "WinePrefix.h"
#include "clsWsh.h"

namespace {

class clsWshTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
    }
    clsWsh m_wsh;
};

TEST(clsWsh, CommandTextQuotesTextsWithASpace) {
    // A space anywhere adds a quote at both ends, even to a text already quoted, which then has
    // two at each end. Without a space the text stays as it is.
    struct Row {
        const char* path;
        const char* text;
    } rows[] = {
        {"C:\\Game\\help.html", "C:\\Game\\help.html"},
        {"C:\\Program Files\\Game\\help.html", "\"C:\\Program Files\\Game\\help.html\""},
        {"\"C:\\a b\\x.html\"", "\"\"C:\\a b\\x.html\"\""},
        {"\"C:\\ab\\x.html\"", "\"C:\\ab\\x.html\""},
        {"https://example.com/", "https://example.com/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(clsWsh::CommandText(row.path), QString::fromUtf8(row.text));
    }
}

TEST_F(clsWshTest, RunOpensAPathWithSpacesAsOneDocument) {
    // The recorder changes PATH in its constructor, so it must exist before Run looks for the
    // program.
    Recorder recorder(temp());
    recorder.add("xdg-open");
    writeBytes(driveC("Program Files/My Game/read me.html"), "<p>");
    m_wsh.Run("C:\\Program Files\\My Game\\read me.html");
    // Another process writes the record, so the test has to wait for it.
    const QList<QStringList> starts = recorder.waitFor(1);
    ASSERT_EQ(starts.size(), 1);
    // mid(2) drops the program's name and WINEPREFIX. One argument must remain; a path split at
    // its spaces would leave at least four.
    EXPECT_EQ(starts[0].mid(2), QStringList{driveC("Program Files/My Game/read me.html")});
    EXPECT_THROW(m_wsh.Run("C:\\Program Files\\My Game\\missing.html"), HostError);
}

TEST_F(clsWshTest, StartProgramStartsTheGameThroughWine) {
    Recorder recorder(temp());
    recorder.add("wine");
    writeBytes(driveC("Program Files/My Game/game.exe"), "MZ");
    m_wsh.StartProgram("C:\\Program Files\\My Game\\game.exe");
    const QList<QStringList> starts = recorder.waitFor(1);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], (QStringList{"wine", "WINEPREFIX=" + prefix(),
                                      driveC("Program Files/My Game/game.exe")}));
}

TEST_F(clsWshTest, ShortcutPointsAtTheProgramWithItsFirstIcon) {
    writeBytes(driveC("Game/game.exe"), "MZ");
    writeBytes(driveC("Game/old.exe"), "MZ");
    m_wsh.CreateShortcut("C:\\Game.lnk", "C:\\Game\\old.exe");
    // The second call uses the same shortcut name, so it must replace the first target.
    m_wsh.CreateShortcut("C:\\Game.lnk", "C:\\Game\\game.exe");
    QProcess lnkinfo;
    lnkinfo.start("lnkinfo", {driveC("Game.lnk")});
    ASSERT_TRUE(lnkinfo.waitForFinished(30000));
    const QString info = QString::fromUtf8(lnkinfo.readAllStandardOutput());
    EXPECT_TRUE(info.contains("Local path\t\t\t: C:\\Game\\game.exe")) << info.toStdString();
    EXPECT_TRUE(info.contains("Icon location\t\t\t: C:\\Game\\game.exe")) << info.toStdString();
    EXPECT_TRUE(info.contains("Icon index\t\t\t: 0")) << info.toStdString();
    // The full listing shows that no temporary file or second shortcut stays behind.
    EXPECT_EQ(entries(driveC()), (QStringList{"Game", "Game.lnk", "Program Files", "users"}));
    // A shortcut name that does not end in .lnk is refused.
    EXPECT_THROW(m_wsh.CreateShortcut("C:\\Game.txt", "C:\\Game\\game.exe"), HostError);
}

}  // namespace
