// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <iterator>

#include "SetupWindow.h"

// The setup window's layout in twips, as the window is loaded. The window
// places its widgets by this table and the flow's tests start their fake
// window from it; the flow reads positions and widths back from the window
// (the progress bar's full scale is shpBorder's width, 4215 twips).
namespace WindowLayout {

// The window's inside, without caption and border.
inline constexpr int kClientWidth = 6120;
inline constexpr int kClientHeight = 4440;

// Where a control stands in its container: left, top, width, height.
struct Placement {
    Control control;
    int left;
    int top;
    int width;
    int height;
};

// clang-format off
inline constexpr Placement kPlacements[] = {
    // control              left   top   width  height
    {Control::picFinish,    1200,  2400, 4215,  1335},
    {Control::frmFinish,       0,     0, 4215,  1335},
    {Control::cmdHelp,       240,   840,  855,   375},
    {Control::cmdGame,      2760,   840, 1215,   375},
    {Control::chkDesktop,    240,   120, 3735,   300},
    {Control::chkProgram,    240,   480, 3735,   300},
    {Control::cmdPatch,     1320,   840, 1215,   375},
    {Control::picFolder,    1680,  2760, 4215,   495},
    {Control::cmdFolder,    3840,   240,  255,   255},
    {Control::txtFolder,       0,   240, 3855,   270},
    {Control::lblFolder,       0,     0, 3735,   255},
    {Control::picProgress,  2280,  3360, 4215,   495},
    {Control::lblProgress,     0,     0, 4215,   255},
    {Control::shpProgress,     0,   240,   15,   255},
    {Control::shpBorder,       0,   240, 4215,   255},
    {Control::txtMessage,   1680,   840, 4215,  1815},
    {Control::cmdCancel,    4800,  3960, 1095,   375},
    {Control::cmdNext,      3240,  3960, 1095,   375},
    {Control::imgLogo,         0,  1680, 1620,  2055},
    {Control::lblTitle,      600,   120, 3975,   495},
    {Control::shpTitle,        0,     0, 6615,   615},
};
// clang-format on

// The row of a control.
constexpr const Placement& placement(Control control) {
    return kPlacements[static_cast<std::size_t>(control)];
}

// Every control has its row, in the order of Control, so that placement()
// finds it by number.
constexpr bool rowsInControlOrder() {
    for (std::size_t i = 0; i < std::size(kPlacements); ++i) {
        if (static_cast<std::size_t>(kPlacements[i].control) != i) {
            return false;
        }
    }
    return std::size(kPlacements) == static_cast<std::size_t>(Control::shpTitle) + 1;
}
static_assert(rowsInControlOrder());

}  // namespace WindowLayout
