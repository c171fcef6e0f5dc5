// The Tools menu's explorer command in the program as main() wires it: the
// explorer installs itself before the main window's commands exist.

#include "WholeProgram.h"

#include "documents/open/mz_documents.h"
#include "foundation/constants.h"
#include "publishing/explorer/panFilex.h"
#include "shell/actions/dmActions.h"

#include <QDir>

TEST_F(WholeProgram, ActivateFolderOfCurrentFileShowsTheExplorerOnTheDocumentsFolder)
{
    QAction *command =
        shell::TDataActions::Instance()->Action(QStringLiteral("ActActivateFolderOfCurrentFile"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled()) << command->statusTip().toStdString();

    const QString page = writeFile("site/pages/index.html", "<p>x</p>\n");
    ASSERT_TRUE(documents::OpenFile(page, false));
    command->trigger();
    QApplication::processEvents();
    publishing::TpnFilex *panel = publishing::TpnFilex::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->CurrentPage(), publishing::TpnFilex::pgFolders);
    EXPECT_EQ(QDir(panel->TreePath()).canonicalPath(),
              QDir(dir.filePath("site/pages")).canonicalPath());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
