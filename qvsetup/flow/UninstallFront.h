// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class SetupWindow;
class clsFso;
class clsIni;
class clsPath;
class clsSetup;
class clsWsh;

// The removal of the game as the player meets it: the caption, the checks
// of the install manifest, the installers' lock, the question, the removal
// itself (Uninstaller) and the summary to show. The window is never shown;
// only its message boxes.
class UninstallFront {
public:
    // How the removal ended, with the text to show.
    struct Ending {
        enum class Kind {
            removed,   // text: the summary of what was removed and kept
            declined,  // the player answered No; no text
            refused,   // nothing was removed; text: why (no manifest, unreadable, incomplete)
            locked,    // another installer of the game runs; no text
        };
        Kind kind = Kind::refused;
        QString text;
    };

    // The objects outlive this one; setup has been filled from the setup
    // description. recordFolder and recordFile are the Windows paths of the
    // record folder and of the install record in it, keptFolder that of the
    // folder of the manifest and the kept installer (an installation made by
    // an earlier version of the installer keeps them in the record folder).
    UninstallFront(const clsSetup& setup, const clsIni& setupIni, const clsPath& path, clsFso& fso,
                   const clsWsh& wsh, SetupWindow& window, QString recordFolder, QString recordFile,
                   QString keptFolder);

    // Sets the window's caption, checks the manifest, takes the lock, asks
    // and removes. Nothing is made: the record folder is looked at as it is
    // (a removal killed after its last file left it empty: it goes now).
    // Without drive C: (the player deleted the prefix) only what lies
    // outside the prefix is removed, and the summary says so.
    // Raises HostError when something that is to go cannot be removed.
    Ending run();

private:
    const clsSetup& m_setup;
    const clsIni& m_setupIni;
    const clsPath& m_path;
    clsFso& m_fso;
    const clsWsh& m_wsh;
    SetupWindow& m_window;
    QString m_recordFolder;
    QString m_recordFile;
    QString m_keptFolder;
};
