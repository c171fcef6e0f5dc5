/*
 * Runs the FTP window in two shapes: one lasting manager, and short-lived modal dialogs for
 * opening, saving, choosing a folder and publishing, which runModal fills, runs and reads back. A
 * local list and a remote page sit side by side. The page's FTP worker reports through callbacks
 * that the constructor wraps, and these drive the buttons, path bars, histories and progress.
 * FWaiting marks a transfer the dialog waits for; its end accepts the dialog. Synchronized
 * browsing repeats a move on the other side, with flags that stop the echo.
 */
#include "publishing/browser/fmmain.h"

#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"
#include "publishing/dialogs/ftpdialogs.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/projects/projects.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"
#include "shell/common/mz_scaling.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/mainwindow/mainservices.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace publishing {

namespace {

const QString kCaption = QStringLiteral("Browse FTP");

// The QPointer turns null when the window deletes itself on closing, which is how ShowFtpWindow
// knows that it must make a new one.
QPointer<TfrmMain> &manager()
{
    static QPointer<TfrmMain> window;
    return window;
}

// While this holds a function, editBookmarks calls it instead of showing the bookmark form.
TBookmarkEditor &bookmarkEditor()
{
    static TBookmarkEditor editor;
    return editor;
}

// Removes repeated slashes too, so "/www//" becomes "/www". The root "/" becomes empty, which
// SynchroRelativePath takes as the root.
QString withoutTrailingSlash(QString Folder)
{
    while (Folder.endsWith(QLatin1Char('/')))
        Folder.chop(1);
    return Folder;
}

// Whether Folder lies in Base (or is Base), both without trailing "/".
bool inFolder(const QString &Folder, const QString &Base)
{
    // The added "/" keeps "/www2" from counting as part of "/www".
    return Folder == Base || Folder.startsWith(Base + QLatin1Char('/'));
}

// Adds a button that opens its menu on a plain click. The bar owns the button, but setMenu does
// not take over the menu, which needs a parent of its own.
QToolButton *menuButton(QToolBar *Bar, const QString &Caption, QMenu *Menu)
{
    auto *b = new QToolButton(Bar);
    b->setText(Caption);
    b->setIcon(QIcon::fromTheme(QStringLiteral("bookmarks")));
    b->setToolTip(Caption);
    b->setMenu(Menu);
    b->setPopupMode(QToolButton::InstantPopup);
    Bar->addWidget(b);
    return b;
}

// Rounds halves to the even neighbour, as the stored percentages expect.
int roundEven(double Value)
{
    // Under the default rounding mode nearbyint turns 12.5 into 12 and 13.5 into 14.
    return static_cast<int>(std::nearbyint(Value));
}

// Local sort codes (0 name, 1 date, 2 type, 3 size) to the model's columns.
constexpr int kLocalSortColumn[4] = {0, 3, 2, 1};
// Name column width for the details view when no positive width is stored.
constexpr int kDefaultNameWidth = 180;

// Makes one choice of a set. The action group is exclusive, so ticking one action unticks the one
// before, and the setters of views and sort orders need to tick just the new choice.
QAction *checkable(QMenu *Menu, QActionGroup *Group, const QString &Caption, const QString &Name,
                   const QString &Tip, std::function<void()> Run)
{
    QAction *a = Menu->addAction(Caption);
    a->setObjectName(Name);
    a->setCheckable(true);
    a->setActionGroup(Group);
    if (!Tip.isEmpty())
        a->setStatusTip(Tip);
    QObject::connect(a, &QAction::triggered, Menu, std::move(Run));
    return a;
}

// While this holds a function, runModal calls it in place of exec() and takes its return value as
// the dialog's result.
TFtpBrowseRunner &browseRunner()
{
    static TFtpBrowseRunner runner;
    return runner;
}

// The window of a modal operation, owned by the active window.
int runModal(TFtpDialogOperation Operation, const std::function<void(TfrmMain &)> &Fill,
             const std::function<void(TfrmMain &)> &Read)
{
    // The window lives on the stack, so Read has to copy the results out before this function
    // returns. Without acceptance Read is skipped and the caller's variables keep their values.
    TfrmMain w(QApplication::activeWindow());
    w.setWindowModality(Qt::ApplicationModal);
    if (Fill)
        Fill(w);
    // Comes after Fill, so that the OK button is worked out from the name already filled in.
    w.SetOperation(Operation);
    w.resize(900, 560);
    const int result = browseRunner() ? browseRunner()(&w) : w.exec();
    if (result == QDialog::Accepted && Read)
        Read(w);
    return result;
}

} // namespace

// Hands back the runner that was set before, so a caller can restore it when done.
TFtpBrowseRunner SetFtpBrowseRunner(TFtpBrowseRunner Runner)
{
    TFtpBrowseRunner old = std::move(browseRunner());
    browseRunner() = std::move(Runner);
    return old;
}
CORVANE_SEAM(SetFtpBrowseRunner, [] { return bool(browseRunner()); });

// Files receives the remote names and TempFiles the local paths they were downloaded to. Both stay
// untouched when the dialog is cancelled.
bool FtpBrowseOpen(QStringList &Files, QStringList &TempFiles,
                   const foundation::TEncoding *Encoding)
{
    return runModal(
               fdoOpen, [&](TfrmMain &W) { W.FEncoding = Encoding; },
               [&](TfrmMain &W) {
                   Files = W.FGetFiles;
                   TempFiles = W.FTempFiles;
               }) == QDialog::Accepted;
}

// FileName goes both ways: it proposes a name, and after acceptance it holds the full FTP name
// that fileSent put together.
bool FtpBrowseSave(QString &FileName, const QString &Text, const foundation::TEncoding *Encoding)
{
    return runModal(
               fdoSave,
               [&](TfrmMain &W) {
                   W.FText = Text;
                   W.FEncoding = Encoding;
                   // A name that begins with "ftp" in any case is an FTP name and gives its file
                   // part; other names give the last part of their path. One that begins with "*"
                   // proposes nothing, so the field stays empty and OK stays off until something
                   // is typed.
                   if (FileName.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive))
                       W.edFileName->setText(FtpIdFileName(FileName));
                   else if (!FileName.startsWith(QLatin1Char('*')))
                       W.edFileName->setText(QFileInfo(FileName).fileName());
               },
               [&](TfrmMain &W) { FileName = W.FName; }) == QDialog::Accepted;
}

// The folder comes back in the form CmdOpenExecute builds, for example "FTP::Site\/www|", with
// nothing after the bar.
bool FtpBrowseFolder(QString &Folder)
{
    return runModal(fdoFolders, nullptr, [&](TfrmMain &W) { Folder = W.FName; }) ==
           QDialog::Accepted;
}

bool FtpBrowsePublish(const QString &BaseFile, const QString &Text, const QStringList &Files,
                      const foundation::TEncoding *Encoding)
{
    return runModal(
               fdoPublish,
               [&](TfrmMain &W) {
                   W.FText = Text;
                   W.FEncoding = Encoding;
                   W.FPublishBase = BaseFile;
                   // In this operation the list carries the linked files to send along, not
                   // downloaded copies; CmdOpenExecute adds the document itself.
                   W.FTempFiles = Files;
                   W.edFileName->setText(QFileInfo(BaseFile).fileName());
               },
               nullptr) == QDialog::Accepted;
}

// Records a visited folder and drops what lay ahead. With A, B, C and the index on A, pushing D
// moves the index to 1, keeps A and gives A, D. The folder the index already stands on is not
// added again, so refreshing a folder leaves no trace.
void TFolderHistory::Push(const QString &Folder)
{
    if (Items.isEmpty() || Index >= Items.size() || Index < 0 || Items[Index] != Folder) {
        ++Index;
        Items = Items.mid(0, Index);
        Items.append(Folder);
    }
}

// Moves the index at once and returns the folder there; an empty string means there is nothing to
// go back to. The caller does the browsing and must keep the result from being pushed as a new
// visit.
QString TFolderHistory::Back()
{
    if (Index < 1)
        return QString();
    --Index;
    return Items.value(Index);
}

// The counterpart of Back; it stops at the newest folder.
QString TFolderHistory::Forward()
{
    if (Index + 1 >= Items.size())
        return QString();
    ++Index;
    return Items.value(Index);
}

// With "/www" shown, "img" gives "/www/img", "../old" gives "/old" and "/pub" stays "/pub".
// cleanPath resolves the dots, so the server gets a plain path.
QString PickedRemoteFolder(const QString &Shown, const QString &Typed)
{
    return QDir::cleanPath(Typed.startsWith(QLatin1Char('/')) || Shown.isEmpty()
                               ? Typed
                               : Shown + QLatin1Char('/') + Typed);
}

// Finds the steps that lead from one folder to another, to be repeated on the other side. From
// "/a/b/c" to "/a/d" it climbs twice to reach the shared "/a" and then goes down, giving
// "../../d". The same folder twice gives an empty string, which callers take as no move.
QString SynchroRelativePath(const QString &From, const QString &To)
{
    QString s = withoutTrailingSlash(From);
    const QString t = withoutTrailingSlash(To);
    QStringList way;
    // Climbs one level a round until To lies in what is left of From. An emptied string stands for
    // the root, where the climb ends.
    while (!s.isEmpty() && !inFolder(t, s)) {
        way << QStringLiteral("..");
        const int cut = s.lastIndexOf(QLatin1Char('/'));
        s = cut < 0 ? QString() : s.left(cut);
    }
    // From the common folder (the root when s ran out) down to To.
    const QString below = t.mid(s.size());
    // The rest starts with "/", which would give an empty first piece; skipping empty parts
    // removes it.
    for (const QString &piece : below.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        way << piece;
    return way.join(QLatin1Char('/'));
}

// Splits a path into clickable steps, each with the full path it leads to. "/www/img" with the
// caption "host" gives host to "/", www to "/www" and img to "/www/img". An empty folder gives no
// items, which hides the bar.
QList<TPathBarItem> PathBarItems(const QString &Folder, const QString &RootCaption)
{
    QList<TPathBarItem> items;
    if (Folder.isEmpty())
        return items;
    QStringList pieces = Folder.split(QLatin1Char('/'));
    // A closing slash leaves an empty last piece. For "/" alone both pieces are empty, and one
    // must stay to stand for the root.
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    QString target;
    for (int i = 0; i < pieces.size(); ++i) {
        if (i == 0) {
            target = pieces[0].isEmpty() ? QStringLiteral("/") : pieces[0];
            items.append({RootCaption.isEmpty() ? target : RootCaption, target});
            continue;
        }
        // The root target already ends in a slash; adding another would give "//www".
        if (!target.endsWith(QLatin1Char('/')))
            target += QLatin1Char('/');
        target += pieces[i];
        items.append({pieces[i], target});
    }
    return items;
}

void ShowTransferProgress(QProgressBar *Bar, qint64 Total, qint64 Done)
{
    // A range of 0..0 would turn the bar into a busy indicator.
    if (Total <= 0 || Done < 0) {
        // An unknown total shows an empty bar instead.
        Bar->setRange(0, 1);
        Bar->setValue(0);
        return;
    }
    // From 64 KB on the bar counts in percent: 50000 of 200000 bytes show as 25%. This also keeps
    // 64-bit sizes out of the bar's int range.
    if (Total >= 65536) {
        Bar->setRange(0, 100);
        Bar->setFormat(QStringLiteral("%p%"));
        Bar->setValue(qMin(100, roundEven(100.0 * double(Done) / double(Total))));
        return;
    }
    // Small files count in bytes, such as "300 / 1000". The total is below 65536 here, so the
    // casts lose nothing, and Done is capped at the total.
    Bar->setRange(0, int(Total));
    Bar->setFormat(QStringLiteral("%v / %m"));
    Bar->setValue(int(qMin(Done, Total)));
}

// Bookmarks are stored as one string with "|" between folders. Empty pieces are dropped, so an
// empty setting gives an empty list rather than one blank entry.
QStringList SplitBookmarks(const QString &Stored)
{
    return Stored.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// A folder already in the list keeps its place and is not added twice; an empty one is ignored.
void AddBookmark(QStringList &List, const QString &Folder)
{
    if (Folder.isEmpty())
        return;
    const int at = List.indexOf(Folder);
    if (at >= 0)
        List[at] = Folder;
    else
        List << Folder;
}

// Returns the editor set before, so the caller can put it back.
TBookmarkEditor SetBookmarkEditor(TBookmarkEditor Editor)
{
    TBookmarkEditor old = std::move(bookmarkEditor());
    bookmarkEditor() = std::move(Editor);
    return old;
}

// Null while no manager is open; the modal dialogs are not reported here.
TfrmMain *TfrmMain::Instance()
{
    return manager();
}

// Makes the manager on the first call and shows it again on later ones. Operation counts when the
// window is made; one that is already open keeps its own.
TfrmMain *TfrmMain::ShowFtpWindow(TFtpDialogOperation Operation)
{
    // The one manager: asked for again, it only comes to the front.
    if (!manager()) {
        // Without a parent the window is owned by nobody else, so it must delete itself on
        // closing.
        manager() = new TfrmMain(nullptr);
        manager()->setAttribute(Qt::WA_DeleteOnClose);
        // It has a taskbar button of its own but never keeps the program
        // alive: closing the main window ends the program with it.
        manager()->setAttribute(Qt::WA_QuitOnClose, false);
        manager()->setModal(false);
        // Has to come before show(): showEvent reads the operation to decide whether the local
        // side opens and whether the project's site is connected.
        manager()->SetOperation(Operation);
        manager()->resize(960, 600);
    }
    manager()->show();
    manager()->raise();
    manager()->activateWindow();
    return manager();
}

TfrmMain *TfrmMain::ShowFtpManager()
{
    return ShowFtpWindow(fdoManage);
}

TfrmMain *TfrmMain::ShowFtpProjectManager()
{
    return ShowFtpWindow(fdoManageProject);
}

// Builds the local side, the remote side and the bottom panel, then wraps the worker's callbacks,
// and applies the stored settings last. The order matters: the callbacks touch widgets and actions
// from both sides, and the setters at the end tick commands that must exist by then.
TfrmMain::TfrmMain(QWidget *Parent) : QDialog(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    layout->addLayout(panes, 1);
    Splitter = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle cannot fold a side away completely; hiding the local side is left to
    // ShowLocalFiles, which also switches the commands.
    Splitter->setChildrenCollapsible(false);
    // The stored share goes down to 5 % on either side; the toolbars fold
    // their buttons away rather than hold the splitter back.
    constexpr int kMinPaneWidth = 40;

    // One action sits in both the narrow bar and the local toolbar, so the two show the same tick.
    CmdViewLocalFiles = new QAction(QIcon::fromTheme(QStringLiteral("folder")),
                                    QStringLiteral("View Local Files"), this);
    CmdViewLocalFiles->setObjectName(QStringLiteral("CmdViewLocalFiles"));
    CmdViewLocalFiles->setCheckable(true);
    CmdViewLocalFiles->setStatusTip(QStringLiteral("Show local file explorer panel"));
    // Listens to triggered, which setChecked does not send; ShowLocalFiles can therefore set the
    // tick without being called again.
    connect(CmdViewLocalFiles, &QAction::triggered, this, [this](bool On) { ShowLocalFiles(On); });

    // While the local side is hidden a narrow bar stands in for it; the
    // whole strip below its button opens the side too, so it is easy to hit.
    LeftBar = new QToolBar(this);
    LeftBar->setObjectName(QStringLiteral("LeftBar"));
    LeftBar->setOrientation(Qt::Vertical);
    LeftBar->setIconSize(QSize(16, 16));
    LeftBar->addAction(CmdViewLocalFiles);
    auto *chevron = new QToolButton(LeftBar);
    chevron->setObjectName(QStringLiteral("LocalChevron"));
    chevron->setText(QStringLiteral("\u00bb"));
    chevron->setToolTip(CmdViewLocalFiles->text());
    chevron->setAutoRaise(true);
    chevron->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(chevron, &QToolButton::clicked, this, [this] { ShowLocalFiles(true); });
    LeftBar->addWidget(chevron);
    panes->addWidget(LeftBar);
    panes->addWidget(Splitter, 1);

    // --- the local side
    auto *local = new QWidget(Splitter);
    LocalPane = local;
    local->setMinimumWidth(kMinPaneWidth);
    auto *ll = new QVBoxLayout(local);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto *bar = new QToolBar(local);
    bar->setIconSize(QSize(16, 16));
    // Adds a toolbar command in one go: icon, object name, status hint, short tooltip and handler.
    const auto tool = [this](QToolBar *Bar, const char *Icon, const QString &Caption,
                             const QString &Name, const QString &Tip, std::function<void()> Run) {
        QAction *a = Bar->addAction(QIcon::fromTheme(QString::fromLatin1(Icon)), Caption);
        a->setObjectName(Name);
        a->setStatusTip(Tip);
        // The caption also serves as the tooltip, without its mnemonic sign and dots: "Ne&w
        // File..." reads "New File".
        a->setToolTip(QString(Caption).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        connect(a, &QAction::triggered, this, std::move(Run));
        return a;
    };
    bar->addAction(CmdViewLocalFiles);
    CmdSynchronizedBrowsing = bar->addAction(QIcon::fromTheme(QStringLiteral("view-refresh")),
                                             QStringLiteral("Synchronized Browsing"));
    CmdSynchronizedBrowsing->setObjectName(QStringLiteral("CmdSynchronizedBrowsing"));
    CmdSynchronizedBrowsing->setCheckable(true);
    CmdSynchronizedBrowsing->setStatusTip(QStringLiteral("Browse both sides synchronously"));
    bar->addSeparator();
    FLocalBack = bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")),
                                QStringLiteral("Back"), this, &TfrmMain::LocalBack);
    FLocalForward = bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")),
                                   QStringLiteral("Forward"), this, &TfrmMain::LocalForward);
    auto *localMarks = new QMenu(this);
    // Filled when it opens, so bookmarks added or edited since the last time are in it.
    connect(localMarks, &QMenu::aboutToShow, this,
            [this, localMarks] { fillBookmarkMenu(localMarks, true); });
    menuButton(bar, QStringLiteral("Bookmarks"), localMarks);
    QAction *up =
        tool(bar, "go-up", QStringLiteral("&Up"), QStringLiteral("CmdFilesUp"),
             QStringLiteral("Move the current selection one level up"), [this] { LocalUp(); });
    QAction *mkdir =
        tool(bar, "folder-new", QStringLiteral("Cr&eate Dir"), QStringLiteral("CmdFilesCreateDir"),
             QStringLiteral("Create a new directory"), [this] { LocalCreateDir(); });
    QAction *newFile = tool(bar, "document-new", QStringLiteral("Ne&w File..."),
                            QStringLiteral("CmdFilesCreateFile"),
                            QStringLiteral("Create new, empty file"), [this] { LocalNewFile(); });
    // Refreshing browses to the folder already shown. That neither adds to the history nor moves
    // the remote side, as both compare with the old folder first.
    QAction *refresh =
        tool(bar, "view-refresh", QStringLiteral("&Refresh"), QStringLiteral("CmdFilesRefresh"),
             QStringLiteral("Refresh folder information"), [this] { BrowseLocal(LocalFolder()); });
    tool(bar, "edit-rename", QStringLiteral("Re&name"), QStringLiteral("CmdFilesRename"),
         QStringLiteral("Rename the selected file or directory"), [this] { LocalRename(); });
    tool(bar, "edit-delete", QStringLiteral("&Delete"), QStringLiteral("CmdFilesDelete"),
         QStringLiteral("Delete the selected item"), [this] { LocalDelete(); });
    tool(bar, "go-next", QStringLiteral("&Upload Selected Files"), QStringLiteral("CmdFilesUpload"),
         QStringLiteral("Upload selected files to the selected FTP folder"),
         [this] { UploadSelectedHere(); });
    auto *localView = new QMenu(QStringLiteral("&View"), this);
    auto *localViews = new QActionGroup(this);
    CmdFilesList =
        checkable(localView, localViews, QStringLiteral("List"), QStringLiteral("CmdFilesList"),
                  QString(), [this] { SetLocalView(0); });
    CmdFilesDetails =
        checkable(localView, localViews, QStringLiteral("&Details"),
                  QStringLiteral("CmdFilesDetails"), QString(), [this] { SetLocalView(1); });
    auto *localSortMenu = new QMenu(QStringLiteral("&Sort By"), this);
    auto *localSorts = new QActionGroup(this);
    {
        const char *captions[] = {"&Name", "&Date", "&Type", "&Size"};
        const char *names[] = {"CmdFilesSortName", "CmdFilesSortDate", "CmdFilesSortType",
                               "CmdFilesSortSize"};
        // The position in the arrays is the sort code handed to SetLocalSort and stored in the
        // options, so captions and names must keep the order of kLocalSortColumn.
        for (int i = 0; i < 4; ++i)
            CmdFilesSort[i] =
                checkable(localSortMenu, localSorts, QString::fromLatin1(captions[i]),
                          QString::fromLatin1(names[i]), QString(), [this, i] { SetLocalSort(i); });
    }
    localView->addSeparator();
    localView->addMenu(localSortMenu)->setText(QStringLiteral("S&ort By"));
    menuButton(bar, QStringLiteral("View"), localView)
        ->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
    ll->addWidget(bar);
    LocalPathBar = new QToolBar(local);
    LocalPathBar->setObjectName(QStringLiteral("LocalPathBar"));
    LocalPathBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ll->addWidget(LocalPathBar);
    LocalModel = new TFilexModel(this);
    // The list renames in place through the model, which must accept changes for that.
    LocalModel->setReadOnly(false);
    // The hidden-files choice is read as it stands when the window is built.
    LocalModel->setFilter(
        QDir::AllEntries | QDir::NoDotAndDotDot |
        (foundation::Options.General.ShowHiddenFiles ? QDir::Hidden : QDir::Filters()));
    LocalList = new QTreeView(local);
    LocalList->setObjectName(QStringLiteral("LocalList"));
    LocalList->setModel(LocalModel);
    LocalList->setRootIsDecorated(false);
    LocalList->setSortingEnabled(true);
    LocalList->sortByColumn(0, Qt::AscendingOrder);
    LocalList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming starts with the edit key; a double-click stays free for activation, which enters a
    // folder.
    LocalList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    LocalList->setDragEnabled(true);
    LocalList->header()->resizeSection(0, 220);
    LocalList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Activating a plain file does nothing on this side.
    connect(LocalList, &QTreeView::activated, this, [this](const QModelIndex &I) {
        if (LocalModel->isDir(I))
            BrowseLocal(LocalModel->filePath(I));
    });
    connect(LocalList, &QTreeView::customContextMenuRequested, this,
            [this, up, newFile, mkdir, refresh, localView, localSortMenu](const QPoint &Pos) {
                // The menu lives for this one click. Adding actions and submenus does not hand
                // over their ownership, so those shared with the toolbar outlast it.
                QMenu menu(this);
                menu.addActions({up, newFile, mkdir, refresh});
                menu.addSeparator();
                menu.addMenu(localView)->setText(QStringLiteral("&View"));
                menu.addMenu(localSortMenu)->setText(QStringLiteral("&Sort By"));
                menu.exec(LocalList->viewport()->mapToGlobal(Pos));
            });
    for (const auto &[key, run] :
         std::initializer_list<std::pair<QKeySequence, std::function<void()>>>{
             {QKeySequence(Qt::Key_Backspace), [this] { LocalUp(); }},
             {QKeySequence(Qt::Key_Delete), [this] { LocalDelete(); }},
             {QKeySequence(Qt::Key_F5), [this] { BrowseLocal(LocalFolder()); }}}) {
        // The keys work while the list itself has the focus. With a wider scope Delete and
        // Backspace would act on files while the user types in the name field.
        auto *sc = new QShortcut(key, LocalList, nullptr, nullptr, Qt::WidgetShortcut);
        connect(sc, &QShortcut::activated, this, run);
    }
    ll->addWidget(LocalList, 1);

    // --- the remote side
    auto *remote = new QWidget(Splitter);
    remote->setMinimumWidth(kMinPaneWidth);
    auto *rl = new QVBoxLayout(remote);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    auto *rbar = new QToolBar(remote);
    rbar->setIconSize(QSize(16, 16));
    FBack = rbar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Back"),
                            this, &TfrmMain::RemoteBack);
    FForward = rbar->addAction(QIcon::fromTheme(QStringLiteral("go-next")),
                               QStringLiteral("Forward"), this, &TfrmMain::RemoteForward);
    FRemoteBookmarks = new QMenu(this);
    connect(FRemoteBookmarks, &QMenu::aboutToShow, this,
            [this] { fillBookmarkMenu(FRemoteBookmarks, false); });
    // Off until a server is connected. remoteReady finds this button again through its menu, so no
    // member keeps it.
    menuButton(rbar, QStringLiteral("Bookmarks"), FRemoteBookmarks)->setEnabled(false);
    CmdUploadSelectedHere =
        tool(rbar, "go-up", QStringLiteral("&Upload Selected Here"),
             QStringLiteral("CmdUploadSelectedHere"),
             QStringLiteral("Upload selected files and folders to the selected FTP folder"),
             [this] { UploadSelectedHere(); });
    CmdPut = tool(rbar, "go-up", QStringLiteral("&Upload Files..."), QStringLiteral("CmdPut"),
                  QStringLiteral("Upload one or more files to the selected FTP folder"),
                  [this] { UploadFiles(); });
    auto *putMenu = new QMenu(this);
    CmdPutDirectory =
        putMenu->addAction(QIcon::fromTheme(QStringLiteral("folder-open")),
                           QStringLiteral("Upload Folder..."), this, [this] { UploadFolder(); });
    CmdPutDirectory->setObjectName(QStringLiteral("CmdPutDirectory"));
    CmdPutDirectory->setStatusTip(QStringLiteral("Upload local folder to the selected FTP folder"));
    // A plain action gets a QToolButton in the bar. In this popup mode its main part uploads files
    // and the arrow beside it offers the folder upload.
    if (auto *put = qobject_cast<QToolButton *>(rbar->widgetForAction(CmdPut))) {
        put->setMenu(putMenu);
        put->setPopupMode(QToolButton::MenuButtonPopup);
    }
    CmdGet = tool(rbar, "go-down", QStringLiteral("D&ownload..."), QStringLiteral("CmdGet"),
                  QStringLiteral("Download selected files and directories from the FTP server"),
                  [this] { DownloadSelected(); });
    auto *remoteView = new QMenu(QStringLiteral("View"), this);
    auto *remoteViews = new QActionGroup(this);
    {
        // Array positions are the view codes that SetRemoteView takes and the options store. They
        // do not follow the order shown in the menu, so a new view belongs at the end here.
        const char *captions[] = {"&List", "&Details", "L&arge Icons", "&Small Icons",
                                  "&More Details"};
        const char *names[] = {"CmdViewList", "CmdViewDetails", "CmdViewLargeIcons",
                               "CmdViewSmallIcons", "CmdViewMoreDetails"};
        // Shown in the menu's own order: Large Icons, Small Icons, List,
        // Details, More Details.
        for (int i : {2, 3, 0, 1, 4})
            CmdView[i] = checkable(remoteView, remoteViews, QString::fromLatin1(captions[i]),
                                   QString::fromLatin1(names[i]), QString(),
                                   [this, i] { SetRemoteView(i); });
    }
    auto *remoteSortMenu = remoteView->addMenu(QStringLiteral("S&ort By"));
    auto *remoteSorts = new QActionGroup(this);
    {
        // The remote sort codes run name, type, size, date, unlike the local ones, where date
        // comes second. The two must not be mixed up.
        const char *captions[] = {"&Name", "&Type", "&Size", "&Date"};
        const char *names[] = {"CmdFtpSName", "CmdFtpSType", "CmdFtpSSize", "CmdFtpSDate"};
        const char *tips[] = {"Sort by name", "Sort by type", "Sort by size", "Sort by date"};
        for (int i = 0; i < 4; ++i)
            CmdFtpSort[i] = checkable(remoteSortMenu, remoteSorts, QString::fromLatin1(captions[i]),
                                      QString::fromLatin1(names[i]), QString::fromLatin1(tips[i]),
                                      [this, i] { SetRemoteSort(i); });
    }
    menuButton(rbar, QStringLiteral("View"), remoteView)
        ->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    rl->addWidget(rbar);
    RemotePathBar = new QToolBar(remote);
    RemotePathBar->setObjectName(QStringLiteral("RemotePathBar"));
    RemotePathBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Stays hidden until remoteReady has a folder to show.
    RemotePathBar->hide();
    rl->addWidget(RemotePathBar);
    Remote = new TFilexFtpPage(remote);
    Remote->OwnerViewMenu = remoteView;
    rl->addWidget(Remote, 1);
    // The page's site commands carry this window's own captions and hints.
    const struct {
        const char *Name, *Caption, *Short, *Hint;
    } siteCommands[] = {
        {"CmdConnect", "&Connect", "Connect", "Connect to an FTP site in the site database"},
        {"CmdDisconnect", "D&isconnect", "Disconnect", "Disconnect from the FTP server"},
        {"CmdSiteAdd", "Add FTP Site", "Add Site", "Add FTP Site"},
        {"CmdSiteDelete", "Remove FTP Site", "Remove Site", "Remove FTP Site"},
    };
    // A command the page does not have under that name is passed over.
    for (const auto &c : siteCommands)
        if (auto *a = Remote->findChild<QAction *>(QString::fromLatin1(c.Name))) {
            a->setText(QString::fromLatin1(c.Caption));
            a->setIconText(QString::fromLatin1(c.Short));
            a->setToolTip(QString::fromLatin1(c.Short));
            a->setStatusTip(QString::fromLatin1(c.Hint));
        }
    Remote->ShowSitePropertiesOnBar(QStringLiteral("FTP Site Properties"),
                                    QStringLiteral("Site Properties"));

    // --- the bottom panel of the dialog operations
    BottomPanel = new QWidget(this);
    auto *bl = new QVBoxLayout(BottomPanel);
    lbTip = new QLabel(QStringLiteral("To save files opened from FTP, you can use standard "
                                      "<b>Save</b> command."),
                       BottomPanel);
    lbTip->setTextFormat(Qt::RichText);
    bl->addWidget(lbTip);
    auto *row = new QHBoxLayout;
    lbFileName = new QLabel(QStringLiteral("&File name:"), BottomPanel);
    edFileName = new QLineEdit(BottomPanel);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    lbFileName->setBuddy(edFileName);
    btnOK = new QPushButton(QStringLiteral("Open"), BottomPanel);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), BottomPanel);
    row->addWidget(lbFileName);
    row->addWidget(edFileName, 1);
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    bl->addLayout(row);
    layout->addWidget(BottomPanel);
    connect(edFileName, &QLineEdit::textChanged, this, &TfrmMain::updateOk);
    connect(edFileName, &QLineEdit::returnPressed, this, &TfrmMain::CmdOpenExecute);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMain::CmdOpenExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::reject);
    connect(Remote->RemoteFileList, &QTreeWidget::itemSelectionChanged, this,
            &TfrmMain::remoteSelectionChanged);

    // --- the worker's events, after the page has seen them
    TFtpThread *ftp = Remote->MyFtp;
    // Puts one of this window's methods behind a callback the page has already set. The old
    // function is copied into the new one before it is overwritten, and it runs first, so what
    // this window sets, such as the "Busy..." text, has the last word.
    const auto chain = [this](TNotifyEvent &Event, void (TfrmMain::*Mine)()) {
        Event = [this, previous = Event, Mine](TFtpThread *T) {
            if (previous)
                previous(T);
            (this->*Mine)();
        };
    };
    chain(ftp->FOnReady, &TfrmMain::remoteReady);
    chain(ftp->FOnBusy, &TfrmMain::remoteBusy);
    chain(ftp->FOnConnected, &TfrmMain::remoteConnected);
    chain(ftp->FOnFileSent, &TfrmMain::fileSent);
    chain(ftp->FOnList, &TfrmMain::remoteListed);
    // Replaces the callback instead of wrapping it. Reports other than file uploads and downloads
    // are ignored, so they do not move the bar.
    ftp->FOnProgress = [this](qint64 Total, qint64 Done, qint64, qint64, const QString &,
                              TFtpInfoType Info) {
        if (Info != fitFileUpload && Info != fitFileDownload)
            return;
        Remote->ProgressBar->show();
        ShowTransferProgress(Remote->ProgressBar, Total, Done);
    };
    const auto received = ftp->FOnFileReceived;
    // Wrapped by hand rather than with chain, as work is needed on both sides of the page's
    // handler: the bar is cleared before it and the local list is read again after it.
    ftp->FOnFileReceived = [this, received](TFtpThread *T) {
        Remote->ProgressBar->hide();
        Remote->ProgressBar->reset();
        if (received)
            received(T);
        // What came down shows on this side at once.
        BrowseLocal(LocalFolder());
    };
    const auto disconnected = ftp->FOnDisconnected;
    ftp->FOnDisconnected = [this, disconnected](TFtpThread *T) {
        // An accepted dialog has its results already; a connection that ends afterwards must not
        // undo what is shown or run the page's handler.
        if (FStatusOk)
            return;
        // A lost connection ends the wait. Left set, the flag would keep the name field disabled
        // and OK off after a new connection.
        FWaiting = false;
        if (disconnected)
            disconnected(T);
        setWindowTitle(kCaption);
        FRemotePathItems.clear();
        RemotePathBar->clear();
        RemotePathBar->hide();
        FBack->setEnabled(false);
        FForward->setEnabled(false);
        FRemoteBookmarks->menuAction()->setEnabled(false);
        updateOk();
    };
    const auto error = ftp->FOnError;
    ftp->FOnError = [this, error](TFtpError Type, const QString &Message) {
        // The flag was set by BrowseLocal, so this error means that the remote side could not
        // follow a local move. The page's own handler is left out here, and its last error is
        // therefore set by hand.
        if (WaitingForFolderChange) {
            // The remote side could not follow: the page's status shows it,
            // the question is whether to keep synchronizing.
            WaitingForFolderChange = false;
            FSynchroChangeStarted = false;
            SetSynchronizedBrowsing(false);
            Remote->LastError = Message;
            foundation::ShowMessage(QStringLiteral("Could not remote change directory.\r\n"
                                                   "Disabling Synchronized Browsing.\r\n\r\n"
                                                   "FTP Error: ") +
                                        Message,
                                    foundation::MessageKind::Error);
        } else if (error) {
            error(Type, Message);
        }
        remoteError(Message);
    };
    // Repeats a remote move on the local side. It must run before the remote folder has changed,
    // because the step is measured from CurrentDirectory(). Going from "/www" to "/www/img" gives
    // "img", so "/home/u/site" becomes "/home/u/site/img". A relative folder is taken as the step
    // itself.
    Remote->OnChangingFolder = [this](const QString &Folder) {
        if (FIsSynchroBrowsing || !SynchronizedBrowsing())
            return;
        // Where the local side goes: the same step, taken from its folder.
        const QString target = Folder.startsWith(QLatin1Char('/'))
                                   ? SynchroRelativePath(Remote->MyFtp->CurrentDirectory(), Folder)
                                   : Folder;
        if (target.isEmpty())
            return;
        const QString local = QDir::cleanPath(LocalFolder() + QLatin1Char('/') + target);
        if (QFileInfo(local).isDir()) {
            // With the flag up BrowseLocal does not send the move back to the server.
            FIsSynchroBrowsing = true;
            BrowseLocal(local);
            FIsSynchroBrowsing = false;
            return;
        }
        SetSynchronizedBrowsing(false);
        foundation::ShowMessage(QStringLiteral("Could not change local directory.\r\n"
                                               "Disabling Synchronized Browsing.\r\n\r\n"
                                               "Directory ") +
                                    local + QStringLiteral(" not found."),
                                foundation::MessageKind::Error);
    };
    // Asked at the time of the transfer, so the answer follows the side shown and the folder open
    // at that moment.
    Remote->LocalFolderForTransfers = [this] { return TransferFolder(); };
    Remote->TransferActions = [this] {
        return QList<QAction *>{CmdUploadSelectedHere, CmdPut, CmdPutDirectory, CmdGet};
    };
    Remote->TreeUploadActions = [this] { return QList<QAction *>{CmdUploadSelectedHere, CmdPut}; };
    Remote->TransferWithoutAsking = [this] { return FShowLocalFiles; };
    CmdCopy = new QAction(QStringLiteral("&Copy Location"), this);
    CmdCopy->setObjectName(QStringLiteral("CmdCopy"));
    CmdCopy->setStatusTip(QStringLiteral("Copy item's FTP location"));
    CmdCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Limited to the remote list, so Ctrl+C in the name field still copies its text.
    CmdCopy->setShortcutContext(Qt::WidgetShortcut);
    connect(CmdCopy, &QAction::triggered, this,
            [this] { FtpCopyUrl(Remote->MyFtp, Remote->MyListHelper.get()); });
    Remote->RemoteFileList->addAction(CmdCopy);
    Remote->CopyLocationAction = CmdCopy;
    CmdCopy->setEnabled(false);
    connect(Remote->RemoteFileList, &QTreeWidget::itemSelectionChanged, this,
            [this] { CmdCopy->setEnabled(!Remote->RemoteFileList->selectedItems().isEmpty()); });
    // In the manager a double-click opens the files for editing; in a dialog it counts as pressing
    // OK.
    Remote->OnActivateFiles = [this] {
        if (FOperation == fdoManage || FOperation == fdoManageProject)
            Remote->OpenSelected();
        else
            CmdOpenExecute();
    };

    // Sent when the handle is dragged, not by setSizes. The share is thus stored as the user chose
    // it, and refitting after a resize does not shift it by rounding: 300 and 700 pixels give 0.3,
    // stored as 30.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = Splitter->sizes();
        // Before the first layout both sizes can be zero, which would divide by zero.
        if (!FShowLocalFiles || s.value(0) + s.value(1) <= 0)
            return;
        FPanelLeftRatio = double(s.value(0)) / (s.value(0) + s.value(1));
        foundation::Options.General.ftpMainPanelLeftRatioPercent =
            roundEven(100.0 * FPanelLeftRatio);
    });
    // Starts with the local side hidden; showEvent opens it for the manager once the operation is
    // known.
    ShowLocalFiles(false);
    LocalBookmarks = SplitBookmarks(FtpSettings.LocalBookmarks);
    Remote->RefreshFtpSiteList();
    BrowseLocal(foundation::Options.General.FilexDirectory.isEmpty()
                    ? QDir::homePath()
                    : foundation::Options.General.FilexDirectory);
    const foundation::TGeneralOptions &g = foundation::Options.General;
    RememberedDetailsColWidth =
        g.ftpMainLocalFirstColWidth > 0 ? g.ftpMainLocalFirstColWidth : kDefaultNameWidth;
    // Stored numbers are brought into range before they are used as array positions: a sort of 7
    // becomes 3, and a local view other than 1 becomes the list.
    SetLocalView(g.ftpMainLocalView == 1 ? 1 : 0);
    SetLocalSort(qBound(0, g.ftpMainLocalSort, 3));
    SetRemoteView(qBound(0, g.ftpMainRemoteView, 4));
    SetRemoteSort(qBound(0, g.ftpMainRemoteSort, 3));
    // A usable default until the creator sets the real operation.
    SetOperation(fdoManage);
}

TfrmMain::~TfrmMain()
{
    // The name is made for saving and publishing. If nothing was written under it, the removal
    // simply fails.
    if (!TempFtpFileName.isEmpty())
        QFile::remove(TempFtpFileName);
}

// Switches the window between manager and dialog: the bottom panel, captions, selection mode and
// download handler follow the operation. It can be called again, as the constructor and then the
// creator do.
void TfrmMain::SetOperation(TFtpDialogOperation Operation)
{
    FOperation = Operation;
    const bool manage = Operation == fdoManage || Operation == fdoManageProject;
    BottomPanel->setVisible(!manage);
    lbTip->setVisible(Operation == fdoOpen);
    // Indexed by the operation's number, so the enum must begin with open, save, folders and
    // publish in this order. The manager operations lie outside the table and are kept away by the
    // check below.
    const QString *const okCaptions[] = {&shell::strFtpOpen, &shell::strFtpSave, &shell::strFtpOk,
                                         &shell::strFtpSave};
    if (!manage)
        btnOK->setText(*okCaptions[Operation]);
    lbFileName->setText(Operation == fdoFolders ? shell::strFtpDirectory
                                                : QStringLiteral("&File name:"));
    Remote->OpenSelectedCaption = manage ? QStringLiteral("Edit File") : QString();
    Remote->OpenSelectedIsDefault = manage;
    // Choosing a folder hides files and allows a single pick, since remoteSelectionChanged uses
    // just the first directory.
    Remote->MyListHelper->DirectoriesOnly = Operation == fdoFolders;
    Remote->RemoteFileList->setSelectionMode(Operation == fdoFolders
                                                 ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
    // The modal open takes the downloaded copies itself.
    if (Operation == fdoOpen)
        Remote->OnDownloaded = [this] { fileReceived(); };
    else
        Remote->OnDownloaded = nullptr;
    // One temporary name serves the window for its lifetime, however often the operation is set;
    // the destructor removes the file.
    if ((Operation == fdoSave || Operation == fdoPublish) && TempFtpFileName.isEmpty())
        TempFtpFileName = MakeFtpTempFileName();
    updateOk();
}

// Works out the enabled state afresh from the connection, the worker and FWaiting, so it can be
// called after any change of these.
void TfrmMain::updateOk()
{
    const bool idle = Remote->MyFtp->Connected() && !Remote->MyFtp->VeryBusy() && !FWaiting;
    // An empty name is allowed when choosing a folder, where it stands for the folder shown; the
    // other dialogs need one.
    btnOK->setEnabled(idle && (FOperation == fdoFolders || !edFileName->text().isEmpty()));
    edFileName->setEnabled(!FWaiting);
    // Unlike OK, the transfer commands do not look at FWaiting; a running transfer keeps them off
    // through the worker being busy.
    enableTransferCommands(Remote->MyFtp->Connected() && !Remote->MyFtp->VeryBusy());
}

void TfrmMain::enableTransferCommands(bool Enable)
{
    for (QAction *a : {CmdUploadSelectedHere, CmdPut, CmdPutDirectory, CmdGet})
        a->setEnabled(Enable);
}

void TfrmMain::remoteListed()
{
    // A folder opened by a double-click was selected on the way in: the
    // name field must not add it a second time to the folder now shown.
    if (FOperation == fdoFolders)
        edFileName->clear();
}

void TfrmMain::remoteSelectionChanged()
{
    // fileSent reads the name field to build the result, so a click in the list must not change it
    // during the upload.
    if (FWaiting)
        return;
    TFileListViewHelper *h = Remote->MyListHelper.get();
    // The helper's lists are a snapshot and must be renewed before they are read.
    h->RefreshSelectedLists();
    if (FOperation == fdoFolders) {
        // ".." is the way up, not a folder to pick.
        if (!h->SelectedDirs.isEmpty() && h->SelectedDirs.first() != QLatin1String(".."))
            edFileName->setText(h->SelectedDirs.first());
    } else if (!h->SelectedFiles.isEmpty()) {
        // The field has room for one name. When opening, the whole selection is still used. A
        // selection without files leaves the field alone, which keeps a typed name.
        edFileName->setText(h->SelectedFiles.first());
    }
}

// Carries out OK for the current operation. Opening, saving and publishing only start a transfer
// here and return; the dialog closes later from fileReceived or fileSent. Choosing a folder needs
// no transfer and accepts at once. While a transfer is awaited, further calls do nothing.
void TfrmMain::CmdOpenExecute()
{
    TFtpThread *ftp = Remote->MyFtp;
    if (!ftp->Connected() || FWaiting)
        return;
    TFileListViewHelper *h = Remote->MyListHelper.get();
    h->RefreshSelectedLists();
    // Handed over before each run, so a changed list of text file types counts for the next
    // transfer.
    ftp->SetAsciiExts(FtpSettings.AsciiExts);
    const QString name = edFileName->text();
    switch (FOperation) {
    case fdoManage:
    case fdoManageProject:
        Remote->OpenSelected();
        return;
    case fdoOpen: {
        if (name.isEmpty()) {
            QApplication::beep();
            return;
        }
        // Set before the transfer starts, so a second OK is refused from here on.
        FWaiting = true;
        updateOk();
        // What is selected, or else the name typed.
        Remote->FGetFiles = h->SelectedFiles.isEmpty() ? QStringList{name} : h->SelectedFiles;
        // Needs the list of remote names first, as its length decides how many temporary names are
        // made.
        MakeFtpTempFileNames(Remote->FTempFiles, Remote->FGetFiles.size());
        // The page keeps a waiting flag of its own; remoteError clears both when the transfer
        // fails.
        Remote->FWaiting = true;
        ftp->GetFiles(Remote->FTempFiles, Remote->FGetFiles);
        return;
    }
    case fdoSave:
    case fdoPublish: {
        if (!IsValidRemoteFileName(name)) {
            foundation::ShowMessage(shell::strFtpEnterValidName, foundation::MessageKind::Error);
            return;
        }
        QString why;
        // The text is written to the temporary file before anything is marked as waiting, so a
        // failure here leaves the dialog ready for another try.
        if (!foundation::SaveTextToFile(FText, TempFtpFileName, FEncoding, &why)) {
            foundation::ShowMessage(why, foundation::MessageKind::Error);
            return;
        }
        FWaiting = true;
        updateOk();
        if (FOperation == fdoSave) {
            ftp->PutFile(TempFtpFileName, name, false);
            return;
        }
        // The document goes up with its linked files, each where it lies
        // beside the document; the caller has saved it.
        const QFileInfo doc(FPublishBase);
        QStringList files = FTempFiles;
        // The document is added behind its linked files. The names are relative to the document's
        // folder, which is passed as the base.
        files << doc.fileName();
        FtpUploadRelativeFiles(ftp, files, doc.absolutePath(), {});
        return;
    }
    case fdoFolders: {
        QString folder = ftp->CurrentDirectory();
        const QString typed = name.trimmed();
        if (typed.isEmpty()) {
            // With nothing selected or typed, the folder shown would be used; the user confirms
            // this, and the preset answer is No.
            if (foundation::AskQuestion(
                    foundation::FormatText(shell::strFtpNoSelection, {folder}),
                    foundation::PromptButtons::YesNo, foundation::MessageKind::Warning,
                    foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes)
                return;
        } else {
            // A full path is that folder; a name or a relative path lies
            // below the folder shown.
            folder = PickedRemoteFolder(folder, typed);
        }
        // The form is "FTP::", site, backslash, folder, bar: "FTP::Site\/www|". For a folder
        // nothing follows the bar.
        FName = QStringLiteral("FTP::") + Remote->FConName + QLatin1Char('\\') + folder +
                QLatin1Char('|');
        // Set before the dialog closes, so a disconnect on the way out is ignored.
        FStatusOk = true;
        accept();
        return;
    }
    }
}

void TfrmMain::fileReceived()
{
    // Reached only for downloads meant for opening: OK, a double-click or
    // the list's Open Selected.
    FWaiting = false;
    // The lists come from the page, because a double-click fills them there without passing
    // through CmdOpenExecute.
    FGetFiles = Remote->FGetFiles;
    FTempFiles = Remote->FTempFiles;
    updateOk();
    finishModal();
}

void TfrmMain::fileSent()
{
    Remote->ProgressBar->hide();
    Remote->ProgressBar->reset();
    // Uploads started from the toolbar also end here. They clear the bar but must not close the
    // dialog.
    if (!FWaiting)
        return;
    TFtpThread *ftp = Remote->MyFtp;
    const QString name = edFileName->text();
    FWaiting = false;
    updateOk();
    // Built from the folder the server is in now and the name field, for example
    // "FTP::Site\/www|index.html".
    FName = QStringLiteral("FTP::") + Remote->FConName + QLatin1Char('\\') +
            ftp->CurrentDirectory() + QLatin1Char('|') + name;
    finishModal();
}

void TfrmMain::finishModal()
{
    // The manager stays open whatever is transferred; accepting it would close the window.
    if (FOperation == fdoManage || FOperation == fdoManageProject)
        return;
    FStatusOk = true;
    accept();
}

void TfrmMain::reject()
{
    // Noted before Stop, which may change the state that the test below still needs.
    const bool running = Remote->MyFtp->Connected() && Remote->Busy();
    if (running)
        Remote->Stop();
    // Esc in the manager first stops what runs, as its Stop command does;
    // with nothing running it closes the window, as the dialogs do.
    const bool manage = FOperation == fdoManage || FOperation == fdoManageProject;
    if (manage && running && !FClosing)
        return;
    QDialog::reject();
}

// Shows a folder on the local side and keeps the path bar, history, assets folder and remote side
// in step. Path bar, bookmarks, history and the Up command all come through here. Something that
// is not a folder returns false and changes nothing.
bool TfrmMain::BrowseLocal(const QString &Folder)
{
    if (!QFileInfo(Folder).isDir())
        return false;
    // A cleaned absolute path makes "/a/b/" and "/a/b/." the same as "/a/b", so the comparison
    // with the old folder and the history do not see a move where there is none.
    const QString f = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    const QString old = LocalModel->rootPath();
    // The remote side follows when the move began here, synchronizing is on, there was a different
    // folder before and a server is connected.
    if (!FIsSynchroBrowsing && SynchronizedBrowsing() && !old.isEmpty() && old != f &&
        Remote->MyFtp->Connected()) {
        const QString way = SynchroRelativePath(old, f);
        if (!way.isEmpty()) {
            FIsSynchroBrowsing = true;
            // Lets the error callback tell a failed follow-up from other errors. With the local
            // side going from "/home/u/site" to its "img" and "/www" on the server, "/www/img" is
            // requested; the local side does not wait for the answer.
            WaitingForFolderChange = true;
            Remote->MyFtp->ChangeDir(
                QDir::cleanPath(Remote->MyFtp->CurrentDirectory() + QLatin1Char('/') + way));
            FIsSynchroBrowsing = false;
        }
    }
    // The model returns the index of its new root; without handing it on, the view would stay at
    // the old folder.
    LocalList->setRootIndex(LocalModel->setRootPath(f));
    fillPathBar(LocalPathBar, FLocalPathItems, PathBarItems(f, QStringLiteral("/")), true);
    // The project's assets folder follows, so the next start is here; the
    // folder the window was made in is no choice of the user's.
    if (FProjectStarted)
        shell::SetAssetsBrowseDir(f);
    // Back and Forward have already moved the history's index, so their moves are not pushed. The
    // flag is good for one move and is cleared right after.
    if (!FLocalHistoryMove)
        LocalHistory.Push(f);
    FLocalHistoryMove = false;
    updateLocalHistoryActions();
    return true;
}

QString TfrmMain::LocalFolder() const
{
    return LocalModel->rootPath();
}

// Asks for column 0, which gives one index per selected row and so one path per item, not one per
// visible column.
QStringList TfrmMain::LocalSelection() const
{
    QStringList paths;
    for (const QModelIndex &i : LocalList->selectionModel()->selectedRows(0))
        paths << LocalModel->filePath(i);
    return paths;
}

void TfrmMain::UploadSelectedHere()
{
    const QStringList sel = LocalSelection();
    if (sel.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or folder to upload."),
                                foundation::MessageKind::Information);
        return;
    }
    Remote->UploadDropped(sel);
}

void TfrmMain::DownloadSelected()
{
    if (!Remote->MyFtp->Connected())
        return;
    // Without the local side the user has not seen where files would land,
    // so the project's folder is only proposed.
    FtpDownloadSelected(Remote->MyFtp, Remote->MyListHelper.get(), TransferFolder(),
                        FShowLocalFiles);
}

void TfrmMain::UploadFiles()
{
    if (Remote->MyFtp->Connected())
        FtpUploadWithDialog(Remote->MyFtp, this, TransferFolder());
}

// Shows or hides the local side and swaps the commands that depend on it. Reset takes the stored
// share again instead of the one dragged in this window.
void TfrmMain::ShowLocalFiles(bool Show, bool Reset)
{
    // Set first, because applyPanelRatio does nothing while it is false.
    FShowLocalFiles = Show;
    CmdViewLocalFiles->setChecked(Show);
    LeftBar->setVisible(!Show);
    LocalPane->setVisible(Show);
    // Upload Selected Here needs the local selection; the dialogs stand in
    // for it while the side is hidden.
    CmdUploadSelectedHere->setVisible(Show);
    CmdPut->setVisible(!Show);
    CmdPutDirectory->setVisible(!Show);
    if (!Show)
        return;
    // Also read when no share is known yet. The bounds keep both sides visible: a stored 0 becomes
    // 0.05 and 100 becomes 0.95.
    if (Reset || FPanelLeftRatio <= 0)
        FPanelLeftRatio =
            qBound(5, foundation::Options.General.ftpMainPanelLeftRatioPercent, 95) / 100.0;
    applyPanelRatio();
    // More Details needs the width the local side now takes.
    if (Reset && CmdView[rlvMoreDetails]->isChecked())
        SetRemoteView(rlvDetails);
}

void TfrmMain::applyPanelRatio()
{
    if (!FShowLocalFiles)
        return;
    // The handle takes part of the width. At 1005 pixels with a handle of 5 and a share of 0.3 the
    // sides get 300 and 700.
    const int room = qMax(0, Splitter->width() - Splitter->handleWidth());
    const int left = qRound(room * FPanelLeftRatio);
    Splitter->setSizes({left, room - left});
}

void TfrmMain::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // Applies the share again, so both sides grow and shrink in proportion.
    applyPanelRatio();
}

void TfrmMain::UploadFolder()
{
    Remote->UploadFolder(TransferFolder());
}

// Chooses where transfers start from or land: the folder on view, or, with the local side hidden
// and a server connected, the local folder that belongs to the current remote one.
QString TfrmMain::TransferFolder() const
{
    if (FShowLocalFiles || !Remote->MyFtp->Connected())
        return LocalFolder();
    return ProjectLocalFolder(Remote->MyFtp->CurrentDirectory());
}

QStringList TfrmMain::LocalShownNames() const
{
    QStringList names;
    const QModelIndex root = LocalList->rootIndex();
    for (int r = 0; r < LocalModel->rowCount(root); ++r)
        names << LocalModel->fileName(LocalModel->index(r, 0, root));
    // The view sorts through the model, so the model's rows are in order.
    return names;
}

// --- the local side's commands ----------------------------------------------------------

void TfrmMain::LocalUp()
{
    // At the root cdUp fails and the view stays where it is.
    QDir d(LocalFolder());
    if (d.cdUp())
        BrowseLocal(d.path());
}

bool TfrmMain::LocalNewFile()
{
    QString path;
    if (!CreateLocalFile(LocalFolder(), &path))
        return false;
    // Selects the new file, so it can be renamed or uploaded straight away.
    LocalList->setCurrentIndex(LocalModel->index(path));
    LocalList->setFocus();
    return true;
}

bool TfrmMain::LocalCreateDir()
{
    return CreateLocalFolder(LocalFolder());
}

bool TfrmMain::LocalRename(const QString &NewName)
{
    const QModelIndexList rows = LocalList->selectionModel()->selectedRows(0);
    // Renaming needs exactly one selected row; with none or several an invalid index is passed on.
    return RenameLocalItem(LocalList, rows.size() == 1 ? rows.first() : QModelIndex(), NewName);
}

bool TfrmMain::LocalDelete()
{
    return TrashLocalItems(LocalSelection(), nullptr);
}

void TfrmMain::SetLocalView(int View)
{
    QHeaderView *header = LocalList->header();
    if (View == 1) {
        LocalList->setHeaderHidden(false);
        for (int c = 1; c < 4; ++c)
            LocalList->setColumnHidden(c, false);
        header->resizeSection(0, RememberedDetailsColWidth);
    } else {
        if (!LocalList->isHeaderHidden()) {
            RememberedDetailsColWidth = header->sectionSize(0);
            foundation::Options.General.ftpMainLocalFirstColWidth = RememberedDetailsColWidth;
        }
        LocalList->setHeaderHidden(true);
        for (int c = 1; c < 4; ++c)
            LocalList->setColumnHidden(c, true);
        // In the list view the name column stands alone and takes the width less 20 pixels, kept
        // between 100 and 400: a width of 300 gives 280, one of 600 gives 400.
        header->resizeSection(0, qMax(100, qMin(400, LocalList->width() - 20)));
    }
    foundation::Options.General.ftpMainLocalView = View == 1 ? 1 : 0;
    (View == 1 ? CmdFilesDetails : CmdFilesList)->setChecked(true);
}

void TfrmMain::SetLocalSort(int Sort)
{
    Sort = qBound(0, Sort, 3);
    // The code is translated to a model column: 1 (date) sorts by column 3.
    LocalList->sortByColumn(kLocalSortColumn[Sort], Qt::AscendingOrder);
    foundation::Options.General.ftpMainLocalSort = Sort;
    CmdFilesSort[Sort]->setChecked(true);
}

void TfrmMain::SetRemoteView(int View)
{
    View = qBound(0, View, 4);
    Remote->SetListView(View);
    foundation::Options.General.ftpMainRemoteView = View;
    // The tick is set from the view the list reports, which need not be the one asked for.
    CmdView[RemoteListView(Remote->MyListHelper.get())]->setChecked(true);
}

void TfrmMain::SetRemoteSort(int Sort)
{
    // Bounded first, since the number also picks the action to tick below.
    Sort = qBound(0, Sort, 3);
    Remote->SetSortBase(Sort);
    foundation::Options.General.ftpMainRemoteSort = Sort;
    CmdFtpSort[Sort]->setChecked(true);
}

// --- path bars ------------------------------------------------------------------------

void TfrmMain::fillPathBar(QToolBar *Bar, QList<TPathBarItem> &Shown,
                           const QList<TPathBarItem> &Items, bool Local)
{
    // Keeps the steps as data beside the buttons made from them.
    Shown = Items;
    Bar->clear();
    for (int i = 0; i < Items.size(); ++i) {
        if (i > 0)
            Bar->addSeparator();
        // Copied into the handler, which runs long after the list of items is gone.
        const QString target = Items[i].Target;
        // A step without a caption gets a blank, so there is still a button to click.
        QAction *a =
            Bar->addAction(Items[i].Caption.isEmpty() ? QStringLiteral(" ") : Items[i].Caption);
        a->setToolTip(target);
        connect(a, &QAction::triggered, this, [this, target, Local] {
            if (Local)
                BrowseLocal(target);
            else
                ChangeRemoteFolder(target);
        });
    }
    Bar->setVisible(!Items.isEmpty());
}

void TfrmMain::updateRemotePathBar()
{
    TFtpThread *ftp = Remote->MyFtp;
    fillPathBar(RemotePathBar, FRemotePathItems,
                PathBarItems(ftp->CurrentDirectory(), ftp->Connection().Server), false);
}

// --- showing and closing --------------------------------------------------------------

namespace {

// Where the window was and how big, kept with the FTP options.
const QString kPlacementKey = kFtpOptionsKey + QStringLiteral("\\Main Form");
const QString kPlacementValue = QStringLiteral("Placement");

} // namespace

void TfrmMain::showEvent(QShowEvent *Event)
{
    // The stored placement is applied once per window; shown again later, the window stays where
    // the user has moved it.
    if (!FPlacementRestored) {
        FPlacementRestored = true;
        foundation::TRegistryAPI reg(foundation::PortableMode);
        // The key is opened without creating it, so a first start reads nothing. The geometry is
        // binary and is kept as Base64 text to fit a string value.
        if (reg.OpenKey(kPlacementKey, false) && reg.ValueExists(kPlacementValue))
            restoreGeometry(QByteArray::fromBase64(reg.ReadString(kPlacementValue).toLatin1()));
    }
    QDialog::showEvent(Event);
    // The manager works on both sides; the dialogs start with the remote
    // side alone and the local one a click away.
    if (!Event->spontaneous()) {
        // Reached when the program shows the window, not when the user restores it from the
        // taskbar, which must leave the chosen sides as they are.
        const bool manage = FOperation == fdoManage || FOperation == fdoManageProject;
        ShowLocalFiles(manage, manage);
    }
    if (!FProjectStarted) {
        // Set before applyProjectStart, so BrowseLocal already records the folder chosen there
        // with the project.
        FProjectStarted = true;
        applyProjectStart();
        // Once laid out, the remote Name column takes the room the others
        // leave, within sensible bounds.
        QTimer::singleShot(0, this, [this] { FitRemoteNameColumn(); });
    }
}

// Gives the Name column what the other visible columns leave. At a scale of 1, a view 800 wide
// with 400 taken leaves 380 after the margin, which is cut to the limit of 340; it does not go
// below 170.
void TfrmMain::FitRemoteNameColumn()
{
    QTreeWidget *list = Remote->RemoteFileList;
    int others = 0;
    for (int i = 1; i < list->columnCount(); ++i)
        if (!list->isColumnHidden(i))
            others += list->columnWidth(i);
    const int fit = list->viewport()->width() - shell::ScaleForDPI(20) - others;
    list->setColumnWidth(0, qBound(shell::ScaleForDPI(170), fit, shell::ScaleForDPI(2 * 170)));
}

// Opens the project's folder on the local side. Without a readable project, or when its root
// folder is gone, the folder already shown stays.
void TfrmMain::applyProjectStart()
{
    TProjectFolder project;
    if (!ReadProject(CurrentProjectName(), project) || !QFileInfo(project.RootFolder).isDir())
        return;
    // The assets folder only while it lies in the project.
    const QString root = QDir::cleanPath(project.RootFolder);
    const QString assets = QDir::cleanPath(project.AssetsBrowseDir);
    // The "/" after the root keeps "/site2" from counting as part of "/site". Case is ignored, and
    // the folder must still exist; otherwise the root is used.
    const bool below = !project.AssetsBrowseDir.isEmpty() &&
                       (assets.compare(root, Qt::CaseInsensitive) == 0 ||
                        assets.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive)) &&
                       QFileInfo(assets).isDir();
    BrowseLocal(below ? assets : root);
    // The plain manager leaves connecting to the user.
    if (FOperation == fdoManageProject && !project.FtpFolder.isEmpty())
        Remote->ConnectProjectFtp();
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    // The window manager's close (title bar, Alt+F4) always closes; what
    // runs is stopped on the way (reject, from QDialog's close).
    FClosing = true;
    // The width is saved from the details view alone; in the list view it is computed from the
    // window and is no choice of the user's.
    if (!LocalList->isHeaderHidden())
        foundation::Options.General.ftpMainLocalFirstColWidth = LocalList->header()->sectionSize(0);
    QDialog::closeEvent(Event);
}

void TfrmMain::hideEvent(QHideEvent *Event)
{
    // Closed, accepted or cancelled: the next window opens where this one was.
    if (!Event->spontaneous() && FPlacementRestored) {
        // Being minimized is a spontaneous event and does not get here. The key is created if it
        // is missing.
        foundation::TRegistryAPI reg(foundation::PortableMode);
        if (reg.OpenKey(kPlacementKey, true))
            reg.WriteString(kPlacementValue, QString::fromLatin1(saveGeometry().toBase64()));
    }
    QDialog::hideEvent(Event);
}

void TfrmMain::remoteConnected()
{
    setWindowTitle(kCaption + QStringLiteral(" - ") + Remote->MyFtp->Connection().Server);
    // The site list the keys were in has gone. In a dialog they go on in
    // the name field, where a typed name or path is meant to go; left in
    // the folder tree, every letter would pick a folder and move there. The
    // field is greyed until the first listing is in.
    FNameFocusWhenReady = FOperation != fdoManage && FOperation != fdoManageProject;
    // A connection that belongs to no stored site starts with an empty bookmark list.
    const int site = FindFtpSite(Remote->FConName);
    RemoteBookmarks =
        site >= 0 ? SplitBookmarks(FtpSettings.FtpSites[site].RemoteBookmarks) : QStringList();
}

// Locks the commands while the worker runs; remoteReady opens them again.
void TfrmMain::remoteBusy()
{
    // This is the middle step of a synchronized move. BrowseLocal raises the first flag, Busy
    // shows that the command has begun and raises the second, and the next Ready clears both.
    if (WaitingForFolderChange)
        FSynchroChangeStarted = true;
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    FRemoteBookmarks->menuAction()->setEnabled(false);
    btnOK->setEnabled(false);
    edFileName->setEnabled(false);
    enableTransferCommands(false);
    RemotePathBar->hide();
    Remote->StatusLabel->setText(QStringLiteral("Busy..."));
    // A busy indicator until a transfer reports its bytes.
    Remote->ProgressBar->setRange(0, 0);
}

void TfrmMain::remoteError(const QString &)
{
    // A transfer that failed leaves the dialog open for another try.
    if (FWaiting) {
        FWaiting = false;
        Remote->FWaiting = false;
    }
    updateOk();
}

// Brings the window up to date after a command has ended: buttons, focus, path bar, history and
// bookmarks. It runs after every command, not just after a change of folder.
void TfrmMain::remoteReady()
{
    // A Ready still queued from the command before does not end the wait.
    if (FSynchroChangeStarted) {
        WaitingForFolderChange = false;
        FSynchroChangeStarted = false;
    }
    TFtpThread *ftp = Remote->MyFtp;
    updateOk();
    if (!ftp->Connected())
        return;
    // updateOk above may just have enabled the field; a disabled widget cannot take the focus, so
    // the wish is kept for a later Ready.
    if (FNameFocusWhenReady && edFileName->isEnabled()) {
        FNameFocusWhenReady = false;
        QWidget *focus = QApplication::focusWidget();
        // The focus is taken from the tree, from the site lists or from nowhere. A user who has
        // meanwhile gone to another control stays there.
        if (!focus || focus == Remote->RemoteFolderTree || focus == Remote->lvConnections ||
            focus == Remote->lvFilteredConnections)
            edFileName->setFocus(Qt::OtherFocusReason);
    }
    const QString server = ftp->Connection().Server;
    // Folders of one server mean nothing on another, so the history starts over. Connecting to the
    // same server again keeps it.
    if (server != RemoteHistoryServer) {
        RemoteHistory.Clear();
        RemoteHistoryServer = server;
    }
    updateRemotePathBar();
    // Commands that leave the folder unchanged add nothing, as Push skips the folder it stands on.
    // After Back or Forward the index is already right.
    if (!FHistoryMove)
        RemoteHistory.Push(ftp->CurrentDirectory());
    FHistoryMove = false;
    FBack->setEnabled(RemoteHistory.CanBack());
    FForward->setEnabled(RemoteHistory.CanForward());
    FRemoteBookmarks->menuAction()->setEnabled(!Remote->FConName.isEmpty());
    // The button has an enabled state apart from its menu's action, so it is looked up by the menu
    // it carries and switched as well.
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->menu() == FRemoteBookmarks)
            b->setEnabled(!Remote->FConName.isEmpty());
}

// Path bar, bookmarks, Back and Forward meet here and leave the move to the page.
void TfrmMain::ChangeRemoteFolder(const QString &Folder)
{
    Remote->ChangeInto(Folder);
}

void TfrmMain::RemoteBack()
{
    const QString folder = RemoteHistory.Back();
    if (folder.isEmpty())
        return;
    // The move ends later, when the worker is ready; the flag has to last until remoteReady reads
    // and clears it.
    FHistoryMove = true;
    ChangeRemoteFolder(folder);
}

void TfrmMain::RemoteForward()
{
    const QString folder = RemoteHistory.Forward();
    if (folder.isEmpty())
        return;
    FHistoryMove = true;
    ChangeRemoteFolder(folder);
}

// Unlike the remote side, this move is finished when BrowseLocal returns. It clears the flag on
// success; if the folder is gone it returns early, and the flag must be cleared here, or the next
// ordinary move would be missing from the history.
void TfrmMain::LocalBack()
{
    const QString folder = LocalHistory.Back();
    if (folder.isEmpty())
        return;
    FLocalHistoryMove = true;
    if (!BrowseLocal(folder))
        FLocalHistoryMove = false;
}

void TfrmMain::LocalForward()
{
    const QString folder = LocalHistory.Forward();
    if (folder.isEmpty())
        return;
    FLocalHistoryMove = true;
    if (!BrowseLocal(folder))
        FLocalHistoryMove = false;
}

void TfrmMain::updateLocalHistoryActions()
{
    FLocalBack->setEnabled(LocalHistory.CanBack());
    FLocalForward->setEnabled(LocalHistory.CanForward());
}

// The tick of the command is the state itself; no separate field has to be kept in step.
void TfrmMain::SetSynchronizedBrowsing(bool On)
{
    CmdSynchronizedBrowsing->setChecked(On);
}

bool TfrmMain::SynchronizedBrowsing() const
{
    return CmdSynchronizedBrowsing->isChecked();
}

// Opens the same connection and folder that another worker has. It does nothing if the other is
// missing or offline, or if this window is already connected.
void TfrmMain::ConnectLikeOther(const QString &ConName, TFtpThread *Other)
{
    if (!Other || !Other->Connected() || Remote->MyFtp->Connected())
        return;
    // The site name must be in place before connecting, since remoteConnected uses it to find the
    // bookmarks. Server, start folder and proxy are likewise set before Connect.
    Remote->FConName = ConName;
    Remote->MyFtp->SetConnection(Other->Connection());
    Remote->MyFtp->SetInitialDirectory(Other->CurrentDirectory());
    ApplyFtpProxySettings(Remote->MyFtp);
    Remote->MyFtp->Connect();
}

// --- bookmarks ------------------------------------------------------------------

void TfrmMain::storeLocalBookmarks()
{
    // The counterpart of SplitBookmarks.
    FtpSettings.LocalBookmarks = LocalBookmarks.join(QLatin1Char('|'));
}

void TfrmMain::storeRemoteBookmarks()
{
    // The site is looked up by name at each save, as its position in the list may have changed. If
    // it is not found, the bookmarks last as long as the connection's list.
    const int site = FindFtpSite(Remote->FConName);
    if (site >= 0)
        FtpSettings.FtpSites[site].RemoteBookmarks = RemoteBookmarks.join(QLatin1Char('|'));
}

void TfrmMain::AddLocalBookmark()
{
    if (!QFileInfo(LocalFolder()).isDir())
        return;
    AddBookmark(LocalBookmarks, LocalFolder());
    storeLocalBookmarks();
}

void TfrmMain::AddRemoteBookmark()
{
    // A remote bookmark belongs to a named site; without a name there would be nowhere to keep it.
    if (!Remote->MyFtp->Connected() || Remote->FConName.isEmpty())
        return;
    AddBookmark(RemoteBookmarks, Remote->MyFtp->CurrentDirectory());
    storeRemoteBookmarks();
}

// Works on a copy without blank entries and replaces the list with whatever the editor leaves in
// it. Storing the result is up to the caller.
bool TfrmMain::editBookmarks(QStringList &List)
{
    QStringList items;
    for (const QString &b : std::as_const(List))
        if (!b.isEmpty())
            items << b;
    if (bookmarkEditor()) {
        bookmarkEditor()(this, items);
    } else {
        TfrmBookmarks form(this);
        // Filled from the work list before it is shown; after exec() the same list holds the
        // edited folders.
        form.WorkItems = items;
        form.Fill();
        form.exec();
        items = form.WorkItems;
    }
    List = items;
    return true;
}

void TfrmMain::EditLocalBookmarks()
{
    editBookmarks(LocalBookmarks);
    storeLocalBookmarks();
}

void TfrmMain::EditRemoteBookmarks()
{
    editBookmarks(RemoteBookmarks);
    storeRemoteBookmarks();
}

// Builds the menu anew for one side: the add and edit commands first, then a line and the
// bookmarks, if there are some.
void TfrmMain::fillBookmarkMenu(QMenu *Menu, bool Local)
{
    Menu->clear();
    Menu->addAction(QStringLiteral("Add Path to Bookmarks"), this,
                    Local ? &TfrmMain::AddLocalBookmark : &TfrmMain::AddRemoteBookmark);
    Menu->addAction(QStringLiteral("Edit Bookmarks"), this,
                    Local ? &TfrmMain::EditLocalBookmarks : &TfrmMain::EditRemoteBookmarks);
    // A reference is enough here, since each entry's handler keeps its own copy of the folder. A
    // local bookmark whose folder is gone does nothing when chosen.
    const QStringList &list = Local ? LocalBookmarks : RemoteBookmarks;
    if (!list.isEmpty())
        Menu->addSeparator();
    for (const QString &folder : list)
        Menu->addAction(folder, this, [this, folder, Local] {
            if (!Local)
                ChangeRemoteFolder(folder);
            else if (QFileInfo(folder).isDir())
                BrowseLocal(folder);
        });
}

} // namespace publishing
