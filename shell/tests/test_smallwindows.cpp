#include "ShellFixture.h"

#include "foundation/procthread.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/smallwindows/MZHintWindow.h"
#include "shell/smallwindows/tabsmenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <thread>

using namespace shell;

TEST(TabListCaptions, GrowFromTheRightUntilTheyDiffer)
{
    const struct {
        QStringList Captions;
        QStringList Files;
        QStringList Expected;
    } cases[] = {
        {{"index.html", "index.html"},
         {"/w/a/index.html", "/w/b/index.html"},
         {"a/index.html", "b/index.html"}},
        {{"a.css", "b.css"}, {"/w/a.css", "/w/b.css"}, {"a.css", "b.css"}},
        {{"i.html", "x.css", "i.html", "i.html"},
         {"/s/a/i.html", "/s/x.css", "/t/a/i.html", "/t/b/i.html"},
         // The last one differs from the grown captions already.
         {"s/a/i.html", "x.css", "t/a/i.html", "i.html"}},
        // Not every tab holds a document: captions stay as they are.
        {{"i.html", "i.html"}, {"/a/i.html", ""}, {"i.html", "i.html"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeUniqueTabCaptions(c.Captions, c.Files), c.Expected)
            << c.Files.join(' ').toStdString();
}

TEST(TabListCaptions, StayAtMostTenComponentsLong)
{
    QStringList captions, files;
    const QString deep = "/r/1/2/3/4/5/6/7/8/9/10/11/12/13/";
    for (int i = 0; i < 10; ++i) {
        captions << "page.html";
        files << deep + QString::number(i) + "/x/y/z/w/v/u/t/s/q/page.html";
    }
    for (const QString &caption : MakeUniqueTabCaptions(captions, files))
        EXPECT_LE(caption.count('/') + 1, 10) << caption.toStdString();
}

class TabList : public ShellFixture {};

TEST_F(TabList, ChoosingATabScrolledOutOfTheStripBringsItToTheFront)
{
    TDocumentArea area;
    area.resize(500, 150);
    QList<QWidget *> docs;
    for (int i = 0; i < 30; ++i) {
        docs << new QWidget;
        area.DockDocument(docs.last(), QString("document-number-%1.css").arg(i), "", false);
    }
    area.show();
    TDocumentTabGroup *group = area.FirstTabGroup();
    QTabBar *bar = group->tabBar();
    ASSERT_TRUE(bar->rect().intersected(bar->tabRect(29)).isEmpty());
    TTabMenuItem item(nullptr, 29, group);
    item.Click();
    EXPECT_EQ(group->currentWidget(), docs[29]);
    EXPECT_EQ(group->indexOf(docs[29]), 0);

    // A visible tab keeps its place.
    TTabMenuItem visible(nullptr, 1, group);
    EXPECT_FALSE(visible.isChecked());
    visible.Click();
    EXPECT_EQ(group->currentIndex(), 1);
}

TEST_F(TabList, TheMenuNamesDocumentsUnambiguously)
{
    TMirovel w;
    auto *a = new FakeDocument(writeFile("a/index.html"), nullptr);
    auto *b = new FakeDocument(writeFile("b/index.html"), nullptr);
    w.DockDocumentWindow(a, "index.html", "", true);
    w.DockDocumentWindow(b, "index.html", "", true);
    QMenu menu;
    w.DockSite->TabListMenuBuilder(w.DockSite->FirstTabGroup(), &menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "a/index.html");
    EXPECT_EQ(menu.actions()[1]->text(), "b/index.html");
    EXPECT_TRUE(menu.actions()[1]->isChecked());
}

TEST(HintPlacement, KeepsTheHintOnItsMonitor)
{
    const QRect monitor(1920, 0, 1280, 1024);
    const struct {
        QRect Rect;
        QRect Expected;
    } cases[] = {
        // 4 pixels taller, otherwise where asked.
        {QRect(2000, 100, 200, 20), QRect(2000, 100, 200, 24)},
        // Near the bottom right corner: moved up and left to end inside.
        {QRect(3100, 1010, 200, 20), QRect(3000, 1000, 200, 24)},
        // Wider than the monitor: shrunk to it.
        {QRect(2000, 100, 3000, 20), QRect(1920, 100, 1280, 24)},
        // Left of the monitor: pulled to its left edge.
        {QRect(1800, 100, 200, 20), QRect(1920, 100, 200, 24)},
        // Ending above the monitor: its top goes to the monitor's top.
        {QRect(2000, -60, 200, 20), QRect(2000, 0, 200, 24)},
    };
    for (const auto &c : cases) {
        const QRect placed = PlaceHintRect(c.Rect, monitor);
        EXPECT_EQ(placed, c.Expected);
        EXPECT_TRUE(monitor.contains(placed));
    }
}

// A hint that says nothing shows nothing: a widget whose hint is a blank (the document
// window's status text) used to put an empty box under the resting pointer.
TEST(HintWindow, ShowsWordsButNoBlankHint)
{
    TMZHintWindow::Install();
    TMZHintWindow *hint = TMZHintWindow::Instance();
    ASSERT_NE(hint, nullptr);
    QWidget outer;
    auto *inner = new QWidget(&outer);
    outer.resize(200, 100);
    inner->resize(100, 50);
    outer.show();
    auto rest = [&](QWidget *w) {
        QHelpEvent ev(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &ev);
    };

    outer.setToolTip(QStringLiteral("Save the document"));
    rest(inner); // the inner widget has none: its parent's hint shows
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("Save the document"));
    hint->HideHint();

    for (const QString &blank : {QStringLiteral(" "), QStringLiteral(" \t ")}) {
        outer.setToolTip(blank);
        rest(inner);
        EXPECT_FALSE(hint->isVisible()) << blank.size();
        EXPECT_FALSE(QToolTip::isVisible()) << blank.size();
    }
}

TEST(ProcedureInThread, WaitsForAQuickProcedureAndGivesUpOnASlowOne)
{
    std::atomic<bool> ran{false};
    EXPECT_TRUE(foundation::CallProcedureInThread([&] { ran = true; }, 2000));
    EXPECT_TRUE(ran);

    auto finished = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(foundation::CallProcedureInThread(
        [finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            *finished = true;
        },
        50));
    EXPECT_LT(clock.elapsed(), 300);
    // The thread finishes on its own later, with the event still valid.
    QTRY_VERIFY_WITH_TIMEOUT(finished->load(), 3000);
    // A procedure that throws still ends the wait.
    EXPECT_TRUE(foundation::CallProcedureInThread([] { throw std::runtime_error("x"); }, 2000));
}

TEST(StatusPanes, WriteSizesAndEncodingsAsShown)
{
    const struct {
        qint64 Size;
        const char *Text;
    } sizes[] = {{0, "0 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1.00 kb"},
                 {1048575, "1024.00 kb"},
                 {1048576, "1.00 mb"}};
    for (const auto &s : sizes)
        EXPECT_EQ(FormatStatusSize(s.Size), s.Text);
    EXPECT_EQ(EncodingStatusText(0), "ANSI");
    EXPECT_EQ(EncodingStatusText(1), "UTF-8");
    EXPECT_EQ(EncodingStatusText(2), "UTF-8 *");
    EXPECT_EQ(EncodingStatusText(3), "UTF-16");
    EXPECT_EQ(EncodingStatusHint(2), "UTF-8 without byte-order mark");
}

class StatusBar : public ShellFixture {};

TEST_F(StatusBar, MessagesStayWhileAMacroRecords)
{
    TMirovel w;
    SetStatusPosition(7, 12);
    EXPECT_EQ(w.StatusPanelPosition->text(), "12 : 7");
    SetStatusMessage("Saved", false);
    EXPECT_EQ(GetStatusMessage(), "Saved");
    static bool recording = false;
    SetMacroRecordingQuery([] { return recording; });
    recording = true;
    SetStatusMessage("ignored", true);
    EXPECT_EQ(GetStatusMessage(), "Saved");
    recording = false;
    SetMacroRecordingQuery(nullptr);
}

// The position pane changes on every caret move: it keeps one fixed size, so no
// new text makes the window lay out again; it grows when a text does not fit
// and takes a new height when its font changes.
TEST_F(StatusBar, ThePositionPaneKeepsItsSizeUntilATextOrItsFontNeedsMore)
{
    TMirovel w;
    QLabel *pane = w.StatusPanelPosition;
    SetStatusPosition(1, 1);
    const QSize first = pane->size();
    EXPECT_EQ(pane->minimumSize(), pane->maximumSize());
    const int height = pane->minimumHeight();
    EXPECT_GE(height, pane->fontMetrics().height());
    SetStatusPosition(9, 9);
    EXPECT_EQ(pane->minimumSize(), pane->maximumSize());
    EXPECT_EQ(pane->minimumHeight(), height);
    SetStatusPosition(1, 1234567);
    EXPECT_EQ(pane->text(), "1234567 : 1");
    EXPECT_GE(pane->minimumWidth(), pane->fontMetrics().horizontalAdvance("1234567 : 1"));
    EXPECT_GT(pane->minimumWidth(), first.width());
    const int wide = pane->minimumWidth();
    SetStatusPosition(2, 2); // a shorter text keeps the width it grew to
    EXPECT_EQ(pane->minimumWidth(), wide);
    QFont big = pane->font();
    big.setPointSize(big.pointSize() * 3);
    pane->setFont(big);
    SetStatusPosition(3, 3);
    EXPECT_GE(pane->minimumHeight(), QFontMetrics(big).height());
    EXPECT_EQ(pane->minimumHeight(), pane->maximumHeight());
    // Widths measured in the old font do not hold in the new one, whatever the digits.
    for (const auto &[col, line, text] : {std::tuple{1, 1111111, "1111111 : 1"},
                                          std::tuple{88, 8888888, "8888888 : 88"}}) {
        SetStatusPosition(col, line);
        EXPECT_GE(pane->minimumWidth(), QFontMetrics(big).horizontalAdvance(text)) << text;
    }
}
