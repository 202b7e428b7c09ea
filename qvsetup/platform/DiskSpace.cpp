// SPDX-License-Identifier: MIT
#include "DiskSpace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "HostFiles.h"
#include "HostPath.h"
#include "SystemError.h"
#include "WindowsPath.h"
#include "WinePrefix.h"

namespace {

// st_blocks counts units of 512 bytes, whatever the file system's block.
constexpr uint64_t kStatBlock = 512;

}  // namespace

DiskSpace::Volume DiskSpace::volumeOf(const QString& windowsPath) {
    const HostOperation operation = HostOperation::GetFreeSpace;
    const QChar letter = WindowsPath::driveLetter(windowsPath);
    const QString root = letter.isNull() ? QString() : WinePrefix::current().driveRoot(letter);
    if (root.isEmpty()) {
        // Raises the error of a path without an existing drive.
        HostFiles::hostPathOf(operation, windowsPath);
        throwSystemError(operation, windowsPath, QString(), ENOENT);
    }
    // The host path lies below the root (names are appended to it, ".." never
    // climbs above it), so cutting names off ends at the root. A part that
    // is missing or cannot be searched is passed over the same way.
    QString at = HostPath::toHost(windowsPath).value_or(root);
    struct statvfs fs;
    while (::statvfs(QFile::encodeName(at).constData(), &fs) != 0) {
        if (at.size() <= root.size()) {
            throwSystemError(operation, windowsPath, at, errno);
        }
        at = at.left(at.lastIndexOf(QLatin1Char('/')));
        if (at.size() < root.size()) {
            at = root;
        }
    }
    Volume volume;
    volume.freeBytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
    volume.blockSize = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    // The device tells file systems apart where f_fsid may be 0 (tmpfs).
    struct stat st;
    volume.id = ::stat(QFile::encodeName(at).constData(), &st) == 0
                    ? static_cast<uint64_t>(st.st_dev)
                    : static_cast<uint64_t>(fs.f_fsid);
    return volume;
}

uint64_t DiskSpace::roundUp(uint64_t size, uint64_t blockSize) {
    if (blockSize == 0) {
        return size;
    }
    return (size + blockSize - 1) / blockSize * blockSize;
}

uint64_t DiskSpace::copyBytes(const QByteArray& hostPath, uint64_t blockSize) {
    struct stat st;
    if (::stat(hostPath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (static_cast<uint64_t>(st.st_blocks) * kStatBlock >= size) {
        return roundUp(size, blockSize);
    }
    // Sparse: the copy writes the parts that hold data, as the file's own
    // file system tells them.
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return roundUp(size, blockSize);
    }
    const uint64_t block = std::max<uint64_t>(blockSize, 1);
    uint64_t bytes = 0;
    for (off_t at = 0; at < st.st_size;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) {
                bytes = roundUp(size, blockSize);  // no map of the data: all of it
            }
            break;
        }
        const off_t hole = std::min<off_t>(::lseek(fd, data, SEEK_HOLE), st.st_size);
        if (hole <= data) {
            break;
        }
        const uint64_t first = static_cast<uint64_t>(data) / block * block;
        bytes += roundUp(static_cast<uint64_t>(hole), block) - first;
        at = hole;
    }
    ::close(fd);
    return bytes;
}

uint64_t DiskSpace::copyBytes(const QByteArray& hostPath, uint64_t size, uint64_t allocated,
                              uint64_t blockSize) {
    if (allocated >= size) {
        return roundUp(size, blockSize);
    }
    return copyBytes(hostPath, blockSize);
}

uint64_t DiskSpace::allocatedBytes(const QByteArray& hostPath) {
    struct stat st;
    if (::stat(hostPath.constData(), &st) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_blocks) * kStatBlock;
}
