// SPDX-License-Identifier: MIT
// qvsetup: the installer. It reads qvsetup.ini beside itself, or in the
// folder that --medium names. Without options it opens its window; --silent
// and --text run the same wizard without one (qvsetup --help). With
// --uninstall it removes the installed game instead. The arguments are parsed
// before any Qt application exists, so --help, --version and wrong arguments
// load no platform plugin and need no display.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <utility>

#include "CommandLine.h"
#include "ConsoleWizard.h"
#include "HostConsole.h"
#include "HostProgram.h"
#include "SetupProgram.h"

namespace {

const QString kNoDisplay = QStringLiteral(
    "qvsetup: no display to open the setup window on (neither DISPLAY nor WAYLAND_DISPLAY is "
    "set)\n"
    "and no terminal on standard input for the wizard in text.\n"
    "Run it with --text for the wizard in a terminal, or --silent to install without "
    "questions\n"
    "(qvsetup --help lists the options).\n");
const QString kNeedsX = QStringLiteral(
    "qvsetup: this installer opens its window through X, and this Wayland desktop offers no\n"
    "X server (DISPLAY is not set): start the desktop's XWayland, or run it with --text for the\n"
    "wizard in a terminal, or --silent to install without questions.\n");
const QString kTextInstead = QStringLiteral(
    "qvsetup: no display (DISPLAY and WAYLAND_DISPLAY are not set): "
    "running the wizard in this terminal\n");

int runConsole(int argc, char** argv, const CommandLine& line, bool unattended) {
    QCoreApplication app(argc, argv);
    ConsoleWizard::Options options;
    options.unattended = unattended;
    options.dir = line.dir();
    options.desktop = line.desktop();
    options.menu = line.menu();
    options.log = line.log();
    options.installerFolder = line.medium();
    options.uninstall = line.uninstall();
    options.keptProgram = HostProgram::file();
    return ConsoleWizard(options).run();
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine line = CommandLine::parse(arguments);
    using Stream = HostConsole::Stream;
    switch (line.mode()) {
        case CommandLine::Mode::help:
            HostConsole::write(Stream::out, CommandLine::helpText());
            return CommandLine::kExitInstalled;
        case CommandLine::Mode::version:
            HostConsole::write(Stream::out, CommandLine::versionText());
            return CommandLine::kExitInstalled;
        case CommandLine::Mode::usageError:
            HostConsole::write(Stream::err, QStringLiteral("qvsetup: ") + line.error() +
                                                QLatin1Char('\n') + CommandLine::usageLine());
            return CommandLine::kExitCancelled;
        case CommandLine::Mode::silent:
            return runConsole(argc, argv, line, true);
        case CommandLine::Mode::text:
            return runConsole(argc, argv, line, false);
        case CommandLine::Mode::window:
            break;
    }
    if (HostConsole::waylandWithoutX(HostProgram::folder())) {
        HostConsole::write(Stream::err, kNeedsX);
        if (!HostConsole::inputIsTerminal()) {
            return CommandLine::kExitError;
        }
        return runConsole(argc, argv, line, false);
    }
    if (!HostConsole::hasDisplay()) {
        if (!HostConsole::inputIsTerminal()) {
            HostConsole::write(Stream::err, kNoDisplay);
            return CommandLine::kExitError;
        }
        HostConsole::write(Stream::err, kTextInstead);
        return runConsole(argc, argv, line, false);
    }
    QApplication app(argc, argv);
    SetupProgram::Options options;
    options.installerFolder = line.medium();
    options.uninstall = line.uninstall();
    options.keptProgram = HostProgram::file();
    return SetupProgram::run(app, std::move(options));
}
