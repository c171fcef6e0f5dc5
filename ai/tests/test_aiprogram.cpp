// The AI assistant in the running program, as a new user meets it: the tool
// permissions before any service is set, and files added in the chat going
// to the service.

#include "AIProgram.h"

#include "ai/conversation/aiconversation.h"
#include "ai/filepicker/frmAIAddFile.h"
#include "ai/historybrowser/aihistorylist.h"
#include "ai/permissions/frmAISettings.h"
#include "ai/service/aiprotocol.h"
#include "documents/open/mz_documents.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

using ai::json;

namespace {

// The tool permissions are settings of this computer: AI > AI Tools and
// AI > Disable AI Tools work before any AI service is set.
TEST_F(AIProgram, ToolPermissionsNeedNoService)
{
    ASSERT_TRUE(foundation::Options.Settings.AIServiceURL.isEmpty());
    QAction *tools = menuItem("ActAITools");
    QAction *disable = menuItem("ActAIToolsDisable");
    ASSERT_TRUE(tools && disable);
    for (QAction *a : {tools, disable}) {
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(a->statusTip().startsWith("No AI service")) << a->statusTip().toStdString();
    }
    EXPECT_FALSE(menuItem("ActAIAsk")->isEnabled()) << "the service's own commands wait for it";

    // The dialog opens from the menu; "Write files" unchecked and OK.
    bool shown = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<ai::TfmAISettings *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        dialog->chkWriteFiles->click();
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    driver.start();
    tools->trigger();
    driver.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(foundation::Options.Tools.AIToolsWritePermission, 0);
    EXPECT_EQ(foundation::Options.Tools.AIToolsReadPermission, 1);

    ASSERT_TRUE(foundation::Options.Tools.AIEnableTools);
    disable->trigger();
    EXPECT_FALSE(foundation::Options.Tools.AIEnableTools);
    EXPECT_TRUE(disable->isChecked());
    EXPECT_EQ(service.Count(), 0) << "nothing is sent on its own";
}

// "Add files" under the chat's message box sends the picked files to the
// service as context of the conversation: all of them in one request, and
// the chat names each file once. The conversation it starts is listed in the
// chat history under the files' names (it asks nothing that could name it).
TEST_F(AIProgram, FilesAddedInTheChatGoInOneRequestNamedOnce)
{
    useService();
    const QString css = writeFile("site/style.css", ".box { color: red; } /* marker-style */\n");
    const QString js = writeFile("site/app.js", "let marker = 'marker-script';\n");
    ASSERT_TRUE(documents::OpenFile(css, false));
    ASSERT_TRUE(documents::OpenFile(js, false));
    ai::TpnAIChat *chat = showChat();
    ASSERT_TRUE(chat) << "the chat page did not load";
    const auto eval = [chat](const QString &Script) {
        return page_waits::eval(chat->Browser(), Script);
    };

    // The picker: both open files checked, OK.
    int picked = 0;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *picker = qobject_cast<ai::TfmAIAddFile *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        for (QTreeWidgetItem *n : picker->FileNodes(ai::TFileCategory::fcOpen))
            n->setCheckState(0, Qt::Checked);
        ++picked;
        picker->accept();
    });
    driver.start();
    eval("document.getElementById('addFiles').click(); true");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
    driver.stop();
    EXPECT_EQ(picked, 1);
    const json body = json::parse(service.Requests("ai-prompt").first().Body.constData());
    ASSERT_EQ(body["batch_items"].size(), 1u) << body["batch_items"].dump();
    EXPECT_EQ(body["batch_items"][0]["prompt"], "Sending file content to improve context:");
    const std::string sent = body["messages"].dump() + body["batch_items"].dump();
    EXPECT_NE(sent.find("marker-style"), std::string::npos) << "style.css is not in the request";
    EXPECT_NE(sent.find("marker-script"), std::string::npos) << "app.js is not in the request";
    ASSERT_TRUE(page_waits::waitUntil(
        [&] { return eval("document.querySelectorAll('.response').length").toInt() == 1; },
        20000));
    QTest::qWait(200);
    EXPECT_EQ(service.Count("ai-prompt"), 1) << "the files went out in more than one request";
    const QString log = eval("document.getElementById('log').textContent").toString();
    EXPECT_EQ(log.count("style.css"), 1) << log.toStdString();
    EXPECT_EQ(log.count("app.js"), 1) << log.toStdString();

    ai::TConversationItems listed;
    ASSERT_TRUE(page_waits::waitUntil(
        [&] {
            listed = ai::LoadConversations(ai::ConversationFolder());
            return !listed.isEmpty();
        },
        5000));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].Title.contains("style.css") && listed[0].Title.contains("app.js"))
        << "listed as \"" << listed[0].Title.toStdString() << "\"";
}

} // namespace
