/*
 * Shows the snippet library as a tree and turns clicks, menu commands and drags into changes of
 * the stored folders or insertions into the active editor. Tree nodes hold no pointer to the
 * stored items: each operation finds its folder or snippet again by path and title, so node texts
 * and stored titles must stay equal. Commands act on the main tree's current node, and the filter
 * tree only holds copies that select their originals. After a change LibraryChanged saves the
 * store and refreshes the templates, shortcuts and buttons that depend on it. Drops inside the
 * tree rebuild it from the store, which frees its nodes.
 */
#include "extensibility/snippets/pnLibrary.h"

#include "extensibility/shortcuts/kbshortcuts.h"
#include "extensibility/snippets/frmLibSnippet.h"
#include "extensibility/snippets/snippetlibrary.h"

#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_scaling.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace extensibility {

namespace {

// Becomes null by itself when the panel is destroyed, so LibraryPanel cannot return a dangling
// pointer.
QPointer<TpnLibrary> gPanel;

// Gives the collection that holds the folder itself, not the one inside it: the top collection for
// a root node, otherwise the parent's SubFolders. Node must not be null; the result is null if the
// parent's path leads to no stored folder.
foundation::TXMLCollection *collectionOfFolderNode(TFolderCollection &Folders,
                                                   const QTreeWidgetItem *Node)
{
    if (!Node->parent())
        return &Folders;
    TFolderCollectionItem *parent = FindFolderByPath(Folders, GetTreeNodePath(Node->parent()));
    return parent ? parent->SubFolders.get() : nullptr;
}

// Moves item Index of From to the end of To; items carry their whole
// content (subfolders and snippets) with them.
void moveToEnd(foundation::TXMLCollection &From, int Index, foundation::TXMLCollection &To)
{
    // The text is taken before anything changes. From and To may be the same collection: moving
    // item 0 of A, B, C adds a copy to give A, B, C, A, and deleting index 0 leaves B, C, A.
    // Pointers to the old item are not to be used afterwards.
    const QString text = From.Items(Index)->ElementText();
    To.Add()->SetElementText(text);
    From.Delete(Index);
}

// Exchanges the contents of two items while the item objects keep their places, so a pointer to
// item A refers to B's content afterwards.
void swapItems(foundation::TXMLCollection &C, int A, int B)
{
    const QString a = C.Items(A)->ElementText();
    C.Items(A)->SetElementText(C.Items(B)->ElementText());
    C.Items(B)->SetElementText(a);
}

// Walks down one level per path part and returns null as soon as a part has no match, or when the
// path is empty. Snippet matters only for the last part, where a folder and a snippet may share a
// title; the parts before it are taken by text alone.
QTreeWidgetItem *nodeByPath(QTreeWidget *Tree, const QString &Path, bool Snippet)
{
    QStringList parts = Path.split(u'\\', Qt::SkipEmptyParts);
    QTreeWidgetItem *node = nullptr;
    for (int depth = 0; depth < parts.size(); ++depth) {
        const int count = node ? node->childCount() : Tree->topLevelItemCount();
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *c = node ? node->child(i) : Tree->topLevelItem(i);
            const bool last = depth == parts.size() - 1;
            if (c->text(0) == parts[depth] && (!last || IsSnippetNode(c) == Snippet))
                next = c;
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// While a snippet is dragged: a drop on an editor inserts the snippet at the
// drop point (where the editor's drag handling has put the caret) with its
// prompts and both parts, instead of the plain text.
class SnippetDropFilter : public QObject {
public:
    QString Folder, Title;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::Drop)
            return false;
        auto *drop = static_cast<QDropEvent *>(Event);
        if (!drop->mimeData()->hasFormat(QLatin1String(kSnippetMime)))
            return false;
        // The filter sits on the application and sees the drops of all its widgets. The receiver
        // may be the editor or a direct child of it, so the parent is tried too.
        auto *ed = qobject_cast<editor::TCustomEasyEdit *>(Watched);
        if (!ed && Watched->parent())
            ed = qobject_cast<editor::TCustomEasyEdit *>(Watched->parent());
        if (!ed || ed != documents::GetActiveEditor())
            return false;
        drop->acceptProposedAction();
        // Copied because this filter lives on the stack of startDrag and may be gone when the
        // timer fires.
        const QString folder = Folder, title = Title;
        QPointer<editor::TCustomEasyEdit> target = ed;
        // Insertion waits for the event loop, so its prompts do not open inside the drop handler.
        // By then the library or the editor may have changed, hence the new lookup by folder and
        // title and the second check of the active editor.
        QTimer::singleShot(0, qApp, [folder, title, target] {
            TSnippetLibrary *lib = SnippetLibrary();
            TFolderCollectionItem *f = lib ? FindFolderByPath(lib->Folders(), folder) : nullptr;
            auto *s = f ? static_cast<TSnippetCollectionItem *>(
                              FindCollectionItemByTitle(f->Snippets, title))
                        : nullptr;
            if (!s || !target || target != documents::GetActiveEditor())
                return;
            documents::InsertSnippetText(s->Contents1, s->Contents2);
            target->setFocus(Qt::OtherFocusReason);
        });
        // Swallows the drop, so the editor does not insert the plain text as well.
        return true;
    }
};

// Rows of one height, whatever their text.
class TRowHeight : public QStyledItemDelegate {
public:
    TRowHeight(int Height, QObject *Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight};
    }

private:
    int FHeight;
};

// The filter's results: a drag begun here drags the main tree's node the
// result stands for; nothing is dropped here.
class TFilterTree : public QTreeWidget {
public:
    TFilterTree(TLibraryTree *Main, QWidget *Parent) : QTreeWidget(Parent), FMain(Main)
    {
        setDragEnabled(true);
        setAcceptDrops(false);
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // Selecting a result has already made its original current in the main tree, so the drag
        // starts there and carries the main tree's data and drop filter.
        if (FMain && FMain->currentItem())
            FMain->DragSelected();
    }

private:
    QPointer<TLibraryTree> FMain;
};

} // namespace

void SetLibraryRowHeight(QTreeWidget *Tree)
{
    // Uniform heights let Qt measure one row and use that for the rest, which holds because the
    // delegate returns a fixed height. At a screen scale of 1.5 a row is 20 * 1.5 = 30 pixels. The
    // view does not own its delegate, so Tree is made its parent.
    Tree->setUniformRowHeights(true);
    Tree->setItemDelegate(new TRowHeight(qRound(20 * shell::ScreenScale()), Tree));
}

// A snippet node stands for the folder it lies in. Null comes back for a null node and for a path
// with no stored folder, and callers check for both.
TFolderCollectionItem *FolderOfNode(TFolderCollection &Folders, const QTreeWidgetItem *Node)
{
    if (!Node)
        return nullptr;
    if (IsSnippetNode(Node))
        Node = Node->parent();
    return Node ? FindFolderByPath(Folders, GetTreeNodePath(Node)) : nullptr;
}

void NewLibrarySnippet(TFolderCollection &Folders, QTreeWidget *Tree, QWidget *Owner,
                       const QString &InitialText)
{
    QTreeWidgetItem *node = Tree->currentItem();
    if (IsSnippetNode(node))
        node = node->parent();
    TFolderCollectionItem *folder = FolderOfNode(Folders, node);
    if (!folder)
        return;
    // The draft stays outside the library until the editor is accepted, so cancelling leaves
    // nothing to undo.
    TSnippetCollectionItem draft;
    draft.Contents1 = InitialText;
    if (!ShowSnippetEditor(Owner, draft))
        return;
    // When the store refuses the snippet, no node is made either, which keeps tree and store
    // alike.
    if (!folder->Snippets.AddSnippet(draft.Title, draft.Contents1, draft.Contents2, draft.CallWord,
                                     draft.ShCut))
        return;
    auto *s = new QTreeWidgetItem(node, {draft.Title});
    s->setData(0, kImageIndexRole, kImageSnippet);
    // The folder stays current, not the new snippet, so another new snippet goes into the same
    // folder.
    Tree->setCurrentItem(node);
}

void EditSelectedSnippet(TFolderCollection &Folders, QTreeWidget *Tree, QWidget *Owner)
{
    QTreeWidgetItem *node = Tree->currentItem();
    TSnippetCollectionItem *s = SnippetOfNode(Folders, node);
    if (!s)
        return;
    // The stored item is edited in place. Its node must take the new title at once, because later
    // lookups go by the node's text.
    if (ShowSnippetEditor(Owner, *s))
        node->setText(0, s->Title);
}

// Deletes the stored item first and the node last, since the node's path is what finds the item.
// If the item cannot be found or the user does not answer Yes, both stay.
void DeleteLibraryNode(TFolderCollection &Folders, QTreeWidget *Tree)
{
    QTreeWidgetItem *node = Tree->currentItem();
    if (!node)
        return;
    if (IsSnippetNode(node)) {
        TFolderCollectionItem *folder = FolderOfNode(Folders, node);
        TSnippetCollectionItem *s = SnippetOfNode(Folders, node);
        if (!folder || !s)
            return;
        if (foundation::AskQuestion(foundation::strDeleteSnippet, foundation::PromptButtons::YesNo,
                                    foundation::MessageKind::Question, foundation::PromptAnswer::No,
                                    foundation::strLibrary) != foundation::PromptAnswer::Yes)
            return;
        folder->Snippets.Delete(s->Index());
    } else {
        TFolderCollectionItem *folder = FolderOfNode(Folders, node);
        foundation::TXMLCollection *owner = collectionOfFolderNode(Folders, node);
        if (!folder || !owner)
            return;
        // An empty folder goes without a question; one with children takes its whole content
        // along, so the user is asked, with No as the default.
        if (node->childCount() > 0 &&
            foundation::AskQuestion(foundation::strDeleteLibraryFolder,
                                    foundation::PromptButtons::YesNo,
                                    foundation::MessageKind::Warning, foundation::PromptAnswer::No,
                                    foundation::strLibrary) != foundation::PromptAnswer::Yes)
            return;
        owner->Delete(folder->Index());
    }
    delete node;
}

// ---------------------------------------------------------------------------

TLibraryTree::TLibraryTree(QWidget *Parent, TDropRules Rules) : QTreeWidget(Parent), FRules(Rules)
{
    setHeaderHidden(true);
    SetLibraryRowHeight(this);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QMimeData *TLibraryTree::mimeData(const QList<QTreeWidgetItem *> &Items) const
{
    // The base class data stays in place for drags within the tree. Only a single dragged snippet
    // gets the additional formats; folders do not.
    auto *mime = QTreeWidget::mimeData(Items);
    TSnippetLibrary *lib = SnippetLibrary();
    if (lib && Items.size() == 1)
        if (TSnippetCollectionItem *s = SnippetOfNode(lib->Folders(), Items.first())) {
            // This format is how SnippetDropFilter recognises the drag.
            mime->setData(QLatin1String(kSnippetMime), GetTreeNodePath(Items.first()).toUtf8());
            // Other programs and plain text boxes take the text itself.
            mime->setText(s->Contents1 + s->Contents2);
        }
    return mime;
}

void TLibraryTree::startDrag(Qt::DropActions Actions)
{
    QTreeWidgetItem *node = currentItem();
    // Lives on the stack because the base startDrag below returns only when the drag is over. It
    // is installed for snippets alone; removing it when it was not installed does nothing.
    SnippetDropFilter filter;
    if (IsSnippetNode(node)) {
        filter.Folder = GetTreeNodePath(node->parent());
        filter.Title = node->text(0);
        qApp->installEventFilter(&filter);
    }
    // Copy is offered beside the tree's own actions, for targets that take the text without moving
    // the node.
    QTreeWidget::startDrag(Actions | Qt::CopyAction);
    qApp->removeEventFilter(&filter);
}

void TLibraryTree::DragSelected()
{
    if (currentItem())
        startDrag(supportedDropActions());
}

void TLibraryTree::mousePressEvent(QMouseEvent *Event)
{
    // Each press starts the count of moves anew for mouseMoveEvent.
    DragFlag = 0;
    // In the panel a press on empty space selects nothing, so the commands
    // that need a node are off.
    if (FRules == TDropRules::Panel && !itemAt(Event->position().toPoint())) {
        setCurrentItem(nullptr);
        clearSelection();
    }
    QTreeWidget::mousePressEvent(Event);
}

void TLibraryTree::mouseMoveEvent(QMouseEvent *Event)
{
    // The editor's tree starts a drag only after more than five moves with
    // the button held, so that a click that trembles stays a click.
    if (FRules == TDropRules::Editor && (Event->buttons() & Qt::LeftButton) && ++DragFlag <= 5)
        return;
    QTreeWidget::mouseMoveEvent(Event);
}

// Tells whether the current node may land on Target, where null means empty space. The panel's
// rules take any node but the dragged one, so DropOnto still has to refuse a folder dropped on a
// snippet or into itself. The editor's rules refuse those here, and let only folders go to empty
// space.
bool TLibraryTree::CanDropOn(const QTreeWidgetItem *Target) const
{
    const QTreeWidgetItem *dragged = currentItem();
    if (!dragged || Target == dragged)
        return false;
    if (FRules == TDropRules::Panel)
        return Target != nullptr;
    if (!Target)
        return !IsSnippetNode(dragged);
    if (IsSnippetNode(Target))
        return false;
    // Not into the dragged folder itself or anything inside it.
    for (const QTreeWidgetItem *n = Target; n; n = n->parent())
        if (n == dragged)
            return false;
    return true;
}

void TLibraryTree::dragMoveEvent(QDragMoveEvent *Event)
{
    if (Event->source() != this) {
        Event->ignore();
        return;
    }
    // The base class runs first for scrolling and the drop indicator, and may accept the event;
    // the check after it has the last word.
    QTreeWidget::dragMoveEvent(Event);
    if (!CanDropOn(itemAt(Event->position().toPoint())))
        Event->ignore();
}

void TLibraryTree::dropEvent(QDropEvent *Event)
{
    // Only our own nodes rearrange the library; the rest is refused.
    if (Event->source() != this) {
        Event->ignore();
        return;
    }
    QTreeWidgetItem *target = itemAt(Event->position().toPoint());
    // After a move action the base startDrag would remove the dragged rows. DropOnto has already
    // rebuilt the tree from the store by then, so the reported action must not be a move.
    Event->setDropAction(Qt::IgnoreAction);
    Event->accept();
    DropOnto(target);
}

// Changes the store first and then rebuilds the tree from it, instead of moving nodes. Returns
// false without moving anything when a check fails. On success the moved item is found again by
// its new path and made current, and OnChanged lets the owner save.
bool TLibraryTree::DropOnto(QTreeWidgetItem *Target)
{
    TSnippetLibrary *lib = SnippetLibrary();
    QTreeWidgetItem *dragged = currentItem();
    if (!lib || !dragged || !CanDropOn(Target))
        return false;
    TFolderCollection &folders = lib->Folders();
    const QString draggedPath = GetTreeNodePath(dragged);
    // Reloading the tree below frees every node, the dragged one included.
    const bool draggedSnippet = IsSnippetNode(dragged);
    QString movedPath;
    // Records which folders are open before LoadTree rebuilds the nodes.
    lib->SaveExpand(this);
    if (draggedSnippet) {
        TFolderCollectionItem *from = FolderOfNode(folders, dragged);
        TSnippetCollectionItem *s = SnippetOfNode(folders, dragged);
        TFolderCollectionItem *to = FolderOfNode(folders, Target);
        if (!from || !s || !to)
            return false;
        // Copied because the move deletes the item that s points to.
        const QString title = s->Title;
        // Within one folder the title would always be found, as the snippet itself bears it, so
        // only a move to another folder is checked.
        if (to != from && to->Snippets.SnippetExists(title))
            return false;
        moveToEnd(from->Snippets, s->Index(), to->Snippets);
        if (IsSnippetNode(Target)) {
            // The moved snippet starts at the end and climbs until the target is just above it,
            // then swaps once more to stand before the target. Dropping X on B in A, B, C gives A,
            // B, C, X, then A, B, X, C, then A, X, B, C.
            int pos = to->Snippets.Count() - 1;
            while (pos > 0 && to->Snippets.Snippet(pos - 1)->Title != Target->text(0)) {
                swapItems(to->Snippets, pos, pos - 1);
                --pos;
            }
            if (pos > 0) // now directly after the target: one more step
                swapItems(to->Snippets, pos, pos - 1);
        }
        movedPath = GetTreeNodePath(IsSnippetNode(Target) ? Target->parent() : Target) + title;
    } else {
        if (IsSnippetNode(Target))
            return false;
        const QString targetPath = Target ? GetTreeNodePath(Target) : QString();
        // Stops a folder from landing in its own subtree, whose paths begin with the dragged
        // folder's path. Under the panel's rules CanDropOn does not test this.
        if (Target && targetPath.startsWith(draggedPath))
            return false;
        TFolderCollectionItem *folder = FolderOfNode(folders, dragged);
        foundation::TXMLCollection *from = collectionOfFolderNode(folders, dragged);
        // Empty space: the top level.
        TFolderCollectionItem *to = Target ? FolderOfNode(folders, Target) : nullptr;
        // A target whose folder cannot be found gives null and ends the drop, so it is not
        // mistaken for empty space, which means the top level.
        TFolderCollection *into = to ? to->SubFolders.get() : (Target ? nullptr : &folders);
        if (!folder || !from || !into || (into != from && into->FolderExists(folder->Title)))
            return false;
        const QString title = folder->Title;
        moveToEnd(*from, folder->Index(), *into);
        movedPath = targetPath + title;
    }
    // From here on dragged and Target point to freed nodes; only the copied path and flag may be
    // used.
    lib->LoadTree(this);
    if (QTreeWidgetItem *n = nodeByPath(this, movedPath, draggedSnippet))
        setCurrentItem(n);
    if (OnChanged)
        OnChanged();
    return true;
}

// ---------------------------------------------------------------------------

TpnLibrary *LibraryPanel()
{
    return gPanel.data();
}

TpnLibrary::TpnLibrary(QWidget *Parent) : QWidget(Parent)
{
    gPanel = this;
    setObjectName(QStringLiteral("pnLibrary"));
    setWindowTitle(foundation::strLibrary);
    ActInsert = new QAction(QStringLiteral("&Insert"), this);
    ActNewSnippet = new QAction(QStringLiteral("&New Snippet..."), this);
    ActEditSnippet = new QAction(QStringLiteral("&Edit Snippet..."), this);
    ActDelete = new QAction(QStringLiteral("&Delete"), this);
    ActEditLibrary = new QAction(QStringLiteral("&Library Editor..."), this);
    bar = new QToolBar(this);
    popup = new QMenu(this);
    // Toolbar and menu share the same action objects, so UpdateActions sets the state of both at
    // once.
    for (QAction *a : {ActInsert, ActNewSnippet, ActEditSnippet, ActDelete, ActEditLibrary}) {
        bar->addAction(a);
        popup->addAction(a);
    }
    edFilter = new QLineEdit(this);
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    Tree = new TLibraryTree(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    FilteredTreeView = new TFilterTree(Tree, this);
    SetLibraryRowHeight(FilteredTreeView);
    FilteredTreeView->setObjectName(QStringLiteral("FilteredTreeView"));
    FilteredTreeView->setHeaderHidden(true);
    FilteredTreeView->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(edFilter);
    layout->addWidget(Tree, 1);
    layout->addWidget(FilteredTreeView, 1);

    connect(ActInsert, &QAction::triggered, this, [this] { TreeDblClick(); });
    connect(ActNewSnippet, &QAction::triggered, this, [this] { NewSnippet(); });
    connect(ActEditSnippet, &QAction::triggered, this, [this] { EditSnippet(); });
    connect(ActDelete, &QAction::triggered, this, [this] { DeleteNode(); });
    // Goes through the application's own action instead of opening the editor directly; if that
    // action does not exist, nothing happens.
    connect(ActEditLibrary, &QAction::triggered, this, [] {
        if (shell::TDataActions *a = shell::TDataActions::Instance())
            if (QAction *lib = a->Action(QStringLiteral("ActLibEdit")))
                lib->trigger();
    });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { edFilterChange(); });
    for (QTreeWidget *t : {static_cast<QTreeWidget *>(Tree), FilteredTreeView}) {
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        // Enter and the double-click both insert.
        connect(t, &QTreeWidget::itemActivated, this, [this] { TreeDblClick(); });
        connect(t, &QTreeWidget::customContextMenuRequested, this, [this, t](const QPoint &P) {
            // The node under the mouse becomes current before the actions are updated, so the menu
            // shows what is possible for that node.
            t->setCurrentItem(t->itemAt(P));
            UpdateActions();
            popup->popup(t->viewport()->mapToGlobal(P));
        });
        connect(t, &QTreeWidget::itemExpanded, this,
                [](QTreeWidgetItem *I) { I->setData(0, kImageIndexRole, kImageFolderOpen); });
        connect(t, &QTreeWidget::itemCollapsed, this,
                [](QTreeWidgetItem *I) { I->setData(0, kImageIndexRole, kImageFolder); });
    }
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    // Every command acts on the main tree: a filter node selects its original.
    connect(FilteredTreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Current) {
                if (QTreeWidgetItem *orig = filterOrigins.value(Current))
                    Tree->setCurrentItem(orig);
            });
    Tree->OnChanged = [this] { LibraryChanged(); };
    // Comes last because it uses the trees, the filter box and the actions made above.
    RefreshLibrary();
}

TpnLibrary::~TpnLibrary()
{
    // The tree is a child widget and still exists here; the base class destructor deletes it
    // later, so its open folders can still be recorded.
    if (TSnippetLibrary *lib = SnippetLibrary()) {
        lib->SaveExpand(Tree);
        lib->SaveToFile();
    }
}

void TpnLibrary::RefreshLibrary()
{
    if (TSnippetLibrary *lib = SnippetLibrary())
        lib->LoadTree(Tree);
    // LoadTree replaced the main tree's nodes, so the filter's copies and their links to the
    // originals have to be made anew.
    edFilterChange();
    UpdateActions();
}

void TpnLibrary::UpdateActions()
{
    QTreeWidgetItem *node = Tree->currentItem();
    const bool snippet = IsSnippetNode(node);
    // Inserting needs both a snippet and an open editor. The other commands depend on the node
    // alone, and a new snippet may start from a folder or from a snippet in it.
    ActInsert->setEnabled(snippet && documents::GetActiveEditor());
    ActNewSnippet->setEnabled(node != nullptr);
    ActEditSnippet->setEnabled(snippet);
    ActDelete->setEnabled(node != nullptr);
    shell::TDataActions *a = shell::TDataActions::Instance();
    QAction *lib = a ? a->Action(QStringLiteral("ActLibEdit")) : nullptr;
    ActEditLibrary->setEnabled(lib && lib->isEnabled());
}

// Runs after each command that may change the library. A snippet's call word or shortcut may be
// different now, so templates and key bindings are built again, not just the file saved.
void TpnLibrary::LibraryChanged()
{
    if (TSnippetLibrary *lib = SnippetLibrary()) {
        lib->SaveExpand(Tree);
        lib->SaveToFile();
    }
    documents::LoadCodeTemplates(nullptr);
    BuildKBShortcuts();
    UpdateActions();
}

void TpnLibrary::TreeDblClick()
{
    TSnippetLibrary *lib = SnippetLibrary();
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    // Null for a folder node, so activating a folder inserts nothing.
    TSnippetCollectionItem *s = lib ? SnippetOfNode(lib->Folders(), Tree->currentItem()) : nullptr;
    if (!e || !s)
        return;
    documents::InsertSnippetText(s->Contents1, s->Contents2);
    // The active editor is asked for again instead of using e, which the insertion may have left
    // inactive.
    if (editor::TCustomEasyEdit *after = documents::GetActiveEditor())
        after->setFocus(Qt::OtherFocusReason);
}

void TpnLibrary::NewSnippet()
{
    TSnippetLibrary *lib = SnippetLibrary();
    if (!lib)
        return;
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    // The editor's selected text becomes the part before the caret; without an editor the snippet
    // starts empty.
    NewLibrarySnippet(lib->Folders(), Tree, this, e ? e->GetSelText() : QString());
    edFilter->clear();
    // Clearing a box that is already empty sends no signal, so the filter is refreshed explicitly.
    edFilterChange();
    LibraryChanged();
}

void TpnLibrary::EditSnippet()
{
    if (TSnippetLibrary *lib = SnippetLibrary()) {
        EditSelectedSnippet(lib->Folders(), Tree, this);
        LibraryChanged();
    }
}

void TpnLibrary::DeleteNode()
{
    if (TSnippetLibrary *lib = SnippetLibrary()) {
        DeleteLibraryNode(lib->Folders(), Tree);
        // Removes any filter copy whose original has just been deleted.
        edFilterChange();
        LibraryChanged();
    }
}

// Rebuilds the filter tree from nothing and shows it in place of the main tree, or brings the main
// tree back when the filter is empty or there is no library. Only snippets are matched, by title
// or call word and without regard to case; a folder appears only because a snippet below it
// matched.
void TpnLibrary::edFilterChange()
{
    FilteredTreeView->setUpdatesEnabled(false);
    FilteredTreeView->clear();
    filterOrigins.clear();
    const QString filter = edFilter->text().toLower();
    TSnippetLibrary *lib = SnippetLibrary();
    if (filter.isEmpty() || !lib) {
        FilteredTreeView->setUpdatesEnabled(true);
        FilteredTreeView->hide();
        Tree->show();
        return;
    }
    // A match brings the chain of folders above it along; each is copied once.
    QHash<QTreeWidgetItem *, QTreeWidgetItem *> copyOf;
    const auto copyWithFolders = [&](QTreeWidgetItem *Node) {
        // Collects the node and its ancestors up to the first one already copied, then builds them
        // from the top down. If x and y in folder B of A both match, x creates A, B and x; for y
        // the climb stops at B and only y is added.
        std::vector<QTreeWidgetItem *> missing;
        QTreeWidgetItem *known = Node;
        for (; known && !copyOf.contains(known); known = known->parent())
            missing.push_back(known);
        QTreeWidgetItem *level = known ? copyOf.value(known) : nullptr;
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            QTreeWidgetItem *orig = *it;
            auto *made = level ? new QTreeWidgetItem(level, {orig->text(0)})
                               : new QTreeWidgetItem(FilteredTreeView, {orig->text(0)});
            made->setData(0, kImageIndexRole, orig->data(0, kImageIndexRole));
            // Lets a selected copy find the main tree node that the commands act on.
            filterOrigins.insert(made, orig);
            if (level)
                level->setExpanded(true);
            copyOf.insert(orig, made);
            level = made;
        }
    };
    // The tree and the folders side by side, with a stack of our own:
    // libraries nest deeper than the call stack reaches.
    struct TVisit {
        QTreeWidgetItem *Node;
        TFolderCollectionItem *Folder; // the folder the node is in, null at the top
        TFolderCollection *Siblings;
    };
    std::vector<TVisit> visits;
    // Pushed in reverse because the stack hands back the last entry first: with F1 and F2, F2 is
    // pushed before F1, so F1 is visited first and the results keep the tree's order.
    for (int i = Tree->topLevelItemCount() - 1; i >= 0; --i)
        visits.push_back({Tree->topLevelItem(i), nullptr, &lib->Folders()});
    while (!visits.empty()) {
        const TVisit v = visits.back();
        visits.pop_back();
        if (IsSnippetNode(v.Node)) {
            auto *s = v.Folder ? static_cast<TSnippetCollectionItem *>(
                                     FindCollectionItemByTitle(v.Folder->Snippets, v.Node->text(0)))
                               : nullptr;
            // Title and call word come from the store, as the node shows only the title.
            if (s &&
                (s->Title.toLower().contains(filter) || s->CallWord.toLower().contains(filter)))
                copyWithFolders(v.Node);
            continue;
        }
        auto *f = static_cast<TFolderCollectionItem *>(
            FindCollectionItemByTitle(*v.Siblings, v.Node->text(0)));
        // Without a stored folder its children could not be looked up, so the whole branch is
        // passed over.
        if (!f)
            continue;
        for (int i = v.Node->childCount() - 1; i >= 0; --i)
            visits.push_back({v.Node->child(i), f, f->SubFolders.get()});
    }
    FilteredTreeView->setUpdatesEnabled(true);
    Tree->hide();
    FilteredTreeView->show();
}

} // namespace extensibility
