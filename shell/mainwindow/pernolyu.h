#pragma once

// The main window: the dock site with the document area and the tool
// panels, the status bar, menus and toolbars, popup menus and the shell's
// timers. Its creation loads the environment, its first showing opens the
// documents and starts the background work, and its close and destruction
// save everything and stop the services, each in a fixed order.

#include "foundation/constants.h"
#include "platform/SessionEndBlock.h"
#include "shell/mainwindow/childformmanager.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace platform {
class LocalChannelServer;
class NamedMutex;
} // namespace platform

namespace shell {

// Where the main window opens, given the areas of the screens present (the
// primary one first): the stored place, always reachable there (no larger
// than its screen, its top on it and enough of it beside the screen's edges to
// take hold of; a place on a screen now gone comes back centred on the
// primary one), else a default size centred on the primary screen.
QRect MainWindowPlacement(const foundation::TWindowRect &Stored, const QList<QRect> &Screens);
// The outer rectangle (title bar and borders included) of a window moved, and
// made smaller where it must, so that its title bar lies on Screen and the
// window fits it: the place to give it.
QRect ReachableFrame(const QRect &Frame, const QRect &Screen);

class TDocumentArea;
class TPendingFilesQueue;

// Steps of the main window's life that belong to parts of the shell built
// later (layouts, themes, panels, notifications, the first-run wizard, the
// data module's services). Each is empty until its part exists; the main
// window then skips it.
struct TMirovelSteps {
    std::function<void()> RunWelcomeWizard;
    std::function<void()> ApplyInterfaceStyle;
    // Menus, toolbars and popup menus ("Default.lay", "Editor.pop", "Tab.pop").
    std::function<void()> LoadBarLayout;
    std::function<void()> SaveBarLayout;
    // The dock layout ("Default.lmd"); false when it could not be loaded.
    std::function<bool(const QString &FileName)> LoadDockLayout;
    std::function<void(const QString &FileName)> SaveDockLayout;
    // The document-zone layout ("docs.xml").
    std::function<void(const QString &FileName)> LoadDocsLayout;
    std::function<void(const QString &FileName)> SaveDocsLayout;
    std::function<void()> LoadHiddenPanels;
    std::function<void()> SaveHiddenPanels;
    std::function<void()> ApplyToolbarLock;
    // Creates the contents of the tool panels the loaded layout shows.
    std::function<void()> CreateShownPanels;
    std::function<void()> StartClipboardMonitor;
    std::function<void()> StopClipboardMonitor;
    std::function<void()> CreateNotificationCenter;
    // SkipExitNotification: the session is ending.
    std::function<void(bool SkipExitNotification)> FreeNotificationCenter;
    std::function<void()> PruneMemoryFile;
    std::function<void()> WriteSettingsArchive;
    std::function<void()> UnpackSettingsArchive;
    // Gives the focus to the active document's editor.
    std::function<void()> SetEditorFocus;
};
TMirovelSteps &MirovelSteps();

// Process-wide flags of the main window.
extern bool CreatingMainWindow;
extern bool ClosingAllDocuments;
extern bool ClosedByMessage;
extern QString SupportedExtensions;

class TMirovel : public QMainWindow, public TDocumentHost {
    Q_OBJECT
public:
    // Runs the creation handler. CommandLine holds the program's arguments
    // (without the program itself), read at the first showing.
    explicit TMirovel(const QStringList &CommandLine = {}, QWidget *Parent = nullptr);
    ~TMirovel() override;

    TDocumentArea *DocumentArea() const override { return DockSite; }

    // ---- components ----
    TDocumentArea *DockSite;
    QDockWidget *dockPanelAIChat;
    QDockWidget *dockPanelClipboard;
    QDockWidget *dockPanelCodeExplorer;
    QDockWidget *dockPanelFileExplorer;
    QDockWidget *dockPanelInspector;
    QDockWidget *dockPanelLibrary;
    QDockWidget *dockPanelOutput;
    QDockWidget *dockPanelSearch;
    QList<QDockWidget *> DockPanels() const;

    QLabel *StatusPanelPosition;
    QLabel *StatusPanelModified;
    QLabel *StatusPanelSize;
    QLabel *StatusPanelEncoding;
    QLabel *StatusPanelMain;
    QLabel *StatusPanelProject;

    QToolBar *barStandard, *barSearch, *barHTML, *barHTMLFormatting, *barHTMLTables, *barHTMLForms,
        *barCSS, *barWeb, *barNavigate, *barAI;
    QList<QToolBar *> Toolbars() const;
    // The categories menu and toolbar items are grouped by.
    static const QStringList &ItemCategories();

    QMenu *PopupMenu, *TaskbarPopup, *PreviewPopup, *HeadingPopup, *MRUPopup, *NewDocPopup,
        *TidyPopup, *ProjectPopup, *EncodingPopup, *DebugPopup, *MinimapPopup;

    // The find box, the URL box, the project list and the related-styles
    // menu (its items are made each time it opens).
    QComboBox *cbxFind = nullptr;
    QComboBox *cbxURL = nullptr;
    QMenu *LstProjects = nullptr;
    QMenu *cmdRelatedStyles = nullptr;
    // The project the list shows as current; empty for none.
    void SetProjectListSelection(const QString &Project);
    QString ProjectListSelection() const { return FProjectSelection; }

    QTimer *RecoveryTimer;
    QTimer *ToolbarTimer;
    QTimer *FloatingTimer;
    QTimer *TmpTimer;

    // ---- fields ----
    int FGlobalNavIdxCounter = 0;
    int FlagTabToClose = -1;
    QStringList OldPrevFilesList;
    TPendingFilesQueue *PendingFiles;
    bool FlagWindowsShuttingDown = false;
    bool FlagUserLikesMDI = false;
    bool FlagLockEditorKeyUp = false;
    bool MustShowOutputWindowAfterInitialization = false;
    // Temporary files registered by any part of the program, deleted at
    // destruction.
    QStringList TempFiles;
    bool CssToolbarVisibilityToSet = false;
    // Why the session may not end yet, while it is asked to; also told to the
    // desktop's session manager.
    QString ShutdownBlockReason;
    void SetShutdownBlockReason(const QString &Reason);
    platform::TSessionEndBlock FSessionEndBlock;
    QStringList CommandLine;

    // ---- handlers, in the order the window's life runs them ----
    void FormCreate();
    void FormShow();
    // The close request; false refuses the close.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();

    // Opens dropped files: ".flist" files as file lists, others as files.
    // Names that are empty or no existing files are skipped.
    void DropFiles(const QStringList &Names);
    // The next value of the navigation history counter shared by all documents.
    int GetNavBackItemCounter();
    // Docks a new document window as the last tab of the active document's
    // tab group.
    void DockDocumentWindow(QWidget *Window, const QString &Caption, const QString &Hint,
                            bool Show);
    // Acts on what happens in a document area of the program (the main
    // window's or a floating window's): activation, closing, tab menus,
    // floating, and the arrangement changing.
    void WatchDocumentArea(TDocumentArea *Area);
    // Closes a document window through its own close question; true when it closed.
    bool CloseDocumentWindow(QWidget *Window);
    // Called when a document window has closed.
    void ClosedWindow(bool WasActive);
    // The tab of a closing document window goes; its group goes with it when
    // it was the last, and the area's shown document becomes the active one.
    void RemoveDocumentPanel(QWidget *Window);
    // The files of the last run's "Open Documents" list that exist, opened
    // as one batch; true when any was opened.
    bool ReopenLastDocuments();
    // Registers a temporary file for deletion at destruction.
    void AddTempFile(const QString &FileName);
    // The session is ending: run the normal close with its questions; false
    // when the user kept the program open.
    bool QueryEndSession();
    // A request to end from outside that nobody can answer (a logout, a
    // kill): no question is asked and no work is lost. Unsaved documents go
    // to the crash-recovery store, which the next start offers back, and the
    // program ends.
    void EndKeepingUnsavedWork();

    bool FirstShowDone() const { return FFirstShowDone; }
    // The running program's window: the first showing's steps (which open the documents
    // named on the command line) wait until the window is on the screen and painted, so
    // that a big document is opened in a window the user already sees.
    void SetFirstShowAfterPaint(bool Value) { FFirstShowAfterPaint = Value; }
    bool DestroyDone() const { return FDestroyDone; }

protected:
    bool event(QEvent *Event) override;
    // The panels and toolbars to show or hide, on a right click beside them.
    QMenu *createPopupMenu() override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    void createComponents();
    void createDockPanels();
    void createStatusBar();
    void createToolbars();
    void createMenus();
    void createTimers();
    void createServiceControls();
    void listenForHandoff();
    void applyWindowPlacement();
    // The window's place as it stands (its normal place when maximised).
    foundation::TWindowRect currentPlacement() const;
    // Stores the place once moves and resizes settle, so that a run that
    // ends without its close (a crash, a kill) starts the next one there.
    void placementChanged();
    void storePlacement();
    QTimer *FPlacementTimer = nullptr;
    void recordOpenDocuments();
    void documentActivated(QWidget *Window);
    void discardClosedDocument(QWidget *Window);
    void activateNextDocument();
    bool closeDocument(QWidget *Window);

    std::unique_ptr<platform::LocalChannelServer> FHandoffServer;
    std::unique_ptr<platform::NamedMutex> FReadyMutex;
    // Writes the crash-recovery copy of the arrangement once changes settle.
    QTimer *FRecoveryLayoutTimer = nullptr;
    // The first showing stopped early: the program is being ended.
    bool FStartupCut = false;
    bool FAskingRecovery = false;
    // The area of the document closed last: the next active document is
    // taken from it.
    QPointer<TDocumentArea> FClosingArea;
    QString FProjectSelection;
    bool FFirstShowDone = false;
    bool FFirstShowAfterPaint = false;
    bool FCloseAccepted = false;
    bool FDestroyDone = false;
    // The crash reporter's filter that keeps errors of the shutdown quiet
    // once the close is accepted; -1 before.
    int FShutdownFilter = -1;
    void acceptClose();
    // The recovery store holds unsaved work for the next start.
    bool FKeepRecovery = false;
};

// The main window of this run; null before it is created and after it is gone.
TMirovel *Mirovel();

} // namespace shell
