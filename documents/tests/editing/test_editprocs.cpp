// The editing procedures: duplicate line, comments per language, marker
// blocks, bracket and tag jumps with navigate-back marks, and the indentation
// of pasted and inserted lines.

#include "EditingFixture.h"

#include "documents/editing/editprocs.h"
#include "editor/EasyEditSource.h"
#include "foundation/constants.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QTest>

#include <functional>

using namespace documents;

namespace {

class EditProcsTest : public EditingFixture {
protected:
    // True when a navigate-back mark stands on the line.
    static bool marked(TChildForm *F, int Line)
    {
        return F->Editor->Lines()->NavigateBackLines().FindByLine(Line) >= 0;
    }
    static QString selected(TChildForm *F) { return F->Editor->GetSelText(); }
    static QPoint at(TChildForm *F) { return F->Editor->CurrentPosition(); }
};

} // namespace

TEST_F(EditProcsTest, DuplicateLineCopiesTheCaretLineBelowAsOneStep)
{
    TChildForm *f = window("a.txt", "one\ntwo\nthree");
    caret(f, 2, 1);
    DuplicateLine(ed(f));
    EXPECT_EQ(text(f), "one\ntwo\ntwo\nthree");
    EXPECT_EQ(at(f), QPoint(2, 2));
    // The last line gets its copy appended, the caret on it at the same column.
    caret(f, 4, 3);
    DuplicateLine(ed(f));
    EXPECT_EQ(text(f), "one\ntwo\ntwo\nthree\nthree");
    EXPECT_EQ(at(f), QPoint(4, 4));
    f->Editor->Undo();
    EXPECT_EQ(text(f), "one\ntwo\ntwo\nthree");
}

// ---------------------------------------------------------------------------
// Comments

TEST_F(EditProcsTest, BlockCommentsPerLanguage)
{
    struct Case {
        const char *file;
        const char *text;
        QPoint from, to; // from == to: the caret only
        bool inComment;
        bool shift;
        const char *result;
        QPoint caretAfter;
    } cases[] = {
        // Style sheets: an empty comment with the caret between two blanks; with
        // Shift on lines of their own around an empty line.
        {"a.css", "a {}", {2, 0}, {2, 0}, false, false, "a /*  */{}", {5, 0}},
        {"a.css", "a {}", {2, 0}, {2, 0}, false, true, "a /*\n\n*/{}", {0, 1}},
        {"a.css",
         "a { color: red; }",
         {4, 0},
         {15, 0},
         false,
         false,
         "a { /*color: red;*/ }",
         {19, 0}},
        // A whole comment selected with its delimiters loses only them.
        {"a.css", "a { /* x */ }", {4, 0}, {11, 0}, false, false, "a {  x  }", {7, 0}},
        // The caret inside a comment (the highlighter says so): it is removed.
        {"a.css",
         "/* a */ b /* c\nd */",
         {12, 0},
         {12, 0},
         true,
         false,
         "/* a */ b  c\nd",
         {1, 1}}, // (the blank left at the line's end goes, as after any deletion)
        // Whole lines selected up to the next line's start keep their last break.
        {"a.css", "a {}\nb {}\nc {}", {0, 0}, {0, 2}, false, false, "/*a {}\nb {}*/\nc {}", {6, 1}},
        // Pages use the markup delimiters.
        {"a.html", "<p>x</p>", {3, 0}, {4, 0}, false, false, "<p><!--x--></p>", {11, 0}},
        {"a.html", "<!-- <p> -->", {6, 0}, {6, 0}, true, false, " <p> ", {5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TChildForm *f = window(c.file, c.text);
        place(f, c.from, c.to);
        const bool markup = QString(c.file).endsWith(".html");
        ToggleBlockComment(ed(f), markup ? "<!--" : "/*", markup ? "-->" : "*/", c.inComment,
                           c.shift);
        EXPECT_EQ(text(f), c.result);
        EXPECT_EQ(at(f), c.caretAfter);
        closeAll();
    }
}

TEST_F(EditProcsTest, LineCommentsByPrefix)
{
    struct Case {
        const char *prefix;
        const char *text;
        QPoint from, to;
        const char *result;
    } cases[] = {
        // The caret after a trailing "//": the comment becomes code again.
        {"//", "a = 1; // note", {14, 0}, {14, 0}, "a = 1; note"},
        // The caret before it: a comment starts at the caret.
        {"//", "a = 1; // note", {0, 0}, {0, 0}, "// a = 1; // note"},
        // Three lines all commented after their indent lose the first prefix.
        {"//", "  //a\n// //b\n    // c", {1, 0}, {3, 2}, "  a\n //b\n     c"},
        // Not all commented: each line gets the prefix.
        {"//", "a\n//b\nc", {0, 0}, {1, 2}, "//a\n////b\n//c"},
        // A selection ending at column 0 leaves that line alone.
        {"//", "a\nb\nc", {0, 0}, {0, 2}, "//a\n//b\nc"},
        // A one-character prefix directly followed by text counts as a comment.
        {"#", "#x\n  #y", {0, 0}, {3, 1}, "x\n  y"},
        {"#", "x", {0, 0}, {1, 0}, "#x"},
        // Tab indents: the prefix goes where it stands, behind the tab.
        {"//", "\t//a\n\t//b", {0, 0}, {5, 1}, "\ta\n\tb"},
        {"//", "\ta\n\tb", {4, 0}, {5, 1}, "\t//a\n//\tb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.text);
        TChildForm *f = window("a.js", c.text);
        place(f, c.from, c.to);
        ToggleLineComment(ed(f), c.prefix);
        EXPECT_EQ(text(f), c.result);
        closeAll();
    }
}

// ---------------------------------------------------------------------------
// Marker blocks

TEST_F(EditProcsTest, CommentTogglesLeaveLineMarksInPlaceAndUndoInOneStep)
{
    // A toggle edits only the delimiters: the bookmarks of the lines it
    // touches stay on their lines, and each toggle is one undo step.
    const QString original = "a {\n  color: red;\n  margin: 0;\n}\nb {}";
    using Toggle = std::function<void(TChildForm *)>;
    struct Case {
        const char *name;
        Toggle on, off;
        const char *result;
    } cases[] = {
        {"line",
         [](TChildForm *f) {
             select(f, 0, 0, 0, 4);
             ToggleLineComment(ed(f), "//");
         },
         [](TChildForm *f) {
             select(f, 0, 0, 0, 4);
             ToggleLineComment(ed(f), "//");
         },
         "//a {\n//  color: red;\n//  margin: 0;\n//}\nb {}"},
        {"block",
         [](TChildForm *f) {
             select(f, 0, 0, 0, 4);
             ToggleCssBlockComment(ed(f), false);
         },
         [](TChildForm *f) {
             caret(f, 3, 1);
             ToggleCssBlockComment(ed(f), true);
         },
         "/*a {\n  color: red;\n  margin: 0;\n}*/\nb {}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TChildForm *f = window("a.css", original);
        editor::TCustomEasyEditSource &s = *f->Editor->EditSource();
        s.SetBookMark(1, QPoint(2, 1));
        s.SetBookMark(2, QPoint(0, 3));
        auto marksStay = [&] {
            QPoint p1, p2;
            EXPECT_TRUE(s.FindBookMark(1, p1) && p1.y() == 1);
            EXPECT_TRUE(s.FindBookMark(2, p2) && p2.y() == 3);
        };
        c.on(f);
        EXPECT_EQ(text(f), c.result);
        marksStay();
        c.off(f);
        EXPECT_EQ(text(f), original);
        marksStay();
        f->Editor->Undo();
        EXPECT_EQ(text(f), c.result);
        f->Editor->Undo();
        EXPECT_EQ(text(f), original);
        closeAll();
    }
}

TEST_F(EditProcsTest, DateStampsGetTodayAndIncompleteBlocksStayAlone)
{
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    TChildForm *f = window("a.html", "<p><!--%DateStamp%-->1.1.2000<!----></p>\n"
                                     "<!--%DateStamp no close <!---->\n"
                                     "<!--%DateStamp %--><!---->");
    select(f, 1, 1, 5, 1);
    f->Editor->SetWindowLine(0);
    UpdateDateStamps(ed(f));
    EXPECT_EQ(text(f), "<p><!--%DateStamp%-->" + today + "<!----></p>\n" +
                           "<!--%DateStamp no close <!---->\n" + "<!--%DateStamp %-->" + today +
                           "<!---->");
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{1, 1, 5, 1})) << "the selection is back";
    f->Editor->Undo();
    EXPECT_TRUE(text(f).contains("1.1.2000")) << "one undo step for the whole refresh";

    // Nothing to change: nothing is edited.
    TChildForm *g = window("b.html", "<!--%TimeStamp%-->x<!---->");
    g->SetModified(false);
    UpdateMarkerBlocks(ed(g), "TimeStamp", "x");
    EXPECT_FALSE(g->IsModified());
}

TEST_F(EditProcsTest, IncludedFilesArePulledInFromTheDocumentsFolder)
{
    write("site/parts/menu.html", "<ul>\n<li>A</li>\n</ul>");
    TChildForm *f = window("site/index.html",
                           "<body>\n<!--%IncFile parts/menu.html%-->old<!---->\n"
                           "<!--%IncFile missing.html%-->kept<!---->\n<!--%IncFile%-->x<!---->");
    UpdateIncludeFiles(ed(f), path("site"));
    EXPECT_EQ(text(f), "<body>\n<!--%IncFile parts/menu.html%-->\n<ul>\n<li>A</li>\n</ul>\n"
                       "<!---->\n<!--%IncFile missing.html%-->kept<!---->\n"
                       "<!--%IncFile%-->x<!---->");
    // A full path, and a second refresh that finds nothing new.
    const QString full = path("site/parts/menu.html");
    TChildForm *g = window("b.html", "<!--%IncFile " + full + "%--><!---->");
    UpdateIncludeFiles(ed(g), "/nowhere/");
    EXPECT_TRUE(text(g).contains("<li>A</li>"));
    g->SetModified(false);
    UpdateIncludeFiles(ed(g), "/nowhere/");
    EXPECT_FALSE(g->IsModified());
}

// ---------------------------------------------------------------------------
// Jumps

TEST_F(EditProcsTest, MatchingTagsSkipNestedElementsAndLeaveMarksToGoBack)
{
    const QString page = "\n"                 // 0
                         "<DIV id=\"a\">\n"   // 1
                         "  <div>\n"          // 2
                         "    <p>x</p>\n"     // 3
                         "  </div>\n"         // 4
                         "\n\n\n\n\n\n\n\n\n" // 5..13
                         "</div>";            // 14
    TChildForm *f = window("a.html", page);
    f->EditSource().ResetNavigateBackMarks();
    caret(f, 4, 14); // on the name of the last closing tag
    ASSERT_TRUE(JumpToMatchingTag(ed(f)));
    EXPECT_EQ(at(f), QPoint(1, 1)) << "before the name of the outer opening tag";
    EXPECT_TRUE(marked(f, 14));
    EXPECT_TRUE(marked(f, 1));
    ASSERT_TRUE(JumpToMatchingTag(ed(f)));
    EXPECT_EQ(at(f), QPoint(2, 14)) << "and back to the closing tag's name";
    caret(f, 3, 2);
    ASSERT_TRUE(JumpToMatchingTag(ed(f)));
    EXPECT_EQ(at(f), QPoint(4, 4));

    // Not on a tag name: nothing happens.
    for (QPoint p : {QPoint(6, 1), QPoint(0, 6), QPoint(7, 3)}) {
        caret(f, p.x(), p.y());
        EXPECT_FALSE(JumpToMatchingTag(ed(f))) << p.x() << "," << p.y();
        EXPECT_EQ(at(f), p);
    }
}

TEST_F(EditProcsTest, MatchingTagJumpPairsCustomElements)
{
    // <my-card> must not pair with the "my" of anything, and its end tag is
    // found by its whole name.
    TChildForm *f = window("c.html", "<my-card>\n  <my>x</my>\n</my-card>");
    caret(f, 2, 0); // on "my-card"
    ASSERT_TRUE(JumpToMatchingTag(ed(f)));
    EXPECT_EQ(at(f), QPoint(2, 2)) << "the name of the custom element's end tag";
    caret(f, 5, 2); // on the hyphenated part of the end tag's name
    ASSERT_TRUE(JumpToMatchingTag(ed(f)));
    EXPECT_EQ(at(f), QPoint(1, 0));
}

TEST_F(EditProcsTest, BracketJumpsWithoutAHighlightedPairFindTheNearestBracket)
{
    foundation::Options.Settings.HighlightBrackets = false;
    TChildForm *f = window("a.js", "f(a, [b]) {\n  g();\n}");
    caret(f, 3, 0);
    ASSERT_LT(f->Editor->OpenBracket().x(), 0);
    QPoint p;
    ASSERT_TRUE(FindNearestBracket(ed(f), true, p));
    EXPECT_EQ(p, QPoint(5, 0)) << "the square bracket is nearer than the round one";
    ASSERT_TRUE(FindNearestBracket(ed(f), false, p));
    EXPECT_EQ(p, QPoint(1, 0));
    JumpToMatchingBracket(ed(f), true);
    EXPECT_EQ(at(f), QPoint(6, 0)) << "just after an opening bracket";
    JumpToMatchingBracket(ed(f), false);
    EXPECT_EQ(at(f), QPoint(6, 0)) << "the nearest before is the one it stands after";
    // Right before a bracket: back to the bracket before the caret, selecting
    // what lies between.
    caret(f, 0, 2);
    JumpToMatchingBracket(ed(f), true);
    EXPECT_EQ(at(f), QPoint(5, 1));
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{5, 1, 0, 2}));
    caret(f, 0, 1);
    EXPECT_FALSE(FindNearestBracket(ed(f), false, p) && p == QPoint(0, 1));
}

TEST_F(EditProcsTest, BracketJumpsFollowTheHighlightedPair)
{
    TChildForm *f = window("a.css", "a {\n  color: red;\n}");
    caret(f, 3, 0); // just after "{": the pair highlights
    QCoreApplication::processEvents();
    ASSERT_EQ(f->Editor->OpenBracket(), QPoint(2, 0));
    ASSERT_EQ(f->Editor->CloseBracket(), QPoint(0, 2));
    JumpToMatchingBracket(ed(f), true);
    EXPECT_EQ(at(f), QPoint(0, 2)) << "to the closing bracket";
    JumpToMatchingBracket(ed(f), false);
    EXPECT_EQ(at(f), QPoint(3, 0)) << "to just after the opening one";
    caret(f, 3, 0);
    SelectBetweenBrackets(ed(f));
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{3, 0, 0, 2}));
    EXPECT_EQ(at(f), QPoint(3, 0));
}

TEST_F(EditProcsTest, ProgrammaticJumpsMarkWhereTheCaretWas)
{
    TChildForm *f = window("a.txt", QString("x\n").repeated(40));
    f->EditSource().ResetNavigateBackMarks();
    caret(f, 0, 2);
    JumpToPoint(ed(f), QPoint(0, 5), false);
    EXPECT_TRUE(marked(f, 2));
    EXPECT_FALSE(marked(f, 5)) << "a short jump marks only where it came from";
    JumpToPoint(ed(f), QPoint(0, 30), false);
    EXPECT_TRUE(marked(f, 30)) << "a long one marks its target too";
    JumpToOffset(ed(f), 3 * 3, true);
    EXPECT_EQ(at(f), QPoint(0, 3));
    EXPECT_TRUE(marked(f, 3));
    int line = 0, ch = 0;
    f->EditSource().NavigateBack(true, line, ch);
    EXPECT_EQ(line, 30);
}

TEST_F(EditProcsTest, AFoundTextIsSelectedWithTheCaretAtEitherEnd)
{
    TChildForm *f = window("a.txt", "find me here");
    select(f, 5, 0, 7, 0);
    caret(f, 5, 0);
    f->Editor->SetSelLength(2);
    OrientSelection(ed(f), true);
    EXPECT_EQ(selected(f), "me");
    EXPECT_EQ(at(f), QPoint(7, 0));
    caret(f, 5, 0);
    f->Editor->SetSelLength(2);
    OrientSelection(ed(f), false);
    EXPECT_EQ(selected(f), "me");
    EXPECT_EQ(at(f), QPoint(5, 0));
}

// ---------------------------------------------------------------------------
// Indentation of pasted and inserted lines

TEST_F(EditProcsTest, PastedLinesTakeTheDocumentsIndentation)
{
    struct Case {
        const char *document;
        QStringList pasted;
        bool preferTabs;
        bool changed;
        QStringList result;
    } cases[] = {
        // Three blanks a level into a document of four.
        {"a {\n    b;\n        c;\n}",
         {"x {", "   y;", "      z;", "}"},
         false,
         true,
         {"x {", "    y;", "        z;", "}"}},
        // Tabs into a document indented with blanks.
        {"a {\n    b;\n}", {"x {", "\ty;", "\t\tz;"}, false, true, {"x {", "    y;", "        z;"}},
        // Blanks into a tab-indented document whose user prefers tabs.
        {"a {\n\tb;\n}", {"x {", "    y;", "        z;"}, true, true, {"x {", "\ty;", "\t\tz;"}},
        // Already fitting: left alone.
        {"a {\n    b;\n}", {"x {", "    y;"}, false, false, {"x {", "    y;"}},
        // A document whose indentation does not follow the width: left alone.
        {"a {\n   b;\n     c;\n}", {"x {", "   y;"}, false, false, {"x {", "   y;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        TChildForm *f = window("a.css", c.document);
        QStringList lines = c.pasted;
        EXPECT_EQ(AdaptPastedIndentation(ed(f), lines, 4, c.preferTabs), c.changed);
        EXPECT_EQ(lines, c.result);
        closeAll();
    }
}

TEST_F(EditProcsTest, PasteReindentsThroughTheWindowAndRereadsOnlyAfterEditsUpTop)
{
    foundation::Options.Settings.BlockIndent = 2;
    TChildForm *f = window("a.css", "a {\n  b: 0;\n}\n");
    TIndentStats &stats = f->IndentStats;
    QStringList lines{"x {", "   y: 1;", "}"};
    f->EditorBeforePaste(lines);
    EXPECT_EQ(lines[1], "  y: 1;");
    // The statistics stay until an edit reaches the lines they were read from.
    EXPECT_TRUE(stats.Get(f->EditSource(), 2).Qualifies);
    caret(f, 0, 1);
    f->Editor->SetSelText("   ");
    EXPECT_FALSE(stats.Get(f->EditSource(), 2).Qualifies) << "the edit was seen";

    // The editor's own paste goes through the window.
    TChildForm *g = window("b.css", "a {\n  b: 0;\n}\n\n");
    QGuiApplication::clipboard()->setText("c {\n\td: 1;\n}");
    caret(g, 0, 3);
    g->Editor->PasteBlock();
    EXPECT_EQ(text(g), "a {\n  b: 0;\n}\nc {\n  d: 1;\n}");
}

TEST_F(EditProcsTest, InsertedLinesTakeTheIndentOfTheInsertionPoint)
{
    struct Case {
        const char *document;
        QPoint from, to;
        QStringList lines;
        QStringList result;
    } cases[] = {
        // After blanks: the further lines get them, the first goes in after them.
        {"    ", {4, 0}, {4, 0}, {"a", "b", "", "c"}, {"a", "    b", "", "    c"}},
        // Lines that carry their own indent are left alone.
        {"    ", {4, 0}, {4, 0}, {"a", " b"}, {"a", " b"}},
        // One line, or one and an empty last one: nothing to do.
        {"    ", {4, 0}, {4, 0}, {"a", ""}, {"a", ""}},
        // Over selected lines: their smallest indent.
        {"      x\n   y", {0, 0}, {4, 1}, {"a", "b"}, {"   a", "   b"}},
        // Text before the point: no indent.
        {"a x", {2, 0}, {2, 0}, {"a", "b"}, {"a", "b"}},
        // At a line's end the point's column counts.
        {"  x", {3, 0}, {3, 0}, {"a", "b"}, {"a", "   b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        TChildForm *f = window("a.txt", c.document);
        place(f, c.from, c.to);
        QStringList lines = c.lines;
        IndentInsertedLines(ed(f), lines, false);
        EXPECT_EQ(lines, c.result);
        closeAll();
    }
}
