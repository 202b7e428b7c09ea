// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The folder picker.
class clsDlg {
public:
    // Shows the folder dialog, modal to the window hwnd (may be null), opened
    // at strFolder (may be ""). The chosen folder as a Windows path without a
    // trailing backslash (a drive's root keeps its own), or "" on cancel.
    // hwnd is the window's QWidget*. The dialog is the FolderPicker that the
    // program installed; without one the result is "".
    QString BrowseFolder(const QString& strFolder, void* hwnd) const;
};
