// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "KeptUninstaller.h"
#include "OggPageReader.h"
#include "SourceTree.h"

class clsFso;
class InstallManifest;

// What an install will take on the disks, known before its first file from
// the listing the install step makes: the game tree and the help file as the
// copy writes them, the WAV copies the music pass will write, and the record
// folder's files. Each file counts its bytes rounded up to whole blocks of
// its disk (a sparse file its parts that hold data, as the copy keeps its
// holes); a file that exists and is kept counts nothing, one that is
// replaced what it grows by. The figures are what the disks hold more once
// the install is done; passing is held only while a file is replaced (its
// old and new versions side by side) and comes on top for the check.
class InstallNeed {
public:
    // What the install step will do.
    struct Plan {
        const SourceTree* tree = nullptr;  // as listed; may be empty
        QString installFolder;             // ends in a backslash
        bool overWrite = false;            // existing files are replaced
        QString helpSource;                // "" when there is no help file
        QString helpTarget;
        // The music folder of the install folder, whose sources the music
        // pass converts once the tree is there.
        QString musicFolder;
        QString recordFolder;  // ends in a backslash
        QString recordFile;    // the install record, rewritten in place
        // The installer's files copied into the record folder, replacing
        // copies there.
        std::vector<KeptUninstaller::Copy> kept;
        QString manifestFile;
        const InstallManifest* manifest = nullptr;  // as it stands; nullptr: none yet
        uint64_t installBlock = 4096;               // block sizes of the two disks
        uint64_t recordBlock = 4096;
    };

    // The plan of an install step: the tree copied into installFolder, the
    // help file helpFile of installerFolder beside it, the music folder
    // musicFolderName of the install folder converted, the installer
    // (program, and the setup description of installerFolder) kept in
    // recordFolder with the install record and the manifest (as it stands;
    // nullptr when there is none yet). keptFolder, when given, holds the
    // kept installer and the manifest instead (clsPath::KeptFolder); the
    // record folder's disk is taken for both. Paths are Windows paths.
    static Plan planFor(const clsFso& fso, const SourceTree& tree, const QString& installFolder,
                        bool overWrite, const QString& program, const QString& installerFolder,
                        const QString& helpFile, const QString& musicFolderName,
                        const QString& recordFolder, const InstallManifest* manifest,
                        const QString& keptFolder = QString());

    struct Need {
        uint64_t tree = 0;            // the game tree, its new folders and the help file
        uint64_t music = 0;           // both WAV copies of each tune that gets them
        uint64_t record = 0;          // the install record, the manifest, the kept installer
        uint64_t passingInstall = 0;  // replaced files of the install folder, while copied
        uint64_t passingRecord = 0;   // the record folder's, while rewritten
    };

    // The two WAV copies of a tune, whole files as the library writes them;
    // nullopt for streams the library cannot decode into one image.
    struct MusicCopies {
        int64_t full = 0;
        int64_t reduced = 0;
    };
    static std::optional<MusicCopies> musicCopies(
        const std::vector<OggPageReader::Stream>& streams);

    explicit InstallNeed(const clsFso& fso) : m_fso(fso) {}

    // Reads only; raises HostError for a path without a drive.
    Need measure(const Plan& plan) const;

    // The plan measured on the disks of its two folders, with their block
    // sizes, against the space they have free for the user. When both lie
    // on one disk it holds the whole need; else each its own share, and
    // needed and free tell of the first that is short (or of the install
    // folder's disk when both fit).
    struct Verdict {
        Need need;
        uint64_t needed = 0;
        uint64_t free = 0;
        bool fits = true;
    };
    Verdict check(Plan plan) const;

private:
    const clsFso& m_fso;
};
