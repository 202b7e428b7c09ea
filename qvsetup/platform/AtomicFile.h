// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "HostOperation.h"

// A file that appears under its final name only complete: the data goes to a
// temporary file in the final file's folder, which commit() renames over it.
//
// - A symbolic link is written through: the final file is the one the link
//   (or chain of links) names, and the link stays as it is.
// - A final file that is there and is not a regular file (a folder, a
//   device, a named pipe, a socket) is refused before anything is made.
// - The last name of windowsPath must be one that Windows takes.
// - The temporary file is invisible while it is written where the file
//   system allows it (O_TMPFILE), and otherwise has a short name of its own
//   (".qvsetup-XXXXXX.tmp"), so that every name the file system takes can be
//   written. A new file (none of the final name was there when the write
//   began) is linked under the final name directly, where the file system
//   allows it. From the moment it has a temporary name until it is renamed
//   it is locked (flock); destroyed without a commit, the object removes it.
// - Temporary files of this layer that a killed process left in the folder
//   (its own short names, owned by this user, locked by no one) are removed
//   when a write into the folder starts.
//
// Failures raise HostError naming operation and windowsPath.
class AtomicFile {
public:
    // What the caller knows of the final name. knownAbsent: the index of its
    // folder, kept as files are made there, holds no such name, and the look
    // at the name is left out (a look at a name not there waits for every
    // file being made in that folder). A name that has appeared all the same
    // is looked at when the file is to get it, and the rules above apply.
    enum class Final { unknown, knownAbsent };

    // mode: the permission bits the file is made with while it is invisible
    // (O_TMPFILE); a file that must take a temporary name is made 0600.
    // commit() gives it its own bits either way.
    AtomicFile(QString hostPath, HostOperation operation, QString windowsPath,
               Final final = Final::unknown, mode_t mode = kPrivateMode);

    // A folder that the caller keeps open while it makes files in it one
    // after another: fd, and its host path ending in '/'.
    struct OpenFolder {
        int fd = -1;
        QByteArray path;
        // The bits that a file made in the folder was seen to keep as asked
        // (neither the umask nor the folder's default ACL took any away), or
        // kNoMode: a file asked for them again is not looked at. commit()
        // sets it when it looks. Null: every file is looked at.
        mode_t* keptMode = nullptr;
    };
    static constexpr mode_t kNoMode = ~mode_t{0};
    // A file of the host name name (its bytes) in that folder, taken as
    // absent as with Final::knownAbsent; hostPath is the folder's path and
    // name together. The file is made from the folder and linked into it by
    // name, so that the folder's path is not walked twice for each file. A
    // name that has appeared all the same is handled by its path.
    AtomicFile(const OpenFolder& folder, const QByteArray& name, QString hostPath,
               HostOperation operation, QString windowsPath, mode_t mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return m_fd; }
    void write(const QByteArray& data);

    // Gives the file its permission bits (and, when times is not null, its
    // access and modification times), flushes it to the disk when sync is
    // set, and renames it over the final file.
    void commit(mode_t mode, const struct timespec* times, bool sync);

    // Raises the HostError of a failed step with the error number.
    [[noreturn]] void fail(int error) const;

    // The host path that a write of hostPath replaces: hostPath with its
    // symbolic links followed, as far as they lead (the last one may name a
    // file still to be made). HostError when the links loop.
    static QString finalTarget(const QString& hostPath, HostOperation operation,
                               const QString& windowsPath);

    // The permission bits of a new file: 0666 less the process's umask.
    static mode_t newFileMode();

    // The bits of a file that others must not see while it is written.
    static constexpr mode_t kPrivateMode = 0600;

private:
    // Follows the links of the final name and refuses what is not a file.
    void lookAtFinal(const QString& hostPath);
    // Makes the invisible file in the folder (from folderFd when it is open,
    // else by the folder's path), or one of a temporary name.
    void make(int folderFd, mode_t mode);
    // Gives the file its final name by a link.
    bool linkFinal(const QByteArray& final) const;

    QString m_hostPath;  // the final file, links followed
    QByteArray m_final;  // the same, as the host writes it ("" in an open folder)
    HostOperation m_operation;
    QString m_windowsPath;
    QByteArray m_folder;               // the final file's folder, ending in '/'
    QByteArray m_tempPath;             // the temporary file's name once it has one
    int m_folderFd = -1;               // the final file's folder kept open by the caller, or -1
    mode_t* m_keptMode = nullptr;      // OpenFolder::keptMode
    QByteArray m_name;                 // the final file's name in it
    bool m_finalAbsent = false;        // no final file was there when the write began
    bool m_finalUnseen = false;        // taken as absent without a look (Final::knownAbsent)
    mode_t m_madeMode = kPrivateMode;  // asked for when the file was made (less the umask)
    int m_fd = -1;
};
