// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "QtPrinting.h"

// One run of fault-install, the whole installer walked through by a program
// of its own, in a prefix, with faults of libqvfault.so when asked for.
struct Faults {
    long long killAt = -1;    // SIGKILL at this moment (QV_FAULT_KILL_AT)
    long long space = -1;     // bytes left on drive C: (QV_FAULT_SPACE)
    long long free = -1;      // bytes drive C: says it has free (QV_FAULT_FREE)
    QString unreadable;       // a host path that cannot be opened
    QString readOnly;         // a host folder on a read-only file system
    bool logMoments = false;  // keep the list of moments (QV_FAULT_LOG)
    bool any() const {
        return killAt >= 0 || space >= 0 || free >= 0 || !unreadable.isEmpty() ||
               !readOnly.isEmpty() || logMoments;
    }
};

struct RunResult {
    bool exited = false;  // ended with a status, not by a signal
    int status = -1;      // the exit status, or the signal number
    QStringList screens;  // "title | message | Next's caption" per screen shown
    QStringList boxes;    // texts of the message boxes, in order
    QStringList moments;  // "<n> <operation> <host path>", when logged
    QString transcript;   // everything the run printed, for failure messages
};

// Runs the installer on the medium (a host folder) with the prefix, home and
// XDG folders under home. The process gets no input; a run that has not
// ended after two minutes is killed and reported as signalled. With console
// arguments, the installer program itself runs (qvsetup --medium MEDIUM and
// those arguments) instead of the walk through its window; its output is
// then in the transcript only, and its input the file run-input.txt of home
// when there is one.
RunResult runInstaller(const QString& home, const QString& prefix, const QString& medium,
                       const Faults& faults = {}, const QStringList& consoleArguments = {});

// What a host folder holds: for every entry below it (relative path, '/'
// between names), its kind, permission bits, and for files the size and
// contents, "<kind> <mode> <size> <checksum>".
QMap<QString, QString> snapshot(const QString& folder);

// The differences of two snapshots, one line each; "" when they are equal.
QString differences(const QMap<QString, QString>& expected, const QMap<QString, QString>& actual);
