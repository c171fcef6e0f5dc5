// Opening, creating, reloading and listing documents.

#include "DocFixture.h"

#include "editor/EasyStrings.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/proclib.h"
#include "platform/RecentDocuments.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace documents;

namespace {
// Drives the open, create, reload and list calls of the document layer against real files and
// checks the windows, texts and lists that result. The fixture keeps what the user was told or
// asked: a test puts its replies into `answers` before the call that prompts, then reads
// `questions`, `messages` or `statusMessages`. Windows are reached by tab position through form()
// and count(), so closing or opening one shifts what an index means. ASSERT guards the counts that
// later indexing relies on, while EXPECT lets the remaining checks run.
class OpenTest : public DocFixture {};
} // namespace

TEST_F(OpenTest, OpeningFindsOrCreatesTheWindowOfATrimmedName)
{
    const QString file = write("site/a.css", "a { color: red; }\n");
    // The leading blanks and the trailing tab must be gone from the stored name, or the comparison
    // with FName below fails.
    ASSERT_TRUE(OpenFile("  " + file + "\t", false));
    ASSERT_EQ(count(), 1);
    TChildForm *f = form(0);
    EXPECT_EQ(f->FName, file);
    EXPECT_EQ(f->FCaption, file);
    EXPECT_EQ(f->DocType, dtCSS);
    EXPECT_EQ(f->EditSource().Parser()->objectName(), "CSSParser");
    EXPECT_NE(f->FAge, 0);
    EXPECT_EQ(f->TextEncoding, foundation::PlainAsciiEncoding()); // plain ASCII
    // This lookup trims its argument as well, unlike FindDocumentByFileName.
    EXPECT_TRUE(IsFileOpen(" " + file));
    // Lists: the file on top of Reopen, its folder on top of Open From.
    EXPECT_EQ(ShellHooks().ReopenList, QStringList{file});
    // Folder entries end in a slash, so the expected value needs one too.
    EXPECT_EQ(ShellHooks().OpenFromList, QStringList{path("site") + "/"});

    // The same name again: the window is reused without a question (same text,
    // also when only the line-break style differs from what a save would write).
    ASSERT_TRUE(OpenFile(file, false));
    write("site/a.css", "a { color: red; }\r\n");
    ASSERT_TRUE(OpenFile(file, false));
    EXPECT_EQ(count(), 1);
    // Checked after both repeated opens, so a prompt from either of them fails here.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(OpenTest, NamesThatDifferInLetterCaseAreTwoDocuments)
{
    // The two names differ in the case of one letter, so this test needs a case-sensitive file
    // system; elsewhere the second write would overwrite the first file.
    const QString lower = write("p/a.css", "a {}\n");
    const QString upper = write("p/A.css", "A {}\n");
    ASSERT_TRUE(OpenFile(lower, false));
    ASSERT_TRUE(OpenFile(upper, false));
    EXPECT_EQ(count(), 2);
    // TextWithBreaks also puts CRLF after the last line. "a {}\n" is two lines, the second one
    // empty, which gives "a {}\r\n" plus "\r\n".
    EXPECT_EQ(FindDocumentByFileName(lower)->TextWithBreaks(), "a {}\r\n\r\n");
    EXPECT_EQ(FindDocumentByFileName(upper)->TextWithBreaks(), "A {}\r\n\r\n");
}

TEST_F(OpenTest, CopiesCarryTheLineBreaksTheDocumentIsSavedWith)
{
    // Saved with LF (the program's line-break style), copied with LF too, whatever the
    // file had.
    const QString file = write("c.css", "a {}\r\nb {}\r\n");
    ASSERT_TRUE(OpenFile(file, false));
    TChildForm *f = form(0);
    f->Editor->SetSelection(editor::TRect{0, 0, 4, 1}, editor::TEasySelType::slStream);
    f->Editor->CopyBlock();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "a {}\nb {}");
    // The window's own text is still given with CRLF; the LF style applies to what leaves it.
    EXPECT_EQ(f->TextWithBreaks(), "a {}\r\nb {}\r\n\r\n");
}

TEST_F(OpenTest, AChangeOnDiskOffersToRevertAndNoJustShowsTheWindow)
{
    const QString file = write("a.css", "a {}\n");
    ASSERT_TRUE(OpenFile(file, false));
    // A second document takes the front, so that the active name checked below proves the
    // reopening brought a.css back.
    const QString b = write("b.css", "b {}\n");
    ASSERT_TRUE(OpenFile(b, false));
    // Only the letter case changed on disk: still a change to offer.
    write("a.css", "A {}\n");
    // The reply has to be in place before the call, because the prompt is answered while OpenFile
    // runs.
    answers = {foundation::PromptAnswer::No};
    // Declining the reload is still a successful open: the window is shown with its old text.
    ASSERT_TRUE(OpenFile(file, false));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Text, "Do you want to revert to the last saved version of a.css ?");
    EXPECT_EQ(GetActiveFileName(), file);
    EXPECT_EQ(form(0)->TextWithBreaks(), "a {}\r\n\r\n");

    answers = {foundation::PromptAnswer::Yes};
    form(0)->Editor->SetCurrentPosition(QPoint(2, 0));
    ASSERT_TRUE(OpenFile(file, false));
    EXPECT_EQ(form(0)->TextWithBreaks(), "A {}\r\n\r\n");
    EXPECT_FALSE(form(0)->IsModified());
    EXPECT_EQ(form(0)->Editor->CurrentPosition(), QPoint(2, 0)) << "the caret stays";

    // A file that went away leaves the text as it was.
    form(0)->Editor->EditSource()->InsertString(QStringLiteral("x"));
    // The "x" went in at the caret, turning "A {}" into "A x{}". The file is removed after that
    // edit, so a failed revert that cleared or reloaded the text would show.
    QFile::remove(file);
    EXPECT_FALSE(RevertDocument(form(0), true));
    EXPECT_EQ(form(0)->TextWithBreaks(), "A x{}\r\n\r\n");
}

// The window's lines are compared with the file where they are: the answer is
// the one the two whole texts, brought to one line-break style, give.
TEST_F(OpenTest, TheTextComparedWithTheFileInPlaceAnswersAsWholeTexts)
{
    // The reference answer: both texts are built whole and brought to LF before they are compared.
    // It is slow but simple, and the in-place comparison has to agree with it.
    const auto wholeTextsDiffer = [](TChildForm *F) {
        const QString editorText = foundation::ApplyLineBreakStyle(F->TextWithBreaks(), 1); // LF
        QString diskText = foundation::LoadTextFromFile(F->FName);
        // CRLF has to be replaced before the lone CR. The other way round "\r\n" would become
        // "\n\n" and count as two breaks.
        diskText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        return editorText != diskText;
    };
    // Each of these 4 texts is compared with each of the 15 below, 60 pairs in all. They cover a
    // final break, no final break, an empty file and nothing but breaks.
    const char *const opened[] = {"a {}\nb {}\n", "a {}\nb {}", "", "\n\n"};
    // The variants change the break style, add or drop final breaks, alter a letter, shorten or
    // lengthen the text, and move a break. In "a {}\nb {}\r\n\r" the last CR stands alone, so the
    // text ends in two breaks, just as "\n\n" does.
    const char *const onDisk[] = {
        "a {}\nb {}\n",
        "a {}\r\nb {}\r\n",
        "a {}\rb {}\r",
        "a {}\r\nb {}\r",
        "a {}\nb {}",
        "a {}\nb {}\n\n",
        "a {}\nb {}\r\n\r",
        "a {}\nc {}\n",
        "a {}\n",
        "a {}\nb {}\nc {}",
        "",
        "\n",
        "\r\n\r\n",
        "a {}b {}",
        "a {}\n\nb {}\n",
    };
    for (const char *text : opened) {
        const QString file = write("cmp.css", text);
        ASSERT_TRUE(OpenFile(file, false));
        TChildForm *f = FindDocumentByFileName(file);
        for (const char *disk : onDisk) {
            // Rewrites the file beneath the open window. The window is not reloaded in between, so
            // it holds the text it was opened with for all the variants.
            write("cmp.css", disk);
            EXPECT_EQ(EditorTextDiffersFromDisk(f), wholeTextsDiffer(f))
                << "opened " << QByteArray(text).toPercentEncoding().constData() << ", on disk "
                << QByteArray(disk).toPercentEncoding().constData();
        }
        // The next round uses the same file name. If this window stayed, OpenFile would find it
        // and treat the new text as a change on disk instead of opening afresh.
        f->FlagClosed = true;
        f->CloseWindow();
    }
}

TEST_F(OpenTest, FilesThatCannotBeReadGiveAClearMessage)
{
    QDir().mkpath(path("folder"));
    const QString unreadable = write("secret.css", "a {}\n");
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    // With all permissions removed, a file that still reads as readable means the tests run with
    // superuser rights. The permission check below cannot work then and is left out.
    const bool root = QFileInfo(unreadable).isReadable();

    EXPECT_FALSE(OpenFile(path("missing.css"), false));
    EXPECT_FALSE(OpenFile(path("folder"), false));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "File missing.css could not be opened.\n\nIt does not exist.");
    EXPECT_EQ(messages[1], "File folder could not be opened.\n\nIt is a folder, not a file.");
    if (!root) {
        EXPECT_FALSE(OpenFile(unreadable, false));
        EXPECT_TRUE(messages.last().endsWith("You have no permission to read it."));
    }
    // A sparse file of 1.1 GB: refused before anything is read.
    QFile huge(path("huge.log"));
    // resize() sets the length without writing the data, so the test needs neither the time nor
    // the disk space of a real file this big.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(1100LL * 1000 * 1000));
    huge.close();
    EXPECT_FALSE(OpenFile(path("huge.log"), false));
    // Taken from the end of the list, because the permission message before it is missing in a
    // superuser run and the index would shift.
    EXPECT_TRUE(messages.last().contains("It is too large to edit here"))
        << messages.last().toStdString();
    EXPECT_EQ(count(), 0);
    // A refused file must not enter the Reopen list.
    EXPECT_TRUE(ShellHooks().ReopenList.isEmpty());
}

// A named pipe, a socket or a device named as a document: every way a name
// reaches the open routine (a name, a file list) says why it is refused,
// before anything opens it; a blocking open of a pipe never returns.
TEST_F(OpenTest, SpecialFilesAreRefusedWithAMessageBeforeAnyRead)
{
    const QString fifo = path("pipe.css");
    // Checked with ASSERT, since without the pipe the rest would only test a missing file. Mode
    // 0600 lets the owner read it, so the refusal cannot come from permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Holds the pipe and a device, so that reading a list is tested with two kinds of special
    // file.
    const QString list = write("open.flist", (fifo + "\r\n/dev/null\r\n").toUtf8());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(OpenFile(fifo, false));
    EXPECT_FALSE(OpenFileAtLine(fifo, 3, 0));
    LoadFileList(list, false);
    // A generous bound that catches a slow wait. An open that really blocks on the pipe would
    // never reach this line.
    EXPECT_LT(t.elapsed(), 10000);
    // Two messages come from the direct calls on the pipe and two from the list, whose second
    // entry is the device; that is why index 3 names "null". Special files in a list are reported,
    // whereas missing ones are skipped silently.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], "File pipe.css could not be opened.\n\nIt is a named pipe, not a file.");
    EXPECT_EQ(messages[3], "File null could not be opened.\n\nIt is a device, not a file.");
    EXPECT_EQ(count(), 0);
}

// From a quarter of a gigabyte on, the user decides, told the size in words.
TEST_F(OpenTest, HugeFilesOpenOnlyWhenTheUserSaysSo)
{
    QFile huge(path("dump.css"));
    // 300 * 1024 * 1024 bytes, shown to the user as "300.0 MB", so the message counts a megabyte
    // as 1024 * 1024 bytes.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(300LL * 1024 * 1024));
    huge.close();
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(OpenFile(huge.fileName(), false));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].Text.startsWith("File dump.css is 300.0 MB large."))
        << questions[0].Text.toStdString();
    EXPECT_EQ(questions[0].Buttons, foundation::PromptButtons::YesNo);
    EXPECT_EQ(count(), 0);
    // Below the threshold nothing is asked.
    const QString small = write("small.css", "a {}\n");
    EXPECT_TRUE(OpenFile(small, false));
    // Still the one question from the big file, so the small one opened without asking.
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(OpenTest, RemoteNamesNeedThePublishingSubsystem)
{
    EXPECT_FALSE(OpenFile("FTP::site\\www|index.html", false));
    ASSERT_EQ(messages.size(), 1);
    // The message shows the prefix and the file name after the bar, not the site or the folder.
    EXPECT_TRUE(messages[0].startsWith("File FTP::index.html could not be opened."));
    EXPECT_EQ(count(), 0);

    // With the engine installed the text arrives later and opens a window.
    PublishingHooks().FtpOpenText = [](const QString &Name, TPublishingHooks::TFtpFinished Done,
                                       bool Silent) {
        // Delivers the text at once, within the call. The real order, where it comes later, is not
        // simulated here.
        Done(Name, "p { }\r\n", foundation::NoBOMUtf8Encoding(), Silent);
    };
    // OpenFile reports false even though a window appears, because the text comes in through the
    // callback and not through the call itself.
    EXPECT_FALSE(OpenFile("FTP::site\\www|index.html", false));
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(form(0)->DocType, dtHTML);
    // Open again: a remote document is always offered for reloading.
    answers = {foundation::PromptAnswer::No};
    // Now the window exists, so the result is true, and the No leaves its text alone.
    EXPECT_TRUE(OpenFile("FTP::site\\www|index.html", false));
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(OpenTest, LongLinesSwitchWrapAndDynamicHighlightingOffAtTheirThresholds)
{
    // Wrap has to be on to begin with, or switching it off for a long line could not be seen.
    foundation::Options.Settings.WordWrap = true;
    // Both limits are tested on either side. A line of exactly 30000 or 1000000 characters keeps
    // the feature, and one more character turns it off.
    const struct {
        int length;
        bool wrapOff, dynamicOff;
    } cases[] = {
        {30000, false, false},
        {30001, false, true},
        {1000000, false, true},
        {1000001, true, true},
    };
    for (const auto &c : cases) {
        // A message left from an earlier round would satisfy contains() and hide a wrong result.
        statusMessages.clear();
        TChildForm *f = CreateDocumentWindow(
            "/x/long.txt", "/x/long.txt", QString(c.length, u'a') + "\r\n", false, false, nullptr);
        EXPECT_EQ(f->HugeDisableWordWrap, c.wrapOff) << c.length;
        EXPECT_EQ(f->Editor->WordWrap(), !c.wrapOff) << c.length;
        EXPECT_EQ(f->HugeDisableDynamicHighlighting, c.dynamicOff) << c.length;
        // Bracket highlighting stands in for the dynamic features: its editor option must follow
        // the flag on the window.
        EXPECT_EQ(f->Editor->Options().has(editor::TEasyEditorOption::eoHighlightBrackets),
                  !c.dynamicOff)
            << c.length;
        EXPECT_EQ(statusMessages.contains("Word wrap was turned off for this file because it "
                                          "contains a very long line."),
                  c.wrapOff)
            << c.length;
        closeAll();
    }
}

TEST_F(OpenTest, UntitledDocumentsAreNumberedOnce)
{
    NewDefaultDocument();
    NewDefaultDocument();
    ASSERT_EQ(count(), 2);
    // Untitled documents share this placeholder as their name; the caption is what tells them
    // apart.
    EXPECT_EQ(form(0)->FName, "*.css");
    EXPECT_EQ(form(0)->FCaption, "Untitled1.css");
    EXPECT_EQ(form(1)->FCaption, "Untitled2.css");
    EXPECT_TRUE(form(0)->TextWithBreaks().isEmpty());
    EXPECT_TRUE(form(0)->CloseWindow());
    // The closed window has to leave the list first. Then Untitled2 is at index 0 and the next new
    // document at index 1.
    flushDeletes();
    NewDefaultDocument();
    // The number 1 is free again but is not reused.
    EXPECT_EQ(form(1)->FCaption, "Untitled3.css");
    // Untitled names never enter the lists.
    EXPECT_TRUE(ShellHooks().ReopenList.isEmpty());
    // Two windows are open at this point, yet neither has a file name to report.
    EXPECT_TRUE(GetOpenFileNames().isEmpty());
}

TEST_F(OpenTest, NewDocumentsTakeTheirTemplate)
{
    foundation::Options.Settings.DocType = "HTML";
    NewDefaultDocument();
    EXPECT_EQ(form(0)->FName, "*.html");
    EXPECT_EQ(form(0)->DocType, dtHTML);
    EXPECT_TRUE(form(0)->TextWithBreaks().startsWith("<!DOCTYPE HTML>\r\n\r\n<html>"));
    EXPECT_TRUE(form(0)->TextWithBreaks().contains("<title>Untitled</title>"));

    // The user's own default page wins over the built-in one.
    testing_support::writeFile(foundation::AppFolders.TemplatesFolder + "HTML/Default.htm",
                               "<p>mine</p>");
    NewDefaultDocument();
    // The template has no final break; the CRLF is the one TextWithBreaks puts after the last
    // line.
    EXPECT_EQ(form(1)->TextWithBreaks(), "<p>mine</p>\r\n");
    // Text that came from a template does not count as a change by the user.
    EXPECT_FALSE(form(1)->IsModified());
}

TEST_F(OpenTest, DiffReloadReplacesOnlyTheChangedLinesAsOneUndoStep)
{
    TChildForm *f =
        CreateDocumentWindow("/x/a.css", "/x/a.css", "a\r\nb\r\nc\r\n", false, false, nullptr);
    editor::TEasyEdit &e = *f->Editor;
    editor::TCustomEasyEditSource &src = f->EditSource();

    // Identical text: nothing changes and nothing can be undone.
    ReplaceEditorTextByDiff(e, "a\r\nb\r\nc\r\n");
    // An empty diff must not leave an undo step that does nothing.
    EXPECT_FALSE(src.UndoAvailable());

    // In the notes, p is the number of equal lines at the start and s the number at the end; what
    // lies between is replaced. For the inserted line p is 2 (a, b) and s is 1 (c), so nothing is
    // removed and "n" goes in between.
    const struct {
        const char *from, *to;
    } cases[] = {
        {"a\r\nb\r\nc", "a\r\nb"},           // p 2, s 0: the end goes
        {"a\r\nx\r\nc", "a\r\ny\r\nc"},      // p 1, s 1: the middle line
        {"a\r\nb\r\nc", "a\r\nb\r\nn\r\nc"}, // an inserted line
        {"a\r\nb\r\nc", "z\r\na\r\nb\r\nc"}, // at the start
        {"a\r\nb\r\nc", "q"},                // everything
        {"a\r\nb\r\nc", ""},                 // to nothing
        {"", "a\r\nb"},                      // from nothing
        {"a\r\nb\r\nc", "a\r\nb\r\nc\r\nd"}, // appended
    };
    for (const auto &c : cases) {
        const QString from = QString::fromLatin1(c.from), to = QString::fromLatin1(c.to);
        src.SetText(from);
        // Clears whatever setting the text may have recorded, so the Undo below can only take back
        // the diff.
        src.UndoList().Clear();
        ReplaceEditorTextByDiff(e, to);
        // Joined from the line list, since TextWithBreaks would add a break after the last line.
        // No lines and one empty line both join to "", so the empty cases need no special
        // treatment.
        EXPECT_EQ(e.Lines()->ToStringList().join("\r\n"), to) << c.from << " -> " << c.to;
        // A single call: if the replacement were recorded as several steps, the text would come
        // back only in part.
        e.Undo();
        EXPECT_EQ(e.Lines()->ToStringList().join("\r\n"), from) << "undo of " << c.to;
    }
}

TEST_F(OpenTest, ReloadKeepsCaretAndScrollAndTheFileIsTheSavedPoint)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QString("line %1\r\n").arg(i);
    TChildForm *f = CreateDocumentWindow("/x/a.txt", "/x/a.txt", text, false, false, nullptr);
    // Small enough that 200 lines do not fit, so there is something to scroll.
    f->resize(400, 300);
    f->Editor->SetCurrentPosition(QPoint(3, 120));
    f->Editor->SetWindowLine(100);
    QString changed = text;
    changed.replace("line 5\r\n", "line five\r\n");
    ReloadDocumentText(f, changed, false, true, true);
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(3, 120));
    EXPECT_EQ(f->Editor->WindowLine(), 100);
    EXPECT_FALSE(f->IsModified());
    EXPECT_EQ(f->Editor->Lines()->GetStr(5), "line five");
    // The reload undoes in one step, and the text is unsaved again then.
    f->Editor->Undo();
    EXPECT_EQ(f->Editor->Lines()->GetStr(5), "line 5");
    // The saved point is the reloaded text, so going back to the earlier text moves away from it.
    EXPECT_TRUE(f->IsModified());
}

TEST_F(OpenTest, FindingByNameTakesTheLastWindowInTabOrder)
{
    // CreateDocumentWindow does not look for an open window of the same name as OpenFile does,
    // which lets the test build the duplicate.
    TChildForm *a = CreateDocumentWindow("/x/a.css", "", "a", false, false, nullptr);
    TChildForm *b = CreateDocumentWindow("/x/a.css", "", "b", false, false, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(FindDocumentByFileName("/x/a.css"), b);
    EXPECT_EQ(FindDocumentByFileName(" /x/a.css"), nullptr) << "not trimmed here";
}

TEST_F(OpenTest, AReopenBatchPutsItsLastFileOnTopAtTheEnd)
{
    ShellHooks().ReopenList = {"/old/one.css"};
    const QString a = write("a.css", "a\n"), b = write("sub/b.css", "b\n");
    BeginReopenBatch();
    BeginReopenBatch(); // no nesting
    ASSERT_TRUE(OpenFile(a, true));
    ASSERT_TRUE(OpenFile(b, true));
    // While the batch runs, the list stays as it was, although two files are already open.
    EXPECT_EQ(ShellHooks().ReopenList, QStringList{"/old/one.css"});
    // One End is enough after two Begins; a nesting count would leave the batch open here.
    EndReopenBatch();
    // The last file opened comes first, then the earlier one, then what was there before.
    EXPECT_EQ(ShellHooks().ReopenList, (QStringList{b, a, "/old/one.css"}));
    EXPECT_EQ(ShellHooks().OpenFromList, (QStringList{path("sub") + "/", dir.path() + "/"}));
}

TEST_F(OpenTest, FileListsRoundTripEveryPathInUtf8)
{
    const QString a = write("naïve – ü/a.css", "a\n");
    const QString b = write("日本/b.html", "<p>\n");
    ASSERT_TRUE(OpenFile(a, false));
    ASSERT_TRUE(OpenFile(b, false));
    NewDefaultDocument();
    const QString list = path("lists/open.flist");
    // With true, an untitled document is written as well, as its name and caption joined by a
    // semicolon; with false, as further down, it is left out.
    SaveFileList(list, true);
    const QByteArray bytes = testing_support::readFile(list);
    // The UTF-8 byte order mark, which tells such a list from an old one in the legacy code page.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ReadFileList(list), (QStringList{a, b, "*.css;Untitled1.css"}));
    SaveFileList(path("plain.flist"), false);
    EXPECT_EQ(ReadFileList(path("plain.flist")), (QStringList{a, b}));

    closeAll();
    LoadFileList(list, false);
    // The list has three entries, but the untitled one has no file to open.
    ASSERT_EQ(count(), 2) << "untitled entries need the recovery copy";
    EXPECT_EQ(form(0)->FName, a);
    EXPECT_EQ(form(1)->FName, b);
}

TEST_F(OpenTest, OldFileListsInTheLegacyCodePageStillOpen)
{
    // The folder name is created in UTF-8, while the list below spells the same letter as the
    // single byte E9. That byte followed by a slash is not valid UTF-8, so the reader has to fall
    // back to the code page to find the folder.
    const QString a = write("caf\xc3\xa9/a.css", "a\n");
    // "café" in Windows-1252, lines ended by LF and CR.
    write("old.flist", QFile::encodeName(path("caf")) + "\xe9/a.css\n" +
                           QFile::encodeName(path("missing.css")) + "\r");
    // Both entries are returned, including the one ended by a lone CR and the one whose file does
    // not exist; skipping happens on loading.
    EXPECT_EQ(ReadFileList(path("old.flist")), (QStringList{a, path("missing.css")}));
    LoadFileList(path("old.flist"), false);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(form(0)->FName, a);
    EXPECT_TRUE(messages.isEmpty()) << "entries of files that are gone are skipped silently";
}

TEST_F(OpenTest, RecoveryBringsUntitledDocumentsBackFromTheirCopies)
{
    // The copy is found by name and caption together, the same pair the list entry holds.
    const QString copy = foundation::GetRecoveryFileName("*.css", "Untitled4.css");
    ASSERT_FALSE(copy.isEmpty());
    testing_support::writeFile(copy, "recovered { }");
    write("tabs.flist", "*.css;Untitled4.css\r\n");
    LoadFileList(path("tabs.flist"), false);
    // Without recovery the entry is passed over, even though its copy exists.
    EXPECT_EQ(count(), 0);
    LoadFileList(path("tabs.flist"), true);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(form(0)->FName, "*.css");
    EXPECT_EQ(form(0)->FCaption, "Untitled4.css");
    // The recovered text is in no saved file of its own, so the document must count as unsaved.
    EXPECT_TRUE(form(0)->IsModified());
    EXPECT_TRUE(form(0)->TextWithBreaks().startsWith("recovered { }"));
    NewDefaultDocument();
    // Numbering goes on after the highest recovered number, 4, so a new document cannot get a
    // caption already in use.
    EXPECT_EQ(form(1)->FCaption, "Untitled5.css");
}

TEST_F(OpenTest, OpenedFilesJoinTheDesktopsRecentList)
{
    const QString a = write("a.css", "a\n");
    ASSERT_TRUE(OpenFile(a, false));
    // Lets work posted by the opening run before the list file is read.
    QCoreApplication::processEvents();
    const QString xbel =
        QString::fromUtf8(testing_support::readFile(platform::recentDocumentsFile()));
    // The address is compared in its percent-encoded form, as it stands in the href attribute.
    EXPECT_TRUE(
        xbel.contains("href=\"" + QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded) + "\""));
    EXPECT_TRUE(xbel.contains("name=\"Corvane\""));
}

TEST_F(OpenTest, OpeningAtALineMovesTheCaret)
{
    const QString a = write("a.css", "a\nb\nc\nd\n");
    ASSERT_TRUE(OpenFileAtLine(a, 3, 0));
    EXPECT_EQ(GetActiveEditor()->CurrentPosition(), QPoint(0, 2));
    NewDefaultDocument();
    // A star before the caption addresses an untitled document, which has no path to be found by.
    ASSERT_TRUE(OpenFileAtLine("*Untitled1.css", 0, 0));
    EXPECT_EQ(GetActiveChild()->FCaption, "Untitled1.css");
    // The file is already open and unchanged, so its window comes to the front and just the caret
    // moves, from y = 2 to y = 1.
    ASSERT_TRUE(OpenFileAtLine(a, 2, 0));
    EXPECT_EQ(GetActiveFileName(), a);
    EXPECT_EQ(GetActiveEditor()->CurrentPosition(), QPoint(0, 1));
}

TEST_F(OpenTest, OpeningReadsTheFileAsTheDocumentLoaderReadsIt)
{
    // The window's line store reads the file itself; it must hold what the document
    // loader's text would have given, with the same encoding.
    const struct {
        const char *name;
        // A byte array, because the UTF-16 case contains zero bytes and needs its length given: 2
        // bytes of mark plus 5 characters of 2 bytes make 12. Literals are split after the marks
        // because a following "a" would be read as part of the hex escape.
        QByteArray bytes;
    } cases[] = {
        {"empty.css", ""},
        {"lf.css", "a {\n  color: red;\n}\n"},
        {"crlf.css", "a {\r\n\tcolor: red;\r\n}\r\n"},
        {"cr.css", "a {\r  color: red;\r}"},
        {"mixed.css", "a\r\nb\nc\rd\r\n\r\n\te\tf"},
        {"bom.css", "\xEF\xBB\xBF"
                    "a { content: \"\xC3\xA9\"; }\n"},
        {"utf16.css", QByteArray("\xFF\xFE"
                                 "a\0{\0\r\0\n\0}\0",
                                 12)},
        {"latin1.css", "a { content: \"caf\xE9\"; }\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(c.name, c.bytes);
        QString text;
        const foundation::TEncoding *encoding = nullptr;
        ASSERT_TRUE(foundation::LoadDocumentText(file, text, encoding));
        // The reference window gets the loader's text directly. Its name has the same extension
        // but is no file, so the later search by name cannot find it by mistake.
        TChildForm *expected =
            CreateDocumentWindow("/x/expected.css", "", text, false, false, encoding);
        ASSERT_TRUE(OpenFile(file, false));
        TChildForm *f = FindDocumentByFileName(file);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->EditSource().Strings().GetTextAsStr(),
                  expected->EditSource().Strings().GetTextAsStr());
        EXPECT_EQ(f->EditSource().Strings().Count(), expected->EditSource().Strings().Count());
        // Compares pointers: both ways must arrive at the same encoding object.
        EXPECT_EQ(f->TextEncoding, encoding);
        EXPECT_FALSE(f->IsModified());
        closeAll();
    }
}

// A big file is read while the window serves its events: work posted meanwhile runs
// before the document is in, and meets no half-read window of it (no document of that
// name yet); the same file asked for again meanwhile is not read a second time, and
// another file opened meanwhile opens whole beside it.
TEST_F(OpenTest, ABigFileIsReadWhileTheWindowServesItsEvents)
{
    // A threshold of 0 makes even these tiny files take the path for big ones. The old value comes
    // back when the test ends, also when an ASSERT leaves it early.
    const QScopedValueRollback<qint64> everyFile(editor::TEasyStrings::ServeEventsBytes, 0);
    const QString big = write("big.css", "a {\n  color: red;\n}\n");
    const QString other = write("other.css", "b {}\n");
    // The starting values are the opposite of what is expected, so a callback that never ran fails
    // the checks instead of passing them.
    struct {
        bool ran = false;
        bool bigYet = true;
        bool againOpened = true;
        bool otherOpened = false;
        int windows = -1;
    } during;
    // Runs on a pass of the event loop. Nothing between here and the checks runs one except
    // OpenFile itself, so `ran` proves that events were served during the read.
    QTimer::singleShot(0, [&] {
        during.ran = true;
        during.bigYet = FindDocumentByFileName(big) != nullptr;
        // Counted before the nested opens, so 0 means the half-read document has no window yet.
        during.windows = count();
        // Refused with false while the first read is still going on; no second window and no
        // message come of it.
        during.againOpened = OpenFile(big, false);
        during.otherOpened = OpenFile(other, false);
    });
    ASSERT_TRUE(OpenFile(big, false));
    EXPECT_TRUE(during.ran);
    EXPECT_FALSE(during.bigYet);
    EXPECT_EQ(during.windows, 0);
    EXPECT_FALSE(during.againOpened);
    EXPECT_TRUE(during.otherOpened);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(FindDocumentByFileName(big)->TextWithBreaks(), "a {\r\n  color: red;\r\n}\r\n\r\n");
    EXPECT_EQ(FindDocumentByFileName(other)->TextWithBreaks(), "b {}\r\n\r\n");
    // The other file finished first, but the document whose opening ends last is the active one.
    EXPECT_EQ(GetActiveFileName(), big);
    EXPECT_TRUE(messages.isEmpty());
}
