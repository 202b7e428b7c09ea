// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// How frmSetup shows its modal message boxes and ends the program. This class
// does it for real: a QMessageBox owned by the window, and the end of the
// process. A test installs a ScriptedModalSeam in its place, which answers
// from a queue and records what the program showed.
class ModalSeam {
public:
    enum class Kind {
        ok,     // one OK button, no icon
        yesNo,  // Yes and No, information icon, No the default
    };

    virtual ~ModalSeam() = default;

    // Shows a modal message box owned by owner (may be null) and returns when
    // the user closes it: true for Yes, false for No or for closing a Yes/No
    // box any other way; an OK box returns true. CR LF in text is a line
    // break; the text is shown as plain text, never as markup.
    virtual bool ask(QWidget* owner, Kind kind, const QString& title, const QString& text);

    // Ends the process at once with the exit status: standard streams are
    // flushed, then the process ends without running exit handlers, static
    // destructors or any further event handler. Never returns.
    [[noreturn]] virtual void endProgram(int status);

    // Gives a message box the title, text, icon and buttons that ask shows,
    // for a stand-in that shows (or pictures) the box itself.
    static void prepare(QMessageBox& box, Kind kind, const QString& title, const QString& text);
};

// The text as the toolkit shows it: CR LF, and a lone CR, become line feeds.
QString displayLines(const QString& text);
