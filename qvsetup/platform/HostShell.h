// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Opening documents and addresses, and starting programs, on the host:
// always a program and its arguments as separate strings, never a command
// text handed to a shell, and never waiting for the program. A program
// starts in its own folder, the opener in the folder of the document it
// opens (in the home folder for an address).
class HostShell {
public:
    // Splits a command text into words: spaces and tabs outside double
    // quotes separate words, and each double quote switches quoting on or
    // off and is dropped. Backslashes are plain characters (they separate
    // the names of Windows paths).
    static QStringList splitCommandLine(const QString& text);

    // True for an address: a scheme of two or more characters (a letter,
    // then letters, digits, '+', '-' or '.') followed by ':', as in
    // "https://..." or "mailto:..."; "C:\..." is a path.
    static bool isAddress(const QString& text);

    // True for a Windows program: a name ending in .exe, .com or .bat, in
    // any case.
    static bool isWindowsProgram(const QString& path);

    // What a command text names, started without waiting. The first word is
    // an address, which the desktop's opener (xdg-open) gets as its one
    // argument; or a Windows path: a Windows program is started through wine
    // with the other words as its arguments, anything else is opened with
    // xdg-open and its host path alone (the opener takes one document, so
    // further words are not passed on). Raises HostError ("Run") when the text is
    // empty, the path does not exist or nothing can be started.
    static void run(const QString& commandText);

    // Starts the program at a Windows path, with no arguments, without
    // waiting: a Windows program through wine, a host program directly.
    // Raises HostError ("StartProgram") when it cannot be started.
    static void startProgram(const QString& windowsPath);

    // The program and arguments that start a host file: for a Windows
    // program "wine" and the path (a .bat through "start /unix"), else the
    // path itself. Wine is started with WINEPREFIX set to the prefix.
    static QStringList programCommand(const QString& hostPath);

    // Where the standard output and error of everything started from now on
    // go: unset (the default), where the installer's go; "", nowhere (the
    // null device); else appended to the host file at hostPath.
    static void setProgramOutput(const std::optional<QString>& hostPath);
};
