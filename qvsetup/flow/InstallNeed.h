// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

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
        QString recordFolder;     // ends in a backslash
        QString recordFile;       // the install record, rewritten in place
        QStringList keptSources;  // copied into the record folder, replacing
        QString manifestFile;
        const InstallManifest* manifest = nullptr;  // as it stands; nullptr: none yet
        uint64_t installBlock = 4096;               // block sizes of the two disks
        uint64_t recordBlock = 4096;
    };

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

private:
    const clsFso& m_fso;
};
