// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>

#include "SetupWindow.h"

class ConsoleOutput;
class ConsolePrompt;

// The setup window as a console front end: it keeps the state of every
// control as the flow sets it and prints what a user of the window would
// see. The title and message of a screen are printed when they change; each
// change of the progress label is printed as one line with the bar as a
// percentage; message boxes are printed with their title (the caption) and
// text. The bar counts the items finished before the current one, so a stage
// that went through its last item (the screen moves on) gets a closing line
// at 100 %.
//
// Without a prompt (the unattended run) message boxes are answered with
// their default button: OK, and No to a question (unless told to answer Yes). With one (the text
// wizard) the user answers them. Either way a question that comes while the window is being closed
// (closeRequest) is answered Yes: nobody is left to answer.
//
// SIGINT and SIGTERM (StopSignals) are taken up in processEvents, the moment
// between two files at which the flow lets the window run: they close the
// window as closeRequest does, which before the finish screen is a confirmed
// Cancel. The end of the program throws ProgramEnded with its status, for
// the front end's driver to catch.
class ConsoleWindow : public SetupWindow {
    Q_DECLARE_TR_FUNCTIONS(ConsoleWindow)

public:
    ConsoleWindow(ConsoleOutput& output, ConsolePrompt* prompt);

    // For a removal the questions are the other way round: the unattended
    // run, whose user asked for it, answers Yes, and the text wizard takes
    // no answer (the input ended, a signal) as No, which changes nothing.
    void setRemoving(bool removing) { m_removing = removing; }

    // Receiver of the close request; not owned.
    void setEvents(SetupEvents* events) { m_events = events; }

    // Prints the caption, once, and the current screen's title and message
    // when they changed since they were last printed.
    void showScreen();

    // The window's close request, as the window's close box sends it:
    // before the finish screen the Cancel question, answered Yes.
    void closeRequest();

    // A caption without its access key marks ("次へ(&N) >" is "次へ(N) >").
    static QString plainCaption(const QString& caption);

    QString caption() const override { return m_caption; }
    void setCaption(const QString& text) override { m_caption = text; }
    QString text(Control control) const override { return state(control).text; }
    void setText(Control control, const QString& text) override;
    bool isVisible(Control control) const override { return state(control).visible; }
    void setVisible(Control control, bool visible) override;
    bool isEnabled(Control control) const override { return state(control).enabled; }
    void setEnabled(Control control, bool enabled) override { state(control).enabled = enabled; }
    void setFocus(Control) override {}
    bool isTicked(Control control) const override { return state(control).ticked; }
    void setTicked(Control control, bool ticked) override;
    int left(Control control) const override { return state(control).left; }
    int top(Control control) const override { return state(control).top; }
    void move(Control control, int leftTwips, int topTwips) override;
    int width(Control control) const override { return state(control).width; }
    void setWidth(Control control, int widthTwips) override { state(control).width = widthTwips; }
    void showWindow() override { showScreen(); }
    void processEvents() override;
    void messageBox(const QString& text) override;
    bool askYesNo(const QString& text) override;
    [[noreturn]] void endProgram(int status) override;
    void* nativeHandle() const override { return nullptr; }

private:
    struct ControlState {
        QString text;
        bool visible = true;
        bool enabled = true;
        bool ticked = false;
        int left = 0;
        int top = 0;
        int width = 0;
    };
    static constexpr int kControlCount = static_cast<int>(Control::shpTitle) + 1;

    ControlState& state(Control control) { return m_controls[static_cast<int>(control)]; }
    const ControlState& state(Control control) const {
        return m_controls[static_cast<int>(control)];
    }
    void printProgress();
    // The closing line of a stage whose last printed label announced its last
    // item; nothing after any other label.
    void closeStage();
    void printBox(const QString& text);

    ConsoleOutput& m_output;
    ConsolePrompt* m_prompt;
    SetupEvents* m_events = nullptr;
    std::array<ControlState, kControlCount> m_controls;
    QString m_caption;
    bool m_captionShown = false;
    QString m_shownScreen;
    bool m_progressPending = false;  // a label change not printed yet
    QString m_stageLabel;            // the last label printed since the stage began
    bool m_closing = false;
    bool m_removing = false;
};
