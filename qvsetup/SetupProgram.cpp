// SPDX-License-Identifier: MIT
#include "SetupProgram.h"

#include <QApplication>
#include <utility>

#include "CarriedFonts.h"
#include "FolderPicker.h"
#include "HostProgram.h"
#include "QvoggLibrary.h"
#include "frmSetup.h"
#include "mdlSetup.h"

// Wires the folder picker, the conversion library, the window and the module together, then runs
// the install or the removal. start has to come before window() and module() are used, as it makes
// the module, and the callback it passes in makes the window. A ProgramEnded exception becomes
// start's result, and run then returns it without entering the event loop.
SetupProgram::SetupProgram(Options options) : m_options(std::move(options)) {}

SetupProgram::~SetupProgram() {
    // Another picker may have been installed since; only this object's own is withdrawn, before
    // m_picker is destroyed.
    if (FolderPicker::current() == &m_picker) {
        FolderPicker::setCurrent(nullptr);
    }
}

std::optional<int> SetupProgram::start() {
    FolderPicker::setCurrent(&m_picker);
    QString libraryFolder = m_options.libraryFolder;
    if (libraryFolder.isEmpty()) {
        libraryFolder = HostProgram::folder();
    }
    m_module = std::make_unique<mdlSetup>(
        [this](SetupEvents& events) {
            auto window = std::make_unique<frmSetup>();
            window->setEvents(&events);
            // Taken before the move below empties window; this pointer does not own it.
            m_window = window.get();
            if (m_options.onWindowLoaded) {
                m_options.onWindowLoaded(*window);
            }
            return std::unique_ptr<SetupWindow>(std::move(window));
        },
        std::make_unique<QvoggLibrary>(libraryFolder), m_options.installerFolder);
    if (!m_options.keptProgram.isEmpty()) {
        m_module->setKeptProgram(m_options.keptProgram);
    }
    try {
        if (m_options.uninstall) {
            m_module->Uninstall();
        } else {
            m_module->Main();
        }
    } catch (const ProgramEnded& ended) {
        return ended.status();
    }
    return std::nullopt;
}

int SetupProgram::run(QApplication& app, Options options) {
    frmSetup::prepareApplication(app, CarriedFonts::files(HostProgram::folder()));
    SetupProgram program(std::move(options));
    if (const std::optional<int> ended = program.start()) {
        return *ended;
    }
    return app.exec();
}
