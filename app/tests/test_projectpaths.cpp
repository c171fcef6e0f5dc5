// A path from the site's root in a page of a project is found under the
// project's root folder: the web tools ask the project store for it.

#include "WholeProgram.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "publishing/projects/projects.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/mainservices.h"

#include <QImage>
#include <QTest>

TEST_F(WholeProgram, UpdateImageSizeFindsAPictureFromTheSitesRootInTheProject)
{
    const QString root = dir.filePath("site");
    QDir().mkpath(root + "/img");
    ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(root + "/img/dot.png"));
    publishing::WriteProject("Site", root, "*.*", "", "", "", "", false);
    shell::SwitchProject("Site");

    // The page sits a folder below the root, so the path read against the
    // page would name site/pages/img/dot.png, which does not exist.
    const QString page = writeFile("site/pages/index.html", "<p><img src=\"/img/dot.png\"></p>\n");
    ASSERT_TRUE(documents::OpenFile(page, false));
    documents::TChildForm *form = documents::GetActiveChild();
    ASSERT_NE(form, nullptr);
    form->Editor->SetSelStart(8);
    form->Editor->SetSelLength(0);
    QAction *command = shell::TDataActions::Instance()->Action("ActUpdateImageSize");
    ASSERT_NE(command, nullptr);
    // The command follows the caret: it is offered once the caret's pause
    // has refreshed the commands on the picture.
    ASSERT_TRUE(QTest::qWaitFor([command] { return command->isEnabled(); }));
    command->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Every line, the empty last one too, ends with its break here.
    EXPECT_EQ(form->Editor->Lines()->GetTextAsStr(editor::TEasyLineBreak::lbLF).toStdString(),
              "<p><img src=\"/img/dot.png\" width=\"3\" height=\"2\"></p>\n\n");
}
