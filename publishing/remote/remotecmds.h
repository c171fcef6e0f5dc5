#pragma once

// The remote file commands the FTP window and the file explorer's FTP page
// share: each turns the selection of a listing view into commands for the
// owner's worker thread, after asking the user what is needed.

#include "publishing/ftp/ftptypes.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace foundation {
class TEncoding;
}

namespace publishing {

class TFtpThread;
class TFileListViewHelper;

// The dialogs these commands show. Each has a plain default built on the
// program's prompts; the FTP window installs its own forms.
struct TRemoteCommandDialogs {
    // The move form: Caption, Label, the history of earlier targets, and
    // the text (proposal in, answer out). False on Cancel.
    std::function<bool(const QString &Caption, const QString &Label, const QStringList &History,
                       QString &Text)>
        Move;
    // The permissions form: Value (octal digits) in and out; Recursive is
    // offered when ShowRecursive. False on Cancel.
    std::function<bool(QString &Value, bool ShowRecursive, bool &Recursive)> Chmod;
    // The confirm form: its text; the tag of the button pressed (1
    // Overwrite, 2 Skip, 3 Overwrite All, 4 Skip All, 0 closed).
    std::function<int(QWidget *Owner, const QString &Text)> Confirm;
    // The folder dialog: Caption, the start folder; empty on Cancel.
    std::function<QString(const QString &Caption, const QString &Start)> Folder;
    // The upload file dialog: the chosen files.
    std::function<QStringList(QWidget *Owner, const QString &Start)> UploadFiles;
    // The clipboard.
    std::function<void(const QString &Text)> Copy;
};
TRemoteCommandDialogs &RemoteCommandDialogs();
void ResetRemoteCommandDialogs();

// The histories of the move and duplicate dialogs (kept for the run).
QStringList &FtpMoveHistory();
QStringList &FtpDuplicateHistory();

void FtpRenameSelected(TFtpThread *Thread, TFileListViewHelper *View);
void RenameListSelection(TFtpThread *Thread, TFileListViewHelper *View);
void FtpRenameTreeFolder(TFtpThread *Thread, TFileListViewHelper *View);
void RenameTreeFolder(TFtpThread *Thread, TFileListViewHelper *View, const QString &ParentDir,
                      const QString &Name);
void FtpDuplicateSelected(TFtpThread *Thread, TFileListViewHelper *View, const QString &LocalTemp);
void DuplicateRemoteFile(TFtpThread *Thread, TFileListViewHelper *View, const QString &Dir,
                         const QString &LocalTemp);
void FtpMoveSelected(TFtpThread *Thread, TFileListViewHelper *View);
void FtpMoveTreeFolder(TFtpThread *Thread, TFileListViewHelper *View);
void MoveSelectedItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &ParentDir);
void FtpDeleteSelected(TFtpThread *Thread, TFileListViewHelper *View);
void FtpDeleteTreeFolder(TFtpThread *Thread, TFileListViewHelper *View);
void DeleteSelectedItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &ParentDir);
void FtpMakeDirPrompt(TFtpThread *Thread);
void FtpNewRemoteFile(TFtpThread *Thread, const foundation::TEncoding *Encoding);
void FtpUploadDroppedFiles(TFtpThread *Thread, TFileListViewHelper *View);
void FtpUploadFileList(TFtpThread *Thread, const QStringList &Files);
void FtpUploadWithDialog(TFtpThread *Thread, QWidget *Owner, const QString &InitialDir);
void FtpUploadRelativeFiles(TFtpThread *Thread, QStringList &RelNames, const QString &BaseDir,
                            const QStringList &BaseDirs);
void FtpDownloadRelativeFiles(TFtpThread *Thread, QStringList &RelNames, const QString &BaseDir);
void FtpDownloadSelected(TFtpThread *Thread, TFileListViewHelper *View, const QString &TargetDir,
                         bool NoPrompt);
void FtpDownloadTreeFolders(TFtpThread *Thread, TFileListViewHelper *View, const QString &TargetDir,
                            bool NoPrompt);
void FtpCopyUrl(TFtpThread *Thread, TFileListViewHelper *View);
void ChmodItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &PermString);
void FtpChmodSelected(TFtpThread *Thread, TFileListViewHelper *View);
void FtpChmodTreeFolder(TFtpThread *Thread, TFileListViewHelper *View);
void AskFtpOverwrite(QWidget *Owner, const QString &FileName, TFtpOverwriteAction &Action,
                     bool &ForAll, const QString &LocalDate, const QString &RemoteDate);

// The text that tells which names were deleted and which were not, after a
// deletion where something failed; empty when everything went.
QString DeleteOutcomeText(const QStringList &Asked, const QStringList &Failed,
                          const QStringList &Deleted);

} // namespace publishing
