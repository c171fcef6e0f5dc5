/*
 * Paints the rows of a tree widget by hand when it shows a list or a report, and leaves them to
 * the tree's own painting in the icon styles. The view style decides both that choice and whether
 * the header shows, while a delegate asks the view for the row height, so a change of either lays
 * the rows out again. A row goes first to the owner's callback, if one is set, and otherwise to
 * the built-in drawing of background, image and column texts.
 */
#include "foundation/KvListView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace foundation {

namespace {

// Gives every row the list's row height in the owner-drawn styles.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    // The view owns the delegate as its QObject parent, so the plain pointer needs no check.
    explicit RowHeightDelegate(TKvListView *view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (view_->OwnerDraw())
            s.setHeight(view_->ItemHeight());
        return s;
    }

private:
    TKvListView *view_;
};

} // namespace

TKvListView::TKvListView(QWidget *parent) : QTreeWidget(parent)
{
    setItemDelegate(new RowHeightDelegate(this));
    setRootIsDecorated(false);
    // One measured height serves all rows; this holds in the owner-drawn styles because the
    // delegate answers the same height for each item.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // The style field starts as vsIcon, so this call gets past the early return: it turns owner
    // drawing on, shows the header and lays out with the delegate set above.
    SetViewStyle(vsReport);
}

int TKvListView::RowHeight() const
{
    return FItemHeight;
}

void TKvListView::SetItemHeight(int height)
{
    if (height == FItemHeight || height <= 0)
        return;
    FItemHeight = height;
    Remeasure();
}

void TKvListView::Remeasure()
{
    // The rows are measured again; the control keeps its size.
    const QSize keep = size();
    scheduleDelayedItemsLayout();
    doItemsLayout();
    resize(keep);
    viewport()->update();
}

void TKvListView::SetViewStyle(TViewStyle style)
{
    if (style == FViewStyle && FOwnerDraw == (style == vsList || style == vsReport))
        return;
    FViewStyle = style;
    FOwnerDraw = style == vsList || style == vsReport;
    setHeaderHidden(style != vsReport);
    if (FOwnerDraw)
        Remeasure();
    else
        doItemsLayout();
}

void TKvListView::SetSmallImages(TCustomImageList *list)
{
    if (FSmallImages == list)
        return;
    if (FSmallImages)
        disconnect(FSmallImages, nullptr, this, nullptr);
    // The list is not owned. The field is a QPointer, which turns null when the list is destroyed,
    // and painting then goes on without images.
    FSmallImages = list;
    if (list)
        connect(list, &TCustomImageList::Changed, viewport(), qOverload<>(&QWidget::update));
    viewport()->update();
}

void TKvListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (!FOwnerDraw) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    QTreeWidgetItem *item = itemFromIndex(index);
    if (!item)
        return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    QRect rect = option.rect;
    // The row is painted edge to edge, so the highlight also covers the space past the last
    // column. With a 400 pixel viewport and 320 pixels of columns it runs from 0 to 399, as a
    // QRect's right edge is inclusive.
    rect.setLeft(0);
    rect.setRight(std::max(viewport()->width(), header()->length()) - 1);
    if (OnDrawItem) {
        // The callback replaces the background and selection colours too, not just the text.
        OnDrawItem(const_cast<TKvListView *>(this), item, painter, rect, selected);
        return;
    }
    DrawItem(painter, item, rect, selected);
}

void TKvListView::DrawItem(QPainter *painter, QTreeWidgetItem *item, const QRect &rect,
                           bool selected) const
{
    painter->save();
    const QPalette &pal = palette();
    if (selected) {
        painter->fillRect(rect, pal.color(QPalette::Highlight));
        painter->setPen(pal.color(QPalette::HighlightedText));
    } else {
        painter->fillRect(rect, pal.color(QPalette::Base));
        painter->setPen(pal.color(QPalette::Text));
    }
    // The list style has no columns of its own: its one column is the caption.
    const int columns = FViewStyle == vsList ? 1 : columnCount();
    const int scroll = horizontalScrollBar() ? horizontalScrollBar()->value() : 0;
    // Columns move with the scroll bar while the background stays put: scrolled by 40, the first
    // column starts at -40.
    int x = rect.left() - scroll;
    for (int logical = 0; logical < columns; ++logical) {
        // The counter is a position on screen and col the data column shown there, so columns the
        // user has dragged are painted where their headers stand.
        const int col = FViewStyle == vsList ? 0 : header()->logicalIndex(logical);
        const int width = FViewStyle == vsList ? rect.width() : columnWidth(col);
        // An item with fewer columns than the view leaves the rest blank, but x still advances
        // past them.
        if (col == 0 || item->columnCount() > col) {
            int textLeft = x + 3;
            if (col == 0 && FSmallImages) {
                const int image = item->data(0, ImageIndexRole).toInt();
                const bool hasImage = item->data(0, ImageIndexRole).isValid() && image >= 0 &&
                                      image < FSmallImages->Count();
                if (hasImage) {
                    const int top = rect.top() + (rect.height() - FSmallImages->Height()) / 2;
                    FSmallImages->Draw(*painter, x, top, image, isEnabled());
                    textLeft = x + FSmallImages->Width() + 3;
                } else if (item->data(0, ImageIndexRole).isValid()) {
                    // An index that is set but out of range, such as -1, draws nothing yet keeps
                    // the image's room, so captions stay in line. An item without any index starts
                    // its text at the edge.
                    textLeft = x + FSmallImages->Width() + 3;
                }
            }
            // Both corners are inclusive: a 100 pixel column at 0 without an image gets text from
            // 3 to 94.
            const QRect textRect(QPoint(textLeft, rect.top()),
                                 QPoint(x + width - 6, rect.bottom()));
            if (textRect.width() > 0) {
                const Qt::Alignment horizontal =
                    Qt::Alignment(headerItem()->textAlignment(col)) & Qt::AlignHorizontal_Mask;
                const QString text = painter->fontMetrics().elidedText(
                    item->text(col), Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
                painter->drawText(textRect,
                                  int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter |
                                      Qt::TextSingleLine,
                                  text);
            }
        }
        x += width;
    }
    painter->restore();
}

} // namespace foundation
