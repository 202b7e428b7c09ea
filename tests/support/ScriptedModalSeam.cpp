// SPDX-License-Identifier: MIT
#include "ScriptedModalSeam.h"

#include "SetupWindow.h"

// Records each box before looking at its kind, so OK boxes and unqueued questions show up in
// shown() too. endProgram stores the status before it throws, so endStatus() is set by the time a
// test catches the exception.
bool ScriptedModalSeam::ask(QWidget*, Kind kind, const QString& title, const QString& text) {
    m_shown.append({kind, title, text});
    if (kind == Kind::ok) {
        return true;
    }
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

void ScriptedModalSeam::endProgram(int status) {
    m_endStatus = status;
    throw ProgramEnded(status);
}
