/*
 * Takes remote ids apart and opens the transfer windows for single files and for projects. Single
 * files start in singleFileWindow and project transfers in projectTransfer; each fills a new
 * TfrmTransfer and passes it to ConnectTransferWindow, which finds the site, gets the password,
 * sets up the thread and shows the window. Results come back through callbacks stored in the
 * window before it connects. The window is returned through a guarded pointer, so one destroyed
 * while connecting comes back as null. InstallRemoteDocuments connects the opening and saving of
 * documents to these functions.
 */
#include "publishing/remote/ftpremote.h"

#include "publishing/ftp/ftpthread.h"
#include "publishing/sftp/sshkeys.h"
#include "publishing/sites/ftp_lib.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/sysprocs.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QPointer>
#include <QTemporaryFile>

namespace publishing {

namespace {

// A static inside the function is made on first use, so it does not depend on the order in which
// other sources initialise. An empty prompt means that InputFtpPassword shows its own dialog.
TFtpPasswordPrompt &passwordPrompt()
{
    static TFtpPasswordPrompt prompt;
    return prompt;
}

// An absolute SubPath replaces Base altogether. Otherwise a slash is added only if Base is not
// empty and ends in neither separator, so an empty Base leaves the path relative.
QString joinSubPath(QString Base, const QString &SubPath)
{
    QString sub = SubPath;
    sub.replace(QLatin1Char('/'), QDir::separator());
    if (QDir::isAbsolutePath(sub))
        return sub;
    if (!Base.isEmpty() && !Base.endsWith(QLatin1Char('/')) && !Base.endsWith(QLatin1Char('\\')))
        Base += QLatin1Char('/');
    return Base + sub;
}

// Shows the message itself, so the caller only has to stop. Project transfers need a stored site;
// they do not get as far as the QuickConnect that ConnectTransferWindow offers for an unknown one.
bool projectTargetKnown(const QString &FtpTarget)
{
    if (!FtpTarget.isEmpty() && FindFtpSite(FtpIdSiteName(FtpTarget)) >= 0)
        return true;
    foundation::ShowMessage(FtpLibMessages().NoProjectFtp, foundation::MessageKind::Information,
                            FtpLibMessages().PublishToFtp);
    return false;
}

// Adds SubPath to the remote folder and, where UsesLocalBase is set, to the local one, so both
// sides point at the same subfolder: /www and css give /www/css. LocalBaseDir must already be set.
void startInFolder(TfrmTransfer *W, const QString &FtpTarget, const QString &SubPath,
                   bool UsesLocalBase)
{
    QString initial = FtpIdRemoteDir(FtpTarget);
    if (!SubPath.isEmpty()) {
        if (UsesLocalBase)
            W->LocalBaseDir = joinSubPath(W->LocalBaseDir, SubPath);
        if (!initial.isEmpty() && !initial.endsWith(QLatin1Char('/')))
            initial += QLatin1Char('/');
        initial += SubPath;
    }
    W->MyFtp->SetInitialDirectory(initial);
}

} // namespace

// An id is read as five leading characters, the site, a backslash, the remote folder, a bar and
// the file name. If Site\/www|a.css follows the first five, the three functions return Site, /www
// and a.css. Without the backslash the site is empty.
QString FtpIdSiteName(const QString &Id)
{
    const QString rest = Id.mid(5);
    const int slash = rest.indexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : rest.left(slash);
}

// Both marks are needed: an id that names only a folder must still end in the bar, or the folder
// comes back empty.
QString FtpIdRemoteDir(const QString &Id)
{
    const int slash = Id.indexOf(QLatin1Char('\\'));
    if (slash < 0)
        return {};
    const int bar = Id.indexOf(QLatin1Char('|'), slash + 1);
    if (bar < 0)
        return {};
    return Id.mid(slash + 1, bar - slash - 1);
}

QString FtpIdFileName(const QString &Id)
{
    const int bar = Id.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : Id.mid(bar + 1);
}

// Refuses the characters that Windows does not allow in file names, whatever system the server
// runs, and the empty name.
bool IsValidRemoteFileName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (const QChar c : Name)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// The last separator of either kind counts, so a path that mixes them still gives the bare name. A
// path ending in a separator gives an empty name.
QString LocalNameToRemote(const QString &Path)
{
    const int cut =
        std::max(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? Path : Path.mid(cut + 1);
}

QString MakeFtpTempFileName()
{
    // A unique name made by the system: two transfers started in the same
    // moment never share a file.
    QTemporaryFile f(foundation::GetTempDir() + QStringLiteral("mzftpXXXXXX.tmp"));
    // The file has to outlive this object: left on disk, it keeps its name taken until the
    // transfer uses it.
    f.setAutoRemove(false);
    // The fixed name used when no file can be made also matches the mask in DeleteFtpTempFiles.
    if (!f.open())
        return foundation::GetTempDir() + QStringLiteral("mzftp.tmp");
    return f.fileName();
}

void MakeFtpTempFileNames(QStringList &List, int Count)
{
    List.clear();
    for (int i = 0; i < Count; ++i)
        List << MakeFtpTempFileName();
}

// Goes by name alone and does not tell leftovers from files in use, so it belongs where no
// transfer is under way. If the temporary folder cannot be found, it does nothing.
void DeleteFtpTempFiles()
{
    QString folder;
    try {
        folder = foundation::GetTempDir();
    } catch (...) {
        return;
    }
    QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("mzftp*.tmp")}, QDir::Files))
        dir.remove(name);
}

// UseProxy 1 takes the proxy fields and 2 the SOCKS fields; any other value passes on the defaults
// of TFtpConnectionSettings. ProxyAuth comes from the settings only for SOCKS. The list filter is
// passed on in every case.
void ApplyFtpProxySettings(TFtpThread *Thread)
{
    TFtpConnectionSettings s;
    const TFtpSettings &o = FtpSettings;
    if (o.UseProxy == 1) {
        s.ProxyServer = o.ProxyHost;
        s.ProxyPort = o.ProxyPort;
        s.ProxyUsername = o.ProxyUser;
        s.ProxyPassword = o.ProxyPassword;
        s.ProxyType = o.ProxyType;
        s.ProxyAuth = false;
    } else if (o.UseProxy == 2) {
        s.ProxyServer = o.SocksHost;
        s.ProxyPort = o.SocksPort;
        s.ProxyUsername = o.SocksUser;
        s.ProxyPassword = o.SocksPassword;
        s.ProxyType = o.SocksType;
        s.ProxyAuth = o.SocksAuth;
    }
    s.ListFilter = o.ListFilter;
    Thread->SetConnectionSettings(s);
}

// Returns the prompt that was set before, so a caller can put it back later. An empty Prompt
// brings back the built-in dialog.
TFtpPasswordPrompt SetFtpPasswordPrompt(TFtpPasswordPrompt Prompt)
{
    TFtpPasswordPrompt old = std::move(passwordPrompt());
    passwordPrompt() = std::move(Prompt);
    return old;
}

// An installed prompt goes first. Without one, a program that has no QApplication cannot show a
// dialog, and the answer is false, which GetSiteConnectionData treats as cancelled. The dialog
// changes Password only when it is accepted.
bool InputFtpPassword(QWidget *Owner, QString &Password)
{
    if (passwordPrompt())
        return passwordPrompt()(Owner, Password);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    bool ok = false;
    const QString typed =
        QInputDialog::getText(Owner, QStringLiteral("Enter Password"), QStringLiteral("&Password:"),
                              QLineEdit::Password, Password, &ok);
    if (ok)
        Password = typed;
    return ok;
}

// The site's own password comes first, then the remembered one; the user is asked only if the site
// has no key file either. With a key file and no password, Data.Password stays as it was passed
// in. When Cancelled is set, Data may be partly filled and must not be used.
void GetSiteConnectionData(int Index, QWidget *Owner, TFtpThread *Thread, bool &Cancelled,
                           TFtpConnectionData &Data)
{
    Cancelled = false;
    if (Index < 0 || Index >= FtpSettings.FtpSites.size()) {
        Cancelled = true;
        return;
    }
    const TFtpSite &site = FtpSettings.FtpSites[Index];
    Data.Server = site.Host;
    Data.Port = site.Port;
    Data.ServerType = site.ServerType;
    Data.Passive = site.Passive;
    Data.Username = site.Username;
    if (!site.Password.isEmpty()) {
        Data.Password = site.Password;
    } else if (!site.RememberedPassword.isEmpty()) {
        Data.Password = site.RememberedPassword;
    } else if (site.KeyFile.isEmpty()) {
        QString typed;
        if (!InputFtpPassword(Owner, typed)) {
            Cancelled = true;
            return;
        }
        Data.Password = typed;
        // The saver is shared and is filled here, because the callback captures nothing and reads
        // the name and password from it only when it runs.
        FtpPasswordSaver().ConnectionName = site.Name;
        FtpPasswordSaver().PasswordToSave = typed;
        Thread->FOnConnectedOnce = [](TFtpThread *T) { FtpPasswordSaver().PasswordSaveEvent(T); };
    }
    Data.KeyFile = site.KeyFile;
    Data.KeyPassPhrase = ResolveKeyPassPhrase(site.KeyFile, site.KeyPassPhrase);
}

// The window must be completely set up before this call, since it is connected, shown and given
// its turn here. An unknown site, or one without a host, goes to QuickConnect; if that returns
// false, the call ends before the window is shown.
void ConnectTransferWindow(TfrmTransfer *Transfer, const QString &FtpId, bool AsciiMode)
{
    const int index = FindFtpSite(FtpIdSiteName(FtpId));
    if (index < 0 || FtpSettings.FtpSites[index].Host.isEmpty()) {
        if (!Transfer->QuickConnect())
            return;
    } else {
        TFtpConnectionData data;
        bool cancelled = false;
        GetSiteConnectionData(index, Transfer, Transfer->MyFtp, cancelled, data);
        if (cancelled) {
            // A refused password ends the whole transfer. Both fields are set before Cancel so
            // that anything it triggers finds them, and the window is not touched again
            // afterwards.
            Transfer->Aborted = true;
            Transfer->MyModalResult = 2;
            Transfer->Cancel();
            return;
        }
        Transfer->MyFtp->SetConnection(data);
    }
    // ASCII mode is set outright with an empty extension list, so the configured extensions play
    // no part. Otherwise the configured list is handed over and the mode is left alone. The
    // single-file functions pass true and projectTransfer passes false.
    if (AsciiMode) {
        Transfer->MyFtp->SetAsciiExts(QString());
        Transfer->MyFtp->SetTransferMode(fmodeAscii);
    } else {
        Transfer->MyFtp->SetAsciiExts(FtpSettings.AsciiExts);
    }
    ApplyFtpProxySettings(Transfer->MyFtp);
    if (Transfer->Silent)
        Transfer->showMinimized();
    else
        Transfer->show();
    Transfer->CheckForMyTurn();
}

namespace {

// TransferID holds the complete id, because RemoteSavePending finds a running upload by comparing
// it.
TfrmTransfer *singleFileWindow(const QString &FtpId, TFtpTransferCommand Command)
{
    auto *w = new TfrmTransfer;
    w->Command = Command;
    w->TransferID = FtpId;
    w->FtpFile = FtpIdFileName(FtpId);
    w->MyFtp->SetInitialDirectory(FtpIdRemoteDir(FtpId));
    w->setWindowTitle(w->FtpFile + QStringLiteral(" - ") + w->windowTitle());
    return w;
}

} // namespace

TfrmTransfer *FtpOpenText(const QString &FtpId, TFtpOpenTextFinishedEvent OnOpened, bool Silent)
{
    TfrmTransfer *w = singleFileWindow(FtpId, cmdDownload);
    // Becomes null if the window is deleted during ConnectTransferWindow, so the caller never
    // receives a dangling pointer.
    QPointer<TfrmTransfer> guard(w);
    w->Silent = Silent;
    w->AsDocument = true;
    w->OnOpenTextFinished = std::move(OnOpened);
    ConnectTransferWindow(w, FtpId, true);
    return guard;
}

TfrmTransfer *FtpSaveText(const QString &FtpId, const QString &Text,
                          const foundation::TEncoding *Encoding,
                          TFtpSaveTextFinishedEvent OnFinished, TFtpTransferFailedEvent OnFailed)
{
    TfrmTransfer *w = singleFileWindow(FtpId, cmdUpload);
    QPointer<TfrmTransfer> guard(w);
    w->SetText(Text, Encoding);
    // Both callbacks are stored before connecting, so a transfer that ends during that call
    // already finds them.
    w->OnSaveTextFinished = std::move(OnFinished);
    w->OnTransferFailed = std::move(OnFailed);
    ConnectTransferWindow(w, FtpId, true);
    return guard;
}

// Works like FtpSaveText but sends a file that is already on disk, so its encoding was settled by
// whoever wrote LocalCopy.
TfrmTransfer *FtpSaveFile(const QString &FtpId, const QString &LocalCopy,
                          TFtpSaveTextFinishedEvent OnFinished, TFtpTransferFailedEvent OnFailed)
{
    TfrmTransfer *w = singleFileWindow(FtpId, cmdUpload);
    QPointer<TfrmTransfer> guard(w);
    w->SetUploadFile(LocalCopy);
    w->OnSaveTextFinished = std::move(OnFinished);
    w->OnTransferFailed = std::move(OnFailed);
    ConnectTransferWindow(w, FtpId, true);
    return guard;
}

namespace {

// The project transfers share their start: the target checked, a window for
// the command, its folder, caption and connection.
TfrmTransfer *projectTransfer(TFtpTransferCommand Command, const QString &FtpTarget,
                              const QString &SubPath, const QString &TransferId,
                              const QString &CaptionName,
                              const std::function<void(TfrmTransfer *)> &Fill)
{
    // For the caller, null means either that the target is unknown, after the message was shown,
    // or that the window is already gone.
    if (!projectTargetKnown(FtpTarget))
        return nullptr;
    auto *w = new TfrmTransfer;
    QPointer<TfrmTransfer> guard(w);
    w->Command = Command;
    w->TransferID = TransferId;
    // Must run before startInFolder, which extends the LocalBaseDir set by Fill. Fill is called
    // only here, while the caller's arguments still exist, so its lambdas may capture them by
    // reference.
    Fill(w);
    startInFolder(w, FtpTarget, SubPath, Command != cmdPublish);
    // A first publish, or a drop into a new subfolder, goes where nothing
    // is yet.
    w->MyFtp->SetCreateInitialDirectory(Command == cmdPublish);
    w->setWindowTitle(
        CaptionName + QStringLiteral(" - ") +
        (Command == cmdDeleteIfExists ? FtpLibMessages().DeleteFile : w->windowTitle()));
    ConnectTransferWindow(w, FtpTarget, false);
    return guard;
}

} // namespace

// A publish starts in the target's own folder and brings a list of local bases. The other project
// transfers take one base and a SubPath that is added to it.
TfrmTransfer *FtpUploadFiles(const QStringList &Files, const QStringList &LocalBaseDirs,
                             const QString &FtpTarget, const QString &TransferId,
                             TFtpPublishFinishedEvent OnFinished, void *Data)
{
    return projectTransfer(cmdPublish, FtpTarget, QString(), TransferId, TransferId,
                           [&](TfrmTransfer *W) {
                               W->Files = Files;
                               W->LocalBaseDirList = LocalBaseDirs;
                               W->OnPublishFinished = std::move(OnFinished);
                               W->PublishFinishedData = Data;
                           });
}

// Shares the OnPublishFinished event with a publish. Data is stored as a bare pointer, so whatever
// it points to must last until the event has run.
TfrmTransfer *FtpReloadFiles(const QStringList &Files, const QString &LocalBaseDir,
                             const QString &FtpTarget, const QString &SubPath,
                             const QString &TransferId, TFtpPublishFinishedEvent OnFinished,
                             void *Data)
{
    return projectTransfer(cmdReload, FtpTarget, SubPath, TransferId, TransferId,
                           [&](TfrmTransfer *W) {
                               W->Files = Files;
                               W->LocalBaseDir = LocalBaseDir;
                               W->OnPublishFinished = std::move(OnFinished);
                               W->PublishFinishedData = Data;
                           });
}

// Only cmdPublish asks for a missing remote folder to be created, so a delete does not ask for
// one.
TfrmTransfer *FtpDeleteRemoteFile(const QString &FileName, const QString &LocalBaseDir,
                                  const QString &FtpTarget, const QString &SubPath,
                                  const QString &TransferId, TFtpDeleteFinishedEvent OnFinished)
{
    return projectTransfer(cmdDeleteIfExists, FtpTarget, SubPath, TransferId, TransferId,
                           [&](TfrmTransfer *W) {
                               W->FtpFile = FileName;
                               W->LocalBaseDir = LocalBaseDir;
                               W->OnDeleteFinished = std::move(OnFinished);
                           });
}

// The caption shows FileName here, while the other project transfers show their TransferId. Unlike
// FtpOpenText, it does not set AsDocument, though both report through OnOpenTextFinished.
TfrmTransfer *FtpDownloadFile(const QString &FileName, const QString &LocalBaseDir,
                              const QString &FtpTarget, const QString &SubPath,
                              const QString &TransferId, bool Silent,
                              TFtpOpenTextFinishedEvent OnOpened,
                              TFtpFileNotDownloadedEvent OnNotDownloaded)
{
    return projectTransfer(cmdDownload, FtpTarget, SubPath, TransferId, FileName,
                           [&](TfrmTransfer *W) {
                               W->FtpFile = FileName;
                               W->LocalBaseDir = LocalBaseDir;
                               W->Silent = Silent;
                               W->OnOpenTextFinished = std::move(OnOpened);
                               W->OnFileNotDownloaded = std::move(OnNotDownloaded);
                           });
}

// Ids are compared as exact text, so Id must be spelled as it was for FtpSaveText or FtpSaveFile.
// Project publishes do not count, as their command is cmdPublish.
bool RemoteSavePending(const QString &Id)
{
    for (TfrmTransfer *w : TfrmTransfer::Windows())
        if (w->Command == cmdUpload && w->TransferID == Id && !w->CanCloseNow)
            return true;
    return false;
}

// Fills two entries of the shared hooks, replacing what they held. It has to run before documents
// are opened or saved through them.
void InstallRemoteDocuments()
{
    documents::TPublishingHooks &h = documents::PublishingHooks();
    // The two callbacks order their last arguments differently: the transfer gives the silent flag
    // before the encoding, Done takes it after. The inner lambda swaps them.
    h.FtpOpenText = [](const QString &RemotePath, documents::TPublishingHooks::TFtpFinished Done,
                       bool Silent) {
        // The transfer reads the download as a local open reads a file.
        FtpOpenText(
            RemotePath,
            [Done](const QString &Id, const QString &Text, bool IsSilent,
                   const foundation::TEncoding *Encoding) { Done(Id, Text, Encoding, IsSilent); },
            Silent);
    };
    h.SaveFileFtp = [](const QString &Name, documents::TChildForm *Form, const QString &Copy) {
        // The document stays modified until the server has the whole file:
        // a failed or cancelled upload leaves the edits where they are.
        QPointer<documents::TChildForm> form(Form);
        // Taken before the upload starts and compared when it ends: with 7 edits at the start and
        // 9 at the end, the document keeps its modified mark.
        const quint64 edits = Form->EditCount;
        FtpSaveFile(
            Name, Copy,
            [form, edits](const QString &) {
                // The document may be closed during the upload. The form is then either gone,
                // which the guarded pointer shows, or still there with FlagClosed set.
                if (!form || form->FlagClosed)
                    return;
                // Typed into while uploading: what is on screen is not saved.
                if (form->EditCount == edits) {
                    // Both flags are cleared first, so the panel and status updates that follow
                    // find the document saved.
                    form->SetModified(false);
                    form->FlagIsDirty = false;
                    documents::UpdateDocumentPanel(form, 1);
                    const auto &status = documents::ShellHooks().SetStatusModified;
                    // The status is changed only for the active document, so a background save
                    // leaves it alone.
                    if (status && documents::FormManager().ActiveChild() == form)
                        status(false);
                }
                // A close that waited for the upload happens now, unless newer edits left the
                // document modified. The request is dropped either way, so a later save does not
                // act on it.
                if (form->ShouldCloseAfterFtpSave) {
                    form->ShouldCloseAfterFtpSave = false;
                    if (!form->IsModified())
                        form->CloseWindow();
                }
            },
            [form](const QString &) {
                // A failed upload also drops the waiting close. Otherwise the next successful save
                // would close the document unexpectedly.
                if (form)
                    form->ShouldCloseAfterFtpSave = false;
            });
    };
}

} // namespace publishing
