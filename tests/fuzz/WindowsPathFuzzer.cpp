// SPDX-License-Identifier: MIT
// The Windows-path texts of the installer fed arbitrary texts: the text
// functions of WindowsPath, the installer's AddPath, and the mapping of a
// Windows path onto the host and back in a prefix of the fuzzer's own (drives
// C: and D: only). It checks that:
// - drive names are leading parts of the path, names are never empty and
//   hold no separator, and climbing to the parent folder always ends at "";
// - AddPath joins with exactly one backslash or keeps an absolute name;
// - a mapped path never leaves its drive's root (no "." or ".." or empty
//   name survives, no NUL reaches the system: the text ends at its first
//   NUL) and maps back to the same Windows path.
//
// Input: flags, a name with a length byte in front (for AddPath), then the
// path. Bits 0-1 of flags choose how bytes become text: UTF-16, UTF-8, code
// page 932 or Latin-1.

#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Cp932.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzPrefix.h"
#include "HostPath.h"
#include "WindowsPath.h"
#include "clsPath.h"

namespace {

QString text(const std::string& bytes, int encoding) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    switch (encoding) {
        case 0:
            return QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2);
        case 1:
            return QString::fromUtf8(raw);
        case 2:
            return Cp932::decode(raw);
        default:
            return QString::fromLatin1(raw);
    }
}

// Drive roots of the prefix, canonical, made once.
struct Drives {
    QString c;
    QString d;
};

const Drives& drives() {
    static const Drives kDrives = [] {
        const QString c = qvfuzz::makeFuzzPrefix();
        const std::string root = c.toStdString();
        // Names that differ only in case, for the case-insensitive matching.
        for (const char* folder : {"/Program Files", "/Program Files/Game", "/Program Files/game",
                                   "/Program Files/Game/Data", "/users"}) {
            ::mkdir((root + folder).c_str(), 0755);
        }
        const QString d = QString(c).replace(QLatin1String("/drive_c"), QLatin1String("/drive_d"));
        return Drives{c, d};
    }();
    return kDrives;
}

void checkText(const QString& path) {
    const QString drive = WindowsPath::driveName(path);
    CHECK(path.startsWith(drive));
    if (!WindowsPath::driveLetter(path).isNull()) {
        CHECK(drive == path.left(2));
    }
    for (const QString& name : WindowsPath::names(path)) {
        CHECK(!name.isEmpty());
        CHECK(!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')));
    }
    const QString trimmed = WindowsPath::withoutTrailingSeparator(path);
    CHECK(WindowsPath::withoutTrailingSeparator(trimmed) == trimmed);

    QString climbing = path;
    for (qsizetype steps = 0; !climbing.isEmpty(); ++steps) {
        const QString parent = WindowsPath::parentFolderName(climbing);
        CHECK(parent.size() < climbing.size());
        CHECK(steps <= path.size());
        climbing = parent;
    }
}

void checkAddPath(const QString& name, const QString& folder) {
    const QString joined = clsPath::AddPath(name, folder);
    if ((!name.isEmpty() && name[0] == QLatin1Char('\\')) ||
        (name.size() >= 2 && name[1] == QLatin1Char(':'))) {
        CHECK(joined == name);
        return;
    }
    CHECK(joined.startsWith(folder) && joined.endsWith(name));
    const qsizetype between = joined.size() - folder.size() - name.size();
    CHECK(between == (folder.endsWith(QLatin1Char('\\')) ? 0 : 1));
}

void checkMapping(const QString& text) {
    const std::optional<QString> host = HostPath::toHost(text);
    // The system is given the text up to its first NUL.
    const QString path = text.left(text.indexOf(QChar(u'\0')));
    const QChar letter = WindowsPath::driveLetter(path);
    const QChar upper = letter.isNull() ? QChar() : letter.toUpper();
    if (upper != QLatin1Char('C') && upper != QLatin1Char('D')) {
        CHECK(!host.has_value());
        return;
    }
    CHECK(host.has_value());
    const QString root = upper == QLatin1Char('C') ? drives().c : drives().d;
    const QByteArray encoded = QFile::encodeName(*host);
    CHECK(!encoded.contains('\0'));
    CHECK(host->startsWith(root));
    const QString rest = host->mid(root.size());
    CHECK(rest.isEmpty() || rest.startsWith(QLatin1Char('/')));
    QStringList expected;
    for (const QString& name : rest.split(QLatin1Char('/'))) {
        CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    }
    for (const QString& name : WindowsPath::names(path)) {
        if (name == QLatin1String("..")) {
            if (!expected.isEmpty()) {
                expected.removeLast();
            }
        } else if (name != QLatin1String(".")) {
            expected << name;
        }
    }
    CHECK(rest.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() == expected.size());

    // Back to Windows: the same path but for the case of existing names, as
    // long as every name survives the host's file name encoding.
    for (const QString& name : expected) {
        if (QFile::decodeName(QFile::encodeName(name)) != name) {
            return;
        }
    }
    const std::optional<QString> back = HostPath::toWindows(*host);
    CHECK(back.has_value());
    const QString windows =
        QString(upper) + QLatin1String(":\\") + expected.join(QLatin1Char('\\'));
    CHECK(back->compare(windows, Qt::CaseInsensitive) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drives();
    qvfuzz::FuzzInput input(data, size);
    const int encoding = input.byte() & 3;
    const QString name = text(input.piece(), encoding);
    const QString path = text(input.rest(), encoding);

    checkText(path);
    checkText(name);
    checkAddPath(name, path);
    checkMapping(path);
    checkMapping(clsPath::AddPath(name, path));
    // Any text as a host path: no crash, and a result names a drive.
    const std::optional<QString> windows = HostPath::toWindows(path);
    if (windows) {
        CHECK(windows->size() >= 3 && !WindowsPath::driveLetter(*windows).isNull() &&
              (*windows)[2] == QLatin1Char('\\'));
    }
    return 0;
}
