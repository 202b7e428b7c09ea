// SPDX-License-Identifier: MIT
#include "WalkSeam.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTextStream>

#include "SetupWindow.h"
#include "WindowPicture.h"

// Answers the installer's message boxes without a user, keeping each text in m_messages and
// printing it. Without a pictures folder the default answer is returned; with one, picture shows
// and saves the box first and the answer is true. Both write to stdout through streams of their
// own, so ask flushes before it calls picture. endProgram records the status, then throws.
bool WalkSeam::ask(QWidget* owner, Kind kind, const QString& title, const QString& text) {
    const QString shown = displayLines(text);
    m_messages << shown;
    QTextStream out(stdout);
    out << "walk: message box \"" << title << "\":\n";
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
        out << "        " << line << '\n';
    }
    if (!m_pictures.isEmpty()) {
        out.flush();
        picture(owner, kind, title, text);
        out << "      answered " << (kind == Kind::ok ? "OK" : "Yes") << '\n';
        return true;
    }
    out << "      answered " << (kind == Kind::ok ? "OK" : "No (the default)") << '\n';
    return kind == Kind::ok;
}

void WalkSeam::picture(QWidget* owner, Kind kind, const QString& title, const QString& text) {
    QMessageBox box(owner);
    prepare(box, kind, title, text);
    box.show();
    // Lets the box be laid out and painted before it is pictured.
    QCoreApplication::processEvents();
    const QString name =
        QStringLiteral("%1-uninstall-%2.png")
            .arg(m_next++)
            .arg(kind == Kind::yesNo ? QStringLiteral("question") : QStringLiteral("summary"));
    const QString path = m_pictures + QLatin1Char('/') + name;
    QString error;
    QTextStream out(stdout);
    if (WindowPicture::save(box, path, &error)) {
        m_saved << path;
        out << "walk: " << name.chopped(4) << " -> " << path << '\n';
    } else {
        // A failed picture is only reported; ask still answers Yes.
        out << "walk: " << error << '\n';
    }
    box.hide();
}

void WalkSeam::endProgram(int status) {
    m_endStatus = status;
    throw ProgramEnded(status);
}
