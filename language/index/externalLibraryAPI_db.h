#pragma once

// The symbol index on disk: one SQLite database per project with the style
// sheet classes, ids and custom properties, the JavaScript outline and the PHP
// declarations of the project's files, and a shared database of PHP framework
// declarations tagged by framework name.
//
// Every operation opens its own connection, works inside one transaction and
// closes it again; nothing is kept between operations. Readers run on the
// main thread, the writers on the scanner thread, and SQLite's locks keep
// them apart (a statement waits up to kLibraryBusyTimeoutMs for a lock).
//
// Readers never throw: they return what they read with the row count and,
// after a failure, the reason. Writers throw ELibraryDatabaseError and leave
// the database as it was before the operation.

#include "language/index/externalLibraryAPI_sqlite.h"
#include "language/langutil_cssitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_php.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace language {

// --- Files and the schema ------------------------------------------------------

// settings folder + "library_data/lib_" + project + ".sqlite", the project
// name made a valid file name first.
QString GetProjectLibraryDatabaseFileName(const QString &ProjectName);
// The project database when IsProject is set; otherwise the framework
// database: the settings folder's copy when it exists, else the program's.
QString GetLibraryDatabaseFileName(bool IsProject, const QString &Name);
// The project PHP library file of an earlier format (only ever deleted or
// renamed).
QString GetProjectPhpLibFileName(const QString &ProjectName);

// A connection to FileName, not yet connected; the caller connects it.
std::unique_ptr<TLibraryConnection> OpenLibraryDatabase(const QString &FileName);

// The statements a new project database receives, in order.
const QList<const char *> &LibrarySchemaStatements();

// Makes sure the project database exists with its schema: creates the folder
// chain and the file, which appears whole or not at all. An existing database
// is left alone (an empty file counts as missing). Throws when it cannot.
void CreateLibraryDatabase(const QString &ProjectName);

// Brings an older project database up to the current schema. True when the
// project should be compared with its files again: after an upgrade, or
// while it holds fewer than 10000 files. False for a missing database and on
// any error.
bool UpgradeLibraryDatabase(const QString &ProjectName);

// --- Reading (main thread) ---------------------------------------------------

// What a read brought: every row of the table is read; Error is set (and
// Complete false) when the read stopped early, keeping the rows read so far.
struct TLibraryReadResult {
    qint64 Rows = 0;
    bool Complete = true;
    QString Error;
};

// Appends the PHP items of a project (IsProject) or of a framework, whose
// items carry LibName "[" + framework + "]", Start -1 and no file.
TLibraryReadResult LoadPhpItemsFromDatabase(TPhpItems &Items, bool IsProject, const QString &Name);
// Appends the project's CSS items in case-insensitive name order.
TLibraryReadResult LoadCssItemsFromDatabase(TCSSItems &Items, const QString &ProjectName);
// Appends the project's JavaScript item trees, rebuilt from the stored levels.
TLibraryReadResult LoadJsItemsFromDatabase(TPArrJsItems &Items, const QString &ProjectName);

// --- Comparing and writing (scanner thread) ----------------------------------

// The stamp of a file as the files table keeps it: its last-write time (in
// nanoseconds) and its size, both as decimal text, "0" and "0" when the file
// cannot be found. Only equality matters: a file whose text differs from what
// was stored has changed.
struct TFileStamp {
    QString Age = QStringLiteral("0");
    QString Size = QStringLiteral("0");
    bool Exists = false;
    bool operator==(const TFileStamp &) const = default;
};
TFileStamp GetFileStamp(const QString &FileName);

// Deletes from Files every file that has a row in the files table. The
// scanner compares stamps itself while it reads the table once per pass.
void RemoveIndexedFiles(QStringList &Files, const QString &ProjectName);
// Deletes the item rows and the files rows of the given file ids on an open
// connection; the caller commits. Each table is a step of its own, so a
// failing step does not keep the others from running; false (with the first
// reason in Error) when one failed.
bool DeleteFileRows(const QList<qint64> &Ids, TLibraryConnection &Db, QString *Error = nullptr);
// Indexes the filepath column of the three item tables on an open write
// connection, when not done yet. They are not part of a new database's
// schema; the scanner adds them before it saves, since without them the
// rows of one saved file are found only by reading every item row (some
// 50 ms in a project of a few hundred thousand items).
void EnsureFilePathIndexes(TLibraryConnection &Db);
// Empties the four tables of the project database.
void ClearLibraryDatabase(const QString &ProjectName);

// Each of these is one transaction of its own on the project database, which
// must exist (CreateLibraryDatabase): a writer never creates one. The scanner
// writes a pass through the Insert... routines below on one connection
// instead, so a pass lands whole or not at all; these stay for single writes.
void SaveFileRecords(const QStringList &Files, const QString &ProjectName);
void SavePhpItems(const TPhpItems &Items, const QString &ProjectName);
void SaveJsItems(const TPArrJsItems &Items, const QString &ProjectName);
void SaveCssItems(const TCSSItems &Items, const QString &ProjectName);

// --- The same writes inside a caller's transaction -------------------------------
// The scanner saves a pass (its deletions, file rows and items) as one
// transaction with these, so a failed or aborted save leaves no half-indexed
// file behind.

// The files row ids of the paths written or looked up in one transaction.
class TLibraryFileIds {
public:
    explicit TLibraryFileIds(TLibraryConnection &Db);
    ~TLibraryFileIds();
    // The id of the files row of a path (as given, not yet portable); 0
    // when there is none.
    qint64 IdOf(const QString &FilePath);
    void Remember(const QString &FilePath, qint64 Id);

private:
    TLibraryConnection &FDb;
    std::unique_ptr<TLibraryQuery> FLookup;
    QHash<QString, qint64> FIds;
    QString FLastPath;
    qint64 FLastId = 0;
    bool FHasLast = false;
};

struct TFileRecord {
    QString FileName;
    TFileStamp Stamp;
};

// Each returns false when Cancelled asked it to stop; errors throw.
bool InsertFileRecords(TLibraryConnection &Db, const QList<TFileRecord> &Files,
                       TLibraryFileIds &Ids, const TLibraryCancelled &Cancelled = {});
bool InsertPhpItems(TLibraryConnection &Db, const TPhpItems &Items, TLibraryFileIds &Ids,
                    const TLibraryCancelled &Cancelled = {});
bool InsertJsItems(TLibraryConnection &Db, const TPArrJsItems &Items, TLibraryFileIds &Ids,
                   const TLibraryCancelled &Cancelled = {});
bool InsertCssItems(TLibraryConnection &Db, const TCSSItems &Items, TLibraryFileIds &Ids,
                    const TLibraryCancelled &Cancelled = {});

// Whether a JavaScript item at a depth of its tree (1 for the top level) is
// stored; the children of an item that is not stored are not stored either.
bool IsStoredJsItem(const TJsItem &Item, int Level);

} // namespace language
