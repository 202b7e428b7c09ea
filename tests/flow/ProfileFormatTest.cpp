// SPDX-License-Identifier: MIT
#include <iconv.h>

#include <vector>

#include "ProfileKeys.h"
#include "TestPrefix.h"
#include "WinePrefix.h"
#include "clsFso.h"
#include "clsIni.h"
#include "clsPath.h"

namespace {

namespace PK = ProfileKeys;

// Text in code page 932, converted by iconv itself rather than by the
// installer's own converter.
QByteArray toCp932(const QString& text) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    QByteArray in = text.toUtf8();
    std::vector<char> out(in.size() * 2 + 16);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    return QByteArray(out.data(), outPtr - out.data());
}

struct Entry {
    const char* section;
    const char* key;
    QString value;     // as written in the file
    QString expected;  // as Gets returns it
};

// A complete setup description: every section and key the installer reads.
const std::vector<Entry>& setupDescription() {
    static const std::vector<Entry> entries = {
        {PK::Information::kSection, PK::Information::kFolder, "ソフト表", "ソフト表"},
        {PK::Information::kSection, PK::Information::kExe, "Game.exe", "Game.exe"},
        {PK::Information::kSection, PK::Information::kHelp, "マニュアル.html", "マニュアル.html"},
        {PK::Information::kSection, PK::Information::kCheck, "Data\\check.dat", "Data\\check.dat"},
        {PK::Information::kSection, PK::Information::kLmt, "Save\\lmt.dat", "Save\\lmt.dat"},
        {PK::Information::kSection, PK::Information::kMode, "new", "new"},
        {PK::Information::kSection, PK::Information::kVersion, "1.05", "1.05"},
        {PK::Information::kSection, PK::Information::kLimitVer, "1.00", "1.00"},
        {PK::Information::kSection, PK::Information::kShortcut, "ゲーム.lnk", "ゲーム.lnk"},
        {PK::Information::kSection, PK::Information::kUrl, "https://example.com/patch/",
         "https://example.com/patch/"},
        {PK::Information::kSection, PK::Information::kTitle, "\"  ゲームの題名  \"",
         "  ゲームの題名  "},
        {PK::Information::kSection, PK::Information::kMusic, "Music", "Music"},
        {PK::Else::kSection, PK::Else::kFolder, "空き容量：", "空き容量："},
        {PK::Else::kSection, PK::Else::kCancel, "中止しますか？\\n設定は残ります。",
         "中止しますか？\\n設定は残ります。"},
        {PK::Else::kSection, PK::Else::kCkDesktop, "デスクトップに作成", "デスクトップに作成"},
        {PK::Else::kSection, PK::Else::kCkProgram, "スタートメニューに作成",
         "スタートメニューに作成"},
        {PK::Else::kSection, PK::Else::kCpCount, "ファイルを数えています",
         "ファイルを数えています"},
        {PK::Else::kSection, PK::Else::kCpCopy, "コピー中", "コピー中"},
        {PK::Else::kSection, PK::Else::kDcLoad, "読込", "読込"},
        {PK::Else::kSection, PK::Else::kDcSave1, "保存１", "保存１"},
        {PK::Else::kSection, PK::Else::kDcSampl, "変換", "変換"},
        {PK::Else::kSection, PK::Else::kDcSave2, "保存２", "保存２"},
        {PK::Title::kSection, PK::Title::kStart, "ようこそ", "ようこそ"},
        {PK::Title::kSection, PK::Title::kFolder, "フォルダ\\n選択", "フォルダ\\n選択"},
        {PK::Title::kSection, PK::Title::kCopy, "コピー", "コピー"},
        {PK::Title::kSection, PK::Title::kDecode, "音楽の変換", "音楽の変換"},
        {PK::Title::kSection, PK::Title::kFinish, "完了", "完了"},
        {PK::Command::kSection, PK::Command::kNext, "次へ(&N)", "次へ(&N)"},
        {PK::Command::kSection, PK::Command::kFinish, "完了(&F)", "完了(&F)"},
        {PK::Command::kSection, PK::Command::kCancel, "キャンセル", "キャンセル"},
        {PK::Command::kSection, PK::Command::kHelp, "説明書", "説明書"},
        {PK::Command::kSection, PK::Command::kPatch, "更新", "更新"},
        {PK::Text::kSection, PK::Text::kStart, "表示します\\n次へ", "表示します\\n次へ"},
        {PK::Text::kSection, PK::Text::kPatch, "ソ\\n", "ソ\\n"},
        {PK::Text::kSection, PK::Text::kFolder, "フォルダ", "フォルダ"},
        {PK::Text::kSection, PK::Text::kCopy, "コピーしています", "コピーしています"},
        {PK::Text::kSection, PK::Text::kDecode, "変換しています", "変換しています"},
        {PK::Text::kSection, PK::Text::kFinish, "完了しました", "完了しました"},
        {PK::Error::kSection, PK::Error::kVerOld, "新しい版です", "新しい版です"},
        {PK::Error::kSection, PK::Error::kVerSame, "同じ版です", "同じ版です"},
        {PK::Error::kSection, PK::Error::kVerLimit, "古すぎます", "古すぎます"},
        {PK::Error::kSection, PK::Error::kFolder, "空きがありません", "空きがありません"},
        {PK::Error::kSection, PK::Error::kPatch, "ゲームがありません", "ゲームがありません"},
    };
    return entries;
}

class ProfileFormatTest : public TestPrefix {
protected:
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
    }
};

TEST_F(ProfileFormatTest, ReadsACompleteSetupDescriptionInCodePage932) {
    QString text = QStringLiteral("; setup description\r\n");
    QString section;
    for (const Entry& entry : setupDescription()) {
        if (section != QLatin1String(entry.section)) {
            section = QLatin1String(entry.section);
            text += QStringLiteral("\r\n[") + section + QStringLiteral("]\r\n");
        }
        text +=
            QLatin1String(entry.key) + QStringLiteral(" = ") + entry.value + QStringLiteral("\r\n");
    }
    writeBytes(driveC("Setup/") + PK::kSetupDescriptionFile, toCp932(text));

    clsIni ini;
    ini.setFile(clsPath::AddPath(PK::kSetupDescriptionFile, "C:\\Setup"));
    for (const Entry& entry : setupDescription()) {
        SCOPED_TRACE(std::string(entry.section) + "." + entry.key);
        EXPECT_EQ(ini.Gets(entry.section, entry.key), entry.expected);
    }
    // The escaped sections turn backslash-n into line breaks on decoded text:
    // the second bytes of 表 and ソ are the backslash byte.
    EXPECT_EQ(ini.GetText(PK::Text::kStart), QStringLiteral("表示します\r\n次へ"));
    EXPECT_EQ(ini.GetText(PK::Text::kPatch), QStringLiteral("ソ\r\n"));
    EXPECT_EQ(ini.Gets(PK::Setup::kSection, PK::Setup::kPath), QString());
}

TEST_F(ProfileFormatTest, InstallRecordIsWrittenAndReadBack) {
    const clsPath path;
    const clsFso fso;
    const QString folder = clsPath::AddPath("", "ソフト表");
    const QString recordFolder = clsPath::AddPath(folder, path.MyDocuments());
    ASSERT_TRUE(fso.CreateFolder(recordFolder));
    clsIni record;
    record.setFile(clsPath::AddPath(PK::kInstallRecordFile, recordFolder));
    EXPECT_EQ(record.Gets(PK::Setup::kSection, PK::Setup::kVersion), QString());

    const QString installFolder = clsPath::AddPath(folder, path.ProgramFiles());
    record.Puts(PK::Setup::kSection, PK::Setup::kPath, installFolder);
    record.Puts(PK::Setup::kSection, PK::Setup::kVersion, "1.05");

    EXPECT_EQ(record.Gets(PK::Setup::kSection, PK::Setup::kPath),
              QStringLiteral("C:\\Program Files\\ソフト表\\"));
    EXPECT_EQ(record.Gets(PK::Setup::kSection, PK::Setup::kVersion), QStringLiteral("1.05"));
    const QString host =
        driveC("users/") + WinePrefix::userName() + "/Documents/ソフト表/" + PK::kInstallRecordFile;
    EXPECT_EQ(readBytes(host), toCp932("[setup]\r\npath=C:\\Program Files\\ソフト表\\\r\n"
                                       "version=1.05\r\n"));
}

}  // namespace
