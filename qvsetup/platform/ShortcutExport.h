// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include "DesktopEntry.h"

// What a Linux desktop shows for one shortcut file of the prefix, made as
// Wine's menu builder makes it, beside the shortcut file itself:
//   - a shortcut in the Start menu's programs folder (or a folder below it):
//     a menu entry $XDG_DATA_HOME/applications/wine/Programs/<name>.desktop
//     and the menu file $XDG_CONFIG_HOME/menus/applications-merged/
//     wine-Programs-<name>.menu that puts it in the "Wine > Programs"
//     submenu; update-desktop-database then runs on the applications folder;
//   - a shortcut in the prefix's Desktop folder: an entry <name>.desktop on
//     the XDG desktop, unless that would be the shortcut file itself (a
//     .desktop in a Desktop folder linked to the XDG desktop), marked trusted
//     through gio where the desktop keeps such marks;
//   - the icon, under a name of this shortcut's own (iconId), in the hicolor
//     theme (ProgramIcon).
// <name> is the shortcut's file name without its extension. Each exported
// entry carries the key X-Qvsetup-Shortcut naming the shortcut file's host
// path, so that only what was exported for this shortcut is ever replaced or
// removed; a file of that name that someone else made is left alone.
class ShortcutExport {
public:
    // The places for the shortcut file at windowsPath. Nothing is written.
    explicit ShortcutExport(const QString& windowsPath);

    // The icon name of this shortcut in the theme: "qvsetup-" and 16 hex
    // digits of a hash of the shortcut's host path.
    const QString& iconId() const { return m_iconId; }

    // The shortcut's file name without its extension.
    const QString& name() const { return m_name; }

    // True when the shortcut lies where a desktop shows nothing by itself
    // (the Start menu or the Desktop folder), so that entries are exported.
    bool exportsEntries() const;

    // Writes the exported entries with these fields (the marker key is
    // added). Raises HostError ("CreateShortcut") when one cannot be written.
    void write(DesktopEntry::Fields fields) const;

    // The host paths of everything exported for the shortcut that exists
    // now: entries, menu file, icon images.
    QStringList files() const;

    // True when every entry exported for the shortcut is there and ours,
    // with its menu file.
    bool complete() const;

    // Removes files(), and the menu file when recorded (what an earlier
    // export made, as its caller kept it) names it: the entry that it
    // includes may be gone already. Brings the desktop's caches up to date.
    // Raises HostError ("DeleteShortcut") when a file cannot be removed.
    void remove(const QStringList& recorded = {}) const;

    // For the shortcut at windowsPath when its prefix has no drive C: any
    // more (the player deleted the prefix, and the shortcut file with it):
    // removes of what an export made for it what no shortcut that is still
    // there uses:
    //   - each entry of recorded (the manifest's list) in the menu folder or
    //     on the desktop that carries the marker of a shortcut file that is
    //     gone;
    //   - the menu file of recorded for the shortcut's name, once no
    //     recorded menu entry is left;
    //   - the icon images named after a shortcut file that is gone: the one
    //     a removed entry named, the shortcut's place in the prefix, and for
    //     a shortcut of the Desktop folder that place on the desktop (Wine
    //     links the prefix's Desktop to it).
    // Returns the host paths removed and brings the desktop's caches up to
    // date. Raises HostError ("DeleteShortcut") when a file cannot be removed.
    static QStringList removeLeftBehind(const QString& windowsPath, const QStringList& recorded);

private:
    enum class Ownership { None, Ours, Other, Foreign };
    Ownership ownership(const QString& hostPath) const;
    void writeMenuFiles() const;

    QString m_windowsPath;
    QString m_hostPath;  // canonical host path of the shortcut file
    QString m_name;
    QString m_iconId;
    QString m_menuEntry;  // host paths, "" when not exported
    QString m_menuFile;
    QString m_desktopEntry;
    QStringList m_menuFolders;  // folders between Programs and the entry
};
