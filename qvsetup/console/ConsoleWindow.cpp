// SPDX-License-Identifier: MIT
#include "ConsoleWindow.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

#include "ConsoleOutput.h"
#include "ConsolePrompt.h"
#include "StopSignals.h"
#include "WindowLayout.h"
#include "WindowTexts.h"

// Holds the state of the setup controls in memory and prints what changes in it. A new progress
// label is only marked as pending; it is printed when the flow calls processEvents, when another
// label replaces it, or when a new title or the hiding of picProgress closes the stage. Positions
// and widths start from the layout table, because the percentage is worked out from the widths of
// the bar and its border. Boxes and questions go to the prompt if there is one, and are otherwise
// answered here.
ConsoleWindow::ConsoleWindow(ConsoleOutput& output, ConsolePrompt* prompt)
    : m_output(output), m_prompt(prompt) {
    for (const WindowLayout::Placement& placement : WindowLayout::kPlacements) {
        ControlState& control = state(placement.control);
        control.left = placement.left;
        control.top = placement.top;
        control.width = placement.width;
    }
    state(Control::cmdGame).text = WindowTexts::caption(Control::cmdGame);
}

QString ConsoleWindow::plainCaption(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" at the very end has nothing to mark and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;  // "&&" is a plain "&"; "&N" shows N
        }
        plain += caption[i];
    }
    return plain;
}

void ConsoleWindow::setText(Control control, const QString& text) {
    // The old text is needed for this comparison, so the new one is stored last. Setting the same
    // title again does not end the stage.
    if (control == Control::lblTitle && text != state(control).text) {
        closeStage();
    }
    if (control == Control::lblProgress && text != state(control).text) {
        // Every label change gets its line, also one that the flow replaces
        // before it lets the window run.
        if (m_progressPending) {
            // printProgress reads the label from the control, so it has to run before the new text
            // overwrites it.
            printProgress();
        }
        m_progressPending = true;
    }
    state(control).text = text;
}

void ConsoleWindow::setTicked(Control control, bool ticked) {
    if (control == Control::chkDesktop || control == Control::chkProgram) {
        state(control).ticked = ticked;
    }
}

void ConsoleWindow::setVisible(Control control, bool visible) {
    // Hiding it twice is harmless: closeStage has emptied the stage label by then and finds no
    // counter in it.
    if (control == Control::picProgress && !visible) {
        closeStage();
    }
    state(control).visible = visible;
}

void ConsoleWindow::move(Control control, int leftTwips, int topTwips) {
    state(control).left = leftTwips;
    state(control).top = topTwips;
}

void ConsoleWindow::showScreen() {
    if (!m_captionShown) {
        m_output.line(m_caption);
        m_captionShown = true;
    }
    const QString title = text(Control::lblTitle);
    const QString message = text(Control::txtMessage);
    // The null character keeps the two parts apart: title "AB" with no message differs from title
    // "A" with message "B".
    const QString screen = title + QChar(0) + message;
    if (screen == m_shownScreen) {
        return;
    }
    m_shownScreen = screen;
    m_output.line(QString());
    m_output.line(QStringLiteral("== ") + title + QStringLiteral(" =="));
    if (!message.isEmpty()) {
        m_output.line(message);
    }
}

void ConsoleWindow::printProgress() {
    m_progressPending = false;
    const int border = width(Control::shpBorder);
    // Rounded down, so 100 appears only for a full bar: 1999 of 4000 is 49.975 and prints as 49. A
    // border without width gives 0 instead of a division by zero.
    const int bar =
        border > 0 ? static_cast<int>(std::floor(100.0 * width(Control::shpProgress) / border)) : 0;
    m_stageLabel = text(Control::lblProgress);
    m_output.progress(QStringLiteral("[%1%] ").arg(bar, 3) + m_stageLabel);
}

void ConsoleWindow::closeStage() {
    if (m_progressPending) {
        printProgress();
    }
    // The counter as the flow writes it: " 7/7 (85%)" after the copy text,
    // " 2/2 (50%) " before the text of the music stage.
    static const QRegularExpression kCounter(QStringLiteral("^(.*) (\\d+)/(\\d+) \\(\\d+%\\)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch counter = kCounter.match(m_stageLabel);
    // Emptied before the early return, so a stage is closed at most once; the match keeps its own
    // copy of the text. With "Copy 7/7 (85%)" the closing line is "[100%] Copy 7/7 (100%)", while
    // "Copy 3/7 (40%)" prints nothing, as its stage did not reach the last item.
    m_stageLabel.clear();
    if (!counter.hasMatch() || counter.captured(2) != counter.captured(3)) {
        return;
    }
    const QString total = counter.captured(3);
    m_output.progress(QStringLiteral("[100%] ") + counter.captured(1) + QStringLiteral(" ") +
                      total + QStringLiteral("/") + total + QStringLiteral(" (100%)"));
}

void ConsoleWindow::processEvents() {
    // A stop comes first: the label already announces the file that will
    // now not be copied.
    if (StopSignals::requested()) {
        closeRequest();
    }
    showScreen();
    if (m_progressPending) {
        printProgress();
    }
}

void ConsoleWindow::closeRequest() {
    // Without a receiver there is nobody to tell, and a request that comes while one is being
    // handled must not start a second.
    if (m_events == nullptr || m_closing) {
        return;
    }
    // Has to be set before the call below: askYesNo looks at it to answer the flow's question with
    // Yes instead of asking.
    m_closing = true;
    // A request can also come from ended input, and then there is no signal to name.
    if (StopSignals::requested()) {
        m_output.line(tr("qvsetup: %1: 中止します").arg(QLatin1String(StopSignals::signalName())),
                      true);
    }
    int cancel = 0;
    m_events->Form_QueryUnload(cancel, 0);
    m_closing = false;
}

void ConsoleWindow::printBox(const QString& text) {
    const bool toError = m_prompt == nullptr;
    m_output.line(QString());
    // Before start-up has set the caption (a setup description that is not
    // there) the box still gets a title.
    const QString title = m_caption.isEmpty() ? QStringLiteral("qvsetup") : m_caption;
    m_output.line(QStringLiteral("[") + title + QStringLiteral("]"), toError);
    m_output.line(text, toError);
}

void ConsoleWindow::messageBox(const QString& text) {
    printBox(text);
    // The wait is only for Enter; what is typed is dropped. While closing, or after a signal, the
    // box is printed and the flow goes on at once.
    if (m_prompt != nullptr && !m_closing && !StopSignals::requested()) {
        m_prompt->text(QStringLiteral("(Enter) OK "), QString());
    }
}

bool ConsoleWindow::askYesNo(const QString& text) {
    printBox(text);
    // Tested before the prompt, so that a closing window asks nothing even in the text wizard, and
    // gets its Yes in a removal as well.
    if (m_closing) {
        m_output.line(tr("-> はい"), m_prompt == nullptr);
        return true;
    }
    // Unattended, the reply is printed below the question, so the output shows how it was decided:
    // No for an install, Yes for a removal.
    if (m_prompt == nullptr) {
        m_output.line(m_removing ? tr("-> はい") : tr("-> いいえ"), true);
        return m_removing;
    }
    // No answer (the input ended, or a signal came) leaves nobody to go on
    // with the install: that is a Yes.
    return m_prompt->yesNo(QString(), false).value_or(!m_removing);
}

// Leaves by exception, through the flow's own calls up to the driver, so no caller gets control
// back. The unfinished line is ended first, to let whatever prints next start on a new one.
void ConsoleWindow::endProgram(int status) {
    m_output.endLine();
    throw ProgramEnded(status);
}
