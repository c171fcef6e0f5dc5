/*
 * Carries name=value lists into tree widgets used as list views and back, and edits the rows in
 * between. Column 0 holds the name and the columns after it the sub-items, whose number is stored
 * with the item. Filling and reading back both choose by the view's column count whether a value
 * is comma text, so that count must stay the same between them. The Escape and Unescape flags of
 * the two must agree as well.
 */
#include "shell/common/mz_listviews.h"

#include "foundation/services.h"
#include "shell/common/mz_lists.h"

#include <QTreeWidget>

namespace shell {

namespace {

// The sub-items of a value: its comma text, or the value whole. (Split into
// lines, a value with a line break would keep only its first line once the
// view is read back.)
QStringList subItemsOf(const QString &Text, bool AsCommaText)
{
    if (AsCommaText)
        return foundation::SplitCommaText(Text);
    return Text.isEmpty() ? QStringList() : QStringList{Text};
}

// An item's columns never shrink; the count of its sub-items is kept apart.
constexpr int kSubItemCountRole = Qt::UserRole + 2;

QStringList subItemsOf(const QTreeWidgetItem *Item)
{
    QStringList items;
    // An item without the stored count gives 0 here, hence no sub-items, whatever text its columns
    // hold.
    const int count = Item->data(0, kSubItemCountRole).toInt();
    for (int i = 1; i <= count; ++i)
        items << Item->text(i);
    return items;
}

void moveFocused(QTreeWidget *View, int Step)
{
    if (!View)
        return;
    QTreeWidgetItem *item = View->currentItem();
    if (!item)
        return;
    // An item below the top level gives -1 and is not moved.
    const int from = View->indexOfTopLevelItem(item);
    const int to = from + Step;
    if (from < 0 || to < 0 || to >= View->topLevelItemCount())
        return;
    View->takeTopLevelItem(from);
    // Taking an item out does not delete it, and to counts positions after the removal, so it fits
    // both directions: in a, b, c, moving b down leaves a, c, and inserting at 2 gives a, c, b.
    View->insertTopLevelItem(to, item);
    View->clearSelection();
    // Taking the item out loses its current and selected state, so both are set again and a
    // repeated move acts on the same item.
    View->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

void SetListViewItem(QTreeWidgetItem *Item, const QString &Caption, const QString &Text,
                     bool AsCommaText)
{
    if (!Item)
        return;
    const QStringList items = subItemsOf(Text, AsCommaText);
    // Blanks the columns the new value no longer reaches. With 4 columns and one new sub-item,
    // columns 3 and 2 are cleared and column 1 is overwritten below.
    for (int i = Item->columnCount() - 1; i > items.size(); --i)
        Item->setText(i, QString());
    Item->setText(0, Caption);
    Item->setData(0, kSubItemCountRole, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        Item->setText(int(i) + 1, items.at(i));
}

QTreeWidgetItem *AddListViewItem(QTreeWidget *View, const QString &Caption, const QString &Text,
                                 bool AsCommaText, int ImageIndex)
{
    if (!View)
        return nullptr;
    // The constructor appends the item to View, which then owns it; the returned pointer is valid
    // until the item is deleted.
    auto *item = new QTreeWidgetItem(View);
    item->setData(0, kImageIndexRole, ImageIndex);
    SetListViewItem(item, Caption, Text, AsCommaText);
    return item;
}

void FillListViewFromNameValues(QTreeWidget *View, const QStringList &List, int ImageIndex,
                                bool Unescape)
{
    if (!View)
        return;
    // Painting is held back while rows are added, and the earlier state is put back so that a
    // caller who had turned updates off keeps them off. Existing rows stay, so a refill needs the
    // view cleared first.
    const bool wasEnabled = View->updatesEnabled();
    View->setUpdatesEnabled(false);
    QString name, value;
    for (const QString &line : List) {
        SplitNameValue(line, name, value, Unescape);
        AddListViewItem(View, name, value, View->columnCount() > 2, ImageIndex);
    }
    View->setUpdatesEnabled(wasEnabled);
}

void ListViewToNameValues(QTreeWidget *View, QStringList &List, bool Escape)
{
    List.clear();
    if (!View)
        return;
    for (int i = 0; i < View->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = View->topLevelItem(i);
        QString name = item->text(0);
        const QStringList subItems = subItemsOf(item);
        // With fewer than 3 columns the value was stored whole, so it is taken back whole, and is
        // empty when the item has no sub-item. Escaping comes after joining, the reverse of
        // filling, which unescapes before it splits.
        QString value =
            View->columnCount() < 3 ? subItems.value(0) : foundation::JoinCommaText(subItems);
        if (Escape) {
            name = EscapeValue(name);
            value = EscapeValue(value);
        }
        List << name + QLatin1Char('=') + value;
    }
}

void DeleteSelectedListItem(QTreeWidget *View)
{
    if (!View)
        return;
    const QList<QTreeWidgetItem *> selected = View->selectedItems();
    QTreeWidgetItem *item = selected.isEmpty() ? nullptr : selected.first();
    if (!item)
        return;
    const int index = View->indexOfTopLevelItem(item);
    delete View->takeTopLevelItem(index);
    const int count = View->topLevelItemCount();
    if (count == 0)
        return;
    // The row that moved into the gap is selected, or the new last row when the end was deleted:
    // removing index 2 of 3 gives qMin(2, 1) = 1.
    QTreeWidgetItem *next = View->topLevelItem(qMin(index, count - 1));
    View->setCurrentItem(next);
    next->setSelected(true);
}

void MoveListItemUp(QTreeWidget *View)
{
    moveFocused(View, -1);
}

void MoveListItemDown(QTreeWidget *View)
{
    moveFocused(View, 1);
}

void TreeViewToText(QTreeWidget *TreeView, QString &Text)
{
    Text.clear();
    if (!TreeView)
        return;
    // Iterative, so a deep tree cannot exhaust the stack.
    QList<QPair<QTreeWidgetItem *, int>> stack;
    // The stack hands out the last item added first, so siblings are pushed in reverse to come out
    // in view order.
    for (int i = TreeView->topLevelItemCount() - 1; i >= 0; --i)
        stack.append({TreeView->topLevelItem(i), 0});
    while (!stack.isEmpty()) {
        const auto [node, level] = stack.takeLast();
        Text += QString(level * 4, QLatin1Char(' ')) + node->text(0) + QStringLiteral("\r\n");
        // Children go on top of the remaining siblings, so a whole branch is written before the
        // next one. For A with child B, followed by C, the lines are A, B indented by 4 blanks,
        // and C.
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.append({node->child(i), level + 1});
    }
}

} // namespace shell
