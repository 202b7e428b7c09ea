// SPDX-License-Identifier: MIT
#include "SystemError.h"

#include <cstring>

#include "HostError.h"

void throwSystemError(const QString& operation, const QString& windowsPath, const QString& hostPath,
                      int error) {
    throw HostError(operation, windowsPath, hostPath, QString::fromLocal8Bit(std::strerror(error)));
}

void throwHostError(const QString& operation, const QString& windowsPath, const QString& hostPath,
                    const QString& message) {
    throw HostError(operation, windowsPath, hostPath, message);
}
