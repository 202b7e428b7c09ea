// SPDX-License-Identifier: MIT
#include "EmptyFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "HostFiles.h"
#include "SystemError.h"

bool EmptyFolder::remove(const QString& windowsPath) {
    const HostOperation operation = HostOperation::DeleteFolder;
    const QString host = HostFiles::hostPathOf(operation, windowsPath);
    const QByteArray encoded = QFile::encodeName(host);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        throwSystemError(operation, windowsPath, host, errno);
    }
    // A link to a folder is not the folder: rmdir would refuse it, and
    // following it could reach a folder the install never made.
    if (!S_ISDIR(st.st_mode)) {
        throwSystemError(operation, windowsPath, host, ENOTDIR);
    }
    if (::rmdir(encoded.constData()) == 0) {
        return true;
    }
    if (errno == ENOTEMPTY || errno == EEXIST) {
        return false;
    }
    throwSystemError(operation, windowsPath, host, errno);
}
