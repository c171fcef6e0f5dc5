// Every tool call asks first: a call the user does not allow does nothing.

#include "AgentFixture.h"

#include "agents/bridge/idetools.h"
#include "agents/tools/agenttools.h"
#include "agents/tools/toolconsent.h"

#include "foundation/prompts.h"
#include "language/libraries/externalLibraryAPI_project.h"

using namespace agents;
using agenttest::AgentTest;
using agenttest::waitFor;

namespace {

// Stands in for the user: it notes each question as tool, a bar and summary, and gives the preset
// answer at once, so a test can check both what was asked and what the answer led to.
class Consent : public TToolConsent {
public:
    // Refuses unless a test sets it, so a test that forgets to allow a call sees a denial, not a
    // change on disk.
    bool Answer = false;
    QStringList Asked;
    bool Allow(const QString &Tool, const QString &Summary) override
    {
        Asked << Tool + u'|' + Summary;
        return Answer;
    }
};

class AgentToolTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        consent = std::make_shared<Consent>();
        // The fixture keeps its own pointer, so a test can change the answer and read the
        // questions after the tools have started using it.
        SetToolConsent(consent);
    }
    void TearDown() override
    {
        SetToolConsent(nullptr);
        AgentTest::TearDown();
    }
    // The result comes through a callback, so this waits for it and lets a test read like a plain
    // call. A failed wait is recorded with EXPECT, because ASSERT can't be used in a function that
    // returns a value.
    TToolOutput run(const QString &Name, const char *Json)
    {
        TToolOutput out;
        bool done = false;
        RunAgentTool(Name, nlohmann::ordered_json::parse(Json), QStringLiteral("id"),
                     [&](const TToolOutput &O) {
                         out = O;
                         done = true;
                     });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return out;
    }
    std::shared_ptr<Consent> consent;
};

TEST_F(AgentToolTest, ADeniedCallDoesNothing)
{
    // The question is still asked with this setting, as the recorded entry below shows.
    foundation::Options.Tools.AIToolsWritePermission = 2;
    const TToolOutput out =
        run(QStringLiteral("write_entire_file"), R"({"path":"x.css","content":"x{}"})");
    EXPECT_TRUE(out.Result.startsWith(QStringLiteral("# Tool Denied")));
    // Comparing the whole list also proves that the user was asked exactly once.
    EXPECT_EQ(consent->Asked,
              QStringList{QStringLiteral("write_entire_file|write_entire_file: x.css")});
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/x.css")));
}

TEST_F(AgentToolTest, AllowedCallsRunWithTheirDefaults)
{
    // The calls below build on each other: the first writes x.css, and the others read, find and
    // change that same file.
    consent->Answer = true;
    foundation::Options.Tools.AIToolsWritePermission = 2;
    TToolOutput out =
        run(QStringLiteral("write_entire_file"), R"({"path":"x.css","content":"x{}"})");
    // The content was sent without a line break; the file ends with CR LF.
    EXPECT_EQ(read(QStringLiteral("x.css")), QByteArray("x{}\r\n"));
    out = run(QStringLiteral("read_file"), R"({"path":"x.css"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("  1 | x{}"))) << qPrintable(out.Result);
    out = run(QStringLiteral("search_content"), R"({"search_text":"x{"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("x.css"))) << qPrintable(out.Result);
    out = run(QStringLiteral("glob"), R"({"pattern":"*.css"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("  x.css"))) << qPrintable(out.Result);
    // Only the matched text is replaced, so the CR LF after it stays.
    out =
        run(QStringLiteral("apply_diff"),
            R"({"path":"x.css","diff_blocks":[{"search_content":"x{}","replace_content":"y{}"}]})");
    EXPECT_EQ(read(QStringLiteral("x.css")), QByteArray("y{}\r\n"));
}

TEST(ToolConsentDefault, AsksAndTakesNoForAnAnswerWhenNobodyAnswers)
{
    SetToolConsent(nullptr);
    int asked = 0;
    foundation::ScopedPromptHandlers handlers(
        {}, [&](const QString &, foundation::MessageKind, foundation::PromptButtons,
                foundation::PromptAnswer Default, const QString &) {
            ++asked;
            // Handing back the prompt's own default plays a user who never answers; the call is
            // refused only if that default means no.
            return Default;
        });
    EXPECT_FALSE(ToolConsent().Allow(QStringLiteral("read_file"), QStringLiteral("read_file: a")));
    EXPECT_EQ(asked, 1);
}

} // namespace

namespace {

// search_php_symbols: the project's declarations, found by exact name with
// or without their class, shown with a line around each and nearby ones
// joined; no document needs to be open.
class PhpSymbols : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        savedProject = language::CurrentProjectHook;
        language::CurrentProjectHook = [this](QString &Name, language::TProjectFolder &Folder) {
            Name = QStringLiteral("site");
            Folder.RootFolder = root;
            return true;
        };
        // The index forgets its items when the project changes: it learns
        // the project before the test's items go in.
        language::ReloadProjectPhpItems();
    }
    void TearDown() override
    {
        language::ProjectPhpItems.clear();
        // The hook set above captures this fixture, so it must not outlive it.
        language::CurrentProjectHook = savedProject;
        AgentTest::TearDown();
    }
    // A method of Foo declared on each of Lines (1-based) of a 20-line file.
    QString fileWithMethodsOn(const QString &Name, QList<int> Lines)
    {
        QByteArray text;
        QList<int> starts;
        for (int i = 1; i <= 20; ++i) {
            starts << int(text.size()) + 1;
            text += "l" + QByteArray::number(i) + "\r\n";
        }
        const QString path = put(Name, text);
        for (int line : Lines) {
            language::TPhpItem item;
            item.Name = QStringLiteral("bar%1").arg(line);
            item.ClassName = QStringLiteral("Foo");
            item.ItemType = language::pitFunction;
            item.Start = starts[line - 1];
            item.FilePath = path;
            // Adds to the index without clearing it, so the files of several calls can be searched
            // together.
            language::ProjectPhpItems << item;
        }
        return path;
    }
    std::function<bool(QString &, language::TProjectFolder &)> savedProject;
};

TEST_F(PhpSymbols, FoundByExactNameAndShownWithTheLinesAround)
{
    const QString near = fileWithMethodsOn(QStringLiteral("near.php"), {10, 12});
    const QString apart = fileWithMethodsOn(QStringLiteral("apart.php"), {10, 13});
    for (const char *symbol : {"Foo::bar10", "Foo->bar10", "Foo.bar10", "bar10"}) {
        const QString out = SearchPhpSymbols(QString::fromLatin1(symbol));
        // Checks for a part of the output, since apart.php declares bar10 too and adds a block of
        // its own.
        EXPECT_TRUE(
            out.contains("# " + near + "\r\n  9 | l9\r\n 10 | l10\r\n 11 | l11\r\n----\r\n"))
            << symbol << "\n"
            << qPrintable(out);
    }
    // The class name must match in case as well.
    EXPECT_TRUE(SearchPhpSymbols(QStringLiteral("foo::bar10")).isEmpty());

    // Lines 10 and 12 share one range; 10 and 13 make two.
    language::ProjectPhpItems.clear();
    fileWithMethodsOn(QStringLiteral("near.php"), {10, 12});
    // One shared name makes a single search hit both declarations.
    for (language::TPhpItem &i : language::ProjectPhpItems)
        i.Name = QStringLiteral("same");
    QString out = SearchPhpSymbols(QStringLiteral("same"));
    EXPECT_EQ(out,
              "# " + near +
                  "\r\n  9 | l9\r\n 10 | l10\r\n 11 | l11\r\n 12 | l12\r\n 13 | l13\r\n----\r\n");
    language::ProjectPhpItems.clear();
    fileWithMethodsOn(QStringLiteral("apart.php"), {10, 13});
    for (language::TPhpItem &i : language::ProjectPhpItems)
        i.Name = QStringLiteral("same");
    out = SearchPhpSymbols(QStringLiteral("same"));
    // The ranges 9 to 11 and 12 to 14 touch but share no line, so they stay apart.
    EXPECT_EQ(out,
              "# " + apart +
                  "\r\n  9 | l9\r\n 10 | l10\r\n 11 | l11\r\n----\r\n 12 | l12\r\n 13 | l13\r\n"
                  " 14 | l14\r\n----\r\n");
}

} // namespace
