/*
 * Stores pictures by index and tells watchers of alterations through Changed. Icon, Draw and the
 * copying in Assign read through the virtual getters, so they also work for a subclass that takes
 * its pictures from elsewhere.
 */
#include "foundation/KvImageList.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace foundation {

TCustomImageList::TCustomImageList(QObject *owner) : QObject(owner) {}

void TCustomImageList::SetWidth(int w)
{
    // Zero and negative sizes are ignored, and setting the present size keeps the pictures.
    if (w == FWidth || w <= 0)
        return;
    // Pictures of the old size no longer fit: the list starts over.
    FWidth = w;
    FImages.clear();
    Change();
}

void TCustomImageList::SetHeight(int h)
{
    if (h == FHeight || h <= 0)
        return;
    FHeight = h;
    FImages.clear();
    Change();
}

QPixmap TCustomImageList::Pixmap(int index) const
{
    if (index < 0 || index >= FImages.size())
        return {};
    return FImages[index];
}

void TCustomImageList::Assign(const TCustomImageList &source)
{
    if (&source == this)
        return;
    // The getters, not the fields, are read here: a source that forwards to another list is copied
    // as it appears, with that list's size and pictures.
    FWidth = source.Width();
    FHeight = source.Height();
    FProperties = source.Properties();
    FImages.clear();
    for (int i = 0; i < source.Count(); ++i)
        FImages.append(source.Pixmap(i));
    Change();
}

void TCustomImageList::AssignTo(TCustomImageList &dest) const
{
    dest.Assign(*this);
}

void TCustomImageList::SetProperties(const TImageListProperties &p)
{
    if (p == FProperties)
        return;
    FProperties = p;
    Change();
}

int TCustomImageList::Add(const QPixmap &picture)
{
    // A picture of another size is stretched without regard to its proportions: 32 x 16 added to a
    // 16 x 16 list is squeezed to half its width.
    FImages.append(
        picture.size() == QSize(FWidth, FHeight)
            ? picture
            : picture.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    Change();
    return int(FImages.size()) - 1;
}

void TCustomImageList::Replace(int index, const QPixmap &picture)
{
    if (index < 0 || index >= FImages.size())
        return;
    FImages[index] = picture;
    Change();
}

void TCustomImageList::Clear()
{
    if (FImages.isEmpty())
        return;
    FImages.clear();
    Change();
}

QIcon TCustomImageList::Icon(int index) const
{
    const QPixmap pm = Pixmap(index);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

void TCustomImageList::Draw(QPainter &painter, int x, int y, int index, bool enabled) const
{
    QPixmap pm = Pixmap(index);
    if (pm.isNull())
        return;
    if (!enabled) {
        QStyleOption opt;
        opt.palette = QApplication::palette();
        // The greyed picture is made anew on each call, so it follows the application's current
        // style and palette.
        pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
    }
    painter.drawPixmap(x, y, pm);
}

void TCustomImageList::Change()
{
    emit Changed();
}

} // namespace foundation
