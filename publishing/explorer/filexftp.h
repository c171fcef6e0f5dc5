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

class QLabel;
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

// The drag format of remote names (one a line: the connection name, then the
// names as they are in the folder shown).
inline constexpr char kFilexFtpMime[] = "application/x-corvane-filex-ftp";

class TFilexFtpPage : public QWidget {
public:
    explicit TFilexFtpPage(QWidget *Parent = nullptr);
    ~TFilexFtpPage() override;

    void RefreshFtpSiteList();
    // Connects to the site tree's selected node; false when nothing was started.
    bool Connect();
    void Disconnect();
    void LevelUp();
    void ChangeInto(const QString &Folder);
    void Refresh();
    // Downloads the selected files and opens them as documents.
    void OpenSelected();
    // Uploads local files into the folder shown.
    void UploadFiles(const QStringList &Files);
    void ApplyFilter(const QString &Text);
    void EnableFtpActions(bool Enable);
    // Inserts the first selected remote file into the active document.
    void DragInFtp();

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

    QStackedWidget *FStack = nullptr;
    QToolBar *FBar = nullptr;
    QList<QAction *> FTagged; // enabled with the connection
    QAction *FConnect = nullptr, *FDisconnect = nullptr, *FStop = nullptr;
    QAction *FSiteAdd = nullptr, *FSiteRemove = nullptr;
    QTimer *FDisconnectTimer = nullptr;
    QPoint FPressPos;
    bool FPressed = false;
};

} // namespace publishing
