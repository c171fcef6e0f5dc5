// Diff blocks: every block must match the file exactly, line by line; one
// that does not leaves the file as it was and says which block failed.

#include "AgentFixture.h"

#include "agents/diffs/diffblocks.h"

using namespace agents;
using agenttest::AgentTest;

namespace {

QByteArray numbered(int Count)
{
    QByteArray t;
    for (int i = 1; i <= Count; ++i)
        t += "line" + QByteArray::number(i) + "\r\n";
    return t;
}

TDiffEdit block(int Start, const char *Search, const char *Replace)
{
    TDiffEdit b;
    b.StartLine = Start;
    b.SearchContent = QString::fromUtf8(Search);
    b.ReplaceContent = QString::fromUtf8(Replace);
    return b;
}

class DiffTest : public AgentTest {};

TEST(DiffBlock, MatchesLineByLineExactly)
{
    struct Case {
        const char *Name;
        const char *Text;
        TDiffEdit Block;
        const char *Expected; // null: the block fails
        const char *Error;    // part of the error text
    };
    const Case cases[] = {
        {"exact", "a\r\nb\r\nc", block(0, "b", "B"), "a\r\nB\r\nc", ""},
        {"several lines", "a\r\nb\r\nc\r\nd", block(0, "b\r\nc", "x"), "a\r\nx\r\nd", ""},
        {"start line picks the later copy", "x\r\ny\r\nx\r\ny", block(3, "x", "z"),
         "x\r\ny\r\nz\r\ny", ""},
        {"trailing blank differs", "a\r\nb \r\nc", block(0, "b", "B"), nullptr,
         "No match found for search content"},
        {"indentation differs", "a\r\n  b\r\nc", block(0, "\tb", "B"), nullptr, "No match"},
        {"letter case differs", "a\r\nB\r\nc", block(0, "b", "x"), nullptr, "No match"},
        {"not found after the start line", "a\r\nb\r\nc", block(3, "a", "x"), nullptr,
         "No match found for search content starting at line 3"},
        {"ambiguous without a start line", "x\r\ny\r\nx", block(0, "x", "z"), nullptr,
         "Multiple matches found (2 occurrences)"},
        {"start line past the end", "a\r\nb", block(5, "a", "x"), nullptr,
         "Invalid start line: 5. File has 2 lines."},
        {"identical contents", "a\r\nb", block(0, "a", "a"), nullptr, "identical"},
        {"line numbers copied from read_file", "a\r\nb", block(0, "  1 | a", "x"), nullptr,
         "includes line numbers"},
        {"first lines replaced by nothing", "a\r\nb\r\nc", block(0, "a\r\nb", ""), "c", ""},
        {"final break kept", "a\r\nb\r\n", block(0, "a", "A"), "A\r\nb\r\n", ""},
        {"LF text", "a\nb\nc", block(0, "b", "B"), "a\r\nB\r\nc", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QString text = QString::fromUtf8(c.Text);
        const QString before = text;
        QString error;
        TDiffRange range;
        const bool ok = ApplyDiffBlock(text, c.Block, error, range);
        if (c.Expected) {
            EXPECT_TRUE(ok) << qPrintable(error);
            EXPECT_EQ(text, QString::fromUtf8(c.Expected));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(text, before);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << qPrintable(error);
        }
    }
}

TEST(DiffBlock, MultipleMatchesNameTheFirstLine)
{
    QString text = QStringLiteral("a\r\nx\r\nb\r\nx");
    QString error;
    TDiffRange range;
    EXPECT_FALSE(ApplyDiffBlock(text, block(0, "x", "y"), error, range));
    EXPECT_TRUE(error.contains(QStringLiteral("start_line: 2 for the first occurrence")));
}

TEST_F(DiffTest, LaterBlocksAreLookedForPastTheLinesEarlierOnesAdded)
{
    put(QStringLiteral("f.css"), numbered(40));
    TDiffEditArray blocks{block(30, "line30", "THIRTY"),
                          block(10, "line10", "ten\r\nten-b\r\nten-c\r\nten-d")};
    const TToolOutput out = ApplyDiffs(QStringLiteral("f.css"), blocks);
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Successfully applied 2 diff(s)")))
        << qPrintable(out.Result);
    const QByteArray after = read(QStringLiteral("f.css"));
    EXPECT_TRUE(after.contains("line9\r\nten\r\nten-b\r\nten-c\r\nten-d\r\nline11"));
    EXPECT_TRUE(after.contains("line29\r\nTHIRTY\r\nline31"));
    EXPECT_TRUE(after.endsWith("line40\r\n"));
    EXPECT_EQ(review->Calls, 1);
}

TEST_F(DiffTest, OneFailingBlockLeavesTheFileUntouched)
{
    const QByteArray original = numbered(12);
    put(QStringLiteral("f.css"), original);
    // Sorted by start line, the block without one comes first.
    TDiffEditArray blocks{block(9, "line9", "nine"), block(0, "nope", "x"),
                          block(2, "line2", "two")};
    const TToolOutput out = ApplyDiffs(QStringLiteral("f.css"), blocks);
    EXPECT_TRUE(out.Result.contains(QStringLiteral("1 of 3 diff blocks failed to match.")))
        << qPrintable(out.Result);
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Diff block 1 failed: No match found")));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("No changes were made to the file.")));
    EXPECT_EQ(out.Status, QStringLiteral("Diff failed: search content not found"));
    EXPECT_EQ(read(QStringLiteral("f.css")), original);
    EXPECT_EQ(review->Calls, 0);
}

TEST_F(DiffTest, OverlappingBlocksFailTogether)
{
    const QByteArray original = numbered(6);
    put(QStringLiteral("f.css"), original);
    // The second block's lines were already replaced by the first.
    TDiffEditArray blocks{block(2, "line2\r\nline3", "X"), block(3, "line3\r\nline4", "Y")};
    const TToolOutput out = ApplyDiffs(QStringLiteral("f.css"), blocks);
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Diff block 2 failed")))
        << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("f.css")), original);
}

TEST_F(DiffTest, ASingleFailingBlockSaysWhy)
{
    put(QStringLiteral("f.css"), "x\r\nx\r\n");
    const TToolOutput out = ApplyDiffs(QStringLiteral("f.css"), {block(0, "x", "y")});
    EXPECT_TRUE(
        out.Result.contains(QStringLiteral("The search_content was not found in the file.")));
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Multiple matches found")));
    EXPECT_FALSE(out.Result.contains(QStringLiteral("diff blocks failed to match")));
}

TEST_F(DiffTest, TheReviewDecides)
{
    const QByteArray original = "a\r\nb\r\n";
    put(QStringLiteral("f.css"), original);
    review->Answer = {TReviewOutcome::DeniedWithMessage, {}, QStringLiteral("not now")};
    TToolOutput out = ApplyDiffs(QStringLiteral("f.css"), {block(0, "a", "A")});
    EXPECT_TRUE(out.Result.contains(QStringLiteral("User message: not now")));
    EXPECT_EQ(out.Status, QStringLiteral("Diff rejected: not now"));
    EXPECT_EQ(read(QStringLiteral("f.css")), original);

    review->Answer = {TReviewOutcome::Denied, {}, {}};
    out = ApplyDiffs(QStringLiteral("f.css"), {block(0, "a", "A")});
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Do not immediately retry")));
    EXPECT_EQ(read(QStringLiteral("f.css")), original);

    // The user keeps only part of the change.
    review->Answer = {TReviewOutcome::Accepted, QStringLiteral("a\r\nB\r\n"), {}};
    review->EchoProposal = false;
    out = ApplyDiffs(QStringLiteral("f.css"), {block(0, "a", "A"), block(0, "b", "B")});
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Partially applied diffs")))
        << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("f.css")), QByteArray("a\r\nB\r\n"));

    // Write permission 2 writes without asking.
    foundation::Options.Tools.AIToolsWritePermission = 2;
    const int calls = review->Calls;
    out = ApplyDiffs(QStringLiteral("f.css"), {block(0, "B", "C")});
    EXPECT_EQ(review->Calls, calls);
    EXPECT_EQ(read(QStringLiteral("f.css")), QByteArray("a\r\nC\r\n"));
}

TEST(DiffMarkers, ValidationCatchesMisplacedMarkers)
{
    struct Case {
        const char *Text;
        const char *Error; // empty: sound
    };
    const Case cases[] = {
        {"<<<<<<< SEARCH\n:start_line:3\n-------\na\n=======\nb\n>>>>>>> REPLACE\n", ""},
        {"=======\n", "marker '=======' found at line 1. Expected: <<<<<<< SEARCH"},
        {"<<<<<<< SEARCH\na\n>>>>>>> REPLACE\n", "Expected: ======="},
        {"<<<<<<< SEARCH\na\n=======\nb\n=======\n", "Expected: >>>>>>> REPLACE"},
        {"<<<<<<< SEARCH\na\n", "Expected '=======' was not found."},
        {"<<<<<<< SEARCH\n:start_line:3\n-------\na\n=======\n:start_line:3\n-------\nb\n"
         ">>>>>>> REPLACE\n",
         "line marker ':start_line:3' found in REPLACE section at line 6"},
        {"<<<<<<< SEARCH\n:3\n-------\na\n=======\n-------\nb\n>>>>>>> REPLACE\n",
         "'-------' separator found immediately after '=======' at line 6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        QString error;
        const bool ok = ValidateDiffMarkers(QString::fromUtf8(c.Text), error);
        EXPECT_EQ(ok, !*c.Error) << qPrintable(error);
        if (*c.Error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.Error))) << qPrintable(error);
        }
    }
}

TEST(DiffMarkers, ParsingReadsStartLinesSeparatorsAndEscapes)
{
    const TDiffEditArray blocks = ParseDiffBlocks(
        QStringLiteral("<<<<<<< SEARCH\n:start_line: 12:\n-------\n\n  "
                       "a\n\\=======\n=======\n\nb\n\\>>>>>>> REPLACE\n"
                       ">>>>>>> REPLACE\n"
                       "<<<<<<< SEARCH\n:7\nno separator\n=======\nx\n>>>>>>> REPLACE\n"
                       "<<<<<<< SEARCH\nleft open\n"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].StartLine, 12);
    EXPECT_EQ(blocks[0].SearchContent, QStringLiteral("  a\r\n======="));
    EXPECT_EQ(blocks[0].ReplaceContent, QStringLiteral("b\r\n>>>>>>> REPLACE"));
    EXPECT_EQ(blocks[1].StartLine, 7);
    EXPECT_EQ(blocks[1].ErrorMsg, QStringLiteral("MISSING_SEPARATOR"));

    QString text = QStringLiteral("a");
    QString error;
    TDiffRange range;
    EXPECT_FALSE(ApplyDiffBlock(text, blocks[1], error, range));
    EXPECT_TRUE(error.contains(QStringLiteral("Missing '-------' separator")));
}

TEST_F(DiffTest, JsonBlocksAreCheckedBeforeAnythingIsApplied)
{
    const QByteArray original = "a\r\nb\r\n";
    put(QStringLiteral("f.css"), original);
    TToolOutput out = ApplyDiffBlocksTool(QStringLiteral("f.css"), nlohmann::json::array(), {});
    EXPECT_EQ(out.Result, QStringLiteral("Error: No diff blocks provided"));
    EXPECT_TRUE(out.Error);

    out = ApplyDiffBlocksTool(
        QStringLiteral("f.css"),
        nlohmann::json::parse(R"([{"search_content":"a","replace_content":"A"},{"start_line":2}])"),
        {});
    EXPECT_TRUE(
        out.Result.startsWith(QStringLiteral("Error: Empty search_content in diff block 2")));

    out = ApplyDiffBlocksTool(
        QStringLiteral("f.css"),
        nlohmann::json::parse(R"([{"search_content":"a","replace_content":"A"}, 5])"), {});
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Empty search content is not allowed")))
        << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("f.css")), original);

    // The array may come as a JSON text.
    out = ApplyDiffBlocksTool(
        QStringLiteral("f.css"),
        nlohmann::json(R"([{"start_line":"2","search_content":"b","replace_content":"B"}])"), {});
    EXPECT_TRUE(out.Result.contains(QStringLiteral("Successfully applied 1 diff(s)")))
        << qPrintable(out.Result);
    EXPECT_EQ(read(QStringLiteral("f.css")), QByteArray("a\r\nB\r\n"));
}

TEST(DiffRanges, LinesMoveWithTheChangesAboveThem)
{
    const TDiffRangeArray ranges{{2, 3, 2}, {10, 10, -1}};
    EXPECT_EQ(RemapLineThroughRanges(0, ranges), 0);
    EXPECT_EQ(RemapLineThroughRanges(3, ranges), 2);
    EXPECT_EQ(RemapLineThroughRanges(5, ranges), 7);
    EXPECT_EQ(RemapLineThroughRanges(10, ranges), 12);
    EXPECT_EQ(RemapLineThroughRanges(20, ranges), 21);
}

} // namespace
