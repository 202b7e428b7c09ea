// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Shortcut files. The file's name decides its format: ".lnk" is a Shell Link
// that Windows and Wine read, whose working folder is the target's folder,
// ".desktop" a freedesktop Desktop Entry whose
// Exec starts the target (a Windows program through wine in the prefix) in
// its own folder and whose Icon is the target's icon installed in the icon
// theme; any other name is an error, as on Windows. On top of the file, a
// shortcut in the Start menu or on the Desktop is exported to what a Linux
// desktop shows (ShortcutExport).
class Shortcut {
public:
    // Writes the shortcut file at windowsPath for the target, replacing an
    // existing one; its folder must exist. iconLocation is "path,index". The
    // file is written to a temporary file and renamed. Raises HostError
    // ("CreateShortcut") for another name, a missing folder, a read-only
    // existing shortcut or a failed write.
    static void write(const QString& windowsPath, const QString& target,
                      const QString& iconLocation);

    // Exports what a Linux desktop shows for the shortcut at windowsPath to
    // target, as write does, without writing the shortcut file: for a
    // shortcut whose exports the player removed. Raises HostError
    // ("CreateShortcut").
    static void writeExports(const QString& windowsPath, const QString& target,
                             const QString& iconLocation);

    // True when everything that is exported for the shortcut at windowsPath
    // is there (ShortcutExport::complete).
    static bool exportsComplete(const QString& windowsPath);

    // Exports only what a Linux desktop shows for a shortcut at windowsPath
    // (which is not written): an entry that runs the host program with the
    // arguments and WINEPREFIX set to the prefix, in the program's folder, with the icon of
    // iconSource (a Windows path; its first icon). Nothing for a place whose shortcuts are not
    // exported. Raises HostError ("CreateShortcut").
    static void exportEntry(const QString& windowsPath, const QString& program,
                            const QStringList& arguments, const QString& iconSource);

    // True for a name that write takes: one ending in ".lnk" or ".desktop",
    // in any case.
    static bool isShortcutName(const QString& name);

    // The host paths of what was exported for the shortcut at windowsPath
    // and is there now: menu and desktop entries, menu file, icon images.
    static QStringList exportedFiles(const QString& windowsPath);

    // Removes exportedFiles(windowsPath), and those of recorded (what was
    // exported for it, as the install manifest lists it) that lie where this
    // shortcut's exports go; the shortcut file itself is left as it is.
    // Raises HostError ("DeleteShortcut") when one cannot be removed.
    static void removeExports(const QString& windowsPath, const QStringList& recorded = {});

    // For a shortcut whose prefix has no drive C: any more: removes what was
    // exported for it that no shortcut still there uses
    // (ShortcutExport::removeLeftBehind) and returns those host paths.
    // Raises HostError ("DeleteShortcut") when one cannot be removed.
    static QStringList removeExportsLeftBehind(const QString& windowsPath,
                                               const QStringList& recorded);
};
