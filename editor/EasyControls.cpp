/*
 * Renders a control's background into an off-screen image and offers drawing helpers for frames,
 * gradients, wavy underlines and divider lines. Setters of the background lead to Changed, which
 * rebuilds the image when there is something to draw and otherwise just asks the control to
 * repaint. BeginUpdate and EndUpdate nest and hold back that rebuild until the outermost pair
 * closes. The helpers keep no state and take their colours as TColor.
 */
#include "editor/EasyControls.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace editor {

namespace {

QColor qc(TColor c)
{
    return platform::toQColor(c);
}

// The right and bottom edges are exclusive, so l = 2 and r = 5 fill three columns. Empty or
// reversed rectangles draw nothing.
void fillWinRect(QPainter &p, int l, int t, int r, int b, const QColor &color)
{
    if (r <= l || b <= t)
        return;
    p.fillRect(QRect(l, t, r - l, b - t), color);
}

} // namespace

TEasyControlBackground::TEasyControlBackground(QWidget *control)
    : FControl(control), FGradientStartColor(16711680), FGradientEndColor(0)
{
}

TEasyControlBackground::~TEasyControlBackground() = default;

void TEasyControlBackground::Assign(const TEasyControlBackground &source)
{
    if (&source == this)
        return;
    // Holds back the rebuild that each setter would trigger, so the image is rendered once with
    // all four values in place.
    BeginUpdate();
    SetBitmap(source.FBitmap);
    SetOption(source.FOption);
    SetGradientStartColor(source.FGradientStartColor);
    SetGradientEndColor(source.FGradientEndColor);
    EndUpdate();
}

void TEasyControlBackground::SetBitmap(const QImage &value)
{
    FBitmap = value;
    Changed();
}

void TEasyControlBackground::SetOption(TEasyBackgroundOption value)
{
    if (value == FOption)
        return;
    FOption = value;
    Changed();
    // While updates are held back Changed returns at once, so this call is what still requests a
    // repaint.
    InvalidateControl();
}

void TEasyControlBackground::SetGradientStartColor(TColor value)
{
    if (value == FGradientStartColor)
        return;
    FGradientStartColor = value;
    Changed();
}

void TEasyControlBackground::SetGradientEndColor(TColor value)
{
    if (value == FGradientEndColor)
        return;
    FGradientEndColor = value;
    Changed();
}

void TEasyControlBackground::BeginUpdate()
{
    ++FUpdateCount;
}

void TEasyControlBackground::EndUpdate()
{
    // A surplus EndUpdate is ignored, which keeps the count from going negative and upsetting
    // later pairs.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        Changed();
}

// Both branches end in a repaint request, since Paint finishes with InvalidateControl.
void TEasyControlBackground::Changed()
{
    if (FUpdateCount > 0)
        return;
    if (NeedPaint())
        Paint();
    else
        InvalidateControl();
}

// Gradients need only a non-empty area, while the bitmap modes also need a bitmap with a size.
// Paint relies on this when it divides by the bitmap's width and height for tiling.
bool TEasyControlBackground::NeedPaint() const
{
    if (GetPaintRect().isEmpty())
        return false;
    switch (FOption) {
    case TEasyBackgroundOption::bgHorzGradient:
    case TEasyBackgroundOption::bgVertGradient:
        return true;
    case TEasyBackgroundOption::bgStretch:
    case TEasyBackgroundOption::bgCenter:
    case TEasyBackgroundOption::bgTile:
        return !FBitmap.isNull() && FBitmap.width() > 0 && FBitmap.height() > 0;
    case TEasyBackgroundOption::bgNone:
        break;
    }
    return false;
}

QRect TEasyControlBackground::GetPaintRect() const
{
    // Before the widget's window is created the empty rectangle makes NeedPaint return false, so
    // nothing is rendered yet.
    if (FControl && FControl->testAttribute(Qt::WA_WState_Created))
        return FControl->rect();
    return QRect(0, 0, 0, 0);
}

QBrush TEasyControlBackground::GetPaintBrush() const
{
    if (FControl)
        return FControl->palette().brush(FControl->backgroundRole());
    return QBrush(Qt::white);
}

void TEasyControlBackground::InvalidateControl()
{
    if (FControl)
        FControl->update();
}

void TEasyControlBackground::Paint()
{
    if (!NeedPaint())
        return;
    const QRect r = GetPaintRect();
    const int left = r.x(), top = r.y();
    FTempBackground = QImage(std::max(1, r.width()), std::max(1, r.height()), QImage::Format_RGB32);
    // The image format has no alpha and new pixels are uninitialised, so transparent parts of a
    // stretched or tiled bitmap show this white.
    FTempBackground.fill(Qt::white);
    QPainter p(&FTempBackground);
    const int bw = FTempBackground.width(), bh = FTempBackground.height();
    switch (FOption) {
    case TEasyBackgroundOption::bgStretch:
        p.drawImage(r, FBitmap);
        break;
    case TEasyBackgroundOption::bgCenter: {
        p.fillRect(r, GetPaintBrush());
        // A bitmap 50 wide in a control 200 wide starts at 75. A larger bitmap gets a negative
        // start and is cropped on both sides.
        const int x = (bw - left - FBitmap.width()) / 2 + left;
        const int y = (bh - FBitmap.height()) / 2 + top;
        p.drawImage(x, y, FBitmap);
        break;
    }
    case TEasyBackgroundOption::bgTile: {
        const int pw = FBitmap.width(), ph = FBitmap.height();
        // Rounds up so that a partly visible tile is counted: width 100 with tiles of 30 gives 4.
        // The loops also include the end value, and the painter clips what lies outside.
        const int nx = (bw - left + pw - 1) / pw;
        const int ny = (bh + ph - 1) / ph;
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j <= ny; ++j)
                p.drawImage(left + i * pw, j * ph, FBitmap);
        break;
    }
    case TEasyBackgroundOption::bgHorzGradient:
    case TEasyBackgroundOption::bgVertGradient:
        FillGradient(p, bw, bh, FOption == TEasyBackgroundOption::bgVertGradient,
                     FGradientStartColor, FGradientEndColor);
        break;
    case TEasyBackgroundOption::bgNone:
        break;
    }
    p.end();
    InvalidateControl();
}

TColor InvertColor(TColor color)
{
    // Flips the low 24 bits, so 0x102030 becomes 0xEFDFCF.
    return TColor(std::uint32_t(platform::colorToRGB(color)) ^ 0xFFFFFFu);
}

void FillFrame(QPainter &canvas, const QRect &outer, const QRect &inner, TColor color)
{
    const QColor c = qc(color);
    // Edges are computed as x + width because QRect::right() is one less than that.
    const int ol = outer.x(), ot = outer.y(), orr = outer.x() + outer.width(),
              ob = outer.y() + outer.height();
    const int il = inner.x(), it = inner.y(), ir = inner.x() + inner.width(),
              ib = inner.y() + inner.height();
    auto strip = [&](int l, int t, int r, int b) {
        // Each strip is cut to the outer rectangle first, so an inner rectangle that
        // pokes out never paints outside the frame.
        l = std::max(l, ol);
        t = std::max(t, ot);
        r = std::min(r, orr);
        b = std::min(b, ob);
        fillWinRect(canvas, l, t, r, b, c);
    };
    // The side strips take the full height and the other two only the width between them, so
    // corners are painted once when inner lies within outer. Outer 0..10 and inner 2..8 give sides
    // 0..2 and 8..10, with top and bottom spanning 2..8.
    strip(ol, ot, il, ob);
    strip(ir, ot, orr, ob);
    strip(il, ot, ir, it);
    strip(il, ib, ir, ob);
}

void FillGradient(QPainter &canvas, int width, int height, bool vertical, TColor startColor,
                  TColor endColor)
{
    if (width <= 0 || height <= 0)
        return;
    const TColor s = platform::colorToRGB(startColor), e = platform::colorToRGB(endColor);
    const int sr = platform::redOf(s), sg = platform::greenOf(s), sb = platform::blueOf(s);
    const int dr = platform::redOf(e) - sr, dg = platform::greenOf(e) - sg,
              db = platform::blueOf(e) - sb;
    // One step per value of the channel that changes most. Equal colours give one step, whose band
    // covers the whole extent.
    const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)}) + 1;
    const int extent = vertical ? height : width;
    // The added 1 makes steps * band exceed extent, so no gap is left at the end. With 256 steps
    // over 1000 pixels the band is 4.
    const int band = extent / steps + 1;
    int nearEdge = 0, farEdge = band;
    canvas.save();
    for (int i = 0; i < steps; ++i) {
        const int r = (sr + i * band * dr / extent) & 0xFF;
        const int g = (sg + i * band * dg / extent) & 0xFF;
        const int b = (sb + i * band * db / extent) & 0xFF;
        const QColor c(r, g, b);
        if (vertical)
            fillWinRect(canvas, 0, nearEdge, width, farEdge, c);
        else
            fillWinRect(canvas, nearEdge, 0, farEdge, height, c);
        nearEdge += band;
        // Stopping here keeps i * band within extent, so the channel values never run past the end
        // colour.
        if (nearEdge > extent)
            break;
        farEdge += band;
    }
    canvas.restore();
}

QVector<QPoint> WavyLinePoints(const QRect &rect)
{
    int left = rect.x();
    int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    // Both ends snap outwards to multiples of 6, the length of one wave, so that waves drawn for
    // neighbouring rectangles stay in phase. The double remainder handles negative coordinates: -4
    // moves to -6.
    left -= ((left % 6) + 6) % 6;
    if (const int m = ((right % 6) + 6) % 6; m != 0)
        right += 6 - m;
    int n = (right - left) / 2;
    if (n < 4)
        n = 4;
    else
        n = 3 * ((n - 4 + 2) / 3) + 4;
    QVector<QPoint> pts;
    pts.reserve(n);
    static const int d[3] = {-2, 0, 2};
    for (int i = 0; i < n; ++i)
        pts.append(QPoint(left + 2 * i, bottom - 1 + d[i % 3]));
    return pts;
}

void DrawWavyLine(QPainter &canvas, const QRect &rect, TColor color)
{
    const QVector<QPoint> pts = WavyLinePoints(rect);
    // There are at least four points, so the first one exists and one curve is drawn even for an
    // empty rectangle.
    QPainterPath path(pts[0]);
    for (int i = 1; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(qc(color), 1, Qt::SolidLine));
    canvas.drawPath(path);
    canvas.restore();
}

void DrawDividerLine(QPainter &canvas, const QRect &rect, int x, const QPen &pen, TColor color)
{
    const int top = rect.y();
    const int bottom = rect.y() + rect.height();
    canvas.save();
    QPen p(pen);
    // A cosmetic pen keeps its width in device pixels whatever the painter's scale.
    p.setCosmetic(true);
    canvas.setPen(p);
    canvas.drawLine(x + 1, top, x + 1, bottom);
    // The caller's pen colours the line at x + 1. The same width and style are then reused with
    // the given colour for the line at x.
    p.setColor(qc(color));
    canvas.setPen(p);
    canvas.drawLine(x, top, x, bottom);
    canvas.restore();
}

} // namespace editor
