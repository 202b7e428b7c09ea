// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <stdexcept>

// The setup window as the install flow sees it: the controls of frmSetup by
// name, and the few modal operations the flow needs. frmSetup (qvsetup/ui)
// implements it with Qt widgets; tests implement it with a recording fake.
//
// Positions and sizes are in twips (15 twips are one pixel), the unit in which
// the flow computes the progress bar and moves the panels.

enum class Control {
    picFinish,
    frmFinish,
    cmdHelp,
    cmdGame,
    chkDesktop,
    chkProgram,
    cmdPatch,
    picFolder,
    cmdFolder,
    txtFolder,
    lblFolder,
    picProgress,
    lblProgress,
    shpProgress,
    shpBorder,
    txtMessage,
    cmdCancel,
    cmdNext,
    imgLogo,
    lblTitle,
    shpTitle,
};

// The name of a control as it appears in the window (and as the widget's
// objectName), e.g. "cmdNext".
const char* controlName(Control control);

// Thrown by a test's end-of-program seam in place of ending the process, so
// that a test can observe where the program would have ended. The real window
// never throws it: it ends the process.
class ProgramEnded : public std::runtime_error {
public:
    explicit ProgramEnded(int status) : std::runtime_error("program ended"), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

class SetupWindow {
public:
    virtual ~SetupWindow() = default;

    // The window caption; also the title of every message box.
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& text) = 0;

    // Caption of a button, label or check box, or the text of a text box.
    // CR LF in a text is a line break.
    virtual QString text(Control control) const = 0;
    virtual void setText(Control control, const QString& text) = 0;

    virtual bool isVisible(Control control) const = 0;
    virtual void setVisible(Control control, bool visible) = 0;

    virtual bool isEnabled(Control control) const = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;

    // Gives a control the keyboard focus.
    virtual void setFocus(Control control) = 0;

    // Check boxes: ticked or not.
    virtual bool isTicked(Control control) const = 0;
    virtual void setTicked(Control control, bool ticked) = 0;

    // Position within the control's container, and width, in twips.
    virtual int left(Control control) const = 0;
    virtual int top(Control control) const = 0;
    virtual void move(Control control, int leftTwips, int topTwips) = 0;
    virtual int width(Control control) const = 0;
    virtual void setWidth(Control control, int widthTwips) = 0;

    // Shows the window, not modal, centred on the screen the first time.
    virtual void showWindow() = 0;

    // Lets the event loop process the pending events once. A window may hold
    // back the repaint of the progress label and bar there, so as to repaint
    // them at most about 30 times a second; what the flow reads back is
    // always what it set.
    virtual void processEvents() = 0;
    // The same for an update that comes many times a second (each file of a
    // copy): a window may leave the round out when its last one was less
    // than a moment ago. Without that, every call is a round.
    virtual void processEventsWhenDue() { processEvents(); }

    enum class Paint {
        whenDue,  // once a 30th of a second has passed since the last repaint
        now,
    };
    // Paints what processEvents held back, if anything, without processing
    // any input. A window that holds nothing back has nothing to do.
    virtual void paintHeldBack(Paint /*when*/) {}

    // Modal message box titled with the window caption, one OK button, no
    // icon. Returns when the user closes it.
    virtual void messageBox(const QString& text) = 0;

    // Modal message box titled with the window caption, information icon,
    // Yes and No with No as the default. True when the user answers Yes.
    virtual bool askYesNo(const QString& text) = 0;

    // Ends the program at once; no further handler runs. Never returns
    // normally (a test seam throws ProgramEnded instead).
    [[noreturn]] virtual void endProgram(int status) = 0;

    // An opaque handle of the window that owns modal dialogs (the folder
    // picker); null when there is no real window.
    virtual void* nativeHandle() const = 0;
};

// What the window reports to the flow: the click handlers and the close
// request. The flow (mdlSetup) implements it; frmSetup calls it from its
// signals.
class SetupEvents {
public:
    virtual ~SetupEvents() = default;
    virtual void cmdNext_Click() = 0;
    virtual void cmdCancel_Click() = 0;
    virtual void cmdFolder_Click() = 0;
    virtual void cmdGame_Click() = 0;
    virtual void cmdHelp_Click() = 0;
    virtual void cmdPatch_Click() = 0;
    // The window is asked to close; setting cancel to non-zero keeps it open.
    virtual void Form_QueryUnload(int& cancel, int unloadMode) = 0;
};
