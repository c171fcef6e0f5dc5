/*
 * Paints two rulers along the edges of a box, each with ticks against one edge and a number at
 * every 50 units. Both painters share the tick lengths and the font and colours set by prepare,
 * and step in 96-DPI units that become pixels only when drawn. The vertical one hands its numbers
 * to TextOutVertical, which turns the canvas around the text's corner.
 */
#include "shell/common/mz_rulers.h"

#include "shell/common/mz_scaling.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace shell {

namespace {

int tickLength(int Distance)
{
    if (Distance % 50 == 0)
        return 10;
    return Distance % 25 == 0 ? 5 : 3;
}

void prepare(QPainter &Painter, QWidget *Box)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(7);
    Painter.setFont(font);
    Painter.fillRect(Box->rect(), Box->palette().color(QPalette::Base));
    Painter.setPen(Box->palette().color(QPalette::Text));
}

// A pixel length of the screen in 96-DPI units.
int toUnits(int Pixels)
{
    // The cast drops the fraction, whereas ScaleForDPI rounds: at 120 DPI, 25 pixels give 20
    // units.
    return int(double(Pixels) * 96.0 / PixelsPerInch());
}

} // namespace

void PaintHorizontalRuler(QWidget *PaintBox)
{
    if (!PaintBox)
        return;
    QPainter p(PaintBox);
    prepare(p, PaintBox);
    const int bottom = PaintBox->height();
    const int start = toUnits(bottom);
    const QFontMetrics fm(p.font());
    // Zero lies one box height in: at 96 DPI a box 20 high puts 0 at x = 20 and 50 at x = 70.
    for (int units = start; ScaleForDPI(units) < PaintBox->width(); units += 5) {
        const int x = ScaleForDPI(units);
        const int distance = units - start;
        p.drawLine(x, bottom - tickLength(distance), x, bottom);
        if (distance % 50 == 0)
            p.drawText(x + 5, bottom - ScaleForDPI(15) + fm.ascent(), QString::number(distance));
    }
}

void PaintVerticalRuler(QWidget *PaintBox)
{
    if (!PaintBox)
        return;
    QPainter p(PaintBox);
    prepare(p, PaintBox);
    const int right = PaintBox->width();
    for (int units = 0; ScaleForDPI(units) < PaintBox->height(); units += 5) {
        const int y = ScaleForDPI(units);
        p.drawLine(right - tickLength(units), y, right, y);
        if (units % 50 == 0)
            TextOutVertical(p, right - ScaleForDPI(15), y - 5, QString::number(units));
    }
}

void TextOutVertical(QPainter &Canvas, int X, int Y, const QString &Text)
{
    Canvas.save();
    // Move first, then turn: the rotation is then about X, Y instead of the canvas origin.
    Canvas.translate(X, Y);
    Canvas.rotate(-90);
    Canvas.drawText(0, QFontMetrics(Canvas.font()).ascent(), Text);
    Canvas.restore();
}

} // namespace shell
