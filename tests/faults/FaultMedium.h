// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The distribution medium that the fault tests install: the setup
// description in code page 932 (new install of the game folder "Quest",
// music folder "music", check file system\install.chk, lmt file
// save\limit.dat shipped read-only, shortcut "Quest.desktop"), the help file
// manual.html, and the game tree: small files in nested folders, one file of
// a few megabytes (several writes of the copy), an empty folder, a file with
// a Japanese name, and three short tunes of which one has a MIDI version.
class FaultMedium {
public:
    static constexpr const char* kGameFolder = "Quest";

    // Writes the medium into the host folder (made when missing). False with
    // a message on the standard error stream when it cannot.
    static bool make(const QString& folder);

    // The setup description's text, before its conversion to code page 932.
    static QString setupText();

    // Names of the music sources in the game's music folder.
    static QStringList tunes();
};
