// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

#include "QtPrinting.h"

// A fixture whose test runs in a temporary home and Wine prefix of its own:
// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and WINEPREFIX all point into one
// temporary folder, so that no test touches the user's files and tests can
// run in parallel. The tree copy has one copy worker, which copies in the
// walk's order, unless a test sets QVSETUP_COPY_WORKERS itself.
class TestPrefix : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        m_home = m_temp.path() + QStringLiteral("/home");
        QDir().mkpath(m_home + QStringLiteral("/.config"));
        setEnv("HOME", m_home);
        setEnv("XDG_CONFIG_HOME", m_home + QStringLiteral("/.config"));
        setEnv("XDG_DATA_HOME", m_home + QStringLiteral("/.local/share"));
        setEnv("WINEPREFIX", prefix());
        setEnv("QVSETUP_COPY_WORKERS", QStringLiteral("1"));
    }

    static void setEnv(const char* name, const QString& value) {
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    }

    QString temp() const { return m_temp.path(); }
    QString home() const { return m_home; }
    QString prefix() const { return m_temp.path() + QStringLiteral("/prefix"); }
    // The host path of a path on drive C:, given with '/'.
    QString driveC(const QString& relative = QString()) const {
        return prefix() + QStringLiteral("/drive_c") +
               (relative.isEmpty() ? QString() : QStringLiteral("/") + relative);
    }

    static void writeBytes(const QString& hostPath, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(hostPath).path());
        QFile file(hostPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            << hostPath.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray readBytes(const QString& hostPath) {
        QFile file(hostPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return QByteArray();
        }
        return file.readAll();
    }

    static mode_t modeOf(const QString& hostPath) {
        struct stat st;
        if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0) {
            return 0;
        }
        return st.st_mode & 07777;
    }

    static void setMode(const QString& hostPath, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(hostPath).constData(), mode), 0);
    }

    // The names in a host folder, sorted, hidden ones included.
    static QStringList entries(const QString& hostFolder) {
        return QDir(hostFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

private:
    QTemporaryDir m_temp;
    QString m_home;
};
