// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>

#include "HostError.h"

namespace {

// Checks the two faces of a HostError: the Japanese text shown to the user, built from a sentence
// for the operation, the paths and the reason, and what(), which carries the system's names. The
// reason comes either from an errno value or from a text the caller supplies, and both ways of
// constructing the error are covered. In the user text an empty Windows path or host path drops
// its own line and leaves no blank one.
TEST(HostError, UserTextNamesWhatFailedWhereAndWhy) {
    struct Row {
        HostOperation operation;
        const char* windowsPath;
        const char* hostPath;
        const char* userText;
    } rows[] = {
        {HostOperation::CopyFile, "C:\\Game\\a.dat", "/p/drive_c/Game/a.dat",
         "ファイルをコピーできませんでした。\r\n場所: "
         "C:\\Game\\a.dat\r\n(/p/drive_c/Game/a.dat)\r\n"
         "理由: アクセスする権限がありません (EACCES)"},
        {HostOperation::CreateFolder, "Q:\\Game", "",
         "フォルダを作成できませんでした。\r\n場所: Q:\\Game\r\n"
         "理由: アクセスする権限がありません (EACCES)"},
        {HostOperation::OpenLog, "", "/tmp/log",
         "記録ファイルを開けませんでした。\r\n(/tmp/log)\r\n"
         "理由: アクセスする権限がありません (EACCES)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.userText);
        const HostError error(row.operation, QString::fromUtf8(row.windowsPath),
                              QString::fromUtf8(row.hostPath), EACCES);
        EXPECT_EQ(error.userText(), QString::fromUtf8(row.userText));
        EXPECT_EQ(error.error(), EACCES);
        // what() is for logs and developers: the system's names.
        const std::string what = error.what();
        EXPECT_NE(what.find(hostOperationName(row.operation).toStdString()), std::string::npos);
        // For the row without a Windows path this searches for an empty text, which is found at
        // position 0.
        EXPECT_NE(what.find(row.windowsPath), std::string::npos);
        EXPECT_NE(what.find("EACCES (Permission denied)"), std::string::npos) << what;
    }
}

TEST(HostError, OwnReasonStandsWithoutAnErrorName) {
    // A text as the fourth argument, in place of an errno value, becomes the reason as it stands,
    // and error() then reports 0.
    const HostError error(HostOperation::CopyFile, QStringLiteral("Q:\\a"), QString(),
                          QStringLiteral("ドライブ Q: がありません"));
    EXPECT_EQ(error.error(), 0);
    EXPECT_TRUE(error.userText().endsWith(QStringLiteral("理由: ドライブ Q: がありません")));
}

TEST(HostError, EveryOperationHasItsNameAndASentence) {
    // The loop counts from 0 up to WriteProfile, so it relies on the values being contiguous and
    // WriteProfile being the last; an operation added after it is reached only if this bound moves
    // too.
    for (int i = 0; i <= static_cast<int>(HostOperation::WriteProfile); ++i) {
        const auto operation = static_cast<HostOperation>(i);
        const QString name = hostOperationName(operation);
        SCOPED_TRACE(name.toStdString());
        // With both paths and the reason empty only the operation's sentence is left, so the text
        // has to end in its full stop.
        const QString text = HostError(operation, QString(), QString(), QString()).userText();
        // An empty name fails here as well, since every text contains the empty one. OggToWavQv is
        // the one name allowed to appear in its own sentence.
        EXPECT_FALSE(text.contains(name) && name != QStringLiteral("OggToWavQv"))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("。"))) << text.toStdString();
    }
}

// EACCES and EPERM share one reason but keep their own system names. EPROTO shows the fallback for
// an error without a text of its own: its number, 71 on Linux, goes into a general sentence.
TEST(HostError, ReasonsAreTheInstallersOwnTexts) {
    struct Row {
        int error;
        const char* systemName;
        const char* reason;
    } rows[] = {
        {ENOSPC, "ENOSPC", "ディスクの空き容量が足りません"},
        {EACCES, "EACCES", "アクセスする権限がありません"},
        {EPERM, "EPERM", "アクセスする権限がありません"},
        {EROFS, "EROFS", "読み取り専用のファイル システムです"},
        {ENOENT, "ENOENT", "ファイルまたはフォルダが見つかりません"},
        {EEXIST, "EEXIST", "同じ名前のファイルまたはフォルダが既にあります"},
        {ENAMETOOLONG, "ENAMETOOLONG", "名前が長すぎます"},
        {EMLINK, "EMLINK", "リンクが多すぎます"},
        {EIO, "EIO", "入出力エラーが発生しました"},
        {EPROTO, "EPROTO", "システムのエラー (番号 71)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.systemName);
        EXPECT_EQ(HostError::reasonText(row.error), QString::fromUtf8(row.reason));
        EXPECT_EQ(HostError::systemName(row.error), QLatin1String(row.systemName));
        EXPECT_EQ(HostError(HostOperation::ReadFile, QString(), QString(), row.error).message(),
                  QString::fromUtf8(row.reason));
    }
}

}  // namespace
