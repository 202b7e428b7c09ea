// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs one of the desktop's helper programs (icoutils, update-desktop-database,
// gio) and waits for it: a program and its arguments as separate strings,
// never a shell, standard input empty, standard error dropped.
class HostTool {
public:
    struct Result {
        bool finished = false;  // it ran and ended by itself with status 0
        QByteArray output;      // what it wrote to standard output
    };

    // The program's full path when it is on PATH, else "".
    static QString find(const QString& program);

    // Runs the program (looked up on PATH) and waits at most timeoutMs; a
    // program that is missing, fails or takes longer gives finished false
    // (one that takes longer is killed).
    static Result run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);
};
