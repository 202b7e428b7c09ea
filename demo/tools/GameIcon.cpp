// SPDX-License-Identifier: MIT
#include "GameIcon.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

void putLe16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void putLe32(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// One image as the icon resource holds it: the header says twice the height,
// since the colour rows and the mask rows follow each other.
QByteArray bitmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int maskStride = ((width + 31) / 32) * 4;  // mask rows are padded to 32 bits
    QByteArray out;
    putLe32(out, 40);  // sizeof(BITMAPINFOHEADER)
    putLe32(out, static_cast<quint32>(width));
    putLe32(out, static_cast<quint32>(2 * height));
    putLe16(out, 1);   // planes
    putLe16(out, 32);  // bits per pixel
    putLe32(out, 0);   // BI_RGB
    putLe32(out, static_cast<quint32>(width * height * 4 + maskStride * height));
    for (int i = 0; i < 4; ++i) {
        putLe32(out, 0);  // resolution and colour table fields, unused
    }
    for (int y = height - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    out.append(QByteArray(maskStride * height, '\0'));  // every pixel drawn
    return out;
}

}  // namespace

QImage GameIcon::draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(18, 22, 56));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size * 0.12;
    const QRectF jewel(margin, margin, size - 2 * margin, size - 2 * margin);
    QRadialGradient shade(jewel.center() - QPointF(size * 0.12, size * 0.12), size * 0.45);
    shade.setColorAt(0, QColor(120, 170, 255));
    shade.setColorAt(0.55, QColor(38, 82, 200));
    shade.setColorAt(1, QColor(16, 34, 110));
    painter.setPen(QPen(QColor(220, 190, 80), qMax(1.0, size / 24.0)));
    painter.setBrush(shade);
    painter.drawEllipse(jewel);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QRectF(size * 0.3, size * 0.26, size * 0.16, size * 0.11));
    painter.end();
    return image;
}

QByteArray GameIcon::icoFile(const QList<QImage>& images) {
    QByteArray out;
    putLe16(out, 0);  // reserved
    putLe16(out, 1);  // 1 = icon
    putLe16(out, static_cast<quint16>(images.size()));
    QList<QByteArray> bitmaps;
    for (const QImage& image : images) {
        bitmaps.append(bitmap(image));
    }
    // Entries of 16 bytes follow the 6-byte header; the images follow them.
    quint32 offset = static_cast<quint32>(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // A width or height of 256 is written as 0.
        out.append(static_cast<char>(images[i].width() & 0xFF));
        out.append(static_cast<char>(images[i].height() & 0xFF));
        out.append('\0');  // no colour table
        out.append('\0');  // reserved
        putLe16(out, 1);   // planes
        putLe16(out, 32);  // bits per pixel
        putLe32(out, static_cast<quint32>(bitmaps[i].size()));
        putLe32(out, offset);
        offset += static_cast<quint32>(bitmaps[i].size());
    }
    for (const QByteArray& image : bitmaps) {
        out.append(image);
    }
    return out;
}
