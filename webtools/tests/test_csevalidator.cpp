// The CSE validator link against a stand-in library built with the tests:
// binding by name, the job list, a run listing its messages, and the answers
// when the library is missing or lacks an entry point.

#include "webtools/validators/csevalidator.h"

#include "foundation/prompts.h"
#include "search/output/pnOutput.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;

namespace {

// The stand-in libraries sit beside the test program.
QString fakeCse(const char *Name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(Name);
}

class CseValidator : public ::testing::Test {
protected:
    void TearDown() override { SetCseLibraryPath(QString()); }
    QStringList questions;
    foundation::ScopedPromptHandlers prompts{
        [](const QString &, foundation::MessageKind, const QString &) {},
        [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
               foundation::PromptAnswer, const QString &) {
            questions << Text;
            return foundation::PromptAnswer::No;
        }};
};

} // namespace

TEST_F(CseValidator, MissingOrIncompleteLibrariesAreExplained)
{
    const struct {
        const char *Name;
        QString Path;
        int Result;
        const char *Says;
    } cases[] = {
        {"none set", QString(), 1, "CSE Validator not found."},
        {"not there", QStringLiteral("/nonexistent/libcse.so"), 1, "CSE Validator not found."},
        {"lacks a name", fakeCse(CORVANE_FAKECSE_INCOMPLETE), 2, "Could not load CSE Validator."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        questions.clear();
        SetCseLibraryPath(c.Path);
        EXPECT_EQ(LoadCseValidator(), c.Result);
        TfmCseValidator dialog(nullptr);
        EXPECT_FALSE(dialog.TryLoadCse());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith(QLatin1String(c.Says))) << questions[0].toStdString();
    }
    // The whole library, named later in the same run, binds.
    SetCseLibraryPath(fakeCse(CORVANE_FAKECSE));
    EXPECT_EQ(LoadCseValidator(), 0);
}

TEST_F(CseValidator, AJobListsTheValidatorsMessagesAndFreesItsHandles)
{
    SetCseLibraryPath(fakeCse(CORVANE_FAKECSE));
    TfmCseValidator dialog(nullptr);
    ASSERT_TRUE(dialog.TryLoadCse());
    ASSERT_EQ(dialog.ListBox->count(), 2);
    // "Errors and warnings only" is chosen when it is not the first entry.
    EXPECT_EQ(dialog.ListBox->currentRow(), 1);

    QList<TCseMessage> messages;
    ASSERT_TRUE(
        RunCseJob(1, false, {QStringLiteral("<p>"), QStringLiteral("  <blink>x")}, messages));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].Kind, 1);
    EXPECT_EQ(messages[0].Line, 2);
    EXPECT_EQ(messages[0].Column, 3);
    EXPECT_EQ(messages[2].Text, QStringLiteral("Job 1, mode 6"));

    QLibrary library(fakeCse(CORVANE_FAKECSE));
    auto handles = reinterpret_cast<int (*)()>(library.resolve("CSEGetNumberOfHandles"));
    ASSERT_NE(handles, nullptr);
    EXPECT_EQ(handles(), 0);

    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    ListCseMessages(messages);
    QTreeWidget *list = panel->lvOutput;
    EXPECT_EQ(panel->ValidationSource, 2);
    // The "[73]" message is left out; a message at line 0 has no position.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Error"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("2 : 3"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("<blink> is not HTML"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Message"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString());
    EXPECT_TRUE(questions.isEmpty());
}
