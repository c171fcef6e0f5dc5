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

// Uploads Files (relative to the base folder at the same index) to the
// project's remote folder after the publish check. Subfolder is the drop
// target below the remote folder ("" for the project itself). Null when
// nothing was started (told why).
TfrmTransfer *PublishProjectFiles(const QString &ProjectName, const TProjectFolder &Project,
                                  const QStringList &Files, const QStringList &BaseDirs,
                                  const QString &Subfolder = QString());

// Finish handlers: record what arrived (below the drop target Subfolder
// for a folder published on its own) and name what did not.
void ProjectUploadFinished(const QString &ProjectName, const QStringList &Requested,
                           const QStringList &Results);
void SubfolderUploadFinished(const QString &ProjectName, const QStringList &Requested,
                             const QStringList &Results, const QString &Subfolder);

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
