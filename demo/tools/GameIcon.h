// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The demo game's icon, drawn by code: a lapis-blue jewel with a highlight on
// a dark square, fully opaque, at any size.
class GameIcon {
public:
    static QImage draw(int size);

    // A Windows icon file (.ico) holding the images as 32-bit bitmaps (an
    // ICONDIR, one entry per image, then each image as a BITMAPINFOHEADER,
    // its BGRA rows from the bottom up and its AND mask), the form the
    // resource compiler takes and the shell draws.
    static QByteArray icoFile(const QList<QImage>& images);
};
