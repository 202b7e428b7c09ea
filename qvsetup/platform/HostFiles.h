// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "AtomicFile.h"
#include "FileStamp.h"
#include "HostOperation.h"

// File operations on Windows paths, with Windows semantics, over the host
// file system of the prefix's drives. Every failure raises HostError with
// the operation, the Windows path, the host path and the system's message.
//
// Read-only is the owner's write permission bit: set when the bit is clear.
// The layer enforces it itself, also for root, who bypasses the permission
// checks: a read-only file is never replaced, and is deleted only with force.
class HostFiles {
public:
    static constexpr int16_t kReadOnly = 1;
    static constexpr int16_t kDirectory = 16;
    static constexpr int16_t kArchive = 32;

    // False for a path without an existing drive, never an error. A path
    // that ends in a separator names a folder, never a file.
    static bool isFile(const QString& windowsPath);
    static bool isFolder(const QString& windowsPath);
    // The host path that isFile looks at, whether or not a file is there;
    // nothing where isFile is false without a look (no such drive, a path
    // that ends in a separator).
    static std::optional<QString> fileHostPath(const QString& windowsPath);
    // The same for mapped paths.
    static bool isFileAt(const QString& hostPath);
    static bool isFolderAt(const QString& hostPath);

    // True when the drive part ("C:", or a share) names an existing drive.
    // Shares name no drive on this host.
    static bool driveExists(const QString& driveName);

    // Makes one folder whose parent exists. A name that Windows refuses
    // (WindowsName) is refused here too, as it is for every file that
    // copyFile, profile writes and shortcuts make.
    static void createFolder(const QString& windowsPath);
    // The same for a folder whose host path is known.
    static void createFolderAt(const QString& windowsPath, const QString& hostPath);

    // Copies one file onto the destination, replacing a destination that is
    // not read-only; the destination's folder must exist. The copy keeps the
    // source's permission bits and modification time, and is written to a
    // temporary file that is renamed over the destination.
    static void copyFile(const QString& sourcePath, const QString& destinationPath);
    // The same onto a destination mapped already (fileHostPath).
    static void copyFile(const QString& sourcePath, const QString& destinationPath,
                         const QString& destinationHost);
    // The same, from a source given by its host path (as a tree listing
    // gives it: the name need not be UTF-8); sourcePath names it in errors.
    static void copyFile(const QByteArray& hostSource, const QString& sourcePath,
                         const QString& destinationPath);
    // True when a host path is a regular file, following links.
    static bool isHostFile(const QByteArray& hostPath);

    // One file copy whose paths are mapped already: the Windows paths name
    // the files in errors.
    struct Copy {
        QString sourceWindows;
        QByteArray sourceHost;  // as a tree listing gives it: need not be UTF-8
        QString destinationWindows;
        QString destinationHost;
        // False when the destination is known not to exist, which spares the
        // look at what is there.
        bool destinationMayExist = true;
        // The destination is there and read-only, and is to be replaced: it
        // loses the attribute first.
        bool makeWritable = false;
        // What a tree listing saw of the source, when it comes from one. The
        // source is then opened from its folder without following a link,
        // and must be that same file (device and inode); a source whose size
        // or modification time at the end of its copy differs from the
        // listing's is refused, and nothing is left under the destination's
        // name. Without a listing, the stamp seen when it was opened counts.
        struct Listed {
            uint64_t device = 0;
            uint64_t inode = 0;
            FileStamp stamp;
        };
        std::optional<Listed> listed;
    };
    // The folders of the copy made last, kept open for the copies that
    // follow, so that the files of one folder are opened from it, and made
    // in their destination folder, without either folder's path being
    // walked again for each. Closed when the object goes; one object belongs
    // to one thread.
    struct KeptFolders {
        KeptFolders() = default;
        ~KeptFolders();
        KeptFolders(const KeptFolders&) = delete;
        KeptFolders& operator=(const KeptFolders&) = delete;
        // The folder of the listed source copied last.
        QByteArray sourcePath;
        int sourceFd = -1;
        // The destination folder of the copy made last to a name known not
        // to exist: its host path as the copy names it, the same as the host
        // writes it (ending in '/'), and its descriptor.
        QString destinationHost;
        QByteArray destinationPath;
        int destinationFd = -1;
        // The bits that a file made there kept as asked (AtomicFile).
        mode_t destinationKeptMode = AtomicFile::kNoMode;
    };
    // copyFile on mapped paths; false, with nothing done, when the source is
    // gone. Safe to run on several threads at once, each with its own files
    // (and its own folders, when given). The stamp, when asked for, is what
    // the copy was left with. The holes of a sparse source stay holes in the
    // copy.
    static bool copyMapped(const Copy& copy, FileStamp* stamp = nullptr,
                           KeptFolders* folders = nullptr);

    // For tests: runs with the source's host path once a copy has opened and
    // checked its source, before any of its data is copied, so that a test
    // can change the file there. Null (the default) does nothing.
    using CopySeam = void (*)(const QByteArray& sourceHost);
    static void setCopySeam(CopySeam seam);

    // Gives a host program (a file that starts with an ELF header or "#!")
    // its owner's run bit, and read to whoever may read it; any other file,
    // a missing one, and one that can already run are left as they are.
    // Neither its size nor its modification time changes.
    static void makeRunnable(const QString& windowsPath);

    // Deletes one file; a read-only one only when force is set.
    static void deleteFile(const QString& windowsPath, bool force);

    // The attribute bits, or -1 when nothing is there: 16 for a folder, 32
    // for a file, plus 1 when read-only.
    static int16_t attributes(const QString& windowsPath);
    // The same for a mapped path.
    static int16_t attributesAt(const QString& hostPath);

    // Sets the read-only bit of a file (clearing all three write bits) or
    // clears it (restoring the owner's write bit); other bits, and folders,
    // are left as they are. Nothing happens for a missing file.
    static void setAttributes(const QString& windowsPath, int16_t attributes);
    // The same for a mapped path; windowsPath names it in errors.
    static void setAttributesAt(const QString& windowsPath, const QString& hostPath,
                                int16_t attributes);

    // The bytes free for the user, f_bavail * f_frsize, on the file system
    // that holds the path: that of its nearest existing folder, the drive's
    // root at the latest. A drive can span several file systems (Z: is the
    // whole host), so the root alone may tell of another disk. A drive name
    // alone ("C:") gives the root's file system.
    static uint64_t freeBytes(const QString& windowsPath);

    struct Listing {
        QStringList files;
        QStringList folders;
    };
    // The names of the files and of the subfolders that lie directly in a
    // folder, each sorted by name without regard to case, then by the exact
    // name. Symbolic links count as what they point to; dangling links and
    // entries that are neither files nor folders (devices, pipes, sockets)
    // are left out: none of them can be copied. With holding given, only the
    // entries whose names hold it, without regard to case, are listed: a
    // folder of thousands of files is then neither sorted nor kept whole for
    // the few names asked for.
    static Listing listFolder(const QString& windowsPath, QStringView holding = {});

    // How two folders lie on the host, links and letter case followed (a
    // folder that does not exist yet lies where its nearest existing folder
    // and the names after it put it).
    enum class Nesting { kApart, kSame, kFirstInside, kSecondInside };
    static Nesting nesting(const QString& firstFolder, const QString& secondFolder);

    // True when a folder, links and letter case followed as nesting does,
    // is the player's home folder or one that holds it (the file system's
    // root among them); false for a path without an existing drive.
    static bool holdsHome(const QString& windowsFolder);

    // The host path of a Windows path; HostError when it has no existing
    // drive.
    static QString hostPathOf(HostOperation operation, const QString& windowsPath);
    // The reason for a path whose drive does not exist, in the installer's
    // language: "ドライブ Q: がありません", or that the path names no drive.
    static QString driveMissing(const QString& windowsPath);

private:
    // copyFile from the source's host path onto the destination's: HostError
    // when the source is gone.
    static void copyOnto(const QByteArray& hostSource, const QString& sourcePath,
                         const QString& destinationPath, const QString& destinationHost);
};
