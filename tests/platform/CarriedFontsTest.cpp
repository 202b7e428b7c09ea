// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CarriedFonts.h"
#include "QtPrinting.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

// Builds a throwaway program folder and compares what CarriedFonts::files returns with an exact
// list of full paths, so both the selection and the order count. A folder without lib/fonts and an
// empty folder name must each give an empty list.
TEST(CarriedFontsTest, ListsTheFontFilesBelowTheProgramsFolderInNameOrder) {
    const qvtest::TempFolder medium("carried-fonts");
    const QString folder = QString::fromStdString(medium.path());
    EXPECT_TRUE(CarriedFonts::files(folder).isEmpty()) << "no lib/fonts folder";
    EXPECT_TRUE(CarriedFonts::files(QString()).isEmpty())
        << "a program folder the host cannot tell";

    const fs::path fonts = fs::path(medium.path()) / "lib" / "fonts";
    // A folder with a font's suffix must not be listed; making it also creates lib/fonts.
    fs::create_directories(fonts / "sub.ttf");
    // Written out of name order, with one name that is no font.
    for (const char* name : {"ipagp.ttf", "ipag.ttf", "extra.otf", "set.ttc", "README.txt"}) {
        std::ofstream(fonts / name) << "font";
    }
    EXPECT_EQ(CarriedFonts::files(folder),
              (QStringList{folder + "/lib/fonts/extra.otf", folder + "/lib/fonts/ipag.ttf",
                           folder + "/lib/fonts/ipagp.ttf", folder + "/lib/fonts/set.ttc"}));
}
