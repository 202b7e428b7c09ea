// SPDX-License-Identifier: MIT
// Faults of the path mapping itself: texts that would reach past what they
// name, and drives that change under a running installer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "HostPath.h"
#include "InstallRun.h"

namespace {

// Puts the host file system into a known shape and checks what HostPath::toHost makes of Windows
// paths on it. SetUp points HOME and WINEPREFIX into a temporary folder and creates the dosdevices
// folder, whose symlinks are the drives. The tests then either vary the path text against a fixed
// drive C:, or replace a drive's link between two calls and expect the second call to see the new
// state.
class HostMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        // The expected host paths are built on this root, so symlinks in the temporary folder's
        // own path are resolved before they are compared.
        m_root = QDir(m_temp.path()).canonicalPath();
        ::setenv("HOME", QFile::encodeName(m_root + "/home").constData(), 1);
        ::setenv("WINEPREFIX", QFile::encodeName(prefix()).constData(), 1);
        ASSERT_TRUE(QDir().mkpath(prefix() + "/dosdevices"));
        for (const char* folder : {"/prefix/drive_c/Game", "/one", "/two"}) {
            ASSERT_TRUE(QDir().mkpath(m_root + folder));
        }
        // The relative target is resolved from dosdevices, so c: names prefix/drive_c.
        link("../drive_c", "c:");
    }
    QString prefix() const { return m_root + "/prefix"; }
    void link(const QString& target, const QString& name) {
        // symlink fails on a name that exists, so an earlier link goes first; the failed unlink of
        // a missing one does not matter.
        const QByteArray path = QFile::encodeName(prefix() + "/dosdevices/" + name);
        ::unlink(path.constData());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
    }

    QTemporaryDir m_temp;
    QString m_root;
};

TEST_F(HostMappingTest, APathEndsAtItsFirstNulAndNeverClimbsAboveTheDrive) {
    struct Row {
        const char* name;
        QString path;
        QString host;
    };
    const QString driveC = m_root + "/prefix/drive_c";
    // The second row is cut to "C:\\..", which would be the prefix folder if followed literally,
    // but must stay at drive_c.
    const Row rows[] = {
        {"name then NUL", QStringLiteral("C:\\Game\\x") + QChar(0) + QStringLiteral("\\y"),
         driveC + "/Game/x"},
        {"dot dot NUL", QStringLiteral("C:\\..") + QChar(0) + QStringLiteral("x\\etc"), driveC},
        {"NUL first", QString(QChar(0)) + QStringLiteral("C:\\Game"), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> host = HostPath::toHost(row.path);
        EXPECT_EQ(host.value_or(QString()), row.host);
    }
}

TEST_F(HostMappingTest, ADriveLinkChangedWhileRunningIsFollowed) {
    link(m_root + "/one", "d:");
    EXPECT_EQ(HostPath::toHost(QStringLiteral("D:\\f")).value_or(QString()), m_root + "/one/f");
    link(m_root + "/two", "d:");
    EXPECT_EQ(HostPath::toHost(QStringLiteral("D:\\f")).value_or(QString()), m_root + "/two/f");
    ASSERT_EQ(::unlink(QFile::encodeName(prefix() + "/dosdevices/d:").constData()), 0);
    EXPECT_FALSE(HostPath::toHost(QStringLiteral("D:\\f")).has_value());
    // A target that goes away leaves no drive behind.
    link(m_root + "/two", "d:");
    EXPECT_TRUE(HostPath::toHost(QStringLiteral("D:\\f")).has_value());
    ASSERT_TRUE(QDir(m_root + "/two").removeRecursively());
    EXPECT_FALSE(HostPath::toHost(QStringLiteral("D:\\f")).has_value());
}

}  // namespace
