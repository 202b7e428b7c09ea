// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "HostPath.h"
#include "clsIni.h"

// The demo's setup description, read through the installer's own profile
// access: every key the installer reads has a value, and the Japanese texts
// survive code page 932.
TEST(DemoMedium, SetupDescriptionHoldsEveryKeyTheInstallerReads) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));

    clsIni ini;
    const auto file = HostPath::toWindows(QStringLiteral(QV_DEMO_MEDIUM "/qvsetup.ini"));
    ASSERT_TRUE(file.has_value());
    ini.setFile(*file);

    const struct {
        const char* section;
        std::vector<const char*> keys;
    } kKeys[] = {
        {"information",
         {"title", "version", "limitver", "mode", "folder", "exe", "help", "check", "lmt",
          "shortcut", "url", "music"}},
        {"else",
         {"folder", "cancel", "ckdesktop", "ckprogram", "cpcount", "cpcopy", "dcload", "dcsave1",
          "dcsampl", "dcsave2"}},
        {"title", {"start", "folder", "copy", "decode", "finish"}},
        {"command", {"next", "finish", "cancel", "help", "patch"}},
        {"text", {"start", "patch", "folder", "copy", "decode", "finish"}},
        {"error", {"verold", "versame", "verlimit", "folder", "patch"}},
    };
    for (const auto& section : kKeys) {
        for (const char* key : section.keys) {
            SCOPED_TRACE(std::string(section.section) + "." + key);
            const QString value = ini.Gets(section.section, key);
            EXPECT_FALSE(value.isEmpty());
            EXPECT_FALSE(value.contains(QChar::ReplacementCharacter)) << value.toStdString();
        }
    }
    EXPECT_EQ(ini.Gets("information", "mode"), QString("new"));
    EXPECT_EQ(ini.Gets("information", "title"), QString("瑠璃玉の迷宮"));
    // 表 is 0x95 0x5C in code page 932: its second byte must not start an escape.
    EXPECT_TRUE(ini.GetText("finish").contains(QString("説明書は［説明書］で表示できます。")));
    EXPECT_TRUE(ini.GetText("finish").contains("\r\n"));
    bool numeric = false;
    ini.Gets("information", "version").toDouble(&numeric);
    EXPECT_TRUE(numeric);
    EXPECT_TRUE(QFileInfo(QV_DEMO_MEDIUM "/" + ini.Gets("information", "help")).isFile());
    EXPECT_TRUE(QFileInfo(QV_DEMO_MEDIUM "/" + ini.Gets("information", "folder")).isDir());
    qunsetenv("WINEPREFIX");
}
