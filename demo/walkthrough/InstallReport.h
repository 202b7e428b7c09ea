// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTextStream>

// What an install from a medium left in the prefix, found the way the
// installer finds it: the setup description of the medium names the game
// folder and the shortcut, the special folders of the prefix locate the
// install record and the shortcuts, and the record's path the install folder.
class InstallReport {
public:
    // mediumFolder: the host folder that holds qvsetup.ini.
    explicit InstallReport(QString mediumFolder);

    // Writes the report: the install record, the install folder as a tree with
    // each entry's permissions and size, and the two shortcut files with their
    // contents, each with what the Linux desktop was given for it (menu or
    // desktop entry with its contents, icon images). False when no install
    // record was found.
    bool print(QTextStream& out) const;

    // The largest icon image exported for the game's shortcuts (the menu's
    // first, then the desktop's), or "" when none was exported.
    QString iconImage() const;

private:
    QString m_mediumFolder;
};
