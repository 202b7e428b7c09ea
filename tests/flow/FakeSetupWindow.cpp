// SPDX-License-Identifier: MIT
#include "FakeSetupWindow.h"

#include "WindowLayout.h"

// Keeps the state of each control in a map and logs progress, messages and questions for tests to
// read. The map is filled here from the layout's placements, and state() looks controls up with
// at(), so one without a placement throws instead of getting a default. Texts start as the
// control's name, which shows a test what the flow has not set.
FakeSetupWindow::FakeSetupWindow() {
    for (const WindowLayout::Placement& item : WindowLayout::kPlacements) {
        ControlState& s = m_controls[item.control];
        s.left = item.left;
        s.top = item.top;
        s.width = item.width;
        s.text = QString::fromLatin1(controlName(item.control));
    }
}

void FakeSetupWindow::setText(Control control, const QString& text) {
    state(control).text = text;
    if (control == Control::lblProgress) {
        progress << QStringLiteral("label:") + text;
    }
}

void FakeSetupWindow::move(Control control, int leftTwips, int topTwips) {
    state(control).left = leftTwips;
    state(control).top = topTwips;
}

void FakeSetupWindow::setWidth(Control control, int widthTwips) {
    state(control).width = widthTwips;
    if (control == Control::shpProgress) {
        progress << QStringLiteral("bar:") + QString::number(widthTwips);
    }
}

void FakeSetupWindow::processEvents() {
    // Counted before the hook runs, so onEvents sees eventPasses() equal to its argument.
    ++m_eventPasses;
    progress << QStringLiteral("events");
    if (onEvents) {
        onEvents(m_eventPasses);
    }
}

void FakeSetupWindow::messageBox(const QString& text) {
    messages << m_caption + QStringLiteral("|") + text;
    messageScreens << state(Control::lblTitle).text;
}

bool FakeSetupWindow::askYesNo(const QString& text) {
    questions << m_caption + QStringLiteral("|") + text;
    if (answers.empty()) {
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}
