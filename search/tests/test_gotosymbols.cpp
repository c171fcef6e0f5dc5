/*
 * Runs the goto searches directly on text literals, with no window or open document.
 * ParseTextSymbols turns PHP, script or style text into symbol entries, and FilterSymbols scores
 * those entries against a typed word. FindWordOccurrences lists the places of a word with
 * marked-up context, and the last tests cover project name filtering, escaping and offset
 * conversion. Throughout, Line and Column count from 0 while Position counts characters from 1, so
 * an expected value must be worked out in the right base.
 */
#include "search/goto/gotosymbols.h"

#include "search/fuzzy/fuzzyutils.h"

#include <gtest/gtest.h>

using namespace search;

namespace {

// Gives the first entry with exactly this name, or null when there is none. The pointer leads into
// the caller's list, so that list must outlive it and stay unchanged while it is used.
const TProjectSymbol *byName(const QList<TProjectSymbol> &Symbols, const QString &Name)
{
    for (const TProjectSymbol &s : Symbols)
        if (s.Name == Name)
            return &s;
    return nullptr;
}

} // namespace

TEST(GotoSymbolsFromText, PhpMembersAreShownWithTheirClass)
{
    const QString php = "<?php\n"
                        "class Store {\n"
                        "  public $items;\n"
                        "  const LIMIT = 5;\n"
                        "  public function save() {}\n"
                        "  public static function count() {}\n"
                        "}\n"
                        "function helper() {}\n"
                        "$loose = 1;\n";
    // The last two arguments are the file and the project folder: "/p/lib/store.php" under "/p"
    // becomes the relative "lib/store.php" expected below.
    const QList<TProjectSymbol> syms =
        ParseTextSymbols(TSymbolLanguage::Php, php, false, "/p/lib/store.php", "/p");
    struct Case {
        const char *name, *disp;
        TSymbolType type;
        int line;
    } cases[] = {
        {"Store", "Store", stClass, 1},
        {"save", "Store->save", stClassMethod, 4},
        {"count", "Store::count", stClassMethod, 5},
        {"helper", "helper", stFunction, 7},
    };
    for (const Case &c : cases) {
        const TProjectSymbol *s = byName(syms, c.name);
        // Must be an ASSERT: the checks below dereference s, and a null here ends the test instead
        // of crashing it.
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->DispName, c.disp);
        EXPECT_EQ(s->SymbolType, c.type) << c.name;
        EXPECT_EQ(s->Line, c.line) << c.name;
        EXPECT_TRUE(s->IsRelativeFPath);
        EXPECT_EQ(s->FPath, "lib/store.php");
    }
    EXPECT_FALSE(byName(syms, "$loose")); // variables are no place to go to

    // 'save' finds the method by its own name.
    const TSymbolFilteringResults r = FilterSymbols("save", syms, "", "/p");
    // Guards r[0], which may not be read from an empty list.
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r[0].Symbol.DispName, "Store->save");
}

TEST(GotoSymbolsFromText, PageScriptsAndStylesWithTheirBonuses)
{
    // A page: its script functions and its style classes, ids and custom
    // properties, at the lines they are written on.
    const QString page = "<html><head>\n"
                         "<style>\n"
                         ".card { color: red }\n"
                         "#main .card, .card-title { --accent: blue }\n"
                         "</style>\n"
                         "<script>\n"
                         "function cardToggle() {}\n"
                         "class Carousel { next() {} }\n"
                         "</script></head></html>\n";
    const QString file = "/site/index.html";
    // The same page is parsed once for its scripts and once for its styles, and the lists are
    // joined so that one filter call ranks both kinds together.
    QList<TProjectSymbol> syms =
        ParseTextSymbols(TSymbolLanguage::JavaScript, page, true, file, "/site");
    syms += ParseTextSymbols(TSymbolLanguage::Css, page, true, file, "/site");
    struct Case {
        const char *name;
        TSymbolType type;
        int line;
    } cases[] = {
        {"cardToggle", stFunction, 6}, {"Carousel", stFunction, 7}, {"next", stFunction, 7},
        {".card", stCss, 2},           {"#main", stCss, 3},         {".card-title", stCss, 3},
        {"--accent", stCss, 3},
    };
    for (const Case &c : cases) {
        const TProjectSymbol *s = byName(syms, c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->SymbolType, c.type) << c.name;
        EXPECT_EQ(s->Line, c.line) << c.name;
        EXPECT_EQ(page.mid(s->Position - 1).section(u'\n', 0, 0).left(40),
                  page.section(u'\n', c.line, c.line).mid(s->Column).left(40))
            << "Position and Line/Column agree for " << c.name;
    }
    // ".card" is listed once although the page names it three times.
    EXPECT_EQ(std::count_if(syms.begin(), syms.end(),
                            [](const TProjectSymbol &s) { return s.Name == ".card"; }),
              1);

    // In the current file: the type bonus (function 7, CSS 0) and 100 more.
    const TSymbolFilteringResults r = FilterSymbols("card", syms, file, "/site");
    ASSERT_GE(r.size(), 2);
    // Looks a score up by name because the order of the results is not what is tested; -1 stands
    // for a name the filter dropped.
    const auto scoreOf = [&](const char *Name) {
        for (const auto &x : r)
            if (x.Symbol.Name == Name)
                return x.Score;
        return -1.0;
    };
    // The bare match score is taken from FuzzyMatchScore itself, so only the bonus is fixed here:
    // 7 for a function plus 100 for the current file. A change to the fuzzy scoring alone leaves
    // these checks valid.
    EXPECT_NEAR(scoreOf("cardToggle"), FuzzyMatchScore("card", "cardToggle") + 107, 1e-9);
    EXPECT_NEAR(scoreOf(".card"), FuzzyMatchScore("card", ".card") + 100, 1e-9);
}

TEST(GotoSymbolsFromText, StyleSheetItemsWithoutAFileAreLeftOut)
{
    // With neither a file name nor a project folder there is nothing to jump to, so the rule is
    // dropped although the text contains one.
    const QList<TProjectSymbol> unsaved =
        ParseTextSymbols(TSymbolLanguage::Css, ".a {}", false, "", "");
    EXPECT_TRUE(unsaved.isEmpty());
    // A file outside the project folder still yields its symbols, but keeps its full path and is
    // not marked relative.
    const QList<TProjectSymbol> outside =
        ParseTextSymbols(TSymbolLanguage::Css, ".a {}", false, "/elsewhere/a.css", "/site");
    ASSERT_EQ(outside.size(), 1);
    EXPECT_FALSE(outside[0].IsRelativeFPath);
    EXPECT_EQ(outside[0].FPath, "/elsewhere/a.css");
}

TEST(GotoWords, OccurrencesWithTheirContext)
{
    const QString text = "a { color: red; background-color: #fff }\r\n"
                         "p { color: <b>&amp; }\n";
    // The search ignores case, and the results show the spelling found in the text, not the one
    // typed.
    const QList<TProjectSymbol> hits = FindWordOccurrences("COLOR", text, "/s/a.css");
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].Name, "<b>color</b>");
    EXPECT_EQ(hits[0].DispName, "a { <b>color</b>: red; background-color: #fff }");
    EXPECT_EQ(hits[1].Name, "background-<b>color</b>"); // "-" is part of a word
    // Markup characters of the source are escaped and only the bold tags around the hit are real,
    // so an "&amp;" in the text comes out as "&amp;amp;".
    EXPECT_EQ(hits[2].DispName, "p { <b>color</b>: &lt;b&gt;&amp;amp; }");
    EXPECT_EQ(hits[2].Line, 1);
    EXPECT_EQ(hits[2].Column, 4);
    // Both characters of the CRLF count in Position: 40 for the first line, 2 for its break and 4
    // for "p { " make offset 46, so Position is 47.
    EXPECT_EQ(hits[2].Position, text.indexOf("color: <") + 1);
    EXPECT_EQ(hits[2].FPath, "/s/a.css");
    EXPECT_FALSE(hits[2].IsRelativeFPath);

    // Long lines and words are cut to their last / first 40 and 30 characters.
    const QString longLine = QString(50, u'x') + " needle " + QString(50, u'y');
    // The space beside the word uses up one of the 40 characters, which leaves 39 x's. value(0)
    // yields a default entry when nothing is found, so a miss fails the comparison rather than
    // reading past the end.
    const TProjectSymbol cut = FindWordOccurrences("needle", longLine, "f").value(0);
    EXPECT_EQ(cut.DispName, "..." + QString(39, u'x') + " <b>needle</b> " + QString(39, u'y') + "...");
    const QString longWord = QString(40, u'a') + "needle" + QString(40, u'b');
    EXPECT_EQ(FindWordOccurrences("needle", longWord, "f").value(0).Name,
              "..." + QString(30, u'a') + "<b>needle</b>" + QString(30, u'b') + "...");

    // Overlapping hits count; the list stops past 100; an empty word finds nothing.
    EXPECT_EQ(FindWordOccurrences("aa", "aaaa", "f").size(), 3);
    // The text holds 200 hits, yet the list ends at one entry more than the limit.
    EXPECT_EQ(FindWordOccurrences("dup", QString("dup ").repeated(200), "f").size(),
              kGotoMaxSymbols + 1);
    EXPECT_TRUE(FindWordOccurrences("", "text", "f").isEmpty());
}

TEST(GotoProjects, FilterAndEscape)
{
    // The filter matches anywhere in a name, ignores case and keeps the given order; an empty
    // filter lets every name through.
    const QStringList names = {"Blog", "My Website", "web-shop", "\\Site"};
    EXPECT_EQ(FilterProjectNames("", names), names);
    EXPECT_EQ(FilterProjectNames("WEB", names), QStringList({"My Website", "web-shop"}));
    EXPECT_EQ(FilterProjectNames("zzz", names), QStringList());
    // The ampersand must not be replaced after the angle brackets, or the "&lt;" just made would
    // turn into "&amp;lt;".
    EXPECT_EQ(EscapeAngles("a<b>&c"), "a&lt;b&gt;&amp;c");
}

TEST(GotoOffsets, PointOfOffsetCountsEitherBreak)
{
    struct Case {
        const char *text;
        int position, x, y;
    } cases[] = {
        {"ab\ncd", 1, 0, 0}, {"ab\ncd", 4, 0, 1},     {"ab\ncd", 5, 1, 1},
        {"ab\r\ncd", 5, 0, 1}, {"ab\r\ncd\r\nef", 9, 0, 2}, {"ab\rcd", 4, 0, 1},
        {"", 1, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointOfOffset(c.text, c.position), QPoint(c.x, c.y))
            << c.text << " @ " << c.position;
}
