// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <new>

#include "FlowFixture.h"
#include "HostProgram.h"
#include "QvoggLibrary.h"
#include "clsSetup.h"

namespace {

// Presses the installer's buttons as a user would and checks the window, the copied files and the
// install record after each screen. writeGame() lays out the medium, startInstaller() opens the
// program on it, and press() gives -1 while the program goes on or its exit status once it ends.
// Step is 1 on the welcome screen, 2 from the folder screen until copy and music are done, and 3
// on the finish screen. Setup keys and records are put in place before startInstaller(), and tests
// with several rows call freshRow() at the start of each row.
class Wizard : public FlowFixture {
protected:
    // A small game: four files in two levels, one of them music, an empty
    // folder, and the help file beside the installer.
    void writeGame() {
        // The contents differ from file to file, so comparing bytes also shows when two files have
        // been mixed up.
        writeGameFile("game.exe", "exe");
        writeGameFile("check.dat", "check");
        writeGameFile("save/lmt.dat", "lmt");
        writeGameFile("Music/Wav-Field.ogg", "ogg");
        // No file inside would bring this folder into being on the target, so the copy has to
        // create it for its own sake.
        QDir().mkpath(mediumHost() + "/Game/empty");
        writeBytes(mediumHost() + "/manual.html", "help");
        writeSetup();
    }

    // Host path under the default target, C:\Program Files\Game\. Tests that install into another
    // folder use driveC() instead.
    QString installed(const QString& relative) const {
        return programFilesHost("Game/" + relative);
    }
};

TEST_F(Wizard, NewInstallWalksFromWelcomeToFinish) {
    writeGame();
    startInstaller();
    ASSERT_EQ(module->setup().Step, 1);

    // Folder screen.
    ASSERT_EQ(press(Control::cmdNext), -1);
    EXPECT_EQ(module->setup().Step, 2);
    EXPECT_TRUE(window->isVisible(Control::picFolder));
    EXPECT_EQ(window->text(Control::txtFolder), "C:\\Program Files\\Game\\");
    // Free space depends on the machine running the test, so only the form of the label is fixed.
    EXPECT_TRUE(
        window->text(Control::lblFolder).contains(QRegularExpression("^空き容量：[0-9]+MB$")));
    EXPECT_EQ(window->text(Control::lblTitle), "フォルダ");
    EXPECT_EQ(window->text(Control::txtMessage), "フォルダ\r\n選択");
    EXPECT_TRUE(window->isEnabled(Control::cmdNext));
    EXPECT_EQ(window->focus(), Control::cmdNext);

    // Install step: what the screen shows at each pass of the event loop.
    QStringList screens;
    // Runs inside the press() below, while the copy is still under way. Once that press() returns,
    // the finish screen has already taken the place of the screens checked here.
    window->onEvents = [&](int) {
        EXPECT_FALSE(window->isEnabled(Control::cmdNext));
        EXPECT_TRUE(window->isEnabled(Control::cmdCancel));
        EXPECT_TRUE(window->isVisible(Control::picProgress));
        EXPECT_FALSE(window->isVisible(Control::picFolder));
        EXPECT_FALSE(window->isVisible(Control::picFinish));
        const QString screen =
            window->text(Control::lblTitle) + '/' + window->text(Control::txtMessage);
        // A screen is noted only when it differs from the last one, so many passes come down to
        // two entries, copy and then music. Going back to the copy screen would add a third.
        if (screens.isEmpty() || screens.last() != screen) {
            screens << screen;
        }
    };
    // Drops what earlier screens reported, so the list compared below starts with this press. The
    // figures count files already done: the second of four shows 25%. The bar positions fit a full
    // width of 4215, rounded down: 4215 * 1/4 gives 1053, 4215 * 2/4 gives 2107 and 4215 * 3/4
    // gives 3161.
    window->progress.clear();
    ASSERT_EQ(press(Control::cmdNext), -1);
    EXPECT_EQ(screens, QStringList({"コピー/コピー\r\n中", "音楽/変換\r\n中"}));
    // One pass before the count, one after each folder counted (the game
    // folder, Music, empty, save), one before each file.
    EXPECT_EQ(window->progress, QStringList({
                                    "label:数えています",
                                    "events",
                                    "events",
                                    "events",
                                    "events",
                                    "events",
                                    "label:コピー中",
                                    "label:コピー中 1/4 (0%)",
                                    "bar:0",
                                    "events",
                                    "label:コピー中 2/4 (25%)",
                                    "bar:1053",
                                    "events",
                                    "label:コピー中 3/4 (50%)",
                                    "bar:2107",
                                    "events",
                                    "label:コピー中 4/4 (75%)",
                                    "bar:3161",
                                    "events",
                                    "label: 1/1 (0%) 読み込み",
                                    "bar:0",
                                    "events",
                                    "label: 1/1 (0%) 保存1",
                                    "events",
                                    "label: 1/1 (0%) 変換",
                                    "events",
                                    "label: 1/1 (0%) 保存2",
                                    "events",
                                }));
    const QString music = installed("Music/");
    // Each entry is an operation number and the path given with it. Operation 1 comes twice, after
    // 0 for the Wav file and after 2, 3 and 4 for the Midi file, and 5 ends the work on the
    // source.
    EXPECT_EQ(converter->calls,
              QStringList({"0 " + music + "Wav-Field.ogg", "1 " + music + "Wav-Field.wav",
                           "2 " + music + "Midi-Field.wav", "3 " + music + "Midi-Field.wav",
                           "4 " + music + "Midi-Field.wav", "1 " + music + "Midi-Field.wav",
                           "5 " + music + "Wav-Field.ogg"}));
    // The contents tell which operations came before each save: 0 alone for the first file, then
    // 0, 2, 3 and 4 for the second.
    EXPECT_EQ(readBytes(music + "Wav-Field.wav"), "0");
    EXPECT_EQ(readBytes(music + "Midi-Field.wav"), "0234");

    // Finish screen.
    EXPECT_EQ(module->setup().Step, 3);
    EXPECT_TRUE(window->isVisible(Control::picFinish));
    EXPECT_FALSE(window->isVisible(Control::picProgress));
    EXPECT_FALSE(window->isVisible(Control::picFolder));
    EXPECT_EQ(window->text(Control::cmdNext), "完了(&F)");
    EXPECT_EQ(window->text(Control::lblTitle), "完了");
    EXPECT_EQ(window->text(Control::txtMessage), "完了\r\nです");
    EXPECT_FALSE(window->isEnabled(Control::cmdCancel));
    EXPECT_TRUE(window->isEnabled(Control::cmdNext));
    EXPECT_EQ(window->focus(), Control::cmdNext);
    EXPECT_FALSE(window->isTicked(Control::chkDesktop));
    EXPECT_TRUE(window->messages.isEmpty());
    // The path is recorded by the time the finish screen shows, the version not until its button
    // is pressed. A path without a version therefore marks an install that was not finished.
    EXPECT_EQ(readRecord("path"), "C:\\Program Files\\Game\\");
    EXPECT_EQ(readRecord("version"), "");

    for (const char* file : {"game.exe", "check.dat", "save/lmt.dat", "Music/Wav-Field.ogg"}) {
        EXPECT_EQ(readBytes(mediumHost() + "/Game/" + file), readBytes(installed(file))) << file;
    }
    EXPECT_TRUE(QDir(installed("empty")).exists());
    // The help file lies beside the Game folder on the medium but ends up inside the installed
    // folder.
    EXPECT_EQ(readBytes(installed("manual.html")), "help");

    window->setTicked(Control::chkDesktop, true);
    // The callback's checks hold for the copy screen only: here cmdNext is enabled and picProgress
    // hidden, so it must go before the last press.
    window->onEvents = nullptr;
    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitFinished);
    EXPECT_EQ(readRecord("version"), "1.5");
    // Only the desktop box was ticked, so a shortcut in the programs folder would mean that the
    // two boxes were confused.
    EXPECT_TRUE(QFile::exists(desktopHost("ゲーム.desktop")));
    EXPECT_FALSE(QFile::exists(programsHost("ゲーム.desktop")));
    // 0222 covers the write bits of owner, group and others, so a result of 0 means that nobody
    // may write the file.
    EXPECT_EQ(modeOf(installed("check.dat")) & 0222, 0u);
}

// With path and version both on record, and the program present in that folder, patch mode starts
// at Step 2 and the first press already installs.
TEST_F(Wizard, PatchOverTheRememberedInstallationSkipsTheFolderScreen) {
    setupKeys["information.mode"] = "patch";
    writeGame();
    writeRecord("path", "C:\\Games\\Old\\");
    writeRecord("version", "1.0");
    writeBytes(driveC("Games/Old/game.exe"), "old exe");
    writeBytes(driveC("Games/Old/check.dat"), "check");
    // Both data files start out read-only, so the copy has to replace files that carry no write
    // bit. They part ways at the end: check.dat is read-only again and save/lmt.dat is writable.
    setMode(driveC("Games/Old/check.dat"), 0444);
    writeBytes(driveC("Games/Old/save/lmt.dat"), "lmt");
    setMode(driveC("Games/Old/save/lmt.dat"), 0444);
    startInstaller();
    ASSERT_EQ(module->setup().Step, 2);

    bool folderShown = false;
    // Gathers over all passes, because a panel that appeared briefly and was hidden again would
    // not show up in a check after the press.
    window->onEvents = [&](int) {
        folderShown = folderShown || window->isVisible(Control::picFolder);
    };
    ASSERT_EQ(press(Control::cmdNext), -1);
    EXPECT_FALSE(folderShown);
    EXPECT_EQ(module->setup().Step, 3);
    EXPECT_TRUE(window->isVisible(Control::picFinish));
    // Patch mode replaces files, the read-only check file included.
    EXPECT_EQ(readBytes(driveC("Games/Old/game.exe")), "exe");
    EXPECT_EQ(readRecord("path"), "C:\\Games\\Old\\");

    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitFinished);
    EXPECT_EQ(readRecord("version"), "1.5");
    EXPECT_EQ(modeOf(driveC("Games/Old/check.dat")) & 0222, 0u);
    // 0200 is the owner's write bit. The file had mode 0444 before the patch, so the install must
    // have given the bit back.
    EXPECT_NE(modeOf(driveC("Games/Old/save/lmt.dat")) & 0200, 0u);
}

// Each row enters a folder that must be refused when Next is pressed. The refusal has to leave the
// folder screen usable and the record empty, so that the user can try again.
TEST_F(Wizard, FailedChecksKeepTheFolderPanelAndWriteNothing) {
    struct Row {
        const char* name;
        QString mode;
        QString folder;
        QString error;
    };
    // In the row inside the game folder, the path says "game" where the medium has "Game", so the
    // comparison must ignore case as Windows paths do.
    const Row rows[] = {
        {"an empty folder box", "new", "", "容量\r\nなし"},
        {"a relative folder", "new", "Games\\Game", "容量\r\nなし"},
        {"a drive that does not exist", "new", "Q:\\Game", "容量\r\nなし"},
        {"patch mode without the program", "patch", "C:\\Games\\Empty", "ゲーム\r\nなし"},
        // The install record would hold "M?sica", another folder.
        {"a folder code page 932 cannot hold", "new", "C:\\Games\\M\u00FAsica", "容量\r\nなし"},
        // The copy would fill the medium with copies of itself, or write
        // into the medium.
        {"inside the game folder", "new", mediumWindows() + "\\game\\Sub", "容量\r\nなし"},
        {"holding the game folder", "new", mediumWindows(), "容量\r\nなし"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        setupKeys["information.mode"] = row.mode;
        writeGame();
        // The folder exists but holds no game.exe, so the patch row fails for the missing program
        // and not for a missing folder.
        QDir().mkpath(driveC("Games/Empty"));
        startInstaller();
        ASSERT_EQ(press(Control::cmdNext), -1);  // folder screen
        window->setText(Control::txtFolder, row.folder);
        window->setFocus(Control::cmdCancel);  // where a message box leaves it
        ASSERT_EQ(press(Control::cmdNext), -1);
        EXPECT_EQ(window->focus(), Control::cmdNext);
        EXPECT_EQ(window->messages, QStringList({"テストゲーム ver.1.5|" + row.error}));
        EXPECT_EQ(module->setup().Step, 2);
        EXPECT_TRUE(window->isVisible(Control::picFolder));
        EXPECT_FALSE(window->isVisible(Control::picProgress));
        EXPECT_TRUE(window->isEnabled(Control::cmdNext));
        EXPECT_EQ(window->text(Control::lblTitle), "フォルダ");
        EXPECT_EQ(readRecord("path"), "");
        // The count begins with a pass of the event loop, so zero passes show that not even the
        // count was started.
        EXPECT_EQ(window->eventPasses(), 0);
        EXPECT_FALSE(QFileInfo::exists(driveC("Games/M?sica")));
    }
    // The user corrects the folder, and the next Next installs.
    window->setText(Control::txtFolder, "C:\\Games\\Fixed");
    // The last row left the mode at "new", and a program already in the target does not stop such
    // an install.
    writeBytes(driveC("Games/Fixed/game.exe"), "old");
    ASSERT_EQ(press(Control::cmdNext), -1);
    EXPECT_EQ(module->setup().Step, 3);
    // The folder was typed without a closing backslash, and the record holds it with one:
    // C:\Games\Fixed becomes C:\Games\Fixed\.
    EXPECT_EQ(readRecord("path"), "C:\\Games\\Fixed\\");
}

// The question is asked in the middle of a copy. No lets the same press() run on to the finish
// screen, while Yes makes it return the cancelled status.
TEST_F(Wizard, CancelAsksAndEndsOnlyOnYes) {
    writeGame();
    struct Row {
        const char* name;
        bool yes;
        int status;
    };
    const Row rows[] = {
        {"No: the install goes on", false, -1},
        {"Yes: the program ends between two files", true, mdlSetup::kExitCancelled},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        writeGame();
        startInstaller();
        ASSERT_EQ(press(Control::cmdNext), -1);
        // Cancel is pressed while the second file is announced.
        bool pressed = false;
        // Cancel is clicked from within an event pass, so the click runs nested inside the press()
        // that is copying. The flag keeps it to one click, as the list of questions must hold a
        // single entry.
        window->onEvents = [&](int) {
            if (!pressed && window->text(Control::lblProgress).contains(" 2/")) {
                pressed = true;
                // The answer is queued before the click because the click asks its question at
                // once.
                window->answers.push_back(row.yes);
                module->cmdCancel_Click();
            }
        };
        EXPECT_EQ(press(Control::cmdNext), row.status);
        EXPECT_EQ(window->questions,
                  QStringList({"テストゲーム ver.1.5|中止しますか？\r\n後でもう一度"}));
        // Both rows share this record: the path is written before the second file, and the version
        // is still missing even when the copy went through, as nobody has pressed the finish
        // button.
        EXPECT_EQ(readRecord("path"), "C:\\Program Files\\Game\\");
        EXPECT_EQ(readRecord("version"), "");
        if (row.yes) {
            // The first file was copied before the question; nothing after.
            EXPECT_TRUE(QFile::exists(installed("check.dat")));
            EXPECT_FALSE(QFile::exists(installed("save/lmt.dat")));
            EXPECT_EQ(module->setup().Step, 2);
        } else {
            EXPECT_EQ(module->setup().Step, 3);
            EXPECT_TRUE(QFile::exists(installed("save/lmt.dat")));
        }
    }
}

// Closing the window counts as Cancel on the welcome screen and as the finish button on the last
// one, where there is nothing left to cancel.
TEST_F(Wizard, ClosingTheWindowAsksBeforeTheFinishScreenAndFinishesAfterIt) {
    writeGame();
    startInstaller();

    int refused = 0;
    window->answers = {false};
    // Answering No keeps the program running, and the close request is counted as refused exactly
    // once.
    EXPECT_EQ(closeWindow(&refused), -1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(window->questions.size(), 1);

    window->answers = {true};
    EXPECT_EQ(closeWindow(), mdlSetup::kExitCancelled);
    EXPECT_EQ(readRecord("version"), "");

    freshRow();
    writeGame();
    startInstaller();
    press(Control::cmdNext);
    press(Control::cmdNext);
    ASSERT_EQ(module->setup().Step, 3);
    window->setTicked(Control::chkProgram, true);
    // The same work as a press of the finish button: the version is recorded and the ticked box
    // gets its shortcut, without a question.
    EXPECT_EQ(closeWindow(), mdlSetup::kExitFinished);
    EXPECT_TRUE(window->questions.isEmpty());
    EXPECT_EQ(readRecord("version"), "1.5");
    EXPECT_TRUE(QFile::exists(programsHost("ゲーム.desktop")));
}

// An error from the file system in the middle of the copy must reach the user as a message with
// the Windows path, and end the program with the error status.
TEST_F(Wizard, AHostFailureIsShownAndEndsTheProgram) {
    setupKeys["information.mode"] = "patch";
    writeGame();
    writeRecord("path", "C:\\Games\\Old\\");
    writeBytes(driveC("Games/Old/game.exe"), "old");
    // A folder where the copy must put a file.
    QDir().mkpath(driveC("Games/Old/check.dat"));
    startInstaller();
    // Only the path is on record here, without a version, and this press leads to the folder
    // screen. The copy starts with the second one.
    ASSERT_EQ(press(Control::cmdNext), -1);
    window->setText(Control::txtFolder, "C:\\Games\\Old");
    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitError);
    ASSERT_EQ(window->messages.size(), 1);
    // The title and the first sentence are compared exactly. What follows depends on the failure,
    // so further down only the path is looked for.
    EXPECT_TRUE(
        window->messages[0].startsWith("テストゲーム ver.1.5|ファイルをコピーできませんでした。"))
        << window->messages[0].toStdString();
    EXPECT_TRUE(window->messages[0].contains("C:\\Games\\Old\\check.dat"));
}

// The library is not needed until the first music file, so a missing one stops neither the start
// nor the copy.
TEST_F(Wizard, AMissingConversionLibraryEndsTheProgramAtTheFirstConversion) {
    writeGame();
    startInstaller(
        std::make_unique<QvoggLibrary>(HostProgram::folder(), "libflow-no-such-library.so"));
    press(Control::cmdNext);
    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitError);
    ASSERT_EQ(window->messages.size(), 1);
    EXPECT_TRUE(window->messages[0].contains("音楽変換ライブラリを読み込めませんでした。"));
    EXPECT_TRUE(window->messages[0].contains("libflow-no-such-library.so"));
    // The copy was complete before the first conversion.
    EXPECT_TRUE(QFile::exists(installed("Music/Wav-Field.ogg")));
    EXPECT_FALSE(QFile::exists(installed("Music/Wav-Field.wav")));
}

// An exception of the standard library, thrown by the converter, must also end in a message and
// the error status instead of leaving press().
TEST_F(Wizard, AFailureThatIsNotTheHostsIsShownAndEndsTheProgram) {
    class ExhaustedConverter : public MusicConverter {
    public:
        // Throws on the first operation, so the failure comes in the music part, after the copy.
        int32_t OggToWavQv(const QByteArray&, int32_t) override { throw std::bad_alloc(); }
    };
    writeGame();
    startInstaller(std::make_unique<ExhaustedConverter>());
    press(Control::cmdNext);
    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitError);
    ASSERT_EQ(window->messages.size(), 1);
    // The reason comes last and its wording may differ between standard libraries, so the
    // comparison stops before it.
    EXPECT_TRUE(window->messages[0].startsWith(
        "テストゲーム ver.1.5|予期しないエラーが発生しました。\r\n理由: "))
        << window->messages[0].toStdString();
}

// A source that cannot be decoded does not end the program: it is skipped, the other file is still
// converted, and the failed ones are listed in one message.
TEST_F(Wizard, SourcesThatCannotBeDecodedAreNamedBeforeTheFinishScreen) {
    writeGameFile("Music/Wav-Bad.ogg", "bad data");
    writeGame();
    startInstaller();
    press(Control::cmdNext);
    ASSERT_EQ(press(Control::cmdNext), -1);
    const QString music = installed("Music/");
    // After the failed operation 0 nothing is saved or changed, but 5 is still called, so the
    // source is let go on this path too.
    EXPECT_EQ(converter->calls.filter("Bad"),
              QStringList({"0 " + music + "Wav-Bad.ogg", "5 " + music + "Wav-Bad.ogg"}));
    EXPECT_FALSE(QFile::exists(music + "Wav-Bad.wav"));
    EXPECT_FALSE(QFile::exists(music + "Midi-Bad.wav"));
    EXPECT_TRUE(QFile::exists(music + "Midi-Field.wav"));
    EXPECT_EQ(window->messages,
              QStringList({"テストゲーム ver.1.5|次の音楽ファイルは変換できませんでした。\r\n"
                           "C:\\Program Files\\Game\\Music\\Wav-Bad.ogg"}));
    // The title at the time of the message is still that of the music screen, which places the
    // message before the change to Step 3.
    EXPECT_EQ(window->messageScreens, QStringList({"音楽"}));
    EXPECT_EQ(module->setup().Step, 3);
}

// An empty game folder: one read of it while the count lets the window run.
TEST_F(Wizard, NoMusicAndAnEmptySourceTreeGoStraightToTheFinishScreen) {
    // The medium is set up by hand, since writeGame() would add game files and music.
    writeBytes(mediumHost() + "/manual.html", "help");
    writeSetup();
    startInstaller();
    press(Control::cmdNext);
    window->progress.clear();
    ASSERT_EQ(press(Control::cmdNext), -1);
    // One pass before the count and one for the single folder, where the four folders of
    // writeGame() give five in all. With no files there is no "1/4" label and no bar position.
    EXPECT_EQ(window->progress,
              QStringList({"label:数えています", "events", "events", "label:コピー中"}));
    EXPECT_TRUE(converter->calls.isEmpty());
    EXPECT_EQ(module->setup().Step, 3);
    EXPECT_EQ(readBytes(installed("manual.html")), "help");
}

}  // namespace

namespace {

// The game program, when it is a host program, can run once installed even
// from a medium that shows every file without its run bits; it stays
// read-only. A Windows program and a data file are left as they were.
TEST_F(Wizard, AHostGameProgramGetsItsRunBitAndKeepsItsReadOnlyAttribute) {
    // All rows install under the same program name, so the contents alone decide about the run
    // bit.
    struct Row {
        const char* name;
        QByteArray bytes;
        mode_t installed;
    };
    // The first literal is split after \x7f because the E that follows is itself a hex digit and
    // would be read as part of the escape. The mode 0555 is 0444 with the run bits 0111 added and
    // no write bit.
    const Row rows[] = {
        {"an ELF program",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01",
                    7),
         0555},
        {"a script", "#!/bin/sh\necho game\n", 0555},
        {"a Windows program", "MZ\x90\x00", 0444},
        {"a data file", "data", 0444},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        // The key uses a Windows separator while the file is written as bin/game, so the name has
        // to be translated before the program is found.
        setupKeys["information.exe"] = "bin\\game";
        writeGameFile("bin/game", row.bytes);
        setMode(mediumHost() + "/Game/bin/game", 0444);
        writeBytes(mediumHost() + "/manual.html", "help");
        writeSetup();
        startInstaller();
        press(Control::cmdNext);
        ASSERT_EQ(press(Control::cmdNext), -1);
        // 0777 keeps the permission bits and drops the file type that a mode also carries.
        EXPECT_EQ(modeOf(programFilesHost("Game/bin/game")) & 0777, row.installed);
    }
}

}  // namespace
