#pragma once

// The project's to-do list in the Output panel: three groups (FIXME, TODO,
// CHANGED) in that order, each listing its comments with the file name and
// line they stand on.

#include "foundation/SearchUtils.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace search {

struct TTodoItem {
    QString Group;    // "FIXME", "TODO" or "CHANGED"
    QString Name;     // the comment after its first colon
    QString FName;    // the file's name without its folder
    QString FileName; // the full path
    int Position = 0; // 1-based in the file's text
    int Row = 0;      // 1-based line
};

// The to-do items of a text's matches (four integers per match as the
// search gives them): the group by the comment's keyword, the text after
// its first colon. The match runs to the line's end and so takes the CR of
// a CR LF break along; it is not part of the comment.
std::vector<TTodoItem> TodoItemsOf(const QString &FileName, const QString &Text,
                                   const foundation::TIntegerArray &Matches);

class TTodoModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    void Clear();
    // Adds items to their groups, making the three groups on first use.
    // False when an item's group was removed meanwhile: the run stops.
    bool AddItems(std::vector<TTodoItem> &&Items);
    // Drops the groups that hold no item (the end of a run).
    void RemoveEmptyGroups();
    void RemoveGroup(int Group);
    void RemoveItem(int Group, int Item);

    int GroupCount() const { return int(FGroups.size()); }
    QString GroupName(int Group) const { return FGroups[size_t(Group)].Name; }
    int ItemCount(int Group) const { return int(FGroups[size_t(Group)].Items.size()); }
    const TTodoItem &Item(int Group, int Item) const
    {
        return FGroups[size_t(Group)].Items[size_t(Item)];
    }
    int TotalItems() const;
    // Group and item of an index; Item is -1 for a group row.
    bool Locate(const QModelIndex &Index, int &Group, int &Item) const;
    QModelIndex GroupIndex(int Group) const;
    // The copied form of a row: CR LF first.
    QString CopyText(int Group, int Item) const;
    // Set once the groups were made, until Clear.
    bool GroupsMade() const { return FGroupsMade; }

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;

private:
    struct TGroup {
        QString Name;
        int ImageIndex;
        std::vector<TTodoItem> Items;
    };
    std::vector<TGroup> FGroups;
    bool FGroupsMade = false;
};

} // namespace search
