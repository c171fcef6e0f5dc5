#pragma once

// "Add Files to AI Chat": the dialog in which the user picks the files whose
// content goes to the AI service. Suggested, open, recently sent and added
// files come from the caller; the current project's files arrive in
// batches from a worker thread while the dialog is already usable. A
// filter narrows and ranks the list, and files over their size limit are
// marked or cannot be picked at all.

#include "ai/filepicker/aifilepicker.h"
#include "ai/frontend/aiseams.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QThread>

#include <atomic>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ai {

class TfmAIAddFile;

// Lists the project's files and hands them to the dialog in slices.
class TProjectFilesThread : public QThread {
    Q_OBJECT
public:
    TProjectFilesThread(TfmAIAddFile *Form, bool DefaultChecked, TFileCategory Category,
                        const TAIProject &Project, const TSizeThresholds &Other);
    void Stop() { FStopFlag = true; }

protected:
    void run() override;

private:
    TfmAIAddFile *FForm;
    TAIProject FProjectData;
    TFileCategory FCategory;
    bool FDefaultChecked;
    TSizeThresholds FOther;
    std::atomic_bool FStopFlag{false};
};

class TfmAIAddFile : public QDialog {
    Q_OBJECT
public:
    explicit TfmAIAddFile(QWidget *Parent = nullptr);
    ~TfmAIAddFile() override;

    // The files named one per line ("\" or "/"; relative to the project).
    void PopulateList(const QString &FileListText, TFileCategory Category, bool DefaultChecked);
    void PopulateRecentlySentList();
    // The files already sent in this conversation: marked, and listed among
    // the recently sent ones.
    void SetAlreadySentFiles(const QString &FileListText);
    // Starts listing the project in the background; false when the project
    // is not the current one or has no folder.
    bool LoadProjectFilesAsync(const QString &ProjectName, TFileCategory Category,
                               bool DefaultChecked);
    // Files dropped or chosen with "Add Files...".
    void AddFiles(const QStringList &Paths);
    void AddAdditionalFiles();

    // The distinct checked files, full paths, in tree order.
    QStringList GetSelectedFilesFullPath() const;
    int GetSelectedFilesCount() const { return int(GetSelectedFilesFullPath().size()); }

    QString ProjectName() const { return FProject ? FProject->Name : QString(); }
    bool IsLoadingProject() const { return FIsLoadingProject; }
    QTreeWidget *Tree() const { return FTree; }
    QLineEdit *FilterBox() const { return edFilter; }
    QListWidget *AddedList() const { return lbAdded; }
    QTreeWidgetItem *CategoryNode(TFileCategory Category) const;
    // Every file node of a category, in tree order.
    QList<QTreeWidgetItem *> FileNodes(TFileCategory Category) const;
    // The text a node shows in the "File name" column (with its tags).
    QString NodeCaption(QTreeWidgetItem *Node) const;
    const TFileNodeInfo *NodeInfo(QTreeWidgetItem *Node) const;
    void SortBy(TSortType Type);
    void DeselectAll();

    void accept() override;

    // A slice of the project's files (on the main thread).
    void ProcessBatch(const std::vector<TFileNodeInfo> &Batch, bool Last, int Processed);
    void SetProjectTotal(int Total);
    void ProjectLoadEnded();

protected:
    void done(int Result) override;
    void dragEnterEvent(class QDragEnterEvent *Event) override;
    void dragLeaveEvent(class QDragLeaveEvent *Event) override;
    void dropEvent(class QDropEvent *Event) override;
    void resizeEvent(class QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TNode {
        TFileNodeInfo Info;
        TFileCategory Category = TFileCategory::fcAdditional;
        bool Placeholder = false;
        double Score = 0;
        QString Marked;
    };

    QTreeWidgetItem *addNode(TFileCategory Category, const TFileNodeInfo &Info, bool Checked,
                             bool WithIcon);
    bool categoryHolds(TFileCategory Category, const QString &FullName) const;
    QList<QTreeWidgetItem *> allFileNodes() const;
    bool initialCheck(const TFileNodeInfo &Info, bool DefaultChecked) const;
    void setChecked(QTreeWidgetItem *Node, bool Checked);
    void itemChanged(QTreeWidgetItem *Item, int Column);
    void refreshFilter();
    void refreshAddedFiles();
    void refreshNode(QTreeWidgetItem *Node);
    void sortCategory(QTreeWidgetItem *Category);
    void headerClicked(int Column);
    void stopWorker();
    QString projectFolder() const;

    QLineEdit *edFilter = nullptr;
    QTreeWidget *FTree = nullptr;
    QListWidget *lbAdded = nullptr;
    QCheckBox *cbRemember = nullptr;
    QPushButton *btnAddFiles = nullptr;
    QPushButton *btnDeselectAll = nullptr;
    QLabel *lbDrop = nullptr;

    std::optional<TAIProject> FProject;
    TSizeThresholds FOther;
    QSet<QString> FAlreadySentFiles;
    TSortType FSortType = TSortType::stNone;
    bool FSortDescending = false;
    QTreeWidgetItem *FCategoryNodes[kFileCategoryCount] = {};
    QTreeWidgetItem *FLoadingNode = nullptr;
    QHash<QTreeWidgetItem *, TNode> FNodes;
    TProjectFilesThread *FProjectLoadingThread = nullptr;
    bool FIsLoadingProject = false;
    int FProcessedFilesCount = 0;
    int FTotalFilesCount = 0;
    QStringList FAddedFilesFullPath;
    bool FFormClosed = false;
    int FUpdating = 0;
};

} // namespace ai
