/*
 * Drives a shown editor through its pop-up list, code templates, hints and fold marks, then checks
 * the text, caret and timers that result. Tests install handlers on the fixture's editor to decide
 * what is offered, and open the list either at once with ExecAutoCompleteNow or after a pause with
 * ExecAutoComplete. Keys are then sent to the list widget, which passes typing on to the editor,
 * so one test can follow the rows and the text together. The open popup is reached through a free
 * function rather than the editor, so it has to be closed between tests.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyPopupForm.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

namespace {

struct EditorPopup : ::testing::Test {
    TEasyEdit edit;
    void SetUp() override
    {
        edit.resize(500, 300);
        edit.show();
    }
    void TearDown() override
    {
        // A popup left open would carry over into the next test. The deferred deletes are
        // delivered by hand because objects given to deleteLater would otherwise wait for an event
        // loop, while edit is destroyed soon after this returns.
        CloseEasyPopup(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setText(const QString &text, int x, int y)
    {
        edit.EditSource()->SetText(text);
        edit.EditSource()->JumpTo(x, y);
    }
    QString line(int i) { return edit.EditSource()->Strings()[i]; }
    QPoint caret() { return edit.CurrentPosition(); }
    TEasyListBox *list() { return edit.PopupListBox(); }
    QStringList shown()
    {
        QStringList r;
        for (int i = 0; i < list()->Items().size(); ++i)
            r << list()->Painter().ReadCodeString(i, 2);
        return r;
    }
    // The program's auto-complete: CSS properties, plain or filtered.
    void offerProperties(bool filter)
    {
        // Captions and codes are parallel lists, so both follow the order of codes. That order and
        // the shared prefixes matter to the tests: "background" is row 2, "col" fits three names
        // and "colo" two.
        edit.OnAutoComplete = [this, filter](TCustomEasyEdit *, QStringList &strings, QChar,
                                             bool &allow, bool &filterOut) {
            const QStringList codes{"color", "column-count", "background", "colour"};
            for (const QString &c : codes)
                strings << QStringLiteral("{\\b ") + c + QStringLiteral("}|property");
            edit.PopupWindow().CodeStrings() = codes;
            allow = true;
            filterOut = filter;
        };
    }
};

} // namespace

TEST_F(EditorPopup, TemplateAcceptedFromTheListLeavesCaretAtMarker)
{
    TEasyCodeTemplate &t = edit.CodeTemplates().Add();
    t.Name = QStringLiteral("for");
    t.Desc = QStringLiteral("loop");
    t.Code = QStringList{QStringLiteral("for (;;) {"), QStringLiteral("  ") + QChar(1),
                         QStringLiteral("}")};
    TEasyCodeTemplate &u = edit.CodeTemplates().Add();
    u.Name = QStringLiteral("fore");
    u.Code = QStringList{QStringLiteral("fore")};

    // The caret stands behind "fo" at 8 + 2 = 10. Neither template is named exactly "fo", so the
    // list opens, and the ";" behind the caret ends up after the template's last line.
    setText(QStringLiteral("        fo;"), 10, 0);
    edit.ShowCodeTemplates(0);
    ASSERT_NE(CurrentEasyPopup(), nullptr);
    EXPECT_TRUE(edit.PopupWindowVisible());
    EXPECT_EQ(list()->Items().size(), 2);
    EXPECT_EQ(list()->GetSelectedIndex(), 0); // "for" matches the word at the caret
    QTest::keyClick(list(), Qt::Key_Return);

    EXPECT_EQ(line(0), QStringLiteral("        for (;;) {"));
    EXPECT_EQ(line(1), QStringLiteral("          "));
    EXPECT_EQ(line(2), QStringLiteral("        };"));
    EXPECT_EQ(caret(), QPoint(10, 1));
    EXPECT_FALSE(edit.PopupWindowVisible());
    EXPECT_FALSE(edit.InTemplateCallBack());
    EXPECT_FALSE(edit.EditSource()->TemplateInsFlag);
}

// The one name offered equals the word before the caret, so there is nothing to choose and no list
// opens. The template has no marker, so the caret ends behind "<br>", at 2 + 4 = 6.
TEST_F(EditorPopup, SingleExactTemplateIsInsertedAtOnce)
{
    TEasyCodeTemplate &t = edit.CodeTemplates().Add();
    t.Name = QStringLiteral("br");
    t.Code = QStringList{QStringLiteral("<br>")};
    edit.OnAutoComplete = [](TCustomEasyEdit *, QStringList &l, QChar key, bool &, bool &) {
        EXPECT_EQ(key, QChar(0));
        l << QStringLiteral("br");
    };
    setText(QStringLiteral("x br"), 4, 0);
    edit.ShowCodeTemplates(0);
    EXPECT_EQ(CurrentEasyPopup(), nullptr);
    EXPECT_EQ(line(0), QStringLiteral("x <br>"));
    EXPECT_EQ(caret(), QPoint(6, 0));
}

// A template of several lines at column 8 of a line indented by blanks puts each line at
// column 8; after an indent of tabs only (tabs kept as tabs), the word typed goes and the
// lines take the tabs in front. The code-1 marker leaves the caret where it stood.
TEST_F(EditorPopup, MultiLineTemplateKeepsTheColumn)
{
    TEasyCodeTemplate &t = edit.CodeTemplates().Add();
    t.Name = QStringLiteral("ul");
    t.Code = QStringList{QStringLiteral("<ul>"), QStringLiteral("  <li>") + QChar(1),
                         QStringLiteral("</ul>")};
    edit.OnAutoComplete = [](TCustomEasyEdit *, QStringList &l, QChar, bool &, bool &) {
        l << QStringLiteral("ul");
    };
    setText(QStringLiteral("        ul\nnext"), 10, 0);
    edit.ShowCodeTemplates(0);
    EXPECT_EQ(line(0), QStringLiteral("        <ul>"));
    EXPECT_EQ(line(1), QStringLiteral("          <li>"));
    EXPECT_EQ(line(2), QStringLiteral("        </ul>"));
    EXPECT_EQ(line(3), QStringLiteral("next"));
    EXPECT_EQ(caret(), QPoint(14, 1));

    edit.SetSourceOptions(edit.SourceOptions() | srUseTab);
    setText(QStringLiteral("\tul"), 0, 0);
    edit.EditSource()->JumpTo(edit.GetRelativeChar(0, 3), 0);
    edit.ShowCodeTemplates(0);
    EXPECT_EQ(edit.Lines()->GetStr(0), QStringLiteral("\t<ul>"));
    EXPECT_EQ(edit.Lines()->GetStr(1), QStringLiteral("\t  <li>"));
    EXPECT_EQ(edit.Lines()->GetStr(2), QStringLiteral("\t</ul>"));
    EXPECT_EQ(caret(), QPoint(edit.GetRelativeChar(1, 7), 1));
}

// Without the filter, typing only moves the selection. The request starts at column 4 and its end
// follows the typing to 4 + 3 = 7. Accepting replaces that stretch with ten letters, so the caret
// lands on 14 while the recorded end still reads 7.
TEST_F(EditorPopup, TypingIntoTheListTypesAndAcceptingReplacesTheWord)
{
    offerProperties(false);
    setText(QStringLiteral("a { "), 4, 0);
    edit.ExecAutoCompleteNow(QLatin1Char(' '));
    ASSERT_NE(CurrentEasyPopup(), nullptr);
    EXPECT_EQ(edit.AutoCompletePos(), QPoint(4, 0));
    QTest::keyClicks(list(), QStringLiteral("bac"));
    EXPECT_EQ(line(0), QStringLiteral("a { bac"));
    EXPECT_EQ(list()->GetSelectedIndex(), 2);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(line(0), QStringLiteral("a { background"));
    EXPECT_EQ(caret(), QPoint(14, 0));
    EXPECT_EQ(edit.AutoCompletePosEnd(), QPoint(7, 0));
}

TEST_F(EditorPopup, AcceptingWhatWasTypedChangesNothing)
{
    offerProperties(false);
    int inserted = 0;
    edit.OnAfterInsertPopup = [&inserted](TCustomEasyEdit *) { ++inserted; };
    setText(QStringLiteral("a { "), 4, 0);
    edit.ExecAutoCompleteNow(QLatin1Char(' '));
    QTest::keyClicks(list(), QStringLiteral("color"));
    // Counted after the typing, so the difference covers only what Tab records. It is the measure
    // for the second run below.
    const int first = edit.EditSource()->UndoList().Count();
    QTest::keyClick(list(), Qt::Key_Tab);
    const int plainSteps = edit.EditSource()->UndoList().Count() - first;
    EXPECT_EQ(line(0), QStringLiteral("a { color"));
    EXPECT_EQ(caret(), QPoint(9, 0));
    EXPECT_EQ(inserted, 1);

    // The same after a tab kept as a tab: the text typed is read by character.
    edit.SetSourceOptions(edit.SourceOptions() | srUseTab);
    edit.EditSource()->SetText(QStringLiteral("\t"));
    // Character 1 is behind the tab, whatever its width. A typed word cut out by column would not
    // equal "color" here, and replacing it would add undo steps.
    edit.EditSource()->JumpTo(edit.GetRelativeChar(0, 1), 0);
    edit.ExecAutoCompleteNow(QLatin1Char(' '));
    QTest::keyClicks(list(), QStringLiteral("color"));
    const int steps = edit.EditSource()->UndoList().Count();
    QTest::keyClick(list(), Qt::Key_Tab);
    EXPECT_EQ(edit.Lines()->GetStr(0), QStringLiteral("\tcolor"));
    EXPECT_EQ(edit.EditSource()->UndoList().Count() - steps, plainSteps) << "nothing replaced";
}

TEST_F(EditorPopup, FilterModeNarrowsWidensAndKeepsMarkersOut)
{
    // With the filter on, rows that do not fit the typed text leave the list: "col" drops
    // "background" and the next "o" drops "column-count". Backspace has to bring that one back, so
    // narrowing must not lose rows for good.
    offerProperties(true);
    setText(QStringLiteral("p { "), 4, 0);
    edit.ExecAutoCompleteNow(QLatin1Char(' '));
    ASSERT_NE(CurrentEasyPopup(), nullptr);
    EXPECT_EQ(shown().size(), 4);
    QTest::keyClicks(list(), QStringLiteral("col"));
    EXPECT_EQ(shown(), (QStringList{"color", "column-count", "colour"}));
    QTest::keyClicks(list(), QStringLiteral("o"));
    EXPECT_EQ(shown(), (QStringList{"color", "colour"}));
    QTest::keyClick(list(), Qt::Key_Backspace);
    EXPECT_EQ(line(0), QStringLiteral("p { col"));
    EXPECT_EQ(shown(), (QStringList{"color", "column-count", "colour"}));
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    // No handler read the item-type markers: only the item's code goes in.
    EXPECT_EQ(line(0), QStringLiteral("p { column-count"));

    // A handler that keeps the markers does not get them into the text either.
    edit.OnBeforeInsertPopup = [](TCustomEasyEdit *, QString &s, bool &) {
        // The string is passed by reference and goes on to be inserted, so the handler can add to
        // it while the markers are still in front.
        EXPECT_TRUE(s.startsWith(QStringLiteral("#ITEMTYPESTART#color#ITEMTYPEEND#")));
        s += QStringLiteral(": ");
    };
    setText(QStringLiteral("p { "), 4, 0);
    edit.ExecAutoCompleteNow(QLatin1Char(' '));
    QTest::keyClicks(list(), QStringLiteral("c"));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_FALSE(line(0).contains(QLatin1Char('#')));
    EXPECT_TRUE(line(0).startsWith(QStringLiteral("p { color")));
}

// The key does two things: it closes the list, with exactly one OnPopupClosed call, and still
// reaches the editor, moving the caret from 6 to 5.
TEST_F(EditorPopup, LeftClosesTheListAndMovesTheCaret)
{
    offerProperties(false);
    int closed = 0;
    edit.OnPopupClosed = [&closed](TCustomEasyEdit *) { ++closed; };
    setText(QStringLiteral("a { co"), 6, 0);
    edit.ExecAutoCompleteNow(QLatin1Char('o'));
    ASSERT_NE(CurrentEasyPopup(), nullptr);
    QTest::keyClick(list(), Qt::Key_Left);
    EXPECT_EQ(CurrentEasyPopup(), nullptr);
    EXPECT_EQ(caret(), QPoint(5, 0));
    EXPECT_EQ(line(0), QStringLiteral("a { co"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(edit.PopupWindowVisible());
}

TEST_F(EditorPopup, SchedulingRules)
{
    offerProperties(false);
    setText(QStringLiteral("a"), 1, 0);
    edit.ExecAutoComplete(QLatin1Char('a'));
    EXPECT_TRUE(edit.AutoCompleteTimerActive());
    EXPECT_EQ(edit.AutoCompletePos(), QPoint(1, 0));

    // Each key typed during the pause schedules a request of its own, from where it was
    // typed and for what it typed; the request is made once the typist pauses.
    for (const QString &typed : {QStringLiteral("d"), QStringLiteral("di"), QStringLiteral("-")}) {
        SCOPED_TRACE(typed.toStdString());
        setText(QStringLiteral("<"), 1, 0);
        // A default QChar is null, which tells the wait below that the handler has not run yet.
        // The handler refuses with allow = false, so no list opens to disturb the next round.
        QChar asked;
        edit.OnAutoComplete = [&asked](TCustomEasyEdit *, QStringList &, QChar c, bool &allow,
                                       bool &) {
            asked = c;
            allow = false;
        };
        edit.SetAutoCompletePause(200);
        edit.ExecAutoComplete(QLatin1Char('<'));
        QTest::keyClicks(&edit, typed);
        EXPECT_TRUE(edit.AutoCompleteTimerActive());
        // The caret starts at 1, behind "<". Typing "di" moves it to 3, and the request must then
        // ask for "i", not for the "<" that started the first pause.
        EXPECT_EQ(edit.AutoCompletePos(), QPoint(1 + int(typed.size()), 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isNull(); }, 2000));
        EXPECT_EQ(asked, typed.back());
    }
    edit.SetAutoCompletePause(500);
    // This also replaces the loop's last handler, which refers to a variable that ended with the
    // loop.
    offerProperties(false);
    setText(QStringLiteral("a"), 1, 0);

    // Not while a macro records.
    edit.EditSource()->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
    edit.ExecAutoComplete(QLatin1Char('a'));
    EXPECT_FALSE(edit.AutoCompleteTimerActive());
    // Recording has to end here, so that the missing timer in the next check is down to the open
    // list.
    edit.EditSource()->SetMacroState(TEasyEditSourceMacroState::csNoAction);

    // Not a second time while the list shows.
    edit.ExecAutoCompleteNow(QLatin1Char('a'));
    ASSERT_NE(CurrentEasyPopup(), nullptr);
    edit.ExecAutoComplete(QLatin1Char('b'));
    EXPECT_FALSE(edit.AutoCompleteTimerActive());
    edit.HidePopupListBox();

    // A showing hint blocks, except for "!".
    edit.OnAutoComplete = nullptr;
    int asked = 0;
    // With no auto-complete handler the request goes on to this one. The count is 1 after "a",
    // stays 1 after "b" because the hint is up, and becomes 2 after "!".
    edit.OnDisplayHint = [&asked](TCustomEasyEdit *, QString &s, QChar, bool &allow) {
        ++asked;
        s = QStringLiteral("hint");
        allow = true;
    };
    edit.ExecAutoCompleteNow(QLatin1Char('a'));
    ASSERT_TRUE(edit.PopupHint()->Visible());
    edit.ExecAutoCompleteNow(QLatin1Char('b'));
    EXPECT_EQ(asked, 1);
    edit.ExecAutoCompleteNow(QLatin1Char('!'));
    EXPECT_EQ(asked, 2);
    edit.HidePopupHint();
    EXPECT_FALSE(edit.PopupHint()->Visible());
}

TEST_F(EditorPopup, FoldHintShowsTwentyHiddenLines)
{
    QStringList text{QStringLiteral("a {")};
    for (int i = 1; i <= 30; ++i)
        text << QStringLiteral("  line%1 {x}").arg(i);
    text << QStringLiteral("}");
    setText(text.join(QStringLiteral("\r\n")), 0, 0);
    TCustomEasyEditSource *s = edit.EditSource();
    s->SetOptions(s->Options() | srAllowHiddenLines);
    edit.SetCollapseOptions(
        {TEasyCollapseOption::coPaintCollapsedButtons, TEasyCollapseOption::coShowCollapsedHints});
    TEasyStrings &st = s->Strings();
    st.SetHideLines(true);
    st.SetCollapsed(0, true);
    for (int i = 1; i <= 30; ++i)
        st.SetLineVisible(i, false);

    // The mark follows the line's text: "a {" is 3 long, "..." 3 more.
    struct {
        // The mark covers characters 3 to 5, so 2 and 6 are just off it. A startChar of 0 answers
        // like -1 for characters 2 and 3, while a start of 6, past the line's own text, finds no
        // mark.
        int startChar, aChar;
        bool on;
    } cases[] = {{-1, 2, false}, {-1, 3, true}, {-1, 5, true}, {-1, 6, false},
                 {0, 3, true},   {0, 2, false}, {6, 9, false}};
    for (const auto &c : cases)
        EXPECT_EQ(edit.IsOnCollapsedMark(0, c.startChar, c.aChar), c.on)
            << c.startChar << "," << c.aChar;
    EXPECT_FALSE(edit.IsOnCollapsedMark(1, -1, 20));

    // ShowFoldHint takes no position, so it must be set beforehand; (3, 0) is the mark's first
    // character. The direct call skips the hint pause.
    edit.SetCollapseHintPos(QPoint(3, 0));
    edit.ShowFoldHint();
    TEasyHint *hint = edit.PopupHint();
    ASSERT_TRUE(hint->Visible());
    EXPECT_FALSE(hint->AutoHide);
    EXPECT_EQ(hint->HintWindow()->LineCount(), 20);
    const QStringList shownLines = hint->Caption().split(QStringLiteral("\r\n"));
    // The twentieth line gets "..." because ten more are hidden. Its braces come escaped, since
    // braces also write formatting, as in the captions of offerProperties.
    EXPECT_EQ(shownLines.last(), QStringLiteral("  line20 \\{x\\}..."));

    edit.StopHintTimer();
    EXPECT_FALSE(hint->Visible());
}

// Typing schedules auto-complete through the pause timer, and hides a hint
// unless it was shown to survive typing.
TEST_F(EditorPopup, TypingSchedulesAutoCompleteAndHidesTransientHints)
{
    setText(QStringLiteral("a { }"), 4, 0);
    edit.OnDisplayHint = nullptr;
    QTest::keyClick(&edit, Qt::Key_C);
    EXPECT_EQ(line(0), QStringLiteral("a { c}"));
    EXPECT_TRUE(edit.AutoCompleteTimerActive());
    // A handler may keep a character from opening the list; it is typed all the same.
    edit.StopAutoCompleteTimer();
    edit.OnQueryPopupChar = [](TCustomEasyEdit *, QChar k, bool &popup) { popup = k != u';'; };
    QTest::keyClick(&edit, Qt::Key_Semicolon);
    EXPECT_EQ(line(0), QStringLiteral("a { c;}"));
    EXPECT_FALSE(edit.AutoCompleteTimerActive());
    edit.OnQueryPopupChar = nullptr;

    const QPoint at = edit.mapToGlobal(QPoint(20, 20));
    struct Row {
        bool keepActive;
        bool visibleAfterTyping;
    } rows[] = {{false, false}, {true, true}};
    for (const Row &r : rows) {
        // The last argument decides whether the hint outlives the "o" typed next. Each round ends
        // by hiding it, so the following row starts without one.
        edit.ShowPopupHintEx(QStringLiteral("hint"), at, false, r.keepActive);
        ASSERT_TRUE(edit.PopupHint()->Visible());
        QTest::keyClick(&edit, Qt::Key_O);
        EXPECT_EQ(edit.PopupHint()->Visible(), r.visibleAfterTyping) << r.keepActive;
        edit.HidePopupHint();
    }
}

// Resting the pointer on a folded block's mark starts the hint pause; leaving it
// stops the pause and hides the preview.
TEST_F(EditorPopup, PointerOnFoldedMarkStartsTheHintPause)
{
    setText(QStringLiteral("a {\n  color: red;\n  margin: 0;\n}\nb { }"), 0, 0);
    edit.SetSourceOptions(edit.SourceOptions() | srAllowHiddenLines);
    TEasyStrings &s = edit.EditSource()->Strings();
    for (int i = 1; i <= 3; ++i) {
        s.SetHiddenLevel(i, 1);
        s.SetVisible(i, false);
    }
    s.SetCollapsed(0, true);
    edit.viewport()->update();

    const int lh = edit.Painter().GetDefaultLineHeight();
    QPoint mark(-1, -1);
    // Walks along the middle of the first row, pixel by pixel, until a point falls on the mark, so
    // the test does not depend on the font's width. The starting -1 ends the search at the first
    // hit and shows afterwards whether there was one.
    for (int x = edit.TextRect().x(); x < edit.viewport()->width() && mark.x() < 0; ++x)
        if (edit.IsOnCollapsedMark(0, -1, edit.PixelToTextPoint(QPoint(x, lh / 2)).x()))
            mark = QPoint(x, lh / 2);
    ASSERT_GE(mark.x(), 0) << "no collapsed mark on the folded line";

    QTest::mouseMove(edit.viewport(), mark);
    EXPECT_TRUE(edit.HintTimerActive());
    // Half way down the fourth row, near the left edge, is well away from the mark on the first
    // row.
    QTest::mouseMove(edit.viewport(), QPoint(edit.TextRect().x() + 2, 3 * lh + lh / 2));
    EXPECT_FALSE(edit.HintTimerActive());
}
