// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>

#include "TestPrefix.h"

// A test in its own prefix with its own distribution medium: the setup
// description, written in code page 932 through the installer's profile
// code, in the folder medium of the temporary folder, and the install record
// that the setup description's game folder names.
class MediumFixture : public TestPrefix {
protected:
    // The prefix, and an empty medium folder.
    void SetUp() override;

    // The medium's host folder, and the same as a Windows path.
    QString mediumHost() const { return temp() + QStringLiteral("/medium"); }
    QString mediumWindows() const;
    // The Windows path of a host path, and the host path of a Windows path;
    // either fails the test when there is none.
    static QString windowsOf(const QString& hostPath);
    static QString hostOf(const QString& windowsPath);

    // Every key of the setup description, as section.key, before it is
    // written: the fixture fills them, tests change entries, then call
    // writeSetup, which writes qvsetup.ini afresh.
    QMap<QString, QString> setupKeys;
    void writeSetup();

    // The install record of the setup description's game folder.
    QString recordHost() const;
    // The host folder of what the removal of that game needs: the kept
    // installer, its setup description, the manifest, the lock.
    QString keptHost() const;
    QString readRecord(const char* key) const;
    void writeRecord(const char* key, const QString& value) const;

    // Default special folders of the prefix, as host paths, with relative
    // (given with '/') below them.
    QString programFilesHost(const QString& relative = QString()) const;
    QString desktopHost(const QString& relative = QString()) const;
    QString programsHost(const QString& relative = QString()) const;
};
