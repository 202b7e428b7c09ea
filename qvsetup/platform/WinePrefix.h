// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QList>
#include <QString>

// The Wine prefix that holds the installer's drives: the folder named by
// WINEPREFIX when that is set; else ~/.wine when it exists; else
// $XDG_DATA_HOME/qvsetup (~/.local/share/qvsetup by default). A prefix folder
// that is missing or holds neither dosdevices nor drive_c is made on first
// use (unless making is turned off: setMaking): drive_c, dosdevices/c: -> ../drive_c, dosdevices/z:
// -> /, Program Files, and the user's folders, Desktop and Documents linked to the host's XDG
// desktop and documents folders when those exist.
class WinePrefix {
public:
    struct Drive {
        QChar letter;  // upper case
        QString root;  // canonical host path of the drive's root
    };

    // The prefix in use now (the environment is read at each call). Raises
    // HostError when a new prefix cannot be made.
    static WinePrefix current();

    // Whether current() makes a prefix that is not there (the default), or
    // leaves it as it is: a prefix that is gone then has no drive but Z: at
    // "/". Returns the setting before. The setting is the process's.
    static bool setMaking(bool making);

    const QString& root() const { return m_root; }

    // The canonical host folder of a drive letter (either case), or "" when
    // the drive does not exist: no entry, or an entry whose target is not an
    // existing folder.
    QString driveRoot(QChar letter) const;

    // Every existing drive, in letter order.
    QList<Drive> drives() const;

    // The host folder where the installs of this prefix keep what removing
    // the game installed from the game folder name needs (the installer,
    // its setup description, the install manifest, the installers' lock):
    // $XDG_DATA_HOME/qvsetup-uninstall/<name>-<16 hex digits of a hash of
    // the prefix's folder>, so that nothing of it lies among the player's
    // documents and it outlives the prefix. Nothing is made.
    QString keptFolder(const QString& name) const;

    // The folder of every prefix's kept folders:
    // $XDG_DATA_HOME/qvsetup-uninstall.
    static QString keptFolders();

    // The login name that names the user's folder under C:\users.
    static QString userName();

private:
    explicit WinePrefix(QString root) : m_root(std::move(root)) {}
    void ensureMade() const;

    QString m_root;
};
