/*
 * Checks the main window's life with Google Test, from building its panels through first showing,
 * document closing and shutdown to placement on the screens. Most tests build a TMirovel on the
 * stack, replace entries of Hooks() with lambdas that record calls, and compare the recorded order
 * with an expected list. Documents are FakeDocument objects docked into the window, which log
 * being asked to close and can refuse. Options, hooks and several flags are global, so a test sets
 * them at the point where the window will read them and puts back those that would disturb later
 * tests.
 */
#include "ShellFixture.h"

#include "shell/common/mz_lists.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/foundationhooks.h"
#include "shell/startup/startup.h"
#include "testing/TestSupport.h"

#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace shell;

namespace {

// The settings key under which the open documents' names are kept. One test reads back what
// closing wrote there, another fills it before the first showing, so it must match the key the
// window itself uses.
const QString kOpenDocuments = "\\Software\\Vendrel\\Corvane\\7.0\\Open Documents";

} // namespace

// Collects the close requests in a fixture member, so the log outlives the window and documents
// that a test body creates and destroys.
class MainWindow : public ShellFixture {
protected:
    // Documents dock into the window's area as they are opened.
    FakeDocument *dock(TMirovel &W, const QString &Name, bool Modified = false)
    {
        // The document holds a pointer to the log and adds its name when asked to close, even if
        // it then refuses.
        auto *doc = new FakeDocument(Name, &closeLog, Modified);
        W.DockDocumentWindow(doc, QFileInfo(Name).fileName(), Name, true);
        return doc;
    }
    QStringList closeLog;
};

TEST_F(MainWindow, HasItsPanelsStatusPanesToolbarsAndTimers)
{
    TMirovel w;
    // Names and captions are paired by index, so a new panel needs an entry at the same place in
    // both lists. The loop is bounded by the names alone, and a shorter caption list would be read
    // past its end.
    const QStringList names = {"dockPanelAIChat",       "dockPanelClipboard",
                               "dockPanelCodeExplorer", "dockPanelFileExplorer",
                               "dockPanelInspector",    "dockPanelLibrary",
                               "dockPanelOutput",       "dockPanelSearch"};
    const QStringList captions = {"AI Chat",   "Clipboard", "Code Explorer", "File Explorer",
                                  "Inspector", "Library",   "Messages",      "Search"};
    for (int i = 0; i < names.size(); ++i) {
        auto *panel = w.findChild<QDockWidget *>(names[i]);
        ASSERT_TRUE(panel) << names[i].toStdString();
        EXPECT_EQ(panel->windowTitle(), captions[i]);
    }
    for (const char *pane : {"StatusPanelPosition", "StatusPanelModified", "StatusPanelSize",
                             "StatusPanelEncoding", "StatusPanelMain", "StatusPanelProject"})
        EXPECT_TRUE(w.statusBar()->findChild<QLabel *>(pane)) << pane;
    EXPECT_EQ(w.Toolbars().size(), 10);
    EXPECT_EQ(TMirovel::ItemCategories().size(), 24);
    EXPECT_EQ(w.RecoveryTimer->interval(), 3000);
    EXPECT_FALSE(w.RecoveryTimer->isActive());
    EXPECT_EQ(w.windowTitle(), "Corvane 2025");
    // Without a dock layout every panel starts closed.
    for (QDockWidget *panel : w.DockPanels())
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
    EXPECT_EQ(w.StatusPanelProject->text(), "no project loaded");
    // Building the window leaves this flag set. It is the first showing that clears it, as the
    // test of FormShow checks.
    EXPECT_TRUE(LayoutSettings().FlagDocksLoading);
}

TEST_F(MainWindow, CloseQueryAsksTheLastDocumentFirstAndStopsAtTheFirstRefusal)
{
    TMirovel w;
    const QString a = writeFile("a.css"), b = writeFile("b.html"), c = writeFile("c.js");
    dock(w, a);
    FakeDocument *docB = dock(w, b, true);
    dock(w, c, true);
    dock(w, "*Untitled1.css", true);
    // The active document is neither the first nor the last, so the index recorded below can't be
    // right by accident.
    ChildFormManager().SetActiveChild(docB);
    docB->RefuseClose = true;

    EXPECT_FALSE(w.FormCloseQuery());
    // The last document was asked first and closed; the refusal kept the rest.
    EXPECT_EQ(closeLog, (QStringList{"*Untitled1.css", c, b}));
    // Of four documents the untitled one and c are closed. The refusal by b ends the round before
    // a is asked, which leaves a and b.
    EXPECT_EQ(ChildFormManager().FormCount(), 2);
    EXPECT_FALSE(ClosingAllDocuments);

    // The open documents were recorded first, untitled ones left out, with
    // the active one's place among them.
    QStringList recorded;
    // The list still names c although c is closed by now, which proves that recording comes before
    // the first close. The active b is at index 1 of a, b, c.
    LoadHistoryListFromRegistry(recorded, kOpenDocuments);
    EXPECT_EQ(recorded, (QStringList{a, b, c}));
    EXPECT_EQ(foundation::Options.Settings.OpenDocIndex, 1);

    // A refused round can be repeated: the second starts with b, now the last one left, and goes
    // on to a. The unmodified a is asked as well.
    docB->RefuseClose = false;
    closeLog.clear();
    EXPECT_TRUE(w.FormCloseQuery());
    EXPECT_EQ(closeLog, (QStringList{b, a}));
    EXPECT_EQ(ChildFormManager().FormCount(), 0);
}

// The AI chat is not opened while the window is asked to close; a refused
// close gives it back.
TEST_F(MainWindow, AskingToCloseKeepsTheAIChatClosedUntilTheCloseIsRefused)
{
    TMirovel w;
    w.show();
    FakeDocument *doc = dock(w, writeFile("a.css"), true);
    doc->RefuseClose = true;
    QList<bool> whileAsked;
    // Stands in for the real close so that the flag can be read while the document is being asked.
    // It still returns the document's own answer, since the refusal has to reach the window.
    Hooks().Documents.CloseWindow = [&whileAsked](QWidget *Window) {
        whileAsked << ClosedByMessage;
        return Window->close();
    };
    EXPECT_FALSE(w.close());
    EXPECT_EQ(whileAsked, QList<bool>{true});
    EXPECT_FALSE(ClosedByMessage);

    doc->RefuseClose = false;
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(ClosedByMessage);
    // A successful close leaves the global flag set, so it is cleared here for the tests that
    // follow.
    ClosedByMessage = false;
}

TEST_F(MainWindow, ARunningTransferRefusesTheCloseBeforeAnyDocumentIsAsked)
{
    TMirovel w;
    // A modified document is docked so that the empty log means something: without the transfer it
    // would have been asked.
    dock(w, writeFile("a.css"), true);
    Hooks().Publishing.FtpTransferActive = [] { return true; };
    EXPECT_FALSE(w.FormCloseQuery());
    EXPECT_TRUE(closeLog.isEmpty());
    EXPECT_EQ(messages, QStringList{"Can not close while FTP transfer is in progress."});
}

TEST_F(MainWindow, SavesAsTheExitOptionSaysBeforeTheDocumentsAreClosed)
{
    const struct {
        int ExitSave;
        QStringList Expected;
    } cases[] = {
        {0, {"close"}},
        {1, {"save all", "close"}},
        {2, {"save active", "close"}},
    };
    for (const auto &c : cases) {
        TMirovel w;
        QStringList order;
        // No close log here: the end of the document is seen through its destroyed signal, which
        // puts it in the same list as the saves.
        auto *doc = new FakeDocument(writeFile("a.css"), nullptr, true);
        w.DockDocumentWindow(doc, "a.css", "", true);
        ChildFormManager().SetActiveChild(doc);
        Hooks().Documents.SaveAllModified = [&] { order << "save all"; };
        Hooks().Documents.SaveActiveDocument = [&] { order << "save active"; };
        QObject::connect(doc, &QObject::destroyed, [&] { order << "close"; });
        // Set after the window is built, because creating a window loads the options and would
        // overwrite the choice.
        foundation::Options.Settings.ExitSave = c.ExitSave;
        EXPECT_TRUE(w.FormCloseQuery());
        // The closed document is deleted through a posted event, and no event loop runs here to
        // deliver it. Flushing it now adds "close" before the comparison, and while the list the
        // lambda refers to still exists: declared after the window, that list is destroyed before
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(order, c.Expected) << c.ExitSave;
    }
}

TEST_F(MainWindow, TheWholeShutdownSavesTheOptionsAndTheWindowPlace)
{
    const QString a = writeFile("a.css");
    QStringList steps;
    Hooks().Extensibility.FireExitSignal = [&] { steps << "exit signal"; };
    Hooks().Search.StopFindInFiles = [&] { steps << "stop search"; };
    Hooks().Language.AbortScanningAndWait = [&](int Ms) { steps << QString("abort %1").arg(Ms); };
    {
        TMirovel w;
        // Within the offscreen screen (800 x 600): a larger window is fitted to it.
        w.setGeometry(40, 50, 700, 500);
        dock(w, a);
        w.AddTempFile(writeFile("tmp1~.htm"));
        w.show();
        EXPECT_TRUE(w.close());
        EXPECT_TRUE(w.isHidden());
        // Called by hand after the close. The steps, the temporary file and the stored options are
        // checked only once the window itself is gone.
        w.FormDestroy();
    }
    EXPECT_EQ(steps, (QStringList{"exit signal", "stop search", "abort 5000"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tmp1~.htm")));
    // The options went to the settings store: a fresh load reads them back.
    foundation::ResetOptions();
    // The options were reset just before, so a width of 700 can only come from the store.
    foundation::LoadSettings();
    EXPECT_EQ(foundation::Options.MainWindow.Width, 700);
    EXPECT_EQ(foundation::Options.Settings.OpenDocIndex, 0);
}

TEST_F(MainWindow, FirstShowingOpensTheCommandLineAndTheLastDocumentsAsTheOptionSays)
{
    // The second file is never created. It is in the recorded list to show that a document missing
    // from the disk is skipped, which is why option 1 expects the first name alone.
    const QString last = writeFile("last.css"), gone = dir.filePath("gone.css");
    const QString named = writeFile("named.html"), list = writeFile("set.flist");
    WriteHistoryListToRegistry({last, gone}, kOpenDocuments);
    QStringList opened;
    Hooks().Documents.OpenFile = [&](const QString &Name, bool) {
        opened << Name;
        return true;
    };
    Hooks().Documents.LoadFileList = [&](const QString &Name, bool) { opened << "list:" + Name; };
    Hooks().Documents.NewDefaultDocument = [&] { opened << "new"; };
    // Option 0 opens a new document only if the command line names no file, 1 reopens the recorded
    // documents, and 2 opens nothing by itself. Command line files follow the reopened ones: the
    // last row gives last.css, then named.html, then the .flist name, which goes to LoadFileList
    // instead of OpenFile.
    const struct {
        int StartOpen;
        QStringList CommandLine;
        QStringList Expected;
    } cases[] = {
        {0, {}, {"new"}},
        {1, {}, {last}},
        {2, {}, {}},
        // A switch never becomes part of a name.
        {0, {"-ftplog", named}, {named}},
        // A relative name is opened, and remembered, from the starting folder.
        {2, {"named.html"}, {named}},
        {1, {"-nocheckfreezes", named, list}, {last, named, "list:" + list}},
    };
    const QString oldFolder = QDir::currentPath();
    // The current folder belongs to the whole process. It is changed so that the relative
    // "named.html" resolves to the test's folder, and put back after the loop, which failed EXPECT
    // checks don't leave early.
    QDir::setCurrent(dir.path());
    for (const auto &c : cases) {
        opened.clear();
        foundation::Options.Settings.StartOpen = c.StartOpen;
        TMirovel w(c.CommandLine);
        // The options load at creation; the case's choice is set again.
        foundation::Options.Settings.StartOpen = c.StartOpen;
        w.FormShow();
        EXPECT_EQ(opened, c.Expected)
            << c.StartOpen << " " << c.CommandLine.join(' ').toStdString();
        EXPECT_FALSE(LayoutSettings().FlagDocksLoading);
        EXPECT_TRUE(w.RecoveryTimer->isActive());
    }
    QDir::setCurrent(oldFolder);
}

TEST_F(MainWindow, TheRunningProgramOpensTheCommandLineOnceTheWindowIsPainted)
{
    const QString named = writeFile("named.css");
    QStringList opened;
    // Stays at -1 until a file is opened, so the final check fails both for no open and for an
    // open before the first paint.
    int paintsBefore = -1;
    TMirovel w({named});
    // Counts the window's paints up to the open.
    struct Paints : QObject {
        int Count = 0;
        bool eventFilter(QObject *, QEvent *E) override
        {
            if (E->type() == QEvent::Paint)
                ++Count;
            // False lets the event go on to its widget; true would swallow it and nothing would be
            // painted.
            return false;
        }
    } paints;
    // Paint events go to the individual widgets, so the filter is put on each child that exists
    // now. It needs no removal, as Qt drops a filter object once it is destroyed.
    for (QWidget *child : w.findChildren<QWidget *>())
        child->installEventFilter(&paints);
    Hooks().Documents.OpenFile = [&](const QString &Name, bool) {
        opened << Name;
        paintsBefore = paints.Count;
        return true;
    };
    foundation::Options.Settings.StartOpen = 2;
    w.SetFirstShowAfterPaint(true);
    w.resize(800, 600);
    w.show();
    EXPECT_TRUE(opened.isEmpty()) << "the steps wait for the window to be on the screen";
    EXPECT_FALSE(w.RecoveryTimer->isActive());
    testing_support::waitUntil([&] { return !opened.isEmpty(); }, 5000);
    EXPECT_EQ(opened, QStringList{named});
    EXPECT_GT(paintsBefore, 0) << "painted before the open";
    EXPECT_TRUE(w.RecoveryTimer->isActive());
}

TEST_F(MainWindow, DroppedFilesOpenAndFileListsLoad)
{
    TMirovel w;
    QStringList opened;
    Hooks().Documents.OpenFile = [&](const QString &Name, bool) {
        opened << Name;
        return true;
    };
    Hooks().Documents.LoadFileList = [&](const QString &Name, bool) { opened << "list:" + Name; };
    const QString css = writeFile("a.css"), list = writeFile("b.FLIST");
    // Only two of the five entries lead to an open: the empty name, the missing file and the
    // folder are passed over. The upper-case .FLIST shows that the extension is compared without
    // regard to case.
    w.DropFiles({css, "", dir.filePath("missing.css"), list, dir.path()});
    EXPECT_EQ(opened, (QStringList{css, "list:" + list}));
}

TEST_F(MainWindow, ClosingATabAsksItsDocumentAndKeepsItWhenItRefuses)
{
    TMirovel w;
    FakeDocument *a = dock(w, writeFile("a.css"));
    FakeDocument *b = dock(w, writeFile("b.css"));
    b->RefuseClose = true;
    TDocumentTabGroup *group = w.DockSite->FirstTabGroup();
    // Emitting the signal takes the place of a click on the tab's close button. Index 1 is b,
    // which refuses and keeps its tab; index 0 is a, which goes.
    emit group->tabCloseRequested(1);
    EXPECT_EQ(group->count(), 2);
    emit group->tabCloseRequested(0);
    EXPECT_EQ(group->count(), 1);
    EXPECT_EQ(ChildFormManager().Children(), QList<QWidget *>{b});
    Q_UNUSED(a);
}

TEST_F(MainWindow, NavigationMarksShareOneCounter)
{
    TMirovel w;
    EXPECT_EQ(w.GetNavBackItemCounter(), 1);
    EXPECT_EQ(w.GetNavBackItemCounter(), 2);
}

TEST_F(MainWindow, TheRunOnImportedSettingsWritesThemBackAndRestarts)
{
    // Has to be set before the window is created, which already starts fully transparent in such a
    // run.
    foundation::SettingsImportRun = true;
    TDataMain::Create();
    {
        TMirovel w;
        EXPECT_EQ(w.windowOpacity(), 0.0);
        w.show();
        // Every highlighter is loaded, so all their colours are written back.
        for (editor::TEasyEditorParser *p : TDataMain::Instance()->Parsers())
            EXPECT_GT(p->Rules().size(), 1) << p->objectName().toStdString();
        EXPECT_TRUE(RestartOnExit);
        EXPECT_TRUE(foundation::ForcedRegistry());
        // Not the test program again.
        RestartOnExit = false;
    }
    // Freed after the inner block, so the window is gone before the data module. The two global
    // flags are then reset, or later tests would run as an import too.
    TDataMain::Free();
    foundation::SetForcedRegistry(false);
    foundation::SettingsImportRun = false;
}

TEST(MainWindowPlacement, FirstStartsFitTheScreenAndLostPlacesComeBack)
{
    using foundation::TWindowRect;
    const QRect big(0, 0, 1920, 1040);
    // An empty Stored means a first start: 1100 x 740, cut to the screen and centred, so x is
    // (1920 - 1100) / 2 = 410 and y is (1040 - 740) / 2 = 150. A stored place that touches no
    // screen is centred in its own size. One that is partly visible keeps its place if enough
    // shows: x = 1900 moves to 1800 and y = 1030 to 920, each leaving 120 pixels on the screen.
    // The top never stays above the screen, while a negative x may remain.
    const struct {
        const char *Case;
        TWindowRect Stored;
        QList<QRect> Screens;
        QRect Expected;
    } cases[] = {
        {"first start, large screen", {}, {big}, {410, 150, 1100, 740}},
        {"first start, 1024x768", {}, {{0, 0, 1024, 740}}, {0, 0, 1024, 740}},
        {"first start, panel on the left", {}, {{48, 0, 976, 768}}, {48, 14, 976, 740}},
        {"stored, on screen", {40, 50, 900, 600, false, true}, {big}, {40, 50, 900, 600}},
        {"stored, partly on screen", {-200, 50, 900, 600, false, true}, {big}, {-200, 50, 900, 600}},
        {"stored on a screen now gone",
         {2500, 100, 900, 600, false, true},
         {big},
         {510, 220, 900, 600}},
        {"stored on the second screen",
         {2500, 100, 900, 600, false, true},
         {big, {1920, 0, 1280, 1024}},
         {2500, 100, 900, 600}},
        {"its top above the screen", {100, -60, 900, 600, true, true}, {big}, {100, 0, 900, 600}},
        {"larger than the screen", {-30, -25, 2000, 1200, true, true}, {big}, {-30, 0, 1920, 1040}},
        {"all but its left edge off the right", {1900, 50, 900, 600, false, true}, {big},
         {1800, 50, 900, 600}},
        {"its top at the bottom", {40, 1030, 900, 600, false, true}, {big}, {40, 920, 900, 600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainWindowPlacement(c.Stored, c.Screens), c.Expected) << c.Case;
}

// While the program starts no window is active yet: a question or message opened then
// belongs to the main window, so it comes up in front of it instead of waiting unseen
// behind it (a file named on the command line whose window crash recovery brought back).
TEST_F(MainWindow, BoxesOpenedBeforeAnyWindowIsActiveBelongToTheMainWindow)
{
    TMirovel w;
    w.show();
    // Lets the events of showing the window run first, before the active window is cleared below.
    QApplication::processEvents();
    InstallFoundationHooks();
    // Found tells a box without a parent from no box at all; a null Parent alone could mean
    // either.
    struct Seen {
        QWidget *Parent = nullptr;
        bool Found = false;
    };
    // Must be called before the box is opened, because that call blocks. The timer fires inside
    // the box's own event loop, notes the parent and rejects the box, which lets the blocked call
    // return. The Seen object is held by reference and has to live until then.
    const auto answerNext = [](Seen &Into) {
        QTimer::singleShot(0, [&Into] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                Into = {box->parentWidget(), true};
                box->reject();
            }
        });
    };
    QApplication::setActiveWindow(nullptr);
    // An assertion that ends the test, since with an active window the parent checks below would
    // prove nothing about startup.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    Seen question, message;
    answerNext(question);
    foundation::AskQuestion(QStringLiteral("Revert?"), foundation::PromptButtons::YesNo,
                            foundation::MessageKind::Question, foundation::PromptAnswer::No);
    answerNext(message);
    foundation::ShowMessage(QStringLiteral("Not opened."), foundation::MessageKind::Error);
    RemoveFoundationHooks();
    EXPECT_TRUE(question.Found && message.Found);
    EXPECT_EQ(question.Parent, &w);
    EXPECT_EQ(message.Parent, &w);
}
