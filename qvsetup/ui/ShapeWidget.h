// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <optional>

// A rectangle drawn on the window: a fill, an outline of one pixel, or both.
// Each is either a fixed colour or a colour role of the system palette, read
// when the shape is painted so that it follows the palette.
class ShapeWidget : public QWidget {
    Q_OBJECT

public:
    explicit ShapeWidget(QWidget* parent = nullptr);

    void setFill(QColor color);
    void setFill(QPalette::ColorRole role);
    void setOutline(QPalette::ColorRole role);

    // The colour painted inside the outline; invalid when there is no fill.
    QColor fillColor() const;
    // The colour of the outline; invalid when there is none.
    QColor outlineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_fillColor;
    std::optional<QPalette::ColorRole> m_fillRole;
    std::optional<QPalette::ColorRole> m_outlineRole;
};
