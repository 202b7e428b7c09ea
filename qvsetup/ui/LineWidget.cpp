// SPDX-License-Identifier: MIT
#include "LineWidget.h"

#include <QPainter>

// Fills its whole rectangle with one palette role on each paint, and lets mouse events pass
// through.
LineWidget::LineWidget(QPalette::ColorRole role, QWidget* parent) : QWidget(parent), m_role(role) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(m_role));
}
