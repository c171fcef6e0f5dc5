#pragma once

// The docked "Library" panel: the snippet library as a tree with a filter,
// inserting a snippet into the active document (also by dragging it onto
// an editor), and creating, editing, deleting and rearranging snippets.

#include <QHash>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;

namespace extensibility {

class TFolderCollection;
class TFolderCollectionItem;

// The panel's main tree: dropping a node of its own rearranges the library.
class TLibraryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TLibraryTree(QWidget *Parent = nullptr);
    // The move a drop of the selected node onto Target makes; false when it
    // changes nothing.
    bool DropOnto(QTreeWidgetItem *Target);
    std::function<void()> OnChanged;
    // A snippet carries its own format (an editor inserts it with its
    // prompts and both parts) and its text for everything else.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override;

protected:
    void dropEvent(QDropEvent *Event) override;
    void startDrag(Qt::DropActions Actions) override;
};

class TpnLibrary : public QWidget {
    Q_OBJECT
public:
    explicit TpnLibrary(QWidget *Parent = nullptr);
    ~TpnLibrary() override;

    QLineEdit *edFilter = nullptr;
    TLibraryTree *Tree = nullptr;
    QTreeWidget *FilteredTreeView = nullptr;
    QAction *ActInsert = nullptr;
    QAction *ActNewSnippet = nullptr;
    QAction *ActEditSnippet = nullptr;
    QAction *ActDelete = nullptr;
    QAction *ActEditLibrary = nullptr;

    void RefreshLibrary();
    // Inserts the selected snippet into the active document.
    void TreeDblClick();
    void edFilterChange();
    void NewSnippet();
    void EditSnippet();
    void DeleteNode();
    void UpdateActions();
    // Library saved, templates of the open editors reloaded, shortcut
    // table rebuilt: after every change of snippets.
    void LibraryChanged();

private:
    QToolBar *bar = nullptr;
    QMenu *popup = nullptr;
    // Each filter node's original in the main tree.
    QHash<QTreeWidgetItem *, QTreeWidgetItem *> filterOrigins;
};

// The panel (null when it has not been made).
TpnLibrary *LibraryPanel();

void NewLibrarySnippet(TFolderCollection &Folders, QTreeWidget *Tree, QWidget *Owner,
                       const QString &InitialText);
void EditSelectedSnippet(TFolderCollection &Folders, QTreeWidget *Tree, QWidget *Owner);
void DeleteLibraryNode(TFolderCollection &Folders, QTreeWidget *Tree);
// The folder a node stands for, or the folder holding a snippet node.
TFolderCollectionItem *FolderOfNode(TFolderCollection &Folders, const QTreeWidgetItem *Node);

// Drags of library snippets end in InsertSnippetText at the drop point of
// an editor; Insert is what runs then.
constexpr const char *kSnippetMime = "application/x-corvane-library-snippet";

} // namespace extensibility
