#pragma once

// A list view with a settable row height that draws its own rows in the list
// and report styles: the small image, then each column's text on one line,
// cut with an ellipsis and aligned as its column says.

#include "foundation/KvImageList.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>

namespace foundation {

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TKvListView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(foundation::TCustomImageList *SmallImages READ SmallImages WRITE SetSmallImages)
public:
    // The small-image index of an item, kept in column 0.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TKvListView(QWidget *parent = nullptr);

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height);
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle style);
    bool OwnerDraw() const { return FOwnerDraw; }
    TCustomImageList *SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList *list);

    // The row height the list and report styles use for every row.
    int RowHeight() const;

    // Draws one row instead of the built-in drawing when set.
    std::function<void(TKvListView *view, QTreeWidgetItem *item, QPainter *painter,
                       const QRect &rect, bool selected)>
        OnDrawItem;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    void Remeasure();
    void DrawItem(QPainter *painter, QTreeWidgetItem *item, const QRect &rect, bool selected) const;

    int FItemHeight = 19;
    TViewStyle FViewStyle = vsIcon;
    bool FOwnerDraw = false;
    QPointer<TCustomImageList> FSmallImages;
};

} // namespace foundation
