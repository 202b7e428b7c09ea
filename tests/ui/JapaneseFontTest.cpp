// SPDX-License-Identifier: MIT
// The window's Japanese fonts. Run twice: in ui_tests with this machine's own
// fonts, which include a Japanese one, and in ui-carried-font-tests with a
// fontconfig setup of the test's own that shows only Latin fonts, as on a
// player's system without a Japanese font.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>
#include <filesystem>

#include "CarriedFonts.h"
#include "JapaneseFont.h"
#include "QtPrinting.h"
#include "TempFolder.h"
#include "frmSetup.h"

namespace fs = std::filesystem;

namespace {

// A medium's folder whose lib/fonts holds the Japanese Gothic fonts that
// scripts/ship.sh carries.
class CarriedFontFixture : public testing::Test {
protected:
    void SetUp() override {
        const fs::path fonts = fs::path(m_medium.path()) / "lib" / "fonts";
        fs::create_directories(fonts);
        for (const char* name : {"ipag.ttf", "ipagp.ttf"}) {
            fs::create_symlink(fs::path(QV_IPA_FONT_DIR) / name, fonts / name);
        }
        carried = CarriedFonts::files(QString::fromStdString(m_medium.path()));
        ASSERT_EQ(carried.size(), 2);
    }

    // The family that draws the control's text, and whether its font has a
    // glyph for every character of the text.
    static QString familyOf(const frmSetup& window, Control control) {
        return QFontInfo(window.widget(control)->font()).family();
    }
    static bool drawsAll(const frmSetup& window, Control control, const QString& text) {
        const QFontMetrics metrics(window.widget(control)->font());
        for (const char32_t c : text.toUcs4()) {
            if (!metrics.inFontUcs4(c)) return false;
        }
        return true;
    }

    QStringList carried;

private:
    qvtest::TempFolder m_medium{"japanese-font"};
};

}  // namespace

TEST_F(CarriedFontFixture, WindowUsesTheCarriedFontsOnlyWhereTheSystemHasNoJapaneseFont) {
#ifdef QV_FONTS_HIDDEN
    ASSERT_FALSE(JapaneseFont::systemHasOne())
        << "the test's fontconfig setup shows a Japanese font";
#else
    ASSERT_TRUE(JapaneseFont::systemHasOne()) << "this machine has no Japanese font";
#endif
    const bool systemHasOne = JapaneseFont::systemHasOne();
    const QStringList added = JapaneseFont::useCarriedWhenMissing(carried);
    if (systemHasOne) {
        // This machine's own fonts, exactly as without a medium.
        EXPECT_TRUE(added.isEmpty()) << added.join(", ").toStdString();
    } else {
        EXPECT_EQ(added, (QStringList{"IPAGothic", "IPAPGothic"}));
    }
    const frmSetup window;
    const QString welcome = QStringLiteral("セットアップを開始します。瑠璃玉の迷宮");
    EXPECT_EQ(familyOf(window, Control::txtMessage), "IPAGothic");
    EXPECT_EQ(familyOf(window, Control::lblTitle), "IPAPGothic");
    EXPECT_TRUE(drawsAll(window, Control::txtMessage, welcome));
    EXPECT_TRUE(drawsAll(window, Control::lblTitle, welcome));
}
