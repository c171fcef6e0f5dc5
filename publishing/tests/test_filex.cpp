// The file explorer: the markup a dragged file becomes, the local file
// operations (trash in a private data folder), and the FTP page against the
// loopback FTP server.

#include "FtpPageFixture.h"

#include "documents/tests/DocFixture.h"

#include "documents/htmledit/filemarkup.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "publishing/dialogs/fmconnect.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/transfer/fmtransfer.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

using namespace publishing;
using namespace publishing_tests;

namespace {

// --- the markup rule ------------------------------------------------------------------

struct DropCase {
    const char *what;
    // A full path for local files, a bare name for the remote case.
    QString file;
    // As the table's labels show, 1 is used for a page, 3 for a style sheet, 7 for a text file and
    // 9 for PHP.
    int docType;
    // Links are made relative to this folder. Empty stands for a document that was never saved,
    // where the full path has to come out unchanged.
    QString docFolder;
    bool xhtml;
    // True when the caret is in style-sheet code, which turns a picture into a url() value even
    // when the document is a page.
    bool caretInCss;
    // True for a file on a server: no local picture can be read, so no size is expected.
    bool remote;
    QString expected;
    // Expected to be true when the result is a tag, false when it is a path or a url() value.
    bool asMarkup;
};

// Runs the rule over real files, because the result depends on the disk: a picture is opened for
// its size, and one that does not exist yields only its path. The table crosses the kind of file
// with the kind of document, the XHTML setting and the caret's place.
TEST(FileDropMarkup, EachKindAndTarget)
{
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    QDir().mkpath(site + "/img");
    QDir().mkpath(site + "/css");
    QDir().mkpath(site + "/pages");
    // The real size of this picture is what the cases expect back as width="60" height="40".
    QImage(60, 40, QImage::Format_RGB32).save(site + "/img/logo.png");
    // The blank in the name is the point here: inside url() such a name needs quotes. The size
    // plays no part, since the style-sheet form has no attributes.
    QImage(3, 2, QImage::Format_RGB32).save(site + "/my logo.png");
    // The single "x" is enough for files known by their suffix. For broken.png it makes a file
    // that exists but cannot be decoded, so its tag is expected without width and height; gone.png
    // in the table is deliberately not created.
    for (const char *f : {"/css/site.css", "/app.js", "/notes.txt", "/img/broken.png"})
        testing_support::writeFile(site + f, "x");

    const QList<DropCase> cases = {
        {"picture in HTML 5", site + "/img/logo.png", 1, site, false, false, false,
         R"(<img src="img/logo.png" width="60" height="40" alt="">)", true},
        {"picture under XHTML", site + "/img/logo.png", 1, site, true, false, false,
         R"(<img src="img/logo.png" width="60" height="40" alt="" />)", true},
        {"picture in style-sheet code", site + "/img/logo.png", 1, site, false, true, false,
         "url(img/logo.png)", false},
        {"picture in a CSS document, one folder over", site + "/img/logo.png", 3, site + "/css",
         false, true, false, "url(../img/logo.png)", false},
        {"picture whose size cannot be read", site + "/img/broken.png", 1, site, false, false,
         false, R"(<img src="img/broken.png" alt="">)", true},
        {"picture name with a blank, in CSS", site + "/my logo.png", 3, site, false, true, false,
         R"(url("my logo.png"))", false},
        {"picture into a text file", site + "/img/logo.png", 7, site, false, false, false,
         "img/logo.png", false},
        {"style sheet into a page", site + "/css/site.css", 1, site + "/pages", false, false, false,
         R"(<link rel="stylesheet" href="../css/site.css" type="text/css">)", true},
        {"style sheet under XHTML", site + "/css/site.css", 1, site, true, false, false,
         R"(<link rel="stylesheet" href="css/site.css" type="text/css" />)", true},
        {"style sheet into a style sheet", site + "/css/site.css", 3, site, false, false, false,
         "css/site.css", false},
        {"script into HTML 5", site + "/app.js", 1, site, false, false, false,
         R"(<script src="app.js"></script>)", true},
        {"script under XHTML", site + "/app.js", 1, site, true, false, false,
         R"(<script src="app.js" type="text/javascript"></script>)", true},
        {"script into PHP", site + "/app.js", 9, site + "/pages", false, false, false,
         R"(<script src="../app.js"></script>)", true},
        {"other file", site + "/notes.txt", 1, site + "/pages", false, false, false, "../notes.txt",
         false},
        {"unsaved document keeps the full path", site + "/notes.txt", 1, "", false, false, false,
         site + "/notes.txt", false},
        {"missing picture is only a path", site + "/img/gone.png", 1, site, false, false, false,
         "img/gone.png", false},
        {"remote picture, no size", "logo.png", 1, site, false, false, true,
         R"(<img src="logo.png" alt="">)", true},
    };
    for (const DropCase &c : cases) {
        // A fresh target for each case, so no flag carries over from the one before.
        documents::TFileDropTarget t;
        t.DocType = c.docType;
        t.DocumentFolder = c.docFolder;
        t.Xhtml = c.xhtml;
        t.CaretInCss = c.caretInCss;
        const documents::TFileDropMarkup m = documents::FileDropMarkup(c.file, t, c.remote);
        // All cases fail on the same two lines, so the label tells which one it was.
        EXPECT_EQ(m.Text, c.expected) << c.what;
        EXPECT_EQ(m.AsMarkup, c.asMarkup) << c.what;
    }
}

// A quote in a file name would end the href value early, so it must come out as &quot;. The remote
// flag is set because the file does not exist on disk.
TEST(FileDropMarkup, QuotesInNamesStayInsideTheAttribute)
{
    documents::TFileDropTarget t;
    t.DocType = 1;
    const documents::TFileDropMarkup m =
        documents::FileDropMarkup(QStringLiteral("a\"b.css"), t, true);
    EXPECT_EQ(m.Text, R"(<link rel="stylesheet" href="a&quot;b.css" type="text/css">)");
}

// --- the panel --------------------------------------------------------------------

class FilexTest : public DocFixture {
protected:
    // Builds the folder that the tests below count on: img with a 60 by 40 logo.png, and
    // style.css. The settings are reset and the start folder is set before the panel is made, so
    // it starts from known values and not from those of an earlier test.
    void SetUp() override
    {
        DocFixture::SetUp();
        ResetFtpSettings();
        site = path("site");
        QDir().mkpath(site + "/img");
        QImage(60, 40, QImage::Format_RGB32).save(site + "/img/logo.png");
        testing_support::writeFile(site + "/style.css", "body {}\n");
        InstallFileExplorer();
        // The forms would wait for a user; the scripted answers stand in.
        ResetRemoteCommandDialogs();
        foundation::Options.General.FilexDirectory = site;
        panel = std::make_unique<TpnFilex>();
        panel->resize(300, 600);
        panel->show();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a panel
        // that shows another folder.
        ASSERT_TRUE(panel->BrowseTo(site));
    }
    // The panel goes first, while the settings, handlers and server it may use are still there;
    // the base fixture goes last. The drop handlers, dialogs and settings outlive a single test,
    // so they are cleared here. Stop is also called for tests that never started the server.
    void TearDown() override
    {
        panel.reset();
        documents::SetPanelDrop(QString::fromLatin1(kFilexLocalMime), {});
        documents::SetPanelDrop(QString::fromLatin1(kFilexFtpMime), {});
        ResetRemoteCommandDialogs();
        SetFtpSiteDialog(nullptr);
        SetFtpOptionsDialog(nullptr);
        server.Stop();
        ResetFtpSettings();
        DocFixture::TearDown();
    }

    // The list shows Name once the model has read the folder.
    QModelIndex listed(const QString &Name)
    {
        const QString p = panel->ListRoot() + "/" + Name;
        // The file system model reads folders in the background, so an index may come late. The
        // list must also have the file's folder as its root, or the row would belong to a folder
        // not shown. A timeout is not reported here: callers have to check the returned index.
        WaitUntil([&] {
            const QModelIndex i = panel->ListModel->index(p);
            return i.isValid() && panel->FileList->rootIndex() == i.parent();
        });
        return panel->ListModel->index(p);
    }
    // The assertion leaves only this helper, not the test that called it; the failure is recorded
    // and the test goes on with the old selection.
    void select(const QString &Name)
    {
        const QModelIndex i = listed(Name);
        ASSERT_TRUE(i.isValid()) << Name.toStdString();
        panel->FileList->setCurrentIndex(i);
        // Whole rows are selected because selectedRows, used by the tests below, returns only rows
        // selected in every column.
        panel->FileList->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    }

    QString site;
    std::unique_ptr<TpnFilex> panel;
    TFtpTestServer server;
};

TEST_F(FilexTest, FilesDroppedOnAnEditorBecomeMarkupAtTheDropPoint)
{
    documents::TChildForm *page = openShown("site/page.html", "<body>\n\n</body>\n");
    ASSERT_TRUE(page);
    // The caret stands on the third line while the drop aims at the empty second one, so the
    // expected text shows that the drop point decides and not the caret.
    page->Editor->SetCurrentPosition(QPoint(0, 2));
    select("img");
    // A folder is not taken.
    std::unique_ptr<QMimeData> folder(
        panel->ListModel->mimeData(panel->FileList->selectionModel()->selectedRows(0)));
    // Drag and drop events of a scroll area arrive at its viewport, so that is where they are
    // sent.
    QWidget *viewport = page->Editor->viewport();
    const QPoint at = page->Editor->TextToPixelPoint(QPoint(0, 1)) + QPoint(1, 2);
    QDragEnterEvent refused(at, Qt::CopyAction, folder.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // The list is moved into img first, so that logo.png is a row directly under its root, as
    // listed demands.
    panel->FileList->setRootIndex(panel->ListModel->setRootPath(site + "/img"));
    select("logo.png");
    // The caller owns what mimeData returns. The events below keep only a pointer to it, so it has
    // to live until the drop has been handled.
    std::unique_ptr<QMimeData> data(
        panel->ListModel->mimeData(panel->FileList->selectionModel()->selectedRows(0)));
    ASSERT_TRUE(data->hasUrls()) << "other programs take the file itself";
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    // Into the empty line dropped on, not opened as a document of its own.
    EXPECT_EQ(page->TextWithBreaks().toStdString(),
              "<body>\r\n<img src=\"img/logo.png\" width=\"60\" height=\"40\" alt=\"\">\r\n"
              "</body>\r\n\r\n");
    EXPECT_FALSE(documents::IsFileOpen(site + "/img/logo.png"));
    EXPECT_EQ(documents::GetActiveEditor(), page->Editor);
}

TEST_F(FilexTest, NewFileRenameAndTrash)
{
    // A name that tries to leave the folder is refused and asked for again.
    int asked = 0;
    // The first call accepts the bad name and the second cancels. Two calls therefore prove that
    // the name was refused and asked for again, and the cancel keeps the test from looping. The
    // handler that was set before is kept in input and put back further down.
    auto input = foundation::SetInputHandler([&](const QString &, const QString &, QString &V) {
        V = "../escape.css";
        return ++asked == 1;
    });
    EXPECT_FALSE(panel->NewFile());
    EXPECT_EQ(asked, 2);
    // The name climbs one level, from the site folder to the fixture's own folder, so that is
    // where a file would have turned up.
    EXPECT_FALSE(QFileInfo::exists(path("escape.css")));

    foundation::SetInputHandler([](const QString &Caption, const QString &, QString &V) {
        EXPECT_EQ(Caption, "Create File");
        V = "about.html";
        return true;
    });
    ASSERT_TRUE(panel->NewFile());
    EXPECT_TRUE(QFileInfo(site + "/about.html").isFile());
    EXPECT_EQ(QFileInfo(site + "/about.html").size(), 0);
    // The same name again is replaced only when the user says so.
    testing_support::writeFile(site + "/about.html", "keep");
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(panel->NewFile());
    // The four bytes of "keep" are still there; a replaced file would be empty like the one
    // created first.
    EXPECT_EQ(QFileInfo(site + "/about.html").size(), 4);
    foundation::SetInputHandler(input);

    select("about.html");
    ASSERT_TRUE(panel->RenameSelected(false, "contact.html"));
    EXPECT_TRUE(QFileInfo::exists(site + "/contact.html"));
    EXPECT_FALSE(QFileInfo::exists(site + "/about.html"));

    // Declining keeps the file; agreeing moves it to the private trash.
    select("contact.html");
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(panel->DeleteSelected(false));
    EXPECT_TRUE(QFileInfo::exists(site + "/contact.html"));
    select("contact.html");
    answers = {foundation::PromptAnswer::Yes};
    EXPECT_TRUE(panel->DeleteSelected(false)) << messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(site + "/contact.html"));
    // The desktop's trash keeps two entries for each item: the file itself under files, and a
    // record with the same name plus .trashinfo under info, which holds what is needed to restore
    // it.
    const QString trash = path("data/Trash");
    EXPECT_TRUE(QFileInfo::exists(trash + "/files/contact.html"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/contact.html.trashinfo"));
}

TEST_F(FilexTest, SortKindsAlternateAndFilterHidesOtherFiles)
{
    // The sort starts out as 1, so choosing 1 again flips the sign to -1, which means descending.
    // Another kind starts ascending: 4 gives 4, not -4.
    panel->ChooseSort(1);
    EXPECT_EQ(foundation::Options.General.FilexFileSort, -1) << "name twice sorts descending";
    panel->ChooseSort(4);
    EXPECT_EQ(foundation::Options.General.FilexFileSort, 4);
    EXPECT_EQ(panel->FileList->header()->sortIndicatorSection(), 1); // the size column
    EXPECT_EQ(panel->FileList->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    foundation::Options.General.FilexFilter = "*.html;*.htm";
    testing_support::writeFile(site + "/index.html", "");
    panel->RefreshOptions();
    const QModelIndex html = listed("index.html");
    ASSERT_TRUE(html.isValid());
    // Filtered out: not a row of the list.
    WaitUntil([&] { return panel->ListModel->rowCount(panel->FileList->rootIndex()) == 1; });
    // The site folder now holds img, style.css and index.html, and only the last may remain as a
    // row. The wait above ignores its result, so after a timeout this line reports the count that
    // was found.
    EXPECT_EQ(panel->ListModel->rowCount(panel->FileList->rootIndex()), 1);
}

TEST_F(FilexTest, ProjectPageWithoutAProjectStaysOnFolders)
{
    // No project reader is installed in this test, so the switch has to be refused with a message
    // and the page must not change.
    panel->cmdLocalClick(TpnFilex::pgProject, true);
    EXPECT_EQ(panel->CurrentPage(), TpnFilex::pgFolders);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("There is no project selected."));
}

TEST_F(FilexTest, TheProjectPageLeavesOutWhatTheProjectExcludes)
{
    // One file for each way to be excluded or kept: a .map file at the root and one below,
    // node_modules at the root and one inside src, and plain files that must stay.
    for (const char *f : {"index.html", "app.js.map", "node_modules/pkg/x.js", "src/a.js",
                          "src/b.js.map", "src/node_modules/y.js"})
        testing_support::writeFile(site + "/" + f, "x");
    SetFilexProjectReader([this](TFilexProject &P) {
        P.Name = "Site";
        P.RootFolder = site;
        P.ExcludeFilters = "node_modules\\*.*;*.map";
        return true;
    });
    // A shared pointer to nothing still runs its deleter when it goes out of scope, so this
    // removes the reader however the test ends, also when an assertion returns early. That matters
    // because the reader captures this fixture, which is gone after the test.
    const std::shared_ptr<void> noProjectAfter(nullptr,
                                               [](void *) { SetFilexProjectReader(nullptr); });
    panel->cmdLocalClick(TpnFilex::pgProject, true);
    ASSERT_EQ(panel->CurrentPage(), TpnFilex::pgProject);
    ASSERT_TRUE(panel->BrowseTo(site));

    QTreeView *list = panel->FileList, *tree = panel->ShellTree;
    // Excluded entries stay in the model and are hidden in the view only. The index must therefore
    // be valid, or a path not yet read could not be told from one that is hidden.
    auto hidden = [](QTreeView *View, TFilexModel *Model, const QString &Path) {
        const QModelIndex i = Model->index(Path);
        EXPECT_TRUE(i.isValid()) << Path.toStdString();
        return View->isRowHidden(i.row(), i.parent());
    };
    // Waits for both rows, the excluded one too: it has to be in the model before its hidden state
    // says anything.
    ASSERT_TRUE(listed("index.html").isValid());
    ASSERT_TRUE(listed("app.js.map").isValid());
    EXPECT_FALSE(hidden(list, panel->ListModel, site + "/index.html"));
    EXPECT_TRUE(hidden(list, panel->ListModel, site + "/app.js.map"));

    // The folder below, as the tree fills it when it is opened.
    ASSERT_TRUE(WaitUntil([&] { return panel->TreeModel->index(site + "/src").isValid(); }));
    // The model reads a folder only on demand, so src has to be expanded before node_modules below
    // it can be looked up.
    tree->expand(panel->TreeModel->index(site + "/src"));
    ASSERT_TRUE(
        WaitUntil([&] { return panel->TreeModel->index(site + "/src/node_modules").isValid(); }));
    EXPECT_TRUE(hidden(tree, panel->TreeModel, site + "/node_modules"));
    // The pattern names the folder without a path, yet it has to match at any depth, not just at
    // the project's root.
    EXPECT_TRUE(hidden(tree, panel->TreeModel, site + "/src/node_modules"));
    EXPECT_FALSE(hidden(tree, panel->TreeModel, site + "/src"));

    // The Folders page shows everything again.
    panel->cmdLocalClick(TpnFilex::pgFolders, true);
    ASSERT_TRUE(panel->BrowseTo(site));
    ASSERT_TRUE(listed("app.js.map").isValid());
    // The same rows and the same model as before: the hidden state must be undone on the page
    // change, not just left unset for new rows.
    EXPECT_FALSE(hidden(list, panel->ListModel, site + "/app.js.map"));
    EXPECT_FALSE(hidden(tree, panel->TreeModel, site + "/node_modules"));
}

TEST_F(FilexTest, FolderOfTheCurrentFileOutsideTheRootIsRefused)
{
    // The tree's root becomes site/img, while the file opened below lies two levels higher, beside
    // site. The command cannot show that folder and has to say so.
    foundation::Options.General.FilexTreeRoot = site + "/img";
    panel->RefreshOptions();
    ASSERT_TRUE(openShown("elsewhere.css", "a {}\n"));
    panel->CmdCurrDirExecute();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("outside the current Folder Tree View root"));
}

QStringList menuTexts(TpnFilex &Panel, bool FromTree)
{
    // The texts are returned as the actions hold them, with the & that marks the access key, so
    // the tests must compare with it.
    QMenu menu;
    Panel.FillLocalMenu(menu, FromTree);
    QStringList texts;
    for (QAction *a : menu.actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

// "Use Shell Menu": a file's menu gets the desktop's applications for its
// type, the default one first, each starting on the selected file; a folder
// has them always. The item turns the option on and off.
TEST_F(FilexTest, TheShellMenuOffersTheDesktopsApplicationsForTheFile)
{
    // The desktop looks up applications through these variables. Pointing all of them into the
    // test's folder leaves just the two entries written below, whatever is installed on the
    // machine.
    testing_support::ScopedEnvironment env;
    const QString system = path("xdg-system");
    QDir().mkpath(system);
    // XDG_DATA_DIRS is about to name this folder alone, so the system's MIME data is linked into
    // it to stay within reach.
    ASSERT_TRUE(QFile::link("/usr/share/mime", system + "/mime"));
    env.set("XDG_DATA_DIRS", QFile::encodeName(system));
    env.set("XDG_DATA_HOME", QFile::encodeName(path("xdg-data")));
    env.set("XDG_CONFIG_HOME", QFile::encodeName(path("xdg-config")));
    env.set("XDG_CONFIG_DIRS", QFile::encodeName(path("xdg-etc")));
    const QString out = path("opened.txt");
    const QString script = path("bin/styler");
    // The script writes its argument to a .part file and then renames it. The test waits for the
    // final name to exist, so it cannot read a file that is only half written.
    testing_support::writeFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + out.toUtf8() +
                                           ".part\"\nmv \"" + out.toUtf8() + ".part\" \"" +
                                           out.toUtf8() + "\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testing_support::writeFile(system + "/applications/styler.desktop",
                               "[Desktop Entry]\nType=Application\nName=Styler\nExec=" +
                                   script.toUtf8() + " %f\nMimeType=text/css;\n");
    // Notes does not name text/css but is still expected for the style sheet, because the shared
    // MIME rules treat every text type as a kind of text/plain. It is also the only entry for
    // folders.
    testing_support::writeFile(system + "/applications/notes.desktop",
                               "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes %F\n"
                               "MimeType=text/plain;inode/directory;\n");
    // Makes Styler the default for style sheets, which is what puts it first in the submenu and
    // gives the menu its own "Open with Styler" item.
    testing_support::writeFile(path("xdg-config/mimeapps.list"),
                               "[Default Applications]\ntext/css=styler.desktop\n");

    // Returns null when no item has the text, so a result has to be checked before it is used.
    const auto find = [](QMenu &Menu, const QString &Text) -> QAction * {
        for (QAction *a : Menu.actions())
            if (a->text() == Text)
                return a;
        return nullptr;
    };
    foundation::Options.General.ShellMenu = false;
    select("style.css");
    {
        QMenu menu;
        panel->FillLocalMenu(menu, false);
        EXPECT_FALSE(find(menu, "Open Wit&h")) << "without the shell menu a file has the panel's";
        QAction *shell = find(menu, "Use &Shell Menu");
        ASSERT_TRUE(shell);
        EXPECT_FALSE(shell->isChecked());
        // Triggering the item changes the option, not the menu already built. The menu is
        // therefore filled anew below to see the effect.
        shell->trigger();
        EXPECT_TRUE(foundation::Options.General.ShellMenu);
    }
    QMenu menu;
    panel->FillLocalMenu(menu, false);
    EXPECT_TRUE(find(menu, "Use &Shell Menu")->isChecked());
    QAction *openWith = find(menu, "Open Wit&h");
    ASSERT_TRUE(openWith && openWith->menu());
    QStringList offered;
    for (QAction *a : openWith->menu()->actions())
        offered << a->text();
    EXPECT_EQ(offered.join(u',').toStdString(), "Styler,Notes");
    QAction *byDefault = find(menu, "Open with Styler");
    ASSERT_TRUE(byDefault);
    byDefault->trigger();
    // The application runs as a process of its own, so its output file appears some time after the
    // trigger.
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(testing_support::readFile(out)), site + "/style.css");

    // A folder: the desktop's applications for folders, with or without the option.
    foundation::Options.General.ShellMenu = false;
    QModelIndex img;
    ASSERT_TRUE(WaitUntil([&] {
        img = panel->TreeModel->index(site + "/img");
        return img.isValid();
    }));
    panel->ShellTree->setCurrentIndex(img);
    panel->ShellTree->selectionModel()->select(img, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    QMenu folderMenu;
    // Passing true asks for the tree's menu, which works on the folder selected there and not on
    // the list's file. It offers applications although the option was just switched off, and has
    // no item to change it.
    panel->FillLocalMenu(folderMenu, true);
    QAction *folderWith = find(folderMenu, "Open Wit&h");
    ASSERT_TRUE(folderWith && folderWith->menu());
    EXPECT_EQ(folderWith->menu()->actions().value(0)->text().toStdString(), "Notes");
    EXPECT_FALSE(find(folderMenu, "Use &Shell Menu"));
}

TEST_F(FilexTest, BarAndFileMenuFollowThePage)
{
    select("style.css");
    // Folders: the options, and the file commands a file manager offers;
    // a file may be compared with its remote copy, not sent.
    EXPECT_TRUE(panel->OptionsAction()->isVisible());
    EXPECT_FALSE(panel->ProjectsAction()->isVisible());
    EXPECT_FALSE(panel->PublishAction()->isVisible());
    QStringList texts = menuTexts(*panel, false);
    for (const char *t : {"&Open", "&Insert", "&New File...", "Windows Explorer", "Cu&t", "&Copy",
                          "&Delete", "Rena&me", "Compare with remote", "P&roperties"})
        EXPECT_TRUE(texts.contains(t)) << t;
    EXPECT_FALSE(texts.contains("&Upload to FTP"));

    // Project: the project's commands, and no folder options.
    SetFilexProjectReader([this](TFilexProject &P) {
        P.Name = "Site";
        P.RootFolder = site;
        return true;
    });
    // The upload item exists only in this hook, so finding it in the panel's menu later proves
    // that the panel asked the project for its entries.
    SetFilexProjectMenu([](QMenu &Menu, const QString &) { Menu.addAction("&Upload to FTP"); });
    // Clears both hooks at the end of the scope, also after a failed assertion, since the reader
    // captures this fixture.
    const std::shared_ptr<void> noProjectAfter(nullptr, [](void *) {
        SetFilexProjectReader(nullptr);
        SetFilexProjectMenu(nullptr);
    });
    panel->cmdLocalClick(TpnFilex::pgProject, true);
    ASSERT_EQ(panel->CurrentPage(), TpnFilex::pgProject);
    EXPECT_FALSE(panel->OptionsAction()->isVisible());
    EXPECT_TRUE(panel->ProjectsAction()->isVisible());
    EXPECT_TRUE(panel->PublishAction()->isVisible());
    ASSERT_TRUE(panel->BrowseTo(site));
    select("style.css");
    texts = menuTexts(*panel, false);
    EXPECT_TRUE(texts.contains("&Upload to FTP"));
    EXPECT_EQ(texts.count("Compare with remote"), 0) << "the project's own entries serve";

    panel->cmdLocalClick(TpnFilex::pgFolders, true);
    EXPECT_TRUE(panel->OptionsAction()->isVisible());
    EXPECT_FALSE(panel->PublishAction()->isVisible());
}

TEST_F(FilexTest, CutAndCopyHandFilesToAFileManager)
{
    select("style.css");
    const QByteArray url = QUrl::fromLocalFile(site + "/style.css").toEncoded();
    struct Case {
        bool cut;
        QByteArray gnome, kde;
    };
    // File managers tell a cut from a copy by extra clipboard formats beside the plain URLs:
    // GNOME's has the word in front of the URL, KDE's has a flag of 1 or 0. A copy gives "copy", a
    // line break and the URL in one, and "0" in the other.
    for (const Case &c : {Case{false, "copy\n" + url, "0"}, Case{true, "cut\n" + url, "1"}}) {
        // Empties the clipboard so the second pass cannot succeed on data left by the first.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(panel->CopySelected(false, c.cut));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(site + "/style.css")});
        EXPECT_EQ(data->data("x-special/gnome-copied-files"), c.gnome);
        EXPECT_EQ(data->data("application/x-kde-cutselection"), c.kde);
    }
    // Nothing selected: the clipboard keeps what it has.
    panel->FileList->clearSelection();
    EXPECT_FALSE(panel->CopySelected(false, false));
}

TEST_F(FilexTest, PropertiesAskTheDesktopFileManager)
{
    QString program;
    QStringList arguments;
    bool shown = true;
    // Stands in for starting the program, so the test sees the command without running it. It
    // reads shown by reference, which lets the last part switch to a failing call.
    SetFilePropertiesRunner([&](const QString &P, const QStringList &A) {
        program = P;
        arguments = A;
        return shown;
    });
    const std::shared_ptr<void> runnerAfter(nullptr,
                                            [](void *) { SetFilePropertiesRunner(nullptr); });
    const QString odd = site + "/my page.html";
    ShowFileProperties({site + "/style.css", odd});
    EXPECT_EQ(program, "dbus-send");
    EXPECT_TRUE(arguments.contains("org.freedesktop.FileManager1.ShowItemProperties"));
    // The files travel as one argument, with commas between the items of the array. The blank in
    // "my page.html" has to be encoded too, which toEncoded does for the expected value.
    EXPECT_TRUE(
        arguments.contains("array:string:" + QUrl::fromLocalFile(site + "/style.css").toEncoded() +
                           "," + QUrl::fromLocalFile(odd).toEncoded()))
        << arguments.join(' ').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    // A comma in a name must not split it into two items.
    ShowFileProperties({site + "/a,b.css"});
    EXPECT_TRUE(
        arguments.contains("array:string:" + QUrl::fromLocalFile(site).toEncoded() + "/a%2Cb.css"))
        << arguments.join(' ').toStdString();
    // No file manager answers: the user is told, once.
    shown = false;
    ShowFileProperties({site + "/style.css"});
    // The calls before left no message, so one entry here is the report of the failed call alone.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith("No file manager")) << messages.last().toStdString();
}

TEST_F(FilexTest, DoubleClickOpensDocumentsAndInsertsPictures)
{
    documents::TChildForm *page = openShown("site/page.html", "");
    ASSERT_TRUE(page);
    testing_support::writeFile(site + "/drawing.svg", "<svg/>");
    // An SVG drawing is a document to edit, a PNG picture goes into the page.
    panel->ExplorerOpenFile(site + "/drawing.svg", false);
    EXPECT_TRUE(documents::IsFileOpen(site + "/drawing.svg"));
    // The drawing was opened after the page, so the page is made active again to be the one that
    // receives the picture.
    documents::FormManager().SetActiveChild(page);
    panel->ExplorerOpenFile(site + "/img/logo.png", false);
    EXPECT_FALSE(documents::IsFileOpen(site + "/img/logo.png"));
    EXPECT_TRUE(page->TextWithBreaks().contains("<img src=\"img/logo.png\""))
        << page->TextWithBreaks().toStdString();

    // "Insert" of a text file puts its text in, and the keys go back to the page.
    testing_support::writeFile(site + "/part.html", "<p>part</p>");
    // Something else of the page's window had the keys.
    auto *other = new QLineEdit(page->Editor->window());
    other->show();
    other->setFocus();
    // Checks the starting point: if the editor had the focus already, the last expectation would
    // hold without InsertSelected doing anything.
    ASSERT_EQ(page->Editor->window()->focusWidget(), other);
    select("part.html");
    panel->InsertSelected(false);
    EXPECT_TRUE(page->TextWithBreaks().contains("<p>part</p>"));
    EXPECT_EQ(page->Editor->window()->focusWidget(), page->Editor);
}

TEST_F(FilexTest, DetailsKeepTheNameColumnWidthAndTheListNamesItsFolder)
{
    EXPECT_EQ(QDir::fromNativeSeparators(panel->FileList->toolTip()), site);
    panel->SetViewDetails(true);
    EXPECT_EQ(panel->FileList->columnWidth(0), 200);
    // A width other than the initial 200, so that finding 260 again after details are switched off
    // and on shows a remembered width and not the default.
    panel->FileList->setColumnWidth(0, 260);
    panel->SetViewDetails(false);
    EXPECT_TRUE(panel->FileList->isColumnHidden(1));
    panel->SetViewDetails(true);
    EXPECT_FALSE(panel->FileList->isColumnHidden(1));
    EXPECT_EQ(panel->FileList->columnWidth(0), 260);
    ASSERT_TRUE(panel->BrowseTo(site + "/img"));
    EXPECT_EQ(QDir::fromNativeSeparators(panel->FileList->toolTip()), site + "/img");
}

// --- the FTP page -------------------------------------------------------------------

class FilexFtpTest : public FilexTest {
protected:
    void startServer()
    {
        QDir().mkpath(served + "/www");
        testing_support::writeFile(served + "/www/index.html", "<p>remote</p>\n");
        QString error;
        ASSERT_TRUE(server.Start(served, {}, &error)) << error.toStdString();
        FtpSettings.FtpSites = {LoopSite(server, "/www")};
        InstallRemoteDocuments();
    }
    void TearDown() override
    {
        // Transfer windows may still be talking to the server. They are cancelled and given time
        // to close before the base class removes the panel and stops the server.
        for (TfrmTransfer *w : TfrmTransfer::Windows())
            w->Cancel();
        WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 30000);
        FilexTest::TearDown();
        // The flag is shared between tests, so it is cleared in case a cancelled transfer left it
        // set.
        FtpTransferBusy = false;
    }
    QByteArray servedBytes(const QString &Name) const
    {
        QFile f(served + "/www/" + Name);
        // A missing file gives a marker text, so it cannot be mistaken for an empty one in a
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TFilexFtpPage *connect()
    {
        panel->cmdLocalClick(TpnFilex::pgFtp, true);
        TFilexFtpPage *p = panel->FtpPage();
        // Not a fatal assertion, because those work only in functions that return nothing. A
        // failed connect is reported and the test continues with the page as it is.
        EXPECT_TRUE(ConnectPage(p, 0, "index.html")) << p->LastError.toStdString();
        return p;
    }
    void selectRemote(TFilexFtpPage *P, const QString &Name) { SelectRemote(P, Name); }
    QTemporaryDir servedDir;
    // Initialised from servedDir, so it has to stay declared after it.
    QString served = servedDir.path();
};

TEST_F(FilexFtpTest, BrowsesUploadsAndDragsRemoteNames)
{
    startServer();
    TFilexFtpPage *p = connect();
    EXPECT_EQ(p->FConName, "loop");

    // A local file goes up into the folder shown and appears in the list.
    const QString local = write("up.css", "a{}\n");
    // The upload runs in the background. The wait that follows looks for the name in the list,
    // which covers both the transfer and the refresh after it.
    p->UploadFiles({local});
    EXPECT_TRUE(WaitUntil([&] { return p->MyListHelper->ShownNames().contains("up.css"); }))
        << p->LastError.toStdString();
    EXPECT_TRUE(QFileInfo::exists(served + "/www/up.css"));

    // A remote picture dragged onto a page is an img tag with the name.
    testing_support::writeFile(served + "/www/pic.png", "x");
    // The picture was put into the served folder behind the page's back, so the list must be read
    // again to show it.
    p->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return p->MyListHelper->ShownNames().contains("pic.png"); }));
    documents::TChildForm *page = openShown("page.html", "<body>\n</body>\n");
    ASSERT_TRUE(page);
    selectRemote(p, "pic.png");
    std::unique_ptr<QMimeData> data(p->MakeDragData());
    ASSERT_TRUE(data);
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->Editor->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->Editor->viewport(), &drop);
    EXPECT_TRUE(p->LastDragFolder.isEmpty()) << "a drop on an editor downloads nothing";
    EXPECT_TRUE(page->TextWithBreaks().contains(R"(<img src="pic.png" alt="">)"))
        << page->TextWithBreaks().toStdString();
    // A folder of the remote tree goes in as its path.
    QTreeWidgetItem *shown = p->RemoteFolderTree->currentItem();
    ASSERT_TRUE(shown);
    // Only the selected folder should be in the drag data, so the tree's selection is set by hand
    // to the folder being shown.
    p->RemoteFolderTree->clearSelection();
    shown->setSelected(true);
    std::unique_ptr<QMimeData> folder(p->MakeTreeDragData());
    ASSERT_TRUE(folder);
    QDragEnterEvent folderEnter(QPoint(2, 2), Qt::CopyAction, folder.get(), Qt::LeftButton,
                                Qt::NoModifier);
    QCoreApplication::sendEvent(page->Editor->viewport(), &folderEnter);
    EXPECT_TRUE(folderEnter.isAccepted());
    QDropEvent folderDrop(QPointF(2, 2), Qt::CopyAction, folder.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(page->Editor->viewport(), &folderDrop);
    EXPECT_TRUE(page->TextWithBreaks().contains("/www")) << page->TextWithBreaks().toStdString();

    // Into a folder and up again.
    QDir().mkpath(served + "/www/sub");
    p->Refresh();
    ASSERT_TRUE(WaitUntil([&] { return p->MyListHelper->ShownNames().contains("sub"); }));
    p->ChangeInto("sub");
    ASSERT_TRUE(WaitUntil([&] { return p->MyFtp->CurrentDirectory().startsWith("/www/sub"); }));
    p->LevelUp();
    // "/www/sub" starts with "/www" as well, so the prefix alone would be true before anything
    // happened. The test for "sub" and the wait for an idle connection make sure the move up is
    // done.
    ASSERT_TRUE(WaitUntil([&] {
        return !p->MyFtp->VeryBusy() && p->MyFtp->CurrentDirectory().startsWith("/www") &&
               !p->MyFtp->CurrentDirectory().contains("sub");
    }));

    p->Disconnect();
    EXPECT_TRUE(WaitUntil([&] { return !p->MyFtp->Connected(); }));
}

TEST_F(FilexFtpTest, OpensRemoteFilesAsDocuments)
{
    startServer();
    TFilexFtpPage *p = connect();
    // Opened as a remote document of the site's folder.
    selectRemote(p, "index.html");
    p->OpenSelected();
    // The name a remote document goes by: FTP::, the site's name, a backslash, the folder on the
    // server, a bar and the file name. It is the key for finding the open document.
    const QString id = "FTP::loop\\/www|index.html";
    ASSERT_TRUE(WaitUntil([&] { return documents::FindDocumentByFileName(id) != nullptr; }))
        << documents::GetOpenFileNames().join(',').toStdString()
        << messages.join('\n').toStdString();
    EXPECT_TRUE(documents::FindDocumentByFileName(id)->TextWithBreaks().contains("<p>remote</p>"));
    EXPECT_TRUE(p->FTempFiles.isEmpty() || !QFileInfo::exists(p->FTempFiles.first()))
        << "the temporary copy is gone";

    // Opening it again asks whether to revert; No keeps the one window.
    answers = {foundation::PromptAnswer::No};
    selectRemote(p, "index.html");
    p->OpenSelected();
    ASSERT_TRUE(WaitUntil([&] { return !questions.isEmpty(); }));
    EXPECT_TRUE(questions.last().Text.contains("is already open"));
    // Still a single document: the second opening found the first by its id and did not add
    // another.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(documents::ShellHooks().ReopenList.value(0), id);

    // Edited and saved: the upload puts it back where it came from.
    documents::TChildForm *doc = documents::FindDocumentByFileName(id);
    // The text goes in at the caret, which is at the start of the new document; the checks on the
    // server's file below rely on that.
    doc->Editor->SetSelText(QStringLiteral("<h1>edited</h1>\r\n"));
    ASSERT_TRUE(doc->IsModified());
    doc->SaveFile(doc->FName, 0, false);
    // Saving a remote document hands the upload to a transfer window, so the result can be judged
    // only after the last window has closed.
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(doc->IsModified()) << messages.join('\n').toStdString();
    EXPECT_TRUE(servedBytes("index.html").startsWith("<h1>edited</h1>"))
        << servedBytes("index.html").toStdString();
    // The old paragraph is still behind the new heading, so the whole document went up and not
    // just the edit.
    EXPECT_TRUE(servedBytes("index.html").contains("<p>remote</p>"));

    // Reverting (Yes) takes the server's text back.
    testing_support::writeFile(served + "/www/index.html", "<p>changed there</p>\n");
    answers = {foundation::PromptAnswer::Yes};
    selectRemote(p, "index.html");
    p->OpenSelected();
    // Uses the same pointer as before: reverting loads the server's text into the open document
    // and does not replace its window.
    ASSERT_TRUE(WaitUntil([&] { return doc->TextWithBreaks().contains("changed there"); }));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(FilexFtpTest, FailedUploadKeepsTheRemoteDocumentModifiedAndSaysSo)
{
    startServer();
    TFilexFtpPage *p = connect();
    selectRemote(p, "index.html");
    p->OpenSelected();
    const QString id = "FTP::loop\\/www|index.html";
    ASSERT_TRUE(WaitUntil([&] { return documents::FindDocumentByFileName(id) != nullptr; }));
    documents::TChildForm *doc = documents::FindDocumentByFileName(id);
    // The page's own connection is closed before the server stops, so the failure seen below comes
    // from the save and not from a connection that broke.
    p->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return !p->MyFtp->Connected(); }));
    server.Stop();

    doc->Editor->SetSelText(QStringLiteral("<h1>lost?</h1>\r\n"));
    const QString edited = doc->TextWithBreaks();
    // Drops earlier messages, so the ones checked below can only come from the save.
    messages.clear();
    doc->SaveFile(doc->FName, 0, false);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->TextWithBreaks(), edited);
    ASSERT_FALSE(messages.isEmpty()) << "the failure is reported";
    EXPECT_TRUE(messages.join('\n').contains("Could not complete the transfer."))
        << messages.join('\n').toStdString();
    // An exact comparison: a failed upload must not leave the server's file cut short or partly
    // written.
    EXPECT_EQ(servedBytes("index.html"), "<p>remote</p>\n");
}

// The same road over SSH: opened from the page, saved back by a transfer
// window that connects on its own.
TEST_F(FilexTest, RemoteDocumentOverSftpRoundTrip)
{
    TSshTestServer ssh;
    QString error;
    ASSERT_TRUE(ssh.Start({}, &error)) << error.toStdString();
    QTemporaryDir remoteDir;
    const QString root = remoteDir.path();
    testing_support::writeFile(root + "/site.css", "body { margin: 0; }\n");
    TFtpSite s = SshSiteOf(ssh, "ssh");
    // The start folder is the full path of the temporary directory, unlike the FTP tests, whose
    // server presents its served folder as the root.
    s.InitialDir = root;
    FtpSettings.FtpSites = {s};
    InstallRemoteDocuments();
    // The host key is new: trusted once, remembered for the save.
    answers = {foundation::PromptAnswer::Yes, foundation::PromptAnswer::Yes};

    panel->cmdLocalClick(TpnFilex::pgFtp, true);
    TFilexFtpPage *p = panel->FtpPage();
    ASSERT_TRUE(ConnectPage(p, 0, "site.css"))
        << p->LastError.toStdString() << messages.join('\n').toStdString();
    SelectRemote(p, "site.css");
    p->OpenSelected();
    // Built from the directory the connection reports and not from root, so the id matches
    // whichever way the server spells that path.
    const QString id = "FTP::ssh\\" + p->MyFtp->CurrentDirectory() + "|site.css";
    ASSERT_TRUE(WaitUntil([&] { return documents::FindDocumentByFileName(id) != nullptr; }))
        << documents::GetOpenFileNames().join(',').toStdString();
    documents::TChildForm *doc = documents::FindDocumentByFileName(id);
    EXPECT_TRUE(doc->TextWithBreaks().contains("margin: 0"));

    doc->Editor->SetSelText(QStringLiteral("a { color: red; }\r\n"));
    doc->SaveFile(doc->FName, 0, false);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 30000))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(doc->IsModified()) << messages.join('\n').toStdString();
    QFile f(root + "/site.css");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_TRUE(saved.startsWith("a { color: red; }")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("margin: 0"));
    p->Disconnect();
    // The server is a local of this test and is destroyed before TearDown removes the panel, so
    // the page gets time to hang up first. The result is not checked, as nothing depends on it any
    // more.
    WaitUntil([&] { return !p->MyFtp->Connected(); });
}

TEST_F(FilexFtpTest, SiteTreeMenuEditsSitesAndTheRemoteListTakesItsKeys)
{
    startServer();
    panel->cmdLocalClick(TpnFilex::pgFtp, true);
    TFilexFtpPage *p = panel->FtpPage();
    QMenu menu;
    FillFtpSiteMenu(p, menu);
    QStringList texts;
    for (QAction *a : menu.actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"&Connect", "&Disconnect", "&Add FTP Site...", "&Remove FTP Site",
                                  "&Edit FTP Site...", "FTP &Options..."}));
    // Remove and Edit act on a site only.
    auto *edit = p->findChild<QAction *>("CmdSiteProperties");
    auto *remove = p->findChild<QAction *>("CmdSiteDelete");
    ASSERT_TRUE(edit && remove);
    // The first entry of the tree is not a site, so both actions must be disabled on it. The sites
    // hang below the last top-level entry, which is fetched next.
    p->lvConnections->setCurrentItem(p->lvConnections->topLevelItem(0));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    QTreeWidgetItem *sites =
        p->lvConnections->topLevelItem(p->lvConnections->topLevelItemCount() - 1);
    ASSERT_EQ(sites->childCount(), 1);
    p->lvConnections->setCurrentItem(sites->child(0));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    // Replaces the form a user would fill in: it checks that the call is an edit, changes the
    // label and returns true, as OK would.
    SetFtpSiteDialog([](QWidget *, TFtpSiteFormValues &V, bool Editing) {
        EXPECT_TRUE(Editing);
        V.Label = "loop, renamed";
        return true;
    });
    edit->trigger();
    EXPECT_EQ(FtpSettings.FtpSites.value(0).Name, "loop, renamed");

    // Connected: Delete, F2 and Backspace in the remote list.
    testing_support::writeFile(served + "/www/gone.css", "x");
    testing_support::writeFile(served + "/www/old.css", "x");
    QDir().mkpath(served + "/www/sub");
    // The site was renamed above, but the connection goes by index, so 0 still finds it.
    ASSERT_TRUE(ConnectPage(p, 0, "gone.css")) << p->LastError.toStdString();
    auto press = [&](Qt::Key Key) {
        // The event goes straight to the list, so the test does not depend on the window having
        // the keyboard focus.
        QKeyEvent e(QEvent::KeyPress, Key, Qt::NoModifier);
        QCoreApplication::sendEvent(p->RemoteFileList, &e);
        return e.isAccepted();
    };
    auto idle = [&] { return WaitUntil([&] { return !p->Busy(); }); };
    selectRemote(p, "gone.css");
    answers = {foundation::PromptAnswer::Yes};
    press(Qt::Key_Delete);
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(served + "/www/gone.css"); }));
    // The file is gone on the server before the page has finished with the command, so the test
    // waits for the page to be idle before it starts the next one.
    ASSERT_TRUE(idle());
    ASSERT_TRUE(WaitUntil([&] { return p->MyListHelper->ShownNames().contains("old.css"); }));
    selectRemote(p, "old.css");
    auto input = foundation::SetInputHandler([](const QString &, const QString &, QString &V) {
        V = "new.css";
        return true;
    });
    press(Qt::Key_F2);
    // Can be put back at once, because the new name is asked for while the key press is being
    // handled; only the rename itself runs later.
    foundation::SetInputHandler(input);
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(served + "/www/new.css"); }));
    ASSERT_TRUE(idle());
    p->ChangeInto("sub");
    ASSERT_TRUE(WaitUntil([&] { return p->MyFtp->CurrentDirectory().startsWith("/www/sub"); }));
    ASSERT_TRUE(idle());
    press(Qt::Key_Backspace);
    EXPECT_TRUE(
        WaitUntil([&] { return !p->Busy() && !p->MyFtp->CurrentDirectory().contains("sub"); }));
}

TEST_F(FilexFtpTest, SiteFilterListsMatchesInAnyCase)
{
    for (int i = 0; i < 11; ++i) {
        TFtpSite s;
        // Of the numbers 0 to 10, four divide by 3, so the sites are DevBox 0, 3, 6 and 9 and
        // seven others. The filter is typed in lower case to show that case is ignored.
        s.Name = i % 3 == 0 ? QString("DevBox %1").arg(i) : QString("live %1").arg(i);
        // Names under .invalid are reserved and never resolve, so no real host could be reached.
        s.Host = "example.invalid";
        FtpSettings.FtpSites << s;
    }
    panel->cmdLocalClick(TpnFilex::pgFtp, true);
    TFilexFtpPage *p = panel->FtpPage();
    EXPECT_FALSE(p->edFilter->isHidden());
    p->edFilter->setText("dev");
    EXPECT_EQ(p->lvFilteredConnections->topLevelItemCount(), 4);
    // The second match is DevBox 3. Choosing it in the filtered list has to move the selection in
    // the full tree as well.
    p->lvFilteredConnections->setCurrentItem(p->lvFilteredConnections->topLevelItem(1));
    EXPECT_EQ(p->lvConnections->currentItem()->text(0), "DevBox 3");
}

// Connect on the empty "FTP Connections" root has nothing to connect to: it
// offers the site dialog, and the new site lands in the tree and the settings.
TEST_F(FilexTest, ConnectOnAnEmptySiteListAddsASite)
{
    panel->cmdLocalClick(TpnFilex::pgFtp, true);
    TFilexFtpPage *p = panel->FtpPage();
    QTreeWidgetItem *root =
        p->lvConnections->topLevelItem(p->lvConnections->topLevelItemCount() - 1);
    ASSERT_EQ(root->childCount(), 0);
    p->lvConnections->setCurrentItem(root);
    int asked = 0;
    SetFtpSiteDialog([&](QWidget *, TFtpSiteFormValues &V, bool Editing) {
        ++asked;
        EXPECT_FALSE(Editing);
        V.Label = QStringLiteral("staging");
        V.Host = QStringLiteral("staging.example.invalid");
        return true;
    });
    // False although the site was added: the call stops after the dialog and does not go on to
    // connect.
    EXPECT_FALSE(p->Connect());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(FtpSettings.FtpSites.size(), 1);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("staging"));
    EXPECT_FALSE(p->MyFtp->Connected());

    // With a site in it, Connect on the root does nothing.
    EXPECT_FALSE(p->Connect());
    EXPECT_EQ(asked, 1);
}

TEST(ConnectForm, PortRulesAndQuickMemory)
{
    // The memory outlives the form, so it is cleared before the test and again at its end to keep
    // other tests apart.
    ForgetQuickConnect();
    {
        TfrmConnect f;
        f.edPort->clear();
        // Sent as key presses so that the field's typing rule applies; of these, only 8, 0, 8 and
        // 0 get through.
        QTest::keyClicks(f.edPort, "8a0:8x0");
        EXPECT_EQ(f.edPort->text(), "8080") << "only digits are taken when typed";
        f.edPort->clear();
        // The port is empty here, so picking a type fills in its default. The next change turns 22
        // into 21, which shows that a port filled in by the form is replaced, unlike a typed one.
        f.cbxServerType->setCurrentIndex(fstSFTP);
        EXPECT_EQ(f.edPort->text(), "22");
        EXPECT_TRUE(f.edKeyFile->isEnabled());
        f.cbxServerType->setCurrentIndex(fstFTPSExplicit);
        EXPECT_EQ(f.edPort->text(), "21");
        EXPECT_FALSE(f.edKeyFile->isEnabled());
        // OK stays disabled as long as no host is given, which is what the next lines change.
        EXPECT_FALSE(f.btnOK->isEnabled());
        f.SetQuick();
        f.edHost->setText("ftp.example.org");
        EXPECT_TRUE(f.btnOK->isEnabled());
        f.edPort->setText("2121");
        f.edUser->setText("ann");
        f.edPassword->setText("pw");
        f.ConfirmAndAccept();
    }
    {
        TfrmConnect f;
        f.SetQuick();
        EXPECT_EQ(f.edHost->text(), "ftp.example.org");
        EXPECT_EQ(f.edPort->text(), "2121");
        EXPECT_EQ(f.edUser->text(), "ann");
        EXPECT_TRUE(f.edPassword->text().isEmpty()) << "the password is never remembered";
        f.edHost->setText("other.example.org");
        // setText passes by the typing rule, so the letter gets in and only the confirmation deals
        // with it: the field is cut to "21" and the new host is not remembered.
        f.edPort->setText("21a");
        f.ConfirmAndAccept();
        EXPECT_EQ(f.edPort->text(), "21");
    }
    {
        TfrmConnect f;
        f.SetQuick();
        EXPECT_EQ(f.edHost->text(), "ftp.example.org") << "a bad port leaves the memory alone";
    }
    // A port the user typed stays when the type is picked after it.
    TfrmConnect f;
    // 21922 is no type's default, so the form has to take it for the user's choice and keep it
    // through all three types.
    f.edPort->setText("21922");
    for (int type : {int(fstFTPSExplicit), int(fstSFTP), int(fstFTP)}) {
        f.cbxServerType->setCurrentIndex(type);
        EXPECT_EQ(f.edPort->text(), "21922") << type;
    }
    ForgetQuickConnect();
}

} // namespace

// The listing stays whole while the preview writes its page beside the files
// again and again (deleted and written anew at every refresh).
TEST(FilexModel, KeepsEveryEntryWhileGeneratedPagesComeAndGo)
{
    QTemporaryDir d;
    for (const char *name : {"about.html", "index.html", "css/styles.css", "assets/img/a.svg"})
        testing_support::writeFile(d.filePath(name), "x");
    TFilexModel model;
    model.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A view sorted by name, as the explorer's list is.
    QTreeView view;
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.setRootIndex(model.setRootPath(d.path()));
    // Lists the names straight from the model and sorts them, so the comparison does not depend on
    // the view's order. The folder's index is fetched on each call, because the model may change
    // in between.
    auto names = [&] {
        QStringList list;
        const QModelIndex r = model.index(d.path());
        for (int i = 0; i < model.rowCount(r); ++i)
            list << model.fileName(model.index(i, 0, r));
        list.sort();
        return list;
    };
    const QStringList all{"about.html", "assets", "css", "index.html"};
    ASSERT_TRUE(WaitUntil([&] { return names() == all; })) << names().join(' ').toStdString();
    for (int round = 0; round < 6; ++round) {
        // The page name alternates between prev0 and prev1, so a name deleted one or two rounds
        // ago comes back, while the style sheet gets a new name in each round.
        const QString page = d.filePath(QStringLiteral("prev%1-abcdefgh~.html").arg(round % 2));
        const QString copy = d.filePath(QStringLiteral("css/prev%1-abcdefgh~.css").arg(round));
        testing_support::writeFile(page, "x");
        testing_support::writeFile(copy, "x");
        // Gives the model time to notice the new files, so that the removal is a change of its own
        // and not merged with the creation.
        QTest::qWait(300);
        QFile::remove(page);
        // Only odd rounds delete the style sheet, so those of rounds 0, 2 and 4 pile up in css.
        // The folder below keeps changing, while the top level that names reads must look the same
        // after every round.
        if (round % 2)
            QFile::remove(copy);
        QTest::qWait(300);
        EXPECT_EQ(names().join(' ').toStdString(), all.join(' ').toStdString()) << round;
    }
}

// The Type column tells a file's type by its name, as the desktop does, and
// reads a file only when its name tells nothing (a script without a suffix).
TEST(FilexModel, TypeColumnFromTheNameAndFromContentOnlyWhenTheNameTellsNothing)
{
    QTemporaryDir d;
    struct Case {
        // A slash at the end asks for a folder instead of a file.
        const char *Name;
        QByteArray Content;
        const char *Mime; // the type the column describes
    };
    // The first two files have contents that contradict their names, which shows that the suffix
    // wins. Only build has no suffix, so its type has to come from the #! line.
    const Case cases[] = {
        {"site.css", "<!DOCTYPE html><html></html>", "text/css"}, // the name wins
        {"index.html", "body { color: red }", "text/html"},
        {"app.js", "", "text/javascript"},
        {"logo.svg", "x", "image/svg+xml"},
        {"build", "#!/bin/sh\necho hi\n", "application/x-shellscript"},
        {"folder/", "", "inode/directory"},
    };
    for (const Case &c : cases) {
        if (QByteArray(c.Name).endsWith('/'))
            QDir().mkpath(d.filePath(c.Name));
        else
            testing_support::writeFile(d.filePath(c.Name), c.Content);
    }
    TFilexModel model;
    model.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    model.setRootPath(d.path());
    ASSERT_TRUE(
        WaitUntil([&] { return model.rowCount(model.index(d.path())) == int(std::size(cases)); }));
    QMimeDatabase db;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the slash at the end of "folder/", so the path is spelled as the model knows it.
        const QString path = QDir::cleanPath(d.filePath(c.Name));
        // The description is taken from the MIME database and not written out, so the test holds
        // in whatever wording or language the system has.
        const QString expected = QByteArray(c.Name).endsWith('/')
                                     ? QStringLiteral("Folder")
                                     : db.mimeTypeForName(c.Mime).comment();
        const auto shown = [&] { return model.data(model.index(path, 2)).toString(); };
        // Column 2 is the type. It may be filled in after the row appears, so the test waits for
        // the expected text and shows what was there if it never comes.
        ASSERT_TRUE(WaitUntil([&] { return shown() == expected; }))
            << shown().toStdString() << " vs " << expected.toStdString();
        EXPECT_FALSE(model.data(model.index(path, 0), Qt::DecorationRole).value<QIcon>().isNull());
    }
}
