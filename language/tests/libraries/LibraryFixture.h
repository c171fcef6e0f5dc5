#pragma once

// A private program folder (with its data/libraries/ folder), settings folder
// and per-user folders for the framework and project item tests, and the
// program-wide library state emptied before and after each test.

#include "foundation/global_folders.h"
#include "foundation/registryAPI.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "platform/AppPaths.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>

// Readable failures for the lists these tests compare.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}
QT_END_NAMESPACE

namespace library_test {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        testing_support::usePrivateUserFolders(FEnv, Path(QStringLiteral("user")));
        FOldSettings = foundation::SettingsFolder();
        foundation::SetSettingsFolder(Path(QStringLiteral("settings/")));
        QDir().mkpath(Path(QStringLiteral("settings/library_data")));
        platform::setProgramFolderOverride(Path(QStringLiteral("prog")));
        QDir().mkpath(Path(QStringLiteral("prog/data/libraries")));
        foundation::InitSupportedFileTypes();
        language::FreeLibraryItemCaches();
    }
    void TearDown() override
    {
        language::FreeLibraryItemCaches();
        language::CurrentProjectHook = nullptr;
        platform::setProgramFolderOverride(QString());
        foundation::SetSettingsFolder(FOldSettings);
    }

    QString Path(const QString &Relative) const { return FDir.path() + u'/' + Relative; }
    QString Write(const QString &Relative, const QByteArray &Bytes) const
    {
        return testing_support::writeFile(Path(Relative), Bytes);
    }
    // A file of the program's data/libraries/ folder.
    QString WriteData(const QString &Name, const QByteArray &Bytes) const
    {
        return Write(QStringLiteral("prog/data/libraries/") + Name, Bytes);
    }
    // The settings folder's framework database with the project schema and
    // the rows of an INSERT statement.
    void WriteFrameworkDatabase(const char *Insert) const
    {
        const QString db = Path(QStringLiteral("settings/library_data/libraries.sqlite"));
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
        for (const char *sql : language::LibrarySchemaStatements())
            sqlite3_exec(raw, sql, nullptr, nullptr, nullptr);
        EXPECT_EQ(sqlite3_exec(raw, Insert, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    static void Enable(const QString &Name, bool On = true)
    {
        language::SetFrameworkEnabled(Name, On);
    }

private:
    QTemporaryDir FDir;
    testing_support::ScopedEnvironment FEnv;
    QString FOldSettings;
};

} // namespace library_test
