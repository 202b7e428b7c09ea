// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// A host file that lines are appended to, such as a log: opened (and made,
// mode 0644 before the umask, when missing) for appending, so that several
// runs, or another writer, add to it without overwriting each other.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();

    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the file at the host path. Raises HostError ("OpenLog") when it
    // cannot be opened.
    void open(const QString& hostPath);
    bool isOpen() const { return m_fd >= 0; }

    // Appends the bytes in one write where the system allows; later failures
    // (a full disk) are not reported: a log must not stop the install.
    void append(const QByteArray& bytes);

private:
    int m_fd = -1;
};
