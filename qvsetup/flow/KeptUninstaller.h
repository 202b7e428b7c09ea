// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <vector>

class ManifestRecorder;
class clsFso;
class clsWsh;

// The installer kept for removing the game once the medium is gone: a copy
// of the installer and its setup description in the kept folder
// (clsPath::KeptFolder), and the
// menu entry that starts that copy with --uninstall. What it writes is
// listed in the run's manifest. Every method raises HostError when the host
// fails.
class KeptUninstaller {
public:
    // The installer's file name, in the installer folder and in the kept
    // folder.
    static constexpr char kProgramFile[] = "qvsetup";

    // The objects outlive this one. The program (the installer to keep) and
    // both folders are Windows paths.
    KeptUninstaller(const clsFso& fso, const clsWsh& wsh, ManifestRecorder& record, QString program,
                    QString installerFolder, QString recordFolder);

    // Copies the installer program and the setup description of the
    // installer folder into the kept folder; nothing for a file that is not
    // there, or that is its own copy already (the installer runs from the
    // kept folder). What a medium carries for its installer beside the
    // program (kCarriedSettings, and kCarriedFolder with everything below
    // it) is kept with it, so that the kept copy runs on a system without
    // the libraries once the medium is gone: the settings file copied, the
    // folder shared by every kept folder (clsFso::ShareFolder; a kept
    // folder that holds a copy of its own from an earlier version goes on
    // being copied into).
    void keepUninstaller() const;
    // Lists in the manifest what keepUninstaller is about to write, before
    // it writes anything: the folders it will make, and each copy with the
    // stamp it will have (a copy keeps its source's size and time).
    void planKeeping() const;

    // Beside the installer of a medium that carries its libraries: Qt's
    // settings file and the folder of the libraries, plugins and fonts.
    static constexpr char kCarriedSettings[] = "qt.conf";
    static constexpr char kCarriedFolder[] = "lib";

    // The copies keepUninstaller makes of the program, the setup
    // description of the installer folder and what the program carries:
    // Windows paths of each source and of its copy in the kept folder.
    struct Copy {
        QString source;
        QString kept;
    };
    static std::vector<Copy> copies(const clsFso& fso, const QString& program,
                                    const QString& installerFolder, const QString& recordFolder);

    // With menuTicked, exports the menu entry "<name> のアンインストール"
    // beside the game's (name: strShortcut without its extension, in
    // strProgramsFolder) that starts the kept installer with --uninstall and
    // shows strIcon; else removes it and what the desktop was given for it.
    void applyUninstallEntry(const QString& strShortcut, const QString& strProgramsFolder,
                             bool menuTicked, const QString& strIcon) const;

private:
    // Whether what the program carries is kept in the folder shared by
    // every kept folder (see keepUninstaller), and the two folders.
    bool sharesCarried() const;
    QString carriedFolder() const;
    QString keptCarriedFolder() const;
    // The copies keepUninstaller makes itself: those of copies() but what
    // the shared folder holds when shared.
    std::vector<Copy> ownCopies(bool shared) const;
    // Makes the folder in the record folder, with the folders above it that
    // are missing, listing each.
    void keepFolder(const QString& folder) const;

    const clsFso& m_fso;
    const clsWsh& m_wsh;
    ManifestRecorder& m_record;
    QString m_program;
    QString m_installerFolder;
    QString m_recordFolder;
};
