// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Opens documents and addresses, starts programs and writes shortcut files.
class clsWsh {
public:
    // Opens a document or address with the desktop's opener, or starts a
    // program, without waiting. A text with a space is put in double quotes
    // first. Raises HostError when nothing can be started.
    void Run(const QString& strPath) const;

    // Writes the shortcut file strPath (".lnk" or ".desktop") pointing at
    // strExe, with the icon location strExe + ",0". Replaces an existing one.
    // A shortcut in the Start menu or on the desktop is also exported to the
    // Linux desktop's menu or desktop, with its icon in the icon theme.
    // Raises HostError when the file cannot be written.
    void CreateShortcut(const QString& strPath, const QString& strExe) const;

    // The host paths of what the Linux desktop was given for the shortcut
    // strPath (menu or desktop entry, menu file, icons), and their removal;
    // the shortcut file itself stays. Removal raises HostError when a file
    // cannot be removed.
    QStringList ShortcutExports(const QString& strPath) const;
    // Gives the Linux desktop a menu entry as for a shortcut strPath in the
    // Start menu, without the shortcut file: it starts strProgram with the
    // arguments and shows strIcon's first icon. Raises HostError when it
    // cannot be written.
    void ExportMenuEntry(const QString& strPath, const QString& strProgram,
                         const QStringList& arguments, const QString& strIcon) const;
    // recorded: what was exported for strPath, as the install manifest
    // lists it; a menu file it names goes too, also once its entry is gone.
    void RemoveShortcutExports(const QString& strPath, const QStringList& recorded = {}) const;
    // The removal of what was exported for strPath once the prefix has no
    // drive C: (the shortcut file is gone with it): what of recorded no
    // shortcut still there uses. Returns the host paths removed; raises
    // HostError when a file cannot be removed.
    QStringList RemoveExportsLeftBehind(const QString& strPath, const QStringList& recorded) const;

    // Gives the Linux desktop again what CreateShortcut exports for the
    // shortcut strPath to strExe when some of it is missing (the player
    // removed the menu entry), leaving the shortcut file as it is. Raises
    // HostError when it cannot be written.
    void RestoreShortcutExports(const QString& strPath, const QString& strExe) const;

    // Starts the program at the full path strPath, with no arguments, in its
    // own folder, without waiting (a Windows program through wine). Raises
    // HostError when it cannot be started.
    void StartProgram(const QString& strPath) const;

    // The command text that Run hands on: strPath in double quotes when it
    // holds a space (quotes already there are not looked at), else as it is.
    static QString CommandText(const QString& strPath);
};
