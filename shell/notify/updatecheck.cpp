/*
 * Fetches text with TDownloadThr for two separate jobs and acts on it once OnFinished runs: the
 * update check reads a name=value reply and compares build numbers, and Open from Web puts the
 * fetched text into a new untitled document. Each job keeps its running download in its own
 * QPointer, which also bars a second start while it is set. CheckForUpdates leads through
 * ShowUpdateResult to ReadUpdateReply; OpenFileFromUrlWithDialog records the address in the
 * history and hands it to OpenUrl, which opens local files directly and downloads the rest.
 */
#include "shell/notify/updatecheck.h"

#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "shell/common/mz_lists.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/dialogs/smalldialogs.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/notify/downloadthr.h"
#include "shell/notify/notifications.h"
#include "shell/services.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace shell {

namespace {

// Set just before Start and cleared by the finish handler or StopUrlDownload; a non-null value
// means a download is running.
QPointer<TDownloadThr> urlDownload;
// No handler resets this one: it becomes null when the download object is deleted, and until then
// CheckForUpdates returns silently.
QPointer<TDownloadThr> updateDownload;

void openAddress(const QString &Url)
{
    if (foundation::ShellServices().OpenUrl)
        foundation::ShellServices().OpenUrl(Url);
}

// The constant stands in when the file yields no positive build number.
int ownBuild()
{
    const int build = foundation::GetFileBuildNumber();
    return build > 0 ? build : foundation::kProgramBuildNumber;
}

} // namespace

// Message and Url are written only when their lines occur, so the caller passes them in empty.
// With OwnBuild 100, "Build=120" gives NewerBuild, "Build=100" gives Latest, and "Build=abc" is
// read as 100 and so also gives Latest.
TUpdateAnswer ReadUpdateReply(const QString &Reply, int OwnBuild, QString &Message, QString &Url)
{
    QString buildText;
    bool hasBuild = false;
    for (const QString &raw : Reply.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return of a reply with CRLF line ends.
        const QString line = raw.trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        // Only the first '=' separates name and value, so an address with '=' in its query stays
        // whole.
        const QString value = line.mid(eq + 1);
        // The first Build line counts and later ones are ignored, while a repeated Message or URL
        // replaces the earlier one.
        if (name.compare(QLatin1String("Build"), Qt::CaseInsensitive) == 0 && !hasBuild) {
            hasBuild = true;
            buildText = value.trimmed();
        } else if (name.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0) {
            Message = value;
        } else if (name.compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0) {
            Url = value.trimmed();
        }
    }
    if (!hasBuild)
        return TUpdateAnswer::NoInformation;
    bool ok = false;
    int build = buildText.toInt(&ok);
    if (!ok)
        build = OwnBuild;
    return build > OwnBuild ? TUpdateAnswer::NewerBuild : TUpdateAnswer::Latest;
}

void ShowUpdateResult(QWidget *Parent, const QString &Reply)
{
    QString message, url;
    switch (ReadUpdateReply(Reply, ownBuild(), message, url)) {
    case TUpdateAnswer::NoInformation:
        // A failed fetch arrives here too, because its empty reply holds no Build line.
        if (foundation::AskQuestion(shell::strUpdateCheckFailed, foundation::PromptButtons::YesNo,
                                    foundation::MessageKind::Information) ==
            foundation::PromptAnswer::Yes)
            openAddress(foundation::ProductURLs.strURLGeneral);
        return;
    case TUpdateAnswer::NewerBuild: {
        QDialog dialog(Parent);
        dialog.setObjectName(QStringLiteral("fmUpdates"));
        dialog.setWindowTitle(QStringLiteral("Updates"));
        auto *box = new QVBoxLayout(&dialog);
        auto *text = new QLabel(message, &dialog);
        text->setWordWrap(true);
        // The message comes from the service, so it is shown literally; with automatic format
        // detection, tags in it would be rendered.
        text->setTextFormat(Qt::PlainText);
        box->addWidget(text);
        auto *buttons = new QDialogButtonBox(&dialog);
        QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("&Later"), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        box->addWidget(buttons);
        // Without a URL line in the reply, OK merely closes the dialog.
        if (dialog.exec() == QDialog::Accepted && !url.isEmpty())
            openAddress(url);
        return;
    }
    case TUpdateAnswer::Latest:
        foundation::ShowMessage(shell::strNoUpdatesAvail, foundation::MessageKind::Information);
        return;
    }
}

void CheckForUpdates(QWidget *Parent)
{
    if (updateDownload)
        return;
    const QString address = UpdateCheckSetting();
    if (address.isEmpty()) {
        foundation::ShowMessage(
            QStringLiteral("No version service is set, so Corvane does not look for new "
                           "versions.\n\nTo check for updates, enter the address of a version "
                           "service in Options > Preferences > General (setting "
                           "\"UpdateCheckURL\")."),
            foundation::MessageKind::Information);
        return;
    }
    auto *download = new TDownloadThr(20000, Parent);
    download->FURL = address;
    // Parent may be deleted while the fetch runs; the QPointer then turns null, and a result that
    // still arrives is shown without a parent instead of through a dangling pointer.
    QPointer<QWidget> parent(Parent);
    download->OnFinished = [parent](TDownloadThr *Sender) {
        // A failed fetch asks the retrieval question: the reply is empty.
        ShowUpdateResult(parent, Sender->FSucceeded ? Sender->FOutput : QString());
    };
    // Assigned before Start so that the guard at the top already holds when the fetch begins.
    updateDownload = download;
    download->Start();
}

// ---------------------------------------------------------------------------
// Open from Web

QString DownloadedDocumentName(const QString &Url)
{
    // Taking the path alone leaves out query and fragment: for a path "/style.CSS" followed by
    // "?v=3" the suffix is "css", which gives "*.css" if that type is supported.
    const QString path = QUrl(TDownloadThr::NormalizeUrl(Url)).path();
    const QString ext = QFileInfo(path).suffix().toLower();
    if (!ext.isEmpty())
        for (const QString &e : SupportedExtensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (e.trimmed().toLower() == ext)
                return QStringLiteral("*.") + ext;
    return QStringLiteral("*.htm");
}

bool UrlDownloadRunning()
{
    return bool(urlDownload);
}

void StopUrlDownload()
{
    if (urlDownload)
        urlDownload->Terminate();
    // Cleared at once, without waiting for the thread object to go, so that OpenUrl can start
    // another download straight away.
    urlDownload = nullptr;
}

void OpenUrl(const QString &Address)
{
    const QString address = Address.trimmed();
    if (address.isEmpty())
        return;
    // Tested before the running-download guard, so a local file opens even while a download is in
    // progress.
    if (QFileInfo(address).isFile()) {
        if (Hooks().Documents.OpenFile)
            Hooks().Documents.OpenFile(address, false);
        return;
    }
    if (urlDownload)
        return;
    auto *download = new TDownloadThr(20000, Mirovel());
    download->FURL = address;
    download->OnFinished = [address](TDownloadThr *Sender) {
        // Cleared first, so that every way out of the handler, including the early returns, leaves
        // OpenUrl ready for the next address.
        urlDownload = nullptr;
        TMirovel *w = Mirovel();
        // The main window may have gone or be closing by now; then neither status line, message
        // nor document is touched.
        if (!w || w->DestroyDone())
            return;
        if (!Sender->FSucceeded) {
            // A failed fetch is reported as what it is, never as a document.
            SetStatusMessage(QStringLiteral("HTTP Error - ") + Sender->FError, true);
            foundation::ShowMessage(QStringLiteral("The specified URL could not be opened.\n\n") +
                                        Sender->FError,
                                    foundation::MessageKind::Error);
            return;
        }
        if (foundation::DocumentServices().NewDocument)
            foundation::DocumentServices().NewDocument(DownloadedDocumentName(address),
                                                       Sender->FOutput, false);
        SetStatusMessage(QStringLiteral("Download complete"));
    };
    urlDownload = download;
    SetStatusMessage(QStringLiteral("Downloading ") + address + QStringLiteral("..."));
    download->Start();
}

void OpenFileFromUrlWithDialog(QWidget *Parent)
{
    TfmURL dialog(Parent, Environment().UrlHistory);
    if (dialog.exec() != QDialog::Accepted || dialog.Address().isEmpty())
        return;
    QStringList &history = Environment().UrlHistory;
    // The address enters the history before the fetch, so it stays there even when the download
    // fails or is not started.
    AddToHistoryList(history, dialog.Address(), 0);
    // The toolbar's address box offers the same history; what is typed there stays.
    if (TMirovel *window = Mirovel(); window && window->cbxURL) {
        // clear() empties the edit field along with the items, so the typed text is saved first
        // and put back after the refill.
        const QString typed = window->cbxURL->currentText();
        window->cbxURL->clear();
        window->cbxURL->addItems(history);
        window->cbxURL->setCurrentText(typed);
    }
    OpenUrl(dialog.Address());
}

} // namespace shell
