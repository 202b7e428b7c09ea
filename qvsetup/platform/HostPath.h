// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// Windows paths of the installer and host paths of the prefix's drives.
class HostPath {
public:
    // The host path of a Windows path "X:\a\b": the root of drive X, then
    // each name, joined with '/'. Each name that has no entry of exactly that
    // name is matched case-insensitively against the folder's entries (the
    // first in byte order wins); a name without any match is kept as written,
    // so that a file or folder can be made under it. "." is dropped and ".."
    // goes up one name, never above the drive's root. Empty when the path
    // has no drive letter (relative, rooted or a share) or its drive does not
    // exist.
    static std::optional<QString> toHost(const QString& windowsPath);

    // The Windows path of an absolute host path, through the drive whose root
    // is its longest leading match ("C:\" for a drive's root itself). Empty
    // for a relative path or when no drive holds it.
    static std::optional<QString> toWindows(const QString& hostPath);

    // hostPath made absolute against the current folder; an absolute path
    // unchanged.
    static QString absolute(const QString& hostPath);
};
