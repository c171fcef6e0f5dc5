/*
 * Tests the way from style sheets to completion items: selectors and custom properties are parsed
 * into TCSSItems, imports and links are found in sheets and pages, links are resolved against the
 * page's path, and the results are merged with library items for an element. Most tests write
 * small sheets to a temporary folder and compare the items as one line of text from itemsText().
 * LibItemsCSSSource is a global hook, so the test that sets it also clears it. The last test
 * parses one large sheet on four threads and compares the results with a parse made beforehand.
 */
#include "language/langutil_cssitems.h"

#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace language;

namespace {

QString itemsText(const TCSSItems &items)
{
    QStringList out;
    // Each item reads as kind mark, element, colon, name: ".div:a" is class a on div, "#div:c" an
    // id, and the dollar sign stands for the remaining kind, used for custom properties. An empty
    // element leaves ".:b".
    for (const TCSSItem &i : items)
        out << QStringLiteral("%1%2:%3").arg(i.ItemType == citCSSClass ? "."
                                             : i.ItemType == citCSSId  ? "#"
                                                                       : "$",
                                             i.ContextElement, i.Name);
    return out.join(u' ');
}

} // namespace

TEST(CssItems, FromSelectorsOfAFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Site.css");
    testing_support::writeFile(
        path, "a:hover, .b:hover { x: 1 }\n.x:not(.y) {}\ninput[type=text].wide {}\n"
              "div>p.note {}\nul.menu li.item {}\ndiv.a.b#c {}\n. {}\n"
              "@media print { .x { color: var(--ink) } }\n:root { --ink: #000 }\n");
    TCSSItems items;
    ParseCssItems(path, items, true);
    // The items follow the order of the text. "a:hover" names no class and gives nothing, the .y
    // inside :not() is left out, and "div.a.b#c" gives three items that share the element div. In
    // "div>p.note" only the last part has a class, so its element is p. A lone dot yields an item
    // with an empty name. The use in var(--ink) and the definition in :root each give an item.
    EXPECT_EQ(itemsText(items).toStdString(),
              ".:b .:x .input:wide .p:note .ul:menu .li:item .div:a .div:b #div:c .: .:x $:--ink "
              "$:--ink");
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0].FilePath, path);
    EXPECT_NE(items[1].Start, items[9].Start); // .x in two rules: two items

    // Escaped characters and letters of any script belong to the name, as
    // the class attribute writes it; an escaped colon starts no pseudo-class.
    const QString utility = dir.path() + QStringLiteral("/utility.css");
    testing_support::writeFile(utility, QStringLiteral(".md\\:flex:hover {}\n.w-1\\/2, .\\31 0 {}\n"
                                                       "p.größe {}\n")
                                            .toUtf8());
    TCSSItems escaped;
    ParseCssItems(utility, escaped, false);
    // "\31 0" is a hexadecimal escape: 31 is the character 1 and the blank ends the escape, so the
    // name is "10". In ".md\:flex:hover" the first colon is escaped and stays in the name, while
    // the second starts the pseudo-class.
    EXPECT_EQ(itemsText(escaped).toStdString(), ".:md:flex .:w-1/2 .:10 .p:größe");

    // Nothing for a missing file or an empty path.
    TCSSItems none;
    ParseCssItems(path + QStringLiteral(".missing"), none, true);
    ParseCssItems(QString(), none, true);
    EXPECT_TRUE(none.isEmpty());
}

TEST(CssItems, ImportsAndLinks)
{
    const struct {
        const char *text, *url;
        // Length of the whole statement with its semicolon: "@import 'base.css';" is 19
        // characters. A media list is included too, so the last row ends at 31, before the line
        // break.
        int len;
    } imports[] = {
        {"@import 'base.css';", "base.css", 19},
        {"@import \"base.css\";", "base.css", 19},
        {"@import url(base.css);", "base.css", 22},
        {"@import url('base.css') screen;\nx", "base.css", 31},
    };
    for (const auto &c : imports) {
        int start = -1, len = -1;
        QString url;
        FindCssImport(QLatin1String(c.text), start, len, false, 1, url);
        EXPECT_EQ(start, 1) << c.text;
        EXPECT_EQ(url, QLatin1String(c.url)) << c.text;
        EXPECT_EQ(len, c.len) << c.text;
    }
    int start, len;
    QString url;
    FindCssImport(QStringLiteral("<p>@import 'x.css';</p>"), start, len, true, 1, url);
    // With the page flag set, an import in ordinary markup does not count, and a start of 0 means
    // nothing was found. Positions are one-based, so 0 cannot be a real hit.
    EXPECT_EQ(start, 0);

    QTemporaryDir dir;
    const QString page = dir.path() + QStringLiteral("/Pages/index.html");
    const QString css = dir.path() + QStringLiteral("/Pages/CSS/Main.css");
    const QString html =
        QStringLiteral("<link rel=\"stylesheet alternate\" href=\"CSS/Main.css\">\n"
                       "<link rel=\"Stylesheet\" href=\"CSS/Main.css\">\n"
                       "<link rel=stylesheet href=\"CSS/Main.css?v=2\">\n"
                       "<link rel=stylesheet href=\"css/main.css\">");
    ASSERT_TRUE(FindStylesheetLink(html, page, css, start, len));
    EXPECT_EQ(start, html.indexOf(QLatin1String("<link rel=stylesheet")) + 1);
    // The query "?v=2" plays no part in comparing the paths, but it stays in the range, which
    // covers the tag as written. No file is created here, so the link is matched by its path
    // alone.
    EXPECT_EQ(html.mid(start - 1, len),
              QStringLiteral("<link rel=stylesheet href=\"CSS/Main.css?v=2\">"));
    EXPECT_FALSE(FindStylesheetLink(QStringLiteral("<link rel=stylesheet href=\"css/main.css\">"),
                                    page, css, start, len)); // paths keep their case
    ASSERT_TRUE(FindStylesheetLink(QStringLiteral("<style>@import url(\"CSS/Main.css\");</style>"),
                                   page, css, start, len));
    // "<style>" takes seven characters, so the import begins at one-based position 8. Here an
    // import inside a style block counts as a link to the sheet.
    EXPECT_EQ(start, 8);
}

// The links are found in the page as written: tag and rel names in any case,
// nothing inside comments or server blocks, and the positions right after
// characters whose lower case is longer than they are.
TEST(CssItems, StyleSheetLinksInAnyCase)
{
    // The first line holds a letter whose lower case takes two code units, so offsets taken from a
    // lower-cased copy would be one too high. "<linked" only begins like the tag and must not
    // match, and the last link has line breaks between its attributes and an href without quotes.
    const QString html = QStringLiteral("<p>\u0130stanbul</p>\n"
                                        "<LINK REL=StyleSheet HREF=\"A.css\">\n"
                                        "<Link rel=\"STYLESHEET\" href='b.css'>\n"
                                        "<linked rel=stylesheet href=\"no1.css\">\n"
                                        "<!-- <link rel=stylesheet href=\"no2.css\"> -->\n"
                                        "<?php echo '<link rel=stylesheet href=\"no3.css\">'; ?>\n"
                                        "<link rel=icon href=\"no4.css\">\n"
                                        "<lInK\nrel=stylesheet\nhref=c.css>");
    EXPECT_EQ(
        PageStyleSheetLinks(html),
        QStringList({QStringLiteral("A.css"), QStringLiteral("b.css"), QStringLiteral("c.css")}));

    QTemporaryDir dir;
    const QString page = dir.path() + QStringLiteral("/index.html");
    int start = 0, len = 0;
    ASSERT_TRUE(FindStylesheetLink(html, page, dir.path() + QStringLiteral("/b.css"), start, len));
    EXPECT_EQ(html.mid(start - 1, len), QStringLiteral("<Link rel=\"STYLESHEET\" href='b.css'>"));
}

TEST(CssItems, LinkResolutionNeverUsesTheCurrentFolder)
{
    EXPECT_EQ(
        ResolveStyleSheetLink(QStringLiteral("/site/a/index.html"), QStringLiteral("../B/x.css")),
        QStringLiteral("/site/B/x.css"));
    // A leading slash does not mean the root of the file system: the link is looked up in the
    // page's own folder.
    EXPECT_EQ(ResolveStyleSheetLink(QStringLiteral("/site/a/index.html"), QStringLiteral("/x.css")),
              QStringLiteral("/site/a/x.css"));
    // A page name without a folder gives no base to resolve against, so the answer is empty rather
    // than a path in the current folder.
    EXPECT_TRUE(
        ResolveStyleSheetLink(QStringLiteral("index.html"), QStringLiteral("x.css")).isEmpty());
    EXPECT_TRUE(ResolveStyleSheetLink(QString(), QStringLiteral("x.css")).isEmpty());
    EXPECT_TRUE(
        ResolveStyleSheetLink(QStringLiteral("/s/i.html"), QStringLiteral("https://c.org/x.css"))
            .isEmpty());
    EXPECT_TRUE(ResolveStyleSheetLink(QStringLiteral("/s/i.html"), QStringLiteral("//c.org/x.css"))
                    .isEmpty());
}

TEST(CssItems, HtmlCompletionItemsFromLinkedSheetsAndOwnStyles)
{
    QTemporaryDir dir;
    const QString page = dir.path() + QStringLiteral("/index.html");
    const QString sheet = dir.path() + QStringLiteral("/Style.css");
    testing_support::writeFile(sheet, "div.a.b {}\np.a {}\n.a:hover {}\n*.c {}\n#main {}\n");
    const QString html = QStringLiteral(
        "<link rel=\"stylesheet\" href=\"Style.css\"><style>.own { } div.A {} #x {}</style>"
        "<div class=\"a\">");
    testing_support::writeFile(page, html.toUtf8());

    // Offers two names for classes and none for ids. "own" also stands in the page's style block,
    // so it checks that a name from both sources is listed once.
    LibItemsCSSSource = [](TCSSItemType kind, const QString &context, const QStringList &,
                           TCSSItems &items) {
        if (kind == citCSSClass)
            items << TCSSItem{citCSSClass, context, QStringLiteral("LIB"), QString(), 0}
                  << TCSSItem{citCSSClass, context, QStringLiteral("own"), QString(), 0};
    };
    TCSSItems items;
    TStyleSelectors selectors;
    // Asks for the selectors that fit an element with id main and class a. "p.a" has the class but
    // belongs to another element, so it is missing from the matched list below.
    TStyleSearch search{true, QStringLiteral("main"), QStringLiteral("a")};
    CollectHtmlCssItems(html, QStringLiteral("DIV"), page, true, items, 1, search, selectors);
    // The page's own "div.A" is dropped: "a" came first, ignoring case. The
    // compound "div.a.b" offers both of its classes; the list is by name.
    EXPECT_EQ(itemsText(items).toStdString(), ".DIV:a .DIV:b .DIV:c .div:LIB .div:own");
    EXPECT_EQ(items[0].FilePath, sheet);
    QStringList matched;
    for (const TStyleSelector &s : selectors)
        matched << s.Name;
    EXPECT_EQ(matched, QStringList({QStringLiteral("div.a.b"), QStringLiteral(".a:hover"),
                                    QStringLiteral("#main")}));

    // Unsaved: only the symbol index and the page's own style blocks.
    CollectHtmlCssItems(html, QStringLiteral("div"), QString(), true, items, 1, TStyleSearch(),
                        selectors);
    // Without a page path the relative link cannot be resolved, so a, b and c are gone. Nothing
    // hides the page's own "div.A" now, and A appears. The list is rebuilt by each call, not
    // extended.
    EXPECT_EQ(itemsText(items).toStdString(), ".div:A .div:LIB .div:own");
    CollectHtmlCssItems(html, QStringLiteral("div"), QString(), true, items, 2, TStyleSearch(),
                        selectors);
    // Kind 2 asks for ids, for which the stub adds nothing.
    EXPECT_EQ(itemsText(items).toStdString(), "#div:x");
    // The hook is global: left in place, it would add LIB and own to the exact lists the next test
    // expects.
    LibItemsCSSSource = nullptr;
}

// A framework sheet's selectors offer the names a class attribute can take:
// no commas of selector lists, no compounds glued together, escapes as the
// markup writes them, nothing from pseudo-class arguments or attribute tests.
TEST(CssItems, ClassListHoldsUsableNamesInOrder)
{
    const QString html =
        QStringLiteral("<style>h6, .h6 {}\n.h5,.h4 {}\n.subheading.h4 > a {}\nspan.badge {}\n"
                       "div.card.wide:hover::after {}\n.btn:not(.disabled) {}\n"
                       "input[type=\"text\"].field {}\n.md\\:flex {}\n.Zeta, .alpha ~ p.lead {}\n"
                       "#top.banner {}</style><div class=\"\">");
    TCSSItems items;
    TStyleSelectors selectors;
    CollectHtmlCssItems(html, QStringLiteral("div"), QString(), true, items, 1, TStyleSearch(),
                        selectors);
    QStringList names;
    for (const TCSSItem &i : items)
        names << i.Name;
    // Sorted without regard to case, since by character code Zeta would come first. badge, field
    // and lead are missing because they are written for span, input and p, and disabled because it
    // stands only inside :not(). h4 occurs in two rules but is listed once.
    EXPECT_EQ(names, QStringList({"alpha", "banner", "btn", "card", "h4", "h5", "h6", "md:flex",
                                  "subheading", "wide", "Zeta"}));
    CollectHtmlCssItems(html, QStringLiteral("div"), QString(), true, items, 2, TStyleSearch(),
                        selectors);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Name, "top");

    // Asked for "*": the names written for every element, those that stand
    // only in a compound with another element too.
    CollectHtmlCssItems(html, QStringLiteral("*"), QString(), true, items, 1, TStyleSearch(),
                        selectors);
    names.clear();
    for (const TCSSItem &i : items)
        names << i.Name;
    // The same list with badge, field and lead added, as no element narrows it now.
    EXPECT_EQ(names, QStringList({"alpha", "badge", "banner", "btn", "card", "field", "h4", "h5",
                                  "h6", "lead", "md:flex", "subheading", "wide", "Zeta"}));
}

TEST(CssItems, DocumentVariablesAndTheOutlineCache)
{
    QTemporaryDir dir;
    const QString doc = dir.path() + QStringLiteral("/main.css");
    const QString base = dir.path() + QStringLiteral("/Base.css");
    testing_support::writeFile(base, ":root { --Gap: 1px; --base: 2px }");
    const QString text = QStringLiteral("@import 'Base.css';\na { --gap: 0; margin: var(--gap) }");
    testing_support::writeFile(doc, text.toUtf8());
    TCSSItems items;
    CollectCssDocumentItems(text, doc, items);
    // The document's own variables come first. The base sheet's --Gap is dropped because --gap is
    // already there, ignoring case, and its use in var() adds no second item.
    EXPECT_EQ(itemsText(items).toStdString(), "$:--gap $:--base");
    EXPECT_EQ(items[1].FilePath, base);

    // A changed file is read again.
    QThread::msleep(20);
    testing_support::writeFile(base, ":root { --other: 1px; --more: 2px }");
    {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Moves the time stamp five seconds on, so the change shows even where the file system
        // keeps coarse times. ReadWrite opens the file without emptying it, and the inner block
        // closes it before the next read.
        f.setFileTime(QFileInfo(base).lastModified().addSecs(5), QFileDevice::FileModificationTime);
    }
    CollectCssDocumentItems(text, doc, items);
    EXPECT_EQ(itemsText(items).toStdString(), "$:--gap $:--other $:--more");
}

// Sass and Less sheets are read in their own language, by their extension:
// a "//" comment hides its rule, an interpolation is no block, and the
// indented syntax gives its rules by indentation.
TEST(CssItems, SassAndLessSheetsByTheirExtension)
{
    QTemporaryDir dir;
    const struct {
        // A nested rule repeats the classes around it, so .title inside .card gives ".:card
        // .:title" after the first ".:card". The name "--#{$p}gap" is kept as written, since its
        // value is not known here. The Less line "@{p}: 1px" gives no item.
        const char *name, *text, *items;
    } cases[] = {
        {"a.scss",
         "// .ghost { a: b }\n.card { width: #{$w}; --#{$p}gap: 1px; .title { color: red } }\n",
         ".:card $:--#{$p}gap .:card .:title"},
        {"b.less", "// .ghost { a: b }\n.card { @{p}: 1px; .title { color: @c } }\n",
         ".:card .:card .:title"},
        {"c.sass", "// .ghost\n.card\n  --gap: 1px\n  .title\n    color: red\n",
         ".:card $:--gap .:card .:title"},
        {"d.css", "/* .ghost { a: b } */\n.card { --gap: 1px }\n", ".:card $:--gap"},
    };
    for (const auto &c : cases) {
        const QString path = dir.path() + u'/' + QString::fromLatin1(c.name);
        testing_support::writeFile(path, c.text);
        TCSSItems linked, own;
        // Each sheet is read once from disk and once from memory. The text version is also given
        // the path, whose extension tells the language, and both must agree.
        ParseCssItems(path, linked, true);
        EXPECT_EQ(itemsText(linked).toStdString(), c.items) << c.name;
        ParseCssTextItems(QString::fromLatin1(c.text), false, path, own, true);
        EXPECT_EQ(itemsText(own).toStdString(), c.items) << c.name;
    }

    // The custom properties completion offers in a document.
    TCSSItems items;
    // This path has no file behind it; its extension alone is enough to have the text read as
    // indented syntax.
    CollectCssDocumentItems(QStringLiteral(".a\n  --gap: 1px\n// --ghost: 1px\n"),
                            dir.path() + QStringLiteral("/e.sass"), items);
    EXPECT_EQ(itemsText(items).toStdString(), "$:--gap");
}

// Completion offers every custom property of a sheet, also past the
// outline's per-rule display caps.
TEST(CssItems, DocumentVariablesBeyondTheOutlineCaps)
{
    QString text = QStringLiteral(":root {");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral(" --token-%1: %1px;").arg(i);
    // A long value in quotes: the item must appear however much text follows its name.
    text += QStringLiteral(" --icon: url(\"data:image/svg+xml,") + QString(1200, u'a') +
            QStringLiteral("\"); }\n.a { &:hover { --nested: 1 } }");
    TCSSItems items;
    CollectCssDocumentItems(text, QString(), items);
    QStringList names;
    for (const TCSSItem &i : items)
        names << i.Name;
    // 300 numbered tokens, --icon and --nested. Numbering starts at 0, so --token-299 is the last
    // one and would be the first to go under a cap.
    EXPECT_EQ(names.size(), 302);
    EXPECT_TRUE(names.contains(QStringLiteral("--token-299")));
    EXPECT_TRUE(names.contains(QStringLiteral("--icon")));
    EXPECT_TRUE(names.contains(QStringLiteral("--nested")));
}

// The item parser runs on the library scanner thread and the main thread at
// once; results never depend on what another thread is doing.
TEST(CssItems, ParsingOnSeveralThreadsAgrees)
{
    const QString path = testing_support::testDir() + "/fixtures/bootstrap.css";
    TCSSItems reference;
    ParseCssItems(path, reference, true);
    // Also guards the comparisons below: if the fixture could not be read, empty lists would agree
    // with each other and last() would have no element to return.
    ASSERT_GT(reference.size(), 1000);
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed. Do not copy this list while they run: writing to a shared QList makes it detach,
    // which would be a race.
    QList<TCSSItems> results(4);
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t)
        threads << QThread::create([&results, t, path] {
            for (int i = 0; i < 3; ++i) {
                TCSSItems items;
                ParseCssItems(path, items, true);
                TStyleSelectors outline;
                // A second kind of parse between the item parses, so the two also overlap across
                // threads. Its result is not compared.
                ParseStyleSheet(QString::fromUtf8(testing_support::readFile(path)), true, outline);
                results[t] = items;
            }
        });
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // A QThread must have finished before it is deleted, and the wait also makes its slot in
        // results ready to read.
        t->wait();
        delete t;
    }
    for (const TCSSItems &r : results) {
        // Size, last name and one position from the middle stand for the whole list. All checks
        // run here, after the threads have ended.
        ASSERT_EQ(r.size(), reference.size());
        EXPECT_EQ(r.last().Name, reference.last().Name);
        EXPECT_EQ(r[r.size() / 2].Start, reference[reference.size() / 2].Start);
    }
}
