// SPDX-License-Identifier: MIT
// Writes the demo game's icon: an .ico for the Windows build's resources and
// a PNG that the Linux build carries beside it.
//
//   demo-icon ICO-FILE PNG-FILE

#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "GameIcon.h"

namespace {

// The sizes of the icon resource, as a Windows program usually carries them.
constexpr int kIcoSizes[] = {16, 32, 48};
// The PNG beside the Linux game: one of the icon theme's sizes.
constexpr int kPngSize = 128;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo-icon ICO-FILE PNG-FILE\n");
        return 2;
    }
    QList<QImage> images;
    for (const int size : kIcoSizes) {
        images.append(GameIcon::draw(size));
    }
    QSaveFile ico(QFile::decodeName(argv[1]));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(GameIcon::icoFile(images)) < 0 ||
        !ico.commit()) {
        std::fprintf(stderr, "demo-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    QSaveFile png(QFile::decodeName(argv[2]));
    if (!png.open(QIODevice::WriteOnly) || !GameIcon::draw(kPngSize).save(&png, "PNG") ||
        !png.commit()) {
        std::fprintf(stderr, "demo-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
