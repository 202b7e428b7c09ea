// SPDX-License-Identifier: MIT
#include "AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "HostConsole.h"
#include "SystemError.h"

// Keeps one descriptor, -1 while no file is open, that open() sets, append() writes through and
// the destructor closes.
AppendFile::~AppendFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void AppendFile::open(const QString& hostPath) {
    const int fd = ::open(QFile::encodeName(hostPath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throwSystemError(HostOperation::OpenLog, QString(), hostPath, errno);
    }
    // Closed only now, so a failed open() leaves the earlier file in use.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

void AppendFile::append(const QByteArray& bytes) {
    // Without an open file the bytes are dropped silently.
    if (m_fd >= 0) {
        (void)HostConsole::writeAll(m_fd, bytes);  // a log that cannot be written loses the line
    }
}
