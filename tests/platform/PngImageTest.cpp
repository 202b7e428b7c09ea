// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include "HostOperation.h"
#include "PngImage.h"
#include "ProgramIcon.h"
#include "ToolRun.h"

namespace {

// A picture with colour, gradients and partly transparent pixels.
QImage picture(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Alpha is 0 where x + y divides by 3 and between 128 and 255 elsewhere: pixel (1, 2)
            // is clear, pixel (1, 1) has alpha 129.
            image.setPixel(x, y,
                           qRgba((x * 255) / side, (y * 255) / side, (x * y) % 256,
                                 (x + y) % 3 == 0 ? 0 : 128 + (x % 128)));
        }
    }
    return image;
}

// Encodes with Qt, so that the decoder is tested on files it did not write itself.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Turns the decoder's result into a QImage that can be compared with Qt's own. The decoder packs
// its rows without gaps, so row y starts at y * width * 4; RGBA8888 fixes the order of the bytes
// in memory, which ARGB32 leaves to the machine.
QImage imageOf(const PngImage& png) {
    QImage image(png.width, png.height, QImage::Format_RGBA8888);
    for (int y = 0; y < png.height; ++y) {
        memcpy(image.scanLine(y), png.rgba.constData() + y * png.width * 4, png.width * 4);
    }
    return image;
}

// Every form of PNG that Qt writes decodes to Qt's own pixels.
TEST(PngImage, ReadsTheFormsIconsUse) {
    // 37 is no multiple of 8, so at one bit per pixel a row ends inside a byte: 37 pixels take 5
    // bytes and leave 3 bits over.
    const QImage source = picture(37);
    struct Row {
        const char* name;
        QImage image;
    } rows[] = {
        {"rgba", source},
        {"rgb", source.convertToFormat(QImage::Format_RGB32)},
        {"grey", source.convertToFormat(QImage::Format_Grayscale8)},
        {"grey 16", source.convertToFormat(QImage::Format_Grayscale16)},
        {"rgba 16", source.convertToFormat(QImage::Format_RGBA64)},
        {"palette", source.convertToFormat(QImage::Format_Indexed8)},
        {"two colours", source.convertToFormat(QImage::Format_Mono)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<PngImage> png = PngImage::decode(pngOf(row.image));
        ASSERT_TRUE(png);
        // Compared with the converted image and not with the source, since the conversion has
        // already dropped colours or alpha.
        EXPECT_EQ(imageOf(*png), row.image.convertToFormat(QImage::Format_RGBA8888));
    }
}

// The written file is read by Qt as well as by the decoder here, because a mistake shared by
// encode and decode would cancel out in a round trip between the two.
TEST(PngImage, WritesWhatReadsBack) {
    const std::optional<PngImage> png = PngImage::decode(pngOf(picture(20)));
    ASSERT_TRUE(png);
    const QByteArray written = png->encode();
    EXPECT_EQ(QImage::fromData(written, "PNG").convertToFormat(QImage::Format_RGBA8888),
              imageOf(*png));
    const std::optional<PngImage> again = PngImage::decode(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rgba, png->rgba);
}

TEST(PngImage, RefusesWhatItCannotRead) {
    const QByteArray good = pngOf(picture(16));
    QByteArray tooWide = PngImage{1, 1, QByteArray(4, '\0')}.encode();
    // Offset 16 comes after the 8 bytes of signature and the header chunk's 4 bytes of length and
    // 4 of type. The width is big-endian, so 1 becomes 0x7F000001, over two thousand million
    // pixels.
    tooWide[16] = '\x7f';  // the width's high byte, in the header chunk
    for (const auto& [name, bytes] : {std::pair<const char*, QByteArray>{"empty", {}},
                                      {"no signature", good.mid(1)},
                                      {"cut short", good.left(good.size() / 2)},
                                      {"too wide", tooWide},
                                      {"not a PNG", QByteArray("GIF89a")}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PngImage::decode(bytes));
    }
    // The cuts begin right after the 8-byte signature, so each piece still starts like a PNG, and
    // steps of 7 make them fall at varying places in the chunks.
    for (int cut = 8; cut < good.size(); cut += 7) {
        PngImage::decode(good.left(cut));  // no crash, whatever it returns
    }
}

// Averaging keeps a flat colour flat, and transparent pixels lend it no
// colour.
TEST(PngImage, ScalingAveragesWhatEachPixelCovers) {
    PngImage image{6, 6, QByteArray()};
    for (int i = 0; i < 36; ++i) {
        // The width is even, so the clear pixels line up as columns 0, 2 and 4, with the opaque
        // ones in 1, 3 and 5.
        const bool clear = i % 2 == 0;
        image.rgba.append(clear ? QByteArray("\0\0\0\0", 4) : QByteArray("\xc8\x64\x32\xff", 4));
    }
    const PngImage small = image.scaledDown(4);
    ASSERT_EQ(small.rgba.size(), 4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The colour has to be weighted by alpha. Where a third of the area is opaque, a plain
        // average with the clear black pixels would give about 66 in place of 200.
        EXPECT_EQ(quint8(small.rgba[i * 4]), 0xc8);
        EXPECT_EQ(quint8(small.rgba[i * 4 + 1]), 0x64);
        EXPECT_EQ(quint8(small.rgba[i * 4 + 2]), 0x32);
        // Each new pixel covers 1.5 old columns. The first takes all of clear column 0 and half of
        // opaque column 1, which makes alpha 255 / 3 = 85; the last takes half of column 4 and all
        // of column 5, which makes 170. Both lie within 45 of 128.
        EXPECT_NEAR(quint8(small.rgba[i * 4 + 3]), 128, 45);
    }
}

// One of Debian's Wine programs, whose icon group holds a PNG-compressed
// 256-pixel image before its 48, 32 and 16-pixel bitmaps: every size of the
// group is installed as it is, and the theme's sizes between them are made
// from the nearest larger one.
TEST(ProgramIconOfAWindowsProgram, EverySizeOfTheGroupAndTheThemesBetween) {
    const QString notepad =
        QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe");
    if (!QFileInfo::exists(notepad) || QStandardPaths::findExecutable("wrestool").isEmpty()) {
        GTEST_SKIP() << "no Wine program or icoutils here";
    }
    // XDG_DATA_HOME points here while the test runs, so the icons do not land in the user's own
    // theme.
    QTemporaryDir data;
    ::setenv("XDG_DATA_HOME", QFile::encodeName(data.path()).constData(), 1);
    const QString id = QStringLiteral("qvsetup-test-notepad");
    // Getting the id back as the icon name means that images were installed under it.
    ASSERT_EQ(ProgramIcon::install(notepad, 0, id, HostOperation::CreateShortcut, QString()), id);
    QList<int> sizes;
    for (const QString& file : ProgramIcon::files(id)) {
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.width(), image.height());
        EXPECT_TRUE(file.contains(QStringLiteral("/%1x%1/").arg(image.width())));
        sizes.append(image.width());
    }
    std::sort(sizes.begin(), sizes.end());
    // The group itself gives 16, 32, 48 and 256. Of the others, 22 and 24 come from the 32-pixel
    // image, 36 from the 48-pixel one, and 64 to 192 from the 256-pixel one.
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256}));

    // The group's own 16-pixel image, not the large one made small.
    QTemporaryDir work;
    // With sh -c the first argument after the script is $0, here the program, and the next is $1,
    // the work folder. Passing them this way keeps the paths out of the script's text.
    ASSERT_EQ(qvtest::runTool("sh", {"-c",
                                     "wrestool -x -t14 \"$0\" > \"$1/g.ico\" && "
                                     "icotool -x -o \"$1\" \"$1/g.ico\"",
                                     notepad, work.path()})
                  .exitCode,
              0);
    // The tool ends its file names in width, height and bit depth, so this picks the 32-bit image
    // even if the group holds 16-pixel images of fewer colours.
    const QStringList own = QDir(work.path()).entryList({"*_16x16x32.png"});
    ASSERT_EQ(own.size(), 1);
    // Both sides are brought to one pixel format, so that pixels are compared and not the way each
    // file stores them.
    EXPECT_EQ(QImage(work.filePath(own[0])).convertToFormat(QImage::Format_ARGB32),
              QImage(ProgramIcon::themeFolder() + "/16x16/apps/" + id + ".png")
                  .convertToFormat(QImage::Format_ARGB32));
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
