// SPDX-License-Identifier: MIT
#include "clsPath.h"

#include <optional>

#include "HostError.h"
#include "HostPath.h"
#include "HostProgram.h"
#include "UserFolders.h"
#include "WinePrefix.h"

namespace {

// Translates between host folders and Windows paths. The constructor looks up four special folders
// once and keeps them in members, while the static functions work on the prefix in use at the
// call. When no drive holds a host folder, programFolder and hostFolder throw HostError with the
// same reason, whereas KeptFolder and the Former functions return an empty string, which their
// callers have to test.
const QString kFallback = QStringLiteral("C:\\");

}  // namespace

clsPath::clsPath() {
    m_desktop = GetFolderPath(UserFolders::kDesktop);
    m_programFiles = GetFolderPath(UserFolders::kProgramFiles);
    m_myDocuments = GetFolderPath(UserFolders::kPersonal);
    m_startMenuPrograms = GetFolderPath(UserFolders::kPrograms);
}

QString clsPath::GetFolderPath(int csidl) const {
    // A prefix without drive C: has no folders to look up: each is the root
    // of C:. A folder that is there but broken (a link to nothing, a folder
    // that cannot be made) is an error that names it, never another place.
    return UserFolders::path(csidl).value_or(kFallback);
}

QString clsPath::noDrive() { return tr("どのドライブにも含まれないフォルダです"); }

QString clsPath::programFolder() {
    const QString host = HostProgram::folder();
    const std::optional<QString> windows = HostPath::toWindows(host);
    // An empty host folder means that the program's own location could not be told; the error then
    // names /proc/self/exe, otherwise the folder that no drive holds.
    if (host.isEmpty() || !windows) {
        throw HostError(HostOperation::GetModuleFileName, QString(),
                        host.isEmpty() ? QStringLiteral("/proc/self/exe") : host, noDrive());
    }
    return *windows;
}

QString clsPath::KeptFolder(const QString& strFolder) {
    return HostPath::toWindows(WinePrefix::current().keptFolder(strFolder)).value_or(QString());
}

bool clsPath::SetPrefixMaking(bool making) { return WinePrefix::setMaking(making); }

QString clsPath::PrefixFolder() { return WinePrefix::current().root(); }

QString clsPath::FormerUserPath(const QString& strPath) {
    const QString host = UserFolders::formerHostPath(strPath);
    return host.isEmpty() ? QString() : HostPath::toWindows(host).value_or(QString());
}

QString clsPath::FormerMyDocuments() {
    return FormerUserPath(UserFolders::windowsPath(UserFolders::kPersonal));
}

QString clsPath::hostFolder(const QString& host) {
    // Made absolute before the mapping, so that the error too names the full path and not the
    // relative text typed.
    const QString absolute = HostPath::absolute(host);
    const std::optional<QString> windows = HostPath::toWindows(absolute);
    if (!windows) {
        throw HostError(HostOperation::GetFullPathName, QString(), absolute, noDrive());
    }
    return *windows;
}

QString clsPath::AddPath(const QString& strFile, const QString& strFolder) {
    // An empty strFile passes both tests and yields the folder closed with one backslash:
    // AddPath("", "C:\a") gives "C:\a\". An empty strFolder gives a path from the root:
    // AddPath("a", "") is "\a".
    if ((!strFile.isEmpty() && strFile[0] == QLatin1Char('\\')) ||
        (strFile.size() >= 2 && strFile[1] == QLatin1Char(':'))) {
        return strFile;
    }
    QString path = strFolder;
    if (!path.endsWith(QLatin1Char('\\'))) {
        path += QLatin1Char('\\');
    }
    return path + strFile;
}
