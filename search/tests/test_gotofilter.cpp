#include "search/goto/gotofilter.h"

#include <gtest/gtest.h>

using namespace search;

TEST(GotoParse, PrefixesAndWhichOneWins)
{
    struct Case {
        const char *text;
        int kind;
        const char *fileFilter, *symFilter, *data;
    } cases[] = {
        {"index", gkFile, "index", "", ""},
        {"", gkFile, "", "", ""},
        {"index.html:25", gkLine, "index.html", "", "25"},
        {":25", gkLine, "", "", "25"},
        {"a#b@c", gkSymbol, "a#b", "c", "c"}, // the at sign wins over an earlier number sign
        {"#color", gkWord, "", "color", "color"},
        {"main.css@", gkSymbol, "main.css", "", ""},
        {"\\", gkProject, "", "", ""},
        {"\\web@x", gkProject, "", "", "web@x"}, // a backslash first is a project, whatever follows
        {"src\\a", gkFile, "src\\a", "", ""},
    };
    for (const auto &c : cases) {
        const TGotoData d = ParseGotoText(c.text);
        EXPECT_EQ(d.Raw, c.text);
        EXPECT_EQ(d.Kind, c.kind) << c.text;
        EXPECT_EQ(d.FileFilter, c.fileFilter) << c.text;
        EXPECT_EQ(d.SymFilter, c.symFilter) << c.text;
        EXPECT_EQ(d.Data, c.data) << c.text;
    }
}

TEST(GotoFiles, ExactNameFirstThenScoreThenShorterPath)
{
    const QStringList names = {"main.css", "main.css", "domain.css", "amain.js", "Main.CSS",
                               "index.css"};
    const QStringList paths = {"a\\b\\main.css", "x\\main.css", "css\\domain.css", "amain.js",
                               "lib1\\Main.CSS", "main\\index.css"};
    const TFileFilteringResults r = FilterFiles("Main.css", names, paths);
    QStringList order;
    for (const auto &f : r)
        order << f.FPath;
    // Exact names (letter case aside) lead; "main" in a folder name only
    // matches through the path pass, without the name bonus.
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order.mid(0, 3), QStringList({"x\\main.css", "a\\b\\main.css", "lib1\\Main.CSS"}));
    EXPECT_EQ(order[3], "css\\domain.css");
    EXPECT_EQ(order.last(), "main\\index.css");
    EXPECT_GE(r[0].Score, 100);
    EXPECT_LT(r.last().Score, 100);
    for (qsizetype i = 1; i < r.size(); ++i)
        EXPECT_FALSE(FileResultBefore(r[i], r[i - 1])) << i;
}

TEST(GotoFiles, EqualScoresPutTheShorterPathFirst)
{
    // Same name, same match: the scores differ only below floating-point
    // resolution of the bonus sums, and the shorter path leads.
    TFileFilteringResult a{"a", "abc\\a", 5.0}, b{"b", "ab\\b", 5.0 + 1e-14};
    EXPECT_TRUE(FileResultBefore(b, a));
    EXPECT_FALSE(FileResultBefore(a, b));
    const TFileFilteringResults r =
        FilterFiles("q1", {"q1", "q1", "q1"}, {"dir\\q1", "d\\q1", "q1"});
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].FPath, "q1"); // exact: 8 + 100
    EXPECT_EQ(r[1].FPath, "d\\q1");
    EXPECT_EQ(r[2].FPath, "dir\\q1");
}

TEST(GotoFiles, PassCaps)
{
    // More than fifty name matches: the path pass does not run, so files that
    // match only by their folder are left out.
    QStringList names, paths;
    for (int i = 0; i < 60; ++i) {
        names << QString("button%1.js").arg(i);
        paths << QString("ui\\button%1.js").arg(i);
    }
    names << "index.js";
    paths << "button\\index.js";
    TFileFilteringResults r = FilterFiles("button", names, paths);
    EXPECT_EQ(r.size(), 60);

    // Fewer than fifty: the path pass adds them after.
    r = FilterFiles("button", names.mid(50), paths.mid(50));
    ASSERT_EQ(r.size(), 11);
    EXPECT_EQ(r.last().FName, "index.js");

    // A fuzzy pass stops once it holds more than ten thousand results.
    names.clear();
    paths.clear();
    for (int i = 0; i < 10100; ++i) {
        names << QString("a%1.css").arg(i);
        paths << names.last();
    }
    EXPECT_EQ(FilterFiles("a", names, paths).size(), kGotoMaxResults + 1);

    // Exact names stop past one hundred, and then no fuzzy pass runs.
    names = QStringList(150, "same.css");
    paths.clear();
    for (int i = 0; i < 150; ++i)
        paths << QString("d%1\\same.css").arg(i);
    EXPECT_EQ(FilterFiles("same.css", names, paths).size(), kGotoExactNameCap + 1);
}

TEST(GotoSymbols, TypeAndCurrentFileBonusesAndOrder)
{
    const QString base = "/p";
    QList<TProjectSymbol> syms = {
        {"save", "Store->save", "lib/store.php", true, 10, stClassMethod},
        {"save", "save", "lib/util.js", true, 20, stFunction},
        {".save", ".save", "/p/css/site.css", false, 30, stCss},
        {"Save", "Save", "lib/Save.php", true, 40, stClass},
        {"saveAll", "saveAll", "lib/util.js", true, 50, stFunction},
        {"other", "other", "lib/util.js", true, 60, stFunction},
    };
    TSymbolFilteringResults r = FilterSymbols("save", syms, "", base);
    ASSERT_EQ(r.size(), 5);
    // "save" exactly: 64; "Save" is not exact (letter case): 16 + 0.5 + 3 + 1.5.
    EXPECT_EQ(r[0].Symbol.DispName, "save");          // 64 + 7
    EXPECT_EQ(r[1].Symbol.DispName, "Store->save");   // 64 + 5
    EXPECT_NEAR(r[0].Score, 71, 1e-9);
    EXPECT_NEAR(r[1].Score, 69, 1e-9);

    // The current file's symbols get 100 more; relative paths join the base.
    r = FilterSymbols("save", syms, "/p/css/site.css", base);
    EXPECT_EQ(r[0].Symbol.Name, ".save");
    r = FilterSymbols("save", syms, "/p/lib/util.js", base);
    EXPECT_EQ(r[0].Symbol.DispName, "save");
    EXPECT_EQ(r[1].Symbol.DispName, "saveAll");
    EXPECT_NEAR(r[0].Score, 171, 1e-9);

    // The at sign alone matches nothing.
    EXPECT_TRUE(FilterSymbols("", syms, "", base).isEmpty());
}

TEST(GotoSymbols, EqualScoresKeepListingOrderAndTheListStopsPast100)
{
    QList<TProjectSymbol> syms;
    for (int i = 0; i < 200; ++i)
        syms.append({QString("item%1").arg(i % 2 ? "x" : "y"), {}, "f.css", true, i, stCss});
    const TSymbolFilteringResults r = FilterSymbols("item", syms, "", "/p");
    ASSERT_EQ(r.size(), kGotoMaxSymbols + 1);
    for (qsizetype i = 1; i < r.size(); ++i)
        EXPECT_LT(r[i - 1].Symbol.Position, r[i].Symbol.Position);
}
