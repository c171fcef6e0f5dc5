#pragma once

// The small database layer the symbol index is written against: one
// connection object per operation on one SQLite file, statements with named
// parameters (":name") prepared once and executed many times, and columns read
// by name. Every failure is an ELibraryDatabaseError carrying SQLite's own
// message, so a caller can tell a locked database from a broken one.
//
// A connection is used by one thread at a time; any number of connections,
// on any threads, may work on the same file at once. SQLite's file locks
// serialise them, and each statement waits up to kLibraryBusyTimeoutMs for
// another connection's lock before it fails.

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace language {

inline constexpr int kLibraryBusyTimeoutMs = 5000;

class ELibraryDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asked while waiting for a lock and every few hundred rows of a long write;
// true gives up (the caller then rolls back).
using TLibraryCancelled = std::function<bool()>;

class TLibraryConnection {
public:
    explicit TLibraryConnection(const QString &FileName);
    // Disconnects: whatever was not committed is discarded.
    ~TLibraryConnection();
    TLibraryConnection(const TLibraryConnection &) = delete;
    TLibraryConnection &operator=(const TLibraryConnection &) = delete;

    // Opens the file and starts a transaction, since nothing here runs in
    // auto-commit mode. A missing file is an error unless CreateMissing asks
    // for a new empty database, so a writer never leaves a database without
    // its tables behind. A reader's
    // transaction is deferred: it takes the shared lock at its first read. A
    // writer's takes the write lock at once (waiting for it like any
    // statement), so it never has to upgrade a read lock half-way, which
    // SQLite refuses without waiting when two connections try it together.
    // False (with LastError) when the file cannot be opened or locked.
    bool Connect(bool ForWriting = false, bool CreateMissing = false);
    bool Connected() const { return FDb != nullptr; }
    void Disconnect();

    // Commits the open transaction and starts the next one of the same kind.
    void Commit();
    // Runs one statement without parameters; rows it returns are dropped.
    void Execute(const char *Sql);

    // True when the file was deleted, renamed or replaced since it was opened.
    bool HasMoved() const;
    // The row id the last INSERT of this connection gave.
    qint64 LastInsertId() const;

    // A connection of a worker that may be told to stop gives up waiting
    // for a lock as soon as Cancelled says so, not only after the timeout.
    void SetCancelled(TLibraryCancelled Cancelled) { FCancelled = std::move(Cancelled); }

    QString FileName() const { return FFileName; }
    QString LastError() const { return FLastError; }
    sqlite3 *Handle() const { return FDb; }

    // Throws an ELibraryDatabaseError with the connection's current message.
    [[noreturn]] void Fail(const char *What, int Code) const;

private:
    void begin();
    // Runs a PRAGMA outside any transaction; the first column of its first row.
    QByteArray pragma(const char *Sql);
    static int busy(void *Connection, int Count);

    QString FFileName;
    TLibraryCancelled FCancelled;
    std::chrono::steady_clock::time_point FBusySince;
    QString FLastError;
    sqlite3 *FDb = nullptr;
    bool FForWriting = false;
    bool FInTransaction = false;
};

class TLibraryQuery {
public:
    // Prepares Sql on an open connection; throws when it does not compile.
    TLibraryQuery(TLibraryConnection &Db, const char *Sql);
    ~TLibraryQuery();
    TLibraryQuery(const TLibraryQuery &) = delete;
    TLibraryQuery &operator=(const TLibraryQuery &) = delete;

    // Parameters keep their values between executions until set again.
    // Unknown names throw: a misspelt parameter would otherwise bind NULL.
    void SetText(const char *Param, const QString &Value);
    void SetInteger(const char *Param, qint64 Value);

    // Runs the statement to its end and makes it ready to run again.
    void ExecSQL();
    // Steps to the next result row: false after the last one. Reset (or
    // ExecSQL) starts again from the first row.
    bool Next();
    void Reset();

    // The index of a result column by name; throws for an unknown name.
    int Column(const char *Name) const;
    // NULL reads as an empty text and as 0; text is decoded as UTF-8.
    QString Text(int Column) const;
    qint64 Integer(int Column) const;
    QString Text(const char *Name) const { return Text(Column(Name)); }
    qint64 Integer(const char *Name) const { return Integer(Column(Name)); }

private:
    int param(const char *Param) const;

    TLibraryConnection &FDb;
    sqlite3_stmt *FStmt = nullptr;
    QHash<QByteArray, int> FColumns;
};

} // namespace language
