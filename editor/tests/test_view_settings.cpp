/*
 * Tests the view's settings objects (gutter, margin, line numbers, colours, line styles) apart
 * from a real editor. Each object reads the editor's state through its owner and, when a value
 * changes, asks that owner to repaint or lay out again. A fake owner supplies the state and
 * records the requests, so the tests can check both the stored values and how much work a change
 * causes.
 */
#include "editor/EasyEditorSettings.h"

#include <gtest/gtest.h>

#include <set>

using namespace editor;
using namespace platform;

namespace {

// Stands in for the editor. A query is answered with yes only if the test put it in the set, and
// actions are logged in order without being carried out, so a test clears the log before counting
// a new step.
class FakeOwner : public TEasySettingsOwner {
public:
    // The gutter starts out painted; tests of the hidden case remove this option.
    TEasyEditorOptions options{TEasyEditorOption::eoPaintGutter};
    std::set<TEasySettingsQuery> yes;
    std::vector<TEasySettingsAction> actions;
    int lineNumberWidth = 0;

    TEasyEditorOptions SettingsOptions() const override { return options; }
    bool SettingsQuery(TEasySettingsQuery q) const override { return yes.count(q) != 0; }
    void SettingsAction(TEasySettingsAction a) override { actions.push_back(a); }
    int SettingsLineNumberWidth() const override { return lineNumberWidth; }
    QWidget *SettingsWidget() const override { return nullptr; }

    int count(TEasySettingsAction a) const
    {
        return int(std::count(actions.begin(), actions.end(), a));
    }
};

} // namespace

TEST(ViewSettings, DefaultsOfANewSet)
{
    // The gutter already holds 14 images, yet ImagesChanged is false: the set it starts with does
    // not count as a change.
    FakeOwner o;
    TEasyEditorGutter g(&o);
    EXPECT_EQ(g.Width(), 32);
    EXPECT_EQ(g.Brush().Color, clBtnFace);
    EXPECT_EQ(g.BackColor(), clWindow);
    EXPECT_EQ(g.Images().size(), 14);
    EXPECT_FALSE(g.ImagesChanged());
    TEasyEditorMargin m(&o);
    EXPECT_EQ(m.Position(), 80);
    EXPECT_EQ(m.Pen().Color, clBtnShadow);
    TEasyLineNumbers ln(&o);
    EXPECT_FALSE(ln.Visible());
    EXPECT_EQ(ln.Indent(), 2);
    EXPECT_EQ(ln.Color(), clBlack);
    EXPECT_EQ(ln.Alignment(), TEasyLineNumbersAlignment::lnLeft);
    TEasyEditorColors c(&o);
    EXPECT_EQ(c.SelColor(), clHighlightText);
    EXPECT_EQ(c.InActiveSelBackColor(), clBtnFace);
    EXPECT_EQ(c.BracketMatchColor(), rgb(153, 204, 255));
    EXPECT_EQ(c.SelectedMatchColor(), rgb(255, 199, 60));
    TEasyLineStyle s;
    EXPECT_EQ(s.Color(), clWindow);
    EXPECT_EQ(s.BackColor(), clHighlight);
    EXPECT_EQ(s.ImageIndex(), -1);
}

TEST(ViewSettings, PenWidthsAreCappedAtTwoAndStartFromAtZero)
{
    FakeOwner o;
    TEasyEditorGutter g(&o);
    TEasyEditorMargin m(&o);
    TEasyLineDivider d(&o);
    // Width 5 is above the limit, so each setter must store 2 instead of rejecting the pen.
    TEasyPen wide;
    wide.Width = 5;
    g.SetPen(wide);
    m.SetPen(wide);
    d.SetPen(wide);
    EXPECT_EQ(g.Pen().Width, 2);
    EXPECT_EQ(m.Pen().Width, 2);
    EXPECT_EQ(d.Pen().Width, 2);
    TEasyLineNumbers ln(&o);
    ln.SetStartFrom(-3);
    EXPECT_EQ(ln.StartFrom(), 0);
    ln.SetStartFrom(7);
    EXPECT_EQ(ln.StartFrom(), 7);
}

TEST(ViewSettings, GutterWidthFollowsPaintOptionAndLineNumbers)
{
    FakeOwner o;
    TEasyEditorGutter g(&o);
    g.SetWidth(20);
    o.lineNumberWidth = 35;
    // Width is the stored value, GetWidth the effective one. The 35 needed by the line numbers has
    // no effect until they are placed on the gutter, and then it replaces the 20 rather than being
    // added to it.
    EXPECT_EQ(g.GetWidth(), 20);
    g.SetLineNumbersOnGutter(true);
    EXPECT_EQ(g.GetWidth(), 35);
    // No setter of the gutter runs here, so GetWidth has to ask the owner for its options on each
    // call instead of keeping an earlier result.
    o.options -= TEasyEditorOption::eoPaintGutter;
    EXPECT_EQ(g.GetWidth(), 0) << "no gutter painted, whatever Width says";
}

TEST(ViewSettings, AssigningAGutterKeepsTheTargetsBackColourAndButtonsIndent)
{
    FakeOwner o;
    TEasyEditorGutter a(&o), b(&o);
    a.SetWidth(50);
    a.SetIndent(3);
    a.SetBackColor(rgb(1, 1, 1));
    a.SetButtonsIndent(4);
    // The target gets a back colour of its own so that a copied one would show up. Its buttons
    // indent is left at the default, and the 0 expected below proves that the source's 4 was not
    // taken over.
    b.SetBackColor(rgb(9, 9, 9));
    b.Assign(a);
    EXPECT_EQ(b.Width(), 50);
    EXPECT_EQ(b.Indent(), 3);
    EXPECT_EQ(b.BackColor(), rgb(9, 9, 9));
    EXPECT_EQ(b.ButtonsIndent(), 0);
}

TEST(ViewSettings, LineStylesAreFoundByNameIgnoringCase)
{
    FakeOwner o;
    TEasyLineStyles styles(&o);
    styles.Add()->SetName("Warning");
    styles.Add()->SetName("Error");
    EXPECT_EQ(styles.IndexOfName("error"), 1);
    EXPECT_EQ(styles.IndexOfName("ERROR"), 1);
    EXPECT_EQ(styles.IndexOfName("Info"), -1);
    // A new image index repaints only while the gutter is painted.
    o.actions.clear();
    o.options -= TEasyEditorOption::eoPaintGutter;
    styles.Items(0)->SetImageIndex(3);
    EXPECT_EQ(o.count(TEasySettingsAction::Repaint), 0);
    // The back colour repaints even with the gutter hidden. The log was not cleared after the
    // image index change, so the count of 1 belongs to this call alone.
    styles.Items(0)->SetBackColor(rgb(1, 2, 3));
    EXPECT_EQ(o.count(TEasySettingsAction::Repaint), 1);
}

TEST(ViewSettings, ColourChangesRepaintOnlyWhereTheyShow)
{
    FakeOwner o;
    TEasyEditorColors c(&o);
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    // Each row pairs a setter with the query that tells whether its colour is on screen and the
    // action expected if it is. Changing the selection's back colour asks for the selection only,
    // not the whole view.
    struct Case {
        void (TEasyEditorColors::*set)(TColor);
        TEasySettingsQuery query;
        TEasySettingsAction action;
    } cases[] = {
        {&TEasyEditorColors::SetBracketMatchColor, TEasySettingsQuery::AllowHiddenLines,
         TEasySettingsAction::Repaint},
        {&TEasyEditorColors::SetLiveSpellColor, TEasySettingsQuery::LiveSpell,
         TEasySettingsAction::Repaint},
        {&TEasyEditorColors::SetHyperStringColor, TEasySettingsQuery::HighlightUrls,
         TEasySettingsAction::Repaint},
        {&TEasyEditorColors::SetSelBackColor, TEasySettingsQuery::HasSelection,
         TEasySettingsAction::RepaintSelection},
    };
    // Incremented after each use so that the setter sees a new value; the same colour twice would
    // be ignored and the counts would not move.
    TColor next = rgb(1, 1, 1);
    for (const Case &k : cases) {
        o.yes.clear();
        o.actions.clear();
        const int before = changes;
        (c.*k.set)(next++);
        EXPECT_EQ(changes, before + 1) << "OnChange always fires";
        EXPECT_EQ(o.count(k.action), 0) << "no repaint while it does not show";
        o.yes.insert(k.query);
        (c.*k.set)(next++);
        EXPECT_EQ(o.count(k.action), 1);
        (c.*k.set)(next - 1);
        // The last call passes next - 1, the colour just stored, so three calls produce two
        // changes.
        EXPECT_EQ(changes, before + 2) << "an unchanged value is not stored again";
    }
}

TEST(ViewSettings, SelectionColoursDependOnFocus)
{
    TEasyEditorColors c(nullptr);
    TColor fg, bg;
    c.SelectionColors(true, fg, bg);
    EXPECT_EQ(fg, clHighlightText);
    EXPECT_EQ(bg, clHighlight);
    c.SelectionColors(false, fg, bg);
    EXPECT_EQ(fg, clWindowText);
    EXPECT_EQ(bg, clBtnFace);
    // The unfocused colours are separate settings; giving them the focused values makes the
    // selection's background look the same with and without focus.
    c.SetInActiveSelColor(c.SelColor());
    c.SetInActiveSelBackColor(c.SelBackColor());
    c.SelectionColors(false, fg, bg);
    EXPECT_EQ(bg, clHighlight);
}

TEST(ViewSettings, LineNumberChangesLayOutOrRepaint)
{
    FakeOwner o;
    TEasyLineNumbers ln(&o);
    ln.SetVisible(true);
    ln.SetLeftIndent(4);
    ln.SetColor(rgb(5, 5, 5));
    ln.SetVisible(true); // unchanged: nothing
    // The two layouts come from visibility and indent, which affect the space the numbers take;
    // the colour needs only a repaint, and the repeated SetVisible adds nothing.
    EXPECT_EQ(o.count(TEasySettingsAction::LayoutLineNumbers), 2);
    EXPECT_EQ(o.count(TEasySettingsAction::Repaint), 1);
}
