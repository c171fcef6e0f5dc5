#pragma once

// The file explorer's FTP page: the site tree, and once connected the remote
// folder tree above the remote file list, driven by the page's own worker.
// Remote files open as "FTP::" documents, local files dropped on the page
// upload into the folder shown, and remote names dragged onto an editor go
// into the document as markup.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace publishing {

class TFtpThread;
class TFileListViewHelper;

// Opens downloaded copies as the remote documents they stand for (RemoteIds
// and TempFiles index by index): a document already open is reverted when
// the user agrees, else brought forward; a new one enters the reopen list.
// Each copy is deleted once read; a missing one is skipped.
void OpenFtpDownloadedFiles(const QStringList &RemoteIds, const QStringList &TempFiles);

// The remote list's views (the window's numbering, also stored): 0 list,
// 1 details, 2 large icons, 3 small icons, 4 more details.
enum TRemoteListView : int {
    rlvList = 0,
    rlvDetails,
    rlvLargeIcons,
    rlvSmallIcons,
    rlvMoreDetails,
};
void ApplyRemoteListView(TFileListViewHelper *Helper, int View);
// The view the list shows (Details and More Details told apart by the
// compact columns).
int RemoteListView(const TFileListViewHelper *Helper);

// The local folder that stands for remote folder RemoteDir in the current
// project ("/" ended); empty without a project.
QString ProjectLocalFolder(const QString &RemoteDir);

// The drag format of remote names: the selected files, one a line, as they
// are named in the folder shown. A drop on a document inserts the first.
inline constexpr char kFilexFtpMime[] = "application/x-corvane-filex-ftp";
// A folder of the remote tree: its path goes into a document as text.
inline constexpr char kFilexFtpFolderMime[] = "application/x-corvane-filex-ftp-folder";

class TFilexFtpPage : public QWidget {
public:
    explicit TFilexFtpPage(QWidget *Parent = nullptr);
    ~TFilexFtpPage() override;

    void RefreshFtpSiteList();
    // The toolbar shows the site's properties beside Add and Remove (the
    // FTP window's; the explorer's page has them in the site menu only).
    void ShowSitePropertiesOnBar(const QString &Caption, const QString &Short);
    // Connects to the site tree's selected node; false when nothing was started.
    bool Connect();
    // A command of the page's worker runs (Stop would end it).
    bool Busy() const;
    // Stops what the worker runs, at the user's word: the abort that
    // follows is said in the status line, not shown as an error.
    void Stop();
    void Disconnect();
    void LevelUp();
    void ChangeInto(const QString &Folder);
    void Refresh();
    // Downloads the selected files and opens them as documents.
    void OpenSelected();
    // Uploads local files into the folder shown.
    void UploadFiles(const QStringList &Files);
    // Files dropped from the desktop (or Upload Selected of the FTP window):
    // plain files go up at once; with a folder among them the user picks the
    // files first and a transfer window sends them.
    void UploadDropped(const QStringList &Items);
    // Asks for a local folder, then as a dropped folder.
    void UploadFolder(const QString &StartFolder);
    // Connects to the current project's FTP folder; false when there is none
    // (and says so) or the connection was declined.
    bool ConnectProjectFtp();
    // The view of the remote list and its sort order (0 name, 1 type, 2 size,
    // 3 date).
    void SetListView(int View);
    void SetSortBase(int Base);
    void ApplyFilter(const QString &Text);
    void EnableFtpActions(bool Enable);

    TFtpThread *MyFtp = nullptr;
    std::unique_ptr<TFileListViewHelper> MyListHelper;
    QTreeWidget *lvConnections = nullptr;
    QTreeWidget *lvFilteredConnections = nullptr;
    QLineEdit *edFilter = nullptr;
    QTreeWidget *RemoteFolderTree = nullptr;
    QTreeWidget *RemoteFileList = nullptr;
    QLabel *StatusLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QString FConName;
    bool FWaiting = false;
    QStringList FGetFiles, FTempFiles;
    QString TempFtpFileNameForCopy;
    QString LastError;
    // Set by a window that takes the downloaded copies itself: runs in place
    // of opening them, with FGetFiles already turned into remote ids.
    std::function<void()> OnDownloaded;
    // Runs before the worker changes folder (Folder as asked: a path, ".."
    // or a name in the folder shown).
    std::function<void(const QString &Folder)> OnChangingFolder;
    // Runs in place of Open Selected when files are double-clicked.
    std::function<void()> OnActivateFiles;
    // The local folder transfers start in: the project's folder for the
    // remote one shown, unless the owner knows better.
    QString TransferFolder() const;
    std::function<QString()> LocalFolderForTransfers;
    // An owner with its own transfer commands (the FTP window, whose upload
    // commands follow its local side) lists them in the list menu in place
    // of the page's Upload Files, Upload Folder and Download.
    std::function<QList<QAction *>()> TransferActions;
    // Like TransferActions, for the folder tree's menu.
    std::function<QList<QAction *>()> TreeUploadActions;
    // The FTP window's list offers Copy Location (the item's address) too.
    QAction *CopyLocationAction = nullptr;
    // The FTP window's View menu (its five views and Sort By, the same menu as
    // its toolbar's) stands in the list menu in place of the page's own
    // Sort by and List/Details.
    QMenu *OwnerViewMenu = nullptr;
    // The FTP window's manager names the open item "Edit File" and makes it
    // the menu's default; its modal dialogs leave it out (OK opens there).
    QString OpenSelectedCaption = QStringLiteral("&Open Selected");
    bool OpenSelectedIsDefault = false;
    // True when the owner shows the local folder transfers go to, so a
    // folder download need not ask for a target.
    std::function<bool()> TransferWithoutAsking;
    // The remote list's and the folder tree's context menus.
    void FillListMenu(QMenu &Menu);
    void FillTreeMenu(QMenu &Menu);
    void DownloadTreeFolder();
    // Runs when a transfer started here has sent its files.
    std::function<void()> OnPublished;
    // Where downloads dragged out of the list are put, one fresh folder a
    // drag (tests read it).
    QString LastDragFolder;
    // Makes the data of a drag of the selected remote items: the names for
    // an editor, and files for the desktop that are downloaded only when a
    // drop asks for them.
    QMimeData *MakeDragData();
    // The remote tree's focused folder, as a drag carries it.
    QMimeData *MakeTreeDragData();

protected:
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void onConnected();
    void onDisconnected();
    void onBusy();
    void onReady();
    void onList();
    void onError(const QString &Message);
    void onFileReceived();
    void openDownloaded();
    void listMenu(const QPoint &Pos);
    void listActivated();
    void startDrag();
    bool dragGesture(QEvent *Event, bool &Pressed);
    void publishItems(const QStringList &Items);
    friend class TRemoteDragData;

    QStackedWidget *FStack = nullptr;
    QToolBar *FBar = nullptr;
    QList<QAction *> FTagged; // enabled with the connection
    QAction *FConnect = nullptr, *FDisconnect = nullptr, *FStop = nullptr;
    QAction *FSiteAdd = nullptr, *FSiteRemove = nullptr, *FSiteProps = nullptr;
    QTimer *FDisconnectTimer = nullptr;
    QPoint FPressPos;
    bool FPressed = false;
    bool FTreePressed = false;
    bool FStopAsked = false;
    // A status that outlasts the listing after its command ("Stopped.", a
    // connection made again), and the last command posted when it showed.
    QString FStickyStatus;
    quint64 FStickyUntil = 0;
    bool FNoticeFresh = false;
    int FSitesListener = 0;
    int FFolderListener = 0;
};

} // namespace publishing
