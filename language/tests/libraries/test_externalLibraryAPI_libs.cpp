/*
 * Exercises the library list, the readers of item definition files, and the collection of
 * completion items per document type. A test writes its ini files into the fixture's data folder
 * and calls LoadExternalLibraries, which fills the global ExtLibraries. It then enables libraries
 * by name and collects. Collecting merges the items of the enabled libraries into entries of the
 * global LoadedExtLibraries, which later requests reuse, so results depend on the order of
 * enabling, disabling and collecting within a test. In the document types used here, 1 selects
 * HTML libraries, 4 JavaScript and 9 PHP.
 */
#include "language/libraries/externalLibraryAPI_libs.h"

#include "LibraryFixture.h"
#include "language/index/externalLibraryAPI_db.h"

#include <sqlite3.h>

using namespace language;

namespace {

class Libraries : public library_test::LibraryTest {
protected:
    static QStringList Names()
    {
        QStringList names;
        // False lists every library; true would keep just those that name an objects file.
        ListExternalLibraryNames(names, false);
        return names;
    }
    // Matches the name with its case and gives null for an unknown library. Use the result at
    // once: the next LoadExternalLibraries replaces the list it points into.
    static const tExtLibrary *Find(const QString &Name)
    {
        for (const tExtLibrary &lib : ExtLibraries)
            if (lib.libname == Name)
                return &lib;
        return nullptr;
    }
    struct Collected {
        TDefaultACItems items;
        TPhpItems php;
        TPArrJsItems js;
        QStringList Names() const
        {
            QStringList out;
            for (const TDefaultACItem &i : items)
                out << i.itName;
            return out;
        }
        QStringList JsNames() const
        {
            QStringList out;
            for (const auto &i : js)
                out << i->Name;
            return out;
        }
    };
    // An empty Word means that no object stands before the caret. The containers are new for each
    // call, so a result shows what that one request delivered, while the merged entries behind it
    // live on between calls.
    static Collected Collect(const TDocTypeSet &Types, const QString &Word = QString())
    {
        Collected c;
        GetLibraryCompletionItems(Word, Types, c.items, c.php, c.js);
        return c;
    }
};

// Six items come from these sections: one from obj, two from m (one per signature) and one each
// from p, f and loose. Counter has no name and gives none. In an argument key the first number is
// the signature and the second the position, so argument7_1 lies beyond the two signatures of m
// and is dropped.
const QByteArray kJsDefinitions = R"([Counter]
count=4

[obj]
ittype=class
name=Widget
signatureCount=1
signaturereturns1=Widget
ittype1=class
signatureversion1=2.1
signaturedescr1=A widget

[m]
ittype=method
name=Widget.open
signatureCount=2
signatureversion1=2.1
argument1_2=speed
argument1_1=target
argument1_10=late
ittype1=method
signaturedescr1=Opens it
ittype2=method
casename2=Widget.openNow
argument7_1=ignored beyond the list

[p]
ittype=property
name=Widget.size

[f]
ittype=function
name=makeWidget
signatureCount=1
ittype1=function
argument1_1=options

[loose]
ittype=method
name=close
)";

} // namespace

TEST_F(Libraries, ListOrderTypesAndFiles)
{
    // Symfony has no section of its own and is still listed. The second "Filetype" key in Laravel
    // must not replace the type PHP, because keys are compared with their case.
    WriteData(QStringLiteral("libraries.ini"), R"([%ext_libraries]
PHP=Laravel#Symfony
JavaScript=jQuery
css=Alpha##Beta#

[%Laravel]
filetype=PHP
entries=libraries.sqlite
objects=laravel.ini
Filetype=ignored: keys are case-sensitive

[%jQuery]
filetype=JavaScript
entries=jquery.ini

[%Alpha]
entries=alpha.ini
links=alpha*.css; alpha.js
)");
    LoadExternalLibraries();
    // "css=..." sorts before "JavaScript=..." and "PHP=...", ignoring case;
    // the empty piece between two "#" is a library, the last one is not.
    EXPECT_EQ(Names(), QStringList({"Alpha", "", "Beta", "jQuery", "Laravel", "Symfony"}));
    // Laravel is the one library here with an objects key.
    QStringList withObjects;
    ListExternalLibraryNames(withObjects, true);
    EXPECT_EQ(withObjects, QStringList{"Laravel"});
    EXPECT_EQ(Find("Laravel")->documentType, "PHP");
    EXPECT_EQ(Find("Alpha")->documentType, "default"); // no filetype
    EXPECT_EQ(Find("Alpha")->links, QStringList({"alpha*.css", "alpha.js"}));
    QString objects, entries;
    // A missing objects key is no failure: the call succeeds and hands back an empty string. An
    // unknown name, even one differing just in case as below, returns false.
    EXPECT_TRUE(GetExternalLibraryFiles("jQuery", objects, entries));
    EXPECT_EQ(entries, "jquery.ini");
    EXPECT_TRUE(objects.isEmpty());
    EXPECT_FALSE(GetExternalLibraryFiles("jquery", objects, entries));

    // The settings folder's copy wins over the program's.
    Write("settings/library_data/libraries.ini", "[%ext_libraries]\nHTML=Own\n");
    // A second load replaces the list instead of adding to it, so none of the six earlier names
    // remains.
    LoadExternalLibraries();
    EXPECT_EQ(Names(), QStringList{"Own"});
}

TEST_F(Libraries, ItemDefinitionFiles)
{
    // Section a gives two items that share type and description. In b the type is compared with
    // its case and so counts as unknown, and c has no name at all and gives nothing. In d and e
    // the name comes from s1 and the description from s2. The two sections called e are both read,
    // not joined.
    const QString file = WriteData("items.ini", R"([a]
ittype=css-class
names=btn,btn-lg
description=Buttons

[b]
ittype=CSS-Class
name=wrong-case

[c]
comment only
note=unrecognised

[d]
ittype=unknown
s1=plain

[e]
ittype=html-attribute
s1=data-toggle
s2=Toggles

[e]
ittype=css-id
name=same-section-name
)");
    TDefaultACItems items;
    LoadLibraryItemDefinitions(items, file, false);
    // Each entry reads name:type:description. The type numbers are 2 for css-class, 3 for css-id,
    // 6 for html-attribute and 0 for a kind that was not recognised.
    QStringList got;
    for (const TDefaultACItem &i : items)
        got << QStringLiteral("%1:%2:%3").arg(i.itName).arg(int(i.itType)).arg(i.description);
    EXPECT_EQ(got, QStringList({"btn:2:Buttons", "btn-lg:2:Buttons", "wrong-case:0:",
                                "plain:0:", "data-toggle:6:Toggles", "same-section-name:3:"}));

    // With a type required, sections of unknown kinds go.
    items.clear();
    LoadLibraryItemDefinitions(items, file, true);
    // Of the six items, wrong-case and plain have type 0 and drop out, which leaves btn, btn-lg,
    // data-toggle and same-section-name.
    EXPECT_EQ(items.size(), 4);

    // A framework database named as the definition file yields nothing.
    const QString db = Path("settings/library_data/libraries.sqlite");
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
    // SQLite writes the file with the first change, so the table is what puts a real database on
    // disk. Its row holds a known type name, and still no item may come of it.
    sqlite3_exec(raw, "CREATE TABLE t (ittype TEXT); INSERT INTO t VALUES ('css-class');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(raw);
    items.clear();
    LoadLibraryItemDefinitions(items, db, true);
    EXPECT_TRUE(items.isEmpty());
    // The type filter is off here, so the empty result is due to the missing file alone.
    LoadLibraryItemDefinitions(items, Path("missing.ini"), false);
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(Libraries, JavaScriptDefinitions)
{
    const QString file = WriteData("widget.ini", kJsDefinitions);
    TPArrJsItems items;
    LoadJsLibraryDefinitions(items, file, "Widgets");
    // Each entry reads name|type|class|text, with type 15 for a class, 16 for a function, 17 for a
    // method and 18 for a property. The text starts with the title passed in and the signature's
    // version; without a version the space after the title stays, as in "[Widgets ] - ".
    QStringList got;
    for (const auto &i : items)
        got << QStringLiteral("%1|%2|%3|%4").arg(i->Name).arg(int(i->ItemType)).arg(i->ObjClass, i->Text);
    EXPECT_EQ(got, QStringList({
                       "Widget|15|Widget|[Widgets 2.1] - A widget",
                       // Arguments in the text order of their numbers: 10 before 1.
                       "Widget.open(late, target, speed)|17||[Widgets 2.1] - Opens it",
                       "Widget.openNow|17||[Widgets ] - ",
                       "Widget.size|18||[Widgets ] - ",
                       "makeWidget(options)|16||[Widgets ] - ",
                       "close|17||[Widgets ] - ",
                   }));

    // Numbers that are not numbers stop this file.
    for (const QByteArray &bad : {QByteArray("[x]\nname=a\nsignatureCount=two\n"),
                                  QByteArray("[x]\nname=a\nsignatureCount=1\nargumentX_1=b\n"),
                                  QByteArray("[x]\nname=a\nsignatureCount=999999999\n")}) {
        // The three inputs are a count in words, a signature number in an argument key that is no
        // number, and a count far too large. The last one has to throw as well, instead of being
        // worked through.
        TPArrJsItems none;
        EXPECT_THROW(LoadJsLibraryDefinitions(none, WriteData("bad.ini", bad), "Bad"),
                     ELibraryDefinitionError)
            << bad.constData();
    }
}

TEST_F(Libraries, DamagedLibrarySkippedOthersLoad)
{
    // Broken stands before Widgets, so its failure comes while there is still a library to load
    // after it.
    WriteData("libraries.ini", "[%ext_libraries]\nJavaScript=Broken#Widgets\n"
                               "[%Broken]\nfiletype=JavaScript\nentries=bad.ini\n"
                               "[%Widgets]\nfiletype=JavaScript\nentries=widget.ini\n");
    WriteData("bad.ini", "[x]\nname=gone\nsignatureCount=lots\n");
    WriteData("widget.ini", kJsDefinitions);
    LoadExternalLibraries();
    Enable("Broken");
    Enable("Widgets");
    const Collected c = Collect(DocTypes({4}));
    EXPECT_EQ(c.JsNames(), QStringList({"Widget", "makeWidget(options)"}));
    // A failed read still marks the library as fetched and leaves no partial items behind.
    EXPECT_TRUE(Find("Broken")->itemsFetched);
    EXPECT_TRUE(Find("Broken")->jsItems.empty());
}

TEST_F(Libraries, JavaScriptItemsFilteredByObjectWord)
{
    WriteData("libraries.ini", "[%ext_libraries]\nJavaScript=Widgets\n"
                               "[%Widgets]\nfiletype=JavaScript\nentries=widget.ini\n");
    WriteData("widget.ini", kJsDefinitions);
    LoadExternalLibraries();
    Enable("Widgets");
    struct Case {
        QString word;
        QStringList names;
    };
    const Case cases[] = {
        // No object: objects and functions, no members.
        {"", {"Widget", "makeWidget(options)"}},
        // An object of class Widget: its members under their own names.
        {"Widget", {"open(late, target, speed)", "openNow", "size"}},
        // An unknown object: members without a class of their own.
        {"other", {"close"}},
    };
    // The three words run against the same enabled library, so filtering for one word must not
    // change the items the next one sees. For "Widget" the stored name "Widget.open" is cut to
    // "open".
    for (const Case &k : cases) {
        const Collected c = Collect(DocTypes({4}), k.word);
        EXPECT_EQ(c.JsNames(), k.names) << k.word.toStdString();
    }
    // The caller's items are copies: freeing them leaves the merged ones.
    Collected c = Collect(DocTypes({4}), "Widget");
    FreeJsItems(c.js);
    // Three members again: open, openNow and size.
    EXPECT_EQ(Collect(DocTypes({4}), "Widget").JsNames().size(), 3);
}

TEST_F(Libraries, EnabledFlagsAndTheMergedEntries)
{
    // Script is a JavaScript library whose item is an HTML tag, which shows that the library's
    // file type decides who gets an item, not the item's kind.
    WriteData("libraries.ini", "[%ext_libraries]\nHTML=One#Two\nJavaScript=Script\nX=Plain\n"
                               "[%One]\nfiletype=HTML\nentries=one.ini\n"
                               "[%Two]\nfiletype=HTML\nentries=two.ini\n"
                               "[%Script]\nfiletype=JavaScript\nentries=script.ini\n"
                               "[%Plain]\nentries=plain.ini\n");
    WriteData("one.ini", "[a]\nittype=css-class\nname=one\n");
    WriteData("two.ini", "[a]\nittype=css-class\nname=two\n");
    WriteData("script.ini", "[a]\nittype=html-tag\nname=x-script\n");
    WriteData("plain.ini", "[a]\nname=plain\n");
    LoadExternalLibraries();

    // Nothing enabled: nothing, and no entry kept.
    EXPECT_TRUE(Collect(DocTypes({1})).items.isEmpty());
    EXPECT_TRUE(LoadedExtLibraries.empty());

    Enable("One");
    EXPECT_FALSE(IsFrameworkEnabled("Two"));
    EXPECT_EQ(Collect(DocTypes({1})).Names(), QStringList{"one"});
    // Items are read once: a changed file shows only after a restart.
    WriteData("one.ini", "[a]\nittype=css-class\nname=changed\n");
    EXPECT_EQ(Collect(DocTypes({1})).Names(), QStringList{"one"});

    // Switching a library on drops the merged entry of its type; the next
    // collection merges every enabled library of the type again.
    Enable("Two");
    // The entry is marked, not removed, so front() is still valid. It is the entry of type 1, the
    // only type collected so far.
    EXPECT_EQ(LoadedExtLibraries.front().FrmState, stFrmDeleted);
    // The new merge takes items already in memory: One still gives "one" although its file now
    // says "changed".
    EXPECT_EQ(Collect(DocTypes({1})).Names(), QStringList({"one", "two"}));
    Enable("One", false);
    EXPECT_EQ(Collect(DocTypes({1})).Names(), QStringList{"two"});

    // Requests for several types reuse their own entry instead of adding one
    // per request, and a single-type request never takes it for its own.
    Enable("Script");
    // Taken before the combined requests, so that three of them may add one entry in total.
    const size_t entries = LoadedExtLibraries.size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Collect(DocTypes({1, 4})).Names(), QStringList({"two", "x-script"}));
    EXPECT_EQ(LoadedExtLibraries.size(), entries + 1);
    EXPECT_EQ(Collect(DocTypes({4})).Names(), QStringList{"x-script"});
    // Two is an HTML library, but the entry for types 1 and 4 together must go stale too, or "two"
    // would still be offered.
    Enable("Two", false);
    EXPECT_EQ(Collect(DocTypes({1, 4})).Names(), QStringList{"x-script"});

    // A library without a file type serves only types without a row.
    Enable("Plain");
    EXPECT_TRUE(Collect(DocTypes({7})).items.isEmpty()); // Text has a row
    EXPECT_EQ(Collect(DocTypes({42})).Names(), QStringList{"plain"});

    // TempEnabled counts once.
    UnloadExternalLibraryItems("One");
    // One was disabled above, so the flag alone lets it in. Find returns a const pointer, hence
    // the loop over the list itself.
    for (tExtLibrary &lib : ExtLibraries)
        if (lib.libname == "One")
            lib.TempEnabled = true;
    EXPECT_EQ(Collect(DocTypes({1})).Names(), QStringList{"one"});
    // The collection has taken the flag back.
    EXPECT_FALSE(Find("One")->TempEnabled);
}

TEST_F(Libraries, PhpLibraryFromTheFrameworkDatabase)
{
    WriteData("libraries.ini", "[%ext_libraries]\nPHP=Laravel\n"
                               "[%Laravel]\nfiletype=PHP\nentries=libraries.sqlite\n"
                               "objects=libraries.sqlite\n");
    // The third row belongs to Symfony and must not show up among Laravel's items.
    WriteFrameworkDatabase(
        "INSERT INTO phpitems (itemtype, name, classname, libname) VALUES "
        "(2, 'Collection', '', 'Laravel'), (3, 'map', 'Collection', 'Laravel'), "
        "(3, 'other', '', 'Symfony')");
    LoadExternalLibraries();
    Enable("Laravel");
    const Collected c = Collect(DocTypes({9}));
    QStringList names;
    // LibName already carries its square brackets; they are not added here.
    for (const TPhpItem &i : c.php)
        names << i.ClassName + "::" + i.Name + " " + i.LibName;
    EXPECT_EQ(names, QStringList({"::Collection [Laravel]", "Collection::map [Laravel]"}));
    // The entries key names the database too, which as a definition file gives no items.
    EXPECT_TRUE(c.items.isEmpty());
}

TEST_F(Libraries, LinkedLibrariesWithoutBeingEnabled)
{
    WriteData("libraries.ini", "[%ext_libraries]\nHTML=Kit\n"
                               "[%Kit]\nfiletype=HTML\nentries=kit.ini\n"
                               "links=kit.css;kit.min.css\n");
    WriteData("kit.ini", "[a]\nittype=css-class\nname=kit-btn\n");
    LoadExternalLibraries();
    const auto names = [](const TDefaultACItems &items) {
        QStringList out;
        for (const TDefaultACItem &i : items)
            out << i.itName;
        return out;
    };
    // Path, query and fragment are dropped and case is ignored, so this address comes down to
    // kit.min.css, the second of Kit's links. Kit is never enabled in this test.
    EXPECT_EQ(names(GetLinkedLibraryItems(
                  {"https://cdn.example.com/kit@2/dist/KIT.min.css?v=3#x"}, DocTypes({1}))),
              QStringList{"kit-btn"});
    // The whole file name has to match: both of these merely contain one of the links.
    EXPECT_TRUE(GetLinkedLibraryItems({"kit.min.css.map", "mykit.css"}, DocTypes({1})).isEmpty());
    // The link matches, but Kit is an HTML library and type 4 asks for JavaScript.
    EXPECT_TRUE(GetLinkedLibraryItems({"kit.css"}, DocTypes({4})).isEmpty());
}
