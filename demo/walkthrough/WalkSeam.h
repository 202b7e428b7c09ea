#pragma once

#include <QStringList>
#include <optional>

#include "ModalSeam.h"

// The walk-through's stand-in for the installer's message boxes and program
// end. Nobody is there to answer a box on the virtual display, so each one is
// printed and answered as its default button would be (OK; No). The end of
// the program is recorded and raised as ProgramEnded, so that the
// walk-through can go on to report what the run left behind.
class WalkSeam : public ModalSeam {
public:
    bool ask(QWidget* owner, Kind kind, const QString& title, const QString& text) override;
    [[noreturn]] void endProgram(int status) override;

    const QStringList& messages() const { return m_messages; }
    std::optional<int> endStatus() const { return m_endStatus; }

private:
    QStringList m_messages;
    std::optional<int> m_endStatus;
};
