/*
 * Draws the small pictures of the completion list in code and gathers them in one image list that
 * its callers share. Each drawing function returns a closure that paints on a 16 by 16 grid and is
 * run later, when picture scales that grid to the wanted pixel size. makeImages puts the closures
 * into numbered slots and adds the results in slot order, so a slot number is also the image
 * index. CompletionImages builds the list on first use and hands out the same one afterwards.
 */
#include "documents/completion/compimages.h"

#include "editor/EasyPopup.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace documents {

namespace {

// Each picture is drawn on a 16 by 16 grid, scaled to the screen.
using TDrawing = std::function<void(QPainter &P)>;

// An empty Draw gives a fully transparent picture, which lets an unused index keep its place in
// the list. With Size 24 the scale is 1.5, so grid point 8 lands on pixel 12.
QPixmap picture(int Size, const TDrawing &Draw)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    if (!Draw)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Size / 16.0, Size / 16.0);
    Draw(p);
    return pixmap;
}

// A rounded tile in Back with a short text on it.
TDrawing lettered(const QColor &Back, const QString &Text, qreal PointSize = 7.5)
{
    // Captured by value: the closure runs after this function has returned.
    return [Back, Text, PointSize](QPainter &p) {
        p.setPen(Back.darker(130));
        p.setBrush(Back);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        QFont f = p.font();
        f.setPointSizeF(PointSize);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, Text);
    };
}

TDrawing plainEntry()
{
    return [](QPainter &p) {
        p.setPen(QColor(0x3C, 0x6E, 0x9E));
        p.setBrush(QColor(0x8E, 0xB8, 0xE0));
        p.drawRect(QRectF(4.5, 4.5, 7, 7));
    };
}

TDrawing booleanAttribute()
{
    return [](QPainter &p) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(QColor(0x1E, 0x8C, 0x3C), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.5, 10.5), QPointF(11.5, 5)}));
    };
}

TDrawing eventAttribute()
{
    return [](QPainter &p) {
        p.setPen(QColor(0xB0, 0x60, 0x00));
        p.setBrush(QColor(0xFF, 0xB0, 0x20));
        p.drawPolygon(QPolygonF({QPointF(9.5, 1), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(6, 15),
                                 QPointF(12.5, 6.5), QPointF(8.5, 6.5)}));
    };
}

TDrawing colour()
{
    return [](QPainter &p) {
        const QColor quarters[4] = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xA0, 0x40),
                                    QColor(0x30, 0x60, 0xE0), QColor(0xF0, 0xC0, 0x20)};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(quarters[i]);
            // The remainder gives the column and the quotient the row: i = 3 paints the square
            // whose corner is at (8, 8).
            p.drawRect(QRectF(2 + (i % 2) * 6, 2 + (i / 2) * 6, 6, 6));
        }
        // The frame comes after the squares, which would otherwise paint over its inner edge.
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 12, 12));
    };
}

TDrawing address()
{
    return [](QPainter &p) {
        p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 5.5, 7, 5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(7.5, 5.5, 7, 5), 2.5, 2.5);
    };
}

TDrawing pictureAddress()
{
    return [](QPainter &p) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(QColor(0xCC, 0xE8, 0xFF));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x90, 0x40));
        p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(6.5, 7), QPointF(9.5, 10.5),
                                 QPointF(11.5, 8.5), QPointF(14, 13)}));
        p.setBrush(QColor(0xF0, 0xC0, 0x20));
        p.drawEllipse(QRectF(10, 4, 3, 3));
    };
}

// Two angle brackets in Colour; Closed chooses between a slash and a dot in the middle.
TDrawing element(const QColor &Colour, bool Closed)
{
    return [Colour, Closed](QPainter &p) {
        p.setPen(QPen(Colour, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(5.5, 3.5), QPointF(1.5, 8), QPointF(5.5, 12.5)}));
        p.drawPolyline(QPolygonF({QPointF(10.5, 3.5), QPointF(14.5, 8), QPointF(10.5, 12.5)}));
        if (Closed)
            p.drawLine(QPointF(9.5, 3.5), QPointF(6.5, 12.5)); // the end tag's slash
        else
            p.drawPoint(QPointF(8, 8));
    };
}

TDrawing documentName()
{
    return [](QPainter &p) {
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(Qt::white);
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(12.5, 4);
        sheet.lineTo(12.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.setPen(QPen(QColor(0x8A, 0x3C, 0xB4), 1.2));
        for (qreal y : {5.5, 8.0, 10.5})
            p.drawLine(QPointF(5, y), QPointF(11, y));
    };
}

editor::TEasyImageList *makeImages()
{
    // The application owns it: pictures must go before the application does.
    auto *list = new editor::TEasyImageList(QCoreApplication::instance());
    // Whole-number arithmetic: 96 dots per inch give 16 pixels, 120 give 20 and 144 give 24. A
    // lower value counts as 96, so the pictures are not drawn below 16 pixels.
    const int size = 16 * std::max(96, editor::EasyScreenPPI()) / 96;
    // Slots without an assignment below (6 and 10 to 14) stay empty functions and become
    // transparent pictures.
    TDrawing drawings[kCompletionImageCount];
    drawings[0] = plainEntry();
    drawings[1] = booleanAttribute();
    drawings[2] = eventAttribute();
    drawings[3] = colour();
    drawings[4] = address();
    drawings[5] = pictureAddress();
    drawings[7] = lettered(QColor(0x5A, 0x5A, 0x5A), QStringLiteral("A"), 8.5);
    drawings[8] = element(QColor(0x1C, 0x4F, 0xC4), true);
    drawings[9] = element(QColor(0x8A, 0x3C, 0xB4), false);
    drawings[15] = documentName();
    // Add is called for empty slots too; skipping one would shift the index of each picture after
    // it.
    for (const TDrawing &d : drawings)
        list->Add(picture(size, d));
    return list;
}

} // namespace

editor::TEasyImageList &CompletionImages()
{
    // The application deletes the list as its child; the QPointer then reads null instead of
    // pointing at freed memory.
    static QPointer<editor::TEasyImageList> images;
    if (!images)
        images = makeImages();
    return *images;
}

} // namespace documents
