#pragma once

// Our image list: a row of equally sized pictures that controls refer to by
// index, with the drawing properties that the DPI-aware list copies from its
// sources. Controls watch it through its Changed signal.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>

class QPainter;

namespace foundation {

enum TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

// What a list shares with a list that shows its pictures.
struct TImageListProperties {
    TColorDepth ColorDepth = cd32Bit;
    int AllocBy = 4;
    QColor BlendColor = Qt::transparent;
    int GrayscaleFactor = 0;
    QColor BkColor = Qt::transparent;
    TDrawingStyle DrawingStyle = dsNormal;
    TImageType ImageType = itImage;
    bool Masked = true;
    bool operator==(const TImageListProperties &) const = default;
};

class TCustomImageList : public QObject {
    Q_OBJECT
public:
    explicit TCustomImageList(QObject *owner = nullptr);

    virtual int Width() const { return FWidth; }
    virtual int Height() const { return FHeight; }
    virtual void SetWidth(int w);
    virtual void SetHeight(int h);
    virtual int Count() const { return int(FImages.size()); }
    // The picture at index; a null pixmap outside the list.
    virtual QPixmap Pixmap(int index) const;
    virtual QPoint HotSpot() const { return {}; }
    virtual void Assign(const TCustomImageList &source);
    virtual void AssignTo(TCustomImageList &dest) const;

    TImageListProperties Properties() const { return FProperties; }
    void SetProperties(const TImageListProperties &p);

    int Add(const QPixmap &picture);
    void Replace(int index, const QPixmap &picture);
    void Clear();
    QIcon Icon(int index) const;
    // Draws picture index at (x, y); disabled pictures are drawn greyed.
    void Draw(QPainter &painter, int x, int y, int index, bool enabled = true) const;

    // Raises Changed.
    void Change();

signals:
    void Changed();

protected:
    QList<QPixmap> FImages;
    int FWidth = 16;
    int FHeight = 16;
    TImageListProperties FProperties;
};

} // namespace foundation
