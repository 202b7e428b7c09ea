// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FileStamp.h"
#include "HostFiles.h"
#include "HostFolder.h"
#include "HostOperation.h"
#include "HostTree.h"

class InstallLock;

// The installer's gateway to the file system, in Windows paths. Failures of
// the host raise HostError; nothing here catches them.
class clsFso {
public:
    clsFso();
    ~clsFso();
    clsFso(const clsFso&) = delete;
    clsFso& operator=(const clsFso&) = delete;

    bool FileExists(const QString& strPath) const;
    bool FolderExists(const QString& strPath) const;
    // "C:" for "C:\a\b", "\\server\share" for a share, "" when none.
    QString GetDriveName(const QString& strPath) const;
    bool DriveExists(const QString& strPath) const;
    // The path without its last name; "" when nothing is left.
    QString GetParentFolderName(const QString& strPath) const;
    // Creates the folder and any missing parents, the highest first. True.
    bool CreateFolder(const QString& strPath) const;
    // The path when it is a folder, else the nearest existing folder above it
    // on an existing drive, else "".
    QString GetExistFolderName(const QString& strPath) const;
    bool CopyFile(const QString& strSrc, const QString& strDest, bool blnOverWrite) const;
    bool DeleteFile(const QString& strPath, bool blnOverWrite) const;
    // The attribute bits (1 read-only, 16 folder, 32 archive); -1 when there
    // is no such file.
    int16_t GetFileAttributes(const QString& strPath) const;
    bool SetFileAttributes(const QString& strPath, int16_t intAttributes) const;
    // Free megabytes on the path's drive, rounded half to even; 0 when the
    // drive does not exist. Measured where the path's nearest existing folder
    // lies, since one drive of the host can hold several disks.
    int32_t GetFreeSpace(const QString& strPath) const;
    // GetFreeSpace as decimal digits followed by "MB".
    QString GetFreeSpaceEx(const QString& strPath) const;
    static QString AddPath(const QString& strFile, const QString& strFolder);

    // Takes the install lock of an existing folder for as long as this
    // object lives: true when it is held now, false when another installer
    // holds it. Raises HostError when the lock file cannot be made.
    bool LockFolder(const QString& strFolder);

    // Free bytes as whole megabytes of 1,048,576 bytes, rounded half to
    // even; more than the largest int32_t is reported as that.
    static int32_t roundedMegabytes(uint64_t bytes);

    // The full paths of the files, and of the subfolders, that lie directly in
    // a folder, each beginning with strFolder as it was passed (one backslash
    // added when it ends in none). Sorted by name without regard to case,
    // then by the exact name, so that every walk meets the files in one
    // stable order. Raises HostError when the folder cannot be read.
    QStringList GetFolderFiles(const QString& strFolder) const;
    // The files of the folder whose names hold strHolding, without regard to
    // case, in the order GetFolderFiles gives them.
    QStringList GetFolderFiles(const QString& strFolder, const QString& strHolding) const;
    QStringList GetFolderSubFolders(const QString& strFolder) const;

    // Every folder and file below a folder, listed whole and checked before
    // anything of it is used, in the order the tree copy makes them
    // (HostTree); none when there is no such folder. betweenFolders runs
    // after each folder is read. Raises HostTree::Refusal for what cannot be
    // installed (a link outside the folder or into a cycle, a name that
    // cannot be read or that Windows refuses, names that differ only in
    // case) and HostError when a folder cannot be read.
    std::vector<HostTree::Entry> ListTree(const QString& strFolder,
                                          const std::function<void()>& betweenFolders) const;
    // An entry of the medium's folder beside the game tree (the setup
    // description, the help file, the game folder, the programs), held to
    // the tree's rule for links (HostTree::mediumEntry): raises
    // HostTree::Refusal for a link out of the medium, into a cycle or to
    // nothing. Nothing happens when nothing is there.
    void CheckMediumEntry(const QString& strMedium, const QString& strPath) const;
    // Makes a host program (ELF or "#!" script) runnable by its owner, as a
    // medium whose files all read as read-only would leave it not; other
    // files, and a missing one, are left as they are.
    void MakeRunnable(const QString& strPath) const;
    // CopyFile for a file of such a listing, by the same rules, read from
    // where the entry says.
    bool CopyFile(const HostTree::Entry& source, const QString& strDest, bool blnOverWrite) const;
    // True when the two paths lead to the same folder of the host, links and
    // letter case followed.
    bool SameFolder(const QString& strFolder1, const QString& strFolder2) const;
    // True when one of the two folders lies inside the other (not when they
    // are the same).
    bool FoldersNest(const QString& strFolder1, const QString& strFolder2) const;
    // True when the folder, links and letter case followed, is the player's
    // home folder or one that holds it, the file system's root among them.
    bool HoldsHomeFolder(const QString& strFolder) const;
    // For walks over many files: a folder mapped to the host once (HostError
    // when its drive does not exist).
    HostFolder MapFolder(const QString& strFolder) const;
    // FileExists for the entry strName of a mapped folder; hostPath, when
    // given, is set to where that entry is on the host when it is there.
    bool FileExistsIn(HostFolder& folder, const QString& strName,
                      QString* hostPath = nullptr) const;
    // CopyFile's rules for a file of a tree listing, into the destination
    // folder as strName, decided now against what the folder held before the
    // copy: the copy still to run, or nothing when the file is not to be
    // copied. The folder's index is not told of the file, since no other
    // file of the listing goes to a name that equals it but for case (the
    // listing refuses such names in one folder).
    std::optional<HostFiles::Copy> PlanCopyFile(const HostTree::Entry& source,
                                                HostFolder& destination, const QString& strName,
                                                bool blnOverWrite) const;
    // Runs a copy that PlanCopyFile decided, on any thread: a read-only
    // destination to be replaced loses the attribute, then the file is
    // copied. False when the source is gone.
    // folders, when given, keeps the source's and the destination's folders
    // open for the next copy of the same thread.
    static bool RunCopyFile(const HostFiles::Copy& copy, FileStamp* stamp = nullptr,
                            HostFiles::KeptFolders* folders = nullptr);
    // The subfolder strName of a mapped folder, made when it is no folder
    // yet (FolderExists, then CreateFolder).
    // created tells whether it was made.
    HostFolder OpenSubFolder(HostFolder& folder, const QString& strName,
                             bool* created = nullptr) const;

    // The host path of a Windows path, for a host library that takes host
    // paths; HostError under the operation's name when the path has no
    // existing drive.
    QString hostPathOf(HostOperation operation, const QString& strPath) const;

    // The installer's own bookkeeping (the install manifest and the removal
    // of what it lists), beyond what the Windows service offers.
    //
    // The size and modification time of a file; empty when it is no file.
    std::optional<FileStamp> GetFileStamp(const QString& strPath) const;
    // A small file's bytes; empty when there is none. HostError when it
    // cannot be read.
    std::optional<QByteArray> ReadWholeFile(const QString& strPath) const;
    // The folder strSource (what a medium carries for its installer) kept
    // once for every kept folder: strLink (a kept folder's entry) becomes a
    // link to the one shared copy, made when there is none (SharedRuntime).
    void ShareFolder(const QString& strSource, const QString& strLink) const;
    // True when strLink is such a link.
    bool IsSharedFolder(const QString& strLink) const;
    // True when strLink lies where such links are made: in a kept folder
    // below the player's data folder (not a record folder that serves as
    // one).
    bool CanShareFolder(const QString& strLink) const;
    // Removes the link strLink, and the shared copies that no kept folder
    // refers to any more.
    void ReleaseSharedFolder(const QString& strLink) const;
    // Replaces the file atomically with the bytes, flushed to the disk.
    void WriteWholeFile(const QString& strPath, const QByteArray& bytes) const;
    // Removes the folder when it is empty; false when something is left in
    // it. True when it is not there.
    bool DeleteEmptyFolder(const QString& strPath) const;

private:
    std::unique_ptr<InstallLock> m_lock;
};
