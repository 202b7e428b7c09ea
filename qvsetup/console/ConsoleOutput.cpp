// SPDX-License-Identifier: MIT
#include "ConsoleOutput.h"

#include <QStringList>

#include "HostConsole.h"

namespace {

using Stream = HostConsole::Stream;

// "Erase to the end of the line", after a carriage return: a shorter progress
// line leaves nothing of a longer one behind.
const QString kEraseLine = QStringLiteral("\x1b[K");

// CR LF goes first, as one break: were the lone CR replaced first, "a\r\nb" would become "a\n\nb"
// and gain an empty line.
QString asLines(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

ConsoleOutput::ConsoleOutput()
    : m_outputIsTerminal(HostConsole::isTerminal(Stream::out)),
      m_inputIsTerminal(HostConsole::inputIsTerminal()) {}

void ConsoleOutput::openLog(const QString& hostPath) { m_log.open(hostPath); }

void ConsoleOutput::log(const QString& text) {
    if (m_log.isOpen()) {
        m_log.append((text + QLatin1Char('\n')).toUtf8());
    }
}

// line() and prompt() call this first, so new text never continues a progress line. A question
// still open is closed with an empty answer, which puts it in the log and forgets it; a second
// call then prints nothing.
void ConsoleOutput::endLine() {
    if (m_inLine) {
        HostConsole::write(Stream::out, QStringLiteral("\n"));
        m_inLine = false;
    }
    if (!m_pendingPrompt.isEmpty()) {
        answered(QString());
    }
}

void ConsoleOutput::line(const QString& text, bool toError) {
    endLine();
    const QString lines = asLines(text);
    HostConsole::write(toError ? Stream::err : Stream::out, lines + QLatin1Char('\n'));
    // Each part becomes a log line of its own; an empty text still splits into one empty part, so
    // blank lines reach the log too.
    for (const QString& one : lines.split(QLatin1Char('\n'))) {
        log(one);
    }
}

void ConsoleOutput::progress(const QString& text) {
    // A carriage return goes back only to the start of the current row, so a break inside the text
    // would leave its earlier rows standing.
    const QString one = asLines(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    log(one);
    if (m_outputIsTerminal) {
        HostConsole::write(Stream::out, QLatin1Char('\r') + one + kEraseLine);
        m_inLine = true;
    } else {
        HostConsole::write(Stream::out, one + QLatin1Char('\n'));
    }
}

void ConsoleOutput::prompt(const QString& text) {
    endLine();
    HostConsole::write(Stream::out, text);
    m_pendingPrompt = text;
}

void ConsoleOutput::answered(const QString& answer) {
    if (!m_inputIsTerminal) {
        HostConsole::write(Stream::out, answer + QLatin1Char('\n'));
    }
    log(m_pendingPrompt + answer);
    m_pendingPrompt.clear();
}
