#include "search/output/todoresults.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QStyle>

#include <algorithm>

namespace search {

std::vector<TTodoItem> TodoItemsOf(const QString &FileName, const QString &Text,
                                   const foundation::TIntegerArray &Matches)
{
    std::vector<TTodoItem> items;
    const QString fname = QFileInfo(FileName).fileName();
    // A match is start, length, line and a fourth integer not read here. The i + 3 test leaves out
    // an incomplete match at the end. Starts are 1-based, so 11 becomes offset 10 for mid.
    for (qsizetype i = 0; i + 3 < Matches.size(); i += 4) {
        QString s = Text.mid(Matches[i] - 1, Matches[i + 1]);
        // The last line of a file has no break whose CR could be dropped.
        if (s.endsWith(u'\r'))
            s.chop(1);
        TTodoItem t;
        const QString upper = s.toUpper();
        t.Group = upper.startsWith(QLatin1String("FIXME"))     ? QStringLiteral("FIXME")
                  : upper.startsWith(QLatin1String("CHANGED")) ? QStringLiteral("CHANGED")
                                                               : QStringLiteral("TODO");
        const qsizetype colon = s.indexOf(u':');
        t.Name = colon >= 0 ? s.mid(colon + 1) : s;
        t.FName = fname;
        t.FileName = FileName;
        t.Position = Matches[i];
        t.Row = Matches[i + 2];
        items.push_back(std::move(t));
    }
    return items;
}

void TTodoModel::Clear()
{
    beginResetModel();
    FGroups.clear();
    // Only this lets AddItems make the groups again, including those removed since.
    FGroupsMade = false;
    endResetModel();
}

bool TTodoModel::AddItems(std::vector<TTodoItem> &&Items)
{
    // The flag decides, not an empty FGroups: a group removed during a run must not come back with
    // the next file's items.
    if (!FGroupsMade) {
        beginInsertRows({}, 0, 2);
        FGroups = {{QStringLiteral("FIXME"), 6, {}},
                   {QStringLiteral("TODO"), 7, {}},
                   {QStringLiteral("CHANGED"), 8, {}}};
        FGroupsMade = true;
        endInsertRows();
    }
    for (TTodoItem &item : Items) {
        int g = 0;
        while (g < GroupCount() && FGroups[size_t(g)].Name != item.Group)
            ++g;
        // Items filed before this one stay in the model; this one and those after it are not
        // added.
        if (g == GroupCount())
            return false;
        auto &list = FGroups[size_t(g)].Items;
        const int row = int(list.size());
        beginInsertRows(GroupIndex(g), row, row);
        list.push_back(std::move(item));
        endInsertRows();
    }
    return true;
}

void TTodoModel::RemoveEmptyGroups()
{
    // Runs from the end because RemoveGroup moves later groups down one place; counting upwards
    // would skip the group after a removed one.
    for (int g = GroupCount() - 1; g >= 0; --g)
        if (FGroups[size_t(g)].Items.empty())
            RemoveGroup(g);
}

void TTodoModel::RemoveGroup(int Group)
{
    if (Group < 0 || Group >= GroupCount())
        return;
    beginRemoveRows({}, Group, Group);
    FGroups.erase(FGroups.begin() + Group);
    endRemoveRows();
}

void TTodoModel::RemoveItem(int Group, int Item)
{
    if (Group < 0 || Group >= GroupCount() || Item < 0 || Item >= ItemCount(Group))
        return;
    beginRemoveRows(GroupIndex(Group), Item, Item);
    auto &list = FGroups[size_t(Group)].Items;
    list.erase(list.begin() + Item);
    endRemoveRows();
}

int TTodoModel::TotalItems() const
{
    int n = 0;
    for (const TGroup &g : FGroups)
        n += int(g.Items.size());
    return n;
}

// After true, Group and a non-negative Item can index FGroups without further tests; after false
// they may hold unusable numbers. An index with internalId 2 and row 5 gives group 1, item 5.
bool TTodoModel::Locate(const QModelIndex &Index, int &Group, int &Item) const
{
    if (!Index.isValid() || Index.model() != this)
        return false;
    if (Index.internalId() == 0) {
        Group = Index.row();
        Item = -1;
    } else {
        Group = int(Index.internalId()) - 1;
        Item = Index.row();
    }
    return Group >= 0 && Group < GroupCount() && (Item < 0 || Item < ItemCount(Group));
}

QModelIndex TTodoModel::GroupIndex(int Group) const
{
    return Group >= 0 && Group < GroupCount() ? createIndex(Group, 0, quintptr(0)) : QModelIndex();
}

QString TTodoModel::CopyText(int Group, int Item) const
{
    if (Item < 0)
        return QStringLiteral("\r\n") + GroupName(Group);
    const TTodoItem &t = this->Item(Group, Item);
    return QStringLiteral("\r\n") + t.FName + QStringLiteral(" (") + QString::number(t.Row) +
           QStringLiteral(")\t") + t.Name;
}

QModelIndex TTodoModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Column < 0 || Column > 1 || Row < 0)
        return {};
    if (!Parent.isValid())
        return Row < GroupCount() ? createIndex(Row, Column, quintptr(0)) : QModelIndex();
    if (Parent.internalId() != 0 || Parent.row() >= GroupCount() || Row >= ItemCount(Parent.row()))
        return {};
    // The plus one keeps items of group 0 apart from group rows, whose id is 0.
    return createIndex(Row, Column, quintptr(Parent.row() + 1));
}

QModelIndex TTodoModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid() || Child.internalId() == 0)
        return {};
    // The parent is always in column 0, which matches rowCount: it reports no children under
    // column 1.
    return createIndex(int(Child.internalId()) - 1, 0, quintptr(0));
}

int TTodoModel::rowCount(const QModelIndex &Parent) const
{
    if (!Parent.isValid())
        return GroupCount();
    if (Parent.internalId() != 0 || Parent.column() != 0 || Parent.row() >= GroupCount())
        return 0;
    return ItemCount(Parent.row());
}

int TTodoModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TTodoModel::data(const QModelIndex &Index, int Role) const
{
    int g = 0, i = 0;
    if (!Locate(Index, g, i))
        return {};
    const bool group = i < 0;
    switch (Role) {
    case Qt::DisplayRole:
        if (group)
            return Index.column() == 0 ? GroupName(g) : QString();
        if (Index.column() == 0)
            return Item(g, i).FName + QStringLiteral(" (") + QString::number(Item(g, i).Row) + u')';
        return Item(g, i).Name;
    case Qt::ToolTipRole:
        return group ? QVariant() : QVariant(Item(g, i).FileName);
    case Qt::FontRole:
        if (group) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::DecorationRole:
        if (group && Index.column() == 0) {
            static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxCritical,
                                                           QStyle::SP_MessageBoxInformation,
                                                           QStyle::SP_FileDialogDetailedView};
            // AddItems hands out image numbers 6 to 8, so CHANGED with 8 picks entry 2. The clamp
            // keeps a different number inside the array.
            return QApplication::style()->standardIcon(
                icons[std::clamp(FGroups[size_t(g)].ImageIndex - 6, 0, 2)]);
        }
        return {};
    default:
        return {};
    }
}

} // namespace search
