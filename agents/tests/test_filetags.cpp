// File tags in a reply: the chat holds replies as escaped HTML, so the tags
// and their content arrive escaped and are carried out in reply order.

#include "AgentFixture.h"

#include "agents/tags/idefiletags.h"

using namespace agents;
using agenttest::AgentTest;

namespace {

// Adds nothing to the shared fixture. The tests use its put() and read() for files under root, and
// its scripted review, whose Calls counter shows whether a write got as far as asking.
class FileTagTest : public AgentTest {};

// Builds the escaped tag around a diff. Diff goes in as it stands, so the caller escapes its
// markers and ends it with a newline. Both arguments are filled in one pass, so a "%2" inside Name
// would stay as text.
QString diffTag(const QString &Name, const QString &Diff)
{
    return QStringLiteral("&lt;apply_diff_content name=&quot;%1&quot; reason=&quot;fix&quot;&gt;\n"
                          "&lt;diff&gt;\n%2&lt;/diff&gt;\n&lt;/apply_diff_content&gt;")
        .arg(Name, Diff);
}

TEST_F(FileTagTest, TagsRunInReplyOrder)
{
    // The file has CR LF while the diff below has bare LF. The search must match all the same, and
    // the replaced line must keep the file's own CR LF.
    put(QStringLiteral("a.css"), "a { color: red; }\r\n");
    const QString reply =
        QStringLiteral("<p>First the colour:</p>") +
        diffTag(QStringLiteral("a.css"),
                QStringLiteral("&lt;&lt;&lt;&lt;&lt;&lt;&lt; SEARCH\n:start_line:1\n-------\n"
                               "a { color: red; }\n=======\na { color: blue; }\n"
                               "&gt;&gt;&gt;&gt;&gt;&gt;&gt; REPLACE\n")) +
        QStringLiteral(
            "<p>then a new sheet:</p>&lt;write_to_ide_file_content name=&quot;b.css&quot;&gt;\n"
            "b { content: &quot;&amp;lt;div&amp;gt;&quot;; }\n"
            "&lt;/write_to_ide_file_content&gt;<p>done</p>");
    EXPECT_TRUE(ContainsIDEFileTags(reply));
    QString results, statuses;
    EXPECT_TRUE(ProcessIDEFileTags(reply, results, statuses));
    // indexOf gives -1 for a missing heading, so diffAt is checked against 0 first; writeAt >
    // diffAt then proves both that the second heading exists and that it comes later.
    const int diffAt = int(results.indexOf(QStringLiteral("# Diff Application Result")));
    const int writeAt = int(results.indexOf(QStringLiteral("# File Creation Result")));
    EXPECT_GE(diffAt, 0) << qPrintable(results);
    EXPECT_GT(writeAt, diffAt);
    // Two tags give one CR LF: it separates the statuses and does not end each of them.
    EXPECT_EQ(statuses.count(QStringLiteral("\r\n")), 1) << qPrintable(statuses);
    EXPECT_EQ(read(QStringLiteral("a.css")), QByteArray("a { color: blue; }\r\n"));
    // One level of escaping is undone: the text shows an escaped tag, not a tag.
    EXPECT_EQ(read(QStringLiteral("b.css")), QByteArray("b { content: \"&lt;div&gt;\"; }\n"));
    // The mark set while a file is written must be gone afterwards, or the next tag for a.css
    // would be held back.
    EXPECT_FALSE(IsFileWriteInProgress(QStringLiteral("a.css")));
}

TEST_F(FileTagTest, EndsWithoutNewlineDropsBothOuterBreaks)
{
    QString results, statuses;
    ProcessIDEFileTags(QStringLiteral("&lt;write_to_ide_file_content name=&quot;c.txt&quot; "
                                      "ends_without_newline=&quot;yes&quot;&gt;\r\nx\r\ny\r\n"
                                      "&lt;/write_to_ide_file_content&gt;"),
                       results, statuses);
    // The content is "\r\nx\r\ny\r\n". The break after the opening tag and the one before the
    // closing tag go, the one between x and y stays.
    EXPECT_EQ(read(QStringLiteral("c.txt")), QByteArray("x\r\ny"));
}

TEST_F(FileTagTest, MalformedTagsAnswerOrStop)
{
    struct Case {
        const char *Name;
        QString Reply;
        const char *Result; // empty: skipped without a result
    };
    const Case cases[] = {
        {"diff without inner tags",
         QStringLiteral(
             "&lt;apply_diff_content name=&quot;a.css&quot;&gt;x&lt;/apply_diff_content&gt;"),
         "Error: Invalid apply_diff_content tag structure - missing <diff> tags."},
        {"write without a name",
         QStringLiteral("&lt;write_to_ide_file_content&gt;x&lt;/write_to_ide_file_content&gt;"),
         "Error: No filename provided in the write_to_ide_file_content tag."},
        {"diff without a name",
         QStringLiteral(
             "&lt;apply_diff_content&gt;&lt;diff&gt;x&lt;/diff&gt;&lt;/apply_diff_content&gt;"),
         "Error: No filename provided in the apply_diff_content tag."},
        {"no closing marker",
         QStringLiteral("&lt;write_to_ide_file_content name=&quot;d.css&quot;&gt;x"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QString results, statuses;
        // False covers both a tag answered with an error and one passed over in silence; only the
        // result text tells them apart.
        EXPECT_FALSE(ProcessIDEFileTags(c.Reply, results, statuses));
        EXPECT_EQ(results, QString::fromUtf8(c.Result));
    }
    // Without a closing marker the content may be incomplete, so nothing is written.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/d.css")));
    EXPECT_EQ(review->Calls, 0);
}

TEST_F(FileTagTest, ASecondTagForTheSameFileWaitsItsTurn)
{
    // Takes the mark by hand, as a first tag still at work would hold it.
    ASSERT_TRUE(BeginFileWrite(QStringLiteral("e.css")));
    QString result, status;
    EXPECT_FALSE(
        ProcessWriteTag(QStringLiteral("&lt;write_to_ide_file_content name=&quot;e.css&quot;&gt;"
                                       "x&lt;/write_to_ide_file_content&gt;"),
                        result, status));
    // An empty result together with false means "not yet"; an error would have left text for the
    // AI.
    EXPECT_TRUE(result.isEmpty());
    // Each successful BeginFileWrite needs its EndFileWrite. Releasing the mark does not run the
    // waiting tag, so e.css still does not exist.
    EndFileWrite(QStringLiteral("e.css"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/e.css")));
}

} // namespace
