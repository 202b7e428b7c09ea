// SPDX-License-Identifier: MIT
#include <QFileInfo>
#include <QImage>

#include "InstallFixture.h"
#include "WindowPicture.h"

namespace {

// Drives the installer window through its welcome screen, a refused patch and two message boxes,
// and checks what the user would see. Each test writes the medium and any existing record before
// startInstaller, then reads the state through window() and widget(). The first test runs the
// installer twice and holds both screens against the same layout table, saving a picture of each.
class Screens : public InstallFixture {
protected:
    // Where every control stands (left, top, width, height in twips, within
    // its container) on the welcome and refusal screens: the window's layout
    // with the progress and finish panels moved to the message's left edge.
    void expectLayout() {
        const struct {
            Control control;
            int left, top, width, height;
        } layout[] = {
            {Control::picFinish, 1680, 2400, 4215, 1335},
            {Control::frmFinish, 0, 0, 4215, 1335},
            {Control::cmdHelp, 240, 840, 855, 375},
            {Control::cmdGame, 2760, 840, 1215, 375},
            {Control::chkDesktop, 240, 120, 3735, 300},
            {Control::chkProgram, 240, 480, 3735, 300},
            {Control::cmdPatch, 1320, 840, 1215, 375},
            {Control::picFolder, 1680, 2760, 4215, 495},
            {Control::cmdFolder, 3840, 240, 255, 255},
            {Control::txtFolder, 0, 240, 3855, 270},
            {Control::lblFolder, 0, 0, 3735, 255},
            {Control::picProgress, 1680, 2760, 4215, 495},
            {Control::lblProgress, 0, 0, 4215, 255},
            {Control::shpProgress, 0, 240, 15, 255},
            {Control::shpBorder, 0, 240, 4215, 255},
            {Control::txtMessage, 1680, 840, 4215, 1815},
            {Control::cmdCancel, 4800, 3960, 1095, 375},
            {Control::cmdNext, 3240, 3960, 1095, 375},
            {Control::imgLogo, 0, 1680, 1620, 2055},
            {Control::lblTitle, 600, 120, 3975, 495},
            {Control::shpTitle, 0, 0, 6615, 615},
        };
        for (const auto& item : layout) {
            // Names the control in a failure message, since the expectations in the loop share the
            // same source lines.
            SCOPED_TRACE(controlName(item.control));
            // 15 twips make one pixel at 96 dpi. Every number in the table is a multiple of 15, so
            // nothing is rounded: picFinish is 4215 / 15 = 281 pixels wide and 1335 / 15 = 89
            // high.
            const QRect expected(item.left / 15, item.top / 15, item.width / 15, item.height / 15);
            // Qt gives a child's geometry relative to its parent, which matches the table's
            // container coordinates. The next two checks compare the position the window itself
            // reports in twips.
            EXPECT_EQ(widget(item.control)->geometry(), expected);
            EXPECT_EQ(window().left(item.control), item.left);
            EXPECT_EQ(window().top(item.control), item.top);
        }
        EXPECT_EQ(window().size(), QSize(408, 296));
    }

    void savePicture(const QString& name) {
        const QString path = QStringLiteral(QV_PICTURE_DIR "/") + name;
        QString error;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WindowPicture::save(window(), path, &error)) << error.toStdString();
        // Read back from disk to check the file itself. An unreadable picture has size 0x0 and
        // fails the comparison.
        const QImage picture(path);
        EXPECT_EQ(picture.size(), QSize(408, 296));
    }
};

TEST_F(Screens, WelcomeAndRefusalScreensArePicturedAndLaidOut) {
    writeMedium();
    startInstaller();
    EXPECT_EQ(window().windowTitle(), "テストゲーム ver.1.10");
    EXPECT_EQ(window().text(Control::lblTitle), "セットアップへようこそ");
    EXPECT_FALSE(window().isVisible(Control::picFolder));
    EXPECT_FALSE(window().isVisible(Control::picProgress));
    EXPECT_FALSE(window().isVisible(Control::picFinish));
    expectLayout();
    savePicture("e2e-welcome.png");

    // The second run offers version 1.10 as a patch where the record says 2.0, so the installer
    // goes straight to its refusal. Changed keys reach the medium only through writeSetup.
    setupKeys["information.mode"] = "patch";
    writeSetup();
    writeRecord("version", "2.0");
    // This file is why chkDesktop is expected ticked below, while chkProgram, for which the test
    // writes no shortcut, stays unticked.
    writeBytes(desktopHost("テストゲーム.lnk"), "shortcut");
    startInstaller();
    EXPECT_EQ(window().text(Control::txtMessage), "2.0→1.10\r\n\r\n新しい版がすでに入っています。");
    EXPECT_EQ(window().text(Control::lblTitle), "セットアップ完了");
    EXPECT_TRUE(window().isVisible(Control::picFinish));
    // Qt calls a widget visible only when its ancestors are shown too, so this checks more than
    // the panel's own flag.
    EXPECT_TRUE(widget(Control::picFinish)->isVisible());
    EXPECT_TRUE(window().isTicked(Control::chkDesktop));
    EXPECT_FALSE(window().isTicked(Control::chkProgram));
    EXPECT_FALSE(window().isEnabled(Control::cmdCancel));
    EXPECT_EQ(window().text(Control::cmdNext), "完了(&F)");
    expectLayout();
    savePicture("e2e-refusal.png");
}

// Message boxes of the install step carry the window caption.
TEST_F(Screens, MessageBoxesAreTitledWithTheCaption) {
    writeMedium();
    startInstaller();
    click(Control::cmdNext);
    window().setText(Control::txtFolder, "");
    click(Control::cmdNext);
    click(Control::cmdCancel);
    // Must stop the test on a mismatch, because the next lines index both entries.
    ASSERT_EQ(seam.shown().size(), 2);
    EXPECT_EQ(seam.shown()[0].kind, ModalSeam::Kind::ok);
    EXPECT_EQ(seam.shown()[1].kind, ModalSeam::Kind::yesNo);
    for (const ScriptedModalSeam::Shown& box : seam.shown()) {
        EXPECT_EQ(box.title, "テストゲーム ver.1.10");
    }
}

}  // namespace
