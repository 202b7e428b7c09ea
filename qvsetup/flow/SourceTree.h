// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "HostTree.h"
#include "WindowsPath.h"

// The game tree of a medium as the install step copies it: listed and
// checked whole before anything is copied, so that the count and the copy
// walk the same entries and a tree that cannot be installed stops the
// install before its first file.
struct SourceTree {
    // The listed folder, ending in a backslash; every entry's path begins
    // with it. "" when there was no such folder.
    QString folder;
    // Its folders and files in the order the copy makes them: each folder's
    // files, then each subfolder, the folder before what it holds.
    std::vector<HostTree::Entry> entries;
    // How many of the entries are files.
    int32_t files = 0;

    // A folder's path (ending in a separator) and a path below it, joined
    // in one string: an entry's path below the listed folder placed in the
    // install folder, made for every file without the parts as strings.
    static QString joined(const QString& folder, QStringView below) {
        return WindowsPath::joined(folder, below);
    }
};
