// Every tool call asks first: a call the user does not allow does nothing.

#include "AgentFixture.h"

#include "agents/tools/agenttools.h"
#include "agents/tools/toolconsent.h"

#include "foundation/prompts.h"

using namespace agents;
using agenttest::AgentTest;
using agenttest::waitFor;

namespace {

class Consent : public TToolConsent {
public:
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
        SetToolConsent(consent);
    }
    void TearDown() override
    {
        SetToolConsent(nullptr);
        AgentTest::TearDown();
    }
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
    foundation::Options.Tools.AIToolsWritePermission = 2;
    const TToolOutput out =
        run(QStringLiteral("write_entire_file"), R"({"path":"x.css","content":"x{}"})");
    EXPECT_TRUE(out.Result.startsWith(QStringLiteral("# Tool Denied")));
    EXPECT_EQ(consent->Asked,
              QStringList{QStringLiteral("write_entire_file|write_entire_file: x.css")});
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/x.css")));
}

TEST_F(AgentToolTest, AllowedCallsRunWithTheirDefaults)
{
    consent->Answer = true;
    foundation::Options.Tools.AIToolsWritePermission = 2;
    TToolOutput out =
        run(QStringLiteral("write_entire_file"), R"({"path":"x.css","content":"x{}"})");
    EXPECT_EQ(read(QStringLiteral("x.css")), QByteArray("x{}\r\n"));
    out = run(QStringLiteral("read_file"), R"({"path":"x.css"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("  1 | x{}"))) << qPrintable(out.Result);
    out = run(QStringLiteral("search_content"), R"({"search_text":"x{"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("x.css"))) << qPrintable(out.Result);
    out = run(QStringLiteral("glob"), R"({"pattern":"*.css"})");
    EXPECT_TRUE(out.Result.contains(QStringLiteral("  x.css"))) << qPrintable(out.Result);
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
            return Default;
        });
    EXPECT_FALSE(ToolConsent().Allow(QStringLiteral("read_file"), QStringLiteral("read_file: a")));
    EXPECT_EQ(asked, 1);
}

} // namespace
