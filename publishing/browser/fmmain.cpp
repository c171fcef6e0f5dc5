#include "publishing/browser/fmmain.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace publishing {

namespace {

QPointer<TfrmMain> &manager()
{
    static QPointer<TfrmMain> window;
    return window;
}

} // namespace

void TFolderHistory::Push(const QString &Folder)
{
    if (Items.isEmpty() || Index >= Items.size() || Index < 0 || Items[Index] != Folder) {
        ++Index;
        Items = Items.mid(0, Index);
        Items.append(Folder);
    }
}

QString TFolderHistory::Back()
{
    if (Index < 1)
        return QString();
    --Index;
    return Items.value(Index);
}

QString TFolderHistory::Forward()
{
    if (Index + 1 >= Items.size())
        return QString();
    ++Index;
    return Items.value(Index);
}

TfrmMain *TfrmMain::Instance()
{
    return manager();
}

TfrmMain *TfrmMain::ShowFtpManager()
{
    if (!manager()) {
        manager() = new TfrmMain(nullptr);
        manager()->setAttribute(Qt::WA_DeleteOnClose);
        manager()->resize(960, 600);
    }
    manager()->show();
    manager()->raise();
    manager()->activateWindow();
    return manager();
}

TfrmMain::TfrmMain(QWidget *Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Browse FTP"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(FSplitter, 1);

    auto *local = new QWidget(FSplitter);
    auto *ll = new QVBoxLayout(local);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto *bar = new QToolBar(local);
    bar->setIconSize(QSize(16, 16));
    bar->addAction(QIcon::fromTheme(QStringLiteral("go-up")), QStringLiteral("&Up"), this, [this] {
        QDir d(LocalFolder());
        if (d.cdUp())
            BrowseLocal(d.path());
    });
    bar->addAction(QIcon::fromTheme(QStringLiteral("view-refresh")), QStringLiteral("&Refresh"),
                   this, [this] { BrowseLocal(LocalFolder()); });
    QAction *upload = bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")),
                                     QStringLiteral("&Upload Selected Files"), this,
                                     &TfrmMain::UploadSelectedHere);
    upload->setObjectName(QStringLiteral("CmdFilesUpload"));
    ll->addWidget(bar);
    LocalPath = new QLineEdit(local);
    connect(LocalPath, &QLineEdit::returnPressed, this, [this] { BrowseLocal(LocalPath->text()); });
    ll->addWidget(LocalPath);
    LocalModel = new TFilexModel(this);
    LocalModel->setFilter(
        QDir::AllEntries | QDir::NoDot |
        (foundation::Options.General.ShowHiddenFiles ? QDir::Hidden : QDir::Filters()));
    LocalList = new QTreeView(local);
    LocalList->setObjectName(QStringLiteral("LocalList"));
    LocalList->setModel(LocalModel);
    LocalList->setRootIsDecorated(false);
    LocalList->setSortingEnabled(true);
    LocalList->sortByColumn(0, Qt::AscendingOrder);
    LocalList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LocalList->setDragEnabled(true);
    LocalList->header()->resizeSection(0, 220);
    connect(LocalList, &QTreeView::activated, this, [this](const QModelIndex &I) {
        if (LocalModel->isDir(I))
            BrowseLocal(LocalModel->filePath(I));
    });
    ll->addWidget(LocalList, 1);

    auto *remote = new QWidget(FSplitter);
    auto *rl = new QVBoxLayout(remote);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    auto *rbar = new QToolBar(remote);
    rbar->setIconSize(QSize(16, 16));
    FBack = rbar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Back"),
                            this, &TfrmMain::RemoteBack);
    FForward = rbar->addAction(QIcon::fromTheme(QStringLiteral("go-next")),
                               QStringLiteral("Forward"), this, &TfrmMain::RemoteForward);
    QAction *download =
        rbar->addAction(QIcon::fromTheme(QStringLiteral("go-down")), QStringLiteral("D&ownload..."),
                        this, &TfrmMain::DownloadSelected);
    download->setObjectName(QStringLiteral("CmdGet"));
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    rl->addWidget(rbar);
    Remote = new TFilexFtpPage(remote);
    rl->addWidget(Remote, 1);
    TFtpThread *ftp = Remote->MyFtp;
    const auto ready = ftp->FOnReady;
    ftp->FOnReady = [this, ready](TFtpThread *T) {
        if (ready)
            ready(T);
        remoteReady();
    };
    const auto disconnected = ftp->FOnDisconnected;
    ftp->FOnDisconnected = [this, disconnected](TFtpThread *T) {
        if (disconnected)
            disconnected(T);
        setWindowTitle(QStringLiteral("Browse FTP"));
        FBack->setEnabled(false);
        FForward->setEnabled(false);
    };
    const int ratio = qBound(5, foundation::Options.General.ftpMainPanelLeftRatioPercent, 95);
    FSplitter->setSizes({ratio * 10, (100 - ratio) * 10});
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = FSplitter->sizes();
        if (s.value(0) + s.value(1) > 0)
            foundation::Options.General.ftpMainPanelLeftRatioPercent =
                qRound(100.0 * s.value(0) / (s.value(0) + s.value(1)));
    });
    Remote->RefreshFtpSiteList();
    BrowseLocal(foundation::Options.General.FilexDirectory.isEmpty()
                    ? QDir::homePath()
                    : foundation::Options.General.FilexDirectory);
}

TfrmMain::~TfrmMain() = default;

bool TfrmMain::BrowseLocal(const QString &Folder)
{
    if (!QFileInfo(Folder).isDir())
        return false;
    const QString f = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    LocalList->setRootIndex(LocalModel->setRootPath(f));
    LocalPath->setText(f);
    return true;
}

QString TfrmMain::LocalFolder() const
{
    return LocalModel->rootPath();
}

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
    Remote->UploadFiles(sel);
}

void TfrmMain::DownloadSelected()
{
    if (!Remote->MyFtp->Connected())
        return;
    FtpDownloadSelected(Remote->MyFtp, Remote->MyListHelper.get(), LocalFolder(), true);
}

void TfrmMain::remoteReady()
{
    TFtpThread *ftp = Remote->MyFtp;
    if (!ftp->Connected())
        return;
    const QString server = ftp->Connection().Server;
    setWindowTitle(QStringLiteral("Browse FTP - ") + server);
    if (server != RemoteHistoryServer) {
        RemoteHistory.Clear();
        RemoteHistoryServer = server;
    }
    if (!FHistoryMove)
        RemoteHistory.Push(ftp->CurrentDirectory());
    FHistoryMove = false;
    FBack->setEnabled(RemoteHistory.CanBack());
    FForward->setEnabled(RemoteHistory.CanForward());
}

void TfrmMain::RemoteBack()
{
    const QString folder = RemoteHistory.Back();
    if (folder.isEmpty())
        return;
    FHistoryMove = true;
    Remote->ChangeInto(folder);
}

void TfrmMain::RemoteForward()
{
    const QString folder = RemoteHistory.Forward();
    if (folder.isEmpty())
        return;
    FHistoryMove = true;
    Remote->ChangeInto(folder);
}

void TfrmMain::ConnectLikeOther(const QString &ConName, TFtpThread *Other)
{
    if (!Other || !Other->Connected() || Remote->MyFtp->Connected())
        return;
    Remote->FConName = ConName;
    Remote->MyFtp->SetConnection(Other->Connection());
    Remote->MyFtp->SetInitialDirectory(Other->CurrentDirectory());
    ApplyFtpProxySettings(Remote->MyFtp);
    Remote->MyFtp->Connect();
}

} // namespace publishing
