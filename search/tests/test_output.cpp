/*
 * Checks the output pane from message text to editor position: reading locations out of messages,
 * cutting the text around a hit, and filling, drawing, copying and double-clicking the pane's
 * rows. Messages go into one list and search hits into a tree, and the tests call Initialize or
 * Initialize2 to set the pane up before they add rows. Hits arrive as flat integer arrays, four
 * numbers each: 1-based position in the text, length, line and column. A double-click acts on the
 * current or selected row, so the tests pick a row first and then look at the active document, its
 * caret or selection, and the messages recorded by the fixture.
 */
#include "SearchFixture.h"

#include "search/output/findresults.h"
#include "search/output/pnOutput.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

using search::TOutputLocation;

// The panel is created after the base fixture is set up and deleted before that is torn down, so
// it never outlives what the base provides.
class OutputTest : public SearchFixture {
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        panel = new search::TpnOutput;
    }
    void TearDown() override
    {
        delete panel;
        SearchFixture::TearDown();
    }
    // Sets both the current index and a whole-row selection, replacing any earlier one, so that
    // code reading either of them finds the same row.
    void selectRow(const QModelIndex &Index)
    {
        panel->vstOutput->setCurrentIndex(Index);
        panel->vstOutput->selectionModel()->select(Index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    }
    // Menu items are looked up by object name. An unknown name gives null, which the callers
    // dereference at once, so a renamed item crashes the test instead of failing an expectation.
    QAction *item(QMenu *Menu, const char *Name)
    {
        return Menu->findChild<QAction *>(QLatin1String(Name));
    }
    search::TpnOutput *panel = nullptr;
};

TEST(FragmentTest, TheTextAroundAHitIsCutAtItsLineAndMarkedWhereItWasCutShort)
{
    // 150 characters on each side exceed the 100 that are kept, so both fragments must be cut and
    // marked with dots. The hit follows 150 characters and so has position 151.
    const QString longLine = QString(150, 'a') + "HIT" + QString(150, 'b') + "\r\n";
    struct Case {
        const char *name;
        QString text;
        int position, length;
        QString start, end;
    } cases[] = {
        {"the whole line", "x\r\none HIT two\r\ny\r\n", 8, 3, "one ", " two"},
        {"the file's start and end", "HIT", 1, 3, "", ""},
        {"start of the file without a break", "ab HIT cd\r\n", 4, 3, "ab ", " cd"},
        {"cut both sides of a long line", longLine, 151, 3, "..." + QString(100, 'a'),
         QString(100, 'b') + "..."},
        {"a break ends the after-text", "HIT;\rnext", 1, 3, "", ";"},
    };
    for (const Case &c : cases) {
        search::TFindHit h;
        // Positions count from 1 over the whole text, breaks included: in "x\r\none HIT two" the x
        // and its break take 1 to 3, "one " takes 4 to 7, and the hit is at 8.
        h.Position = c.position;
        h.Length = c.length;
        search::CutFragments(c.text, h);
        EXPECT_EQ(h.FragmentStart(), c.start) << c.name;
        EXPECT_EQ(h.Name(), c.text.mid(c.position - 1, c.length)) << c.name;
        EXPECT_EQ(h.FragmentEnd(), c.end) << c.name;
    }
}

TEST(LocationTest, EveryFormOfAMessageLocationIsRead)
{
    // An expected place is a flag for "the active document", a file name, a line and a column. The
    // flag is set when the message names no file, and column 0 means none was given. A bare line
    // number is enough without a file, but a file name needs both line and column to count.
    struct Case {
        const char *caption;
        QList<TOutputLocation> places;
    } cases[] = {
        {"Error in Line: 7", {{true, {}, 7, 0}}},
        {"Line 7:3 unexpected token", {{true, {}, 7, 3}}},
        {"line 12 and Line 14:2", {{true, {}, 12, 0}, {true, {}, 14, 2}}},
        {R"(see "my site/css/main.css":10:4 for it)", {{false, "my site/css/main.css", 10, 4}}},
        {"/home/u/site/a.min.js:3:17: warning", {{false, "/home/u/site/a.min.js", 3, 17}}},
        {R"(C:\web\style.css:2:1)", {{false, R"(C:\web\style.css)", 2, 1}}},
        {"nothing to see here", {}},
        {"style.css:12 has no column", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search::ParseOutputLocations(c.caption), c.places) << c.caption;

    int line = 0, column = 0;
    EXPECT_TRUE(
        search::ParseTidyLocation("line 12 column 5 - Warning: <img> lacks alt", line, column));
    EXPECT_EQ(line, 12);
    EXPECT_EQ(column, 5);
    EXPECT_FALSE(search::ParseTidyLocation("Info: Doctype given", line, column));
}

TEST_F(OutputTest, DoubleClickingAMessageGoesToThePlaceItNames)
{
    // The second document is opened last and is therefore the active one, which lets the test tell
    // "active document" from "document named in the message".
    auto *a = doc("site/main.css", QString("line\r\n").repeated(20));
    auto *b = doc("other.css", QString("row\r\n").repeated(20));
    panel->Initialize();
    panel->ValidationSource = 0;
    panel->lvOutput->setCurrentItem(panel->AddMessage("line 12 column 5 - Warning: x", 1));
    panel->lvOutputDblClick();
    EXPECT_EQ(ed(b).CurrentPosition(), QPoint(4, 11)) << "Tidy lines name the active document";

    panel->Initialize();
    panel->lvOutput->setCurrentItem(panel->AddMessage("in \"site/main.css\":10:4", 0));
    panel->lvOutputDblClick();
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(ed(a).CurrentPosition(), QPoint(3, 9));

    panel->lvOutput->setCurrentItem(panel->AddMessage("Line 7", 0));
    panel->lvOutputDblClick();
    EXPECT_EQ(ed(a).CurrentPosition().y(), 6);

    panel->lvOutput->setCurrentItem(panel->AddMessage("no place at all", 0));
    panel->lvOutputDblClick();
    EXPECT_EQ(messages.last(), "no place at all");
    panel->lvOutput->setCurrentItem(panel->AddMessage("missing.css:1:1", 0));
    panel->lvOutputDblClick();
    EXPECT_EQ(active(), 0) << "a file no document shows does nothing";
}

TEST_F(OutputTest, FindAllFillsTheTreeWithHitsAndTheStatus)
{
    // Stands in for the program's wiring between the find engine and the panel. Each match takes
    // four integers, so eight integers are reported as 2 matches.
    find->Engine.Hooks.AddFindResults = [this](const QString &Name, const QString &Text,
                                               const foundation::TIntegerArray &M) {
        panel->vstAddLoadTree_FindResults(Name, Text, 4, M, false, true);
        panel->vstAddLoadTree_UpdateStatus(0, 0, 1, int(M.size() / 4));
    };
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 1);
    doc("a.css", "a { color: red }\r\nb { color: red }\r\n");
    options("red", false, false);
    find->btnFindClick(search::TFindButton::FindAll);
    search::TFindResultsModel *m = panel->Results();
    ASSERT_EQ(m->FileCount(), 1);
    EXPECT_EQ(m->rowCount(m->FileIndex(0)), 2);
    // The count sits in the file row's second column behind eleven spaces, which also turn up in
    // the copied text, so changing the padding changes both.
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QString(11, ' ') + "2 matches");
    const QModelIndex hit = m->index(1, 0, m->FileIndex(0));
    EXPECT_EQ(hit.data().toString(), "[2:12]");
    EXPECT_EQ(m->index(1, 1, m->FileIndex(0)).data().toString(), "b { color: red }");
    EXPECT_EQ(panel->StatusText(), "1 files searched, 2 matches found in 1 files");
    EXPECT_EQ(statusMessages.last(), panel->StatusText());
    EXPECT_FALSE(panel->gAllowOpenAll);

    // The status text is built from SearchStatus when asked for, so a changed counter shows
    // without another update call.
    panel->SearchStatus.Ommited = 3;
    EXPECT_TRUE(panel->StatusText().endsWith(" (3 files excluded by filters)"));

    // File rows carry their picture, another for a file to be replaced in, and
    // their names and the hits' places are drawn in their greys.
    const QIcon found = m->FileIndex(0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(found.isNull());
    EXPECT_TRUE(hit.data(Qt::DecorationRole).isNull());
    panel->vstAddLoadTree_FindResults("b.css", "red\r\n", 5, {1, 3, 1, 1}, true, true);
    const QIcon replaced = m->FileIndex(1).data(Qt::DecorationRole).value<QIcon>();
    // QIcon has no equality operator, so the cache keys are compared to tell the two pictures
    // apart.
    EXPECT_NE(replaced.cacheKey(), found.cacheKey());
    const QPalette palette;
    EXPECT_EQ(search::FindResultTextColor(m->FileIndex(0), palette, false), QColor(0x535353));
    EXPECT_EQ(search::FindResultTextColor(m->FileIndex(0), palette, true), QColor(0xBABABA));
    EXPECT_EQ(search::FindResultTextColor(hit, palette, false),
              palette.color(QPalette::Disabled, QPalette::WindowText));
    // An invalid colour means the hit's text column has no colour of its own, unlike its place
    // column.
    EXPECT_FALSE(
        search::FindResultTextColor(m->index(1, 1, m->FileIndex(0)), palette, false).isValid());
}

TEST_F(OutputTest, DoubleClickingAHitSelectsItAndAStaleHitIsReported)
{
    auto *f = doc("a.css", "one red two\r\n");
    // Opening a second document moves the first out of the active place, so the double-click has
    // to bring it back.
    auto *other = doc("b.css", "x\r\n");
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 0);
    panel->vstAddLoadTree_FindResults(f->FName, f->TextWithBreaks(), 4, {5, 3, 1, 5}, false, true);
    search::TFindResultsModel *m = panel->Results();
    selectRow(m->HitIndex(0, 0));
    panel->DblClickFindResults();
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(ed(f).GetSelText(), "red");
    (void)other;

    // The typed character shifts the line by one: position 5, length 3 now covers " re" and no
    // longer "red", while the tree still holds the old numbers.
    ed(f).SetSelStart(0);
    ed(f).KeyPressChar('Z');
    selectRow(m->HitIndex(0, 0));
    panel->DblClickFindResults();
    EXPECT_EQ(statusMessages.last(), "The file was changed; search results are not accurate.");
}

TEST_F(OutputTest, AnsweringYesReplacesEachHitInTurnAcrossFiles)
{
    auto *a = doc("a.css", "red and red\r\n");
    auto *b = doc("b.css", "so red\r\n");
    search::LastFileSearch() = {"red", "blue", true, false, false, false, false};
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 0);
    // Hits at 1 and 9 in the same file. Replacing "red" with "blue" adds one character, so the
    // second hit has to be looked for at 10 or the wrong text would be replaced.
    panel->vstAddLoadTree_FindResults(a->FName, a->TextWithBreaks(), 5, {1, 3, 1, 1, 9, 3, 1, 9},
                                      true, true);
    panel->vstAddLoadTree_FindResults(b->FName, b->TextWithBreaks(), 5, {4, 3, 1, 4}, true, true);
    int asked = 0;
    // Answers in place of the prompt, so no dialog waits for a user. The count shows that one
    // double-click leads through all three hits, two in the first file and one in the second.
    panel->AskReplace = [&](QWidget *, QPoint) {
        ++asked;
        return int(QDialogButtonBox::Yes);
    };
    search::TFindResultsModel *m = panel->Results();
    selectRow(m->HitIndex(0, 0));
    panel->DblClickFindResults();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(a->TextWithBreaks(), "blue and blue\r\n") << "the later hit moved with the first";
    EXPECT_EQ(b->TextWithBreaks(), "so blue\r\n");
    EXPECT_EQ(m->rowCount(m->FileIndex(0)), 0) << "replaced rows go";
    EXPECT_EQ(m->rowCount(m->FileIndex(1)), 0);
}

TEST_F(OutputTest, MenusOfferWhatTheRowsAllow)
{
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 0);
    // Six files are one more than Open All takes without asking. They exist only as rows so far,
    // which is enough because the first attempt is declined.
    for (int i = 0; i < 6; ++i)
        panel->vstAddLoadTree_FindResults(path(QString("f%1.css").arg(i)), "a\r\n", 4, {1, 1, 1, 1},
                                          false, true);
    panel->UpdateMenus();
    EXPECT_FALSE(item(panel->PopupMenu2, "pmiCopyLine2")->isEnabled());
    EXPECT_FALSE(item(panel->PopupMenu2, "pmiRemove2")->isEnabled());
    EXPECT_TRUE(item(panel->PopupMenu2, "pmiOpenAll")->isEnabled());
    selectRow(panel->Results()->FileIndex(1));
    panel->UpdateMenus();
    EXPECT_TRUE(item(panel->PopupMenu2, "pmiCopyLine2")->isEnabled());
    // Copying a file row brings its hits along, each on its own line with a tab between place and
    // text.
    EXPECT_EQ(panel->CopyTreeRows(false),
              path("f1.css") + QString(11, ' ') + "1 matches\r\n[1:1]\ta");

    answers.push_back(foundation::PromptAnswer::No);
    panel->OpenAll();
    EXPECT_EQ(questions.size(), 1) << "six files ask first";
    EXPECT_EQ(count(), 0);
    // The row for f1.css is still selected from above. Its removal leaves five files, and just
    // those five are written to disk for the next Open All.
    panel->RemoveSelectedRows();
    ASSERT_EQ(panel->Results()->FileCount(), 5);
    for (int i : {0, 2, 3, 4, 5})
        write(QString("f%1.css").arg(i), "a\r\n");
    panel->OpenAll();
    EXPECT_EQ(questions.size(), 1) << "five open at once";
    EXPECT_EQ(count(), 5);

    panel->Initialize();
    panel->UpdateMenus();
    EXPECT_FALSE(item(panel->PopupMenu, "pmiClear")->isEnabled());
    panel->AddMessage("first", 0, {"sub"});
    panel->AddMessage("second", 1);
    panel->UpdateMenus();
    EXPECT_TRUE(item(panel->PopupMenu, "pmiClear")->isEnabled());
    // Adding messages selects none of them, so copying a line stays disabled although the list can
    // already be cleared.
    EXPECT_FALSE(item(panel->PopupMenu, "pmiCopyLine")->isEnabled());
    // The tab after the caption is written even when a message has no second text.
    EXPECT_EQ(panel->CopyAllMessages(), "first\tsub\r\nsecond\t\r\n");
}

// The hits of a search come in while the panel is still hidden or has not had
// its width yet (a search shows it as it starts): the names are shown whole
// once it has room for them.
TEST_F(OutputTest, NamesAddedBeforeThePanelHasItsWidthShowWholeOnceItHasIt)
{
    // Too narrow for the longest name, so a column width worked out only while rows are added
    // would stay too small after the panel grows.
    panel->resize(120, 300);
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 0);
    for (const char *name : {"about.html", "portfolio/gallery.html", "css/theme.css"})
        panel->vstAddLoadTree_FindResults(path(name), "a\r\n", 4, {1, 1, 1, 1}, false, false);
    panel->resize(1000, 300);
    panel->show();
    // Lets the pending show and resize events run before the column is measured.
    QApplication::processEvents();
    EXPECT_GE(panel->vstOutput->columnWidth(0),
              panel->vstOutput->fontMetrics().horizontalAdvance("portfolio/gallery.html") + 16);
}

TEST_F(OutputTest, TheLocationColumnGrowsToShowPathsButLeavesRoomForTheText)
{
    panel->resize(1000, 300);
    panel->show();
    panel->Initialize2(search::TOutputPaneItems::opiFindResults, 0);
    const int start = panel->vstOutput->columnWidth(0);
    panel->vstAddLoadTree_FindResults(path("a.css"), "a\r\n", 4, {1, 1, 1, 1}, false, true);
    const int afterShort = panel->vstOutput->columnWidth(0);
    EXPECT_GE(afterShort, start);
    // A name of over 300 characters would take more than its share, so this row drives the column
    // to its cap.
    panel->vstAddLoadTree_FindResults(path(QString(300, 'x') + ".css"), "a\r\n", 4, {1, 1, 1, 1},
                                      false, true);
    // The cap is 45 percent of the visible width in whole pixels: a viewport of 900 would allow
    // 405.
    const int limit = panel->vstOutput->viewport()->width() * 45 / 100;
    EXPECT_GT(panel->vstOutput->columnWidth(0), afterShort);
    EXPECT_LE(panel->vstOutput->columnWidth(0), limit);
}
