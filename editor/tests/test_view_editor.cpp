/*
 * Exercises whole editor widgets through their public setters and reads the outcome back as state,
 * as painted text or as pixels of the image from Render(). The cases cover default settings,
 * binding an editor to its own or a shared document, selections that follow edits, painting, and
 * macro recording. Editors, documents and parsers are mostly locals, so declaration order decides
 * which outlives which. The editor list, the overwrite mode and the parser script folder are not
 * tied to one editor, so a test that changes them can affect later ones. Highlighting tests set
 * the folder and load the parser script before they attach the parser.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyParserScripts.h"
#include "editor/tests/test_view_support.h"
#include "testing/TestFolders.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;
using namespace platform;

namespace {

QStringList lineTexts(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l;
}

// An editor whose own document is of a more specific class: other documents are refused.
class TSpecialSource : public TEasyEditSource {};

// The two overrides must agree: the document made by CreateEditSource has to pass
// IsEditSourceClass, or the editor would refuse its own.
class TSpecialEdit : public TEasyEdit {
public:
    using TEasyEdit::TEasyEdit;
    std::unique_ptr<TCustomEasyEditSource> CreateEditSource() const override
    {
        return std::make_unique<TSpecialSource>();
    }
    bool IsEditSourceClass(const TCustomEasyEditSource *s) const override
    {
        // A dynamic_cast also accepts classes derived from TSpecialSource, and it yields null for
        // a null pointer, so null counts as the wrong class here.
        return dynamic_cast<const TSpecialSource *>(s) != nullptr;
    }
};

} // namespace

TEST(EditorControl, ConstructorDefaults)
{
    // The editor gets no parent and is never shown or resized, so the values below come from
    // construction alone.
    TEasyEdit e;
    EXPECT_EQ(e.BlockIndent(), 2);
    EXPECT_TRUE(e.WantReturns());
    EXPECT_TRUE(e.WantTabs()); // Tab indents rather than leaving the editor
    EXPECT_EQ(e.MaxScrollPos(), 255);
    EXPECT_EQ(e.ScrollBars(), TScrollStyle::ssNone);
    EXPECT_EQ(e.BlockSelMode(), TEasyBlockSelMode::bsBoth);
    EXPECT_EQ(e.Color(), clWindow);
    EXPECT_EQ(e.BorderColor(), clBtnShadow);
    EXPECT_EQ(e.AutoCompletePause(), 500);
    EXPECT_EQ(e.HintPause(), 500);
    EXPECT_EQ(e.CodeParamChars(), ".");
    EXPECT_EQ(e.AutoCorrectDelims(), " .,;:\t");
    EXPECT_EQ(e.Font().family(), "Courier New");
    EXPECT_EQ(e.Font().pointSize(), 10);
    const TEasyEditorOptions expected{
        TEasyEditorOption::eoPaintGutter,           TEasyEditorOption::eoPaintMargin,
        TEasyEditorOption::eoOverwriteBlocks,       TEasyEditorOption::eoEnableDragging,
        TEasyEditorOption::eoEnableSearchHighlight, TEasyEditorOption::eoEnableSelection,
        TEasyEditorOption::eoSelectBeyondEol,       TEasyEditorOption::eoForceCutCopy,
        TEasyEditorOption::eoLineStyleBeyondEol,    TEasyEditorOption::eoInvertLineStyle};
    EXPECT_EQ(e.Options(), expected);
    EXPECT_TRUE(e.Options2().empty());
    EXPECT_TRUE(e.CollapseOptions().has(TEasyCollapseOption::coPaintCollapsedButtons));
    EXPECT_FALSE(e.CollapseOptions().has(TEasyCollapseOption::coCollapseButtonOnGutter));
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    // A new editor starts on the document it created itself, not on null.
    EXPECT_EQ(e.EditSource(), e.InternalEditSource());
    EXPECT_TRUE(e.IsActiveEdit());
    // Construction alone registers the editor; the list is searched by address.
    EXPECT_NE(std::find(EditorList().begin(), EditorList().end(), &e), EditorList().end());
}

TEST(EditorControl, LeavesTheEditorListWhenDestroyed)
{
    // Kept only to compare addresses after the editor is gone; it must not be dereferenced past
    // the inner scope.
    TCustomEasyEdit *raw = nullptr;
    {
        TEasyEdit e;
        raw = &e;
    }
    EXPECT_EQ(std::find(EditorList().begin(), EditorList().end(), raw), EditorList().end());
}

TEST(EditorControl, OverwriteIsSharedByEveryEditor)
{
    // Two unrelated editors with no common document: the mode set through one has to be visible
    // through the other.
    TEasyEdit a, b;
    a.SetOverwrite(true);
    EXPECT_TRUE(b.Overwrite());
    // Switching off through the other editor tests the opposite direction and also leaves the
    // shared mode off for the tests that follow.
    b.SetOverwrite(false);
    EXPECT_FALSE(a.Overwrite());
}

TEST(EditorBinding, WrongSourceClassIsRefusedAndNothingChanges)
{
    TSpecialEdit e;
    TEasyEditSource plain;
    // Caught by hand rather than with EXPECT_THROW because the message is checked too. FAIL()
    // returns from the test, so a missing exception does not run on into the later checks.
    try {
        e.SetEditSource(&plain);
        FAIL() << "no exception";
    } catch (const EEasyError &err) {
        EXPECT_TRUE(QString::fromUtf8(err.what()).startsWith("The instance of "));
    }
    // The refusal has to come before the old binding is given up; otherwise the editor would be
    // left without its document.
    EXPECT_EQ(e.EditSource(), e.InternalEditSource());
    TSpecialSource special;
    e.SetEditSource(&special);
    EXPECT_EQ(e.EditSource(), &special);
    // Null is a valid argument and means going back to the editor's own document; it does not go
    // through the class refusal seen above.
    e.SetEditSource(nullptr);
    EXPECT_EQ(e.EditSource(), e.InternalEditSource());
}

TEST(EditorBinding, BackToTheInternalSourceKeepsItsText)
{
    TEasyEdit e;
    e.SetText("own text\n");
    TEasyEditSource shared;
    e.SetEditSource(&shared);
    // The shared document is empty, so a count of 0 shows that the view now reads from it and no
    // longer from "own text".
    EXPECT_EQ(e.LineCount(), 0);
    e.SetEditSource(&shared); // same again: nothing changes
    EXPECT_EQ(e.EditSource(), &shared);
    // The internal document stays alive while another one is bound, so its text is there again
    // without being set anew.
    e.SetEditSource(nullptr);
    EXPECT_EQ(e.PaintLineText(0), "own text");
}

TEST(EditorBinding, DestroyingTheSharedSourceLeavesTheEditorOnItsOwn)
{
    // Declared outside the inner scope so that the editor outlives the shared document. The dying
    // document has to release its views, or EditSource() would return a dangling pointer.
    TEasyEdit e;
    {
        auto shared = std::make_unique<TEasyEditSource>();
        e.SetEditSource(shared.get());
        EXPECT_EQ(e.EditSource(), shared.get());
    }
    EXPECT_EQ(e.EditSource(), e.InternalEditSource());
}

TEST(EditorBinding, TwoViewsOnOneSourceOnlyTheActiveOneScrolls)
{
    TEasyEditSource src;
    // Character 10 is the line feed, so this makes 300 lines, far more than fit into the 200 pixel
    // high views below; following the caret therefore needs scrolling.
    src.SetText(lineTexts(300).join(QLatin1Char(10)));
    TEasyEdit a, b;
    a.resize(300, 200);
    b.resize(300, 200);
    a.SetEditSource(&src);
    b.SetEditSource(&src);
    // The scrolling checks depend on which view is active, so a wrong answer here ends the test.
    // Of two views on one document, the one bound first is active.
    ASSERT_TRUE(a.IsActiveEdit());
    ASSERT_FALSE(b.IsActiveEdit());
    int aChanges = 0, bChanges = 0;
    // The counters are hooked up after both views are bound, so notifications caused by the
    // binding itself are not counted.
    a.OnSourceChanged = [&](TCustomEasyEdit *, TEasyEditSourceStates) { ++aChanges; };
    b.OnSourceChanged = [&](TCustomEasyEdit *, TEasyEditSourceStates) { ++bChanges; };
    a.SetCurrentPosition(QPoint(0, 200));
    EXPECT_GT(a.WindowLine(), 100) << "the active view follows the caret";
    EXPECT_EQ(b.WindowLine(), 0) << "the other view stays where it was";
    EXPECT_EQ(aChanges, 1);
    EXPECT_EQ(bChanges, 1) << "both hear of every update";

    // An edit reaches every view, but still only the active one scrolls to the caret.
    b.SetWindowLine(50);
    src.JumpTo(0, 280);
    src.InsertString("edit");
    // One update from the first caret move, one from JumpTo and one from InsertString make 3. Each
    // step is reported once to each view.
    EXPECT_EQ(aChanges, 3);
    EXPECT_EQ(bChanges, 3);
    EXPECT_GT(a.WindowLine(), 200);
    EXPECT_EQ(b.WindowLine(), 50);
    EXPECT_EQ(b.PaintLineText(280), "editline 280");
}

TEST(EditorSelection, StreamWithEqualCornersIsNoSelection)
{
    TEasyEdit e;
    e.SetText("abcdef\nghijkl\n");
    // The rectangle holds start column, start line, end column and end line. Here the start and
    // end are the same point, so the stream covers no character.
    e.SetSelection(TRect{2, 0, 2, 0}, TEasySelType::slStream);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    // The rectangle is cleared along with the type, so no stale corners remain for code that reads
    // only SelRect().
    EXPECT_EQ(e.SelRect(), TRect{});
    e.SetSelection(TRect{2, 0, 3, 1}, TEasySelType::slStream);
    EXPECT_EQ(e.SelType(), TEasySelType::slStream);
    EXPECT_TRUE(e.InsideBlock(2, 0));
    EXPECT_TRUE(e.InsideBlock(0, 1));
    EXPECT_FALSE(e.InsideBlock(3, 1));
}

TEST(EditorSelection, ZeroWidthBlockAndBlockModeUnderWrap)
{
    TEasyEdit e;
    e.SetText("abcdef\nghijkl\nmnopqr\n");
    e.SetSelection(TRect{2, 0, 2, 2}, TEasySelType::slBlock);
    EXPECT_EQ(e.SelType(), TEasySelType::slBlock);
    // With this option a block without width is dropped, so the same kind of rectangle now gives
    // slNone.
    e.SetOptions(e.Options() + TEasyEditorOption::eoReduceBlockSel);
    e.SetSelection(TRect{2, 0, 2, 1}, TEasySelType::slBlock);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    // Selection switched off: nothing is ever selected.
    e.SetOptions(e.Options() - TEasyEditorOption::eoEnableSelection);
    // This stream would be accepted with the option on, so only the missing eoEnableSelection can
    // explain the empty result.
    e.SetSelection(TRect{0, 0, 3, 1}, TEasySelType::slStream);
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
}

TEST(EditorSelection, StoredPositionsAndTheStreamFollowEdits)
{
    TEasyEdit e;
    e.SetText("0123456789\nabcdefghij\nklmnopqrst\n");
    // The editor keeps the position and returns a handle; later reads go through the handle
    // because the position moves with the text.
    const int h = e.AddStoredPosition(QPoint(6, 1));
    // The caret is placed left of both the stored column 6 and the selection start 5, so the
    // insertion has to push both. It is moved before selecting because a plain caret move would
    // drop the selection.
    e.SetCurrentPosition(QPoint(2, 1));
    e.SetSelection(TRect{5, 1, 8, 1}, TEasySelType::slStream);
    TCustomEasyEditSource *s = e.EditSource();
    // The pair brackets the edit: inserting moves the caret, and without the bracket that move
    // would count as one that ends the selection.
    e.BeginSelUpdate();
    s->InsertString("XYZ", false);
    e.EndSelUpdate();
    // Three characters inserted at column 2 shift the stored column from 6 to 9 and the selection
    // from 5..8 to 8..11.
    EXPECT_EQ(e.StoredPosition(h), QPoint(9, 1));
    EXPECT_EQ(e.SelRect(), (TRect{8, 1, 11, 1}));
    // A caret move outside a selection update drops the selection.
    e.SetCurrentPosition(QPoint(0, 2));
    EXPECT_EQ(e.SelType(), TEasySelType::slNone);
    // An edit on an earlier line moves nothing.
    e.SetCurrentPosition(QPoint(0, 0));
    e.BeginSelUpdate();
    s->InsertString("Q", false);
    e.EndSelUpdate();
    EXPECT_EQ(e.StoredPosition(h), QPoint(9, 1));
}

TEST(EditorPaint, SelectionColourPastTheLineEndFollowsTheOption)
{
    TEasyEdit e;
    e.resize(400, 120);
    e.SetText("ab\ncd\n");
    e.SetSelection(TRect{1, 0, 1, 1}, TEasySelType::slStream);
    const int lh = e.Painter().GetDefaultLineHeight();
    // Twenty cells right of the text start, well past the two characters of "ab", so no glyph can
    // affect the sampled pixel.
    const int x = e.TextRect().x() + 20 * e.Painter().GetDefaultCharWidth();
    TColor fg, bg;
    e.Colors().SelectionColors(false, fg, bg);
    QImage img = e.Render();
    EXPECT_EQ(QColor(img.pixel(x, lh / 2)), toQColor(bg));
    e.SetOptions(e.Options() - TEasyEditorOption::eoSelectBeyondEol);
    img = e.Render();
    // The same pixel is sampled again: the selection is still set, but the area past the line end
    // falls back to the window colour.
    EXPECT_EQ(QColor(img.pixel(x, lh / 2)), toQColor(clWindow));
}

TEST(EditorPaint, GutterAndLineNumbersAreDrawn)
{
    TEasyEdit e;
    e.resize(400, 120);
    e.SetText("a\nb\nc\n");
    e.LineNumbers().SetVisible(true);
    QImage img = e.Render();
    const int gw = e.Gutter().GetWidth();
    EXPECT_EQ(gw, 32);
    // Pixel (3, 3) is well inside the 32 pixel gutter and away from its right edge.
    EXPECT_EQ(QColor(img.pixel(3, 3)), toQColor(clBtnFace));
    EXPECT_GE(e.TextRect().x(), gw + e.LineNumberWidth());
    // A digit of the first line number is drawn in the numbers' colour somewhere in the column.
    bool dark = false;
    // Only the first row is scanned. Lightness runs from 0 to 255, so a value below 100 means ink
    // rather than the light background.
    const int lh = e.Painter().GetDefaultLineHeight();
    for (int y = 0; y < lh; ++y)
        for (int x = gw; x < gw + e.LineNumberWidth(); ++x)
            dark |= QColor(img.pixel(x, y)).lightness() < 100;
    EXPECT_TRUE(dark);
    e.SetOptions(e.Options() - TEasyEditorOption::eoPaintGutter);
    // The width itself drops to 0 with the option, so code that lays out from GetWidth() gives the
    // space back to the text.
    EXPECT_EQ(e.Gutter().GetWidth(), 0);
}

TEST(EditorPaint, LineNumbersKeepClearOfTheGutterEdgeAndTheText)
{
    TEasyEdit e;
    e.resize(400, 300);
    e.SetText("a\nb\nc\nd\ne\n");
    e.LineNumbers().SetVisible(true);
    const int cw = e.Painter().GetDefaultCharWidth();
    const int lh = e.Painter().GetDefaultLineHeight();
    const int gw = e.Gutter().GetWidth();
    // Digits, then Indent, LeftIndent and 5 pixels.
    EXPECT_EQ(e.LineNumberWidth(), cw + 2 + 0 + 5);
    const QImage img = e.Render();
    // The start values lie outside the possible range, so the first dark pixel sets both. If
    // nothing dark is found, last stays at -1 and the ASSERT below stops the test.
    int first = INT_MAX, last = -1;
    for (int y = 0; y < 5 * lh; ++y)
        for (int x = gw; x < e.TextRect().x(); ++x)
            if (QColor(img.pixel(x, y)).lightness() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, 0);
    EXPECT_GE(first, gw + 5);              // clear of the gutter's edge line
    // With the last ink at x - 4 or before, at least three blank pixel columns remain in front of
    // the text.
    EXPECT_LE(last, e.TextRect().x() - 4); // and of the text
    // Numbered down the window below the end of the file, the digits fit "14" and more.
    auto o = e.LineNumbers().Options();
    o += TEasyLineNumbersOption::lnPaintBeyondEof;
    e.LineNumbers().SetOptions(o);
    EXPECT_EQ(e.LineNumberWidth(), 2 * cw + 7);
    e.LineNumbers().SetStartFrom(95); // the bottom row's number grows to three digits
    EXPECT_EQ(e.LineNumberWidth(), 3 * cw + 7);
    o -= TEasyLineNumbersOption::lnPaintBeyondEof;
    e.LineNumbers().SetOptions(o);
    EXPECT_EQ(e.LineNumberWidth(), 3 * cw + 7); // 100 + 5 lines
    // The column narrows again when the numbers need fewer digits; the width is worked out from
    // the present settings and does not keep its largest value.
    e.LineNumbers().SetStartFrom(0);
    EXPECT_EQ(e.LineNumberWidth(), cw + 7);
}

TEST(EditorPaint, ASelectionRepaintsOnlyWhatItCovers)
{
    TEasyEdit e;
    e.resize(500, 300);
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QString(30, QChar(u'a' + i));
    e.SetLines(lines);
    e.show();
    // Paint events are delivered only to an exposed window, so the rest would be meaningless
    // without this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    view_test::TPaintedRegion painted;
    // The filter sits on the viewport because a Qt scroll area paints its contents there, not on
    // the outer widget.
    e.viewport()->installEventFilter(&painted);
    // Delivers the paint events still pending from showing the window, so they are not mistaken
    // for the first measured one.
    QCoreApplication::processEvents();
    auto paintedBy = [&](TRect r, TEasySelType t) {
        // Cleared first, so the region returned belongs to this call alone. The events have to be
        // processed before reading it, because the repaint is carried out when they are delivered.
        painted.Region = QRegion();
        e.InvalidateSelection(r, t);
        QCoreApplication::processEvents();
        return painted.Region;
    };
    const int lh = e.Painter().GetDefaultLineHeight();
    // Gives a point one pixel into the cell and halfway down the row, so a region that ends
    // exactly on a cell or row border gives a clear answer.
    auto at = [&](int x, int y) { return e.TextToPixelPoint(QPoint(x, y)) + QPoint(1, lh / 2); };

    // Within one row: from the first character to past the last one.
    QRegion r = paintedBy(TRect{2, 1, 5, 1}, TEasySelType::slStream);
    EXPECT_TRUE(r.contains(at(2, 1)));
    EXPECT_TRUE(r.contains(at(4, 1)));
    // The probe is four columns past the end at 5, so a repaint somewhat wider than the selection
    // still passes, but one of the entire row does not.
    EXPECT_FALSE(r.contains(at(9, 1)));
    EXPECT_FALSE(r.contains(at(3, 2)));
    // Over rows: the first row from its start on, the rows between, the last to its end.
    r = paintedBy(TRect{10, 1, 4, 3}, TEasySelType::slStream);
    EXPECT_TRUE(r.contains(at(20, 1)));
    EXPECT_FALSE(r.contains(at(5, 1)));
    EXPECT_TRUE(r.contains(at(0, 2)));
    EXPECT_TRUE(r.contains(at(3, 3)));
    EXPECT_FALSE(r.contains(at(10, 3)));
    EXPECT_FALSE(r.contains(at(3, 4)));
    // A column block: its rectangle only.
    r = paintedBy(TRect{3, 2, 6, 5}, TEasySelType::slBlock);
    EXPECT_TRUE(r.contains(at(4, 4)));
    EXPECT_FALSE(r.contains(at(1, 4)));
    EXPECT_FALSE(r.contains(at(12, 3)));
    // Nothing for no selection.
    EXPECT_TRUE(paintedBy(TRect{3, 2, 6, 5}, TEasySelType::slNone).isEmpty());
}

TEST(EditorPaint, HighlightedCssUsesTheStylesColours)
{
    // Declared before the editor: locals are destroyed in reverse order, so the parser outlives
    // the editor that uses it.
    TEasyEditorParser css;
    css.setObjectName("CSSParser");
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    ASSERT_TRUE(InitParserScript(css));
    TEasyEdit e;
    e.resize(400, 80);
    e.SetParser(&css);
    e.SetText("/* note */ a { color: red; }\n");
    const QImage img = e.Render();
    // Colours present in the text area besides the background: more than one style.
    QSet<QRgb> colours;
    const QRect t = e.TextRect();
    const int lh = e.Painter().GetDefaultLineHeight();
    for (int y = 0; y < lh; ++y)
        for (int x = t.x(); x < t.x() + 28 * e.Painter().GetDefaultCharWidth(); ++x) {
            const QColor c(img.pixel(x, y));
            // Keeps strongly coloured or nearly black pixels, which leaves out the white
            // background and pale glyph edges. The mask drops the low four bits of each channel,
            // so close shades count once: 0xFF0000 and 0xF80800 both become 0xF00000. The 28
            // columns scanned are the full length of the line.
            if (c.saturation() > 100 || c.lightness() < 60)
                colours.insert(img.pixel(x, y) & 0xF0F0F0);
        }
    EXPECT_GE(colours.size(), 2);
}

TEST(EditorPaint, TabColumnsReadTheTokenOfTheirCharacter)
{
    TEasyEdit e;
    // The tab has to stay a single character in the document for this test; painting then expands
    // it to eight blanks.
    e.SetSourceOptions(e.SourceOptions() | srUseTab);
    e.SetText("\tx\n");
    EXPECT_EQ(e.PaintLineText(0), "        x");
    // PutData counts characters of the stored line from 1, while PaintTokenStyle below counts
    // columns of the expanded line from 0.
    e.Lines()->PutData(0, 1, 1, 3); // the tab
    e.Lines()->PutData(0, 2, 1, 7); // the x
    // Columns 0 to 7 all belong to the tab and share its token, column 8 is the x, and column 9 is
    // past the end and has no token.
    EXPECT_EQ(e.PaintTokenStyle(0, 0), 3);
    EXPECT_EQ(e.PaintTokenStyle(0, 7), 3);
    EXPECT_EQ(e.PaintTokenStyle(0, 8), 7);
    EXPECT_EQ(e.PaintTokenStyle(0, 9), NoTokenCode);
}

TEST(EditorBinding, OptionsTellTheSourceWhatToKeepAndColoursReachTheParser)
{
    TEasyEditorParser css;
    css.setObjectName("CSSParser");
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    ASSERT_TRUE(InitParserScript(css));
    TEasyEdit e;
    e.SetParser(&css);
    EXPECT_EQ(e.Color(), css.GetDefaultColor()) << "the editor takes the highlighter's colour";
    e.SetOptions(e.Options() + TEasyEditorOption::eoHighlightBrackets);
    EXPECT_TRUE(e.EditSource()->NeedBrackets());
    EXPECT_TRUE(e.EditSource()->NeedSpecialWords());
    e.SetOptions(e.Options() - TEasyEditorOption::eoHighlightBrackets);
    EXPECT_TRUE(e.EditSource()->NeedBrackets()) << "never told to drop them";

    // Colours travel both ways: attaching the parser gave the editor its colour, and now setting
    // the editor's colour writes it into the parser.
    e.SetColor(rgb(30, 30, 30));
    EXPECT_EQ(css.GetDefaultColor(), rgb(30, 30, 30));
    e.Colors().SetSelBackColor(rgb(1, 2, 3));
    // The selection colours are kept as a style that is looked up by name. A missing name gives a
    // negative index, hence the check before Items().
    const int sel = css.Styles().IndexOfName("Active Selection");
    ASSERT_GE(sel, 0);
    EXPECT_EQ(css.Styles().Items(sel)->Color(), rgb(1, 2, 3));
}

TEST(EditorPaint, HighlightersCustomStyleFunctionHasTheLastWord)
{
    TEasyEditorParser css;
    css.setObjectName("CSSParser");
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    ASSERT_TRUE(InitParserScript(css));
    int calls = 0;
    // The colours are passed by reference, so the function changes what is painted by assigning to
    // them. Leaving them alone keeps the colours already chosen.
    css.SetCustomStyleFunction([&](QObject *, QObject *edit, int, int line, int, int,
                                   const QString &, int, const QString &, const QString &,
                                   TEasyColor &bk, TEasyColor &, TEasyFontStyles &) {
        ++calls;
        EXPECT_NE(dynamic_cast<TEasyEdit *>(edit), nullptr);
        if (line == 1)
            bk = rgb(0, 200, 0);
    });
    TEasyEdit e;
    e.resize(300, 80);
    e.SetParser(&css);
    e.SetText("a { }\nb { }\n");
    const QImage img = e.Render();
    const int lh = e.Painter().GetDefaultLineHeight();
    EXPECT_GT(calls, 0);
    // One pixel in from the top left corner of the second row, where the background shows rather
    // than the glyph.
    EXPECT_EQ(QColor(img.pixel(e.TextRect().x() + 1, lh + 1)), QColor(0, 200, 0));
    EXPECT_NE(QColor(img.pixel(e.TextRect().x() + 1, 1)), QColor(0, 200, 0));
}

TEST(EditorSelection, SettingASelectionIsRecordedInAMacro)
{
    TEasyEdit e;
    e.SetText("abcdef\n");
    TCustomEasyEditSource *s = e.EditSource();
    s->StartRecordingMacro();
    e.SetSelection(TRect{1, 0, 3, 0}, TEasySelType::slStream);
    s->StopRecordingMacro();
    // Last() needs at least one record, so an empty macro ends the test here.
    ASSERT_GE(s->MacroList().Count(), 1);
    const TEasyUndoRecord &r = s->MacroList().Last();
    EXPECT_EQ(r.Operation, oprMacroSetSelection);
    ASSERT_NE(r.Data, nullptr);
    // The selection type travels as a number in DeltaX, so playback code has to read it from
    // there; the pointer is checked first.
    EXPECT_EQ(r.Data->DeltaX, int(TEasySelType::slStream));
}
