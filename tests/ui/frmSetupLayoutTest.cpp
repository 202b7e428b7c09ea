// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTranslator>

#include "InstallerLanguage.h"
#include "LineWidget.h"
#include "ShapeWidget.h"
#include "TextFit.h"
#include "WindowFixture.h"
#include "WindowPicture.h"
#include "WindowTexts.h"

namespace {

using LayoutTest = WindowFixture;

// The window's controls as they stand when it is loaded: container, kind,
// and left, top, width, height in twips.
struct ControlRow {
    Control control;
    const char* container;
    const char* kind;
    int left;
    int top;
    int width;
    int height;
};

// Left and top count from the container, not from the window. Every value is a multiple of 15, so
// each converts to whole pixels: picFinish stands at 80, 160 and measures 281 x 89.
const ControlRow kControls[] = {
    {Control::picFinish, "frmSetup", "QWidget", 1200, 2400, 4215, 1335},
    {Control::frmFinish, "picFinish", "QGroupBox", 0, 0, 4215, 1335},
    {Control::cmdHelp, "frmFinish", "QPushButton", 240, 840, 855, 375},
    {Control::cmdGame, "frmFinish", "QPushButton", 2760, 840, 1215, 375},
    {Control::chkDesktop, "frmFinish", "QCheckBox", 240, 120, 3735, 300},
    {Control::chkProgram, "frmFinish", "QCheckBox", 240, 480, 3735, 300},
    {Control::cmdPatch, "frmFinish", "QPushButton", 1320, 840, 1215, 375},
    {Control::picFolder, "frmSetup", "QWidget", 1680, 2760, 4215, 495},
    {Control::cmdFolder, "picFolder", "QPushButton", 3840, 240, 255, 255},
    {Control::txtFolder, "picFolder", "QLineEdit", 0, 240, 3855, 270},
    {Control::lblFolder, "picFolder", "QLabel", 0, 0, 3735, 255},
    {Control::picProgress, "frmSetup", "QWidget", 2280, 3360, 4215, 495},
    {Control::lblProgress, "picProgress", "QLabel", 0, 0, 4215, 255},
    {Control::shpProgress, "picProgress", "ShapeWidget", 0, 240, 15, 255},
    {Control::shpBorder, "picProgress", "ShapeWidget", 0, 240, 4215, 255},
    {Control::txtMessage, "frmSetup", "QPlainTextEdit", 1680, 840, 4215, 1815},
    {Control::cmdCancel, "frmSetup", "QPushButton", 4800, 3960, 1095, 375},
    {Control::cmdNext, "frmSetup", "QPushButton", 3240, 3960, 1095, 375},
    {Control::imgLogo, "frmSetup", "QLabel", 0, 1680, 1620, 2055},
    {Control::lblTitle, "frmSetup", "QLabel", 600, 120, 3975, 495},
    {Control::shpTitle, "frmSetup", "ShapeWidget", 0, 0, 6615, 615},
};

// Plain whole division, exact only for multiples of 15. It does not go through twips::toPixels, so
// an error there cannot cancel itself out in the comparison.
QRect pixels(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

// Returns the colour as text with its alpha first, so a failure prints something readable: opaque
// (0, 0, 128) becomes "#ff000080".
QString pixelAt(const QImage& image, QPoint point) {
    return image.pixelColor(point).name(QColor::HexArgb);
}

}  // namespace

TEST_F(LayoutTest, EveryControlStandsInItsContainerAtItsPlaceAndSize) {
    EXPECT_EQ(window->size(), QSize(408, 296));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(controlName(row.control));
        // Searches all levels below the window, so a second widget of the same name in any panel
        // would be found and fail the count.
        const QList<QWidget*> found =
            window->findChildren<QWidget*>(QString::fromLatin1(controlName(row.control)));
        ASSERT_EQ(found.size(), 1);
        QWidget* widget = found.front();
        EXPECT_EQ(widget, window->widget(row.control));
        // Compares the exact class name, so a subclass with its own meta-object would not pass for
        // the listed kind.
        EXPECT_STREQ(widget->metaObject()->className(), row.kind);
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(row.container));
        // geometry() is relative to the parent widget, as the table's positions are, so no offsets
        // need adding for nested controls.
        EXPECT_EQ(widget->geometry(), pixels(row.left, row.top, row.width, row.height));
        // The window must also answer in twips, with the same numbers the table holds.
        EXPECT_EQ(window->left(row.control), row.left);
        EXPECT_EQ(window->top(row.control), row.top);
        EXPECT_EQ(window->width(row.control), row.width);
    }
}

TEST_F(LayoutTest, SeparatorsAreShadowOverHighlightAcrossTheWindow) {
    struct Row {
        int index;
        int top;
        QPalette::ColorRole role;
    };
    // Each pair stands on neighbouring pixel rows: 3840 / 15 = 256 and 3855 / 15 = 257 for the
    // lower separator, 40 and 41 for the upper. Dark over light gives the engraved look.
    const Row rows[] = {{0, 3840, QPalette::Dark},
                        {1, 3855, QPalette::Light},
                        {2, 600, QPalette::Dark},
                        {3, 615, QPalette::Light}};
    // All four lines share one object name; only their dynamic property "index" tells them apart.
    const QList<LineWidget*> lines = window->findChildren<LineWidget*>(QStringLiteral("linDumy"));
    ASSERT_EQ(lines.size(), 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        auto line = std::find_if(lines.begin(), lines.end(), [&](LineWidget* candidate) {
            // A line without the property would read as 0 and pass for the first one, so every
            // line needs its index set.
            return candidate->property("index").toInt() == row.index;
        });
        ASSERT_NE(line, lines.end());
        // The lines are 440 pixels long in a window 408 wide, so they run past its right edge.
        EXPECT_EQ((*line)->geometry(), QRect(0, row.top / 15, 6600 / 15, 1));
        EXPECT_EQ((*line)->colorRole(), row.role);
    }
}

TEST_F(LayoutTest, FontsAreTheJapaneseGothicsAndTheDefaultForTheFolderButton) {
    const QString gothic = QStringLiteral("ＭＳ ゴシック");
    const Control gothicControls[] = {
        Control::cmdHelp,    Control::cmdGame,   Control::chkDesktop, Control::chkProgram,
        Control::cmdPatch,   Control::txtFolder, Control::lblFolder,  Control::lblProgress,
        Control::txtMessage, Control::cmdCancel, Control::cmdNext,
    };
    for (const Control control : gothicControls) {
        SCOPED_TRACE(controlName(control));
        const QFont font = window->widget(control)->font();
        // family() gives the name that was asked for, whether or not such a font is installed.
        // What it resolves to is checked separately below.
        EXPECT_EQ(font.family(), gothic);
        EXPECT_EQ(font.pointSize(), 9);
    }
    const QFont title = window->widget(Control::lblTitle)->font();
    EXPECT_EQ(title.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(title.pointSize(), 18);
    // The folder button is given no font of its own and must keep the application's default.
    EXPECT_EQ(window->widget(Control::cmdFolder)->font(), QApplication::font());

    // The names resolve to installed fonts that hold the window's kana and
    // kanji, so no text is drawn as empty boxes.
    struct Resolved {
        Control control;
        const char* family;
    };
    for (const Resolved& row :
         {Resolved{Control::cmdNext, "IPAGothic"}, Resolved{Control::lblTitle, "IPAPGothic"}}) {
        SCOPED_TRACE(controlName(row.control));
        // QRawFont holds the font Qt really picked for Japanese text, so this is where a missing
        // font or substitution shows up.
        const QRawFont raw =
            QRawFont::fromFont(window->widget(row.control)->font(), QFontDatabase::Japanese);
        EXPECT_EQ(raw.familyName(), QLatin1String(row.family));
        for (const QChar character : QStringLiteral("次へセットアップ説明書")) {
            // The failure message prints the character's code as a number, since a font that lacks
            // the character could not show it.
            EXPECT_TRUE(raw.supportsCharacter(character)) << int(character.unicode());
        }
    }
}

TEST_F(LayoutTest, FixedTextsTooltipsAndDesignTimeCaptions) {
    struct Row {
        Control control;
        const char* text;
        const char* toolTip;
    };
    const Row rows[] = {
        {Control::cmdNext, "次へ(&N) >", ""},
        {Control::cmdCancel, "キャンセル", ""},
        {Control::cmdHelp, "説明書", "説明書を表示します。[manual.chm] を開いても良いです。"},
        {Control::cmdPatch, "パッチ確認",
         "ケルナのダウンロードページに接続し、パッチを確認します。できるだけ新しい物を入れてくださ"
         "い"
         "。"},
        {Control::cmdGame, "ゲーム開始", "セットアップを終了し、ゲームを開始します。"},
        {Control::cmdFolder, "...", ""},
        {Control::lblTitle, "セットアップ", ""},
        {Control::lblProgress, "一部 / 全部 (..%)", ""},
        {Control::lblFolder, "else.folder", ""},
        {Control::chkDesktop, "scdesktop", ""},
        {Control::chkProgram, "scprogram", ""},
        {Control::txtFolder, "Program Files\\Velquarin", ""},
        {Control::txtMessage, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(controlName(row.control));
        // The text comes back with its "&" still in place, so the access key is part of what is
        // compared.
        EXPECT_EQ(window->text(row.control), QString::fromUtf8(row.text));
        // Rows with an empty string assert that the control has no tooltip at all.
        EXPECT_EQ(window->widget(row.control)->toolTip(), QString::fromUtf8(row.toolTip));
    }
    EXPECT_TRUE(as<QGroupBox>(Control::frmFinish)->title().isEmpty());
    // The logo's label starts without a picture, but its frame is there already.
    EXPECT_TRUE(as<QLabel>(Control::imgLogo)->pixmap().isNull());
    EXPECT_NE(as<QLabel>(Control::imgLogo)->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(as<QCheckBox>(Control::chkDesktop)->isChecked());
    EXPECT_FALSE(as<QCheckBox>(Control::chkProgram)->isChecked());
    EXPECT_FALSE(window->windowIcon().isNull());
}

// With the English catalogue the window's own texts are English, and every
// one of them fits its control as the Japanese do.
TEST_F(LayoutTest, EnglishFixedTextsFitTheirControls) {
    QTranslator english;
    ASSERT_TRUE(english.load(InstallerLanguage::catalogue()));
    // Installed before englishWindow is built, because the window has to find the catalogue in
    // place when it sets its texts.
    QCoreApplication::installTranslator(&english);
    {
        // The inner block destroys this window before the translator is taken out again.
        frmSetup englishWindow;
        EXPECT_EQ(englishWindow.text(Control::cmdGame), QStringLiteral("Start Game"));
        EXPECT_EQ(englishWindow.widget(Control::cmdGame)->toolTip(),
                  QStringLiteral("Ends the setup and starts the game."));
        EXPECT_EQ(englishWindow.text(Control::cmdNext), QStringLiteral("&Next >"));
        for (const Control control :
             {Control::lblTitle, Control::cmdNext, Control::cmdCancel, Control::lblProgress,
              Control::cmdHelp, Control::cmdPatch, Control::cmdGame}) {
            SCOPED_TRACE(controlName(control));
            const QWidget& widget = *englishWindow.widget(control);
            // Takes the caption from WindowTexts while the English catalogue is active, and
            // measures it in the English window's own control.
            EXPECT_TRUE(TextFit::measure(widget, WindowTexts::caption(control)).fits);
            EXPECT_TRUE(TextFit::measure(*window->widget(control), window->text(control)).fits);
        }
    }
    // Later tests in the same process expect Japanese texts and would fail if the catalogue stayed
    // installed.
    QCoreApplication::removeTranslator(&english);
}

TEST_F(LayoutTest, MessageAreaIsABorderlessReadOnlyBoxShowingCrLfAsLineBreaks) {
    auto* message = as<QPlainTextEdit>(Control::txtMessage);
    EXPECT_EQ(message->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(message->isReadOnly());
    // The box is filled with the button colour instead of the usual white of a text field.
    EXPECT_EQ(message->palette().color(QPalette::Base), window->palette().color(QPalette::Button));

    window->setText(Control::txtMessage, QStringLiteral("1.0→1.1\r\n\r\nパッチを当てます。"));
    // Two CR LF pairs make three blocks, the middle one empty. Counting CR and LF as separate
    // breaks would give more.
    EXPECT_EQ(message->document()->blockCount(), 3);
    // The document holds plain line feeds, yet the window hands the text back with CR LF, so
    // callers read exactly what they set.
    EXPECT_EQ(message->toPlainText(), QStringLiteral("1.0→1.1\n\nパッチを当てます。"));
    EXPECT_EQ(window->text(Control::txtMessage),
              QStringLiteral("1.0→1.1\r\n\r\nパッチを当てます。"));

    // Labels show a caption as written: "&" is a character, CR LF a break.
    window->setText(Control::lblProgress, QStringLiteral("A&B.ogg\r\n2"));
    EXPECT_EQ(as<QLabel>(Control::lblProgress)->text(), QStringLiteral("A&B.ogg\n2"));
    // Plain text format keeps a file name with angle brackets from being read as markup.
    EXPECT_EQ(as<QLabel>(Control::lblProgress)->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->text(Control::lblProgress), QStringLiteral("A&B.ogg\r\n2"));
}

TEST_F(LayoutTest, ColoursOfTheTitleBandSeparatorsMessageAreaAndBar) {
    // The welcome layout with the progress panel shown and the bar half way.
    window->setVisible(Control::picFinish, false);
    window->setVisible(Control::picFolder, false);
    window->move(Control::picProgress, 1680, 2760);
    // 2107 twips become 140 pixels, about half of the frame's 281.
    window->setWidth(Control::shpProgress, 2107);
    window->showWindow();
    // Renders the widget itself, so other windows on the screen cannot get into the picture.
    const QImage image = window->grab().toImage();
    const QPalette palette = window->palette();

    struct Row {
        const char* name;
        QPoint point;
        QColor colour;
    };
    // The panel stands at 112, 184 and its bar 16 pixels lower, at y 200. A bar of 140 pixels
    // covers x 112 to 251, so 112 + 139 is its last pixel and 112 + 141 lies beyond it. The frame
    // is 281 wide, which puts its right edge at 112 + 280. The point at 112 + 70, 200 lies on both
    // bar and frame and must show the frame.
    const Row rows[] = {
        {"title band", {400, 2}, palette.color(QPalette::Base)},
        {"behind the title text", {300, 35}, palette.color(QPalette::Base)},
        {"upper separator, shadow", {200, 40}, palette.color(QPalette::Dark)},
        {"upper separator, highlight", {200, 41}, palette.color(QPalette::Light)},
        {"lower separator, shadow", {5, 256}, palette.color(QPalette::Dark)},
        {"lower separator, highlight", {5, 257}, palette.color(QPalette::Light)},
        {"message area", {380, 150}, palette.color(QPalette::Button)},
        {"bar", {112 + 70, 184 + 16 + 8}, QColor(0, 0, 128)},
        {"bar's last pixel", {112 + 139, 184 + 16 + 8}, QColor(0, 0, 128)},
        {"past the bar", {112 + 141, 184 + 16 + 8}, palette.color(QPalette::Button)},
        {"frame over the bar", {112 + 70, 184 + 16}, palette.color(QPalette::WindowText)},
        {"frame's right edge", {112 + 280, 184 + 24}, palette.color(QPalette::WindowText)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixelAt(image, row.point), row.colour.name(QColor::HexArgb));
    }
    window->close();
}

TEST_F(LayoutTest, PanelsStandAboveTheMessageArea) {
    // As on the refusal screen: the finish panel moved under the message
    // area's left edge, its first check box reaching into the last rows.
    window->setVisible(Control::picFolder, false);
    window->setVisible(Control::picProgress, false);
    window->move(Control::picFinish, 1680, 2400);
    // Inside chkDesktop and inside txtMessage: window y 160 + 8 + 5.
    const QPoint overlap(112 + 16 + 40, 173);
    // Guards the test's own premise: the message area spans y 56 to 176 and chkDesktop starts at
    // 168, so the point at 173 lies in both. Were the layout to change, the check below would
    // prove nothing.
    ASSERT_TRUE(window->widget(Control::txtMessage)->geometry().contains(overlap));
    QWidget* top = window->childAt(overlap);
    ASSERT_NE(top, nullptr);
    // childAt returns the innermost widget at the point, so a child of the check box counts as
    // well.
    EXPECT_TRUE(top == window->widget(Control::chkDesktop) ||
                window->widget(Control::chkDesktop)->isAncestorOf(top))
        << top->objectName().toStdString();

    for (const Control panel : {Control::picFolder, Control::picProgress}) {
        SCOPED_TRACE(controlName(panel));
        // picFinish is hidden here because it would otherwise cover the same spot and hide the
        // panel being tested.
        window->setVisible(Control::picFinish, false);
        window->setVisible(panel, true);
        window->move(panel, 1680, 2400);
        // Ten pixels right of and five below the panel's corner at 112, 160, which is still within
        // the message area.
        QWidget* above = window->childAt(QPoint(112 + 10, 160 + 5));
        EXPECT_TRUE(above == window->widget(panel) || window->widget(panel)->isAncestorOf(above));
        // Hidden again so that the next panel is tested alone.
        window->setVisible(panel, false);
    }
}

TEST_F(LayoutTest, PositionsAndWidthsKeepTheirTwips) {
    struct Row {
        const char* name;
        int twips;
        int pixels;
    };
    // Widths round to the nearest pixel, so 1405 / 15 = 93.67 gives 94. They are not capped at the
    // frame: 4230 gives 282, one more than its 281. Below zero the widget gets width 0.
    const Row rows[] = {
        {"empty bar", 0, 0},
        {"one twip", 1, 0},
        {"half a pixel", 8, 1},
        {"a third", 1405, 94},
        {"full scale", 4215, 281},
        {"beyond full", 4230, 282},
        {"negative draws nothing", -30, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->setWidth(Control::shpProgress, row.twips);
        // The window must remember the twips it was given. Working back from pixels would turn 8
        // into 15, and -30 into 0.
        EXPECT_EQ(window->width(Control::shpProgress), row.twips);
        EXPECT_EQ(window->widget(Control::shpProgress)->width(), row.pixels);
        EXPECT_EQ(window->left(Control::shpProgress), 0);
    }

    // Neither value is a multiple of 15: 1687 / 15 = 112.47 and 2761 / 15 = 184.07, so the pixels
    // are rounded while the twips read back exactly.
    window->move(Control::picProgress, 1687, 2761);
    EXPECT_EQ(window->left(Control::picProgress), 1687);
    EXPECT_EQ(window->top(Control::picProgress), 2761);
    EXPECT_EQ(window->widget(Control::picProgress)->pos(), QPoint(112, 184));
    // Moving with only left and top given must leave the width alone.
    EXPECT_EQ(window->width(Control::picProgress), 4215);
}

TEST_F(LayoutTest, VisibleAndEnabledAreTheControlsOwnSettings) {
    // Before the window is shown, and inside a hidden panel, a control still
    // reports what was set on it.
    EXPECT_TRUE(window->isVisible(Control::cmdNext));
    // QWidget::isVisible would say false for everything in a hidden panel. The window's own
    // isVisible must still say true for chkDesktop, which was not hidden itself.
    window->setVisible(Control::picFinish, false);
    EXPECT_FALSE(window->isVisible(Control::picFinish));
    EXPECT_TRUE(window->isVisible(Control::chkDesktop));
    // The same rule for enabling: Qt disables the children along with their panel, but cmdHelp
    // must go on reporting its own setting.
    window->setEnabled(Control::picFinish, false);
    EXPECT_FALSE(window->isEnabled(Control::picFinish));
    EXPECT_TRUE(window->isEnabled(Control::cmdHelp));
    window->setEnabled(Control::cmdNext, false);
    EXPECT_FALSE(window->isEnabled(Control::cmdNext));

    window->setTicked(Control::chkProgram, true);
    EXPECT_TRUE(window->isTicked(Control::chkProgram));
    EXPECT_FALSE(window->isTicked(Control::chkDesktop));
    window->setCaption(QStringLiteral("ヴェルクァリン ver.1.10"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ヴェルクァリン ver.1.10"));
    EXPECT_EQ(window->nativeHandle(), static_cast<QWidget*>(window.get()));
}

TEST_F(LayoutTest, CentredOnTheScreenWhenFirstShown) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->showWindow();
    // Compares the centre of the frame, title bar included, with the centre of the area that the
    // desktop leaves free.
    EXPECT_EQ(window->frameGeometry().center(), area.center());
    // The base class's move, in pixels; the window's own move takes a Control and twips.
    window->QWidget::move(10, 20);
    window->hide();
    window->showWindow();
    // Only the first showing centres the window; after that it stays where the user put it.
    EXPECT_EQ(window->pos(), QPoint(10, 20));
    window->close();
}

TEST_F(LayoutTest, SavesPicturesOfTheWindow) {
    window->setCaption(QStringLiteral("セットアップ ver.1.0"));
    window->showWindow();
    const QString designPath = QStringLiteral(QV_PICTURE_DIR "/frmSetup-design.png");
    QString error;
    ASSERT_TRUE(WindowPicture::save(*window, designPath, &error)) << error.toStdString();
    const QImage saved(designPath);
    // One image pixel for each window pixel: the saved size is the same 408 x 296 the window has.
    EXPECT_EQ(saved.size(), QSize(408, 296));

    // The refusal layout, with a message long enough to reach the panel.
    window->setVisible(Control::picFolder, false);
    window->setVisible(Control::picProgress, false);
    window->move(Control::picProgress, 1680, 2760);
    window->move(Control::picFinish, 1680, 2400);
    window->setText(Control::lblTitle, QStringLiteral("セットアップ終了"));
    // Nine lines, counting the empty one, so that the picture shows how text and panel meet.
    window->setText(Control::txtMessage,
                    QStringLiteral("1.10→1.1\r\n\r\nこのパッチは既にインストールされています。\r\n"
                                   "ショートカットの設定を変更して「終了」を押してください。\r\n"
                                   "一行\r\n二行\r\n三行\r\n四行\r\n最後の行"));
    window->setText(Control::chkDesktop, QStringLiteral("デスクトップにショートカットを作る(&D)"));
    window->setText(Control::chkProgram, QStringLiteral("スタートメニューに登録する(&S)"));
    window->setTicked(Control::chkDesktop, true);
    window->setText(Control::cmdNext, QStringLiteral("終了(&F)"));
    window->setEnabled(Control::cmdCancel, false);
    ASSERT_TRUE(WindowPicture::save(*window, QStringLiteral(QV_PICTURE_DIR "/frmSetup-refusal.png"),
                                    &error))
        << error.toStdString();

    // A folder that does not exist: an error naming the file, and no file.
    const QString missing = QStringLiteral(QV_PICTURE_DIR "/no-such-folder/window.png");
    // Reuses the error string on purpose: after the successful saves above, only this failure can
    // have put the missing path into it.
    EXPECT_FALSE(WindowPicture::save(*window, missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    window->close();
}
