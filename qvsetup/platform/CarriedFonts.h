// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The font files that a distribution medium carries beside its installer, in
// lib/fonts below the installer's folder (scripts/ship.sh puts the Japanese
// Gothic fonts there), for systems that have no Japanese font of their own.
class CarriedFonts {
public:
    // The folder below programFolder that holds them.
    static QString folder(const QString& programFolder);

    // The host paths of the TrueType and OpenType files (.ttf, .otf, .ttc)
    // in that folder, in the order of their names; empty when there is no
    // such folder (a build tree, a medium that relies on the system's fonts).
    static QStringList files(const QString& programFolder);
};
