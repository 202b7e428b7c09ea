// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The installer's icon, drawn by code: the window's own and the
// application's.
class WindowIcon {
public:
    // A disc (the distribution medium) with an arrow into an open box (the
    // game being installed), at 16, 24, 32, 48 and 64 pixels.
    static QIcon icon();
};
