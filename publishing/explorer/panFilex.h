#pragma once

// The docked File Explorer: local folders (a folder tree above a file list),
// the current project's folders, and a page that browses FTP sites. Files
// open in editors, go into documents as markup (by menu or by dragging them
// onto an editor), and are created, renamed and moved to the desktop trash
// here.

#include <QFileSystemModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QAction;
class QActionGroup;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace publishing {

class TFilexFtpPage;

// The drag format of the explorer's local files (the paths, one a line).
inline constexpr char kFilexLocalMime[] = "application/x-corvane-filex-local";

// The files of the local disk as the explorer and the FTP window's local side
// show them: a file system model without the pages and copies the preview
// generates beside the user's documents (they come and go while a preview
// shows and are not the user's). Its drags carry the explorer's own format
// and copy only: a drop on an editor inserts markup and must never move the
// file. The file system calls take and give this model's indexes.
class TFilexModel : public QSortFilterProxyModel {
public:
    explicit TFilexModel(QObject *Parent = nullptr);

    QModelIndex setRootPath(const QString &Path);
    QString rootPath() const { return FSource->rootPath(); }
    using QSortFilterProxyModel::index;
    QModelIndex index(const QString &Path, int Column = 0) const;
    QString filePath(const QModelIndex &Index) const;
    QString fileName(const QModelIndex &Index) const;
    bool isDir(const QModelIndex &Index) const;
    void setFilter(QDir::Filters Filters) { FSource->setFilter(Filters); }
    void setNameFilters(const QStringList &Filters) { FSource->setNameFilters(Filters); }
    void setNameFilterDisables(bool Enable) { FSource->setNameFilterDisables(Enable); }
    void setReadOnly(bool ReadOnly) { FSource->setReadOnly(ReadOnly); }

    // The file system's own order (folders first), not the text of the cells.
    void sort(int Column, Qt::SortOrder Order = Qt::AscendingOrder) override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

protected:
    bool filterAcceptsRow(int Row, const QModelIndex &Parent) const override;

private:
    QFileSystemModel *FSource;
};

// What the panel needs of the current project. The project store fills it;
// until then there is no current project.
struct TFilexProject {
    QString Name;
    QString RootFolder;
    QString FileTypes;      // ;-separated masks
    QString ExcludeFilters; // ;-separated masks
    QString LastFolder;
};
using TFilexProjectReader = std::function<bool(TFilexProject &Project)>;
void SetFilexProjectReader(TFilexProjectReader Reader);
// Keeps the folder the Project page shows with the current project.
void SetFilexProjectLastFolderWriter(std::function<void(const QString &Folder)> Writer);
// The Project page's own entries of the context menu (upload, reload,
// delete remotely, compare) for the selected path.
using TFilexProjectMenu = std::function<void(QMenu &Menu, const QString &Path)>;
void SetFilexProjectMenu(TFilexProjectMenu Filler);
void InstallFilexProjectPage();
// The file explorer's services to the shell and the documents.
void InstallFilexServices();
// "Publish to FTP..." of a folder below the current project's root: the
// files the user marks go to the matching remote subfolder, and their
// upload times are recorded below it. False when nothing was started.
bool PublishProjectFolder(const QString &Folder);

class TpnFilex : public QWidget {
public:
    explicit TpnFilex(QWidget *Parent = nullptr);
    ~TpnFilex() override;

    // The one panel of the program; null until it is made.
    static TpnFilex *Instance();

    // --- the pages ----------------------------------------------------------------------
    enum TPage { pgFolders, pgProject, pgFtp };
    // Applies a page; User: a click (the folder of the page left is remembered).
    void cmdLocalClick(TPage Page, bool User);
    TPage CurrentPage() const { return FPage; }
    bool ActivateProject(const QString &ProjectName);

    // --- the local views ----------------------------------------------------------------
    void RefreshOptions();
    void RefreshFileExplorer();
    void RememberLastFolder();
    void RememberProjectLastFolder();
    // Shows Folder in the views (the list's root; the tree selects it).
    bool BrowseTo(const QString &Folder);
    QString ListRoot() const;
    QString TreePath() const;
    // The selected paths of the tree (FromTree) or the list.
    QStringList SelectedPaths(bool FromTree) const;
    void SetViewMode(int Mode); // 0 combined, 1 list, 2 tree
    void SetViewDetails(bool On);
    // Kind 1 name, 2 date, 3 type, 4 size: the same kind again flips the order.
    void ChooseSort(int Kind);
    void ApplySort();

    // --- the commands -------------------------------------------------------------------
    void ExplorerOpenFile(const QString &FileName, bool ExecImages);
    void InsertSelected(bool FromTree);
    bool NewFile();
    bool MakeDir();
    // Moves the selection to the desktop trash after asking; the paths that
    // could not be moved are reported.
    bool DeleteSelected(bool FromTree);
    bool RenameSelected(bool FromTree, const QString &NewName = QString());
    void Up();
    void CmdCurrDirExecute();
    void ShowSettings();
    // Puts the selection on the clipboard as files, for a file manager to
    // paste (Cut: the file manager moves them).
    bool CopySelected(bool FromTree, bool Cut);
    // Opens the folder the views show (Tree view: the selected item's
    // folder) in the desktop's file manager.
    void OpenInFileManager();
    // The project page's bar commands: the main window's Project menu
    // under the "Projects" button, and "Publish Project to FTP".
    void PopupProjectMenu();
    // Builds the context menu the tree (FromTree) or the list shows for its
    // selection; tests read it.
    void FillLocalMenu(QMenu &Menu, bool FromTree);

    TFilexFtpPage *FtpPage() const { return FFtpPage; }
    // The bar's page-bound commands ("Projects", "Publish Project to FTP",
    // "Options...").
    QAction *ProjectsAction() const { return FProjectsAction; }
    QAction *PublishAction() const { return FPublishAction; }
    QAction *OptionsAction() const { return FOptionsAction; }

    QTreeView *ShellTree = nullptr;
    QTreeView *FileList = nullptr;
    TFilexModel *TreeModel = nullptr;
    TFilexModel *ListModel = nullptr;
    QSplitter *Splitter = nullptr;
    QString CurrentFileFilter;
    QString CurrentExcludeFilters;
    bool FlagAlreadyShown = false;
    bool FlagMenuFromTree = false;

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void buildLocalPage(QWidget *Page);
    void applyFilter();
    bool isExcluded(const QString &Path, bool IsDir) const;
    void hideExcluded(QTreeView *View, TFilexModel *Model, const QModelIndex &Parent, int First,
                      int Last);
    void hideExcludedRows();
    void setTreeRoot(const QString &Root);
    QString treeRootPath() const;
    void localMenu(bool FromTree, const QPoint &Pos);
    void openIndex(bool FromTree, const QModelIndex &Index);
    QString menuFolder() const;
    void showPageCommands();
    void setListRoot(const QString &Folder);
    void revealInTree(const QModelIndex &Index);
    void keepRevealed();

    TPage FPage = pgFolders;
    QStackedWidget *FPages = nullptr;
    QToolButton *FButtons[3] = {};
    TFilexFtpPage *FFtpPage = nullptr;
    QWidget *FProjectsButton = nullptr;
    QAction *FViewActions[3] = {};
    QAction *FDetailsAction = nullptr;
    QAction *FOptionsAction = nullptr;
    QAction *FProjectsAction = nullptr;
    QAction *FPublishAction = nullptr;
    int FRememberedDetailsColWidth = 200;
    bool FDetailsOn = false;
    QAction *FSortActions[4] = {};
    QString FLastProject;
    QString FTreeRoot;
    int FViewMode = 0;
    // The folder the tree was sent to, kept in sight while the tree fills in.
    QPersistentModelIndex FReveal;
    bool FRevealing = false;
    bool FRevealPosted = false;
};

// The settings dialog's choices.
struct TFilexSettingsValues {
    QString Filter;
    int Root = 1; // 0 desktop, 1 the drives, 2 a custom folder
    QString Folder;
    bool ShowHidden = true;
};
// Applies the dialog's values to the options; a custom folder that does not
// exist keeps the previous root.
void ApplyFilexSettings(const TFilexSettingsValues &Values);
bool ShowFilexSettings(QWidget *Owner);

// The local file commands the panel and the FTP window share. Each asks
// what it needs (the name; whether to trash) and reports failures itself.
// Path := what was made.
bool CreateLocalFile(const QString &Folder, QString *Path = nullptr);
bool CreateLocalFolder(const QString &Folder, QString *Path = nullptr);
// Edits Item's name in View; with NewName, renames it at once.
bool RenameLocalItem(QAbstractItemView *View, const QModelIndex &Item, const QString &NewName);
// Moves Paths to the desktop trash after one question; Refresh runs once the
// items are gone, before failures are reported.
bool TrashLocalItems(const QStringList &Paths, const std::function<void()> &Refresh);

// The FTP page as the panel shows it: the site tree's menu (with "Edit FTP
// Site..."), Remove and Edit only for a site, the remote list's keys
// (Backspace, Delete, F2), name tips, and the filter box's select-all.
void InstallFtpPageExtras(TFilexFtpPage *Page);
// The site tree's menu: Connect, Disconnect, Add, Remove, Edit, FTP Options.
void FillFtpSiteMenu(TFilexFtpPage *Page, QMenu &Menu);

// "Properties": the desktop file manager's properties window for Paths,
// asked over the session bus; told when no file manager offers one.
void ShowFileProperties(const QStringList &Paths);
// The program and arguments of that request (tests read them).
QStringList FilePropertiesCall(const QStringList &Paths);
// Runs the request in place of a process (tests): true when shown.
using TFilePropertiesRunner =
    std::function<bool(const QString &Program, const QStringList &Arguments)>;
void SetFilePropertiesRunner(TFilePropertiesRunner Runner);

// Makes the panel the shell's File Explorer, and editors take its drags.
void InstallFileExplorer();

// "Open from FTP" and "Save to FTP" through the modal FTP window. Save to
// FTP makes the active document the remote file chosen.
void OpenFromFtp();
bool SaveToFtp();

} // namespace publishing
