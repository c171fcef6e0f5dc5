#pragma once

// What project publishing decides before anything is sent: the files of a
// project (or of dropped folders) with their last change and last upload,
// the record of uploads ("projects_upload.ini"), the remembered selections
// and options ("publish.ini"), and the check that keeps everything outside
// the project root, or excluded from it, off the server.

#include "foundation/proclib.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace publishing {

// The local time packed as a DOS file date-time, the form upload times are
// recorded in; 0 stands for "never".
qint64 DateTimeToDos(const QDateTime &Time);
QDateTime DosToDateTime(qint64 Dos);

enum TPublishDateFilter { pdfShowAll, pdfUnpublished, pdfToday, pdfWeek, pdfMonth };

// One row of the selection list.
struct TMyFileRec {
    QString FullName;
    QString FileName; // relative to BaseDir, "\" separators
    QString Folder;   // folder part of FileName with its trailing "\", empty at the base
    QString BaseDir;  // with trailing "/"
    qint64 DateModified = 0;
    qint64 DateUploaded = 0;
    qint64 Size = 0;
    qint64 SizeUploaded = -1; // -1: not recorded
    int ImageIndex = 0;
    bool Checked = false;

    // A file copied back with its old date changes its size more often
    // than not: either counts as a change.
    bool Unpublished() const
    {
        return DateUploaded == 0 || DateUploaded < DateModified ||
               (SizeUploaded >= 0 && SizeUploaded != Size);
    }
    // The key of the upload record and of a remembered selection.
    QString Key(const QString &Subfolder) const;
};

struct TPublishScan {
    QString ProjectName;
    // Where the upload times shown were recorded (PublishDestination); empty:
    // where the project publishes now.
    QString Destination;
    QString ProjectFolder; // the project root, or empty
    QStringList DroppedItems;
    QString ProjectFilter = QStringLiteral("*.*");
    foundation::TStringArray ProjectExcludeFilters;
    QString PublishSubfolder; // "/"-separated, no leading "/"
    int DateFilter = pdfShowAll;
    // Generated files of open documents, never published.
    QStringList SkipFiles;
    QDateTime Now; // invalid: the current time
};

// Lists the files as the selection window shows them (checked states not
// applied). Cancel stops the walk.
QList<TMyFileRec> ListPublishFiles(const TPublishScan &Scan, bool &Cancel);

// Where a project publishes: the server (the account, host and port of the
// site its remote folder names) and the remote folder, as one text that is
// the same however the folder was written. Files published to one
// destination are unpublished on every other. Empty without a remote folder.
QString PublishDestination(const QString &FtpFolder);
// The destination of the project's remote folder as stored now.
QString ProjectDestination(const QString &ProjectName);

// The upload record of a project at a destination: key (lower case) to DOS
// time. An empty Destination stands for the project's current one. The
// record older versions kept for the whole project belongs to the first
// destination it is read or written for, and is moved there.
QHash<QString, qint64> ReadProjectUploads(const QString &ProjectName,
                                          const QString &Destination = QString());
// The sizes recorded with the uploads of files below the project root
// (keys as above; files published from elsewhere have none).
QHash<QString, qint64> ReadProjectUploadSizes(const QString &ProjectName,
                                              const QString &Destination = QString());
// Writes key Prefix + name (every "/" turned into "\") := value for every
// "name=value" line of Results, at Destination (empty: the current one).
void RecordProjectUploads(const QString &ProjectName, const QStringList &Results,
                          const QString &Prefix, const QString &Destination = QString());
// The upload records follow a renamed project.
void RenameProjectUploads(const QString &OldName, const QString &NewName);

// publish.ini.
struct TPublishOptions {
    int DateFilter = pdfShowAll;
    bool AutoSelectUnpublished = true;
};
TPublishOptions ReadPublishOptions();
QStringList ReadRememberedSelection(const QString &ProjectName);
// Remembers the checked rows of a publish ("Remember selection" on) or
// forgets the project's selection (off), as the selection window does on
// "Publish".
void SaveRememberedSelection(const QString &ProjectName, const QString &Subfolder,
                             const QList<TMyFileRec> &Rows, bool Remember,
                             const TPublishOptions &Options);

// The check every publish passes: each file must exist, lie below Root once
// symbolic links are resolved (both the file's and the root's), and match
// none of the exclusions. Refused files go to Refused with the reason.
struct TPublishCheck {
    QStringList Files;    // relative to their base, as given
    QStringList BaseDirs; // at the same index
    QStringList Refused;  // "file: reason"
};
TPublishCheck CheckPublishableFiles(const QString &Root,
                                    const foundation::TStringArray &ExcludeFilters,
                                    const QStringList &Files, const QStringList &BaseDirs);

// The files of Requested (relative names) that are not among the completed
// names of a transfer's results.
QStringList FilesNotCompleted(const QStringList &Requested, const QStringList &Results);

} // namespace publishing
