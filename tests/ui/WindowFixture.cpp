// SPDX-License-Identifier: MIT
#include "WindowFixture.h"

#include <QApplication>
#include <QTest>

// Wires a new window to the fixture's seam and events, and afterwards checks that no top-level
// widget is left.
void WindowFixture::SetUp() {
    window = std::make_unique<frmSetup>();
    window->setModalSeam(&seam);
    window->setEvents(&events);
}

void WindowFixture::TearDown() {
    // Must go first: seam and events are declared later, so they would otherwise be destroyed
    // before it.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        left.append(QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                    widget->objectName());
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

void WindowFixture::showAndActivate() {
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}
