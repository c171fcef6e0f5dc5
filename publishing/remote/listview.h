#pragma once

// The listing of a remote folder in a seven-column list, and a tree of the
// remote folders visited. Turns the selection and dropped files into the
// name lists the remote file commands work on.

#include "publishing/ftp/ftptypes.h"

#include <QIcon>
#include <QList>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace publishing {

enum TFileSortBase : int {
    fsbName = 0,
    fsbType,
    fsbSize,
    fsbModified,
    fsbAttribs,
    fsbOwner,
    fsbGroup,
};

QString FormatRemoteSize(qint64 Size);

class TFileListViewHelper {
public:
    // Roles of the tree's nodes.
    static constexpr int kPathRole = 0x0100 + 10;   // full remote path, ending in "/"
    static constexpr int kListedRole = 0x0100 + 11; // the content has been shown
    // The list item's index into the listing it shows.
    static constexpr int kEntryRole = 0x0100 + 12;

    TFileListViewHelper(QTreeWidget *FileListView, QTreeWidget *FolderTreeView = nullptr);
    ~TFileListViewHelper();
    TFileListViewHelper(const TFileListViewHelper &) = delete;
    TFileListViewHelper &operator=(const TFileListViewHelper &) = delete;

    QStringList SelectedFiles;
    QStringList SelectedDirs;
    QStringList FilesDropped;
    bool DirectoriesOnly = false;
    QString SafeParentDir;

    QTreeWidget *ListView() const { return FList; }
    QTreeWidget *TreeView() const { return FTree; }
    void SetSortBase(TFileSortBase Value);
    TFileSortBase SortBase() const { return FSortBase; }
    bool SortAscending() const { return FSortAscending; }
    void SetCompactDetails(bool Value);

    void PopulateList(const TRemoteFileList &FileList);
    void PopulateTree(const TRemoteFileList &FileList, const QString &CurrentDir);
    void AddFileItem(const TRemoteFileItem &FileItem);
    void ClearItems();
    void ClearTree();
    void RefreshSelectedLists();
    void RefreshSelectedTreeDir(bool NeedAbsPath);
    void ProcessDrop(const QStringList &Files);

    // The entry behind a list item; null for an item of another list.
    const TRemoteFileItem *Entry(const QTreeWidgetItem *Item) const;
    // The names in shown order (tests and the owner's keyboard search).
    QStringList ShownNames() const;
    // Orders two entries as the list shows them: < 0 puts A first.
    int Compare(const TRemoteFileItem &A, const TRemoteFileItem &B) const;

private:
    void sortItems();
    QTreeWidgetItem *childNamed(QTreeWidgetItem *Parent, const QString &Name, const QString &Path,
                                bool Add);

    QTreeWidget *FList = nullptr;
    QTreeWidget *FTree = nullptr;
    QList<TRemoteFileItem> FEntries;
    TFileSortBase FSortBase = fsbName;
    bool FSortAscending = true;
    QIcon FFolderIcon;
};

} // namespace publishing
