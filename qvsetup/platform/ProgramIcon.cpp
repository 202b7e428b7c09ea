// SPDX-License-Identifier: MIT
#include "ProgramIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "AtomicFile.h"
#include "HostTool.h"
#include "PngImage.h"
#include "SystemError.h"
#include "XdgFolders.h"

namespace {

// Turns the icon of a program or image file into images in the user's hicolor theme and answers
// with the icon value to use. The install method first clears what the id held, then unpacks an
// icon group from a Windows program, unpacks an .ico, or stores a PNG or SVG as it is. The routes
// that store PNGs end in fillThemeSizes, which reads the theme folder back and so has to run after
// the images are written. A source that yields no image leads to the fallback name, and a Target
// carries the operation and Windows path for error reports.
bool endsWithAny(const QString& path, std::initializer_list<const char*> extensions) {
    for (const char* extension : extensions) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// A file that cannot be opened gives the same empty array as an empty file; pngSize and themeSizes
// both take that as nothing found.
QByteArray readFile(const QString& hostPath) {
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// What an error report names: the operation under way and the Windows path the caller was asked
// about, passed down to each function that writes.
struct Target {
    HostOperation operation;
    QString windowsPath;
};

void makeFolders(const QString& hostFolder, const Target& target) {
    // mkpath also succeeds when the folder is already there, so this can run before each image.
    if (!QDir().mkpath(hostFolder)) {
        throwHostError(
            target.operation, target.windowsPath, hostFolder,
            QCoreApplication::translate("ProgramIcon", "アイコンのフォルダを作れません"));
    }
}

void writeImage(const QString& hostPath, const QByteArray& bytes, const Target& target) {
    // The <N>x<N>/apps folder may not exist yet in a user's theme, so it is made before the file.
    makeFolders(QFileInfo(hostPath).path(), target);
    AtomicFile out(hostPath, target.operation, target.windowsPath);
    out.write(bytes);
    out.commit(AtomicFile::newFileMode(), nullptr, false);
}

// Width and height from a PNG's header chunk (IHDR), which follows the 8-byte
// signature and the chunk's length and type: width at byte 16, height at 20,
// both big-endian.
std::optional<QPair<quint32, quint32>> pngSize(const QByteArray& png) {
    // The length is given so that exactly the eight signature bytes are compared.
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    // The height ends at byte 23, so 24 bytes are the least that can be read; this check has to
    // precede the indexing below.
    if (png.size() < 24 || !png.startsWith(kSignature) || png.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    const auto be32 = [&png](int at) {
        // Going through quint8 keeps a byte of 0x80 or more from being sign-extended into the
        // higher bits. The bytes 00 00 01 00 give 256.
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
               (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    return QPair<quint32, quint32>(be32(16), be32(20));
}

QString sizeFolder(const QString& id, quint32 size) {
    // The result is the path of the image, not of its folder: size 32 gives
    // <theme>/32x32/apps/<id>.png. arg works on the literal alone, so a percent sign in the theme
    // folder or id is not taken for a placeholder.
    return ProgramIcon::themeFolder() + QStringLiteral("/%1x%1/apps/").arg(size) + id +
           QLatin1String(".png");
}

// The images of an .ico file as PNGs: for each square size the one of the
// most colours. The number installed. icotool takes them all out in one run
// (picking one by --index misreads the images after a PNG-compressed one),
// named <stem>_<index>_<width>x<height>x<depth>.png.
int installIco(const QString& icoPath, const QString& id, const Target& target) {
    QTemporaryDir work;
    if (!work.isValid() ||
        !HostTool::run(QStringLiteral("icotool"), {"-x", "-o", work.path(), icoPath}).finished) {
        return 0;
    }
    static const QRegularExpression kImage(QStringLiteral("_\\d+_(\\d+)x(\\d+)x(\\d+)\\.png$"));
    struct Best {
        QString file;
        int depth;
    };
    // Keyed by the side length, so there is one candidate for each size and the loop below goes
    // from small to large.
    QMap<int, Best> best;
    const QStringList files = QDir(work.path()).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch match = kImage.match(file);
        // Only square images fit an <N>x<N> folder; a 32x16 image is passed over.
        if (!match.hasMatch() || match.captured(1) != match.captured(2)) {
            continue;
        }
        const int size = match.captured(1).toInt();
        const int depth = match.captured(3).toInt();
        // Of 32x32x8 and 32x32x32 the second is kept, whichever comes first. At equal depth the
        // first in name order stays.
        if (size > 0 && (!best.contains(size) || best[size].depth < depth)) {
            best.insert(size, Best{work.filePath(file), depth});
        }
    }
    int installed = 0;
    for (auto it = best.cbegin(); it != best.cend(); ++it) {
        const QByteArray bytes = readFile(it->file);
        const auto size = pngSize(bytes);
        // The file name only proposes a size; the image's own header has to confirm it. An
        // unreadable file has no header and is skipped here too.
        if (size && size->first == static_cast<quint32>(it.key()) && size->second == size->first) {
            writeImage(sizeFolder(id, size->first), bytes, target);
            ++installed;
        }
    }
    return installed;
}

// The square sizes the hicolor theme has folders of applications for, as
// the installed theme's index lists them ("16x16/apps"), or the standard
// hicolor sizes when no index is installed.
QList<int> themeSizes() {
    // An unset and an empty XDG_DATA_DIRS are treated alike, as the XDG base directory
    // specification asks.
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    static const QRegularExpression kAppsFolder(QStringLiteral("^(\\d+)x(\\d+)/apps$"));
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString index = readFile(dir + QLatin1String("/icons/hicolor/index.theme"));
        QList<int> sizes;
        for (const QString& line : index.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("Directories="))) {
                continue;
            }
            // 12 is the length of "Directories=". From "16x16/apps,16x16/mimetypes,scalable/apps"
            // only 16 is taken.
            for (const QString& folder : line.mid(12).trimmed().split(QLatin1Char(','))) {
                const QRegularExpressionMatch match = kAppsFolder.match(folder.trimmed());
                if (match.hasMatch() && match.captured(1) == match.captured(2)) {
                    sizes.append(match.captured(1).toInt());
                }
            }
        }
        // The first index that lists at least one such size decides; later data folders are not
        // merged into it.
        if (!sizes.isEmpty()) {
            return sizes;
        }
    }
    return {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512};
}

// Every size of the theme that id lacks, below the largest it has, made
// from the nearest larger one: menus then draw a small image of the icon's
// own instead of scaling a large one at every paint.
void fillThemeSizes(const QString& id, const Target& target) {
    // Side length to image path; an empty path marks a size the theme has but id lacks.
    QMap<int, QString> installed;
    for (const int size : themeSizes()) {
        installed.insert(size, QString());
    }
    static const QRegularExpression kSizeFolder(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QDir theme(ProgramIcon::themeFolder());
    // Folders on disk are scanned as well as the theme's list, so an image of an unlisted size,
    // say 300, can still serve as a source.
    for (const QString& folder : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = kSizeFolder.match(folder);
        if (!match.hasMatch() || match.captured(1) != match.captured(2)) {
            continue;
        }
        const int size = match.captured(1).toInt();
        const QString path = sizeFolder(id, static_cast<quint32>(size));
        if (size > 0 && QFileInfo(path).isFile()) {
            installed.insert(size, path);
        }
    }
    // Each source is decoded once, even when several sizes are made from it. A failed decode is
    // remembered too, and the sizes that depend on it are left out.
    QMap<int, std::optional<PngImage>> decoded;
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        if (!it.value().isEmpty()) {
            continue;
        }
        // The map is sorted, so the first later entry with a path is the nearest larger image.
        // With 32 and 256 installed, 24 is made from 32 and 48 from 256. New images are not
        // entered in the map, so none is made from an already scaled one.
        auto larger = std::next(it);
        while (larger != installed.cend() && larger.value().isEmpty()) {
            ++larger;
        }
        if (larger == installed.cend()) {
            break;  // nothing larger to make it from
        }
        if (!decoded.contains(larger.key())) {
            decoded.insert(larger.key(), PngImage::decode(readFile(larger.value())));
        }
        const std::optional<PngImage>& source = decoded[larger.key()];
        // The folder name is no proof of the image's size; a source whose real dimensions differ
        // is not used.
        if (source && source->width == larger.key() && source->height == larger.key()) {
            writeImage(sizeFolder(id, static_cast<quint32>(it.key())),
                       source->scaledDown(it.key()).encode(), target);
        }
    }
}

// The icon group of the index in a Windows program's resources (type 14,
// RT_GROUP_ICON, in the order of the resource directory, as the shell counts
// them), written as an .ico file into work. "" when there is none.
QString extractIconGroup(const QString& program, int index, const QTemporaryDir& work) {
    const HostTool::Result listing =
        HostTool::run(QStringLiteral("wrestool"), {"-l", "-t14", program});
    if (!listing.finished || index < 0) {
        return QString();
    }
    // --type=14 --name=1 --language=1033 [type=group_icon offset=... size=...]
    static const QRegularExpression kGroup(QStringLiteral("--name=(\\S+) --language=(\\S+)"));
    // A flat list of pairs: the name of group n is at 2n and its language at 2n + 1.
    QStringList groups;
    for (const QString& line : QString::fromUtf8(listing.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = kGroup.match(line);
        if (match.hasMatch()) {
            QString name = match.captured(1);
            // A name listed as 'MAIN' is kept as MAIN, without the quotes.
            if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) &&
                name.endsWith(QLatin1Char('\''))) {
                name = name.mid(1, name.size() - 2);
            }
            groups.append(name);
            groups.append(match.captured(2));
        }
    }
    // Index 1 needs four entries, groups[2] and groups[3] being its own; a shorter list has no
    // such group.
    if (groups.size() < 2 * (index + 1)) {
        return QString();
    }
    const HostTool::Result ico =
        HostTool::run(QStringLiteral("wrestool"),
                      {"-x", "-t14", QLatin1String("--name=") + groups[2 * index],
                       QLatin1String("--language=") + groups[2 * index + 1], program});
    if (!ico.finished || ico.output.isEmpty()) {
        return QString();
    }
    const QString path = work.filePath(QStringLiteral("group.ico"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico.output) != ico.output.size()) {
        return QString();
    }
    return path;
}

// The image that stands for a host program: its own path when it is an
// image, else an image beside it with its name or stem.
QString imageBeside(const QString& hostPath) {
    if (endsWithAny(hostPath, {".png", ".svg", ".ico"})) {
        return QFileInfo(hostPath).isFile() ? hostPath : QString();
    }
    const QFileInfo info(hostPath);
    // For game.sh the candidates are game.sh.png, game.sh.svg and game.sh.ico, then game.png,
    // game.svg and game.ico. A name without a dot has one stem only.
    QStringList stems{info.fileName()};
    if (info.completeBaseName() != info.fileName()) {
        stems.append(info.completeBaseName());
    }
    for (const QString& stem : stems) {
        for (const char* extension : {".png", ".svg", ".ico"}) {
            const QString candidate = info.path() + QLatin1Char('/') + stem + extension;
            if (QFileInfo(candidate).isFile()) {
                return candidate;
            }
        }
    }
    return QString();
}

}  // namespace

QString ProgramIcon::fallback() { return QStringLiteral("applications-games"); }

QString ProgramIcon::themeFolder() {
    return XdgFolders::dataHome() + QLatin1String("/icons/hicolor");
}

QStringList ProgramIcon::files(const QString& id) {
    QStringList found;
    const QDir theme(themeFolder());
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const char* extension : {".png", ".svg"}) {
            // The folder name is not checked for a size, so scalable/apps is covered by the same
            // loop.
            const QString path = theme.filePath(size + QLatin1String("/apps/") + id + extension);
            if (QFileInfo(path).isFile()) {
                found.append(path);
            }
        }
    }
    return found;
}

QString ProgramIcon::install(const QString& iconHostPath, int index, const QString& id,
                             HostOperation operation, const QString& windowsPath) {
    const Target target{operation, windowsPath};
    // The old images go first, so that sizes the new icon lacks do not keep showing the old one.
    // After a fallback the id therefore holds no images.
    for (const QString& old : files(id)) {
        QFile::remove(old);
    }
    // Holds the extracted group.ico and is deleted on return, so installIco has to read it within
    // this call.
    QTemporaryDir work;
    // A Windows program without a usable icon gets the fallback at once; images beside it are not
    // considered.
    if (endsWithAny(iconHostPath, {".exe", ".dll", ".com"})) {
        const QString ico =
            work.isValid() ? extractIconGroup(iconHostPath, index, work) : QString();
        if (ico.isEmpty() || installIco(ico, id, target) == 0) {
            return fallback();
        }
        fillThemeSizes(id, target);
        return id;
    }
    const QString image = imageBeside(iconHostPath);
    if (image.isEmpty()) {
        return fallback();
    }
    if (endsWithAny(image, {".ico"})) {
        if (installIco(image, id, target) == 0) {
            return fallback();
        }
        fillThemeSizes(id, target);
        return id;
    }
    const QByteArray bytes = readFile(image);
    if (endsWithAny(image, {".svg"})) {
        // An SVG scales to any size, so no fixed sizes are made from it.
        writeImage(themeFolder() + QLatin1String("/scalable/apps/") + id + QLatin1String(".svg"),
                   bytes, target);
        return id;
    }
    const auto size = pngSize(bytes);
    if (!size) {
        return fallback();
    }
    // Nothing is installed for a 64x48 image, as no <N>x<N> folder fits it; the caller gets its
    // path instead of id.
    if (size->first != size->second) {
        return image;
    }
    writeImage(sizeFolder(id, size->first), bytes, target);
    fillThemeSizes(id, target);
    return id;
}
