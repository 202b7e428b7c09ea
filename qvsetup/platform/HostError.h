// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

#include "HostOperation.h"

// A failure of the host: the operation, the Windows path it was asked for,
// the host path it mapped to, and why: the system's error number, or a
// reason of the host layer's own where there is none (a drive that does not
// exist).
class HostError : public std::runtime_error {
    Q_DECLARE_TR_FUNCTIONS(HostError)

public:
    // A failed system call: error is the error number it set.
    HostError(HostOperation operation, QString windowsPath, QString hostPath, int error);
    // A failure without an error number; message is the reason, already in
    // the installer's language.
    HostError(HostOperation operation, QString windowsPath, QString hostPath, QString message);

    HostOperation operation() const { return m_operation; }
    const QString& windowsPath() const { return m_windowsPath; }
    const QString& hostPath() const { return m_hostPath; }
    // The error number, 0 for a failure without one.
    int error() const { return m_error; }
    // The reason in the installer's language: the short text for the error
    // number ("ディスクの空き容量が足りません"), or the message given.
    const QString& message() const { return m_message; }

    // The short text for an error number in the installer's language; one
    // that has none of its own is named by its number.
    static QString reasonText(int error);
    // The system's name of an error number ("ENOSPC"), or the number when it
    // has none.
    static QString systemName(int error);

    // The sentences for the user, in the installer's language: what failed,
    // where, and why. With an error number the reason is followed by the
    // system's name of the error, so that the screen and the log keep it.
    QString userText() const;

private:
    HostOperation m_operation;
    QString m_windowsPath;
    QString m_hostPath;
    QString m_message;
    int m_error = 0;
};
