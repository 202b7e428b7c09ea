// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One install at a time per install record: a lock (flock) on a hidden file
// in the record's folder, held from tryLock() until the object is destroyed
// or the process ends, however it ends. The file itself stays; removing it
// would let a second installer lock a file of the same name that the first
// no longer holds.
class InstallLock {
public:
    // The lock file's name in the folder.
    static constexpr char kFileName[] = ".qvsetup.lock";

    InstallLock() = default;
    ~InstallLock();
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    // Takes the lock of the folder (a Windows path of an existing folder):
    // true when this process holds it now, false when another process holds
    // it. HostError when the lock file cannot be made or opened.
    bool tryLock(const QString& windowsFolder);

private:
    int m_fd = -1;
};
