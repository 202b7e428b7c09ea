// SPDX-License-Identifier: MIT
// qvsetup: the installer. It reads qvsetup.ini beside itself, or in the
// folder that --medium names. Without options it opens its window; --silent
// and --text run the same wizard without one (qvsetup --help). With
// --uninstall it removes the installed game instead. The arguments are parsed
// before any Qt application exists and --help, --version and wrong arguments
// are answered through a QCoreApplication, so they load no platform plugin
// and need no display. The language is chosen before any text is written.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <utility>

#include "CommandLine.h"
#include "ConsoleWizard.h"
#include "HostConsole.h"
#include "HostProgram.h"
#include "InstallerLanguage.h"
#include "SetupProgram.h"

namespace {

// A medium whose Qt opens its window through X only, on a Wayland desktop
// without XWayland.
const char* const kNeedsX = QT_TRANSLATE_NOOP(
    "main",
    "qvsetup: このインストーラーはウィンドウを X で開きますが、この Wayland のデスクトップには\n"
    "X サーバーがありません (DISPLAY が設定されていません)。デスクトップの XWayland を使うか、\n"
    "端末でウィザードを進めるには --text を、質問せずにインストールするには --silent を\n"
    "付けて実行してください。\n");

// Writes one of the command line's own texts, in the chosen language.
int writeText(int argc, char** argv, HostConsole::Stream stream,
              const std::function<QString()>& text, int status) {
    QCoreApplication app(argc, argv);
    InstallerLanguage::install(app);
    HostConsole::write(stream, text());
    return status;
}

int runConsole(int argc, char** argv, const CommandLine& line, bool unattended,
               const char* notice = nullptr) {
    QCoreApplication app(argc, argv);
    InstallerLanguage::install(app);
    if (notice != nullptr) {
        HostConsole::write(HostConsole::Stream::err, QCoreApplication::translate("main", notice));
    }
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
    // The console front ends (and the command line's own texts) also speak
    // English where the terminal cannot show Japanese.
    const bool window = line.mode() == CommandLine::Mode::window && HostConsole::hasDisplay();
    InstallerLanguage::choose(
        line.language().value_or(InstallerLanguage::fromEnvironment(!window)));
    switch (line.mode()) {
        case CommandLine::Mode::help:
            return writeText(argc, argv, Stream::out, &CommandLine::helpText,
                             CommandLine::kExitInstalled);
        case CommandLine::Mode::version:
            return writeText(argc, argv, Stream::out, &CommandLine::versionText,
                             CommandLine::kExitInstalled);
        case CommandLine::Mode::usageError:
            return writeText(
                argc, argv, Stream::err,
                [&] {
                    return QStringLiteral("qvsetup: ") + line.error() + QLatin1Char('\n') +
                           CommandLine::usageLine();
                },
                CommandLine::kExitCancelled);
        case CommandLine::Mode::silent:
            return runConsole(argc, argv, line, true);
        case CommandLine::Mode::text:
            return runConsole(argc, argv, line, false);
        case CommandLine::Mode::window:
            break;
    }
    if (HostConsole::waylandWithoutX(HostProgram::folder())) {
        if (!HostConsole::inputIsTerminal()) {
            return writeText(
                argc, argv, Stream::err,
                [] { return QCoreApplication::translate("main", kNeedsX); },
                CommandLine::kExitError);
        }
        return runConsole(argc, argv, line, false, kNeedsX);
    }
    if (!window) {
        if (!HostConsole::inputIsTerminal()) {
            return writeText(
                argc, argv, Stream::err,
                [] {
                    return QCoreApplication::translate(
                        "main",
                        "qvsetup: セットアップのウィンドウを開くディスプレイがなく (DISPLAY も "
                        "WAYLAND_DISPLAY も\n"
                        "設定されていません)"
                        "、ウィザードを端末で進める標準入力の端末もありません。\n"
                        "端末でウィザードを進めるには --text を、質問せずにインストールするには "
                        "--silent を\n"
                        "付けて実行してください (qvsetup --help がオプションを示します)。\n");
                },
                CommandLine::kExitError);
        }
        return runConsole(argc, argv, line, false,
                          QT_TRANSLATE_NOOP("main",
                                            "qvsetup: ディスプレイがありません (DISPLAY も "
                                            "WAYLAND_DISPLAY も設定されていません): "
                                            "ウィザードをこの端末で進めます\n"));
    }
    QApplication app(argc, argv);
    SetupProgram::Options options;
    options.installerFolder = line.medium();
    options.uninstall = line.uninstall();
    options.keptProgram = HostProgram::file();
    return SetupProgram::run(app, std::move(options));
}
