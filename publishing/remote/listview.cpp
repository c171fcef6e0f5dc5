/*
 * Shows a remote folder's entries in a sortable list and places the folder in a tree that grows as
 * directories are visited. A listing is copied into one array in arrival order, and each list item
 * carries only its index there, so sorting moves items and leaves the array alone. Tree nodes
 * carry their full remote path instead, and nodes already present are reused when a folder is
 * listed again. The selection is copied into the public name lists only on request, so callers
 * refresh them before reading. The list's and the tree's refresh write to the same lists, and the
 * later call wins.
 */
#include "publishing/remote/listview.h"

#include "publishing/ftp/remotepaths.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace publishing {

namespace {

struct TColumn {
    const char *Caption;
    TFileSortBase Tag;
    int Width;
    bool Right;
};
// The display order differs from the enum's: section 1 is Size, while fsbSize is 2, so a clicked
// section has to go through Tag. Column numbers written out elsewhere, such as 2 for Type and 6
// for Group, depend on this order too.
constexpr TColumn kColumns[] = {
    {"Name", fsbName, 170, false},         {"Size", fsbSize, 70, true},
    {"Type", fsbType, 120, false},         {"Modified", fsbModified, 120, false},
    {"Attributes", fsbAttribs, 80, false}, {"Owner", fsbOwner, 80, false},
    {"Group", fsbGroup, 80, false},
};

bool isFile(const TRemoteFileItem &I)
{
    return I.ItemType == ritFile;
}

int ordinal(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseSensitive);
}

// Reduces a 64-bit difference to -1, 0 or 1, since narrowing the difference itself to int could
// lose it: 4294967296 would become 0.
int sign(qint64 V)
{
    return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

int scaled(int Value)
{
    // Item views follow the screen's density through the font; the widths
    // follow the same factor.
    const QFontMetrics m(QApplication::font());
    // Widths are stated for a font 16 pixels high: at height 24, 170 becomes 170 * 24 / 16 = 255.
    // Multiplying first keeps the integer division from dropping the factor's fraction.
    return Value * std::max(1, m.height()) / 16;
}

QString typeName(const QString &FileName)
{
    static QMimeDatabase db;
    // Goes by the name alone, because the file lies on the server and has no local content to
    // inspect. A name that matches nothing yields the default type, shown as "File".
    const QMimeType t = db.mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
    return t.isDefault() ? QStringLiteral("File") : t.comment();
}

QIcon fileIcon(const QString &FileName)
{
    static QMimeDatabase db;
    const QMimeType t = db.mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(t.iconName());
    // An icon theme may lack the exact type, so the search widens to the generic family and ends
    // at the style's own file icon.
    if (icon.isNull())
        icon = QIcon::fromTheme(t.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

} // namespace

// Units change at powers of 1024: 1023 gives "1023 b", 1536 gives "1.50 KB" and 1048576 gives
// "1.00 MB".
QString FormatRemoteSize(qint64 Size)
{
    if (Size < 1024)
        return QString::number(Size) + QStringLiteral(" b");
    if (Size < 1048576)
        return QString::asprintf("%4.2f KB", double(Size) / 1024);
    if (Size < 1073741824)
        return QString::asprintf("%4.2f MB", double(Size) / 1048576);
    return QString::asprintf("%4.2f GB", double(Size) / 1073741824);
}

TFileListViewHelper::TFileListViewHelper(QTreeWidget *FileListView, QTreeWidget *FolderTreeView)
    : FList(FileListView), FTree(FolderTreeView)
{
    if (!FList)
        return;
    FFolderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setSortingEnabled(false);
    FList->setColumnCount(7);
    QStringList captions;
    for (const TColumn &c : kColumns)
        captions << QString::fromLatin1(c.Caption);
    FList->setHeaderLabels(captions);
    for (int i = 0; i < 7; ++i) {
        FList->setColumnWidth(i, scaled(kColumns[i].Width));
        if (kColumns[i].Right)
            FList->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    FList->header()->setSectionsClickable(true);
    // Compact details shrink two columns to nothing.
    FList->header()->setMinimumSectionSize(0);
    // The handler holds this while the connection lasts as long as the list, so the helper must
    // exist for as long as the header can be clicked.
    QObject::connect(FList->header(), &QHeaderView::sectionClicked, FList, [this](int Section) {
        if (Section >= 0 && Section < 7)
            SetSortBase(kColumns[Section].Tag);
    });
    if (FTree) {
        FTree->setHeaderHidden(true);
        FTree->setColumnCount(1);
    }
}

TFileListViewHelper::~TFileListViewHelper() = default;

// The parent entry and the folders-before-files rule return before the direction is applied, so
// both hold in descending order too. Links count as folders here, because only ritFile is a file.
int TFileListViewHelper::Compare(const TRemoteFileItem &A, const TRemoteFileItem &B) const
{
    if (A.Name == QLatin1String(".."))
        return -1;
    if (B.Name == QLatin1String(".."))
        return 1;
    if (!isFile(A) && isFile(B))
        return -1;
    if (isFile(A) && !isFile(B))
        return 1;
    int r = 0;
    switch (FSortBase) {
    case fsbName:
        r = ordinal(A.Name.toLower(), B.Name.toLower());
        break;
    case fsbType:
        if (isFile(A) && isFile(B))
            r = ordinal(ExtractRemoteExt(A.Name), ExtractRemoteExt(B.Name));
        break;
    case fsbSize:
        r = sign(A.Size - B.Size);
        break;
    case fsbModified:
        // Positive when A is the later day: A on 5 March and B on 3 March give 2, hence 1. The
        // time of day plays no part.
        r = sign(B.ModifiedDate.date().daysTo(A.ModifiedDate.date()));
        break;
    case fsbAttribs:
        r = ordinal(A.ItemAttrib.toLower(), B.ItemAttrib.toLower());
        break;
    case fsbOwner:
        r = ordinal(A.OwnerName.toLower(), B.OwnerName.toLower());
        break;
    case fsbGroup:
        r = ordinal(A.GroupName.toLower(), B.GroupName.toLower());
        break;
    }
    if (!FSortAscending)
        r = -r;
    // Folders and links have no extension to compare, so under the type sort they go by name. This
    // comes after the negation and therefore stays ascending in either direction.
    if (FSortBase == fsbType && !isFile(A) && !isFile(B))
        r = ordinal(A.Name.toLower(), B.Name.toLower());
    return r;
}

void TFileListViewHelper::SetSortBase(TFileSortBase Value)
{
    // Choosing the current column again flips the direction; a different column keeps the
    // direction in force, so going from descending Name to Size sorts sizes descending.
    if (Value == FSortBase)
        FSortAscending = !FSortAscending;
    FSortBase = Value;
    sortItems();
}

void TFileListViewHelper::SetCompactDetails(bool Value)
{
    if (!FList)
        return;
    if (Value) {
        FList->setColumnWidth(2, 0);
        FList->setColumnWidth(6, 0);
    } else {
        // Only a column at zero width is restored, which leaves a width the user has dragged
        // untouched.
        if (FList->columnWidth(2) == 0)
            FList->setColumnWidth(2, scaled(70));
        if (FList->columnWidth(6) == 0)
            FList->setColumnWidth(6, scaled(80));
    }
}

void TFileListViewHelper::sortItems()
{
    if (!FList)
        return;
    // Taking the items out hands them to this function without deleting them, and adding them back
    // returns ownership to the list. Every item needs a valid entry index, since the comparison
    // dereferences the lookup unchecked.
    QList<QTreeWidgetItem *> items;
    while (FList->topLevelItemCount() > 0)
        items << FList->takeTopLevelItem(0);
    // Stable, so entries that compare equal (same day) keep their order.
    std::stable_sort(items.begin(), items.end(), [this](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        return Compare(*Entry(A), *Entry(B)) < 0;
    });
    FList->addTopLevelItems(items);
}

// The pointer leads into FEntries, so it holds only until the listing is next extended or cleared.
const TRemoteFileItem *TFileListViewHelper::Entry(const QTreeWidgetItem *Item) const
{
    if (!Item)
        return nullptr;
    const int i = Item->data(0, kEntryRole).toInt();
    return i >= 0 && i < FEntries.size() ? &FEntries[i] : nullptr;
}

QStringList TFileListViewHelper::ShownNames() const
{
    QStringList names;
    if (FList)
        for (int i = 0; i < FList->topLevelItemCount(); ++i)
            names << FList->topLevelItem(i)->text(0);
    return names;
}

void TFileListViewHelper::AddFileItem(const TRemoteFileItem &FileItem)
{
    if (!FList || FileItem.Name == QLatin1String("."))
        return;
    // Links are left out as well in this mode, not only files.
    if (DirectoriesOnly && FileItem.ItemType != ritDirectory)
        return;
    auto *item = new QTreeWidgetItem;
    item->setText(0, FileItem.Name);
    QString size, type;
    switch (FileItem.ItemType) {
    case ritDirectory:
        item->setIcon(0, FFolderIcon);
        type = QStringLiteral("Directory");
        break;
    case ritLink:
        item->setIcon(0, FFolderIcon);
        type = QStringLiteral("Link");
        break;
    case ritFile:
        item->setIcon(0, fileIcon(FileItem.Name));
        type = typeName(FileItem.Name);
        size = FormatRemoteSize(FileItem.Size);
        break;
    }
    item->setText(1, size);
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, type);
    item->setText(3, FileItem.ModifiedDate.isValid()
                         ? QLocale().toString(FileItem.ModifiedDate, QLocale::ShortFormat)
                         : QString());
    item->setText(4, FileItem.ItemAttrib);
    item->setText(5, FileItem.OwnerName);
    item->setText(6, FileItem.GroupName);
    // The size before the append is the index the entry is about to get: 0 for the first item.
    // Appending first would point each item one past its entry.
    item->setData(0, kEntryRole, int(FEntries.size()));
    FEntries << FileItem;
    FList->addTopLevelItem(item);
}

// Items and entries go together, because an index left from the old listing would refer to a
// different entry in the next one.
void TFileListViewHelper::ClearItems()
{
    if (FList)
        FList->clear();
    FEntries.clear();
}

void TFileListViewHelper::ClearTree()
{
    if (FTree)
        FTree->clear();
}

void TFileListViewHelper::PopulateList(const TRemoteFileList &FileList)
{
    if (!FList)
        return;
    // The row is noted before clearing, which deletes the current item. Afterwards the same row is
    // scrolled into view but not selected, limited to the last one: row 12 in a new list of 5
    // becomes row 4.
    QTreeWidgetItem *current = FList->currentItem();
    const int index = current ? FList->indexOfTopLevelItem(current) : -1;
    FList->setUpdatesEnabled(false);
    ClearItems();
    for (const TRemoteFileItem &f : FileList)
        AddFileItem(f);
    sortItems();
    FList->setUpdatesEnabled(true);
    const int n = FList->topLevelItemCount();
    if (index > 0 && n > 0)
        FList->scrollToItem(FList->topLevelItem(std::min(index, n - 1)));
}

// Finds the child with this exact, case-sensitive name or, if Add is set, inserts it in
// case-insensitive order. A null Parent means the top level. An existing node is returned
// unchanged, and FTree must not be null.
QTreeWidgetItem *TFileListViewHelper::childNamed(QTreeWidgetItem *Parent, const QString &Name,
                                                 const QString &Path, bool Add)
{
    const int n = Parent ? Parent->childCount() : FTree->topLevelItemCount();
    int insertAt = n;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *c = Parent ? Parent->child(i) : FTree->topLevelItem(i);
        // The root is displayed as "/" but looked up by the empty piece that precedes the first
        // slash, so its label is treated as empty for the match.
        const QString shown =
            c->data(0, kPathRole).toString() == QLatin1String("/") ? QString() : c->text(0);
        if (shown == Name)
            return c;
        // Remembers the first sibling that sorts after Name: "beta" goes to index 1 between
        // "alpha" and "gamma". The loop still runs on, as an exact match may follow.
        if (insertAt == n && QString::compare(c->text(0), Name, Qt::CaseInsensitive) > 0)
            insertAt = i;
    }
    if (!Add)
        return nullptr;
    auto *node = new QTreeWidgetItem;
    node->setText(0, Name.isEmpty() ? QStringLiteral("/") : Name);
    node->setIcon(0, FFolderIcon);
    node->setData(0, kPathRole, Path);
    node->setData(0, kListedRole, false);
    // Folders whose content has not been seen yet look dimmer.
    node->setForeground(0, FTree->palette().brush(QPalette::Disabled, QPalette::Text));
    if (Parent)
        Parent->insertChild(insertAt, node);
    else
        FTree->insertTopLevelItem(insertAt, node);
    return node;
}

void TFileListViewHelper::PopulateTree(const TRemoteFileList &FileList, const QString &CurrentDir)
{
    if (!FTree || CurrentDir == QLatin1String("."))
        return;
    QString dir = CurrentDir;
    if (dir.endsWith(QLatin1Char('/')) && dir.size() > 1)
        dir.chop(1);
    // "/home/web" splits into "", "home" and "web", which build the paths "/", "/home/" and
    // "/home/web/". The root is handled apart because splitting "/" would give two empty pieces
    // and a second nameless level.
    const QStringList pieces =
        dir == QLatin1String("/") ? QStringList{QString()} : dir.split(QLatin1Char('/'));
    QTreeWidgetItem *node = nullptr;
    QString path;
    for (const QString &piece : pieces) {
        if (piece == QLatin1String(".") || piece == QLatin1String(".."))
            continue;
        path += piece + QLatin1Char('/');
        node = childNamed(node, piece, path, true);
        node->setExpanded(true);
    }
    if (!node)
        return;
    FTree->scrollToItem(node);
    FTree->setCurrentItem(node);
    node->setSelected(true);
    node->setData(0, kListedRole, true);
    node->setForeground(0, FTree->palette().brush(QPalette::Active, QPalette::Text));
    QSet<QString> names;
    for (const TRemoteFileItem &f : FileList)
        names.insert(f.Name);
    // Drops children that the new listing no longer names, along with their subtrees. Counting
    // down keeps the remaining indexes valid; children that stay keep their own nodes and listed
    // state.
    for (int i = node->childCount() - 1; i >= 0; --i)
        if (!names.contains(node->child(i)->text(0)))
            delete node->takeChild(i);
    for (const TRemoteFileItem &f : FileList) {
        if (f.ItemType == ritFile || f.Name == QLatin1String(".") || f.Name == QLatin1String(".."))
            continue;
        childNamed(node, f.Name, path + f.Name + QLatin1Char('/'), true);
    }
    node->setExpanded(true);
}

void TFileListViewHelper::RefreshSelectedLists()
{
    SelectedFiles.clear();
    SelectedDirs.clear();
    if (!FList)
        return;
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = FList->topLevelItem(i);
        if (!item->isSelected())
            continue;
        const TRemoteFileItem *e = Entry(item);
        // Links, and the parent entry when selected, land among the directories unless their type
        // is ritFile.
        if (e && e->ItemType == ritFile)
            SelectedFiles << item->text(0);
        else
            SelectedDirs << item->text(0);
    }
}

// With "/home/web/" selected, SelectedDirs receives that path or just "web", and SafeParentDir
// becomes "/home/". A top-level node leaves it at "/"; with several nodes selected, the last one
// that has a parent decides.
void TFileListViewHelper::RefreshSelectedTreeDir(bool NeedAbsPath)
{
    SafeParentDir = QStringLiteral("/");
    SelectedFiles.clear();
    SelectedDirs.clear();
    if (!FTree)
        return;
    for (QTreeWidgetItem *node : FTree->selectedItems()) {
        SelectedDirs << (NeedAbsPath ? node->data(0, kPathRole).toString() : node->text(0));
        if (node->parent())
            SafeParentDir = node->parent()->data(0, kPathRole).toString();
    }
}

void TFileListViewHelper::ProcessDrop(const QStringList &Files)
{
    FilesDropped = Files;
}

} // namespace publishing
