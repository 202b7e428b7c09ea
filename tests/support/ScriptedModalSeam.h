// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "ModalSeam.h"

// A ModalSeam for tests: message boxes are answered from a queue of answers
// and recorded; ending the program records the status and throws
// ProgramEnded in place of ending the process.
class ScriptedModalSeam : public ModalSeam {
public:
    struct Shown {
        Kind kind;
        QString title;
        QString text;  // as the program passed it, CR LF included
    };

    // The answer to the next Yes/No box: true for Yes. OK boxes take none. A
    // Yes/No box with no queued answer is answered No, the default button.
    void queueAnswer(bool yes) { m_answers.append(yes); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    // Every message box shown so far, oldest first.
    const QList<Shown>& shown() const { return m_shown; }

    // The status the program ended with; empty while it has not ended.
    std::optional<int> endStatus() const { return m_endStatus; }

    bool ask(QWidget* owner, Kind kind, const QString& title, const QString& text) override;
    [[noreturn]] void endProgram(int status) override;

private:
    QList<bool> m_answers;
    QList<Shown> m_shown;
    std::optional<int> m_endStatus;
};
