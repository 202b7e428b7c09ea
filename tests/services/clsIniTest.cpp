// SPDX-License-Identifier: MIT
#include "TestPrefix.h"
#include "WinePrefix.h"
#include "clsIni.h"

namespace {

// Checks the profile-file class against real bytes on drive C: of a temporary prefix. The fixture
// makes the prefix first and then points m_ini at C:\qvsetup.ini, so a test can write through Puts
// and read through Gets, or seed the file with writeBytes and see how it is decoded. CrLf is
// static and is tested without the fixture.
class clsIniTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
        m_ini.setFile(QStringLiteral("C:\\qvsetup.ini"));
    }
    clsIni m_ini;
};

TEST(clsIni, CrLfReplacesEveryBackslashN) {
    // The texts are C++ literals: the row "\\\\n" holds two backslashes and an n. The second
    // backslash and the n form the escape, so one backslash and a line break remain.
    struct Row {
        const char* name;
        QString text;
        QString expected;
    } rows[] = {
        {"between letters", "a\\nb", "a\r\nb"},
        {"twice", "\\n\\n", "\r\n\r\n"},
        {"capital N stays", "a\\Nb", "a\\Nb"},
        {"lone backslash at the end stays", "ab\\", "ab\\"},
        {"backslash before the escape stays", "\\\\n", "\\\r\n"},
        {"no escape", "plain", "plain"},
        {"second byte backslash already decoded", "表n", "表n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clsIni::CrLf(row.text), row.expected);
    }
}

TEST_F(clsIniTest, PutsThenGetsReturnsTheValue) {
    EXPECT_EQ(m_ini.Gets("setup", "path"), QString());
    m_ini.Puts("setup", "path", "C:\\Program Files\\ゲーム\\");
    m_ini.Puts("setup", "version", "1.10");
    EXPECT_EQ(m_ini.Gets("setup", "path"), QStringLiteral("C:\\Program Files\\ゲーム\\"));
    // Section and key are found whatever their case.
    EXPECT_EQ(m_ini.Gets("SETUP", "Version"), QStringLiteral("1.10"));
    m_ini.Puts("setup", "version", "1.20");
    EXPECT_EQ(m_ini.Gets("setup", "version"), QStringLiteral("1.20"));
    // The second Puts replaced the version line instead of adding one. The name is stored in code
    // page 932: ゲ is 83 51, ー is 81 5B, ム is 83 80.
    EXPECT_EQ(readBytes(driveC("qvsetup.ini")),
              QByteArray("[setup]\r\npath=C:\\Program Files\\\x83\x51\x81\x5b\x83\x80\\\r\n"
                         "version=1.20\r\n"));
}

TEST_F(clsIniTest, GetTextTurnsEscapesIntoLineBreaksOnDecodedText) {
    // 表 is 0x95 0x5C: its second byte followed by "n" is no escape.
    writeBytes(driveC("qvsetup.ini"),
               "[text]\r\nstart=\x95\x5cn\\n2\r\n[title]\r\nstart=a\\nb\r\n");
    // GetText takes no section: it reads [text], although [title] has a key of the same name.
    EXPECT_EQ(m_ini.GetText("start"), QStringLiteral("表n\r\n2"));
    // Gets returns the escape as it stands in the file.
    EXPECT_EQ(m_ini.Gets("title", "start"), QStringLiteral("a\\nb"));
}

TEST_F(clsIniTest, FailedPutIsNotReported) {
    clsIni record;
    record.setFile(QStringLiteral("C:\\missing\\rpgsetup.ini"));
    // The folder is missing, so nothing is written, and Puts does not throw.
    record.Puts("setup", "path", "C:\\x\\");
    EXPECT_EQ(record.Gets("setup", "path"), QString());

    writeBytes(driveC("qvsetup.ini"), "[setup]\r\npath=old\r\n");
    setMode(driveC("qvsetup.ini"), 0444);
    m_ini.Puts("setup", "path", "new");
    EXPECT_EQ(m_ini.Gets("setup", "path"), QStringLiteral("old"));
}

TEST_F(clsIniTest, FileNotSetReadsEmpty) {
    clsIni unset;
    EXPECT_EQ(unset.Gets("a", "b"), QString());
    unset.Puts("a", "b", "c");
    EXPECT_EQ(unset.Gets("a", "b"), QString());
}

}  // namespace
