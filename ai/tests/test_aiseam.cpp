// What the shell gets from the AI assistant: AI commands that say why they
// are off, the Preferences account page that logs in and out through the
// account service, and the credits shown on the AI page.

#include "AIFixture.h"

#include "ai/models/aimodels.h"
#include "ai/startup/aiseam.h"
#include "foundation/global_folders.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/preferences/frmPreferences.h"
#include "shell/services.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ai;
using aitest::waitFor;

namespace {

// Each test starts with freshly reset shell hooks, the AI part installed into them, and one
// account known to the service fixture. The 7 given with that account is the credit count the AI
// page test waits for.
class AISeamTest : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        AIServiceTest::SetUp();
        // A fatal failure in the base SetUp leaves that function but not this one, so it is asked
        // for here before anything builds on a half-made fixture.
        if (HasFatalFailure())
            return;
        foundation::InitAppFolders();
        foundation::InitSupportedFileTypes();
        // The reset has to come before InstallAI: the tests reach the AI part through
        // shell::Hooks().AI, and resetting afterwards would throw away what was just installed.
        shell::ResetHooks();
        InstallAI();
        service.AddAccount({"ann@example.com", "pw", true, 7});
    }
    void TearDown() override
    {
        // The two shell modules are global and outlive a test unless freed. They go first, while
        // the hooks and the service fixture still exist.
        shell::TDataActions::Free();
        shell::TDataMain::Free();
        shell::ResetHooks();
        AIServiceTest::TearDown();
    }
};

// Walks the service address through three states: empty, the fixture's own, and a plain http
// address on another host. The commands are on in the second state alone, and the status tip gives
// the reason in the other two.
TEST_F(AISeamTest, AICommandsSayWhyTheyAreOff)
{
    shell::TDataActions *actions = shell::TDataActions::Create();
    foundation::Options.Settings.AIServiceURL.clear();
    shell::Hooks().AI.InstallCommands();
    const QString none = "No AI service is configured: set its address in Preferences, General.";
    for (const QString &name : AICommandNames()) {
        QAction *a = actions->Action(name);
        // Must be fatal, since the next lines use the pointer.
        ASSERT_TRUE(a) << name.toStdString();
        EXPECT_FALSE(a->isEnabled()) << name.toStdString();
        EXPECT_EQ(a->statusTip(), none) << name.toStdString();
    }
    // The coding agents do not need the AI service.
    EXPECT_EQ(actions->Action("ActAIClaudeCode")->statusTip(),
              shell::NotAvailableTip("Open Claude Code"));

    // A command that later work builds runs only with a service.
    actions->SetHandler("ActAIAsk", [](QAction *) {});
    // A handler alone does not switch the command on. Without a service address it stays off and
    // keeps the tip that names the missing setting.
    EXPECT_FALSE(actions->Action("ActAIAsk")->isEnabled());
    EXPECT_EQ(actions->Action("ActAIAsk")->statusTip(), none);

    foundation::Options.Settings.AIServiceURL = service.BaseUrl();
    // The options are plain data, so a changed address is announced through SettingsChanged before
    // the actions are looked at again.
    shell::Hooks().AI.SettingsChanged();
    EXPECT_TRUE(actions->Action("ActAIAsk")->isEnabled());
    EXPECT_EQ(actions->Action("ActAIAsk")->statusTip(), "Ask Anything");
    // The prompt window's commands and the history browser run with a service.
    for (const char *name : {"ActAIWrite", "ActAIExplain", "ActAILoadChat"}) {
        QAction *a = actions->Action(name);
        EXPECT_TRUE(a->isEnabled()) << name;
        // Being enabled is not enough: the tip must also differ from the one a command shows while
        // it is not available.
        EXPECT_NE(a->statusTip(), shell::NotAvailableTip(a->text())) << name;
    }

    // An address is set here, yet the command goes off again, this time because of the http
    // scheme.
    foundation::Options.Settings.AIServiceURL = "http://ai.example.com/";
    shell::Hooks().AI.SettingsChanged();
    EXPECT_FALSE(actions->Action("ActAIAsk")->isEnabled());
    EXPECT_TRUE(actions->Action("ActAIAsk")->statusTip().contains("not encrypted"));
}

TEST_F(AISeamTest, TheAccountPageLogsInAndOut)
{
    shell::TfmPreferences dialog;
    dialog.show();
    dialog.SelectPage("Account");
    auto *mail = dialog.findChild<QLineEdit *>("edAccountEmail");
    auto *password = dialog.findChild<QLineEdit *>("edAccountPassword");
    auto *status = dialog.findChild<QLabel *>("lbAccountStatus");
    auto *login = dialog.findChild<QPushButton *>("btnLogin");
    auto *logout = dialog.findChild<QPushButton *>("btnLogout");
    // findChild gives null when no child has both the name and the type, so one check covers the
    // five pointers used below.
    ASSERT_TRUE(mail && password && status && login && logout);

    // No account service: signing in is off and says why.
    foundation::Options.Settings.AccountServiceURL.clear();
    dialog.AccountToControls();
    EXPECT_FALSE(login->isEnabled());
    EXPECT_TRUE(login->toolTip().startsWith("No account service is configured"));
    foundation::Options.Settings.AccountServiceURL = service.BaseUrl();
    dialog.AccountToControls();
    ASSERT_TRUE(login->isEnabled());

    // Both boxes are needed.
    mail->setText("ann@example.com");
    password->clear();
    login->click();
    EXPECT_EQ(messages.value(0).Text, "Please enter e-mail and password to continue.");
    // The empty password is caught in the dialog: one message is recorded and no request reaches
    // the service.
    EXPECT_EQ(service.Count(), 0);

    password->setText("pw");
    login->click();
    // Checked straight after the click, with no waiting in between: the page must lock its
    // controls before the answer arrives, so a second click cannot start another login.
    EXPECT_EQ(status->text(), "Logging in...");
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(mail->isEnabled());
    ASSERT_TRUE(waitFor([&] { return status->text() == "Logged in"; }));
    EXPECT_TRUE(service.TokenValid(foundation::Options.Tools.AccountToken));
    EXPECT_FALSE(mail->isEnabled());
    // isVisibleTo asks whether the button would show once the dialog does, so the answer does not
    // depend on the state of the dialog window itself.
    EXPECT_TRUE(logout->isVisibleTo(&dialog));
    EXPECT_TRUE(logout->isEnabled());
    EXPECT_FALSE(login->isVisibleTo(&dialog));

    logout->click();
    EXPECT_EQ(status->text(), "Logging out...");
    ASSERT_TRUE(waitFor([&] { return status->text() == "Not logged in"; }));
    EXPECT_TRUE(foundation::Options.Tools.AccountToken.isEmpty());
    EXPECT_TRUE(login->isEnabled());
    // Still the one message about the empty password; logging in and out adds none.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(AISeamTest, TheAIPageShowsTheCreditsLeft)
{
    // A count remembered in the options. It must not show without an account token, hence the "0"
    // in the first dialog.
    foundation::Options.Tools.AICreditsLeft = 3;
    {
        shell::TfmPreferences dialog;
        dialog.show();
        dialog.SelectPage("AI");
        EXPECT_EQ(dialog.findChild<QLabel *>("pnlAiCredits")->text(), "0") << "not logged in";
    }
    // The token comes straight from the fixture, which skips the login page. The first dialog is
    // already destroyed, so the second one is built with the token in place.
    foundation::Options.Tools.AccountToken = service.IssueToken("ann@example.com");
    shell::TfmPreferences dialog;
    dialog.show();
    auto *credits = dialog.findChild<QLabel *>("pnlAiCredits");
    // The remembered 3 shows at once; selecting the AI page then asks the service, and its 7
    // replaces it.
    EXPECT_EQ(credits->text(), "3");
    dialog.SelectPage("AI");
    ASSERT_TRUE(waitFor([&] { return credits->text() == "7"; })) << credits->text().toStdString();
    dialog.SelectPage("General");
    dialog.SelectPage("AI");
    // Request threads are brought to an end before counting, so a second request started by coming
    // back to the page would not be missed.
    EXPECT_TRUE(TServiceThread::StopAll(5000));
    EXPECT_EQ(service.Count("remaining-credits"), 1) << "asked once per dialog";
}

TEST(AIModels, ThinkingVariants)
{
    for (const auto &[plain, stored] :
         QList<std::pair<const char *, const char *>>{{"Claude Opus", "Claude Opus thinking"},
                                                      {"Claude Sonnet", "Claude Sonnet thinking"},
                                                      {"Claude Haiku", "Claude Haiku"},
                                                      {"OpenAI GPT Luna", "OpenAI GPT Luna"}}) {
        EXPECT_EQ(ModelWithThinking(plain), stored);
        // The pairs are checked in both directions. A model without a variant, such as Claude
        // Haiku, must come back unchanged from both functions.
        EXPECT_EQ(ModelWithoutThinking(stored), plain);
    }
    const QStringList list = GetModelListWithoutThinking();
    // Equal sizes show that taking the suffix away neither drops nor merges entries.
    EXPECT_EQ(list.size(), foundation::AIEngineList().size());
    EXPECT_TRUE(list.contains("Claude Opus"));
    EXPECT_FALSE(list.join('|').contains("thinking"));
}

TEST_F(AISeamTest, TheEnginePickerOffersPlainNamesAndStoresTheVariant)
{
    foundation::Options.Tools.AIEngine = "Claude Sonnet thinking";
    shell::TfmPreferences dialog;
    dialog.show();
    auto *engine = dialog.findChild<QComboBox *>("cbxAIEngine");
    ASSERT_TRUE(engine);
    // The stored name carries the suffix, the box shows it without. Apply goes the other way, so
    // picking "Claude Opus" stores "Claude Opus thinking".
    EXPECT_EQ(engine->currentText(), "Claude Sonnet");
    engine->setCurrentText("Claude Opus");
    dialog.Apply();
    EXPECT_EQ(foundation::Options.Tools.AIEngine, "Claude Opus thinking");
}

} // namespace
