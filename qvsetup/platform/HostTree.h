// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "HostError.h"

// A folder tree of the host, listed whole and checked before anything of it
// is used: the game folder of a medium, which comes from anyone. Its entries
// come in the order the tree copy makes them: each folder's files, then each
// of its subfolders (the folder itself, then what it holds), both sorted by
// name without regard to case, then by the exact name.
//
// Names are read as the host holds them: UTF-8, else code page 932 (the
// medium's code page, which an archive unpacked without one keeps). A
// symbolic link counts as what it points to, and is listed once under its own
// name, when that lies inside the top folder and does not lead back into a
// folder that is being listed (a cycle); folders are told apart by device and
// inode. An entry that is neither file nor folder (a device, a named pipe, a
// socket) cannot be copied and stops the listing too, rather than be left out
// without a word.
class HostTree {
public:
    struct Entry {
        bool isFolder = false;
        // Its path on the medium in Windows form: the top folder's Windows
        // path, then the names below it, decoded, joined by backslashes. A
        // link has its own name here.
        QString path;
        // Where its content is on the host: the entry itself, or for a link
        // the resolved target. Raw bytes, since a name need not be UTF-8.
        QByteArray hostPath;
        // Its own name is not UTF-8 and was read as code page 932.
        bool nameFromCp932 = false;
        // What the listing found at hostPath: device and inode, and for a
        // file its size in bytes and modification time (nanoseconds since
        // 1970-01-01 UTC). A copy takes the file only while it is still
        // this one, as it was.
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modified = 0;
        // What a file takes on its disk (st_blocks, in bytes): fewer than its
        // size for a sparse file.
        uint64_t allocated = 0;
    };

    // Why a tree cannot be installed as it stands.
    enum class Problem {
        kLinkOutside,        // a symbolic link to something outside the top folder
        kLinkOutsideMedium,  // a file of the medium that is a link out of its folder
        kLinkCycle,          // a symbolic link into a folder that holds it
        kLinkDangling,       // a symbolic link to nothing
        kNameUndecodable,    // a name that is neither UTF-8 nor code page 932
        kNameRefused,        // a name that Windows refuses (WindowsName)
        kNamesClash,         // two names of one folder that differ only in case
        kNotAFile,           // a device, named pipe or socket (or a link to one)
    };

    // Raised for the first problem met, before the listing returns (or,
    // when the caller collects them, one for each problem met). The
    // Windows and host paths are those of the entry; other() is the link's
    // target, the other name of a clash (a path like the entry's), or the
    // name that Windows refuses.
    class Refusal : public HostError {
    public:
        Refusal(Problem problem, const QString& windowsPath, const QString& hostPath,
                const QString& other);
        Problem problem() const { return m_problem; }
        const QString& other() const { return m_other; }

    private:
        Problem m_problem;
        QString m_other;
    };

    // Lists the tree below an existing host folder. windowsFolder is the
    // Windows path that every entry's path begins with (one backslash added
    // when it ends in none; "" gives paths relative to the top folder).
    // betweenFolders runs after each folder is read, so that a long listing
    // can let a window run; it may throw, and the listing ends there. Raises
    // Refusal for what cannot be installed and HostError for a folder that
    // cannot be read.
    // With refusals given, every problem is added there instead, the entry
    // that has it is left out (a folder is not entered) and the listing goes
    // on: a checker's report of all of them at once.
    static std::vector<Entry> list(const QByteArray& hostFolder, const QString& windowsFolder,
                                   const std::function<void()>& betweenFolders,
                                   std::vector<Refusal>* refusals = nullptr);

    // The same for the existing folder of a Windows path, whose path every
    // entry's path begins with.
    static std::vector<Entry> list(const QString& windowsFolder,
                                   const std::function<void()>& betweenFolders);

    // An entry that the medium holds beside the game folder (the setup
    // description, the help file, the game folder itself, the programs),
    // relativePath below the host folder of the medium, held to the rule of
    // the tree: a symbolic link on the way counts as what it points to when
    // that lies inside the medium's folder, and stops the install when it
    // leads out of it, into a folder that holds it or to nothing. The host
    // path of what is there, links resolved; none when nothing is there.
    // Raises Refusal (kLinkOutsideMedium, kLinkCycle, kLinkDangling,
    // kNotAFile) naming windowsPath.
    static std::optional<QByteArray> mediumEntry(const QByteArray& hostMedium,
                                                 const QByteArray& relativePath,
                                                 const QString& windowsPath);
    // The same for Windows paths: the medium's folder and the entry in it.
    static std::optional<QByteArray> mediumEntry(const QString& windowsMedium,
                                                 const QString& windowsPath);

    // The name as the listing reads it: UTF-8, else code page 932; empty when
    // it is neither. fromCp932 tells which, when given.
    static QString decodeName(const QByteArray& name, bool* fromCp932 = nullptr);

    // The name with each byte that is not part of valid UTF-8 written as
    // \xHH, for messages about a name that cannot be decoded.
    static QString escapedName(const QByteArray& name);
};
