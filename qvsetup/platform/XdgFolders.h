// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The user's folders by the freedesktop rules: the base folders
// (XDG_DATA_HOME, XDG_CONFIG_HOME) and the user folders of user-dirs.dirs,
// localised names included, which QStandardPaths reads. Each call reads the
// environment afresh.
class XdgFolders {
public:
    // The host's home folder: HOME, else the password database's entry.
    static QString home();

    // $XDG_DATA_HOME, ~/.local/share when unset or not absolute.
    static QString dataHome();

    // $XDG_CONFIG_HOME, ~/.config when unset or not absolute.
    static QString configHome();

    // The user's desktop and documents folders (xdg-user-dir DESKTOP and
    // DOCUMENTS), ~/Desktop and ~/Documents when user-dirs.dirs names none.
    // The folder need not exist.
    static QString desktop();
    static QString documents();
};
