/*
 * Draws a page ruler and turns mouse drags on it into new margins and slider indents, held in
 * pixels. Margins are measured from the page's edges and sliders from the margins, so painting,
 * hit testing and dragging share one set of geometry functions and moving a margin carries its
 * sliders along. A press marks an item as dragging, moves go to DragSliderTo or DragIndentationTo,
 * which limit, snap and store the indent, and the release reports the item before clearing its
 * flag. The order of items in both collections matters: margins are looked up by index, and drag
 * limits depend on which slider comes first.
 */
#include "editor/EasyRuler.h"

#include "platform/ColorPalette.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// Computes a * b / c for pixel and mark conversions. The -1 for a zero divisor can also be a
// genuine result, so callers must pass a nonzero c; Snap does, because Ppi() is at least 1.
int scaleMulDiv(long long a, long long b, long long c)
{
    // Rounds half away from zero, as the scale's conversions expect.
    if (c == 0)
        return -1;
    // The product is formed in floating point so that it can't overflow an integer before the
    // division. For example 100 * 254 / 2400 gives 10.58, returned as 11.
    const long double v = static_cast<long double>(a) * b / c;
    return int(std::llround(v));
}

QColor sys(platform::TColor c)
{
    return platform::toQColor(c);
}

// Paints the dotted guide line over the ruler's parent; drawn in the window-text colour
// so that it reads on the page as the original's inverted line did.
class TMoveLine : public QWidget {
public:
    // The parent must not be null, since its rect is read here; drawMoveLine checks for a host
    // before creating the overlay.
    explicit TMoveLine(QWidget *parent) : QWidget(parent)
    {
        // The overlay covers the whole parent, so it has to let mouse events through to the
        // widgets below and leave its background unfilled, or it would block and hide them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(parent->rect());
    }
    // In the parent's coordinates, which match the overlay's own because it fills the parent from
    // its origin. A default QLine means there is nothing to draw.
    QLine line;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (line.isNull())
            return;
        QPainter p(this);
        QPen pen(sys(platform::clWindowText));
        pen.setStyle(Qt::DotLine);
        pen.setWidth(1);
        p.setPen(pen);
        p.drawLine(line);
    }
};

} // namespace

// ---- collections -----------------------------------------------------------------------

TEasyRulerIndentation *TEasyRulerIndentations::Add()
{
    // Each item has its own heap allocation, so the returned pointer survives later growth of the
    // vector. It dies with Clear or Assign.
    FItems.push_back(std::make_unique<TEasyRulerIndentation>());
    return FItems.back().get();
}

void TEasyRulerIndentations::Assign(const TEasyRulerIndentations &source)
{
    // Without this check, clearing the list below would also empty the source.
    if (&source == this)
        return;
    FItems.clear();
    for (const auto &item : source.FItems)
        FItems.push_back(std::make_unique<TEasyRulerIndentation>(*item));
}

// Appends a slider whose top is worked out from the ruler's height now, or from 25 without a
// ruler; a later resize doesn't move it. At height 25 the left and right sliders start at 10 and
// the bottom one at 17, directly below the left one's eight rows. A new slider type needs its own
// case, because s is null until one assigns it.
TEasyRulerSlider *TEasyRulerSliders::AddSlider(TEasyRulerSliderType type,
                                               TEasySliderOrientation orientation,
                                               const TEasyRuler *ruler)
{
    std::unique_ptr<TEasyRulerSlider> s;
    const int h = ruler ? ruler->height() : 25;
    switch (type) {
    case TEasyRulerSliderType::rtFirst:
        s = std::make_unique<TFirstRulerSlider>();
        s->SetTop(3);
        break;
    case TEasyRulerSliderType::rtLeft:
        s = std::make_unique<TLeftRulerSlider>();
        s->SetTop(h - 15);
        break;
    case TEasyRulerSliderType::rtRight:
        s = std::make_unique<TRightRulerSlider>();
        s->SetIndent(0);
        // Makes the indent count leftwards from the right margin; the other types keep the default
        // and count rightwards from the left margin.
        s->FIndentOrientation = TEasyIndentOrientation::ioRight;
        s->SetTop(h - 15);
        break;
    case TEasyRulerSliderType::rtBottom:
        s = std::make_unique<TBottomRulerSlider>();
        s->SetTop(h - 8);
        break;
    case TEasyRulerSliderType::rtTable:
        s = std::make_unique<TTableRulerSlider>();
        s->SetTop(5);
        break;
    }
    s->SetSliderType(type);
    s->FOrientation = orientation;
    FItems.push_back(std::move(s));
    return FItems.back().get();
}

void TEasyRulerSliders::Assign(const TEasyRulerSliders &source)
{
    if (&source == this)
        return;
    FItems.clear();
    // Clone keeps the concrete slider class, and with it the drawing and size overrides. The copy
    // also carries indents and drag state.
    for (const auto &item : source.FItems)
        FItems.push_back(item->Clone());
}

// ---- slider drawing --------------------------------------------------------------------

void TEasyRulerSlider::PaintToCanvas(QPainter &canvas, const QRect &r, TEasySliderOrientation) const
{
    // The upward arrow of the left and right indents.
    const int midY = r.top() + r.height() / 2 + 1;
    // For a slider 8 high with its top at 10, the base lies at 17, the sides rise to 15 and the
    // tip is at 11.
    QPolygon poly;
    poly << QPoint(r.left(), r.bottom()) << QPoint(r.right(), r.bottom()) << QPoint(r.right(), midY)
         << QPoint(r.left() + r.width() / 2, r.top() + 1) << QPoint(r.left(), midY);
    canvas.drawPolygon(poly);
}

void TFirstRulerSlider::PaintToCanvas(QPainter &canvas, const QRect &rect,
                                      TEasySliderOrientation orientation) const
{
    // Two columns narrower than the rect used for hit testing, so the clickable area extends
    // slightly past the drawn shape on the right.
    const QRect r = rect.adjusted(0, 0, -2, 0);
    const int midY = r.top() + r.height() / 2;
    const int cx = r.left() + r.width() / 2;
    QPolygon poly;
    if (orientation == TEasySliderOrientation::toDown)
        poly << QPoint(r.left(), r.top()) << QPoint(r.right(), r.top()) << QPoint(r.right(), midY)
             << QPoint(cx, r.bottom()) << QPoint(r.left(), midY);
    else
        poly << QPoint(r.left(), r.bottom()) << QPoint(r.right(), r.bottom())
             << QPoint(r.right(), midY) << QPoint(cx, r.top()) << QPoint(r.left(), midY);
    canvas.drawPolygon(poly);
}

void TBottomRulerSlider::PaintToCanvas(QPainter &canvas, const QRect &rect,
                                       TEasySliderOrientation) const
{
    // A one pixel pen outlines one column more than the rect's width, so the width is cut by one:
    // 9 wide draws across the slider's 10 columns.
    canvas.drawRect(rect.adjusted(0, 1, -1, 0));
}

void TTableRulerSlider::PaintToCanvas(QPainter &canvas, const QRect &r,
                                      TEasySliderOrientation) const
{
    // Built from filled rects only, so the pen and brush set by paintTo have no effect here: two
    // light side strips, a dark middle and a 4 by 4 grid of white dots spaced two pixels apart.
    canvas.fillRect(QRect(r.left(), r.top(), 2, r.height()), sys(platform::clBtnFace));
    canvas.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), sys(platform::clBtnFace));
    canvas.fillRect(r.adjusted(2, 0, -2, 0), sys(platform::clBtnShadow));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            canvas.fillRect(QRect(r.left() + 4 + i * 2, r.top() + 2 + j * 2, 1, 1), Qt::white);
}

// ---- the ruler -------------------------------------------------------------------------

TEasyRuler::TEasyRuler(QWidget *parent) : QWidget(parent)
{
    // Moves must arrive without a pressed button too, so that the cursor can change over a
    // margin's grip.
    setMouseTracking(true);
    // Tells Qt not to clear the widget first, which holds only as long as paintEvent covers every
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Must be set before setupOrientation, because makeSliders reads roShowSliders and would
    // create nothing from an empty set.
    FOptions = {TEasyRulerOption::roDiscrete, TEasyRulerOption::roShowSliders,
                TEasyRulerOption::roDrawMoveLine};
    // The left margin has to be item 0 and the right one item 1, since LeftPageIndent and
    // RightPageIndent go by index and not by orientation.
    FIndentations.Add()->SetOrientation(TEasyIndentOrientation::ioLeft);
    FIndentations.Add()->SetOrientation(TEasyIndentOrientation::ioRight);
    setupOrientation();
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(7);
    setFont(f);
    // FontChanged is virtual, but called from the constructor it runs this class's version, not a
    // subclass's override.
    FontChanged();
}

TEasyRuler::~TEasyRuler()
{
    // The overlay is a child of the ruler's parent, so it would outlive the ruler. If the parent
    // has destroyed it already, the QPointer is null and the delete does nothing.
    delete FMoveLine.data();
}

int TEasyRuler::Ppi() const
{
    // A positive value from SetPpi wins over the screen. Otherwise the primary screen's horizontal
    // density is used, kept at 1 or more because Snap divides by it.
    if (FPpi > 0)
        return FPpi;
    if (QScreen *s = QGuiApplication::primaryScreen())
        return std::max(1, int(std::lround(s->logicalDotsPerInchX())));
    return 96;
}

// Turning horizontal resets the size to 400 by 25 and the page to 0..400, so page bounds have to
// be set after the orientation. Turning vertical drops the sliders and swaps the size but keeps
// the page bounds.
void TEasyRuler::setupOrientation()
{
    FSliders.Clear();
    if (horizontal()) {
        resize(400, 25);
        FPageStart = 0;
        FPageEnd = 400;
        makeSliders();
    } else {
        resize(25, 400);
    }
}

// Discards the current sliders, so their indents go back to 0 and pointers to them become invalid.
void TEasyRuler::makeSliders()
{
    FSliders.Clear();
    if (!horizontal() || !FOptions.has(TEasyRulerOption::roShowSliders))
        return;
    // The right slider comes last because DragSliderTo lets a left-measured slider be stopped only
    // by right-measured ones later in the list. The same order decides which slider is painted on
    // top and which is hit first.
    FSliders.AddSlider(TEasyRulerSliderType::rtFirst, TEasySliderOrientation::toDown, this);
    FSliders.AddSlider(TEasyRulerSliderType::rtLeft, TEasySliderOrientation::toUp, this);
    FSliders.AddSlider(TEasyRulerSliderType::rtBottom, TEasySliderOrientation::toUp, this);
    FSliders.AddSlider(TEasyRulerSliderType::rtRight, TEasySliderOrientation::toDown, this);
}

void TEasyRuler::SetSliders(const TEasyRulerSliders &value)
{
    // The ruler takes copies; pointers to its former sliders are invalid afterwards.
    FSliders.Assign(value);
    update();
}

void TEasyRuler::SetIndentations(const TEasyRulerIndentations &value)
{
    FIndentations.Assign(value);
    update();
}

void TEasyRuler::SetOrientation(TEasyRulerOrientation value)
{
    if (FOrientation == value)
        return;
    FOrientation = value;
    setupOrientation();
    update();
}

int TEasyRuler::LeftPageIndent() const
{
    return FIndentations.Count() > 0 ? FIndentations.Items(0)->Indent() : 0;
}

void TEasyRuler::SetLeftPageIndent(int value)
{
    if (FIndentations.Count() > 0 && LeftPageIndent() != value) {
        FIndentations.Items(0)->SetIndent(value);
        update();
    }
}

int TEasyRuler::RightPageIndent() const
{
    return FIndentations.Count() > 1 ? FIndentations.Items(1)->Indent() : 0;
}

void TEasyRuler::SetRightPageIndent(int value)
{
    if (FIndentations.Count() > 1 && RightPageIndent() != value) {
        FIndentations.Items(1)->SetIndent(value);
        update();
    }
}

void TEasyRuler::SetPageStart(int value)
{
    if (FPageStart != value) {
        FPageStart = value;
        update();
    }
}

void TEasyRuler::SetPageEnd(int value)
{
    if (FPageEnd != value) {
        FPageEnd = value;
        update();
    }
}

void TEasyRuler::SetPixelsPerMark(int value)
{
    // Snap divides by this value, so it may not fall below 1.
    value = std::max(1, value);
    if (FPixelsPerMark == value)
        return;
    FPixelsPerMark = value;
    // Millimetre and inch scales take their step from Ppi(), so this value doesn't affect how they
    // look.
    if (FUnits == TEasyRulerUnits::erPixels || FUnits == TEasyRulerUnits::erCharacters)
        update();
}

void TEasyRuler::SetOptions(TEasyRulerOptions value)
{
    if (FOptions == value)
        return;
    // The sliders are rebuilt only when their visibility flips, since a rebuild would lose their
    // indents on any unrelated option change.
    const bool sliders =
        FOptions.has(TEasyRulerOption::roShowSliders) != value.has(TEasyRulerOption::roShowSliders);
    FOptions = value;
    if (sliders)
        makeSliders();
    update();
}

void TEasyRuler::SetUnits(TEasyRulerUnits value)
{
    if (FUnits != value) {
        FUnits = value;
        update();
    }
}

// ---- geometry --------------------------------------------------------------------------

int TEasyRuler::IndentationEdge(const TEasyRulerIndentation &item) const
{
    return item.Orientation() == TEasyIndentOrientation::ioLeft ? FPageStart + item.Indent()
                                                                : FPageEnd - item.Indent();
}

// Covers from up to but not including to: a 36 pixel margin on a page starting at 0 fills 0 to 35,
// and equal ends give an empty rect.
static QRect alongRuler(bool horizontal, int from, int to, int across)
{
    return horizontal ? QRect(QPoint(from, 0), QPoint(to - 1, across - 1))
                      : QRect(QPoint(0, from), QPoint(across - 1, to - 1));
}

QRect TEasyRuler::IndentationArea(const TEasyRulerIndentation &item) const
{
    const int edge = IndentationEdge(item);
    return item.Orientation() == TEasyIndentOrientation::ioLeft
               ? alongRuler(horizontal(), FPageStart, edge, across())
               : alongRuler(horizontal(), edge, FPageEnd, across());
}

// A band of eight pixels around the margin's edge, four on either side, across the full thickness
// of the ruler.
QRect TEasyRuler::IndentationGrip(const TEasyRulerIndentation &item) const
{
    const int edge = IndentationEdge(item);
    return alongRuler(horizontal(), edge - 4, edge + 4, across());
}

// With the page at 0..400 and both margins at 36, a left-measured slider with indent 0 sits at 36
// and a right-measured one at 364. DragSliderTo inverts this calculation, so the two must change
// together.
int TEasyRuler::SliderPosition(const TEasyRulerSlider &slider) const
{
    if (slider.FIndentOrientation == TEasyIndentOrientation::ioLeft)
        return LeftPageIndent() + FPageStart + slider.Indent();
    return FPageEnd - slider.Indent() - RightPageIndent();
}

QRect TEasyRuler::SliderRect(const TEasyRulerSlider &slider) const
{
    const int pos = SliderPosition(slider);
    const int half = slider.Width() / 2;
    // QRect's corner points are inclusive, hence the -1: a slider 10 wide at position 36 covers 31
    // to 40.
    return QRect(QPoint(pos - half, slider.Top()),
                 QPoint(pos + half - 1, slider.Top() + slider.Height() - 1));
}

// The step is 2.5 mm or a quarter inch, so four steps make a centimetre or an inch. At 96 pixels
// per inch that is about 9.45 or exactly 24 pixels.
double TEasyRuler::UnitPixels() const
{
    switch (FUnits) {
    case TEasyRulerUnits::erMilimeters:
        return 2.5 * Ppi() / 25.4;
    case TEasyRulerUnits::erInches:
        return Ppi() / 4.0;
    default:
        return FPixelsPerMark;
    }
}

// Converts to a whole number of marks and back. In millimetres at 96 pixels per inch, 100 pixels
// are 10.58 marks, rounded to 11, which lie at 104 pixels; in inches 100 becomes 96.
int TEasyRuler::Snap(int d) const
{
    if (!FOptions.has(TEasyRulerOption::roDiscrete))
        return d;
    const int ppi = Ppi();
    switch (FUnits) {
    case TEasyRulerUnits::erMilimeters: {
        const int marks = scaleMulDiv(d, 254, 25LL * ppi);
        return scaleMulDiv(marks, 25LL * ppi, 254);
    }
    case TEasyRulerUnits::erInches: {
        const int quarters = scaleMulDiv(d, 4, ppi);
        return scaleMulDiv(quarters, ppi, 4);
    }
    default:
        // Integer division cuts off towards zero here instead of rounding: with 8 pixels per mark,
        // 103 becomes 96.
        return d / FPixelsPerMark * FPixelsPerMark;
    }
}

QString TEasyRuler::MarkText(int n) const
{
    const bool fine =
        FUnits == TEasyRulerUnits::erMilimeters || FUnits == TEasyRulerUnits::erInches;
    // Every fourth mark carries a number. In millimetres mark 4 reads 1, for one centimetre; in
    // characters it reads 4. Halfway marks get a bar, and odd marks a dot on the millimetre and
    // inch scales only.
    if (n % 4 == 0)
        return QString::number(FUnits == TEasyRulerUnits::erCharacters ? n : n / 4);
    if (n % 2 == 0)
        return QStringLiteral("|");
    return fine ? QString(QChar(0x00B7)) : QString();
}

// ---- painting --------------------------------------------------------------------------

void TEasyRuler::FontChanged()
{
    FVertFont = font();
    if (FVertFont.family() == QLatin1String("Default"))
        FVertFont.setFamily(QStringLiteral("MS Sans Serif"));
    update();
}

void TEasyRuler::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        FontChanged();
    QWidget::changeEvent(event);
}

void TEasyRuler::paintScale(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(sys(platform::clWindowText));
    const double unit = UnitPixels();
    // With a step of 0 the position would never advance and the loops below would not end.
    if (unit <= 0)
        return;
    const int zero = ZeroPoint();
    const QFontMetrics fm(horizontal() ? font() : FVertFont);
    auto drawMark = [&](int n, int pos) {
        const QString text = MarkText(n);
        if (text.isEmpty())
            return;
        const int w = fm.horizontalAdvance(text);
        if (horizontal()) {
            p.drawText(pos - w / 2, 6 + fm.ascent(), text);
        } else {
            p.save();
            p.setFont(FVertFont);
            // After the turn the text runs upwards, so it starts half its width below the mark to
            // end up centred on it.
            p.translate(6 + fm.ascent(), pos + w / 2);
            p.rotate(-90);
            p.drawText(0, 0, text);
            p.restore();
        }
    };
    // Marks at whole units, each number at the distance it names.
    for (int n = 1;; ++n) {
        // Each position is rounded from n * unit and not added up from rounded steps, so the error
        // stays within half a pixel along the whole ruler. The zero point itself gets no mark.
        const int pos = zero + int(std::lround(n * unit));
        if (pos >= FPageEnd)
            break;
        drawMark(n, pos);
    }
    for (int n = 1;; ++n) {
        const int pos = zero - int(std::lround(n * unit));
        if (pos <= FPageStart)
            break;
        drawMark(n, pos);
    }
}

// Paints from back to front: page background, shaded margins, then the face colour over the
// borders and everything outside the page, which trims the margins to a band. The scale and the
// sliders have to come last or they would be covered.
void TEasyRuler::paintTo(QPainter &p)
{
    const QColor face = sys(platform::clBtnFace);
    p.fillRect(rect(), sys(platform::clWindow));
    for (int i = 0; i < FIndentations.Count(); ++i) {
        const TEasyRulerIndentation &item = *FIndentations.Items(i);
        const QRect area = IndentationArea(item);
        p.fillRect(area, sys(platform::clBtnShadow));
        const bool fromStart = item.Orientation() == TEasyIndentOrientation::ioLeft;
        // A two pixel light strip on the side of the margin that faces the text, marking the edge
        // that can be dragged.
        QRect strip;
        if (horizontal())
            strip = fromStart ? QRect(area.right() - 1, area.top(), 2, area.height())
                              : QRect(area.left(), area.top(), 2, area.height());
        else
            strip = fromStart ? QRect(area.left(), area.bottom() - 1, area.width(), 2)
                              : QRect(area.left(), area.top(), area.width(), 2);
        p.fillRect(strip, face);
    }
    if (horizontal()) {
        p.fillRect(QRect(0, 0, width(), 5), face);
        p.fillRect(QRect(0, height() - 7, width(), 7), face);
        p.fillRect(QRect(0, 0, std::max(0, FPageStart), height()), face);
        p.fillRect(QRect(FPageEnd, 0, std::max(0, width() - FPageEnd), height()), face);
    } else {
        p.fillRect(QRect(0, 0, 5, height()), face);
        p.fillRect(QRect(width() - 7, 0, 7, height()), face);
        p.fillRect(QRect(0, 0, width(), std::max(0, FPageStart)), face);
        p.fillRect(QRect(0, FPageEnd, width(), std::max(0, height() - FPageEnd)), face);
    }
    p.setFont(font());
    paintScale(p);
    if (horizontal()) {
        p.setPen(sys(platform::clWindowText));
        p.setBrush(face);
        for (int i = 0; i < FSliders.Count(); ++i) {
            const TEasyRulerSlider &s = *FSliders.Items(i);
            s.PaintToCanvas(p, SliderRect(s), s.FOrientation);
        }
    }
}

void TEasyRuler::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const QSize want = size() * dpr;
    // The buffer is kept between paints and replaced only when its size in device pixels changes;
    // its pixel ratio lets paintTo go on working in logical coordinates.
    if (FDrawBitmap.size() != want) {
        FDrawBitmap = QImage(want, QImage::Format_RGB32);
        FDrawBitmap.setDevicePixelRatio(dpr);
    }
    {
        // The inner scope ends this painter before the image is drawn to the widget.
        QPainter bp(&FDrawBitmap);
        paintTo(bp);
    }
    QPainter p(this);
    p.drawImage(0, 0, FDrawBitmap);
}

QImage TEasyRuler::Render()
{
    // Uses one image pixel per logical pixel whatever the screen's ratio, so the result has the
    // widget's logical size.
    QImage img(size(), QImage::Format_RGB32);
    QPainter p(&img);
    paintTo(p);
    return img;
}

// ---- dragging --------------------------------------------------------------------------

void TEasyRuler::repaintSlider(const TEasyRulerSlider &slider)
{
    // The extra pixel on each side takes in outlines that the pen draws just outside the rect,
    // such as the bottom slider's lower edge.
    update(SliderRect(slider).adjusted(-1, -1, 1, 1));
}

// Moves the guide line to pos, a coordinate along the ruler, or hides it when pos is negative. The
// line starts at the ruler's far edge and runs across the parent, so the ruler's own position is
// added.
void TEasyRuler::drawMoveLine(int pos)
{
    // Only a parent that shows pages gets the guide line.
    QWidget *host = parentWidget();
    if (!FOptions.has(TEasyRulerOption::roDrawMoveLine) || !host)
        return;
    if (!FMoveLine)
        FMoveLine = new TMoveLine(host);
    auto *overlay = static_cast<TMoveLine *>(FMoveLine.data());
    // The parent may have been resized since the last drag.
    overlay->setGeometry(host->rect());
    FDrawX = pos;
    if (pos < 0)
        overlay->line = QLine();
    else if (horizontal())
        overlay->line = QLine(x() + pos, y() + height(), x() + pos, host->height());
    else
        overlay->line = QLine(x() + width(), y() + pos, host->width(), y() + pos);
    overlay->raise();
    overlay->setVisible(pos >= 0);
    overlay->update();
}

void TEasyRuler::DragSliderTo(TEasyRulerSlider &slider, int x)
{
    int index = -1;
    for (int i = 0; i < FSliders.Count(); ++i)
        if (FSliders.Items(i) == &slider)
            index = i;
    const bool table = slider.SliderType() == TEasyRulerSliderType::rtTable;
    // Keeps 40 pixels between sliders measured from opposite sides: with the right slider at 364,
    // a left one stops at 324. A table slider is limited both ways, by left-measured sliders
    // before it and right-measured ones after it.
    for (int j = 0; j < FSliders.Count(); ++j) {
        const TEasyRulerSlider &o = *FSliders.Items(j);
        if (slider.FIndentOrientation == TEasyIndentOrientation::ioLeft && j > index &&
            o.FIndentOrientation == TEasyIndentOrientation::ioRight)
            x = std::min(x, SliderPosition(o) - 40);
        if ((slider.FIndentOrientation == TEasyIndentOrientation::ioRight || table) && j < index &&
            o.FIndentOrientation == TEasyIndentOrientation::ioLeft)
            x = std::max(x, SliderPosition(o) + 40);
    }
    // Snapping is relative to the scale's zero point, so sliders land on the drawn marks. For a
    // right-measured slider the distance is then turned into an indent: with the page at 0..400
    // and margins of 36, d = 265 gives 400 - 36 - 0 - 36 - 265 = 63, which SliderPosition maps
    // back to 301.
    const int d = Snap(x - ZeroPoint());
    const int old = slider.Indent();
    repaintSlider(slider);
    if (slider.FIndentOrientation == TEasyIndentOrientation::ioLeft)
        slider.SetIndent(d);
    else
        slider.SetIndent(FPageEnd - RightPageIndent() - FPageStart - LeftPageIndent() - d);
    repaintSlider(slider);
    // Taken after SetIndent, which stops at 0, so followers shift by what the slider really moved
    // and not by what the mouse asked for.
    const int change = slider.Indent() - old;

    // Repaints both the old and the new place, as the rect depends on the indent.
    auto follow = [&](TEasyRulerSlider &o, int indent) {
        repaintSlider(o);
        o.SetIndent(indent);
        repaintSlider(o);
    };
    // Left and bottom always share one indent. Dragging bottom also shifts the first-line slider
    // by the same amount, going from 38 to 57 when bottom goes from 19 to 38, while dragging left
    // leaves it alone. A table slider pushes all table sliders after it, keeping their spacing.
    for (int j = 0; j < FSliders.Count(); ++j) {
        TEasyRulerSlider &o = *FSliders.Items(j);
        if (&o == &slider)
            continue;
        switch (slider.SliderType()) {
        case TEasyRulerSliderType::rtLeft:
            if (o.SliderType() == TEasyRulerSliderType::rtBottom)
                follow(o, slider.Indent());
            break;
        case TEasyRulerSliderType::rtBottom:
            if (o.SliderType() == TEasyRulerSliderType::rtLeft)
                follow(o, slider.Indent());
            else if (o.SliderType() == TEasyRulerSliderType::rtFirst)
                follow(o, o.Indent() + change);
            break;
        case TEasyRulerSliderType::rtTable:
            if (j > index && o.SliderType() == TEasyRulerSliderType::rtTable)
                follow(o, o.Indent() + change);
            break;
        default:
            break;
        }
    }
    // Small mouse moves often snap to the same position; the guide line is then left as it is.
    const int pos = SliderPosition(slider);
    if (FOptions.has(TEasyRulerOption::roDrawMoveLine) && pos != FDrawX)
        drawMoveLine(pos);
}

// Sets a margin from the mouse position while leaving at least 40 pixels, before snapping, to the
// neighbouring margin in the list. With the page at 0..400 and the other margin at 36, the limit
// for either margin is 324.
void TEasyRuler::DragIndentationTo(TEasyRulerIndentation &item, QPoint pt)
{
    int index = -1;
    for (int i = 0; i < FIndentations.Count(); ++i)
        if (FIndentations.Items(i) == &item)
            index = i;
    const int coord = horizontal() ? pt.x() : pt.y();
    int indent;
    if (item.Orientation() == TEasyIndentOrientation::ioRight) {
        indent = FPageEnd - coord;
        if (index > 0)
            indent = std::min(indent, FPageEnd - FIndentations.Items(index - 1)->Indent() -
                                          FPageStart - 40);
    } else {
        int c = coord;
        if (index >= 0 && index + 1 < FIndentations.Count())
            c = std::min(c, FPageEnd - FIndentations.Items(index + 1)->Indent() - 40);
        indent = c - FPageStart;
    }
    // Snapping may round a narrow margin down to nothing; a margin stays grippable.
    indent = std::max(2, Snap(std::max(2, indent)));
    item.SetIndent(indent);
    if (FOptions.has(TEasyRulerOption::roDrawMoveLine))
        drawMoveLine(IndentationEdge(item));
    // The whole ruler is repainted because the zero point, the scale and the sliders all depend on
    // the margins.
    update();
}

void TEasyRuler::DoChange(TEasyRulerItem *item)
{
    if (OnChange)
        OnChange(this, item);
}

void TEasyRuler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    // Makes the first move of a slider drag differ from the stored position, so that the guide
    // line appears.
    FDrawX = -1;
    // Sliders are tested before margins and win where they overlap. With a left margin of 36 and
    // indents at 0 they cover 31 to 40 from row 3 down, leaving the margin's grip only the top
    // three rows.
    for (int i = 0; i < FSliders.Count(); ++i) {
        TEasyRulerSlider &s = *FSliders.Items(i);
        if (SliderRect(s).contains(pt)) {
            setCursor(Qt::ArrowCursor);
            s.SetPrevIndent(s.Indent());
            s.SetDragging(true);
            repaintSlider(s);
            return;
        }
    }
    for (int i = 0; i < FIndentations.Count(); ++i) {
        TEasyRulerIndentation &it = *FIndentations.Items(i);
        if (IndentationGrip(it).contains(pt)) {
            // The indent before the drag is kept so that an OnChange handler can compare it with
            // the new one.
            it.SetPrevIndent(it.Indent());
            it.SetDragging(true);
            return;
        }
    }
}

void TEasyRuler::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    const bool fixed = FOptions.has(TEasyRulerOption::roFixedIndents);
    bool overGrip = false;
    for (int i = 0; i < FIndentations.Count(); ++i) {
        const TEasyRulerIndentation &it = *FIndentations.Items(i);
        if (!it.Dragging() && !fixed && IndentationGrip(it).contains(pt))
            overGrip = true;
    }
    if (overGrip)
        setCursor(horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
    else
        unsetCursor();

    // Moves without the left button only serve the cursor handling above.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    for (int i = 0; i < FSliders.Count(); ++i) {
        TEasyRulerSlider &s = *FSliders.Items(i);
        if (s.Dragging()) {
            DragSliderTo(s, pt.x());
            return;
        }
    }
    if (fixed)
        return;
    for (int i = 0; i < FIndentations.Count(); ++i) {
        TEasyRulerIndentation &it = *FIndentations.Items(i);
        if (it.Dragging()) {
            DragIndentationTo(it, pt);
            return;
        }
    }
}

void TEasyRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (FDrawX >= 0)
        drawMoveLine(-1);
    FDrawX = -1;
    // Collected first, so that handlers aren't called while the lists are being walked. A press
    // and release without a move is collected as well.
    std::vector<TEasyRulerItem *> ended;
    for (int i = 0; i < FSliders.Count(); ++i)
        if (FSliders.Items(i)->Dragging())
            ended.push_back(FSliders.Items(i));
    for (int i = 0; i < FIndentations.Count(); ++i)
        if (FIndentations.Items(i)->Dragging())
            ended.push_back(FIndentations.Items(i));
    // Handlers run while Dragging() is still true; the flags are cleared only after all of them
    // have returned.
    for (TEasyRulerItem *item : ended)
        DoChange(item);
    for (int i = 0; i < FSliders.Count(); ++i)
        FSliders.Items(i)->SetDragging(false);
    for (int i = 0; i < FIndentations.Count(); ++i)
        FIndentations.Items(i)->SetDragging(false);
}

} // namespace editor
