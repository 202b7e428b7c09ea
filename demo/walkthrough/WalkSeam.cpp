#include "WalkSeam.h"

#include <QTextStream>

#include "SetupWindow.h"

bool WalkSeam::ask(QWidget*, Kind kind, const QString& title, const QString& text) {
    const QString shown = displayLines(text);
    m_messages << shown;
    QTextStream out(stdout);
    out << "walk: message box \"" << title << "\":\n";
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
        out << "        " << line << '\n';
    }
    out << "      answered " << (kind == Kind::ok ? "OK" : "No (the default)") << '\n';
    return kind == Kind::ok;
}

void WalkSeam::endProgram(int status) {
    m_endStatus = status;
    throw ProgramEnded(status);
}
