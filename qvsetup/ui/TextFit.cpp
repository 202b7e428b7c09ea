// SPDX-License-Identifier: MIT
#include "TextFit.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextLayout>
#include <climits>

namespace {

// Both dimensions must fit, and an exact match counts: 100 by 12 fits in 100 by 12, 101 by 12 does
// not.
TextFit::Measure compared(QSize needed, QSize available) {
    return {needed.width() <= available.width() && needed.height() <= available.height(), needed,
            available};
}

// One line, in the part of the button the style leaves for the caption.
TextFit::Measure buttonMeasure(const QAbstractButton& button, const QString& text,
                               QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&button);
    // The style works from this option, so it must carry the text being measured, not the button's
    // present caption.
    option.text = text;
    option.rect = QRect(QPoint(0, 0), button.size());
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const QSize needed = button.fontMetrics().size(Qt::TextShowMnemonic, text);
    return compared(needed, room.size());
}

TextFit::Measure labelMeasure(const QLabel& label, const QString& text) {
    const QRect room = label.contentsRect();
    const int flags = static_cast<int>(label.alignment()) |
                      (label.wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0);
    // The height given is practically unlimited, so only the width constrains wrapping and the
    // full height of the text comes back for the comparison.
    const QSize needed = label.fontMetrics()
                             .boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), flags, text)
                             .size();
    return compared(needed, room.size());
}

// Laid out paragraph by paragraph as the text box lays out its document.
TextFit::Measure textBoxMeasure(const QPlainTextEdit& box, const QString& text) {
    const qreal margin = box.document()->documentMargin();
    const QRect room = box.contentsRect();
    // The document margin is lost on both sides: a room 200 wide with a margin of 2 leaves 196 for
    // each line.
    const qreal lineWidth = room.width() - 2 * margin;
    QTextOption option;
    option.setWrapMode(box.wordWrapMode());
    qreal height = 2 * margin;
    qreal widest = 0;
    QString paragraphs = text;
    paragraphs.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty paragraph still yields one line, so blank lines, and an empty text, add their
    // height.
    for (const QString& paragraph : paragraphs.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, box.font());
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The width decides how much text this line takes, so it must be set before the line
            // is measured or the next one is created.
            line.setLineWidth(lineWidth);
            height += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    // Margins go back on and fractions round up, so that a partly used pixel counts: a widest line
    // of 95.2 with a margin of 2 needs 100.
    return compared(QSize(qCeil(widest + 2 * margin), qCeil(height)), room.size());
}

}  // namespace

// Uses the widget's present size, so the layout must have been applied first. The text is measured
// without being set on the widget.
TextFit::Measure TextFit::measure(const QWidget& widget, const QString& text) {
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        return buttonMeasure(*box, text, QStyle::SE_CheckBoxContents);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return buttonMeasure(*button, text, QStyle::SE_PushButtonContents);
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return labelMeasure(*label, text);
    }
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(&widget)) {
        return textBoxMeasure(*box, text);
    }
    // The default result says that the text fits, and both of its sizes stay invalid.
    return {};
}
