// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "ModalSeam.h"
#include "SetupWindow.h"

class QApplication;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ShapeWidget;

// The installer's one window: a fixed-size wizard window of 6120 x 4440 twips
// with its three panels (folder, progress, finish) in one area, the message
// area, the title band and the Next and Cancel buttons. Every control is a
// child widget whose objectName is the control's name (controlName); the four
// separator lines are all named "linDumy" and carry their number in the
// property "index".
//
// Clicks and the close request go to the SetupEvents set with setEvents.
// Message boxes and the end of the program go through a ModalSeam: the real
// one unless a test installs its own. When a handler ends the program through
// a seam that returns control (a test's ScriptedModalSeam throws
// ProgramEnded), the window catches ProgramEnded at the handler's boundary,
// so it never passes through the event loop, and closes without asking the
// flow again; from then on processEvents, messageBox and askYesNo throw
// ProgramEnded, so that code still running below a nested event loop stops
// as the real program would.
class frmSetup : public QWidget, public SetupWindow {
    Q_OBJECT

public:
    explicit frmSetup(QWidget* parent = nullptr);
    ~frmSetup() override;

    // Prepares the application for the window; call once after creating the
    // QApplication and before creating the window. Maps the two Japanese font
    // names the window asks for to the installed Japanese fonts, adding the
    // font files carriedFonts (the medium's own) when the system has no
    // Japanese font, installs Qt's Japanese translation (standard buttons
    // read はい and いいえ) and sets the application icon. Returns false when
    // the translation could not be loaded; the window still works, with
    // untranslated standard buttons.
    static bool prepareApplication(QApplication& app, const QStringList& carriedFonts = {});

    // Receiver of the clicks and of the close request; not owned; null (the
    // default) ignores clicks and lets the window close.
    void setEvents(SetupEvents* events) { m_events = events; }

    // Where message boxes and the end of the program go; not owned, must
    // outlive the window; null restores the real message boxes and exit.
    void setModalSeam(ModalSeam* seam);
    ModalSeam* modalSeam() const { return m_seam; }

    // The widget of a control, for tests and for owning dialogs, showing
    // what was set last (held-back progress included).
    QWidget* widget(Control control) const;

    // True once the program has ended through endProgram.
    bool hasEnded() const { return m_ended; }

    // SetupWindow. Positions and widths are kept in twips as set; the widget
    // is placed at the nearest pixel. Visibility and enabled state are the
    // control's own setting, whatever its container or the window show.
    // Controls without a text (panels, shapes, the frame, the image) ignore
    // setText and return an empty text; only check boxes can be ticked.
    QString caption() const override;
    void setCaption(const QString& text) override;
    QString text(Control control) const override;
    void setText(Control control, const QString& text) override;
    bool isVisible(Control control) const override;
    void setVisible(Control control, bool visible) override;
    bool isEnabled(Control control) const override;
    void setEnabled(Control control, bool enabled) override;
    void setFocus(Control control) override;
    bool isTicked(Control control) const override;
    void setTicked(Control control, bool ticked) override;
    int left(Control control) const override;
    int top(Control control) const override;
    void move(Control control, int leftTwips, int topTwips) override;
    int width(Control control) const override;
    void setWidth(Control control, int widthTwips) override;
    void showWindow() override;
    // Repaints of the progress label and bar are held back while the last
    // one is less than a 30th of a second old: their widgets take the state
    // set last when a repaint is due, when anything else of the window
    // changes, and whenever the panel is painted (a picture of the window
    // included).
    void processEvents() override;
    void processEventsWhenDue() override;
    void paintHeldBack(Paint when) override;
    void messageBox(const QString& text) override;
    bool askYesNo(const QString& text) override;
    [[noreturn]] void endProgram(int status) override;
    void* nativeHandle() const override;

    using QWidget::isEnabled;
    using QWidget::isVisible;
    using QWidget::move;
    using QWidget::setEnabled;
    using QWidget::setFocus;
    using QWidget::setVisible;
    using QWidget::width;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Position and size of a control in twips, as last set.
    struct TwipsRect {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };

    static constexpr int kControlCount = static_cast<int>(Control::shpTitle) + 1;

    // The controls, one area of the window at a time, then their places, the
    // tab order and the buttons' handlers.
    void buildControls();
    void keep(Control control, QWidget* widget);
    void buildTitleArea();
    void buildMessageArea();
    void buildWizardButtons();
    void buildProgressPanel();
    void buildFolderPanel();
    void buildFinishPanel();
    void chainTabOrder();
    void connectButtons();
    void place(Control control, const TwipsRect& rect);
    void applyMessageColours();
    void throwIfEnded() const;
    // The widget of a control as it stands.
    QWidget* rawWidget(Control control) const;
    // Gives the progress widgets what is held back; true when anything was.
    bool settle() const;
    bool repaintDue() const;
    void closeAfterEnd(const ProgramEnded& ended);
    template <typename Handler>
    void dispatch(Handler&& handler);

    SetupEvents* m_events = nullptr;
    ModalSeam m_realSeam;
    ModalSeam* m_seam = &m_realSeam;
    bool m_ended = false;
    int m_endStatus = 0;
    bool m_shownOnce = false;

    std::array<QWidget*, kControlCount> m_widgets{};
    std::array<TwipsRect, kControlCount> m_rects{};
    // Texts as set, for the controls that show CR LF as a line break.
    std::array<QString, kControlCount> m_rawTexts{};

    // Progress set but not yet given to the widgets, and when they last took
    // it.
    mutable bool m_labelHeld = false;
    mutable bool m_barHeld = false;
    mutable QElapsedTimer m_sinceRepaint;
    QElapsedTimer m_sinceRound;  // since the event loop's last round

    QPlainTextEdit* m_txtMessage = nullptr;
    QPushButton* m_cmdNext = nullptr;
};
