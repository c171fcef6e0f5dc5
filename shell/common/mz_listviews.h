#pragma once

// List views of the shell's dialogs (a QTreeWidget without child items: the
// caption in the first column, the sub-items in the columns after it), the
// name=value lists they edit, and a text outline of a tree view.

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

// The image index an item was added with (the owner maps it to an icon).
inline constexpr int kImageIndexRole = Qt::UserRole + 1;

// Adds one item per name=value entry (both unescaped when Unescape): the
// caption is the name; the sub-items are the value read as comma text when
// the view has more than 2 columns, else the value whole.
void FillListViewFromNameValues(QTreeWidget *View, const QStringList &List, int ImageIndex,
                                bool Unescape);
// Clears List, then adds caption=value per item: the first sub-item (empty
// when none) with fewer than 3 columns, else all sub-items as comma text;
// both escaped when Escape.
void ListViewToNameValues(QTreeWidget *View, QStringList &List, bool Escape);
QTreeWidgetItem *AddListViewItem(QTreeWidget *View, const QString &Caption, const QString &Text,
                                 bool AsCommaText, int ImageIndex);
void SetListViewItem(QTreeWidgetItem *Item, const QString &Caption, const QString &Text,
                     bool AsCommaText);
// Deletes the selected item and selects the one now at its place, or the
// last one.
void DeleteSelectedListItem(QTreeWidget *View);
// Swaps the focused item with its neighbour (nothing at the first or last
// place); it stays selected and focused.
void MoveListItemUp(QTreeWidget *View);
void MoveListItemDown(QTreeWidget *View);

// One line per node, depth first, indented by 4 spaces per level, each line
// ended by CR LF; empty without a tree.
void TreeViewToText(QTreeWidget *TreeView, QString &Text);

} // namespace shell
