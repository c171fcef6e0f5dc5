// The active editor's basic commands: indented inserts, wrapping, snippets,
// the clipboard commands, block indent and bookmarks.

#include "EditingFixture.h"

#include "documents/editing/mz_editor.h"
#include "documents/folding/foldstate.h"
#include "editor/EasyEditSource.h"
#include "foundation/constants.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <map>

using namespace documents;

namespace {

// Adds nothing to the shared fixture, so each case sets the options and hooks it needs. Positions
// are given as column, then line, both from 0: caret(f, 5, 0) is column 5 of the first line.
class ActiveEditorTest : public EditingFixture {};

} // namespace

// Each command has to cope with a null active editor. The final checks also rule out side effects:
// none of these may open a document or write to the clipboard, whereas PasteIntoEditor does open
// one.
TEST_F(ActiveEditorTest, WithoutADocumentEveryCommandDoesNothing)
{
    ASSERT_EQ(GetActiveEditor(), nullptr);
    InsertTextIndented("a\r\nb");
    WrapSelection("<b>", "</b>");
    InsertSnippetText("x", "y");
    CopyFromEditor();
    CutFromEditor();
    IndentSelectedLines();
    UnindentSelectedLines();
    ExtendSelectionToLineStart();
    UpdateBookmarkActions();
    LoadCodeTemplates(nullptr);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(ActiveEditorTest, InsertedLinesContinueABlankIndentOnly)
{
    // The column is applied to the last line of the text. An indent is repeated on the following
    // lines only if nothing but blanks or tabs stands before the caret, and it is repeated as it
    // is, so a tab stays a tab.
    struct Case {
        const char *line;
        int column;
        const char *insert;
        const char *result;
    } cases[] = {
        {"    ", 4, "a\r\nb", "    a\n    b"},
        {"    x", 4, "a\r\nb", "    a\n    bx"}, // only blanks before the caret
        {"  x ", 3, "a\r\nb", "  xa\nb "},       // text before it: no indent
        {"\t", 4, "a\nb\rc", "\ta\n\tb\n\tc"},   // a tab indent; any line break
        {"    ", 0, "a\r\nb", "a\nb    "},
        {"x\n\n", 2, "a\r\nb", "x\n  a\n  b"}, // past the end of an empty line
    };
    for (const Case &c : cases) {
        TChildForm *f = window("a.txt", c.line);
        caret(f, c.column, f->Editor->Lines()->Count() - 1);
        InsertTextIndented(c.insert);
        EXPECT_EQ(text(f), c.result) << c.line << "|" << c.column;
        // The inserted text must not be left selected, or the next key typed would replace it.
        EXPECT_EQ(f->Editor->SelType(), editor::TEasySelType::slNone);
        closeAll();
    }
}

TEST_F(ActiveEditorTest, WrappingKeepsTheWrappedTextSelectedAsOneUndoStep)
{
    TChildForm *f = window("a.html", "<p>one word</p>");
    // "<p>one " is 7 characters long, so columns 7 to 11 are exactly "word".
    select(f, 7, 0, 11, 0);
    WrapSelection("<b>", "</b>");
    EXPECT_EQ(text(f), "<p>one <b>word</b></p>");
    EXPECT_EQ(f->Editor->GetSelText(), "word");
    // A single Undo has to take off both the opening and the closing text; two separate edits
    // would leave one of them behind.
    f->Editor->Undo();
    EXPECT_EQ(text(f), "<p>one word</p>");

    // Nothing selected: the caret lands between the two texts.
    caret(f, 3, 0);
    // The caret starts at column 3 and "<i>" is 3 long, which gives column 6, just before "</i>".
    WrapSelection("<i>", "</i>");
    EXPECT_EQ(text(f), "<p><i></i>one word</p>");
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(6, 0));
}

TEST_F(ActiveEditorTest, WrappingOverSeveralLinesTakesTheIndentOfTheSelection)
{
    TChildForm *f = window("a.html", "  <li>a</li>\n  <li>b</li>");
    // The second line is 12 characters long, so column 13 is one past its end. The selected text
    // checked below shows that no blank is added for it.
    select(f, 2, 0, 13, 1);
    // The break after "<ul>" would leave the first item at column 0. The selection starts at
    // column 2, so two blanks follow each break in the wrapping texts, and "<li>a</li>" and
    // "</ul>" line up with "<ul>".
    WrapSelection("<ul>\r\n", "\r\n</ul>");
    EXPECT_EQ(text(f), "  <ul>\n  <li>a</li>\n  <li>b</li>\n  </ul>");
    EXPECT_EQ(f->Editor->GetSelText(), "<li>a</li>\r\n  <li>b</li>");

    // The indented form on an empty line: the caret waits on the middle line.
    TChildForm *g = window("b.html", "<body>\n    \n</body>");
    caret(g, 4, 1);
    WrapSelectionIndented("<div>\r\n", "\r\n</div>", "    ", false);
    EXPECT_EQ(g->Editor->Lines()->GetStr(1), "    <div>");
    EXPECT_EQ(g->Editor->Lines()->GetStr(3), "    </div>");
    EXPECT_EQ(g->Editor->CurrentPosition(), QPoint(4, 2));
    // Blanks and tabs go from the end of each line, including the last, while the leading blank of
    // " b" stays. Every break comes out as CR LF, even the lone LF after the tab.
    EXPECT_EQ(TrimLinesRight("a  \r\n b\t\nc "), "a\r\n b\r\nc");
}

TEST_F(ActiveEditorTest, SnippetPromptsAreAskedOnceAndCancellingInsertsNothing)
{
    QStringList asked;
    bool cancel = false;
    // Stands in for the dialog that asks the user. It returns the expanded text and reports a
    // cancelled prompt through the second parameter, which the caller must check before inserting
    // anything.
    PluginHooks().ExpandSnippetPrompts = [&](const QString &Text, bool &Cancelled) {
        // Each distinct "%[name]%" once, answered with its name in capitals.
        QString out = Text;
        static const QRegularExpression prompt("%\\[([^\\]]*)\\]%");
        // The matches run over the unchanged Text while the replacements go into the copy, so a
        // replacement cannot shift the positions still to be matched.
        for (auto m = prompt.globalMatch(Text); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (!asked.contains(name))
                asked << name;
            out.replace(m.peekNext().hasMatch() ? QString() : QString(), QString());
            // Replaces every occurrence of the prompt at once; a later match of the same name then
            // finds nothing left to replace.
            out.replace("%[" + name + "]%", name.toUpper());
        }
        Cancelled = cancel;
        return out;
    };
    TChildForm *f = window("a.html", "text");
    select(f, 0, 0, 4, 0);
    // The same prompt stands in both the opening and the closing text, and both must receive the
    // one answer.
    InsertSnippetText("<a title=\"%[t]%\">", "</a><!-- %[t]% -->");
    EXPECT_EQ(asked, QStringList{"t"});
    EXPECT_EQ(text(f), "<a title=\"T\">text</a><!-- T -->");
    EXPECT_EQ(f->Editor->GetSelText(), "text");

    cancel = true;
    const QString before = text(f);
    TSnippet s{"Title", "x%[y]%", "", "", "call"};
    // "text" is still selected here, so an insert that ignored the cancellation would show up as a
    // changed document.
    InsertSnippetItem(s);
    EXPECT_EQ(text(f), before);
    cancel = false;
    caret(f, 0, 0);
    s.Contents1 = "<ul>\r\n<li>%[y]%</li>\r\n</ul>";
    InsertSnippetItem(s);
    EXPECT_TRUE(text(f).startsWith("<ul>\n<li>Y</li>\n</ul>"));
}

TEST_F(ActiveEditorTest, CodeTemplatesComeFromTheSnippetLibrarySortedByName)
{
    // The library lists "beta" before "Alpha", so the order checked below can only come from
    // sorting. The first field of a snippet becomes the template's description and the last one
    // its name.
    PluginHooks().GetTemplateSnippets = [] {
        return std::vector<TSnippet>{{"Second", "b(", ")", "", "beta"},
                                     {"First", "<a>", "", "", "Alpha"}};
    };
    TChildForm *f = window("a.html", "");
    TChildForm *g = window("b.html", "");
    g->TemplatesLoaded = true;
    // Without an editor, only windows whose TemplatesLoaded is set are filled. Naming an editor,
    // as at the end, fills it even though its window never set the flag.
    LoadCodeTemplates(nullptr);
    EXPECT_EQ(f->Editor->CodeTemplates().Count(), 0) << "templates not loaded there";
    const editor::TEasyCodeTemplates &t = g->Editor->CodeTemplates();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.Items(0).Name, "Alpha");
    // Character 1 stands between the opening and closing contents. It is added even when the
    // closing part is empty, so here it ends the code.
    EXPECT_EQ(t.Items(0).Code, QStringList{QString("<a>") + QChar(1)});
    EXPECT_EQ(t.Items(1).Desc, "Second");
    EXPECT_EQ(t.Items(1).Code, QStringList{QString("b(") + QChar(1) + ")"});
    LoadCodeTemplates(f->Editor);
    EXPECT_EQ(f->Editor->CodeTemplates().Count(), 2);
}

TEST_F(ActiveEditorTest, CopyAndCutWithoutASelectionTakeTheWordAtTheCaret)
{
    TChildForm *f = window("a.txt", "one two   three");
    // "two" covers columns 4 to 6, so column 5 is inside it. Column 8, used next, has blanks on
    // both sides and so no word to take.
    caret(f, 5, 0);
    CopyFromEditor();
    EXPECT_EQ(clipboard, "two");
    // A known value shows that copying on blanks leaves the clipboard alone and does not empty it.
    clipboard = "kept";
    caret(f, 8, 0); // on blanks
    CopyFromEditor();
    EXPECT_EQ(clipboard, "kept");

    select(f, 0, 0, 3, 0);
    CopyFromEditor();
    EXPECT_EQ(clipboard, "one");
    caret(f, 12, 0);
    CutFromEditor();
    EXPECT_EQ(clipboard, "three");
    // Only the word is cut; the three blanks before it remain.
    EXPECT_EQ(text(f), "one two   ");
}

TEST_F(ActiveEditorTest, PasteOpensADocumentWhenNoneIsOpenAndDropsOpenSelectionFolds)
{
    // The type of the document that paste opens comes from this setting, which is why its name
    // ends in .html.
    foundation::Options.Settings.DocType = "HTML";
    foundation::Options.Settings.CodeCollapse = true;
    QGuiApplication::clipboard()->setText("pasted");
    PasteIntoEditor();
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(form(0)->FName.endsWith(".html"));
    EXPECT_EQ(text(form(0)), "pasted");

    TChildForm *f = window("a.txt", "1\n2\n3\n4\n5");
    select(f, 0, 1, 1, 3);
    // The fold is never closed with ToggleFold, so it is still open, and pasting discards open
    // selection folds just as a key press does.
    AddSelectionFold(ed(f));
    ASSERT_TRUE(f->Editor->Lines()->GetExpanded(1));
    caret(f, 1, 4);
    PasteIntoEditor();
    EXPECT_FALSE(f->Editor->Lines()->GetExpanded(1));
    EXPECT_EQ(f->Editor->Lines()->GetStr(4), "5pasted");
}

TEST_F(ActiveEditorTest, IndentLeavesALineSelectedAtColumnZeroUnindentTakesIt)
{
    const char *source = "a\nb\nc\nd\ne\nf";
    struct Case {
        bool indent;
        bool tabs;
        const char *result;
    } cases[] = {
        {true, false, "a\nb\n    c\n    d\n    e\nf"},
        {true, true, "a\nb\n\tc\n\td\n\te\nf"},
    };
    // One indent step of 4 is written as four blanks or as a single tab, depending on
    // TabsToSpaces.
    foundation::Options.Settings.BlockIndent = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tabs ? "tabs" : "blanks");
        foundation::Options.Settings.TabsToSpaces = !c.tabs;
        TChildForm *f = window("a.txt", source);
        f->RefreshEditor(false);
        select(f, 1, 2, 0, 5); // line 2 column 1 to line 5 column 0
        IndentSelectedLines();
        EXPECT_EQ(text(f), c.result);
        // The selection is set again because indenting has moved the text under it; both commands
        // must start from the same positions.
        select(f, 1, 2, 0, 5);
        UnindentSelectedLines();
        EXPECT_EQ(text(f), source) << "line 5 unindents too (it has nothing to lose)";
        closeAll();
    }
    foundation::Options.Settings.TabsToSpaces = true;
    TChildForm *f = window("a.txt", "    x\n    y");
    select(f, 0, 0, 0, 1);
    UnindentSelectedLines();
    EXPECT_EQ(text(f), "x\ny");
    caret(f, 0, 1); // no selection: the caret line
    IndentSelectedLines();
    EXPECT_EQ(text(f), "x\n    y");
}

TEST_F(ActiveEditorTest, ASelectionAfterBlanksWidensToTheLineStart)
{
    TChildForm *f = window("a.css", "  a {\n  }\nx b\nc");
    // Only blanks stand before column 2 of the first line, so the start moves to column 0 and the
    // end stays where it was.
    select(f, 2, 0, 3, 1);
    ExtendSelectionToLineStart();
    EXPECT_EQ(f->Editor->GetSelText(), "  a {\r\n  }");
    select(f, 2, 2, 3, 2); // one line: stays
    ExtendSelectionToLineStart();
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{2, 2, 3, 2}));
    select(f, 2, 2, 1, 3); // text before it: stays
    ExtendSelectionToLineStart();
    EXPECT_EQ(f->Editor->SelRect().Left, 2);
}

TEST_F(ActiveEditorTest, SpellCheckingSplitsWordsAtUnderscores)
{
    TChildForm *f = window("a.js", "main_menu_item = 1;");
    const editor::TCharSet before = f->EditSource().Delimiters();
    QString word;
    EXPECT_TRUE(GetWordAtPoint(ed(f), QPoint(6, 0), true, word));
    EXPECT_EQ(word, "menu");
    caret(f, 1, 0);
    MarkWordAtCaret(ed(f));
    EXPECT_EQ(f->Editor->GetSelText(), "main");
    // Both calls above split at the underscore, but the delimiters belong to the document's
    // source. The underscore must be in or out of the set as before, or other users of the set
    // would see different words.
    EXPECT_EQ(f->EditSource().Delimiters().Contains(u'_'), before.Contains(u'_'));
}

TEST_F(ActiveEditorTest, NextBookmarkIsTheNearestAndTheLowerNumberOnATie)
{
    // Bookmarks 3 and 7 share one position to force a tie. The search returns a bookmark number,
    // or -1 when there is none in that direction; it does not go round the ends of the text.
    TChildForm *f = window("a.txt", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    editor::TCustomEasyEditSource &s = f->EditSource();
    s.SetBookMark(3, QPoint(0, 6));
    s.SetBookMark(7, QPoint(0, 6));
    s.SetBookMark(1, QPoint(0, 1));
    struct Case {
        QPoint from;
        bool backward;
        int expected;
    } cases[] = {
        {{0, 2}, false, 3},  // 3 and 7 at one place: the lower number
        {{0, 6}, false, -1}, // strictly after
        {{0, 6}, true, 1},   {{0, 0}, true, -1}, {{0, 0}, false, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindAdjacentBookmark(ed(f), c.from, c.backward), c.expected)
            << c.from.y() << c.backward;
    s.SetBookMark(7, QPoint(0, 4));
    EXPECT_EQ(FindAdjacentBookmark(ed(f), QPoint(0, 2), false), 7) << "7 is nearer now";
    EXPECT_EQ(FindAdjacentBookmark(ed(f), QPoint(2, 6), true), 3);
}

TEST_F(ActiveEditorTest, BookmarkedLinesTakeTheBookmarkStyleButKeepAnErrorStyle)
{
    TChildForm *f = window("a.txt", "0\n1\n2\n3\n4");
    editor::TCustomEasyEditSource &s = f->EditSource();
    const int error = f->Editor->LineStyles().IndexOfName("Error");
    s.SetLineStyle(3, error);
    s.SetBookMark(0, QPoint(0, 1));
    s.SetBookMark(5, QPoint(0, 3));
    RefreshBookmarkStyles(ed(f));
    EXPECT_EQ(s.GetLineStyle(1), 0);
    EXPECT_EQ(s.GetLineStyle(3), error);
    // The window keeps the styles in step when bookmarks move or go.
    caret(f, 0, 0);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    EXPECT_EQ(s.GetLineStyle(2), 0);
    EXPECT_EQ(s.GetLineStyle(1), -1);
    s.ClearBookmark(0);
    RefreshBookmarkStyles(ed(f));
    EXPECT_EQ(s.GetLineStyle(2), -1);

    // With the setting off, a bookmark still exists but gives its line no style. The menu ticks do
    // not depend on it, as the last check shows.
    foundation::Options.Settings.HighlightBookmarked = false;
    s.SetBookMark(2, QPoint(0, 0));
    RefreshBookmarkStyles(ed(f));
    EXPECT_EQ(s.GetLineStyle(0), -1);

    std::vector<int> ticked;
    ShellHooks().CheckBookmarkAction = [&](int N, bool On) {
        if (On)
            ticked.push_back(N);
    };
    UpdateBookmarkActions();
    // Bookmark 0 was cleared above, which leaves 2 and 5, reported in ascending order.
    EXPECT_EQ(ticked, (std::vector<int>{2, 5}));
}

TEST_F(ActiveEditorTest, CommentCommandsPickTheDelimitersOfTheLanguageAtTheCaret)
{
    struct Case {
        const char *file;
        const char *text;
        QPoint from, to; // from == to: the caret only
        bool block;
        const char *result;
    } cases[] = {
        {"a.css", "a { color: red; }", {4, 0}, {15, 0}, true, "a { /*color: red;*/ }"},
        // The highlighter says the caret is in a comment: it comes off.
        {"a.css", "a { /* color: red; */ }", {9, 0}, {9, 0}, true, "a {  color: red;  }"},
        {"a.html", "<p>x</p>", {3, 0}, {4, 0}, true, "<p><!--x--></p>"},
        // A page's style block takes style-sheet comments, its markup comments
        // come off as markup comments.
        {"a.html", "<style>\na { color: red; }\n</style>", {4, 1}, {15, 1}, true,
         "<style>\na { /*color: red;*/ }\n</style>"},
        {"a.html", "<p>a</p><!-- b -->", {14, 0}, {14, 0}, true, "<p>a</p> b "},
        {"a.js", "a();\nb();", {0, 0}, {2, 1}, false, "//a();\n//b();"},
        {"a.txt", "key=1", {0, 0}, {0, 0}, false, "# key=1"},
        // Markup has no line comment: the lines go into a markup comment.
        {"a.html", "<p>a</p>\n<p>b</p>\n<p>c</p>", {0, 0}, {0, 2}, false,
         "<!--<p>a</p>\n<p>b</p>-->\n<p>c</p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TChildForm *f = window(c.file, c.text);
        place(f, c.from, c.to);
        // Line comments cover whole lines. A selection that ends at column 0 of a line leaves that
        // line out, as "<p>c</p>" in the last case shows.
        c.block ? BlockCommentCommand() : LineCommentCommand();
        EXPECT_EQ(text(f), c.result);
        closeAll();
    }
}

TEST_F(ActiveEditorTest, MatchBracketGoesToThePartnerTagOrBracket)
{
    TChildForm *f = window("a.html", "<div>\n<div>x</div>\n</div>");
    caret(f, 2, 2); // on the name of the outer closing tag
    MatchBracketCommand();
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(1, 0));

    TChildForm *g = window("a.css", "a {\n  color: red;\n}");
    caret(g, 3, 0); // just after the opening brace: the editor highlights the pair
    // Pending events run first so that the highlighted pair is up to date before it is read; the
    // second jump needs the same after the caret has moved.
    QCoreApplication::processEvents();
    ASSERT_EQ(g->Editor->CloseBracket(), QPoint(0, 2));
    MatchBracketCommand();
    EXPECT_EQ(g->Editor->CurrentPosition(), QPoint(0, 2));
    QCoreApplication::processEvents();
    MatchBracketCommand();
    // The way back ends on the opening brace at column 2, not at column 3 after it, where the
    // caret began.
    EXPECT_EQ(g->Editor->CurrentPosition(), QPoint(2, 0));
}

TEST_F(ActiveEditorTest, BookmarkCommandsToggleAndGoRoundTheDocument)
{
    TChildForm *f = window("a.txt", "0\n1\n2\n3\n4\n5");
    editor::TCustomEasyEditSource &s = f->EditSource();
    std::map<int, bool> ticks;
    // The map keeps the last state reported for each number, so the checks below see whether each
    // command updated the menu.
    ShellHooks().CheckBookmarkAction = [&](int N, bool On) { ticks[N] = On; };
    caret(f, 0, 1);
    ToggleBookmarkAtCaret(); // the lowest free number
    caret(f, 0, 4);
    ToggleNumberedBookmark(5);
    EXPECT_EQ(s.GetLineBookMark(1), 0);
    EXPECT_EQ(s.GetLineBookMark(4), 5);
    EXPECT_TRUE(ticks[0] && ticks[5]);

    GoToAdjacentBookmark(false); // past the last one: round to the first
    EXPECT_EQ(f->Editor->CurrentPosition().y(), 1);
    GoToAdjacentBookmark(true); // before the first: round to the last
    EXPECT_EQ(f->Editor->CurrentPosition().y(), 4);

    ToggleBookmarkAtCaret(); // the caret line's bookmark comes off
    EXPECT_EQ(s.GetLineBookMark(4), -1);
    EXPECT_FALSE(ticks[5]);
    ClearAllBookmarks();
    EXPECT_EQ(s.GetLineBookMark(1), -1);
    EXPECT_FALSE(ticks[0]);
}
