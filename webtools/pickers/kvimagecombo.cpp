/*
 * Draws combo box rows with a picture before the text. The delegate reads pictures and row height
 * from its combo at each call, so a new image list needs no new delegate. SetImageList also sets
 * the pictures as item icons, and SetItems runs it again because the icons go with the old items.
 */
#include "webtools/pickers/kvimagecombo.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace webtools {

namespace {

class TImageDelegate : public QStyledItemDelegate {
public:
    explicit TImageDelegate(TKvImageCombo *Combo) : QStyledItemDelegate(Combo), FCombo(Combo) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        const QList<QPixmap> &images = FCombo->ImageList();
        if (images.isEmpty()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        const bool selected = Option.state & QStyle::State_Selected;
        const QPalette &pal = Option.palette;
        Painter->fillRect(Option.rect, selected ? pal.highlight() : pal.base());
        int x = Option.rect.left() + 1;
        if (Index.row() < images.size()) {
            const QPixmap &pm = images[Index.row()];
            Painter->drawPixmap(x, Option.rect.top() + (Option.rect.height() - pm.height()) / 2,
                                pm);
            x += pm.width();
        }
        // The text starts 1 + picture width + 5 from the left, the width + 6 that sizeHint adds:
        // 22 for a picture 16 wide. A row without a picture starts its text at 6.
        x += 5;
        Painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        Painter->drawText(
            QRect(x, Option.rect.top(), Option.rect.right() - x, Option.rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, Index.data().toString());
        if (Option.state & QStyle::State_HasFocus) {
            Painter->setPen(Qt::DotLine);
            Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        if (FCombo->ItemHeight() > 0)
            s.setHeight(FCombo->ItemHeight());
        if (!FCombo->ImageList().isEmpty())
            s.rwidth() += FCombo->ImageList().first().width() + 6;
        return s;
    }

private:
    TKvImageCombo *FCombo;
};

} // namespace

TKvImageCombo::TKvImageCombo(QWidget *Parent) : QComboBox(Parent)
{
    // The combo does not take ownership through this call; the delegate is freed as its child.
    setItemDelegate(new TImageDelegate(this));
}

void TKvImageCombo::SetImageList(const QList<QPixmap> &Images)
{
    FImages = Images;
    // Zero makes sizeHint keep the standard height; pictures 16 high give rows of 20.
    FItemHeight = Images.isEmpty() ? 0 : Images.first().height() + 4;
    if (!Images.isEmpty())
        setIconSize(Images.first().size());
    // The closed box shows the selected item's picture too.
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, i < FImages.size() ? QIcon(FImages[i]) : QIcon());
    update();
}

void TKvImageCombo::SetItems(const QStringList &Items)
{
    clear();
    addItems(Items);
    // Has to follow addItems, as it sets icons on the items present.
    SetImageList(FImages);
    if (count() > 0)
        setCurrentIndex(0);
}

} // namespace webtools
