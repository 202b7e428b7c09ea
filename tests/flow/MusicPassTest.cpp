// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>

#include "FlowFixture.h"
#include "clsSetup.h"

namespace {

class MusicPass : public FlowFixture {};

// The stages and labels of one source, by the copies it needs.
TEST_F(MusicPass, StagesAndLabelsFollowTheCopiesToMake) {
    struct Row {
        const char* name;
        QByteArray source;  // bytes of the source
        bool full;
        bool reduced;
        QStringList stages;  // "<stage> <file name>"
        QStringList labels;  // tails after the head
    };
    const Row rows[] = {
        {"both copies",
         "ogg",
         true,
         true,
         {"0 Wav-曲.ogg", "1 Wav-曲.wav", "2 Midi-曲.wav", "3 Midi-曲.wav", "4 Midi-曲.wav",
          "1 Midi-曲.wav", "5 Wav-曲.ogg"},
         {"読み込み", "保存1", "変換", "保存2"}},
        {"full copy only",
         "ogg",
         true,
         false,
         {"0 Wav-曲.ogg", "1 Wav-曲.wav", "5 Wav-曲.ogg"},
         {"読み込み", "保存1"}},
        {"reduced copy only",
         "ogg",
         false,
         true,
         {"0 Wav-曲.ogg", "2 Midi-曲.wav", "3 Midi-曲.wav", "4 Midi-曲.wav", "1 Midi-曲.wav",
          "5 Wav-曲.ogg"},
         {"読み込み", "変換", "保存2"}},
        {"a source that does not decode",
         "bad",
         true,
         true,
         {"0 Wav-曲.ogg", "5 Wav-曲.ogg"},
         {"読み込み"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        writeSetup();
        startInstaller();
        // A folder name outside ASCII: the library gets the host path in UTF-8.
        const QString folder = driveC("音楽/");
        QDir(folder).removeRecursively();
        writeBytes(folder + "Wav-曲.ogg", row.source);
        module->setup().MusicMax = 2;
        window->progress.clear();
        module->ConvertMusicFile("C:\\音楽\\Wav-曲.ogg", row.full ? "C:\\音楽\\Wav-曲.wav" : "",
                                 row.reduced ? "C:\\音楽\\Midi-曲.wav" : "");
        QStringList stages;
        for (QString call : converter->calls) {
            stages << call.replace(folder, QString());
        }
        EXPECT_EQ(stages, row.stages);
        QStringList labels;
        for (const QString& entry : window->progress) {
            if (entry.startsWith("label:")) {
                EXPECT_TRUE(entry.startsWith("label: 1/2 (0%) ")) << entry.toStdString();
                labels << entry.mid(QStringLiteral("label: 1/2 (0%) ").size());
            }
        }
        EXPECT_EQ(labels, row.labels);
        // Every label is followed by a pass of the event loop.
        EXPECT_EQ(window->eventPasses(), row.labels.size());
        EXPECT_EQ(QFile::exists(folder + "Wav-曲.wav"), row.full && row.source == "ogg");
        EXPECT_EQ(QFile::exists(folder + "Midi-曲.wav"), row.reduced && row.source == "ogg");
    }
}

// A copy that the library could not write stops the install as a file that
// cannot be copied does: the message names the copy and the reason, and the
// copy written before it is listed for removal.
TEST_F(MusicPass, ACopyThatCannotBeWrittenStopsTheInstall) {
    writeGameFile("Music/Wav-A.ogg", "ogg");
    writeGameFile("Music/Wav-B.ogg", "ogg");
    // A folder holds the reduced copy's name: no file can be written there.
    QDir().mkpath(mediumHost() + "/Game/Music/Midi-A.wav");
    writeSetup();
    startInstaller();
    press(Control::cmdNext);
    ASSERT_EQ(press(Control::cmdNext), mdlSetup::kExitError);
    EXPECT_TRUE(QFile::exists(programFilesHost("Game/Music/Wav-A.wav")));
    EXPECT_FALSE(QFile::exists(programFilesHost("Game/Music/Wav-B.wav")));
    ASSERT_EQ(window->messages.size(), 1);
    const QString& message = window->messages[0];
    EXPECT_TRUE(message.startsWith("テストゲーム ver.1.5|ファイルに書き込めませんでした。"))
        << qPrintable(message);
    EXPECT_TRUE(message.contains("C:\\Program Files\\Game\\Music\\Midi-A.wav"))
        << qPrintable(message);
    EXPECT_TRUE(message.contains("(EISDIR)")) << qPrintable(message);
    EXPECT_FALSE(message.contains("変換できませんでした")) << qPrintable(message);
}

}  // namespace
