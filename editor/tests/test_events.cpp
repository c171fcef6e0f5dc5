/*
 * Sends the editor wheel, scroll bar, mouse and edit control requests and checks the view
 * position, the callbacks and the returned values. Some tests call the editor's methods directly,
 * others send real Qt events to the viewport, so both routes are covered. WindowLine and
 * WindowChar are the first line and column in view, counted from 0, and scrolling keeps them
 * within the text. The remaining tests cover painting between BeginUpdate and EndUpdate and an
 * exception thrown by a user's callback.
 */
#include "editor/EasyEditor.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace editor;

namespace {

QStringList numbered(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("line %1").arg(i);
    return l;
}

} // namespace

TEST(EditorEvents, WheelAccumulatesHalfSteps)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetLines(numbered(300));
    e.SetWindowLine(100);
    // The system setting may be 0, so at least one line per notch is expected.
    const int step = std::max(1, QApplication::wheelScrollLines());
    e.MouseWheel(-60, Qt::NoModifier);
    EXPECT_EQ(e.WindowLine(), 100);
    // A notch is 120. Half of one moves nothing but is remembered, and the next -60 completes it,
    // scrolls one step and leaves 0.
    EXPECT_EQ(e.WheelDelta(), -60);
    e.MouseWheel(-60, Qt::NoModifier);
    EXPECT_EQ(e.WindowLine(), 100 + step);
    EXPECT_EQ(e.WheelDelta(), 0);
    e.MouseWheel(240, Qt::NoModifier);
    EXPECT_EQ(e.WindowLine(), 100 + step - 2 * step);
    // Up at the top stays at 0; down at the bottom stops at the last row.
    e.MouseWheel(120 * 1000, Qt::NoModifier);
    EXPECT_EQ(e.WindowLine(), 0);
    e.MouseWheel(-120 * 1000, Qt::NoModifier);
    // The last line may scroll up to the top of the window, so the limit is 299 for 300 lines and
    // not a page less.
    EXPECT_EQ(e.WindowLine(), 299);
    // Shift scrolls sideways.
    e.SetWindowChar(5);
    e.MouseWheel(-120, Qt::ShiftModifier);
    // With Shift a full notch moves one column here, against two for a notch of the sideways wheel
    // in the next test.
    EXPECT_EQ(e.WindowChar(), 6);
    EXPECT_EQ(e.WindowLine(), 299);
    // The real event goes the same way.
    QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e.viewport(), &ev);
    EXPECT_EQ(e.WindowLine(), 299 - step);
}

// The sideways wheel (a tilted wheel, a touchpad's sideways swipe): every 60 of its delta
// is a column, rightwards for a negative delta as Qt gives it.
TEST(EditorEvents, SidewaysWheelScrollsAColumnPerHalfNotch)
{
    const struct {
        int Delta; // Qt's angleDelta().x()
        int Columns;
    } cases[] = {{-120, 2}, {120, -2}, {-60, 1}, {60, -1}, {-30, 0}, {-360, 6}, {-180, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Delta);
        // A new editor for each case, so that no remainder of an earlier delta, such as the -30,
        // carries over.
        TEasyEdit e;
        e.resize(400, 200);
        e.SetLines(QStringList{QString(500, QLatin1Char('x'))});
        // Starting at column 20 of a 500-character line leaves room both ways; at column 0 the
        // leftward cases would be stopped by the edge.
        e.SetWindowChar(20);
        QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(c.Delta, 0), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.viewport(), &ev);
        EXPECT_EQ(e.WindowChar(), 20 + c.Columns);
        EXPECT_EQ(e.WindowLine(), 0);
    }
}

TEST(EditorEvents, OnScrollCarriesTheScrollCode)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetScrollBars(TScrollStyle::ssBoth);
    e.SetLines(numbered(300));
    std::vector<std::pair<bool, int>> seen;
    e.OnScroll = [&](TCustomEasyEdit *, bool vertical, int code) {
        seen.emplace_back(vertical, code);
    };
    using P = std::vector<std::pair<bool, int>>;

    // triggerAction stands in for the user working the bar, unlike SetWindowLine below, which must
    // not raise OnScroll.
    e.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(seen, (P{{true, 1}}));
    seen.clear();
    e.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    e.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    e.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(seen, (P{{true, 3}, {false, 1}, {true, 6}}));
    seen.clear();
    // One notch of the wheel: one scroll, code 4.
    QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e.viewport(), &ev);
    EXPECT_EQ(seen, (P{{true, 4}}));
    seen.clear();
    // Moving the view from code is no scroll command.
    e.SetWindowLine(50);
    e.SetWindowChar(3);
    EXPECT_TRUE(seen.empty());
}

TEST(EditorEvents, EndOfScrollingRefreshesTheWrappedRowsBar)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetScrollBars(TScrollStyle::ssBoth);
    e.SetLines(numbered(300));
    QScrollBar *bar = e.verticalScrollBar();
    const int full = bar->maximum();
    int before = 0;
    e.OnBeforeScroll = [&](TCustomEasyEdit *, bool, int code, int &) { before += code == 8; };
    // Without word wrap the end of scrolling does nothing at all.
    bar->setMaximum(7);
    e.ScrollVert(8);
    EXPECT_EQ(bar->maximum(), 7);
    // OnBeforeScroll is still raised for code 8, even though the bar is left alone.
    EXPECT_EQ(before, 1);
    // Under word wrap it gives the bar the rows counted by then.
    e.SetWordWrap(true);
    bar->setMaximum(7);
    e.ScrollVert(8);
    // The lines are short enough not to wrap, so the row count, and with it the maximum, is the
    // same as before wrapping.
    EXPECT_EQ(bar->maximum(), full);
}

TEST(EditorEvents, EditControlRequestsUseLinearOffsets)
{
    TEasyEdit e;
    e.SetLines({"abc", "de", "", "fgh"});
    // 0..3 "abc", 5..6 "de", 9 "", 11..13 "fgh": 14 characters with breaks counted as 2.
    EXPECT_EQ(e.EmSetSel(0, -1), 14);
    // Both offsets are packed into one number: the start in the low 16 bits, the end in the high
    // 16.
    EXPECT_EQ(e.EmGetSel(), quint32(0) | (quint32(14) << 16));
    // Offsets 1 to 6 take in "bc", the two characters of the break and "d", which makes five.
    EXPECT_EQ(e.EmSetSel(1, 6), 5);
    EXPECT_EQ(e.EmGetSelText(), "bc\r\nd");
    int s = -1, t = -1;
    e.EmExGetSel(s, t);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(t, 6);
    EXPECT_EQ(e.EmLineIndex(3), 11);
    EXPECT_EQ(e.EmLineFromChar(11), 3);
    // Offset 9 is the empty line's only position: "de" ends at 7 and its break takes two more.
    EXPECT_EQ(e.EmLineFromChar(9), 2);
    EXPECT_EQ(e.EmGetLine(3, 2), "fg");
    EXPECT_EQ(e.EmGetTextRange(5, 13), "de\r\n\r\nfg");
    e.SetSelection(TRect{}, TEasySelType::slNone);
    EXPECT_EQ(e.EmGetSel(), 0u);
    EXPECT_EQ(e.EmGetLineCount(), 4);

    e.SetWantTabs(true);
    e.SetWantReturns(false);
    EXPECT_EQ(e.GetDlgCode(), 0x83u);
    e.SetWantReturns(true);
    // The two results differ only in the bit 0x04, which follows WantReturns.
    EXPECT_EQ(e.GetDlgCode(), 0x87u);
}

TEST(EditorEvents, LineScrollKeepsInRange)
{
    TEasyEdit e;
    e.resize(400, 200);
    e.SetLines(numbered(50));
    // Columns come first, then lines, both relative to the present view.
    EXPECT_TRUE(e.EmLineScroll(3, 10));
    EXPECT_EQ(e.WindowLine(), 10);
    EXPECT_EQ(e.WindowChar(), 3);
    e.EmLineScroll(-10, -100);
    EXPECT_EQ(e.WindowLine(), 0);
    EXPECT_EQ(e.WindowChar(), 0);
    e.EmLineScroll(0, 1000);
    EXPECT_EQ(e.WindowLine(), 49);
}

TEST(EditorEvents, NothingPaintedWhileUpdating)
{
    TEasyEdit e;
    e.resize(300, 100);
    e.SetColor(platform::rgb(10, 20, 30));
    e.SetLines({"text"});
    e.BeginUpdate();
    QImage img = e.Render();
    // Render starts from white: a paint would have laid the background down.
    EXPECT_EQ(QColor(img.pixel(200, 50)), QColor(Qt::white));
    e.EndUpdate();
    img = e.Render();
    EXPECT_EQ(QColor(img.pixel(200, 50)), QColor(10, 20, 30));
}

TEST(EditorEvents, ExceptionInInputIsLoggedNotSwallowedSilently)
{
    TEasyEdit e;
    e.resize(300, 100);
    e.SetLines({"text"});
    e.OnGutterClick = [](TCustomEasyEdit *, int, int, TShiftState) {
        throw std::runtime_error("gutter handler failed");
    };
    // A Qt message handler is a plain function pointer, so the lambda cannot capture; it reaches
    // the list because that is static. The list outlives the test, hence the clear().
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
            if (t == QtWarningMsg)
                warnings << m;
        });
    const QPoint p(2, 5);
    QMouseEvent press(QEvent::MouseButtonPress, p, e.viewport()->mapToGlobal(QPointF(p)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, e.viewport()->mapToGlobal(QPointF(p)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The handler runs once over the press and release pair, so exactly one warning is expected
    // below.
    QApplication::sendEvent(e.viewport(), &press);
    QApplication::sendEvent(e.viewport(), &release);
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // this handler installed.
    qInstallMessageHandler(old);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("gutter handler failed"));
}
