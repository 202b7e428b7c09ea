// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <optional>

// A square-or-not RGBA image read from and written as PNG, for icon images
// that a desktop needs at sizes the program's icon does not hold. Reads the
// non-interlaced forms that icons use: 8 or 16 bits per channel of RGB,
// RGBA, grey and grey with alpha, and palettes of 1 to 8 bits with their
// transparency. Writes 8-bit RGBA. No Qt GUI: the host layer stays on
// QtCore, whose zlib does the compression.
class PngImage {
public:
    // Largest width or height read: icons are far smaller, and the bound
    // keeps a hostile file from asking for gigabytes.
    static constexpr int kMaxSide = 1024;

    int width = 0;
    int height = 0;
    QByteArray rgba;  // width * height pixels, 4 bytes each, rows top to bottom

    // The image of a PNG file's bytes; nothing for bytes that are no PNG,
    // are cut short, are interlaced or of a form not listed above.
    static std::optional<PngImage> decode(const QByteArray& png);

    // The image as a PNG file: 8-bit RGBA, not interlaced.
    QByteArray encode() const;

    // The image made smaller to side x side by averaging the area each new
    // pixel covers (colours weighted by their alpha, so that transparent
    // pixels lend no colour to the edges). side must be from 1 to the
    // image's width and height.
    PngImage scaledDown(int side) const;
};
