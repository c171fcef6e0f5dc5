/*
 * Checks the document model behind the RTF reader: text attributes, paragraphs, embedded objects
 * and tables. Small subclasses override the change hooks to count or record notifications, so a
 * test can tell a stored value from an announced one. The table tests first build a grid with fill
 * and then follow values from table to row to cell, or across an edge that two cells share. Many
 * tests keep working on the same object, so a later expectation often depends on the calls above
 * it.
 */
#include "editor/EasyRtf.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Counts notifications and lets the test choose what GetConsistentAttributes reports, because the
// setters consult that set before they drop an equal value.
struct CountingAttributes : TCustomEasyEditorAttributes {
    int changes = 0;
    TEasyConsistentAttrs consistent;
    void Changed() override { ++changes; }
    TEasyConsistentAttrs GetConsistentAttributes() const override { return consistent; }
};

struct CountingParagraph : TCustomEasyParagraph {
    int changes = 0;
    void DoChange() override { ++changes; }
};

struct CountingTable : TCustomEasyTable {
    int changes = 0;
    void Changed() override { ++changes; }
};

// Rows must come first: AddColumn on a table without rows leaves ColumnCount at 0, as
// RowsAndColumns checks, so the reverse order would build rows without the wanted cells.
void fill(TCustomEasyTable &t, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
        t.AddRow();
    for (int c = 0; c < cols; ++c)
        t.AddColumn();
}

} // namespace

TEST(RtfAttributes, SettersRecordStateAndSkipOnlyConsistentRepeats)
{
    CountingAttributes a;
    a.SetColor(0x123456);
    EXPECT_TRUE(a.State().contains(caColor));
    EXPECT_EQ(a.changes, 1);
    // The base knows no consistent attributes, so an equal value still notifies.
    a.SetColor(0x123456);
    EXPECT_EQ(a.changes, 2);
    // With caColor reported as consistent, the same call that has just notified is now dropped,
    // and the count stays at 2.
    a.consistent = {caColor};
    a.SetColor(0x123456);
    EXPECT_EQ(a.changes, 2);

    a.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    EXPECT_TRUE(a.State().contains(caStyle));
    EXPECT_TRUE(a.State().contains(caBold));
    EXPECT_TRUE(a.State().contains(caUnderline));
    EXPECT_FALSE(a.State().contains(caItalic));

    // Superscript and subscript exclude each other in the state. Going back to ssNormal clears
    // both flags but keeps caScriptStyle, which records that the script style was set at all.
    a.SetScriptStyle(ssSuperScript);
    EXPECT_TRUE(a.State().contains(caSuperScript));
    a.SetScriptStyle(ssSubScript);
    EXPECT_TRUE(a.State().contains(caSubScript));
    EXPECT_FALSE(a.State().contains(caSuperScript));
    a.SetScriptStyle(ssNormal);
    EXPECT_FALSE(a.State().contains(caSubScript));
    EXPECT_TRUE(a.State().contains(caScriptStyle));
}

TEST(RtfAttributes, AssignFromFontAndAttributes)
{
    TEasyFont font;
    font.Name = "Courier New";
    font.Size = 11;
    font.Color = 0xFF;
    font.Style = {TFontStyle::fsItalic};
    font.Pitch = fpFixed;
    TCustomEasyEditorAttributes a;
    // Both values are set before the font is assigned, to tell what Assign resets from what it
    // leaves alone: the script style returns to normal, the link stays.
    a.SetScriptStyle(ssSubScript);
    a.SetUrl("u");
    a.Assign(font);
    EXPECT_EQ(a.Name(), "Courier New");
    EXPECT_EQ(a.Size(), 11);
    EXPECT_EQ(a.Color(), 0xFF);
    EXPECT_EQ(a.Style(), TFontStyles{TFontStyle::fsItalic});
    EXPECT_EQ(a.Pitch(), fpFixed);
    EXPECT_EQ(a.ScriptStyle(), ssNormal);
    EXPECT_EQ(a.Url(), "u"); // a font knows no link

    TCustomEasyEditorAttributes b;
    b.Assign(a);
    EXPECT_EQ(b.Name(), "Courier New");
    EXPECT_EQ(b.Url(), "u");
    EXPECT_EQ(b.BkColor(), clNone);
}

TEST(RtfParagraph, NumberingHangsTheMarker)
{
    CountingParagraph p;
    p.SetFirstIndent(10);
    // The non-zero first indent is what makes SetNumbering rewrite the indents, and the number 5
    // shows that numbering starts again at 1. GetFirstIndent reads 24 above the stored value in
    // both halves of this test: -24 gives 0 here, 0 gives 24 below.
    p.SetNumber(5);
    p.SetNumbering(nbsBullet);
    EXPECT_EQ(p.FirstIndent(), -24);
    EXPECT_EQ(p.LeftIndent(), 48);
    EXPECT_EQ(p.GetFirstIndent(), 0);
    EXPECT_EQ(p.Number(), 1);
    EXPECT_TRUE(p.NumberingChanged());

    // A paragraph without a first indent keeps its indents.
    CountingParagraph q;
    q.SetLeftIndent(7);
    q.SetNumbering(nbsNumber);
    EXPECT_EQ(q.FirstIndent(), 0);
    EXPECT_EQ(q.LeftIndent(), 7);
    EXPECT_EQ(q.GetFirstIndent(), 24);
}

TEST(RtfParagraph, UpdatesNotifyOnceAndAssignCopies)
{
    CountingParagraph p;
    p.BeginUpdate();
    p.SetLeftIndent(1);
    p.SetRightIndent(2);
    p.SetAlignment(algRight);
    EXPECT_EQ(p.changes, 0);
    p.EndUpdate();
    EXPECT_EQ(p.changes, 1);
    p.SetAlignment(algRight); // unchanged
    EXPECT_EQ(p.changes, 1);

    CountingParagraph q;
    // Assign changes three properties of q but must notify once, like an update block.
    q.Assign(p);
    EXPECT_EQ(q.changes, 1);
    EXPECT_EQ(q.LeftIndent(), 1);
    EXPECT_EQ(q.RightIndent(), 2);
    EXPECT_EQ(q.Alignment(), algRight);
}

TEST(RtfObject, ChangeKinds)
{
    // Records the argument of each notification, so the check covers order and kind as well as
    // number: five setter calls leave four entries.
    struct Obj : TCustomEasyEditorObject {
        std::vector<int> kinds;
        void Changed(int k) override { kinds.push_back(k); }
    } o;
    EXPECT_EQ(o.Width(), 16);
    o.SetWidth(20);
    o.SetHeight(30);
    o.SetStretch(true);
    o.SetTransparent(true);
    o.SetTransparent(true);
    EXPECT_EQ(o.kinds, (std::vector<int>{0, 1, 1, 1}));
}

TEST(RtfTable, DefaultsAndInheritance)
{
    CountingTable t;
    fill(t, 2, 2);
    auto *row = t.Row(0);
    EXPECT_EQ(row->LeftMargin(), 4);
    EXPECT_EQ(row->RightMargin(), 4);
    EXPECT_EQ(row->TopMargin(), 2);
    EXPECT_EQ(row->BottomMargin(), 2);
    EXPECT_EQ(row->BorderColor(), clWindowText);
    EXPECT_EQ(t.InActiveBorderColor(), clBtnShadow);
    EXPECT_EQ(row->Cell(0)->Width(), 60);
    EXPECT_EQ(t.ColumnCount(), 2);

    // Set before the table's margin changes, so that the loop can show the new value 6 passing
    // this cell by while its neighbours take it.
    row->Cell(1)->SetLeftMargin(9);
    t.SetLeftMargin(6);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(t.Row(r)->LeftMargin(), 6);
        EXPECT_TRUE(t.Row(r)->ParentLeftMargin()); // still follows the table
        EXPECT_EQ(t.Row(r)->Cell(0)->LeftMargin(), 6);
    }
    EXPECT_EQ(row->Cell(1)->LeftMargin(), 9);
    EXPECT_EQ(t.Row(1)->Cell(1)->LeftMargin(), 6);

    // A row set directly stops following the table; re-parenting takes it back.
    t.Row(1)->SetTopMargin(8);
    // The row keeps its own 8, and its cells follow the row rather than the table. Once the row
    // follows the table again, both read 3.
    t.SetTopMargin(3);
    EXPECT_EQ(t.Row(1)->TopMargin(), 8);
    EXPECT_EQ(t.Row(1)->Cell(0)->TopMargin(), 8);
    t.Row(1)->SetParentTopMargin(true);
    EXPECT_EQ(t.Row(1)->TopMargin(), 3);
    EXPECT_EQ(t.Row(1)->Cell(0)->TopMargin(), 3);

    auto *cell = row->Cell(0);
    cell->SetTopMargin(20);
    EXPECT_FALSE(cell->ParentTopMargin());
    cell->SetParentTopMargin(true);
    EXPECT_EQ(cell->TopMargin(), row->TopMargin());

    // A width of 5 does not take effect; the getter still gives 1.
    t.SetBorderWidth(5);
    EXPECT_EQ(t.BorderWidth(), 1);
}

TEST(RtfTable, ChangesReachTheTableOutsideUpdates)
{
    CountingTable t;
    fill(t, 1, 1);
    // Building the grid may notify as well, so the counts are compared with this starting value
    // instead of with zero.
    const int before = t.changes;
    t.Row(0)->Cell(0)->SetBackColor(0xFF);
    EXPECT_EQ(t.changes, before + 1);
    // Two changes at different depths, one in a cell and one in its row, are held back and arrive
    // as a single notification at EndUpdate.
    t.BeginUpdate();
    t.Row(0)->Cell(0)->SetBackColor(0xFE);
    t.Row(0)->SetRightMargin(1);
    EXPECT_EQ(t.changes, before + 1);
    t.EndUpdate();
    EXPECT_EQ(t.changes, before + 2);
}

TEST(RtfTable, RowsAndColumns)
{
    TCustomEasyTable t;
    fill(t, 2, 3);
    t.Row(0)->SetAlignment(algRight);
    t.Row(0)->Cell(0)->SetWidth(80);
    t.InsertRow(0);
    ASSERT_EQ(t.RowCount(), 3);
    // The new first row copies the old first row.
    EXPECT_EQ(t.Row(0)->Alignment(), algRight);
    EXPECT_EQ(t.Row(0)->GetCellCount(), 3);
    EXPECT_EQ(t.Row(0)->Cell(0)->Width(), 80);
    EXPECT_TRUE(t.Row(0)->IsFirstRow());
    EXPECT_TRUE(t.Row(2)->IsLastRow());
    EXPECT_EQ(t.Row(1)->NextRow(), t.Row(2));
    EXPECT_EQ(t.Row(0)->PrevRow(), nullptr);

    t.DeleteColumn(1);
    EXPECT_EQ(t.ColumnCount(), 2);
    t.InsertColumn(0);
    EXPECT_EQ(t.Row(2)->GetCellCount(), 3);
    // The first row had 80, 60 and 60, lost one 60 and gained a new column of 60, which makes 200.
    // The last row would give only 180, as its cells were never widened.
    EXPECT_EQ(t.Width(), 80 + 60 + 60);
    t.DeleteRow(0);
    EXPECT_EQ(t.RowCount(), 2);

    TCustomEasyTable empty;
    empty.AddColumn();
    EXPECT_EQ(empty.ColumnCount(), 0);
}

TEST(RtfTable, CellGeometry)
{
    TCustomEasyTable t;
    fill(t, 1, 3);
    auto *row = t.Row(0);
    row->SetLeftIndent(10);
    // A span of one column is no span and reads back as 0.
    row->Cell(0)->SetColSpan(1);
    EXPECT_EQ(row->Cell(0)->ColSpan(), 0);
    row->Cell(0)->SetColSpan(2);
    EXPECT_EQ(row->Cell(0)->ColSpan(), 2);
    row->Cell(1)->SetRealWidth(90);
    EXPECT_EQ(row->Cell(1)->Width(), 90);
    // The left edge is the row's indent plus the widths before it: 10 + 60 + 90 = 160. The span of
    // the first cell does not enter into it.
    EXPECT_EQ(row->Cell(2)->Left(), 10 + 60 + 90);

    // The cells cover positions 0 to 3, 5 to 8 and 10 to 13. The end is exclusive, so 4 and 9 fall
    // into gaps and give null, while a position far beyond the last cell still finds that cell.
    for (int i = 0; i < 3; ++i) {
        row->Cell(i)->SetTextPosition(i * 5);
        row->Cell(i)->SetTextLength(4);
    }
    EXPECT_EQ(row->GetCellAt(0), row->Cell(0));
    EXPECT_EQ(row->GetCellAt(6), row->Cell(1));
    EXPECT_EQ(row->GetCellAt(9), nullptr); // in the gap before the last cell
    EXPECT_EQ(row->GetCellAt(4), nullptr);
    EXPECT_EQ(row->GetCellAt(500), row->Cell(2));
}

TEST(RtfTable, BordersTable)
{
    struct Case {
        TEasyTableBorders set;
        // Frames of the 2x2 cells, row by row.
        TEasyTableFrames frames[4];
    };
    const TEasyTableFrames A{tfAbove}, B{tfBelow}, L{tfLeftSide}, R{tfRightSide};
    // In the last case each cell gets its top and left edge. The first cell then also gains its
    // right edge from the cell beside it and its bottom edge from the cell below, so all four
    // sides are set; the last cell has no later neighbour and keeps only two.
    const Case cases[] = {
        {{tbOutsideBorders}, {A + L, A + R, B + L, B + R}},
        {{tbNoBorders}, {{}, {}, {}, {}}},
        {{tbAllBorders}, {AllFrames, AllFrames, AllFrames, AllFrames}},
        {{tbInsideBorders}, {B + R, B + L, A + R, A + L}},
        {{tbInsideHorzBorders}, {B, B, A, A}},
        // Shared edges follow the later cell: the left of a cell is the right
        // of the one before it.
        {{tbTopBorder, tbLeftBorder}, {AllFrames, A + L + B, A + L + R, A + L}},
    };
    for (const Case &c : cases) {
        TCustomEasyTable t;
        fill(t, 2, 2);
        t.SetBorders(c.set);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.Row(i / 2)->Cell(i % 2)->Frame().bits(), c.frames[i].bits())
                << "set " << c.set.bits() << " cell " << i;
    }

    TCustomEasyTable t;
    fill(t, 2, 2);
    t.SetBorders({tbOutsideBorders});
    const TEasyTableBorders back = t.Borders();
    EXPECT_TRUE(back.contains(tbOutsideBorders));
    EXPECT_FALSE(back.contains(tbInsideBorders));
    EXPECT_FALSE(back.contains(tbAllBorders));

    t.SetBorders({tbNoBorders});
    EXPECT_EQ(t.Borders(), TEasyTableBorders{tbNoBorders});
    t.SetBorders({tbAllBorders});
    EXPECT_TRUE(t.Borders().contains(tbAllBorders));

    // A single row has no horizontal edge between rows, so that border is not reported even after
    // all borders were asked for.
    TCustomEasyTable one;
    fill(one, 1, 2);
    one.SetBorders({tbAllBorders});
    EXPECT_FALSE(one.Borders().contains(tbInsideHorzBorders));
}

TEST(RtfTable, CellBorderMovesSharedEdges)
{
    TCustomEasyTable t;
    fill(t, 3, 3);
    // Starting without borders ensures that the frames found on the neighbours come from the
    // middle cell alone.
    t.SetBorders({tbNoBorders});
    auto *mid = t.Row(1)->Cell(1);
    mid->SetBorder({tbAllBorders});
    EXPECT_EQ(mid->Border(), (TEasyTableBorders{tbLeftBorder, tbTopBorder, tbRightBorder,
                                                tbBottomBorder, tbOutsideBorders}));
    EXPECT_EQ(t.Row(0)->Cell(1)->Frame(), TEasyTableFrames{tfBelow});
    EXPECT_EQ(t.Row(2)->Cell(1)->Frame(), TEasyTableFrames{tfAbove});
    EXPECT_EQ(t.Row(1)->Cell(0)->Frame(), TEasyTableFrames{tfRightSide});
    EXPECT_EQ(t.Row(1)->Cell(2)->Frame(), TEasyTableFrames{tfLeftSide});
    EXPECT_EQ(t.Row(0)->Cell(0)->Frame(), TEasyTableFrames{});

    // SetBorder replaces the earlier set instead of adding to it: the bottom edge goes, and with
    // it the top edge of the cell below.
    mid->SetBorder({tbTopBorder});
    EXPECT_EQ(mid->Border(), TEasyTableBorders{tbTopBorder});
    EXPECT_EQ(t.Row(2)->Cell(1)->Frame(), TEasyTableFrames{});
    mid->SetBorder({tbNoBorders});
    EXPECT_EQ(mid->Border(), TEasyTableBorders{tbNoBorders});
}
