/*
 * Runs the FTP page: a site list that gives way to a remote folder tree and file list once
 * connected, with their menus, drags and drops. User actions post commands to MyFtp, whose
 * callbacks then bring the page up to date. MyListHelper links the trees to the commands:
 * RefreshSelectedLists reads the selection into it before a command uses it. Opening a file
 * downloads a temporary copy, with FWaiting set meanwhile, and loads it into a document named
 * after site, folder and file. An owner can replace steps through optional callbacks such as
 * OnActivateFiles and OnDownloaded.
 */
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"

#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/projects.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "publishing/browser/fmmain.h"
#include "publishing/dialogs/fmconnect.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace publishing {

namespace {

// How long a normal disconnect may take before the page aborts the connection's work.
constexpr int kDisconnectMs = 3000;

// Remote names inserted into a document are taken as they are in the folder
// shown; only those that hold markup characters are refused.
QString remoteDocumentPath(const QString &ConName, const QString &Folder, const QString &Name)
{
    // Site "shop", folder "/www" and file "a.html" give "FTP::shop\/www|a.html". With an empty
    // Name the result ends in the bar and stands for the folder itself, as publishItems uses it.
    return QStringLiteral("FTP::") + ConName + QLatin1Char('\\') + Folder + QLatin1Char('|') + Name;
}

// Returns the folder as a value so that RefreshFtpSiteList can hand this function to the site
// tree; the result is empty when the project names none.
QString currentProjectFtpFolder()
{
    QString folder;
    GetCurrentProjectFtpFolder(folder);
    return folder;
}

// How long a drop waits for the dragged items to arrive before it gives up.
constexpr int kDragDownloadMs = 10 * 60 * 1000;

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

// The remote items of one drag. The desktop learns that files come, and
// they are fetched into a fresh private folder only when a drop asks for
// them: a drag that ends elsewhere downloads nothing.
class TRemoteDragData : public QMimeData {
public:
    // The marker lets dragEnterEvent recognise the page's own items and refuse them.
    explicit TRemoteDragData(TFilexFtpPage *Page) : FPage(Page) { setProperty(kMarker, true); }
    static constexpr char kMarker[] = "corvaneRemoteDrag";

    // Announces a file list without having one yet, so that file managers accept the drag. Asking
    // for the formats must not start a download, so fetch is left to retrieveData.
    QStringList formats() const override
    {
        QStringList f = QMimeData::formats();
        if (!f.contains(kUriList))
            f << kUriList;
        return f;
    }
    bool hasFormat(const QString &Mime) const override
    {
        return Mime == kUriList || QMimeData::hasFormat(Mime);
    }

protected:
    // This is the step that starts the download: the file list is fetched when its data is asked
    // for, while other formats come from what MakeDragData stored. Bytes or text are given as one
    // encoded address per line, ended by CR LF as the uri-list format wants; for another type a
    // list of QUrl values is returned.
    QVariant retrieveData(const QString &Mime, QMetaType Type) const override
    {
        if (Mime != kUriList)
            return QMimeData::retrieveData(Mime, Type);
        const QList<QUrl> urls = fetch();
        if (Type.id() == QMetaType::QByteArray || Type.id() == QMetaType::QString) {
            QByteArray bytes;
            for (const QUrl &u : urls)
                bytes += u.toEncoded() + "\r\n";
            return Type.id() == QMetaType::QString ? QVariant(QString::fromUtf8(bytes))
                                                   : QVariant(bytes);
        }
        QVariantList list;
        for (const QUrl &u : urls)
            list << u;
        return list;
    }

private:
    QList<QUrl> fetch() const
    {
        if (FFetched)
            return FUrls;
        // Set before the work and not after it: the event loop below can bring in another request
        // for the data, which must not start a second download. The first outcome is kept for the
        // life of the drag, an empty one included.
        FFetched = true;
        TFilexFtpPage *page = FPage;
        if (!page || !page->MyFtp->Connected())
            return FUrls;
        TFileListViewHelper *h = page->MyListHelper.get();
        // The names are those selected when the drop asks, since the selection is read here and
        // not when the drag began.
        h->RefreshSelectedLists();
        const QStringList names = h->SelectedFiles + h->SelectedDirs;
        if (names.isEmpty())
            return FUrls;
        QTemporaryDir dir(foundation::GetTempDir() + QStringLiteral("mzdragXXXXXX"));
        if (!dir.isValid())
            return FUrls;
        // The folder has to outlive this method, because the receiver copies from it after the
        // addresses are returned. The page keeps its path in LastDragFolder.
        dir.setAutoRemove(false);
        page->LastDragFolder = dir.path();
        TFtpThread *ftp = page->MyFtp;
        // The number of the last posted command shows whether the download was taken on: if it is
        // the same after the call, nothing was posted and there is nothing to wait for.
        const quint64 before = ftp->LastPosted();
        const QString error = page->LastError;
        FtpDownloadSelected(ftp, h, dir.path(), true);
        const quint64 mine = ftp->LastPosted();
        if (mine == before)
            return FUrls; // refused: another batch runs
        // The drop waits here for this download (not for whatever the
        // worker was finishing when it was asked): the desktop copies the
        // files as soon as it has their names.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(20);
        // The page can be closed or the connection lost while the loop runs, so both are tested
        // before asking whether the command numbered mine has finished. The raw pointers taken
        // above are not used again after the loop; FPage turns null when the page is gone.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!FPage || !FPage->MyFtp->Connected() || FPage->MyFtp->Finished(mine))
                loop.quit();
        });
        QTimer::singleShot(kDragDownloadMs, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        // A changed LastError means something failed during the wait, and then no files are handed
        // over.
        if (!FPage || FPage->LastError != error)
            return FUrls;
        for (const QString &n : names) {
            const QString local = QDir(dir.path()).filePath(LocalNameToRemote(n));
            // An item that has no local copy is left out of the list. A folder is passed as one
            // address for the whole folder.
            if (QFileInfo::exists(local))
                FUrls << QUrl::fromLocalFile(local);
        }
        return FUrls;
    }

    QPointer<TFilexFtpPage> FPage;
    mutable bool FFetched = false;
    mutable QList<QUrl> FUrls;
};

// Only the two report views show the header and the columns after the first; the others are left
// with names and icons. The chosen view is stored as a property on the list, where RemoteListView
// finds it.
void ApplyRemoteListView(TFileListViewHelper *Helper, int View)
{
    QTreeWidget *list = Helper->ListView();
    const bool report = View == rlvDetails || View == rlvMoreDetails;
    list->setHeaderHidden(!report);
    for (int c = 1; c < list->columnCount(); ++c)
        list->setColumnHidden(c, !report);
    list->setIconSize(View == rlvLargeIcons ? QSize(32, 32) : QSize(16, 16));
    if (report)
        Helper->SetCompactDetails(View == rlvDetails);
    list->setProperty("remoteView", View);
}

// The stored property cannot tell the two report views apart for good, because the columns can
// change after it was set. So the width of column 2 decides between them: zero means rlvDetails. A
// list that was never given a view counts as rlvDetails.
int RemoteListView(const TFileListViewHelper *Helper)
{
    const QTreeWidget *list = Helper->ListView();
    const QVariant v = list->property("remoteView");
    if (!v.isValid())
        return rlvDetails;
    if (v.toInt() == rlvDetails || v.toInt() == rlvMoreDetails)
        return list->columnWidth(2) == 0 ? rlvDetails : rlvMoreDetails;
    return v.toInt();
}

// Maps a remote folder to its local twin. With the root "/home/site" and the project folder
// "/www", the remote "/www/css" leaves "/css", then "css", and gives "/home/site/css/". A remote
// folder outside the project's gives the root itself, and no project or no root gives an empty
// string. Otherwise the result ends in a slash.
QString ProjectLocalFolder(const QString &RemoteDir)
{
    TProjectFolder p;
    if (!ReadProject(CurrentProjectName(), p) || p.RootFolder.isEmpty())
        return QString();
    QString local = p.RootFolder + QLatin1Char('/');
    QString base = FtpIdRemoteDir(p.FtpFolder);
    // A project folder of "/" becomes empty here, so that the test below compares with "/" and
    // takes in the whole server.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Below the project's folder only: "/www/cssx" is not in "/www/css".
    if (!p.FtpFolder.isEmpty() &&
        (RemoteDir == base || RemoteDir.startsWith(base + QLatin1Char('/')))) {
        QString rest = RemoteDir.mid(base.size());
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        if (!rest.isEmpty()) {
            local += rest;
            if (!local.endsWith(QLatin1Char('/')))
                local += QLatin1Char('/');
        }
    }
    return local;
}

TFilexFtpPage::TFilexFtpPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("FtpPage"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FBar = new QToolBar(this);
    FBar->setIconSize(QSize(16, 16));
    // Tagged actions go into FTagged and are shown only while connected; the others have their
    // state set one by one. The object name is how code elsewhere can find an action, and adding
    // the action to the page itself makes it available beyond the toolbar.
    auto add = [this](const char *Icon, const QString &Caption, const QString &Name,
                      std::function<void()> Run, bool Tagged) {
        QAction *a = new QAction(QIcon::fromTheme(QString::fromLatin1(Icon)), Caption, this);
        a->setObjectName(Name);
        a->setToolTip(QString(Caption).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        connect(a, &QAction::triggered, this, std::move(Run));
        if (Tagged)
            FTagged << a;
        addAction(a);
        return a;
    };
    FConnect = add(
        "network-connect", QStringLiteral("&Connect"), QStringLiteral("CmdConnect"),
        [this] { Connect(); }, false);
    FDisconnect = add(
        "network-disconnect", QStringLiteral("&Disconnect"), QStringLiteral("CmdDisconnect"),
        [this] { Disconnect(); }, false);
    FSiteAdd = add(
        "list-add", QStringLiteral("&Add FTP Site..."), QStringLiteral("CmdSiteAdd"),
        [this] {
            // The settings are saved only when the site list was really changed, not after a
            // cancelled form.
            if (AddFtpSite(lvConnections, FtpSettings))
                SaveFtpSettings(FtpSettings, foundation::PortableMode);
        },
        false);
    FSiteRemove = add(
        "list-remove", QStringLiteral("&Remove FTP Site"), QStringLiteral("CmdSiteDelete"),
        [this] {
            if (DeleteSelectedFtpSite(lvConnections, FtpSettings))
                SaveFtpSettings(FtpSettings, foundation::PortableMode);
        },
        false);
    QAction *up = add(
        "go-up", QStringLiteral("&Level Up"), QStringLiteral("CmdFtpUp"), [this] { LevelUp(); },
        true);
    QAction *mkdir = add(
        "folder-new", QStringLiteral("&Create Directory"), QStringLiteral("CmdFtpDirectory"),
        [this] { FtpMakeDirPrompt(MyFtp); }, true);
    QAction *refresh = add(
        "view-refresh", QStringLiteral("R&efresh"), QStringLiteral("CmdFtpRefresh"),
        [this] { Refresh(); }, true);
    FStop = add(
        "process-stop", QStringLiteral("&Stop"), QStringLiteral("CmdFtpStop"), [this] { Stop(); },
        false);
    QAction *options = add(
        "configure", QStringLiteral("FTP &Options..."), QStringLiteral("CmdFtpSettings"),
        [this] {
            if (ShowFtpOptions(nullptr))
                SaveFtpSettings(FtpSettings, foundation::PortableMode);
        },
        false);
    QAction *explorer = add(
        "folder-remote", QStringLiteral("FTP Explorer"), QStringLiteral("CmdFtpExplorer"),
        [this] {
            // The window opens where this page is.
            if (TfrmMain *w = TfrmMain::ShowFtpManager())
                w->ConnectLikeOther(FConName, MyFtp);
        },
        false);
    // The toolbar has its own order, which differs from the order in which the actions were made.
    for (QAction *a : {FConnect, FDisconnect, FSiteAdd, FSiteRemove, up, mkdir, explorer, refresh,
                       FStop, options})
        FBar->addAction(a);
    layout->addWidget(FBar);

    FStack = new QStackedWidget(this);
    auto *sites = new QWidget(FStack);
    auto *sitesLayout = new QVBoxLayout(sites);
    sitesLayout->setContentsMargins(0, 0, 0, 0);
    edFilter = new QLineEdit(sites);
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    edFilter->hide();
    connect(edFilter, &QLineEdit::textChanged, this, &TFilexFtpPage::ApplyFilter);
    sitesLayout->addWidget(edFilter);
    lvConnections = new QTreeWidget(sites);
    lvConnections->setObjectName(QStringLiteral("lvConnections"));
    lvConnections->setHeaderHidden(true);
    lvFilteredConnections = new QTreeWidget(sites);
    lvFilteredConnections->setHeaderHidden(true);
    lvFilteredConnections->setRootIsDecorated(false);
    lvFilteredConnections->hide();
    for (QTreeWidget *t : {lvConnections, lvFilteredConnections}) {
        sitesLayout->addWidget(t, 1);
        connect(t, &QTreeWidget::itemActivated, this, [this] { Connect(); });
    }
    connect(lvFilteredConnections, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Item) {
                // The filtered node stands for the site of the same index.
                QTreeWidgetItem *parent =
                    lvConnections->topLevelItem(lvConnections->topLevelItemCount() - 1);
                const int index = Item ? Item->data(0, Qt::UserRole).toInt() : -1;
                lvConnections->setCurrentItem(parent && index >= 0 ? parent->child(index)
                                                                   : nullptr);
            });
    FStack->addWidget(sites);

    auto *split = new QSplitter(Qt::Vertical, FStack);
    RemoteFolderTree = new QTreeWidget(split);
    RemoteFolderTree->setObjectName(QStringLiteral("RemoteFolderTree"));
    RemoteFolderTree->setHeaderHidden(true);
    RemoteFileList = new QTreeWidget(split);
    RemoteFileList->setObjectName(QStringLiteral("RemoteFileList"));
    RemoteFileList->setRootIsDecorated(false);
    RemoteFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RemoteFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events reach a tree's viewport and not the tree, so the filter that detects drags is
    // installed there.
    RemoteFileList->viewport()->installEventFilter(this);
    RemoteFolderTree->viewport()->installEventFilter(this);
    connect(RemoteFileList, &QTreeWidget::customContextMenuRequested, this,
            &TFilexFtpPage::listMenu);
    RemoteFolderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RemoteFolderTree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) {
                QMenu menu(this);
                FillTreeMenu(menu);
                menu.exec(RemoteFolderTree->viewport()->mapToGlobal(Pos));
            });
    connect(RemoteFileList, &QTreeWidget::itemActivated, this, [this] { listActivated(); });
    connect(RemoteFolderTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Item) {
                // The current item also changes when the tree is refilled after a listing.
                // Comparing it with the folder already shown keeps such a change from sending a
                // needless command. Trailing slashes are dropped first so that "/www/" equals
                // "/www", while "/" keeps its only character.
                if (!Item || !MyFtp->Connected())
                    return;
                QString folder = Item->data(0, TFileListViewHelper::kPathRole).toString();
                QString current = MyFtp->CurrentDirectory();
                while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                    folder.chop(1);
                while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
                    current.chop(1);
                if (!folder.isEmpty() && folder != current)
                    ChangeInto(folder);
            });
    split->setSizes({100, 300});
    FStack->addWidget(split);
    layout->addWidget(FStack, 1);

    auto *status = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    StatusLabel = new QLabel(status);
    ProgressBar = new QProgressBar(status);
    // An equal minimum and maximum make the bar show activity without a percentage.
    ProgressBar->setRange(0, 0);
    ProgressBar->setMaximumWidth(80);
    ProgressBar->hide();
    statusLayout->addWidget(StatusLabel, 1);
    statusLayout->addWidget(ProgressBar);
    layout->addWidget(status);

    FDisconnectTimer = new QTimer(this);
    FDisconnectTimer->setSingleShot(true);
    FDisconnectTimer->setInterval(kDisconnectMs);
    connect(FDisconnectTimer, &QTimer::timeout, this, [this] {
        // Runs when Disconnect was asked for and the connection is still there after the delay;
        // onDisconnected stops the timer when all went well.
        if (MyFtp->Connected())
            Stop();
    });

    MyFtp = new TFtpThread;
    MyFtp->FOnConnected = [this](TFtpThread *) { onConnected(); };
    MyFtp->FOnDisconnected = [this](TFtpThread *) { onDisconnected(); };
    MyFtp->FOnBusy = [this](TFtpThread *) { onBusy(); };
    MyFtp->FOnReady = [this](TFtpThread *) { onReady(); };
    MyFtp->FOnList = [this](TFtpThread *) { onList(); };
    MyFtp->FOnError = [this](TFtpError, const QString &M) { onError(M); };
    MyFtp->FOnNeedRefresh = [this](TFtpThread *) { Refresh(); };
    MyFtp->FOnFileReceived = [this](TFtpThread *) { onFileReceived(); };
    MyFtp->FOnFileSent = [this](TFtpThread *) {
        Refresh();
        // A Duplicate started from the list menu goes through a local temporary file, whose name
        // waits here until the file has been sent.
        if (!TempFtpFileNameForCopy.isEmpty()) {
            QFile::remove(TempFtpFileNameForCopy);
            TempFtpFileNameForCopy.clear();
        }
    };
    MyFtp->FOnOverwrite = [this](const QString &F, TFtpOverwriteAction &A, bool &All,
                                 const QString &L, const QString &R) {
        // Our own temporary copies are made empty beforehand: nothing to ask.
        if (FWaiting) {
            A = foaOverwrite;
            All = true;
            return;
        }
        AskFtpOverwrite(this, F, A, All, L, R);
    };
    MyFtp->FOnFileAltered = [this](const QString &Name) {
        const QList<QTreeWidgetItem *> found = RemoteFileList->findItems(Name, Qt::MatchExactly);
        if (found.isEmpty())
            return;
        RemoteFileList->setCurrentItem(found.first());
        // Renamed or made by the user here: the keys go to it (a listing the
        // program starts never takes them).
        RemoteFileList->setFocus(Qt::OtherFocusReason);
    };
    MyFtp->FOnNotice = [this](const QString &Text) {
        FStickyStatus = Text;
        FNoticeFresh = true;
        StatusLabel->setText(Text);
    };
    MyFtp->SetAutoList(true);
    // The helper needs both trees, and SetListView and onDisconnected below need the helper, so it
    // is made between them.
    MyListHelper = std::make_unique<TFileListViewHelper>(RemoteFileList, RemoteFolderTree);
    SetListView(foundation::Options.General.FTPViewDetails ? rlvDetails : rlvList);
    // The site menu, the site's Edit command and the list's keys, wherever
    // the page shows (the explorer, the FTP window).
    InstallFtpPageExtras(this);
    // Nothing has been connected yet; the call puts the actions, the status and the stack into
    // their starting state.
    onDisconnected();
    // A site added, edited or removed in another window shows here too.
    FSitesListener = AddFtpSitesListener([this](QTreeWidget *Changed) {
        // The tree that made the change is left alone, so the page does not rebuild its own list
        // in answer to its own edit.
        if (Changed != lvConnections)
            RefreshFtpSiteList();
    });
    // A transfer window saved, published or deleted in the folder shown (or,
    // for a publish, below it): the list shows what is there now.
    FFolderListener = TfrmTransfer::AddFolderListener(
        [this](const TFtpConnectionData &Server, const QString &Folder, bool Below) {
            // A listing is not pushed in while a command or an open is under way.
            if (!MyFtp->Connected() || MyFtp->VeryBusy() || FWaiting)
                return;
            const TFtpConnectionData mine = MyFtp->Connection();
            // The same account means the same server, port and user name. Server names are
            // compared without regard to letter case, user names with it.
            if (mine.Server.compare(Server.Server, Qt::CaseInsensitive) != 0 ||
                mine.Port != Server.Port || mine.Username != Server.Username)
                return;
            const auto trimmed = [](QString D) {
                while (D.size() > 1 && D.endsWith(QLatin1Char('/')))
                    D.chop(1);
                return D;
            };
            const QString shown = trimmed(MyFtp->CurrentDirectory());
            const QString changed = trimmed(Folder);
            // With Below set, a change in "/www" refreshes a page that shows "/www/css" but not
            // one that shows "/wwwold", thanks to the added slash. The root already ends in one,
            // and a second would match nothing.
            if (shown == changed ||
                (Below && shown.startsWith(changed == QLatin1String("/")
                                               ? changed
                                               : changed + QLatin1Char('/'))))
                Refresh();
        });
}

TFilexFtpPage::~TFilexFtpPage()
{
    // The listeners and the connection's callbacks all hold this page, so they are let go before
    // it is destroyed.
    RemoveFtpSitesListener(FSitesListener);
    TfrmTransfer::RemoveFolderListener(FFolderListener);
    if (MyFtp) {
        MyFtp->Detach();
        MyFtp->Terminate();
        MyFtp = nullptr;
    }
}

void TFilexFtpPage::RefreshFtpSiteList()
{
    // The site chosen stays chosen.
    const QTreeWidgetItem *chosen = lvConnections->currentItem();
    // Only a child node is remembered. It is kept by name, because the items are deleted when the
    // tree is filled again.
    const QString chosenSite = chosen && chosen->parent() ? chosen->text(0) : QString();
    // The project node is offered only when the project names a folder.
    FillFtpSiteTree(lvConnections, FtpSettings,
                    currentProjectFtpFolder().isEmpty()
                        ? std::function<QString()>()
                        : std::function<QString()>(currentProjectFtpFolder));
    int nodes = 0;
    // Top-level nodes are counted as well: two of them with nine sites make 11 and show the
    // filter, with eight they make 10 and it stays hidden.
    for (QTreeWidgetItemIterator it(lvConnections); *it; ++it)
        ++nodes;
    edFilter->setVisible(nodes > 10);
    if (!chosenSite.isEmpty()) {
        QTreeWidgetItem *sites = lvConnections->topLevelItem(lvConnections->topLevelItemCount() - 1);
        for (int i = 0; sites && i < sites->childCount(); ++i)
            if (sites->child(i)->text(0) == chosenSite) {
                lvConnections->setCurrentItem(sites->child(i));
                break;
            }
    }
    // The filtered copies hold positions in the old tree and must be made again.
    if (!edFilter->text().isEmpty())
        ApplyFilter(edFilter->text());
}

// Replaces the tree by a flat list of the nodes whose name contains Text, letter case aside; empty
// text brings the tree back. Top-level nodes are skipped because they are headings and not sites.
void TFilexFtpPage::ApplyFilter(const QString &Text)
{
    lvFilteredConnections->clear();
    if (Text.isEmpty()) {
        lvFilteredConnections->hide();
        lvConnections->show();
        return;
    }
    const QString needle = Text.toLower();
    for (QTreeWidgetItemIterator it(lvConnections); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (!node->parent() || !node->text(0).toLower().contains(needle))
            continue;
        auto *copy = new QTreeWidgetItem(QStringList{node->text(0)});
        copy->setIcon(0, node->icon(0));
        // The position within the parent is stored, not the row in the filtered list; the
        // selection handler uses it to find the real site.
        copy->setData(0, Qt::UserRole, node->parent()->indexOfChild(node));
        lvFilteredConnections->addTopLevelItem(copy);
    }
    lvConnections->hide();
    lvFilteredConnections->show();
}

// Puts the existing properties action on the bar just after Remove, or at the end when nothing
// follows it. It works once: FSiteProps then holds the action, and a later call returns at the
// start. From then on onConnected and onDisconnected show and hide it with the other site actions.
void TFilexFtpPage::ShowSitePropertiesOnBar(const QString &Caption, const QString &Short)
{
    QAction *props = findChild<QAction *>(QStringLiteral("CmdSiteProperties"));
    if (!props || FSiteProps)
        return;
    FSiteProps = props;
    props->setText(Caption);
    props->setIconText(Short);
    props->setToolTip(Short);
    props->setStatusTip(Caption);
    props->setIcon(QIcon::fromTheme(QStringLiteral("document-properties")));
    const QList<QAction *> bar = FBar->actions();
    const qsizetype at = bar.indexOf(FSiteRemove);
    FBar->insertAction(at >= 0 && at + 1 < bar.size() ? bar[at + 1] : nullptr, props);
    props->setVisible(FSiteRemove->isVisible());
}

// Returns true when a connection attempt was started, not when it succeeded; onConnected reports
// that later. The chosen node decides the way: a site, the quick-connect form (also used when
// nothing is chosen), the project's folder or, on the sites heading, at most an offer to add a
// site.
bool TFilexFtpPage::Connect()
{
    if (MyFtp->Connected())
        return false;
    QTreeWidgetItem *node = lvConnections->currentItem();
    // Node 0 is the quick connection. The project node, when there is one, is 1 and pushes the
    // sites heading from 1 to 2.
    const int connectionsRoot = FtpTreeHasProjectNode() ? 2 : 1;
    TFtpConnectionData data;
    QString initial;
    QString name;
    if (node && !node->parent() && lvConnections->indexOfTopLevelItem(node) == connectionsRoot) {
        // An empty site list has nothing to connect to: Connect offers to add one.
        if (node->childCount() > 0 || !AddFtpSite(lvConnections, FtpSettings))
            return false;
        SaveFtpSettings(FtpSettings, foundation::PortableMode);
        lvConnections->expandAll();
        return false;
    }
    if (node && node->parent()) {
        // The node's position is used as the index into FtpSettings.FtpSites, so tree and settings
        // must keep the same order.
        const int index = node->parent()->indexOfChild(node);
        bool cancelled = false;
        GetSiteConnectionData(index, this, MyFtp, cancelled, data);
        if (cancelled)
            return false;
        const TFtpSite &site = FtpSettings.FtpSites[index];
        initial = site.InitialDir;
        name = site.Name;
    } else if (!node || lvConnections->indexOfTopLevelItem(node) == 0) {
        TFtpSiteFormValues v;
        if (!ShowQuickConnect(this, v))
            return false;
        data.Server = v.Host.trimmed();
        data.Port = v.Port;
        data.ServerType = v.ServerType;
        data.Username = v.User;
        data.Password = v.Password;
        data.Passive = v.Passive;
        data.KeyFile = v.KeyFile;
        data.KeyPassPhrase = v.KeyPassPhrase;
        // A name such as "example.org:21" marks a quick connection. When FindFtpSite does not know
        // FConName, publishItems and onList treat the page as having no stored site.
        name = data.Server + QLatin1Char(':') + QString::number(data.Port);
    } else if (FtpTreeHasProjectNode() && lvConnections->indexOfTopLevelItem(node) == 1) {
        return ConnectProjectFtp();
    } else {
        return false;
    }
    FConName = name;
    // The connection data, first folder and proxy have to be in place before Connect is called.
    MyFtp->SetConnection(data);
    MyFtp->SetInitialDirectory(initial);
    ApplyFtpProxySettings(MyFtp);
    MyFtp->Connect();
    StatusLabel->setText(QStringLiteral("Connecting to ") + data.Server);
    return true;
}

// Finds the site named in the project's folder entry and connects to it, starting in the project's
// folder instead of the site's own initial one. A project without a folder and a folder whose site
// is not in the list both give index -1 and the same message.
bool TFilexFtpPage::ConnectProjectFtp()
{
    if (MyFtp->Connected())
        return false;
    const QString folder = currentProjectFtpFolder();
    const int index = folder.isEmpty() ? -1 : FindFtpSite(FtpIdSiteName(folder));
    if (index < 0) {
        foundation::ShowMessage(FtpLibMessages().NoProjectFtp,
                                foundation::MessageKind::Information);
        return false;
    }
    TFtpConnectionData data;
    bool cancelled = false;
    GetSiteConnectionData(index, this, MyFtp, cancelled, data);
    if (cancelled)
        return false;
    // Named after the site, so documents opened here save back to it.
    FConName = FtpSettings.FtpSites[index].Name;
    MyFtp->SetConnection(data);
    MyFtp->SetInitialDirectory(FtpIdRemoteDir(folder));
    ApplyFtpProxySettings(MyFtp);
    MyFtp->Connect();
    StatusLabel->setText(QStringLiteral("Connecting to ") + data.Server);
    return true;
}

// Asks for an orderly end first; the timer aborts when the server does not let go within three
// seconds.
void TFilexFtpPage::Disconnect()
{
    MyFtp->Disconnect();
    FDisconnectTimer->start();
}

void TFilexFtpPage::LevelUp()
{
    ChangeInto(QStringLiteral(".."));
}

// Takes a name from the list, a full path from the tree or ".." from LevelUp. The selection
// belongs to the folder being left, so it is cleared, and the owner is told before the command is
// posted.
void TFilexFtpPage::ChangeInto(const QString &Folder)
{
    RemoteFileList->clearSelection();
    if (OnChangingFolder)
        OnChangingFolder(Folder);
    MyFtp->ChangeDir(Folder);
}

void TFilexFtpPage::Refresh()
{
    if (MyFtp->Connected())
        MyFtp->List();
}

void TFilexFtpPage::EnableFtpActions(bool Enable)
{
    for (QAction *a : std::as_const(FTagged))
        a->setEnabled(Enable);
}

// Stack page 1 holds the remote folders and files. The commands that edit the site list make no
// sense there and give way to the tagged ones.
void TFilexFtpPage::onConnected()
{
    ProgressBar->hide();
    StatusLabel->setText(QStringLiteral("Connected to ") + MyFtp->Connection().Server);
    FStack->setCurrentIndex(1);
    for (QAction *a : FTagged)
        a->setVisible(true);
    FSiteAdd->setVisible(false);
    FSiteRemove->setVisible(false);
    if (FSiteProps)
        FSiteProps->setVisible(false);
    EnableFtpActions(true);
    FDisconnect->setEnabled(true);
    FConnect->setEnabled(false);
}

// Called for the starting state as well as after a connection ends.
void TFilexFtpPage::onDisconnected()
{
    // A connection lost during an open must not leave this set: the next download would then
    // overwrite files without asking and be opened as documents.
    FWaiting = false;
    FStopAsked = false;
    MyListHelper->ClearItems();
    MyListHelper->ClearTree();
    ProgressBar->hide();
    StatusLabel->setText(QStringLiteral("Disconnected"));
    FStack->setCurrentIndex(0);
    for (QAction *a : FTagged)
        a->setVisible(false);
    FSiteAdd->setVisible(true);
    FSiteRemove->setVisible(true);
    if (FSiteProps)
        FSiteProps->setVisible(true);
    EnableFtpActions(false);
    FDisconnect->setEnabled(false);
    FConnect->setEnabled(true);
    FStop->setEnabled(false);
    FDisconnectTimer->stop();
}

// Drops are refused while a command runs, and Stop becomes the usable action. onReady reverses
// both.
void TFilexFtpPage::onBusy()
{
    setAcceptDrops(false);
    ProgressBar->show();
    EnableFtpActions(false);
    FStop->setEnabled(true);
}

void TFilexFtpPage::onReady()
{
    const bool stopped = std::exchange(FStopAsked, false);
    // "Stopped." and a notice of the command that ends here stay through the
    // listing it asks for afterwards: only a command posted after it (the
    // user's next step) replaces them.
    if (stopped)
        FStickyStatus = QStringLiteral("Stopped.");
    const bool fresh = stopped || std::exchange(FNoticeFresh, false);
    // If 8 was the last command posted, the text stays as long as onReady finds 8 there; once the
    // user has caused command 9, it is cleared and the server and folder are shown again.
    if (fresh)
        FStickyUntil = MyFtp->LastPosted();
    const bool keep = !FStickyStatus.isEmpty() && (fresh || MyFtp->LastPosted() == FStickyUntil);
    if (!keep)
        FStickyStatus.clear();
    setAcceptDrops(true);
    ProgressBar->hide();
    if (MyFtp->Connected()) {
        RemoteFileList->setToolTip(QStringLiteral("ftp://") + MyFtp->Connection().Server +
                                   MyFtp->CurrentDirectory());
        StatusLabel->setText(keep ? FStickyStatus
                                  : MyFtp->Connection().Server + MyFtp->CurrentDirectory());
        EnableFtpActions(true);
        FDisconnect->setEnabled(true);
    }
    FStop->setEnabled(false);
}

void TFilexFtpPage::onList()
{
    const TRemoteFileList list = MyFtp->FileList();
    MyListHelper->PopulateList(list);
    MyListHelper->PopulateTree(list, MyFtp->CurrentDirectory());
    // A site set to remember its folder takes the one just listed as its next starting point. This
    // changes the settings in memory and does not save them.
    const int index = FindFtpSite(FConName);
    if (index >= 0 && FtpSettings.FtpSites[index].RemDir)
        FtpSettings.FtpSites[index].InitialDir = MyFtp->CurrentDirectory();
}

void TFilexFtpPage::Stop()
{
    // Set before the abort, so that onError can tell the error that follows from a real failure.
    // onReady or onDisconnected clears it.
    FStopAsked = true;
    MyFtp->Abort();
}

void TFilexFtpPage::onError(const QString &Message)
{
    ProgressBar->hide();
    // Recorded even for a stop the user asked for, because the waiting drag compares it to learn
    // whether its download went through.
    LastError = Message;
    if (FStopAsked && Message.endsWith(QLatin1String("Operation aborted."))) {
        StatusLabel->setText(QStringLiteral("Stopped."));
        return;
    }
    StatusLabel->setText(QStringLiteral("FTP Error: ") + Message);
    foundation::ShowMessage(QStringLiteral("FTP Error: ") + Message,
                            foundation::MessageKind::Error);
}

// A selected folder goes before selected files, and only the first folder is entered. Files go to
// the owner's handler when there is one and are otherwise opened here.
void TFilexFtpPage::listActivated()
{
    MyListHelper->RefreshSelectedLists();
    if (!MyListHelper->SelectedDirs.isEmpty()) {
        const QString dir = MyListHelper->SelectedDirs.first();
        if (dir == QLatin1String(".."))
            LevelUp();
        else
            ChangeInto(dir);
        return;
    }
    if (MyListHelper->SelectedFiles.isEmpty())
        return;
    if (OnActivateFiles)
        OnActivateFiles();
    else
        OpenSelected();
}

void TFilexFtpPage::OpenSelected()
{
    if (!MyFtp->Connected())
        return;
    MyListHelper->RefreshSelectedLists();
    if (MyListHelper->SelectedFiles.isEmpty())
        return;
    MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
    // While this is set, the overwrite question is answered with yes and onFileReceived takes the
    // arriving files as documents to open.
    FWaiting = true;
    FGetFiles = MyListHelper->SelectedFiles;
    FTempFiles.clear();
    // One temporary name is made for each remote file; the two lists belong together by index up
    // to OpenFtpDownloadedFiles.
    MakeFtpTempFileNames(FTempFiles, FGetFiles.size());
    MyFtp->GetFiles(FTempFiles, FGetFiles);
}

// Ordinary downloads end here too, and the flag sorts them out. It is cleared first, because
// opening can put questions to the user while other events come in.
void TFilexFtpPage::onFileReceived()
{
    if (!FWaiting)
        return;
    FWaiting = false;
    openDownloaded();
}

void TFilexFtpPage::openDownloaded()
{
    const QString folder = MyFtp->CurrentDirectory();
    // The plain names are replaced in place by full document names, so an OnDownloaded handler
    // runs when the list has already been converted.
    for (QString &name : FGetFiles)
        name = remoteDocumentPath(FConName, folder, LocalNameToRemote(name));
    if (OnDownloaded) {
        OnDownloaded();
        return;
    }
    OpenFtpDownloadedFiles(FGetFiles, FTempFiles);
}

// Loads each temporary copy, deletes it, and opens it under its remote name. The lists are paired
// by index and a longer one is cut to the shorter. A copy that is missing or cannot be read is
// skipped, and the rest go on.
void OpenFtpDownloadedFiles(const QStringList &RemoteIds, const QStringList &TempFiles)
{
    for (int i = 0; i < RemoteIds.size() && i < TempFiles.size(); ++i) {
        const QString &temp = TempFiles[i];
        if (!QFileInfo::exists(temp))
            continue;
        const QString &path = RemoteIds[i];
        // Read as a local open reads a file: a final line break stays the end
        // of an empty last line, which a save writes back.
        const foundation::TEncoding *enc = nullptr;
        QString text;
        const bool read = foundation::LoadDocumentText(temp, text, enc);
        // Deleted before the result is looked at, so a copy that could not be read does not stay
        // behind either.
        QFile::remove(temp);
        if (!read)
            continue;
        // Every window of that name (letter case aside) is asked about.
        bool matched = false;
        for (const QString &name : documents::GetOpenFileNames()) {
            if (name.compare(path, Qt::CaseInsensitive) != 0)
                continue;
            documents::TChildForm *open = documents::FindDocumentByFileName(name);
            if (!open)
                continue;
            matched = true;
            const auto answer = foundation::AskQuestion(
                foundation::FormatText(foundation::strWantRevFtp,
                                       {foundation::GetDisplayFileName(name)}),
                foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                foundation::PromptAnswer::No);
            // Yes replaces the text in the open window. No keeps the user's text and just brings
            // that window forward; in neither case is a second window opened for the file.
            if (answer == foundation::PromptAnswer::Yes)
                documents::ReloadDocumentText(open, text, false, false, true);
            else
                documents::FormManager().SetActiveChild(open);
        }
        if (!matched)
            documents::OpenLoadedFile(path, text, enc, false);
    }
}

// Stop is enabled from onBusy to onReady, so its state serves as the page's own busy mark beside
// the connection's.
bool TFilexFtpPage::Busy() const
{
    return FStop->isEnabled() || MyFtp->VeryBusy();
}

void TFilexFtpPage::UploadDropped(const QStringList &Items)
{
    if (!MyFtp->Connected() || Items.isEmpty())
        return;
    // One folder among the items sends all of them through the selection window, plain files
    // included; without a folder they are uploaded directly.
    for (const QString &item : Items)
        if (QFileInfo(item).isDir()) {
            publishItems(Items);
            return;
        }
    UploadFiles(Items);
}

void TFilexFtpPage::UploadFolder(const QString &StartFolder)
{
    if (!MyFtp->Connected())
        return;
    const QString folder = RemoteCommandDialogs().Folder(foundation::strSelectFolder, StartFolder);
    if (!folder.isEmpty())
        publishItems({folder});
}

// Lets the user choose what to send and then takes one of two ways: the page's own connection for
// a quick connection, or a separate transfer for a stored site. A cancelled or empty choice sends
// nothing.
void TFilexFtpPage::publishItems(const QStringList &Items)
{
    QStringList files, bases;
    if (!SelectDroppedFilesToPublish(window(), files, bases, Items, QString(), QString(), true) ||
        files.isEmpty())
        return;
    const QString folder = MyFtp->CurrentDirectory();
    if (FindFtpSite(FConName) < 0) {
        // A quick connection has no stored site a transfer window could
        // reach: the page's own connection sends the files.
        FtpUploadRelativeFiles(MyFtp, files, QString(), bases);
        return;
    }
    // The transfer can end after this page has been closed, so its callback holds a guarded
    // pointer and checks it first.
    QPointer<TFilexFtpPage> self(this);
    FtpUploadFiles(
        files, bases, remoteDocumentPath(FConName, folder, QString()), QStringLiteral("Folder"),
        [self](const QString &, const QStringList &, void *) {
            if (!self)
                return;
            self->Refresh();
            if (self->OnPublished)
                self->OnPublished();
        },
        this);
}

// The owner's choice of local folder goes first; without one, the project's twin of the remote
// folder is used, which may be empty.
QString TFilexFtpPage::TransferFolder() const
{
    return LocalFolderForTransfers ? LocalFolderForTransfers()
                                   : ProjectLocalFolder(MyFtp->CurrentDirectory());
}

void TFilexFtpPage::SetListView(int View)
{
    ApplyRemoteListView(MyListHelper.get(), View);
}

// The numbers 0 to 3 stand for name, type, size and date, as in the Sort by menu, and others are
// held to that range.
void TFilexFtpPage::SetSortBase(int Base)
{
    // Choosing a base keeps the direction; only the list's own header
    // clicks turn it round.
    const TFileSortBase base = TFileSortBase(qBound(0, Base, 3));
    if (MyListHelper->SortBase() != base)
        MyListHelper->SetSortBase(base);
}

void TFilexFtpPage::UploadFiles(const QStringList &Files)
{
    if (!MyFtp->Connected() || Files.isEmpty())
        return;
    // The helper has to take in the file list first, since the upload command reads it from there.
    MyListHelper->ProcessDrop(Files);
    FtpUploadDroppedFiles(MyFtp, MyListHelper.get());
}

// Returns null when nothing is selected. The file names go in as a private format, one per line,
// and the first as plain text; a drag of folders alone has neither and offers just the file list.
// The caller owns the result until QDrag::setMimeData takes it over.
QMimeData *TFilexFtpPage::MakeDragData()
{
    MyListHelper->RefreshSelectedLists();
    const QStringList &files = MyListHelper->SelectedFiles;
    if (files.isEmpty() && MyListHelper->SelectedDirs.isEmpty())
        return nullptr;
    auto *data = new TRemoteDragData(this);
    if (!files.isEmpty()) {
        data->setText(files.first());
        data->setData(QString::fromLatin1(kFilexFtpMime), files.join(QLatin1Char('\n')).toUtf8());
    }
    return data;
}

// A folder dragged from the tree is an ordinary data object with its path, not a TRemoteDragData,
// so dropping it outside the program never starts a download.
QMimeData *TFilexFtpPage::MakeTreeDragData()
{
    MyListHelper->RefreshSelectedTreeDir(true);
    if (MyListHelper->SelectedDirs.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(MyListHelper->SelectedDirs.first());
    data->setData(QString::fromLatin1(kFilexFtpFolderMime),
                  MyListHelper->SelectedDirs.first().toUtf8());
    return data;
}

void TFilexFtpPage::startDrag()
{
    QMimeData *data = MakeDragData();
    if (!data)
        return;
    auto *drag = new QDrag(RemoteFileList);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

// A press, then a move of the drag distance with the left button: true when
// the move starts a drag.
bool TFilexFtpPage::dragGesture(QEvent *Event, bool &Pressed)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(Event);
        Pressed = e->button() == Qt::LeftButton;
        FPressPos = e->position().toPoint();
    } else if (Event->type() == QEvent::MouseButtonRelease) {
        Pressed = false;
    } else if (Event->type() == QEvent::MouseMove && Pressed) {
        auto *e = static_cast<QMouseEvent *>(Event);
        if ((e->position().toPoint() - FPressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Cleared so that further moves of the same press do not start another drag. With a
            // drag distance of 10, a press at (10, 10) and a move to (16, 15) give 6 + 5 = 11 and
            // start one.
            Pressed = false;
            return true;
        }
    }
    return false;
}

bool TFilexFtpPage::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == RemoteFileList->viewport() && dragGesture(Event, FPressed)) {
        startDrag();
        // The move that started the drag is kept from the list, which would otherwise go on
        // treating it as a selection.
        return true;
    }
    if (Watched == RemoteFolderTree->viewport() && dragGesture(Event, FTreePressed)) {
        if (QMimeData *data = MakeTreeDragData()) {
            auto *drag = new QDrag(RemoteFolderTree);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
        }
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// Accepts files from outside while connected and idle; onBusy turns drops off and onReady turns
// them on again.
void TFilexFtpPage::dragEnterEvent(QDragEnterEvent *Event)
{
    // Our own remote items are not files to send back.
    const QMimeData *data = Event->mimeData();
    if (data->hasUrls() && !data->property(TRemoteDragData::kMarker).toBool() &&
        MyFtp->Connected() && acceptDrops())
        Event->acceptProposedAction();
}

void TFilexFtpPage::dropEvent(QDropEvent *Event)
{
    QStringList files;
    // Addresses that are not local files, such as web links, are left out.
    for (const QUrl &u : Event->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    Event->acceptProposedAction();
    // The selection window of a folder drop must not run inside the
    // desktop's drag.
    QPointer<TFilexFtpPage> self(this);
    QTimer::singleShot(0, this, [self, files] {
        if (self)
            self->UploadDropped(files);
    });
}

void TFilexFtpPage::listMenu(const QPoint &Pos)
{
    QMenu menu(this);
    FillListMenu(menu);
    menu.exec(RemoteFileList->viewport()->mapToGlobal(Pos));
}

namespace {

// Lists the owner's commands that apply now; false when the owner has none
// and the page's own commands serve.
bool addOwnerActions(QMenu &Menu, const std::function<QList<QAction *>()> &Actions)
{
    if (!Actions)
        return false;
    // Hidden actions are left out, yet the answer stays true even if none was added: an owner that
    // supplies commands replaces the page's own completely.
    for (QAction *a : Actions())
        if (a->isVisible())
            Menu.addAction(a);
    return true;
}

} // namespace

void TFilexFtpPage::FillTreeMenu(QMenu &menu)
{
    // The tree's current item is the folder shown, so the folder commands
    // act on it.
    const bool connected = MyFtp->Connected() && !MyFtp->VeryBusy();
    const bool folder = connected && RemoteFolderTree->currentItem();
    // The lambda works on the menu being filled and is used only during this method, while the
    // actions it adds keep their own copy of Run.
    auto item = [&](const QString &Caption, bool Enabled, std::function<void()> Run) {
        QAction *a = menu.addAction(Caption, this, std::move(Run));
        a->setEnabled(Enabled);
    };
    item(QStringLiteral("&Create Directory"), connected, [this] { FtpMakeDirPrompt(MyFtp); });
    menu.addSeparator();
    item(QStringLiteral("Ne&w File..."), connected, [this] {
        FtpNewRemoteFile(MyFtp,
                         foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding));
    });
    menu.addSeparator();
    item(QStringLiteral("&Delete"), folder,
         [this] { FtpDeleteTreeFolder(MyFtp, MyListHelper.get()); });
    item(QStringLiteral("&Rename"), folder,
         [this] { FtpRenameTreeFolder(MyFtp, MyListHelper.get()); });
    item(QStringLiteral("&Move..."), folder,
         [this] { FtpMoveTreeFolder(MyFtp, MyListHelper.get()); });
    menu.addSeparator();
    item(QStringLiteral("&Permissions (CHMOD)..."), folder,
         [this] { FtpChmodTreeFolder(MyFtp, MyListHelper.get()); });
    menu.addSeparator();
    item(QStringLiteral("R&efresh"), connected, [this] { Refresh(); });
    // The opposite of the other entries: Stop is usable just when the connection is too busy for
    // them.
    item(QStringLiteral("&Stop"), MyFtp->VeryBusy(), [this] { Stop(); });
    menu.addSeparator();
    if (!addOwnerActions(menu, TreeUploadActions))
        item(QStringLiteral("&Upload Files..."), connected,
             [this] { FtpUploadWithDialog(MyFtp, this, TransferFolder()); });
    item(QStringLiteral("D&ownload..."), folder, [this] { DownloadTreeFolder(); });
}

void TFilexFtpPage::DownloadTreeFolder()
{
    // A folder lands beside the local twin of the folder shown, unless the
    // owner shows where it goes.
    if (TransferWithoutAsking && TransferWithoutAsking()) {
        FtpDownloadTreeFolders(MyFtp, MyListHelper.get(), TransferFolder(), true);
        return;
    }
    QString local = TransferFolder();
    // For "/home/site/css/" the slash is dropped and the parent "/home/site" proposed, so the
    // downloaded "css" lands on its twin and not inside it. An empty folder stays empty.
    while (local.size() > 1 && local.endsWith(QLatin1Char('/')))
        local.chop(1);
    FtpDownloadTreeFolders(MyFtp, MyListHelper.get(),
                           local.isEmpty() ? QString() : QFileInfo(local).path(), false);
}

void TFilexFtpPage::FillListMenu(QMenu &menu)
{
    // The selection is read once before the entries are made, and their enabled states come from
    // it.
    MyListHelper->RefreshSelectedLists();
    const bool any =
        !MyListHelper->SelectedFiles.isEmpty() || !MyListHelper->SelectedDirs.isEmpty();
    const bool connected = MyFtp->Connected() && !MyFtp->VeryBusy();
    auto item = [&](const QString &Caption, bool Enabled, std::function<void()> Run) {
        QAction *a = menu.addAction(Caption, this, std::move(Run));
        a->setEnabled(connected && Enabled);
    };
    if (!OpenSelectedCaption.isEmpty()) {
        item(OpenSelectedCaption, !MyListHelper->SelectedFiles.isEmpty(),
             [this] { OpenSelected(); });
        // The entry just added is the last action of the menu, so this must come before anything
        // else is added.
        if (OpenSelectedIsDefault)
            menu.setDefaultAction(menu.actions().constLast());
    }
    item(QStringLiteral("&Level Up"), true, [this] { LevelUp(); });
    item(QStringLiteral("&Create Directory"), true, [this] { FtpMakeDirPrompt(MyFtp); });
    if (CopyLocationAction)
        menu.addAction(CopyLocationAction);
    menu.addSeparator();
    item(QStringLiteral("Ne&w File..."), true, [this] {
        FtpNewRemoteFile(MyFtp,
                         foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding));
    });
    menu.addSeparator();
    item(QStringLiteral("&Delete"), any, [this] { FtpDeleteSelected(MyFtp, MyListHelper.get()); });
    item(QStringLiteral("&Rename"), any, [this] { FtpRenameSelected(MyFtp, MyListHelper.get()); });
    item(QStringLiteral("&Duplicate..."),
         MyListHelper->SelectedFiles.size() == 1 && MyListHelper->SelectedDirs.isEmpty(), [this] {
             // The name is kept in the page so that the sent-file callback can delete the
             // temporary copy after the upload.
             TempFtpFileNameForCopy = MakeFtpTempFileName();
             FtpDuplicateSelected(MyFtp, MyListHelper.get(), TempFtpFileNameForCopy);
         });
    item(QStringLiteral("&Move..."), any, [this] { FtpMoveSelected(MyFtp, MyListHelper.get()); });
    menu.addSeparator();
    item(QStringLiteral("&Permissions (CHMOD)..."), any,
         [this] { FtpChmodSelected(MyFtp, MyListHelper.get()); });
    menu.addSeparator();
    item(QStringLiteral("R&efresh"), true, [this] { Refresh(); });
    // Not made with the helper above, which would disable it in just the busy state it is for.
    QAction *stop = menu.addAction(QStringLiteral("&Stop"), this, [this] { Stop(); });
    stop->setEnabled(MyFtp->VeryBusy());
    menu.addSeparator();
    if (!addOwnerActions(menu, TransferActions)) {
        item(QStringLiteral("&Upload Files..."), true,
             [this] { FtpUploadWithDialog(MyFtp, this, TransferFolder()); });
        item(QStringLiteral("Upload Folder..."), true, [this] { UploadFolder(TransferFolder()); });
        item(QStringLiteral("D&ownload Files..."), any,
             [this] { FtpDownloadSelected(MyFtp, MyListHelper.get(), TransferFolder(), false); });
    }
    menu.addSeparator();
    // An owner's view menu replaces both Sort by and View. Adding it to this short-lived menu does
    // not pass on ownership, so it remains the owner's.
    if (OwnerViewMenu) {
        menu.addMenu(OwnerViewMenu);
        return;
    }
    QMenu *sort = menu.addMenu(QStringLiteral("Sor&t by"));
    const char *sorts[] = {"&Name", "&Type", "&Size", "&Date"};
    // The loop index is used both as the argument of SetSortBase and as a TFileSortBase, so the
    // captions must keep that order.
    for (int i = 0; i < 4; ++i) {
        QAction *a =
            sort->addAction(QString::fromLatin1(sorts[i]), this, [this, i] { SetSortBase(i); });
        a->setCheckable(true);
        a->setChecked(MyListHelper->SortBase() == TFileSortBase(i));
    }
    QMenu *view = menu.addMenu(QStringLiteral("View"));
    // Any view other than the plain list, the icon views included, is ticked as Details.
    const bool details = RemoteListView(MyListHelper.get()) != rlvList;
    for (const bool d : {false, true}) {
        QAction *a = view->addAction(d ? QStringLiteral("&Details") : QStringLiteral("&List"), this,
                                     [this, d] {
                                         // Stored in the program's options too, where the
                                         // constructor reads it, so pages made later start with
                                         // the same view.
                                         foundation::Options.General.FTPViewDetails = d;
                                         SetListView(d ? rlvDetails : rlvList);
                                     });
        a->setCheckable(true);
        a->setChecked(d == details);
    }
}

} // namespace publishing
