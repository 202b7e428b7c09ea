// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>

#include "SetupWindow.h"

// The window's fixed texts, which the setup description does not give and
// the flow never sets: the captions a control shows from the start and the
// tooltips of the finish panel's buttons, in the installer's language. The
// window and the console front ends both take them from here.
class WindowTexts {
    Q_DECLARE_TR_FUNCTIONS(WindowTexts)

public:
    // The caption the control starts with; empty for a control without a
    // fixed one (the flow sets it, or it has none).
    static QString caption(Control control);
    // The control's tooltip; empty for a control without one.
    static QString toolTip(Control control);
};
