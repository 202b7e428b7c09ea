// SPDX-License-Identifier: MIT
#include "WindowIcon.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The navy of the window's progress bar.
constexpr QColor kArrowColour(0, 0, 128);

}  // namespace

// Draws the same picture afresh at each size instead of scaling one bitmap. Later shapes cover
// earlier ones: disc, box, lid, then arrow.
QIcon WindowIcon::icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // All coordinates below are on a 64 by 64 grid. At size 16 the scale is 0.25, so the
        // 36-unit disc becomes 9 pixels wide and the 2-unit pen half a pixel.
        painter.scale(size / 64.0, size / 64.0);

        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.setBrush(QColor(200, 205, 215));
        painter.drawEllipse(QRectF(4, 2, 36, 36));
        painter.setBrush(QColor(250, 250, 250));
        painter.drawEllipse(QRectF(17, 15, 10, 10));

        painter.setBrush(QColor(196, 150, 90));
        painter.drawRect(QRectF(18, 40, 42, 22));
        painter.setBrush(QColor(225, 185, 120));
        QPainterPath lid;
        lid.moveTo(18, 40);
        lid.lineTo(60, 40);
        lid.lineTo(54, 32);
        lid.lineTo(24, 32);
        lid.closeSubpath();
        painter.drawPath(lid);

        painter.setPen(Qt::NoPen);
        painter.setBrush(kArrowColour);
        QPainterPath arrow;
        arrow.moveTo(34, 18);
        arrow.lineTo(44, 18);
        arrow.lineTo(44, 36);
        arrow.lineTo(52, 36);
        arrow.lineTo(39, 50);
        arrow.lineTo(26, 36);
        arrow.lineTo(34, 36);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        // Painting ends before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
