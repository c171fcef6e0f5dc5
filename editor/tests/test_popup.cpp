/*
 * Tests the pieces behind the editor's popups: formatted text, the list box that shows it, hints,
 * a timer and the popup window. Formatted text is a chain whose header carries totals and whose
 * following runs carry the text, and both the list and the hint window measure such chains. The
 * hint is stepped by calling Tick by hand, so no real time passes. The popup borrows a list from
 * its owner, reports once through a callback when it closes, and hands the list back when its
 * deferred deletion is processed.
 */
#include "editor/EasyFontMan.h"
#include "editor/EasyPopup.h"
#include "editor/EasyPopupForm.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// Skips the header, which holds totals and no text, so index 0 is the first real run. A null chain
// gives an empty vector.
std::vector<const TEasyRtfInfo *> runs(const TEasyRtfInfo *h)
{
    std::vector<const TEasyRtfInfo *> r;
    for (const TEasyRtfInfo *p = h ? h->Next.get() : nullptr; p; p = p->Next.get())
        r.push_back(p);
    return r;
}

// x where each run starts when the chain is drawn from 0.
std::vector<int> runStarts(const TEasyRtfInfo *h)
{
    std::vector<int> xs;
    int x = 0;
    for (const TEasyRtfInfo *r : runs(h)) {
        // Stored before the width is added, so the first run starts at 0; widths 10, 5 and 7 give
        // starts 0, 10 and 15.
        xs.push_back(x);
        x += r->Width;
    }
    return xs;
}

} // namespace

// The space after \b only ends the control word and is dropped, while the one after the dots is
// text and stays in the run.
TEST(MiniRtfPainter, BoldGroupMakesOneRunReadableByOffset)
{
    TEasyRtfPainter p;
    TEasyRtfInfo *h = p.AddRtfString(QStringLiteral("{\\rtf\\b Choose Font... }"));
    auto r = runs(h);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->FString, QStringLiteral("Choose Font... "));
    EXPECT_TRUE(r[0]->HasStyle(TEasyRtfInfo::Bold));
    EXPECT_TRUE(h->FString.isEmpty());
    EXPECT_EQ(h->Width, r[0]->Width);
    EXPECT_GT(h->Width, 0);

    // Text runs are read with an offset of 2 for the first one, so with a single run both 1 and 3
    // give an empty string. Items 1 and -1 are outside the list and give the same.
    struct {
        int item, offset;
        QString expected;
    } cases[] = {{0, 0, {}}, {0, 1, {}}, {0, 2, QStringLiteral("Choose Font... ")},
                 {0, 3, {}}, {1, 2, {}}, {-1, 2, {}}};
    for (const auto &c : cases)
        EXPECT_EQ(p.ReadCodeString(c.item, c.offset), c.expected) << c.item << "/" << c.offset;
}

// The bar becomes a run of its own, so the text splits into plain, the separator, bold and big.
TEST(MiniRtfPainter, HeaderTotalsAndSeparatorRuns)
{
    TEasyRtfPainter p;
    TEasyRtfInfo *h = p.AddRtfString(QStringLiteral("plain|{\\b bold}{\\fs40 big}"));
    auto r = runs(h);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0]->FString, QStringLiteral("plain"));
    EXPECT_TRUE(r[1]->IsSeparator());
    EXPECT_GT(r[1]->Width, 0); // measured like any run
    EXPECT_EQ(r[2]->FString, QStringLiteral("bold"));
    int sum = 0, maxH = 0, maxBase = 0;
    // Rebuilds the header's totals from the runs: widths add up, while height and baseline are
    // each the largest found, possibly in different runs.
    for (auto *x : r) {
        sum += x->Width;
        maxH = std::max(maxH, x->Height);
        maxBase = std::max(maxBase, x->BaseLine);
    }
    EXPECT_EQ(h->Width, sum);
    EXPECT_EQ(h->Height, maxH);
    EXPECT_EQ(h->BaseLine, maxBase);
    EXPECT_GT(r[3]->Height, r[0]->Height); // the 20-point run sets the header height
    // A run outside any colour setting carries -1 instead of a colour.
    EXPECT_EQ(r[0]->FFontColor, -1);
}

// The colour table opens with an empty entry 0, so \cf1 picks red, stored with red in the low
// byte. The colour ends with its group, which leaves "a" in the plain font, so three runs need two
// fonts.
TEST(MiniRtfPainter, ColourAndFontsSharedByEqualRuns)
{
    TEasyRtfPainter p;
    TEasyRtfInfo *h = p.AddRtfString(
        QStringLiteral("{\\colortbl;\\red255\\green0\\blue0;}{\\cf1 red}a{\\cf1 b}"));
    auto r = runs(h);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]->FFontColor, 0x0000FF);
    EXPECT_EQ(p.FontManager().Count(), 2); // red font reused for the third run
}

// Only the first run is widened, up to the tab column, and the header grows by the same amount.
// With a column of 64 and a run of 10, the header gains 54. A first run already wider than the
// column leaves its chain unchanged.
TEST(MiniRtfPainter, SimulateTabWidensOnlyNarrowFirstRuns)
{
    TEasyRtfPainter p;
    p.AddRtfString(QStringLiteral("a|x"));
    p.AddRtfString(QString(40, QLatin1Char('W')) + QStringLiteral("|x"));
    // The widths are taken before SimulateTab, which changes them in place.
    const int wide = p.Chain(1)->Width;
    const int narrowHeader = p.Chain(0)->Width;
    const int narrowFirst = p.Chain(0)->Next->Width;
    // If the run were not narrower than the column, the checks below would not show any widening.
    ASSERT_LT(narrowFirst, EasyTabColumnWidth());
    p.SimulateTab(-1);
    EXPECT_EQ(p.Chain(0)->Next->Width, EasyTabColumnWidth());
    EXPECT_EQ(p.Chain(0)->Width, narrowHeader + EasyTabColumnWidth() - narrowFirst);
    EXPECT_EQ(p.Chain(1)->Width, wide);
}

// With false the painter's chains are copied out to the list, with true the list is copied in and
// replaces what the painter held, which is why "dropped" is gone and the count is 1.
TEST(MiniRtfPainter, ExportImportAreDeepCopies)
{
    TEasyRtfPainter p;
    p.AddRtfString(QStringLiteral("one|two"));
    TEasyRtfList copy;
    p.ImportExportList(copy, false);
    ASSERT_EQ(copy.size(), 1u);
    // The element itself is the header, so the first text run is its Next. Changing it must not
    // reach the painter it was copied from.
    copy[0]->Next->FString = QStringLiteral("changed");
    EXPECT_EQ(p.ReadCodeString(0, 2), QStringLiteral("one"));

    TEasyRtfPainter q;
    q.AddRtfString(QStringLiteral("dropped"));
    q.ImportExportList(copy, true);
    // Clears the source after the import; the reads below would fail if the chains were shared.
    copy.clear();
    EXPECT_EQ(q.Count(), 1);
    EXPECT_EQ(q.ReadCodeString(0, 2), QStringLiteral("changed"));
    // Offset 4 because the separator between the two words takes offset 3.
    EXPECT_EQ(q.ReadCodeString(0, 4), QStringLiteral("two"));
}

TEST(MiniRtfPainter, DeleteOutsideListIsIgnored)
{
    TEasyRtfPainter p;
    p.AddRtfString(QStringLiteral("a"));
    p.DeleteRtfString(5);
    p.DeleteRtfString(-1);
    EXPECT_EQ(p.Count(), 1);
    // Inserting at 0 puts the new string in front of the one that survived the two ignored
    // deletions.
    p.InsertRtfString(0, QStringLiteral("b"));
    EXPECT_EQ(p.ReadCodeString(0, 2), QStringLiteral("b"));
}

// Three columns make five runs, text and separators alternating, so the second and third columns
// start at runs 2 and 4. After AdjustColumns those starts must agree across items whose texts
// differ in width.
TEST(PopupListBox, ColumnsLineUpAcrossItems)
{
    TEasyListBox list;
    list.AddRtfString(QStringLiteral("ab|x|1"), -1);
    list.AddRtfString(QStringLiteral("abcdefgh|{\\b wider text}|2"), -1);
    list.AddRtfString(QStringLiteral("c|y|3"), -1);
    const int total = list.AdjustColumns();
    std::vector<std::vector<int>> starts;
    for (int i = 0; i < 3; ++i)
        starts.push_back(runStarts(list.ItemChain(i)));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(starts[i][2], starts[0][2]) << "second column of item " << i;
        EXPECT_EQ(starts[i][4], starts[0][4]) << "third column of item " << i;
    }
    EXPECT_GE(total, starts[0][4]);
    // Laying the columns out again (as filtering does after inserting an item)
    // keeps them where they were.
    list.AdjustColumns();
    // A second pass must not widen runs that the first pass already padded.
    EXPECT_EQ(runStarts(list.ItemChain(1)), starts[1]);
}

// With one column the result is the widest item's width, limited to 400 pixels at 96 PPI and
// scaled with the screen, so 800 at 192 PPI.
TEST(PopupListBox, SingleColumnReturnsItemWidthCapped)
{
    TEasyListBox list;
    list.AddRtfString(QStringLiteral("short"), -1);
    const int w = list.ItemChain(0)->Width;
    EXPECT_EQ(list.AdjustColumns(), w);
    EXPECT_EQ(list.ItemChain(0)->Next->Width, w);

    // Long enough to go past the limit, so the cap and not the text decides the width.
    list.AddRtfString(QString(300, QLatin1Char('M')), -1);
    EXPECT_EQ(list.AdjustColumns(), 400 * EasyScreenPPI() / 96);
}

// Attaching an image list reserves a square of the row height plus 4 pixels, so a row 16 high adds
// 20. No picture has been added to the list here, yet the room is still kept.
TEST(PopupListBox, ImagesAddToTheLastColumn)
{
    TEasyListBox list;
    TEasyImageList images;
    list.AddRtfString(QStringLiteral("name"), 0);
    const int plain = list.AdjustColumns();
    list.SetImages(&images);
    EXPECT_EQ(list.AdjustColumns(), plain + list.ItemChain(0)->Height + 4);
}

TEST(PopupListBox, EachRowDrawsItsPictureBeforeItsText)
{
    TEasyListBox list;
    TEasyImageList images;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    images.Add(red);
    list.AddRtfString(QStringLiteral("with"), 0);
    list.AddRtfString(QStringLiteral("without"), -1);
    // The number of rows is set apart from the items, so adding strings alone is not enough to
    // have them drawn.
    list.SetRootNodeCount(2);
    list.SetImages(&images);
    // Three rows high, so both rows lie fully inside the grabbed picture.
    list.resize(200, 3 * list.DefaultNodeHeight());
    const QImage shot = list.viewport()->grab().toImage();
    // Searches only the square at the left end of the row, as wide as the row is high, for a pure
    // red pixel. The second item has image index -1 and must leave that square without red.
    const auto redIn = [&](int Row) {
        const int h = list.DefaultNodeHeight();
        for (int y = Row * h; y < (Row + 1) * h; ++y)
            for (int x = 0; x < h; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    return true;
        return false;
    };
    EXPECT_TRUE(redIn(0));
    EXPECT_FALSE(redIn(1));
}

// Indexes outside the list are harmless throughout: selecting one keeps the current selection,
// reading an image gives -1, and setting or deleting does nothing. Only -1 as a selection has a
// meaning, which is to clear it.
TEST(PopupListBox, SelectionImagesAndBounds)
{
    TEasyListBox list;
    list.AddRtfString(QStringLiteral("{\\rtf\\b first}"), 3);
    list.AddRtfString(QStringLiteral("second"), -1);
    list.SetRootNodeCount(2);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    // With nothing selected there is no item to read from, so the result is empty.
    EXPECT_TRUE(list.ReadCodeString(2).isEmpty());
    list.SetSelectedIndex(0);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.ReadCodeString(2), QStringLiteral("first"));
    list.SetSelectedIndex(5); // beyond the nodes: ignored
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    list.SetSelectedIndex(-1);
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    EXPECT_EQ(list.GetImageIndex(0), 3);
    EXPECT_EQ(list.GetImageIndex(2), -1);
    list.SetImageIndex(1, 7);
    list.SetImageIndex(9, 7);
    EXPECT_EQ(list.GetImageIndex(1), 7);

    list.DeleteItem(9);
    EXPECT_EQ(list.Items().size(), 2);
    list.DeleteItem(0);
    EXPECT_EQ(list.Items().size(), 1);
    // Deleting the first item moves the second to index 0, and its image index 7 moves with it.
    EXPECT_EQ(list.GetImageIndex(0), 7);

    {
        TEasyImageList gone;
        // The image list dies at the end of this block while still attached, and the list box must
        // drop its pointer instead of keeping a dangling one.
        list.SetImages(&gone);
    }
    EXPECT_EQ(list.Images(), nullptr);
    list.Clear();
    EXPECT_EQ(list.RootNodeCount(), 0);
    EXPECT_TRUE(list.Items().isEmpty());
}

// Thirty rows in a view five rows high, so End has to scroll as well as select, and Home has to
// scroll back to the top.
TEST(PopupListBox, KeysMoveTheFocusedRow)
{
    TEasyListBox list;
    for (int i = 0; i < 30; ++i)
        list.AddRtfString(QString::number(i), -1);
    list.SetRootNodeCount(30);
    list.resize(100, list.DefaultNodeHeight() * 5);
    list.show();
    // Page Down with nothing selected focuses the first row first.
    QTest::keyClick(&list, Qt::Key_PageDown);
    EXPECT_GE(list.GetSelectedIndex(), 0);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.GetSelectedIndex(), 29);
    EXPECT_GT(list.TopIndex(), 0);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.GetSelectedIndex(), 28);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(list.TopIndex(), 0);

    // An owner handler that takes the key keeps it from the list.
    list.OnKeyDown = [](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Down)
            key = 0;
    };
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    QString typed;
    list.OnKeyPress = [&typed](QObject *, QChar &c) { typed += c; };
    QTest::keyClicks(&list, QStringLiteral("ab"));
    EXPECT_EQ(typed, QStringLiteral("ab"));
}

TEST(PopupListBox, ScaleForPPIUsesPreviousPPIOnce)
{
    TEasyListBox list;
    list.SetDefaultNodeHeight(20);
    // 20 * 192 / 96 = 40, while PreviousPPI itself stays at 96.
    list.ScaleForPPI(192);
    EXPECT_EQ(list.DefaultNodeHeight(), 40);
    EXPECT_EQ(list.PreviousPPI, 96);
}

// The text is split at line breaks and each line gets its own chain. The empty middle line is left
// out, so two lines remain, their heights added and the larger width taken. In colour mode the
// text is ignored and the size is a fixed square.
TEST(HintWindow, MeasuresNonEmptyLinesAndSwatches)
{
    TEasyHintWindow w;
    const QSize s = w.CalcHintSize(QStringLiteral("first line\r\n\r\n{\\b second}"));
    ASSERT_EQ(w.LineCount(), 2);
    EXPECT_EQ(s.height(), w.LineChain(0)->Height + w.LineChain(1)->Height);
    EXPECT_EQ(s.width(), std::max(w.LineChain(0)->Width, w.LineChain(1)->Width));

    w.SetMode(ehwmColor);
    EXPECT_EQ(w.CalcHintSize(QStringLiteral("ignored")), QSize(20, 20));
}

namespace {

// The hint driven tick by tick, with a pointer we move by hand.
struct HintClock {
    TEasyHint hint;
    QPoint cursor{500, 500};
    HintClock()
    {
        // The callback holds this object's address, so a copied clock would go on reading the
        // cursor of the one it was copied from.
        hint.CursorPos = [this] { return cursor; };
        hint.HintPause = 500;
        hint.HintShortPause = 50;
        hint.HintHidePause = 2500;
    }
    // Returns how many ticks were needed, 0 when the hint is already showing. The limit turns a
    // hint that never appears into -1 instead of an endless loop.
    int ticksUntilShown(int limit = 100)
    {
        for (int i = 0; i < limit; ++i) {
            if (hint.State() == hstShow)
                return i;
            hint.Tick();
        }
        return -1;
    }
};

} // namespace

// By default the hint shows within the activating call; with Immediate off it goes through
// hstOnShow and waits for ticks.
TEST(HintStateMachine, ImmediateShowsAtOnceAndDelayedWaitsForThePause)
{
    HintClock c;
    int changes = 0;
    c.hint.OnVisibleChanged = [&changes](TEasyHint *) { ++changes; };
    c.hint.ActivateHintAtPos(QPoint(10, 10), QStringLiteral("tip"));
    EXPECT_EQ(c.hint.State(), hstShow);
    EXPECT_TRUE(c.hint.Visible());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.hint.HintRect().topLeft(), QPoint(10, 10));
    EXPECT_EQ(c.hint.HintRect().size(), c.hint.GetSize(QStringLiteral("tip")));

    c.hint.CancelHint();
    EXPECT_FALSE(c.hint.Visible());
    EXPECT_FALSE(c.hint.TimerEnabled());

    c.hint.Immediate = false;
    c.hint.ActivateHintAtPos(QPoint(10, 10), QStringLiteral("tip"));
    EXPECT_EQ(c.hint.State(), hstOnShow);
    // 50 ms a tick: the 500 ms pause is reached on the eleventh tick.
    EXPECT_EQ(c.ticksUntilShown(), 11);
    EXPECT_EQ(c.hint.TimerDelay(), 0);

    // Shown already: the short pause applies to a new text.
    c.hint.ActivateHintAtPos(QPoint(10, 10), QStringLiteral("other"));
    // One 50 ms pause takes two ticks by the same count that makes 500 ms take eleven: the pause
    // divided by the tick, plus one. A result of 0 would mean the new text had skipped the wait.
    EXPECT_EQ(c.ticksUntilShown(), 2);
}

// Covers both ways an automatic hint ends, by time and by the pointer leaving, and then that
// neither applies when AutoHide is off.
TEST(HintStateMachine, AutoHideFollowsPointerAndHidePause)
{
    HintClock c;
    c.hint.UseHintRect = true;
    // The pointer is above the hint's top at 30, so it is inside only because of the upward
    // extension.
    c.cursor = QPoint(20, 20);
    c.hint.ActivateHintAtPos(QPoint(10, 30), QStringLiteral("tip"));
    // The rectangle counts as extended upwards by its own height.
    ASSERT_EQ(c.hint.State(), hstShow);
    // Fifty ticks of 50 ms make exactly 2500 ms, and the hint must still be there at that point.
    for (int i = 0; i < 50; ++i)
        c.hint.Tick();
    EXPECT_EQ(c.hint.State(), hstShow);
    // The hide pause runs out after 2500 ms.
    for (int i = 0; i < 2; ++i)
        c.hint.Tick();
    EXPECT_EQ(c.hint.State(), hstHide);
    EXPECT_FALSE(c.hint.Visible());

    c.hint.ActivateHintAtPos(QPoint(10, 30), QStringLiteral("tip"));
    ASSERT_TRUE(c.hint.Visible());
    c.cursor = QPoint(900, 900);
    c.hint.Tick();
    EXPECT_EQ(c.hint.State(), hstHide);
    // The tick that hides the hint is followed by one more before the timer is seen to stop.
    c.hint.Tick();
    EXPECT_FALSE(c.hint.TimerEnabled()); // pointer gone: the timer stops

    // Without AutoHide the hint stays wherever the pointer goes.
    c.hint.AutoHide = false;
    c.hint.ActivateHintAtPos(QPoint(10, 30), QStringLiteral("tip"));
    // A hundred ticks are 5000 ms, twice the hide pause, with the pointer still at 900, 900.
    for (int i = 0; i < 100; ++i)
        c.hint.Tick();
    EXPECT_TRUE(c.hint.Visible());
}

TEST(HintStateMachine, EmptyTextCancelsAndColourHintIsSquare)
{
    HintClock c;
    c.hint.ActivateHintAtPos(QPoint(0, 0), QStringLiteral("x"));
    // An empty text on a visible hint acts as a cancel: it hides the hint and stops the timer.
    c.hint.ActivateHintAtPos(QPoint(0, 0), QString());
    EXPECT_FALSE(c.hint.Visible());
    EXPECT_FALSE(c.hint.TimerEnabled());

    // The size is fixed at 28 by 28 whatever the text was before, and the caption is emptied.
    c.hint.ActivateColorHintAtPos(QPoint(40, 40), 0x00FF00);
    EXPECT_EQ(c.hint.GetMode(), ehwmColor);
    EXPECT_EQ(c.hint.HintRect(), QRect(40, 40, 28, 28));
    EXPECT_EQ(c.hint.HintWindow()->size(), QSize(28, 28));
    EXPECT_TRUE(c.hint.Caption().isEmpty());

    int changes = 0;
    c.hint.OnVisibleChanged = [&changes](TEasyHint *) { ++changes; };
    // No real change, so the handler must stay silent and the rectangle must not be recalculated.
    c.hint.SetVisible(true); // already visible: nothing
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.hint.HintRect(), QRect(40, 40, 28, 28));
}

// The rectangle is 20 high, so the area reaches from 80 to 120. That makes y 80 inside and 79
// outside, 119 inside and 121 outside; across, 9 is just left of it and 59 is its last column.
TEST(HintStateMachine, IsMouseInHintReachesAboveTheRectangle)
{
    TEasyHint h;
    const QRect r(10, 100, 50, 20);                      // top 100, bottom edge 120
    EXPECT_TRUE(h.IsMouseInHint(r, QPoint(1000, 1000))); // without UseHintRect
    h.UseHintRect = true;
    struct {
        QPoint p;
        bool in;
    } cases[] = {{{20, 80}, true},   {{20, 79}, false}, {{20, 119}, true},
                 {{20, 121}, false}, {{9, 100}, false}, {{59, 100}, true}};
    for (const auto &c : cases)
        EXPECT_EQ(h.IsMouseInHint(r, c.p), c.in) << c.p.x() << "," << c.p.y();
}

// A new timer lacks only the handler, since setting one is enough to arm it. Taking away the
// interval or the enabled flag disarms it again.
TEST(EasyTimerTest, ArmsOnlyWithIntervalHandlerAndEnabled)
{
    TEasyTimer t;
    EXPECT_FALSE(t.Armed());
    int n = 0;
    t.SetOnTimer([&n] { ++n; });
    EXPECT_TRUE(t.Armed());
    t.SetInterval(0);
    EXPECT_FALSE(t.Armed());
    t.SetInterval(5);
    t.SetEnabled(false);
    EXPECT_FALSE(t.Armed());

    std::string caught;
    TEasyTimer::ExceptionHandler = [&caught](const std::exception &e) { caught = e.what(); };
    t.SetOnTimer([] { throw std::runtime_error("boom"); });
    // Called directly, so the handler runs even though the timer is disabled. Its exception must
    // end in ExceptionHandler and not reach the test.
    t.Timer();
    EXPECT_EQ(caught, "boom");
    // The handler is static and refers to a local string, so it has to be removed before that
    // string goes out of scope.
    TEasyTimer::ExceptionHandler = nullptr;
}

namespace {

// Gives each test a visible owner with a hidden list of two items and records what the popup's
// callback reports. The list starts hidden at a known place so a test can check that it comes back
// exactly so.
struct PopupFixture : ::testing::Test {
    QWidget owner;
    TEasyListBox *list = nullptr;
    int calls = 0;
    bool lastAccept = false;
    QWidget *lastSender = nullptr;

    void SetUp() override
    {
        owner.resize(400, 300);
        list = new TEasyListBox(&owner);
        list->setGeometry(5, 6, 120, 80);
        list->hide();
        list->AddRtfString(QStringLiteral("alpha"), -1);
        list->AddRtfString(QStringLiteral("beta"), -1);
        list->SetRootNodeCount(2);
        list->SetSelectedIndex(0);
        owner.show();
    }
    void TearDown() override
    {
        // Closes a popup a test left open, then runs deferred deletions by hand, since no event
        // loop is there to do it before the next test.
        CloseEasyPopup(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The 10 and 20 are a position in the owner's coordinates, and 16 is the height kept free when
    // the popup opens upwards.
    void open(bool singleClick = false, bool sizeable = false)
    {
        ShowEasyPopup(
            list, &owner, 10,
            [this](QWidget *s, bool a) { ++calls, lastAccept = a, lastSender = s; }, nullptr, 16,
            singleClick, sizeable, 20);
    }
};

} // namespace

// Follows one popup from opening to the return of the list. While it is open the list is its child
// and a hook is registered; afterwards parent, geometry, hidden state, handlers and hook count
// must be as before.
TEST_F(PopupFixture, OpensOnceAndGivesTheListBack)
{
    int dbl = 0;
    list->OnDblClick = [&dbl](QObject *) { ++dbl; };
    open();
    TEasyPopup *p = CurrentEasyPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(list->parentWidget(), p);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(p->OriginalPopupPos(), owner.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(TPopupHooks::Count(), 1);

    // A second request while one is open changes nothing.
    QWidget other;
    TEasyListBox list2(&other);
    ShowEasyPopup(&list2, &other, 0, nullptr, nullptr, 16, false, false, 0);
    EXPECT_EQ(CurrentEasyPopup(), p);
    EXPECT_EQ(list2.parentWidget(), &other);

    p->ClosePopup(true, false);
    p->ClosePopup(true, false);
    // Three closing requests in a row give one callback, and it reports the first answer,
    // accepted, although this last call asks for a cancel.
    CloseEasyPopup(false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lastAccept);
    EXPECT_EQ(lastSender, list);
    EXPECT_EQ(CurrentEasyPopup(), nullptr);
    // The list returns to its owner only when the popup's deferred deletion is processed, so the
    // checks on its parent must come after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(list->parentWidget(), &owner);
    EXPECT_EQ(list->geometry(), QRect(5, 6, 120, 80));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(TPopupHooks::Count(), 0);
    list->OnDblClick(list); // the saved handler is back
    EXPECT_EQ(dbl, 1);
}

// Return and Tab accept, Escape cancels, and Return with Shift held does not close the popup at
// all, hence its expected count of 0.
TEST_F(PopupFixture, KeysAndClicksCloseIt)
{
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int calls;
        bool accept;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier, 1, true},
                 {Qt::Key_Escape, Qt::NoModifier, 1, false},
                 {Qt::Key_Tab, Qt::NoModifier, 1, true},
                 {Qt::Key_Return, Qt::ShiftModifier, 0, false}};
    for (const auto &c : cases) {
        // All rows share the fixture's counters, so they start over for each key.
        calls = 0;
        lastAccept = false;
        open();
        ASSERT_NE(CurrentEasyPopup(), nullptr);
        QTest::keyClick(list, c.key, c.mods);
        EXPECT_EQ(calls, c.calls) << c.key;
        EXPECT_EQ(lastAccept, c.accept) << c.key;
        // Needed for the Shift row, where the popup is still open and the next open would be
        // ignored.
        CloseEasyPopup(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    calls = 0;
    // In single-click mode releasing the left button accepts, while the right button must leave
    // the popup open.
    open(true);
    list->OnMouseUp(list, Qt::RightButton, {}, {});
    EXPECT_EQ(calls, 0);
    list->OnMouseUp(list, Qt::LeftButton, {}, {});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lastAccept);
}

TEST_F(PopupFixture, ClosedByTheWindowSystemCancels)
{
    open();
    TEasyPopup *p = CurrentEasyPopup();
    ASSERT_NE(p, nullptr);
    p->close(); // what a click outside or another window's activation does
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(lastAccept);
    EXPECT_EQ(CurrentEasyPopup(), nullptr);
}

// Hiding the owner hides the popup without closing it, so no callback comes and showing the owner
// brings it back. The popup also moves by the same distance as the owner.
TEST_F(PopupFixture, FollowsTheOwnerWindow)
{
    open(false, true);
    TEasyPopup *p = CurrentEasyPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    owner.hide();
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(calls, 0);
    owner.show();
    EXPECT_TRUE(p->isVisible());

    const QPoint before = p->pos();
    owner.move(owner.pos() + QPoint(30, 40));
    // Lets pending events run before the popup's position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(p->pos(), before + QPoint(30, 40));

    p->resize(200, 100);
    p->SetPopupDirectionUp();
    // The bottom edge must end 16 above the original point, so the top is that point minus the
    // popup's own height of 100 and the 16 passed on opening.
    EXPECT_EQ(p->pos().y(), p->OriginalPopupPos().y() - 100 - 16);
}

// The list may die while the popup holds it. The popup then forgets it and releases its hook, yet
// it remains open and still reports once when closed.
TEST_F(PopupFixture, ListDestroyedWhileBorrowed)
{
    open();
    TEasyPopup *p = CurrentEasyPopup();
    delete list;
    // The fixture's pointer would otherwise keep pointing at the deleted list.
    list = nullptr;
    EXPECT_EQ(p->PopupControl(), nullptr);
    EXPECT_EQ(TPopupHooks::Count(), 0);
    CloseEasyPopup(false);
    EXPECT_EQ(calls, 1);
}
