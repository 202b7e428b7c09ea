// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "HostOperation.h"

// Raises HostError for a failed system call: the operation, the paths it
// was working on and the error number it set.
[[noreturn]] void throwSystemError(HostOperation operation, const QString& windowsPath,
                                   const QString& hostPath, int error);

// Raises HostError with a reason of our own, in the installer's language,
// for failures that have no error number (a drive that does not exist, a
// name that is not a shortcut).
[[noreturn]] void throwHostError(HostOperation operation, const QString& windowsPath,
                                 const QString& hostPath, const QString& message);
