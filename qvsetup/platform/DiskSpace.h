// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The room that files take on the host's disks, and the room a disk has: the
// measures of the check that an install fits before its first file.
class DiskSpace {
public:
    // The file system that holds a Windows path: that of its nearest existing
    // folder, the drive's root at the latest (a drive can span several file
    // systems; Z: is the whole host). Raises HostError ("GetFreeSpace") for
    // a path without an existing drive.
    struct Volume {
        uint64_t freeBytes = 0;  // for the user: f_bavail * f_frsize
        uint64_t blockSize = 0;  // the unit of allocation, f_frsize
        uint64_t id = 0;         // the same for two paths on one file system
    };
    static Volume volumeOf(const QString& windowsPath);

    // size rounded up to whole blocks.
    static uint64_t roundUp(uint64_t size, uint64_t blockSize);

    // What a copy of the host file takes on a file system of blockSize
    // blocks: its bytes, rounded up to whole blocks; for a sparse file (fewer
    // blocks than bytes) its parts that hold data, each rounded so, since
    // the copy keeps its holes. 0 for a file that is not there.
    static uint64_t copyBytes(const QByteArray& hostPath, uint64_t blockSize);
    // The same for a file whose size and allocation (st_blocks in bytes) a
    // listing has seen: the file itself is looked at only when it is sparse.
    static uint64_t copyBytes(const QByteArray& hostPath, uint64_t size, uint64_t allocated,
                              uint64_t blockSize);

    // What the host file takes now, as its file system counts it (st_blocks);
    // 0 when it is not there.
    static uint64_t allocatedBytes(const QByteArray& hostPath);
};
