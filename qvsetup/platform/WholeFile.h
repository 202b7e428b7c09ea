// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Small files read and written whole, by Windows path: the installer's own
// bookkeeping files. Failures raise HostError naming the operation and both
// paths.
class WholeFile {
public:
    // The file's bytes; empty when there is no such file. Raises HostError
    // ("ReadFile") for a file that cannot be read or holds more than
    // kLargest bytes.
    static std::optional<QByteArray> read(const QString& windowsPath);

    // Replaces the file with the bytes, atomically and flushed to the disk:
    // a temporary file in the same folder, renamed over the name. A
    // read-only file is replaced as well (it is the installer's own), and
    // the new file has the usual permission bits. The folder must exist.
    // Raises HostError ("WriteFile").
    static void write(const QString& windowsPath, const QByteArray& bytes);

    static constexpr qint64 kLargest = qint64{64} << 20;
};
