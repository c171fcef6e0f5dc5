#pragma once
// Background pictures and gradients of the editor and its gutter, and the small
// drawing procedures the painter shares with them.
//
// Rectangles follow the Windows convention the rest of the editor uses: right and
// bottom are exclusive, so a QRect is read as (x, y) .. (x + width, y + height).

#include "platform/ColorPalette.h"

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QVector>

class QPainter;
class QWidget;

namespace editor {

using platform::TColor;

enum class TEasyBackgroundOption {
    bgNone,
    bgStretch,
    bgCenter,
    bgTile,
    bgHorzGradient,
    bgVertGradient
};

class TEasyControlBackground {
public:
    explicit TEasyControlBackground(QWidget *control);
    virtual ~TEasyControlBackground();
    TEasyControlBackground(const TEasyControlBackground &) = delete;
    TEasyControlBackground &operator=(const TEasyControlBackground &) = delete;

    virtual void Assign(const TEasyControlBackground &source);

    QWidget *Control() const { return FControl; }
    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &value);
    TEasyBackgroundOption Option() const { return FOption; }
    void SetOption(TEasyBackgroundOption value);
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor value);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor value);
    const QImage &TempBackground() const { return FTempBackground; }

    void BeginUpdate();
    void EndUpdate();
    void Changed();
    bool NeedPaint() const;

    // Window-convention rectangle: (Left, Top, Right, Bottom) as x, y, width, height.
    virtual QRect GetPaintRect() const;
    virtual QBrush GetPaintBrush() const;
    virtual void Paint();

protected:
    // The control is told to repaint; descendants route this to the part that shows it.
    virtual void InvalidateControl();

    QWidget *FControl;
    QImage FBitmap;
    TEasyBackgroundOption FOption = TEasyBackgroundOption::bgNone;
    TColor FGradientStartColor;
    TColor FGradientEndColor;
    QImage FTempBackground;
    int FUpdateCount = 0;
};

// All 24 colour bits flipped, system colours resolved first.
TColor InvertColor(TColor color);

// Fills the ring between the outer and the inner rectangle.
void FillFrame(QPainter &canvas, const QRect &outer, const QRect &inner, TColor color);

// Fills (0, 0, width, height) with bands running from the start to the end colour.
void FillGradient(QPainter &canvas, int width, int height, bool vertical, TColor startColor,
                  TColor endColor);

// The Bézier control points of the wave drawn along a rectangle's bottom (3k + 1 points).
QVector<QPoint> WavyLinePoints(const QRect &rect);
void DrawWavyLine(QPainter &canvas, const QRect &rect, TColor color);

// A two-pixel line: the pen at x + 1, the colour at x, from the top to one below the bottom.
void DrawDividerLine(QPainter &canvas, const QRect &rect, int x, const QPen &pen, TColor color);

} // namespace editor
