// SPDX-License-Identifier: MIT
#pragma once

#include "FolderPicker.h"

// The folder picker as Qt's folder dialog, titled "フォルダを選択してください".
// The program makes one and installs it with FolderPicker::setCurrent.
class QtFolderPicker : public FolderPicker {
public:
    QString pickFolder(const QString& startFolder, void* owner) override;
};
