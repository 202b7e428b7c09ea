// SPDX-License-Identifier: MIT
#include "ConsoleWizard.h"

#include <utility>

#include "CommandLine.h"
#include "ConsoleOutput.h"
#include "ConsolePrompt.h"
#include "ConsoleWindow.h"
#include "HostError.h"
#include "HostPath.h"
#include "HostProgram.h"
#include "HostShell.h"
#include "QvoggLibrary.h"
#include "StopSignals.h"
#include "clsSetup.h"
#include "mdlSetup.h"

// Runs the setup flow of mdlSetup from the console by pressing its buttons in code. run() prepares
// log, signals and module, and the module's window factory sets m_window, which the screen methods
// need. walk() then shows a screen and hands it to unattendedScreen or textScreen, over and over;
// its loop has no exit of its own. The end comes as ProgramEnded, thrown from inside a click or a
// close request, and run() turns it into the exit status.
ConsoleWizard::ConsoleWizard(Options options)
    : m_options(std::move(options)),
      m_output(std::make_unique<ConsoleOutput>()),
      m_prompt(std::make_unique<ConsolePrompt>(*m_output)) {}

// Defined here, where the classes behind the unique_ptr members are complete; the header only
// declares them.
ConsoleWizard::~ConsoleWizard() = default;

// A text that starts with "/" is taken for a host path, anything else goes back unchanged, the
// empty text too. For a path outside the drives endProgram throws, so the value below is there
// whenever it is read.
QString ConsoleWizard::windowsFolder(const QString& folder) const {
    if (!folder.startsWith(QLatin1Char('/'))) {
        return folder;  // a Windows path, or text that the install step refuses
    }
    const std::optional<QString> windows = HostPath::toWindows(folder);
    if (!windows) {
        m_output->line(tr("qvsetup: %1 はどのドライブにも含まれません").arg(folder), true);
        m_window->endProgram(CommandLine::kExitError);
    }
    return *windows;
}

int ConsoleWizard::run() {
    if (!m_options.log.isEmpty()) {
        // Opened before anything else prints, so the log has the run from its start. On failure
        // nothing of the flow exists yet, and the message goes to standard error alone.
        try {
            m_output->openLog(m_options.log);
        } catch (const HostError& error) {
            m_output->line(
                tr("qvsetup: 記録ファイル %1 を開けません: %2").arg(m_options.log, error.message()),
                true);
            return CommandLine::kExitError;
        }
    }
    StopSignals::install();
    // The terminal is the installer's: what the game or the opener print
    // goes to the log, or nowhere.
    HostShell::setProgramOutput(m_options.log);

    QString libraryFolder = m_options.libraryFolder;
    if (libraryFolder.isEmpty()) {
        libraryFolder = HostProgram::folder();
    }
    // The null pointer is what makes the window answer its boxes itself.
    ConsolePrompt* prompt = m_options.unattended ? nullptr : m_prompt.get();
    m_module = std::make_unique<mdlSetup>(
        [this, prompt](SetupEvents& events) {
            auto window = std::make_unique<ConsoleWindow>(*m_output, prompt);
            window->setEvents(&events);
            window->setRemoving(m_options.uninstall);
            // Taken before the move, which empties the local pointer. The window belongs to the
            // receiver of the returned pointer; m_window only refers to it.
            m_window = window.get();
            return std::unique_ptr<SetupWindow>(std::move(window));
        },
        std::make_unique<QvoggLibrary>(libraryFolder), m_options.installerFolder);
    if (!m_options.keptProgram.isEmpty()) {
        m_module->setKeptProgram(m_options.keptProgram);
    }

    try {
        // Both end the program: Uninstall never returns, walk only through
        // ProgramEnded.
        if (m_options.uninstall) {
            m_module->Uninstall();
        } else {
            m_module->Main();
            walk();
        }
    } catch (const ProgramEnded& ended) {
        // Prints nothing when endProgram has already ended the line.
        m_output->endLine();
        // A removal's status is passed on as it is; the test of Success below is for installs
        // only.
        if (m_options.uninstall) {
            return ended.status();
        }
        // Leaving the refusal screen finishes the run as Next does there; the
        // status still tells a script that nothing was installed.
        if (ended.status() == mdlSetup::kExitFinished && !m_module->setup().Success) {
            return CommandLine::kExitRefused;
        }
        return ended.status();
    }
    return CommandLine::kExitError;  // walk ends only through ProgramEnded
}

void ConsoleWizard::walk() {
    for (;;) {
        // Looked at before each screen, so that a signal which came during the last click closes
        // the window before another question is put.
        if (StopSignals::requested()) {
            m_window->closeRequest();
        }
        m_window->showScreen();
        if (m_options.unattended) {
            unattendedScreen();
        } else {
            textScreen();
        }
    }
}

void ConsoleWizard::unattendedScreen() {
    ConsoleWindow& w = *m_window;
    clsSetup& s = m_module->setup();
    // The command line overrides the boxes only where it says something; an empty option leaves
    // the tick as the flow set it. The lines are printed after that and before Next, so they show
    // the ticks that Next finds.
    if (w.isVisible(Control::picFinish)) {
        if (m_options.desktop) {
            w.setTicked(Control::chkDesktop, *m_options.desktop);
        }
        if (m_options.menu) {
            w.setTicked(Control::chkProgram, *m_options.menu);
        }
        for (const Control box : {Control::chkDesktop, Control::chkProgram}) {
            m_output->line((w.isTicked(box) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                           w.text(box));
        }
        m_module->cmdNext_Click();
        return;
    }
    // Kept for the comparison after the click: a Step that has not moved is the sign of a refused
    // folder.
    const int16_t before = s.Step;
    if (before == clsSetup::kStepInstall && !m_options.dir.isEmpty()) {
        const QString folder = windowsFolder(m_options.dir);
        // The box must hold the folder before Next is pressed, and the label is worked out anew so
        // that the free space printed belongs to the same folder.
        w.setText(Control::txtFolder, folder);
        w.setText(Control::lblFolder, s.FreeSpaceLabel(folder));
    }
    // The install step counts too, because a patch can get there without showing the folder
    // screen; its target is then still printed.
    if (w.isVisible(Control::picFolder) || before == clsSetup::kStepInstall) {
        m_output->line(w.text(Control::lblFolder));
        m_output->line(QStringLiteral("> ") + w.text(Control::txtFolder));
    }
    m_module->cmdNext_Click();
    // Going back to walk() would press Next on the same folder again without end, so the run stops
    // here with an error.
    if (s.Step == before) {
        // A check of the install step sent the user back to the folder,
        // which nobody is there to correct.
        printShortfall();
        m_output->line(tr("qvsetup: インストール先のフォルダ %1 "
                          "は受け付けられませんでした。何もインストールしていません")
                           .arg(s.FullPath),
                       true);
        w.endProgram(CommandLine::kExitError);
    }
}

void ConsoleWizard::textScreen() {
    ConsoleWindow& w = *m_window;
    if (w.isVisible(Control::picFinish)) {
        textFinishScreen();
        return;
    }
    // A patch that found its installation skips the folder screen; a folder
    // given on the command line still decides, as in the unattended run.
    if (!m_dirOffered && !m_options.dir.isEmpty() && !w.isVisible(Control::picFolder) &&
        m_module->setup().Step == clsSetup::kStepInstall) {
        w.setText(Control::txtFolder, windowsFolder(m_options.dir));
        // The option is used once. If the folder is refused and the folder screen comes up, the
        // wizard offers what the text box holds and not the option again.
        m_dirOffered = true;
    }
    if (w.isVisible(Control::picFolder)) {
        clsSetup& s = m_module->setup();
        QString offered = w.text(Control::txtFolder);
        if (!m_dirOffered && !m_options.dir.isEmpty()) {
            // Offered as it was typed, possibly a host path; only the label needs the Windows form
            // here. The text box gets its value after the answer.
            offered = m_options.dir;
            w.setText(Control::lblFolder, s.FreeSpaceLabel(windowsFolder(offered)));
        }
        m_dirOffered = true;
        m_output->line(w.text(Control::lblFolder));
        const std::optional<QString> folder =
            m_prompt->text(QStringLiteral("> [") + offered + QStringLiteral("] "), offered);
        // The input has ended or a signal came: the window is closed in place of an answer.
        if (!folder) {
            return w.closeRequest();
        }
        // Enter returns the offered text, so this one conversion serves both a typed folder and an
        // accepted host path. A host path that lies on no drive ends the program here.
        const QString chosen = windowsFolder(*folder);
        if (*folder != offered) {
            // The free space of the folder typed, as the window shows it for
            // a folder picked.
            w.setText(Control::lblFolder, s.FreeSpaceLabel(chosen));
            m_output->line(w.text(Control::lblFolder));
        }
        w.setText(Control::txtFolder, chosen);
    }
    const QString next = ConsoleWindow::plainCaption(w.text(Control::cmdNext));
    const QString cancel = ConsoleWindow::plainCaption(w.text(Control::cmdCancel));
    const std::optional<QChar> choice =
        m_prompt->choose(QStringLiteral("n = %1, c = %2 [n] ").arg(next, cancel),
                         QStringLiteral("nc"), QLatin1Char('n'));
    if (!choice) {
        return w.closeRequest();
    }
    if (*choice == QLatin1Char('n')) {
        const int16_t before = m_module->setup().Step;
        m_module->cmdNext_Click();
        // Unlike the unattended run, this one goes on: walk() comes round to the same screen,
        // whose title and message are not printed again if they are unchanged.
        if (m_module->setup().Step == before) {
            printShortfall();  // and the folder is asked for again
        }
    } else {
        m_module->cmdCancel_Click();
    }
}

void ConsoleWizard::printShortfall() {
    // No result, or one that fits, means that the folder was refused for another reason, and a
    // line about space would mislead.
    const std::optional<InstallNeed::Verdict>& space = m_module->spaceCheck();
    if (!space || space->fits) {
        return;
    }
    // What is needed rounded up, what is free rounded down: never a figure
    // that makes the folder look large enough.
    constexpr uint64_t kMegabyte = 1048576;
    // For example, 1048577 bytes needed give (1048577 + 1048575) / 1048576 = 2 MB, while 2097151
    // bytes free give 1 MB.
    m_output->line(
        tr("qvsetup: インストールには %1 MB が必要ですが、%2 のディスクの空きは %3 MB です")
            .arg((space->needed + kMegabyte - 1) / kMegabyte)
            .arg(m_module->setup().FullPath)
            .arg(space->free / kMegabyte),
        true);
}

void ConsoleWizard::textFinishScreen() {
    ConsoleWindow& w = *m_window;
    // The finish screen comes back after a button whose handler returns. The flag keeps the
    // questions about the boxes to the first visit, and the menu below is offered each time.
    if (!m_boxesAsked) {
        m_boxesAsked = true;
        const std::pair<Control, std::optional<bool>> boxes[] = {
            {Control::chkDesktop, m_options.desktop}, {Control::chkProgram, m_options.menu}};
        for (const auto& [box, wanted] : boxes) {
            // Asked even when the command line has decided: its value, or else the present tick,
            // only becomes what Enter gives.
            const std::optional<bool> ticked =
                m_prompt->yesNo(w.text(box), wanted.value_or(w.isTicked(box)));
            if (!ticked) {
                return w.closeRequest();
            }
            w.setTicked(box, *ticked);
        }
    }
    const auto caption = [&](Control control) {
        return ConsoleWindow::plainCaption(w.text(control));
    };
    const std::optional<QChar> choice =
        m_prompt->choose(QStringLiteral("n = %1, g = %2, h = %3, p = %4 [n] ")
                             .arg(caption(Control::cmdNext), caption(Control::cmdGame),
                                  caption(Control::cmdHelp), caption(Control::cmdPatch)),
                         QStringLiteral("nghp"), QLatin1Char('n'));
    if (!choice) {
        return w.closeRequest();
    }
    // A handler that returns leads back through walk() to this menu; only ProgramEnded leaves it.
    // Enter and "n" both take the default branch.
    switch (choice->unicode()) {
        case 'g':
            return m_module->cmdGame_Click();
        case 'h':
            return m_module->cmdHelp_Click();
        case 'p':
            return m_module->cmdPatch_Click();
        default:
            return m_module->cmdNext_Click();
    }
}
