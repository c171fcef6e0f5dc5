#pragma once

// "Browse FTP": local files on the left (shown in the manager, hidden at
// first in the dialogs), the FTP side on the right (the site list, or once
// connected the remote folders and files). It runs as the one
// modeless site manager, or as a modal dialog through which a document is
// opened from a server, saved to it, published with its linked files, or a
// remote folder is picked. Both sides keep back and forward histories and
// bookmarks, and synchronized browsing moves one side along with the other.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QSplitter;
class QToolBar;
class QTreeView;
class QWidget;

namespace foundation {
class TEncoding;
}

namespace publishing {

class TFilexFtpPage;
class TFilexModel;
class TFtpThread;

enum TFtpDialogOperation : int {
    fdoOpen = 0,
    fdoSave,
    fdoFolders,
    fdoPublish,
    fdoManage,
    fdoManageProject,
};

// The visited folders of one side: pushing a folder other than the current
// one cuts the forward entries.
struct TFolderHistory {
    QStringList Items;
    int Index = -1;
    void Push(const QString &Folder);
    // The entry to go to; empty when there is none.
    QString Back();
    QString Forward();
    bool CanBack() const { return Index > 0 && Index < Items.size(); }
    bool CanForward() const { return Index + 1 < Items.size(); }
    void Clear()
    {
        Items.clear();
        Index = -1;
    }
};

// The way from folder From to folder To ("../css", "img", "../../a/b"),
// both absolute and "/"-separated; empty when they are the same. Folders
// meet at a separator, never inside a name, and a way over the root goes
// down the other branch.
QString SynchroRelativePath(const QString &From, const QString &To);

// The folder Browse FTP's "Directory:" names: a path beginning with "/"
// as it is, anything else below the folder shown (Shown); "//", "." and
// ".." and a trailing "/" taken out.
QString PickedRemoteFolder(const QString &Shown, const QString &Typed);

// One button of a path bar: what it shows and the folder it goes to.
struct TPathBarItem {
    QString Caption;
    QString Target;
    bool operator==(const TPathBarItem &) const = default;
};
// The buttons for Folder ("/"-separated): the first stands for the root and
// shows RootCaption (the server's name on the remote side); empty pieces
// between separators are kept, an empty last one is dropped.
QList<TPathBarItem> PathBarItems(const QString &Folder, const QString &RootCaption);

// Shows a transfer's progress: in percent from 64 KB on, in bytes below;
// a negative count empties the bar.
void ShowTransferProgress(QProgressBar *Bar, qint64 Total, qint64 Done);

// A bookmark list: a folder already listed keeps its place; a new one goes
// at the end. Stored as the folders joined with "|".
QStringList SplitBookmarks(const QString &Stored);
void AddBookmark(QStringList &List, const QString &Folder);

class TfrmMain : public QDialog {
public:
    explicit TfrmMain(QWidget *Parent = nullptr);
    ~TfrmMain() override;

    // The one modeless manager for Operation (fdoManage or
    // fdoManageProject); made and brought to the front.
    static TfrmMain *ShowFtpWindow(TFtpDialogOperation Operation);
    static TfrmMain *ShowFtpManager();
    // The manager on the current project: connected to the project's FTP
    // folder, the local side in the project's folder.
    static TfrmMain *ShowFtpProjectManager();
    static TfrmMain *Instance();

    // Sets the operation and arranges the window for it (the bottom panel,
    // the OK caption, folders only for a folder pick).
    void SetOperation(TFtpDialogOperation Operation);
    TFtpDialogOperation Operation() const { return FOperation; }

    // Connects like Other when Other is connected and this one is not: the
    // same site, in Other's current folder.
    void ConnectLikeOther(const QString &ConName, TFtpThread *Other);
    bool BrowseLocal(const QString &Folder);
    QString LocalFolder() const;
    QStringList LocalSelection() const;
    void UploadSelectedHere();
    void DownloadSelected();
    void UploadFolder();
    // Where transfers start on this computer: the local side's folder while
    // it shows, else the current project's folder that stands for the remote
    // one (empty without a project).
    QString TransferFolder() const;
    // Shows or hides the local side. Reset takes the stored share of the
    // width again instead of the one last dragged to.
    void ShowLocalFiles(bool Show, bool Reset = false);
    bool LocalFilesShown() const { return FShowLocalFiles; }
    // The local side's share of the width (0 to 1; 0 until first shown).
    double PanelLeftRatio() const { return FPanelLeftRatio; }
    void UploadFiles();

    // The local side's file commands.
    bool LocalNewFile();
    bool LocalCreateDir();
    // Edits the name of the one selected item in place; with NewName, takes it.
    bool LocalRename(const QString &NewName = QString());
    bool LocalDelete();
    void LocalUp();
    // 0 list, 1 details.
    void SetLocalView(int View);
    // 0 name, 1 date, 2 type, 3 size.
    void SetLocalSort(int Sort);
    // See TRemoteListView.
    void SetRemoteView(int View);
    // 0 name, 1 type, 2 size, 3 date.
    void SetRemoteSort(int Sort);
    // The names the local list shows, in order.
    QStringList LocalShownNames() const;
    // The path bars' buttons.
    QList<TPathBarItem> RemotePathItems() const { return FRemotePathItems; }
    QList<TPathBarItem> LocalPathItems() const { return FLocalPathItems; }
    void RemoteBack();
    void RemoteForward();
    void LocalBack();
    void LocalForward();
    // A remote folder change as the user asks it: the local side follows
    // when browsing is synchronized.
    void ChangeRemoteFolder(const QString &Folder);
    void SetSynchronizedBrowsing(bool On);
    bool SynchronizedBrowsing() const;

    void AddLocalBookmark();
    void AddRemoteBookmark();
    void EditLocalBookmarks();
    void EditRemoteBookmarks();
    QStringList LocalBookmarks;
    QStringList RemoteBookmarks;

    // OK of the dialog operations (also Enter in the name field and a
    // double-click on remote files).
    void CmdOpenExecute();

    // What the caller sets before showing and reads after OK.
    TFtpDialogOperation FOperation = fdoManage;
    QString FName;
    QString FText;
    const foundation::TEncoding *FEncoding = nullptr;
    QString FPublishBase;
    QStringList FGetFiles, FTempFiles;
    bool FWaiting = false;
    bool FStatusOk = false;
    QString TempFtpFileName;

    TFilexFtpPage *Remote = nullptr;
    QTreeView *LocalList = nullptr;
    TFilexModel *LocalModel = nullptr;
    QToolBar *LocalPathBar = nullptr;
    QToolBar *RemotePathBar = nullptr;
    QAction *CmdFilesList = nullptr, *CmdFilesDetails = nullptr;
    QAction *CmdFilesSort[4] = {};
    QAction *CmdView[5] = {};
    QAction *CmdFtpSort[4] = {};
    TFolderHistory RemoteHistory;
    QString RemoteHistoryServer;
    TFolderHistory LocalHistory;

    QWidget *BottomPanel = nullptr;
    QLabel *lbTip = nullptr;
    QLabel *lbFileName = nullptr;
    QLineEdit *edFileName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *CmdSynchronizedBrowsing = nullptr;
    QAction *CmdViewLocalFiles = nullptr;
    QAction *CmdUploadSelectedHere = nullptr;
    QAction *CmdPut = nullptr, *CmdPutDirectory = nullptr, *CmdGet = nullptr, *CmdCopy = nullptr;
    // The narrow bar that stands for the local side while it is hidden.
    QToolBar *LeftBar = nullptr;
    QWidget *LocalPane = nullptr;
    QSplitter *Splitter = nullptr;
    // The remote Name column fills what the other columns leave (170 to 340
    // pixels at 96 dpi).
    void FitRemoteNameColumn();

protected:
    void reject() override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool FClosing = false;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void remoteReady();
    void remoteBusy();
    void remoteConnected();
    void remoteError(const QString &Message);
    void fileReceived();
    void fileSent();
    void remoteSelectionChanged();
    void remoteListed();
    void updateOk();
    void updateLocalHistoryActions();
    void fillBookmarkMenu(QMenu *Menu, bool Local);
    void storeLocalBookmarks();
    void storeRemoteBookmarks();
    void finishModal();
    void fillPathBar(QToolBar *Bar, QList<TPathBarItem> &Shown, const QList<TPathBarItem> &Items,
                     bool Local);
    void updateRemotePathBar();
    void applyProjectStart();
    bool editBookmarks(QStringList &List);

    void applyPanelRatio();
    void enableTransferCommands(bool Enable);

    bool FShowLocalFiles = false;
    double FPanelLeftRatio = 0;
    QList<TPathBarItem> FRemotePathItems, FLocalPathItems;
    int RememberedDetailsColWidth = 180;
    bool FProjectStarted = false;
    bool FPlacementRestored = false;
    QAction *FBack = nullptr, *FForward = nullptr;
    QAction *FLocalBack = nullptr, *FLocalForward = nullptr;
    QMenu *FRemoteBookmarks = nullptr;
    bool FHistoryMove = false;
    // A dialog just connected: the keys go on in the name field.
    bool FNameFocusWhenReady = false;
    bool FLocalHistoryMove = false;
    bool FIsSynchroBrowsing = false;
    bool WaitingForFolderChange = false;
    bool FSynchroChangeStarted = false;
    std::function<void(const QString &)> FPageError;
};

// The modal operations. Each makes a window for its operation, runs it and
// reads its results; true on OK.
// Files := the chosen remote ids, TempFiles := their downloaded copies.
bool FtpBrowseOpen(QStringList &Files, QStringList &TempFiles,
                   const foundation::TEncoding *Encoding);
// Proposes the remote name of a remote document, the file name of a local
// one, nothing for an untitled one ("*..."); FileName := the remote id.
bool FtpBrowseSave(QString &FileName, const QString &Text, const foundation::TEncoding *Encoding);
// Folder := the remote folder as an id with an empty file part.
bool FtpBrowseFolder(QString &Folder);
// Uploads BaseFile and Files (relative to BaseFile's folder).
bool FtpBrowsePublish(const QString &BaseFile, const QString &Text, const QStringList &Files,
                      const foundation::TEncoding *Encoding);
// Runs a modal window and returns its result (tests drive it instead);
// returns the previous runner.
using TFtpBrowseRunner = std::function<int(TfrmMain *Window)>;
TFtpBrowseRunner SetFtpBrowseRunner(TFtpBrowseRunner Runner);

// The bookmark editor the window runs (tests answer it); returns the previous.
using TBookmarkEditor = std::function<bool(QWidget *Owner, QStringList &Items)>;
TBookmarkEditor SetBookmarkEditor(TBookmarkEditor Editor);

} // namespace publishing
