// SPDX-License-Identifier: MIT
#include "GameWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Builds the whole window in the constructor, from top to bottom: a heading, a picture of an orb,
// a list with one row per given line, and a button that ends the application. The orb is painted
// into a transparent pixmap at run time, so no image file is needed. The text arrives finished
// from the caller and is only displayed here.
QPixmap orbPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(size * 0.38, size * 0.34, size * 0.6);
    glow.setColorAt(0.0, QColor(190, 215, 255));
    glow.setColorAt(0.35, QColor(40, 80, 200));
    glow.setColorAt(1.0, QColor(0, 0, 70));
    painter.setBrush(glow);
    painter.setPen(QPen(QColor(0, 0, 40), 2));
    painter.drawEllipse(QRectF(4, 4, size - 8, size - 8));
    return pixmap;
}

}  // namespace

GameWindow::GameWindow(const QString& title, const QStringList& lines, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(title);
    setObjectName("gameWindow");

    // Installed on this widget, the layout makes each added widget a child of the window, which
    // then deletes it.
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    QFont headingFont = heading->font();
    headingFont.setPointSize(18);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* orb = new QLabel;
    orb->setPixmap(orbPicture(96));
    orb->setAlignment(Qt::AlignCenter);
    layout->addWidget(orb);

    auto* list = new QListWidget;
    list->addItems(lines);
    list->setMinimumWidth(480);
    // Tall enough for the whole list of a small game, so that none of it is
    // hidden behind a scroll bar.
    const int rows = std::min<int>(static_cast<int>(lines.size()), 24) + 1;
    // The rows must be added first, since the height of row 0 is measured here. Five lines reserve
    // six row heights; forty are capped at 24 and reserve 25.
    list->setMinimumHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth());
    layout->addWidget(list);

    auto* close = new QPushButton("終了");
    connect(close, &QPushButton::clicked, qApp, &QApplication::quit);
    layout->addWidget(close, 0, Qt::AlignRight);
}
