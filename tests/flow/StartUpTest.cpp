// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <functional>

#include "FlowFixture.h"
#include "WinePrefix.h"
#include "clsSetup.h"

namespace {

// Starts the installer against a prepared medium and install record, and checks what start-up
// decided and what its window shows. A test changes setupKeys if it needs to, writes them with
// writeSetup, lays out records and files, and only then calls startInstaller, because start-up
// reads what is on disk at that moment. The results are read from module->setup(), from window and
// from mainEnded, which is -1 while the program goes on and mdlSetup::kExitError when start-up
// ended it. The helper here turns a backslash followed by the letter n, as written in setup texts,
// into the CR LF that the message box is expected to hold.
QString crlf(QString text) { return text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n")); }

class StartUp : public FlowFixture {};

// Only the exact text "new" selects a new install. A remembered path is used in both modes, but
// Step becomes 2 only in patch mode with the check file in the remembered folder.
TEST_F(StartUp, ModesChooseTheFolderTheTextAndTheNextStep) {
    struct Row {
        const char* name;
        QString mode;
        QString recordPath;     // "" writes none
        QString recordVersion;  // "" writes none
        bool checkFile;         // present in the remembered folder
        // The step start-up stops at: 1 is before the folder screen, 2 is past it. The refusals
        // tested further down stop at 3.
        int16_t step;
        QString fullPath;
        QString message;
    };
    // The final backslash matters, because FullPath is compared with this exact text. On the host
    // this is the folder Games/Old, where the check file is written below.
    const QString remembered = QStringLiteral("C:\\Games\\Old\\");
    // Expected when the record holds no path, as in the first row.
    const QString fallback = QStringLiteral("C:\\Program Files\\Game\\");
    const Row rows[] = {
        {"new install, no record", "new", "", "", false, 1, fallback, "新規\r\n開始"},
        {"new install ignores a recorded version", "new", remembered, "1.0", true, 1, remembered,
         "新規\r\n開始"},
        {"patch over the remembered installation", "patch", remembered, "1.0", true, 2, remembered,
         "1.0→1.5\r\n\r\nパッチ\r\n開始"},
        {"patch without the check file", "", remembered, "1.0", false, 1, remembered,
         "1.0→1.5\r\n\r\nパッチ\r\n開始"},
        {"capital New is patch mode", "New", remembered, "", true, 2, remembered, "パッチ\r\n開始"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        setupKeys["information.mode"] = row.mode;
        writeSetup();
        // An empty column leaves the entry out of the record altogether, so the row tests a
        // missing entry and not one with an empty value.
        if (!row.recordPath.isEmpty()) {
            writeRecord("path", row.recordPath);
        }
        if (!row.recordVersion.isEmpty()) {
            writeRecord("version", row.recordVersion);
        }
        // The file always goes to Games/Old, so a row that asks for it makes sense only with the
        // remembered path in its record.
        if (row.checkFile) {
            writeBytes(driveC("Games/Old/check.dat"), "x");
        }
        startInstaller();
        ASSERT_EQ(mainEnded, -1);
        const clsSetup& s = module->setup();
        EXPECT_EQ(s.Step, row.step);
        EXPECT_EQ(s.FullPath, row.fullPath);
        EXPECT_TRUE(s.Success);
        // The comparison is case-sensitive: "New" and the empty mode both count as patch, so they
        // expect ModeNew false and OverWrite true.
        EXPECT_EQ(s.ModeNew, row.mode == "new");
        EXPECT_EQ(s.OverWrite, row.mode != "new");
        // The version line appears only in patch mode with a recorded version. The second row
        // records 1.0 but is a new install, and the "New" row is a patch without a recorded
        // version, so both expect the plain text.
        EXPECT_EQ(window->text(Control::txtMessage), row.message);
        EXPECT_EQ(window->caption(), QStringLiteral("テストゲーム ver.1.5"));
        EXPECT_TRUE(window->shown());
        EXPECT_TRUE(window->isEnabled(Control::cmdNext));
        EXPECT_TRUE(window->isEnabled(Control::cmdCancel));
        // The folder screen is skipped with the remembered folder in the box.
        if (row.step == 2) {
            EXPECT_EQ(window->text(Control::txtFolder), row.fullPath);
            EXPECT_TRUE(window->text(Control::lblFolder).startsWith(QStringLiteral("空き容量：")));
            EXPECT_TRUE(window->text(Control::lblFolder).endsWith(QStringLiteral("MB")));
        } else {
            // The box still reads as the name of its control, which shows that start-up puts no
            // folder in it while the folder screen is yet to come.
            EXPECT_EQ(window->text(Control::txtFolder), QStringLiteral("txtFolder"));
        }
        // The first row writes no record beforehand, yet the folder for it must exist once
        // start-up is through.
        EXPECT_TRUE(QFileInfo(recordHost()).dir().exists());
    }
}

TEST_F(StartUp, WelcomeScreenHidesThePanelsAndLinesThemUpWithTheMessage) {
    writeSetup();
    startInstaller();
    // The three panels share the left edge 1680, but picFinish sits 360 higher than the other two
    // (2400 against 2760), so each has its own expected top.
    const struct {
        Control control;
        int left;
        int top;
    } places[] = {
        {Control::picFolder, 1680, 2760},
        {Control::picProgress, 1680, 2760},
        {Control::picFinish, 1680, 2400},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(controlName(place.control));
        // Hidden panels must already be in place, because positions are checked here while none of
        // them is visible.
        EXPECT_FALSE(window->isVisible(place.control));
        EXPECT_EQ(window->left(place.control), place.left);
        EXPECT_EQ(window->top(place.control), place.top);
    }
    EXPECT_EQ(window->text(Control::lblTitle), QStringLiteral("ようこそ"));
    EXPECT_EQ(window->text(Control::cmdHelp), QStringLiteral("説明書"));
    // Of the four button captions only this one differs on the refusal screen, where the same
    // button reads 完了(&F).
    EXPECT_EQ(window->text(Control::cmdNext), QStringLiteral("次へ(&N) >"));
    EXPECT_EQ(window->text(Control::cmdPatch), QStringLiteral("パッチ確認"));
    EXPECT_EQ(window->text(Control::cmdCancel), QStringLiteral("キャンセル"));
    EXPECT_EQ(window->text(Control::chkDesktop), QStringLiteral("デスクトップ"));
    EXPECT_EQ(window->text(Control::chkProgram), QStringLiteral("スタートメニュー"));
}

// What the installed and the offered version lead to in patch mode.
TEST_F(StartUp, VersionDecision) {
    // All three versions are texts, since the rows also try values that are not numbers.
    struct Row {
        const char* name;
        QString installed;
        QString offered;
        QString limit;
        QString refusal;  // "" when accepted
    };
    // The versions are compared as decimal numbers, not part by part: 1.10 is 1.1, so 1.9 is
    // greater than it. Equal or greater installed versions are refused first. Only a lower one is
    // held against the limit, which is inclusive: 1.0 passes a limit of 1.0 and 0.9 does not. That
    // is why an empty limit does no harm with 2.0 installed but is reported with 1.0. In the last
    // row -1 is below +.5 and also below the limit .25, so the limit refusal is expected.
    const Row rows[] = {
        {"1.1 equals 1.10 as numbers", "1.1", "1.10", "1.0", "同じ\\nです"},
        {"1.9 is greater than 1.10", "1.9", "1.10", "1.0", "古い\\nです"},
        {"lower and at the limit is accepted", "1.0", "1.5", "1.0", ""},
        {"lower and above the limit is accepted", "1.2", "1.5", "1.0", ""},
        {"lower than the limit", "0.9", "1.5", "1.0", "限界\\nです"},
        {"the limit is read only for a lower version", "2.0", "1.5", "", "古い\\nです"},
        {"an empty limit is no number", "1.0", "1.5", "",
         "パッチを適用できる最も古いバージョン「」が数値ではないため、バージョンを比べられません"
         "。"},
        {"a comma is no decimal point", "1,0", "1.5", "1.0",
         "インストール済みのバージョン「1,0」が数値ではないため、バージョンを比べられません。"},
        {"an offered version with letters", "1.0", "1.5b", "1.0",
         "このセットアップのバージョン「1.5b」が数値ではないため、バージョンを比べられません。"},
        {"an exponent is no plain decimal", "1.0", "1.5", "1e0",
         "パッチを適用できる最も古いバージョン「1e0」が数値ではないため、バージョンを比べられません"
         "。"},
        {"signs and bare points are numbers", "-1", "+.5", ".25", "限界\\nです"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        setupKeys["information.mode"] = "patch";
        setupKeys["information.version"] = row.offered;
        setupKeys["information.limitver"] = row.limit;
        writeSetup();
        // Only the version is recorded, no path, so these rows differ in nothing but the three
        // version texts.
        writeRecord("version", row.installed);
        startInstaller();
        // A refusal does not end the program. It leads to the finish screen with the reason in the
        // message box, so accepted and refused rows alike must still be running here.
        ASSERT_EQ(mainEnded, -1);
        const clsSetup& s = module->setup();
        // The version line is made of the texts as written.
        const QString line =
            row.installed + QStringLiteral("→") + row.offered + QStringLiteral("\r\n\r\n");
        EXPECT_EQ(s.VersionText, line);
        EXPECT_TRUE(window->shown());
        if (row.refusal.isEmpty()) {
            EXPECT_TRUE(s.Success);
            // An accepted patch stays at step 1 here, because no row records a path or writes a
            // check file, and without them the folder screen is not skipped.
            EXPECT_EQ(s.Step, 1);
            EXPECT_EQ(window->text(Control::txtMessage), line + QStringLiteral("パッチ\r\n開始"));
        } else {
            EXPECT_FALSE(s.Success);
            EXPECT_EQ(s.Step, 3);
            // The refusal takes the place of the patch text after the version line. The rows write
            // it with a backslash and n, as the setup description does, so it has to go through
            // crlf; the messages about numbers contain none and pass unchanged.
            EXPECT_EQ(window->text(Control::txtMessage), line + crlf(row.refusal));
        }
    }
}

TEST_F(StartUp, RefusalScreenShowsTheFinishPanelAndTheExistingShortcuts) {
    setupKeys["information.mode"] = "patch";
    writeSetup();
    // The setup offers 1.5 as well, so the equal version is what brings up the refusal screen.
    writeRecord("version", "1.5");
    // Written before the start, because the tick boxes are to reflect the shortcuts found at that
    // time. There is a desktop entry but none for the start menu, hence one box ticked and one
    // clear.
    writeBytes(desktopHost("ゲーム.desktop"), "[Desktop Entry]\n");
    startInstaller();

    EXPECT_EQ(module->setup().Step, 3);
    EXPECT_TRUE(window->isTicked(Control::chkDesktop));
    EXPECT_FALSE(window->isTicked(Control::chkProgram));
    EXPECT_TRUE(window->isEnabled(Control::cmdNext));
    // Nothing is left to cancel after a refusal, so the only way on is the cmdNext button with its
    // finish caption.
    EXPECT_FALSE(window->isEnabled(Control::cmdCancel));
    EXPECT_EQ(window->text(Control::cmdNext), QStringLiteral("完了(&F)"));
    EXPECT_EQ(window->text(Control::cmdCancel), QStringLiteral("キャンセル"));
    EXPECT_EQ(window->text(Control::lblTitle), QStringLiteral("完了"));
    EXPECT_EQ(window->text(Control::cmdHelp), QStringLiteral("説明書"));
    EXPECT_EQ(window->text(Control::cmdPatch), QStringLiteral("パッチ確認"));
    EXPECT_EQ(window->text(Control::chkDesktop), QStringLiteral("デスクトップ"));
    EXPECT_EQ(window->text(Control::chkProgram), QStringLiteral("スタートメニュー"));
    EXPECT_TRUE(window->isVisible(Control::picFinish));
    EXPECT_FALSE(window->isVisible(Control::picFolder));
    EXPECT_FALSE(window->isVisible(Control::picProgress));
    // The panels have the same positions as on the welcome screen; only the visibility of
    // picFinish differs.
    EXPECT_EQ(window->left(Control::picFinish), 1680);
    EXPECT_EQ(window->top(Control::picFinish), 2400);
    EXPECT_EQ(window->left(Control::picProgress), 1680);
    EXPECT_EQ(window->top(Control::picProgress), 2760);
}

// A failure of the host during start-up still gets a window to be shown in.
TEST_F(StartUp, AHostFailureAtStartUpIsShownAndEndsTheProgram) {
    writeSetup();
    // A file where the install record's folder must be made.
    writeBytes(driveC("users/" + WinePrefix::userName() + "/Documents/Game"), "in the way");
    startInstaller();
    EXPECT_EQ(mainEnded, mdlSetup::kExitError);
    // The window has to exist even though it is never shown, because the error message is
    // delivered through it. The assertion also guards the accesses that follow.
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->messages.size(), 1);
    EXPECT_TRUE(window->messages[0].contains("フォルダを作成できませんでした。"))
        << window->messages[0].toStdString();
    EXPECT_FALSE(window->shown());
}

TEST_F(StartUp, AMissingSetupDescriptionIsNamedAndEndsTheProgram) {
    // Nothing beside the installer: the medium folder holds no qvsetup.ini.
    QDir().mkpath(mediumHost());
    startInstaller();
    EXPECT_EQ(mainEnded, mdlSetup::kExitError);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->messages.size(), 1);
    // The message must give the place as a Windows path below mediumWindows(), not as the host
    // path that the test itself used to make the folder.
    EXPECT_TRUE(window->messages[0].contains(
        "セットアップ情報ファイルが見つかりません。\r\n場所: " + mediumWindows() + "\\qvsetup.ini"))
        << window->messages[0].toStdString();
    EXPECT_FALSE(window->shown());
}

TEST_F(StartUp, ASetupDescriptionWithoutAGameFolderIsNamedAndEndsTheProgram) {
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // None of these contents is reported as a broken file. An empty file, unreadable bytes and a
    // proper section without the folder key all end in the same message about the missing key.
    const Row rows[] = {
        {"empty file", QByteArray()},
        {"binary junk", QByteArray::fromHex("01ff813d1a5b9f0d0afe3b3d")},
        {"other keys only", QByteArray("[information]\r\nexe=game.exe\r\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir().mkpath(mediumHost());
        QFile file(mediumHost() + QStringLiteral("/qvsetup.ini"));
        // The file is written directly and not through writeSetup, so that exactly these bytes
        // arrive. Truncate drops the content of the row before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        // Closing flushes the bytes to disk; the installer started next would otherwise be able to
        // read an incomplete file.
        file.close();
        startInstaller();
        EXPECT_EQ(mainEnded, mdlSetup::kExitError);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->messages.size(), 1);
        EXPECT_TRUE(window->messages[0].contains(
            QStringLiteral("セットアップ情報ファイルにゲームのフォルダ名 ([information] の folder) "
                           "がありません。")))
            << window->messages[0].toStdString();
        EXPECT_FALSE(window->shown());
    }
}

// Values that would reach outside the install's own folders end the run
// before anything is written, naming the key and the value.
TEST_F(StartUp, FileAndFolderValuesThatLeadOutsideEndTheRunBeforeAnythingIsWritten) {
    struct Row {
        // The bare key name. The loop puts "information." in front for setupKeys, and the expected
        // message names the key without it.
        const char* key;
        QString value;
    };
    // The values lead outside by a drive letter, by a leading slash or backslash, or by climbing.
    // In data\..\..\x.dat the first .. returns to the starting folder and the second leaves it.
    // For folder, a name with a forward slash is refused too, although it does not climb.
    const Row rows[] = {
        {"folder", "Z:"},
        {"folder", "..\\..\\x"},
        {"folder", "Games/Game"},
        {"folder", ".."},
        {"shortcut", "Z:\\home\\u\\.config\\autostart\\evil.desktop"},
        {"shortcut", "..\\evil.lnk"},
        {"exe", "C:\\windows\\x.exe"},
        {"help", "\\etc\\passwd"},
        {"check", "..\\..\\..\\.bashrc"},
        {"lmt", "data\\..\\..\\x.dat"},
        {"music", "Z:\\home\\u\\Music"},
        {"music", "/tmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value.toStdString());
        freshRow();
        setupKeys[QStringLiteral("information.") + QLatin1String(row.key)] = row.value;
        writeSetup();
        // Taken after the row's own files are written and before the start, so that a difference
        // found later can only come from the installer.
        const QStringList before =
            entries(driveC("users/" + WinePrefix::userName() + "/Documents"));
        // Set back so that the exit code checked below belongs to this run and not to the row
        // before.
        mainEnded = -1;
        startInstaller();
        EXPECT_EQ(mainEnded, mdlSetup::kExitError);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->messages.size(), 1);
        // The value must be quoted just as it was written, not in a cleaned-up or resolved form.
        EXPECT_TRUE(window->messages[0].contains(
            QStringLiteral("[information] の ") + QLatin1String(row.key) +
            QStringLiteral(" の値「") + row.value + QStringLiteral("」は使えません。")))
            << window->messages[0].toStdString();
        EXPECT_FALSE(window->shown());
        EXPECT_EQ(entries(driveC("users/" + WinePrefix::userName() + "/Documents")), before);
    }
    // Relative names that stay inside, and empty ones, are taken.
    freshRow();
    // This climbs but never above its start: save goes one down, .. returns to the start, save
    // goes down again and the single dot stays. So .. as such is not refused, only a path that
    // gets outside.
    setupKeys["information.lmt"] = "save\\..\\save\\.\\limit.dat";
    // An empty name is not an error; it must be taken like a name that stays inside.
    setupKeys["information.check"] = "";
    writeSetup();
    // The rows above all end with kExitError, so the value for a running program is put back
    // before this run, which must keep it.
    mainEnded = -1;
    startInstaller();
    EXPECT_EQ(mainEnded, -1);
    EXPECT_TRUE(window->shown());
}

// A second installer of the same game, while the first runs, says so and
// ends; once the first has ended, the next one runs.
TEST_F(StartUp, OneInstallerAtATimePerGame) {
    writeSetup();
    startInstaller();
    ASSERT_EQ(mainEnded, -1);
    // Moved out of the fixture so that the next startInstaller cannot replace and destroy it. The
    // first installer has to be alive while the second one starts.
    std::unique_ptr<mdlSetup> first = std::move(module);
    startInstaller();
    EXPECT_EQ(mainEnded, mdlSetup::kExitError);
    ASSERT_EQ(window->messages.size(), 1);
    EXPECT_TRUE(window->messages[0].contains(
        QStringLiteral("別のインストーラが、このゲームのインストールを実行しています。")))
        << window->messages[0].toStdString();
    // Destroying the first installer must release its hold on the game, otherwise the third start
    // would be turned away like the second.
    first.reset();
    mainEnded = -1;
    startInstaller();
    EXPECT_EQ(mainEnded, -1);
}

}  // namespace

namespace {

// The medium's own files are held to the rule of the game tree: a link that
// stays inside the medium counts as its target, one that leads out stops the
// run at start-up naming it, before anything is written; so do a game
// folder that is not there and a NUL in a value.
TEST_F(StartUp, TheMediumsOwnFilesAreCheckedBeforeAnythingIsWritten) {
    struct Row {
        const char* name;
        // Changes the sound medium that the loop has just laid out; it runs right before the
        // installer starts.
        std::function<void()> spoil;
        QString message;  // "" when the run goes on
    };
    const QString outside =
        QStringLiteral("シンボリックリンクがセットアップのフォルダの外を指しています");
    // Makes the step for one entry of the medium. The entry is moved to drive C: and not deleted,
    // so the link has a real target and the message must be about leading outside, not about a
    // missing target. The returned function runs later, so it holds the entry pointer by value.
    const auto linkOut = [this](const char* entry) {
        return [this, entry] {
            const QString path = mediumHost() + QLatin1Char('/') + QLatin1String(entry);
            QFile::rename(path, driveC("elsewhere-") + QLatin1String(entry));
            ASSERT_TRUE(QFile::link(driveC("elsewhere-") + QLatin1String(entry), path));
        };
    };
    const Row rows[] = {
        {"a sound medium", [] {}, QString()},
        {"a help file linked inside the medium",
         [this] {
             QFile::rename(mediumHost() + "/manual.html", mediumHost() + "/Game/manual.html");
             // The link text is relative and resolved from the folder of the link, so it ends
             // inside the medium and the file counts as present.
             ASSERT_TRUE(QFile::link("Game/manual.html", mediumHost() + "/manual.html"));
         },
         QString()},
        {"a help file linked out of the medium", linkOut("manual.html"), outside},
        {"a game folder linked out of the medium", linkOut("Game"), outside},
        {"a setup description linked out of the medium", linkOut("qvsetup.ini"), outside},
        {"an installer linked out of the medium", linkOut("qvsetup"), outside},
        {"a help file linked to nothing",
         [this] {
             QFile::remove(mediumHost() + "/manual.html");
             ASSERT_TRUE(QFile::link("gone.html", mediumHost() + "/manual.html"));
         },
         QStringLiteral("シンボリックリンクの指す先がありません")},
        {"no game folder",
         [this] {
             QDir(mediumHost() + "/Game").removeRecursively();
             makeGameFolder = false;
         },
         QStringLiteral("ゲームのフォルダ Z:")},
        {"a NUL in a value",
         [this] {
             QFile file(mediumHost() + "/qvsetup.ini");
             ASSERT_TRUE(file.open(QIODevice::Append));
             // The length is given because the literal contains a NUL, at which QByteArray would
             // otherwise stop. It is 8 bytes for the section line, 7 for extra=a, then the NUL, b,
             // CR and LF: 19.
             file.write(QByteArray("[else]\r\nextra=a\0b\r\n", 19));
         },
         QStringLiteral("行目に NUL 文字があります")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        writeSetup();
        QDir().mkpath(mediumHost() + "/Game");
        writeBytes(mediumHost() + "/manual.html", "help");
        writeBytes(mediumHost() + "/qvsetup", "#!/bin/sh\n");
        // This must come after the files are written, since the steps rename, remove or append to
        // them.
        row.spoil();
        startInstaller();
        // A row without a message must go on without a single one, not merely without ending the
        // program.
        if (row.message.isEmpty()) {
            EXPECT_EQ(mainEnded, -1);
            EXPECT_TRUE(window->messages.isEmpty()) << window->messages.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(mainEnded, mdlSetup::kExitError);
        ASSERT_EQ(window->messages.size(), 1);
        EXPECT_TRUE(window->messages[0].contains(row.message)) << window->messages[0].toStdString();
        // This is the folder of the install record, which a successful start-up creates. Its
        // absence shows that the check came before the first write.
        EXPECT_FALSE(QDir(driveC(QStringLiteral("users/") + WinePrefix::userName() +
                                 QStringLiteral("/Documents/Game")))
                         .exists());
    }
}

}  // namespace
