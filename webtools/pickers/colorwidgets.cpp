/*
 * Paints and hit-tests the parts of a colour chooser: a hue and saturation wheel, a lightness bar,
 * a grid of swatches and a frameless dialog that takes one pixel from a picture of the desktop.
 * The wheel and the bar only report a pick by signal; their markers move when the owner hands the
 * values back through SetHSV or SetHSL. The grid keeps its own selection and reports it as well.
 * The screen dialog needs its desktop image before it is shown, and leaves the result in Picked
 * when it is accepted.
 */
#include "webtools/pickers/colorwidgets.h"

#include "webtools/pickers/csscolor.h"

#include "foundation/colorutils.h"
#include "platform/ColorPalette.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <cmath>

namespace webtools {

namespace {

// Halves to even, as the wheel's geometry is defined.
int roundEven(double V)
{
    // Follows the floating-point rounding mode, by default to nearest with ties to even: 2.5 gives
    // 2, where the std::lround used elsewhere here gives 3.
    return int(std::nearbyint(V));
}

int scaledMulDiv(int A, int B, int C)
{
    // The product is formed in double, so it cannot overflow an int; a zero divisor yields -1
    // instead of a division by zero.
    return C == 0 ? -1 : int(std::lround(double(A) * B / C));
}

} // namespace

// Hue is the angle and saturation the distance from the centre, 255 at the rim; pixels outside the
// disc keep Background. HSVMarkerPoint and HueSaturationAt must keep to the same geometry, or the
// marker would sit on another colour than the one picked.
QImage MakeHSVWheel(int Size, int V, const QColor &Background)
{
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(Background);
    const int r = Size / 2;
    if (r <= 0)
        return image;
    for (int row = 0; row < Size; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        const int dy = row - r;
        for (int col = 0; col < Size; ++col) {
            const int dx = col - r;
            if (dx * dx + dy * dy > r * r)
                continue;
            const int sat = roundEven(std::sqrt(double(dx * dx + dy * dy)) * 255 / r);
            // With its arguments as (dx, dy) atan2 is zero straight down, so the sum runs from 90
            // to 450 before the wrap. Right gives 270 + 90 = 360, top 360 + 90 = 450 and so 90,
            // left 180, bottom 270: hue grows counter-clockwise, and red at the right is 360, not
            // 0.
            int hue = roundEven((std::atan2(double(dx), double(dy)) / M_PI + 1) * 180) + 90;
            if (hue > 360)
                hue -= 360;
            int red, green, blue;
            HSVToRGB(hue, std::min(sat, 255), V, red, green, blue);
            line[col] = qRgb(red, green, blue);
        }
    }
    return image;
}

QPoint HSVMarkerPoint(int Size, int H, int S)
{
    const int r = Size / 2;
    const int d = scaledMulDiv(r, S, 255);
    // Negated because y grows downwards on the screen: hue 90 has to land above the centre.
    const double a = -H * M_PI / 180;
    return {r + roundEven(std::cos(a) * d), r + roundEven(std::sin(a) * d)};
}

// The inverse of HSVMarkerPoint. With Size 180 a point 45 pixels right of the centre gives hue 360
// and saturation 45 * 255 / 90 = 127.5, rounded to 128; the marker for 128 is again 45 pixels out.
void HueSaturationAt(int Size, QPoint At, int &H, int &S)
{
    const int r = Size / 2;
    const int dx = At.x() - r, dy = At.y() - r;
    H = int(std::lround(std::atan2(double(-dy), double(dx)) * 180 / M_PI + 360));
    if (H > 360)
        H -= 360;
    else if (H < 0)
        H += 360;
    const int distance = int(std::lround(std::sqrt(double(dx * dx + dy * dy))));
    // Beyond the rim the saturation stays at 255 while the angle still counts, so a drag that
    // leaves the disc goes on choosing hues.
    S = distance <= r && r > 0 ? scaledMulDiv(distance, 255, r) : 255;
}

// ---------------------------------------------------------------------------

THueSatWheel::THueSatWheel(QWidget *Parent) : QWidget(Parent)
{
    setMinimumSize(180, 180);
    setCursor(Qt::CrossCursor);
}

void THueSatWheel::SetHSV(int H, int S, int V)
{
    FH = H;
    FS = S;
    if (V != FV || FCache.isNull()) {
        FV = V;
        // While dragging only the marker moves over the wheel already drawn.
        if (!FDragging)
            FCache = QImage();
    }
    update();
}

void THueSatWheel::resizeEvent(QResizeEvent *)
{
    FCache = QImage();
}

void THueSatWheel::paintEvent(QPaintEvent *)
{
    // The wheel is a square at the top left, as wide as the shorter side; pickAt has to use the
    // same size for clicks to match the picture.
    const int size = std::min(width(), height());
    if (FCache.isNull() || FCache.width() != size) {
        FCache = MakeHSVWheel(size, FV, palette().color(QPalette::Window));
        FCacheV = FV;
    }
    QPainter p(this);
    p.drawImage(0, 0, FCache);
    // Without saturation the marker would only cover the centre, so none is drawn.
    if (FS == 0 || FH < 0 || FH > 360)
        return;
    const QPoint at = HSVMarkerPoint(size, FH, FS);
    p.setBrush(Qt::NoBrush);
    // A black ring around a white one stays visible on light and dark colours alike.
    p.setPen(Qt::black);
    p.drawEllipse(QRect(at - QPoint(5, 5), at + QPoint(5, 5)));
    p.setPen(Qt::white);
    p.drawEllipse(QRect(at - QPoint(4, 4), at + QPoint(4, 4)));
}

void THueSatWheel::pickAt(QPoint At)
{
    int h, s;
    HueSaturationAt(std::min(width(), height()), At, h, s);
    emit picked(h, s);
}

void THueSatWheel::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    pickAt(Event->position().toPoint());
}

void THueSatWheel::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragging && (Event->buttons() & Qt::LeftButton))
        pickAt(Event->position().toPoint());
}

void THueSatWheel::mouseReleaseEvent(QMouseEvent *)
{
    FDragging = false;
}

// ---------------------------------------------------------------------------

TLightnessSlider::TLightnessSlider(QWidget *Parent) : QWidget(Parent)
{
    setFixedWidth(36);
    setMinimumHeight(120);
}

void TLightnessSlider::SetHSL(int H, int S, int L)
{
    FH = H;
    FS = S;
    FL = L;
    update();
}

int TLightnessSlider::LightnessAt(int Y, int Height, bool Saturated)
{
    // The top is 100 and the bottom 0: at height 200, Y 50 gives 100 - 25 = 75. Clamping matters
    // because a drag keeps sending positions after the pointer has left the bar.
    int l = 100 - int(std::lround(double(std::clamp(Y, 0, Height)) / std::max(1, Height) * 100));
    // The ends of a coloured slider are plain white and black: keep the hue.
    if (Saturated)
        l = l > 97 ? 98 : (l < 3 ? 2 : l);
    return l;
}

void TLightnessSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int h = height();
    // The 8 pixels on the right are kept free for the triangle that marks the current lightness.
    const int w = width() - 8;
    for (int row = 0; row < h; ++row) {
        const int l = int(std::lround(double(h - row) / h * 100));
        p.setPen(platform::toQColor(foundation::HSLToColor(FH, FS, l)));
        p.drawLine(0, row, w - 1, row);
    }
    const int y = int(std::lround((100 - FL) / 100.0 * h));
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::WindowText));
    const QPoint tri[3] = {{w + 1, y}, {width() - 1, y - 5}, {width() - 1, y + 5}};
    p.drawPolygon(tri, 3);
}

void TLightnessSlider::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        emit lightnessPicked(LightnessAt(int(Event->position().y()), height(), FS != 0));
}

void TLightnessSlider::mouseMoveEvent(QMouseEvent *Event)
{
    if (Event->buttons() & Qt::LeftButton)
        emit lightnessPicked(LightnessAt(int(Event->position().y()), height(), FS != 0));
}

void TLightnessSlider::mouseReleaseEvent(QMouseEvent *)
{
    // Sent for the release of any button, whether or not a lightness was picked before it.
    emit released();
}

// ---------------------------------------------------------------------------

TColorGrid::TColorGrid(QWidget *Parent) : QWidget(Parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TColorGrid::SetColors(const QList<TColorData> &Colors, int Columns, int CellSize)
{
    FColors = Colors;
    // At least one column, since Rows and IndexAt divide by it, and cells of at least 4 pixels, so
    // that something is left inside the borders. The old selection is dropped because its index
    // belongs to the previous list.
    FColumns = std::max(1, Columns);
    FCell = std::max(4, CellSize);
    FSelected = -1;
    setFixedSize(sizeHint());
    update();
}

int TColorGrid::Rows() const
{
    // Rounds up: 17 colours in 8 columns make (17 + 7) / 8 = 3 rows. An empty list still takes one
    // row.
    return std::max(1, int((FColors.size() + FColumns - 1) / FColumns));
}

QSize TColorGrid::sizeHint() const
{
    return {FColumns * FCell + 1, Rows() * FCell + 1};
}

void TColorGrid::ClearSelection()
{
    FSelected = -1;
    update();
}

int TColorGrid::IndexAt(QPoint At) const
{
    // Integer division truncates towards zero, so without this test a point just left of or above
    // the grid would hit the first column or row.
    if (At.x() < 0 || At.y() < 0)
        return -1;
    const int col = At.x() / FCell, row = At.y() / FCell;
    // The widget is one pixel wider than its cells; that pixel would otherwise count as the first
    // cell of the next row.
    if (col >= FColumns)
        return -1;
    const int index = row * FColumns + col;
    return index < FColors.size() ? index : -1;
}

void TColorGrid::Select(int Index)
{
    // Takes the -1 of IndexAt too: a click on an empty cell leaves the selection as it is and
    // sends no signal.
    if (Index < 0 || Index >= FColors.size())
        return;
    FSelected = Index;
    update();
    emit colorSelected(FColors[Index]);
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    for (int i = 0; i < Rows() * FColumns; ++i) {
        const QRect cell((i % FColumns) * FCell, (i / FColumns) * FCell, FCell, FCell);
        if (i >= FColors.size()) {
            p.fillRect(cell, face);
            continue;
        }
        p.fillRect(cell.adjusted(1, 1, -1, -1), platform::toQColor(FColors[i].Color));
        if (i == FSelected) {
            p.setPen(Qt::black);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(Qt::white);
            p.drawRect(cell.adjusted(1, 1, -2, -2));
        }
    }
}

void TColorGrid::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton)
        Select(IndexAt(Event->position().toPoint()));
}

void TColorGrid::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint at = Event->position().toPoint();
    // Measured from the last position handled, not the last event, so slow movement adds up and
    // still updates the hint.
    if ((at - FLastHint).manhattanLength() < 2)
        return;
    FLastHint = at;
    const int i = IndexAt(at);
    if (i < 0) {
        QToolTip::hideText();
        return;
    }
    const QString text =
        FColors[i].Code.isEmpty() ? foundation::ColorToHex(FColors[i].Color) : FColors[i].Code;
    QToolTip::showText(mapToGlobal(at + QPoint(0, 25)), text, this);
}

// ---------------------------------------------------------------------------

bool TfmColorPickerScreen::Available(QString *Why)
{
    const QString platform = QGuiApplication::platformName();
    // Only the X11 platform plugin qualifies. Why may be null and is left untouched on success.
    if (platform == QLatin1String("xcb"))
        return true;
    if (Why) {
        if (platform.startsWith(QLatin1String("wayland")))
            *Why = QStringLiteral("Picking a colour from the screen is not available under "
                                  "Wayland: the desktop does not let programs read the screen.");
        else
            *Why = QStringLiteral("Picking a colour from the screen is not available on this "
                                  "display (%1).")
                       .arg(platform);
    }
    return false;
}

TfmColorPickerScreen::TfmColorPickerScreen(QWidget *Parent) : QDialog(Parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

// Widget coordinates index the image directly, so Image should have the size of Geometry.
void TfmColorPickerScreen::SetDesktop(const QImage &Image, const QRect &Geometry)
{
    FDesktop = Image;
    setGeometry(Geometry);
}

// Call this before the dialog is shown, or the dialog would be in its own picture.
void TfmColorPickerScreen::GrabDesktop()
{
    QRect all;
    for (QScreen *s : QGuiApplication::screens())
        all |= s->geometry();
    QImage image(all.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    for (QScreen *s : QGuiApplication::screens()) {
        const QPixmap shot = s->grabWindow(0);
        // Screens left of or above the primary one have negative coordinates, hence the shift:
        // with one starting at x -1920, the screen at 0 is drawn at 1920. The target rectangle
        // also scales high-density shots down to logical pixels.
        p.drawPixmap(QRect(s->geometry().topLeft() - all.topLeft(), s->geometry().size()), shot);
    }
    p.end();
    SetDesktop(image, all);
}

QColor TfmColorPickerScreen::ColorAt(QPoint Local) const
{
    if (!QRect(QPoint(0, 0), FDesktop.size()).contains(Local))
        return QColor();
    return FDesktop.pixelColor(Local);
}

void TfmColorPickerScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, FDesktop);
    if (FMouse.x() < 0)
        return;
    // The pixels around the pointer, magnified, with the one under it framed.
    constexpr int radius = 6, zoom = 10;
    const QRect source(FMouse - QPoint(radius, radius), QSize(2 * radius + 1, 2 * radius + 1));
    const int side = source.width() * zoom;
    QPoint at = FMouse + QPoint(16, 16);
    // The box flips to the other side of the pointer where it would not fit. It is 13 * 10 = 130
    // pixels wide, so at x 1800 of 1920 it would end at 1948 and moves to 1654. Vertically, 24
    // more pixels are reserved for the colour line below the box.
    if (at.x() + side + 2 > width())
        at.setX(FMouse.x() - side - 16);
    if (at.y() + side + 24 > height())
        at.setY(FMouse.y() - side - 40);
    const QRect box(at, QSize(side, side));
    p.fillRect(box.adjusted(-2, -2, 2, 24), palette().color(QPalette::Window));
    // Each desktop pixel must stay a hard-edged square of 10 by 10.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Parts of the source beyond the desktop come back black from QImage::copy, which keeps the
    // pointer's pixel in the middle at the edges.
    p.drawImage(box, FDesktop.copy(source));
    p.setPen(Qt::black);
    p.drawRect(box.adjusted(-1, -1, 0, 0));
    const QRect centre(at + QPoint(radius * zoom, radius * zoom), QSize(zoom, zoom));
    p.setPen(Qt::white);
    p.drawRect(centre.adjusted(-1, -1, 0, 0));
    p.setPen(Qt::black);
    p.drawRect(centre.adjusted(-2, -2, 1, 1));
    const QColor c = ColorAt(FMouse);
    p.fillRect(QRect(box.left(), box.bottom() + 4, 18, 18), c);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(box.left() + 24, box.bottom() + 4, side - 24, 18), Qt::AlignVCenter,
               c.name(QColor::HexRgb).toUpper());
}

void TfmColorPickerScreen::mouseMoveEvent(QMouseEvent *Event)
{
    FMouse = Event->position().toPoint();
    update();
}

void TfmColorPickerScreen::mousePressEvent(QMouseEvent *Event)
{
    const QColor c = ColorAt(Event->position().toPoint());
    // ColorAt gives an invalid colour outside the image; such a click leaves the dialog open.
    if (Event->button() != Qt::LeftButton || !c.isValid())
        return;
    Picked = c;
    accept();
}

void TfmColorPickerScreen::keyPressEvent(QKeyEvent *Event)
{
    // QDialog's own key handling is not called, so Escape has to be handled here, and Enter does
    // nothing.
    if (Event->key() == Qt::Key_Escape)
        reject();
}

} // namespace webtools
