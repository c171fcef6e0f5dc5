// The remote listing view and the remote file commands: the view alone,
// then every command against a real FTP server with the view refilled.

#include "ServerFixtures.h"
#include "ThreadRecorder.h"

#include "publishing/remote/ftpremote.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"

#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace publishing;
using namespace publishing_tests;

namespace {

// Makes one listing entry by hand, so the view can be tried without a server. Size falls back to 0
// and the date to an invalid QDateTime, which will do for folders and links.
TRemoteFileItem entry(const QString &Name, TRemoteItemType Type, qint64 Size = 0,
                      QDateTime Modified = {})
{
    TRemoteFileItem i;
    i.Name = Name;
    i.ItemType = Type;
    i.Size = Size;
    i.ModifiedDate = Modified;
    return i;
}

// Replaces the selection with the rows whose first column is exactly one of Names, case included.
// A name that is not shown is skipped without a word, so a test that misspells one works on a
// smaller or empty selection.
void selectNames(TFileListViewHelper &View, const QStringList &Names)
{
    QTreeWidget *list = View.ListView();
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (Names.contains(list->topLevelItem(i)->text(0)))
            list->topLevelItem(i)->setSelected(true);
}

TEST(RemoteListView, SizesFollowTheirUnits)
{
    // The values sit on the edges of the units: 1023 is still bytes and 1024 is the first KB, 1536
    // / 1024 gives 1.50, and a negative size stays in bytes. 5368709120 is 5 * 1024^3, which does
    // not fit in 32 bits.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 b"},        {1023, "1023 b"},     {1024, "1.00 KB"},       {-5, "-5 b"},
        {1536, "1.50 KB"}, {1048576, "1.00 MB"}, {1073741824, "1.00 GB"}, {5368709120LL, "5.00 GB"},
    };
    for (const auto &[size, text] : cases)
        EXPECT_EQ(FormatRemoteSize(size), QString::fromLatin1(text)) << size;
}

TEST(RemoteListView, SortingKeepsParentAndFoldersFirst)
{
    QTreeWidget list;
    TFileListViewHelper view(&list);
    // b.css is one hour later than c.css on the same day and a.txt three days older. By size the
    // order is a.txt 100, c.css 200, b.css 300, so name, size and date each give the files another
    // order.
    const QDateTime day(QDate(2024, 5, 1), QTime(9, 0));
    // Eight entries go in and seven rows come out: "." is dropped while ".." is kept as the way
    // up.
    view.PopulateList({
        entry("b.css", ritFile, 300, day.addSecs(3600)),
        entry("Zdir", ritDirectory),
        entry(".", ritDirectory),
        entry("a.txt", ritFile, 100, day.addDays(-3)),
        entry("..", ritDirectory),
        entry("c.css", ritFile, 200, day),
        entry("adir", ritDirectory),
        entry("link", ritLink),
    });
    // Names compare without regard to case, else Zdir would come before adir. The link is sorted
    // among the folders, not among the files.
    EXPECT_EQ(view.ShownNames(),
              (QStringList{"..", "adir", "link", "Zdir", "a.txt", "b.css", "c.css"}));
    view.SetSortBase(fsbName); // the same base again: descending
    // Only the order inside each group turns round: ".." stays on top and the folders stay above
    // the files.
    EXPECT_EQ(view.ShownNames(),
              (QStringList{"..", "Zdir", "link", "adir", "c.css", "b.css", "a.txt"}));
    // mid(4) below skips ".." and the three folder and link rows, so only the files are compared:
    // 300, 200, 100.
    view.SetSortBase(fsbSize);
    // Another base keeps the direction: still descending.
    EXPECT_EQ(view.ShownNames().mid(4), (QStringList{"b.css", "c.css", "a.txt"}));
    // Descending by type: folders stay by name ascending.
    view.SetSortBase(fsbType);
    // The two css files tie on type and stay as b.css, c.css, while a.txt moves from last place to
    // first among the files.
    EXPECT_EQ(view.ShownNames(),
              (QStringList{"..", "adir", "link", "Zdir", "a.txt", "b.css", "c.css"}));
    // The same day compares equal: those keep their previous order in
    // both directions.
    view.SetSortBase(fsbSize);
    // The first call only changes the base and keeps the descending direction; this second one
    // turns it to 100, 200, 300. That puts c.css before b.css, an order a tie broken by name would
    // not give.
    view.SetSortBase(fsbSize); // ascending: c.css before b.css
    view.SetSortBase(fsbModified);
    // a.txt is the oldest and comes first. c.css before b.css rules out a tie broken by name, but
    // sorting by the hour would look the same here; the descending check below tells the two
    // apart.
    EXPECT_EQ(view.ShownNames().mid(4), (QStringList{"a.txt", "c.css", "b.css"}));
    view.SetSortBase(fsbModified);
    // If the hour counted, b.css at 10:00 would now come before c.css at 9:00. c.css staying ahead
    // shows that only the day is compared.
    EXPECT_EQ(view.ShownNames().mid(4), (QStringList{"c.css", "b.css", "a.txt"}));

    // Columns and what they show.
    ASSERT_EQ(list.columnCount(), 7);
    QTreeWidgetItem *css = list.findItems("b.css", Qt::MatchExactly).first();
    EXPECT_EQ(css->text(1), "300 b");
    // Only checked for not being empty; the wording for a css file is not pinned, unlike
    // "Directory" and "Link" below.
    EXPECT_FALSE(css->text(2).isEmpty());
    // The expected text is made with the default QLocale at run time, so the check does not depend
    // on the language of the machine.
    EXPECT_EQ(css->text(3), QLocale().toString(day.addSecs(3600), QLocale::ShortFormat));
    EXPECT_EQ(list.findItems("adir", Qt::MatchExactly).first()->text(2), "Directory");
    EXPECT_EQ(list.findItems("link", Qt::MatchExactly).first()->text(2), "Link");

    // Compact details hide the type column by giving it no width; turning them off has to give it
    // a width again.
    view.SetCompactDetails(true);
    EXPECT_EQ(list.columnWidth(2), 0);
    view.SetCompactDetails(false);
    EXPECT_GT(list.columnWidth(2), 0);

    // Refilled empty after a selection near the end: nothing to scroll to.
    list.setCurrentItem(list.topLevelItem(6));
    view.PopulateList({});
    EXPECT_EQ(list.topLevelItemCount(), 0);

    // The flag is set before the refill, which is where the entries are filtered. Links are left
    // out here too, although the sorting above puts them with the folders.
    view.DirectoriesOnly = true;
    view.PopulateList({entry("a", ritDirectory), entry("f", ritFile), entry("l", ritLink)});
    EXPECT_EQ(view.ShownNames(), QStringList{"a"});
}

TEST(RemoteListView, TreeFollowsTheFoldersShown)
{
    QTreeWidget list, tree;
    TFileListViewHelper view(&list, &tree);
    // The path makes a chain of nodes, "/" then www then site, and the entries become children of
    // the last one.
    view.PopulateTree({entry("x", ritDirectory), entry("f", ritFile)}, "/www/site");
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "/");
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem *www = root->child(0);
    ASSERT_EQ(www->childCount(), 1);
    QTreeWidgetItem *site = www->child(0);
    // The stored path ends in "/" although the path handed in did not.
    EXPECT_EQ(site->data(0, TFileListViewHelper::kPathRole).toString(), "/www/site/");
    // Only the folder whose entries were given counts as listed. www is there merely as a step on
    // the path, with its other contents still unknown.
    EXPECT_TRUE(site->data(0, TFileListViewHelper::kListedRole).toBool());
    EXPECT_FALSE(www->data(0, TFileListViewHelper::kListedRole).toBool());
    EXPECT_EQ(site->childCount(), 1); // the folder x; never the file
    EXPECT_EQ(tree.currentItem(), site);

    // The parent shown again without "site": the deeper node goes.
    view.PopulateTree({entry("other", ritDirectory), entry("B", ritDirectory)}, "/www");
    // www is the pointer taken before the second call, so the node has to be updated in place, not
    // built anew. The pointer site must not be used from here on, because its node is gone.
    ASSERT_EQ(www->childCount(), 2);
    // The entries were given as other, B; the tree sorts them.
    EXPECT_EQ(www->child(0)->text(0), "B");
    EXPECT_EQ(www->child(1)->text(0), "other");

    tree.clearSelection();
    www->child(1)->setSelected(true);
    // With true the selected folders are collected as full paths, with false as bare names.
    // SafeParentDir is the folder that holds the selection.
    view.RefreshSelectedTreeDir(true);
    EXPECT_EQ(view.SelectedDirs, QStringList{"/www/other/"});
    EXPECT_EQ(view.SafeParentDir, "/www/");
    view.RefreshSelectedTreeDir(false);
    EXPECT_EQ(view.SelectedDirs, QStringList{"other"});
}

TEST(RemoteCommandsAlone, OverwriteAnswersFollowTheConfirmTags)
{
    ResetFtpSettings();
    struct Case {
        int Tag;
        TFtpOverwriteAction Action;
        bool ForAll;
    };
    // Tags 1 and 2 answer for this file alone, 3 and 4 give the same two answers for all files,
    // and 0 stands for a dialog that chose none of them.
    const Case cases[] = {
        {1, foaOverwrite, false}, {2, foaCancel, false}, {3, foaOverwrite, true},
        {4, foaCancel, true},     {0, foaResume, false},
    };
    QString shown;
    for (const Case &c : cases) {
        RemoteCommandDialogs().Confirm = [&](QWidget *, const QString &Text) {
            shown = Text;
            return c.Tag;
        };
        // Both start at values that most rows must change: tags 1 to 4 have to write the action,
        // and tags 1, 2 and 0 have to turn forAll off.
        TFtpOverwriteAction action = foaResume;
        bool forAll = true;
        AskFtpOverwrite(nullptr, "a.css", action, forAll, "1.1.2024", "2.2.2024");
        EXPECT_EQ(action, c.Action) << c.Tag;
        EXPECT_EQ(forAll, c.ForAll) << c.Tag;
    }
    EXPECT_EQ(shown, "File a.css already exists.\r\n\r\nLocal version: 1.1.2024\r\nRemote "
                     "version: 2.2.2024");
    // With the prompt turned off the answer is to overwrite. The action starts at foaCancel and
    // the dialog would answer 2, also cancel, so foaOverwrite can come only from the setting.
    FtpSettings.OverwritePrompt = false;
    int asked = 0;
    RemoteCommandDialogs().Confirm = [&](QWidget *, const QString &) { return ++asked, 2; };
    TFtpOverwriteAction action = foaCancel;
    bool forAll = false;
    AskFtpOverwrite(nullptr, "a.css", action, forAll, {}, {});
    EXPECT_EQ(action, foaOverwrite);
    EXPECT_EQ(asked, 0);
    // The handler refers to the local counter and the dialogs are shared by the whole program, so
    // it has to be taken out before this test returns.
    ResetRemoteCommandDialogs();
    ResetFtpSettings();
}

TEST(RemoteCommandsAlone, DeleteOutcomeNamesWhatWentAndWhatStayed)
{
    // Nothing stayed behind, so there is nothing to tell and the text is empty.
    EXPECT_TRUE(DeleteOutcomeText({"a", "b"}, {}, {"a", "b"}).isEmpty());
    // A folder that stayed lost part of its contents: that part is named.
    const QString text = DeleteOutcomeText({"a.css", "dir", "b.css", "old"}, {"dir"},
                                           {"a.css", "dir/one.css", "b.css", "old/x.css", "old/"});
    EXPECT_TRUE(text.contains("Not deleted:\r\n    dir")) << text.toStdString();
    EXPECT_TRUE(text.contains("Deleted:\r\n    a.css\r\n    dir/one.css\r\n    b.css\r\n    old/"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("old/x.css")) << "a folder that went is named once";
}

// Logs a real FTP thread in to a server on a temporary folder and shows its listing in a view.
// Prompts, input boxes and command dialogs are replaced by handlers that record what was asked and
// answer from queues the test fills beforehand. Tests compare three things: the view, the files on
// the server's disk and the number of commands sent.
class RemoteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = std::make_unique<testing_support::ScopedEnvironment>();
        // Comes before the settings are reset, so that the reset already runs with the user
        // folders inside the temporary directory.
        testing_support::usePrivateUserFolders(*env, dir.filePath("home"));
        ResetFtpSettings();
        ResetRemoteCommandDialogs();
        root = dir.filePath("served");
        // Two levels of folders, so that renaming, downloading and deleting "full" have to deal
        // with nested contents.
        QDir().mkpath(root + "/www/full/inner");
        testing_support::writeFile(root + "/www/a.css", "a {}\n");
        testing_support::writeFile(root + "/www/b.css", "b {}\n");
        testing_support::writeFile(root + "/www/full/one.css", "1");
        testing_support::writeFile(root + "/www/full/inner/two.css", "2");
        QString error;
        ASSERT_TRUE(server.Start(root, {}, &error)) << error.toStdString();
        TFtpConnectionData c;
        c.Server = "127.0.0.1";
        // Port, user and password are asked of the server, so they can be read only after Start
        // has succeeded.
        c.Port = server.Port();
        c.Username = server.User();
        c.Password = server.Password();
        c.Passive = true;
        // The thread starts in /www, which is why the tests can name a.css or full without a path.
        ConnectThread(T, R, c, "/www", true);
        prompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                messages << Text;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer, const QString &) {
                questions << Text;
                // When the queue is empty the standing answer applies, which is Yes unless a test
                // changes it.
                return answers.isEmpty() ? answer : answers.takeFirst();
            });
        // The handler that was installed before is kept, to be put back in TearDown.
        oldInput = foundation::SetInputHandler(
            [this](const QString &, const QString &Prompt, QString &Value) {
                inputPrompts << Prompt;
                // The proposed text is noted before Value is overwritten with the scripted input.
                // An empty queue then plays a user who cancels.
                proposals << Value;
                if (inputs.isEmpty())
                    return false;
                Value = inputs.takeFirst();
                return true;
            });
        refresh();
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        foundation::SetInputHandler(oldInput);
        prompts.reset();
        ResetRemoteCommandDialogs();
        ResetFtpSettings();
    }

    void refresh()
    {
        // The assertion leaves only this helper, not the test that called it; the view then keeps
        // its former rows.
        ASSERT_TRUE(R.Run(T.get(), [&] { T->List(); }));
        view.PopulateList(T->FileList());
    }
    // Runs a command that must reach the server, then lists again.
    void run(const std::function<void()> &Command)
    {
        // The listing is a command of its own, so one command run this way adds two to
        // CommandsDone. Calls that are expected to send nothing are made directly instead.
        ASSERT_TRUE(R.Run(T.get(), Command)) << R.Errors.join('\n').toStdString();
        refresh();
    }
    // Looks at the server's folder on disk, so the result does not depend on the listing being
    // right. Path starts with "/".
    bool served(const QString &Path) const { return QFileInfo::exists(root + Path); }

    // Members are destroyed in reverse order: declared first, the folder outlives the server and
    // the connection that use it.
    QTemporaryDir dir;
    std::unique_ptr<testing_support::ScopedEnvironment> env;
    QString root;
    TFtpTestServer server;
    TThreadHolder T;
    TThreadRecorder R;
    QTreeWidget list;
    // Keeps a pointer to list, which therefore has to be declared before it.
    TFileListViewHelper view{&list};
    std::unique_ptr<foundation::ScopedPromptHandlers> prompts;
    foundation::InputHandler oldInput;
    QStringList messages, questions, inputs, inputPrompts, proposals;
    foundation::PromptAnswer answer = foundation::PromptAnswer::Yes;
    QList<foundation::PromptAnswer> answers; // taken first, one per question
};

TEST_F(RemoteCommandsTest, NewFolderAndNewFileAppearInTheView)
{
    inputs = {"fresh"};
    run([&] { FtpMakeDirPrompt(T.get()); });
    EXPECT_TRUE(view.ShownNames().contains("fresh"));
    EXPECT_TRUE(QFileInfo(root + "/www/fresh").isDir());

    inputs = {"new.css"};
    run([&] { FtpNewRemoteFile(T.get(), foundation::TEncoding::UTF8()); });
    EXPECT_TRUE(view.ShownNames().contains("new.css"));
    // A new file has no text, yet it is not empty: UTF-8 puts its three-byte mark EF BB BF there.
    EXPECT_EQ(testing_support::readFile(root + "/www/new.css"), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(inputPrompts,
              (QStringList{"Type the name of the directory:", "Type the name of the file:"}));
}

TEST_F(RemoteCommandsTest, RenameSendsOnlyARealChange)
{
    selectNames(view, {"a.css"});
    inputs = {"renamed.css"};
    run([&] { FtpRenameSelected(T.get(), &view); });
    EXPECT_EQ(proposals.last(), "a.css");
    EXPECT_TRUE(view.ShownNames().contains("renamed.css"));
    EXPECT_FALSE(served("/www/a.css"));

    // Same name, empty name, cancelled, two folders: nothing is sent.
    const quint64 done = T->CommandsDone();
    selectNames(view, {"renamed.css"});
    // An empty list leaves the input queue empty, so the handler returns false as Cancel does. The
    // empty string is a different case: the box is confirmed with nothing in it.
    for (const QStringList &answers :
         {QStringList{"renamed.css"}, QStringList{""}, QStringList{}}) {
        inputs = answers;
        FtpRenameSelected(T.get(), &view);
    }
    // Stays queued on purpose: with two folders selected the box must not open, and the count of
    // prompts below shows that it did not.
    inputs = {"x"};
    run([&] { T->MakeDir("second"); });
    selectNames(view, {"full", "second"});
    const int asked = int(inputPrompts.size());
    FtpRenameSelected(T.get(), &view);
    EXPECT_EQ(inputPrompts.size(), asked);
    EXPECT_EQ(T->CommandsDone(), done + 2); // only the MakeDir and its listing

    selectNames(view, {"full"});
    inputs = {"folder"};
    // A folder takes the same route with its own wording, and what lies inside moves along with
    // it.
    run([&] { FtpRenameSelected(T.get(), &view); });
    EXPECT_EQ(inputPrompts.last(), "Type the name of the directory:");
    EXPECT_TRUE(served("/www/folder/inner/two.css"));
}

TEST_F(RemoteCommandsTest, DuplicateAndMoveLandWhereTyped)
{
    QStringList shownProposal;
    // Notes the caption with the proposed text, then answers from the same queue as the input
    // boxes; an empty queue cancels.
    RemoteCommandDialogs().Move = [&](const QString &Caption, const QString &, const QStringList &,
                                      QString &Text) {
        shownProposal << Caption + ":" + Text;
        if (inputs.isEmpty())
            return false;
        Text = inputs.takeFirst();
        return true;
    };
    selectNames(view, {"a.css"});
    inputs = {"dup.css"}; // no leading "/": into the current folder
    const QString temp = MakeFtpTempFileName();
    run([&] { FtpDuplicateSelected(T.get(), &view, temp); });
    // The proposal is a full path, made of the current folder and "copy of " before the name.
    EXPECT_EQ(shownProposal.last(), "Duplicate:/www/copy of a.css");
    EXPECT_EQ(testing_support::readFile(root + "/www/dup.css"), QByteArray("a {}\n"));
    // The history keeps the text as it was typed, not the full path it stood for.
    EXPECT_TRUE(FtpDuplicateHistory().contains("dup.css"));
    // Nothing is asked about the program's own temporary copy; a target
    // that exists is asked about, by its name.
    EXPECT_TRUE(R.OverwriteNames.isEmpty()) << R.OverwriteNames.join(' ').toStdString();
    selectNames(view, {"a.css"});
    inputs = {"dup.css"};
    run([&] { FtpDuplicateSelected(T.get(), &view, MakeFtpTempFileName()); });
    // The question names the full remote path although only "dup.css" was typed.
    EXPECT_EQ(R.OverwriteNames, QStringList{"/www/dup.css"});

    selectNames(view, {"dup.css", "b.css"});
    inputs = {"/www/full"};
    run([&] { FtpMoveSelected(T.get(), &view); });
    // Several files have no common name to propose, so only the folder is offered.
    EXPECT_EQ(shownProposal.last(), "Move:/www/");
    EXPECT_TRUE(served("/www/full/dup.css"));
    EXPECT_TRUE(served("/www/full/b.css"));
    EXPECT_FALSE(view.ShownNames().contains("b.css"));

    // Nothing selected: told so, nothing asked.
    list.clearSelection();
    const int asked = int(shownProposal.size());
    FtpMoveSelected(T.get(), &view);
    EXPECT_EQ(shownProposal.size(), asked);
    EXPECT_EQ(messages.last(), "Please select a file or directory.");
}

TEST_F(RemoteCommandsTest, PermissionsAreSetFromTheTypedNumber)
{
    selectNames(view, {"a.css"});
    QString shown;
    bool offeredRecursive = true;
    // Records what the dialog is opened with, so the test can check both the proposed number and
    // whether recursion was offered.
    RemoteCommandDialogs().Chmod = [&](QString &Value, bool ShowRecursive, bool &Recursive) {
        shown = Value;
        offeredRecursive = ShowRecursive;
        Recursive = false;
        if (inputs.isEmpty())
            return false;
        Value = inputs.takeFirst();
        return true;
    };
    inputs = {"600"};
    run([&] { FtpChmodSelected(T.get(), &view); });
    EXPECT_FALSE(offeredRecursive);
    struct stat st {};
    ::stat(QFile::encodeName(root + "/www/a.css").constData(), &st);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777u, 0600u);
    selectNames(view, {"a.css"});
    const quint64 done = T->CommandsDone();
    // Not a number, so it must be refused before anything is sent.
    inputs = {"rw-"};
    FtpChmodSelected(T.get(), &view);
    // The dialog opens with the permissions from the listing taken after the first change.
    EXPECT_EQ(shown, "600");
    EXPECT_EQ(T->CommandsDone(), done);
}

TEST_F(RemoteCommandsTest, DeletingAFolderAndAFileAsksForEachKind)
{
    // No to the file, Yes to the folder: only the folder goes.
    selectNames(view, {"full", "b.css"});
    // The files are asked about first and the folders second, whatever the order in the view, so
    // No belongs to b.css and Yes to full.
    answers = {foundation::PromptAnswer::No, foundation::PromptAnswer::Yes};
    run([&] { FtpDeleteSelected(T.get(), &view); });
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], "Are you sure you want to delete the selected file \"b.css\"?");
    EXPECT_TRUE(questions[1].startsWith(
        "Are you sure you want to delete the selected directory \"full\"?\r\n\r\nWarning:"))
        << questions[1].toStdString();
    EXPECT_FALSE(served("/www/full"));
    EXPECT_TRUE(served("/www/b.css"));
    // A file the user chose to keep is not a failed deletion, so no outcome is reported.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // No: nothing goes.
    answer = foundation::PromptAnswer::No;
    selectNames(view, {"a.css"});
    const quint64 done = T->CommandsDone();
    // Both queued answers are used up by now, so the standing No is what answers here.
    FtpDeleteSelected(T.get(), &view);
    EXPECT_EQ(questions.last(), "Are you sure you want to delete the selected file \"a.css\"?");
    EXPECT_EQ(T->CommandsDone(), done);
}

TEST_F(RemoteCommandsTest, DownloadAndUploadGoThroughTheListing)
{
    QTemporaryDir target;
    selectNames(view, {"a.css", "full"});
    // The folder is fetched with everything below it; inner/two.css proves both levels.
    run([&] { FtpDownloadSelected(T.get(), &view, target.path(), true); });
    EXPECT_EQ(testing_support::readFile(target.filePath("a.css")), QByteArray("a {}\n"));
    EXPECT_EQ(testing_support::readFile(target.filePath("full/inner/two.css")), QByteArray("2"));

    const QString local = testing_support::writeFile(target.filePath("up.css"), "up");
    run([&] { FtpUploadFileList(T.get(), {local}); });
    EXPECT_TRUE(view.ShownNames().contains("up.css"));
    EXPECT_EQ(testing_support::readFile(root + "/www/up.css"), QByteArray("up"));

    QString copied;
    RemoteCommandDialogs().Copy = [&](const QString &Text) { copied = Text; };
    selectNames(view, {"up.css"});
    FtpCopyUrl(T.get(), &view);
    // Only the end is compared, which leaves the server part of the address open.
    EXPECT_TRUE(copied.endsWith("up.css")) << copied.toStdString();
}

} // namespace
