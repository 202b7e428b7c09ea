// SPDX-License-Identifier: MIT
#include "HostTool.h"

#include <QProcess>
#include <QStandardPaths>

// Looks a helper up on PATH, runs it and hands back its output, reporting failures through the
// result's finished flag.
QString HostTool::find(const QString& program) { return QStandardPaths::findExecutable(program); }

HostTool::Result HostTool::run(const QString& program, const QStringList& arguments,
                               int timeoutMs) {
    Result result;
    const QString executable = find(program);
    if (executable.isEmpty()) {
        return result;
    }
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The short wait after the kill lets the process end and be collected before its QProcess
        // is destroyed.
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so both are tested; output stays
    // filled even when the status is not 0.
    result.finished = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}
