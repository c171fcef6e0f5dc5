/*
 * Moves project files between the local root folder and the project's FTP folder, for publishing,
 * reloading, comparing and deleting. The commands for single files first reduce the name to a path
 * relative to the root, and an empty result ends them with a message. The FTP functions then get a
 * callback that does the local follow-up work, so everything it needs is captured by value.
 * Uploads all pass through PublishProjectFiles, whose callback records what arrived and reports
 * what did not.
 */
#include "publishing/projects/projectpublish.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/publishscan.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/transfer/fmtransfer.h"
#include "shell/mainwindow/mz_status.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace publishing {

namespace {

void notInProject()
{
    foundation::ShowMessage(foundation::strNoProjectFile, foundation::MessageKind::Information);
}

// The remote folder of a project file: the folder part of its root-relative
// path with a trailing "/", empty for files at the root.
QString remoteSubfolder(const QString &Relative)
{
    // "css/img/a.png" gives "css/img/" and "index.html" gives an empty string.
    const qsizetype slash = Relative.lastIndexOf(u'/');
    return slash >= 0 ? Relative.left(slash + 1) : QString();
}

QString listText(const QStringList &Names)
{
    // Caps the length of a message box: of 23 names, 20 are listed and the last line reads "...
    // and 3 more".
    const int shown = 20;
    QString text = Names.mid(0, shown).join(u'\n');
    if (Names.size() > shown)
        text += QStringLiteral("\n... and %1 more").arg(Names.size() - shown);
    return text;
}

} // namespace

QString PublishedText(int Published, int Requested, const QString &FtpFolder)
{
    const QString site = FtpIdSiteName(FtpFolder);
    QString folder = FtpIdRemoteDir(FtpFolder);
    if (folder.isEmpty())
        folder = QStringLiteral("the login folder");
    const QString where = site.isEmpty() ? folder : site + QStringLiteral(", ") + folder;
    // The folder is filled in last, so a "%1" within its name is not taken for a place marker.
    return Requested == 1 ? QStringLiteral("Published %1 of 1 file to %2.").arg(Published).arg(where)
                          : QStringLiteral("Published %1 of %2 files to %3.")
                                .arg(Published)
                                .arg(Requested)
                                .arg(where);
}

void ProjectUploadFinished(const QString &ProjectName, const QStringList &Requested,
                           const QStringList &Results, const QString &Destination,
                           TPublishReport Report)
{
    // With an empty subfolder the names are recorded without a prefix, and the message names the
    // project's own remote folder.
    SubfolderUploadFinished(ProjectName, Requested, Results, QString(), Destination, Report);
}

// Saves the upload record first, then tells the user how many files arrived. The count comes from
// the requested names that are not missing, not from the number of result lines.
void SubfolderUploadFinished(const QString &ProjectName, const QStringList &Requested,
                             const QStringList &Results, const QString &Subfolder,
                             const QString &Destination, TPublishReport Report)
{
    QString prefix = Subfolder;
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    // The files have already travelled by now, so a record that cannot be saved gets its own
    // message and the report below still follows.
    try {
        RecordProjectUploads(ProjectName, Results, prefix, Destination);
    } catch (const std::exception &e) {
        foundation::ShowMessage(QStringLiteral("The upload record could not be saved: %1")
                                    .arg(QString::fromLocal8Bit(e.what())),
                                foundation::MessageKind::Error);
    }
    const QStringList missing = FilesNotCompleted(Requested, Results);
    TProjectFolder project;
    // The project is read again by name, as the callback carries only that. If it cannot be read
    // the folder stays empty, which touches nothing but the wording of the message.
    const QString folder = ReadProject(ProjectName, project) ? project.FtpFolder : QString();
    QString target = folder;
    if (!Subfolder.isEmpty()) {
        // The subfolder goes in front of the last "|": "site/www|" with "img" becomes
        // "site/www/img|". Whatever followed the bar is dropped.
        const qsizetype bar = target.lastIndexOf(u'|');
        QString dir = bar >= 0 ? target.left(bar) : target;
        if (!dir.endsWith(u'/'))
            dir += u'/';
        target = dir + Subfolder + u'|';
    }
    // Five requested files with two missing read "Published 3 of 5 files".
    const QString done =
        PublishedText(int(Requested.size() - missing.size()), int(Requested.size()), target);
    shell::SetStatusMessage(done);
    // Missing files bring up a warning whatever Report says. Report only decides whether a
    // complete upload gets a message box besides the status bar text.
    if (!missing.isEmpty())
        foundation::ShowMessage(done + QStringLiteral("\n\n") + foundation::strNotPublished +
                                    listText(missing),
                                foundation::MessageKind::Warning);
    else if (Report == TPublishReport::Message)
        foundation::ShowMessage(done, foundation::MessageKind::Information);
}

// Checks the files, works out the remote target, and starts the upload with the set of files that
// may be replaced unasked. Returns null when no file passes the check, so callers must not count
// on a transfer.
TfrmTransfer *PublishProjectFiles(const QString &ProjectName, const TProjectFolder &Project,
                                  const QStringList &Files, const QStringList &BaseDirs,
                                  const QString &Subfolder, TPublishReport Report)
{
    const TPublishCheck check =
        CheckPublishableFiles(Project.RootFolder, Project.ExcludeFilters, Files, BaseDirs);
    // Refused files are named but do not hold back the others. From here on the checked lists are
    // used, not the parameters, so that files and base folders stay in step.
    if (!check.Refused.isEmpty())
        foundation::ShowMessage(QStringLiteral("These files are not published:\n\n") +
                                    listText(check.Refused),
                                foundation::MessageKind::Warning);
    if (check.Files.isEmpty())
        return nullptr;
    QString target = Project.FtpFolder;
    if (!Subfolder.isEmpty()) {
        // The drop target lies below the project's remote folder.
        const qsizetype bar = target.lastIndexOf(u'|');
        // Leading slashes of the subfolder are removed because dir already ends with one:
        // "site/www|" and "/img" give "site/www/img|".
        QString dir = bar >= 0 ? target.left(bar) : target;
        if (!dir.endsWith(u'/'))
            dir += u'/';
        QString sub = Subfolder;
        while (sub.startsWith(u'/'))
            sub.remove(0, 1);
        target = dir + sub + u'|';
    }
    // Taken after the check, so that refused files, already reported above, are not counted again
    // as missing when the upload ends.
    const QStringList requested = check.Files;
    // Recorded where the files went, should the project be pointed
    // elsewhere while they travel.
    const QString destination = PublishDestination(Project.FtpFolder);
    // A file this project put there itself is replaced without a question:
    // the user chose it because it changed since. Anything else already on
    // the server is asked about.
    const QHash<QString, qint64> uploaded = ReadProjectUploads(ProjectName, destination);
    // Filled with the names the project has uploaded to this same destination before. The prefix
    // is brought to the form "img/" first, so that "/img" and "img" find the same entries.
    QSet<QString> known;
    QString prefix = Subfolder;
    while (prefix.startsWith(u'/'))
        prefix.remove(0, 1);
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    for (const QString &f : check.Files) {
        const QString remote = QString(f).replace(u'\\', u'/');
        // The upload record is keyed by lower-case names with backslashes: prefix "img/" and file
        // "Logo.png" are looked up as "img\logo.png". The set itself keeps "Logo.png", without the
        // prefix and in its own letter case.
        if (uploaded.contains(QString(prefix + remote).replace(u'/', u'\\').toLower()))
            known.insert(remote);
    }
    TfrmTransfer *transfer = FtpUploadFiles(
        check.Files, check.BaseDirs, target, ProjectName,
        [requested, Subfolder, destination, Report](const QString &Id, const QStringList &Results,
                                                    void *) {
            SubfolderUploadFinished(Id, requested, Results, Subfolder, destination, Report);
        },
        nullptr);
    if (transfer)
        transfer->ReplaceWithoutAsking = known;
    return transfer;
}

// Publishes one file, which must exist on disk below the project's root. It is passed as a
// relative name with the root as its base folder, and success shows only in the status bar.
void UploadProjectFile(const QString &FileName, const TProjectFolder &Project)
{
    const QString rel = RelativeToRoot(FileName, Project.RootFolder);
    if (rel.isEmpty() || !QFileInfo(FileName).isFile()) {
        notInProject();
        return;
    }
    PublishProjectFiles(CurrentProjectName(), Project, {rel}, {Project.RootFolder + u'/'},
                        QString(), TPublishReport::StatusBar);
}

// Publishes those open files that belong to the project, in a single transfer. Of four open files
// with one outside the root, the user gets one note and three are sent.
void UploadAllOpenProjectFiles(const QStringList &Files, const TProjectFolder &Project)
{
    QStringList queued;
    int foreign = 0;
    for (const QString &f : Files) {
        const QString rel = RelativeToRoot(f, Project.RootFolder);
        // A document that has no file on disk counts as foreign too, even if its name lies below
        // the root.
        if (!rel.isEmpty() && QFileInfo(f).isFile())
            queued << rel;
        else
            ++foreign;
    }
    if (queued.isEmpty()) {
        foundation::ShowMessage(foundation::strNoProjectFiles,
                                foundation::MessageKind::Information);
        return;
    }
    if (foreign > 0)
        foundation::ShowMessage(QStringLiteral("Some of the open files do not belong to the "
                                               "current project. These files will not be "
                                               "published."),
                                foundation::MessageKind::Information);
    // One base folder per file, the same for each, because the two lists are read side by side.
    QStringList bases;
    for (int i = 0; i < queued.size(); ++i)
        bases << Project.RootFolder + u'/';
    PublishProjectFiles(CurrentProjectName(), Project, queued, bases, QString(),
                        TPublishReport::StatusBar);
}

// Fetches the server's copy over the local file. Unlike publishing, this does not ask for the file
// to exist locally, so one that was lost can be brought back.
void ReloadProjectFileFromFtp(const QString &FileName, const TProjectFolder &Project)
{
    const QString rel = RelativeToRoot(FileName, Project.RootFolder);
    if (rel.isEmpty()) {
        notInProject();
        return;
    }
    const QString sub = remoteSubfolder(rel);
    // The transfer adds the subfolder to the root itself, as it does to the
    // remote folder.
    const QString root = Project.RootFolder;
    FtpReloadFiles(
        {QFileInfo(rel).fileName()}, Project.RootFolder + u'/', Project.FtpFolder, sub,
        CurrentProjectName(),
        [root](const QString &Id, const QStringList &Results, void *) {
            // What came down is what the server holds: published as it is,
            // so the next publish does not send it back unchanged.
            QStringList published;
            // One time for the whole batch, taken when the callback runs rather than when the
            // download was asked for.
            const QString now = QString::number(DateTimeToDos(QDateTime::currentDateTime()));
            for (const QString &line : Results) {
                // Result lines are local paths and become "name=time" entries relative to the
                // root. A line that lies outside the root gives an empty name and is not recorded.
                const QString name = RelativeToRoot(QDir::cleanPath(line.trimmed()), root);
                if (!name.isEmpty())
                    published << name + u'=' + now;
            }
            // A record that cannot be saved must not keep the open documents from being refreshed
            // afterwards.
            try {
                RecordProjectUploads(Id, published, QString());
            } catch (const std::exception &) {
            }
            ProjectFilesDownloaded(Results);
        },
        nullptr);
}

void ProjectFilesDownloaded(const QStringList &Results)
{
    // A reloaded folder brings many files: every open document among them
    // shows what came from the server.
    for (const QString &line : Results) {
        const QString name = QDir::cleanPath(line.trimmed());
        if (name.isEmpty())
            continue;
        // Files that are not open need nothing more, as their new content is already on disk.
        documents::TChildForm *form = documents::FindDocumentByFileName(name);
        if (!form)
            continue;
        // Read as an open reads it, so the final line break stays.
        QString text;
        const foundation::TEncoding *encoding = nullptr;
        // If the file cannot be read, the open document keeps the text it has.
        if (!foundation::LoadDocumentText(name, text, encoding))
            continue;
        documents::ReloadDocumentText(form, text, false, false, true);
    }
}

// Downloads the remote copy into a temporary folder and hands Callback the local name and the
// copy's path. The project file itself is not written to.
void DownloadAndProcessProjectFile(
    const QString &FileName, const TProjectFolder &Project,
    std::function<void(const QString &ProjectFileName, const QString &TempFileName)> Callback,
    std::function<void()> MissingFileCallback)
{
    const QString rel = RelativeToRoot(FileName, Project.RootFolder);
    if (rel.isEmpty()) {
        notInProject();
        return;
    }
    const QString sub = remoteSubfolder(rel);
    const QString name = QFileInfo(rel).fileName();
    // One private folder per comparison: the remote copy keeps the file's
    // own name, so the comparison program shows it, and nobody else's
    // file of that name is overwritten.
    auto folder =
        std::make_shared<QString>(foundation::GetTempFilePath(QStringLiteral("mz_ftpcompare")));
    // Created up front, because the callback later writes the copy into it. The shared pointer
    // keeps the path alive until then.
    QDir().mkpath(*folder);
    FtpDownloadFile(
        name, Project.RootFolder + u'/', Project.FtpFolder, sub, CurrentProjectName(), false,
        [FileName, name, folder, Callback](const QString &, const QString &Text, bool,
                                           const foundation::TEncoding *Encoding) {
            const QString temp = *folder + u'/' + name;
            // Written in the encoding reported by the download, since another one could make an
            // unchanged file look different in the comparison.
            if (!foundation::SaveTextToFile(Text, temp, Encoding)) {
                foundation::ShowMessage(QStringLiteral("The remote copy could not be saved."),
                                        foundation::MessageKind::Error);
                return;
            }
            // Either callback may be left empty, and calling an empty std::function throws.
            if (Callback)
                Callback(FileName, temp);
        },
        [MissingFileCallback](const QString &) {
            if (MissingFileCallback)
                MissingFileCallback();
        });
}

// Asks for the remote file to be deleted first. The local file is touched only in the callback, so
// it stays in place as long as that has not run.
void DeleteProjectFileLocalAndRemote(const QString &FileName, const TProjectFolder &Project)
{
    const QString rel = RelativeToRoot(FileName, Project.RootFolder);
    if (rel.isEmpty()) {
        notInProject();
        return;
    }
    const QString sub = remoteSubfolder(rel);
    FtpDeleteRemoteFile(QFileInfo(rel).fileName(), Project.RootFolder + u'/' + sub,
                        Project.FtpFolder, sub, CurrentProjectName(),
                        [FileName](const QString &, const QString &) {
                            // The trash leaves a way back. Where the file cannot be moved there,
                            // it is deleted for good.
                            if (!QFile::moveToTrash(FileName))
                                QFile::remove(FileName);
                            // The explorer panel may not exist, and then there is no list to
                            // refresh.
                            if (TpnFilex *p = TpnFilex::Instance())
                                p->RefreshFileExplorer();
                        });
}

} // namespace publishing
