// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>
#include <optional>

class ConsoleOutput;
class ConsolePrompt;
class ConsoleWindow;
class mdlSetup;

// The installer's wizard without a window: the same flow (mdlSetup) as the
// window's, driven through a ConsoleWindow. Unattended, it takes every
// screen's Next; as the text wizard, it asks on every screen what the window
// would let the user do.
class ConsoleWizard {
    Q_DECLARE_TR_FUNCTIONS(ConsoleWizard)

public:
    struct Options {
        bool unattended = true;
        // The install folder: a Windows path, or an absolute host path that
        // maps through the prefix's drives; empty keeps the offered one.
        QString dir;
        // Shortcut boxes on the finish screen; empty keeps the screen's.
        std::optional<bool> desktop;
        std::optional<bool> menu;
        // Host path of the log file; empty for none.
        QString log;
        // As in SetupProgram: "" takes the running program's folder.
        QString installerFolder;
        QString libraryFolder;
        // Removes the installed game instead (mdlSetup::Uninstall); the
        // unattended run answers its question Yes.
        bool uninstall = false;
        // As in SetupProgram: the program the install keeps; "" keeps the
        // installer folder's.
        QString keptProgram;
    };

    explicit ConsoleWizard(Options options);
    ~ConsoleWizard();

    ConsoleWizard(const ConsoleWizard&) = delete;
    ConsoleWizard& operator=(const ConsoleWizard&) = delete;

    // Runs the install to its end; the program's exit status: 0 installed,
    // 1 an error or a refused folder, 2 cancelled, 3 refused by the version
    // rules. A removal: 0 removed, 1 an error or no manifest, 2 declined.
    int run();

private:
    void walk();
    void unattendedScreen();
    void textScreen();
    void textFinishScreen();
    // After a refused folder: what the install needs and the disk has free,
    // when too little space was the reason.
    void printShortfall();
    // The folder text as the flow takes it: a host path becomes the Windows
    // path of the prefix's drive that holds it.
    QString windowsFolder(const QString& folder) const;

    Options m_options;
    std::unique_ptr<ConsoleOutput> m_output;
    std::unique_ptr<ConsolePrompt> m_prompt;
    std::unique_ptr<mdlSetup> m_module;
    ConsoleWindow* m_window = nullptr;
    bool m_dirOffered = false;
    bool m_boxesAsked = false;
};
