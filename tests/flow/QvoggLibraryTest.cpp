// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "HostError.h"
#include "HostProgram.h"
#include "QvoggLibrary.h"

namespace {

// The folder CMake puts the test libraries in, beside the test program.
QString testLibraryFolder() { return HostProgram::folder(); }

TEST(QvoggLibrary, BindsTheCopyBesideTheProgramAtTheFirstCall) {
    QvoggLibrary library(testLibraryFolder(), QStringLiteral("libflow-fake-qvogg.so"));
    EXPECT_EQ(library.OggToWavQv("/nowhere.ogg", 0), 4600);
    EXPECT_EQ(library.OggToWavQv("/nowhere.ogg", 5), 4605);
}

TEST(QvoggLibrary, LoadFailuresRaiseHostErrorAtTheCall) {
    struct Row {
        const char* name;
        QString folder;
        QString library;
        HostOperation operation;
        QString sentence;
    };
    const Row rows[] = {
        {"no such library anywhere", testLibraryFolder(), "libflow-no-such-library.so",
         HostOperation::LoadLibrary, "音楽変換ライブラリを読み込めませんでした。"},
        {"library without the function", testLibraryFolder(), "libflow-no-export.so",
         HostOperation::GetProcAddress, "音楽変換ライブラリに関数 OggToWavQv がありません。"},
        // Not beside the program: found on the default search path, which
        // the C library always is on, and it has no OggToWavQv.
        {"default search path", QString(), "libc.so.6", HostOperation::GetProcAddress,
         "音楽変換ライブラリに関数 OggToWavQv がありません。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QvoggLibrary library(row.folder, row.library);
        try {
            library.OggToWavQv("/nowhere.ogg", 0);
            ADD_FAILURE() << "no error raised";
        } catch (const HostError& error) {
            EXPECT_EQ(error.operation(), row.operation);
            EXPECT_TRUE(error.userText().startsWith(row.sentence))
                << error.userText().toStdString();
            EXPECT_TRUE(error.userText().contains(row.library));
        }
    }
}

}  // namespace
