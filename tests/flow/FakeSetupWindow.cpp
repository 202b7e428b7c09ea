#include "FakeSetupWindow.h"

FakeSetupWindow::FakeSetupWindow() {
    struct Layout {
        Control control;
        int left;
        int top;
        int width;
    };
    // The window's layout in twips: left and top in the container, width.
    const Layout layout[] = {
        {Control::picFinish, 1200, 2400, 4215}, {Control::frmFinish, 0, 0, 4215},
        {Control::cmdHelp, 240, 840, 855},      {Control::cmdGame, 2760, 840, 1215},
        {Control::chkDesktop, 240, 120, 3735},  {Control::chkProgram, 240, 480, 3735},
        {Control::cmdPatch, 1320, 840, 1215},   {Control::picFolder, 1680, 2760, 4215},
        {Control::cmdFolder, 3840, 240, 255},   {Control::txtFolder, 0, 240, 3855},
        {Control::lblFolder, 0, 0, 3735},       {Control::picProgress, 2280, 3360, 4215},
        {Control::lblProgress, 0, 0, 4215},     {Control::shpProgress, 0, 240, 15},
        {Control::shpBorder, 0, 240, 4215},     {Control::txtMessage, 1680, 840, 4215},
        {Control::cmdCancel, 4800, 3960, 1095}, {Control::cmdNext, 3240, 3960, 1095},
        {Control::imgLogo, 0, 1680, 1620},      {Control::lblTitle, 600, 120, 3975},
        {Control::shpTitle, 0, 0, 6615},
    };
    for (const Layout& item : layout) {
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
