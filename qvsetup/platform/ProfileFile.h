// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// Profile (INI) files on Windows paths, read and written one key at a time
// in code page 932 with the rules of ProfileText. Nothing is cached: every
// call goes to the file.
class ProfileFile {
public:
    // The key's value, at most maxBytes bytes of code page 932, cut on a
    // character boundary; invalid byte sequences read as U+FFFD. "" when the
    // file (or its drive or folder), the section or the key is missing.
    // Raises HostError when the file is there but cannot be read.
    static QString readString(const QString& windowsPath, const QString& section,
                              const QString& key, qsizetype maxBytes);

    // The same read of a file named by its host path, outside any prefix, for
    // the tools that look at a setup description before it ships: no value
    // when there is no such file; "" when the section or the key is missing.
    static std::optional<QString> readHostString(const QString& hostPath, const QString& section,
                                                 const QString& key, qsizetype maxBytes);

    // Writes the key, making the file and the section when missing. The file
    // is replaced atomically (temporary file, then rename) and keeps its
    // permission bits; a symbolic link is followed to the file it names.
    // Raises HostError when the folder is missing, the file is read-only or
    // the write fails; the file is then as it was.
    static void writeString(const QString& windowsPath, const QString& section, const QString& key,
                            const QString& value);
};
