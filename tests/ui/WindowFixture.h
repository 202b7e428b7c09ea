// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "QtPrinting.h"
#include "ScriptedModalSeam.h"
#include "frmSetup.h"

// Readable failure messages for the other Qt values the tests compare.
inline void PrintTo(const QColor& colour, std::ostream* out) {
    *out << colour.name().toStdString();
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << '(' << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << 'x' << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

// Records the window's calls in order, as "cmdNext_Click" or
// "Form_QueryUnload(mode)", and runs an optional action inside each.
class RecordingEvents : public SetupEvents {
public:
    QStringList calls;
    std::function<void(const QString&)> action;
    int cancelAnswer = 0;  // what Form_QueryUnload sets Cancel to

    void cmdNext_Click() override { record(QStringLiteral("cmdNext_Click")); }
    void cmdCancel_Click() override { record(QStringLiteral("cmdCancel_Click")); }
    void cmdFolder_Click() override { record(QStringLiteral("cmdFolder_Click")); }
    void cmdGame_Click() override { record(QStringLiteral("cmdGame_Click")); }
    void cmdHelp_Click() override { record(QStringLiteral("cmdHelp_Click")); }
    void cmdPatch_Click() override { record(QStringLiteral("cmdPatch_Click")); }
    void Form_QueryUnload(int& cancel, int unloadMode) override {
        cancel = cancelAnswer;
        record(QStringLiteral("Form_QueryUnload(%1)").arg(unloadMode));
    }

private:
    void record(const QString& call) {
        calls.append(call);
        if (action) {
            action(call);
        }
    }
};

// A fresh window with a scripted seam and recording events; at the end of
// each test the window is gone and no top-level widget is left.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the window and waits until it is the active window.
    void showAndActivate();
    // The widget of a control, cast to its kind; fails the test when the
    // control is missing or of another kind.
    template <typename T>
    T* as(Control control) {
        T* widget = qobject_cast<T*>(window->widget(control));
        EXPECT_NE(widget, nullptr) << controlName(control);
        return widget;
    }

    std::unique_ptr<frmSetup> window;
    ScriptedModalSeam seam;
    RecordingEvents events;
};
