#pragma once

// "Publish Project to FTP": the project's files (or the files of folders
// dropped onto a remote folder) with their last change and last upload, to
// check the ones to send; and "Upload Linked Files", which offers the local
// files a published page links to.

#include "publishing/projects/projects.h"
#include "publishing/projects/publishscan.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace publishing {

class TfmPublishProject : public QDialog {
public:
    explicit TfmPublishProject(QWidget *Parent);
    ~TfmPublishProject() override;

    // Only one selection window at a time.
    static TfmPublishProject *Instance();

    QString ProjectName;
    QString ProjectFolder;
    QStringList PublishProjectFoldersAndFiles;
    QString ProjectFilter = QStringLiteral("*.*");
    foundation::TStringArray ProjectExcludeFilters;
    QString PublishSubfolder;

    QLabel *lbInstruction = nullptr;
    QComboBox *cbxFilter = nullptr;
    QTreeWidget *VST = nullptr;
    QCheckBox *cbAutoSelect = nullptr;
    QCheckBox *cbRemember = nullptr;
    QPushButton *btnPublish = nullptr;
    QMenu *Popup = nullptr;
    QAction *actMarkPublished = nullptr;
    QAction *actCompare = nullptr;

    // The rows as listed, their checked state kept up to date.
    QList<TMyFileRec> Rows() const;

    void LoadFileList();
    void MarkAll();
    void UnmarkAll();
    void MarkSelected();
    void MarkSelectedAsPublished();
    void CompareSelectedWithRemote();
    // What "Publish" hands back: the checked rows' names and base folders.
    void CollectChecked(QStringList &Files, QStringList &BaseDirs) const;
    // Remembers the selection and the options (publish.ini).
    void SaveChecked();

    // The compare-with-remote command, installed by the shell's commands.
    static std::function<void(const QString &FileName)> &CompareWithRemoteHandler();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void paintChecked(QTreeWidgetItem *Item);
    QTreeWidgetItem *addItem(const TMyFileRec &Rec, bool WithIcon);
    void filterChanged();
    bool FLoading = false;
};

bool SelectProjectFilesToPublish(QWidget *Owner, QStringList &Files, QStringList &BaseDirs,
                                 const QString &ProjectName, const TProjectFolder &Project);
bool SelectDroppedFilesToPublish(QWidget *Owner, QStringList &Files, QStringList &BaseDirs,
                                 const QStringList &Items, const QString &Subfolder,
                                 const QString &ProjectName, bool SelectAll);
// Files in: the candidates; out: the ones left checked (empty on Skip).
void SelectLinkedFilesToUpload(QWidget *Owner, QStringList &Files);

} // namespace publishing
