// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qvtest {

// What a checking tool (lnkinfo, desktop-file-validate, a desktop reader)
// printed, standard output and error together, and its exit status; -1 when
// it did not finish within a minute.
struct ToolResult {
    int exitCode;
    QString output;
};

inline ToolResult runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        return {-1, QStringLiteral("did not finish")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

}  // namespace qvtest
