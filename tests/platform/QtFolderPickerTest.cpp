// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "QtFolderPicker.h"
#include "TestPrefix.h"
#include "WinePrefix.h"

namespace {

// Works the folder dialog without a user. A timer started before pickFolder fires inside the
// dialog's event loop, finds the dialog among the top-level widgets and accepts or rejects it. The
// fixture shares one QApplication between its tests and makes the folder C:\Games\Chosen for them.
// The last test calls the path conversions directly and opens no dialog.
class QtFolderPickerTest : public TestPrefix {
protected:
    static void SetUpTestSuite() {
        // A process may have one QApplication, which keeps references to argc and argv; as
        // statics, all of them last until the process ends.
        static int argc = 1;
        static char name[] = "platform-widgets-tests";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }
    void SetUp() override {
        TestPrefix::SetUp();
        WinePrefix::current();
        QDir().mkpath(driveC("Games/Chosen"));
    }
    // A dialog that pickFolder did not destroy would still be among these widgets.
    void TearDown() override { EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()); }
};

TEST_F(QtFolderPickerTest, OpensAtTheStartFolderAndReturnsAWindowsPath) {
    QtFolderPicker picker;
    QString chosen;
    struct {
        QString title;
        QString directory;
    } seen;
    // Has to be set before the call, because pickFolder does not return until the dialog is
    // closed.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                seen.title = dialog->windowTitle();
                // Read before setDirectory below changes it.
                seen.directory = dialog->directory().absolutePath();
                dialog->setDirectory(driveC("Games"));
                dialog->selectFile(driveC("Games/Chosen"));
                // accept is protected in QFileDialog but public in QDialog. As it is virtual, the
                // call through the base still runs the file dialog's own version.
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    });
    chosen = picker.pickFolder("c:\\games\\", nullptr);
    EXPECT_EQ(seen.title, QString::fromUtf8("フォルダを選択してください"));
    EXPECT_EQ(seen.directory, driveC("Games"));
    EXPECT_EQ(chosen, QStringLiteral("C:\\Games\\Chosen"));
}

TEST_F(QtFolderPickerTest, CancelGivesEmptyText) {
    QtFolderPicker picker;
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                dialog->reject();
            }
        }
    });
    EXPECT_EQ(picker.pickFolder("", nullptr), QString());
}

TEST_F(QtFolderPickerTest, ChosenDriveRootKeepsItsBackslash) {
    // Without its backslash "C:" would mean the current folder of the drive and not its root.
    EXPECT_EQ(FolderPicker::windowsFolder(driveC()), QStringLiteral("C:\\"));
    EXPECT_EQ(FolderPicker::windowsFolder(driveC("Games") + "/"), QStringLiteral("C:\\Games"));
    // A start folder that does not exist gives empty text, as does an empty one.
    EXPECT_EQ(FolderPicker::hostStartFolder("C:\\none"), QString());
    EXPECT_EQ(FolderPicker::hostStartFolder(""), QString());
    EXPECT_EQ(FolderPicker::hostStartFolder("C:\\GAMES"), driveC("Games"));
}

}  // namespace
