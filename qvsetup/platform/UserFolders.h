// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// clang-format off
// The user's special folders as Windows paths in the prefix (<user> is the
// login name):
//   0  desktop              C:\users\<user>\Desktop
//   2  Start menu programs  C:\users\<user>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs
//   5  documents            C:\users\<user>\Documents
//  38  program files        C:\Program Files
// clang-format on
class UserFolders {
public:
    static constexpr int kDesktop = 0;
    static constexpr int kPrograms = 2;
    static constexpr int kPersonal = 5;
    static constexpr int kProgramFiles = 38;

    // The folder of the identifier, made when it is missing. Empty when the
    // prefix has no drive C: or the identifier is not one of the four.
    // Raises HostError ("GetFolderPath") naming the folder when it is a link
    // to nothing (a Desktop link whose target is gone), and when it cannot be
    // made.
    static std::optional<QString> path(int csidl);

    // The Windows path of the identifier's folder, looked up only (nothing
    // is made); empty for an identifier that is not one of the four.
    static QString windowsPath(int csidl);

    // For a path below the desktop or documents folder of a prefix that has
    // no drive C: any more (the player deleted it): the host path it led to
    // when the prefix linked that folder to the host's XDG folder, as a new
    // prefix does while that folder exists (WinePrefix); empty otherwise.
    static QString formerHostPath(const QString& path);
};
