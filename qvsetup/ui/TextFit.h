// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Whether a caption or text shows whole in a control of the setup window,
// measured as the control draws it: with its own font and style, in the
// size the window's layout gives it. Buttons and check boxes show one line
// (an "&" marks an access key and takes no room); labels wrap at words; the
// message box wraps at words, or anywhere inside a word too long for a line.
class TextFit {
public:
    struct Measure {
        bool fits = true;
        QSize needed;     // pixels the text takes
        QSize available;  // pixels the control has for it
    };

    // Buttons, check boxes, labels and plain text boxes; any other widget
    // is taken to fit.
    static Measure measure(const QWidget& widget, const QString& text);
};
