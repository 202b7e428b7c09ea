// SPDX-License-Identifier: MIT
#pragma once

#include <QPalette>
#include <QWidget>

// A horizontal line one pixel high in a colour role of the system palette,
// read when the line is painted. The widget's geometry is the line itself.
class LineWidget : public QWidget {
    Q_OBJECT

public:
    LineWidget(QPalette::ColorRole role, QWidget* parent = nullptr);

    QPalette::ColorRole colorRole() const { return m_role; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole m_role;
};
