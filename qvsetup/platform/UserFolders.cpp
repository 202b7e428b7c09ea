#include "UserFolders.h"

#include "HostFiles.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

std::optional<QString> UserFolders::path(int csidl) {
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
        missing.prepend(step);
    }
    for (const QString& step : missing) {
        HostFiles::createFolder(step);
    }
    return folder;
}
