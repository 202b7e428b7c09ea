#include "Shortcut.h"

#include <sys/stat.h>

#include <QFile>
#include <optional>

#include "AtomicFile.h"
#include "DesktopEntry.h"
#include "HostFiles.h"
#include "HostPath.h"
#include "HostShell.h"
#include "ShellLink.h"
#include "SystemError.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

const QString kOperation = QStringLiteral("CreateShortcut");

struct IconLocation {
    QString path;
    int32_t index = 0;
};

// "path,index": the index is the number after the last comma, when there is
// one; otherwise the whole text is the path and the index 0.
IconLocation parseIconLocation(const QString& text) {
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const int index = text.mid(comma + 1).trimmed().toInt(&ok);
        if (ok) {
            return {text.left(comma), index};
        }
    }
    return {text, 0};
}

ShellLink::Target linkTarget(const QString& windowsTarget) {
    ShellLink::Target target;
    target.path = windowsTarget;
    const std::optional<QString> host = HostPath::toHost(windowsTarget);
    struct stat st;
    if (host && ::stat(QFile::encodeName(*host).constData(), &st) == 0) {
        target.attributes = static_cast<uint32_t>(HostFiles::attributes(windowsTarget));
        target.size = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
        target.creationTime = ShellLink::fileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        target.accessTime = ShellLink::fileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
        target.writeTime = ShellLink::fileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return target;
}

QString hostTargetOf(const QString& shortcutPath, const QString& windowsTarget) {
    const std::optional<QString> host = HostPath::toHost(windowsTarget);
    if (!host) {
        throwHostError(kOperation, shortcutPath, QString(),
                       QStringLiteral("リンク先 %1 のドライブがありません").arg(windowsTarget));
    }
    return *host;
}

}  // namespace

void Shortcut::write(const QString& windowsPath, const QString& target,
                     const QString& iconLocation) {
    const bool isLink = windowsPath.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
    const bool isEntry = windowsPath.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
    if (!isLink && !isEntry) {
        throwHostError(
            kOperation, windowsPath, QString(),
            QStringLiteral("ショートカットのファイル名は .lnk か .desktop で終わります"));
    }
    const QString host = HostFiles::hostPathOf(kOperation, windowsPath);
    const IconLocation icon = parseIconLocation(iconLocation);

    QByteArray bytes;
    if (isLink) {
        if (WindowsPath::driveLetter(target).isNull()) {
            throwHostError(
                kOperation, windowsPath, host,
                QStringLiteral("リンク先 %1 はドライブ文字で始まるパスではありません").arg(target));
        }
        bytes = ShellLink::build(linkTarget(target), icon.path, icon.index);
    } else {
        const QString hostTarget = hostTargetOf(windowsPath, target);
        QStringList command = HostShell::programCommand(hostTarget);
        if (HostShell::isWindowsProgram(hostTarget)) {
            command = QStringList{QStringLiteral("env"),
                                  QStringLiteral("WINEPREFIX=") + WinePrefix::current().root()} +
                      command;
        }
        const std::optional<QString> hostIcon = HostPath::toHost(icon.path);
        const QStringList names = WindowsPath::names(windowsPath);
        QString name = names.isEmpty() ? QString() : names.last();
        name.chop(QLatin1String(".desktop").size());
        bytes = DesktopEntry::build(name, command, hostIcon.value_or(hostTarget));
    }

    mode_t mode = AtomicFile::newFileMode();
    struct stat st;
    if (::stat(QFile::encodeName(host).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throwSystemError(kOperation, windowsPath, host, EISDIR);
        }
        if ((st.st_mode & S_IWUSR) == 0) {
            throwSystemError(kOperation, windowsPath, host, EACCES);  // read-only
        }
        mode = st.st_mode & 07777;
    }
    if (isEntry) {
        // Desktops start only entries that their owner may execute.
        mode |= S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
    }
    AtomicFile out(host, kOperation, windowsPath);
    out.write(bytes);
    out.commit(mode, nullptr, true);
}
