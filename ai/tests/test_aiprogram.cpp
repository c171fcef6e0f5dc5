// The AI assistant in the running program, as a new user meets it: the tool
// permissions before any service is set.

#include "AIProgram.h"

#include "ai/permissions/frmAISettings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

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

} // namespace
