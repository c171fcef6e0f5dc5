/*
 * Lets plug-in scripts draw and hold pictures by mapping canvas calls onto a QPainter and keeping
 * bitmaps and icons as QImages. A canvas owns no painter: a bitmap opens one on its image when a
 * script reads Canvas and lends it out, and reading, replacing or resizing the image closes it and
 * takes it back from the canvas. Brush, pen and font are plain values the canvas applies when it
 * draws. Failures become script errors, after which the C++ method returns normally. The class
 * objects at the end create pictures as children of the plug-in, so they go when it goes.
 */
#include "extensibility/objectmodel/scriptgraphics.h"

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/script/scriptengine.h"

#include "foundation/proclib.h"
#include "platform/ColorPalette.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QJSEngine>
#include <QPainter>

namespace extensibility {

namespace {

// The engine is found through the object itself, so an object no engine has wrapped yet reports
// nothing. throwError only marks the error as pending and the script sees it once the C++ method
// returns, so a caller must still return by itself.
void scriptError(const QObject *Object, const QString &Message)
{
    if (QJSEngine *engine = qjsEngine(Object))
        engine->throwError(Message);
}

// A value that does not map to a valid colour is drawn black, so callers always get a colour they
// can use.
QColor colorOf(int Value)
{
    const QColor c = platform::toQColor(platform::TColor(Value));
    return c.isValid() ? c : QColor(Qt::black);
}

// Scripts give Right and Bottom as the first column and row outside the area, while a QRect built
// from two points includes both. Hence the -1: (0, 0, 16, 16) becomes pixels 0 to 15, a width of
// 16. Corners given in the wrong order are swapped by normalized().
QRect rectOf(int Left, int Top, int Right, int Bottom)
{
    return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)).normalized();
}

} // namespace

// ---------------------------------------------------------------------------
// Canvas

TScriptableCanvas::TScriptableCanvas(QObject *Parent)
    : QObject(Parent), FBrush(this), FPen(this), FFont(this)
{
    // Brush, pen and font are members of the canvas and not separate heap objects, so the script
    // engine must never delete them, even when no script value refers to them any more.
    KeepProgramOwnership(this);
    for (QObject *part : {static_cast<QObject *>(&FBrush), static_cast<QObject *>(&FPen),
                          static_cast<QObject *>(&FFont)})
        KeepProgramOwnership(part);
}

// Every drawing method gets its painter here and does nothing on null, because by then the script
// error has been raised.
QPainter *TScriptableCanvas::live()
{
    if (!FPainter)
        scriptError(this, QStringLiteral("The canvas can only be drawn on while the program "
                                         "asks for the drawing"));
    return FPainter;
}

// Copies the script's settings to the painter just before a shape is drawn, so a change of Pen or
// Brush takes effect with the next call. A negative width is raised to 0, which Qt draws as a line
// one pixel wide. Lines pass false for Fill, and a brush style other than 0 leaves shapes
// unfilled.
void TScriptableCanvas::prepare(QPainter &P, bool Fill)
{
    P.setPen(QPen(colorOf(FPen.Color), std::max(0, FPen.Width)));
    P.setBrush(Fill && FBrush.Style == 0 ? QBrush(colorOf(FBrush.Color)) : Qt::NoBrush);
}

void TScriptableCanvas::FillRect(int Left, int Top, int Right, int Bottom)
{
    // The painter is checked before the brush style, so a clear brush still raises the error when
    // drawing is over.
    if (QPainter *p = live())
        if (FBrush.Style == 0)
            p->fillRect(rectOf(Left, Top, Right, Bottom), colorOf(FBrush.Color));
}

void TScriptableCanvas::Rectangle(int Left, int Top, int Right, int Bottom)
{
    if (QPainter *p = live()) {
        prepare(*p, true);
        p->drawRect(rectOf(Left, Top, Right, Bottom));
    }
}

void TScriptableCanvas::Ellipse(int Left, int Top, int Right, int Bottom)
{
    if (QPainter *p = live()) {
        prepare(*p, true);
        p->drawEllipse(rectOf(Left, Top, Right, Bottom));
    }
}

// Only remembers the position, so it needs no painter and raises no error.
void TScriptableCanvas::MoveTo(int X, int Y)
{
    FX = X;
    FY = Y;
}

void TScriptableCanvas::LineTo(int X, int Y)
{
    if (QPainter *p = live()) {
        prepare(*p, false);
        p->drawLine(FX, FY, X, Y);
        // The end becomes the next start: MoveTo(0, 0), LineTo(10, 0), LineTo(10, 10) draws two
        // joined lines. A line that could not be drawn leaves the position alone.
        MoveTo(X, Y);
    }
}

void TScriptableCanvas::TextOut(int X, int Y, const QString &Text)
{
    QPainter *p = live();
    if (!p)
        return;
    // Starts from the painter's font, so an empty Name or a Size of 0 or less keeps what the
    // painter already has.
    QFont font = p->font();
    if (!FFont.Name.isEmpty())
        font.setFamily(FFont.Name);
    if (FFont.Size > 0)
        font.setPointSize(FFont.Size);
    p->setFont(font);
    p->setPen(colorOf(FFont.Color));
    const QFontMetrics metrics(font);
    // Y is the top of the text, but drawText wants the baseline, so the ascent is added: Y 20 with
    // an ascent of 11 puts the baseline at 31.
    p->drawText(X, Y + metrics.ascent(), Text);
}

int TScriptableCanvas::TextWidth(const QString &Text)
{
    QPainter *p = live();
    return p ? QFontMetrics(p->font()).horizontalAdvance(Text) : 0;
}

int TScriptableCanvas::TextHeight(const QString &Text)
{
    QPainter *p = live();
    return p ? QFontMetrics(p->font()).boundingRect(Text).height() : 0;
}

void TScriptableCanvas::Draw(int X, int Y, QObject *Bitmap)
{
    TScriptableBitmap *bitmap = BitmapOf(Bitmap);
    if (!bitmap) {
        scriptError(this, QStringLiteral("Draw needs a bitmap"));
        return;
    }
    if (QPainter *p = live())
        p->drawImage(QPoint(X, Y), bitmap->Image());
}

void TScriptableCanvas::StretchDraw(int Left, int Top, int Right, int Bottom, QObject *Bitmap)
{
    TScriptableBitmap *bitmap = BitmapOf(Bitmap);
    if (!bitmap) {
        scriptError(this, QStringLiteral("StretchDraw needs a bitmap"));
        return;
    }
    // The picture is stretched to fill the rectangle, whatever its own proportions.
    if (QPainter *p = live())
        p->drawImage(rectOf(Left, Top, Right, Bottom), bitmap->Image());
}

// ---------------------------------------------------------------------------
// Bitmap

TScriptableBitmap::TScriptableBitmap(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

TScriptableBitmap::~TScriptableBitmap()
{
    // The canvas is a child object and still exists here, since QObject deletes children after
    // this body, so it can be told that its painter is going.
    endPainting();
}

TScriptableBitmap *BitmapOf(QObject *Object)
{
    return qobject_cast<TScriptableBitmap *>(Object);
}

// Must run before FImage is read or replaced, because an open painter still refers to that image.
// It is const, with FPainter mutable, so that Image() can call it.
void TScriptableBitmap::endPainting() const
{
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
    if (FCanvas)
        FCanvas->SetPainter(nullptr);
}

void TScriptableBitmap::SetImage(const QImage &Image)
{
    endPainting();
    // One format for all pictures, and one QPainter can draw on; it cannot paint on indexed
    // images.
    FImage = Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TScriptableBitmap::resize(int W, int H)
{
    // At the limit a picture takes 8192 x 8192 x 4 bytes, which is 256 MB. A refused size leaves
    // the picture as it was.
    if (W < 0 || H < 0 || W > kMaxSide || H > kMaxSide) {
        scriptError(this, QStringLiteral("A bitmap's sides are 0 to %1 pixels").arg(kMaxSide));
        return;
    }
    endPainting();
    // The old picture is copied to the top left corner of a white one: growing adds white at the
    // right and bottom, shrinking cuts off what no longer fits.
    QImage sized(W, H, QImage::Format_ARGB32_Premultiplied);
    sized.fill(Qt::white);
    if (!FImage.isNull()) {
        QPainter p(&sized);
        p.drawImage(0, 0, FImage);
    }
    FImage = W && H ? sized : QImage();
}

void TScriptableBitmap::SetWidth(int Value)
{
    resize(Value, FImage.height());
}

void TScriptableBitmap::SetHeight(int Value)
{
    resize(FImage.width(), Value);
}

void TScriptableBitmap::SetSize(int AWidth, int AHeight)
{
    resize(AWidth, AHeight);
}

// The canvas is made once and kept, so its brush, pen and font outlast each painter. An empty
// picture gets a canvas without a painter, and drawing on that raises the script error.
QObject *TScriptableBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = new TScriptableCanvas(this);
    if (!FPainter && !FImage.isNull()) {
        FPainter = std::make_unique<QPainter>(&FImage);
        FCanvas->SetPainter(FPainter.get());
    }
    return FCanvas;
}

bool TScriptableBitmap::LoadFromFile(const QString &FileName)
{
    QImage image;
    try {
        if (!foundation::LoadFileToBitmap(FileName, image))
            return false;
    } catch (const std::exception &e) {
        scriptError(this, QString::fromStdString(e.what()));
        return false;
    }
    // A picture that is too large only returns false, while an exception from the loader also
    // raises a script error. Both keep the old picture.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return false;
    SetImage(image);
    return true;
}

void TScriptableBitmap::Free()
{
    endPainting();
    // Deletion waits for the event loop, so the call from the script can finish on a living
    // object.
    deleteLater();
}

// ---------------------------------------------------------------------------
// Icon

TScriptableIcon::TScriptableIcon(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

TScriptableIcon *IconOf(QObject *Object)
{
    return qobject_cast<TScriptableIcon *>(Object);
}

QSize TScriptableIcon::largest() const
{
    QSize size;
    for (const QImage &image : FImages)
        if (image.width() * image.height() > size.width() * size.height())
            size = image.size();
    return size;
}

// With pictures of 16, 32 and 48 pixels, asking for 32 returns that one unchanged, and asking for
// 24 scales down the 48 one. Of pictures with equal area the first is used.
QImage TScriptableIcon::ImageFor(QSize Size) const
{
    const QImage *best = nullptr;
    for (const QImage &image : FImages) {
        if (image.size() == Size)
            return image;
        if (!best || image.width() * image.height() > best->width() * best->height())
            best = &image;
    }
    return best ? best->scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : QImage();
}

void TScriptableIcon::SetImage(const QImage &Image)
{
    FImages.clear();
    if (!Image.isNull())
        FImages.push_back(Image.convertToFormat(QImage::Format_ARGB32));
}

void TScriptableIcon::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        scriptError(
            this, QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, file.errorString()));
        return;
    }
    const QByteArray data = file.readAll();
    // Pictures are gathered here and moved into FImages only at the end, so the error returns
    // leave the icon untouched.
    std::vector<QImage> images;
    // The length is given because the literal begins with a zero byte. Without it the array would
    // be empty, and every file starts with an empty array.
    if (data.startsWith(QByteArray("\0\0\1\0", 4))) {
        // An icon file: every size it holds.
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, "ico");
        // The reader may report a count of 0, so one read is tried anyway. The first pass reads
        // the current picture, later passes step forward first.
        for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToNextImage())
                break;
            const QImage image = reader.read();
            if (!image.isNull())
                images.push_back(image.convertToFormat(QImage::Format_ARGB32));
        }
    } else {
        QImage image;
        try {
            if (foundation::LoadFileToBitmap(FileName, image))
                images.push_back(image.convertToFormat(QImage::Format_ARGB32));
        } catch (const std::exception &e) {
            scriptError(this, QString::fromStdString(e.what()));
            return;
        }
    }
    // Oversized pictures are dropped one by one, so a file fails only when none is left.
    std::erase_if(images, [](const QImage &Image) {
        return Image.width() > TScriptableBitmap::kMaxSide ||
               Image.height() > TScriptableBitmap::kMaxSide;
    });
    if (images.empty()) {
        scriptError(this, QStringLiteral("\"%1\" holds no icon or picture").arg(FileName));
        return;
    }
    FImages = std::move(images);
}

TIconClass::TIconClass(TPluginScript *Owner) : QObject(Owner), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TIconClass::Create()
{
    return new TScriptableIcon(FOwner);
}

TBitmapClass::TBitmapClass(TPluginScript *Owner) : QObject(Owner), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TBitmapClass::Create()
{
    // The plug-in owns what it made: unloading it frees the pictures too.
    return new TScriptableBitmap(FOwner);
}

} // namespace extensibility
