// The IDE tools' own rules: what an accepted review answers, how reviews
// are closed from outside, and the bridge's confinement and checks.

#include "AgentFixture.h"

#include "agents/bridge/ideagentbridge.h"
#include "agents/bridge/idetools.h"

#include <QDialog>
#include <QDir>
#include <QTimer>

#include <unistd.h>

namespace {

using agents::json;

// Text that equals the proposal apart from breaks and trailing blanks gives back the proposal
// itself. Otherwise the reviewed text stays but takes the proposal's breaks: "a\r\nc\r\n" against
// an LF proposal becomes "a\nc\n", while against a CR LF proposal "x\r\ny" is left alone.
TEST(IdeToolsProposal, AcceptedTextKeepsTheProposalsBreaksAndBytes)
{
    struct Case {
        const char *what, *reviewed, *proposed, *expected;
    } cases[] = {
        {"dialog edited with CR LF", "a\r\nb\r\n", "a\nb\n", "a\nb\n"},
        {"only trailing blanks differ", "a  \r\nb\r\n", "a\nb\n", "a\nb\n"},
        {"a real change stays", "a\r\nc\r\n", "a\nb\n", "a\nc\n"},
        {"CR LF proposal kept as reviewed", "x\r\ny", "x\r\nz", "x\r\ny"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agents::MatchProposal(c.reviewed, c.proposed), QString(c.expected)) << c.what;
}

TEST(IdeToolsUrls, FileUrlsRoundTrip)
{
    // The second path needs its "%" and "#" encoded: left bare, one would be read as the start of
    // an escape and the other as the start of a fragment, and the way back would give another
    // path.
    for (const QString &path :
         {QStringLiteral("/srv/my site/a b.css"), QStringLiteral("/x/ü%#.html")}) {
        const QString url = agents::PathToFileUrl(path);
        EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
        EXPECT_FALSE(url.contains(u' '));
        EXPECT_EQ(agents::FileUrlToPath(url), path);
    }
    // The scheme is matched whatever its case, and "%20" is decoded to a blank.
    EXPECT_EQ(agents::FileUrlToPath("FILE:///tmp/a%20b.css"), "/tmp/a b.css");
}

// A review that shows a real modal dialog until something closes it.
class DialogReview : public agents::TFileReview {
public:
    agents::TReviewResult Review(const agents::TReviewRequest &Request) override
    {
        QDialog d;
        // The observer gets the dialog before the loop starts, which is how a call from outside
        // can close it. It gets null afterwards, because the dialog is on this stack and the
        // pointer must not be used again.
        if (Request.Observer)
            Request.Observer(&d);
        // Fires inside exec(), which blocks this function until the dialog is closed.
        if (WhileShown)
            QTimer::singleShot(50, WhileShown);
        const int r = d.exec();
        if (Request.Observer)
            Request.Observer(nullptr);
        return {r == QDialog::Accepted ? agents::TReviewOutcome::Accepted
                                       : agents::TReviewOutcome::Denied,
                {},
                {}};
    }
    // Has to lead to the dialog being closed, or exec() never returns and the test hangs.
    std::function<void()> WhileShown;
};

// Puts a real modal dialog in the review slot, so that closing from outside can be tested. Tests
// that need a fixed answer install the inherited scripted review in its place.
class IdeToolsReview : public agenttest::AgentTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that nothing it sets up can displace the dialog installed below.
        AgentTest::SetUp();
        dialog = std::make_shared<DialogReview>();
        agents::SetFileReview(dialog);
    }
    // Old and new path are the same because the bridge refuses a differing pair as a rename.
    json diffArgs(const char *Tab)
    {
        return {{"old_file_path", "a.css"},
                {"new_file_path", "a.css"},
                {"new_file_contents", "b{}"},
                {"tab_name", Tab}};
    }
    std::shared_ptr<DialogReview> dialog;
    agents::TIdeTools tools;
};

TEST_F(IdeToolsReview, CloseTabRejectsAndCancellationLeavesTheCallUnanswered)
{
    put("a.css", "a{}");
    // Runs while ToolOpenDiff is still waiting in its modal loop. Closing an unknown tab answers
    // TAB_CLOSED all the same but leaves the open diff alone; only "mine" ends it.
    dialog->WhileShown = [this] {
        EXPECT_EQ(tools.ToolCloseTab({{"tab_name", "other"}}), agents::TextResult("TAB_CLOSED"));
        EXPECT_EQ(tools.FActiveDiffs.size(), 1u);
        tools.ToolCloseTab({{"tab_name", "mine"}});
    };
    const auto rejected = tools.ToolOpenDiff(nullptr, "1", diffArgs("mine"));
    ASSERT_TRUE(rejected);
    EXPECT_EQ(*rejected, agents::TextResult(QStringList{"DIFF_REJECTED", "mine"}));
    EXPECT_TRUE(tools.FActiveDiffs.empty());

    // Only the address matters: it stands for the connection, and the value is not used.
    const int conn = 0;
    dialog->WhileShown = [this, &conn] { tools.CancelDiffsOfConnection(&conn); };
    // No value means that no answer is sent. That sets a cancelled call apart from a rejected one,
    // which answers DIFF_REJECTED.
    EXPECT_FALSE(tools.ToolOpenDiff(&conn, "2", diffArgs("t")).has_value());
    dialog->WhileShown = [this] { tools.CancelRequest("3"); };
    EXPECT_FALSE(tools.ToolOpenDiff(nullptr, "3", diffArgs("t")).has_value());
    // The missing path must be found before a dialog is shown: WhileShown still cancels request
    // "3", so a dialog opened for "4" would stay open.
    EXPECT_EQ(*tools.ToolOpenDiff(nullptr, "4", {{"tab_name", "x"}}),
              agents::ErrorResult("openDiff: no file path provided"));
}

TEST_F(IdeToolsReview, BridgeConfinesPathsAndChecksTheFileAfterReview)
{
    agents::TIDEAgentBridge bridge(root);
    const struct {
        const char *path, *error;
    } refused[] = {
        {"", "A file path is required."},
        {"*.css", "This tool requires a named local file."},
        {"FTP::site\\a|b", "This tool requires a named local file."},
        {"../outside.txt", "File is outside this session's project. Open it in the IDE first."},
        {"/etc/passwd", "File is outside this session's project. Open it in the IDE first."},
    };
    for (const auto &r : refused) {
        // A refusal is an exception, so getting past the call is the failure.
        try {
            bridge.ResolveSessionPath(r.path);
            ADD_FAILURE() << r.path;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), r.error) << r.path;
        }
    }
    // A backslash counts as a separator, and the file need not exist to be resolved.
    EXPECT_EQ(bridge.ResolveSessionPath("sub\\x.css").FullPath, root + "/sub/x.css");

    // The 8 MB limit of readDocument, to the byte.
    put("big.txt", QByteArray(8388608, 'a'));
    EXPECT_NO_THROW(bridge.ReadDocument({{"filePath", "big.txt"}}));
    put("big.txt", QByteArray(8388609, 'a'));
    EXPECT_THROW(bridge.ReadDocument({{"filePath", "big.txt"}}), std::runtime_error);

    // A file changed on disk during the review is not overwritten.
    put("a.css", "a{}");
    agents::SetFileReview(review);
    review->Answer = {agents::TReviewOutcome::Accepted, {}, {}};
    // A plain pointer is enough, as the fixture's own member keeps the scripted review alive once
    // the slot is given to another.
    agenttest::ScriptedReview *scripted = review.get();
    // Runs During before the inner review answers, which is after the bridge has read the file and
    // before it saves.
    struct Touching : agents::TFileReview {
        agenttest::ScriptedReview *Inner;
        std::function<void()> During;
        agents::TReviewResult Review(const agents::TReviewRequest &Request) override
        {
            During();
            return Inner->Review(Request);
        }
    };
    auto touching = std::make_shared<Touching>();
    touching->Inner = scripted;
    touching->During = [this] { put("a.css", "changed{}"); };
    agents::SetFileReview(touching);
    EXPECT_EQ(bridge.ReviewAndSave("1", diffArgs("t")),
              agents::ErrorResult("File changed on disk during review. Read it again."));
    EXPECT_EQ(read("a.css"), "changed{}");

    // An empty lambda and not nullptr: During is called unchecked, and calling an empty
    // std::function throws.
    touching->During = [] {};
    const json saved = bridge.ReviewAndSave("2", diffArgs("t"));
    EXPECT_EQ(saved["content"][0]["text"], "FILE_SAVED");
    EXPECT_EQ(read("a.css"), "b{}");
    EXPECT_EQ(
        bridge.ReviewAndSave(
            "3",
            {{"new_file_path", "a.css"}, {"old_file_path", "b.css"}, {"new_file_contents", ""}}),
        agents::ErrorResult("Renaming through openDiff is not supported; use the same path."));
    // Here the key is missing altogether. Taking that for an empty text would wipe the file.
    EXPECT_EQ(bridge.ReviewAndSave("4", {{"new_file_path", "a.css"}}),
              agents::ErrorResult("new_file_contents is required (an empty string is allowed)."));
}

TEST_F(IdeToolsReview, SessionPathsGoThroughNoLink)
{
    // A sibling of the project inside the temporary folder, so a path that escapes lands where the
    // test can see it.
    const QString outside = QFileInfo(tmp.path()).canonicalFilePath() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(root + "/real"));
    ASSERT_EQ(::symlink(qPrintable(outside), qPrintable(root + "/link-out")), 0);
    // Its target does not exist, so an existence test that follows links would take the link for a
    // new file name.
    ASSERT_EQ(::symlink(qPrintable(outside + "/none.txt"), qPrintable(root + "/dangling")), 0);
    ASSERT_EQ(::symlink(qPrintable(root + "/real"), qPrintable(root + "/link-in")), 0);
    agents::TIDEAgentBridge bridge(root);
    const struct {
        const char *path;
        const char *refusal; // empty: allowed
    } cases[] = {
        {"link-out/x.txt", "goes through the symbolic link \"link-out\""}, // a folder outside
        {"link-out/newdir/x.txt", "goes through the symbolic link \"link-out\""},
        {"dangling", "\"dangling\" is a symbolic link"}, // a write would create its target
        {"link-in/new/x.css", "goes through the symbolic link \"link-in\""}, // stays inside
        {"real/../real/y.css", ""},
        {"../outside/x.txt", "File is outside this session's project."},
    };
    for (const auto &c : cases) {
        // Stays empty when the path is accepted, which is what the cases with an empty refusal
        // expect.
        QString refusal;
        try {
            bridge.ResolveSessionPath(c.path);
        } catch (const std::runtime_error &e) {
            refusal = QString::fromUtf8(e.what());
        }
        if (!*c.refusal)
            EXPECT_TRUE(refusal.isEmpty()) << c.path << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal)))
                << c.path << ": " << refusal.toStdString();
    }
    // Nothing is reviewed, or created outside, through such a path.
    agents::SetFileReview(review);
    // Goes through Call, the entry by tool name, to show that the path check comes before the
    // review and before any folder is made.
    EXPECT_THROW(bridge.Call("1", "openDiff",
                             {{"new_file_path", "link-out/newdir/x.txt"},
                              {"new_file_contents", "x"},
                              {"tab_name", "t"}},
                             {}),
                 std::runtime_error);
    EXPECT_EQ(review->Calls, 0);
    EXPECT_FALSE(QFileInfo::exists(outside + "/newdir"));
}

TEST_F(IdeToolsReview, TheReviewShowsTheWholePathAndOnlyTheChoicesThatReachTheAgent)
{
    put("a.css", "a{}");
    agents::SetFileReview(review);
    // Claude Code writes the file itself: a deny message could not reach it.
    ASSERT_TRUE(tools.ToolOpenDiff(nullptr, "1", diffArgs("t")));
    // The request named the file as "a.css", so the full path shows that it was resolved before
    // the user saw it.
    EXPECT_EQ(review->LastFullPath, root + "/a.css");
    EXPECT_TRUE(review->LastHidesDenyMessage);
    // A Codex session answers the message back.
    agents::TIDEAgentBridge bridge(root);
    bridge.ReviewAndSave("2", diffArgs("t"));
    EXPECT_EQ(review->LastFullPath, root + "/a.css");
    EXPECT_FALSE(review->LastHidesDenyMessage);
}

} // namespace
