// SPDX-License-Identifier: MIT
#include "UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <climits>

#include "HostFiles.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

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

std::optional<QString> UserFolders::path(int csidl) {
    const QString folder = windowsPath(csidl);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    if (!HostFiles::driveExists(QStringLiteral("C:"))) {
        return std::nullopt;
    }
    // Missing folders are made from the top down, as the shell does when
    // asked to create them.
    QStringList missing;
    for (QString step = folder; !step.isEmpty() && !HostFiles::isFolder(step);
         step = WindowsPath::parentFolderName(step)) {
        // A link whose target is gone would be made a folder nowhere, or
        // not at all: say which folder it is rather than use another.
        const std::optional<QString> host = HostPath::toHost(step);
        struct stat st;
        if (host && ::lstat(QFile::encodeName(*host).constData(), &st) == 0 &&
            S_ISLNK(st.st_mode)) {
            throwHostError(HostOperation::GetFolderPath, step, *host,
                           QCoreApplication::translate("UserFolders", "リンク先 %1 がありません")
                               .arg(QFile::decodeName(linkText(*host))));
        }
        missing.prepend(step);
    }
    for (const QString& step : missing) {
        HostFiles::createFolder(step);
    }
    return folder;
}
