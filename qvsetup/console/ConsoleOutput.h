// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

#include "AppendFile.h"

// Where the console front ends print: standard output (standard error for
// the lines that need a person's attention in an unattended run), and a log
// file when one is given, which gets every line. A progress line is
// rewritten in place when standard output is a terminal, and printed as a
// line of its own otherwise; the log always gets it as a line.
class ConsoleOutput {
public:
    ConsoleOutput();

    // Appends every line to the host file from now on. Raises HostError when
    // the file cannot be opened.
    void openLog(const QString& hostPath);

    // A line on standard output (toError: standard error). Texts with line
    // breaks (CR LF, CR or LF) are printed as several lines.
    void line(const QString& text, bool toError = false);

    // The progress line: replaces the previous one on a terminal.
    void progress(const QString& text);

    // A question without its line end; answered() completes it with what was
    // typed (echoed by the terminal, printed here when the input is not one).
    void prompt(const QString& text);
    void answered(const QString& answer);

    // Ends an unfinished progress or prompt line.
    void endLine();

private:
    void log(const QString& text);

    bool m_outputIsTerminal;
    bool m_inputIsTerminal;
    bool m_inLine = false;  // a progress line stands unfinished on the terminal
    QString m_pendingPrompt;
    AppendFile m_log;
};
