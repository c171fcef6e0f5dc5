/*
 * Turns the selection of a remote listing into commands for the FTP worker thread, asking the user
 * for names, targets or confirmation first. An entry point refreshes the view's SelectedFiles and
 * SelectedDirs, then a helper such as MoveSelectedItems or DeleteSelectedItems works from those
 * lists, so the refresh has to come first. Some questions use the foundation prompts directly,
 * others go through the replaceable functions of RemoteCommandDialogs(); a cancelled name or
 * target prompt ends the command with nothing sent. The dialog table and the two target histories
 * are function statics shared by all callers. Transfers pass local and remote names as parallel
 * lists, where entry i of one belongs to entry i of the other.
 */
#include "publishing/remote/remotecmds.h"

#include "publishing/ftp/ftpthread.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/sites/ftp_lib.h"

#include "foundation/myunicode.h"
#include "foundation/prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMutexLocker>
#include <QTreeWidget>

namespace publishing {

namespace {

const QString kDirPrompt = QStringLiteral("Type the name of the directory:");
const QString kFilePrompt = QStringLiteral("Type the name of the file:");

// Past this many names a question lists the first ones and counts the rest.
constexpr int kListedNames = 20;

// Widgets need a QApplication. Under a plain QCoreApplication, or with no application object at
// all, the cast gives null and the defaults below avoid file dialogs and the clipboard.
bool hasGui()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

// Builds the table from scratch on each call, so ResetRemoteCommandDialogs can use it to drop
// forms installed later.
TRemoteCommandDialogs defaultDialogs()
{
    TRemoteCommandDialogs d;
    // The plain prompt has no place for a history, so that argument goes unnamed. Text is both the
    // proposal and the answer.
    d.Move = [](const QString &Caption, const QString &Label, const QStringList &, QString &Text) {
        return foundation::InputQuery(Caption, Label, Text);
    };
    d.Chmod = [](QString &Value, bool ShowRecursive, bool &Recursive) {
        // A single text prompt cannot offer the recursive choice, so the caller always gets false
        // here, even when folders are selected.
        Recursive = false;
        (void)ShowRecursive;
        return foundation::InputQuery(QStringLiteral("Permissions / CHMOD"),
                                      QStringLiteral("Permissions (octal):"), Value);
    };
    // Translates the prompt's answer into the button tags that AskFtpOverwrite reads. This default
    // yields 0 to 3; tag 4 (Skip All) can only come from another form installed in its place.
    d.Confirm = [](QWidget *, const QString &Text) {
        switch (foundation::AskQuestion(Text + QStringLiteral("\r\n\r\nOverwrite it?"),
                                        foundation::PromptButtons::YesNoCancelAll,
                                        foundation::MessageKind::Question,
                                        foundation::PromptAnswer::No, QStringLiteral("Confirm"))) {
        case foundation::PromptAnswer::Yes:
            return 1;
        case foundation::PromptAnswer::No:
            return 2;
        case foundation::PromptAnswer::All:
            return 3;
        // Cancel and a closed prompt both end here. Tag 0 makes AskFtpOverwrite leave the caller's
        // Action as it was.
        default:
            return 0;
        }
    };
    // Without a GUI the empty string reads as Cancel, so a download that needs a folder stops
    // before anything is queued.
    d.Folder = [](const QString &Caption, const QString &Start) {
        return hasGui() ? QFileDialog::getExistingDirectory(nullptr, Caption, Start) : QString();
    };
    d.UploadFiles = [](QWidget *Owner, const QString &Start) {
        if (!hasGui())
            return QStringList();
        return QFileDialog::getOpenFileNames(
            Owner, QStringLiteral("Upload"), Start,
            QStringLiteral("All Files (*);;Image Files (*.gif *.jpg *.png *.bmp)"));
    };
    d.Copy = [](const QString &Text) {
        if (hasGui())
            QGuiApplication::clipboard()->setText(Text);
    };
    return d;
}

QString quoted(const QString &Name)
{
    return QLatin1Char('"') + Name + QLatin1Char('"');
}

// Puts each name on its own indented line and cuts the list at kListedNames. With 23 names the
// result is 20 name lines and then "... and 3 more"; with exactly 20 there is no extra line.
// Suffix goes behind each name, which DeleteSelectedItems uses to mark folders with a slash.
QString listed(const QStringList &Names, const QString &Suffix = QString())
{
    QStringList lines;
    for (int i = 0; i < Names.size() && i < kListedNames; ++i)
        lines << QStringLiteral("    ") + Names[i] + Suffix;
    if (Names.size() > kListedNames)
        lines << QStringLiteral("    ... and %1 more").arg(Names.size() - kListedNames);
    return lines.join(QStringLiteral("\r\n"));
}

// Keeps the newest entry first and skips blank text. Text that is already in the list keeps its
// old place, and the comparison is case-sensitive, as remote paths may be.
void remember(QStringList &History, const QString &Text)
{
    const QString t = Text.trimmed();
    if (!t.isEmpty() && !History.contains(t))
        History.prepend(t);
}

// Makes sure that a name can be appended directly: "/www" becomes "/www/", and "/www/" stays as it
// is. An empty Dir becomes "/".
QString remoteWithSlash(QString Dir)
{
    if (!Dir.endsWith(QLatin1Char('/')))
        Dir += QLatin1Char('/');
    return Dir;
}

// Builds a local path with forward slashes in the name part: "/home/site" and "img\a.png" give
// "/home/site/img/a.png". Folder must not be empty, since an empty one would turn "a.txt" into
// "/a.txt".
QString localJoin(QString Folder, const QString &Name)
{
    if (!Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    return Folder + QString(Name).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// Returns the one table by reference, so a form assigned to a member takes effect for later
// commands throughout the program. It is filled with the defaults on first use.
TRemoteCommandDialogs &RemoteCommandDialogs()
{
    static TRemoteCommandDialogs dialogs = defaultDialogs();
    return dialogs;
}

void ResetRemoteCommandDialogs()
{
    RemoteCommandDialogs() = defaultDialogs();
}

// Handed to the move form as suggestions and extended by remember() after each accepted answer. It
// is separate from the duplicate history because these entries are folders, while those are file
// names.
QStringList &FtpMoveHistory()
{
    static QStringList list;
    return list;
}

QStringList &FtpDuplicateHistory()
{
    static QStringList list;
    return list;
}

// --- rename ------------------------------------------------------------------------

void FtpRenameSelected(TFtpThread *Thread, TFileListViewHelper *View)
{
    // Commands that depend on the listing stop silently when there is no connection, before the
    // view is touched.
    if (!Thread->Connected())
        return;
    View->RefreshSelectedLists();
    RenameListSelection(Thread, View);
}

// Renames one item even when more are selected. A single selected folder wins over selected files;
// otherwise the first file is taken. Several folders with no file among them do nothing.
void RenameListSelection(TFtpThread *Thread, TFileListViewHelper *View)
{
    QString old;
    QString prompt;
    if (View->SelectedDirs.size() == 1) {
        old = View->SelectedDirs.first();
        prompt = kDirPrompt;
    } else if (!View->SelectedFiles.isEmpty()) {
        old = View->SelectedFiles.first();
        prompt = kFilePrompt;
    } else {
        return;
    }
    QString name = old;
    if (!foundation::InputQuery(QString(), prompt, name))
        return;
    // An empty or unchanged name would be a pointless request, so no command is sent for it.
    if (!name.isEmpty() && name != old)
        Thread->Rename(old, name);
}

void FtpRenameTreeFolder(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedTreeDir(false);
    // SafeParentDir is read only after RefreshSelectedTreeDir, together with the folder name it
    // belongs to.
    if (View->SelectedDirs.size() == 1)
        RenameTreeFolder(Thread, View, View->SafeParentDir, View->SelectedDirs.first());
}

// Differs from RenameListSelection in that the parent folder is passed along: a folder picked in
// the tree need not lie in the current directory.
void RenameTreeFolder(TFtpThread *Thread, TFileListViewHelper *, const QString &ParentDir,
                      const QString &Name)
{
    QString name = Name;
    if (!foundation::InputQuery(QString(), kDirPrompt, name))
        return;
    if (!name.isEmpty() && name != Name)
        Thread->RenameCustomDir(ParentDir, Name, name);
}

// --- duplicate and move ------------------------------------------------------------------

void FtpDuplicateSelected(TFtpThread *Thread, TFileListViewHelper *View, const QString &LocalTemp)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedLists();
    // The trailing slash matters because DuplicateRemoteFile puts its proposed name straight
    // behind Dir.
    DuplicateRemoteFile(Thread, View, remoteWithSlash(Thread->CurrentDirectory()), LocalTemp);
}

void DuplicateRemoteFile(TFtpThread *Thread, TFileListViewHelper *View, const QString &Dir,
                         const QString &LocalTemp)
{
    // Exactly one file is accepted. A folder in the selection also leads to the message, because
    // the copy is made by fetching one file and sending it back.
    if (View->SelectedFiles.size() != 1 || !View->SelectedDirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file to duplicate."));
        return;
    }
    const QString file = View->SelectedFiles.first();
    // For "a.htm" in "/www/" the proposal is "/www/copy of a.htm".
    QString text = Dir + QStringLiteral("copy of ") + file;
    if (!RemoteCommandDialogs().Move(QStringLiteral("Duplicate"),
                                     QStringLiteral("Target file name:"), FtpDuplicateHistory(),
                                     text))
        return;
    remember(FtpDuplicateHistory(), text);
    QString target = text.trimmed();
    if (target.isEmpty())
        return;
    // A bare name means the same folder: "b.htm" typed for Dir "/www/" becomes "/www/b.htm". Text
    // starting with a slash is taken as a full path.
    if (!target.startsWith(QLatin1Char('/')))
        target = remoteWithSlash(Dir) + target;
    // LocalTemp is the local stop on the way: the worker gets the source file by its listed name
    // and puts it under target.
    Thread->GetAndPutFile(LocalTemp, file, target);
}

void FtpMoveSelected(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedLists();
    MoveSelectedItems(Thread, View, remoteWithSlash(Thread->CurrentDirectory()));
}

void FtpMoveTreeFolder(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedTreeDir(false);
    if (View->SelectedDirs.size() == 1)
        MoveSelectedItems(Thread, View, View->SafeParentDir);
}

// Shared by the list and the tree. ParentDir is the folder the items are in now; it serves as the
// proposed target and is also passed on as their origin.
void MoveSelectedItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &ParentDir)
{
    if (View->SelectedFiles.isEmpty() && View->SelectedDirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or directory."));
        return;
    }
    QString text = ParentDir;
    if (!RemoteCommandDialogs().Move(QStringLiteral("Move"), QStringLiteral("Target remote path:"),
                                     FtpMoveHistory(), text))
        return;
    remember(FtpMoveHistory(), text);
    const QString target = text.trimmed();
    // Blank text can be accepted in the form, so it is caught here. remember() has already ignored
    // it for the same reason.
    if (target.isEmpty())
        return;
    // The target is handed over as a folder: "/old" is sent as "/old/".
    Thread->MoveFilesAndDirs(View->SelectedFiles, View->SelectedDirs, remoteWithSlash(target), ParentDir);
}

// --- delete ------------------------------------------------------------------------------

void FtpDeleteSelected(TFtpThread *Thread, TFileListViewHelper *View)
{
    View->RefreshSelectedLists();
    DeleteSelectedItems(Thread, View, QString());
}

void FtpDeleteTreeFolder(TFtpThread *Thread, TFileListViewHelper *View)
{
    View->RefreshSelectedTreeDir(true);
    DeleteSelectedItems(Thread, View, View->SafeParentDir);
}

void DeleteSelectedItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &ParentDir)
{
    // These are references to the view's own lists, not copies. A declined question clears the
    // list in the view, and what is left is what gets deleted.
    QStringList &files = View->SelectedFiles;
    QStringList &dirs = View->SelectedDirs;
    if (files.isEmpty() && dirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or directory to delete."));
        return;
    }
    // Files and folders are asked about apart, so a mixed selection can keep
    // one kind and lose the other; several names are listed, so nobody
    // confirms what they cannot see.
    const auto confirmed = [](const QString &Text) {
        // No is the preset button, and only an explicit Yes counts; closing the prompt keeps the
        // items.
        return foundation::AskQuestion(
                   Text, foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                   foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
    };
    if (!files.isEmpty() &&
        !confirmed(files.size() == 1
                       ? QStringLiteral("Are you sure you want to delete the selected file %1?")
                             .arg(quoted(files.first()))
                       : QStringLiteral("Are you sure you want to delete selected %1 files?"
                                        "\r\n\r\n%2")
                             .arg(files.size())
                             .arg(listed(files))))
        files.clear();
    if (!dirs.isEmpty() &&
        !confirmed(dirs.size() == 1
                       ? QStringLiteral("Are you sure you want to delete the selected directory "
                                        "%1?\r\n\r\nWarning: All the contents of the selected "
                                        "directory will be deleted.")
                             .arg(quoted(dirs.first()))
                       : QStringLiteral("Are you sure you want to delete selected %1 directories?"
                                        "\r\n\r\n%2\r\n\r\nWarning: All the contents of "
                                        "the selected directories will be deleted.")
                             .arg(dirs.size())
                             .arg(listed(dirs, QStringLiteral("/")))))
        dirs.clear();
    // Both kinds were declined, so neither the callback nor the command is set up.
    if (files.isEmpty() && dirs.isEmpty())
        return;
    // Tree deletions name full paths, so the current folder does not matter;
    // changing it first would be a second command in the one-slot mailbox.
    (void)ParentDir;
    // Installed before the command is handed over, so the worker cannot finish while the callback
    // is still missing. It captures nothing, so it does not depend on the view or on this call's
    // variables.
    Thread->FOnDeleted = [](const QStringList &Asked, const QStringList &Failed,
                            const QStringList &Deleted) {
        const QString outcome = DeleteOutcomeText(Asked, Failed, Deleted);
        if (!outcome.isEmpty())
            foundation::ShowMessage(outcome, foundation::MessageKind::Warning);
    };
    Thread->DeleteFilesAndDirs(files, dirs);
}

// Compares what was asked with what was removed. With Asked a and b, Failed a, and Deleted "a/x",
// "b/y", "b/", the text lists "a/x" because a stayed, leaves out "b/y" because b went as a whole,
// and lists "b/".
QString DeleteOutcomeText(const QStringList &Asked, const QStringList &Failed,
                          const QStringList &Deleted)
{
    if (Failed.isEmpty())
        return {};
    // What went, as the worker removed it: a folder that stayed may have
    // lost part of its contents, and the user must learn which.
    QStringList gone;
    for (const QString &name : Deleted) {
        // Folders come with a trailing slash in Deleted but without one in Asked, so the slash is
        // cut off for the comparison and kept for display.
        const QString item = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
        if (Asked.contains(item)) {
            gone << name;
            continue;
        }
        // Contents of an asked folder that went with it are not repeated.
        const bool insideGone = std::any_of(Asked.cbegin(), Asked.cend(), [&](const QString &a) {
            // The added slash keeps siblings apart: "ab/x" is not taken for contents of a folder
            // "a".
            return !Failed.contains(a) && item.startsWith(a + QLatin1Char('/'));
        });
        if (!insideGone)
            gone << name;
    }
    QString text =
        QStringLiteral("Not everything could be deleted.\r\n\r\nNot deleted:\r\n") + listed(Failed);
    text += QStringLiteral("\r\n\r\nDeleted:\r\n") +
            (gone.isEmpty() ? QStringLiteral("    (nothing)") : listed(gone));
    return text;
}

// --- new items ----------------------------------------------------------------------------

void FtpMakeDirPrompt(TFtpThread *Thread)
{
    QString name;
    // An empty name with OK counts as Cancel, as it does in FtpNewRemoteFile.
    if (foundation::InputQuery(QStringLiteral("FTP"), kDirPrompt, name) && !name.isEmpty())
        Thread->MakeDir(name);
}

// Creates a remote file by writing a local temporary file and uploading it under the typed name.
// Encoding may be null; code page 20127 is used then.
void FtpNewRemoteFile(TFtpThread *Thread, const foundation::TEncoding *Encoding)
{
    QString name;
    if (!foundation::InputQuery(QString(), kFilePrompt, name) || name.isEmpty())
        return;
    // Empty text in the encoding: the file holds only its preamble.
    const QString temp = MakeFtpTempFileName();
    if (!foundation::SaveTextToFile(
            QString(), temp, Encoding ? Encoding : foundation::TEncoding::GetEncoding(20127))) {
        foundation::ShowMessage(QStringLiteral("Could not write the temporary file %1.").arg(temp),
                                foundation::MessageKind::Error);
        return;
    }
    // The ASCII extensions are handed over before each transfer command, so that a change in the
    // settings applies from the next transfer on.
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    Thread->PutFile(temp, name, false);
}

// --- uploads and downloads -------------------------------------------------------------------

void FtpUploadDroppedFiles(TFtpThread *Thread, TFileListViewHelper *View)
{
    FtpUploadFileList(Thread, View->FilesDropped);
}

// Takes full local names and lets LocalNameToRemote derive the remote ones, building both lists in
// the same order.
void FtpUploadFileList(TFtpThread *Thread, const QStringList &Files)
{
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    QStringList remote;
    for (const QString &f : Files)
        remote << LocalNameToRemote(f);
    Thread->PutFiles(Files, remote);
}

void FtpUploadWithDialog(TFtpThread *Thread, QWidget *Owner, const QString &InitialDir)
{
    const QStringList files = RemoteCommandDialogs().UploadFiles(Owner, InitialDir);
    // An empty list means the dialog was cancelled or there is no GUI.
    if (!files.isEmpty())
        FtpUploadFileList(Thread, files);
}

// RelNames is input and scratch space at once: on return it holds full local paths instead of
// relative names. With BaseDir "/home/site", the entry "img\a.png" gives the remote name
// "img/a.png" and becomes "/home/site/img/a.png".
void FtpUploadRelativeFiles(TFtpThread *Thread, QStringList &RelNames, const QString &BaseDir,
                            const QStringList &BaseDirs)
{
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    QStringList remote;
    // BaseDirs counts only when it has one folder for each name; with any other length all names
    // share BaseDir.
    const bool perFile = BaseDirs.size() == RelNames.size();
    for (int i = 0; i < RelNames.size(); ++i) {
        // The remote name has to be taken first, because the next statement overwrites the
        // relative name.
        remote << QString(RelNames[i]).replace(QLatin1Char('\\'), QLatin1Char('/'));
        RelNames[i] = localJoin(perFile ? BaseDirs[i] : BaseDir, RelNames[i]);
    }
    Thread->PutFilesAndDirs(RelNames, remote, FtpSettings.SafeOverwrite);
}

// Mirror image of FtpUploadRelativeFiles with a single base folder; RelNames is turned into full
// local target paths here too.
void FtpDownloadRelativeFiles(TFtpThread *Thread, QStringList &RelNames, const QString &BaseDir)
{
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    QStringList remote;
    for (int i = 0; i < RelNames.size(); ++i) {
        remote << QString(RelNames[i]).replace(QLatin1Char('\\'), QLatin1Char('/'));
        RelNames[i] = localJoin(BaseDir, RelNames[i]);
    }
    Thread->GetFilesAndDirs(RelNames, remote);
}

void FtpDownloadSelected(TFtpThread *Thread, TFileListViewHelper *View, const QString &TargetDir,
                         bool NoPrompt)
{
    View->RefreshSelectedLists();
    if (View->SelectedFiles.isEmpty() && View->SelectedDirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or folder to download."));
        return;
    }
    QString target = TargetDir;
    // With NoPrompt the TargetDir is used unchecked, so the caller must pass a usable folder.
    if (!NoPrompt) {
        target = RemoteCommandDialogs().Folder(
            QStringLiteral("Select folder where to download files."), TargetDir);
        if (target.isEmpty())
            return;
    }
    // Files are added before folders to both lists, which keeps each local path at the index of
    // its remote name.
    QStringList locals, remotes;
    for (const QString &f : std::as_const(View->SelectedFiles)) {
        locals << localJoin(target, LocalNameToRemote(f));
        remotes << f;
    }
    for (const QString &d : std::as_const(View->SelectedDirs)) {
        locals << localJoin(target, LocalNameToRemote(d));
        remotes << d;
    }
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    // Without folders, remotes holds the same names as SelectedFiles, so the simpler file command
    // is enough.
    if (View->SelectedDirs.isEmpty())
        Thread->GetFiles(locals, View->SelectedFiles);
    else
        Thread->GetFilesAndDirs(locals, remotes);
}

void FtpDownloadTreeFolders(TFtpThread *Thread, TFileListViewHelper *View, const QString &TargetDir,
                            bool NoPrompt)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedTreeDir(false);
    if (View->SelectedDirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or folder to download."));
        return;
    }
    QString target = TargetDir;
    if (!NoPrompt) {
        target = RemoteCommandDialogs().Folder(QStringLiteral("Select download target folder."),
                                               TargetDir);
        if (target.isEmpty())
            return;
    }
    QStringList locals;
    // The order follows SelectedDirs, which is passed as the matching list of remote names below.
    for (const QString &d : std::as_const(View->SelectedDirs))
        locals << localJoin(target, d);
    Thread->SetAsciiExts(FtpSettings.AsciiExts);
    Thread->GetFilesAndDirsFromFolder(locals, View->SelectedDirs, QStringLiteral(".."));
}

void FtpCopyUrl(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedLists();
    QString text;
    // A lone folder gets a closing slash. If files are selected the first one is used, and several
    // folders without files copy nothing. The name is appended straight to Url(), without a
    // separator.
    if (View->SelectedDirs.size() == 1 && View->SelectedFiles.isEmpty())
        text = Thread->Url() + View->SelectedDirs.first() + QLatin1Char('/');
    else if (!View->SelectedFiles.isEmpty())
        text = Thread->Url() + View->SelectedFiles.first();
    if (!text.isEmpty())
        RemoteCommandDialogs().Copy(text);
}

// --- permissions -----------------------------------------------------------------------------

void ChmodItems(TFtpThread *Thread, TFileListViewHelper *View, const QString &PermString)
{
    if (View->SelectedFiles.isEmpty() && View->SelectedDirs.isEmpty()) {
        foundation::ShowMessage(QStringLiteral("Please select a file or directory."));
        return;
    }
    // The number is written in decimal, but its digits are meant as octal permissions: the user
    // sees 755 for rwxr-xr-x.
    QString value = QString::number(PermissionsToOctal(PermString));
    bool recursive = false;
    if (!RemoteCommandDialogs().Chmod(value, !View->SelectedDirs.isEmpty(), recursive))
        return;
    bool ok = false;
    // Read in base 10 to match: "644" is sent on as the number 644, not as 420. Text that is no
    // number ends the command silently.
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        return;
    // All selected items get the same mode, although the proposal came from just one of them.
    Thread->Chmods(View->SelectedFiles + View->SelectedDirs, number, recursive);
}

void FtpChmodSelected(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedLists();
    // The first selected row supplies the proposed permissions. With nothing selected, item stays
    // null and no entry is expected back.
    QTreeWidgetItem *item = nullptr;
    if (auto *list = View->ListView())
        for (QTreeWidgetItem *i : list->selectedItems()) {
            item = i;
            break;
        }
    if (const TRemoteFileItem *entry = View->Entry(item))
        ChmodItems(Thread, View, entry->ItemAttrib);
}

void FtpChmodTreeFolder(TFtpThread *Thread, TFileListViewHelper *View)
{
    if (!Thread->Connected())
        return;
    View->RefreshSelectedTreeDir(true);
    // The folder's own permissions are read from the "." entry of the listing. If the server sent
    // no such entry, nothing is asked.
    for (const TRemoteFileItem &f : Thread->FileList())
        if (f.Name == QLatin1String(".")) {
            ChmodItems(Thread, View, f.ItemAttrib);
            return;
        }
}

// --- overwrite question ----------------------------------------------------------------------

void AskFtpOverwrite(QWidget *Owner, const QString &FileName, TFtpOverwriteAction &Action,
                     bool &ForAll, const QString &LocalDate, const QString &RemoteDate)
{
    // With the prompt switched off, each file is overwritten and ForAll keeps the caller's value.
    if (!FtpSettings.OverwritePrompt) {
        Action = foaOverwrite;
        return;
    }
    QString text = QStringLiteral("File %1 already exists.").arg(FileName);
    // The dates are shown only when the remote one is known, since one date alone allows no
    // comparison.
    if (!RemoteDate.isEmpty())
        text += QStringLiteral("\r\n\r\nLocal version: %1\r\nRemote version: %2")
                    .arg(LocalDate, RemoteDate);
    const int tag = RemoteCommandDialogs().Confirm(Owner, text);
    switch (tag) {
    case 1:
    case 3:
        Action = foaOverwrite;
        break;
    case 2:
    case 4:
        Action = foaCancel;
        break;
    // Tag 0 changes nothing, so whatever the caller put into Action beforehand is the answer for a
    // closed form.
    default:
        break;
    }
    // Tags 3 and 4 are the "All" variants of 1 and 2; the other tags reset ForAll to false.
    ForAll = tag == 3 || tag == 4;
}

} // namespace publishing
