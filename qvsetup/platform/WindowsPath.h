// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>

// Windows path texts taken apart as the file-system service does it. Pure
// text work: nothing here looks at the disk. Both '\' and '/' separate names.
class WindowsPath {
public:
    static bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

    // The drive part: "C:" for "C:\a" (as written), "\\server\share" for a
    // path on a share, "" for a relative path or one that begins with a
    // single separator.
    static QString driveName(const QString& path);

    // The drive letter of a path that begins with one, else a null QChar.
    static QChar driveLetter(const QString& path);

    // The path without its last name. A trailing separator is no name (the
    // parent of "C:\Game\" is "C:\"); the parent of a drive's root, of a
    // single name and of "" is "". Climbing with it always reaches "".
    static QString parentFolderName(const QString& path);

    // The names after the drive part, in order; empty names are dropped.
    static QStringList names(const QString& path);

    // The path without trailing separators, except that a drive's root keeps
    // its one separator ("C:\").
    static QString withoutTrailingSeparator(const QString& path);

    // A folder's path, ending in a separator, and a path below it, made in
    // one string without the parts as strings of their own (host paths are
    // joined the same way): made for every file of a copy.
    static QString joined(const QString& folder, QStringView below) {
        QString path(folder.size() + below.size(), Qt::Uninitialized);
        std::copy(below.cbegin(), below.cend(),
                  std::copy(folder.cbegin(), folder.cend(), path.data()));
        return path;
    }
};
