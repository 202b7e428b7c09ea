// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "HostError.h"

namespace {

TEST(HostError, UserTextNamesWhatFailedAndWhere) {
    struct Row {
        const char* operation;
        const char* windowsPath;
        const char* hostPath;
        const char* userText;
    } rows[] = {
        {"CopyFile", "C:\\Game\\a.dat", "/p/drive_c/Game/a.dat",
         "ファイルをコピーできませんでした。\r\n場所: "
         "C:\\Game\\a.dat\r\n(/p/drive_c/Game/a.dat)\r\n"
         "理由: Permission denied"},
        {"CreateFolder", "Q:\\Game", "",
         "フォルダを作成できませんでした。\r\n場所: Q:\\Game\r\n"
         "理由: Permission denied"},
        {"Unlisted", "", "", "操作「Unlisted」に失敗しました。\r\n理由: Permission denied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        const HostError error(row.operation, QString::fromUtf8(row.windowsPath),
                              QString::fromUtf8(row.hostPath), "Permission denied");
        EXPECT_EQ(error.userText(), QString::fromUtf8(row.userText));
        const std::string what = error.what();
        EXPECT_NE(what.find(row.operation), std::string::npos);
        EXPECT_NE(what.find(row.windowsPath), std::string::npos);
        EXPECT_NE(what.find("Permission denied"), std::string::npos);
    }
}

TEST(HostError, EveryOperationOfTheInstallerHasAJapaneseSentence) {
    const char* const operations[] = {
        "CopyFile",      "DeleteFile",   "CreateFolder",      "SetFileAttributes",
        "GetFolder",     "GetFreeSpace", "ReadProfile",       "WriteProfile",
        "Run",           "StartProgram", "CreateShortcut",    "CreatePrefix",
        "GetFolderPath", "LoadLibrary",  "GetModuleFileName", "GetProcAddress",
        "OggToWavQv",
    };
    for (const char* operation : operations) {
        SCOPED_TRACE(operation);
        const QString text = HostError(operation, QString(), QString(), QString()).userText();
        EXPECT_FALSE(text.contains(QString::fromLatin1(operation))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf8("。"))) << text.toStdString();
    }
}

}  // namespace
