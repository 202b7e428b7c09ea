// SPDX-License-Identifier: MIT
#include "SystemError.h"

#include "HostError.h"

// Both functions leave only by throwing a HostError built from their arguments; they differ in
// carrying an error number or a worded message.
void throwSystemError(HostOperation operation, const QString& windowsPath, const QString& hostPath,
                      int error) {
    throw HostError(operation, windowsPath, hostPath, error);
}

void throwHostError(HostOperation operation, const QString& windowsPath, const QString& hostPath,
                    const QString& message) {
    throw HostError(operation, windowsPath, hostPath, message);
}
