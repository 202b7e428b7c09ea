// SPDX-License-Identifier: MIT
#include "TextFit.h"
#include "WindowFixture.h"

namespace {

using TextFitTest = WindowFixture;

// Captions and texts measured in the window's own controls, fonts and
// layout: what shows whole, and what the control cuts off.
TEST_F(TextFitTest, TextsFitTheirControlsOrNot) {
    // Holds text as QString because two rows build theirs at run time: 40 repeated characters, and
    // 20 one-character lines joined by CR LF.
    struct Row {
        const char* name;
        Control control;
        QString text;
        bool fits;
    };
    const Row rows[] = {
        {"a button's caption", Control::cmdCancel, "キャンセル", true},
        {"an access key takes no room", Control::cmdNext, "次へ(&N) >", true},
        // Shown as キャンセル(C, the rest cut off.
        {"a caption wider than its button", Control::cmdCancel, "キャンセル(&C)", false},
        {"a check box's caption", Control::chkDesktop, "デスクトップにショートカットを作る", true},
        {"a check box's caption too long", Control::chkDesktop, QString(40, QChar(u'あ')), false},
        {"a progress label", Control::lblProgress, "コピー中 9999/9999 (99%)", true},
        {"a label that wraps below its line", Control::lblProgress,
         "ファイルをコピーしています。しばらくお待ちください。 9999/9999 (99%)", false},
        {"a title", Control::lblTitle, "ようこそ", true},
        {"a message of a few lines", Control::txtMessage, "一行目\r\n二行目\r\n\r\n四行目", true},
        {"a message longer than its box", Control::txtMessage,
         QStringList(QVector<QString>(20, "行")).join("\r\n"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes the live widget, so the font and size measured against are those the window gave
        // that control when it was built.
        const TextFit::Measure m = TextFit::measure(*window->widget(row.control), row.text);
        // Prints needed and available size on failure, which tells a text grown too wide from one
        // grown too tall.
        EXPECT_EQ(m.fits, row.fits) << m.needed.width() << 'x' << m.needed.height() << " in "
                                    << m.available.width() << 'x' << m.available.height();
        // Ties the verdict to the two sizes it is reported with: one dimension over is enough to
        // fail, and an exact match still fits.
        EXPECT_EQ(m.fits, m.needed.width() <= m.available.width() &&
                              m.needed.height() <= m.available.height());
    }
}

}  // namespace
