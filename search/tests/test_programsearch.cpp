// Search as the running program offers it: the toolbar's find box, the
// Find in Files buttons of the find windows and bars, the docked
// find-in-files bar, Go To filtering the code explorer, and the paint of a Go to Line.

#include "ProgramFixture.h"

#include "editor/EasyEditor.h"
#include "search/explorer/panExplorer.h"
#include "search/find/frmFind.h"
#include "search/find/frmFindFlat.h"
#include "shell/lookup/popuppanel.h"
#include "search/goto/frmGotoAnything.h"
#include "search/infiles/frmFindInFiles.h"
#include "search/infiles/frmFindInFilesFlat.h"
#include "search/output/pnOutput.h"
#include "search/startup/searchseam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using search::TfmFindInFiles;
using search::TfmFindInFilesFlat;

class ProgramSearch : public RunningProgram {
protected:
    documents::TChildForm *open(const QString &Name, const QByteArray &Text)
    {
        const QString file = writeFile(Name, Text);
        EXPECT_TRUE(documents::OpenFile(file, false)) << file.toStdString();
        return activeDocument();
    }
    TfmFindInFilesFlat *filesBar() const { return window->findChild<TfmFindInFilesFlat *>(); }
    static TfmFindInFiles *filesWindow() { return search::fmFindInFiles(); }
    // Waits for the running search in files to end.
    static bool searchEnds()
    {
        TfmFindInFiles *w = filesWindow();
        if (!w->IsSearching())
            return true;
        QSignalSpy done(w, &TfmFindInFiles::searchDone);
        return done.wait(20000);
    }
    bool searchPanelShows(QWidget *Form) const
    {
        return !window->dockPanelSearch->isHidden() && Form && Form->isVisible() &&
               window->dockPanelSearch->isAncestorOf(Form);
    }
};

TEST_F(ProgramSearch, TheSearchToolbarHasOneFindBoxWhichCtrlBackslashReaches)
{
    open("site/a.css", "alpha { }\n");
    const auto boxes = window->findChildren<QComboBox *>("cbxFind");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), window->cbxFind);
    EXPECT_TRUE(window->cbxFind->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    action("ActToolbarSearch")->trigger();
    EXPECT_TRUE(window->cbxFind->hasFocus());

    // Once a clean exit has saved the toolbars, the next start has one box too.
    restart();
    const auto again = window->findChildren<QComboBox *>("cbxFind");
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first(), window->cbxFind);
}

TEST_F(ProgramSearch, TheToolbarFindBoxKeepsOnlyTheTextBeingSearched)
{
    documents::TChildForm *doc = open("site/a.css", "alpha beta alpha\n");
    window->cbxFind->setEditText("alpha");
    QTest::keyClick(window->cbxFind->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(doc->Editor->GetSelText(), "alpha");
    EXPECT_EQ(window->cbxFind->currentText(), "alpha");

    // A search for another text from the Find window empties the box.
    search::TfmFind *find = search::fmFind();
    find->SetFindText("beta");
    find->btnFindClick(search::TFindButton::FindNext);
    EXPECT_EQ(doc->Editor->GetSelText(), "beta");
    EXPECT_EQ(window->cbxFind->currentText(), "");
}

TEST_F(ProgramSearch, TheFindWindowsButtonsOpenFindAndReplaceInFiles)
{
    open("site/a.css", "needle { }\n");
    foundation::Options.Settings.FindDocked = false;
    action("ActReplace")->trigger();
    search::TfmFind *find = search::fmFind();
    ASSERT_TRUE(find->isVisible());
    ASSERT_TRUE(find->tbReplaceInFiles->isEnabled());
    ASSERT_TRUE(find->tbFindInFiles->isEnabled());
    find->SetFindText("needle");
    find->edReplace->setText("pin");
    find->tbReplaceInFiles->trigger();
    TfmFindInFiles *files = filesWindow();
    EXPECT_TRUE(files->isVisible());
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(files->Replace);
    EXPECT_EQ(files->FindValue(), "needle");
    EXPECT_EQ(files->ReplaceValue(), "pin");
}

// The Find window's fields drop down the searches made before (Down in the
// field); the entry chosen with the keys fills that field, and only that one.
TEST_F(ProgramSearch, AnEntryChosenFromAFieldsHistoryFillsThatField)
{
    open("site/a.css", "alpha beta gamma\n");
    foundation::Options.Settings.FindDocked = false;
    action("ActReplace")->trigger();
    search::TfmFind *find = search::fmFind();
    ASSERT_TRUE(find->isVisible());
    for (const auto &[text, replacement] : {std::pair{"alpha", "one"}, std::pair{"beta", "two"}}) {
        find->SetFindText(QString::fromLatin1(text));
        find->edReplace->setText(QString::fromLatin1(replacement));
        find->btnFindClick(search::TFindButton::Replace);
    }
    find->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    const struct {
        const char *Field;
        QLineEdit *Chosen;
        QLineEdit *Other;
        shell::TPopupLookupPanel *History;
    } cases[] = {
        {"find", find->edFind, find->edReplace, find->popFind},
        {"replace", find->edReplace, find->edFind, find->popReplace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Field);
        c.Chosen->setFocus(Qt::OtherFocusReason);
        c.Chosen->clear();
        c.Other->setText("kept");
        // Down drops the whole history down, Down again picks its second entry.
        QTest::keyClick(find->windowHandle(), Qt::Key_Down);
        ASSERT_TRUE(c.History->IsOpen());
        QTest::keyClick(find->windowHandle(), Qt::Key_Down);
        const QString chosen = c.History->Selection();
        ASSERT_FALSE(chosen.isEmpty());
        QTest::keyClick(find->windowHandle(), Qt::Key_Return);
        EXPECT_FALSE(c.History->IsOpen());
        EXPECT_EQ(c.Chosen->text(), chosen);
        EXPECT_EQ(c.Other->text(), "kept");
    }
}

TEST_F(ProgramSearch, DockedTheFindInFilesCommandsShowTheDockedBarWithTheReplacement)
{
    open("site/a.css", "needle { }\n");
    foundation::Options.Settings.FindDocked = true;
    // Both commands leave the window in replace mode: the bar always shows
    // the replacement field.
    for (const char *command : {"ActFindInFiles", "ActReplaceInFiles"}) {
        action(command)->trigger();
        QApplication::processEvents();
        TfmFindInFilesFlat *bar = filesBar();
        ASSERT_TRUE(bar) << command;
        EXPECT_TRUE(searchPanelShows(bar)) << command;
        EXPECT_FALSE(filesWindow()->isVisible()) << command;
        EXPECT_TRUE(filesWindow()->Replace) << command;
        EXPECT_TRUE(bar->edReplace->isVisible()) << command;
        EXPECT_TRUE(bar->btnReplaceAll->isVisible()) << command;
        // Seeded with the word at the caret.
        EXPECT_EQ(bar->FindValue(), "needle") << command;
        // The folder of the active document is where it looks.
        EXPECT_EQ(bar->edDirectory->currentText(),
                  QFileInfo(dir.filePath("site/a.css")).absolutePath())
            << command;
    }

    // The docked find bar's Replace in Files hands its texts over.
    action("ActFind")->trigger();
    search::TfmFindFlat *findBar = search::FindFlat();
    ASSERT_TRUE(findBar && searchPanelShows(findBar));
    EXPECT_FALSE(filesBar()->isVisible());
    ASSERT_TRUE(findBar->tbFindInFiles->isEnabled());
    findBar->edFind->setText("thread");
    findBar->edReplace->setText("yarn");
    findBar->tbFindInFiles->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(searchPanelShows(filesBar()));
    EXPECT_FALSE(findBar->isVisible());
    EXPECT_EQ(filesBar()->FindValue(), "thread");
    EXPECT_EQ(filesBar()->ReplaceValue(), "yarn");
}

// Tab in a docked bar goes from field to field as they stand, top to bottom,
// and Shift+Tab back; the buttons beside the find field come later.
TEST_F(ProgramSearch, TabInTheDockedBarsGoesFromTheFindFieldToTheReplacementField)
{
    open("site/a.css", "alpha beta alpha\n");
    foundation::Options.Settings.FindDocked = true;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    action("ActReplace")->trigger();
    QApplication::processEvents();
    search::TfmFindFlat *findBar = search::FindFlat();
    ASSERT_TRUE(findBar && searchPanelShows(findBar));
    action("ActReplaceInFiles")->trigger();
    QApplication::processEvents();
    TfmFindInFilesFlat *files = filesBar();
    ASSERT_TRUE(files && searchPanelShows(files));

    const struct {
        const char *Command;
        QList<QWidget *> Fields;
    } cases[] = {
        {"ActReplace", {findBar->edFind, findBar->edReplace}},
        {"ActReplaceInFiles", {files->edFind, files->edReplace, files->edDirectory}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        action(c.Command)->trigger();
        QApplication::processEvents();
        c.Fields.first()->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.Fields.first());
        for (qsizetype i = 1; i < c.Fields.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), c.Fields[i]) << "Tab to field " << i;
        }
        for (qsizetype i = c.Fields.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), c.Fields[i]) << "Shift+Tab to field " << i;
        }
    }
}

// The docked find bar sits in the main window, whose menu bar has its own
// Alt letters ("&AI", "&File" ...): with the keyboard in the bar, its
// buttons' letters press the buttons, as they do in the Find window.
TEST_F(ProgramSearch, TheDockedBarsButtonLettersPressItsButtonsBeforeTheMenus)
{
    foundation::Options.Settings.FindDocked = true;
    const struct {
        const char *What;
        Qt::Key Letter;
        const char *After;
    } cases[] = {
        {"Alt+A, Replace All", Qt::Key_A, "one beta one"},
        {"Alt+R, Replace", Qt::Key_R, "one beta alpha"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        documents::TChildForm *f = open(QStringLiteral("site/%1.css").arg(int(c.Letter)),
                                        "alpha beta alpha\n");
        ASSERT_TRUE(f);
        action("ActReplace")->trigger();
        QApplication::processEvents();
        search::TfmFindFlat *bar = search::FindFlat();
        ASSERT_TRUE(bar && searchPanelShows(bar));
        bar->edFind->setText("alpha");
        bar->edReplace->setText("one");
        bar->edFind->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QTest::keyClick(window->windowHandle(), c.Letter, Qt::AltModifier);
        // Replace finds the first match and replaces it on the second press.
        if (c.Letter == Qt::Key_R)
            QTest::keyClick(window->windowHandle(), c.Letter, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(activeText().section(u'\n', 0, 0), c.After);
        f->SetModified(false); // nothing to ask about at the end
    }
}

// A message that names a line of the document: a double-click shows the
// line without needless scrolling; where it had to scroll, the line comes
// into the middle of the view.
TEST_F(ProgramSearch, AMessagesLineIsShownCentredOnlyWhenItWasOutOfSight)
{
    documents::TChildForm *f = open("site/long.css", QByteArray(".r { color: red; }\n").repeated(300));
    ASSERT_TRUE(f);
    search::ShowOutputPanel(false);
    search::TpnOutput *out = search::pnOutput();
    ASSERT_TRUE(out);
    QApplication::processEvents();
    editor::TCustomEasyEdit *e = f->Editor;
    const int rows = e->RowsShown();
    ASSERT_GT(rows, 10);
    const struct {
        const char *What;
        int Line; // 1-based, as messages name it
        int Top;  // -1: the top row before the jump
    } cases[] = {
        {"a line in view", 8, -1},
        {"a line far below", 200, 199 - (rows - 1) / 2},
        {"a line in view again", 199 + rows / 4, -1},
        {"a line far above", 20, std::max(0, 19 - (rows - 1) / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const int before = e->TopRow();
        out->Initialize();
        out->lvOutput->setCurrentItem(out->AddMessage(QStringLiteral("Line %1").arg(c.Line), 0));
        out->lvOutputDblClick();
        EXPECT_EQ(e->CurrentPosition(), QPoint(0, c.Line - 1));
        EXPECT_EQ(e->TopRow(), c.Top < 0 ? before : c.Top);
    }
}

TEST_F(ProgramSearch, ASearchFromTheDockedBarIsBusyUntilItEndsAndListsItsHits)
{
    for (int i = 0; i < 3; ++i)
        writeFile(QStringLiteral("tree/f%1.css").arg(i), "a { }\n/* needle */\nb { }\n");
    writeFile("tree/other.css", "nothing here\n");
    open("site/a.css", "x { }\n");
    foundation::Options.Settings.FindDocked = true;
    action("ActFindInFiles")->trigger();
    TfmFindInFilesFlat *bar = filesBar();
    ASSERT_TRUE(bar);
    bar->edFind->setEditText("needle");
    bar->edDirectory->setEditText(dir.filePath("tree"));
    ASSERT_TRUE(bar->btnFind->isEnabled());

    QTest::mouseClick(bar->btnFind, Qt::LeftButton);
    if (filesWindow()->IsSearching()) {
        // While it runs: the busy indicator and Cancel in place of Replace All.
        EXPECT_TRUE(bar->IsBusy());
        EXPECT_TRUE(bar->CircularProgress->isVisible());
        EXPECT_TRUE(bar->btnCancel->isVisible());
        EXPECT_FALSE(bar->btnReplaceAll->isVisible());
        EXPECT_FALSE(bar->edFind->isEnabled());
    }
    ASSERT_TRUE(searchEnds());
    EXPECT_FALSE(bar->IsBusy());
    EXPECT_FALSE(bar->btnCancel->isVisible());
    EXPECT_TRUE(bar->btnReplaceAll->isVisible());
    EXPECT_TRUE(bar->edFind->isEnabled());
    EXPECT_EQ(filesWindow()->LastSummary().Matches, 3);
    EXPECT_EQ(filesWindow()->LastSummary().MatchFiles, 3);
    // The histories the window kept are the bar's lists too.
    EXPECT_EQ(bar->edFind->itemText(0), "needle");
    EXPECT_EQ(bar->edDirectory->itemText(0), dir.filePath("tree"));

    // Replace All asks first; No starts nothing and the bar stays idle.
    bar->edReplace->setEditText("pin");
    QTest::mouseClick(bar->btnReplaceAll, Qt::LeftButton);
    EXPECT_FALSE(filesWindow()->IsSearching());
    EXPECT_FALSE(bar->IsBusy());
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions.last().contains("Replace All"));
    QFile untouched(dir.filePath("tree/f0.css"));
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_TRUE(untouched.readAll().contains("needle"));

    // Cancel ends a search; the bar is idle again.
    for (int i = 0; i < 400; ++i)
        writeFile(QStringLiteral("big/f%1.css").arg(i), "needle\n");
    bar->edDirectory->setEditText(dir.filePath("big"));
    QTest::mouseClick(bar->btnFind, Qt::LeftButton);
    if (bar->IsBusy())
        QTest::mouseClick(bar->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(searchEnds());
    EXPECT_FALSE(bar->IsBusy());
    EXPECT_TRUE(bar->btnFind->isEnabled());
}

// Enter in the bar starts the search and hands the keyboard back to the
// document; the key's release then reaches the editor, which never had its
// press: it must not take it for an Enter typed in the rule and pop up the
// property list over the bar.
TEST_F(ProgramSearch, EnterInTheFilesBarBringsUpNoListInTheDocument)
{
    writeFile("tree/a.css", "/* needle */\n");
    documents::TChildForm *doc = open("site/a.css", ".hero {\n  color: red;\n}\n");
    ASSERT_TRUE(doc);
    foundation::Options.Settings.AutoCompleteDelay = 50;
    doc->Editor->SetAutoCompletePause(50);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    doc->Editor->setFocus(Qt::OtherFocusReason);
    doc->Editor->SetCurrentPosition(QPoint(13, 1));
    const QString before = activeText();
    foundation::Options.Settings.FindDocked = true;
    action("ActFindInFiles")->trigger();
    TfmFindInFilesFlat *bar = filesBar();
    ASSERT_TRUE(bar);
    bar->edDirectory->setEditText(dir.filePath("tree"));
    bar->edFind->setFocus(Qt::OtherFocusReason);
    bar->edFind->setEditText("needle");
    QWindow *keys = window->windowHandle();
    QTest::sendKeyEvent(QTest::Press, keys, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    ASSERT_TRUE(searchEnds());
    QApplication::processEvents();
    QTest::sendKeyEvent(QTest::Release, keys, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    EXPECT_EQ(filesWindow()->LastSummary().Matches, 1);
    QTest::qWait(300);
    EXPECT_FALSE(doc->Editor->PopupWindowVisible());
    EXPECT_EQ(activeText(), before);
}

TEST_F(ProgramSearch, TheFilesBarUndocksIntoTheWindowAndTheWindowDocksBack)
{
    open("site/a.css", "x { }\n");
    foundation::Options.Settings.FindDocked = true;
    action("ActFindInFiles")->trigger();
    TfmFindInFilesFlat *bar = filesBar();
    ASSERT_TRUE(bar);
    bar->edFind->setEditText("kept");
    bar->edReplace->setEditText("too");
    bar->cbWholeWord->setChecked(true);
    bar->btnUndock->click();
    TfmFindInFiles *files = filesWindow();
    EXPECT_FALSE(foundation::Options.Settings.FindDocked);
    EXPECT_TRUE(window->dockPanelSearch->isHidden());
    EXPECT_TRUE(files->isVisible());
    EXPECT_EQ(files->FindValue(), "kept");
    EXPECT_EQ(files->ReplaceValue(), "too");
    EXPECT_TRUE(files->cbWholeWord->isChecked());

    ASSERT_TRUE(files->tbDock->isEnabled());
    files->edFind->setEditText("changed");
    files->tbDock->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(foundation::Options.Settings.FindDocked);
    EXPECT_FALSE(files->isVisible());
    EXPECT_TRUE(searchPanelShows(bar));
    EXPECT_EQ(bar->FindValue(), "changed");
    EXPECT_TRUE(bar->cbWholeWord->isChecked());
}

TEST(FindInFilesBarLayouts, TheBarsHeightPicksSingleOrMultiLineFields)
{
    using L = search::TSearchDialogLayout;
    const struct {
        L Current;
        int Height;
        L Expected;
    } cases[] = {
        {L::sdlSingleReplace, 130, L::sdlSingleReplace},
        {L::sdlSingleReplace, 131, L::sdlMultiReplace},
        {L::sdlMultiReplace, 110, L::sdlMultiReplace},
        {L::sdlMultiReplace, 109, L::sdlSingleReplace},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfmFindInFilesFlat::LayoutForHeight(c.Current, c.Height), c.Expected) << c.Height;
}

TEST_F(ProgramSearch, GoingToACssSymbolFiltersTheCodeExplorer)
{
    open("site/main.css", ".navbar { }\n.footer { }\n");
    action("ActCodeExplorer")->trigger();
    QApplication::processEvents();
    search::TpnExplorer *explorer = search::pnExplorer();
    ASSERT_TRUE(explorer && explorer->isVisible());
    search::ShowGotoAnything(0);
    search::TfmGotoAnything *go = search::GotoAnythingWindow();
    ASSERT_TRUE(go);
    go->edSearch->setText("@navbar");
    go->ChangesEnded();
    ASSERT_EQ(go->SymResults.size(), 1);
    QTest::keyClick(go->edSearch, Qt::Key_Return);
    EXPECT_EQ(explorer->edFilter->text(), ".navbar");
}

} // namespace

namespace {

// The paint events of one widget, with the time they came.
struct GotoPaintLog : QObject {
    std::vector<QRect> Paints;
    explicit GotoPaintLog(QWidget *Widget) { Widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *E) override
    {
        // The caret's blink repaints a few pixels: it is no paint of the screen.
        if (E->type() == QEvent::Paint)
            if (const QRect r = static_cast<QPaintEvent *>(E)->rect(); r.width() > 8)
                Paints.push_back(r);
        return false;
    }
};

} // namespace

// Go to Line puts a new screen of text before the user, and the minimap beside it shows
// new lines too: both come in one paint. The picture painted a frame after the text (as
// it is while keys scroll) made the screen change twice, the second time 8-27 ms later.
TEST_F(ProgramSearch, GoToLinePaintsTheTextAndTheMinimapInOneFrame)
{
    QByteArray text;
    for (int i = 1; i <= 4000; ++i)
        text += QByteArray(".rule-") + QByteArray::number(i) + " { color: #" +
                QByteArray::number(100000 + i) + "; margin: " + QByteArray::number(i % 40) +
                "px; }\n";
    documents::TChildForm *doc = open("site/big.css", text);
    ASSERT_TRUE(doc);
    editor::TCustomEasyEdit *e = doc->Editor;
    QTest::qWait(300);
    const int strip = e->MiniMap().GetFullWidth();
    ASSERT_GT(strip, 0) << "the minimap is on by default";
    for (const char *typed : {":2500", ":40", ":3999"}) {
        search::ShowGotoAnything(3);
        search::TfmGotoAnything *go = search::GotoAnythingWindow();
        ASSERT_TRUE(go);
        go->edSearch->setText(QString::fromLatin1(typed));
        go->ChangesEnded();
        QTest::qWait(50);
        GotoPaintLog log(e->viewport());
        QTest::keyClick(go->edSearch, Qt::Key_Return);
        QTest::qWait(300);
        const int line = QString::fromLatin1(typed + 1).toInt() - 1;
        ASSERT_EQ(e->CurrentPosition(), QPoint(0, line)) << typed;
        ASSERT_FALSE(log.Paints.empty()) << typed;
        const int w = e->viewport()->width();
        // The first paint holds the text and the minimap's strip; no paint of the strip
        // alone follows it.
        EXPECT_LT(log.Paints.front().left(), w - strip) << typed;
        EXPECT_GE(log.Paints.front().right(), w - 1) << typed;
        for (size_t k = 1; k < log.Paints.size(); ++k)
            EXPECT_LT(log.Paints[k].left(), w - strip)
                << typed << ": the minimap painted apart, paint " << k;
    }
}
