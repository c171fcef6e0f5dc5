// A designer's one-page site browsed in the whole program while a preview
// shows: the pages and copies the preview writes beside the documents are
// the program's own, and no place where the user browses the site lists them.

#include "shell/tests/SiteProgram.h"

#include "foundation/proclib.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/projects.h"
#include "publishing/startup/publishingseam.h"
#include "shell/mainwindow/mainservices.h"

#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTreeView>

using namespace publishing;

namespace {

// Counts the mouse moves a widget gets with the first button held.
class MouseMovesSeen : public QObject {
public:
    int Held = 0;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseMove &&
            (static_cast<QMouseEvent *>(Event)->buttons() & Qt::LeftButton))
            ++Held;
        return false;
    }
};

class SiteBrowsing : public SiteProgram {
protected:
    void InstallAbove() override { InstallPublishing(); }
    void TearDown() override
    {
        delete TfrmMain::Instance();
        SiteProgram::TearDown();
    }

    // The names a view shows under its root, once it shows Expected.
    static QStringList shownOnce(QTreeView *View, const QString &Expected)
    {
        QStringList names;
        waitFor([&] {
            names.clear();
            auto *model = static_cast<TFilexModel *>(View->model());
            const QModelIndex root = View->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                names << model->fileName(model->index(r, 0, root));
            return names.contains(Expected);
        });
        return names;
    }
    static std::string generatedAmong(const QStringList &Names)
    {
        QStringList generated;
        for (const QString &n : Names)
            if (foundation::IsGeneratedPreviewName(n))
                generated << n;
        return generated.join(' ').toStdString();
    }
};

TEST_F(SiteBrowsing, PreviewFilesAreNotListedWhereTheUserBrowsesTheSite)
{
    const QString site = QFileInfo(page).absolutePath();
    WriteProject("Landing", site, "", "", "", "", "", false);
    SetCurrentProject("Landing");

    // The page changed and previewed beside the code: its preview page is
    // written next to it; the sheet's beside the sheet.
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    caretAt(p, 0, 9);
    type("<p>x</p>");
    p->TabSetChange(documents::kTabHSplit);
    documents::TChildForm *s = open(sheet);
    ASSERT_TRUE(s);
    s->TabSetChange(documents::kTabHSplit);
    ASSERT_TRUE(waitFor([&] {
        return !generatedAmong(QDir(site).entryList(QDir::Files)).empty() &&
               !generatedAmong(QDir(site + "/css").entryList(QDir::Files)).empty();
    })) << QDir(site).entryList().join(' ').toStdString();

    // The File Explorer, on its folders page and on the project's page.
    shell::TDataActions::Instance()->Action("ActFileExplorer")->trigger();
    TpnFilex *explorer = TpnFilex::Instance();
    ASSERT_TRUE(explorer);
    for (const TpnFilex::TPage pg : {TpnFilex::pgFolders, TpnFilex::pgProject}) {
        SCOPED_TRACE(pg == TpnFilex::pgFolders ? "folders" : "project");
        explorer->cmdLocalClick(pg, true);
        for (const QString &folder : {site, site + "/css"}) {
            ASSERT_TRUE(explorer->BrowseTo(folder));
            const QStringList names =
                shownOnce(explorer->FileList, folder == site ? "index.html" : "styles.css");
            EXPECT_TRUE(names.contains(folder == site ? "index.html" : "styles.css"))
                << names.join(' ').toStdString();
            EXPECT_EQ(generatedAmong(names), "");
        }
    }

    // The FTP window's local side.
    TfrmMain *ftp = TfrmMain::ShowFtpManager();
    ASSERT_TRUE(ftp);
    for (const QString &folder : {site, site + "/css"}) {
        ASSERT_TRUE(ftp->BrowseLocal(folder));
        QStringList names;
        waitFor([&] {
            names = ftp->LocalShownNames();
            return names.contains(folder == site ? "index.html" : "styles.css");
        });
        EXPECT_TRUE(names.contains(folder == site ? "index.html" : "styles.css"))
            << names.join(' ').toStdString();
        EXPECT_EQ(generatedAmong(names), "");
    }
}

// The project page's bar: "Projects" drops down the main window's Project
// menu, and "Publish Project to FTP" runs the program's project publishing
// (which wants a remote folder first).
TEST_F(SiteBrowsing, TheProjectPageBarOpensTheProjectMenuAndPublishes)
{
    const QString site = QFileInfo(page).absolutePath();
    WriteProject("Landing", site, "", "", "", "", "", false);
    shell::SwitchProject("Landing");
    shell::TDataActions::Instance()->Action("ActFileExplorer")->trigger();
    TpnFilex *explorer = TpnFilex::Instance();
    ASSERT_TRUE(explorer);
    explorer->cmdLocalClick(TpnFilex::pgProject, true);
    ASSERT_EQ(explorer->CurrentPage(), TpnFilex::pgProject);
    QMenu *projectMenu = window->findChild<QMenu *>("MenuProject");
    ASSERT_TRUE(projectMenu);
    explorer->ProjectsAction()->trigger();
    EXPECT_TRUE(waitFor([&] { return projectMenu->isVisible(); }));
    projectMenu->close();
    messages.clear();
    explorer->PublishAction()->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("No remote folder is specified"))
        << messages.last().toStdString();
}

// A first start, no folder chosen yet: the File Explorer opens on the user's
// home folder, shown and selected in the folder tree (not the top of the
// disk with the folder scrolled away while the tree fills in), in a panel
// wide enough to read the names.
TEST_F(SiteBrowsing, AFirstStartOpensTheExplorerOnTheHomeFolderInAReadablePanel)
{
    // Deep under the disk's root, so that the folder lies far below the tree's first rows.
    const QString home = dir.path() + "/a/b/c/d/e/f/home/designer";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    testing_support::writeFile(home + "/notes.txt", "x\n");
    const QByteArray keptHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    foundation::Options.General.FilexDirectory.clear();
    foundation::Options.General.FilexTreeRoot.clear();

    shell::TDataActions::Instance()->Action("ActFileExplorer")->trigger();
    TpnFilex *explorer = TpnFilex::Instance();
    ASSERT_TRUE(explorer);
    EXPECT_TRUE(shownOnce(explorer->FileList, "notes.txt").contains("notes.txt"));
    auto *tree = static_cast<TFilexModel *>(explorer->ShellTree->model());
    // The tree fills in on its own time: what it shows once every folder on
    // the way has its entries counts.
    waitFor([&] {
        for (QModelIndex i = tree->index(home).parent(); i.isValid(); i = i.parent())
            if (tree->rowCount(i) == 0)
                return false;
        return tree->rowCount(explorer->ShellTree->rootIndex()) > 0;
    });
    // Entries of the big folders on the way (the temporary folder) go on
    // arriving above it for a while on a busy machine: the tree brings the
    // folder back into sight as they come.
    waitFor(
        [&] {
            const QRect r = explorer->ShellTree->visualRect(explorer->ShellTree->currentIndex());
            return explorer->ShellTree->viewport()->rect().contains(r.center());
        },
        20000);
    const QModelIndex current = explorer->ShellTree->currentIndex();
    EXPECT_EQ(tree->filePath(current).toStdString(), home.toStdString());
    const QRect shown = explorer->ShellTree->visualRect(current);
    EXPECT_TRUE(explorer->ShellTree->viewport()->rect().contains(shown.center()))
        << "the home folder is not in sight: row at " << shown.y() << ", view "
        << explorer->ShellTree->viewport()->height() << " high";
    EXPECT_GE(window->dockPanelFileExplorer->width(), 220);
    qputenv("HOME", keptHome);
}

// A picture dragged from the File Explorer onto the page being edited goes in
// as an image element with the picture's address relative to the page; the
// picture is not opened as a document of its own. The drag is the desktop's
// own (the mouse moved by xdotool on a private X display).
TEST_F(SiteBrowsing, APictureDraggedFromTheFileExplorerIntoThePageIsLinkedRelatively)
{
    if (qEnvironmentVariable("CORVANE_X11_DRAG_CHILD") != "1")
        GTEST_SKIP() << "runs inside the X11 drag test";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    documents::TChildForm *p = open(page);
    ASSERT_TRUE(p);
    caretAt(p, 0, 9);
    shell::TDataActions::Instance()->Action("ActFileExplorer")->trigger();
    TpnFilex *explorer = TpnFilex::Instance();
    ASSERT_TRUE(explorer);
    explorer->cmdLocalClick(TpnFilex::pgFolders, true);
    ASSERT_TRUE(explorer->BrowseTo(QFileInfo(logo).absolutePath()));
    shownOnce(explorer->FileList, "logo.svg");
    QTest::qWait(200);
    auto *model = static_cast<TFilexModel *>(explorer->FileList->model());
    const QModelIndex item = model->index(logo);
    ASSERT_TRUE(item.isValid());
    const int documents = shell::ChildFormManager().FormCount();
    const QPoint from =
        explorer->FileList->viewport()->mapToGlobal(explorer->FileList->visualRect(item).center());
    // The start of the line before "</body>".
    const QPoint to = p->Editor->viewport()->mapToGlobal(p->Editor->TextToPixelPoint(QPoint(0, 9)) +
                                                         QPoint(2, 4));
    const auto at = [&](int Step) { return from + (to - from) * Step / 12; };
    const auto drag = [](const QStringList &Moves) {
        QProcess xdotool;
        xdotool.start("xdotool", Moves);
        return xdotool.waitForStarted(5000) &&
               waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000);
    };
    // The list starts a drag at the second move it gets with the button held, and a busy
    // program gets all of a quick drag's moves at once, as one, then the release: the drag
    // never starts, as when a user's hand is quicker than the program. So the press and a
    // first step go first, and the rest once the list has had that step.
    MouseMovesSeen seen;
    explorer->FileList->viewport()->installEventFilter(&seen);
    ASSERT_TRUE(drag({"mousemove", QString::number(from.x()), QString::number(from.y()),
                      "mousedown", "1", "sleep", "0.05", "mousemove", QString::number(at(1).x()),
                      QString::number(at(1).y())}));
    ASSERT_TRUE(waitFor([&] { return seen.Held > 0; }, 20000)) << "the list had no move";
    QStringList moves;
    for (int step = 2; step <= 12; ++step)
        moves << "sleep"
              << "0.05"
              << "mousemove" << QString::number(at(step).x()) << QString::number(at(step).y());
    moves << "sleep"
          << "0.3"
          << "mouseup"
          << "1";
    ASSERT_TRUE(drag(moves));
    waitFor([&] { return lineOf(p, 9).startsWith("<img"); }, 3000);
    EXPECT_TRUE(lineOf(p, 9).startsWith("<img src=\"assets/img/logo.svg\""))
        << lineOf(p, 9).toStdString();
    EXPECT_EQ(activeForm(), p);
    EXPECT_EQ(shell::ChildFormManager().FormCount(), documents) << "the picture was opened";
}

TEST(SiteBrowsingOnX11, APictureDraggedFromTheFileExplorerIntoThePageIsLinkedRelatively)
{
    for (const char *program : {"Xvfb", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
            << program << " is missing (tools/packages.txt installs it)";
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "SiteBrowsing.APictureDraggedFromTheFileExplorerIntoThePageIsLinkedRelatively",
        "CORVANE_X11_DRAG_CHILD");
    ASSERT_TRUE(run.Started) << "no X display could be started";
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

} // namespace
