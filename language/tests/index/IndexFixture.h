#pragma once

// A private settings folder for the symbol index tests, and small helpers
// that look into a database the way an outsider would: through SQLite's C
// API or the sqlite3 program, never through the code under test.

#include "foundation/registryAPI.h"
#include "testing/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

namespace index_test {

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldSettings = foundation::SettingsFolder();
        foundation::SetSettingsFolder(Path(QStringLiteral("settings/")));
        QDir().mkpath(Path(QStringLiteral("settings")));
    }
    void TearDown() override { foundation::SetSettingsFolder(FOldSettings); }

    QString Path(const QString &Relative) const { return FDir.path() + u'/' + Relative; }
    QString Write(const QString &Relative, const QByteArray &Bytes) const
    {
        return testing_support::writeFile(Path(Relative), Bytes);
    }

private:
    QTemporaryDir FDir;
    QString FOldSettings;
};

// Runs statements on a database file with a connection of its own.
class RawDb {
public:
    explicit RawDb(const QString &FileName)
    {
        sqlite3_open(QFile::encodeName(FileName).constData(), &Db);
    }
    ~RawDb() { sqlite3_close(Db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    int Exec(const char *Sql) { return sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr); }
    // The rows of a query, one line per row with the columns joined by "|".
    QStringList Rows(const char *Sql)
    {
        QStringList rows;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(Db, Sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(Db))};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                cols << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            rows << cols.join(u'|');
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    qint64 Count(const char *Table)
    {
        const QStringList rows = Rows(QByteArray("SELECT COUNT(*) FROM ") + Table);
        return rows.isEmpty() ? -1 : rows.first().toLongLong();
    }

    sqlite3 *Db = nullptr;
};

// What the sqlite3 program prints for a command on a database. Started with
// popen (posix_spawn underneath) rather than QProcess: a fork in the test
// process leaves the thread sanitizer unable to follow the later tests.
inline QString Sqlite3Program(const QString &FileName, const QString &Command)
{
    auto quoted = [](const QString &S) {
        return QByteArray("'") + S.toUtf8().replace("'", "'\\''") + "'";
    };
    const QByteArray line = "sqlite3 " + quoted(FileName) + ' ' + quoted(Command);
    FILE *pipe = popen(line.constData(), "r");
    if (!pipe)
        return QStringLiteral("sqlite3 did not run");
    QByteArray out;
    char buffer[4096];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, qsizetype(n));
    pclose(pipe);
    return QString::fromUtf8(out);
}

// Sets a file's modification time, keeping its content.
inline bool SetModificationTime(const QString &FileName, qint64 Seconds)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::fromSecsSinceEpoch(Seconds), QFileDevice::FileModificationTime);
}

} // namespace index_test
