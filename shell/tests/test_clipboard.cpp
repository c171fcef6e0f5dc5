/*
 * Exercises the clipboard history from the bare list up to a row dropped on an editor. Copied text
 * reaches the monitor through the event loop, the monitor adds it to the list behind ExtClipBoard,
 * and the panel shows that list newest first. Pasting goes the other way: the entry is put on the
 * system clipboard and the editor is told to paste. The list, the monitor, the options and the
 * hooks are shared by the whole process, so the fixtures set them up before each test and stop or
 * free what they started.
 */
#include "DocumentsFixture.h"
#include "ShellFixture.h"

#include "documents/input/editorinput.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "shell/actions/dmActions.h"
#include "shell/clipboard/clipmonitor.h"
#include "shell/clipboard/extclipboard.h"
#include "shell/clipboard/pnClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

using namespace shell;

namespace {

// Reads every slot and strips the empty ones at the end, so a history of two texts compares as a
// list of two. An empty slot between texts would stay in the result and fail the comparison.
QStringList entries(const TExtClipBoard &History)
{
    QStringList list;
    for (int i = 0; i < TExtClipBoard::kSlots; ++i)
        list << History.Item(i);
    while (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

} // namespace

TEST(ClipboardHistory, KeepsTwentyFourDistinctTextsNewestFirst)
{
    TExtClipBoard history;
    history.Add("A");
    history.Add("A");
    EXPECT_EQ(entries(history), QStringList{"A"});
    // A duplicate is ignored and does not move.
    history.Add("B");
    history.Add("A");
    EXPECT_EQ(entries(history), (QStringList{"B", "A"}));

    history.Clear();
    // 25 texts for 24 slots: "25" lands at index 0, "1" falls out, and "2" is left at index 23.
    for (int i = 1; i <= 25; ++i)
        history.Add(QString::number(i));
    EXPECT_EQ(history.Count(), 24);
    EXPECT_EQ(history.Item(0), "25");
    EXPECT_EQ(history.Item(23), "2") << "the 25th text pushed the oldest out";

    // Removing moves the later entries up; out of range does nothing.
    history.Remove(24);
    history.Remove(-1);
    EXPECT_EQ(history.Count(), 24);
    history.Remove(0);
    EXPECT_EQ(history.Item(0), "24");
    EXPECT_EQ(history.Count(), 23);
    // Reading a slot past the count gives an empty string; with 23 entries left, index 23 is the
    // first such slot.
    EXPECT_TRUE(history.Item(23).isEmpty());
    // Index 22 is now the last entry, the case where nothing has to move up.
    history.Remove(22);
    EXPECT_EQ(history.Count(), 22);
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
}

TEST(ClipboardHistory, OversizedAndEmptyTextsAreNotKept)
{
    TExtClipBoard history;
    // The limit is inclusive: kMaxLength characters are kept, one more is refused.
    history.Add(QString(TExtClipBoard::kMaxLength + 1, 'x'));
    history.Add(QString());
    EXPECT_EQ(history.Count(), 0);
    history.Add(QString(TExtClipBoard::kMaxLength, 'x'));
    EXPECT_EQ(history.Count(), 1);
}

class ClipboardPanel : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CreateExtClipBoard();
        // The monitor outlives a single test, so the last text it took must not carry over into
        // this one.
        ClipboardMonitor().ClipboardBuff.clear();
        foundation::Options.Tools.WatchClipboard = true;
        ClipboardMonitor().StartClipboardMonitoring();
        // Stands in for the editor. It records what the clipboard holds at the moment of the call,
        // so a test also proves that the entry was put there before the paste was asked for.
        Hooks().Documents.PasteIntoEditor = [this] {
            pasted << QGuiApplication::clipboard()->text();
        };
    }
    void TearDown() override
    {
        // Monitoring stops before the list it feeds is freed.
        ClipboardMonitor().StopClipboardMonitoring();
        FreeExtClipBoard();
        ShellFixture::TearDown();
    }
    void copy(const QString &Text)
    {
        foundation::SetClipboardText(Text);
        // Lets the monitor see the change before the caller looks at the history.
        QCoreApplication::processEvents();
    }
    QStringList pasted;
};

TEST_F(ClipboardPanel, TheMonitorTakesEachNewTextOnceWhileItRuns)
{
    copy("one");
    copy("one");
    copy("two");
    EXPECT_EQ(entries(*ExtClipBoard()), (QStringList{"two", "one"}));
    EXPECT_EQ(ClipboardMonitor().ClipboardBuff, "two");
    ClipboardMonitor().StopClipboardMonitoring();
    copy("three");
    EXPECT_EQ(ExtClipBoard()->Count(), 2);
}

TEST_F(ClipboardPanel, PastingAnOlderEntryPutsItOnTheClipboardWithoutReordering)
{
    copy("first");
    copy("second");
    TpnClipboard panel;
    panel.show();
    ASSERT_EQ(panel.ListBox->count(), 2);
    EXPECT_FALSE(panel.btnPaste->isEnabled()) << "nothing selected";
    panel.ListBox->setCurrentRow(1);
    EXPECT_TRUE(panel.btnPaste->isEnabled());
    QTest::mouseClick(panel.btnPaste, Qt::LeftButton);
    // Pasting changes the clipboard, which the running monitor notices too. Handling events here
    // gives it the chance to add "first" again, so the order checked below shows that the
    // duplicate did not move.
    QCoreApplication::processEvents();
    EXPECT_EQ(pasted, QStringList{"first"});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first");
    EXPECT_EQ(entries(*ExtClipBoard()), (QStringList{"second", "first"}));

    // A double click on a row pastes it too.
    const QRect row0 = panel.ListBox->visualItemRect(panel.ListBox->item(0));
    QTest::mouseClick(panel.ListBox->viewport(), Qt::LeftButton, {}, row0.center());
    QTest::mouseDClick(panel.ListBox->viewport(), Qt::LeftButton, {}, row0.center());
    QTest::mouseRelease(panel.ListBox->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(pasted, (QStringList{"first", "second"}));
}

TEST_F(ClipboardPanel, RowsAreRemovedOneByOneOrAllAtOnce)
{
    // Newest first gives c, b, a, so row 1 is "b".
    for (const char *text : {"a", "b", "c"})
        copy(text);
    TpnClipboard panel;
    panel.show();
    // A right click selects the row its menu will act on.
    const QRect row1 = panel.ListBox->visualItemRect(panel.ListBox->item(1));
    QTest::mousePress(panel.ListBox->viewport(), Qt::RightButton, {}, row1.center());
    QTest::mouseRelease(panel.ListBox->viewport(), Qt::RightButton, {}, row1.center());
    EXPECT_EQ(panel.ListBox->currentRow(), 1);
    EXPECT_TRUE(panel.pmRemove->isEnabled());
    panel.PopupMenu->hide();
    panel.pmRemove->trigger();
    EXPECT_EQ(entries(*ExtClipBoard()), (QStringList{"c", "a"}));
    EXPECT_EQ(panel.ListBox->count(), 2);

    panel.btnClearAllClick();
    EXPECT_EQ(ExtClipBoard()->Count(), 0);
    EXPECT_EQ(panel.ListBox->count(), 0);
    // The monitor's last text is emptied together with the list. "c" was the text taken last, and
    // copying it again below has to count as new.
    EXPECT_TRUE(ClipboardMonitor().ClipboardBuff.isEmpty());
    // The clipboard's own text comes back once it is copied again.
    copy("c");
    EXPECT_EQ(ExtClipBoard()->Count(), 1);
}

TEST_F(ClipboardPanel, DisableSwitchesMonitoringAndTheOption)
{
    TpnClipboard panel;
    EXPECT_FALSE(panel.btnDisable->isChecked());
    panel.btnDisable->click();
    EXPECT_TRUE(panel.btnDisable->isChecked());
    EXPECT_FALSE(foundation::Options.Tools.WatchClipboard);
    EXPECT_FALSE(ClipboardMonitor().Monitoring());
    copy("ignored");
    EXPECT_EQ(ExtClipBoard()->Count(), 0);
    // A second click undoes both effects: the option is set again and the monitor runs.
    panel.btnDisable->click();
    EXPECT_TRUE(foundation::Options.Tools.WatchClipboard);
    EXPECT_TRUE(ClipboardMonitor().Monitoring());
    // A panel made while monitoring is off shows the button pressed.
    foundation::Options.Tools.WatchClipboard = false;
    TpnClipboard later;
    EXPECT_TRUE(later.btnDisable->isChecked());
}

TEST_F(ClipboardPanel, RowsGrowWithTheirTextUpToAFixedHeightAndDragTheirText)
{
    // Copied first, so the 40 lines end up in row 1 and "short" in row 0. One line gives the line
    // spacing plus 10 pixels; 40 lines would exceed the cap and are cut to kMaxRowHeight.
    copy(QStringList(40, "line").join("\r\n"));
    copy("short");
    TpnClipboard panel;
    panel.resize(300, 400);
    panel.show();
    QCoreApplication::processEvents();
    const int lineSpacing = QFontMetrics(panel.ListBox->font()).lineSpacing();
    EXPECT_EQ(panel.ListBox->visualItemRect(panel.ListBox->item(0)).height(), lineSpacing + 10);
    EXPECT_EQ(panel.ListBox->visualItemRect(panel.ListBox->item(1)).height(),
              TClipboardItemDelegate::kMaxRowHeight);
    // A long text without line breaks wraps at word boundaries.
    const QStringList wrapped = TClipboardItemDelegate::LayoutLines(
        QStringList(30, "word").join(' '), panel.ListBox->font(), 100);
    EXPECT_GT(wrapped.size(), 3);
    for (const QString &line : wrapped)
        EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' '));
    // A dragged row carries its entry's text to the editor it is dropped on.
    std::unique_ptr<QMimeData> data(
        panel.ListBox->model()->mimeData({panel.ListBox->model()->index(0, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "short");
}

TEST_F(ClipboardPanel, TheExtendedClipboardCommandShowsThePanelInItsDock)
{
    TDataActions::Create();
    InstallClipboardHistory();
    {
        TMirovel w;
        w.show();
        EXPECT_TRUE(w.dockPanelClipboard->isHidden());
        // Copied while the dock is hidden: the history fills without a panel, which then lists
        // what is already there.
        copy("from another program");
        TDataActions::Instance()->Action("ActExtClip")->trigger();
        TpnClipboard *panel = pnClipboard();
        ASSERT_TRUE(panel);
        EXPECT_EQ(w.dockPanelClipboard->widget(), panel);
        EXPECT_FALSE(w.dockPanelClipboard->isHidden());
        EXPECT_EQ(panel->ListBox->count(), ExtClipBoard()->Count());
        // While the panel shows, new copies appear at once.
        copy("newest");
        EXPECT_EQ(panel->ListBox->count(), ExtClipBoard()->Count());
        EXPECT_EQ(ExtClipBoard()->Item(0), "newest");
        w.close();
        w.FormDestroy();
    }
    EXPECT_EQ(pnClipboard(), nullptr);
    TDataActions::Free();
}

// A row dragged onto a document: the editor takes it while a row is
// selected and pastes it where it falls, as the Paste button does.
class ClipboardDrops : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        CreateExtClipBoard();
        InstallClipboardHistory();
    }
    void TearDown() override
    {
        // An empty handler replaces the one for dragged rows before the list goes away, so no
        // later drop can reach a freed history.
        documents::SetPanelDrop(QString::fromLatin1(kClipboardEntryMime), {});
        FreeExtClipBoard();
        WithDocuments::TearDown();
    }
    // Delivers the event straight to the viewport without a real drag and returns whether it was
    // accepted. Any type other than Drop is sent as a drag enter.
    static bool send(QWidget *Viewport, QEvent::Type Type, const QPoint &At, QMimeData *Data)
    {
        if (Type == QEvent::Drop) {
            QDropEvent drop(QPointF(At), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Viewport, &drop);
            return drop.isAccepted();
        }
        QDragEnterEvent enter(At, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Viewport, &enter);
        return enter.isAccepted();
    }
};

TEST_F(ClipboardDrops, ARowDroppedOnADocumentIsPastedWhereItFalls)
{
    window->show();
    documents::TChildForm *f = open("a.css", "a {\n\n}\n");
    ASSERT_TRUE(f);
    QCoreApplication::processEvents();
    ExtClipBoard()->Add("color: red;");
    ExtClipBoard()->Add("newest");
    TpnClipboard panel;
    panel.show();
    QAbstractItemModel *rows = panel.ListBox->model();
    // "newest" was added last, so row 1 is "color: red;".
    std::unique_ptr<QMimeData> data(rows->mimeData({rows->index(1, 0)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "color: red;") << "other programs take the text";
    QWidget *viewport = f->Editor->viewport();
    // The start of the empty second line, moved a little to the right and down so that the point
    // falls inside that line.
    const QPoint at = f->Editor->TextToPixelPoint(QPoint(0, 1)) + QPoint(1, 2);

    // Without a selected row the editor takes nothing, not even the text.
    EXPECT_FALSE(send(viewport, QEvent::DragEnter, at, data.get()));
    send(viewport, QEvent::Drop, at, data.get());
    // The text is unchanged. The editor holds four lines, the last one empty, and each is followed
    // by a break, hence the two at the end.
    EXPECT_EQ(f->TextWithBreaks(), "a {\r\n\r\n}\r\n\r\n");

    panel.ListBox->setCurrentRow(1);
    EXPECT_TRUE(send(viewport, QEvent::DragEnter, at, data.get()));
    EXPECT_TRUE(send(viewport, QEvent::Drop, at, data.get()));
    EXPECT_EQ(f->TextWithBreaks().toStdString(), "a {\r\ncolor: red;\r\n}\r\n\r\n");
    // Pasted through the clipboard, the history's order unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "color: red;");
    EXPECT_EQ(ExtClipBoard()->Item(0), "newest");
    EXPECT_EQ(ExtClipBoard()->Item(1), "color: red;");
}
