// SPDX-License-Identifier: MIT
#include "InstallLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "HostFiles.h"
#include "SystemError.h"

// Holds the install lock as one open descriptor: tryLock() opens the file, locks it without
// waiting and only then stores the descriptor; closing it here releases the lock.
InstallLock::~InstallLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool InstallLock::tryLock(const QString& windowsFolder) {
    const HostOperation operation = HostOperation::LockInstall;
    QString windowsPath = windowsFolder;
    if (!windowsPath.endsWith(QLatin1Char('\\'))) {
        windowsPath += QLatin1Char('\\');
    }
    windowsPath += QLatin1String(kFileName);
    const QString host = HostFiles::hostPathOf(operation, windowsPath);
    const int fd = ::open(QFile::encodeName(host).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        throwSystemError(operation, windowsPath, host, errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno, which tells a held lock from a real
        // failure.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return false;
        }
        throwSystemError(operation, windowsPath, host, error);
    }
    // The earlier lock goes only once the new one is held; a failed call keeps it.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    return true;
}
