/*
 * Checks the exchange between the editor and its rulers: a dragged margin goes from ruler to
 * pages, and page or view settings go back through UpdateRulers. Ruler indents on the left include
 * the space before the text, PagesTextLeft, while a page's own indent does not, so the left margin
 * is converted both ways. The last group of checks covers the default page, line styles looked up
 * by name and text copied between editors.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyRuler.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

QString manyLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // The separator stands only between lines, so the text has exactly count lines.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

TEST(EditorRulers, LeftMarginDragSetsEverySelectedPage)
{
    TEasyEdit ed;
    ed.resize(900, 600);
    ed.SetText(manyLines(300));
    ed.SetPageType(TEasyPageType::ptPageLayout);
    // Pages 1 and 2 are read below, so a shorter layout has to end the test here.
    ASSERT_GE(ed.Pages().LayoutAll(), 3);
    const int secondStart = ed.Pages().Items(1)->FStartLine;
    // The selection runs from the start of the first page to the second line of the next, touching
    // pages 0 and 1 but not page 2.
    ed.SetSelection(TRect{0, 0, 2, secondStart + 1}, TEasySelType::slStream);

    TEasyRuler ruler;
    TEasyRulerIndentation *left = ruler.Indentations().Items(0);
    left->SetIndent(100);
    ed.RulerIndentChanged(&ruler, left);
    // The ruler's 100 includes the space before the text, so the page keeps 100 less
    // PagesTextLeft. The right margin below needs no such conversion: 40 stays 40.
    EXPECT_EQ(ed.Pages().Items(0)->LeftIndent(), 100 - ed.PagesTextLeft());
    EXPECT_EQ(ed.Pages().Items(1)->LeftIndent(), 100 - ed.PagesTextLeft());
    EXPECT_EQ(ed.Pages().Items(2)->LeftIndent(), 24); // outside the selection

    // The right margin and the vertical ruler's margins go to their own sides.
    TEasyRulerIndentation *right = ruler.Indentations().Items(1);
    right->SetIndent(40);
    ed.RulerIndentChanged(&ruler, right);
    EXPECT_EQ(ed.Pages().Items(1)->RightIndent(), 40);
    TEasyRuler vertical;
    vertical.SetOrientation(TEasyRulerOrientation::roVertical);
    // Item 1 is the right margin on a horizontal ruler and the bottom one on a vertical ruler; the
    // orientation decides which page indent is set.
    vertical.Indentations().Items(1)->SetIndent(30);
    ed.RulerIndentChanged(&vertical, vertical.Indentations().Items(1));
    EXPECT_EQ(ed.Pages().Items(0)->BottomIndent(), 30);
    EXPECT_EQ(ed.Pages().Items(0)->TopIndent(), 24);

    // A slider's drag is not a margin.
    ed.RulerIndentChanged(&ruler, ruler.Sliders().Items(0));
    EXPECT_EQ(ed.Pages().Items(0)->LeftIndent(), 100 - ed.PagesTextLeft());
}

TEST(EditorRulers, NormalViewRulerSpansTheClient)
{
    // The host owns the editor and the rulers as their Qt parent and deletes them when it goes out
    // of scope.
    QWidget host;
    host.resize(700, 500);
    auto *ed = new TEasyEdit(&host);
    ed->resize(600, 400);
    auto *h = new TEasyRuler(&host);
    auto *v = new TEasyRuler(&host);
    v->SetOrientation(TEasyRulerOrientation::roVertical);
    // Showing the host brings the child widgets to their final geometry before the viewport's size
    // is compared.
    host.show();
    ed->SetRulers(h, v);
    EXPECT_EQ(h->PageEnd(), ed->viewport()->width());
    EXPECT_EQ(v->PageEnd(), ed->viewport()->height());
    // In the normal view the indents are fixed and start at 0, as there are no page margins to
    // drag; page layout lifts this below.
    EXPECT_TRUE(h->Options().has(TEasyRuler::TEasyRulerOption::roFixedIndents));
    EXPECT_EQ(h->LeftPageIndent(), 0);
    ed->resize(500, 400);
    ed->UpdateRulers();
    EXPECT_EQ(h->PageEnd(), ed->viewport()->width());

    ed->SetPageType(TEasyPageType::ptPageLayout);
    ed->UpdateRulers();
    EXPECT_FALSE(h->Options().has(TEasyRuler::TEasyRulerOption::roFixedIndents));
    EXPECT_EQ(h->LeftPageIndent(), ed->PagesTextLeft() + ed->CurrentPage()->LeftIndent());
    // The vertical ruler takes the page's top indent as it is, with no text offset added.
    EXPECT_EQ(v->LeftPageIndent(), ed->CurrentPage()->TopIndent());
}

TEST(EditorQueries, PagesStylesAndCopiedText)
{
    TEasyEdit ed;
    ed.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    // Setting the default page copies its setup into the first page.
    TEasyPage setup;
    setup.SetPageSize(TEasyPageSize::psA4);
    setup.SetLeftIndent(50);
    ed.SetDefaultPage(setup);
    EXPECT_EQ(ed.DefaultPage()->PageSize(), TEasyPageSize::psA4);
    EXPECT_EQ(ed.DefaultPage()->LeftIndent(), 50);
    // The same object, not an equal copy: the first page doubles as the default page.
    EXPECT_EQ(ed.CurrentPage(), ed.DefaultPage());
    const int before = ed.Pages().Count();
    EXPECT_NE(ed.AddPage(), nullptr);
    EXPECT_EQ(ed.Pages().Count(), before + 1);

    // An unknown line style changes nothing; a known one marks the line.
    ed.LineStyles().Add()->SetName(QStringLiteral("Error"));
    ed.TempHighlightLineWithStyle(1, QStringLiteral("nope"));
    EXPECT_EQ(ed.EditSource()->GetLineStyle(1), -1);
    // The name is matched without regard to case, and the style's index, 0 for the first one
    // added, is stored on the line; -1 means no style.
    ed.TempHighlightLineWithStyle(1, QStringLiteral("error"));
    EXPECT_EQ(ed.EditSource()->GetLineStyle(1), 0);

    TEasyEdit copy;
    ed.SetSelection(TRect{1, 0, 2, 1}, TEasySelType::slStream);
    copy.AssignText(&ed, true);
    ASSERT_EQ(copy.LineCount(), 2);
    EXPECT_EQ(copy.Lines()->Get(0), QStringLiteral("ne"));
    EXPECT_EQ(copy.Lines()->Get(1), QStringLiteral("tw"));
    copy.AssignText(&ed, false);
    EXPECT_EQ(copy.LineCount(), 3);
}

// A larger font widens the line numbers, so the text starts further right: the rulers'
// margins follow at once.
TEST(EditorRulers, FontChangeMovesTheRulersMargins)
{
    QWidget host;
    host.resize(700, 500);
    auto *ed = new TEasyEdit(&host);
    ed->resize(600, 400);
    ed->SetText(manyLines(20));
    // Without visible line numbers the font would have no number column to widen.
    ed->LineNumbers().SetVisible(true);
    auto *h = new TEasyRuler(&host);
    auto *v = new TEasyRuler(&host);
    v->SetOrientation(TEasyRulerOrientation::roVertical);
    host.show();
    ed->SetRulers(h, v);
    ed->SetPageType(TEasyPageType::ptPageLayout);
    ed->UpdateRulers();
    const int before = h->LeftPageIndent();
    QFont big = ed->font();
    big.setPointSize(big.pointSize() * 3);
    ed->SetFont(big);
    // Taking the unchanged page indent off the old ruler margin gives the old PagesTextLeft, which
    // the larger font must exceed.
    EXPECT_GT(ed->PagesTextLeft(), before - ed->CurrentPage()->LeftIndent());
    // No UpdateRulers call comes before this check: SetFont itself has to bring the ruler up to
    // date.
    EXPECT_EQ(h->LeftPageIndent(), ed->PagesTextLeft() + ed->CurrentPage()->LeftIndent());
}
