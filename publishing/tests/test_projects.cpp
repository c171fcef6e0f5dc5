// The project store, the current project, what a publish lists and lets
// through, and publishing against the loopback FTP server.

#include "ServerFixtures.h"

#include "documents/open/mz_documents.h"
#include "documents/tests/DocFixture.h"

#include "foundation/datafiles.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/dialogs/fmProjectEditor.h"
#include "publishing/projects/dialogs/fmProjects.h"
#include "publishing/projects/dialogs/fmPublishProject.h"
#include "publishing/projects/linkedfiles.h"
#include "publishing/projects/projectpublish.h"
#include "publishing/projects/projects.h"
#include "publishing/projects/publishscan.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/sites/ftp_lib.h"
#include "publishing/transfer/fmtransfer.h"
#include "shell/browsers/browsers.h"
#include "shell/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace publishing;
using namespace publishing_tests;

namespace {

// Opens the file for reading and writing because Qt sets a file time only through an open handle,
// and this mode does not truncate: content and size stay, and the tests rely on that where size
// counts as a change. A failed ASSERT leaves this helper alone, so the calling test goes on,
// already marked as failed.
void setModified(const QString &File, const QDateTime &Time)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(Time, QFileDevice::FileModificationTime));
}

// Fixture for tests that need a project folder. The folder "site" lies one level below the
// temporary directory, so whatever a test puts next to it is outside the project root and is still
// removed with it. The four files made here are the "4" in the row counts below; a fifth one would
// break those tests.
class ProjectTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        site = work.path() + "/site";
        for (const char *f : {"/index.html", "/css/site.css", "/js/app.js", "/img/logo.png"})
            testing_support::writeFile(site + f, "content");
    }
    // The current project and the hook are global to the process, so both are cleared here.
    // Otherwise the next test would start with the project and reader of this one. It happens
    // before the base fixture is taken down.
    void TearDown() override
    {
        SetCurrentProject(QString());
        language::CurrentProjectHook = nullptr;
        DocFixture::TearDown();
    }

    QString readIni(const QString &File, const QString &Section, const QString &Key)
    {
        const foundation::TMemDataFile f(File);
        return f.ReadString(Section, Key, "<none>");
    }

    // Sorted, so that no expectation depends on the order in which the scan meets the folders. The
    // comparison is by character code: "img/logo.png" comes before "index.html", and expected
    // lists must be written in that order.
    QStringList names(const QList<TMyFileRec> &Rows)
    {
        QStringList n;
        for (const TMyFileRec &r : Rows)
            n << r.FileName;
        n.sort();
        return n;
    }

    // Fills the scan request by hand. The root and the exclusions come from the arguments, not
    // from the stored project, so a test may scan "Shop" without writing it first; the name ties
    // the scan to the upload records. The cancel flag stays false, so the list is complete.
    QList<TMyFileRec> scan(const QString &Project, int Filter = pdfShowAll,
                           const QStringList &Excludes = {})
    {
        TPublishScan s;
        s.ProjectName = Project;
        s.ProjectFolder = site;
        s.ProjectExcludeFilters = Excludes;
        s.DateFilter = Filter;
        bool cancel = false;
        return ListPublishFiles(s, cancel);
    }

    QTemporaryDir work;
    QString site;
};

// --- the store ------------------------------------------------------------------------

TEST_F(ProjectTest, WrittenProjectReadsBackAsStored)
{
    // Lists are passed as one string with a bar behind each item, and the last bar makes no empty
    // item: "node_modules\*.*|*.log|" reads back as two filters. In the project context "|||"
    // stands for a line break and comes back as CR LF.
    WriteProject("Shop", site, "*.html;*.css", "node_modules\\*.*|*.log|", "FTP::loop\\/www|",
                 site + "|" + site + "/lib|", "Line one|||Line two", false);
    TProjectFolder p;
    ASSERT_TRUE(ReadProject("Shop", p));
    EXPECT_TRUE(p.Loaded);
    EXPECT_EQ(p.RootFolder, site);
    EXPECT_EQ(p.FileTypes, "*.html;*.css");
    EXPECT_EQ(p.ExcludeFilters, QStringList({"node_modules\\*.*", "*.log"}));
    EXPECT_EQ(p.FtpFolder, "FTP::loop\\/www|");
    EXPECT_EQ(p.LibraryPaths, QStringList({site, site + "/lib"}));
    EXPECT_EQ(p.ProjectContext, "Line one\r\nLine two");
    // Neither the assets folder nor the last folder is an argument of WriteProject: a new project
    // starts with both at its root, the last folder with a trailing separator.
    EXPECT_EQ(p.AssetsBrowseDir, site);
    EXPECT_EQ(p.LastFolder, site + "/");
    EXPECT_EQ(LastCreatedProjectName(), "Shop");
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "Temporary"), "0");

    // The record form: no trailing "|", the last folder relative to the root.
    p.ExcludeFilters << ""
                     << "tmp\\*.*";
    p.LastFolder = site + "/css";
    // A CR LF pair counts as one break, the same as a lone LF, so this text is stored as
    // "A|||B|||C" and not with six bars after the A.
    p.ProjectContext = "A\r\nB\nC";
    WriteProjectRecord("Shop", p);
    // Four items are joined by three bars, and the empty third one shows as "||". Dropping empty
    // items on either the write or the read would change the count checked below.
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "ExcludeFilters"),
              "node_modules\\*.*|*.log||tmp\\*.*");
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "LastFolder"), "css");
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "ProjectContext"), "A|||B|||C");
    TProjectFolder q;
    ASSERT_TRUE(ReadProject("Shop", q));
    EXPECT_EQ(q.ExcludeFilters.size(), 4); // the empty middle item stays
    EXPECT_EQ(q.LastFolder, site + "/css");

    p.LastFolder = site;
    WriteProjectRecord("Shop", p);
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "LastFolder"), "");
}

// The names are written out of order and in mixed case. The reference is a plain QStringList sort,
// which puts capitals before small letters, so the expected order is Mid, Zeta, alpha; a list
// sorted without regard to case would fail here.
TEST_F(ProjectTest, ProjectsListIsOneSortedNameColumn)
{
    for (const char *name : {"Zeta", "alpha", "Mid"})
        WriteProject(name, site, "*.html", "", "", "", "", false);
    TfmProjects dlg(nullptr);
    QTreeWidget *list = dlg.lvProjects;
    ASSERT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->headerItem()->text(0), "Project name");
    EXPECT_FALSE(list->isHeaderHidden());
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown << list->topLevelItem(i)->text(0);
    QStringList sorted = shown;
    sorted.sort();
    EXPECT_EQ(shown, sorted);
    EXPECT_TRUE(shown.contains("alpha") && shown.contains("Mid") && shown.contains("Zeta"));
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);

    list->clearSelection();
    EXPECT_FALSE(dlg.btnEdit->isEnabled());
    EXPECT_FALSE(dlg.btnDelete->isEnabled());
    // Setting the current item of a tree also selects it, and the two buttons follow the
    // selection. That is why they are off after clearSelection and on again here.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_TRUE(dlg.btnEdit->isEnabled());
    EXPECT_TRUE(dlg.btnDelete->isEnabled());
}

// "FTP Directory:" can be put right by hand (a folder picked wrong once
// could not): what is typed is checked and stored in the one form.
TEST_F(ProjectTest, TheRemoteFolderTypedIsCheckedAndTidied)
{
    TfmProjectEditor editor(nullptr);
    EXPECT_FALSE(editor.edFtpFolder->isReadOnly());
    // The accepted form is the FTP prefix, a site name, a backslash, the path and a closing bar. A
    // value without prefix or site, or with a file name behind the bar, is refused. For
    // "/www/./css/.." the "." goes, "css" and ".." cancel out, and "/www" is left; a double slash
    // and a slash at the end go too.
    const struct {
        const char *typed;
        bool ok;
        const char *stored;
    } cases[] = {
        {"", true, ""},
        {"  FTP::live\\/www|  ", true, "FTP::live\\/www|"},
        {"FTP::live\\/tmp/site//tmp/site/www/|", true, "FTP::live\\/tmp/site/tmp/site/www|"},
        {"FTP::live\\/www/./css/..", true, "FTP::live\\/www|"}, // the bar added
        {"ftp::live\\www|", true, "FTP::live\\www|"},           // below the login folder
        {"FTP::live\\|", true, "FTP::live\\|"},
        {"/www", false, ""},
        {"FTP::\\/www|", false, ""},
        {"FTP::live\\/www|index.html", false, ""},
    };
    for (const auto &c : cases) {
        // The marker shows up in the comparison if the function accepts a value but never fills in
        // the result. For refused values only the return value is checked, so what they leave here
        // is open.
        QString stored = "<unset>";
        EXPECT_EQ(RemoteFolderValue(c.typed, stored), c.ok) << c.typed;
        if (c.ok)
            EXPECT_EQ(stored.toStdString(), c.stored) << c.typed;
    }
}

// Delete in the list removes the row the user sees selected and nothing
// else: not the row the cursor stands on once its selection is taken away
// (Ctrl+Space), and nothing, without a crash, in an empty list.
TEST_F(ProjectTest, TheDeleteKeyRemovesOnlyTheSelectedProject)
{
    // The key goes to the window and Qt hands it on to the widget with the focus. This tests the
    // route a real key press takes, and it is why the callers activate the window and focus the
    // list first.
    const auto key = [](TfmProjects &Dlg, Qt::Key Key, Qt::KeyboardModifiers Mods = {}) {
        QTest::keyClick(Dlg.windowHandle(), Key, Mods);
    };
    // Gives the rows on screen, while ProjectNames gives the stored projects. Both are compared
    // after a deletion, since either could be changed without the other.
    const auto shown = [](TfmProjects &Dlg) {
        QStringList rows;
        for (int i = 0; i < Dlg.lvProjects->topLevelItemCount(); ++i)
            rows << Dlg.lvProjects->topLevelItem(i)->text(0);
        return rows;
    };
    {
        // No project at all: the list has the focus and no row.
        TfmProjects dlg(nullptr);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        dlg.lvProjects->setFocus();
        // Keyboard focus only takes effect in an active window. Without this wait the key could
        // arrive before the list has the focus, and the test would prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_EQ(dlg.lvProjects->currentItem(), nullptr);
        key(dlg, Qt::Key_Delete);
        EXPECT_TRUE(ProjectNames().isEmpty());
    }
    for (const char *name : {"Alpha", "Blog", "Shop"})
        WriteProject(name, site, "*.*", "", "", site, "", false);
    // Set before the dialog is built, because the dialog opens with the cursor on the current
    // project. "Blog" is the middle one of three, so a deletion that hit the row before or after
    // it would show in the names.
    SetCurrentProject("Blog");
    TfmProjects dlg(nullptr);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.lvProjects->setFocus();
    ASSERT_TRUE(dlg.lvProjects->currentItem() && dlg.lvProjects->currentItem()->isSelected());

    // Its selection taken away, the row under the cursor is not deleted.
    key(dlg, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(dlg.lvProjects->currentItem()->text(0), "Blog");
    // Ctrl+Space toggles the selection of the row under the cursor and leaves the cursor there.
    // The list now has a current row but no selected one, the state in which Delete must do
    // nothing.
    ASSERT_TRUE(dlg.lvProjects->selectedItems().isEmpty());
    EXPECT_FALSE(dlg.btnDelete->isEnabled());
    key(dlg, Qt::Key_Delete);
    EXPECT_EQ(ProjectNames(), QStringList({"Alpha", "Blog", "Shop"}));

    // Selected again, it goes, and the first row is selected then.
    key(dlg, Qt::Key_Space, Qt::ControlModifier);
    key(dlg, Qt::Key_Delete);
    EXPECT_EQ(ProjectNames(), QStringList({"Alpha", "Shop"}));
    EXPECT_EQ(shown(dlg), QStringList({"Alpha", "Shop"}));
    // The deleted row was the current one, so the dialog has to choose a new one. Checking both
    // the cursor and the selection matters, since the steps above show that they can differ.
    ASSERT_TRUE(dlg.lvProjects->currentItem());
    EXPECT_EQ(dlg.lvProjects->currentItem()->text(0), "Alpha");
    EXPECT_TRUE(dlg.lvProjects->currentItem()->isSelected());
}

TEST_F(ProjectTest, MissingEmptyAndDeletedProjectsDoNotRead)
{
    TProjectFolder p;
    // A marker value: a read that fails must leave the caller's record as it was, not clear it or
    // fill it halfway. It is checked after both an empty and an unknown name.
    p.RootFolder = "/kept";
    EXPECT_FALSE(ReadProject("", p));
    EXPECT_FALSE(ReadProject("Nope", p));
    EXPECT_EQ(p.RootFolder, "/kept");
    // "[Empty]" is a section without a single key. It does not read as a project, but ProjectNames
    // further down still lists it, so a listed name is no promise that ReadProject succeeds.
    testing_support::writeFile(ProjectsFileName(), "[Empty]\n\n[Other]\nRootFolder=/x\n");
    EXPECT_FALSE(ReadProject("Empty", p));
    EXPECT_FALSE(p.Loaded);

    WriteProject("\\site", site, "*.*", "", "", site, "", true);
    WriteProject("Blog", site, "*.*", "", "", site, "", false);
    EXPECT_EQ(ProjectNames(), QStringList({"Blog", "Empty", "Other", "\\site"}));

    // Deleting forgets the remembered selection, keeps the upload record.
    testing_support::writeFile(PublishFileName(), "[Blog]\nindex.html\n");
    // Gives the project an upload record besides its remembered selection, so that the deletion
    // below can be seen to treat the two differently. The number only has to be recognizable when
    // it is read back.
    RecordProjectUploads("Blog", {"index.html=1234567"}, "");
    SetCurrentProject("Blog");
    DeleteProject("Blog");
    // Deleting the current project does not reset the current name. Code that takes the name must
    // therefore be ready for ReadProject to fail on it, as the next line shows.
    EXPECT_EQ(CurrentProjectName(), "Blog");
    EXPECT_FALSE(ReadProject("Blog", p));
    EXPECT_TRUE(ReadRememberedSelection("Blog").isEmpty());
    EXPECT_EQ(readIni(ProjectUploadFileName(), "Blog", "index.html"), "1234567");
}

TEST_F(ProjectTest, OlderStoredFormsAreReadUpgraded)
{
    const QString root = site;
    // Two sections in older forms. "Old" has a trailing slash on its root, an absolute last folder
    // and no keys for library paths or assets; "Older" has just a root written with backslashes,
    // including a trailing one. ReadProject has to fill in and tidy all of this in memory.
    testing_support::writeFile(
        ProjectsFileName(),
        ("[Old]\nRootFolder=" + root + "/\nFileTypes=*.*\nLastFolder=" + root +
         "/css\n\n[Older]\nRootFolder=" + QString(root).replace('/', '\\') + "\\\n")
            .toUtf8());
    TProjectFolder p;
    ASSERT_TRUE(ReadProject("Old", p));
    EXPECT_EQ(p.RootFolder, root);                // trailing separator dropped
    EXPECT_EQ(p.LibraryPaths, QStringList{root}); // before library paths: the root
    EXPECT_EQ(p.AssetsBrowseDir, root);           // before the assets folder: the root
    EXPECT_EQ(p.LastFolder, root + "/css");       // kept absolute
    ASSERT_TRUE(ReadProject("Older", p));
    EXPECT_EQ(p.RootFolder, root); // backslashes read as separators

    // Upload records of dropped folders were once written with "/".
    const qint64 when = DateTimeToDos(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    testing_support::writeFile(ProjectUploadFileName(),
                               "[Old]\ncss/site.css=" + QByteArray::number(when) +
                                   "\nindex.html=bogus\n");
    const auto uploads = ReadProjectUploads("Old");
    // The record was written as "css/site.css" and is found under the backslash form, the form in
    // which upload keys are looked up throughout. Left unconverted, such an entry would never
    // match and the file would look unpublished.
    EXPECT_EQ(uploads.value("css\\site.css"), when);
    EXPECT_EQ(DosToDateTime(when), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
    // A value that is not a number makes the whole entry drop out, instead of being read as zero:
    // the file is treated as one without a record.
    EXPECT_FALSE(uploads.contains("index.html"));
}

TEST_F(ProjectTest, CurrentProjectIsWhatTheProgramReads)
{
    // Puts the store behind language::CurrentProjectHook. It has to come before the hook is called
    // below, because TearDown of each test in this fixture sets the hook to null.
    InstallProjectStore();
    WriteProject("Shop", site, "*.css", "", "", site, "", false);
    // Emptied first, so that the folder found after the switch can only have come from
    // SetCurrentProject and not from an earlier test.
    documents::SetFileDialogFolder(QString());
    SetCurrentProject("Shop");
    EXPECT_TRUE(CurrentProject().Loaded);
    // New files of the project are opened and saved from its folder.
    EXPECT_EQ(documents::SaveDialogFolder(), site + "/");
    QString name;
    language::TProjectFolder folder;
    ASSERT_TRUE(language::CurrentProjectHook(name, folder));
    EXPECT_EQ(name, "Shop");
    EXPECT_EQ(folder.RootFolder, site);
    // Readers see edits made after the switch.
    UpdateProject("Shop", site, "*.html", "", "", site, "");
    // The hook reads the stored project anew at each call, while CurrentProject returns the record
    // taken at the switch. After the update the hook gives "*.html" and CurrentProject still
    // "*.css". A caller that needs fresh values has to go through the hook or ReadProject.
    ASSERT_TRUE(language::CurrentProjectHook(name, folder));
    EXPECT_EQ(folder.FileTypes, "*.html");
    EXPECT_EQ(CurrentProject().FileTypes, "*.css");
    EXPECT_EQ(folder.AssetsBrowseDir, site); // a new project's pickers start at its root
    SaveProjectBrowseFolder("Shop", site + "/img");
    ASSERT_TRUE(language::CurrentProjectHook(name, folder));
    EXPECT_EQ(folder.AssetsBrowseDir, site + "/img");
    // An unknown name is accepted as the current one but loads nothing: the record says it is not
    // loaded and the hook returns false, so callers must test that result before they use the
    // folder.
    SetCurrentProject("Unknown");
    EXPECT_FALSE(CurrentProject().Loaded);
    EXPECT_FALSE(language::CurrentProjectHook(name, folder));
    EXPECT_EQ(documents::SaveDialogFolder(), site + "/"); // no project: left where it was
    documents::SetFileDialogFolder(QString());
}

// --- the project dialog ---------------------------------------------------------------

TEST_F(ProjectTest, ProjectPropertiesChecksAndWrites)
{
    // An existing project, there only so that the first name typed below is already taken. Each
    // later step puts right one field at a time, so the last message always belongs to the check
    // that is meant.
    WriteProject("Blog", site, "*.*", "", "", site, "", false);
    TfmProjectEditor dlg(nullptr);
    dlg.SetNewProjectProperties();
    dlg.show();
    dlg.edName->setText("Blog");
    dlg.edRoot->setText(site);
    EXPECT_FALSE(dlg.CheckAccept());
    EXPECT_TRUE(messages.last().contains("already exists")) << messages.join('\n').toStdString();
    dlg.edName->setText("Shop");
    dlg.edRoot->setText(site + "/missing");
    EXPECT_FALSE(dlg.CheckAccept());
    EXPECT_TRUE(messages.last().contains("valid and existing project root folder"));
    dlg.edRoot->setText(site);
    // The library path follows the root while nobody changed it.
    ASSERT_EQ(dlg.lbLibraryPaths->count(), 1);
    EXPECT_EQ(dlg.lbLibraryPaths->item(0)->text(), site);
    dlg.lbExcludes->addItems({"node_modules\\*.*", "*.log"});
    // One file inside the root and one outside. The first joins the exclusions as a path relative
    // to the root, "css/site.css"; the second only brings up the message. That gives the three
    // items in the stored string below, each closed by a bar.
    dlg.AddExcludedFiles({site + "/css/site.css", work.path() + "/elsewhere.txt"});
    EXPECT_TRUE(messages.last().contains("current project root folder"));
    // The two line breaks at the end are there on purpose. A new project stores the text as typed,
    // each break as "|||", which makes the six bars expected below; saving the same project from
    // the editor later removes them.
    dlg.edAIProjectContext->setPlainText("Use BEM.\n\n");
    ASSERT_TRUE(dlg.CheckAccept());
    dlg.WriteNewProject();
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "ExcludeFilters"),
              "node_modules\\*.*|*.log|css/site.css|");
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "LibraryPaths"), site);
    EXPECT_EQ(readIni(ProjectsFileName(), "Shop", "ProjectContext"), "Use BEM.||||||");

    // Editing: a rename in letter case alone moves the section in place, and
    // the instructions are stored trimmed.
    TfmProjectEditor edit(nullptr);
    edit.LoadProject("Shop");
    edit.show();
    // Only the letter case changes, so the check for an existing name must not take the project
    // for a duplicate of itself, and the write must not leave both "Shop" and "SHOP" behind.
    edit.edName->setText("SHOP");
    ASSERT_TRUE(edit.CheckAccept());
    edit.WriteEditedProject();
    EXPECT_EQ(ProjectNames(), QStringList({"Blog", "SHOP"}));
    EXPECT_EQ(readIni(ProjectsFileName(), "SHOP", "ProjectContext"), "Use BEM.");
    // The dialog has no part in this value, yet it must survive the move of the section to the new
    // name.
    EXPECT_EQ(readIni(ProjectsFileName(), "SHOP", "Temporary"), "0");
}

// Labels with an access key show it only with a buddy; without one the "&"
// is drawn as it stands. Each window's Help opens its own page.
TEST_F(ProjectTest, ProjectDialogsShowAccessKeysAndOpenTheirHelp)
{
    QStringList opened;
    const auto keep = foundation::ShellServices().OpenUrl;
    // Catches the address in place of starting a browser. Returning true reports the page as
    // opened. The service is global, so the earlier function is kept and put back at the end.
    foundation::ShellServices().OpenUrl = [&](const QString &Url) {
        opened << Url;
        return true;
    };
    TfmProjectEditor editor(nullptr);
    TfmProjectAddExclude exclude(nullptr, site);
    TfmPublishProject publish(nullptr);
    // A null page means that the dialog must have no Help button at all, which is checked as
    // strictly as the right page is for the others.
    const struct {
        QDialog *Dialog;
        const char *HelpPage;
    } cases[] = {{&editor, "projects/dlgproject.htm"},
                 {&exclude, nullptr},
                 {&publish, "projects/dlgpublish.htm"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Dialog->windowTitle().toStdString());
        for (QLabel *label : c.Dialog->findChildren<QLabel *>()) {
            // Rich text is left out because an ampersand there can begin an entity and is no
            // access key.
            if (label->textFormat() != Qt::RichText && label->text().contains(u'&')) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
        QPushButton *help = nullptr;
        for (QPushButton *b : c.Dialog->findChildren<QPushButton *>())
            if (b->text() == "Help" || b->text() == "&Help")
                help = b;
        if (!c.HelpPage) {
            EXPECT_EQ(help, nullptr);
            continue;
        }
        ASSERT_NE(help, nullptr);
        // Emptied for each dialog, so that the size check shows exactly one page opened by this
        // click and not what an earlier dialog left.
        opened.clear();
        help->click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened.first().endsWith(QString::fromLatin1(c.HelpPage)))
            << opened.first().toStdString();
    }
    foundation::ShellServices().OpenUrl = keep;
}

// --- change detection -----------------------------------------------------------------

TEST_F(ProjectTest, UnpublishedListsWhatChangedSinceItsUpload)
{
    WriteProject("Shop", site, "*.*", "", "", "", "", false);
    // Three days back, so that these files are clearly not from today when the date filter is
    // tested, and an hour added later still lies in the past.
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    for (const char *f : {"/index.html", "/css/site.css", "/js/app.js", "/img/logo.png"})
        setModified(site + f, base);
    EXPECT_EQ(names(scan("Shop", pdfUnpublished)).size(), 4); // nothing uploaded yet

    // The recorded upload is one minute later than the modification time, so the three files count
    // as published. A change at base + 3600 seconds is later than base + 60 and brings
    // css/site.css back into the list.
    const QString later = QString::number(DateTimeToDos(base.addSecs(60)));
    RecordProjectUploads(
        "Shop", {"index.html=" + later, "css/site.css=" + later, "js/app.js=" + later}, "");
    EXPECT_EQ(names(scan("Shop", pdfUnpublished)), QStringList{"img/logo.png"});

    // Changed after its upload: listed again.
    setModified(site + "/css/site.css", base.addSecs(3600));
    EXPECT_EQ(names(scan("Shop", pdfUnpublished)), QStringList({"css/site.css", "img/logo.png"}));

    // A copy put back with an old date but another size is a change too.
    testing_support::writeFile(site + "/index.html", "<p>an older page, put back</p>\n");
    // Writing the file has just given it the current time, so the old date must be set afterwards.
    // By date alone the page would count as published, base being earlier than base + 60; it is
    // listed because its size went from 7 to 31 bytes.
    setModified(site + "/index.html", base);
    EXPECT_EQ(names(scan("Shop", pdfUnpublished)),
              QStringList({"css/site.css", "img/logo.png", "index.html"}));

    // The date filters look at the modification time.
    setModified(site + "/js/app.js", QDateTime::currentDateTime());
    // index.html was also written today, but its time was set back to base. Only the modification
    // time decides, so js/app.js is alone here.
    EXPECT_EQ(names(scan("Shop", pdfToday)), QStringList{"js/app.js"});
    EXPECT_EQ(names(scan("Shop", pdfShowAll)).size(), 4);

    const auto rows = scan("Shop");
    for (const TMyFileRec &r : rows) {
        EXPECT_EQ(r.BaseDir, site + "/");
        if (r.FileName == "css/site.css") {
            EXPECT_EQ(r.Folder, "css/");
            // Key turns the listed name into the form used in the upload records: backslashes as
            // separators, with the given remote subfolder in front if there is one. The listed
            // name itself keeps forward slashes.
            EXPECT_EQ(r.Key(""), "css\\site.css");
            EXPECT_EQ(r.Key("assets"), "assets\\css\\site.css");
        }
    }
}

TEST_F(ProjectTest, SelectionWindowAutoSelectsRemembersAndMarks)
{
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    for (const char *f : {"/index.html", "/css/site.css", "/js/app.js", "/img/logo.png"})
        setModified(site + f, base);
    const QString later = QString::number(DateTimeToDos(base.addSecs(60)));
    // Two of the four files get an upload record. The other two are what the window is expected to
    // check by itself when it opens.
    RecordProjectUploads("Shop", {"index.html=" + later, "js/app.js=" + later}, "");
    auto checkedOf = [](TfmPublishProject &W) {
        QStringList c;
        for (const TMyFileRec &r : W.Rows())
            if (r.Checked)
                c << r.FileName;
        c.sort();
        return c;
    };
    {
        // The window lives in its own block because its destruction is part of the test: Instance
        // must be null afterwards, and the second window must take its state from what was stored
        // and not from this object.
        TfmPublishProject w(nullptr);
        w.ProjectName = "Shop";
        w.ProjectFolder = site;
        // Loading uses the project name and folder, so both have to be set before this call.
        w.LoadFileList();
        EXPECT_EQ(w.VST->topLevelItemCount(), 4);
        EXPECT_EQ(checkedOf(w), QStringList({"css/site.css", "img/logo.png"}));
        EXPECT_EQ(TfmPublishProject::Instance(), &w);
        // Remember: the next window starts from this choice.
        w.UnmarkAll();
        w.VST->findItems("index.html", Qt::MatchExactly).first()->setCheckState(0, Qt::Checked);
        w.cbRemember->setChecked(true);
        w.cbAutoSelect->setChecked(false);
        // Stores the check boxes as well as the choice of files. The next window has auto-select
        // off as soon as it is built, while "Remember" and the checked rows are looked at after
        // its list is loaded.
        w.SaveChecked();
    }
    EXPECT_EQ(TfmPublishProject::Instance(), nullptr);
    EXPECT_EQ(ReadRememberedSelection("Shop"), QStringList{"index.html"});
    {
        TfmPublishProject w(nullptr);
        w.ProjectName = "Shop";
        w.ProjectFolder = site;
        EXPECT_FALSE(w.cbAutoSelect->isChecked());
        w.LoadFileList();
        EXPECT_TRUE(w.cbRemember->isChecked());
        EXPECT_EQ(checkedOf(w), QStringList{"index.html"});
        // Marked as published under "Unpublished": the rows leave the list.
        w.cbxFilter->setCurrentIndex(pdfUnpublished);
        EXPECT_EQ(w.VST->topLevelItemCount(), 2);
        w.VST->topLevelItem(0)->setSelected(true);
        w.VST->topLevelItem(1)->setSelected(true);
        w.MarkSelectedAsPublished();
        EXPECT_EQ(w.VST->topLevelItemCount(), 0);
        // Loading again shows that the marking went into the upload records. If the rows had only
        // been taken off the screen, they would be back now.
        w.LoadFileList();
        EXPECT_EQ(w.VST->topLevelItemCount(), 0);
        // Turning "Remember" off forgets the selection.
        w.cbRemember->setChecked(false);
        // Clearing the box alone stores nothing; the remembered selection is dropped by this call,
        // as the check after the block shows.
        w.SaveChecked();
    }
    EXPECT_TRUE(ReadRememberedSelection("Shop").isEmpty());
}

// --- exclusions and the project root ---------------------------------------------------

// Space in the list turns every selected row to the opposite of the row the
// user is on; the checked rows are blue, except the name of a selected one.
TEST_F(ProjectTest, SpaceTogglesTheSelectedRowsTogether)
{
    TfmPublishProject w(nullptr);
    w.ProjectName = "Shop";
    w.ProjectFolder = site;
    // Without upload records all four files are unpublished and would be checked on loading. The
    // test needs unchecked rows to start from.
    w.cbAutoSelect->setChecked(false);
    w.LoadFileList();
    w.show();
    ASSERT_EQ(w.VST->topLevelItemCount(), 4);
    QTreeWidgetItem *a = w.VST->topLevelItem(0), *b = w.VST->topLevelItem(1);
    b->setCheckState(0, Qt::Checked);
    w.VST->setFocus();
    // Making a row current can change the selection, so the two rows are selected after it. The
    // row a is the one the user is on and starts unchecked, b starts checked: the first Space
    // therefore turns both on, the opposite of a, and the second turns both off.
    w.VST->setCurrentItem(a);
    a->setSelected(true);
    b->setSelected(true);
    // Sends press and release straight to the list, so no active window is needed. Both are sent
    // because a toggle on each of them would cancel itself out, and the checks after one space
    // would fail.
    auto space = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(w.VST, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(w.VST, &release);
    };
    space();
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(b->checkState(0), Qt::Checked);
    EXPECT_EQ(w.VST->topLevelItem(2)->checkState(0), Qt::Unchecked) << "not selected";
    space();
    EXPECT_EQ(a->checkState(0), Qt::Unchecked);
    EXPECT_EQ(b->checkState(0), Qt::Unchecked);

    b->setCheckState(0, Qt::Checked);
    // A default brush means that the item has no colour of its own and is drawn in the one the
    // view uses for a selected row. The other column keeps its colour, and deselecting the row
    // gives the name its colour back.
    EXPECT_EQ(b->foreground(0), QBrush()) << "a selected name keeps the selection's colour";
    EXPECT_NE(b->foreground(1), QBrush());
    b->setSelected(false);
    EXPECT_NE(b->foreground(0), QBrush());
}

TEST_F(ProjectTest, NothingOutsideTheRootOrExcludedIsListedOrSent)
{
    // Next to the site folder, not in it. The links made below lead here by way of names that lie
    // inside the root, so the path text alone would not show that the files are outside.
    const QString outside = work.path() + "/private";
    testing_support::writeFile(outside + "/secret.txt", "password");
    testing_support::writeFile(outside + "/keys/id_rsa", "key");
    testing_support::writeFile(site + "/node_modules/lib/index.js", "x");
    testing_support::writeFile(site + "/debug.log", "x");
    testing_support::writeFile(site + "/css/old/debug.log", "x");
    ASSERT_TRUE(QFile::link(outside + "/secret.txt", site + "/secret.txt"));
    ASSERT_TRUE(QFile::link(outside + "/keys", site + "/keys"));
    ASSERT_TRUE(QFile::link(site + "/css/site.css", site + "/site-link.css")); // inside: fine
    const QStringList excludes = {"node_modules\\*.*", "*.log"};

    EXPECT_EQ(
        names(scan("Shop", pdfShowAll, excludes)),
        QStringList({"css/site.css", "img/logo.png", "index.html", "js/app.js", "site-link.css"}));

    // What reaches the upload is checked again, whoever made the list.
    const QString base = site + "/";
    // The names and the base folders are parallel lists, one base for each file, hence the eight
    // copies. Six names are wrong in different ways: a linked file, a file in a linked folder,
    // "..", an excluded folder, an excluded pattern in a subfolder and a missing file.
    const TPublishCheck check = CheckPublishableFiles(
        site, excludes,
        {"index.html", "secret.txt", "keys/id_rsa", "../private/secret.txt",
         "node_modules/lib/index.js", "css/old/debug.log", "missing.html", "site-link.css"},
        QStringList(8, base));
    EXPECT_EQ(check.Files, QStringList({"index.html", "site-link.css"}));
    // The refusals come in the order of the request, so the positions below match the list above
    // once the two accepted names are left out. The size is asserted first because the lines after
    // it index into the list.
    ASSERT_EQ(check.Refused.size(), 6);
    EXPECT_TRUE(check.Refused[0].startsWith("secret.txt: outside"));
    EXPECT_TRUE(check.Refused[1].startsWith("keys/id_rsa: outside"));
    EXPECT_TRUE(check.Refused[2].contains("outside"));
    EXPECT_TRUE(check.Refused[3].contains("excluded"));
    EXPECT_TRUE(check.Refused[4].contains("excluded"));
    EXPECT_TRUE(check.Refused[5].contains("does not exist"));
    EXPECT_EQ(CheckPublishableFiles(site, {}, {"a.html"}, {outside + "/"}).Files.size(), 0);

    // A root reached through a link is still the project.
    ASSERT_TRUE(QFile::link(site, work.path() + "/site-alias"));
    // The root has to be resolved just as the files are. If only the files were, each one would
    // resolve into the real folder and look as if it lay outside the alias.
    EXPECT_EQ(CheckPublishableFiles(work.path() + "/site-alias", {}, {"index.html"},
                                    {work.path() + "/site-alias/"})
                  .Files,
              QStringList{"index.html"});
}

// --- publishing against a real server --------------------------------------------------

class ProjectPublishTest : public ProjectTest {
protected:
    // The order matters: the site entry needs the port of the running server, and the project is
    // read only after it is written. The entry's name "loop" is the one in the project's remote
    // folder. The overwrite question is turned off so that no transfer stops to wait for an
    // answer.
    void SetUp() override
    {
        ProjectTest::SetUp();
        ResetFtpSettings();
        FtpTransferBusy = false;
        FtpSettings.OverwritePrompt = false;
        QDir().mkpath(servedDir.path() + "/www");
        QString error;
        ASSERT_TRUE(server.Start(servedDir.path(), {}, &error)) << error.toStdString();
        TFtpSite s;
        s.Name = "loop";
        s.Host = "127.0.0.1";
        s.Port = server.Port();
        s.Username = server.User();
        s.Password = server.Password();
        s.Passive = true;
        FtpSettings.FtpSites = {s};
        WriteProject("Shop", site, "*.*", "", "FTP::loop\\/www|", site, "", false);
        ASSERT_TRUE(ReadProject("Shop", project));
        SetCurrentProject("Shop");
    }
    // Transfers still open use the server and the FTP settings, so they are cancelled and waited
    // for, up to 30 seconds, before either goes away. The busy flag is global and would otherwise
    // hold into the next test.
    void TearDown() override
    {
        for (TfrmTransfer *w : TfrmTransfer::Windows())
            w->Cancel();
        WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 30000);
        server.Stop();
        ResetFtpSettings();
        FtpTransferBusy = false;
        ProjectTest::TearDown();
    }
    // Starts a publish and waits until no transfer window is left. False means that no transfer
    // was started or that it did not end within a minute; true means only that it ended, not that
    // each file arrived, which the tests check on their own.
    bool publish(const QStringList &Files)
    {
        TfrmTransfer *w =
            PublishProjectFiles("Shop", project, Files, QStringList(Files.size(), site + "/"));
        if (!w)
            return false;
        return WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000);
    }
    // Reads from the server's folder on disk and not over FTP, so the check does not depend on the
    // client under test. "<missing>" keeps a file that is absent apart from one that arrived
    // empty.
    QByteArray remote(const QString &Name)
    {
        QFile f(servedDir.path() + "/www/" + Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Declared before the server and so destroyed after it: the folder is there for as long as the
    // server may use it.
    QTemporaryDir servedDir;
    TFtpTestServer server;
    // A copy that tests change to try other exclusions or remote folders. Such changes are not
    // written to the store; PublishProjectFiles works from the record it is given.
    TProjectFolder project;
};

TEST_F(ProjectPublishTest, AFailedFileStaysUnpublishedAndIsNamed)
{
    testing_support::writeFile(site + "/css/a.css", "a{}");
    testing_support::writeFile(site + "/css/b.css", "b{}");
    testing_support::writeFile(site + "/css/c.css", "c{}");
    // The server cannot take b.css: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(servedDir.path() + "/www/css/b.css/x"));
    // The call is true although b.css fails, since one refused file does not keep the transfer
    // from ending. What became of each file is read from the upload records and the messages.
    ASSERT_TRUE(publish({"css/a.css", "css/b.css", "css/c.css"}));
    EXPECT_EQ(remote("css/a.css"), "a{}");

    const auto uploads = ReadProjectUploads("Shop");
    EXPECT_TRUE(uploads.contains("css\\a.css"));
    EXPECT_FALSE(uploads.contains("css\\b.css"));
    const QString told = messages.join('\n');
    EXPECT_TRUE(told.contains("not published")) << told.toStdString();
    EXPECT_TRUE(told.contains("css/b.css")) << told.toStdString();
    QStringList unpublished;
    // The other files of the site have never been published and would be listed too, so only the
    // css folder is kept for the second round.
    for (const TMyFileRec &r : scan("Shop", pdfUnpublished))
        if (r.FileName.startsWith("css/"))
            unpublished << r.FileName;
    unpublished.sort();
    // Nothing is claimed here about c.css, which follows the failed file. If the first run did not
    // send it, it is in this list and goes with the second one, so it must be on the server by
    // then either way.
    EXPECT_TRUE(unpublished.contains("css/b.css"));
    EXPECT_FALSE(unpublished.contains("css/a.css"));

    // Once the server takes it, the next publish sends what is left.
    ASSERT_TRUE(QDir(servedDir.path() + "/www/css/b.css").removeRecursively());
    // The messages of the first run hold "not published" and would make the check at the end of
    // the second one fail.
    messages.clear();
    ASSERT_TRUE(publish(unpublished));
    EXPECT_EQ(remote("css/b.css"), "b{}");
    EXPECT_EQ(remote("css/c.css"), "c{}");
    EXPECT_TRUE(ReadProjectUploads("Shop").contains("css\\b.css"));
    EXPECT_FALSE(messages.join('\n').contains("not published"))
        << messages.join('\n').toStdString();
}

// Each completed file answers for one requested file only: sub/a.css done
// does not make a.css done.
TEST(PublishResults, AFileInASubfolderDoesNotAnswerForItsNamesake)
{
    // A result is a path with "=" and a value behind it, and the path may carry the remote folder
    // in front. "/www/sub/a.css" ends in both "a.css" and "sub/a.css" and must count for the
    // longer one, which leaves "/www/a.css" for the other. The last row shows that backslash and
    // slash are the same here.
    const struct {
        QStringList requested, results, missing;
    } cases[] = {
        {{"a.css", "sub/a.css"}, {"sub/a.css=1"}, {"a.css"}},
        {{"sub/a.css", "a.css"}, {"a.css=1"}, {"sub/a.css"}},
        {{"a.css", "sub/a.css"}, {"/www/sub/a.css=1", "/www/a.css=1"}, {}},
        {{"a.css", "sub/a.css"}, {"/www/sub/a.css=1"}, {"a.css"}},
        {{"css\\b.css"}, {"css/b.css=1"}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilesNotCompleted(c.requested, c.results), c.missing)
            << c.requested.join(',').toStdString() << " / " << c.results.join(',').toStdString();
}

TEST_F(ProjectPublishTest, OutsideAndExcludedFilesNeverReachTheServer)
{
    testing_support::writeFile(work.path() + "/private/secret.txt", "password");
    ASSERT_TRUE(QFile::link(work.path() + "/private/secret.txt", site + "/secret.txt"));
    project.ExcludeFilters = {"*.png"};
    // The picture is kept back by the filter set above, the link because it leads out of the root.
    // One file is left, which is enough for a transfer, so the call is true.
    ASSERT_TRUE(publish({"index.html", "secret.txt", "img/logo.png"}));
    EXPECT_EQ(remote("index.html"), "content");
    EXPECT_EQ(remote("secret.txt"), "<missing>");
    EXPECT_EQ(remote("img/logo.png"), "<missing>");
    EXPECT_TRUE(messages.join('\n').contains("secret.txt: outside"));

    // Nothing publishable: no transfer at all.
    EXPECT_EQ(PublishProjectFiles("Shop", project, {"secret.txt"}, {site + "/"}), nullptr);

    // A single file outside the root is refused with the project message.
    messages.clear();
    // The refusal comes before any transfer window is made, so there is nothing to wait for, and
    // the message is there when the call returns.
    UploadProjectFile(work.path() + "/private/secret.txt", project);
    EXPECT_EQ(messages, QStringList{foundation::strNoProjectFile});
    EXPECT_TRUE(TfrmTransfer::Windows().isEmpty());
    messages.clear();
    UploadAllOpenProjectFiles({work.path() + "/private/secret.txt"}, project);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("None of the open files belong"));
}

// Compare File with Remote hands the comparison program the local file and
// the server's copy, each one argument even when its name holds a blank.
TEST_F(ProjectPublishTest, TheRemoteComparisonGetsTheTwoFilesAsTwoArguments)
{
    testing_support::writeFile(site + "/my page.css", "local{}");
    testing_support::writeFile(servedDir.path() + "/www/my page.css", "remote{}");
    // The two placeholders stand for the local and the remote file. The command has to be split
    // before they are filled in; the other way round "my page.css" would fall apart into two
    // arguments.
    foundation::Options.Tools.DiffPath = "meld %file1 %file2";
    foundation::Options.Settings.SelectedProject = "Shop";
    QString program;
    QStringList arguments;
    // Takes the place of the real program start and only notes what would be run. Returning true
    // reports the program as started.
    const shell::TProgramStarter old =
        shell::SetProgramStarter([&](const QString &Program, const QStringList &Arguments) {
            program = Program;
            arguments = Arguments;
            return true;
        });
    CompareWithRemote(site + "/my page.css");
    // The remote copy has to be fetched first, so the start comes some time after the call. A
    // program name that is no longer empty is the sign that it happened.
    WaitUntil([&] { return !program.isEmpty(); }, 30000);
    // Put back before the first check. The function refers to local variables of this test, and an
    // ASSERT that left the test early would otherwise leave it installed after they are gone.
    shell::SetProgramStarter(old);
    foundation::Options.Tools.DiffPath.clear();
    foundation::Options.Settings.SelectedProject.clear();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(program, "meld");
    ASSERT_EQ(arguments.size(), 2) << arguments.join('|').toStdString();
    EXPECT_EQ(arguments[0], site + "/my page.css");
    EXPECT_TRUE(arguments[1].endsWith("/my page.css"));
    // The second argument names a local file, so its content is read to show that it really came
    // from the server and is not the project's own page.
    QFile copy(arguments[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "remote{}");
}

// The end-of-publish message shows over the transfer window: its bars and
// title say the batch is complete, not the last sampled step of it.
TEST_F(ProjectPublishTest, TheTransferWindowShowsCompleteBehindTheEndOfPublishMessage)
{
    QStringList files;
    // Forty small files make a batch of many steps, so a window that still showed an earlier
    // sample of its progress would differ from the finished state.
    for (int i = 0; i < 40; ++i) {
        files << QStringLiteral("many/f%1.css").arg(i);
        testing_support::writeFile(site + "/" + files.last(), "x{}");
    }
    struct TSeen {
        QString Message, Title;
        int File = -1, FileMax = -1, Total = -1, TotalMax = -1;
    };
    QList<TSeen> seen;
    // The handler runs at the moment the message is raised, with the transfer window still open
    // behind it. Looking after publish has returned would be too late, because the window is gone
    // then.
    foundation::ScopedPromptHandlers watch(
        [&seen](const QString &Text, foundation::MessageKind, const QString &) {
            for (TfrmTransfer *w : TfrmTransfer::Windows()) {
                // The bars are found by their object names. If one is renamed, nothing is recorded
                // and the check for exactly one entry fails, so a rename cannot turn this test
                // into one that checks nothing.
                auto *file = w->findChild<QProgressBar *>("ProgressBar");
                auto *total = w->findChild<QProgressBar *>("ProgressBar2");
                if (file && total)
                    seen.append({Text, w->windowTitle(), file->value(), file->maximum(),
                                 total->value(), total->maximum()});
            }
        });
    ASSERT_TRUE(publish(files));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].Message.contains("Published 40 of 40")) << seen[0].Message.toStdString();
    // Compared with the maximum and not with a number, so the test does not depend on the unit in
    // which a bar counts.
    EXPECT_EQ(seen[0].Total, seen[0].TotalMax);
    EXPECT_EQ(seen[0].File, seen[0].FileMax);
    EXPECT_TRUE(seen[0].Title.endsWith("(100%)")) << seen[0].Title.toStdString();
}

TEST_F(ProjectPublishTest, MissingRemoteFoldersAreMadeBeforeTheFilesGo)
{
    // Neither the project's remote folder nor the subfolders below it exist.
    project.FtpFolder = "FTP::loop\\/www/new/deeper|";
    ASSERT_TRUE(publish({"index.html", "css/site.css", "img/logo.png"}))
        << messages.join('\n').toStdString();
    EXPECT_EQ(remote("new/deeper/index.html"), "content");
    EXPECT_EQ(remote("new/deeper/css/site.css"), "content");
    EXPECT_EQ(remote("new/deeper/img/logo.png"), "content");
    // Recorded for where they went.
    const auto uploads = ReadProjectUploads("Shop", PublishDestination(project.FtpFolder));
    for (const char *f : {"index.html", "css\\site.css", "img\\logo.png"})
        EXPECT_TRUE(uploads.contains(f)) << f;
    EXPECT_FALSE(messages.join('\n').contains("not published"))
        << messages.join('\n').toStdString();

    // A folder that cannot be made (a file holds its name) is a real
    // failure: nothing is recorded and the user is told which files wait.
    testing_support::writeFile(servedDir.path() + "/www/blocked", "a file");
    project.FtpFolder = "FTP::loop\\/www/blocked/sub|";
    messages.clear();
    // A new file, so a record of it could only come from the publish that is about to fail.
    testing_support::writeFile(site + "/about.html", "about");
    ASSERT_TRUE(publish({"about.html"}));
    EXPECT_EQ(remote("blocked/sub/about.html"), "<missing>");
    EXPECT_FALSE(ReadProjectUploads("Shop", PublishDestination(project.FtpFolder))
                     .contains("about.html"));
    const QString told = messages.join('\n');
    EXPECT_TRUE(told.contains("not published")) << told.toStdString();
    EXPECT_TRUE(told.contains("about.html")) << told.toStdString();
}

TEST_F(ProjectPublishTest, PublishedFolderLandsInItsRemoteSubfolderAndIsRecordedBelowIt)
{
    testing_support::writeFile(site + "/assets/img/a.png", "A");
    testing_support::writeFile(site + "/assets/img/deep/b.png", "B");
    // The selection window, as the user answers it: every file marked.
    QStringList listed;
    QString subfolder;
    // PublishProjectFolder does not return until its window is closed, so the answer is queued
    // beforehand and runs inside the event loop of that window. The names are copied out because
    // the window no longer exists when they are checked.
    QTimer::singleShot(0, [&] {
        TfmPublishProject *w = TfmPublishProject::Instance();
        ASSERT_NE(w, nullptr);
        subfolder = w->PublishSubfolder;
        for (const TMyFileRec &r : w->Rows())
            listed << r.FileName;
        w->MarkAll();
        w->accept();
    });
    ASSERT_TRUE(PublishProjectFolder(site + "/assets/img"));
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000));
    listed.sort();
    EXPECT_EQ(listed, QStringList({"img/a.png", "img/deep/b.png"}));
    // The listed names start with the published folder's own name, and the part of the path above
    // it is the subfolder: "assets" and "img/a.png" together give "assets/img/a.png", on the
    // server as in the upload record, which uses backslashes.
    EXPECT_EQ(subfolder, "assets");
    // The remote "assets" folder did not exist either.
    EXPECT_EQ(remote("assets/img/a.png"), "A");
    EXPECT_EQ(remote("assets/img/deep/b.png"), "B");
    const auto uploads = ReadProjectUploads("Shop");
    EXPECT_TRUE(uploads.contains("assets\\img\\a.png")) << uploads.keys().join(',').toStdString();
    EXPECT_TRUE(uploads.contains("assets\\img\\deep\\b.png"));
    EXPECT_FALSE(uploads.contains("img\\a.png"));

    // A folder outside the project, or the user's Cancel, sends nothing.
    EXPECT_FALSE(PublishProjectFolder(work.path()));
    // Queued before the call for the same reason as the answer above: the window opens and is
    // cancelled inside that call.
    QTimer::singleShot(0, [] { TfmPublishProject::Instance()->reject(); });
    EXPECT_FALSE(PublishProjectFolder(site + "/css"));
    EXPECT_TRUE(TfrmTransfer::Windows().isEmpty());
}

TEST_F(ProjectPublishTest, ReloadBringsAFileOrAWholeFolderBackIntoOpenDocuments)
{
    QDir().mkpath(servedDir.path() + "/www/css");
    QDir().mkpath(servedDir.path() + "/www/js");
    testing_support::writeFile(servedDir.path() + "/www/css/site.css", "remote{}");
    testing_support::writeFile(servedDir.path() + "/www/css/print.css", "print{}");
    testing_support::writeFile(servedDir.path() + "/www/js/app.js", "remote();");
    // Writes a local version that differs from the server's, opens it and returns its document, so
    // that each later check can tell which of the two texts it sees.
    auto open = [&](const QString &Name, const QByteArray &Text) {
        testing_support::writeFile(site + Name, Text);
        EXPECT_TRUE(documents::OpenFile(site + Name, false));
        return documents::FindDocumentByFileName(site + Name);
    };
    documents::TChildForm *sheet = open("/css/site.css", "local{}");
    documents::TChildForm *script = open("/js/app.js", "local();");
    ASSERT_TRUE(sheet && script);
    // Starts the download and waits for its window to close. It is also true when no transfer was
    // started, so the content checks after it are what show that the file came down.
    auto reload = [&](const QString &Path) {
        ReloadProjectFileFromFtp(Path, project);
        return WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000);
    };
    // One file: its document shows the server's text, unmodified.
    ASSERT_TRUE(reload(site + "/js/app.js"));
    EXPECT_EQ(testing_support::readFile(site + "/js/app.js"), "remote();")
        << messages.join("\n").toStdString();
    EXPECT_EQ(script->TextWithBreaks().trimmed(), "remote();");
    EXPECT_FALSE(QFileInfo::exists(site + "/js/js")) << "the subfolder is not added twice";
    EXPECT_FALSE(script->IsModified());
    // It is what the server holds: the next publish does not count it as
    // unpublished, and does not send it back.
    TPublishScan scan;
    // This local variable hides the fixture's scan method of the same name. The lambda below runs
    // the same request again after each reload, so its answers can be compared.
    scan.ProjectName = "Shop";
    scan.ProjectFolder = site;
    scan.DateFilter = pdfUnpublished;
    bool cancel = false;
    const auto unpublished = [&] {
        QStringList names;
        for (const TMyFileRec &r : ListPublishFiles(scan, cancel))
            names << r.FileName;
        return names;
    };
    EXPECT_FALSE(unpublished().contains("js/app.js")) << unpublished().join(' ').toStdString();
    // The stylesheet must still be unpublished at this point. Without this the check after the
    // folder reload could pass even if that reload recorded nothing.
    EXPECT_TRUE(unpublished().contains("css/site.css"));
    // A folder comes down whole; each open document of it follows.
    ASSERT_TRUE(reload(site + "/css"));
    // print.css was on the server only, so a folder reload also creates files that the project did
    // not have.
    EXPECT_EQ(testing_support::readFile(site + "/css/print.css"), "print{}");
    EXPECT_EQ(sheet->TextWithBreaks().trimmed(), "remote{}");
    EXPECT_FALSE(sheet->IsModified());
    EXPECT_FALSE(unpublished().contains("css/site.css"));
    EXPECT_FALSE(unpublished().contains("css/print.css"));
    // Outside the project: refused with the project message.
    messages.clear();
    ReloadProjectFileFromFtp(work.path() + "/elsewhere.css", project);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), foundation::strNoProjectFile);
}

// Comparing a listed file without a comparison program says so, in the
// interface language.
TEST_F(ProjectPublishTest, ComparingWithoutAComparisonProgramSaysSoInTheInterfaceLanguage)
{
    testing_support::writeFile(site + "/assets/a.css", "a{}");
    foundation::Options.Tools.DiffPath.clear();
    // The text is a replaceable global. A made-up translation shows that the message is taken from
    // it when it is shown and is not fixed in the code; ResetTexts puts the original back.
    foundation::strCompareNoTool = "Kein Vergleichsprogramm eingestellt.";
    QTimer::singleShot(0, [&] {
        TfmPublishProject *w = TfmPublishProject::Instance();
        ASSERT_NE(w, nullptr);
        // Takes the first row that has no children, because the comparison needs a selected row
        // that stands for a file.
        for (QTreeWidgetItemIterator it(w->VST); *it; ++it)
            if ((*it)->childCount() == 0) {
                (*it)->setSelected(true);
                break;
            }
        w->CompareSelectedWithRemote();
        // Closes the window without publishing, so the outer call returns false and the
        // comparison's message is the only one expected.
        w->reject();
    });
    EXPECT_FALSE(PublishProjectFolder(site + "/assets"));
    foundation::ResetTexts();
    EXPECT_EQ(messages, QStringList{"Kein Vergleichsprogramm eingestellt."});
}

// Built on ProjectTest and not on ProjectPublishTest, as it needs an SSH server and its own site
// entry instead of the FTP server. For the same reason it resets the FTP settings itself at both
// ends.
TEST_F(ProjectTest, MissingRemoteFoldersAreMadeOverSftp)
{
    TSshTestServer ssh;
    QString error;
    ASSERT_TRUE(ssh.Start({}, &error)) << error.toStdString();
    QTemporaryDir served;
    ResetFtpSettings();
    FtpTransferBusy = false;
    FtpSettings.OverwritePrompt = false;
    FtpSettings.FtpSites = {SshSiteOf(ssh, "ssh")};
    // The new host key is trusted.
    answers = {foundation::PromptAnswer::Yes, foundation::PromptAnswer::Yes,
               foundation::PromptAnswer::Yes};
    TProjectFolder p;
    // The remote path is the full path of the served folder with "/live/v2" behind it. Neither of
    // these two levels exists yet, and "css" below them does not either, so three folders have to
    // be made.
    WriteProject("Shop", site, "*.*", "", "FTP::ssh\\" + served.path() + "/live/v2|", site, "",
                 false);
    ASSERT_TRUE(ReadProject("Shop", p));
    SetCurrentProject("Shop");
    ASSERT_NE(
        PublishProjectFiles("Shop", p, {"index.html", "css/site.css"}, {site + "/", site + "/"}),
        nullptr);
    ASSERT_TRUE(WaitUntil([] { return TfrmTransfer::Windows().isEmpty(); }, 60000));
    QFile page(served.path() + "/live/v2/index.html");
    QFile sheet(served.path() + "/live/v2/css/site.css");
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << messages.join('\n').toStdString();
    EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
    EXPECT_EQ(sheet.readAll(), "content");
    const auto uploads = ReadProjectUploads("Shop");
    EXPECT_TRUE(uploads.contains("index.html"));
    EXPECT_TRUE(uploads.contains("css\\site.css"));
    ResetFtpSettings();
}

// --- project colours -------------------------------------------------------------------

TEST_F(ProjectTest, ProjectColoursAreScannedStoredReloadedAndStopped)
{
    testing_support::writeFile(site + "/css/site.css", "a { color: red } b { color: #abc }");
    testing_support::writeFile(site + "/index.html", "<style>p { color: #111 }</style>");
    testing_support::writeFile(site + "/page.php", "<p style=\"color: #abc\">");
    // Scripts are not read for colours; excluded folders not at all.
    testing_support::writeFile(site + "/js/app.js", "x = '#222222';");
    testing_support::writeFile(site + "/vendor/lib.css", "a { color: #333 }");
    WriteProject("Shop", site, "*.*", "vendor/*|", "", site, "", false);

    QString colors;
    // Starts as true to show that the scan resets the flag itself when it begins. It is a result
    // as well as a way to stop the scan.
    bool cancelled = true;
    ScanProjectColors("Shop", cancelled, colors);
    EXPECT_FALSE(cancelled);
    // The colours come in one form, capital six-digit hex: "#111" becomes #111111, "#abc" #AABBCC
    // and "red" #FF0000. #abc occurs in both the stylesheet and the PHP page but is given once,
    // and the list is sorted with a line break behind each entry.
    EXPECT_EQ(colors, "#111111\n#AABBCC\n#FF0000\n");
    QString loaded;
    LoadProjectColors("Shop", loaded);
    EXPECT_EQ(loaded, colors);
    QStringList stored;
    foundation::TMemDataFile(ProjectColorsFileName()).ReadSectionValues("Shop", stored);
    EXPECT_EQ(stored, QStringList({"#111111", "#AABBCC", "#FF0000"}));

    // Stopped: nothing returned, and the earlier cache stays as it was.
    testing_support::writeFile(site + "/css/more.css", "a { color: #444 }");
    // The scan clears the flag when it starts, so setting it before the call would have no effect.
    // The timer sets it while the scan is running, which works only because the scan lets events
    // through.
    QTimer::singleShot(0, [&cancelled] { cancelled = true; });
    ScanProjectColors("Shop", cancelled, colors);
    EXPECT_TRUE(cancelled);
    // The variable still held the colours of the first scan, so an empty value shows that a
    // stopped scan clears it. The store keeps the complete earlier list without #444444, as a
    // partial one would pass for the whole project.
    EXPECT_EQ(colors, "");
    LoadProjectColors("Shop", loaded);
    EXPECT_EQ(loaded, "#111111\n#AABBCC\n#FF0000\n");

    // Unknown and unnamed projects give nothing.
    for (const QString &name : {QString("Nope"), QString()}) {
        ScanProjectColors(name, cancelled, colors);
        EXPECT_EQ(colors, "");
        LoadProjectColors(name, loaded);
        EXPECT_EQ(loaded, "");
    }
}

// --- publishing one page with its linked files ------------------------------------------

class LinkedFilesTest : public ::testing::Test {
protected:
    // Makes "img" and "Img" as two folders, which needs a file system that tells letter case
    // apart. The picture next to the site is reached through a link inside it, so its name looks
    // local while its target is not.
    void SetUp() override
    {
        site = work.path() + "/site";
        for (const char *f : {"/page.html", "/img/logo.png", "/css/site.css", "/js/app.js",
                              "/Img/Photo.JPG", "/my photo.jpg", "/sub/page.html"})
            testing_support::writeFile(site + f, "x");
        testing_support::writeFile(work.path() + "/outside.png", "x");
        ASSERT_TRUE(QFile::link(work.path() + "/outside.png", site + "/img/away.png"));
    }
    QTemporaryDir work;
    QString site;
};

TEST_F(LinkedFilesTest, OnlyLocalPicturesSheetsAndScriptsInThePageFolder)
{
    // A reference is cleaned before it is looked up: query and fragment are cut off, "%20" becomes
    // a blank, backslashes become slashes and dots are resolved. Doubles are found after that, so
    // "img/./logo.png" is the same file as "img/logo.png", and the result keeps the order of first
    // appearance. An ordinary link to a stylesheet does not count.
    const struct {
        const char *markup;
        QStringList expected;
    } cases[] = {
        {"<img src=\"img/logo.png\">", {"img/logo.png"}},
        {"<link rel=\"stylesheet\" href=\"css/site.css\">", {"css/site.css"}},
        {"<script src=\"js/app.js\"></script>", {"js/app.js"}},
        {"<img src='./img/../img/logo.png'>", {"img/logo.png"}},
        {"<img src=\"img\\logo.png\">", {"img/logo.png"}},
        {"<img src=\"img/logo.png?v=3#top\">", {"img/logo.png"}},
        {"<img src=\"my%20photo.jpg\">", {"my photo.jpg"}},
        // The file system tells letter case apart: the name is kept as written.
        {"<img src=\"Img/Photo.JPG\">", {"Img/Photo.JPG"}},
        {"<img src=\"img/photo.jpg\">", {}},
        {"<img src=\"/img/logo.png\">", {}},
        {"<img src=\"../outside.png\">", {}},
        {"<img src=\"img/away.png\">", {}}, // a link out of the folder
        {"<img src=\"img/missing.png\">", {}},
        {"<img src=\"https://example.com/img/logo.png\">", {}},
        {"<img src=\"data:image/png;base64,AAAA\">", {}},
        {"<a href=\"css/site.css\">sheet</a>", {}},
        {"<img src=\"\">", {}},
        {"<img src=\"img/logo.png\"><img src=\"img/logo.png\"><script src=\"js/app.js\">"
         "</script><img src=\"img/./logo.png\">",
         {"img/logo.png", "js/app.js"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CollectLinkedFiles(QString::fromUtf8(c.markup), site + "/page.html"), c.expected)
            << c.markup;
    // From a page in a subfolder, its own folder is the limit.
    EXPECT_EQ(CollectLinkedFiles("<img src=\"../img/logo.png\">", site + "/sub/page.html"),
              QStringList());
}

class PublishDocumentTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        shell::ResetHooks();
        // Stands in for the shell's save command. It counts each call, and for a titled local
        // document it really saves, because publishing afterwards reads a saved page.
        shell::Hooks().Documents.SaveActiveDocument = [this] {
            ++saves;
            documents::TChildForm *f = documents::GetActiveChild();
            // A remote document's save is its server's business, not this test's.
            if (f && !f->IsUntitled() && !f->FName.startsWith("FTP::"))
                f->SaveFile(f->FName, 0, false);
        };
        // Runs in place of the FTP window and notes what that window was given. The values are
        // copied because the window need not outlive the call. Returning Rejected ends it as a
        // cancel, so nothing is sent.
        previousRunner = SetFtpBrowseRunner([this](TfrmMain *W) {
            ++published;
            base = W->FPublishBase;
            text = W->FText;
            linked = W->FTempFiles;
            return int(QDialog::Rejected);
        });
    }
    // The runner and the save hook both refer to this fixture object, so they are taken out before
    // it is destroyed.
    void TearDown() override
    {
        SetFtpBrowseRunner(previousRunner);
        shell::ResetHooks();
        ProjectTest::TearDown();
    }
    // Answers the "Upload Linked Files" window: Mark All and OK, or Skip.
    void answerLinked(bool MarkAll)
    {
        // Queued for the event loop of the modal window that PublishDocumentToWeb opens. It
        // answers one window only, so a test calls it before each publish that is expected to ask.
        QTimer::singleShot(0, [this, MarkAll] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            offered.clear();
            auto *list = dlg->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            if (!MarkAll) {
                dlg->reject();
                return;
            }
            // The button is found by its label including the access key. If the label changes,
            // nothing is marked and the expected list of linked files comes out empty.
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->text() == "&Mark All")
                    b->click();
            dlg->accept();
        });
    }

    TFtpBrowseRunner previousRunner;
    int saves = 0, published = 0;
    QString base, text;
    QStringList linked, offered;
};

TEST_F(PublishDocumentTest, PageGoesWithTheLinkedFilesTheUserMarks)
{
    // The plain link to js/app.js points to a file that exists, so its absence from the offered
    // files is due to the kind of tag and not to a missing file.
    const QByteArray page = "<link rel=\"stylesheet\" href=\"css/site.css\">\n"
                            "<img src=\"img/logo.png\"><a href=\"js/app.js\">x</a>\n";
    write("site/css/site.css", "body {}");
    write("site/img/logo.png", "png");
    write("site/js/app.js", "js");
    documents::TChildForm *f = openShown("site/index.html", page);
    ASSERT_NE(f, nullptr);
    // Leaves the document modified. Publishing has to save it first, which the count, the
    // unmodified state and the edited text handed to the FTP window show together.
    f->Editor->SetSelText("<!-- edited -->");

    answerLinked(true);
    PublishDocumentToWeb();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(f->IsModified());
    EXPECT_EQ(offered, QStringList({"css/site.css", "img/logo.png"}));
    ASSERT_EQ(published, 1);
    // The base is the document's own file name, and the linked files are given relative to that
    // file's folder.
    EXPECT_EQ(base, f->FName);
    EXPECT_TRUE(text.contains("<!-- edited -->"));
    EXPECT_EQ(linked, QStringList({"css/site.css", "img/logo.png"}));

    // Skip publishes the page alone.
    answerLinked(false);
    PublishDocumentToWeb();
    ASSERT_EQ(published, 2);
    EXPECT_TRUE(linked.isEmpty());

    // One transfer at a time.
    shell::Hooks().Publishing.FtpTransferActive = [] { return true; };
    messages.clear();
    // No answer is queued this time: the refusal has to come before the window for linked files
    // would open.
    PublishDocumentToWeb();
    EXPECT_EQ(published, 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Another FTP transfer is in progress."));
}

TEST_F(PublishDocumentTest, UntitledAnsweredNoAndRemoteDocumentsAreNotPublished)
{
    documents::TChildForm *untitled = documents::CreateDocumentWindow(
        "*Untitled1", "Untitled1", "<img src=\"a.png\">", false, true, nullptr);
    ASSERT_NE(untitled, nullptr);
    // Answers No to the question whether to save. The document has no file yet, so publishing must
    // end there, with neither the save hook nor the FTP window reached.
    answers = {foundation::PromptAnswer::No};
    PublishDocumentToWeb();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().Text.startsWith("The file needs to be saved before it can be "
                                                  "published."));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(published, 0);

    // A remote document is published by its own save.
    documents::TChildForm *remoteDoc = documents::CreateDocumentWindow(
        "FTP::loop\\/www|page.html", "page.html", "<p>x</p>", false, false, nullptr);
    ASSERT_NE(remoteDoc, nullptr);
    remoteDoc->Show();
    PublishDocumentToWeb();
    // The count was 0 after the untitled document, so this one call belongs to the remote one. The
    // save hook counts it but writes nothing for a name that starts with "FTP::", and the FTP
    // window stays closed.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(published, 0);
}

} // namespace
