/*
 * Keeps a minimap's picture and the record of what in it must be painted again, and turns a drag
 * on the page mark into scrolling of the owner's window. A document line takes two pixel rows. A
 * change of size replaces the bitmap, sets FPictureTop to -1 and marks the whole document invalid,
 * while ScrollPicture shifts the rows it can keep and reports the rest as stale. BeginDrag must
 * come before DragPage, which measures from the start it stored.
 */
#include "editor/EasyMinimap.h"

#include "platform/ColorPalette.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace editor {

namespace {

int screenDpi()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? int(std::lround(s->logicalDotsPerInch())) : 96;
}

} // namespace

TEasyEditorMinimap::TEasyEditorMinimap(TEasyMinimapHost *owner, int dpi) : FOwner(owner)
{
    FBitmap = QImage(1, 2, QImage::Format_RGB32);
    InitDefaultValues(dpi);
}

void TEasyEditorMinimap::InitDefaultValues(int dpi)
{
    if (dpi <= 0)
        dpi = screenDpi();
    // The width scales from 100 pixels at 96 dpi: 144 dpi gives 150.
    FWidth = dpi == 96 ? 100 : int(std::lround(dpi * 100.0 / 96.0));
    FBitmap = QImage(FWidth + 1, std::max(2, FHeight + 2), QImage::Format_RGB32);
    FBitmap.fill(Qt::white);
    FPictureTop = -1;
    InvalidateLines(0, INT32_MAX);
}

int TEasyEditorMinimap::GetWidth() const
{
    if (!FOwner || !FOwner->MinimapEnabled())
        return 0;
    return FOwner->MinimapClientWidth() / (FOwner->MinimapDefaultCharWidth() + 1);
}

int TEasyEditorMinimap::GetFullWidth() const
{
    const int w = GetWidth();
    return w > 0 ? w + FShadowWidth + FPaddingWidth : w;
}

void TEasyEditorMinimap::SetWidth(int w)
{
    if (w == FWidth)
        return;
    FWidth = w;
    FBitmap = QImage(std::max(1, w + 1), std::max(2, FHeight + 2), QImage::Format_RGB32);
    FBitmap.fill(Qt::white);
    // The new bitmap holds no painted rows, so -1 makes the next ScrollPicture report all of them
    // stale instead of shifting blank ones.
    FPictureTop = -1;
    InvalidateLines(0, INT32_MAX);
}

void TEasyEditorMinimap::SetHeight(int h)
{
    if (h == FHeight)
        return;
    FHeight = h;
    FBitmap = QImage(std::max(1, FWidth + 1), std::max(2, h + 2), QImage::Format_RGB32);
    FBitmap.fill(Qt::white);
    FPictureTop = -1;
    InvalidateLines(0, INT32_MAX);
}

// Sets the half-open range of picture rows left to paint. With 100 rows, going from top 10 to 13
// moves 194 pixel rows up and leaves 97 to 100 stale; going back leaves 0 to 3.
void TEasyEditorMinimap::ScrollPicture(int top, int &firstStale, int &endStale)
{
    const int rows = PictureRows();
    const int d = FPictureTop < 0 ? rows : top - FPictureTop;
    FPictureTop = top;
    firstStale = 0;
    endStale = rows;
    if (d == 0) {
        firstStale = endStale = 0;
        return;
    }
    if (std::abs(d) >= rows)
        return;
    // Scrolling moves most of the picture by whole rows: a memmove per pixel row instead of
    // painting those rows again.
    const qsizetype bpl = FBitmap.bytesPerLine();
    uchar *bits = FBitmap.bits();
    const int keep = 2 * (rows - std::abs(d));
    const int shift = 2 * std::abs(d);
    if (d > 0) {
        std::memmove(bits, bits + shift * bpl, size_t(keep * bpl));
        firstStale = rows - d;
    } else {
        std::memmove(bits + shift * bpl, bits, size_t(keep * bpl));
        endStale = -d;
    }
}

// Tells how many rows a move to top would leave to paint, without moving anything.
int TEasyEditorMinimap::StaleRows(int top) const
{
    // Lines invalidated by an edit are left out: they are painted with the edit's rows.
    const int rows = PictureRows();
    if (FPictureTop < 0 || (FInvalidatedLinesStart <= 0 && FInvalidatedLinesEnd == INT32_MAX))
        return rows;
    return std::min(rows, std::abs(top - FPictureTop));
}

int TEasyEditorMinimap::PixelYToLine(int y) const
{
    return y / 2 - 1 + FTopLine;
}

// The image is reused while the size stays the same, so it still holds the last drawing; a new one
// starts with undefined pixels.
QImage &TEasyEditorMinimap::GetPageBitmap(int w, int h)
{
    if (FPageBitmap.width() != w || FPageBitmap.height() != h)
        FPageBitmap = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    return FPageBitmap;
}

bool TEasyEditorMinimap::RefreshShadowBitmap(TColor color)
{
    bool rebuild = false;
    if (FShadowBitmap.isNull()) {
        FShadowBitmap = QImage(FShadowWidth + FPaddingWidth, 1, QImage::Format_RGB32);
        rebuild = true;
    }
    if (color != FShadowBitmapCol) {
        FShadowBitmapCol = color;
        rebuild = true;
    }
    const bool visible = FOwner && FOwner->MinimapHorzScrollShown();
    if (visible != FShadowVisible) {
        FShadowVisible = visible;
        rebuild = true;
    }
    if (!rebuild)
        return false;
    const QColor base = platform::toQColor(color);
    for (int x = 0; x < FShadowBitmap.width(); ++x)
        FShadowBitmap.setPixel(x, 0, base.rgb());
    if (visible) {
        float h, s, l, a;
        base.getHslF(&h, &s, &l, &a);
        const double steps[3][2] = {{0.99, 0.9}, {0.98, 0.7}, {0.97, 0.5}};
        // Each column darkens or dulls the one before, since s and l carry over: a grey of
        // lightness 0.5 gives 0.49, 0.47, 0.44.
        for (int k = 0; k < 3 && k < FShadowWidth; ++k) {
            if (s <= 0.2f)
                l = l - (1 - steps[k][0]) > 0 ? float(l - (1 - steps[k][0]))
                                              : float(steps[k][0] * l);
            else
                s = float(steps[k][1] * s);
            // A grey has hue -1 from getHslF, hence the clamp.
            FShadowBitmap.setPixel(k, 0, QColor::fromHslF(std::max(0.f, h), s, l).rgb());
        }
    }
    return true;
}

void TEasyEditorMinimap::BeginDrag(int y)
{
    FDragStartTopLine = FOwner ? FOwner->MinimapWindowLine() : 0;
    FDragStartY = y;
}

void TEasyEditorMinimap::DragPage(int y)
{
    if (!FOwner)
        return;
    const int dY = y - FDragStartY;
    const int maxRow = FOwner->MinimapMaxVisibleLine();
    const int shown = FOwner->MinimapRowsShown();
    const int range = std::min(2 * maxRow, FHeight) - 2 * shown;
    // A document shorter than the window leaves the page mark nowhere to travel: a negative
    // range would turn the drag around, so it scrolls nothing, like an exact fit.
    if (range <= 0)
        return;
    const int scrollable = std::max(0, maxRow - shown);
    // With FHeight 600, 1000 lines and 50 shown, range is 500 and scrollable 950, so 100 pixels
    // move 190 lines. Counting from the drag's start keeps rounding from adding up.
    int top = int(std::lround(double(dY) / range * scrollable)) + FDragStartTopLine;
    // A window that started beyond scrollable may stay there instead of jumping back.
    top = std::clamp(top, 0, std::max(scrollable, FDragStartTopLine));
    if (top != FOwner->MinimapWindowLine())
        FOwner->MinimapSetWindowLine(top);
}

// Widens one range to cover both: 5 to 8, then 20 to 22, gives 5 to 22. A negative bound leaves
// that end as it was.
void TEasyEditorMinimap::InvalidateLines(int from, int to)
{
    if (from >= 0)
        FInvalidatedLinesStart =
            FInvalidatedLinesStart < 0 ? from : std::min(FInvalidatedLinesStart, from);
    if (to >= 0)
        FInvalidatedLinesEnd = FInvalidatedLinesEnd < 0 ? to : std::max(FInvalidatedLinesEnd, to);
}

double MinimapLightness(bool hovering, qint64 elapsedMs, bool pressedOnPage)
{
    if (pressedOnPage)
        return 0.7;
    // The fade lasts 100 ms either way between 0.95 and 0.8; halfway, both directions give 0.875.
    const double t = std::clamp(double(elapsedMs) / 100.0, 0.0, 1.0);
    return hovering ? 0.95 - 0.15 * t : 0.8 + 0.15 * t;
}

} // namespace editor
