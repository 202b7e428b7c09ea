// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Removing a folder only when nothing is left in it.
class EmptyFolder {
public:
    // Removes the folder at the Windows path when it is empty: true when it
    // was removed or was not there, false when something is still in it.
    // Raises HostError ("DeleteFolder") for any other failure, and for a
    // path that is no folder.
    static bool remove(const QString& windowsPath);
};
