// SPDX-License-Identifier: MIT
#include "HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "AsciiText.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool entryExists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The entry of folder whose name equals name but for case, or "".
QString caseInsensitiveEntry(const QString& folder, const QString& name) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        return QString();
    }
    // An ASCII name can equal an ASCII entry only of the same length, and then
    // the bytes compare without decoding; entries with other characters are
    // compared as text (a few fold to ASCII letters, as the Kelvin sign does).
    const bool asciiName = AsciiText::isAscii(name);
    const QByteArray asciiBytes = asciiName ? name.toLatin1() : QByteArray();
    QByteArray best;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) {
            continue;
        }
        const size_t length = std::strlen(raw);
        bool same;
        if (asciiName && AsciiText::isAscii(QByteArrayView(raw, static_cast<qsizetype>(length)))) {
            same = length == static_cast<size_t>(asciiBytes.size()) &&
                   qstrnicmp(raw, asciiBytes.constData(), length) == 0;
        } else {
            same = QFile::decodeName(QByteArray(raw, static_cast<qsizetype>(length)))
                       .compare(name, Qt::CaseInsensitive) == 0;
        }
        if (same && (best.isEmpty() || QByteArray(raw) < best)) {
            best = raw;
        }
    }
    ::closedir(dir);
    return best.isEmpty() ? QString() : QFile::decodeName(best);
}

// The canonical form of an absolute host path that may not exist yet: the
// longest existing leading part resolved, the rest appended. A leading part
// resolves only when every shorter one does, so the longest is found by
// halving: a deep path that does not exist costs a few resolutions, not one
// for every name it holds.
QString canonicalPath(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const QStringList names = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The resolution of the first count names, or "".
    const auto resolution = [&names](qsizetype count) {
        QString leading;
        for (qsizetype i = 0; i < count; ++i) {
            leading += QLatin1Char('/') + names[i];
        }
        char resolved[PATH_MAX];
        if (::realpath(QFile::encodeName(leading).constData(), resolved) == nullptr) {
            return QString();
        }
        return QFile::decodeName(resolved);
    };
    if (names.isEmpty()) {
        return cleaned;
    }
    if (QString whole = resolution(names.size()); !whole.isEmpty()) {
        return whole;
    }
    // The first good names resolve, the first bad ones do not; the root alone
    // is not looked at.
    qsizetype good = 0;
    qsizetype bad = names.size();
    QString result;
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        if (QString leading = resolution(middle); !leading.isEmpty()) {
            good = middle;
            result = leading;
        } else {
            bad = middle;
        }
    }
    if (good == 0) {
        return cleaned;
    }
    for (qsizetype i = good; i < names.size(); ++i) {
        result = join(result, names[i]);
    }
    return result;
}

}  // namespace

std::optional<QString> HostPath::toHost(const QString& text) {
    // The system sees a path up to its first NUL, as the Windows functions see
    // their NUL-terminated strings: nothing after it may name a file (a name
    // "..<NUL>" would otherwise climb above the drive's root).
    const QString windowsPath = text.left(text.indexOf(QChar(u'\0')));
    const QChar letter = WindowsPath::driveLetter(windowsPath);
    if (letter.isNull()) {
        return std::nullopt;
    }
    const QString root = WinePrefix::current().driveRoot(letter);
    if (root.isEmpty()) {
        return std::nullopt;
    }
    QStringList names;
    for (const QString& name : WindowsPath::names(windowsPath)) {
        if (name == QLatin1String(".")) {
            continue;
        }
        if (name == QLatin1String("..")) {
            if (!names.isEmpty()) {
                names.removeLast();
            }
            continue;
        }
        names.append(name);
    }
    QString host = root;
    // Most paths name what exists exactly as written: one lstat settles them,
    // with the same result as the walk below (an exact match wins at every
    // step).
    if (!names.isEmpty()) {
        QString direct = root;
        for (const QString& name : names) {
            direct = join(direct, name);
        }
        if (entryExists(direct)) {
            return direct;
        }
        // A file about to be made: when its folder exists exactly as written,
        // only the last name is looked for without regard to case.
        QString parent = root;
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            parent = join(parent, names[i]);
        }
        if (names.size() == 1 || entryExists(parent)) {
            const QString match = caseInsensitiveEntry(parent, names.last());
            return join(parent, match.isEmpty() ? names.last() : match);
        }
    }
    bool existing = true;
    for (const QString& name : names) {
        if (existing) {
            const QString exact = join(host, name);
            if (entryExists(exact)) {
                host = exact;
                continue;
            }
            const QString match = caseInsensitiveEntry(host, name);
            if (!match.isEmpty()) {
                host = join(host, match);
                continue;
            }
            existing = false;  // nothing below a missing name can match
        }
        host = join(host, name);
    }
    return host;
}

std::optional<QString> HostPath::toWindows(const QString& hostPath) {
    if (!hostPath.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const QString path = canonicalPath(hostPath);
    const WinePrefix::Drive* best = nullptr;
    const QList<WinePrefix::Drive> drives = WinePrefix::current().drives();
    for (const WinePrefix::Drive& drive : drives) {
        const bool holds = drive.root == QLatin1String("/") || path == drive.root ||
                           path.startsWith(drive.root + QLatin1Char('/'));
        if (holds && (best == nullptr || drive.root.size() > best->root.size())) {
            best = &drive;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    QString rest = best->root == QLatin1String("/") ? path.mid(1) : path.mid(best->root.size() + 1);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString(best->letter) + QLatin1String(":\\") + rest;
}

QString HostPath::absolute(const QString& hostPath) {
    return hostPath.startsWith(QLatin1Char('/')) ? hostPath
                                                 : QDir::current().absoluteFilePath(hostPath);
}
