// SPDX-License-Identifier: MIT
#include "ShapeWidget.h"

#include <QPainter>

// Paints the fill first and the outline over it, and lets mouse events through to what lies
// beneath. The fill is held in one of two optionals: each setFill overload clears the other, so at
// most one is set. The setters only store the choice and schedule a repaint.
ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::setFill(QColor color) {
    m_fillColor = color;
    m_fillRole.reset();
    update();
}

void ShapeWidget::setFill(QPalette::ColorRole role) {
    m_fillRole = role;
    m_fillColor.reset();
    update();
}

void ShapeWidget::setOutline(QPalette::ColorRole role) {
    m_outlineRole = role;
    update();
}

QColor ShapeWidget::fillColor() const {
    if (m_fillColor) {
        return *m_fillColor;
    }
    if (m_fillRole) {
        return palette().color(*m_fillRole);
    }
    return {};
}

QColor ShapeWidget::outlineColor() const {
    return m_outlineRole ? palette().color(*m_outlineRole) : QColor();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor fill = fillColor();
    if (fill.isValid()) {
        painter.fillRect(rect(), fill);
    }
    const QColor outline = outlineColor();
    if (outline.isValid() && width() > 0 && height() > 0) {
        // Drawn inside the shape's own pixels, as the shape's bounds promise.
        painter.setPen(QPen(outline, 0));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so a 10
        // by 4 widget passes 9 by 3.
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    }
}
