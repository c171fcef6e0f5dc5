// The file, edit and search commands run through their actions on real
// document windows.

#include "DocumentsFixture.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/print/printdoc.h"
#include "documents/state/frmSaveConfirm.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPrint.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/commands.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace shell;
using documents::TChildForm;

namespace {

// Runs commands by action name, as a menu or shortcut would, and offers helpers that read the
// result back from the document windows.
class CommandSet : public WithDocuments {
protected:
    QAction *action(const char *Name) { return TDataActions::Instance()->Action(Name); }
    // Checks that the action is enabled first, because triggering a disabled QAction does nothing
    // and the test would go on with a misleading state. Closed windows are deleted later through
    // the event queue; sending those events here makes them really gone when the caller looks. A
    // failed ASSERT leaves this helper only, not the test that called it.
    void trigger(const char *Name)
    {
        QAction *a = action(Name);
        ASSERT_TRUE(a) << Name;
        ASSERT_TRUE(a->isEnabled()) << Name;
        a->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The lines joined by LF (no break after the last).
    static std::string text(TChildForm *F)
    {
        // Each line comes with a break, so one LF is cut off: an empty document gives "", and "a
        // {}" followed by an empty line gives "a {}\n".
        return F->Editor->Lines()
            ->GetTextAsStr(editor::TEasyLineBreak::lbLF)
            .chopped(1)
            .toStdString();
    }
    // Points are column and line, and the end column is not included: {0, 0} to {3, 0} selects
    // "abc" in "abc 123". The selection is set after the caret so that moving the caret cannot
    // disturb it.
    static void select(TChildForm *F, QPoint From, QPoint To,
                       editor::TEasySelType Type = editor::TEasySelType::slStream)
    {
        F->Editor->SetCurrentPosition(To);
        F->Editor->SetSelection(editor::TRect{From.x(), From.y(), To.x(), To.y()}, Type);
    }
    QStringList openNames() const
    {
        QStringList names;
        for (QWidget *w : ChildFormManager().Children())
            names << QFileInfo(dynamic_cast<TChildForm *>(w)->FName).fileName();
        return names;
    }
    // Waits at most 20 seconds. A program that cannot be started yields an empty string, so the
    // caller's check on the output fails instead of the test hanging.
    static QString run(const QString &Program, const QStringList &Arguments)
    {
        QProcess p;
        p.start(Program, Arguments);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

} // namespace

TEST_F(CommandSet, CloseAllAndCloseOtherStopAtTheFirstDocumentTheUserKeeps)
{
    // Documents are asked from the last to the first. In the second case c.css is closed with No,
    // Cancel at b.css ends the run, and a.css is never asked about. In the third, c.css is active
    // and skipped, and the No to All given for b.css also closes a.css.
    const struct {
        const char *name;
        bool other;
        QList<int> answers; // one per save question, in the order asked
        QStringList asked;
        QStringList left;
        bool commandsOn;
    } cases[] = {
        // No to All at the first question closes the rest without asking.
        {"no to all", false, {documents::kSaveConfirmNoToAll}, {"confirm c.css"}, {}, false},
        // The last closes (No); the second is kept and so is the first.
        {"cancel at the second",
         false,
         {documents::kSaveConfirmNo, documents::kSaveConfirmCancel},
         {"confirm c.css", "confirm b.css"},
         {"a.css", "b.css"},
         true},
        // Close Other keeps the active document and closes the others.
        {"other", true, {documents::kSaveConfirmNoToAll}, {"confirm b.css"}, {"c.css"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        const QString folder = QString::fromLatin1(c.name) + "/";
        TChildForm *a = open(folder + "a.css", "a {}\n");
        TChildForm *b = open(folder + "b.css", "b {}\n");
        TChildForm *cc = open(folder + "c.css", "c {}\n");
        // Typing makes each document modified; an unmodified one would not bring up the save
        // question.
        for (TChildForm *f : {a, b, cc})
            f->Editor->KeyPressChar('x');
        QList<int> answers = c.answers;
        // A question beyond the expected ones is still recorded and gets Cancel, so it shows up in
        // the comparison below.
        documents::SetSaveConfirmHandler([&](const QString &Name) {
            questions << "confirm " + Name;
            return answers.isEmpty() ? documents::kSaveConfirmCancel : answers.takeFirst();
        });
        trigger(c.other ? "ActCloseAllOther" : "ActCloseAll");
        EXPECT_EQ(questions, c.asked);
        EXPECT_EQ(openNames(), c.left);
        // Saving needs a document, so the action goes off when none is left.
        EXPECT_EQ(action("ActFileSave")->isEnabled(), c.commandsOn);
        // The batch is over: a later single close asks again.
        EXPECT_FALSE(documents::ShellHooks().NoToAll);
        EXPECT_FALSE(documents::ShellHooks().ClosingSeveral);
        EXPECT_FALSE(ClosingOtherDocuments);
        // Closes what the case left open without questions, so that the next case starts with an
        // empty window. The flag is put back because it is shared state that would silence later
        // questions too.
        documents::ShellHooks().NoToAll = true;
        window->FormCloseQuery();
        documents::ShellHooks().NoToAll = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CommandSet, DeleteMovesTheFileToARestorableTrashAndNeverDeletesOnFailure)
{
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    // The spaces and the percent sign are there for the escaping: they must become %20 and %25 in
    // the trash record, while the file in the trash keeps its plain name.
    TChildForm *doc = open("site/my page 100%.html", "<p>x</p>\n");
    const QString file = doc->FName;
    trigger("ActFileDelete");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(trash + "/files/my page 100%.html"));
    EXPECT_EQ(ChildFormManager().FormCount(), 0);
    QFile info(trash + "/info/my page 100%.html.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QString body = QString::fromUtf8(info.readAll());
    // A file manager reads the original place back from the escaped path.
    const QRegularExpressionMatch path =
        QRegularExpression(
            "^\\[Trash "
            "Info\\]\nPath=(\\S+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
            .match(body);
    ASSERT_TRUE(path.hasMatch()) << body.toStdString();
    // Decoding must give back the full original path, which fails if the percent sign itself was
    // left unescaped.
    EXPECT_EQ(QUrl::fromPercentEncoding(path.captured(1).toUtf8()), file);
    EXPECT_FALSE(path.captured(1).contains(' '));

    // An untitled document has no file: it is said so and nothing happens.
    messages.clear();
    documents::NewDocument("*.css", "a {}", false);
    trigger("ActFileDelete");
    EXPECT_EQ(ChildFormManager().FormCount(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("The document ")) << messages.first().toStdString();

    // A trash that cannot be made: the file stays, and so does its window.
    QTemporaryDir blocked;
    // A plain file takes the name the trash folder would need, so the folder cannot be made.
    QFile plain(blocked.filePath("Trash"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    env->set("XDG_DATA_HOME", QFile::encodeName(blocked.path()));
    TChildForm *kept = open("kept.css", "b {}\n");
    messages.clear();
    trigger("ActFileDelete");
    EXPECT_TRUE(QFile::exists(kept->FName));
    // The untitled document from above is still open as well, so the active window is checked
    // instead of the count.
    EXPECT_EQ(documents::GetActiveChild(), kept);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("not deleted")) << messages.first().toStdString();
}

TEST_F(CommandSet, NewHtmlAndNewCssMakeUntitledDocumentsOfTheirKind)
{
    trigger("ActFileNewCSS");
    TChildForm *css = documents::GetActiveChild();
    ASSERT_TRUE(css);
    // No template for style sheets: an empty, unmodified document.
    EXPECT_EQ(css->FName, "*.css");
    EXPECT_EQ(text(css), "");
    EXPECT_FALSE(css->IsModified());
    trigger("ActFileNewHTML");
    EXPECT_EQ(documents::GetActiveChild()->FName, "*.html");
}

TEST_F(CommandSet, PrintWritesEveryPageOfTheDocument)
{
    QString lines;
    // 150 lines are meant to need more than one page; the check on pages below makes sure of it.
    for (int i = 1; i <= 150; ++i)
        lines += QStringLiteral("printed line %1\n").arg(i);
    open("long.txt", lines.toUtf8());
    const QString pdf = dir.filePath("out.pdf");
    int pages = 0;
    // Takes the place of the print dialog: it sends the output to a PDF file, notes the page count
    // of the job and returns true to let the printing go ahead.
    documents::PrintDialogHook() = [&](QPrinter &Printer, documents::TPrintJob &Job) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(pdf);
        Printer.setPageSize(QPageSize(QPageSize::A4));
        pages = Job.MaxPage;
        return true;
    };
    trigger("ActPrint");
    // The hook refers to local variables of this test and must not outlive them.
    documents::PrintDialogHook() = nullptr;
    ASSERT_GT(pages, 1);
    const QString info = run("pdfinfo", {pdf});
    // The count comes from the written file, not from the print job itself. The word boundary
    // keeps an expected 3 from matching 30.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))))
        << info.toStdString();
}

TEST_F(CommandSet, ToggleCaseCyclesAndColumnCaseIsOneUndoStep)
{
    TChildForm *f = open("a.txt", "abc 123\nxyz 456\n");
    // Each row starts from the text the row before it left, so the order matters; after three
    // turns the text is back at "abc".
    const struct {
        const char *before;
        const char *after;
    } cycle[] = {{"abc", "Abc"}, {"Abc", "ABC"}, {"ABC", "abc"}};
    for (const auto &c : cycle) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(text(f).substr(0, 3), c.before);
        select(f, {0, 0}, {3, 0});
        trigger("ActToggleCase");
        EXPECT_EQ(text(f).substr(0, 3), c.after);
        // The same text stays selected for the next turn.
        EXPECT_EQ(f->Editor->GetSelText(), QString::fromLatin1(c.after));
    }
    // Digits have no case, so toggling "123" leaves the text as it was.
    select(f, {4, 0}, {7, 0});
    trigger("ActToggleCase");
    EXPECT_EQ(text(f), "abc 123\nxyz 456\n");

    // A column: the rectangle stays selected and one undo takes it back.
    const editor::TRect column{1, 0, 3, 1};
    select(f, {1, 0}, {3, 1}, editor::TEasySelType::slBlock);
    trigger("ActUpperCaseText");
    EXPECT_EQ(text(f), "aBC 123\nxYZ 456\n");
    EXPECT_EQ(f->Editor->SelType(), editor::TEasySelType::slBlock);
    EXPECT_EQ(f->Editor->SelRect(), column);
    trigger("ActCapitalize"); // not on a column
    EXPECT_EQ(text(f), "aBC 123\nxYZ 456\n");
    // One undo restores both lines. It also shows that the refused Capitalize left no step of its
    // own, which this undo would have taken back instead.
    trigger("ActUndo");
    EXPECT_EQ(text(f), "abc 123\nxyz 456\n");
}

TEST_F(CommandSet, CopyWithHighlightingPutsTextAndRtfOnTheClipboard)
{
    TChildForm *f = open("a.css", "a { color: red; }\nb { }\n");
    // The first line is 17 characters long, so the selection covers it exactly and leaves out the
    // second.
    select(f, {0, 0}, {17, 0});
    trigger("ActCopySyn");
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), "a { color: red; }");
    const QByteArray rtf = data->data("text/rtf");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
    // The highlighter's colours come with it.
    EXPECT_TRUE(rtf.contains("\\colortbl")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("color")) << rtf.toStdString();
}

// Other programs of the desktop see both formats: run in a process of its own
// on a private X display, where xclip asks for them.
TEST_F(CommandSet, CopyWithHighlightingIsReadableByOtherProgramsOnX11)
{
    // Set for the child process started by the test below; in an ordinary run this test is
    // skipped.
    if (qEnvironmentVariable("CORVANE_X11_CLIPBOARD_CHILD") != "1")
        GTEST_SKIP() << "runs inside the X11 clipboard test";
    TChildForm *f = open("a.css", "a { color: red; }\n");
    select(f, {0, 0}, {17, 0});
    trigger("ActCopySyn");
    // Runs xclip while keeping this process responsive. Waiting for it in one blocking call would
    // leave its request unanswered, so short rounds of event handling and waiting alternate, for
    // at most about 10 seconds.
    auto read = [](const QStringList &Arguments) {
        QProcess p;
        p.start("xclip", Arguments);
        // The clipboard is served from this event loop while xclip waits.
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(10);
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // TARGETS asks for the list of formats on offer, before the text and the RTF are fetched one
    // by one.
    const QString targets = read({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("text/rtf")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.toStdString();
    EXPECT_EQ(read({"-o", "-selection", "clipboard"}), "a { color: red; }");
    EXPECT_TRUE(read({"-o", "-selection", "clipboard", "-t", "text/rtf"}).startsWith("{\\rtf1"));
}

TEST(CommandsOnX11, CopyWithHighlightingReachesOtherPrograms)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xclip";
    // Starts the test above by its full name with the variable that enables it. Its output is
    // printed on failure, since the checks that failed are in the other process.
    const testing_support::ChildRun run = testing_support::runChildTestOnX11(
        "CommandSet.CopyWithHighlightingIsReadableByOtherProgramsOnX11",
        "CORVANE_X11_CLIPBOARD_CHILD");
    ASSERT_TRUE(run.Started);
    EXPECT_TRUE(run.Passed()) << run.Output.toStdString();
}

TEST_F(CommandSet, BookmarkCommands)
{
    TChildForm *f = open("marks.txt", QByteArray("line\n").repeated(14));
    editor::TCustomEasyEditSource &source = f->EditSource();
    auto lineOf = [&](int N) {
        QPoint at;
        return source.FindBookMark(N, at) ? at.y() : -1;
    };
    auto caretTo = [&](int Line) { f->Editor->SetCurrentPosition(QPoint(0, Line)); };
    const struct {
        const char *name;
        QList<int> lines; // bookmark n on lines[n]; -1 for none
        int caret;
        int menuMode;
        const char *command;
        QList<int> after;
        int caretAfter;
    } cases[] = {
        {"lowest free number", {0, 1, -1, 3}, 5, 0, "ActBookmark", {0, 1, 5, 3}, 5},
        {"clears the line's own", {0, 1, -1, 3}, 1, 0, "ActBookmark", {0, -1, -1, 3}, 1},
        {"all ten in use",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         11,
         0,
         "ActBookmark",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         11},
        {"next wraps to the first", {2, 6}, 8, 0, "ActBookmarkNext", {2, 6}, 2},
        {"previous wraps to the last", {2, 6}, 1, 0, "ActBookmarkPrev", {2, 6}, 6},
        {"toggle submenu moves a number",
         {-1, -1, -1, 3},
         7,
         1,
         "Bookmark3Act",
         {-1, -1, -1, 7},
         7},
        {"toggle submenu clears it", {-1, -1, -1, 3}, 3, 1, "Bookmark3Act", {}, 3},
        {"go-to submenu jumps", {-1, -1, -1, 3}, 9, 2, "Bookmark3Act", {-1, -1, -1, 3}, 3},
        {"clear all", {1, 2}, 0, 0, "ActBookmarkDel", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.ClearAllBookmarks();
        for (int n = 0; n < c.lines.size(); ++n)
            if (c.lines[n] >= 0)
                source.SetBookMark(n, QPoint(0, c.lines[n]));
        caretTo(c.caret);
        BookmarkMenuMode = c.menuMode;
        trigger(c.command);
        // The mode is global and would change what the next bookmark command does.
        BookmarkMenuMode = 0;
        // Numbers beyond the end of the expected list count as unset, so an empty list demands
        // that all ten are gone.
        for (int n = 0; n <= 9; ++n)
            EXPECT_EQ(lineOf(n), c.after.value(n, -1)) << "bookmark " << n;
        EXPECT_EQ(f->Editor->CurrentPosition().y(), c.caretAfter);
    }
}

TEST_F(CommandSet, MatchBracketCrossesPhpDelimitersAndNavigateBackReturns)
{
    // The history follows a shown editor only.
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TChildForm *php = open("page.php", "<p>\n<?php echo f(1); ?>\n</p>\n");
    // Columns in the second line: "<?php" starts at 0, the brackets of f(1) are at 12 and 14, and
    // "?>" covers 17 and 18. A caret just behind a closing bracket, at 15, still counts as being
    // on it and goes to 12.
    const struct {
        const char *name;
        QPoint caret;
        QPoint after;
    } cases[] = {
        {"inside <?php to before ?>", {2, 1}, {17, 1}},  {"right after <?php", {5, 1}, {17, 1}},
        {"on ?> back to <?", {18, 1}, {0, 1}},           {"bracket to bracket", {12, 1}, {14, 1}},
        {"after the closing bracket", {15, 1}, {12, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        php->Editor->SetCurrentPosition(c.caret);
        trigger("ActFindBrace");
        EXPECT_EQ(php->Editor->CurrentPosition(), c.after);
    }
    // In markup the partner tag wins.
    php->Editor->EditSource()->ResetNavigateBackMarks();
    // The caret is on the name in "</p>" and goes to the name in "<p>" on the first line, column
    // 1.
    php->Editor->SetCurrentPosition(QPoint(2, 2));
    trigger("ActFindBrace");
    EXPECT_EQ(php->Editor->CurrentPosition(), QPoint(1, 0));

    // A jump leaves a mark at both ends; Back goes to where it started.
    TChildForm *css = open("a.css", "x {}\na {\n  b: c;\n}\n");
    ASSERT_EQ(documents::GetActiveChild(), css);
    css->Editor->SetCurrentPosition(QPoint(2, 1));
    trigger("ActFindBrace");
    ASSERT_EQ(css->Editor->CurrentPosition(), QPoint(0, 3));
    trigger("ActNavigateBack");
    EXPECT_EQ(css->Editor->CurrentPosition(), QPoint(2, 1));
    trigger("ActNavigateForward");
    EXPECT_EQ(css->Editor->CurrentPosition(), QPoint(0, 3));
}
