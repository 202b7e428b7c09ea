// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The folder dialog, behind a seam: the program installs the Qt dialog
// (QtFolderPicker, in qvsetup-platform-widgets) at start; tests install a
// scripted picker. Paths on both sides are Windows paths.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;

    // Shows the dialog, modal to owner (the window's QWidget*, or null),
    // opened at startFolder (a Windows path; "" or a folder that does not
    // exist leaves the dialog at its default place). The chosen folder as a
    // Windows path without a trailing backslash (a drive's root keeps its
    // own), or "" when the user cancels.
    virtual QString pickFolder(const QString& startFolder, void* owner) = 0;

    // The picker in use, or null when none is installed. Not owned.
    static FolderPicker* current();
    static void setCurrent(FolderPicker* picker);

    // The host folder to open the dialog at, or "" when startFolder is not an
    // existing folder.
    static QString hostStartFolder(const QString& startFolder);

    // The Windows form of a chosen host folder, without a trailing backslash
    // except for a drive's root; "" when no drive holds it.
    static QString windowsFolder(const QString& hostFolder);
};
