// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class MusicFolder;

// The demo game's window: the title, a picture of the lapis orb, a line that
// says the game runs, and the music it found.
class GameWindow : public QWidget {
public:
    GameWindow(const QString& title, const QStringList& lines, QWidget* parent = nullptr);
};
