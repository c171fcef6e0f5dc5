// Whole-file writes: reviewed unless the permission says otherwise, written
// through the checked writer, and a failed save is reported as a failure.

#include "AgentFixture.h"

#include "agents/writes/frmFileReview.h"

#include "testing/FullDisk.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace agents;
using agenttest::AgentTest;

namespace {

// The tests set review->Answer before a call and read what the scripted review recorded after it.
// Each write goes through WriteEntireFileTool, whose Result is the text for the AI and whose
// Status is the short line for the user.
class FileWriteTest : public AgentTest {};

// One file passes through four outcomes in turn, and each step builds on the last: both denials
// leave "a{}", the first acceptance writes "b{}" with blanks, the second writes "c{}".
TEST_F(FileWriteTest, ReviewOutcomesDecideWhatIsWritten)
{
    put(QStringLiteral("a.css"), "a{}\r\n");
    review->Answer = {TReviewOutcome::Denied, {}, {}};
    TToolOutput out = WriteEntireFileTool(QStringLiteral("a.css"), QStringLiteral("b{}\r\n"));
    EXPECT_TRUE(out.Result.startsWith(QStringLiteral("# File Update Cancelled")));
    EXPECT_EQ(out.Status, QStringLiteral("File write cancelled"));
    // A refusal is the user's decision and not a failure, so Error stays false.
    EXPECT_FALSE(out.Error);
    // The review gets the old text with its CR LF, as it is on disk.
    EXPECT_EQ(review->LastBefore, QStringLiteral("a{}\r\n"));
    // The AI counts as busy while the user reviews, and no longer after.
    EXPECT_TRUE(review->BusyDuringReview);
    EXPECT_FALSE(ai::FileReviewActive());

    review->Answer = {TReviewOutcome::DeniedWithMessage, {}, QStringLiteral("use blue")};
    out = WriteEntireFileTool(QStringLiteral("a.css"), QStringLiteral("b{}\r\n"));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("User message: use blue")));
    EXPECT_EQ(out.Status, QStringLiteral("File write rejected: use blue"));
    EXPECT_EQ(read(QStringLiteral("a.css")), QByteArray("a{}\r\n"));

    // Trailing blanks the user added do not count as a change of theirs.
    review->Answer = {TReviewOutcome::Accepted, QStringLiteral("b{}  \r\n"), {}};
    // With the echo off, the text in Answer is what the review hands back, in place of the
    // proposal. It stays off for the next case too.
    review->EchoProposal = false;
    out = WriteEntireFileTool(QStringLiteral("a.css"), QStringLiteral("b{}\r\n"));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("has been rewritten")))
        << qPrintable(out.Result);
    // The blanks are ignored only for the report; the file gets the text exactly as the user left
    // it.
    EXPECT_EQ(read(QStringLiteral("a.css")), QByteArray("b{}  \r\n"));

    // "c{}" differs from the proposed "b{}" by more than blanks, so the AI must be told that the
    // file no longer holds what it sent.
    review->Answer = {TReviewOutcome::Accepted, QStringLiteral("c{}\r\n"), {}};
    out = WriteEntireFileTool(QStringLiteral("a.css"), QStringLiteral("b{}\r\n"));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("intentionally modified")))
        << qPrintable(out.Result);
    // Without a project the status line names the file in full.
    EXPECT_EQ(out.Status, "File updated successfully: <file_link>" + root + "/a.css</file_link>");
}

TEST_F(FileWriteTest, PermissionTwoWritesUnaskedAndNewFoldersAreMade)
{
    // Permission 2 skips the review, which the count of 0 calls below confirms. Neither "new" nor
    // "deeper" exists yet, so the write has to make both folders.
    foundation::Options.Tools.AIToolsWritePermission = 2;
    const TToolOutput out =
        WriteEntireFileTool(QStringLiteral("new/deeper/page.html"), QStringLiteral("<p>x</p>\n"));
    EXPECT_EQ(review->Calls, 0);
    EXPECT_TRUE(out.Result.contains(QStringLiteral("has been created, saved, and opened")));
    EXPECT_EQ(read(QStringLiteral("new/deeper/page.html")), QByteArray("<p>x</p>\n"));
}

TEST_F(FileWriteTest, AFullDiskFailsLoudlyAndKeepsTheOldFile)
{
    QString why;
    auto disk = testing_support::FullDisk::make(4096, &why);
    ASSERT_TRUE(disk) << qPrintable(why);
    // The relative name "big.css" is resolved against root, so moving root puts the write on the
    // small disk.
    root = QFileInfo(disk->folder()).canonicalFilePath();
    const QString file = root + QStringLiteral("/big.css");
    {
        // The block closes the file before the disk is filled. QFile buffers its output, so "old"
        // might otherwise reach the disk only when no room is left.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    ASSERT_TRUE(disk->fill());
    foundation::Options.Tools.AIToolsWritePermission = 2;
    // The checks are folded into one bool because that is all run() hands back. An empty optional
    // means there was no answer, which is why has_value() is asserted before the value is read.
    const std::optional<bool> ok = disk->run([] {
        const TToolOutput out =
            WriteEntireFileTool(QStringLiteral("big.css"), QString(200000, u'x'));
        return out.Error && out.Result.contains(QStringLiteral("could not be saved"));
    });
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(*ok);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old content must be whole. A writer that emptied the file before writing the new text
    // would lose it here.
    EXPECT_EQ(f.readAll(), QByteArray("old\n"));
}

TEST_F(FileWriteTest, TheReviewDialogHandsBackTheEditedText)
{
    agents::SetFileReview(nullptr); // the dialog
    put(QStringLiteral("d.css"), "a{}\n");
    // Queued before the write because the dialog's modal loop blocks that call. The zero timer
    // fires inside the loop, when the dialog is already among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<TfrmFileReview *>(w)) {
                EXPECT_EQ(dlg->BeforeEdit()->toPlainText(), QStringLiteral("a{}\n"));
                dlg->ProposedEdit()->setPlainText(QStringLiteral("edited{}\n"));
                // The button is looked up by its object name, so renaming it in the form breaks
                // this test. The click ends the modal loop, so the text has to be set first.
                dlg->findChild<QPushButton *>(QStringLiteral("AcceptButton"))->click();
            }
    });
    TToolOutput out = WriteEntireFileTool(QStringLiteral("d.css"), QStringLiteral("b{}\n"));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("intentionally modified")))
        << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("d.css")), QByteArray("edited{}\n"));

    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<TfrmFileReview *>(w)) {
                dlg->MessageEdit()->setText(QStringLiteral("too much"));
                dlg->findChild<QPushButton *>(QStringLiteral("DenyMessageButton"))->click();
            }
    });
    out = WriteEntireFileTool(QStringLiteral("d.css"), QStringLiteral("c{}\n"));
    EXPECT_EQ(out.Status, QStringLiteral("File write rejected: too much"));
    // The denied "c{}" leaves the text accepted in the first half of the test.
    EXPECT_EQ(read(QStringLiteral("d.css")), QByteArray("edited{}\n"));
}

// The review and the documents in use are replaced while they work: what a
// review's modal loop runs (a test, a plug-in, the program's start-up) may
// put another in place. The one at work lives until its call returns; it
// was called through a reference into the slot, and died under its caller.
TEST_F(FileWriteTest, AReviewOrDocumentsReplacedWhileTheyWorkLiveUntilTheirCallReturns)
{
    // Kept apart from the objects it watches: their destructors write to it, so it has to outlive
    // them.
    struct Lives {
        bool Working = false;
        bool DiedAtWork = false;
    };
    // Review() marks itself as working and then replaces itself in the slot. If the slot held the
    // last reference, the destructor runs right there with Working still true, and DiedAtWork
    // records it.
    struct ReplacedReview : agenttest::ScriptedReview {
        Lives *L = nullptr;
        ~ReplacedReview() override { L->DiedAtWork = L->DiedAtWork || L->Working; }
        TReviewResult Review(const TReviewRequest &Request) override
        {
            L->Working = true;
            SetFileReview(std::make_shared<agenttest::ScriptedReview>());
            // Uses the object's own state after the replacement, as a real review does when its
            // modal loop ends.
            TReviewResult r = ScriptedReview::Review(Request);
            L->Working = false;
            return r;
        }
    };
    // The same trap for the documents, sprung in Write(). The other calls pass to Disk, which this
    // object holds itself, so the file is really written.
    struct ReplacedDocuments : TAgentDocuments {
        Lives *L = nullptr;
        std::shared_ptr<TAgentDocuments> Disk = MakeDiskDocuments();
        ~ReplacedDocuments() override { L->DiedAtWork = L->DiedAtWork || L->Working; }
        bool DocumentText(const QString &P, QString &T) override { return Disk->DocumentText(P, T); }
        void ViewLines(const QString &P, int &C, int &T) override { Disk->ViewLines(P, C, T); }
        TDocumentWrite Write(const TAgentPath &Path, const QString &Text, bool Exists,
                             bool &OpenedNow, QString &Error) override
        {
            L->Working = true;
            SetAgentDocuments(MakeDiskDocuments());
            const TDocumentWrite w = Disk->Write(Path, Text, Exists, OpenedNow, Error);
            L->Working = false;
            return w;
        }
        void PlaceCaret(const QString &, int, int, const TDiffRangeArray &, bool) override {}
    };
    // This review hides the fixture's member of the same name. Both records are declared outside
    // the block below so that they are still there when the objects die.
    Lives review, documents;
    {
        // Both pointers are moved into the slots and the block leaves no copy behind. A reference
        // held by the test would keep the objects alive whatever the tool did, and the test would
        // prove nothing.
        auto r = std::make_shared<ReplacedReview>();
        r->L = &review;
        auto d = std::make_shared<ReplacedDocuments>();
        d->L = &documents;
        SetFileReview(std::move(r));
        SetAgentDocuments(std::move(d));
    }
    const TToolOutput out = WriteEntireFileTool(QStringLiteral("c.css"), QStringLiteral("c{}\n"));
    EXPECT_TRUE(out.Saved) << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("c.css")), QByteArray("c{}\n"));
    EXPECT_FALSE(review.DiedAtWork) << "the review was freed while it ran";
    EXPECT_FALSE(documents.DiedAtWork) << "the documents were freed while they wrote";
}

TEST(SameTextLines, IgnoresTrailingBlanksAndTheFinalBreak)
{
    EXPECT_TRUE(SameTextLines(QStringLiteral("a \r\nb"), QStringLiteral("a\nb\n")));
    // A blank at the start of a line is a real difference; only those at the end are dropped.
    EXPECT_FALSE(SameTextLines(QStringLiteral("a\nb"), QStringLiteral("a\n b")));
    // One final break is forgiven. The second one here makes an extra empty line, and that counts.
    EXPECT_FALSE(SameTextLines(QStringLiteral("a\nb"), QStringLiteral("a\nb\n\n")));
}

} // namespace
