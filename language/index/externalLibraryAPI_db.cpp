/*
 * Stores the PHP, JavaScript and CSS items of a project's files in an SQLite database and reads
 * them back into item lists. An item row names its file by the id of a row in the files table, so
 * file records have to be written before the items that refer to them. The Insert functions work
 * on the caller's connection and leave the commit to it, while the Save functions open, fill and
 * commit one themselves. The Load functions share one row loop that reports a failure beside the
 * rows already read.
 */
#include "language/index/externalLibraryAPI_db.h"

#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcLibraryDb, "corvane.language.index")

namespace language {

namespace {

// Ends in a slash, because the callers append a bare file name.
QString libraryDataFolder()
{
    return foundation::SettingsFolder() + QStringLiteral("library_data/");
}

// Rows are written and read a few hundred at a time between two questions
// to the caller whether to stop.
constexpr int kCancelCheckRows = 256;

// Callers count rows from 1, so the first question comes at row 256, before that row is written,
// and the next at 512. Without a Cancelled function the work runs to its end.
bool cancelled(const TLibraryCancelled &Cancelled, qint64 Row)
{
    return Cancelled && Row % kCancelCheckRows == 0 && Cancelled();
}

// Never returns null: a failed connection throws, so the callers use the result unchecked. The
// folder is made first, since SQLite can create a missing file but not its directory.
std::unique_ptr<TLibraryConnection> connectWriter(const QString &FileName)
{
    foundation::ForceFolders(QFileInfo(FileName).path());
    auto db = OpenLibraryDatabase(FileName);
    if (!db->Connect(true))
        throw ELibraryDatabaseError(db->LastError().toStdString());
    return db;
}

// A reader's connection, or null (with the reason in Result) when the
// database does not exist or cannot be opened; a missing database is not an
// error, it only holds nothing yet.
std::unique_ptr<TLibraryConnection> connectReader(const QString &FileName,
                                                  TLibraryReadResult &Result)
{
    if (!QFileInfo(FileName).isFile())
        return nullptr;
    auto db = OpenLibraryDatabase(FileName);
    if (!db->Connect(false)) {
        // This marks the difference between a database that would not open and one that is
        // missing: both give null, but the missing one leaves Result as it was.
        Result.Complete = false;
        Result.Error = db->LastError();
        return nullptr;
    }
    return db;
}

// Runs one reading query over every row: Prepare makes the query on the
// connection, Row takes each row. A failure keeps the rows read before it.
template <typename Prepare, typename Row>
TLibraryReadResult readRows(const QString &FileName, const char *What, Prepare &&PrepareQuery,
                            Row &&TakeRow)
{
    TLibraryReadResult result;
    auto db = connectReader(FileName, result);
    if (!db)
        return result;
    try {
        // The query is local to the try block, so it is destroyed before the connection it runs
        // on.
        std::unique_ptr<TLibraryQuery> q = PrepareQuery(*db);
        // The returned closure refers to the query, so it must not outlive q.
        const auto take = TakeRow(*q); // resolves the columns once
        while (q->Next()) {
            take();
            // Counted after the row was taken, so a row that throws half way is not included.
            ++result.Rows;
        }
    } catch (const std::exception &e) {
        result.Complete = false;
        result.Error = QString::fromUtf8(e.what());
        qCWarning(lcLibraryDb).noquote()
            << What << "stopped after" << result.Rows << "rows:" << result.Error;
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Files and the schema

QString GetProjectLibraryDatabaseFileName(const QString &ProjectName)
{
    // Project names that MakeValidFileName turns into the same text share one database.
    return libraryDataFolder() + QStringLiteral("lib_") +
           foundation::MakeValidFileName(ProjectName) + QStringLiteral(".sqlite");
}

// Name matters only for a project. Otherwise all libraries sit in one database, where the rows are
// told apart by libname, and a copy in the settings folder wins over the one beside the program.
QString GetLibraryDatabaseFileName(bool IsProject, const QString &Name)
{
    if (IsProject)
        return GetProjectLibraryDatabaseFileName(Name);
    const QString settingsCopy = libraryDataFolder() + QStringLiteral("libraries.sqlite");
    if (QFileInfo::exists(settingsCopy))
        return settingsCopy;
    return foundation::GetExeDir() + QStringLiteral("data/libraries/libraries.sqlite");
}

// Only builds the path, next to the project's database; the file need not exist.
QString GetProjectPhpLibFileName(const QString &ProjectName)
{
    return libraryDataFolder() + QStringLiteral("phplib_") +
           foundation::MakeValidFileName(ProjectName) + QStringLiteral(".xml");
}

// Only makes the connection object. Nothing can be queried until the caller has called Connect and
// checked its result.
std::unique_ptr<TLibraryConnection> OpenLibraryDatabase(const QString &FileName)
{
    return std::make_unique<TLibraryConnection>(FileName);
}

// The statements run in list order, so the tables come before the indexes on them. The tables are
// created without IF NOT EXISTS and therefore need a fresh file. In the three item tables filepath
// is an INTEGER that holds files.id, not a path; queries join files to get the name.
const QList<const char *> &LibrarySchemaStatements()
{
    static const QList<const char *> statements = {
        "CREATE TABLE phpitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name TEXT, description "
        "TEXT, inheritance TEXT, scope INTEGER, static INTEGER, start INTEGER, contents TEXT, "
        "classname TEXT, classextends TEXT, filepath INTEGER, returns TEXT, libname TEXT)",
        "CREATE TABLE cssitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, contextelement, "
        "filepath INTEGER, start INTEGER)",
        "CREATE TABLE jsitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, text, objclass, "
        "start INTEGER, codelevel INTEGER, filepath INTEGER, level INTEGER, isref INTEGER)",
        "CREATE TABLE files (id INTEGER PRIMARY KEY, filename TEXT, fileage NUMERIC, filesize "
        "NUMERIC)",
        "CREATE INDEX IF NOT EXISTS `FILES_ID_IDX` ON `files` ( `id` ASC)",
        "CREATE INDEX IF NOT EXISTS `CSSITEMS_NAME_IDX` ON `cssitems` (\t`name` COLLATE NOCASE "
        "ASC)",
    };
    return statements;
}

// Does nothing when the project already has a database with content, so it can be called before
// every use; it neither checks nor upgrades the tables of that file.
void CreateLibraryDatabase(const QString &ProjectName)
{
    const QString fileName = GetProjectLibraryDatabaseFileName(ProjectName);
    const QFileInfo info(fileName);
    if (!foundation::ForceFolders(info.path()))
        throw ELibraryDatabaseError("cannot create the folder " +
                                    QFile::encodeName(info.path()).toStdString());
    // An empty file is what an interrupted creation of an earlier version
    // left: it is replaced.
    if (info.exists() && info.size() > 0)
        return;
    // The schema is written into a private sibling file that is renamed into
    // place, so a reader never meets a database without its tables and a
    // creation that fails leaves nothing behind.
    QTemporaryFile temporary(info.path() + QStringLiteral("/.lib_XXXXXX.sqlite-new"));
    // The file must outlive this object to be renamed, so from here on each failing exit has to
    // remove it itself.
    temporary.setAutoRemove(false);
    if (!temporary.open())
        throw ELibraryDatabaseError("cannot create a database in " +
                                    QFile::encodeName(info.path()).toStdString() + ": " +
                                    temporary.errorString().toStdString());
    // The name is known only once the file is open, because the X letters of the template are
    // replaced then.
    const QString newFile = temporary.fileName();
    temporary.close();
    try {
        // The connection is local to the try block, so it is gone before the file is renamed
        // below.
        TLibraryConnection db(newFile);
        if (!db.Connect(true, true)) {
            QFile::remove(newFile);
            return;
        }
        for (const char *statement : LibrarySchemaStatements())
            db.Execute(statement);
        db.Commit();
    } catch (...) {
        QFile::remove(newFile);
        throw;
    }
    // The rename refuses to replace an existing file, so an empty one has to go first. The size is
    // asked afresh, as another creation may have filled the file since info was read. A missing
    // file also has size 0, and removing it merely fails.
    if (QFileInfo(fileName).size() == 0)
        QFile::remove(fileName);
    // Logs left by a database that was deleted without them belong to no
    // file now; SQLite would replay them onto the new one and corrupt it.
    if (!QFileInfo::exists(fileName))
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(fileName + QLatin1String(suffix));
    // Never over a database that another creation put there meanwhile.
    if (!QFile::rename(newFile, fileName)) {
        // Losing the race to another creation is no error: this copy is dropped and the other
        // database is used. Only when there is still no file under the name did the rename itself
        // fail.
        QFile::remove(newFile);
        if (!QFileInfo::exists(fileName))
            throw ELibraryDatabaseError("cannot create " +
                                        QFile::encodeName(fileName).toStdString());
    }
}

// Adds the columns that an older database lacks. Returns true when a column was added, or when
// nothing was missing and the files table has fewer than 10000 rows; a missing database or a
// failed connection gives false.
bool UpgradeLibraryDatabase(const QString &ProjectName)
{
    const QString fileName = GetProjectLibraryDatabaseFileName(ProjectName);
    if (!QFileInfo(fileName).isFile())
        return false;
    bool result = false;
    try {
        auto db = OpenLibraryDatabase(fileName);
        if (!db->Connect(true))
            return false;
        auto hasColumn = [&](const char *Pragma, const QString &Column) {
            TLibraryQuery q(*db, Pragma);
            const int name = q.Column("name");
            while (q.Next())
                if (q.Text(name) == Column)
                    return true;
            return false;
        };
        // Each column is checked and committed on its own, so the first addition stays, and result
        // stays true, even if the second one fails. Existing rows get isref 0 and are read as not
        // being references.
        if (!hasColumn("PRAGMA table_info(jsitems)", QStringLiteral("isref"))) {
            db->Execute("ALTER TABLE jsitems ADD COLUMN isref INTEGER DEFAULT 0;");
            db->Commit();
            result = true;
        }
        if (!hasColumn("PRAGMA table_info(cssitems)", QStringLiteral("start"))) {
            db->Execute("ALTER TABLE cssitems ADD COLUMN start INTEGER DEFAULT 0;");
            // Every file then counts as changed at the next comparison, so
            // the CSS items are read again with their positions.
            db->Execute("UPDATE files SET filesize = 0;");
            db->Commit();
            result = true;
        }
        // Reached with false only when both columns were already there; the answer then depends on
        // the size of the project alone.
        if (!result) {
            TLibraryQuery q(*db, "SELECT COUNT(*) AS c FROM files;");
            if (q.Next())
                result = q.Integer("c") < 10000;
        }
    } catch (const std::exception &e) {
        // Failures are logged and not passed on, so the caller sees only the result reached so
        // far.
        qCWarning(lcLibraryDb).noquote() << "Upgrading" << fileName << "failed:" << e.what();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Reading

TLibraryReadResult LoadPhpItemsFromDatabase(TPhpItems &Items, bool IsProject, const QString &Name)
{
    // Both queries must return the same column names, because one row reader serves them. For a
    // project the LEFT JOIN keeps items whose file has no row in files.
    const auto prepare = [&](TLibraryConnection &Db) {
        if (IsProject)
            return std::make_unique<TLibraryQuery>(
                Db, "SELECT itemtype, name, description, inheritance, scope, static, contents, "
                    "classname, classextends, returns, files.filename AS filepath, start FROM "
                    "phpitems LEFT JOIN files ON phpitems.filepath = files.id");
        // Library items belong to no file of the project, so the query supplies an empty path and
        // the start -1 in place of the columns.
        auto q = std::make_unique<TLibraryQuery>(
            Db, "SELECT itemtype, name, description, inheritance, scope, static, contents, "
                "classname, classextends, returns, \"\" AS filepath, -1 AS start FROM phpitems "
                "WHERE libname = :libname");
        // The library is looked up by its plain name; the brackets are added only to the items
        // handed out.
        q->SetText(":libname", Name);
        return q;
    };
    // A library called abc marks its items as [abc], while project items get an empty LibName.
    const QString libName = IsProject ? QString() : QLatin1Char('[') + Name + QLatin1Char(']');
    const auto row = [&](TLibraryQuery &q) {
        const int cType = q.Column("itemtype"), cName = q.Column("name"),
                  cDescription = q.Column("description"), cInheritance = q.Column("inheritance"),
                  cScope = q.Column("scope"), cStatic = q.Column("static"),
                  cContents = q.Column("contents"), cClass = q.Column("classname"),
                  cExtends = q.Column("classextends"), cReturns = q.Column("returns"),
                  cFile = q.Column("filepath"), cStart = q.Column("start");
        // Items and libName are captured by reference and outlive the loop in readRows; the column
        // numbers are copied, as they are locals of the outer lambda.
        return [&, cType, cName, cDescription, cInheritance, cScope, cStatic, cContents, cClass,
                cExtends, cReturns, cFile, cStart] {
            TPhpItem item;
            item.ItemType = TPhpItemType(q.Integer(cType));
            item.Name = q.Text(cName);
            item.Description = q.Text(cDescription);
            item.inheritanceInfo = q.Text(cInheritance);
            item.ItemScope = TPhpItemScope(q.Integer(cScope));
            item.isStatic = q.Integer(cStatic) != 0;
            item.Contents = q.Text(cContents);
            item.ClassName = q.Text(cClass);
            item.ClassExtends = q.Text(cExtends);
            item.FilePath = q.Text(cFile);
            item.Returns = q.Text(cReturns);
            item.Start = int(q.Integer(cStart));
            item.LibName = libName;
            // Rows are appended, so what Items held before stays in front.
            Items.append(std::move(item));
        };
    };
    return readRows(GetLibraryDatabaseFileName(IsProject, Name), "Reading PHP items", prepare, row);
}

TLibraryReadResult LoadCssItemsFromDatabase(TCSSItems &Items, const QString &ProjectName)
{
    const auto prepare = [](TLibraryConnection &Db) {
        // The order ignores case, like the index on the name column, and the id settles ties, so
        // equal names keep the order in which they were inserted. The id needs its table name
        // because files has an id too.
        return std::make_unique<TLibraryQuery>(
            Db, "SELECT itemtype, name, contextelement, files.filename AS filepath, start FROM "
                "cssitems LEFT JOIN files ON cssitems.filepath = files.id ORDER BY name COLLATE "
                "NOCASE, cssitems.id");
    };
    const auto row = [&](TLibraryQuery &q) {
        const int cType = q.Column("itemtype"), cName = q.Column("name"),
                  cContext = q.Column("contextelement"), cFile = q.Column("filepath"),
                  cStart = q.Column("start");
        return [&, cType, cName, cContext, cFile, cStart] {
            TCSSItem item;
            item.ItemType = TCSSItemType(q.Integer(cType));
            item.Name = q.Text(cName);
            item.ContextElement = q.Text(cContext);
            item.FilePath = q.Text(cFile);
            item.Start = int(q.Integer(cStart));
            Items.append(std::move(item));
        };
    };
    return readRows(GetProjectLibraryDatabaseFileName(ProjectName), "Reading CSS items", prepare,
                    row);
}

// Rebuilds the tree from the flat rows that InsertJsItems wrote. This rests on the order by id: a
// parent was inserted before its children, and only level tells where a row belongs.
TLibraryReadResult LoadJsItemsFromDatabase(TPArrJsItems &Items, const QString &ProjectName)
{
    const auto prepare = [](TLibraryConnection &Db) {
        return std::make_unique<TLibraryQuery>(
            Db, "SELECT itemtype, name, text, objclass, start, codelevel, level, isref, "
                "files.filename AS filepath FROM jsitems LEFT JOIN files ON jsitems.filepath = "
                "files.id ORDER BY jsitems.id");
    };
    // The lists rows are appended to, one per open level. A row deeper than
    // the one before belongs to the last item appended; a level that jumps
    // (or a stored level below 1) is taken as the nearest level the tree can
    // have, so a damaged table still reads whole.
    struct Open {
        TPArrJsItems *List;
        qint64 Level;
    };
    // The bottom entry is the caller's list at level 1 and is never popped, so stack.back() is
    // valid for every row.
    std::vector<Open> stack{{&Items, 1}};
    const auto row = [&](TLibraryQuery &q) {
        const int cType = q.Column("itemtype"), cName = q.Column("name"), cText = q.Column("text"),
                  cClass = q.Column("objclass"), cStart = q.Column("start"),
                  cCodeLevel = q.Column("codelevel"), cLevel = q.Column("level"),
                  cRef = q.Column("isref"), cFile = q.Column("filepath");
        return [&, cType, cName, cText, cClass, cStart, cCodeLevel, cLevel, cRef, cFile] {
            const qint64 level = q.Integer(cLevel);
            // Leaves the lists that are deeper than this row, which ends the branches before it.
            while (stack.size() > 1 && stack.back().Level > level)
                stack.pop_back();
            // Opens one level at most. With stored levels 1, 3, 2 the second row opens level 2
            // under the first, and the third row joins it there as a sibling. A deep row with no
            // item before it stays in the current list. The pointer to Childs survives a growing
            // list, since the items are held by pointer.
            if (level > stack.back().Level && !stack.back().List->empty())
                stack.push_back({&stack.back().List->back()->Childs, stack.back().Level + 1});
            auto item = std::make_unique<TJsItem>();
            item->ItemType = TJsItemType(q.Integer(cType));
            item->Name = q.Text(cName);
            item->Text = q.Text(cText);
            item->ObjClass = q.Text(cClass);
            item->Start = int(q.Integer(cStart));
            item->CodeLevel = int(q.Integer(cCodeLevel));
            item->FilePath = q.Text(cFile);
            item->IsRef = q.Integer(cRef) == 1;
            stack.back().List->push_back(std::move(item));
        };
    };
    return readRows(GetProjectLibraryDatabaseFileName(ProjectName), "Reading JavaScript items",
                    prepare, row);
}

// ---------------------------------------------------------------------------
// Comparing

TFileStamp GetFileStamp(const QString &FileName)
{
    namespace fs = std::filesystem;
    // Returned as it is when the file is missing or its state or time cannot be read, so callers
    // have to look at Exists before they trust the other fields.
    TFileStamp stamp;
    std::error_code error;
    const fs::path path(QFile::encodeName(FileName).toStdString());
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status))
        return stamp;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return stamp;
    // A folder counts as existing with size 0, as file_size is meant for regular files.
    const std::uintmax_t size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
    stamp.Exists = true;
    // Nanoseconds since the epoch of the file clock, which need not be the Unix epoch. The number
    // serves to be compared with other stamps, not to be shown as a date.
    stamp.Age = QString::number(qint64(
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()));
    // After an error file_size returns the largest possible value, so 0 is written instead.
    stamp.Size = QString::number(error ? 0 : qint64(size));
    return stamp;
}

// Leaves in Files only those that have no record yet. Only names are compared, so a file that
// changed since it was indexed is removed from the list as well. Unlike the Load functions this
// one throws when the database cannot be opened.
void RemoveIndexedFiles(QStringList &Files, const QString &ProjectName)
{
    auto db = OpenLibraryDatabase(GetProjectLibraryDatabaseFileName(ProjectName));
    if (!db->Connect(false))
        throw ELibraryDatabaseError(db->LastError().toStdString());
    QSet<QString> indexed;
    TLibraryQuery q(*db, "SELECT id, filename, fileage, filesize FROM files");
    const int cName = q.Column("filename");
    // Names are stored in portable form and must be expanded before they can match the paths in
    // Files. The set keeps each later lookup cheap.
    while (q.Next())
        indexed.insert(foundation::ExpandPortablePath(q.Text(cName)));
    Files.removeIf([&](const QString &File) { return indexed.contains(File); });
}

// Removes the items of the given files and the file records themselves. The caller commits, and it
// may pass null for Error.
bool DeleteFileRows(const QList<qint64> &Ids, TLibraryConnection &Db, QString *Error)
{
    if (Ids.isEmpty())
        return true;
    // All ids go in at once, as a JSON array: the tables have no index on
    // filepath, so each statement reads its whole table once, however many
    // files changed, instead of once per file.
    QByteArray ids = "[";
    for (const qint64 id : Ids)
        ids += QByteArray::number(id) + ',';
    // Turns the last comma into the closing bracket: the ids 3 and 7 give "[3,7," and then
    // "[3,7]". The early return above ensures that there is a comma to replace.
    ids.back() = ']';
    static const char *const statements[] = {
        "DELETE FROM phpitems WHERE filepath IN (SELECT value FROM json_each(:ids))",
        "DELETE FROM jsitems WHERE filepath IN (SELECT value FROM json_each(:ids))",
        "DELETE FROM cssitems WHERE filepath IN (SELECT value FROM json_each(:ids))",
        "DELETE FROM files WHERE id IN (SELECT value FROM json_each(:ids))",
    };
    bool allDone = true;
    for (const char *statement : statements) {
        // Each statement is tried by itself, so a failure in one table does not keep the others
        // from being emptied of these files.
        try {
            TLibraryQuery q(Db, statement);
            q.SetText(":ids", QString::fromLatin1(ids));
            q.ExecSQL();
        } catch (const std::exception &e) {
            qCWarning(lcLibraryDb).noquote() << "Deleting rows failed:" << e.what();
            // Only the first failure is handed back, since allDone is still true then; later ones
            // are just logged.
            if (allDone && Error)
                *Error = QString::fromUtf8(e.what());
            allDone = false;
        }
    }
    return allDone;
}

// These indexes are not part of LibrarySchemaStatements, so a new database has none of them until
// this runs. It can be called again without harm, but it throws if one of the tables is missing.
void EnsureFilePathIndexes(TLibraryConnection &Db)
{
    Db.Execute("CREATE INDEX IF NOT EXISTS `PHPITEMS_FILEPATH_IDX` ON `phpitems` (`filepath`)");
    Db.Execute("CREATE INDEX IF NOT EXISTS `JSITEMS_FILEPATH_IDX` ON `jsitems` (`filepath`)");
    Db.Execute("CREATE INDEX IF NOT EXISTS `CSSITEMS_FILEPATH_IDX` ON `cssitems` (`filepath`)");
}

// Empties the tables but keeps the file and its schema.
void ClearLibraryDatabase(const QString &ProjectName)
{
    auto db = connectWriter(GetProjectLibraryDatabaseFileName(ProjectName));
    for (const char *statement : {"DELETE FROM phpitems", "DELETE FROM jsitems",
                                  "DELETE FROM cssitems", "DELETE FROM files"}) {
        // Caught per table, so one that cannot be emptied does not stop the rest, and the commit
        // below is still reached.
        try {
            db->Execute(statement);
        } catch (const std::exception &e) {
            qCWarning(lcLibraryDb).noquote() << "Clearing failed:" << e.what();
        }
    }
    db->Commit();
}

// ---------------------------------------------------------------------------
// Writing

TLibraryFileIds::TLibraryFileIds(TLibraryConnection &Db) : FDb(Db) {}

TLibraryFileIds::~TLibraryFileIds() = default;

// Gives the files.id for a path, or 0 when the path has no record. Row ids that SQLite assigns in
// a new table start at 1, so an item stored with 0 joins no file. Every answer is cached, the 0
// too, so a path is looked up at most once.
qint64 TLibraryFileIds::IdOf(const QString &FilePath)
{
    // Items of one file arrive together, so the last answer is the usual one.
    if (FHasLast && FilePath == FLastPath)
        return FLastId;
    qint64 id = 0;
    const auto known = FIds.constFind(FilePath);
    if (known != FIds.constEnd()) {
        id = *known;
    } else {
        // The query is prepared on the first miss and then used again for every later one.
        if (!FLookup)
            FLookup = std::make_unique<TLibraryQuery>(
                FDb, "SELECT id FROM files WHERE filename = :filename");
        // InsertFileRecords stores the portable form, so the lookup must use it too; the cache is
        // keyed by the path as given.
        FLookup->SetText(":filename", foundation::MakePortablePath(FilePath));
        if (FLookup->Next())
            id = FLookup->Integer(0);
        // Ends the read, so the statement can take the next path and does not stay open on the
        // table.
        FLookup->Reset();
        FIds.insert(FilePath, id);
    }
    FLastPath = FilePath;
    FLastId = id;
    // Without this flag an empty path on the very first call would equal the empty FLastPath and
    // get an id that was never looked up.
    FHasLast = true;
    return id;
}

// Replaces a cached 0, so that a file recorded after its first lookup is found from now on.
void TLibraryFileIds::Remember(const QString &FilePath, qint64 Id)
{
    FIds.insert(FilePath, Id);
    // IdOf asks the last answer before the map, so it would otherwise go on returning the old id.
    if (FilePath == FLastPath)
        FLastId = Id;
}

// Returns false when it was cancelled. The rows written until then remain on the connection,
// uncommitted by this function, and the caller decides about them. The other Insert functions do
// the same.
bool InsertFileRecords(TLibraryConnection &Db, const QList<TFileRecord> &Files,
                       TLibraryFileIds &Ids, const TLibraryCancelled &Cancelled)
{
    TLibraryQuery q(Db, "INSERT INTO files (filename, fileage, filesize) VALUES (:filename, "
                        ":fileage, :filesize)");
    qint64 row = 0;
    for (const TFileRecord &file : Files) {
        if (cancelled(Cancelled, ++row))
            return false;
        q.SetText(":filename", foundation::MakePortablePath(file.FileName));
        q.SetText(":fileage", file.Stamp.Age);
        q.SetText(":filesize", file.Stamp.Size);
        q.ExecSQL();
        // The id has to be read before anything else is inserted on this connection.
        Ids.Remember(file.FileName, Db.LastInsertId());
    }
    return true;
}

// The file records must exist first, or the items are stored with file id 0.
bool InsertPhpItems(TLibraryConnection &Db, const TPhpItems &Items, TLibraryFileIds &Ids,
                    const TLibraryCancelled &Cancelled)
{
    // One prepared statement serves all rows. Every parameter is set again for each item, so no
    // value of the item before can slip in.
    TLibraryQuery q(Db, "INSERT INTO phpitems (itemtype, name, description, inheritance, scope, "
                        "static, start, contents, classname, classextends, filepath, returns, "
                        "libname) VALUES (:itemtype, :name, :description, :inheritance, :scope, "
                        ":static, :start, :contents, :classname, :classextends, :filepath, "
                        ":returns, :libname)");
    qint64 row = 0;
    for (const TPhpItem &item : Items) {
        if (cancelled(Cancelled, ++row))
            return false;
        q.SetInteger(":itemtype", item.ItemType);
        q.SetText(":name", item.Name);
        q.SetText(":description", item.Description);
        q.SetText(":inheritance", item.inheritanceInfo);
        q.SetInteger(":scope", item.ItemScope);
        q.SetInteger(":static", item.isStatic ? 1 : 0);
        q.SetInteger(":start", item.Start);
        q.SetText(":contents", item.Contents);
        q.SetText(":classname", item.ClassName);
        q.SetText(":classextends", item.ClassExtends);
        q.SetInteger(":filepath", Ids.IdOf(item.FilePath));
        q.SetText(":returns", item.Returns);
        q.SetText(":libname", item.LibName);
        q.ExecSQL();
    }
    return true;
}

// Decides what goes into the table. At the top level everything is kept except local variables and
// items named "function"; further down only properties and methods are.
bool IsStoredJsItem(const TJsItem &Item, int Level)
{
    if (Item.ItemType == jitLocalVariable || Item.Name == QLatin1String("function"))
        return false;
    return Level == 1 || Item.ItemType == jitProperty || Item.ItemType == jitMethod;
}

bool InsertJsItems(TLibraryConnection &Db, const TPArrJsItems &Items, TLibraryFileIds &Ids,
                   const TLibraryCancelled &Cancelled)
{
    TLibraryQuery q(Db, "INSERT INTO jsitems (itemtype, name, text, objclass, start, codelevel, "
                        "filepath, level, isref) VALUES (:itemtype, :name, :text, :objclass, "
                        ":start, :codelevel, :filepath, :level, :isref)");
    // Depth first without recursion: generated code nests deeper than the
    // stack would allow.
    struct Walk {
        // List is the list being walked and Next the index of the item to take from it, so a walk
        // resumes where it left off once the children are done.
        const TPArrJsItems *List;
        size_t Next;
    };
    std::vector<Walk> stack{{&Items, 0}};
    qint64 row = 0;
    while (!stack.empty()) {
        Walk &top = stack.back();
        // This level is finished, and the walk goes on with the parent's next sibling.
        if (top.Next >= top.List->size()) {
            stack.pop_back();
            continue;
        }
        // Next moves on before the children are pushed, because push_back may relocate the stack
        // and leave top dangling.
        const TJsItem *item = (*top.List)[top.Next++].get();
        // The depth of the stack is the level: 1 for the caller's list, 2 for the children of its
        // items.
        const int level = int(stack.size());
        // An item that is left out takes its whole subtree with it, as its children are never
        // pushed. The stored levels therefore have no gaps.
        if (!item || !IsStoredJsItem(*item, level))
            continue;
        if (cancelled(Cancelled, ++row))
            return false;
        q.SetInteger(":itemtype", item->ItemType);
        q.SetText(":name", item->Name);
        q.SetText(":text", item->Text);
        q.SetText(":objclass", item->ObjClass);
        q.SetInteger(":start", item->Start);
        q.SetInteger(":codelevel", item->CodeLevel);
        q.SetInteger(":filepath", Ids.IdOf(item->FilePath));
        q.SetInteger(":level", level);
        q.SetInteger(":isref", item->IsRef ? 1 : 0);
        q.ExecSQL();
        // The children come directly after their parent, the order that LoadJsItemsFromDatabase
        // relies on.
        if (!item->Childs.empty())
            stack.push_back({&item->Childs, 0});
    }
    return true;
}

// Duplicates are stored as they come, since the table has no unique constraint on names.
bool InsertCssItems(TLibraryConnection &Db, const TCSSItems &Items, TLibraryFileIds &Ids,
                    const TLibraryCancelled &Cancelled)
{
    TLibraryQuery q(Db, "INSERT INTO cssitems (itemtype, name, contextelement, filepath, start) "
                        "VALUES (:itemtype, :name, :contextelement, :filepath, :start)");
    qint64 row = 0;
    for (const TCSSItem &item : Items) {
        if (cancelled(Cancelled, ++row))
            return false;
        q.SetInteger(":itemtype", item.ItemType);
        q.SetText(":name", item.Name);
        // Only the context element is put in lower case; the name keeps its spelling and is sorted
        // without regard to case.
        q.SetText(":contextelement", item.ContextElement.toLower());
        q.SetInteger(":filepath", Ids.IdOf(item.FilePath));
        q.SetInteger(":start", item.Start);
        q.ExecSQL();
    }
    return true;
}

// To be called before the three functions below, which find their file ids in these rows. A file
// that is already recorded gets a second row, so RemoveIndexedFiles can be used first to sort
// those out.
void SaveFileRecords(const QStringList &Files, const QString &ProjectName)
{
    auto db = connectWriter(GetProjectLibraryDatabaseFileName(ProjectName));
    QList<TFileRecord> records;
    records.reserve(Files.size());
    for (const QString &file : Files)
        records.append({file, GetFileStamp(file)});
    // Declared after db and so destroyed before it, as it keeps a reference to the connection and
    // may hold a prepared query on it.
    TLibraryFileIds ids(*db);
    InsertFileRecords(*db, records, ids);
    db->Commit();
}

void SavePhpItems(const TPhpItems &Items, const QString &ProjectName)
{
    auto db = connectWriter(GetProjectLibraryDatabaseFileName(ProjectName));
    TLibraryFileIds ids(*db);
    // Without a Cancelled function the insert cannot stop early, so its result needs no check; an
    // error throws past the commit.
    InsertPhpItems(*db, Items, ids);
    db->Commit();
}

// Levels are taken from the nesting of Items, so the list passed in must hold the top-level items.
void SaveJsItems(const TPArrJsItems &Items, const QString &ProjectName)
{
    auto db = connectWriter(GetProjectLibraryDatabaseFileName(ProjectName));
    TLibraryFileIds ids(*db);
    InsertJsItems(*db, Items, ids);
    db->Commit();
}

// Adds to the rows already there; those of a file that is read again have to be deleted beforehand
// with DeleteFileRows.
void SaveCssItems(const TCSSItems &Items, const QString &ProjectName)
{
    auto db = connectWriter(GetProjectLibraryDatabaseFileName(ProjectName));
    TLibraryFileIds ids(*db);
    InsertCssItems(*db, Items, ids);
    db->Commit();
}

} // namespace language
