#include "HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <climits>
#include <cstdlib>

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
    QByteArray best;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") {
            continue;
        }
        if (QFile::decodeName(raw).compare(name, Qt::CaseInsensitive) == 0 &&
            (best.isEmpty() || raw < best)) {
            best = raw;
        }
    }
    ::closedir(dir);
    return best.isEmpty() ? QString() : QFile::decodeName(best);
}

// The canonical form of an absolute host path that may not exist yet: the
// longest existing leading part resolved, the rest appended.
QString canonicalPath(const QString& path) {
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    char resolved[PATH_MAX];
    while (true) {
        if (::realpath(QFile::encodeName(existing).constData(), resolved) != nullptr) {
            QString result = QFile::decodeName(resolved);
            for (const QString& name : rest) {
                result = join(result, name);
            }
            return result;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            return QDir::cleanPath(path);
        }
        rest.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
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
