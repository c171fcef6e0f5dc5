#include "language/libraries/externalLibraryAPI_project.h"

#include "LibraryFixture.h"
#include "language/index/externalLibraryAPI_db.h"

#include <QFile>

using namespace language;

namespace {

class ProjectItems : public library_test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        Root = Path("site");
        Lib = Write("site/lib/a.css", ".inside { }\n");
        Sibling = Write("site/library/b.css", ".sibling { }\n");
        Outside = Write("site/other/c.css", ".outside { }\n");
        Project = "Site";
        CurrentProjectHook = [this](QString &Name, TProjectFolder &Folder) {
            if (Project.isEmpty())
                return false;
            Name = Project;
            Folder.RootFolder = Root;
            Folder.FileTypes = "*.*";
            Folder.LibraryPaths = {Root + "/lib"};
            return true;
        };
        bRefreshPhpItemsFromFiles = bRefreshCSSItemsFromFiles = bRefreshJsItemsFromFiles = true;
    }
    void TearDown() override
    {
        FreeLibraryScanner();
        LibraryTest::TearDown();
    }

    // A project database with one CSS and one PHP item per name.
    static void Index(const QString &ProjectName, const QStringList &Names)
    {
        CreateLibraryDatabase(ProjectName);
        TCSSItems css;
        TPhpItems php;
        for (const QString &n : Names) {
            css << TCSSItem{citCSSClass, QString(), n, QString(), 0, QString()};
            TPhpItem f;
            f.Name = n;
            f.ItemType = pitFunction;
            php << f;
        }
        SaveCssItems(css, ProjectName);
        SavePhpItems(php, ProjectName);
    }
    static QStringList CssNames()
    {
        ReloadProjectCssItems();
        QStringList out;
        for (const TCSSItem &i : ProjectCssItems)
            out << i.Name;
        return out;
    }
    static QStringList PhpNames()
    {
        ReloadProjectPhpItems();
        QStringList out;
        for (const TPhpItem &i : ProjectPhpItems)
            out << i.Name;
        return out;
    }

    QString Root, Lib, Sibling, Outside, Project;
};

QStringList treeNames(const TPArrJsItems &Items)
{
    QStringList out;
    for (const auto &i : Items) {
        out << i->Name;
        for (const QString &c : treeNames(i->Childs))
            out << i->Name + '/' + c;
    }
    return out;
}

} // namespace

TEST_F(ProjectItems, ReloadRuleAndFlags)
{
    Index(Project, {"a"});
    EXPECT_EQ(CssNames(), QStringList{"a"});
    EXPECT_TRUE(bRefreshCSSItemsFromFiles); // the CSS reader leaves it up
    EXPECT_EQ(PhpNames(), QStringList{"a"});
    EXPECT_FALSE(bRefreshPhpItemsFromFiles);

    // A cache holding items is not read again.
    Index(Project, {"b"});
    EXPECT_EQ(CssNames(), QStringList{"a"});
    EXPECT_EQ(PhpNames(), QStringList{"a"});

    // A save outside every library path scans nothing but empties the
    // caches and deletes the old PHP library file. CSS comes back at once,
    // PHP once the scanner has raised its flag after a pass.
    const QString oldLib = Write("settings/library_data/old.lib", "x");
    QFile::rename(oldLib, GetProjectPhpLibFileName(Project));
    RescanProjectFile(Outside);
    EXPECT_FALSE(QFile::exists(GetProjectPhpLibFileName(Project)));
    EXPECT_EQ(PhpNames(), QStringList());
    EXPECT_EQ(CssNames(), QStringList({"a", "b"}));
    bRefreshPhpItemsFromFiles = true;
    EXPECT_EQ(PhpNames(), QStringList({"a", "b"}));

    // Without a current project there are no project items.
    Project.clear();
    EXPECT_EQ(CssNames(), QStringList());
    EXPECT_EQ(PhpNames(), QStringList());
}

TEST_F(ProjectItems, ProjectSwitchClearsThePreviousItemsAtOnce)
{
    Index(Project, {"site-only"});
    EXPECT_EQ(CssNames(), QStringList{"site-only"});
    auto item = std::make_unique<TJsItem>();
    item->Name = "siteScript";
    ProjectJsItems.push_back(std::move(item));

    // Even before anyone tells the caches, a reader sees the new project.
    Project = "Other";
    EXPECT_EQ(CssNames(), QStringList());
    TPArrJsItems js;
    GetProjectJsItems(js);
    EXPECT_TRUE(js.empty());

    Index("Other", {"other-only"});
    ResetLibraryItemCaches();
    EXPECT_EQ(CssNames(), QStringList{"other-only"});
    EXPECT_EQ(PhpNames(), QStringList{"other-only"});
}

TEST_F(ProjectItems, JavaScriptTreesAreCopiedDeep)
{
    Project.clear(); // the cache is filled by hand, not from a database
    auto top = std::make_unique<TJsItem>();
    top->Name = "App";
    top->ObjClass = "Array";
    auto child = std::make_unique<TJsItem>();
    child->Name = "init";
    auto grand = std::make_unique<TJsItem>();
    grand->Name = "local";
    child->Childs.push_back(std::move(grand));
    top->Childs.push_back(std::move(child));
    ProjectJsItems.push_back(std::move(top));
    auto second = std::make_unique<TJsItem>();
    second->Name = "helper";
    ProjectJsItems.push_back(std::move(second));

    TPArrJsItems a, b;
    GetProjectJsItems(a);
    GetProjectJsItems(b);
    const QStringList expected{"App", "App/init", "App/init/local", "helper"};
    EXPECT_EQ(treeNames(a), expected);
    EXPECT_EQ(a[0]->ObjClass, "Array");
    a[0]->Childs[0]->Childs[0]->Name = "changed";
    FreeJsItems(a);
    EXPECT_EQ(treeNames(b), expected);
    EXPECT_EQ(treeNames(ProjectJsItems), expected);

    // A chain deeper than the stack would allow for recursion.
    TPArrJsItems deep;
    TPArrJsItems *level = &deep;
    for (int i = 0; i < 200000; ++i) {
        level->push_back(std::make_unique<TJsItem>());
        level = &level->back()->Childs;
    }
    TPArrJsItems copy;
    CopyJsItemTree(deep, copy);
    int depth = 0;
    for (const TPArrJsItems *l = &copy; !l->empty(); l = &l->front()->Childs)
        ++depth;
    EXPECT_EQ(depth, 200000);
}

TEST_F(ProjectItems, SavedFilesAreRescannedOnlyInsideLibraryFolders)
{
    CreateLibraryScanner();
    Index(Project, {});
    // "site/library" begins with the letters of "site/lib" but is another
    // folder.
    RescanProjectFile(Sibling);
    ASSERT_TRUE(LibraryScanner->WaitUntilIdle(10000));
    EXPECT_EQ(LibraryScanner->PassCount(), 0u);

    RescanProjectFile(Lib);
    ASSERT_TRUE(LibraryScanner->WaitUntilIdle(10000));
    EXPECT_EQ(LibraryScanner->PassCount(), 1u);
    EXPECT_EQ(CssNames(), QStringList{"inside"});

    // A whole-project scan of the library folder (written with a trailing
    // separator), after clearing the tables.
    Write("site/lib/d.css", ".more { }\n");
    ScanProjectFiles(Project, "*.*", Root + "/lib/", QString(), {}, Root, true);
    ASSERT_TRUE(LibraryScanner->WaitUntilIdle(10000));
    EXPECT_EQ(CssNames(), QStringList({"inside", "more"}));
}

TEST_F(ProjectItems, RenamingAndDeletingThePhpLibraryFile)
{
    const auto make = [&](const QString &Name) {
        return Write("settings/library_data/" + QFileInfo(GetProjectPhpLibFileName(Name)).fileName(),
                     "x");
    };
    const QString a = make("A");
    RenameProjectPhpLibFile("A", "B");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(GetProjectPhpLibFileName("B")));

    // Both present: both go.
    make("A");
    RenameProjectPhpLibFile("A", "B");
    EXPECT_FALSE(QFile::exists(GetProjectPhpLibFileName("A")));
    EXPECT_FALSE(QFile::exists(GetProjectPhpLibFileName("B")));

    make("C");
    ProjectPhpItems << TPhpItem();
    bRefreshPhpItemsFromFiles = false;
    DeleteProjectPhpLibFile("C");
    EXPECT_FALSE(QFile::exists(GetProjectPhpLibFileName("C")));
    EXPECT_TRUE(ProjectPhpItems.isEmpty());
    EXPECT_TRUE(bRefreshPhpItemsFromFiles);
}
