/*
 * Wraps SQLite for the symbol index so that a connected database always has a transaction open:
 * Connect begins the first, and Commit ends one and begins the next. Changes not committed are
 * rolled back on Disconnect. Queries prepare one statement against a connection, bind values by
 * name, step through rows and can be run again after a reset. Failures surface as
 * ELibraryDatabaseError, except in Connect, which returns false and keeps the text in FLastError.
 */
#include "language/index/externalLibraryAPI_sqlite.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace language {

// ---------------------------------------------------------------------------
// Connection

TLibraryConnection::TLibraryConnection(const QString &FileName) : FFileName(FileName) {}

TLibraryConnection::~TLibraryConnection()
{
    Disconnect();
}

bool TLibraryConnection::Connect(bool ForWriting, bool CreateMissing)
{
    Disconnect();
    FForWriting = ForWriting;
    FLastError.clear();
    const QByteArray path = QFile::encodeName(FFileName);
    sqlite3 *db = nullptr;
    // Each connection belongs to one thread, so SQLite's per-connection
    // mutex would only cost time.
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                                       (CreateMissing ? SQLITE_OPEN_CREATE : 0),
                                   nullptr);
    if (rc != SQLITE_OK) {
        FLastError = QStringLiteral("%1: %2").arg(
            FFileName, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        // SQLite usually hands back a handle even when opening fails, so it must be closed here,
        // after its message has been read. Closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    FDb = db;
    sqlite3_busy_handler(FDb, &TLibraryConnection::busy, this);
    sqlite3_extended_result_codes(FDb, 1);
    try {
        // A new database keeps its log ahead of the file (WAL): the main
        // thread's readers then never wait for the scanner's long writes,
        // nor the scanner for them. Such a database stays consistent when
        // commits are not synced one by one; an index can lose its last
        // pass to a power cut, not its integrity.
        try {
            // The mode is stored in the database file, so connections opened without CreateMissing
            // find it with the query below.
            if (CreateMissing)
                pragma("PRAGMA journal_mode=WAL");
            if (pragma("PRAGMA journal_mode") == "wal") {
                pragma("PRAGMA synchronous=NORMAL");
                // A whole pass grows the log to its own size; once folded
                // back, the file shrinks again to a few MB.
                pragma("PRAGMA journal_size_limit=4194304");
            }
        } catch (const ELibraryDatabaseError &) {
            // A file system without shared memory: the rollback journal it is.
        }
        // Comes last because SQLite can't change to WAL or alter the synchronous setting inside a
        // transaction.
        begin();
    } catch (const ELibraryDatabaseError &e) {
        FLastError = QString::fromUtf8(e.what());
        sqlite3_close(FDb);
        FDb = nullptr;
        return false;
    }
    return true;
}

// FInTransaction records what begin started; the autocommit test asks whether SQLite still has it.
// An error such as a full disk can make SQLite roll back by itself, and ROLLBACK would then fail.
void TLibraryConnection::Disconnect()
{
    if (!FDb)
        return;
    // Statements of this connection are finalised by their owners first;
    // sqlite3_close_v2 still waits for any that are not.
    if (FInTransaction && !sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    FInTransaction = false;
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

// Returns the first column of the first row, or an empty array when there is no row. The text is
// copied before the statement is finalised, which frees it.
QByteArray TLibraryConnection::pragma(const char *Sql)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(FDb, Sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        Fail(Sql, rc);
    QByteArray value;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(Sql, rc);
    return value;
}

// SQLite's own busy timeout, with a question to the owner between two naps.
int TLibraryConnection::busy(void *Connection, int Count)
{
    using namespace std::chrono;
    auto *self = static_cast<TLibraryConnection *>(Connection);
    const auto now = steady_clock::now();
    // Count restarts at 0 for each new wait on a lock, so the time limit applies per wait, not per
    // connection.
    if (Count == 0)
        self->FBusySince = now;
    if (self->FCancelled && self->FCancelled())
        return 0;
    const auto waited = duration_cast<milliseconds>(now - self->FBusySince).count();
    if (waited >= kLibraryBusyTimeoutMs)
        return 0;
    static constexpr int naps[] = {1, 2, 5, 10, 15, 20};
    // Count 0 naps 1 ms, count 3 naps 10 ms, and 5 or more stays at 20 ms. With 7 ms left before
    // the limit, a 20 ms nap is cut to 7.
    const int nap = naps[std::min<size_t>(size_t(Count), std::size(naps) - 1)];
    std::this_thread::sleep_for(
        milliseconds(std::min<qint64>(nap, kLibraryBusyTimeoutMs - waited)));
    return 1;
}

void TLibraryConnection::begin()
{
    if (FInTransaction)
        return;
    // IMMEDIATE takes the write lock now, so waiting happens here and not at the first write,
    // where a transaction that has already read may be refused.
    const char *sql = FForWriting ? "BEGIN IMMEDIATE" : "BEGIN";
    const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Fail(sql, rc);
    FInTransaction = true;
}

// For a reader, this ends the old snapshot so that later queries see newer data. A writer takes
// the write lock again at once and holds it until the next Commit or Disconnect.
void TLibraryConnection::Commit()
{
    if (!FDb)
        throw ELibraryDatabaseError("commit: not connected");
    if (FInTransaction && !sqlite3_get_autocommit(FDb)) {
        const int rc = sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            Fail("COMMIT", rc);
    }
    FInTransaction = false;
    begin();
}

void TLibraryConnection::Execute(const char *Sql)
{
    if (!FDb)
        throw ELibraryDatabaseError(std::string("not connected: ") + Sql);
    begin();
    char *message = nullptr;
    const int rc = sqlite3_exec(FDb, Sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = std::string(Sql) + ": " + (message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw ELibraryDatabaseError(text);
    }
}

// Without a connection, or when SQLite can't tell, the answer is true: doubt counts as moved.
bool TLibraryConnection::HasMoved() const
{
    int moved = 0;
    if (!FDb || sqlite3_file_control(FDb, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return true;
    return moved != 0;
}

qint64 TLibraryConnection::LastInsertId() const
{
    return FDb ? sqlite3_last_insert_rowid(FDb) : 0;
}

void TLibraryConnection::Fail(const char *What, int Code) const
{
    // The message belongs to the connection's latest call, so call Fail before any other SQLite
    // call on it. It always throws; Next relies on that.
    const char *message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(Code);
    throw ELibraryDatabaseError(std::string(What) + ": " + message + " (" +
                                QFile::encodeName(FFileName).toStdString() + ")");
}

// ---------------------------------------------------------------------------
// Query

TLibraryQuery::TLibraryQuery(TLibraryConnection &Db, const char *Sql) : FDb(Db)
{
    if (!Db.Connected())
        throw ELibraryDatabaseError(std::string("not connected: ") + Sql);
    const int rc = sqlite3_prepare_v2(Db.Handle(), Sql, -1, &FStmt, nullptr);
    if (rc != SQLITE_OK)
        Db.Fail(Sql, rc);
    const int n = sqlite3_column_count(FStmt);
    for (int i = 0; i < n; ++i)
        FColumns.insert(QByteArray(sqlite3_column_name(FStmt, i)), i);
}

TLibraryQuery::~TLibraryQuery()
{
    sqlite3_finalize(FStmt);
}

int TLibraryQuery::param(const char *Param) const
{
    // SQLite numbers parameters from 1, so 0 means not found. The name includes its prefix, as in
    // ":name".
    const int index = sqlite3_bind_parameter_index(FStmt, Param);
    if (index == 0)
        throw ELibraryDatabaseError(std::string("unknown parameter ") + Param + " in " +
                                    sqlite3_sql(FStmt));
    return index;
}

void TLibraryQuery::SetText(const char *Param, const QString &Value)
{
    const QByteArray bytes = Value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this method returns. A
    // null QString is bound as empty text, not as NULL.
    const int rc = sqlite3_bind_text(FStmt, param(Param), bytes.constData(), int(bytes.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        FDb.Fail(sqlite3_sql(FStmt), rc);
}

void TLibraryQuery::SetInteger(const char *Param, qint64 Value)
{
    const int rc = sqlite3_bind_int64(FStmt, param(Param), Value);
    if (rc != SQLITE_OK)
        FDb.Fail(sqlite3_sql(FStmt), rc);
}

void TLibraryQuery::ExecSQL()
{
    sqlite3_reset(FStmt);
    while (Next()) {
    }
    sqlite3_reset(FStmt);
}

bool TLibraryQuery::Next()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_reset reports the same error again; keep the step's code.
    const std::string sql = sqlite3_sql(FStmt);
    sqlite3_reset(FStmt);
    FDb.Fail(sql.c_str(), rc);
}

void TLibraryQuery::Reset()
{
    // Bound values survive a reset. A statement that has returned a row must be reset before
    // binding again, or SQLite refuses the new value.
    sqlite3_reset(FStmt);
}

int TLibraryQuery::Column(const char *Name) const
{
    const auto it = FColumns.constFind(QByteArray::fromRawData(Name, qstrlen(Name)));
    if (it == FColumns.constEnd())
        throw ELibraryDatabaseError(std::string("unknown column ") + Name + " in " +
                                    sqlite3_sql(FStmt));
    return *it;
}

QString TLibraryQuery::Text(int Column) const
{
    // The text is fetched before its length, so the byte count refers to the UTF-8 form. NULL
    // gives a null QString.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, Column));
    if (!bytes)
        return QString();
    return QString::fromUtf8(bytes, sqlite3_column_bytes(FStmt, Column));
}

qint64 TLibraryQuery::Integer(int Column) const
{
    return sqlite3_column_int64(FStmt, Column);
}

} // namespace language
