/*
 * Builds the library editor dialog, a tree beside a column of buttons, and applies its commands
 * directly to the shared snippet library. Tree nodes carry no pointer to their items: an item is
 * found again by its path and title, so node and item have to change in step. Commands that may
 * alter titles, paths or keys rebuild the shortcut table afterwards. There is no undo on closing:
 * done() writes the library to its file, and EditLibrary then refreshes the panel.
 */
#include "extensibility/snippets/frmLibEdit.h"

#include "extensibility/shortcuts/kbshortcuts.h"
#include "extensibility/snippets/pnLibrary.h"
#include "extensibility/snippets/snippetlibrary.h"

#include "documents/editing/mz_editor.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace extensibility {

namespace {

// Finds the collection that directly holds the node's item: the folder's Snippets for a snippet,
// the root for a top-level folder, the parent's SubFolders otherwise. Null means the tree path has
// no match in the library. The collection stays the library's own.
foundation::TXMLCollection *ownerCollection(TFolderCollection &Folders, QTreeWidgetItem *Node)
{
    if (IsSnippetNode(Node)) {
        TFolderCollectionItem *f = FolderOfNode(Folders, Node);
        return f ? &f->Snippets : nullptr;
    }
    if (!Node->parent())
        return &Folders;
    TFolderCollectionItem *parent = FindFolderByPath(Folders, GetTreeNodePath(Node->parent()));
    return parent ? parent->SubFolders.get() : nullptr;
}

} // namespace

TfmLibEdit::TfmLibEdit(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Library Editor"));
    setObjectName(QStringLiteral("fmLibEdit"));
    Tree = new TLibraryTree(this, TLibraryTree::TDropRules::Editor);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // A drop moves library items: the shortcut table follows their new paths.
    Tree->OnChanged = [this] {
        BuildKBShortcuts();
        UpdateButtons();
    };
    btnNewFolder = new QPushButton(QStringLiteral("New Folder"), this);
    btnSubfolder = new QPushButton(QStringLiteral("Subfolder"), this);
    btnNewSnippet = new QPushButton(QStringLiteral("New Snippet"), this);
    btnEditSnippet = new QPushButton(QStringLiteral("Edit Snippet"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnUp = new QPushButton(QStringLiteral("Up"), this);
    btnDown = new QPushButton(QStringLiteral("Down"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnNewFolder, btnSubfolder, btnNewSnippet, btnEditSnippet, btnDelete,
                           btnRename, btnUp, btnDown})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *main = new QHBoxLayout(this);
    main->addWidget(Tree, 1);
    main->addLayout(buttons);
    resize(520, 420);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(btnNewFolder, &QPushButton::clicked, this, [this] { NewFolder(false); });
    connect(btnSubfolder, &QPushButton::clicked, this, [this] { NewFolder(true); });
    connect(btnNewSnippet, &QPushButton::clicked, this, [this] {
        if (TFolderCollection *f = Folders())
            NewLibrarySnippet(*f, Tree, this, QString());
        BuildKBShortcuts();
    });
    // Shared by the button and the double click. The outcome of the edit is not looked at, so the
    // table is rebuilt even when nothing changed.
    auto edit = [this] {
        if (TFolderCollection *f = Folders())
            EditSelectedSnippet(*f, Tree, this);
        BuildKBShortcuts();
    };
    connect(btnEditSnippet, &QPushButton::clicked, this, edit);
    // On a folder the double click is left to the tree, which opens or closes it.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [edit](QTreeWidgetItem *Node) {
        if (IsSnippetNode(Node))
            edit();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        if (TFolderCollection *f = Folders())
            DeleteLibraryNode(*f, Tree);
        BuildKBShortcuts();
        UpdateButtons();
    });
    connect(btnRename, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *n = Tree->currentItem()) {
            editedOldText = n->text(0);
            n->setFlags(n->flags() | Qt::ItemIsEditable);
            Tree->editItem(n);
        }
    });
    connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Node) {
        if (!editedOldText.isNull()) {
            const QString old = editedOldText;
            editedOldText = QString();
            Renamed(Node, old);
        }
    });
    connect(btnUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Move(1); });
    if (TSnippetLibrary *lib = SnippetLibrary())
        lib->LoadTree(Tree);
    // With no current node after loading, no currentItemChanged need arrive, so the first button
    // state is set by hand.
    UpdateButtons();
}

TFolderCollection *TfmLibEdit::Folders()
{
    TSnippetLibrary *lib = SnippetLibrary();
    return lib ? &lib->Folders() : nullptr;
}

// New Folder stays enabled without a selection because it can add at the top level. IsSnippetNode
// is handed null here when nothing is selected, so it has to accept that.
void TfmLibEdit::UpdateButtons()
{
    QTreeWidgetItem *n = Tree->currentItem();
    const bool folder = n && !IsSnippetNode(n);
    btnSubfolder->setEnabled(folder);
    btnNewSnippet->setEnabled(folder);
    btnEditSnippet->setEnabled(IsSnippetNode(n));
    for (QPushButton *b : {btnDelete, btnRename, btnUp, btnDown})
        b->setEnabled(n != nullptr);
}

// A selected snippet stands for the folder it is in. With B inside A and a snippet of B selected,
// New Folder adds to A, beside B, and a subfolder goes into B. With nothing selected, New Folder
// adds at the top level and a subfolder is refused.
void TfmLibEdit::NewFolder(bool Subfolder)
{
    TFolderCollection *folders = Folders();
    if (!folders)
        return;
    QTreeWidgetItem *node = Tree->currentItem();
    if (IsSnippetNode(node))
        node = node->parent();
    // A new folder goes beside the selected one; a subfolder inside it.
    QTreeWidgetItem *parentNode = Subfolder ? node : (node ? node->parent() : nullptr);
    if (Subfolder && !parentNode)
        return;
    TFolderCollection *target = folders;
    if (parentNode) {
        TFolderCollectionItem *p = FindFolderByPath(*folders, GetTreeNodePath(parentNode));
        if (!p)
            return;
        target = p->SubFolders.get();
    }
    // If the prompt is cancelled or AddFolder refuses the name, neither library nor tree has been
    // touched yet.
    QString name;
    if (!foundation::InputQuery(foundation::strNewFolder, foundation::strEnterFolderName, name) ||
        !target->AddFolder(name))
        return;
    // Reads the title back from the library instead of using the typed name, because later lookups
    // compare node text with library titles. It counts on AddFolder appending at the end.
    const QString title = target->Folder(target->Count() - 1)->Title;
    // Folder nodes come before the snippet nodes of their parent.
    int at = parentNode ? parentNode->childCount() : Tree->topLevelItemCount();
    if (parentNode)
        for (int i = 0; i < parentNode->childCount(); ++i)
            if (IsSnippetNode(parentNode->child(i))) {
                at = i;
                break;
            }
    auto *n = new QTreeWidgetItem({title});
    n->setData(0, kImageIndexRole, kImageFolder);
    if (parentNode)
        parentNode->insertChild(at, n);
    else
        Tree->addTopLevelItem(n);
    Tree->setCurrentItem(n);
}

// The node already shows the new text while the library still has the old title, so the item is
// looked up by OldText. A title already used in the same collection is refused, and the node's
// text goes back to what the library holds.
void TfmLibEdit::Renamed(QTreeWidgetItem *Node, const QString &OldText)
{
    TFolderCollection *folders = Folders();
    if (!folders)
        return;
    // The backslash separates folders in a path, so a title must not contain one: a\b becomes ab.
    const QString title = QString(Node->text(0)).remove(u'\\');
    // The setText calls below would otherwise raise itemChanged again.
    const QSignalBlocker block(Tree);
    if (IsSnippetNode(Node)) {
        TFolderCollectionItem *f = FolderOfNode(*folders, Node);
        auto *s = f ? static_cast<TSnippetCollectionItem *>(
                          FindCollectionItemByTitle(f->Snippets, OldText))
                    : nullptr;
        if (s && !f->Snippets.SnippetExists(title))
            s->Title = title;
        Node->setText(0, s ? s->Title : OldText);
    } else {
        const QString parentPath = Node->parent() ? GetTreeNodePath(Node->parent()) : QString();
        // FolderOfNode would build the path from the new text and miss the folder, so the path is
        // made from the parent and the old title. ownerCollection still works for a folder, as it
        // looks only at the parent.
        TFolderCollectionItem *f = FindFolderByPath(*folders, parentPath + OldText);
        foundation::TXMLCollection *owner = ownerCollection(*folders, Node);
        if (f && owner && !FindCollectionItemByTitle(*owner, title))
            f->Title = title;
        Node->setText(0, f ? f->Title : OldText);
    }
    BuildKBShortcuts();
}

// Moves an item one place within its own collection, first in the library, then in the tree. The
// index counts items of one kind, the row counts all children: below two subfolders, the second
// snippet has index 1 but row 3, and Up takes it to index 0 and row 2. The range check on the
// index therefore also keeps snippets from rising above the folders.
void TfmLibEdit::Move(int Delta)
{
    TFolderCollection *folders = Folders();
    QTreeWidgetItem *n = Tree->currentItem();
    if (!folders || !n)
        return;
    foundation::TXMLCollection *c = ownerCollection(*folders, n);
    foundation::TXMLCollectionItem *item =
        IsSnippetNode(n) ? static_cast<foundation::TXMLCollectionItem *>(SnippetOfNode(*folders, n))
                         : FolderOfNode(*folders, n);
    if (!c || !item)
        return;
    const int from = item->Index(), to = from + Delta;
    if (to < 0 || to >= c->Count())
        return;
    // The two items trade contents and stay where they are in the collection. After this, item
    // holds the neighbour's data and must not be used for the moved one.
    const QString a = c->Items(from)->ElementText();
    c->Items(from)->SetElementText(c->Items(to)->ElementText());
    c->Items(to)->SetElementText(a);
    QTreeWidgetItem *parent = n->parent();
    const int row = parent ? parent->indexOfChild(n) : Tree->indexOfTopLevelItem(n);
    // Taking a node out of the tree loses its expanded state, so it is kept and set again after
    // the insert.
    const bool open = n->isExpanded();
    if (parent) {
        parent->takeChild(row);
        parent->insertChild(row + Delta, n);
    } else {
        Tree->takeTopLevelItem(row);
        Tree->insertTopLevelItem(row + Delta, n);
    }
    n->setExpanded(open);
    Tree->setCurrentItem(n);
}

// Accepting and rejecting a QDialog both end here, so Escape saves just as Close does. The open
// folders are recorded before the file is written, and the tree still exists at this point.
void TfmLibEdit::done(int Result)
{
    if (TSnippetLibrary *lib = SnippetLibrary()) {
        lib->SaveExpand(Tree);
        lib->SaveToFile();
    }
    documents::LoadCodeTemplates(nullptr);
    QDialog::done(Result);
}

void EditLibrary()
{
    // The editor opens the folders the user has open in the panel, and the
    // panel gets them back after the reload.
    shell::TDataActions *actions = shell::TDataActions::Instance();
    QAction *library = actions ? actions->Action(QStringLiteral("ActLibrary")) : nullptr;
    // Only a panel that is switched on hands over its open folders; otherwise the library keeps
    // the state it had.
    if (TpnLibrary *p = LibraryPanel(); p && library && library->isChecked())
        if (TSnippetLibrary *lib = SnippetLibrary())
            lib->SaveExpand(p->Tree);
    {
        // By the time exec() returns, done() has saved the library. The inner block destroys the
        // dialog and its tree before the panel reloads.
        TfmLibEdit dialog(shell::Mirovel());
        dialog.exec();
    }
    // A hidden panel too: it shows the library as it is when it comes back.
    if (TpnLibrary *p = LibraryPanel())
        p->RefreshLibrary();
}

} // namespace extensibility
