// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "ModalSeam.h"

// The walk-through's stand-in for the installer's message boxes and program
// end. Nobody is there to answer a box on the virtual display, so each one is
// printed and answered as its default button would be (OK; No). The end of
// the program is recorded and raised as ProgramEnded, so that the
// walk-through can go on to report what the run left behind.
//
// For the walk of a removal the boxes are shown instead, each pictured into
// the pictures folder (<first>-uninstall-question.png, then -summary.png),
// and the question is answered Yes: the removal is what the walk is for.
class WalkSeam : public ModalSeam {
public:
    WalkSeam() = default;
    // A walk of a removal; the pictures are numbered from first on.
    WalkSeam(QString picturesFolder, int first)
        : m_pictures(std::move(picturesFolder)), m_next(first) {}

    bool ask(QWidget* owner, Kind kind, const QString& title, const QString& text) override;
    [[noreturn]] void endProgram(int status) override;

    const QStringList& messages() const { return m_messages; }
    std::optional<int> endStatus() const { return m_endStatus; }
    const QStringList& pictures() const { return m_saved; }

private:
    void picture(QWidget* owner, Kind kind, const QString& title, const QString& text);

    QString m_pictures;  // "" when the boxes are only printed
    int m_next = 0;
    QStringList m_saved;
    QStringList m_messages;
    std::optional<int> m_endStatus;
};
