/*
 * Checks the geometry rules of the selection as plain functions, with no editor or widget created.
 * A rectangle's Left and Top hold the column and line where a selection begins, Right and Bottom
 * those where it ends, and the selection type decides how the same four numbers are read. Most
 * tests walk a table of inputs with expected results, so a new rule usually means a new row. The
 * cases cover what counts as empty or inside, which types are allowed, how positions move with
 * edits, and how caret moves reshape a selection.
 */
#include "editor/EasyEditorSelection.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {
using S = TEasySelType;
using M = TEasyBlockSelMode;
} // namespace

TEST(SelectionRules, EmptyRectangles)
{
    // The type changes the meaning of a smaller right column: a stream {5, 1, 0, 2} holds text
    // because it ends on a later line, while a block {6, 1, 4, 5} spans no columns and is empty.
    struct Case {
        TRect r;
        S type;
        bool reduce;
        bool empty;
    } cases[] = {
        {{3, 2, 3, 2}, S::slStream, false, true},  // equal corners
        {{5, 2, 3, 2}, S::slStream, false, true},  // second before first
        {{5, 1, 0, 2}, S::slStream, false, false}, // later line
        {{3, 2, 4, 2}, S::slStream, false, false},
        {{4, 1, 4, 5}, S::slBlock, false, false}, // zero width survives ...
        {{4, 1, 4, 5}, S::slBlock, true, true},   // ... unless reduced
        {{4, 5, 6, 1}, S::slBlock, false, true},  // last line before the first
        {{6, 1, 4, 5}, S::slBlock, false, true},
        {{0, 0, 9, 9}, S::slNone, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSelectionEmpty(c.r, c.type, c.reduce), c.empty)
            << c.r.Left << "," << c.r.Top << "," << c.r.Right << "," << c.r.Bottom;
}

TEST(SelectionRules, InsideAStream)
{
    // The end position is exclusive and lines between the ends have no column limits. So in multi,
    // (99, 1) is inside however short the line may be, (1, 3) is inside and (2, 3) is not.
    const TRect multi{4, 1, 2, 3};
    const TRect single{4, 1, 7, 1};
    struct Case {
        const TRect *r;
        int ch, line;
        bool inside;
    } cases[] = {
        {&multi, 3, 1, false}, {&multi, 4, 1, true},   {&multi, 99, 1, true},
        {&multi, 0, 2, true},  {&multi, 1, 3, true},   {&multi, 2, 3, false},
        {&multi, 0, 0, false}, {&multi, 0, 4, false},  {&single, 4, 1, true},
        {&single, 6, 1, true}, {&single, 7, 1, false}, {&single, 3, 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsideStream(*c.r, c.ch, c.line), c.inside) << c.ch << "," << c.line;
}

TEST(SelectionRules, AllowedTypes)
{
    // A type the mode forbids is turned into the permitted one rather than refused. Word wrap
    // rules out blocks: with bsBoth a block request falls back to a stream, but with bsBlock
    // nothing is left and the result is slNone.
    struct Case {
        S req;
        M mode;
        bool wrap;
        S out;
    } cases[] = {
        {S::slNone, M::bsBoth, false, S::slNone},
        {S::slBlock, M::bsStream, false, S::slStream},
        {S::slStream, M::bsStream, true, S::slStream},
        {S::slStream, M::bsBlock, false, S::slBlock},
        {S::slStream, M::bsBlock, true, S::slNone},
        {S::slBlock, M::bsBlock, true, S::slNone},
        {S::slStream, M::ebsNone, false, S::slNone},
        {S::slBlock, M::bsBoth, false, S::slBlock},
        {S::slBlock, M::bsBoth, true, S::slStream},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdjustSelType(c.req, c.mode, c.wrap), c.out);
}

TEST(SelectionRules, PositionsFollowEdits)
{
    struct Case {
        const char *what;
        TEasyBlockUpdate u;
        QPoint before, after;
    } cases[] = {
        {"insert before it on its line", {2, 5, 3, 0}, {6, 5}, {9, 5}},
        {"insert at it", {6, 5, 3, 0}, {6, 5}, {9, 5}},
        {"insert after it", {7, 5, 3, 0}, {6, 5}, {6, 5}},
        {"insert on an earlier line", {2, 4, 3, 0}, {6, 5}, {6, 5}},
        {"delete at it does not move it", {6, 5, -2, 0}, {6, 5}, {6, 5}},
        {"delete before it", {2, 5, -2, 0}, {6, 5}, {4, 5}},
        {"delete over it lands on the edit point", {4, 5, -5, 0}, {6, 5}, {4, 5}},
        {"line break before it", {2, 5, -2, 1}, {6, 5}, {4, 6}},
        {"lines inserted above", {0, 1, 0, 2}, {6, 5}, {6, 7}},
        {"lines deleted ending on its line", {2, 3, -3, -2}, {7, 5}, {4, 3}},
        {"lines deleted above", {0, 1, 0, -2}, {6, 5}, {6, 3}},
        {"inside deleted lines", {2, 3, -3, -2}, {1, 4}, {2, 3}},
        {"edit after it", {2, 9, 0, -2}, {6, 5}, {6, 5}},
        {"MaxInt column stays", {2, 5, 4, 0}, {INT_MAX, 5}, {INT_MAX, 5}},
    };
    for (const Case &c : cases) {
        // FollowBlockUpdate changes the coordinates in place, so it gets copies of the constant
        // row.
        int x = c.before.x(), y = c.before.y();
        FollowBlockUpdate(x, y, c.u);
        EXPECT_EQ(QPoint(x, y), c.after) << c.what;
    }
}

TEST(SelectionRules, RangeOfALine)
{
    int f = 0, t = 0;
    const TRect stream{4, 1, 2, 3};
    // INT_MAX as the end means the selection runs past the end of the line; only the last line of
    // a stream gets a real end column.
    ASSERT_TRUE(SelectionRangeOfLine(stream, S::slStream, 1, false, f, t));
    EXPECT_EQ(f, 4);
    EXPECT_EQ(t, INT_MAX);
    ASSERT_TRUE(SelectionRangeOfLine(stream, S::slStream, 2, false, f, t));
    EXPECT_EQ(f, 0);
    EXPECT_EQ(t, INT_MAX);
    ASSERT_TRUE(SelectionRangeOfLine(stream, S::slStream, 3, false, f, t));
    EXPECT_EQ(t, 2);
    EXPECT_FALSE(SelectionRangeOfLine(stream, S::slStream, 4, false, f, t));
    // The columns are given right to left on purpose: the range still comes back ordered, from 2.
    // Its end is exclusive, so counting column 5 gives 6, and the true flag below leaves that
    // column out and gives 5.
    const TRect block{5, 1, 2, 3};
    ASSERT_TRUE(SelectionRangeOfLine(block, S::slBlock, 2, false, f, t));
    EXPECT_EQ(f, 2);
    EXPECT_EQ(t, 6) << "the right column counts";
    ASSERT_TRUE(SelectionRangeOfLine(block, S::slBlock, 2, true, f, t));
    EXPECT_EQ(t, 5);
}

TEST(SelectionRules, CaretMovesExtendOrStartASelection)
{
    struct Case {
        const char *what;
        TRect cur;
        S type;
        bool extend, edge;
        QPoint oldPos, newPos;
        TRect out;
    } cases[] = {
        {"new selection to the right", {}, S::slStream, false, false, {3, 2}, {6, 2}, {3, 2, 6, 2}},
        {"new selection to the left", {}, S::slStream, false, false, {3, 2}, {1, 2}, {1, 2, 3, 2}},
        {"new selection upwards", {}, S::slStream, false, false, {3, 2}, {5, 0}, {5, 0, 3, 2}},
        {"new selection downwards", {}, S::slStream, false, false, {3, 2}, {1, 4}, {3, 2, 1, 4}},
        {"extend the end", {3, 2, 6, 2}, S::slStream, true, true, {6, 2}, {8, 3}, {3, 2, 8, 3}},
        {"extend the start", {3, 2, 6, 4}, S::slStream, true, true, {3, 2}, {1, 1}, {1, 1, 6, 4}},
        {"end passes the start",
         {3, 2, 6, 2},
         S::slStream,
         true,
         true,
         {6, 2},
         {1, 2},
         {1, 2, 3, 2}},
        {"not on a corner starts anew",
         {3, 2, 6, 2},
         S::slStream,
         true,
         false,
         {4, 2},
         {5, 2},
         {4, 2, 5, 2}},
        {"block grows down and left",
         {4, 1, 6, 3},
         S::slBlock,
         true,
         true,
         {4, 3},
         {2, 5},
         {2, 1, 6, 5}},
        {"one-line block moves toward the caret",
         {4, 2, 6, 2},
         S::slBlock,
         true,
         true,
         {6, 2},
         {8, 0},
         {4, 0, 8, 2}},
        {"new block is normalised", {}, S::slBlock, false, false, {5, 5}, {2, 3}, {2, 3, 5, 5}},
    };
    for (const Case &c : cases) {
        const TRect r = ExtendSelection(c.cur, c.type, c.extend, c.edge, c.oldPos, c.newPos, false);
        EXPECT_EQ(r, c.out) << c.what << ": " << r.Left << "," << r.Top << "," << r.Right << ","
                            << r.Bottom;
    }
}

// A stream has two edges, its start and its end, so (1, 4) is not one; a block has four corners,
// and there (1, 4) is the bottom left. Without a selection, a position such as (5, 5) counts as an
// edge.
TEST(SelectionRules, Edges)
{
    EXPECT_TRUE(IsSelectionEdge({}, S::slNone, 5, 5));
    EXPECT_TRUE(IsSelectionEdge({1, 2, 3, 4}, S::slStream, 3, 4));
    EXPECT_FALSE(IsSelectionEdge({1, 2, 3, 4}, S::slStream, 1, 4));
    EXPECT_TRUE(IsSelectionEdge({1, 2, 3, 4}, S::slBlock, 1, 4));
    EXPECT_FALSE(IsSelectionEdge({1, 2, 3, 4}, S::slBlock, 2, 4));
}
