// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>

#include "FlowFixture.h"
#include "FolderPicker.h"
#include "Recorder.h"
#include "ScriptedPicker.h"
#include "clsSetup.h"

namespace {

// Checks what finishing leaves behind: shortcuts, the desktop's menu entry, file modes, the
// recorded version and the programs started. A test first sets the setup keys and lays out files,
// then starts the installer, and either calls FinishSetup directly or presses a button of the
// window. The order matters, because writeSetup takes the keys as they are at that moment. Table
// tests call freshRow before each row. A press gives the exit status, or -1 when the program goes
// on.
class Finish : public FlowFixture {
protected:
    // The picker a test sets is a local variable of that test, so the pointer must not outlive it
    // into the next one.
    void TearDown() override { FolderPicker::setCurrent(nullptr); }

    // An installed game in the default folder, and the window on the finish
    // screen's state without running the install step.
    void installedGame() {
        writeSetup();
        writeBytes(programFilesHost("Game/game.exe"), "exe");
        writeBytes(programFilesHost("Game/manual.html"), "help");
        startInstaller();
    }
};

TEST_F(Finish, ShortcutsFollowTheBoxes) {
    struct Row {
        const char* name;
        bool ticked;
        bool exists;
        bool readOnly;
        bool after;
        QByteArray content;  // of the shortcut afterwards, when it was there before
    };
    // The rows cover both box states against a shortcut that is there or missing. Ticking must not
    // overwrite a file that exists, and unticking must delete even a read-only one.
    const Row rows[] = {
        {"ticked, missing: created", true, false, false, true, ""},
        {"ticked, there: left alone", true, true, false, true, "old"},
        {"unticked, there: deleted", false, true, false, false, ""},
        {"unticked, read-only: deleted", false, true, true, false, ""},
        {"unticked, missing: nothing", false, false, false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        QStringList shortcuts = {desktopHost("ゲーム.desktop"), programsHost("ゲーム.desktop")};
        if (row.exists) {
            for (const QString& shortcut : shortcuts) {
                writeBytes(shortcut, "old");
                if (row.readOnly) {
                    setMode(shortcut, 0444);
                }
            }
        }
        installedGame();
        window->setTicked(Control::chkDesktop, row.ticked);
        window->setTicked(Control::chkProgram, row.ticked);
        module->FinishSetup();
        for (const QString& shortcut : shortcuts) {
            SCOPED_TRACE(shortcut.toStdString());
            EXPECT_EQ(QFile::exists(shortcut), row.after);
            // The text "old" tells a kept shortcut from a rewritten one. A newly created shortcut
            // is recognised by the host path of the game program in it.
            if (row.after && row.exists) {
                EXPECT_EQ(readBytes(shortcut), row.content);
            }
            if (row.after && !row.exists) {
                EXPECT_TRUE(
                    readBytes(shortcut).contains(programFilesHost("Game/game.exe").toUtf8()));
            }
        }
    }
}

// The Linux desktop's menu entry of the Start menu shortcut comes and goes
// with the box, also when the shortcut file itself was removed by hand.
TEST_F(Finish, UntickingTakesTheMenuEntryAway) {
    const QString entry = home() + "/.local/share/applications/wine/Programs/ゲーム.desktop";
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "shortcut removed by hand" : "shortcut there");
        freshRow();
        installedGame();
        // Only the Start menu box is ticked, so the entry can come from that shortcut alone.
        window->setTicked(Control::chkDesktop, false);
        window->setTicked(Control::chkProgram, true);
        module->FinishSetup();
        ASSERT_TRUE(QFile::exists(entry));
        // With the shortcut gone, its absence must not make the later untick skip the menu entry.
        if (byHand) {
            QFile::remove(programsHost("ゲーム.desktop"));
        }
        // The installer is started a second time before the box is unticked, so the entry is
        // removed by a start other than the one that made it.
        freshRow();
        installedGame();
        window->setTicked(Control::chkProgram, false);
        module->FinishSetup();
        EXPECT_FALSE(QFile::exists(entry));
        EXPECT_FALSE(QFile::exists(programsHost("ゲーム.desktop")));
    }
}

TEST_F(Finish, MarkerFilesGetTheirAttributes) {
    struct Row {
        const char* name;
        mode_t checkBefore;  // 0: missing
        mode_t lmtBefore;
        mode_t checkAfter;
        mode_t lmtAfter;
    };
    // A 0 means a missing file, both before and after. In the first row check.dat goes from 0644
    // to 0444 and lmt.dat from 0444 to 0644. In the second, 0640 already lets the owner write and
    // must not be widened to 0644.
    const Row rows[] = {
        {"writable check file becomes read-only, read-only lmt writable", 0644, 0444, 0444, 0644},
        {"already right: unchanged", 0444, 0640, 0444, 0640},
        {"missing files are skipped", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        const QString check = programFilesHost("Game/check.dat");
        const QString lmt = programFilesHost("Game/save/lmt.dat");
        // checkBefore decides for both files: they are written together or not at all.
        if (row.checkBefore != 0) {
            writeBytes(check, "c");
            setMode(check, row.checkBefore);
            writeBytes(lmt, "l");
            setMode(lmt, row.lmtBefore);
        }
        installedGame();
        module->FinishSetup();
        EXPECT_EQ(modeOf(check), row.checkAfter);
        EXPECT_EQ(modeOf(lmt), row.lmtAfter);
    }
}

TEST_F(Finish, RefusalStillAppliesShortcutsAndAttributesButKeepsTheVersion) {
    setupKeys["information.mode"] = "patch";
    writeRecord("path", "C:\\Games\\Old\\");
    writeRecord("version", "2.0");
    writeBytes(driveC("Games/Old/check.dat"), "c");
    writeBytes(desktopHost("ゲーム.desktop"), "old");
    writeSetup();
    startInstaller();
    // The start alone must reach step 3; the Next pressed below is then the one that finishes.
    ASSERT_EQ(module->setup().Step, 3);
    window->setTicked(Control::chkDesktop, false);
    EXPECT_EQ(press(Control::cmdNext), mdlSetup::kExitFinished);
    EXPECT_FALSE(QFile::exists(desktopHost("ゲーム.desktop")));
    // Just the write bits are tested, so the result does not depend on the read bits the file was
    // created with.
    EXPECT_EQ(modeOf(driveC("Games/Old/check.dat")) & 0222, 0u);
    // The setup's own version is 1.5, so a finish that recorded it would have replaced the 2.0.
    EXPECT_EQ(readRecord("version"), "2.0");
}

TEST_F(Finish, HelpPatchAndGameButtons) {
    // The recorder stands in for both programs before the installer starts, so no browser and no
    // Wine is run.
    Recorder recorder(temp() + "/recorder");
    recorder.add("xdg-open");
    recorder.add("wine");
    installedGame();
    const QString help = programFilesHost("Game/manual.html");

    // Help and Patch open once per press and the screen stays.
    EXPECT_EQ(press(Control::cmdHelp), -1);
    EXPECT_EQ(press(Control::cmdHelp), -1);
    EXPECT_EQ(press(Control::cmdPatch), -1);
    const QList<QStringList> opened = recorder.waitFor(3);
    ASSERT_EQ(opened.size(), 3);
    QStringList targets;
    for (const QStringList& start : opened) {
        EXPECT_EQ(start.value(0), "xdg-open");
        targets << start.mid(2);
    }
    // The three starts are separate processes that may be recorded in any order, so the targets
    // are sorted before they are compared.
    targets.sort();
    EXPECT_EQ(targets, QStringList({help, help, "https://example.com/patch/"}));
    EXPECT_TRUE(window->messages.isEmpty());
    // Help and Patch must not finish the installation, so no version is recorded yet; the Game
    // button below records 1.5.
    EXPECT_EQ(readRecord("version"), "");

    // Game finishes, starts the program through wine and ends.
    window->setTicked(Control::chkDesktop, true);
    EXPECT_EQ(press(Control::cmdGame), mdlSetup::kExitFinished);
    // The count includes the three earlier starts, so the fourth is the game. It is looked up by
    // name, not by position.
    const QList<QStringList> all = recorder.waitFor(4);
    ASSERT_EQ(all.size(), 4);
    bool wineStarted = false;
    for (const QStringList& start : all) {
        if (start.value(0) == "wine") {
            wineStarted = true;
            EXPECT_EQ(start.mid(2), QStringList({programFilesHost("Game/game.exe")}));
        }
    }
    EXPECT_TRUE(wineStarted);
    EXPECT_EQ(readRecord("version"), "1.5");
    EXPECT_TRUE(QFile::exists(desktopHost("ゲーム.desktop")));
}

TEST_F(Finish, WhatCannotBeOpenedOrStartedIsSaidAndTheScreenStays) {
    struct Row {
        const char* name;
        Control button;
        QString key;  // setup key changed for the row
        QString value;
        QString message;  // the start of the message
    };
    const Row rows[] = {
        {"no help file", Control::cmdHelp, "information.help", "none.html",
         "説明書 C:\\Program Files\\Game\\none.html が見つかりません。"},
        {"no address", Control::cmdPatch, "information.url", "",
         "パッチのページのアドレスがありません。"},
        {"no game program", Control::cmdGame, "information.exe", "none.exe",
         "ゲーム C:\\Program Files\\Game\\none.exe が見つかりません。"},
        {"a game that cannot be started", Control::cmdGame, "information.exe", "game.sh",
         "ゲーム C:\\Program Files\\Game\\game.sh を開始できませんでした。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        // The key must change before installedGame, which writes the setup file.
        setupKeys[row.key] = row.value;
        // The file exists but has no execute bit, so the last row gets past the "not found" check
        // and fails at the start itself.
        writeBytes(programFilesHost("Game/game.sh"), "#!/bin/sh\n");
        setMode(programFilesHost("Game/game.sh"), 0644);
        installedGame();
        EXPECT_EQ(press(row.button), -1);
        ASSERT_EQ(window->messages.size(), 1);
        // A recorded message is "<caption>|<text>", so the caption is part of the expected start.
        EXPECT_TRUE(window->messages[0].startsWith("テストゲーム ver.1.5|" + row.message))
            << window->messages[0].toStdString();
    }
}

TEST_F(Finish, FolderButtonAppliesTheGameFolderRule) {
    ScriptedPicker picker;
    FolderPicker::setCurrent(&picker);
    QDir().mkpath(driveC("Games/Game/Sub"));
    writeBytes(driveC("Other/game.exe"), "exe");
    struct Row {
        const char* name;
        QString picked;
        QString folder;  // "" keeps the box as it was
    };
    // The game's folder name is added unless the picked path already has it or the folder holds
    // game.exe: "C:\\Games" becomes "C:\\Games\\Game\\", while "C:\\Other" only gains the closing
    // backslash.
    const Row rows[] = {
        {"a plain folder gets the game folder", "C:\\Games", "C:\\Games\\Game\\"},
        {"a drive's root", "C:\\", "C:\\Game\\"},
        {"below a folder of the game's name", "C:\\Games\\Game\\Sub", "C:\\Games\\Game\\Sub\\"},
        {"a folder that holds the game", "C:\\Other", "C:\\Other\\"},
        {"cancelled", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        freshRow();
        QDir().mkpath(driveC("Games/Game/Sub"));
        writeBytes(driveC("Other/game.exe"), "exe");
        // Only the setup is written here, not an installed game, so "C:\\Program Files\\Game" is
        // missing and the picker has to climb two levels from Deeper.
        writeSetup();
        startInstaller();
        press(Control::cmdNext);
        window->setText(Control::txtFolder, "C:\\Program Files\\Game\\Deeper\\");
        // A marker text, so a cancelled pick can be shown to leave the label alone and an accepted
        // one to renew it.
        window->setText(Control::lblFolder, "before");
        picker.answer = row.picked;
        // One picker serves all rows, so the starts of the row before are cleared.
        picker.starts.clear();
        EXPECT_EQ(press(Control::cmdFolder), -1);
        // The picker opens at the nearest folder that exists.
        EXPECT_EQ(picker.starts, QStringList({"C:\\Program Files"}));
        if (row.folder.isEmpty()) {
            EXPECT_EQ(window->text(Control::txtFolder), "C:\\Program Files\\Game\\Deeper\\");
            EXPECT_EQ(window->text(Control::lblFolder), "before");
        } else {
            EXPECT_EQ(window->text(Control::txtFolder), row.folder);
            EXPECT_TRUE(window->text(Control::lblFolder).startsWith("空き容量："));
            EXPECT_TRUE(window->text(Control::lblFolder).endsWith("MB"));
            // A free space of 0MB would pass both checks above, so it is ruled out separately.
            EXPECT_NE(window->text(Control::lblFolder), "空き容量：0MB");
        }
    }
}

}  // namespace
