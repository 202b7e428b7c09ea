// SPDX-License-Identifier: MIT
#include "HostFolder.h"
#include "HostPath.h"
#include "TestPrefix.h"

namespace {

class HostFolderTest : public TestPrefix {};

// A folder's index finds every name as HostPath maps it, and learns the
// names made through it.
TEST_F(HostFolderTest, FindsNamesAsThePathMappingDoes) {
    const QStringList entries = {"Data.txt", "data.TXT", "Ärger.dat", "\u212Aelvin.ini",
                                 "sub",      "ß.txt",    "Zeta"};
    for (const QString& entry : entries) {
        writeBytes(driveC("Game/") + entry, "x");
    }
    HostFolder folder(QStringLiteral("C:\\Game"), HostOperation::GetFolder);
    EXPECT_EQ(folder.windowsPath(), QStringLiteral("C:\\Game\\"));
    EXPECT_EQ(folder.hostPath(), driveC("Game"));
    const QStringList names = {"Data.txt", "DATA.TXT", "data.txt", "ärger.DAT",  "kelvin.INI",
                               "SUB",      "ss.txt",   "zeta",     "missing.bin"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<QString> mapped = HostPath::toHost("C:\\Game\\" + name);
        ASSERT_TRUE(mapped.has_value());
        const HostFolder::Entry entry = folder.find(name);
        EXPECT_EQ(folder.hostPathOf(entry.hostName), *mapped);
        EXPECT_EQ(entry.exists, QFileInfo::exists(*mapped));
    }

    EXPECT_FALSE(folder.find("NEW.txt").exists);
    folder.noteMade("New.txt");
    EXPECT_EQ(folder.find("NEW.txt").hostName, "New.txt");
    EXPECT_TRUE(folder.find("new.TXT").exists);
    // Names made that differ only in case: as on the host, the first in byte
    // order stands for every other spelling, and each is found as written.
    for (const QString& made : {QStringLiteral("zz.txt"), QStringLiteral("ZZ.txt")}) {
        writeBytes(driveC("Game/") + made, "x");
        folder.noteMade(made);
    }
    for (const char* name : {"Zz.TXT", "zz.txt", "ZZ.txt", "zZ.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folder.hostPathOf(folder.find(name).hostName),
                  *HostPath::toHost(QStringLiteral("C:\\Game\\") + name));
    }

    // A folder made empty a moment ago is not read: what it holds is what
    // was made through it.
    const HostFolder fresh = folder.child("Fresh", "Fresh", true);
    EXPECT_EQ(fresh.windowsPath(), QStringLiteral("C:\\Game\\Fresh\\"));
    EXPECT_EQ(fresh.hostPath(), driveC("Game/Fresh"));
}

}  // namespace
