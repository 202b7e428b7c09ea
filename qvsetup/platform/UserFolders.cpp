// SPDX-License-Identifier: MIT
#include "UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <climits>

#include "HostFiles.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsPath.h"
#include "WinePrefix.h"
#include "XdgFolders.h"

namespace {

// readlink adds no terminating NUL, so the returned length alone bounds the text; a failed call
// gives an empty array.
QByteArray linkText(const QString& hostPath) {
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(QFile::encodeName(hostPath).constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, static_cast<int>(length)) : QByteArray();
}

}  // namespace

QString UserFolders::windowsPath(int csidl) {
    const QString user = QLatin1String("C:\\users\\") + WinePrefix::userName();
    QString folder;
    switch (csidl) {
        case kDesktop:
            folder = user + QLatin1String("\\Desktop");
            break;
        case kPrograms:
            folder = user +
                     QLatin1String("\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
            break;
        case kPersonal:
            folder = user + QLatin1String("\\Documents");
            break;
        case kProgramFiles:
            folder = QStringLiteral("C:\\Program Files");
            break;
        default:
            return QString();
    }
    return folder;
}

QString UserFolders::formerHostPath(const QString& path) {
    const QStringList names = WindowsPath::names(path);
    // The names are joined onto a host folder below just as they stand, so "." and ".." are
    // refused: Desktop\..\x would otherwise lead out of the linked folder.
    if (HostFiles::driveExists(QStringLiteral("C:")) ||
        WindowsPath::driveLetter(path).toUpper() != QLatin1Char('C') ||
        names.contains(QLatin1String(".")) || names.contains(QLatin1String(".."))) {
        return QString();
    }
    const struct {
        int csidl;
        QString hostFolder;
    } kLinked[] = {{kDesktop, XdgFolders::desktop()}, {kPersonal, XdgFolders::documents()}};
    for (const auto& folder : kLinked) {
        const QStringList folderNames = WindowsPath::names(windowsPath(folder.csidl));
        // Whole names are compared, so Desktop2 does not match Desktop. The size test has to come
        // first, because std::equal reads as many names from the path as the folder has.
        if (names.size() < folderNames.size() ||
            !std::equal(folderNames.cbegin(), folderNames.cend(), names.cbegin(),
                        [](const QString& a, const QString& b) {
                            return a.compare(b, Qt::CaseInsensitive) == 0;
                        })) {
            continue;
        }
        // Only a folder that a prefix links (WinePrefix): not the home
        // folder itself.
        if (folder.hostFolder == XdgFolders::home() || !QDir::isAbsolutePath(folder.hostFolder) ||
            !HostFiles::isFolderAt(folder.hostFolder)) {
            return QString();
        }
        QString host = folder.hostFolder;
        // The leading names matched the folder, so only the rest is appended, in its own spelling:
        // Desktop\Games\a.lnk adds /Games/a.lnk, and the Desktop folder itself adds nothing.
        for (qsizetype i = folderNames.size(); i < names.size(); ++i) {
            host += QLatin1Char('/') + names[i];
        }
        return host;
    }
    return QString();
}

std::optional<QString> UserFolders::path(int csidl) {
    const QString folder = windowsPath(csidl);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Tested before the walk, so that a prefix without drive C: gives an empty result and no
    // folder is made for it.
    if (!HostFiles::driveExists(QStringLiteral("C:"))) {
        return std::nullopt;
    }
    // Missing folders are made from the top down, as the shell does when
    // asked to create them.
    QStringList missing;
    // Climbs from the wanted folder until a step exists or no parent is left. Prepending puts the
    // topmost missing folder first: with only Start Menu and Programs absent, the list is Start
    // Menu, then Programs.
    for (QString step = folder; !step.isEmpty() && !HostFiles::isFolder(step);
         step = WindowsPath::parentFolderName(step)) {
        // A link whose target is gone would be made a folder nowhere, or
        // not at all: say which folder it is rather than use another.
        const std::optional<QString> host = HostPath::toHost(step);
        struct stat st;
        // lstat looks at the link itself, where stat would follow it and fail when the target is
        // gone. A step that is simply absent fails here too and goes on the list.
        if (host && ::lstat(QFile::encodeName(*host).constData(), &st) == 0 &&
            S_ISLNK(st.st_mode)) {
            throwHostError(HostOperation::GetFolderPath, step, *host,
                           QCoreApplication::translate("UserFolders", "リンク先 %1 がありません")
                               .arg(QFile::decodeName(linkText(*host))));
        }
        missing.prepend(step);
    }
    // Creation waits until the walk has ended, so a dead link higher up raises its error before
    // any folder below it is made. The list is empty when the folder already exists.
    for (const QString& step : missing) {
        HostFiles::createFolder(step);
    }
    return folder;
}
