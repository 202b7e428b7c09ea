// SPDX-License-Identifier: MIT
#include "AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "SystemError.h"

AppendFile::~AppendFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void AppendFile::open(const QString& hostPath) {
    const int fd = ::open(QFile::encodeName(hostPath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throwSystemError(QStringLiteral("OpenLog"), QString(), hostPath, errno);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
}

void AppendFile::append(const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (m_fd >= 0 && left > 0) {
        const ssize_t written = ::write(m_fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        next += written;
        left -= written;
    }
}
