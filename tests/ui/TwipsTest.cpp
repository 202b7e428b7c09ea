// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Twips.h"

// Checks the conversion between twips and pixels at 15 twips to the pixel. Results go to the
// nearest pixel: 2107 / 15 = 140.47 gives 140, 8 / 15 = 0.53 gives 1, and -8 mirrors that with -1.
TEST(Twips, ConvertsToTheNearestPixel) {
    struct Row {
        const char* name;
        int twips;
        int pixels;
    };
    const Row rows[] = {
        {"zero", 0, 0},
        {"under half a pixel", 7, 0},
        {"half a pixel rounds up", 8, 1},
        {"one pixel", 15, 1},
        {"window width", 6120, 408},
        {"title band", 6615, 441},
        {"half of the bar frame", 2107, 140},
        {"negative rounds away from zero", -8, -1},
        {"negative under half", -7, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(twips::toPixels(row.twips), row.pixels);
    }
    EXPECT_EQ(twips::fromPixels(281), 4215);
}
