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

// A library tree (the panel's, the Library Editor's): dropping a node of its
// own rearranges the library.
class TLibraryTree : public QTreeWidget {
    Q_OBJECT
public:
    // Where a dragged node may go. The panel takes a drop on any node (a
    // snippet dropped on a snippet goes before it); the Library Editor only
    // on a folder, or on empty space for a folder (which goes to the top
    // level), and starts a drag only after a few moves with the button held.
    enum class TDropRules { Panel, Editor };
    explicit TLibraryTree(QWidget *Parent = nullptr, TDropRules Rules = TDropRules::Panel);
    // Whether the selected node may be dropped on Target (null: empty space).
    bool CanDropOn(const QTreeWidgetItem *Target) const;
    // The move a drop of the selected node onto Target makes; false when it
    // changes nothing.
    bool DropOnto(QTreeWidgetItem *Target);
    // Drags the selected node, as a drag begun over this tree does.
    void DragSelected();
    std::function<void()> OnChanged;
    // A snippet carries its own format (an editor inserts it with its
    // prompts and both parts) and its text for everything else.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override;

protected:
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void startDrag(Qt::DropActions Actions) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private:
    TDropRules FRules;
    int DragFlag = 0; // mouse moves with the left button held since it went down
};

// Rows of the library trees are 20 pixels high at the screen's scale.
void SetLibraryRowHeight(QTreeWidget *Tree);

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
