// SPDX-License-Identifier: MIT
#include "ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <optional>

#include "AtomicFile.h"
#include "Cp932.h"
#include "HostFiles.h"
#include "HostPath.h"
#include "ProfileText.h"
#include "SystemError.h"

namespace {

// The whole file, or empty when there is no such file. Raises HostError for
// any other failure.
std::optional<QByteArray> readAll(HostOperation operation, const QString& windowsPath,
                                  const QString& hostPath) {
    const int fd = ::open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a part of the path before the last is no folder, so the file cannot
        // exist either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throwSystemError(operation, windowsPath, hostPath, errno);
    }
    QByteArray bytes;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any byte came; the same read is tried again.
            if (errno == EINTR) {
                continue;
            }
            // Saved first, because close may change errno before the error is raised.
            const int error = errno;
            ::close(fd);
            throwSystemError(operation, windowsPath, hostPath, error);
        }
        if (got == 0) {
            break;
        }
        // A read may return fewer bytes than asked for, so just the bytes received are added and
        // the loop goes on until read returns 0.
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

// The value in the file's bytes, decoded, at most maxBytes bytes of it.
QString valueIn(const QByteArray& file, const QString& section, const QString& key,
                qsizetype maxBytes) {
    const std::optional<QByteArray> value = ProfileText::find(file, section, key);
    if (!value) {
        return QString();
    }
    // The cut is made on the code page 932 bytes before decoding, since maxBytes counts those
    // bytes and not the characters of the result.
    return Cp932::decode(value->left(Cp932::cutLength(*value, maxBytes)));
}

}  // namespace

QString ProfileFile::readString(const QString& windowsPath, const QString& section,
                                const QString& key, qsizetype maxBytes) {
    const std::optional<QString> host = HostPath::toHost(windowsPath);
    if (!host) {
        // A path that maps to no host path reads like a missing file, without an error.
        return QString();
    }
    const std::optional<QByteArray> file = readAll(HostOperation::ReadProfile, windowsPath, *host);
    if (!file) {
        return QString();
    }
    return valueIn(*file, section, key, maxBytes);
}

std::optional<QString> ProfileFile::readHostString(const QString& hostPath, const QString& section,
                                                   const QString& key, qsizetype maxBytes) {
    const std::optional<QByteArray> file = readAll(HostOperation::ReadProfile, QString(), hostPath);
    if (!file) {
        // Unlike readString, this keeps a missing file apart from a missing key, which valueIn
        // returns as an empty string.
        return std::nullopt;
    }
    return valueIn(*file, section, key, maxBytes);
}

void ProfileFile::writeString(const QString& windowsPath, const QString& section,
                              const QString& key, const QString& value) {
    const HostOperation operation = HostOperation::WriteProfile;
    // A symbolic link is written through: the file it names is the one
    // that is read, checked and replaced.
    const QString host = AtomicFile::finalTarget(HostFiles::hostPathOf(operation, windowsPath),
                                                 operation, windowsPath);
    struct stat st;
    mode_t mode = AtomicFile::newFileMode();
    // When stat fails the mode for a new file stays. A failure other than a missing file is not
    // lost: readAll below meets it on opening and raises it.
    if (::stat(QFile::encodeName(host).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throwSystemError(operation, windowsPath, host, EISDIR);
        }
        // Replacing a file by rename needs write permission on its folder, not on the file, so a
        // read-only file has to be refused here.
        if ((st.st_mode & S_IWUSR) == 0) {
            throwSystemError(operation, windowsPath, host, EACCES);  // read-only
        }
        // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
        mode = st.st_mode & 07777;
    }
    // A missing file counts as empty text, to which withValue adds the section and the key.
    const QByteArray before = readAll(operation, windowsPath, host).value_or(QByteArray());
    AtomicFile out(host, operation, windowsPath);
    // withValue returns the complete new text, so the old contents must have been read in full
    // before this point.
    out.write(ProfileText::withValue(before, section, key, value));
    out.commit(mode, nullptr, true);
}
