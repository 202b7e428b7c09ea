// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// Makes sure the window's texts have Japanese glyphs. The window asks for its
// fonts by their Windows names, which frmSetup maps to the Japanese fonts a
// Linux system installs; on a system that has none, every Japanese character
// would be drawn as a box, so the fonts carried on the medium are added to
// the application instead. A system with a Japanese font of its own is left
// as it is, so the window looks the same there with or without them.
class JapaneseFont {
public:
    // True when a font of the system (not one the application added) covers
    // Japanese. Needs a QGuiApplication.
    static bool systemHasOne();

    // Adds carriedFiles to the application's fonts when the system has no
    // Japanese font; returns the families that were added (empty when the
    // system has one, or no carried file could be read).
    static QStringList useCarriedWhenMissing(const QStringList& carriedFiles);
};
