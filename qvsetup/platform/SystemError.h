// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Raises HostError for a failed system call: the operation, the paths it
// was working on and the system's message for the error number.
[[noreturn]] void throwSystemError(const QString& operation, const QString& windowsPath,
                                   const QString& hostPath, int error);

// Raises HostError with a message of our own, for failures that have no
// error number (a drive that does not exist, a name that is not a shortcut).
[[noreturn]] void throwHostError(const QString& operation, const QString& windowsPath,
                                 const QString& hostPath, const QString& message);
