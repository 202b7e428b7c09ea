// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

#include "SetupWindow.h"

// A setup window without widgets: it keeps every control's state, starts
// from the window's layout in twips, records what the flow does to it, and
// answers the modal operations from a script.
class FakeSetupWindow : public SetupWindow {
public:
    struct ControlState {
        QString text;
        bool visible = true;
        bool enabled = true;
        bool ticked = false;
        int left = 0;
        int top = 0;
        int width = 0;
    };

    FakeSetupWindow();

    QString caption() const override { return m_caption; }
    void setCaption(const QString& text) override { m_caption = text; }
    QString text(Control control) const override { return state(control).text; }
    void setText(Control control, const QString& text) override;
    bool isVisible(Control control) const override { return state(control).visible; }
    void setVisible(Control control, bool visible) override { state(control).visible = visible; }
    bool isEnabled(Control control) const override { return state(control).enabled; }
    void setEnabled(Control control, bool enabled) override { state(control).enabled = enabled; }
    void setFocus(Control control) override { m_focus = control; }
    bool isTicked(Control control) const override { return state(control).ticked; }
    void setTicked(Control control, bool ticked) override { state(control).ticked = ticked; }
    int left(Control control) const override { return state(control).left; }
    int top(Control control) const override { return state(control).top; }
    void move(Control control, int leftTwips, int topTwips) override;
    int width(Control control) const override { return state(control).width; }
    void setWidth(Control control, int widthTwips) override;
    void showWindow() override { m_shown = true; }
    void processEvents() override;
    void messageBox(const QString& text) override;
    bool askYesNo(const QString& text) override;
    [[noreturn]] void endProgram(int status) override { throw ProgramEnded(status); }
    void* nativeHandle() const override { return nullptr; }

    ControlState& state(Control control) { return m_controls.at(control); }
    const ControlState& state(Control control) const { return m_controls.at(control); }

    // Every lblProgress text and shpProgress width, in order, as
    // "label:<text>" and "bar:<width>"; "events" for each event pass.
    QStringList progress;
    // Texts of the message boxes and questions, in order, each with the
    // caption it was titled with: "<caption>|<text>".
    QStringList messages;
    QStringList questions;
    // lblTitle at the moment of each message box: the screen it came on.
    QStringList messageScreens;
    // Answers to askYesNo, front first; No when empty.
    std::deque<bool> answers;
    // Runs at every event pass, with the number of the pass (1 first): the
    // user's moment to press a button.
    std::function<void(int)> onEvents;

    bool shown() const { return m_shown; }
    Control focus() const { return m_focus; }
    int eventPasses() const { return m_eventPasses; }

private:
    std::map<Control, ControlState> m_controls;
    QString m_caption;
    bool m_shown = false;
    Control m_focus = Control::cmdNext;
    int m_eventPasses = 0;
};
