// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include "InstallManifest.h"

class clsFso;
class clsWsh;

// Removes what an install manifest lists, and only that: every listed file
// that is as the install left it (its size and modification time; read-only
// ones too), the shortcuts with what the Linux desktop was given for them,
// the listed folders that end up empty, deepest first, and last the install
// record and the manifest itself. A file that changed since, and every file
// that no install wrote (save games, settings the game made), stays, and so
// do the folders that hold them.
//
// Nothing is touched outside the places of the install: files and folders
// only below a listed install folder or in the record or the kept folder, shortcuts only
// directly in one of the shortcut folders. Each step can be done again: a
// removal that was killed part-way, run again, ends where a whole one ends.
class Uninstaller {
public:
    struct Places {
        QString recordFolder;         // holds the record (and, from earlier versions, the rest)
        QString recordFile;           // the install record
        QStringList lockFiles;        // the installers' lock files
        QString manifestFile;         // the manifest
        QStringList shortcutFolders;  // the desktop and the Start menu's programs folder
        QString keptFolder;           // the kept copies, the manifest, the lock; "" for none
        // The host folder of the prefix when it has no drive C: any more
        // (the player deleted it), else "".
        QString gonePrefix;
        // The kept folder's link to what the kept installer carries, shared
        // with other kept folders (clsFso::ReleaseSharedFolder); "" for none.
        QString sharedLink;
    };

    // Windows paths, except exported files, which are host paths.
    struct Result {
        QStringList removedFiles;
        QStringList removedFolders;
        QStringList removedShortcuts;  // shortcut files
        QStringList removedExports;    // what the Linux desktop was given for them
        QStringList changed;           // listed files kept because they changed
        QStringList others;            // files left in kept folders that no install wrote
        QStringList keptFolders;       // listed folders (and the record folder) still there
        QStringList outside;           // listed paths outside the install's places
        // With the prefix gone: its host folder, the install folders that
        // were in it (on drive C:), and those outside it (host folders),
        // removed from as with the prefix there.
        QString gonePrefix;
        QStringList goneFolders;
        QStringList outlivingFolders;
        // With the prefix gone: the shortcut files that outlived it on the
        // desktop its Desktop folder led to; they stay.
        QStringList leftShortcuts;
    };

    // Both outlive the object.
    Uninstaller(const clsFso& fso, const clsWsh& wsh);

    // Raises HostError when something that is to go cannot be removed;
    // what was removed before stays removed, and a new run goes on. With
    // places.gonePrefix set, the install folders on drive C: and the
    // shortcut files went with the prefix: only what lies outside it is
    // removed (the install folders on other drives, host folders, as above;
    // what the desktop was given for the shortcuts and no shortcut still
    // there uses; the record and its folder when places name them, which is
    // where the prefix's documents led; and the kept folder's files as
    // above).
    Result remove(const InstallManifest& manifest, const Places& places) const;

    // The first install folder, not on drive C:, whose drive does not exist
    // (any more), or "": where its files are cannot be known, so nothing is
    // removed.
    QString firstOnMissingDrive(const InstallManifest& manifest) const;

    // The first path of the manifest that a removal must not touch, or "":
    // an install folder that names no drive, or a drive that does not exist
    // (drive C: excepted while the prefix has none: its folders went with
    // it), or a drive's root; one that, links followed, does not lie inside
    // the drive its path names (drive C: only while the prefix has it), or
    // is the player's home folder or one that holds it (the file system's
    // root among them); and a file that lies neither below an install folder
    // nor in the record or the kept folder. No install writes such a
    // manifest (it was edited). Checked before anything is removed, so that
    // such a manifest removes nothing.
    QString firstOutside(const InstallManifest& manifest, const QString& recordFolder,
                         const QString& keptFolder = QString()) const;

    // The summary shown at the end: what was removed, what was kept and where.
    static QString summary(const QString& title, const Result& result);

    // True when path is folder or lies below it: both Windows paths, the
    // names compared without regard to case. A path with a "." or ".." name
    // is below nothing.
    static bool isBelow(const QString& path, const QString& folder);

private:
    Result removeBesideGonePrefix(const InstallManifest& manifest, const Places& places) const;
    // Deletes the kept folder when it is empty, and the folder of all kept
    // folders when it was the last; otherwise names it in result (with what
    // stays in it when listing).
    void removeKeptFolder(const QString& folder, bool listing, Result& result) const;
    // Lists what is in every kept folder of result that no other one holds.
    void listStaying(Result& result) const;
    void listKept(const QString& folder, Result& result) const;

    const clsFso& m_fso;
    const clsWsh& m_wsh;
};
