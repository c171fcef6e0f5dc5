/*
 * Checks that the collectors combine what the project defines with what enabled or linked
 * frameworks provide, for CSS, HTML, PHP and JavaScript. One fixture writes small made-up
 * frameworks into a private program folder; the other points the program folder at the source tree
 * and reads the real data. No scan runs here: project items are assigned straight to the global
 * lists ProjectCssItems and ProjectPhpItems, so a test must set or clear them before a query that
 * depends on them. Results are mostly flattened to short strings, so that one comparison covers
 * content and order.
 */
#include "language/libraries/externalLibraryAPI_collect.h"

#include "LibraryFixture.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/langutil_cssitems.h"
#include "testing/TestFolders.h"

#include <sqlite3.h>

#include <algorithm>

using namespace language;

namespace {

class Collectors : public library_test::LibraryTest {
protected:
    void SetUp() override
    {
        // The base call comes first: it sets up the private folders, redirects the program folder
        // to them and empties the library caches.
        LibraryTest::SetUp();
        // The first section maps a file type to a framework name, and the section of that name
        // gives its entries file. Fw points to a database, which only the PHP walk test fills,
        // through WriteFrameworkDatabase.
        WriteData("libraries.ini", "[%ext_libraries]\nHTML=Kit\nJavaScript=Script\nPHP=Fw\n"
                                   "[%Kit]\nfiletype=HTML\nentries=kit.ini\n"
                                   "[%Script]\nfiletype=JavaScript\nentries=script.ini\n"
                                   "[%Fw]\nfiletype=PHP\nentries=libraries.sqlite\n");
        // The names are out of order and alpha is listed twice, so the expected "alpha mid zeta"
        // shows both the sorting and the removal of repeats.
        WriteData("kit.ini", R"([1]
ittype=css-class
names=zeta,alpha,mid,alpha
description=Kit class
[2]
ittype=css-id
names=main,header
description=Kit id
[3]
ittype=css-var
name=--kit-gap
[4]
ittype=html-tag
name=kit-card
[5]
ittype=html-attribute
name=data-kit
)");
        // A JavaScript framework can supply HTML items as well; HtmlTagsAndAttributes expects
        // these two beside Kit's own.
        WriteData("script.ini", "[1]\nittype=html-tag\nname=a-script-tag\n"
                                "[2]\nittype=html-attribute\nname=data-script\n");
        // Loading must follow the writes above. A test that rewrites libraries.ini later has to
        // load again.
        LoadExternalLibraries();
        Enable("Kit");
        Enable("Script");
        Enable("Fw");
        // A finished scan raises these flags. The tests fill the project lists by hand, so both
        // start lowered.
        bRefreshCSSItemsFromFiles = bRefreshPhpItemsFromFiles = false;
    }
    static TCSSItem Project(TCSSItemType Kind, const QString &Name, const QString &Context = {})
    {
        // The non-empty path is what Css() later reads as origin "p"; framework items come back
        // with an empty one. An empty Context means the item is not tied to an element.
        return TCSSItem{Kind, Context, Name, QStringLiteral("/site/a.css"), 7, QString()};
    }
    // "kind:name:origin", origin "p" for a project item, "f" for a framework's.
    static QString Css(const QString &Element, int Kinds, bool Project = true,
                       bool Frameworks = true)
    {
        TCSSItems items;
        // The return value is kept so that it can be checked against the list: true exactly when
        // something was collected.
        const bool any = GetLibItemsCSS(Element, Kinds, items, Project, Frameworks);
        QStringList out;
        for (const TCSSItem &i : items) {
            EXPECT_TRUE(i.FilePath.isEmpty() || i.FilePath == "/site/a.css");
            out << QStringLiteral("%1:%2:%3")
                       .arg(int(i.ItemType))
                       .arg(i.Name, i.FilePath.isEmpty() ? "f" : "p");
        }
        EXPECT_EQ(any, !items.isEmpty());
        return out.join(' ');
    }
    static TPhpItem Php(TPhpItemType Type, const QString &Name, const QString &Class = {},
                        const QString &Inheritance = {})
    {
        TPhpItem item;
        item.ItemType = Type;
        item.Name = Name;
        item.ClassName = Class;
        item.inheritanceInfo = Inheritance;
        return item;
    }
    static QString PhpText(const TPhpItems &Items)
    {
        QStringList out;
        for (const TPhpItem &i : Items)
            out << i.ClassName + "::" + i.Name;
        // Items stay in the order the collector returned them, and one without a class prints as
        // "::name".
        return out.join(' ');
    }
};

} // namespace

TEST_F(Collectors, CssProjectAndFrameworkMerge)
{
    // Framework only: every distinct name once, each kind asked alone.
    EXPECT_EQ(Css("div", kLibCssClasses), "0:alpha:f 0:mid:f 0:zeta:f");
    EXPECT_EQ(Css("div", kLibCssIds), "1:header:f 1:main:f");
    EXPECT_EQ(Css("", kLibCssVars), "2:--kit-gap:f");
    // Several kinds at once keep each item's own kind.
    EXPECT_EQ(Css("div", kLibCssAll),
              "2:--kit-gap:f 0:alpha:f 1:header:f 1:main:f 0:mid:f 0:zeta:f");

    // One row per merge rule. Context decides whether a project item takes part: "mid" tied to "p"
    // is ignored when "div" is asked for, so the framework's "mid" stays. The "DIV" rows show that
    // the element is compared without regard to case.
    struct Case {
        const char *what;
        TCSSItems project;
        QString element;
        int kinds;
        QString expected;
    };
    const Case cases[] = {
        {"a project class beats the framework's of its name",
         {Project(citCSSClass, "mid")},
         "div",
         kLibCssClasses,
         "0:alpha:f 0:mid:p 0:zeta:f"},
        {"a project class of another element leaves the framework's",
         {Project(citCSSClass, "mid", "p")},
         "div",
         kLibCssClasses,
         "0:alpha:f 0:mid:f 0:zeta:f"},
        {"a project id of another element: the framework id, as an id",
         {Project(citCSSId, "main", "p")},
         "DIV",
         kLibCssIds,
         "1:header:f 1:main:f"},
        {"a project id of this element",
         {Project(citCSSId, "main", "div")},
         "DIV",
         kLibCssIds,
         "1:header:f 1:main:p"},
        {"without an element only project items without one",
         {Project(citCSSClass, "b", "p"), Project(citCSSClass, "c")},
         "",
         kLibCssClasses,
         "0:alpha:f 0:c:p 0:mid:f 0:zeta:f"},
        {"the element \"*\" takes the project items of every element",
         {Project(citCSSClass, "b", "p"), Project(citCSSClass, "mid", "header")},
         "*",
         kLibCssClasses,
         "0:alpha:f 0:b:p 0:mid:p 0:zeta:f"},
        {"a project item of another kind does not hide the framework's",
         {Project(citCSSId, "zeta")},
         "div",
         kLibCssClasses,
         "0:alpha:f 0:mid:f 0:zeta:f"},
        {"project names before, between and after",
         {Project(citCSSClass, "aa"), Project(citCSSClass, "n"), Project(citCSSClass, "zz")},
         "div",
         kLibCssClasses,
         "0:aa:p 0:alpha:f 0:mid:f 0:n:p 0:zeta:f 0:zz:p"},
    };
    for (const Case &k : cases) {
        // Assigning replaces the whole list, so no row sees the project items of the row before
        // it.
        ProjectCssItems = k.project;
        EXPECT_EQ(Css(k.element, k.kinds), k.expected) << k.what;
    }

    ProjectCssItems = {Project(citCSSClass, "mid")};
    // The same project "mid" under each switch: with project items off the framework's "mid" shows
    // again, with frameworks off only the project's is left, and with both off the result is
    // empty.
    EXPECT_EQ(Css("div", kLibCssClasses, false, true), "0:alpha:f 0:mid:f 0:zeta:f");
    EXPECT_EQ(Css("div", kLibCssClasses, true, false), "0:mid:p");
    EXPECT_EQ(Css("div", kLibCssClasses, false, false), "");

    // The framework's description has a field of its own.
    TCSSItems items;
    ProjectCssItems.clear();
    GetLibItemsCSS("div", kLibCssIds, items, true, true);
    ASSERT_FALSE(items.isEmpty());
    // Names are sorted, so the first item is "header". It carries the description of its ini
    // section, which "main" shares.
    EXPECT_EQ(items[0].Description, "Kit id");
    EXPECT_TRUE(items[0].FilePath.isEmpty());
}

TEST_F(Collectors, HtmlTagsAndAttributes)
{
    THtmlItems items;
    ASSERT_TRUE(GetLibItemsHTML(kLibHtmlTags, items));
    QStringList got;
    for (const THtmlItem &i : items)
        got << i.Text + (i.ItemType == htTag ? "<>" : "=");
    EXPECT_EQ(got, QStringList({"a-script-tag<>", "kit-card<>"}));
    // The list still holds the tags from the call before. The expected result has attributes only,
    // so the collector must replace the content and not append to it.
    ASSERT_TRUE(GetLibItemsHTML(kLibHtmlAttributes, items));
    got.clear();
    for (const THtmlItem &i : items)
        got << i.Text + (i.ItemType == htTag ? "<>" : "=");
    EXPECT_EQ(got, QStringList({"data-kit=", "data-script="}));
}

TEST_F(Collectors, PhpClassWalks)
{
    // Project: C extends B, B (wrongly) extends C again.
    ProjectPhpItems = {Php(pitClass, "C", "", "B:x"),   Php(pitFunction, "cRun", "C"),
                       Php(pitClass, "B", "", "C"),     Php(pitFunction, "bRun", "B"),
                       Php(pitProperty, "$bProp", "B"), Php(pitFunction, "global"),
                       Php(pitFunction, "aRun", "A")};
    TPhpItems items;
    // Mask 0 does not restrict the types, so the property comes along with the functions. The walk
    // reads the parent B out of "B:x", and aRun stays out because A is not in the chain.
    ASSERT_TRUE(GetLibItemsPHP(0, items, false, "C", true, false));
    // Members of C and of B, all as members of C; the loop back to C ends
    // the walk after one round.
    EXPECT_EQ(PhpText(items), "C::cRun C::bRun C::$bProp");

    // Without a class: the types of the mask, members included.
    GetLibItemsPHP(1u << pitFunction, items, false, QString(), true, false);
    // The mask has one bit per item type, here the one for functions, so the class rows and $bProp
    // drop out. Without a class to walk, each member keeps its own class name.
    EXPECT_EQ(PhpText(items), "C::cRun B::bRun ::global A::aRun");
    GetLibItemsPHP(1u << pitFunction, items, true, QString(), true, false);
    EXPECT_EQ(PhpText(items), "::global");

    // Framework: Fw extends Base and uses Trait1; the extends lists are
    // followed even with GlobalOnly.
    WriteFrameworkDatabase(
        "INSERT INTO phpitems (itemtype, name, classname, classextends, libname) VALUES "
        "(2, 'Fw', '', 'Base,Trait1', 'Fw'), (3, 'fwRun', 'Fw', '', 'Fw'), "
        "(2, 'Base', '', 'Fw', 'Fw'), (3, 'baseRun', 'Base', '', 'Fw'), "
        "(3, 'traitRun', 'Trait1', '', 'Fw')");
    // The project list is emptied so that only the database rows can answer.
    ProjectPhpItems.clear();
    // The comma list "Base,Trait1" is followed entry by entry. Base names Fw as its parent again,
    // yet fwRun appears once, so the loop ends here too. Trait1 has no class row of its own; its
    // member is found by class name alone.
    ASSERT_TRUE(GetLibItemsPHP(0, items, true, "Fw", false, true));
    EXPECT_EQ(PhpText(items), "Fw::fwRun Fw::baseRun Fw::traitRun");
    // Without GlobalOnly the class walk takes Fw's members too: repeats are
    // the caller's to merge.
    ASSERT_TRUE(GetLibItemsPHP(0, items, false, "Fw", false, true));
    EXPECT_EQ(PhpText(items), "Fw::fwRun Fw::fwRun Fw::baseRun Fw::traitRun");
}

TEST_F(Collectors, FilterPhpItemsByType)
{
    TPhpItems all;
    // One item per type, named after its number, so the output reads as the list of types that
    // passed.
    for (int t = pitInclude; t <= pitNamespaceOrClassAlias; ++t)
        all << Php(TPhpItemType(t), QString::number(t));
    struct Case {
        std::uint16_t mask;
        QString expected;
    };
    // Bit t lets type t through: 108 is 4 + 8 + 32 + 64, which gives types 2, 3, 5 and 6. Mask 0
    // means no filter, not an empty result.
    for (const Case &k : {Case{108, "::2 ::3 ::5 ::6"}, Case{40, "::3 ::5"}, Case{16, "::4"},
                          Case{0, "::0 ::1 ::2 ::3 ::4 ::5 ::6 ::7 ::8 ::9 ::10"}}) {
        TPhpItems out;
        FilterPhpItemsByType(k.mask, all, out);
        EXPECT_EQ(PhpText(out), k.expected) << k.mask;
    }
}

TEST_F(Collectors, PageLinkingAFrameworkGetsItsClasses)
{
    // This replaces the libraries.ini from SetUp and adds a links pattern, which kit.min.css in
    // the page below matches.
    WriteData("libraries.ini", "[%ext_libraries]\nHTML=Kit\n"
                               "[%Kit]\nfiletype=HTML\nentries=kit.ini\nlinks=kit*.css\n");
    LoadExternalLibraries();
    // With Kit disabled, its classes can only come from the page's link.
    Enable("Kit", false);
    const QString page =
        "<link rel=\"stylesheet\" href=\"https://cdn.example.com/kit.min.css\"><div class=\"\">";
    TCSSItems items;
    TStyleSelectors selectors;
    CollectHtmlCssItems(page, "div", QString(), true, items, 1, TStyleSearch(), selectors);
    QStringList names;
    for (const TCSSItem &i : items)
        names << i.Name;
    EXPECT_EQ(names, QStringList({"alpha", "mid", "zeta"}));
    // The same page without the link, into the same list: the earlier classes must be gone.
    CollectHtmlCssItems("<div class=\"\">", "div", QString(), true, items, 1, TStyleSearch(),
                        selectors);
    EXPECT_TRUE(items.isEmpty());
}

namespace {

// The framework data the program ships (data/libraries/ of the source tree).
class ShippedFrameworks : public library_test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // This must come after the base SetUp, which sets the override to the private folder, and
        // before the load, which reads from the folder set here. The base TearDown clears it.
        platform::setProgramFolderOverride(testing_support::sourceDir());
        LoadExternalLibraries();
    }
    static QStringList Names(const TCSSItems &Items)
    {
        QStringList out;
        for (const TCSSItem &i : Items)
            out << i.Name;
        return out;
    }
};

} // namespace

TEST_F(ShippedFrameworks, PageLinkingBootstrapOffersItsClasses)
{
    // Stops early if the shipped data was not found, before the name checks fail one by one.
    ASSERT_GE(ExtLibraries.size(), 3u);
    const QString page = QStringLiteral(
        "<!doctype html><html><head>\n<link rel=\"stylesheet\" "
        "href=\"https://cdn.jsdelivr.net/npm/bootstrap@5.3.8/dist/css/bootstrap.min.css\">\n"
        "</head><body><button class=\"\"></button></body></html>");
    TCSSItems items;
    TStyleSelectors selectors;
    // No framework has been enabled yet, so the Bootstrap classes are offered because of the
    // stylesheet link alone.
    CollectHtmlCssItems(page, "button", QString(), true, items, 1, TStyleSearch(), selectors);
    const QStringList names = Names(items);
    for (const char *cls : {"btn", "btn-primary", "d-flex", "container", "row", "col-md-6"})
        EXPECT_TRUE(names.contains(QLatin1String(cls))) << cls;
    EXPECT_FALSE(names.contains("is-primary")); // Bulma is neither linked nor enabled
    // The description says what the class does.
    const auto flex = std::find_if(items.cbegin(), items.cend(),
                                   [](const TCSSItem &i) { return i.Name == "d-flex"; });
    // The iterator is dereferenced next, so a missing class has to end the test here.
    ASSERT_NE(flex, items.cend());
    EXPECT_TRUE(flex->Description.contains("display: flex")) << flex->Description.toStdString();

    // Custom properties in a style sheet that links nothing come from an
    // enabled framework.
    Enable("Bulma 1");
    // The text ends inside an unfinished var(--, the state in which a custom property name is
    // being typed.
    CollectCssDocumentItems(".a { color: var(-- }", QString(), items);
    EXPECT_TRUE(Names(items).contains("--bulma-primary-h"));
    GetLibItemsCSS("div", kLibCssClasses, items, true, true);
    EXPECT_TRUE(Names(items).contains("columns"));
    THtmlItems html;
    Enable("Bootstrap 5");
    ASSERT_TRUE(GetLibItemsHTML(kLibHtmlAttributes, html));
    EXPECT_TRUE(std::any_of(html.cbegin(), html.cend(),
                            [](const THtmlItem &i) { return i.Text == "data-bs-toggle"; }));
}

TEST_F(ShippedFrameworks, BootstrapScriptMembers)
{
    Enable("Bootstrap 5 (JavaScript)");
    // Returns the JavaScript names offered after Word; the other two lists are only there to
    // satisfy the call. An empty word gives the top level, and each name found leads one step
    // deeper: bootstrap, then Modal, then its methods.
    const auto js = [](const QString &Word) {
        TDefaultACItems d;
        TPhpItems p;
        TPArrJsItems items;
        GetLibraryCompletionItems(Word, DocTypes({4}), d, p, items);
        QStringList out;
        for (const auto &i : items)
            out << i->Name;
        return out;
    };
    EXPECT_TRUE(js(QString()).contains("bootstrap"));
    EXPECT_TRUE(js("bootstrap").contains("Modal"));
    const QStringList modal = js("Modal");
    // The match is on the whole name, so the parameter list is part of what is checked.
    for (const char *m : {"show(relatedTarget)", "hide", "getInstance(element)",
                          "getOrCreateInstance(element, config)", "dispose"})
        EXPECT_TRUE(modal.contains(QLatin1String(m))) << m;
    // Private members stay private.
    EXPECT_FALSE(std::any_of(modal.cbegin(), modal.cend(),
                             [](const QString &n) { return n.startsWith(u'_'); }));
}
