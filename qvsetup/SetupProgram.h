// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "QtFolderPicker.h"

class QApplication;
class frmSetup;
class mdlSetup;

// The whole installer as one object: the Qt folder picker, the conversion
// library, the module with its services and the window. The program's main
// makes one and runs it; automated runs (tests, the demo walk-through) make
// one with their own options and drive the window themselves.
class SetupProgram {
public:
    struct Options {
        // The folder that holds qvsetup.ini, a Windows or a host path (as
        // mdlSetup takes it); "" takes the folder of the running program.
        QString installerFolder;
        // Host folder searched first for libqvogg.so; "" takes the folder of
        // the running program.
        QString libraryFolder;
        // Runs when the window has been made, before Main fills it: the place
        // to install a modal seam.
        std::function<void(frmSetup&)> onWindowLoaded;
        // Removes the installed game (mdlSetup::Uninstall) instead of
        // running the wizard: its question and summary in message boxes of
        // the window, which is never shown.
        bool uninstall = false;
        // Host path of the program that the install keeps for removing the
        // game (mdlSetup::setKeptProgram); "" keeps the installer folder's.
        QString keptProgram;
    };

    explicit SetupProgram(Options options);
    ~SetupProgram();

    SetupProgram(const SetupProgram&) = delete;
    SetupProgram& operator=(const SetupProgram&) = delete;

    // Installs the folder picker and runs Main: the window is shown on the
    // welcome or refusal screen. Empty, or the exit status when Main already
    // ended the program through a seam that returns (a test's). With
    // uninstall, runs Uninstall, which always ends the program.
    std::optional<int> start();

    // Valid after start.
    frmSetup& window() const { return *m_window; }
    mdlSetup& module() const { return *m_module; }

    // The installer as the program runs it: prepares the application
    // (Japanese fonts and translation), starts, then runs the event loop.
    // The exit status.
    static int run(QApplication& app, Options options);

private:
    Options m_options;
    QtFolderPicker m_picker;
    std::unique_ptr<mdlSetup> m_module;
    frmSetup* m_window = nullptr;
};
