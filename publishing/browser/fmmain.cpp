#include "publishing/browser/fmmain.h"

#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "publishing/dialogs/ftpdialogs.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace publishing {

namespace {

const QString kCaption = QStringLiteral("Browse FTP");

QPointer<TfrmMain> &manager()
{
    static QPointer<TfrmMain> window;
    return window;
}

TBookmarkEditor &bookmarkEditor()
{
    static TBookmarkEditor editor;
    return editor;
}

QString withoutTrailingSlash(QString Folder)
{
    while (Folder.endsWith(QLatin1Char('/')))
        Folder.chop(1);
    return Folder;
}

// Whether Folder lies in Base (or is Base), both without trailing "/".
bool inFolder(const QString &Folder, const QString &Base)
{
    return Folder == Base || Folder.startsWith(Base + QLatin1Char('/'));
}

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

TFtpBrowseRunner &browseRunner()
{
    static TFtpBrowseRunner runner;
    return runner;
}

// The window of a modal operation, owned by the active window.
int runModal(TFtpDialogOperation Operation, const std::function<void(TfrmMain &)> &Fill,
             const std::function<void(TfrmMain &)> &Read)
{
    TfrmMain w(QApplication::activeWindow());
    w.setWindowModality(Qt::ApplicationModal);
    if (Fill)
        Fill(w);
    w.SetOperation(Operation);
    w.resize(900, 560);
    const int result = browseRunner() ? browseRunner()(&w) : w.exec();
    if (result == QDialog::Accepted && Read)
        Read(w);
    return result;
}

} // namespace

TFtpBrowseRunner SetFtpBrowseRunner(TFtpBrowseRunner Runner)
{
    TFtpBrowseRunner old = std::move(browseRunner());
    browseRunner() = std::move(Runner);
    return old;
}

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

bool FtpBrowseSave(QString &FileName, const QString &Text, const foundation::TEncoding *Encoding)
{
    return runModal(
               fdoSave,
               [&](TfrmMain &W) {
                   W.FText = Text;
                   W.FEncoding = Encoding;
                   if (FileName.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive))
                       W.edFileName->setText(FtpIdFileName(FileName));
                   else if (!FileName.startsWith(QLatin1Char('*')))
                       W.edFileName->setText(QFileInfo(FileName).fileName());
               },
               [&](TfrmMain &W) { FileName = W.FName; }) == QDialog::Accepted;
}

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
                   W.FTempFiles = Files;
                   W.edFileName->setText(QFileInfo(BaseFile).fileName());
               },
               nullptr) == QDialog::Accepted;
}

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

QString SynchroRelativePath(const QString &From, const QString &To)
{
    QString s = withoutTrailingSlash(From);
    const QString t = withoutTrailingSlash(To);
    QStringList way;
    while (!s.isEmpty() && !inFolder(t, s)) {
        way << QStringLiteral("..");
        const int cut = s.lastIndexOf(QLatin1Char('/'));
        s = cut < 0 ? QString() : s.left(cut);
    }
    // From the common folder (the root when s ran out) down to To.
    const QString below = t.mid(s.size());
    for (const QString &piece : below.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        way << piece;
    return way.join(QLatin1Char('/'));
}

QStringList SplitBookmarks(const QString &Stored)
{
    return Stored.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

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

TBookmarkEditor SetBookmarkEditor(TBookmarkEditor Editor)
{
    TBookmarkEditor old = std::move(bookmarkEditor());
    bookmarkEditor() = std::move(Editor);
    return old;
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
        manager()->setModal(false);
        manager()->SetOperation(fdoManage);
        manager()->resize(960, 600);
    }
    manager()->show();
    manager()->raise();
    manager()->activateWindow();
    return manager();
}

TfrmMain::TfrmMain(QWidget *Parent) : QDialog(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(FSplitter, 1);

    // --- the local side
    auto *local = new QWidget(FSplitter);
    auto *ll = new QVBoxLayout(local);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    auto *bar = new QToolBar(local);
    bar->setIconSize(QSize(16, 16));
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
    connect(localMarks, &QMenu::aboutToShow, this,
            [this, localMarks] { fillBookmarkMenu(localMarks, true); });
    menuButton(bar, QStringLiteral("Bookmarks"), localMarks);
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

    // --- the remote side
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
    FRemoteBookmarks = new QMenu(this);
    connect(FRemoteBookmarks, &QMenu::aboutToShow, this,
            [this] { fillBookmarkMenu(FRemoteBookmarks, false); });
    menuButton(rbar, QStringLiteral("Bookmarks"), FRemoteBookmarks)->setEnabled(false);
    QAction *download =
        rbar->addAction(QIcon::fromTheme(QStringLiteral("go-down")), QStringLiteral("D&ownload..."),
                        this, &TfrmMain::DownloadSelected);
    download->setObjectName(QStringLiteral("CmdGet"));
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    rl->addWidget(rbar);
    Remote = new TFilexFtpPage(remote);
    rl->addWidget(Remote, 1);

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
    const auto disconnected = ftp->FOnDisconnected;
    ftp->FOnDisconnected = [this, disconnected](TFtpThread *T) {
        if (FStatusOk)
            return;
        FWaiting = false;
        if (disconnected)
            disconnected(T);
        setWindowTitle(kCaption);
        FBack->setEnabled(false);
        FForward->setEnabled(false);
        FRemoteBookmarks->menuAction()->setEnabled(false);
        updateOk();
    };
    const auto error = ftp->FOnError;
    ftp->FOnError = [this, error](TFtpError Type, const QString &Message) {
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
    Remote->OnActivateFiles = [this] {
        if (FOperation == fdoManage || FOperation == fdoManageProject)
            Remote->OpenSelected();
        else
            CmdOpenExecute();
    };

    const int ratio = qBound(5, foundation::Options.General.ftpMainPanelLeftRatioPercent, 95);
    FSplitter->setSizes({ratio * 10, (100 - ratio) * 10});
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> s = FSplitter->sizes();
        if (s.value(0) + s.value(1) > 0)
            foundation::Options.General.ftpMainPanelLeftRatioPercent =
                qRound(100.0 * s.value(0) / (s.value(0) + s.value(1)));
    });
    LocalBookmarks = SplitBookmarks(FtpSettings.LocalBookmarks);
    Remote->RefreshFtpSiteList();
    BrowseLocal(foundation::Options.General.FilexDirectory.isEmpty()
                    ? QDir::homePath()
                    : foundation::Options.General.FilexDirectory);
    SetOperation(fdoManage);
}

TfrmMain::~TfrmMain()
{
    if (!TempFtpFileName.isEmpty())
        QFile::remove(TempFtpFileName);
}

void TfrmMain::SetOperation(TFtpDialogOperation Operation)
{
    FOperation = Operation;
    const bool manage = Operation == fdoManage || Operation == fdoManageProject;
    BottomPanel->setVisible(!manage);
    lbTip->setVisible(Operation == fdoOpen);
    static const char *const okCaptions[] = {"Open", "Save", "OK", "Save"};
    if (!manage)
        btnOK->setText(QString::fromLatin1(okCaptions[Operation]));
    lbFileName->setText(Operation == fdoFolders ? QStringLiteral("&Directory:")
                                                : QStringLiteral("&File name:"));
    Remote->MyListHelper->DirectoriesOnly = Operation == fdoFolders;
    Remote->RemoteFileList->setSelectionMode(Operation == fdoFolders
                                                 ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
    // The modal open takes the downloaded copies itself.
    if (Operation == fdoOpen)
        Remote->OnDownloaded = [this] { fileReceived(); };
    else
        Remote->OnDownloaded = nullptr;
    if ((Operation == fdoSave || Operation == fdoPublish) && TempFtpFileName.isEmpty())
        TempFtpFileName = MakeFtpTempFileName();
    updateOk();
}

void TfrmMain::updateOk()
{
    const bool idle = Remote->MyFtp->Connected() && !Remote->MyFtp->VeryBusy() && !FWaiting;
    btnOK->setEnabled(idle && (FOperation == fdoFolders || !edFileName->text().isEmpty()));
    edFileName->setEnabled(!FWaiting);
}

void TfrmMain::remoteSelectionChanged()
{
    if (FWaiting)
        return;
    TFileListViewHelper *h = Remote->MyListHelper.get();
    h->RefreshSelectedLists();
    if (FOperation == fdoFolders) {
        if (!h->SelectedDirs.isEmpty() && h->SelectedDirs.first() != QLatin1String(".."))
            edFileName->setText(h->SelectedDirs.first());
    } else if (!h->SelectedFiles.isEmpty()) {
        edFileName->setText(h->SelectedFiles.first());
    }
}

void TfrmMain::CmdOpenExecute()
{
    TFtpThread *ftp = Remote->MyFtp;
    if (!ftp->Connected() || FWaiting)
        return;
    TFileListViewHelper *h = Remote->MyListHelper.get();
    h->RefreshSelectedLists();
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
        FWaiting = true;
        updateOk();
        // What is selected, or else the name typed.
        Remote->FGetFiles = h->SelectedFiles.isEmpty() ? QStringList{name} : h->SelectedFiles;
        MakeFtpTempFileNames(Remote->FTempFiles, Remote->FGetFiles.size());
        Remote->FWaiting = true;
        ftp->GetFiles(Remote->FTempFiles, Remote->FGetFiles);
        return;
    }
    case fdoSave:
    case fdoPublish: {
        if (!IsValidRemoteFileName(name)) {
            foundation::ShowMessage(QStringLiteral("Please specify a valid filename."),
                                    foundation::MessageKind::Error);
            return;
        }
        QString why;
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
        files << doc.fileName();
        FtpUploadRelativeFiles(ftp, files, doc.absolutePath(), {});
        return;
    }
    case fdoFolders: {
        QString folder = ftp->CurrentDirectory();
        const QString typed = name.trimmed();
        if (typed.isEmpty()) {
            if (foundation::AskQuestion(
                    QStringLiteral("Nothing is selected. Would you like to use "
                                   "the current directory %1?")
                        .arg(folder),
                    foundation::PromptButtons::YesNo, foundation::MessageKind::Warning,
                    foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes)
                return;
        } else if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        FName = QStringLiteral("FTP::") + Remote->FConName + QLatin1Char('\\') + folder + typed +
                QLatin1Char('|');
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
    FGetFiles = Remote->FGetFiles;
    FTempFiles = Remote->FTempFiles;
    updateOk();
    finishModal();
}

void TfrmMain::fileSent()
{
    if (!FWaiting)
        return;
    TFtpThread *ftp = Remote->MyFtp;
    const QString name = edFileName->text();
    FWaiting = false;
    updateOk();
    FName = QStringLiteral("FTP::") + Remote->FConName + QLatin1Char('\\') +
            ftp->CurrentDirectory() + QLatin1Char('|') + name;
    finishModal();
}

void TfrmMain::finishModal()
{
    if (FOperation == fdoManage || FOperation == fdoManageProject)
        return;
    FStatusOk = true;
    accept();
}

void TfrmMain::reject()
{
    if (Remote->MyFtp->Connected() && Remote->MyFtp->VeryBusy())
        Remote->MyFtp->Abort();
    // Esc in the manager stops what runs; only the dialogs close on it.
    if (FOperation != fdoManage && FOperation != fdoManageProject)
        QDialog::reject();
}

bool TfrmMain::BrowseLocal(const QString &Folder)
{
    if (!QFileInfo(Folder).isDir())
        return false;
    const QString f = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    const QString old = LocalModel->rootPath();
    if (!FIsSynchroBrowsing && SynchronizedBrowsing() && !old.isEmpty() && old != f &&
        Remote->MyFtp->Connected()) {
        const QString way = SynchroRelativePath(old, f);
        if (!way.isEmpty()) {
            FIsSynchroBrowsing = true;
            WaitingForFolderChange = true;
            Remote->MyFtp->ChangeDir(
                QDir::cleanPath(Remote->MyFtp->CurrentDirectory() + QLatin1Char('/') + way));
            FIsSynchroBrowsing = false;
        }
    }
    LocalList->setRootIndex(LocalModel->setRootPath(f));
    LocalPath->setText(f);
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

void TfrmMain::remoteConnected()
{
    setWindowTitle(kCaption + QStringLiteral(" - ") + Remote->MyFtp->Connection().Server);
    const int site = FindFtpSite(Remote->FConName);
    RemoteBookmarks =
        site >= 0 ? SplitBookmarks(FtpSettings.FtpSites[site].RemoteBookmarks) : QStringList();
}

void TfrmMain::remoteBusy()
{
    if (WaitingForFolderChange)
        FSynchroChangeStarted = true;
    FBack->setEnabled(false);
    FForward->setEnabled(false);
    FRemoteBookmarks->menuAction()->setEnabled(false);
    btnOK->setEnabled(false);
    edFileName->setEnabled(false);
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
    const QString server = ftp->Connection().Server;
    if (server != RemoteHistoryServer) {
        RemoteHistory.Clear();
        RemoteHistoryServer = server;
    }
    if (!FHistoryMove)
        RemoteHistory.Push(ftp->CurrentDirectory());
    FHistoryMove = false;
    FBack->setEnabled(RemoteHistory.CanBack());
    FForward->setEnabled(RemoteHistory.CanForward());
    FRemoteBookmarks->menuAction()->setEnabled(!Remote->FConName.isEmpty());
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->menu() == FRemoteBookmarks)
            b->setEnabled(!Remote->FConName.isEmpty());
}

void TfrmMain::ChangeRemoteFolder(const QString &Folder)
{
    Remote->ChangeInto(Folder);
}

void TfrmMain::RemoteBack()
{
    const QString folder = RemoteHistory.Back();
    if (folder.isEmpty())
        return;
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

void TfrmMain::SetSynchronizedBrowsing(bool On)
{
    CmdSynchronizedBrowsing->setChecked(On);
}

bool TfrmMain::SynchronizedBrowsing() const
{
    return CmdSynchronizedBrowsing->isChecked();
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

// --- bookmarks ------------------------------------------------------------------

void TfrmMain::storeLocalBookmarks()
{
    FtpSettings.LocalBookmarks = LocalBookmarks.join(QLatin1Char('|'));
}

void TfrmMain::storeRemoteBookmarks()
{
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
    if (!Remote->MyFtp->Connected() || Remote->FConName.isEmpty())
        return;
    AddBookmark(RemoteBookmarks, Remote->MyFtp->CurrentDirectory());
    storeRemoteBookmarks();
}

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

void TfrmMain::fillBookmarkMenu(QMenu *Menu, bool Local)
{
    Menu->clear();
    Menu->addAction(QStringLiteral("Add Path to Bookmarks"), this,
                    Local ? &TfrmMain::AddLocalBookmark : &TfrmMain::AddRemoteBookmark);
    Menu->addAction(QStringLiteral("Edit Bookmarks"), this,
                    Local ? &TfrmMain::EditLocalBookmarks : &TfrmMain::EditRemoteBookmarks);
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
