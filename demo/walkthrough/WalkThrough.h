// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include "SetupWindow.h"

class frmSetup;
class QTimer;
class WalkSeam;

// Walks the installer's window through every screen as a user would: Next on
// the welcome screen, Next on the folder screen (the offered folder; a patch
// over an installation that is found skips it), both shortcut boxes ticked on
// the finish screen, then the Game button. Saves a picture of each screen, one
// of the install while the game tree is copied and one while the music is
// converted, into the pictures folder. A refusal screen at start-up is
// pictured, its text printed, and left with its finish button.
class WalkThrough : public QObject {
public:
    struct Texts {
        QString copyTitle;      // title.copy
        QString decodeTitle;    // title.decode
        QString reducingStage;  // else.dcsampl
    };

    enum class Outcome {
        installed,  // every screen reached, the game started, status 0
        refused,    // the installer showed its refusal screen and ended
        failed,     // the walk could not go on, or the installer did not end well
    };

    WalkThrough(frmSetup& window, WalkSeam& seam, QString picturesFolder, Texts texts);

    // Runs the whole walk; returns when the installer has ended or the walk
    // could not go on.
    Outcome run();

    const QStringList& pictures() const { return m_pictures; }

private:
    bool waitForWindow();
    bool snap(const QString& name);
    void click(Control control);
    void watchProgress();
    bool onScreen(Control control) const;
    Outcome leaveRefusal();
    Outcome endStatus(const char* what);

    frmSetup& m_window;
    WalkSeam& m_seam;
    QString m_folder;
    Texts m_texts;
    QStringList m_pictures;
    QTimer* m_watch = nullptr;
    bool m_copySaved = false;
    bool m_musicSaved = false;
    QImage m_lastMusic;
};
