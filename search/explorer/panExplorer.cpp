/*
 * Shows the structure of the active document as a tree and keeps it in step with the document's
 * edits and its caret. FollowActiveDocument, Rebuild and the edit timer lead to ExecuteExplorer,
 * which picks a language and a builder; the items then go to ApplyItems at once or, for a long
 * text, by way of buildAside, readAside and a pool thread. ApplyItems turns them into tree nodes
 * and itemsLaid puts back closed branches, scroll position and filter. FItems, FPlaced and
 * FIndexOf describe the same items by index and must change together. FBuildGeneration lets a late
 * result see that a newer build has overtaken it, and FlagLoadingTree marks expansions made by
 * code, not by the user.
 */
#include "search/explorer/panExplorer.h"

#include "documents/codedata/neartext.h"
#include "documents/css/mz_cssedit.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/threadhandoff.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace search {

namespace {

// TExplorerTree writes its drags under this type and the panel's constructor registers the drop
// handler under it, so both must use the one constant.
constexpr char kExplorerNodeMime[] = "application/x-corvane-code-explorer-node";

// Becomes null when the panel is destroyed, so that CreateExplorerPanel can make a new one.
QPointer<TpnExplorer> thePanel;

// Holds the item's ImageIndex on the node itself. Zero marks a category, which is how sorting,
// dragging and IsCategory tell one without a lookup in FItems.
enum { ImageRole = Qt::UserRole + 1 };

// Parts the language, texts and numbers of a branch key. RestoreClosedBranches splits the key at
// this character again, so it has to be one that item texts do not hold.
const QChar kSep(1);

// Items sort (with Sort on) within their image index by text; categories
// and the references under a custom property keep their places.
class TExplorerNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        const int a = data(0, ImageRole).toInt();
        const int b = Other.data(0, ImageRole).toInt();
        // A node with the same image as its parent is never less than a sibling, which keeps such
        // children in the order they were placed.
        if (parent() && parent()->data(0, ImageRole).toInt() == a)
            return false;
        if (a < 2 || b < 2)
            return false;
        // The image decides before the text: an item of image 2 named "z" comes before one of
        // image 3 named "a".
        if (a != b)
            return a < b;
        return QString::localeAwareCompare(text(0), Other.text(0)) < 0;
    }
};

// Dragging an item onto the editor inserts its text; categories do not
// drag, and the tree takes no drops, so items cannot be reordered.
class TExplorerTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &Items) const override
    {
        QStringList texts;
        for (const QTreeWidgetItem *item : Items)
            if (item->data(0, ImageRole).toInt() != 0)
                texts.append(item->text(0));
        // Without mime data the view starts no drag, which is what stops a drag made of categories
        // alone.
        if (texts.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        // Plain text serves any other drop target; two selected names "a" and "b" give two lines.
        data->setText(texts.join(u'\n'));
        // Dropped on a document, the names go in at the drop point, indented as the line
        // there is, and the editor keeps the keys.
        data->setData(QString::fromLatin1(kExplorerNodeMime), texts.join(u'\n').toUtf8());
        return data;
    }
};

// Image 0 is the folder of a category in every language. Other images are read per language, and
// one that has no case of its own falls to a default icon.
QIcon makeIcon(int Lang, int Image)
{
    QStyle *s = QApplication::style();
    if (Image == 0)
        return s->standardIcon(QStyle::SP_DirIcon);
    if (Lang == elMarkdown)
        return s->standardIcon(QStyle::SP_FileDialogListView);
    if (Lang == elCSS)
        switch (Image) {
        case 2:
            return s->standardIcon(QStyle::SP_FileDialogDetailedView);
        case 3:
            return s->standardIcon(QStyle::SP_FileDialogInfoView);
        case 4:
            return s->standardIcon(QStyle::SP_FileDialogContentsView);
        default:
            return s->standardIcon(QStyle::SP_ArrowRight);
        }
    // Outside Markdown and CSS the images count from 2: image 2 gives case 0, 3 gives case 1, and
    // 4 and 5 share an icon. Image 1 gives -1 and so lands in the default.
    switch (Image - 2) {
    case 0:
        return s->standardIcon(QStyle::SP_FileIcon);
    case 1:
        return s->standardIcon(QStyle::SP_FileLinkIcon);
    case 2:
    case 3:
        return s->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
}

// Made once per language and image: a style's icon is read from its image
// files each time it is asked for.
QIcon iconFor(int Lang, int Image)
{
    static QHash<int, QIcon> cache;
    // Language and image share one number, which stays unique while images are below 64: language
    // 2 with image 3 gives 131.
    const int key = Lang * 64 + Image;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, makeIcon(Lang, Image));
    return it.value();
}

// Tells whether a document of this type can keep showing Lang. SetCurrentLang asks it when
// automatic switching is off. Markdown and no language give false, so there the requested language
// is taken.
bool fitsType(int Lang, int DocType)
{
    using namespace documents;
    switch (Lang) {
    case elHTML:
        return DocType == 1 || DocType == 9 || DocType == 10 || DocType == 22;
    case elCSS:
        return DocType == 1 || DocType == 3 || DocType == 9 || DocType == 10 || DocType == 19 ||
               DocType == 20 || DocType == 22;
    case elJS:
        return DocType == 1 || DocType == 4 || DocType == 9 || DocType == 10 || DocType == 22;
    case elPHP:
        return DocType == 9;
    case elRuby:
        return DocType == 12;
    default:
        return false;
    }
}

// Appends every descendant of Node, each parent ahead of its own children, and leaves Node itself
// out. ApplyItems relies on this order, since read backwards it gives children before their
// parents.
void preOrder(QTreeWidgetItem *Node, std::vector<QTreeWidgetItem *> &Out)
{
    for (int i = 0; i < Node->childCount(); ++i) {
        QTreeWidgetItem *c = Node->child(i);
        Out.push_back(c);
        preOrder(c, Out);
    }
}

// The document as the explorer reads it: CR LF breaks, so that offsets are
// the editor's linear positions.
QString documentText(editor::TCustomEasyEdit *Edit)
{
    return Edit->EditSource()->Strings().GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

} // namespace

TpnExplorer::TpnExplorer(QWidget *Parent) : QWidget(Parent)
{
    // A static initializer runs once per process, so a second panel made after the first was
    // destroyed does not register the drop handler again.
    static const bool dropRegistered = [] {
        documents::TPanelDrop drop;
        drop.Drop = [](const QMimeData &Data) {
            documents::InsertTextIndented(
                QString::fromUtf8(Data.data(QString::fromLatin1(kExplorerNodeMime))));
        };
        documents::SetPanelDrop(QString::fromLatin1(kExplorerNodeMime), drop);
        return true;
    }();
    (void)dropRegistered;
    setObjectName(QStringLiteral("pnExplorer"));
    setWindowTitle(foundation::Caption_CodeExplorer);
    buildControls();
    // Needs the tree and the actions, so it can run only after buildControls.
    ResetExplorer();
    // One thread reads one text at a time; later readings wait in the pool, where readAside can
    // still remove them.
    FAsidePool.setMaxThreadCount(1);
    FEditTimer.setSingleShot(true);
    // Each edit starts the timer anew, so the tree is rebuilt 300 ms after the last edit of a run
    // of typing. That rebuild passes false, which lets ApplyItems reuse the nodes.
    FEditTimer.setInterval(300);
    connect(&FEditTimer, &QTimer::timeout, this, [this] { ExecuteExplorer(false); });
}

TpnExplorer::~TpnExplorer()
{
    // The QPointer would clear itself only when the base class destructors run. Cleared here,
    // pnExplorer() gives null while the panel's own members are being destroyed.
    if (thePanel == this)
        thePanel = nullptr;
}

void TpnExplorer::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopBar = new QToolBar(this);
    TopBar->setIconSize(QSize(16, 16));
    CmdRefresh =
        TopBar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), foundation::strRefresh);
    connect(CmdRefresh, &QAction::triggered, this, [this] { ExecuteExplorer(true); });
    auto *options = new QMenu(this);
    // Value is a field of the global Options and is kept by reference in the connection, so it
    // must outlive the panel; a local variable must not be passed. The check mark is set before
    // the connection is made, so that building the menu triggers no rebuild.
    const auto option = [&](const QString &Caption, bool &Value, bool Refresh) {
        QAction *a = options->addAction(Caption);
        a->setCheckable(true);
        a->setChecked(Value);
        connect(a, &QAction::toggled, this, [this, &Value, Refresh](bool On) {
            Value = On;
            if (Refresh)
                ExecuteExplorer(true);
        });
        return a;
    };
    auto &o = foundation::Options.Settings;
    auto &css = foundation::Options.CSS;
    cmdCSSSeparate =
        option(QStringLiteral("&Separate Grouped Selectors"), css.CSSSelSeparate, true);
    cmdCSSCategorize = option(QStringLiteral("&Categorize by Type"), css.CSSSelCategorize, true);
    CmdCSSListVarReferences =
        option(QStringLiteral("&List Variable References"), css.CSSExGetVarReferences, true);
    options->addSeparator();
    // Needs no rebuild, as the setting is read the next time SetCurrentLang runs.
    CmdAutoSwitch = option(QStringLiteral("&Auto Switch Language"), o.ExplorerSwitch, false);
    btnOptions = new QToolButton(this);
    btnOptions->setText(QStringLiteral("Options"));
    btnOptions->setMenu(options);
    btnOptions->setPopupMode(QToolButton::InstantPopup);
    TopBar->addWidget(btnOptions);
    CmdSort = TopBar->addAction(QStringLiteral("S&ort"));
    CmdSort->setCheckable(true);
    CmdSort->setChecked(o.ExplorerSort);
    connect(CmdSort, &QAction::toggled, this, [this](bool On) {
        foundation::Options.Settings.ExplorerSort = On;
        // The full rebuild lays the nodes in the builder's order again, which is how turning Sort
        // off undoes the sorting.
        ExecuteExplorer(true);
    });
    layout->addWidget(TopBar);

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    QAction *searchIcon = edFilter->addAction(
        style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    searchIcon->setEnabled(false);
    connect(edFilter, &QLineEdit::textChanged, this, [this] { FilterTree(); });
    edFilter->installEventFilter(this);
    layout->addWidget(edFilter);

    vstTree = new TExplorerTree(this);
    vstTree->setObjectName(QStringLiteral("vstTree"));
    vstTree->setHeaderHidden(true);
    vstTree->setColumnCount(1);
    vstTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view measure one row for all of them instead of asking every item for its height.
    vstTree->setUniformRowHeights(true);
    vstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    vstTree->setDragEnabled(true);
    vstTree->setDragDropMode(QAbstractItemView::DragOnly);
    layout->addWidget(vstTree, 1);
    // Listens to clicks and not to changes of the current item, because focusItem changes the
    // current item while following the caret and must not move the caret in turn.
    connect(vstTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *Item) { ClickTree(Item); });
    // Expanding and collapsing from code sends these signals too, so code that does it sets
    // FlagLoadingTree first.
    connect(vstTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *Item) { rememberBranchState(Item, false); });
    connect(vstTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *Item) { rememberBranchState(Item, true); });

    BottomBar = new QToolBar(this);
    BottomBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto langButton = [&](const QString &Caption, int Lang) {
        QAction *a = BottomBar->addAction(Caption);
        a->setCheckable(true);
        // Uses triggered and not toggled: showLanguageButtons calls setChecked, which sends
        // toggled and would start another rebuild from within this one. A click on the language
        // already shown unticks its button, and the rebuild ticks it again.
        connect(a, &QAction::triggered, this, [this, Lang] {
            CurrentLang = Lang;
            ExecuteExplorer(true);
        });
        return a;
    };
    cmdHTML = langButton(QStringLiteral("HTML"), elHTML);
    cmdCSS = langButton(QStringLiteral("CSS"), elCSS);
    cmdMarkdown = langButton(QStringLiteral("Markdown"), elMarkdown);
    // A language is offered once a document offers it.
    showLanguageButtons(false, false, false);
    layout->addWidget(BottomBar);

    PopupMenu = new QMenu(this);
    CmdOpenItem = PopupMenu->addAction(QStringLiteral("&Open"), this, [this] {
        QTreeWidgetItem *item = vstTree->currentItem();
        documents::TChildForm *child = documents::GetActiveChild();
        if (!item || !child)
            return;
        // The item's text is taken as a link relative to the document's file. It opens only if it
        // leads to an existing file, so web addresses and missing files do nothing.
        const QString target = foundation::ResolveLinkPath(child->FName, item->text(0));
        if (QFileInfo(target).isFile())
            documents::OpenFileAtLine(target, 0, 0);
    });
    PopupMenu->addSeparator();
    // Looks the action up by name at the time of the click and does nothing if it is missing or
    // disabled. Name is kept as a bare pointer, so it has to be a string literal.
    const auto shellCommand = [this](const QString &Caption, const char *Name) {
        return PopupMenu->addAction(Caption, this, [Name] {
            if (shell::TDataActions *a = shell::TDataActions::Instance())
                if (QAction *c = a->Action(QLatin1String(Name)); c && c->isEnabled())
                    c->trigger();
        });
    };
    // The document window's own preview refresh.
    cmdRefreshPreview = PopupMenu->addAction(QStringLiteral("&Refresh Preview"), this, [] {
        documents::TChildForm *child = documents::GetActiveChild();
        if (child && child->ActRefresh && child->ActRefresh->isEnabled())
            child->ActRefresh->trigger();
    });
    cmdRefreshPreview->setObjectName(QStringLiteral("cmdRefreshPreview"));
    PopupMenu->addSeparator();
    cmdCSSCreate = shellCommand(QStringLiteral("Create &Selector..."), "ActCSSSelector");
    cmdCSSDuplicate = shellCommand(QStringLiteral("Duplicat&e Selector"), "ActCSSDuplicate");
    cmdCSSDelete = shellCommand(QStringLiteral("&Delete Selector"), "ActCSSDelete");
    // The menu is made once and its commands are shown and enabled anew each time it opens, from
    // the node under the mouse, the language and the state of the shell's actions.
    connect(vstTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        QTreeWidgetItem *item = vstTree->itemAt(P);
        // A click on empty space leaves the current item as it is, but Open stays hidden because
        // no node was hit.
        if (item)
            vstTree->setCurrentItem(item);
        const TExplorerItem *it = ItemOf(item);
        const int kind = it ? it->Kind : -1;
        // Images, links, style sheets and scripts name a file to open.
        CmdOpenItem->setVisible(CurrentLang == elHTML && item && !IsCategory(item) && kind >= 0 &&
                                kind <= 3);
        shell::TDataActions *actions = shell::TDataActions::Instance();
        const auto enabledAs = [actions](const char *Name) {
            QAction *c = actions ? actions->Action(QLatin1String(Name)) : nullptr;
            return c && c->isEnabled();
        };
        documents::TChildForm *child = documents::GetActiveChild();
        cmdRefreshPreview->setEnabled(child && child->ActRefresh && child->ActRefresh->isEnabled());
        cmdCSSCreate->setEnabled(enabledAs("ActCSSSelector"));
        cmdCSSDuplicate->setEnabled(enabledAs("ActCSSDuplicate"));
        cmdCSSDelete->setEnabled(enabledAs("ActCSSDelete"));
        for (QAction *a : {cmdCSSCreate, cmdCSSDuplicate, cmdCSSDelete})
            a->setVisible(CurrentLang == elCSS);
        // The point is relative to the viewport and not to the tree widget, so it has to be mapped
        // from the viewport.
        PopupMenu->popup(vstTree->viewport()->mapToGlobal(P));
    });
}

bool TpnExplorer::eventFilter(QObject *Watched, QEvent *Event)
{
    // A click into the filter box selects its whole text, so typing replaces
    // it; a second click while the mouse stays places the caret as usual.
    if (Watched == edFilter) {
        // The flag lasts until the mouse leaves the box, which is what makes the second click an
        // ordinary one.
        if (Event->type() == QEvent::MouseButtonPress && !FFilterSelected) {
            FFilterSelected = true;
            // Runs after the line edit has handled the press; selected right away, the text would
            // lose its selection when the press places the caret.
            QTimer::singleShot(0, edFilter, [this] { edFilter->selectAll(); });
        } else if (Event->type() == QEvent::Leave) {
            FFilterSelected = false;
        }
    }
    // The event is passed on in either case, so the line edit still gets its press.
    return QWidget::eventFilter(Watched, Event);
}

void TpnExplorer::showEvent(QShowEvent *Event)
{
    // Nothing is followed while the panel is hidden, so it catches up with the active document
    // when shown.
    QWidget::showEvent(Event);
    FollowActiveDocument();
}

// Gives null for a null node or one that is not in FIndexOf. The pointer leads into FItems and is
// good only until the next ApplyItems or ResetExplorer.
const TExplorerItem *TpnExplorer::ItemOf(const QTreeWidgetItem *Node) const
{
    const auto it = FIndexOf.constFind(Node);
    return it == FIndexOf.cend() || it.value() >= FItems.size() ? nullptr : &FItems[it.value()];
}

// A null item is not a category, so callers test for null on their own.
bool TpnExplorer::IsCategory(const QTreeWidgetItem *Item)
{
    return Item && Item->data(0, ImageRole).toInt() == 0;
}

void TpnExplorer::ResetExplorer()
{
    // FPlaced and FIndexOf hold pointers to nodes that vstTree->clear() deletes, so they are
    // emptied along with it. ClosedBranches and ScrollPoses are left alone, which lets a rebuild
    // bring back what the user had open and in view.
    FItems.clear();
    FPlaced.clear();
    FIndexOf.clear();
    vstTree->clear();
    // These apply to style sheets; ExecuteExplorer shows them again when the language shown is
    // CSS.
    for (QAction *a : {cmdCSSSeparate, cmdCSSCategorize, CmdCSSListVarReferences})
        a->setVisible(false);
    CmdRefresh->setEnabled(false);
}

// With automatic switching on, the requested language is taken, except that HTML on type 4 becomes
// JS. With it off, the language shown stays as long as it fits the document: CSS on type 9 stays
// CSS even if the caret is in HTML.
void TpnExplorer::SetCurrentLang(int Requested)
{
    documents::TChildForm *child = documents::GetActiveChild();
    const int docType = child ? child->DocType : 0;
    if (foundation::Options.Settings.ExplorerSwitch) {
        CurrentLang = Requested == elHTML && docType == 4 ? elJS : Requested;
        return;
    }
    if (!fitsType(CurrentLang, docType))
        CurrentLang = Requested;
}

// The language the explorer would show for the caret's place, or elNone without an editor or for a
// type not listed here.
int TpnExplorer::caretLanguage() const
{
    documents::TChildForm *child = documents::GetActiveChild();
    if (!child || !child->Editor)
        return elNone;
    switch (child->DocType) {
    case 3:
    case 19:
    case 20:
        return elCSS;
    case 4:
        return elJS;
    case 23:
        return elMarkdown;
    case 1:
    case 9:
    case 10:
    case 22: {
        // Inside a style block the caret is in CSS; the block's start tag is
        // looked for in the text around the caret.
        const documents::TNearText &near = child->CodeData().NearSelection();
        const QStringView before = QStringView(near.Text).left(near.Place);
        const qsizetype open = before.lastIndexOf(QLatin1String("<style"), -1, Qt::CaseInsensitive);
        const qsizetype close =
            before.lastIndexOf(QLatin1String("</style"), -1, Qt::CaseInsensitive);
        // The nearer tag wins: a start tag at 100 and an end tag at 40 mean CSS, while an end tag
        // at 160 means HTML. A tag that is not found counts as -1, so with neither the answer is
        // HTML.
        return open >= 0 && open > close ? elCSS : elHTML;
    }
    default:
        return elNone;
    }
}

// Picks the language and its builder and has the items laid. With ClearCache, a changed language
// or no language yet, the tree is emptied first; otherwise ApplyItems may keep the nodes there
// are.
void TpnExplorer::ExecuteExplorer(bool ClearCache)
{
    editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
    documents::TChildForm *child = documents::GetActiveChild();
    // Set while ClickTree gives the focus to the editor, so handlers of that focus change cannot
    // rebuild the tree under the click.
    if (LockMain)
        return;
    // Saved under the language the tree still shows and before anything clears it, since an
    // emptied tree has no scroll position left to read.
    ScrollPoses.insert(ExplorerLangKey(PreviousLang), vstTree->verticalScrollBar()->value());
    if (!edit || !child) {
        vstTree->clear();
        CurrentLang = elNone;
        showLanguageButtons(false, false, false);
        CmdRefresh->setEnabled(false);
        PreviousLang = elNone;
        return;
    }
    // A value the panel does not know becomes elNone, and the blocks below then choose a language
    // by document type.
    if (CurrentLang != elHTML && CurrentLang != elCSS && CurrentLang != elJS &&
        CurrentLang != elPHP && CurrentLang != elRuby && CurrentLang != elMarkdown)
        CurrentLang = elNone;
    const bool changed = CurrentLang != PreviousLang;
    bool rebuild = false;
    if (ClearCache || changed || CurrentLang == elNone) {
        ResetExplorer();
        rebuild = true;
        if (changed || CurrentLang == elNone) {
            // Without the blocker, clearing the box would run FilterTree over a tree that is about
            // to be filled anew.
            const QSignalBlocker block(edFilter);
            edFilter->clear();
        }
    }
    const int type = child->DocType;
    const int caret = edit->GetSelStart();
    // These say which language buttons the document offers, whichever language is shown.
    bool html = false, css = false, markdown = false;
    // The builder of the language shown, and whether it lays its items onto an empty tree.
    std::function<TExplorerItems(const QString &Text)> build;
    // Together with the text, this number identifies a reading in FAsideItems. The caret some
    // builders take is not part of it, because a kept result has its caret item chosen afresh by
    // selectCaretItem.
    int key = CurrentLang * 64 + type;
    bool fresh = rebuild;
    // This block comes before the CSS one on purpose: the four types here match both, and with no
    // language chosen yet they are to start as HTML.
    if (type == 1 || type == 9 || type == 10 || type == 22) {
        html = true;
        if (CurrentLang == elNone)
            CurrentLang = elHTML;
        if (CurrentLang == elHTML) {
            build = [](const QString &Text) { return BuildHtmlItems(Text); };
            // HTML is laid onto an empty tree every time, even after a plain edit.
            fresh = true;
        }
    }
    if (type == 1 || type == 3 || type == 9 || type == 10 || type == 19 || type == 20 ||
        type == 22) {
        css = true;
        if (CurrentLang == elNone)
            CurrentLang = elCSS;
        if (CurrentLang == elCSS) {
            for (QAction *a : {cmdCSSSeparate, cmdCSSCategorize, CmdCSSListVarReferences})
                a->setVisible(true);
            const auto &o = foundation::Options.CSS;
            TCssExplorerOptions options;
            options.SeparateGroups = o.CSSSelSeparate;
            options.Categorize = o.CSSSelCategorize;
            options.VariableReferences = o.CSSExGetVarReferences;
            options.Dialect = documents::StyleDialectOfDocument(type, child->FName);
            // In this block it is true for types 1, 9, 10 and 22, where the styles are part of a
            // larger text.
            const bool page = type != 3 && type != 19 && type != 20;
            // Multiplying by 8 makes room for the three options: separate groups and variable
            // references without categories add 1 + 4 = 5. A changed option thus misses the kept
            // result.
            key = key * 8 + (options.SeparateGroups ? 1 : 0) + (options.Categorize ? 2 : 0) +
                  (options.VariableReferences ? 4 : 0);
            build = [page, options, caret](const QString &Text) {
                return BuildCssItems(Text, page, options, caret);
            };
        }
    }
    if (type == 23) {
        markdown = true;
        if (CurrentLang == elNone)
            CurrentLang = elMarkdown;
        if (CurrentLang == elMarkdown)
            build = [caret](const QString &Text) { return BuildMarkdownItems(Text, caret); };
    }
    // Counted up even when no builder was found, so that a reading begun for an earlier language
    // or document cannot fill the tree later.
    ++FBuildGeneration;
    const bool scrollBack = changed || ClearCache;
    if (build && child->TextLength() > kExplorerSyncChars) {
        buildAside(*edit, build, fresh, scrollBack, key);
    } else if (build) {
        FlagLoadingTree = true;
        if (CurrentLang == elHTML)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        ApplyItems(build(documentText(edit)), fresh);
        if (CurrentLang == elHTML)
            QApplication::restoreOverrideCursor();
        FlagLoadingTree = false;
    }
    // For a text read aside this works on the tree as it stands now; the reading calls itemsLaid
    // once more when its items arrive.
    itemsLaid(scrollBack);
    CmdRefresh->setEnabled(CurrentLang != elNone);
    // Stored at the end because the blocks above may have replaced elNone by a real language, and
    // the next call has to compare with what is really shown.
    PreviousLang = CurrentLang;
    FLastCaret = caret;
    showLanguageButtons(html, css, markdown);
}

void TpnExplorer::itemsLaid(bool ScrollBack)
{
    // Branches come first, because which of them are open decides how far the tree can scroll.
    RestoreClosedBranches();
    const int scroll = ScrollPoses.value(ExplorerLangKey(CurrentLang), 0);
    if (scroll != 0 && ScrollBack)
        vstTree->verticalScrollBar()->setValue(scroll);
    // New nodes start visible, so a filter still in the box has to be applied to them.
    if (!edFilter->text().isEmpty())
        FilterTree();
}

void TpnExplorer::buildAside(editor::TCustomEasyEdit &Edit,
                             const std::function<TExplorerItems(const QString &)> &Build,
                             bool Fresh, bool ScrollBack, int Key)
{
    // A big document's tree waits for the document's first paint after an open or a
    // switch: the user's view of the document comes first, then the tree.
    constexpr int kAfterPaintMs = 50;
    const quint64 generation = FBuildGeneration;
    QPointer<editor::TCustomEasyEdit> edit(&Edit);
    // The panel is the timer's context object, so the call is dropped if the panel is destroyed
    // while it waits.
    QTimer::singleShot(kAfterPaintMs, this,
                       [this, edit, generation, Build, Fresh, ScrollBack, Key] {
                           // The editor may have been closed in the meantime, or another
                           // ExecuteExplorer may have run; in both cases nothing is read.
                           if (edit && FBuildGeneration == generation)
                               readAside(*edit, Build, Fresh, ScrollBack, Key);
                       });
}

void TpnExplorer::readAside(editor::TCustomEasyEdit &Edit,
                            const std::function<TExplorerItems(const QString &)> &Build, bool Fresh,
                            bool ScrollBack, int Key)
{
    const editor::TEasyStrings &lines = Edit.EditSource()->Strings();
    const quint64 generation = FBuildGeneration;
    QPointer<TpnExplorer> self(this);
    // Lays kept items and freshly read ones alike. It does nothing if the panel is gone or hidden
    // or a newer build has begun. The builder's caret may be out of date by now, so the item is
    // chosen again from the present one.
    const auto lay = [self, generation, Fresh, ScrollBack](const TExplorerItems &Items) {
        if (!self || self->FBuildGeneration != generation || !self->isVisible())
            return;
        self->FlagLoadingTree = true;
        self->ApplyItems(Items, Fresh);
        self->FlagLoadingTree = false;
        self->itemsLaid(ScrollBack);
        self->selectCaretItem();
    };
    // The address alone is not enough, since the same store can hold another text later; stamp,
    // change count and key have to agree too.
    const auto same = [&](const TAsideItems &A) {
        return A.Store == &lines && A.Stamp == lines.FoldStamp() &&
               A.Changes == lines.ChangeCount() && A.Key == Key;
    };
    // A switch back to an unchanged document lays its kept items at once, without the thread.
    if (auto hit = std::find_if(FAsideItems.begin(), FAsideItems.end(), same);
        hit != FAsideItems.end()) {
        lay(hit->Items);
        return;
    }

    // A big document's structure is read on a thread of its own from a copy of its
    // beginning: the copy costs a few milliseconds, the reading none of the window's
    // time, and a result that another rebuild overtook is dropped, as is a reading that
    // had not started yet. Closing the program waits at most for one such reading of a
    // bounded text.
    const documents::TNearText head = documents::ReadNearText(lines, 0, 0, 0, kExplorerPrefixChars);
    // Tells LimitExplorerItems that the copy ends before the document does.
    const bool cut = !head.AtEnd;
    TAsideItems entry;
    // Stamp and count are taken together with the copy, before the thread starts. If the document
    // is edited during the reading, the kept entry no longer matches and is not used for the new
    // text.
    entry.Store = &lines;
    entry.Stamp = lines.FoldStamp();
    entry.Changes = lines.ChangeCount();
    entry.Key = Key;
    FAsidePool.clear();
    // The results come back through a queued call: one mark for every reading.
    static const char handBack = 0;
    // The thread works on its own copy of the text and touches no widget or document. It carries
    // self and lay along, but these are used only back on the window's thread.
    foundation::StartPooled(FAsidePool, [self, lay, Build, text = head.Text, cut, entry]() mutable {
        entry.Items = LimitExplorerItems(Build(text), cut);
        const bool big = text.size() >= kExplorerGiveBackChars;
        // The text is let go first, so that its memory is among what can be given back.
        text = QString();
        if (big)
            foundation::GiveBackFreeHeap();
        foundation::HandOver(&handBack);
        // Sent to qApp and not to the panel, because the panel may be destroyed while the thread
        // reads; self is tested once the call arrives.
        QMetaObject::invokeMethod(
            qApp,
            [self, lay, entry = std::move(entry)]() mutable {
                foundation::TakeOver(&handBack);
                if (!self)
                    return;
                // Kept for a switch back whether or not it is shown now.
                constexpr size_t kKept = 4;
                std::vector<TAsideItems> &kept = self->FAsideItems;
                // One entry is kept per store: a new reading replaces the older one of the same
                // document, even if it was for another language.
                kept.erase(
                    std::remove_if(kept.begin(), kept.end(),
                                   [&](const TAsideItems &A) { return A.Store == entry.Store; }),
                    kept.end());
                // Entries stand in the order they were read, so with four kept, a fifth document
                // pushes out the one read longest ago.
                if (kept.size() >= kKept)
                    kept.erase(kept.begin());
                kept.push_back(entry);
                lay(kept.back().Items);
            },
            Qt::QueuedConnection);
    });
}

void TpnExplorer::showLanguageButtons(bool Html, bool Css, bool Markdown)
{
    cmdHTML->setVisible(Html);
    cmdCSS->setVisible(Css);
    cmdMarkdown->setVisible(Markdown);
    // With JS, PHP, Ruby or no language, none of the three is checked.
    cmdHTML->setChecked(CurrentLang == elHTML);
    cmdCSS->setChecked(CurrentLang == elCSS);
    cmdMarkdown->setChecked(CurrentLang == elMarkdown);
}

// Brings the tree to the given items, reusing nodes of the same parent and text so that selection
// and open branches survive an edit. Each item's parent has to come before it in the list, because
// its node is looked up in placed while that is being filled.
void TpnExplorer::ApplyItems(const TExplorerItems &Items, bool Rebuild)
{
    // Most edits change offsets only: the same items in the same places
    // need nothing of the tree but the item that holds the caret.
    bool sameShape = !Rebuild && FPlaced.size() == size_t(Items.Items.size());
    for (int i = 0; sameShape && i < Items.Items.size(); ++i) {
        const TExplorerItem &a = Items.Items[i], &b = FItems[i];
        sameShape = a.Parent == b.Parent && a.ImageIndex == b.ImageIndex && a.Text == b.Text;
    }
    if (sameShape) {
        // The nodes stay and only the offsets are renewed. FPlaced and FIndexOf remain right,
        // since every item keeps its index.
        FItems = Items.Items;
        focusItem(Items.Focused);
        return;
    }
    // Callers may have set the flag already, so the old value is put back at the end instead of
    // false.
    const bool wasLoading = FlagLoadingTree;
    FlagLoadingTree = true;
    // Emptied before any node is deleted, so no lookup can meet a pointer to a deleted node.
    FPlaced.clear();
    FIndexOf.clear();
    if (Rebuild)
        vstTree->clear();
    QTreeWidgetItem *root = vstTree->invisibleRootItem();

    // Every node there was, by parent and text, in tree order: the first
    // one of a parent and text is reused for the next item that asks.
    std::vector<QTreeWidgetItem *> old;
    preOrder(root, old);
    QHash<QTreeWidgetItem *, QHash<QString, QList<QTreeWidgetItem *>>> byParent;
    for (QTreeWidgetItem *n : old)
        byParent[n->parent() ? n->parent() : root][n->text(0)].append(n);
    // Starts with every old node; those reused are taken out, and whatever remains is deleted at
    // the end.
    std::unordered_set<QTreeWidgetItem *> unused(old.begin(), old.end());

    bool changed = false;
    // Stops repainting at the first real change, so a tree that needs none is left alone. The
    // changed flag also decides below on sorting and on turning updates back on.
    const auto beginChange = [&] {
        if (!changed) {
            changed = true;
            vstTree->setUpdatesEnabled(false);
        }
    };
    std::vector<QTreeWidgetItem *> placed(size_t(Items.Items.size()), nullptr);
    QHash<QTreeWidgetItem *, int> nextRow; // per parent: where its next child goes
    // Nothing to reuse: the new nodes join their parents in one go at the end.
    const bool empty = old.empty();
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> children;
    for (int i = 0; i < Items.Items.size(); ++i) {
        const TExplorerItem &item = Items.Items[i];
        QTreeWidgetItem *parent = item.Parent >= 0 ? placed[size_t(item.Parent)] : root;
        if (!parent)
            parent = root;
        // The reference leads into nextRow, so nothing may be inserted there until ++row at the
        // end of the loop.
        int &row = nextRow[parent];
        QTreeWidgetItem *node = nullptr;
        // Children are searched under their own parent only, so an item that moved to another
        // parent gets a new node. Old nodes live until the loop is over, so a new parent cannot
        // have the address of an old one and inherit its children.
        auto p = byParent.find(parent);
        if (p != byParent.end()) {
            auto t = p->find(item.Text);
            if (t != p->end() && !t->isEmpty())
                node = t->takeFirst();
        }
        if (node) {
            unused.erase(node);
            // With old nodes a, b, c and new items b, c, b is moved to row 0, giving b, a, c; then
            // c is moved to row 1, giving b, c, a; a is left over and deleted below.
            if (parent->child(row) != node) {
                // Out of place: moved to follow the item placed before it.
                beginChange();
                // The view forgets that a node was expanded when it is taken out, so the state is
                // read first and set again after the insertion.
                const bool expanded = node->isExpanded();
                parent->takeChild(parent->indexOfChild(node));
                parent->insertChild(row, node);
                node->setExpanded(expanded);
            }
            if (node->data(0, ImageRole).toInt() != item.ImageIndex) {
                node->setData(0, ImageRole, item.ImageIndex);
                node->setIcon(0, iconFor(CurrentLang, item.ImageIndex));
            }
        } else {
            beginChange();
            node = new TExplorerNode;
            node->setText(0, item.Text);
            node->setData(0, ImageRole, item.ImageIndex);
            node->setIcon(0, iconFor(CurrentLang, item.ImageIndex));
            if (!item.Category())
                node->setFlags(node->flags() | Qt::ItemIsDragEnabled);
            if (empty)
                children[parent].append(node);
            else
                parent->insertChild(row, node);
        }
        placed[size_t(i)] = node;
        ++row;
    }
    // A tree built afresh takes each parent's children at once: one insertion per item
    // costs the view a layout each, which for thousands of items is most of the time.
    for (int i = 0; i < Items.Items.size(); ++i)
        if (const auto it = children.find(placed[size_t(i)]); it != children.end())
            placed[size_t(i)]->addChildren(it.value());
    // The top level goes in last: until then the other nodes belong to no tree, so joining them
    // costs the view nothing.
    if (const auto top = children.find(root); top != children.end())
        root->addChildren(top.value());
    // Nodes not asked for again go, children before their parents.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        if (unused.count(*it)) {
            // Deleting a node deletes its children too, so a parent deleted first would leave dead
            // pointers in old. No reused node can be lost this way, because a node is reused only
            // under a parent that is itself in use.
            beginChange();
            delete *it;
        }
    // Markdown items keep the order of the document, which selectCaretItem also counts on. Sorting
    // moves nodes but not their indexes in FPlaced.
    if (changed && foundation::Options.Settings.ExplorerSort && CurrentLang != elMarkdown)
        vstTree->sortItems(0, Qt::AscendingOrder);
    // Opens everything, including branches the user had closed; itemsLaid closes those again
    // through RestoreClosedBranches.
    if (Rebuild || CurrentLang == elHTML || CurrentLang == elMarkdown ||
        (Items.Focused < 0 && changed))
        vstTree->expandAll();
    if (changed)
        vstTree->setUpdatesEnabled(true);
    // The three are filled from one list, so index i means the same item in each. focusItem reads
    // FPlaced and therefore comes after them.
    FItems = Items.Items;
    FPlaced = placed;
    FIndexOf.reserve(qsizetype(placed.size()));
    for (size_t i = 0; i < placed.size(); ++i)
        FIndexOf.insert(placed[i], int(i));
    focusItem(Items.Focused);
    FlagLoadingTree = wasLoading;
}

void TpnExplorer::focusItem(int Index)
{
    // An index of -1, meaning no item holds the caret, leaves the current item as it was.
    if (Index < 0 || size_t(Index) >= FPlaced.size() || !FPlaced[size_t(Index)])
        return;
    QTreeWidgetItem *focus = FPlaced[size_t(Index)];
    // Scrolling lays out the whole tree: only for a new item.
    if (vstTree->currentItem() == focus)
        return;
    vstTree->setCurrentItem(focus);
    vstTree->scrollToItem(focus, QAbstractItemView::PositionAtCenter);
}

// Names a node by its path instead of its pointer, so the key still fits after a rebuild. With |
// for the separator, the second "li" in a first "ul" gives the language key and then |ul|0|li|1|.
// The document is not part of it, so equal paths in two documents share one state.
QString TpnExplorer::BranchKey(const QTreeWidgetItem *Item) const
{
    QString path;
    for (const QTreeWidgetItem *n = Item; n; n = n->parent()) {
        const QTreeWidgetItem *parent = n->parent() ? n->parent() : vstTree->invisibleRootItem();
        // Siblings of one text are told apart by how many come before.
        int duplicate = 0;
        const int at = parent->indexOfChild(const_cast<QTreeWidgetItem *>(n));
        for (int i = 0; i < at; ++i)
            if (parent->child(i)->text(0) == n->text(0))
                ++duplicate;
        // The walk goes from the node up to the top, so each level is put in front of those below
        // it.
        path.prepend(n->text(0) + kSep + QString::number(duplicate) + kSep);
    }
    return ExplorerLangKey(CurrentLang) + kSep + path;
}

void TpnExplorer::rememberBranchState(QTreeWidgetItem *Item, bool Collapsed)
{
    // Expansions made while the tree is being filled are not the user's choice and are not stored.
    if (FlagLoadingTree || !Item)
        return;
    // An opened branch is stored as well, with false, so that it replaces an earlier closing.
    ClosedBranches.insert(BranchKey(Item), Collapsed);
}

void TpnExplorer::RestoreClosedBranches()
{
    const QString prefix = ExplorerLangKey(CurrentLang) + kSep;
    const bool wasLoading = FlagLoadingTree;
    // setExpanded sends the signals that lead to rememberBranchState; without the flag that would
    // write to ClosedBranches during the walk over it.
    FlagLoadingTree = true;
    for (auto it = ClosedBranches.cbegin(); it != ClosedBranches.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // The key ends in a separator, so the last part is empty: ul, 0, li, 1 and "" are five
        // parts, and the loop below takes the pairs at 0 and 2 and stops.
        const QStringList parts = it.key().mid(prefix.size()).split(kSep);
        QTreeWidgetItem *node = vstTree->invisibleRootItem();
        for (int k = 0; node && k + 1 < parts.size(); k += 2) {
            const QString &text = parts[k];
            int duplicate = parts[k + 1].toInt();
            QTreeWidgetItem *found = nullptr;
            // The number goes down only at siblings with the right text: with 1, the first match
            // lowers it to 0 and the second is taken.
            for (int i = 0; i < node->childCount() && !found; ++i)
                if (node->child(i)->text(0) == text && duplicate-- == 0)
                    found = node->child(i);
            // A path that does not exist in this tree ends the search; its entry stays for a tree
            // that has it.
            node = found;
        }
        if (node && node != vstTree->invisibleRootItem())
            node->setExpanded(!it.value());
    }
    FlagLoadingTree = wasLoading;
}

void TpnExplorer::FilterTree()
{
    QString filter = edFilter->text();
    // A to Z move up by 32, so u'A' (65) becomes u'a' (97), to match node texts that are lowered
    // before the comparison.
    for (QChar &c : filter)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    vstTree->setUpdatesEnabled(false);
    // Visible when the text holds the filter or a descendant is visible.
    std::function<bool(QTreeWidgetItem *)> apply = [&](QTreeWidgetItem *Node) {
        bool any = false;
        // The call stands before the "or" on purpose: the other way round, the first visible child
        // would keep its later siblings from being visited, and they would keep the state of the
        // last filter.
        for (int i = 0; i < Node->childCount(); ++i)
            any = apply(Node->child(i)) || any;
        const bool match = filter.isEmpty() || Node->text(0).toLower().contains(filter);
        // A match shows the node and everything above it, but not its children, which have to
        // match themselves.
        Node->setHidden(!(match || any));
        return match || any;
    };
    QTreeWidgetItem *root = vstTree->invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i)
        apply(root->child(i));
    vstTree->setUpdatesEnabled(true);
}

void TpnExplorer::ClickTree(QTreeWidgetItem *Item)
{
    editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
    if (!edit || !Item || IsCategory(Item))
        return;
    const TExplorerItem *item = ItemOf(Item);
    // Items without a place in the text have a negative start, and a click on them does nothing.
    const int start = item ? item->Start : -1;
    if (start < 0)
        return;
    documents::JumpToOffset(*edit, start, false);
    edit->CenterCurrentLine(false);
    // Recorded so that FollowCaret does not take this jump for a caret move and choose an item
    // again.
    FLastCaret = edit->GetSelStart();
    if (CurrentLang == elCSS) {
        // The rule just reached shows in the inspector, the CSS toolbar and
        // the style sheet's preview.
        if (const auto &features = documents::ShellHooks().InvokeCodeFeatures)
            features(shell::cfInspector | shell::cfCssToolbar | shell::cfCssPreview);
    } else if (CurrentLang == elMarkdown) {
        if (documents::TChildForm *child = documents::GetActiveChild())
            child->ScrollMarkdownPreviewToCursor();
    }
    // setFocus delivers its focus events before it returns, so the lock covers whatever their
    // handlers call.
    LockMain = true;
    edit->setFocus(Qt::OtherFocusReason);
    LockMain = false;
}

// ---------------------------------------------------------------------------
// Following the active document

void TpnExplorer::FollowActiveDocument()
{
    // showEvent calls this again when the panel appears.
    if (!isVisible())
        return;
    editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
    documents::TChildForm *child = documents::GetActiveChild();
    const int type = child ? child->DocType : 0;
    // The type is compared too, since it can change while the editor stays the same.
    if (edit == FEditor && type == FDocType)
        return;
    FEditor = edit;
    FDocType = type;
    if (edit)
        hookEditor(edit);
    // The language has to be set first, because ExecuteExplorer works from CurrentLang.
    SetCurrentLang(caretLanguage());
    ExecuteExplorer(true);
}

// Wraps the editor's change handler so that the panel hears of edits. Each editor is wrapped once;
// a second time would call sourceChanged twice for every edit.
void TpnExplorer::hookEditor(editor::TCustomEasyEdit *Edit)
{
    for (const auto &h : FHooked)
        if (h == Edit)
            return;
    // Pointers to editors that no longer exist have become null and are dropped, so the list does
    // not grow with every document opened.
    FHooked.erase(std::remove_if(FHooked.begin(), FHooked.end(), [](const auto &P) { return !P; }),
                  FHooked.end());
    FHooked.emplace_back(Edit);
    // The document window keeps its own handlers; the panel's run after.
    QPointer<TpnExplorer> self(this);
    // The handler may outlive the panel, so it holds a guarded pointer and tests it on each call.
    QPointer<editor::TCustomEasyEdit> edit(Edit);
    auto source = Edit->OnSourceChanged;
    Edit->OnSourceChanged = [source, self, edit](editor::TCustomEasyEdit *E,
                                                 editor::TEasyEditSourceStates S) {
        if (source)
            source(E, S);
        // Edits in an editor other than the one followed are ignored; its tree is built when it
        // becomes the active one.
        if (self && edit == self->FEditor &&
            (S & (editor::csEdit | editor::csUndo | editor::csCountChanged)))
            self->sourceChanged();
    };
}

void TpnExplorer::sourceChanged()
{
    if (isVisible())
        FEditTimer.start();
}

void TpnExplorer::Rebuild(bool ClearCache)
{
    // Takes over the active editor and its type but leaves the language as it is, unlike
    // FollowActiveDocument, which would afterwards find nothing new to do.
    if (!isVisible())
        return;
    FEditor = documents::GetActiveEditor();
    documents::TChildForm *child = documents::GetActiveChild();
    FDocType = child ? child->DocType : 0;
    if (FEditor)
        hookEditor(FEditor);
    // This build already covers the edits the timer was waiting for.
    FEditTimer.stop();
    ExecuteExplorer(ClearCache);
}

void TpnExplorer::SourceChanged()
{
    sourceChanged();
}

void TpnExplorer::FollowCaret()
{
    editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
    // While the edit timer runs, the stored offsets belong to the text before the edit, so the
    // caret is not looked up in them; the coming rebuild sees to it.
    if (!isVisible() || !edit || edit != FEditor || LockMain || FEditTimer.isActive())
        return;
    const int caret = edit->GetSelStart();
    if (caret == FLastCaret)
        return;
    FLastCaret = caret;
    selectCaretItem();
}

// The item that holds the caret is selected without rebuilding the tree.
void TpnExplorer::selectCaretItem()
{
    editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
    // Indexes in FItems are used on FPlaced, so the two must be of one length.
    if (!edit || FPlaced.size() != size_t(FItems.size()))
        return;
    const int caret = edit->GetSelStart();
    int found = -1;
    if (CurrentLang == elCSS) {
        // Selectors and custom properties; the references under a property
        // are not where the caret is said to be.
        for (int i = 0; i < FItems.size(); ++i) {
            const TExplorerItem &it = FItems[i];
            const bool reference = it.Parent >= 0 && FItems[it.Parent].Kind == 3;
            // The start belongs to the item and the end does not. The search goes on after a match
            // and the last one wins: with items at 10 to 200 and then 50 to 90, a caret at 60
            // selects the second.
            if (!it.Category() && !reference && caret >= it.Start && caret < it.End)
                found = i;
        }
    } else if (CurrentLang == elMarkdown) {
        // Takes the last item that starts at or before the caret, which needs the items in rising
        // order: with starts 0, 120 and 300, a caret at 200 selects the second.
        for (int i = 0; i < FItems.size() && FItems[i].Start <= caret; ++i)
            found = i;
    }
    // In languages other than CSS and Markdown nothing was looked for, so the current item stays.
    focusItem(found);
}

TpnExplorer *pnExplorer()
{
    // Null before the panel is created and after it is destroyed, so callers have to test it.
    return thePanel;
}

TpnExplorer *CreateExplorerPanel(QWidget *Parent)
{
    // There is one panel at a time: while it exists, further calls return it and ignore Parent.
    // The parent widget owns it and deletes it.
    if (!thePanel)
        thePanel = new TpnExplorer(Parent);
    return thePanel;
}

} // namespace search
