// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <cstdlib>
#include <memory>

#include "frmSetup.h"

// The real window with a recorder in front: every call goes on to frmSetup,
// and the progress label's texts and the bar's widths are noted in order.
class RecordingWindow : public SetupWindow {
public:
    // Takes sole ownership. The pointer must not be null, because the members use it without a
    // check.
    explicit RecordingWindow(std::unique_ptr<frmSetup> window) : m_window(std::move(window)) {}

    // Valid only while this object lives. Calls made through it go past the recorder, so a label
    // text set that way leaves no entry in progress.
    frmSetup& real() const { return *m_window; }

    // "label:<text>" and "bar:<width>", in order.
    QStringList progress;

    QString caption() const override { return m_window->caption(); }
    void setCaption(const QString& text) override { m_window->setCaption(text); }
    // Getters ask the wrapped window each time. No state is cached here, so changes made through
    // real() are seen too.
    QString text(Control control) const override { return m_window->text(control); }
    void setText(Control control, const QString& text) override;
    bool isVisible(Control control) const override { return m_window->isVisible(control); }
    void setVisible(Control control, bool visible) override;
    bool isEnabled(Control control) const override { return m_window->isEnabled(control); }
    void setEnabled(Control control, bool enabled) override;
    void setFocus(Control control) override { m_window->setFocus(control); }
    bool isTicked(Control control) const override { return m_window->isTicked(control); }
    void setTicked(Control control, bool ticked) override;
    int left(Control control) const override { return m_window->left(control); }
    int top(Control control) const override { return m_window->top(control); }
    void move(Control control, int leftTwips, int topTwips) override;
    int width(Control control) const override { return m_window->width(control); }
    // Defined in the .cpp with setText because these two add to progress before forwarding.
    void setWidth(Control control, int widthTwips) override;
    void showWindow() override { m_window->showWindow(); }
    void processEvents() override { m_window->processEvents(); }
    void paintHeldBack(Paint when) override { m_window->paintHeldBack(when); }
    void messageBox(const QString& text) override { m_window->messageBox(text); }
    bool askYesNo(const QString& text) override { return m_window->askYesNo(text); }
    [[noreturn]] void endProgram(int status) override {
        // The abort after this call keeps the [[noreturn]] promise to the compiler: running off
        // the end of such a function is undefined behaviour.
        m_window->endProgram(status);
        std::abort();  // frmSetup never returns from it
    }
    void* nativeHandle() const override { return m_window->nativeHandle(); }

private:
    // Destroyed together with the recorder, which ends every reference handed out by real().
    std::unique_ptr<frmSetup> m_window;
};
