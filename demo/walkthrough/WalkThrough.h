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
// the welcome screen, Next on the folder screen (the offered folder), both
// shortcut boxes ticked on the finish screen, then the Game button. Saves a
// picture of each screen, one of the install while the game tree is copied and
// one while the music is converted, into the pictures folder.
class WalkThrough : public QObject {
public:
    struct Texts {
        QString copyTitle;      // title.copy
        QString decodeTitle;    // title.decode
        QString reducingStage;  // else.dcsampl
    };

    WalkThrough(frmSetup& window, WalkSeam& seam, QString picturesFolder, Texts texts);

    // Runs the whole walk; returns when the installer has ended or the walk
    // could not go on. True when every screen was reached and the installer
    // ended with status 0.
    bool run();

    const QStringList& pictures() const { return m_pictures; }

private:
    bool waitForWindow();
    bool snap(const QString& name);
    void click(Control control);
    void watchProgress();
    bool onScreen(Control control) const;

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
