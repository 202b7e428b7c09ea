// SPDX-License-Identifier: MIT
#include "WindowsPath.h"

namespace {

// Takes Windows path text apart without looking at the disk. driveName decides where the drive
// part ends, and the functions that climb, list names or trim then work only on the text behind
// it, so that none of them can cut into a drive letter or a share name.
bool isLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

}  // namespace

QChar WindowsPath::driveLetter(const QString& path) {
    if (path.size() >= 2 && isLetter(path[0]) && path[1] == QLatin1Char(':')) {
        return path[0];
    }
    return QChar();
}

QString WindowsPath::driveName(const QString& path) {
    if (!driveLetter(path).isNull()) {
        return path.left(2);
    }
    // \\server\share: two separators, a server name, a separator, a share.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        qsizetype serverEnd = 2;
        while (serverEnd < path.size() && !isSeparator(path[serverEnd])) {
            ++serverEnd;
        }
        // "\\server" alone names no share, so it has no drive part and its text counts as ordinary
        // names.
        if (serverEnd == 2 || serverEnd >= path.size()) {
            return QString();
        }
        qsizetype shareEnd = serverEnd + 1;
        while (shareEnd < path.size() && !isSeparator(path[shareEnd])) {
            ++shareEnd;
        }
        if (shareEnd == serverEnd + 1) {
            return QString();
        }
        return path.left(shareEnd);
    }
    return QString();
}

QString WindowsPath::parentFolderName(const QString& path) {
    const QString drive = driveName(path);
    const QString rest = path.mid(drive.size());
    qsizetype end = rest.size();
    while (end > 0 && isSeparator(rest[end - 1])) {
        --end;
    }
    if (end == 0) {
        return QString();  // "", a drive alone or a root: nothing above it
    }
    qsizetype separator = end - 1;
    while (separator >= 0 && !isSeparator(rest[separator])) {
        --separator;
    }
    if (separator < 0) {
        return drive;  // "C:name" gives "C:", a single relative name ""
    }
    qsizetype parentEnd = separator;
    // A run of separators goes as one: "C:\a\\b" gives "C:\a", not "C:\a\".
    while (parentEnd > 0 && isSeparator(rest[parentEnd - 1])) {
        --parentEnd;
    }
    if (parentEnd == 0) {
        return drive + rest.left(1);  // the root keeps its separator
    }
    return drive + rest.left(parentEnd);
}

QStringList WindowsPath::names(const QString& path) {
    const QString rest = path.mid(driveName(path).size());
    QStringList result;
    qsizetype start = 0;
    // The loop runs one step past the end so that the last name is closed like the others; the
    // size test comes first and keeps rest[i] in range.
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || isSeparator(rest[i])) {
            if (i > start) {
                result.append(rest.mid(start, i - start));
            }
            start = i + 1;
        }
    }
    return result;
}

QString WindowsPath::withoutTrailingSeparator(const QString& path) {
    const qsizetype driveLength = driveName(path).size();
    qsizetype end = path.size();
    while (end > driveLength && isSeparator(path[end - 1])) {
        --end;
    }
    // Only a drive letter's root gets a separator back, and only if it had one: "C:/" gives "C:\",
    // "C:" stays "C:", and "\\server\share\" loses its last separator.
    if (end == driveLength && end < path.size() && !driveLetter(path).isNull()) {
        return path.left(driveLength) + QLatin1Char('\\');
    }
    return path.left(end);
}
