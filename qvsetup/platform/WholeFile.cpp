// SPDX-License-Identifier: MIT
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "AtomicFile.h"
#include "HostFiles.h"
#include "SystemError.h"

// Reads and replaces whole files named by Windows path, which is first turned into the host path
// that the file access and the errors use. Once a file is open, reading keeps its first failure in
// a variable, so that the descriptor is closed before anything is thrown. Writing hands the bytes
// to an AtomicFile and commits last.
std::optional<QByteArray> WholeFile::read(const QString& windowsPath) {
    const HostOperation operation = HostOperation::ReadFile;
    const QString host = HostFiles::hostPathOf(operation, windowsPath);
    const int fd = ::open(QFile::encodeName(host).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwSystemError(operation, windowsPath, host, errno);
    }
    QByteArray bytes;
    struct stat st;
    int error = 0;
    // Type and size are asked of the open descriptor, so they describe the very file being read
    // even if its name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (st.st_size > kLargest) {
        // The limit is inclusive: 67108864 bytes are accepted, one more is refused.
        error = EFBIG;
    }
    char buffer[64 * 1024];
    while (error == 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal came before any byte was read, so repeating the call loses nothing.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
        } else if (got == 0) {
            break;
        } else if (bytes.size() + got > kLargest) {
            error = EFBIG;  // it grew while being read
        } else {
            bytes.append(buffer, got);
        }
    }
    ::close(fd);
    if (error != 0) {
        throwSystemError(operation, windowsPath, host, error);
    }
    return bytes;
}

void WholeFile::write(const QString& windowsPath, const QByteArray& bytes) {
    const HostOperation operation = HostOperation::WriteFile;
    const QString host = HostFiles::hostPathOf(operation, windowsPath);
    AtomicFile out(host, operation, windowsPath);
    out.write(bytes);
    out.commit(AtomicFile::newFileMode(), nullptr, true);
}
