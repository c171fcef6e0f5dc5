#pragma once

// The pixel rulers above and beside the preview: ticks every 5 units (10
// pixels long every 50, 5 every 25, else 3) and the distance written every
// 50 units. Units are 96-DPI pixels, scaled for the screen.

#include <QString>

class QPainter;
class QWidget;

namespace shell {

// Paint the ruler into its own box (call from the box's paint event). The
// horizontal ruler starts after the corner square as wide as it is high.
void PaintHorizontalRuler(QWidget *PaintBox);
void PaintVerticalRuler(QWidget *PaintBox);
// Writes Text turned by 90 degrees (read from bottom to top) with its top
// left corner at X, Y.
void TextOutVertical(QPainter &Canvas, int X, int Y, const QString &Text);

} // namespace shell
