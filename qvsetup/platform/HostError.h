// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <stdexcept>

// A failure of the host: the operation, the Windows path it was asked for,
// the host path it mapped to, and the system's message.
class HostError : public std::runtime_error {
public:
    HostError(QString operation, QString windowsPath, QString hostPath, QString message);

    const QString& operation() const { return m_operation; }
    const QString& windowsPath() const { return m_windowsPath; }
    const QString& hostPath() const { return m_hostPath; }
    const QString& message() const { return m_message; }

    // One sentence for the user, in Japanese, naming what failed and where.
    QString userText() const;

private:
    QString m_operation;
    QString m_windowsPath;
    QString m_hostPath;
    QString m_message;
};
