// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What tells whether a file is still as it was left: its size in bytes and
// its modification time in nanoseconds since 1970-01-01 UTC. Changing the
// read-only attribute changes neither.
struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;

    // The stamp of the regular file at the Windows path; empty when there is
    // none (no drive, no file, or something that is not a file).
    static std::optional<FileStamp> of(const QString& windowsPath);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
