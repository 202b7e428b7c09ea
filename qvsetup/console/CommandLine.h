// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

#include "InstallerLanguage.h"

// The installer's command line. Without options it opens its window; the
// options choose the console front ends and set what their user would
// choose on the screens. One table lists every option, for the parser and
// for the help text alike.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Mode {
        window,      // no mode option: the window (or, without a display, see main)
        silent,      // --silent: every screen's Next, no questions
        text,        // --text: the wizard in the terminal
        help,        // --help
        version,     // --version
        usageError,  // wrong arguments: error() says what
    };

    // Exit statuses of the program, the same for every front end.
    static constexpr int kExitInstalled = 0;
    static constexpr int kExitError = 1;
    static constexpr int kExitCancelled = 2;  // also: wrong arguments
    static constexpr int kExitRefused = 3;

    // Parses the arguments, the program's name first as in argv.
    static CommandLine parse(const QStringList& arguments);

    Mode mode() const { return m_mode; }
    // The install folder as given to --dir (a Windows path or an absolute
    // host path); empty when not given.
    const QString& dir() const { return m_dir; }
    // Whether the desktop and the Start menu shortcut are wanted; empty
    // leaves the box as the screen shows it.
    std::optional<bool> desktop() const { return m_desktop; }
    std::optional<bool> menu() const { return m_menu; }
    // Host path of the file that every printed line is appended to; empty
    // when none.
    const QString& log() const { return m_log; }
    // The medium's folder as given to --medium (a host path, absolute or
    // relative); empty for the folder of the running program.
    const QString& medium() const { return m_medium; }
    // --uninstall: remove the installed game instead of installing it, in
    // the window, or on the console with --silent or --text.
    bool uninstall() const { return m_uninstall; }
    // The language that --language chose; empty when not given.
    std::optional<InstallerLanguage::Language> language() const { return m_language; }
    // What is wrong with the arguments, for Mode::usageError, in the
    // installer's language as installed when it is called.
    QString error() const;

    // The whole --help text, and the usage shown with an error, in the
    // installer's language as installed when they are called.
    static QString helpText();
    static QString usageLine();
    static QString versionText();

private:
    Mode m_mode = Mode::window;
    QString m_dir;
    std::optional<bool> m_desktop;
    std::optional<bool> m_menu;
    QString m_log;
    QString m_medium;
    const char* m_errorSource = nullptr;  // a text of the catalogue; null: the argument as is
    QStringList m_errorArguments;
    std::optional<InstallerLanguage::Language> m_language;
    bool m_uninstall = false;
};
