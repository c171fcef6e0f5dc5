/*
 * Exercises the library index against real SQLite files: creating, upgrading, saving, loading,
 * clearing and locking. Most tests create a project database, save file records, then save items
 * and load them back, with RawDb looking at the tables through a connection of its own. File
 * records go in before items because an item row holds a file's id, not its path. The IndexTest
 * fixture points the settings folder at a fresh temporary folder, so database names resolve inside
 * it and tests share no data.
 */
#include "language/index/externalLibraryAPI_db.h"

#include "IndexFixture.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <thread>

using namespace language;
using index_test::IndexTest;
using index_test::RawDb;

namespace {

// Fields not set here keep their defaults, so a test spells out just what it is about.
TPhpItem phpItem(TPhpItemType Type, const QString &Name, const QString &File)
{
    TPhpItem item;
    item.ItemType = Type;
    item.Name = Name;
    item.FilePath = File;
    return item;
}

// Returned by pointer because a tree owns its items through such pointers; callers move the result
// into a list or into a parent's Childs.
std::unique_ptr<TJsItem> jsItem(TJsItemType Type, const QString &Name, const QString &File)
{
    auto item = std::make_unique<TJsItem>();
    item->ItemType = Type;
    item->Name = Name;
    item->FilePath = File;
    return item;
}

// "name(level)" for every item of a tree, depth first.
QString treeText(const TPArrJsItems &Items)
{
    // The level is counted from the actual nesting, starting at 1, and not read from a stored
    // field. That lets a test see where a loaded item really hangs.
    QStringList out;
    // A std::function, since the lambda has to call itself by name for the children.
    std::function<void(const TPArrJsItems &, int)> walk = [&](const TPArrJsItems &List, int Level) {
        for (const auto &item : List) {
            out << QStringLiteral("%1(%2)").arg(item->Name).arg(Level);
            walk(item->Childs, Level + 1);
        }
    };
    walk(Items, 1);
    return out.join(u' ');
}

} // namespace

using LibraryDatabase = IndexTest;

TEST_F(LibraryDatabase, FileNamesOfProjectsAndFrameworks)
{
    const QString data = foundation::SettingsFolder() + QStringLiteral("library_data/");
    // Characters such as ":" and "?" become "_" one for one, so "My:Site?" gives "My_Site_". An
    // empty project name still yields a usable file name.
    EXPECT_EQ(GetProjectLibraryDatabaseFileName(QStringLiteral("My:Site?")),
              data + QStringLiteral("lib_My_Site_.sqlite"));
    EXPECT_EQ(GetProjectLibraryDatabaseFileName(QString()), data + QStringLiteral("lib_.sqlite"));
    EXPECT_EQ(GetProjectPhpLibFileName(QStringLiteral("a/b")),
              data + QStringLiteral("phplib_a_b.xml"));
    // The flag selects between a project and a framework. For a project the second argument
    // becomes part of the file name; for a framework it does not, as "Laravel" leads to
    // libraries.sqlite below.
    EXPECT_EQ(GetLibraryDatabaseFileName(true, QStringLiteral("Site")),
              GetProjectLibraryDatabaseFileName(QStringLiteral("Site")));

    // The framework database: the program's copy until the settings hold one.
    EXPECT_TRUE(GetLibraryDatabaseFileName(false, QStringLiteral("Laravel"))
                    .endsWith(QStringLiteral("/data/libraries/libraries.sqlite")));
    // Zero bytes are enough: the presence of the file decides the switch, not its content.
    Write(QStringLiteral("settings/library_data/libraries.sqlite"), "");
    EXPECT_EQ(GetLibraryDatabaseFileName(false, QStringLiteral("Laravel")),
              data + QStringLiteral("libraries.sqlite"));
}

TEST_F(LibraryDatabase, NewDatabaseHasExactlyTheSchema)
{
    CreateLibraryDatabase(QStringLiteral("Site"));
    const QString file = GetProjectLibraryDatabaseFileName(QStringLiteral("Site"));
    // Checked before any RawDb is opened, because sqlite3_open would itself create a missing file
    // and hide the failure.
    ASSERT_TRUE(QFileInfo(file).isFile());
    // SQLite keeps each statement as written, dropping only "IF NOT EXISTS".
    EXPECT_EQ(
        index_test::Sqlite3Program(file, QStringLiteral(".schema")).toStdString(),
        "CREATE TABLE phpitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name TEXT, description "
        "TEXT, inheritance TEXT, scope INTEGER, static INTEGER, start INTEGER, contents TEXT, "
        "classname TEXT, classextends TEXT, filepath INTEGER, returns TEXT, libname TEXT);\n"
        "CREATE TABLE cssitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, contextelement, "
        "filepath INTEGER, start INTEGER);\n"
        "CREATE TABLE jsitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, text, objclass, "
        "start INTEGER, codelevel INTEGER, filepath INTEGER, level INTEGER, isref INTEGER);\n"
        "CREATE TABLE files (id INTEGER PRIMARY KEY, filename TEXT, fileage NUMERIC, filesize "
        "NUMERIC);\n"
        "CREATE INDEX `FILES_ID_IDX` ON `files` ( `id` ASC);\n"
        "CREATE INDEX `CSSITEMS_NAME_IDX` ON `cssitems` (\t`name` COLLATE NOCASE ASC);\n");

    // Readers and the writer do not wait for each other.
    EXPECT_EQ(RawDb(file).Rows("PRAGMA journal_mode"), QStringList{"wal"});

    // An existing database is never altered; an empty file is created again.
    {
        // A marker row that would vanish if the second create call replaced the tables.
        RawDb raw(file);
        ASSERT_EQ(raw.Exec("INSERT INTO files (filename) VALUES ('kept')"), SQLITE_OK);
    }
    CreateLibraryDatabase(QStringLiteral("Site"));
    EXPECT_EQ(RawDb(file).Rows("SELECT filename FROM files"), QStringList{"kept"});

    const QString empty = Write(QStringLiteral("settings/library_data/lib_Empty.sqlite"), "");
    CreateLibraryDatabase(QStringLiteral("Empty"));
    EXPECT_EQ(RawDb(empty).Count("files"), 0);
}

TEST_F(LibraryDatabase, UpgradesOlderDatabases)
{
    // Only computes the name; no file exists at this point.
    const QString file = GetProjectLibraryDatabaseFileName(QStringLiteral("Old"));
    // A missing database is neither created nor reported as needing a scan.
    EXPECT_FALSE(UpgradeLibraryDatabase(QStringLiteral("Old")));
    // Asking about an upgrade must not leave a new file behind.
    EXPECT_FALSE(QFileInfo::exists(file));

    // Starts from a current database and swaps two tables for their older shapes, so the files
    // table keeps its current layout and the upgrade has exactly two columns to add.
    CreateLibraryDatabase(QStringLiteral("Old"));
    {
        // The tables as an earlier version wrote them: no jsitems.isref, no
        // cssitems.start.
        RawDb raw(file);
        raw.Exec("DROP TABLE jsitems");
        raw.Exec("CREATE TABLE jsitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, text, "
                 "objclass, start INTEGER, codelevel INTEGER, filepath INTEGER, level INTEGER)");
        // A row from before the column existed, to show what the upgrade fills in for it.
        raw.Exec("INSERT INTO jsitems (name, level) VALUES ('f', 1)");
        raw.Exec("DROP TABLE cssitems");
        raw.Exec("CREATE TABLE cssitems (id INTEGER PRIMARY KEY, itemtype INTEGER, name, "
                 "contextelement, filepath INTEGER)");
        // Age and size are both nonzero, so the check below can tell that the size alone is reset.
        raw.Exec("INSERT INTO files (filename, fileage, filesize) VALUES ('/a.css', 7, 120)");
    }
    // True tells the caller that a scan is needed.
    EXPECT_TRUE(UpgradeLibraryDatabase(QStringLiteral("Old")));
    RawDb raw(file);
    // The old row survives and its new column holds 0; a column left unset would print as NULL
    // here.
    EXPECT_EQ(raw.Rows("SELECT name, isref FROM jsitems"), QStringList{"f|0"});
    EXPECT_EQ(raw.Rows("SELECT COUNT(*) FROM pragma_table_info('cssitems') WHERE name = 'start'"),
              QStringList{"1"});
    // Every stored size is zeroed, so every file counts as changed.
    EXPECT_EQ(raw.Rows("SELECT fileage, filesize FROM files"), QStringList{"7|0"});

    // Current now: the answer comes from the number of files alone.
    EXPECT_TRUE(UpgradeLibraryDatabase(QStringLiteral("Old")));
    // The recursive query counts from 1 to 9999. With the '/a.css' row already there that makes
    // 10000 files, and at that number the answer turns to False; with a single file it was still
    // True.
    raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
             "INSERT INTO files (filename) SELECT 'f' || i FROM n");
    ASSERT_EQ(raw.Count("files"), 10000);
    EXPECT_FALSE(UpgradeLibraryDatabase(QStringLiteral("Old")));

    // A file that is no database: False, nothing thrown.
    Write(QStringLiteral("settings/library_data/lib_Broken.sqlite"), "not a database at all");
    EXPECT_FALSE(UpgradeLibraryDatabase(QStringLiteral("Broken")));
}

TEST_F(LibraryDatabase, ItemsRoundTrip)
{
    CreateLibraryDatabase(QStringLiteral("Site"));
    const QString a = Path(QStringLiteral("site/a.php")), b = Path(QStringLiteral("site/b.css"));
    Write(QStringLiteral("site/a.php"), "<?php\n");
    Write(QStringLiteral("site/b.css"), ".x {}\n");
    // Gives both paths an id, which the items saved below refer to.
    SaveFileRecords({a, b}, QStringLiteral("Site"));

    // The fields get distinct, non-default values, so a column that is dropped or swapped on the
    // way shows up in the comparisons below.
    TPhpItem method = phpItem(pitFunction, QStringLiteral("run"), a);
    method.ItemScope = pscProtected;
    method.isStatic = true;
    method.Start = 42;
    method.Length = 9; // not stored
    // The quotes and the non-ASCII letter check that text passes through SQL and its encoding
    // unchanged.
    method.Contents = QStringLiteral("run ($a, $b = 'ü')");
    method.Description = QStringLiteral("Runs it.");
    method.ClassName = QStringLiteral("App\\Job");
    method.ClassExtends = QStringLiteral("Base");
    method.Returns = QStringLiteral("?int");
    method.inheritanceInfo = QStringLiteral("Base:Other");
    // nowhere.php was not passed to SaveFileRecords, so LOST has no file id to refer to.
    SavePhpItems({method, phpItem(pitConstant, QStringLiteral("LOST"), Path("nowhere.php"))},
                 QStringLiteral("Site"));

    // Saved as id, class, variable, the reverse of the order expected on loading. Insertion order
    // therefore cannot satisfy the check.
    TCSSItem id{citCSSId, QStringLiteral("DIV"), QStringLiteral("main"), b, 3};
    TCSSItem cls{citCSSClass, QString(), QStringLiteral("Alpha"), b, 1};
    TCSSItem var{citCssVar, QString(), QStringLiteral("--ink"), b, 20};
    SaveCssItems({id, cls, var}, QStringLiteral("Site"));

    TPhpItems php;
    const TLibraryReadResult phpRead = LoadPhpItemsFromDatabase(php, true, QStringLiteral("Site"));
    EXPECT_TRUE(phpRead.Complete);
    // Rows counts the item without a known file too.
    EXPECT_EQ(phpRead.Rows, 2);
    ASSERT_EQ(php.size(), 2);
    const TPhpItem &r = php[0];
    EXPECT_EQ(r.ItemType, pitFunction);
    EXPECT_EQ(r.ItemScope, pscProtected);
    EXPECT_TRUE(r.isStatic);
    EXPECT_EQ(r.Start, 42);
    EXPECT_EQ(r.Length, 0);
    EXPECT_EQ(r.Contents, method.Contents);
    EXPECT_EQ(r.Description, method.Description);
    EXPECT_EQ(r.ClassName, method.ClassName);
    EXPECT_EQ(r.ClassExtends, method.ClassExtends);
    EXPECT_EQ(r.Returns, method.Returns);
    EXPECT_EQ(r.inheritanceInfo, method.inheritanceInfo);
    // The table holds a number here; the loader turns it back into the path through the files
    // table.
    EXPECT_EQ(r.FilePath, a);
    EXPECT_TRUE(r.LibName.isEmpty());
    // An item whose file has no row is stored with file 0 and reads back
    // without a file.
    EXPECT_EQ(php[1].Name, QStringLiteral("LOST"));
    EXPECT_TRUE(php[1].FilePath.isEmpty());

    // CSS: context elements in lower case, items in case-insensitive order.
    TCSSItems css;
    EXPECT_EQ(LoadCssItemsFromDatabase(css, QStringLiteral("Site")).Rows, 3);
    QStringList names;
    // Each item becomes "context:name:start:type", so one comparison covers order and content.
    for (const TCSSItem &item : css)
        names << QStringLiteral("%1:%2:%3:%4")
                     .arg(item.ContextElement, item.Name)
                     .arg(item.Start)
                     .arg(item.ItemType);
    // "DIV" comes back as "div", while "Alpha" keeps its capital: only the context element is
    // lowered. The last numbers are the item types, 2 for a variable, 0 for a class and 1 for an
    // id.
    EXPECT_EQ(names, (QStringList{":--ink:20:2", ":Alpha:1:0", "div:main:3:1"}));
    EXPECT_EQ(css[0].FilePath, b);

    // Reading a project that has no database gives nothing and no error.
    TCSSItems none;
    // Complete with 0 rows: a missing database counts as an empty one, not as a read that broke
    // off.
    const TLibraryReadResult missing = LoadCssItemsFromDatabase(none, QStringLiteral("Nope"));
    EXPECT_TRUE(missing.Complete);
    EXPECT_EQ(missing.Rows, 0);
    EXPECT_FALSE(QFileInfo::exists(GetProjectLibraryDatabaseFileName(QStringLiteral("Nope"))));
}

TEST_F(LibraryDatabase, FrameworkItemsCarryTheirLibraryName)
{
    const QString file = Path(QStringLiteral("settings/library_data/libraries.sqlite"));
    // The fixture makes only the settings folder, and SQLite creates a file but not the folder it
    // belongs in.
    QDir().mkpath(QFileInfo(file).path());
    {
        RawDb raw(file);
        // Creates phpitems and no other table, so loading framework items must work without a
        // files table.
        raw.Exec(LibrarySchemaStatements()[0]);
        // Two Laravel rows around one of Symfony. The start and filepath values are filled in on
        // purpose, to show that they do not reach the caller.
        raw.Exec("INSERT INTO phpitems (itemtype, name, classname, start, filepath, libname) "
                 "VALUES (3, 'route', 'Router', 77, 5, 'Laravel'), (2, 'Model', '', 1, 1, "
                 "'Symfony'), (3, 'view', NULL, 2, 2, 'Laravel')");
    }
    TPhpItems items;
    // The Symfony row is neither loaded nor counted.
    EXPECT_EQ(LoadPhpItemsFromDatabase(items, false, QStringLiteral("Laravel")).Rows, 2);
    ASSERT_EQ(items.size(), 2);
    for (const TPhpItem &item : items) {
        // Replaces the stored 77 and 2: with no file to open, a position in it means nothing.
        EXPECT_EQ(item.Start, -1);
        EXPECT_TRUE(item.FilePath.isEmpty());
        EXPECT_EQ(item.LibName, QStringLiteral("[Laravel]"));
    }
    EXPECT_EQ(items[0].ClassName, QStringLiteral("Router"));
    EXPECT_TRUE(items[1].ClassName.isEmpty()); // NULL reads as empty
}

TEST_F(LibraryDatabase, JavaScriptTreesRebuildFromLevels)
{
    CreateLibraryDatabase(QStringLiteral("Site"));
    const QString f = Path(QStringLiteral("app.js"));
    Write(QStringLiteral("app.js"), "x");
    SaveFileRecords({f}, QStringLiteral("Site"));

    // Stored: top-level items, and below them only properties and methods;
    // never local variables or anonymous functions, nor anything under an
    // item that is not stored.
    TPArrJsItems tree;
    // The tree is built from the inside out: an item gets its children before it is moved into its
    // parent, because the local pointer is empty after the move.
    auto app = jsItem(jitClass, QStringLiteral("App"), f);
    auto init = jsItem(jitMethod, QStringLiteral("init"), f);
    init->Childs.push_back(jsItem(jitProperty, QStringLiteral("deep"), f));
    init->Childs.push_back(jsItem(jitLocalVariable, QStringLiteral("tmp"), f));
    app->Childs.push_back(std::move(init));
    auto helper = jsItem(jitFunction, QStringLiteral("helper"), f); // a function inside: not kept
    helper->Childs.push_back(jsItem(jitProperty, QStringLiteral("hidden"), f));
    app->Childs.push_back(std::move(helper));
    app->Childs.push_back(jsItem(jitProperty, QStringLiteral("name"), f));
    tree.push_back(std::move(app));
    // An anonymous function is recognised by the name "function", so this one is left out even
    // though it stands at the top level.
    tree.push_back(jsItem(jitFunction, QStringLiteral("function"), f));
    tree.push_back(jsItem(jitLocalVariable, QStringLiteral("local"), f));
    // Carries a value in each of the remaining columns, for the field checks after loading.
    auto ref = jsItem(jitGlobalVariable, QStringLiteral("$"), f);
    ref->IsRef = true;
    ref->Text = QStringLiteral("$()");
    ref->ObjClass = QStringLiteral("Array");
    ref->Start = 12;
    ref->CodeLevel = 2;
    tree.push_back(std::move(ref));
    SaveJsItems(tree, QStringLiteral("Site"));

    RawDb raw(GetProjectLibraryDatabaseFileName(QStringLiteral("Site")));
    // Parents come before their children. The table has no parent column, so row order and level
    // together are what the tree is rebuilt from. "helper" is missing and takes "hidden" with it.
    EXPECT_EQ(raw.Rows("SELECT name, level FROM jsitems ORDER BY id"),
              (QStringList{"App|1", "init|2", "deep|3", "name|2", "$|1"}));

    TPArrJsItems back;
    // Rows counts items at every depth, 5 here, while the list itself holds just the two top-level
    // ones, App and $.
    EXPECT_EQ(LoadJsItemsFromDatabase(back, QStringLiteral("Site")).Rows, 5);
    EXPECT_EQ(treeText(back).toStdString(), "App(1) init(2) deep(3) name(2) $(1)");
    ASSERT_EQ(back.size(), 2u);
    const TJsItem &r = *back[1];
    EXPECT_TRUE(r.IsRef);
    EXPECT_EQ(r.Text, QStringLiteral("$()"));
    EXPECT_EQ(r.ObjClass, QStringLiteral("Array"));
    EXPECT_EQ(r.Start, 12);
    EXPECT_EQ(r.CodeLevel, 2);
    EXPECT_EQ(r.FilePath, f);
    // Nested items get their path resolved as well, not just the top level.
    EXPECT_EQ(back[0]->Childs[0]->FilePath, f);

    // Levels as another writer may have left them: a jump and a level 0
    // still give a tree with every row.
    raw.Exec("DELETE FROM jsitems");
    // An item goes at most one level below the one before it, and never above level 1. So f,
    // stored as 3 after e at 1, becomes a child of e at 2; g, stored as 0, becomes a top-level
    // item; and h at 2 goes under g.
    raw.Exec("INSERT INTO jsitems (name, level) VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 2), "
             "('e', 1), ('f', 3), ('g', 0), ('h', 2)");
    TPArrJsItems odd;
    EXPECT_EQ(LoadJsItemsFromDatabase(odd, QStringLiteral("Site")).Rows, 8);
    EXPECT_EQ(treeText(odd).toStdString(), "a(1) b(2) c(3) d(2) e(1) f(2) g(1) h(2)");
}

TEST_F(LibraryDatabase, ReadsReturnEveryRow)
{
    // Far beyond the 200,000 rows an earlier reader stopped at.
    CreateLibraryDatabase(QStringLiteral("Big"));
    {
        RawDb raw(GetProjectLibraryDatabaseFileName(QStringLiteral("Big")));
        // One statement generates the rows inside SQLite, which is far quicker than building and
        // saving that many items. File 0 means they need no file records.
        raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                 "200123) INSERT INTO cssitems (itemtype, name, contextelement, filepath, start) "
                 "SELECT 0, 'c' || i, '', 0, i FROM n");
    }
    TCSSItems items;
    const TLibraryReadResult read = LoadCssItemsFromDatabase(items, QStringLiteral("Big"));
    EXPECT_TRUE(read.Complete);
    EXPECT_EQ(read.Rows, 200123);
    EXPECT_EQ(items.size(), 200123);
}

TEST_F(LibraryDatabase, IndexedFilesAndTheirRows)
{
    CreateLibraryDatabase(QStringLiteral("Site"));
    const QString a = Write(QStringLiteral("a.css"), ".a{}"),
                  b = Write(QStringLiteral("b.css"), ".b{}");
    // Never written to disk, yet it gets a file record below.
    const QString gone = Path(QStringLiteral("gone.css"));
    SaveFileRecords({a, gone}, QStringLiteral("Site"));
    const QString file = GetProjectLibraryDatabaseFileName(QStringLiteral("Site"));
    RawDb raw(file);
    // A file that cannot be found is stored with age and size 0.
    const QStringList rows = raw.Rows("SELECT filename, fileage, filesize FROM files ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    // The 4 is the size in bytes of ".a{}". The age comes from GetFileStamp, as it depends on when
    // the test runs.
    EXPECT_EQ(rows[0], QStringLiteral("%1|%2|4").arg(a, GetFileStamp(a).Age));
    EXPECT_EQ(rows[1], gone + QStringLiteral("|0|0"));

    QStringList list{a, b, gone};
    // Takes out the paths that have a file record, whether or not the file exists: "gone" is
    // removed along with a, and b stays because it has no record yet.
    RemoveIndexedFiles(list, QStringLiteral("Site"));
    EXPECT_EQ(list, QStringList{b});

    // b gets id 3, after a with 1 and gone with 2. The ids passed to DeleteFileRows below rest on
    // this order.
    SaveFileRecords({b}, QStringLiteral("Site"));
    // One item per file, so the names left after the deletion tell whose rows went.
    SaveCssItems({{citCSSClass, {}, QStringLiteral("a"), a, 1},
                  {citCSSClass, {}, QStringLiteral("g"), gone, 1},
                  {citCSSClass, {}, QStringLiteral("b"), b, 1}},
                 QStringLiteral("Site"));
    SavePhpItems(
        {phpItem(pitClass, QStringLiteral("A"), a), phpItem(pitClass, QStringLiteral("G"), gone)},
        QStringLiteral("Site"));
    {
        auto db = OpenLibraryDatabase(file);
        ASSERT_TRUE(db->Connect(true));
        EXPECT_TRUE(DeleteFileRows({1, 3}, *db)); // a and b
        // DeleteFileRows works within the caller's transaction; the raw connection sees the
        // deletion only once it is committed.
        db->Commit();
    }
    // The rows of "gone" with id 2 stay in all three tables, although its file is missing from the
    // disk.
    EXPECT_EQ(raw.Rows("SELECT name FROM cssitems"), QStringList{"g"});
    EXPECT_EQ(raw.Rows("SELECT name FROM phpitems"), QStringList{"G"});
    EXPECT_EQ(raw.Rows("SELECT filename FROM files"), QStringList{gone});

    ClearLibraryDatabase(QStringLiteral("Site"));
    for (const char *table : {"files", "phpitems", "jsitems", "cssitems"})
        EXPECT_EQ(raw.Count(table), 0) << table;

    // Writers never create a database, which would have no tables.
    EXPECT_THROW(SaveFileRecords({a}, QStringLiteral("Missing")), ELibraryDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(GetProjectLibraryDatabaseFileName(QStringLiteral("Missing"))));
}

TEST_F(LibraryDatabase, PortablePathsOnTheProgramsDrive)
{
    // Portable mode and the mount point are global and the fixture does not reset them, so the
    // test has to put them back itself.
    const bool wasPortable = foundation::PortableMode;
    foundation::PortableMode = true;
    // Makes a folder inside the temporary one pass for the root of the program's drive.
    foundation::SetProgramMountPointOverride(Path(QStringLiteral("drive")));
    const QString f = Write(QStringLiteral("drive/web/site.css"), ".a{}");
    CreateLibraryDatabase(QStringLiteral("P"));
    SaveFileRecords({f}, QStringLiteral("P"));
    SaveCssItems({{citCSSClass, {}, QStringLiteral("a"), f, 1}}, QStringLiteral("P"));
    TCSSItems items;
    LoadCssItemsFromDatabase(items, QStringLiteral("P"));
    // Holds the full path, while the database holds the portable form.
    QStringList list{f};
    RemoveIndexedFiles(list, QStringLiteral("P"));
    // Restored before the checks, because a failing ASSERT leaves the function at once and would
    // carry portable mode into later tests.
    foundation::SetProgramMountPointOverride(QString());
    foundation::PortableMode = wasPortable;

    // The drive's root is replaced by "%SELF%:", so ".../drive/web/site.css" is stored as
    // "%SELF%:/web/site.css" and stays valid when the drive is mounted elsewhere.
    EXPECT_EQ(RawDb(GetProjectLibraryDatabaseFileName(QStringLiteral("P")))
                  .Rows("SELECT filename FROM files"),
              QStringList{"%SELF%:/web/site.css"});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FilePath, QStringLiteral("%SELF%:/web/site.css")); // the stored form
    EXPECT_TRUE(list.isEmpty()); // recognised as indexed through its expanded form
}

TEST_F(LibraryDatabase, WaitsForAnotherConnectionsLock)
{
    CreateLibraryDatabase(QStringLiteral("Site"));
    const QString file = GetProjectLibraryDatabaseFileName(QStringLiteral("Site"));
    const QString css = Write(QStringLiteral("a.css"), ".a{}");

    // Another connection holds the database for 400 ms: the write waits
    // for it and then succeeds, and a read does the same.
    {
        RawDb holder(file);
        ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // The commit comes from the second thread because this one is blocked in
            // SaveFileRecords; it does not touch the holder in the meantime.
            holder.Exec("COMMIT");
        });
        QElapsedTimer t;
        t.start();
        EXPECT_NO_THROW(SaveFileRecords({css}, QStringLiteral("Site")));
        // Less than 400 because the thread may start its sleep before the timer starts.
        EXPECT_GE(t.elapsed(), 350);
        // Must come before the block ends: the thread uses the holder, and destroying a
        // std::thread that was not joined ends the program.
        release.join();
    }
    {
        // A reader does not wait for a write under way: it sees what was
        // committed before it.
        RawDb writer(file);
        // Takes the write lock at once, not at the first change, and the row inserted next stays
        // uncommitted while the reads run.
        ASSERT_EQ(writer.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        ASSERT_EQ(writer.Exec("INSERT INTO cssitems (name) VALUES ('pending')"), SQLITE_OK);
        QElapsedTimer t;
        t.start();
        TCSSItems items;
        EXPECT_TRUE(LoadCssItemsFromDatabase(items, QStringLiteral("Site")).Complete);
        EXPECT_TRUE(items.isEmpty());
        // css was committed by the first block, so this lookup has to find it in spite of the open
        // write.
        QStringList list{css};
        RemoveIndexedFiles(list, QStringLiteral("Site"));
        EXPECT_TRUE(list.isEmpty());
        // Well below the busy timeout, so neither read can have sat it out.
        EXPECT_LT(t.elapsed(), 1000);
        writer.Exec("ROLLBACK");
    }

    // Held longer than the busy timeout: the write fails with SQLite's
    // reason after about 5 s and leaves nothing behind.
    RawDb holder(file);
    // No thread releases the lock this time, so the save runs into its timeout.
    ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    QElapsedTimer t;
    t.start();
    try {
        SaveFileRecords({css}, QStringLiteral("Site"));
        ADD_FAILURE() << "the write did not fail";
    } catch (const ELibraryDatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    // Some slack on both sides, for timer rounding and for a slow machine.
    EXPECT_GE(t.elapsed(), kLibraryBusyTimeoutMs - 100);
    EXPECT_LT(t.elapsed(), kLibraryBusyTimeoutMs + 2000);
    holder.Exec("ROLLBACK");
    // The one row is from the save in the first block.
    EXPECT_EQ(holder.Count("files"), 1);
}
