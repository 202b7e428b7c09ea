// SPDX-License-Identifier: MIT
#include "clsDlg.h"

#include "FolderPicker.h"
#include "WindowsPath.h"

QString clsDlg::BrowseFolder(const QString& strFolder, void* hwnd) const {
    FolderPicker* picker = FolderPicker::current();
    if (picker == nullptr) {
        return QString();  // no dialog can be shown: as if cancelled
    }
    const QString chosen = picker->pickFolder(strFolder, hwnd);
    return chosen.isEmpty() ? QString() : WindowsPath::withoutTrailingSeparator(chosen);
}
