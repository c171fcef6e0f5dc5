#pragma once

// Pictures and drawing for plug-ins: `TBitmap` objects scripts create (to
// load a picture with `LoadFileToBitmap`, give a command an icon with
// `Actions.SetIcon`, or draw into), and the canvas a "gutter_image" handler
// paints the editor's gutter with. Colours are the program's colour integers
// (0x00BBGGRR, system colours as palette indexes).

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QPainter;

namespace extensibility {

class TPluginScript;

// The brush, pen and font of a canvas: what the next drawing uses.
class TScriptableBrush : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(int Style MEMBER Style) // 0 solid, 1 clear (nothing filled)
public:
    using QObject::QObject;
    int Color = 0xFFFFFF;
    int Style = 0;
};

class TScriptablePen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(int Width MEMBER Width)
public:
    using QObject::QObject;
    int Color = 0;
    int Width = 1;
};

class TScriptableFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(QString Name MEMBER Name)
public:
    using QObject::QObject;
    int Color = 0;
    int Size = 8;
    QString Name;
};

// A canvas draws on a painter that exists only while the program lets the
// script draw (during a "gutter_image" handler, or on a bitmap). Drawing on
// a canvas whose painter is gone raises a script error.
class TScriptableCanvas : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *Brush READ Brush)
    Q_PROPERTY(QObject *Pen READ Pen)
    Q_PROPERTY(QObject *Font READ Font)
public:
    explicit TScriptableCanvas(QObject *Parent = nullptr);

    // The painter to draw on, or null when drawing is over.
    void SetPainter(QPainter *Painter) { FPainter = Painter; }
    QPainter *Painter() const { return FPainter; }

    QObject *Brush() { return &FBrush; }
    QObject *Pen() { return &FPen; }
    QObject *Font() { return &FFont; }

    Q_INVOKABLE void FillRect(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void Rectangle(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void Ellipse(int Left, int Top, int Right, int Bottom);
    Q_INVOKABLE void MoveTo(int X, int Y);
    Q_INVOKABLE void LineTo(int X, int Y);
    Q_INVOKABLE void TextOut(int X, int Y, const QString &Text);
    Q_INVOKABLE int TextWidth(const QString &Text);
    Q_INVOKABLE int TextHeight(const QString &Text);
    Q_INVOKABLE void Draw(int X, int Y, QObject *Bitmap);
    Q_INVOKABLE void StretchDraw(int Left, int Top, int Right, int Bottom, QObject *Bitmap);

private:
    QPainter *live();
    void prepare(QPainter &P, bool Fill);

    QPainter *FPainter = nullptr;
    TScriptableBrush FBrush;
    TScriptablePen FPen;
    TScriptableFont FFont;
    int FX = 0, FY = 0;
};

class TScriptableBitmap : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Empty READ Empty)
    Q_PROPERTY(QObject *Canvas READ Canvas)
public:
    explicit TScriptableBitmap(QObject *Parent = nullptr);
    ~TScriptableBitmap() override;

    // Pictures larger than this on a side are refused: a script could
    // otherwise ask for gigabytes with one assignment.
    static constexpr int kMaxSide = 8192;

    const QImage &Image() const
    {
        endPainting();
        return FImage;
    }
    void SetImage(const QImage &Image);

    int Width() const { return FImage.width(); }
    void SetWidth(int Value);
    int Height() const { return FImage.height(); }
    void SetHeight(int Value);
    bool Empty() const { return FImage.isNull(); }
    // Drawing into the picture: a painter stays open on it until the
    // picture is read (drawn, given to a command) or resized.
    QObject *Canvas();

    Q_INVOKABLE bool LoadFromFile(const QString &FileName);
    Q_INVOKABLE void SetSize(int AWidth, int AHeight);
    Q_INVOKABLE void Free();

private:
    void resize(int W, int H);
    void endPainting() const;

    QImage FImage;
    TScriptableCanvas *FCanvas = nullptr;
    mutable std::unique_ptr<QPainter> FPainter;
};

// `TIcon`: a small picture in the sizes an icon file holds; an image list
// takes the one of its own size. Loaded from ".ico" files and the picture
// formats LoadFileToBitmap reads; filled from an image list by GetIcon.
class TScriptableIcon : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(bool Empty READ Empty)
public:
    explicit TScriptableIcon(QObject *Parent = nullptr);

    // The largest picture's size.
    int Width() const { return largest().width(); }
    int Height() const { return largest().height(); }
    bool Empty() const { return FImages.empty(); }
    // The picture for a size: the icon's own of that size, else its
    // largest scaled to it; a null image for an empty icon.
    QImage ImageFor(QSize Size) const;
    void SetImage(const QImage &Image);

    // A file that holds no picture (or one larger than a bitmap may be)
    // raises a script error and leaves the icon as it was.
    Q_INVOKABLE void LoadFromFile(const QString &FileName);
    Q_INVOKABLE void Free() { deleteLater(); }

private:
    QSize largest() const;
    std::vector<QImage> FImages;
};

// The icon behind a script value, or null (also for a freed one).
TScriptableIcon *IconOf(QObject *Object);

// `TIcon.Create`.
class TIconClass : public QObject {
    Q_OBJECT
public:
    explicit TIconClass(TPluginScript *Owner);
    Q_INVOKABLE QObject *Create();

private:
    TPluginScript *FOwner;
};

// `TBitmap` as scripts see the class: `TBitmap.Create`.
class TBitmapClass : public QObject {
    Q_OBJECT
public:
    explicit TBitmapClass(TPluginScript *Owner);
    Q_INVOKABLE QObject *Create();

private:
    TPluginScript *FOwner;
};

// The bitmap behind a script value, or null (also for a freed one).
TScriptableBitmap *BitmapOf(QObject *Object);

} // namespace extensibility
