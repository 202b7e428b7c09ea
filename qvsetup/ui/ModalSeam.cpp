// SPDX-License-Identifier: MIT
#include "ModalSeam.h"

#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <iostream>

QString displayLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

void ModalSeam::prepare(QMessageBox& box, Kind kind, const QString& title, const QString& text) {
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayLines(text));
    if (kind == Kind::ok) {
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        return;
    }
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
}

bool ModalSeam::ask(QWidget* owner, Kind kind, const QString& title, const QString& text) {
    QMessageBox box(owner);
    prepare(box, kind, title, text);
    box.exec();
    return kind == Kind::ok || box.clickedButton() == box.button(QMessageBox::Yes);
}

void ModalSeam::endProgram(int status) {
    // Everything the installer writes is complete on disk when a handler ends
    // the program (files are renamed into place), so only the standard
    // streams hold anything. std::exit would run the destructors of static
    // objects while the application object and the window still live on
    // main's stack, and could run code of the program after the point where
    // it has ended; _exit ends the process there.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}
