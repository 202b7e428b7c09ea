// SPDX-License-Identifier: MIT
#include "RecordingWindow.h"

// Forwards each call to the wrapped window, and for two controls first appends an entry to
// progress, so label texts and bar widths share one list in call order.
void RecordingWindow::setText(Control control, const QString& text) {
    if (control == Control::lblProgress) {
        progress << QStringLiteral("label:") + text;
    }
    m_window->setText(control, text);
}

void RecordingWindow::setVisible(Control control, bool visible) {
    m_window->setVisible(control, visible);
}

void RecordingWindow::setEnabled(Control control, bool enabled) {
    m_window->setEnabled(control, enabled);
}

void RecordingWindow::setTicked(Control control, bool ticked) {
    m_window->setTicked(control, ticked);
}

void RecordingWindow::move(Control control, int leftTwips, int topTwips) {
    m_window->move(control, leftTwips, topTwips);
}

void RecordingWindow::setWidth(Control control, int widthTwips) {
    // The width is noted in twips as the caller gave it; repeating a width adds another entry.
    if (control == Control::shpProgress) {
        progress << QStringLiteral("bar:") + QString::number(widthTwips);
    }
    m_window->setWidth(control, widthTwips);
}
