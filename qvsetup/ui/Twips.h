// SPDX-License-Identifier: MIT
#pragma once

// The window is laid out in twips, 1/1440 inch, and drawn in pixels at 96
// dots per inch: 15 twips are one pixel. Every conversion of the window goes
// through these two functions, so that a position or width set in twips lands
// on the same pixel wherever it is set.
namespace twips {

inline constexpr int kPerPixel = 15;

// Nearest pixel; a half pixel rounds away from zero.
constexpr int toPixels(int twips) {
    return twips >= 0 ? (twips + kPerPixel / 2) / kPerPixel
                      : -((-twips + kPerPixel / 2) / kPerPixel);
}

constexpr int fromPixels(int pixels) { return pixels * kPerPixel; }

}  // namespace twips
