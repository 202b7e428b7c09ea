// SPDX-License-Identifier: MIT
#include "Shortcut.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "AtomicFile.h"
#include "DesktopEntry.h"
#include "HostFiles.h"
#include "HostPath.h"
#include "HostShell.h"
#include "ProgramIcon.h"
#include "ShellLink.h"
#include "ShortcutExport.h"
#include "SystemError.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

const HostOperation kOperation = HostOperation::CreateShortcut;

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
                       QCoreApplication::translate("Shortcut", "リンク先 %1 のドライブがありません")
                           .arg(windowsTarget));
    }
    return *host;
}

// The Exec command of an entry. A Windows program starts through wine with
// the prefix set. A host program whose path holds '%' starts through env:
// GLib looks the program of an Exec line up before it undoes the "%%" of a
// literal percent sign, and would not find it.
QStringList launchCommand(const QString& hostTarget) {
    QStringList command = HostShell::programCommand(hostTarget);
    if (HostShell::isWindowsProgram(hostTarget)) {
        command = QStringList{QStringLiteral("env"),
                              QStringLiteral("WINEPREFIX=") + WinePrefix::current().root()} +
                  command;
    } else if (hostTarget.contains(QLatin1Char('%'))) {
        command.prepend(QStringLiteral("env"));
    }
    return command;
}

// The entry that a desktop shows for the shortcut at windowsPath to target,
// with the icon installed in the theme.
DesktopEntry::Fields entryFields(const QString& windowsPath, const ShortcutExport& exports,
                                 const QString& target, const IconLocation& icon) {
    const QString hostTarget = hostTargetOf(windowsPath, target);
    DesktopEntry::Fields fields;
    fields.name = exports.name();
    fields.command = launchCommand(hostTarget);
    fields.folder = QFileInfo(hostTarget).path();
    const std::optional<QString> hostIcon = HostPath::toHost(icon.path);
    fields.icon = ProgramIcon::install(hostIcon.value_or(hostTarget), icon.index, exports.iconId(),
                                       kOperation, windowsPath);
    return fields;
}

}  // namespace

bool Shortcut::isShortcutName(const QString& name) {
    return name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

void Shortcut::write(const QString& windowsPath, const QString& target,
                     const QString& iconLocation) {
    const bool isLink = windowsPath.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive);
    const bool isEntry = !isLink && isShortcutName(windowsPath);
    if (!isLink && !isEntry) {
        throwHostError(
            kOperation, windowsPath, QString(),
            QCoreApplication::translate(
                "Shortcut", "ショートカットのファイル名は .lnk か .desktop で終わります"));
    }
    const QString host = HostFiles::hostPathOf(kOperation, windowsPath);
    const IconLocation icon = parseIconLocation(iconLocation);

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
    } else if (!QFileInfo(QFileInfo(host).path()).isDir()) {
        throwSystemError(kOperation, windowsPath, host, ENOENT);  // no such folder
    }
    const ShortcutExport exports(windowsPath);
    QByteArray bytes;
    if (isLink) {
        if (WindowsPath::driveLetter(target).isNull()) {
            throwHostError(kOperation, windowsPath, host,
                           QCoreApplication::translate(
                               "Shortcut", "リンク先 %1 はドライブ文字で始まるパスではありません")
                               .arg(target));
        }
        // The program starts in its own folder, as the desktop entries start
        // it, whoever starts the shortcut and wherever they stand.
        bytes = ShellLink::build(linkTarget(target), WindowsPath::parentFolderName(target),
                                 icon.path, icon.index);
    }
    // What a desktop shows: the entry of the .desktop shortcut itself and of
    // the exports, with the icon installed in the theme.
    DesktopEntry::Fields fields;
    if (isEntry || exports.exportsEntries()) {
        fields = entryFields(windowsPath, exports, target, icon);
    }
    if (isEntry) {
        bytes = DesktopEntry::build(fields);
    }

    if (isEntry) {
        // Desktops start only entries that their owner may execute.
        mode |= S_IXUSR | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
    }
    AtomicFile out(host, kOperation, windowsPath);
    out.write(bytes);
    out.commit(mode, nullptr, true);

    if (exports.exportsEntries()) {
        exports.write(fields);
    }
}

void Shortcut::writeExports(const QString& windowsPath, const QString& target,
                            const QString& iconLocation) {
    const ShortcutExport exports(windowsPath);
    if (exports.exportsEntries()) {
        exports.write(entryFields(windowsPath, exports, target, parseIconLocation(iconLocation)));
    }
}

bool Shortcut::exportsComplete(const QString& windowsPath) {
    return ShortcutExport(windowsPath).complete();
}

void Shortcut::exportEntry(const QString& windowsPath, const QString& program,
                           const QStringList& arguments, const QString& iconSource) {
    const ShortcutExport exports(windowsPath);
    if (!exports.exportsEntries()) {
        return;
    }
    const QString hostProgram = hostTargetOf(windowsPath, program);
    DesktopEntry::Fields fields;
    fields.name = exports.name();
    // The program works in a prefix: it gets the one of the run that
    // exported the entry, whatever the desktop's environment holds.
    fields.command = QStringList{QStringLiteral("env"),
                                 QStringLiteral("WINEPREFIX=") + WinePrefix::current().root()} +
                     HostShell::programCommand(hostProgram) + arguments;
    fields.folder = QFileInfo(hostProgram).path();
    // Not a game: desktops that sort by category leave it out of their games,
    // and the Wine folder of the menu still lists it.
    fields.categories.clear();
    const std::optional<QString> hostIcon = HostPath::toHost(iconSource);
    fields.icon = ProgramIcon::install(hostIcon.value_or(hostProgram), 0, exports.iconId(),
                                       kOperation, windowsPath);
    exports.write(fields);
}

QStringList Shortcut::exportedFiles(const QString& windowsPath) {
    return ShortcutExport(windowsPath).files();
}

void Shortcut::removeExports(const QString& windowsPath, const QStringList& recorded) {
    ShortcutExport(windowsPath).remove(recorded);
}

QStringList Shortcut::removeExportsLeftBehind(const QString& windowsPath,
                                              const QStringList& recorded) {
    return ShortcutExport::removeLeftBehind(windowsPath, recorded);
}
