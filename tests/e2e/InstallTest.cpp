// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "HostProgram.h"
#include "InstallFixture.h"
#include "QvoggLibrary.h"
#include "RecordingWindow.h"
#include "clsSetup.h"

namespace {

// Clicks the real installer through whole runs and checks the files, modes, music, shortcuts and
// record it leaves, along with the screens and message boxes on the way. installToFinish stops on
// the finish screen, where a test can still set the shortcut boxes; one more Next applies them and
// ends the run. Tests that run the installer repeatedly keep the same prefix and assign a fresh
// seam before each new run, so that ended and messages speak of that run alone. The progress test
// builds mdlSetup itself to put a recorder in front of the window.
class Install : public InstallFixture {
protected:
    // Every file and folder below a host folder, relative, sorted, folders
    // with a trailing '/'.
    static QStringList treeOf(const QString& hostFolder) {
        QStringList tree;
        QDirIterator it(hostFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The slash tells a folder from a file of the same name and lets an empty folder count
            // in a comparison of two trees.
            tree << QDir(hostFolder).relativeFilePath(path) +
                        (QFileInfo(path).isDir() ? QStringLiteral("/") : QString());
        }
        // QDirIterator gives no fixed order, so both sides of a comparison have to be sorted.
        tree.sort();
        return tree;
    }

    // False also when the tool cannot be started or takes longer than 20 seconds. The exit status
    // is asked before the exit code, which means nothing after a crash.
    static bool toolAccepts(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Tells a file that was left alone from one that was replaced by a new file with the same
    // contents; -1 if the file cannot be examined.
    static qint64 inodeOf(const QString& hostPath) {
        struct stat st;
        return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0
                   ? static_cast<qint64>(st.st_ino)
                   : -1;
    }

    // Welcome, folder screen, install step: ends on the finish screen.
    void installToFinish() {
        click(Control::cmdNext);
        ASSERT_TRUE(window().isVisible(Control::picFolder));
        // The copy and the conversion run inside this click, so the finish screen is already up
        // when it returns.
        click(Control::cmdNext);
        ASSERT_TRUE(window().isVisible(Control::picFinish));
        // Reaching the finish screen does not end the program; the end status comes with the next
        // Next.
        ASSERT_FALSE(ended().has_value());
    }
};

TEST_F(Install, NewInstallLeavesEveryFileAttributeShortcutAndRecord) {
    writeMedium();
    startInstaller();
    installToFinish();
    window().setTicked(Control::chkDesktop, true);
    window().setTicked(Control::chkProgram, true);
    click(Control::cmdNext);
    ASSERT_EQ(ended(), mdlSetup::kExitFinished);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();

    // The tree as on the medium, with the converted music and the help file.
    const QString game = mediumHost() + "/テストゲーム";
    // The expected tree starts from the medium, so the Ogg files and the empty folders must arrive
    // too. Added are the three converted WAV files and the help file, which lies beside the game
    // folder on the medium but inside it once installed.
    QStringList expected = treeOf(game);
    expected << "説明書.html"
             << "音楽/Wav-Field.wav"
             << "音楽/Midi-Field.wav"
             << "音楽/Wav-Theme.wav";
    expected.sort();
    EXPECT_EQ(treeOf(installedHost()), expected);
    for (const QString& file : gameFiles()) {
        EXPECT_EQ(readBytes(installedHost(file)), readBytes(game + '/' + file))
            << file.toStdString();
    }
    EXPECT_EQ(readBytes(installedHost("説明書.html")), "<html>help</html>");

    // Attributes: a read-only file arrives read-only; the check file is made
    // read-only and the lmt file writable by the finish.
    EXPECT_EQ(modeOf(installedHost("data/readonly.dat")) & 0222, 0u);
    // 0222 covers the write bits of owner, group and others, so none may be left; for the lmt file
    // below, the owner's bit 0200 is enough.
    EXPECT_EQ(modeOf(installedHost("data/check.dat")) & 0222, 0u);
    EXPECT_NE(modeOf(installedHost("save/lmt.dat")) & 0200, 0u);

    // Music: the full copy as decoded, the reduced copy at half the rate in
    // one channel of 8 bits; none for the tune that has a MIDI version.
    const struct {
        // Each size is the 46-byte header plus the data: 66150 * 4 + 46 = 264646 for the full
        // copy, 66150 / 2 + 46 = 33121 for the reduced one, and 11025 * 2 + 46 = 22096 for the
        // theme.
        const char* file;
        qint64 size;
        int channels;
        int rate;
        int bits;
    } wavs[] = {
        {"音楽/Wav-Field.wav", 264646, 2, 44100, 16},
        {"音楽/Midi-Field.wav", 33121, 1, 22050, 8},
        {"音楽/Wav-Theme.wav", 22096, 1, 22050, 16},
    };
    for (const auto& wav : wavs) {
        SCOPED_TRACE(wav.file);
        const WavFacts facts = wavFacts(installedHost(wav.file));
        EXPECT_TRUE(facts.valid);
        EXPECT_EQ(facts.fileSize, wav.size);
        EXPECT_EQ(facts.channels, wav.channels);
        EXPECT_EQ(facts.rate, wav.rate);
        EXPECT_EQ(facts.bits, wav.bits);
    }
    EXPECT_FALSE(QFile::exists(installedHost("音楽/Midi-Theme.wav")));

    // The record and both shortcuts, in the published shortcut format.
    EXPECT_EQ(readRecord("path"), "C:\\Program Files\\テストゲーム\\");
    // The version is recorded by the finish, unlike the path, which is already there while files
    // are being copied.
    EXPECT_EQ(readRecord("version"), "1.10");
    for (const QString& shortcut :
         {desktopHost("テストゲーム.lnk"), programsHost("テストゲーム.lnk")}) {
        SCOPED_TRACE(shortcut.toStdString());
        ASSERT_TRUE(QFile::exists(shortcut));
        EXPECT_TRUE(toolAccepts("lnkinfo", {shortcut}));
        EXPECT_TRUE(readBytes(shortcut).contains("game.exe"));
    }
}

// Builds the module without SetupProgram, because the window factory is the place where a
// RecordingWindow can be wrapped around the real window to log each label and bar change.
TEST_F(Install, ProgressLabelsAndBarsComeInOrder) {
    writeMedium();
    RecordingWindow* recorder = nullptr;
    mdlSetup module(
        [&](SetupEvents& events) {
            auto window = std::make_unique<frmSetup>();
            window->setEvents(&events);
            window->setModalSeam(&seam);
            auto recording = std::make_unique<RecordingWindow>(std::move(window));
            // The plain pointer is taken before the ownership moves to the module, and holds only
            // as long as the module keeps the window.
            recorder = recording.get();
            return std::unique_ptr<SetupWindow>(std::move(recording));
        },
        std::make_unique<QvoggLibrary>(HostProgram::folder()), mediumWindows());
    module.Main();
    // The clicks go to the wrapped real window, since the recorder has no widgets of its own to
    // press here.
    QTest::mouseClick(recorder->real().widget(Control::cmdNext), Qt::LeftButton);
    QTest::mouseClick(recorder->real().widget(Control::cmdNext), Qt::LeftButton);
    ASSERT_EQ(module.setup().Step, 3);
    // Percentages and bars count the files already done, cut to whole numbers: at file 8 of 8,
    // seven are done, so 87% and not 100%. The bar values fit a full length of 4215, where 7/8
    // gives 3688 and 1/2 gives 2107. The second tune has no lines for a reduced copy, as it has a
    // MIDI version.
    EXPECT_EQ(recorder->progress, QStringList({
                                      "label:ファイルを数えています",
                                      "label:コピー中",
                                      "label:コピー中 1/8 (0%)",
                                      "bar:0",
                                      "label:コピー中 2/8 (12%)",
                                      "bar:526",
                                      "label:コピー中 3/8 (25%)",
                                      "bar:1053",
                                      "label:コピー中 4/8 (37%)",
                                      "bar:1580",
                                      "label:コピー中 5/8 (50%)",
                                      "bar:2107",
                                      "label:コピー中 6/8 (62%)",
                                      "bar:2634",
                                      "label:コピー中 7/8 (75%)",
                                      "bar:3161",
                                      "label:コピー中 8/8 (87%)",
                                      "bar:3688",
                                      "label: 1/2 (0%) 読み込み中",
                                      "bar:0",
                                      "label: 1/2 (0%) WAV を保存中",
                                      "label: 1/2 (0%) 軽量版を作成中",
                                      "label: 1/2 (0%) 軽量版を保存中",
                                      "label: 2/2 (50%) 読み込み中",
                                      "bar:2107",
                                      "label: 2/2 (50%) WAV を保存中",
                                  }));
    // The window showed the label as it was last set, before the finish
    // screen hid the progress panel.
    EXPECT_EQ(recorder->real().text(Control::lblProgress), " 2/2 (50%) WAV を保存中");
    EXPECT_FALSE(recorder->real().isVisible(Control::picProgress));
}

TEST_F(Install, PatchOverAnInstallationSkipsTheFolderScreen) {
    writeMedium();
    startInstaller();
    installToFinish();
    // The first run has to be finished, not just copied, or no version would be recorded for the
    // patch to compare with.
    click(Control::cmdNext);
    ASSERT_EQ(ended(), mdlSetup::kExitFinished);

    // The next version arrives as a patch with a changed file.
    setupKeys["information.mode"] = "patch";
    // Changed keys reach the medium only with the writeSetup below; the window then shows the step
    // from 1.10 to 1.20.
    setupKeys["information.version"] = "1.20";
    // The ending of the shortcut name chooses the format: .lnk gives a Windows shortcut, .desktop
    // a desktop entry.
    setupKeys["information.shortcut"] = "テストゲーム.desktop";
    writeSetup();
    writeBytes(mediumHost() + "/テストゲーム/game.exe", "patched program");
    // Without a fresh seam, the end status of the first run would still be there and ended() would
    // tell nothing about the patch.
    seam = ScriptedModalSeam();
    startInstaller();
    EXPECT_EQ(window().text(Control::txtMessage), "1.10→1.20\r\n\r\nパッチを当てます。");
    EXPECT_EQ(window().text(Control::txtFolder), "C:\\Program Files\\テストゲーム\\");
    // Looking only after the click would miss a folder screen shown for a moment, so a timer of 0
    // ms looks whenever the installer lets events through during the click.
    bool folderShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { folderShown = folderShown || window().isVisible(Control::picFolder); });
    watch.start(0);
    // One click leads from the welcome screen to the finish screen, where a new install needs two.
    click(Control::cmdNext);
    watch.stop();
    EXPECT_FALSE(folderShown);
    ASSERT_TRUE(window().isVisible(Control::picFinish));
    // Leaving the finish screen's boxes as found keeps no shortcut of the
    // new name; ticking one makes a desktop entry.
    window().setTicked(Control::chkDesktop, true);
    click(Control::cmdNext);
    ASSERT_EQ(ended(), mdlSetup::kExitFinished);
    EXPECT_EQ(readBytes(installedHost("game.exe")), "patched program");
    EXPECT_EQ(readRecord("version"), "1.20");
    const QString entry = desktopHost("テストゲーム.desktop");
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(toolAccepts("desktop-file-validate", {entry}));
}

TEST_F(Install, SecondRunConvertsOnlyTheMissingCopies) {
    writeMedium();
    startInstaller();
    installToFinish();
    click(Control::cmdNext);
    ASSERT_EQ(ended(), mdlSetup::kExitFinished);

    // The inodes are taken before the second run; equal ones afterwards show that the copies were
    // not written anew.
    const qint64 fullCopy = inodeOf(installedHost("音楽/Wav-Field.wav"));
    const qint64 themeCopy = inodeOf(installedHost("音楽/Wav-Theme.wav"));
    // Only the reduced copy is removed, so the tune still has its full copy and just part of its
    // work is due.
    ASSERT_TRUE(QFile::remove(installedHost("音楽/Midi-Field.wav")));
    seam = ScriptedModalSeam();
    startInstaller();
    installToFinish();
    // MusicMax counts the tunes with work to do, so the complete theme is left out; a first run
    // has two, as the progress labels show.
    EXPECT_EQ(program->module().setup().MusicMax, 1);
    // The copies that were there stay the same files; the missing one is back.
    EXPECT_EQ(inodeOf(installedHost("音楽/Wav-Field.wav")), fullCopy);
    EXPECT_EQ(inodeOf(installedHost("音楽/Wav-Theme.wav")), themeCopy);
    EXPECT_EQ(wavFacts(installedHost("音楽/Midi-Field.wav")).fileSize, 33121);
}

// No first run is made here: the record, one check file and one shortcut stand in for an
// installation, in a folder other than the default.
TEST_F(Install, RefusalAppliesShortcutsAndAttributesButKeepsTheVersion) {
    setupKeys["information.mode"] = "patch";
    writeMedium();
    writeRecord("path", "C:\\Games\\Installed\\");
    // 1.1 and 1.10 count as the same version, which is why the patch is refused. The different
    // spelling also lets the end of the test show that the record was not rewritten.
    writeRecord("version", "1.1");
    writeBytes(driveC("Games/Installed/data/check.dat"), "check");
    writeBytes(programsHost("テストゲーム.lnk"), "old shortcut");
    startInstaller();
    EXPECT_EQ(window().text(Control::txtMessage), "1.1→1.10\r\n\r\n同じ版がすでに入っています。");
    EXPECT_TRUE(window().isVisible(Control::picFinish));
    EXPECT_FALSE(window().isEnabled(Control::cmdCancel));
    // The boxes start out as the shortcuts are found: none on the desktop, one in the start menu.
    EXPECT_FALSE(window().isTicked(Control::chkDesktop));
    EXPECT_TRUE(window().isTicked(Control::chkProgram));
    // Both boxes are turned round, so that the finish has one shortcut to make and one to remove.
    window().setTicked(Control::chkDesktop, true);
    window().setTicked(Control::chkProgram, false);
    click(Control::cmdNext);
    ASSERT_EQ(ended(), mdlSetup::kExitFinished);
    EXPECT_TRUE(QFile::exists(desktopHost("テストゲーム.lnk")));
    EXPECT_FALSE(QFile::exists(programsHost("テストゲーム.lnk")));
    // The check file is made read-only in the recorded folder, not in the default one under
    // Program Files, which must not even be created.
    EXPECT_EQ(modeOf(driveC("Games/Installed/data/check.dat")) & 0222, 0u);
    EXPECT_EQ(readRecord("version"), "1.1");
    EXPECT_FALSE(QDir(driveC("Program Files/テストゲーム")).exists());
}

TEST_F(Install, ChecksOfTheInstallStepKeepTheFolderScreen) {
    struct Row {
        const char* name;
        QString mode;
        QString folder;
        QString error;
    };
    // The first three folders are refused for a new install: nothing, a path without a drive, and
    // a drive that does not exist. The last one exists but holds no game to patch.
    const Row rows[] = {
        {"empty box", "new", "",
         "そのフォルダには入れられません。\r\n別のフォルダを選んでください。"},
        {"relative text", "new", "Games",
         "そのフォルダには入れられません。\r\n別のフォルダを選んでください。"},
        {"missing drive", "new", "Q:\\Games",
         "そのフォルダには入れられません。\r\n別のフォルダを選んでください。"},
        {"patch without the game", "patch", "C:\\", "ゲームが見つかりません。"},
    };
    writeMedium();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The medium is written once; only the setup description changes from row to row.
        setupKeys["information.mode"] = row.mode;
        writeSetup();
        seam = ScriptedModalSeam();
        startInstaller();
        click(Control::cmdNext);
        // In the patch row, too, the folder screen appears, because no installation is on record
        // to skip it.
        ASSERT_TRUE(window().isVisible(Control::picFolder));
        window().setText(Control::txtFolder, row.folder);
        click(Control::cmdNext);
        EXPECT_EQ(messages(), QStringList({"テストゲーム ver.1.10|" + row.error}));
        EXPECT_TRUE(window().isVisible(Control::picFolder));
        EXPECT_TRUE(window().isEnabled(Control::cmdNext));
        // Step 2 is the folder screen and step 3 the finish screen. A refused folder must leave
        // the step as it was, so that another one can be tried.
        EXPECT_EQ(program->module().setup().Step, 2);
        EXPECT_FALSE(ended().has_value());
        // The path is recorded only once the checks have passed. An entry left by one row would
        // also change how the next row starts.
        EXPECT_EQ(readRecord("path"), "");
    }
}

TEST_F(Install, CancelDuringTheCopy) {
    struct Row {
        const char* name;
        bool yes;
    };
    const Row rows[] = {{"No: the install goes on", false}, {"Yes: the program ends", true}};
    writeMedium();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The tree of the row before has to go, or its files would be counted as copied in this
        // run.
        QDir(installedHost()).removeRecursively();
        seam = ScriptedModalSeam();
        startInstaller();
        click(Control::cmdNext);
        // Cancel is clicked at the first moment the window answers after the
        // first file is copied: while a later one is announced (the window
        // may answer only every few milliseconds, at the last file at the
        // latest).
        bool clicked = false;
        QTimer user;
        // This runs inside the click on Next below, while the copy lets events through; a click
        // made after that one returned would come too late.
        QObject::connect(&user, &QTimer::timeout, [&] {
            const QString label = window().text(Control::lblProgress);
            // The space after the word leaves out the bare label shown before the first file. With
            // eight files, "1/" can only be the first of them.
            if (!clicked && label.startsWith("コピー中 ") && !label.startsWith("コピー中 1/")) {
                // Set before the click, so that a further tick cannot press Cancel again; the one
                // box expected below depends on it.
                clicked = true;
                // The answer must be queued first, since the question is asked and answered within
                // the click on Cancel.
                seam.queueAnswer(row.yes);
                click(Control::cmdCancel);
            }
        });
        user.start(0);
        click(Control::cmdNext);
        user.stop();
        ASSERT_EQ(seam.shown().size(), 1);
        EXPECT_EQ(seam.shown()[0].kind, ModalSeam::Kind::yesNo);
        EXPECT_EQ(seam.shown()[0].title, "テストゲーム ver.1.10");
        EXPECT_EQ(seam.shown()[0].text,
                  "セットアップを中止しますか？\r\nコピーしたファイルは残ります。");
        // The path is recorded before the copy is over, so it stays even after a cancel, while the
        // version is still missing in both rows.
        EXPECT_EQ(readRecord("path"), "C:\\Program Files\\テストゲーム\\");
        EXPECT_EQ(readRecord("version"), "");
        QStringList copied;
        for (const QString& file : gameFiles()) {
            if (QFile::exists(installedHost(file))) {
                copied << file;
            }
        }
        if (row.yes) {
            EXPECT_EQ(ended(), mdlSetup::kExitCancelled);
            EXPECT_FALSE(copied.isEmpty());
            // Some files but not all: the cancel takes effect between two copies, keeps what is
            // already there and never gets to the music.
            EXPECT_LT(copied.size(), gameFiles().size());
            EXPECT_FALSE(QFile::exists(installedHost("音楽/Wav-Field.wav")));
        } else {
            EXPECT_FALSE(ended().has_value());
            // After a No, the copy must go on without losing the file that was being announced.
            EXPECT_EQ(copied.size(), gameFiles().size());
            EXPECT_TRUE(window().isVisible(Control::picFinish));
        }
    }
}

TEST_F(Install, ClosingTheFinishScreenIsTheSameAsNext) {
    writeMedium();
    startInstaller();
    // Before the finish screen, closing asks; No keeps the window.
    window().close();
    EXPECT_TRUE(window().isVisible());
    // No answer was queued for this box, and the window stays, so the seam's answer by itself is
    // No.
    EXPECT_EQ(seam.shown().size(), 1);
    installToFinish();
    window().setTicked(Control::chkDesktop, true);
    window().close();
    EXPECT_EQ(ended(), mdlSetup::kExitFinished);
    // Still the one box from the welcome screen: closing the finish screen asks nothing and does
    // the work of Next, including the version, the shortcut and the file modes.
    EXPECT_EQ(seam.shown().size(), 1);
    EXPECT_EQ(readRecord("version"), "1.10");
    EXPECT_TRUE(QFile::exists(desktopHost("テストゲーム.lnk")));
    EXPECT_EQ(modeOf(installedHost("data/check.dat")) & 0222, 0u);
}

TEST_F(Install, FolderButtonTakesThePickedFolderOrKeepsTheBox) {
    writeMedium();
    // The folder is made on the drive so that the second pick names a place that exists.
    QDir().mkpath(driveC("Games"));
    startInstaller();
    click(Control::cmdNext);
    const QString label = window().text(Control::lblFolder);

    // An empty answer stands for a dialog closed without a choice; neither the box nor the label
    // beside it may change.
    picker.answer = "";
    click(Control::cmdFolder);
    // The dialog starts in the parent of the proposed game folder.
    EXPECT_EQ(picker.starts, QStringList({"C:\\Program Files"}));
    EXPECT_EQ(window().text(Control::txtFolder), "C:\\Program Files\\テストゲーム\\");
    EXPECT_EQ(window().text(Control::lblFolder), label);

    picker.answer = "C:\\Games";
    click(Control::cmdFolder);
    // The picked folder is taken as the parent: the game's folder name and a closing backslash are
    // added to it.
    EXPECT_EQ(window().text(Control::txtFolder), "C:\\Games\\テストゲーム\\");
    click(Control::cmdNext);
    ASSERT_TRUE(window().isVisible(Control::picFinish));
    // Looked up through driveC, since installedHost points into Program Files.
    EXPECT_TRUE(QFile::exists(driveC("Games/テストゲーム/game.exe")));
    EXPECT_EQ(readRecord("path"), "C:\\Games\\テストゲーム\\");
}

}  // namespace
