#pragma once

// Project files to and from the project's remote folder: the transfers are
// the transfer windows' (one queue, the FTP worker thread); this decides
// what goes, checks that it belongs to the project, and records what
// arrived in "projects_upload.ini". A file that did not arrive is not
// recorded, so the next publish lists it again; the user is told which.

#include "publishing/projects/projects.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace publishing {

class TfrmTransfer;

// How the end of a publish is told: in a message (a publish the user
// chose files for) or in the status bar (a file sent as it was saved).
// Files that did not arrive are always named in a message.
enum class TPublishReport { Message, StatusBar };

// Uploads Files (relative to the base folder at the same index) to the
// project's remote folder after the publish check. Subfolder is the drop
// target below the remote folder ("" for the project itself). Files
// already published there from here are replaced without a question.
// Null when nothing was started (told why).
TfrmTransfer *PublishProjectFiles(const QString &ProjectName, const TProjectFolder &Project,
                                  const QStringList &Files, const QStringList &BaseDirs,
                                  const QString &Subfolder = QString(),
                                  TPublishReport Report = TPublishReport::Message);

// Finish handlers: record what arrived at Destination (below the drop
// target Subfolder for a folder published on its own; an empty
// destination is the project's current one), name what did not, and say
// that the publish has ended, with the counts.
void ProjectUploadFinished(const QString &ProjectName, const QStringList &Requested,
                           const QStringList &Results, const QString &Destination = QString(),
                           TPublishReport Report = TPublishReport::Message);
void SubfolderUploadFinished(const QString &ProjectName, const QStringList &Requested,
                             const QStringList &Results, const QString &Subfolder,
                             const QString &Destination = QString(),
                             TPublishReport Report = TPublishReport::Message);
// What the end of a publish says: "Published 3 of 4 files to ...".
QString PublishedText(int Published, int Requested, const QString &FtpFolder);

// "Publish Project to FTP" and the comparison of a project file with its
// remote copy in the external comparison program.
void PublishProject();
void CompareWithRemote(const QString &FileName);

// "Publish to FTP": saves the active document and uploads it, with the
// local files it links that the user marks, through the FTP window.
void PublishDocumentToWeb();

void UploadProjectFile(const QString &FileName, const TProjectFolder &Project);
void UploadAllOpenProjectFiles(const QStringList &Files, const TProjectFolder &Project);
// FileName: a file or a folder of the project; what arrives replaces the
// text of the open documents it names (ProjectFilesDownloaded).
void ReloadProjectFileFromFtp(const QString &FileName, const TProjectFolder &Project);
void ProjectFilesDownloaded(const QStringList &Results);
void DownloadAndProcessProjectFile(
    const QString &FileName, const TProjectFolder &Project,
    std::function<void(const QString &ProjectFileName, const QString &TempFileName)> Callback,
    std::function<void()> MissingFileCallback);
void DeleteProjectFileLocalAndRemote(const QString &FileName, const TProjectFolder &Project);

} // namespace publishing
