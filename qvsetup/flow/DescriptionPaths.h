// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "ProfileKeys.h"

// The file and folder values of the setup description, checked before the
// run builds a single path on them. The description comes with the medium,
// from anyone: a value that names a drive or the root, or climbs out with
// "..", would let it read or write anywhere on the host (Z: is the whole
// host file system).
class DescriptionPaths {
public:
    // Why a value that must be a plain name (information.folder and
    // information.shortcut) is not one, or "" when it is: a plain name holds
    // no "\", "/" or ":" and is not "." or "..".
    // It is also one that Windows takes (WindowsName).
    static QString plainNameProblem(const QString& value);
    // information.shortcut: a plain name with a name before its extension.
    static QString shortcutNameProblem(const QString& value);

    // Why a value that must be a name relative to the install folder
    // (information.exe, help, check, lmt and music) is not one, or "" when it
    // is: it names no drive or root (no ":", no leading "\" or "/"), and its
    // ".." never climbs above the folder it is joined to. Empty is allowed.
    static QString relativePathProblem(const QString& value);

    // The rule of one value of [information], by its key.
    struct Rule {
        const char* key;
        QString (*problemOf)(const QString& value);
        bool plainName;  // a plain name (folder, shortcut), else a relative path
    };
    // Every file and folder value, in the order start-up checks them.
    static constexpr Rule kRules[] = {
        {ProfileKeys::Information::kFolder, plainNameProblem, true},
        {ProfileKeys::Information::kShortcut, shortcutNameProblem, true},
        {ProfileKeys::Information::kExe, relativePathProblem, false},
        {ProfileKeys::Information::kHelp, relativePathProblem, false},
        {ProfileKeys::Information::kCheck, relativePathProblem, false},
        {ProfileKeys::Information::kLmt, relativePathProblem, false},
        {ProfileKeys::Information::kMusic, relativePathProblem, false},
    };
};
