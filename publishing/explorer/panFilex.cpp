/*
 * Runs the File Explorer panel: a folder tree and a file list, each on its own filtered file
 * system model, and a separate FTP page. The Folders and Project pages share the same tree and
 * list, so cmdLocalClick saves the folder of the page being left and then sets filters, tree root
 * and folder anew. BrowseTo moves both views to a folder; in the combined view the tree's current
 * folder also drives the list. Project data arrives through installed callbacks, and without a
 * readable project the panel falls back to Folders. View, sort and last folder live in the shared
 * options.
 */
#include "publishing/explorer/panFilex.h"

#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/htmledit/filemarkup.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/DesktopApps.h"
#include "platform/Seams.h"
#include "platform/Trash.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/filextypes.h"
#include "publishing/projects/projectpublish.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>

namespace publishing {

namespace {

// Set by the constructor and cleared by the destructor, so it is null while there is no panel. The
// services installed below test for that on each call.
TpnFilex *&instance()
{
    static TpnFilex *panel = nullptr;
    return panel;
}

TFilexProjectReader &projectReader()
{
    static TFilexProjectReader reader;
    return reader;
}

std::function<void(const QString &)> &lastFolderWriter()
{
    static std::function<void(const QString &)> writer;
    return writer;
}

TFilexProjectMenu &projectMenu()
{
    static TFilexProjectMenu filler;
    return filler;
}

// A reader that was never installed counts the same as a project that cannot be read, so callers
// have one failure to handle.
bool readProject(TFilexProject &Project)
{
    return projectReader() && projectReader()(Project);
}

// Splits a filter at its semicolons, trims the parts and drops empty ones: "*.htm; *.css;" gives
// "*.htm" and "*.css". A filter with nothing in it becomes "*", so the result is never empty.
QStringList masksOf(const QString &Filter)
{
    QStringList masks;
    for (const QString &m : Filter.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            masks << m.trimmed();
    // "*.*" also names files without a dot, as it does on the desktop it comes from.
    if (masks.contains(QStringLiteral("*.*")))
        masks << QStringLiteral("*");
    return masks.isEmpty() ? QStringList{QStringLiteral("*")} : masks;
}

// Compares the cleaned texts only: "/a/b/" equals "/a/./b", but a symbolic link and its target
// stay different, and so do names that differ in case.
bool samePath(const QString &A, const QString &B)
{
    return QDir::cleanPath(A) == QDir::cleanPath(B);
}

// The root counts as below itself. The slash added to the root keeps /w/site2 from passing as a
// folder in /w/site; the file system's root already ends in one and must not get a second.
bool isBelow(const QString &Path, const QString &Root)
{
    const QString root = QDir::cleanPath(Root);
    const QString path = QDir::cleanPath(Path);
    return path == root ||
           path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

bool isPicture(const QString &FileName)
{
    // SVG is left out: it is a document the editor edits, so a
    // double-click opens it like any other page.
    static const QStringList exts = {QStringLiteral("JPG"),  QStringLiteral("GIF"),
                                     QStringLiteral("BMP"),  QStringLiteral("PNG"),
                                     QStringLiteral("JPEG"), QStringLiteral("WEBP"),
                                     QStringLiteral("AVIF")};
    // Judged by the last suffix in upper case, so "photo.Jpg" is a picture and the content is not
    // looked at.
    return exts.contains(QFileInfo(FileName).suffix().toUpper());
}

// Column order of the model: Name, Size, Type, Date Modified; the sort kinds
// are name, date, type, size.
int columnOfKind(int Kind)
{
    // The inverse of the kinds table in buildLocalPage, and the two must change together: kind 2,
    // date, is column 3, and column 3 there gives kind 2. A kind out of range sorts by name.
    switch (Kind) {
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// The source model is a child of the proxy and goes with it. Views and panel hold proxy indexes
// only; the methods below translate them, because an index of one model means nothing to the
// other.
TFilexModel::TFilexModel(QObject *Parent)
    : QSortFilterProxyModel(Parent), FSource(new QFileSystemModel(this))
{
    // Shared and never freed: a model's folder thread may still ask it while
    // the model goes.
    static auto *types = new TFilexFileTypes;
    FSource->setIconProvider(types);
    setSourceModel(FSource);
}

// The returned index is what a view needs as its root index; setting the path on the model alone
// does not move the view.
QModelIndex TFilexModel::setRootPath(const QString &Path)
{
    return mapFromSource(FSource->setRootPath(Path));
}

QModelIndex TFilexModel::index(const QString &Path, int Column) const
{
    return mapFromSource(FSource->index(Path, Column));
}

QString TFilexModel::filePath(const QModelIndex &Index) const
{
    return FSource->filePath(mapToSource(Index));
}

QString TFilexModel::fileName(const QModelIndex &Index) const
{
    return FSource->fileName(mapToSource(Index));
}

bool TFilexModel::isDir(const QModelIndex &Index) const
{
    return FSource->isDir(mapToSource(Index));
}

void TFilexModel::sort(int Column, Qt::SortOrder Order)
{
    // The proxy itself never sorts (its sort column stays -1): it keeps the
    // order of the source, which sorts as a file system model does.
    FSource->sort(Column, Order);
}

// Row and Parent belong to the source model, so they are used without mapping. Generated preview
// files are left out by name, while a folder passes whatever it is called.
bool TFilexModel::filterAcceptsRow(int Row, const QModelIndex &Parent) const
{
    const QModelIndex i = FSource->index(Row, 0, Parent);
    return FSource->isDir(i) || !foundation::IsGeneratedPreviewName(FSource->fileName(i));
}

QMimeData *TFilexModel::mimeData(const QModelIndexList &Indexes) const
{
    QStringList paths;
    QList<QUrl> urls;
    for (const QModelIndex &i : Indexes) {
        // A selected row can arrive with one index for each column. Taking only the first column
        // lists each path once.
        if (i.column() != 0)
            continue;
        const QString p = filePath(i);
        paths << p;
        urls << QUrl::fromLocalFile(p);
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join(QLatin1Char('\n')));
    // The same newline-separated paths as the plain text, under the panel's own type, so a drop
    // target can tell a drag of local files from any other text.
    data->setData(QString::fromLatin1(kFilexLocalMime), paths.join(QLatin1Char('\n')).toUtf8());
    return data;
}

void SetFilexProjectLastFolderWriter(std::function<void(const QString &Folder)> Writer)
{
    lastFolderWriter() = std::move(Writer);
}
CORVANE_SEAM(SetFilexProjectLastFolderWriter, [] { return bool(lastFolderWriter()); });

void SetFilexProjectMenu(TFilexProjectMenu Filler)
{
    projectMenu() = std::move(Filler);
}
CORVANE_SEAM(SetFilexProjectMenu, [] { return bool(projectMenu()); });

void SetFilexProjectReader(TFilexProjectReader Reader)
{
    projectReader() = std::move(Reader);
}
CORVANE_SEAM(SetFilexProjectReader, [] { return bool(projectReader()); });

// What the rest of the program asks of the panel; each answers for the
// panel when there is one, so they are installed before it is made.
void InstallFilexServices()
{
    foundation::TFileExplorerServices &x = foundation::FileExplorerServices();
    x.RememberLastFolder = [] {
        if (TpnFilex *p = TpnFilex::Instance())
            p->RememberLastFolder();
    };
    x.RememberProjectLastFolder = [] {
        if (TpnFilex *p = TpnFilex::Instance())
            p->RememberProjectLastFolder();
    };
    x.SplitterPercent = [] {
        TpnFilex *p = TpnFilex::Instance();
        if (!p)
            return foundation::Options.General.FilexSplitter;
        // Sizes of 300 and 700 give 30. When both are zero there is nothing to divide by, and the
        // stored percentage is passed on unchanged.
        const QList<int> s = p->Splitter->sizes();
        const int total = s.value(0) + s.value(1);
        return total > 0 ? qRound(100.0 * s.value(0) / total)
                         : foundation::Options.General.FilexSplitter;
    };
    x.ProjectChecked = [] {
        TpnFilex *p = TpnFilex::Instance();
        return p && p->CurrentPage() == TpnFilex::pgProject;
    };
    documents::ShellHooks().RefreshFileExplorer = [] {
        if (TpnFilex *p = TpnFilex::Instance())
            p->RefreshFileExplorer();
    };
}

TpnFilex *TpnFilex::Instance()
{
    return instance();
}

// Builds the pages and then applies the stored options. The order matters: SetViewMode,
// SetViewDetails and the sort buttons use actions and views that buildLocalPage creates. The local
// page must stay at index 0 of the stack and the FTP page at 1, because cmdLocalClick switches by
// these numbers.
TpnFilex::TpnFilex(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnFilex"));
    setWindowTitle(foundation::Caption_FileExplorer);
    instance() = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPages = new QStackedWidget(this);
    auto *local = new QWidget(FPages);
    buildLocalPage(local);
    FPages->addWidget(local);
    FFtpPage = new TFilexFtpPage(FPages);
    FPages->addWidget(FFtpPage);
    layout->addWidget(FPages, 1);

    auto *bottom = new QToolBar(this);
    bottom->setObjectName(QStringLiteral("tbPages"));
    auto *group = new QActionGroup(this);
    const char *captions[] = {"Folders", "Project", "FTP"};
    // The position of a caption is also its TPage value and its place in FButtons, so captions,
    // enum and array keep one order.
    for (int i = 0; i < 3; ++i) {
        QAction *a = bottom->addAction(QString::fromLatin1(captions[i]));
        a->setCheckable(true);
        group->addAction(a);
        FButtons[i] = qobject_cast<QToolButton *>(bottom->widgetForAction(a));
        // The signal triggered comes from the user's choice and not from setChecked, so the panel
        // can mark a button itself without starting a page change. This is the place where User is
        // passed as true.
        connect(a, &QAction::triggered, this, [this, i] { cmdLocalClick(TPage(i), true); });
    }
    FButtons[0]->setChecked(true);
    layout->addWidget(bottom);

    // Creation: the stored view, details and sort.
    const foundation::TGeneralOptions &g = foundation::Options.General;
    // The sign of the code holds the direction, and zero can carry none, so an unset sort becomes
    // ascending by name. The reference g sees the new value, as it names the same options.
    if (g.FilexFileSort == 0)
        foundation::Options.General.FilexFileSort = 1;
    // Stored values are clamped before they serve as array indexes. For the sort, a code of -3
    // gives 3 and then index 2, which is "Sort by Type".
    SetViewMode(qBound(0, g.FilexView, 2));
    SetViewDetails(g.ViewDetails);
    FSortActions[qBound(1, qAbs(g.FilexFileSort), 4) - 1]->setChecked(true);
    RefreshOptions();
}

TpnFilex::~TpnFilex()
{
    // Clears the pointer only if it is still this panel's, so that a panel made later stays
    // reachable when an earlier one goes.
    if (instance() == this)
        instance() = nullptr;
}

// Creates the tool bar, the two views and their models, and connects them. Nothing is browsed to
// here; the constructor sets the root afterwards, and the folder follows when the panel is first
// shown.
void TpnFilex::buildLocalPage(QWidget *Page)
{
    auto *layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(Page);
    bar->setObjectName(QStringLiteral("tbLocal"));
    bar->setIconSize(QSize(16, 16));
    QAction *up =
        bar->addAction(QIcon::fromTheme(QStringLiteral("go-up")), QStringLiteral("&Up One Level"));
    up->setObjectName(QStringLiteral("CmdUp"));
    connect(up, &QAction::triggered, this, &TpnFilex::Up);
    QAction *mk = bar->addAction(QIcon::fromTheme(QStringLiteral("folder-new")),
                                 QStringLiteral("&Create New Folder"));
    mk->setObjectName(QStringLiteral("CmdMakeDir"));
    connect(mk, &QAction::triggered, this, [this] { MakeDir(); });
    QAction *nf = bar->addAction(QIcon::fromTheme(QStringLiteral("document-new")),
                                 QStringLiteral("&New File..."));
    nf->setObjectName(QStringLiteral("CmdNewFile"));
    connect(nf, &QAction::triggered, this, [this] { NewFile(); });

    auto *viewMenu = new QMenu(QStringLiteral("View"), this);
    auto *viewGroup = new QActionGroup(this);
    const char *views[] = {"&Combined View", "&List View", "&Tree View"};
    // The index is the view mode stored in the options: 0 shows tree and list, 1 the list alone, 2
    // the tree alone.
    for (int i = 0; i < 3; ++i) {
        FViewActions[i] = viewMenu->addAction(QString::fromLatin1(views[i]));
        FViewActions[i]->setCheckable(true);
        viewGroup->addAction(FViewActions[i]);
        connect(FViewActions[i], &QAction::triggered, this, [this, i] { SetViewMode(i); });
    }
    viewMenu->addSeparator();
    FDetailsAction = viewMenu->addAction(QStringLiteral("View Details"));
    FDetailsAction->setCheckable(true);
    connect(FDetailsAction, &QAction::triggered, this, [this](bool On) { SetViewDetails(On); });
    viewMenu->addSeparator();
    auto *sortGroup = new QActionGroup(this);
    const char *sorts[] = {"Sort by &Name", "Sort by &Date", "Sort by &Type", "Sort by &Size"};
    // The sort kind is the index plus one: 1 name, 2 date, 3 type, 4 size. Kinds start at 1
    // because a negative kind means descending.
    for (int i = 0; i < 4; ++i) {
        FSortActions[i] = viewMenu->addAction(QString::fromLatin1(sorts[i]));
        FSortActions[i]->setCheckable(true);
        sortGroup->addAction(FSortActions[i]);
        connect(FSortActions[i], &QAction::triggered, this, [this, i] { ChooseSort(i + 1); });
    }
    QAction *view = bar->addAction(QIcon::fromTheme(QStringLiteral("view-list-details")),
                                   QStringLiteral("View"));
    view->setMenu(viewMenu);
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(view)))
        b->setPopupMode(QToolButton::InstantPopup);
    FOptionsAction = bar->addAction(QIcon::fromTheme(QStringLiteral("configure")),
                                    QStringLiteral("&Options..."));
    FOptionsAction->setObjectName(QStringLiteral("CmdOptions"));
    FOptionsAction->setToolTip(QStringLiteral("Folder Options"));
    connect(FOptionsAction, &QAction::triggered, this, &TpnFilex::ShowSettings);
    auto *foldersMenu = new QMenu(QStringLiteral("Folders"), this);
    QAction *curr = foldersMenu->addAction(QStringLiteral("&Activate Folder of Current File"));
    curr->setObjectName(QStringLiteral("CmdCurrDir"));
    connect(curr, &QAction::triggered, this, &TpnFilex::CmdCurrDirExecute);
    QAction *explore = foldersMenu->addAction(QStringLiteral("Windows Explorer"));
    explore->setObjectName(QStringLiteral("CmdWinExplorer"));
    connect(explore, &QAction::triggered, this, &TpnFilex::OpenInFileManager);
    QAction *folders =
        bar->addAction(QIcon::fromTheme(QStringLiteral("folder")), QStringLiteral("Folders"));
    folders->setMenu(foldersMenu);
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(folders)))
        b->setPopupMode(QToolButton::InstantPopup);
    FProjectsAction = bar->addAction(QIcon::fromTheme(QStringLiteral("folder-documents")),
                                     QStringLiteral("Projects"));
    FProjectsAction->setObjectName(QStringLiteral("CmdProjects"));
    connect(FProjectsAction, &QAction::triggered, this, &TpnFilex::PopupProjectMenu);
    FPublishAction = bar->addAction(QIcon::fromTheme(QStringLiteral("document-send")),
                                    QStringLiteral("Publish Project to FTP"));
    FPublishAction->setObjectName(QStringLiteral("CmdPublish"));
    FPublishAction->setToolTip(QStringLiteral("Publish Project to FTP"));
    connect(FPublishAction, &QAction::triggered, this, [] { PublishProject(); });
    // Both stay hidden until showPageCommands finds the Project page active.
    FProjectsAction->setVisible(false);
    FPublishAction->setVisible(false);
    layout->addWidget(bar);

    Splitter = new QSplitter(Qt::Vertical, Page);
    TreeModel = new TFilexModel(this);
    // File system models are read-only by default. Renaming through setData, as RenameLocalItem
    // does, works only with this off.
    TreeModel->setReadOnly(false);
    ListModel = new TFilexModel(this);
    ListModel->setReadOnly(false);
    // Files that do not match the name filter vanish from the list; by default the model would
    // show them greyed out.
    ListModel->setNameFilterDisables(false);
    ShellTree = new QTreeView(Splitter);
    ShellTree->setObjectName(QStringLiteral("ShellTree"));
    ShellTree->setModel(TreeModel);
    for (int c = 1; c < 4; ++c)
        ShellTree->hideColumn(c);
    ShellTree->setHeaderHidden(true);
    FileList = new QTreeView(Splitter);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(ListModel);
    FileList->setRootIsDecorated(false);
    FileList->setSortingEnabled(true);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QTreeView *v : {ShellTree, FileList}) {
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        // Editing starts with the edit key only, which leaves the double-click free to open the
        // item.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        const bool tree = v == ShellTree;
        connect(v, &QTreeView::customContextMenuRequested, this,
                [this, tree](const QPoint &P) { localMenu(tree, P); });
        connect(v, &QTreeView::activated, this,
                [this, tree](const QModelIndex &I) { openIndex(tree, I); });
        auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), v);
        // The shortcut acts only while its own view has the focus. Both views register F5, and
        // with a wider context the key would be ambiguous between them.
        refresh->setContext(Qt::WidgetShortcut);
        connect(refresh, &QShortcut::activated, this, &TpnFilex::RefreshFileExplorer);
    }
    // The models read folders in the background and rows turn up long after a root was set.
    // Exclusions must therefore be applied to each batch as it comes, and the revealed folder
    // pushed back into view.
    connect(TreeModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &Parent, int First, int Last) {
                hideExcluded(ShellTree, TreeModel, Parent, First, Last);
                keepRevealed();
            });
    // Sorting moves rows without inserting any, and can carry the revealed folder out of sight
    // just as well.
    connect(TreeModel, &QAbstractItemModel::layoutChanged, this, &TpnFilex::keepRevealed);
    // The user takes the tree over: it stays where the user puts it.
    connect(ShellTree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { FReveal = QPersistentModelIndex(); });
    // Revealing a folder unfolds its parents and so sends these signals too. FRevealing tells that
    // case from a fold made by the user, which ends the reveal.
    for (auto signal : {&QTreeView::expanded, &QTreeView::collapsed})
        connect(ShellTree, signal, this, [this] {
            if (!FRevealing)
                FReveal = QPersistentModelIndex();
        });
    connect(ListModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &Parent, int First, int Last) {
                hideExcluded(FileList, ListModel, Parent, First, Last);
            });
    // Runs for the user's moves and for those of revealInTree. Only a move from elsewhere to
    // another item drops the reveal.
    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                if (!FRevealing && Current != FReveal)
                    FReveal = QPersistentModelIndex();
                // Combined view: the tree's folder fills the list.
                if (FViewMode == 0 && Current.isValid() && TreeModel->isDir(Current))
                    setListRoot(TreeModel->filePath(Current));
            });
    // A click on a column header ends up in the same option as the sort menu. Column 1, size,
    // clicked to descending stores -4 and checks the fourth sort action. ApplySort blocks this
    // signal while it sets the header itself.
    connect(FileList->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int Column, Qt::SortOrder Order) {
                static const int kinds[] = {1, 4, 3, 2};
                const int kind = kinds[qBound(0, Column, 3)];
                foundation::Options.General.FilexFileSort =
                    Order == Qt::DescendingOrder ? -kind : kind;
                FSortActions[kind - 1]->setChecked(true);
            });
    layout->addWidget(Splitter, 1);
    // Kept between 5 and 95 so that neither view starts out with no height. The splitter scales
    // the sizes to the space it has, so only their ratio counts: 30 gives 300 to 700.
    const int pct = qBound(5, foundation::Options.General.FilexSplitter, 95);
    Splitter->setSizes({pct * 10, (100 - pct) * 10});
}

// An empty option means the root of the file system, and the word "Desktop" the user's desktop
// folder, or the home folder where there is no desktop folder. Other values are taken as a path
// without a check.
QString TpnFilex::treeRootPath() const
{
    const QString root = foundation::Options.General.FilexTreeRoot;
    if (root.isEmpty())
        return QDir::rootPath();
    if (root == QLatin1String("Desktop")) {
        const QString desk = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return QFileInfo(desk).isDir() ? desk : QDir::homePath();
    }
    return root;
}

void TpnFilex::setTreeRoot(const QString &Root)
{
    // The same root again leaves the tree as it is. A caller that needs the root set in any case
    // empties FTreeRoot first, as cmdLocalClick does.
    if (!FTreeRoot.isEmpty() && samePath(FTreeRoot, Root))
        return;
    // Stored before the model starts reading, because isExcluded measures masks against FTreeRoot
    // for the rows that then arrive.
    FTreeRoot = Root;
    ShellTree->setRootIndex(TreeModel->setRootPath(Root));
    // In the combined view the list follows the tree's current folder instead, so it is left alone
    // here.
    if (FViewMode != 0)
        setListRoot(Root);
}

// Depends on FViewMode, CurrentFileFilter and the option for hidden files, so it has to run again
// after a change to any of them.
void TpnFilex::applyFilter()
{
    const bool hidden = foundation::Options.General.ShowHiddenFiles;
    const QDir::Filters base = QDir::NoDotAndDotDot | (hidden ? QDir::Hidden : QDir::Filters());
    // The tree lists files only when it is shown alone, and the list shows folders only when it is
    // alone; side by side, the tree has the folders and the list the files. AllDirs lets folders
    // through whatever the name masks say.
    TreeModel->setFilter(base | QDir::AllDirs | (FViewMode == 2 ? QDir::Files : QDir::Filters()));
    ListModel->setFilter(base | QDir::Files | (FViewMode == 1 ? QDir::AllDirs : QDir::Filters()));
    const QStringList masks = masksOf(CurrentFileFilter);
    ListModel->setNameFilters(masks);
    TreeModel->setNameFilters(FViewMode == 2 ? masks : QStringList());
    TreeModel->setNameFilterDisables(false);
}

// Brings back the filter and tree root of the stored options and drops a project's exclusions,
// which is right for the Folders page only. On the Project page the options command that leads
// here is hidden.
void TpnFilex::RefreshOptions()
{
    CurrentFileFilter = foundation::Options.General.FilexFilter;
    CurrentExcludeFilters.clear();
    applyFilter();
    setTreeRoot(treeRootPath());
    hideExcludedRows();
}

// The project's exclusions (only the Project page sets any), relative to the
// tree's root, which is then the project's root: files by path mask, and
// whole folders by the masks that end in a folder.
bool TpnFilex::isExcluded(const QString &Path, bool IsDir) const
{
    if (CurrentExcludeFilters.isEmpty())
        return false;
    foundation::TStringArray masks;
    for (const QString &m : CurrentExcludeFilters.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            masks << m.trimmed();
    // Until a root has been set, the one the options name stands in for it.
    const QString base = FTreeRoot.isEmpty() ? treeRootPath() : FTreeRoot;
    if (IsDir)
        return foundation::MatchesAnyFolderMask(Path, masks, base);
    return foundation::MatchesAnyPathMask(Path, masks, base);
}

// The models list what a folder holds; the views leave out what is excluded.
void TpnFilex::hideExcluded(QTreeView *View, TFilexModel *Model, const QModelIndex &Parent,
                            int First, int Last)
{
    for (int r = First; r <= Last; ++r) {
        const QModelIndex i = Model->index(r, 0, Parent);
        // The row is set either way, so rows hidden by earlier masks show up again once the masks
        // no longer fit them.
        View->setRowHidden(r, Parent, isExcluded(Model->filePath(i), Model->isDir(i)));
    }
}

void TpnFilex::hideExcludedRows()
{
    // Visits the rows the models hold at this moment; rows read later pass through the
    // rowsInserted handlers. Only the tree is walked in depth, as the list shows a single level.
    // The function is named through std::function so that it can call itself.
    const std::function<void(QTreeView *, TFilexModel *, const QModelIndex &)> walk =
        [&](QTreeView *View, TFilexModel *Model, const QModelIndex &Parent) {
            const int rows = Model->rowCount(Parent);
            // An empty folder gives the range 0 to -1, for which hideExcluded does nothing.
            hideExcluded(View, Model, Parent, 0, rows - 1);
            if (View == ShellTree)
                for (int r = 0; r < rows; ++r)
                    walk(View, Model, Model->index(r, 0, Parent));
        };
    walk(ShellTree, TreeModel, ShellTree->rootIndex());
    walk(FileList, ListModel, FileList->rootIndex());
}

void TpnFilex::RefreshFileExplorer()
{
    // The models watch the folders; a refresh re-reads what they may have missed.
    const QString list = ListRoot();
    // Both paths are taken before the list's root is emptied, since ListRoot reads it from the
    // model.
    const QString tree = TreePath();
    // The file system model ignores a root it already has. Setting an empty one first makes the
    // next call count as a change.
    ListModel->setRootPath(QString());
    setListRoot(list);
    if (!tree.isEmpty())
        ShellTree->setCurrentIndex(TreeModel->index(tree));
}

void TpnFilex::setListRoot(const QString &Folder)
{
    FileList->setRootIndex(ListModel->setRootPath(Folder));
    // The list's hint names the folder it shows.
    FileList->setToolTip(Folder.isEmpty() ? QString() : QDir::toNativeSeparators(Folder));
}

QString TpnFilex::ListRoot() const
{
    // The model's root is the record of the folder the list shows, so no second copy has to be
    // kept in step.
    return ListModel->rootPath();
}

QString TpnFilex::TreePath() const
{
    const QModelIndex i = ShellTree->currentIndex();
    return i.isValid() ? TreeModel->filePath(i) : QString();
}

// Shows a folder in the list and, unless the list is alone, in the tree. A path that is no
// existing folder returns false and changes nothing. The list gets the folder even while it is
// hidden, so that a later change of view can start from it.
bool TpnFilex::BrowseTo(const QString &Folder)
{
    if (!QFileInfo(Folder).isDir())
        return false;
    const QString folder = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    setListRoot(folder);
    if (FViewMode != 1)
        revealInTree(TreeModel->index(folder));
    return true;
}

// The tree reads each folder on its own time: the entries that arrive above
// the folder just shown would push it out of sight (a first start showed the
// top of the disk instead of the home folder). It is brought back into view
// as they arrive, until the user scrolls, folds or moves in the tree.
void TpnFilex::revealInTree(const QModelIndex &Index)
{
    // Set around the calls because selecting, scrolling and expanding send the same signals as the
    // user's own actions, and their handlers would drop the reveal.
    FRevealing = true;
    ShellTree->setCurrentIndex(Index);
    ShellTree->scrollTo(Index, QAbstractItemView::PositionAtCenter);
    ShellTree->expand(Index);
    FRevealing = false;
    // Stored last, when the signals of this move are through. A persistent index follows its row
    // as others are inserted above it, and turns invalid when the row goes.
    FReveal = QPersistentModelIndex(Index);
}

void TpnFilex::keepRevealed()
{
    // A large folder arrives in many batches. The flag lets one scroll stand for all the batches
    // that come before the timer fires.
    if (!FReveal.isValid() || FRevealPosted)
        return;
    FRevealPosted = true;
    // A zero timer waits for the event loop, so the scroll happens after the view has dealt with
    // the change that is being signalled now.
    QTimer::singleShot(0, this, [this] {
        FRevealPosted = false;
        // Tested again because the user may have scrolled, or the row may have gone, between
        // posting and running.
        if (!FReveal.isValid())
            return;
        FRevealing = true;
        ShellTree->scrollTo(FReveal, QAbstractItemView::PositionAtCenter);
        FRevealing = false;
    });
}

// Gives one path per selected row. With nothing selected the tree answers with its current item,
// while the list answers with nothing, so a command on the list never falls on an item that is
// merely current.
QStringList TpnFilex::SelectedPaths(bool FromTree) const
{
    QTreeView *v = FromTree ? ShellTree : FileList;
    TFilexModel *m = FromTree ? TreeModel : ListModel;
    QStringList paths;
    for (const QModelIndex &i : v->selectionModel()->selectedRows(0))
        paths << m->filePath(i);
    if (paths.isEmpty() && v->currentIndex().isValid() && FromTree)
        paths << m->filePath(v->currentIndex());
    return paths;
}

// Mode indexes FViewActions and must be 0, 1 or 2. FViewMode is set before applyFilter, which
// reads it.
void TpnFilex::SetViewMode(int Mode)
{
    FViewMode = Mode;
    foundation::Options.General.FilexView = Mode;
    if (FViewActions[Mode])
        FViewActions[Mode]->setChecked(true);
    applyFilter();
    ShellTree->setVisible(Mode != 1);
    FileList->setVisible(Mode != 2);
    // Changing the view keeps the user's place. The list alone opens the tree's current folder, or
    // the folder of the file the tree had as current; the tree alone reveals the folder the list
    // showed. The combined view moves nothing.
    if (Mode == 1) {
        QString path = TreePath();
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            path = QFileInfo(path).path();
        if (!path.isEmpty())
            setListRoot(path);
    } else if (Mode == 2 && !ListRoot().isEmpty()) {
        revealInTree(TreeModel->index(ListRoot()));
    }
}

void TpnFilex::SetViewDetails(bool On)
{
    foundation::Options.General.ViewDetails = On;
    FDetailsAction->setChecked(On);
    // The Name column keeps its own width for the details view; without
    // details it fills the list.
    if (!On && FDetailsOn)
        FRememberedDetailsColWidth = FileList->columnWidth(0);
    // Changed only after the check above, so a second call with false cannot store the width of
    // the plain list over the remembered one.
    FDetailsOn = On;
    FileList->setHeaderHidden(!On);
    for (int c = 1; c < 4; ++c)
        FileList->setColumnHidden(c, !On);
    FileList->header()->setStretchLastSection(true);
    if (On)
        FileList->setColumnWidth(0, FRememberedDetailsColWidth);
}

// Choosing the kind already in use turns its direction, and another kind starts ascending: 2
// chosen again gives -2, and choosing 3 then gives 3.
void TpnFilex::ChooseSort(int Kind)
{
    int &code = foundation::Options.General.FilexFileSort;
    code = qAbs(code) == Kind ? -code : Kind;
    ApplySort();
}

void TpnFilex::ApplySort()
{
    const int code = foundation::Options.General.FilexFileSort;
    // A code of -4 is kind 4, column 1 and descending. Zero counts as 1, and codes out of range
    // are pulled in, since the kind picks an element of FSortActions.
    const int kind = qBound(1, qAbs(code == 0 ? 1 : code), 4);
    FSortActions[kind - 1]->setChecked(true);
    // Without the block, the header's handler in buildLocalPage would write the sort option while
    // it is being applied.
    QSignalBlocker block(FileList->header());
    FileList->sortByColumn(columnOfKind(kind), code < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TpnFilex::openIndex(bool FromTree, const QModelIndex &Index)
{
    TFilexModel *m = FromTree ? TreeModel : ListModel;
    if (!Index.isValid())
        return;
    // A folder activated in the list is browsed to. In the tree nothing is done for it here, as
    // its selection already moves the list and the tree folds by itself.
    if (m->isDir(Index)) {
        if (!FromTree)
            BrowseTo(m->filePath(Index));
        return;
    }
    ExplorerOpenFile(m->filePath(Index), false);
}

void TpnFilex::ExplorerOpenFile(const QString &FileName, bool ExecImages)
{
    // Programs are not started from here: a double-click on a file opens it
    // for editing, never runs what it is.
    if (isPicture(FileName)) {
        // The menu's Open passes true and shows the picture in the desktop's viewer. Activating an
        // item passes false, which puts the picture into the document.
        if (ExecImages)
            QDesktopServices::openUrl(QUrl::fromLocalFile(FileName));
        else
            documents::InsertImageMarkup(FileName);
        return;
    }
    documents::OpenFile(FileName, false);
}

// Works on the first selected path only and needs an open document. A picture goes in as markup,
// any other file as its decoded text.
void TpnFilex::InsertSelected(bool FromTree)
{
    const QStringList paths = SelectedPaths(FromTree);
    if (paths.isEmpty() || QFileInfo(paths.first()).isDir() || !documents::GetActiveChild())
        return;
    const QString file = paths.first();
    if (isPicture(file)) {
        documents::InsertImageMarkup(file);
        return;
    }
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    const QString text = foundation::DecodeFileText(file, enc, detected, true, 0);
    documents::InsertTextIndented(text);
    // The user goes on typing where the text went in.
    if (documents::TChildForm *child = documents::GetActiveChild(); child && child->Editor)
        child->Editor->setFocus();
}

// The folder in which new items are made. With the tree alone, a current file stands for the
// folder it lies in; in the other views it is the list's folder.
QString TpnFilex::menuFolder() const
{
    if (FViewMode == 2) {
        const QString p = TreePath();
        return QFileInfo(p).isDir() ? p : QFileInfo(p).path();
    }
    return ListRoot();
}

// Writes an empty file in the default encoding. False covers a cancelled prompt as well as a
// failed write, and only the failed write shows a message. Path may be null and is filled on
// success only.
bool CreateLocalFile(const QString &Folder, QString *Path)
{
    if (Folder.isEmpty())
        return false;
    // The program's file-name prompt: asked again until the name is a name
    // (no separator, so it cannot climb out of the folder), and an existing
    // file is replaced only when the user says so.
    const QString path = shell::TDataMain::SaveFileFromIQ(
        foundation::strCreateFile, foundation::strEnterFileName, QString(), Folder);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    QString error;
    if (!foundation::SaveTextToFile(
            QString(), path, foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding),
            &error)) {
        foundation::ShowMessage(QStringLiteral("Could not create %1.\r\n%2").arg(path, error),
                                foundation::MessageKind::Error);
        return false;
    }
    if (Path)
        *Path = path;
    return true;
}

bool CreateLocalFolder(const QString &Folder, QString *Path)
{
    if (Folder.isEmpty())
        return false;
    QString name = foundation::strNewFolder;
    // Looks for a free name to suggest: the plain one first, then with " (2)", " (3)" and so on.
    // The user can still type another in the prompt.
    for (int n = 2; QFileInfo::exists(QDir(Folder).filePath(name)); ++n)
        name = foundation::strNewFolder + QStringLiteral(" (%1)").arg(n);
    if (!foundation::InputQuery(QStringLiteral("Create New Folder"), foundation::strEnterFolderName,
                                name))
        return false;
    name = name.trimmed();
    // The tests run from left to right, so mkdir is tried only with a name that stays in this
    // folder. It fails for a name that exists, which gives the same message as a refused name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        name == QLatin1String(".") || !QDir(Folder).mkdir(name)) {
        foundation::ShowMessage(QStringLiteral("Could not create the folder \"%1\".").arg(name),
                                foundation::MessageKind::Error);
        return false;
    }
    if (Path)
        *Path = QDir(Folder).filePath(name);
    return true;
}

// Asks once for all the items, then tries each of them even after one has failed. True means that
// every item was moved; a "no" and an empty list both give false.
bool TrashLocalItems(const QStringList &Paths, const std::function<void()> &Refresh)
{
    if (Paths.isEmpty())
        return false;
    const QString what = Paths.size() == 1
                             ? QStringLiteral("\"%1\"").arg(QFileInfo(Paths[0]).fileName())
                             : QStringLiteral("these %1 items").arg(Paths.size());
    if (foundation::AskQuestion(QStringLiteral("Move %1 to the trash?").arg(what),
                                foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                                foundation::PromptAnswer::Yes) != foundation::PromptAnswer::Yes)
        return false;
    QStringList failed;
    for (const QString &p : Paths) {
        QString error;
        if (!platform::moveToTrash(p, nullptr, &error))
            failed << p + QStringLiteral(": ") + error;
    }
    // Called after failures too, because other items of the same selection may have been moved.
    if (Refresh)
        Refresh();
    if (!failed.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Could not move to the trash:\r\n") +
                                    failed.join(QStringLiteral("\r\n")),
                                foundation::MessageKind::Error);
        return false;
    }
    return true;
}

bool TpnFilex::NewFile()
{
    QString path;
    if (!CreateLocalFile(menuFolder(), &path))
        return false;
    // The list is read again first, so that the index asked for the new file is taken from the
    // renewed list.
    RefreshFileExplorer();
    FileList->setCurrentIndex(ListModel->index(path));
    FileList->setFocus();
    return true;
}

bool TpnFilex::MakeDir()
{
    if (!CreateLocalFolder(FViewMode == 1 ? ListRoot() : menuFolder()))
        return false;
    RefreshFileExplorer();
    return true;
}

bool TpnFilex::DeleteSelected(bool FromTree)
{
    return TrashLocalItems(SelectedPaths(FromTree), [this] { RefreshFileExplorer(); });
}

bool TpnFilex::RenameSelected(bool FromTree, const QString &NewName)
{
    QTreeView *v = FromTree ? ShellTree : FileList;
    // Renames the current item, not the whole selection. The name is in the first column, so an
    // index in another column is moved there.
    return RenameLocalItem(v, v->currentIndex().siblingAtColumn(0), NewName);
}

// Without a new name this only opens the editor in the view and returns true, which does not say
// that anything was renamed. With a name, the result is the model's own answer.
bool RenameLocalItem(QAbstractItemView *View, const QModelIndex &Item, const QString &NewName)
{
    if (!Item.isValid())
        return false;
    if (NewName.isEmpty()) {
        View->edit(Item);
        return true;
    }
    // The model renames and refuses names with a separator.
    return View->model()->setData(Item, NewName, Qt::EditRole);
}

void TpnFilex::Up()
{
    // The project's root is the top of the Project page, so Up stops there although the disk goes
    // on.
    if (FPage == pgProject) {
        TFilexProject p;
        if (readProject(p) && samePath(ListRoot(), p.RootFolder))
            return;
    }
    if (FViewMode == 2) {
        const QModelIndex parent = ShellTree->currentIndex().parent();
        // In the tree the current item moves to its parent but never onto the tree's root, which
        // has no row of its own to select.
        if (parent.isValid() && parent != ShellTree->rootIndex())
            ShellTree->setCurrentIndex(parent);
        return;
    }
    QDir d(ListRoot());
    if (d.cdUp())
        BrowseTo(d.path());
}

void TpnFilex::CmdCurrDirExecute()
{
    const QString file = documents::GetActiveFileName();
    // Names that begin with an asterisk or with "FTP::" stand for no local file, so there is no
    // folder to show.
    if (file.isEmpty() || file.startsWith(QLatin1Char('*')) ||
        file.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive))
        return;
    const QString folder = QFileInfo(file).absolutePath();
    if (FPage == pgProject) {
        TFilexProject p;
        // The Project page is kept only when the file lies in the project; otherwise the panel
        // changes to Folders first. User is false, so this change does not record a last folder.
        if (!readProject(p) || !isBelow(folder, p.RootFolder)) {
            FButtons[0]->setChecked(true);
            cmdLocalClick(pgFolders, false);
        }
    } else if (FPage == pgFtp) {
        FButtons[0]->setChecked(true);
        cmdLocalClick(pgFolders, false);
    }
    // Tested after the page change, since that sets another tree root. The list alone has no tree
    // to stay within and can show any folder.
    if (FViewMode != 1 && !isBelow(folder, FTreeRoot.isEmpty() ? treeRootPath() : FTreeRoot)) {
        foundation::ShowMessage(foundation::strFolderOutOfReach,
                                foundation::MessageKind::Information);
        return;
    }
    BrowseTo(folder);
}

// Does nothing on the other pages, so a project's folder never replaces the one remembered for
// Folders. From the FTP page this makes the call in cmdLocalClick and hideEvent harmless.
void TpnFilex::RememberLastFolder()
{
    if (FPage != pgFolders)
        return;
    const QString p = FViewMode == 1 ? ListRoot() : TreePath();
    if (!p.isEmpty())
        foundation::Options.General.FilexDirectory = p;
}

void TpnFilex::RememberProjectLastFolder()
{
    if (lastFolderWriter() && FPage == pgProject)
        lastFolderWriter()(FViewMode == 1 ? ListRoot() : TreePath());
}

// Takes over the masks, root and last folder of the current project. The data comes from the
// installed reader; ProjectName only has to be non-empty and is kept in FLastProject. False leaves
// the views unchanged.
bool TpnFilex::ActivateProject(const QString &ProjectName)
{
    TFilexProject p;
    if (ProjectName.isEmpty() || !readProject(p) || !QFileInfo(p.RootFolder).isDir())
        return false;
    FLastProject = ProjectName;
    CurrentFileFilter = p.FileTypes.isEmpty() ? QStringLiteral("*") : p.FileTypes;
    CurrentExcludeFilters = p.ExcludeFilters;
    // Filter first, then the root, then the hiding: the exclusions are measured against the new
    // root, and rows the models already hold send no signal that would hide them.
    applyFilter();
    setTreeRoot(p.RootFolder);
    hideExcludedRows();
    // The remembered folder is used only if it still exists and lies truly below the root, as the
    // project may have been moved since. Otherwise the root itself is shown.
    const bool last = !p.LastFolder.isEmpty() && isBelow(p.LastFolder, p.RootFolder) &&
                      !samePath(p.LastFolder, p.RootFolder) && QFileInfo(p.LastFolder).isDir();
    BrowseTo(last ? p.LastFolder : p.RootFolder);
    // False when cmdLocalClick is the caller, as it sets FPage beforehand; that ends the mutual
    // calls after one round. Any other caller gets the page changed here.
    if (FPage != pgProject) {
        FButtons[1]->setChecked(true);
        cmdLocalClick(pgProject, false);
    }
    return true;
}

// Changes the page. User is true for a click on a page button and false for changes the panel
// makes itself, which must not record a folder.
void TpnFilex::cmdLocalClick(TPage Page, bool User)
{
    if (User) {
        // Has to come before FPage changes, because both methods look at FPage and read the folder
        // from the views that the new page is about to move.
        if (FPage == pgProject)
            RememberProjectLastFolder();
        else
            RememberLastFolder();
    }
    switch (Page) {
    case pgFolders:
        FPage = pgFolders;
        showPageCommands();
        foundation::Options.General.FilexProject = false;
        FPages->setCurrentIndex(0);
        // Emptied so that setTreeRoot cannot take its early way out, and the root is set even when
        // the project's root was the same folder.
        FTreeRoot.clear();
        RefreshOptions();
        // Has no effect when the remembered folder is empty or gone; the views then stay at the
        // tree root.
        BrowseTo(foundation::Options.General.FilexDirectory);
        break;
    case pgProject: {
        foundation::Options.General.FilexProject = true;
        TFilexProject p;
        // An unreadable project leaves the name empty, which ActivateProject refuses, so both
        // failures take the same way back.
        const QString name = readProject(p) ? p.Name : QString();
        // Must be set before ActivateProject, which would otherwise call back into this method.
        FPage = pgProject;
        FPages->setCurrentIndex(0);
        if (!ActivateProject(name)) {
            FButtons[0]->setChecked(true);
            // The inner call sets FPage to pgFolders, so the commands and the button set below it
            // follow the Folders page.
            cmdLocalClick(pgFolders, false);
            foundation::ShowMessage(foundation::strNoProjectSelected,
                                    foundation::MessageKind::Information);
        }
        showPageCommands();
        break;
    }
    case pgFtp:
        FPage = pgFtp;
        foundation::Options.General.FilexProject = false;
        FPages->setCurrentIndex(1);
        FFtpPage->RefreshFtpSiteList();
        break;
    }
    FButtons[FPage]->setChecked(true);
}

// Publishing and the project menu belong to the Project page. The options command is hidden there,
// because its dialog ends in RefreshOptions, which would replace the project's filter and root.
void TpnFilex::showPageCommands()
{
    const bool project = FPage == pgProject;
    FProjectsAction->setVisible(project);
    FPublishAction->setVisible(project);
    FOptionsAction->setVisible(!project);
}

void TpnFilex::PopupProjectMenu()
{
    shell::TMirovel *w = shell::Mirovel();
    // The menu is the main window's own, found by its object name. Without a window or such a menu
    // nothing opens.
    QMenu *menu = w ? w->findChild<QMenu *>(QStringLiteral("MenuProject")) : nullptr;
    if (!menu)
        return;
    // Under the button, as a drop-down of the bar.
    auto *bar = findChild<QToolBar *>(QStringLiteral("tbLocal"));
    QWidget *button = bar ? bar->widgetForAction(FProjectsAction) : nullptr;
    const QPoint at =
        button ? button->mapToGlobal(QPoint(0, button->height() - 2)) : mapToGlobal(QPoint(90, 0));
    menu->popup(at);
}

void TpnFilex::OpenInFileManager()
{
    QString folder = FViewMode == 2 ? TreePath() : ListRoot();
    // The tree alone can have a file as its current item; its folder is opened then, not the file.
    if (FViewMode == 2 && !folder.isEmpty() && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    if (!folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Puts the paths on the clipboard and touches no file; a cut takes effect only when another
// program pastes it.
bool TpnFilex::CopySelected(bool FromTree, bool Cut)
{
    const QStringList paths = SelectedPaths(FromTree);
    if (paths.isEmpty())
        return false;
    QList<QUrl> urls;
    QByteArray gnome = Cut ? "cut" : "copy";
    for (const QString &p : paths) {
        urls << QUrl::fromLocalFile(p);
        gnome += '\n' + urls.last().toEncoded();
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    // The forms the desktop's file managers read to tell a cut from a copy.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    data->setData(QStringLiteral("application/x-kde-cutselection"), Cut ? "1" : "0");
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

void TpnFilex::localMenu(bool FromTree, const QPoint &Pos)
{
    QTreeView *v = FromTree ? ShellTree : FileList;
    const QModelIndex at = v->indexAt(Pos);
    // A right-click on a selected item keeps the whole selection, and one on another item selects
    // that item alone. A click on empty space clears the selection, so FillLocalMenu offers no
    // commands for items.
    if (at.isValid() && !v->selectionModel()->isSelected(at))
        v->setCurrentIndex(at);
    if (!at.isValid())
        v->clearSelection();
    QMenu menu(this);
    FillLocalMenu(menu, FromTree);
    menu.exec(v->viewport()->mapToGlobal(Pos));
}

namespace {

// The desktop's own entries for the selection, as its file managers offer
// them: its default application, and "Open With" the applications that open
// files of that type (the MIME database and the installed .desktop files).
void addDesktopApplications(QMenu &Menu, const QStringList &Paths, QObject *Owner)
{
    // The first path decides which applications are offered, so Paths must not be empty. Launching
    // passes on all the paths.
    bool isDefault = false;
    const QList<platform::TDesktopApp> apps =
        platform::ApplicationsForFile(Paths.first(), &isDefault);
    // A desktop entry names its icon either as a full path or as a name in the icon theme.
    const auto iconOf = [](const platform::TDesktopApp &App) {
        return QDir::isAbsolutePath(App.Icon) ? QIcon(App.Icon) : QIcon::fromTheme(App.Icon);
    };
    // Holds its own copy of the paths, because the menu entries run after this function has
    // returned. An error is a system error number, zero meaning that the start succeeded.
    const auto launch = [Paths](const platform::TDesktopApp &App) {
        const int error = platform::LaunchDesktopApp(App, Paths);
        if (error == ENOMEM)
            foundation::ShowMessage(foundation::strStartOutOfMemory,
                                    foundation::MessageKind::Error);
        else if (error)
            foundation::ShowMessage(foundation::RunError + QStringLiteral("\r\n\r\n") + App.Name +
                                        QStringLiteral(": ") + qt_error_string(error),
                                    foundation::MessageKind::Error);
    };
    // With isDefault set, the first application of the list is the default one. It gets an entry
    // of its own and appears in the submenu as well.
    if (isDefault) {
        const platform::TDesktopApp app = apps.first();
        Menu.addAction(iconOf(app), QStringLiteral("Open with %1").arg(app.Name), Owner,
                       [launch, app] { launch(app); });
    }
    QMenu *with = Menu.addMenu(QStringLiteral("Open Wit&h"));
    with->setObjectName(QStringLiteral("OpenWithMenu"));
    for (const platform::TDesktopApp &app : apps)
        with->addAction(iconOf(app), app.Name, Owner, [launch, app] { launch(app); });
    with->menuAction()->setEnabled(!apps.isEmpty());
    if (apps.isEmpty())
        with->menuAction()->setStatusTip(
            QStringLiteral("No application of the desktop opens files of this type"));
}

} // namespace

// Builds the context menu for the selection as it is now. Entries that capture sel work on this
// copy, while those that capture FromTree read the selection again when chosen. The first item
// decides whether the selection counts as a file.
void TpnFilex::FillLocalMenu(QMenu &menu, bool FromTree)
{
    FlagMenuFromTree = FromTree;
    QTreeView *v = FromTree ? ShellTree : FileList;
    // Asked first because SelectedPaths falls back to the tree's current item. After a click on
    // empty space that item would get commands meant for a selection.
    const QStringList sel =
        v->selectionModel()->hasSelection() ? SelectedPaths(FromTree) : QStringList();
    const bool file = !sel.isEmpty() && QFileInfo(sel.first()).isFile();
    if (file) {
        menu.addAction(QStringLiteral("&Open"), this,
                       [this, sel] { ExplorerOpenFile(sel.first(), true); });
        QAction *ins = menu.addAction(QStringLiteral("&Insert"), this,
                                      [this, FromTree] { InsertSelected(FromTree); });
        ins->setEnabled(documents::GetActiveChild() != nullptr);
        menu.addSeparator();
    }
    // A folder always shows the desktop's entries, a file with "Use Shell Menu".
    if (!sel.isEmpty() && (!file || foundation::Options.General.ShellMenu)) {
        addDesktopApplications(menu, sel, this);
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("&New File..."), this, [this] { NewFile(); });
    menu.addAction(QStringLiteral("&Create New Folder"), this, [this] { MakeDir(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Windows Explorer"), this, &TpnFilex::OpenInFileManager);
    if (!sel.isEmpty()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Cu&t"), this,
                       [this, FromTree] { CopySelected(FromTree, true); });
        menu.addAction(QStringLiteral("&Copy"), this,
                       [this, FromTree] { CopySelected(FromTree, false); });
        menu.addAction(QStringLiteral("Copy &Path"), this, [sel] {
            QMimeData *d = new QMimeData;
            d->setText(sel.join(QLatin1Char('\n')));
            QGuiApplication::clipboard()->setMimeData(d);
        });
        menu.addSeparator();
        menu.addAction(QStringLiteral("&Delete"), this,
                       [this, FromTree] { DeleteSelected(FromTree); });
        menu.addAction(QStringLiteral("Rena&me"), this,
                       [this, FromTree] { RenameSelected(FromTree); });
        // On the Project page the installed filler adds the project's commands, for the first
        // selected path only.
        if (FPage == pgProject && projectMenu()) {
            menu.addSeparator();
            projectMenu()(menu, sel.first());
        } else if (file) {
            // The Folders page compares too: the file may lie in the
            // current project all the same.
            menu.addSeparator();
            const QString path = sel.first();
            menu.addAction(QStringLiteral("Compare with remote"), this,
                           [path] { CompareWithRemote(path); });
        }
    }
    if (file) {
        menu.addSeparator();
        QAction *shell = menu.addAction(QStringLiteral("Use &Shell Menu"));
        shell->setCheckable(true);
        shell->setChecked(foundation::Options.General.ShellMenu);
        shell->setStatusTip(QStringLiteral("Show the desktop's applications for files too"));
        // Changes only the option; the desktop's entries appear or go the next time the menu is
        // filled.
        connect(shell, &QAction::toggled, this,
                [](bool On) { foundation::Options.General.ShellMenu = On; });
    }
    if (!sel.isEmpty()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("P&roperties"), this, [sel] { ShowFileProperties(sel); });
    }
    if (!FromTree) {
        menu.addSeparator();
        // These are the actions of the view menu, shared and not copied, so their check marks
        // agree. A menu does not own actions added this way, and they outlive it.
        for (QAction *a : FSortActions)
            menu.addAction(a);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("R&efresh"), this, &TpnFilex::RefreshFileExplorer);
}

// The first showing opens the stored page and folder; later ones leave the panel where it was.
void TpnFilex::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (FlagAlreadyShown)
        return;
    FlagAlreadyShown = true;
    // The name only has to be non-empty here, as the reader supplies the current project. On
    // failure the panel goes on with the stored folder.
    if (foundation::Options.General.FilexProject && ActivateProject(QStringLiteral("current")))
        return;
    // A reference to the option itself, so a folder that no longer exists is also forgotten there.
    // The home folder is shown instead.
    QString &dir = foundation::Options.General.FilexDirectory;
    if (!dir.isEmpty() && !QFileInfo(dir).isDir())
        dir.clear();
    BrowseTo(dir.isEmpty() ? QDir::homePath() : dir);
    ApplySort();
}

// Records the folder as a page change does, so that closing the panel keeps the place.
void TpnFilex::hideEvent(QHideEvent *Event)
{
    if (FPage == pgProject)
        RememberProjectLastFolder();
    else
        RememberLastFolder();
    QWidget::hideEvent(Event);
}

void TpnFilex::ShowSettings()
{
    // The options are applied again only when the dialog answers true.
    if (ShowFilexSettings(this))
        RefreshOptions();
}

} // namespace publishing
