// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include "HostOperation.h"

// A shortcut's icon as a desktop draws it: the images of the target's icon
// installed in the user's hicolor icon theme under a name of the shortcut's
// own, $XDG_DATA_HOME/icons/hicolor/<N>x<N>/apps/<id>.png (an SVG under
// scalable/apps). Where the icon comes from:
//   - a Windows program (.exe, .dll, .com): the icon group of the given
//     index in its resources, through icoutils (wrestool, icotool);
//   - an .ico, .png or .svg file: that image;
//   - any other file (a host program): the image beside it with the same
//     stem (game.png, game.svg or game.ico for game or game.sh).
// Without one, the theme icon applications-games stands in.
class ProgramIcon {
public:
    // The theme icon of a program that has no icon of its own.
    static QString fallback();

    // Installs the icon of iconHostPath as id, replacing what id held, and
    // returns the Icon value for it: id, the image's own path (an image that
    // is not square, which the theme cannot hold), or the fallback. Raises
    // HostError (operation, windowsPath) when an image cannot be written.
    static QString install(const QString& iconHostPath, int index, const QString& id,
                           HostOperation operation, const QString& windowsPath);

    // The host paths of the images installed as id.
    static QStringList files(const QString& id);

    // The theme's folder: $XDG_DATA_HOME/icons/hicolor.
    static QString themeFolder();
};
