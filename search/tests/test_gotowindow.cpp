// The Goto window over a real project folder and real document windows:
// typing, the pause, the rows, the keys and the jumps.

#include "documents/tests/DocFixture.h"
#include "documents/hooks/dochooks.h"

#include "search/goto/frmGotoAnything.h"

#include "editor/EasyEditSource.h"
#include "shell/caret/caretfeatures.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/openfolder.h"
#include "testing/TestSupport.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

using search::TfmGotoAnything;

class GotoWindow : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        root = dir.filePath("site");
        write("site/index.html", "<html><body><h1>Hi</h1></body></html>\n");
        write("site/css/main.css", ".btn-primary { color: red }\n\n.btn-ghost { color: blue }\n");
        write("site/css/theme/main-dark.css", "body { background: #000 }\n");
        write("site/js/app.js", "function startApp() {}\n");
        write("site/domain.txt", "x\n");
        write("site/node_modules/lib/main.css", ".vendor {}\n");
        exclude = {"node_modules/*.*"};
        language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
            if (!project)
                return false;
            Name = "Site";
            Folder.RootFolder = root;
            Folder.FileTypes = "*.*";
            Folder.ExcludeFilters = exclude;
            return true;
        };
        auto &h = search::GotoHooks();
        h.Beep = [this] { ++beeps; };
        h.ProjectNames = [] { return QStringList{"Blog", "My Website", "web-shop"}; };
        h.SwitchProject = [this](const QString &Name) { switchedTo = Name; };
        h.FilterCodeExplorer = [this](const QString &S) { explorerFilter = S; };
        h.CreateProject = [this] { ++createProject; };
    }
    void TearDown() override
    {
        delete window.data();
        flushDeletes();
        language::CurrentProjectHook = nullptr;
        search::GotoHooks() = {};
        DocFixture::TearDown();
    }
    // A text of 300 numbered lines, shown in its own window: its editor.
    editor::TCustomEasyEdit *showNumberedLines()
    {
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << QStringLiteral("line %1").arg(i);
        documents::TChildForm *f = openShown("site/shown.txt", lines.join(u'\n').toUtf8());
        if (!f)
            return nullptr;
        editor::TCustomEasyEdit *e = f->Editor;
        e->window()->show();
        QTest::qWait(50);
        return e->isVisible() ? e : nullptr;
    }

    TfmGotoAnything *open()
    {
        window = new TfmGotoAnything(nullptr);
        window->show();
        testing_support::waitUntil([this] { return !window->FileListPending(); }, 5000);
        QCoreApplication::processEvents();
        return window;
    }
    // A document of 300 lines, each Line with its number, opened.
    void openNumberedLines(const QString &Name, const QString &Line)
    {
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines << Line.arg(i);
        write("site/" + Name, lines.join(u'\n').toUtf8());
        openDoc(Name);
    }
    // Types the whole text and lets the pause pass.
    void typeText(const QString &Text)
    {
        window->edSearch->setText(Text);
        window->ChangesEnded();
    }
    void key(int Key) { QTest::keyClick(window->edSearch, Qt::Key(Key)); }
    QStringList rows() const
    {
        QStringList r;
        for (int i = 0; i < window->lstResults->count(); ++i)
            r << window->lstResults->item(i)->text().section(u'\n', 1);
        return r;
    }
    static QString activeName()
    {
        documents::TChildForm *f = documents::GetActiveChild();
        return f ? f->FName : QString();
    }
    static QPoint caret() { return documents::GetActiveEditor()->CurrentPosition(); }
    documents::TChildForm *openDoc(const QString &Relative)
    {
        EXPECT_TRUE(documents::OpenFile(root + "/" + Relative, false));
        return documents::GetActiveChild();
    }

    QString root;
    language::TStringArray exclude;
    bool project = true;
    QPointer<TfmGotoAnything> window;
    int beeps = 0, createProject = 0;
    QString switchedTo, explorerFilter;
};

TEST_F(GotoWindow, FindsAFileOfTheProjectAndOpensIt)
{
    open();
    EXPECT_EQ(window->FileList.size(), 5); // node_modules is excluded
    typeText("main");
    // The exact-name-like match by name first, the folder match last.
    EXPECT_EQ(rows(), QStringList({"css/main.css", "css/theme/main-dark.css", "domain.txt"}));
    EXPECT_EQ(window->SelectedFile, root + "/css/main.css");
    EXPECT_EQ(window->windowTitle(), "Goto - main.css");
    EXPECT_TRUE(
        window->lstResults->item(0)->data(Qt::UserRole + 1).toString().contains("<b>main</b>.css"));

    key(Qt::Key_Down);
    EXPECT_EQ(window->SelectedFile, root + "/css/theme/main-dark.css");
    key(Qt::Key_Up);
    key(Qt::Key_Up); // stays on the first row
    EXPECT_EQ(window->SelectedFile, root + "/css/main.css");

    key(Qt::Key_Return);
    flushDeletes();
    EXPECT_FALSE(window);
    EXPECT_EQ(activeName(), root + "/css/main.css");
    EXPECT_EQ(shell::GotoAnythingWindows, 0);
}

TEST_F(GotoWindow, TypingBeforeTheScanEndsShowsLoadingThenTheResults)
{
    window = new TfmGotoAnything(nullptr);
    window->show();
    // The scan's end is delivered through the event loop, so it cannot have
    // been taken over yet.
    ASSERT_TRUE(window->FileListPending());
    typeText("app");
    EXPECT_EQ(rows(), QStringList({""}));
    EXPECT_EQ(window->lstResults->item(0)->text(), "Loading...");
    testing_support::waitUntil([&] { return rows() == QStringList({"js/app.js"}); }, 5000);
    EXPECT_EQ(rows(), QStringList({"js/app.js"}));
}

TEST_F(GotoWindow, WithoutAProjectFileModeOffersToCreateOne)
{
    project = false;
    open();
    typeText("main");
    EXPECT_TRUE(window->ErrorPanel->isVisible());
    EXPECT_EQ(window->lstResults->count(), 0);
    window->HTMLabel9->linkActivated("create");
    EXPECT_EQ(createProject, 1);
}

TEST_F(GotoWindow, SymbolsOfTheLiveTextAndTheJumpToOne)
{
    documents::TChildForm *doc = openDoc("css/main.css");
    // Unsaved text counts: the live text has a rule the file does not.
    doc->Editor->SetText(".btn-new { }\n" + doc->TextWithBreaks());
    open();
    typeText("@btn");
    EXPECT_EQ(window->cbxType->currentText(), "Symbol");
    QStringList names;
    for (const auto &r : window->SymResults)
        names << r.Symbol.Name;
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains(".btn-new"));
    for (const auto &r : window->SymResults)
        EXPECT_GE(r.Score, 100) << "current-file bonus for " << r.Symbol.Name.toStdString();

    typeText("@ghost");
    ASSERT_EQ(window->SymResults.size(), 1);
    EXPECT_EQ(window->windowTitle(), "Goto - .btn-ghost");
    doc->Editor->SetCurrentPosition(QPoint(0, 0));
    key(Qt::Key_Return);
    EXPECT_EQ(caret(), QPoint(0, 3)); // one line below its place on disk
    EXPECT_EQ(explorerFilter, ".btn-ghost");

    // The at sign alone lists nothing.
    open();
    typeText("@");
    EXPECT_EQ(window->lstResults->count(), 0);
}

TEST_F(GotoWindow, SymbolsOfTheFileChosenBeforeTheAtSign)
{
    openDoc("index.html");
    open();
    typeText("app");
    EXPECT_EQ(window->SelectedFile, root + "/js/app.js");
    typeText("app@start");
    ASSERT_EQ(window->SymResults.size(), 1);
    EXPECT_EQ(window->SymResults[0].Symbol.Name, "startApp");
    key(Qt::Key_Return);
    EXPECT_EQ(activeName(), root + "/js/app.js");
    EXPECT_EQ(caret().y(), 0);
}

TEST_F(GotoWindow, WordsOfTheCurrentFile)
{
    openDoc("css/main.css");
    open();
    typeText("#color");
    EXPECT_EQ(window->cbxType->currentText(), "Word");
    ASSERT_EQ(window->lstResults->count(), 2);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(caret(), QPoint(13, 2));
}

TEST_F(GotoWindow, LineNumbers)
{
    openNumberedLines("long.txt", "line %1");

    struct Case {
        const char *typed;
        int line, beeps;
    } cases[] = {
        {":120", 119, 0},
        {":5000", 299, 1}, // beyond the end: a beep and the last line
        {":abc", -1, 1},   // not a number: only a beep
    };
    for (const Case &c : cases) {
        documents::GetActiveEditor()->SetCurrentPosition(QPoint(3, 7));
        beeps = 0;
        open();
        typeText(c.typed);
        EXPECT_EQ(window->lstResults->count(), 0);
        key(Qt::Key_Return);
        EXPECT_EQ(beeps, c.beeps) << c.typed;
        EXPECT_EQ(caret(), c.line < 0 ? QPoint(3, 7) : QPoint(0, c.line)) << c.typed;
        delete window.data();
    }

    // A file part first: the line of the file chosen for it.
    open();
    typeText("main.css");
    key(Qt::Key_Down); // the second file of the list
    typeText("main.css:3");
    EXPECT_EQ(window->SelectedFile, root + "/css/theme/main-dark.css");
    key(Qt::Key_Return);
    EXPECT_EQ(activeName(), root + "/css/theme/main-dark.css");
}

// Enter paints the lines jumped to once, at once, with the Goto window already off the
// screen (so that the strip it uncovers is in the same paint): its deletion does not hold
// up that paint.
TEST_F(GotoWindow, TheLinesJumpedToArePaintedOnceAsTheWindowCloses)
{
    editor::TCustomEasyEdit *e = showNumberedLines();
    ASSERT_TRUE(e);

    struct Painted : QObject {
        editor::TCustomEasyEdit *Edit = nullptr;
        QPointer<TfmGotoAnything> *Goto = nullptr;
        std::vector<std::pair<int, bool>> Paints; // first line shown, Goto still shown
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                Paints.emplace_back(Edit->EmGetFirstVisibleLine(), *Goto && (*Goto)->isVisible());
            return false;
        }
    } painted;
    painted.Edit = e;
    painted.Goto = &window;
    for (const char *typed : {":250", ":3"}) {
        open();
        typeText(typed);
        e->viewport()->installEventFilter(&painted);
        painted.Paints.clear();
        key(Qt::Key_Return);
        e->viewport()->removeEventFilter(&painted);
        const int line = QString::fromLatin1(typed + 1).toInt() - 1;
        ASSERT_EQ(caret(), QPoint(0, line)) << typed;
        // One paint, once the window is hidden, of the lines around the one asked for.
        ASSERT_EQ(painted.Paints.size(), 1u) << typed;
        EXPECT_FALSE(painted.Paints[0].second) << typed;
        EXPECT_LE(painted.Paints[0].first, line) << typed;
        EXPECT_GT(painted.Paints[0].first + e->RowsShown(), line) << typed;
        EXPECT_FALSE(window && window->isVisible()) << typed;
        flushDeletes();
        EXPECT_FALSE(window) << typed;
    }
}

// The tools that follow the caret (the CSS toolbar's commands among them) follow a jump
// before its paint, not after the pause that lets a burst of moves end: their buttons are
// drawn with the lines jumped to, not in a frame of their own 30 ms later. The line lands
// where the least scrolling shows it (the bottom row going down); going up it lands on the
// top row, which then gets five lines above it.
TEST_F(GotoWindow, AJumpIsFollowedBeforeItsPaintAndShowsTheLineAsLittleScrolledAsCan)
{
    editor::TCustomEasyEdit *e = showNumberedLines();
    ASSERT_TRUE(e);

    QStringList order;
    documents::ShellHooks().InvokeCodeFeatures = [&order](unsigned Features) {
        order << QStringLiteral("features %1").arg(Features);
    };
    documents::ShellHooks().ManageActns = [&order](bool FullCheck) {
        if (FullCheck)
            order << QStringLiteral("full check");
    };
    struct Painted : QObject {
        QStringList *Order = nullptr;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                *Order << QStringLiteral("paint");
            return false;
        }
    } painted;
    painted.Order = &order;
    const int rows = e->RowsShown();
    ASSERT_GT(rows, 6);
    const struct {
        const char *Typed;
        int Top; // the first line shown after the jump (0-based)
    } cases[] = {
        {":250", 249 - rows + 1}, // down: on the bottom row
        {":100", 99 - 5},         // up, past the top: five lines above it
        {":97", 99 - 5},          // within the view: nothing scrolls
    };
    for (const auto &c : cases) {
        open();
        typeText(c.Typed);
        order.clear();
        e->viewport()->installEventFilter(&painted);
        key(Qt::Key_Return);
        e->viewport()->removeEventFilter(&painted);
        EXPECT_EQ(e->EmGetFirstVisibleLine(), c.Top) << c.Typed;
        const qsizetype followed =
            order.indexOf(QStringLiteral("features %1").arg(shell::kCaretMoveFeatures));
        const qsizetype paint = order.indexOf(QStringLiteral("paint"));
        EXPECT_GE(followed, 0) << c.Typed << ": " << order.join(", ").toStdString();
        EXPECT_TRUE(paint < 0 || followed < paint)
            << c.Typed << ": " << order.join(", ").toStdString();
        // The commands only a full look at the caret decides (Copy and Cut by the word at
        // the caret): the key's release asks for that look once the window is gone, which
        // would switch their buttons after the jump's paint.
        const qsizetype full = order.indexOf(QStringLiteral("full check"));
        EXPECT_GE(full, 0) << c.Typed << ": " << order.join(", ").toStdString();
        EXPECT_TRUE(paint < 0 || full < paint)
            << c.Typed << ": " << order.join(", ").toStdString();
        flushDeletes();
    }
    documents::ShellHooks().InvokeCodeFeatures = {};
    documents::ShellHooks().ManageActns = {};
}

// The status bar's position pane grows once for a longer line number; a jump that makes
// it grow lays the bar out before its paint. Left to the request Qt posts, the bar was laid
// out and drawn again whole after the jump's paint (in the program 10-15 ms later, on the
// first jump into a big sheet).
TEST_F(GotoWindow, AJumpThatWidensTheLineNumberLaysTheStatusBarOutInItsOnePaint)
{
    editor::TCustomEasyEdit *e = showNumberedLines();
    ASSERT_TRUE(e);
    // Over the first rows and clear of the minimap, whose shade fades on its own timer
    // once the Goto window has taken the pointer.
    auto *bar = new QStatusBar(e->window());
    bar->setSizeGripEnabled(false);
    auto *pane = new QLabel(bar);
    bar->addWidget(pane);
    bar->setGeometry(0, 0, e->viewport()->width() / 2, 24);
    bar->show();
    shell::TStatusPanes panes;
    panes.Position = pane;
    shell::SetStatusPanes(panes);
    documents::ShellHooks().SetStatusPosition = [](int Col, int Line) {
        shell::SetStatusPosition(Col, Line);
    };
    e->SetCurrentPosition(QPoint(0, 2));
    QTest::qWait(50);
    ASSERT_EQ(pane->text(), "3 : 1");
    const int narrow = pane->width();

    struct Paints : QObject {
        int Bar = 0, Lines = 0;
        QObject *BarWidget = nullptr;
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint)
                ++(Watched == BarWidget ? Bar : Lines);
            return false;
        }
    } paints;
    paints.BarWidget = bar;
    open();
    typeText(":250"); // down: the line lands on the bottom row, its caret clear of the bar
    bar->installEventFilter(&paints);
    e->viewport()->installEventFilter(&paints);
    key(Qt::Key_Return);
    EXPECT_EQ(pane->text(), "250 : 1");
    EXPECT_GT(pane->width(), narrow);
    EXPECT_EQ(paints.Lines, 1);
    EXPECT_GE(paints.Bar, 1);
    paints.Bar = 0;
    flushDeletes();
    QTest::qWait(100);
    EXPECT_EQ(paints.Bar, 0) << "the status bar drawn again after the jump";
    bar->removeEventFilter(&paints);
    e->viewport()->removeEventFilter(&paints);
    shell::SetStatusPanes({});
    delete bar;
}

// The document stays as it was while the user types, moves through the rows or
// leaves with Esc: only Enter or a double-click jumps.
TEST_F(GotoWindow, NothingMovesBeforeEnterAndEscapeLeavesTheDocumentAsItWas)
{
    openNumberedLines("long.css", "line %1 .c%1 {}");
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    for (const char *typed : {":250", "#line 2", "@c1", "long"}) {
        e->SetCurrentPosition(QPoint(3, 7));
        const int top = e->EmGetFirstVisibleLine();
        open();
        QTest::keyClicks(window->edSearch, typed);
        window->ChangesEnded();
        key(Qt::Key_Down);
        key(Qt::Key_PageDown);
        EXPECT_EQ(caret(), QPoint(3, 7)) << typed;
        EXPECT_EQ(e->EmGetFirstVisibleLine(), top) << typed;
        key(Qt::Key_Escape);
        EXPECT_FALSE(window && window->isVisible()) << typed;
        EXPECT_EQ(caret(), QPoint(3, 7)) << typed;
        EXPECT_EQ(e->EmGetFirstVisibleLine(), top) << typed;
        EXPECT_EQ(activeName(), root + "/long.css") << typed;
        delete window.data();
    }
}

TEST_F(GotoWindow, ProjectsAndTheKindSelector)
{
    open();
    typeText("\\");
    EXPECT_EQ(window->lstResults->count(), 3);
    EXPECT_EQ(window->lstResults->item(2)->text(), "web-shop");
    typeText("\\WEB");
    ASSERT_EQ(window->lstResults->count(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(window->windowTitle(), "Goto - web-shop");
    key(Qt::Key_Return);
    EXPECT_EQ(switchedTo, "web-shop");

    // Without a hook of its own the window switches as the Project menu does,
    // and the choice is remembered for the next start.
    search::GotoHooks().SwitchProject = nullptr;
    open();
    typeText("\\Blog");
    key(Qt::Key_Return);
    EXPECT_EQ(foundation::Options.Settings.SelectedProject, "Blog");

    open();
    for (const auto &[index, text] : {std::pair{1, "@"}, {2, "#"}, {3, ":"}, {4, "\\"}, {0, ""}}) {
        window->cbxType->setCurrentIndex(index);
        emit window->cbxType->activated(index);
        EXPECT_EQ(window->edSearch->text(), text);
    }
    key(Qt::Key_Escape);
    flushDeletes();
    EXPECT_FALSE(window);
}

TEST_F(GotoWindow, AnOpenedFolderIsTheProjectItLists)
{
    project = false; // no project of the project manager
    search::GotoHooks().ProjectNames = nullptr;
    EXPECT_FALSE(shell::OpenFolderAsProject(root + "/index.html")); // not a folder
    EXPECT_EQ(language::CurrentProjectName(), "");
    ASSERT_TRUE(shell::OpenFolderAsProject(root + "/css/"));
    EXPECT_EQ(language::CurrentProjectName(), "css");
    open();
    EXPECT_EQ(window->BasePath, root + "/css");
    typeText("dark");
    EXPECT_EQ(rows(), QStringList({"theme/main-dark.css"}));
    typeText("\\");
    ASSERT_EQ(window->lstResults->count(), 1);
    EXPECT_EQ(window->lstResults->item(0)->text(), "css");
    shell::CloseOpenedFolder();
    EXPECT_EQ(language::CurrentProjectName(), "");
}
