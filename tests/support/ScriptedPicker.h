// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include "FolderPicker.h"

// A folder picker that answers from the test and remembers where it was
// opened, and over which window.
class ScriptedPicker : public FolderPicker {
public:
    QString pickFolder(const QString& startFolder, void* owner) override {
        starts << startFolder;
        this->owner = owner;
        return answer;
    }
    QString answer;
    QStringList starts;
    void* owner = nullptr;
};
