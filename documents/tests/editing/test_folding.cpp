// Hidden-line folding: selection folds, word folds built from the collapse
// words and kept in step with edits, and the fold-state strings of memory.ini.

#include "EditingFixture.h"

#include "documents/folding/foldstate.h"
#include "documents/folding/foldwords.h"
#include "editor/EasyEditSource.h"
#include "foundation/constants.h"

#include <QMouseEvent>
#include <QTest>

using namespace documents;

namespace {

// One character per line: C closed header, E open header, h hidden, r shown
// inside a fold, . outside any fold.
QString foldMap(TChildForm *F)
{
    const editor::TEasyStrings &l = *F->Editor->Lines();
    QString map;
    for (int y = 0; y < l.Count(); ++y) {
        if (l.GetCollapsed(y))
            map += u'C';
        else if (l.GetExpanded(y))
            map += u'E';
        else if (!l.GetLineVisible(y))
            map += u'h';
        else if (!l.GetVisible(y))
            map += u'r';
        else
            map += u'.';
    }
    return map;
}

QString numbered(int N)
{
    QStringList l;
    for (int i = 0; i < N; ++i)
        l << QString("line %1").arg(i);
    return l.join('\n');
}

class SelectionFoldTest : public EditingFixture {
protected:
    void SetUp() override
    {
        EditingFixture::SetUp();
        foundation::Options.Settings.CodeCollapse = true;
        foundation::Options.Settings.CodeCollapse2 = false;
    }
};

class WordFoldTest : public EditingFixture {
protected:
    void SetUp() override
    {
        EditingFixture::SetUp();
        foundation::Options.Settings.CodeCollapse = false;
        foundation::Options.Settings.CodeCollapse2 = true;
        // The folds follow the text as typed, without braces laid out or closed
        // by the typing aids.
        foundation::Options.CSS.CompleteBraces = false;
        foundation::Options.Settings.CurlyBracketAutoComplete = false;
        foundation::Options.Settings.CurlyBracketAutoIndent = false;
    }
    TChildForm *folded(const QString &Name, const QString &Text)
    {
        TChildForm *f = window(Name, Text);
        RebuildWordFolds(*f->Editor);
        return f;
    }
};

const char *const kStyle = "a {\n"            // 0
                           "  color: red;\n"  // 1
                           "}\n"              // 2
                           "b {\n"            // 3
                           "  margin: 0;\n"   // 4
                           "  .c {\n"         // 5
                           "    top: 0;\n"    // 6
                           "  }\n"            // 7
                           "}\n"              // 8
                           "d { left: 0; }\n" // 9
                           "e {}";            // 10

} // namespace

// ---------------------------------------------------------------------------
// Selection folding

TEST_F(SelectionFoldTest, SelectedLinesFoldAndAClickDiscardsOnlyOpenFolds)
{
    TChildForm *f = window("a.txt", numbered(14));
    ASSERT_TRUE(f->Editor->FoldingEnabled());
    select(f, 2, 1, 3, 3);
    UpdateSelectionFold(ed(f), false);
    EXPECT_EQ(foldMap(f), ".Err..........");
    f->Editor->ToggleFold(1); // the user closes it in the gutter
    EXPECT_EQ(foldMap(f), ".Chh..........");

    select(f, 0, 5, 4, 9);
    UpdateSelectionFold(ed(f), false);
    EXPECT_EQ(foldMap(f), ".Chh.Errrr....");
    // A selection starting on a header adds nothing.
    select(f, 0, 5, 0, 12);
    AddSelectionFold(ed(f));
    EXPECT_EQ(foldMap(f), ".Chh.Errrr....");

    // A click into the text (not the gutter) discards the open fold only.
    caret(f, 0, 11);
    const QPoint inText = f->Editor->TextToPixelPoint(QPoint(2, 11)) + QPoint(2, 2);
    QTest::mousePress(f->Editor->viewport(), Qt::LeftButton, Qt::NoModifier, inText);
    QTest::mouseRelease(f->Editor->viewport(), Qt::LeftButton, Qt::NoModifier, inText);
    EXPECT_EQ(foldMap(f), ".Chh..........");
    // A one-line selection folds nothing.
    select(f, 0, 12, 3, 12);
    UpdateSelectionFold(ed(f), true);
    EXPECT_EQ(foldMap(f), ".Chh..........");
}

// A key discards the open folds however they came about, also when the keys before it
// found none to discard.
TEST_F(SelectionFoldTest, EveryKeyFindsTheFoldsOpenedSinceTheKeyBefore)
{
    TChildForm *f = window("a.txt", numbered(14));
    auto key = [&] {
        caret(f, 0, 11);
        QTest::keyClick(f->Editor, Qt::Key_Right);
    };
    key();
    key();
    EXPECT_EQ(foldMap(f), "..............");
    select(f, 2, 1, 3, 3);
    UpdateSelectionFold(ed(f), false);
    ASSERT_EQ(foldMap(f), ".Err..........");
    key();
    EXPECT_EQ(foldMap(f), "..............");

    // Closed in the gutter and opened there again: open, and discarded by the next key.
    select(f, 2, 5, 3, 8);
    UpdateSelectionFold(ed(f), false);
    f->Editor->ToggleFold(5);
    ASSERT_EQ(foldMap(f), ".....Chhh.....");
    key();
    EXPECT_EQ(foldMap(f), ".....Chhh.....");
    f->Editor->ToggleFold(5);
    key();
    EXPECT_EQ(foldMap(f), "..............");

    // A fold made, then a line broken in the text: the key still finds it.
    select(f, 2, 1, 3, 3);
    UpdateSelectionFold(ed(f), false);
    caret(f, 0, 12);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    EXPECT_EQ(foldMap(f), "...............");
}

TEST_F(SelectionFoldTest, AFoldOverAClosedOneKeepsItsHiddenLinesHidden)
{
    TChildForm *f = window("a.txt", numbered(10));
    // A selection that ends at column 0 of a line takes that line too.
    select(f, 0, 3, 0, 5);
    AddSelectionFold(ed(f));
    f->Editor->ToggleFold(3);
    select(f, 0, 1, 0, 8);
    AddSelectionFold(ed(f));
    EXPECT_EQ(foldMap(f), ".ErChhrrr.");
    f->Editor->ToggleFold(1);
    EXPECT_EQ(foldMap(f), ".ChChhhhh.");
    f->Editor->ToggleFold(1);
    EXPECT_EQ(foldMap(f), ".ErChhrrr.") << "the inner fold stays closed";
}

TEST_F(SelectionFoldTest, DraggingAClosedHeaderTakesItsHiddenLines)
{
    TChildForm *f = window("a.txt", numbered(8));
    select(f, 0, 2, 0, 4);
    AddSelectionFold(ed(f));
    f->Editor->ToggleFold(2);
    select(f, 0, 2, 4, 2);
    ExtendSelectionOverFold(ed(f), 2);
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{0, 2, 0, 5}));
    // Only a closed header on the dragged line widens.
    select(f, 0, 1, 4, 1);
    ExtendSelectionOverFold(ed(f), 1);
    EXPECT_EQ(f->Editor->SelRect(), (editor::TRect{0, 1, 4, 1}));
}

// ---------------------------------------------------------------------------
// Word folding

TEST_F(WordFoldTest, BlocksFoldWhereTheyOpenAndBalancedLinesStartNone)
{
    TChildForm *f = folded("a.css", kStyle);
    EXPECT_EQ(foldMap(f), "ErrErErrr..");
    const editor::TEasyStrings &l = *f->Editor->Lines();
    EXPECT_EQ(l.GetHiddenLevel(4), 2) << "an outermost fold";
    EXPECT_EQ(l.GetHiddenLevel(6), 3) << "nested one deeper";
    // Closing the outer fold hides the inner one too; opening it again shows
    // the inner fold as it was.
    f->Editor->ToggleFold(5);
    f->Editor->ToggleFold(3);
    EXPECT_EQ(foldMap(f), "ErrChChhh..");
    EXPECT_FALSE(l.GetLineVisible(5));
    f->Editor->ToggleFold(3);
    EXPECT_EQ(foldMap(f), "ErrErChhr..");
}

TEST_F(WordFoldTest, MarkupFoldsBlockElementsAndScriptsButNotInlineOnes)
{
    const QString page = "<html>\n"                // 0
                         "<body>\n"                // 1
                         "<div class=\"a\">\n"     // 2
                         "  <span>\n"              // 3
                         "  x</span>\n"            // 4
                         "  <div>one line</div>\n" // 5
                         "</div>\n"                // 6
                         "<script>\n"              // 7
                         "if (a) {\n"              // 8
                         "  b();\n"                // 9
                         "}\n"                     // 10
                         "</script>\n"             // 11
                         "</body>\n"               // 12
                         "</html>";                // 13
    TChildForm *f = folded("a.html", page);
    // body 2..12, div 3..6 (the one-line div inside starts none), script 8..11
    // and the script's braces 9..10.
    EXPECT_EQ(foldMap(f), ".EErrrrEErrrr.");
    EXPECT_FALSE(f->Editor->Lines()->GetExpanded(0)) << "html is not a collapsible tag";
    EXPECT_FALSE(f->Editor->Lines()->GetExpanded(3)) << "span is inline";
}

TEST_F(WordFoldTest, FoldsFollowEditsAndClosedHeadersStayClosed)
{
    TChildForm *f = folded("a.css", kStyle);
    f->Editor->ToggleFold(0);
    EXPECT_EQ(foldMap(f), "ChhErErrr..");

    // A line broken below the closed fold leaves it where it is; the new line
    // joins the fold it was typed in.
    caret(f, 0, 4);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    EXPECT_EQ(foldMap(f).left(3), "Chh");
    RebuildWordFolds(ed(f));
    EXPECT_EQ(foldMap(f), "ChhErrErrr..");

    // Lines added above it (Enter at the start of its first line) move it
    // down, before and after the rebuild; undoing them moves it back up.
    const QString before = text(f);
    caret(f, 0, 0);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    EXPECT_EQ(foldMap(f).left(5), "..Chh");
    for (int i = 0; i < 10 && text(f) != before; ++i)
        f->Editor->Undo();
    ASSERT_EQ(text(f), before);
    EXPECT_EQ(foldMap(f).left(3), "Chh");
    QTest::keyClick(f->Editor, Qt::Key_Return);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    caret(f, 0, 0);
    QTest::keyClicks(f->Editor, "x {}");
    RebuildWordFolds(ed(f));
    EXPECT_EQ(foldMap(f), "..ChhErrErrr..");

    // A closed block that loses its brace is no fold any more.
    select(f, 2, 2, 3, 2);
    f->Editor->SetSelText("");
    RebuildWordFolds(ed(f));
    EXPECT_EQ(foldMap(f), ".....ErrErrr..");
}

TEST_F(WordFoldTest, TheWindowRebuildsTheFoldsAfterAPauseInTyping)
{
    TChildForm *f = folded("a.css", kStyle);
    f->Editor->ToggleFold(3);
    caret(f, 4, 10);
    QTest::keyClick(f->Editor, Qt::Key_Return);
    QTest::keyClicks(f->Editor, "f {");
    QTest::keyClick(f->Editor, Qt::Key_Return);
    QTest::keyClicks(f->Editor, "top: 0;");
    QTest::keyClick(f->Editor, Qt::Key_Return);
    QTest::keyClicks(f->Editor, "}");
    EXPECT_TRUE(f->FlagRefreshCollapseNeeded);
    EXPECT_TRUE(f->FoldTimer.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!f->FlagRefreshCollapseNeeded, 2000);
    EXPECT_EQ(foldMap(f), "ErrChEhhh..Err") << text(f).toStdString();
}

TEST_F(WordFoldTest, SpecialWordsFollowTheSettings)
{
    auto words = [](TChildForm *F) {
        QStringList l;
        for (const auto &w : F->EditSource().SpecialSearchWords())
            l << w.SpWName.mid(w.SpWName.indexOf(QRegularExpression("[^0-9]"))) +
                     (w.UsedInCollapse ? "+" : "") + (w.UsedInHighlighting ? "*" : "");
        return l;
    };
    foundation::TSettingsOptions &s = foundation::Options.Settings;
    TChildForm *css = window("a.css", "a { }");
    EXPECT_EQ(words(css), (QStringList{"}+*", "{+*", "]*", "[*", ")*", "(*"}));
    EXPECT_FALSE(CreateSpecialWords(css->EditSource(), dtCSS)) << "unchanged: no new parse";

    TChildForm *svg = window("a.svg", "<svg><g></g><circle/></svg>");
    EXPECT_TRUE(words(svg).contains("<g*"));
    EXPECT_FALSE(words(svg).join(' ').contains("<circle"));

    s.HighlightTokens = s.HighlightBrackets = s.CodeCollapse2 = false;
    EXPECT_TRUE(CreateSpecialWords(css->EditSource(), dtCSS));
    EXPECT_TRUE(words(css).isEmpty());

    s.CodeCollapse2 = true;
    TChildForm *html = window("a.html", "<div></div>");
    const QStringList w = words(html);
    EXPECT_TRUE(w.contains("<div+") && w.contains("</div+"));
    EXPECT_FALSE(w.join(' ').contains("<span")) << "only collapsible tags without highlighting";
    EXPECT_TRUE(words(window("a.txt", "{}")).isEmpty());
}

TEST(CollapsibleTags, WithoutTheFileTheTwelveBlockElementsFold)
{
    ResetCollapsibleTags();
    for (const char *t : {"head", "body", "article", "section", "nav", "aside", "header", "footer",
                          "div", "table", "ul", "ol"})
        EXPECT_TRUE(IsCollapsibleTag(t)) << t;
    EXPECT_FALSE(IsCollapsibleTag("DIV")) << "exact and case-sensitive";
    EXPECT_FALSE(IsCollapsibleTag("span"));
}

// ---------------------------------------------------------------------------
// Fold-state strings

TEST_F(SelectionFoldTest, TheStringsDescribeAClosedFoldAndLoadBack)
{
    TChildForm *f = window("a.txt", numbered(9));
    select(f, 0, 2, 3, 6);
    AddSelectionFold(ed(f));
    f->Editor->ToggleFold(2);
    const TFoldState s = SaveFoldState(ed(f));
    EXPECT_EQ(s, (TFoldState{"2", "6", "3,7", "3,7", ""}));

    TChildForm *g = window("b.txt", numbered(9));
    LoadFoldState(ed(g), s);
    EXPECT_EQ(foldMap(g), foldMap(f));
    EXPECT_EQ(SaveFoldState(ed(g)), s);
    // The loaded fold opens like one made by hand.
    g->Editor->ToggleFold(2);
    EXPECT_EQ(foldMap(g), "..Errrr..");
}

TEST_F(WordFoldTest, NestedFoldsAndAFoldAtTheEndRoundTrip)
{
    const QString text = "a {\n b {\n  c\n }\n d\n}\ne {\n f\n g";
    TChildForm *f = folded("a.css", text + "\n}");
    f->Editor->ToggleFold(1);
    f->Editor->ToggleFold(6);
    const TFoldState s = SaveFoldState(ed(f));
    // The open fold around the closed one is not stored.
    EXPECT_EQ(s, (TFoldState{"1,6", "3,9,9", "2,4,7,10", "2,4,7,10", ""}));

    // Loaded into another window the same lines are hidden.
    TChildForm *g = window("b.css", text + "\n}");
    LoadFoldState(ed(g), s);
    EXPECT_EQ(foldMap(g), foldMap(f));
    EXPECT_EQ(foldMap(g), ".Chh..Chhh");

    // A text that ends inside a closed fold closes it once per level.
    TChildForm *h = window("c.txt", numbered(5));
    foundation::Options.Settings.CodeCollapse = true;
    h->RefreshEditor(false);
    select(h, 0, 2, 0, 4);
    AddSelectionFold(ed(h));
    h->Editor->ToggleFold(2);
    const TFoldState e = SaveFoldState(ed(h));
    EXPECT_EQ(e, (TFoldState{"2", "4", "3,5", "3,5", ""}));
}

TEST_F(WordFoldTest, MalformedStringsAreReadInOrderAndNeverCrash)
{
    TChildForm *f = window("a.txt", numbered(6));
    // Entries out of order and beyond the text are passed over.
    LoadFoldState(ed(f), TFoldState{"4,1", "90,5", "5,2,70", "5,2", "x,,3"});
    EXPECT_EQ(f->Editor->Lines()->Count(), 6);
    // Without its closing entries a fold ends after its first hidden line.
    LoadFoldState(ed(f), TFoldState{"2", "", "3", "3", ""});
    EXPECT_EQ(foldMap(f), "..Ch..");
}
