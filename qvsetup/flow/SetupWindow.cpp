// SPDX-License-Identifier: MIT
#include "SetupWindow.h"

// Gives each control its name from a string literal, so the pointer stays valid for the whole run
// and the caller must not free it.
const char* controlName(Control control) {
    // There is no default label, so that a compiler which warns of unhandled enumerators can
    // report a control added without a name.
    switch (control) {
        case Control::picFinish:
            return "picFinish";
        case Control::frmFinish:
            return "frmFinish";
        case Control::cmdHelp:
            return "cmdHelp";
        case Control::cmdGame:
            return "cmdGame";
        case Control::chkDesktop:
            return "chkDesktop";
        case Control::chkProgram:
            return "chkProgram";
        case Control::cmdPatch:
            return "cmdPatch";
        case Control::picFolder:
            return "picFolder";
        case Control::cmdFolder:
            return "cmdFolder";
        case Control::txtFolder:
            return "txtFolder";
        case Control::lblFolder:
            return "lblFolder";
        case Control::picProgress:
            return "picProgress";
        case Control::lblProgress:
            return "lblProgress";
        case Control::shpProgress:
            return "shpProgress";
        case Control::shpBorder:
            return "shpBorder";
        case Control::txtMessage:
            return "txtMessage";
        case Control::cmdCancel:
            return "cmdCancel";
        case Control::cmdNext:
            return "cmdNext";
        case Control::imgLogo:
            return "imgLogo";
        case Control::lblTitle:
            return "lblTitle";
        case Control::shpTitle:
            return "shpTitle";
    }
    // Reached only by a value outside the enumerators, such as 21 cast to Control, as they run
    // from 0 to 20. The caller then gets an empty string, not null; running off the end would be
    // undefined.
    return "";
}
