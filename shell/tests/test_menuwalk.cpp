// The menu walk over the shell's and the documents' commands.

#include "MenuWalkFixture.h"

#include "shell/environment/mz_environment.h"

namespace {

using menuwalk::MenuWalk;

TEST_F(MenuWalk, EveryEnabledMenuCommandRunsWithoutLosingTheDocuments)
{
    WalkEverything();
    ASSERT_FALSE(HasFatalFailure());
    // The walk reached the commands of every area that is built here.
    for (const char *name :
         {"ActWordWrap", "ActMinimap", "ActStatusBar", "ActNextView", "ActPreviewFull",
          "ActFileNew", "ActCut", "ActHTMLParagraph", "ActCSSBraces", "ActClose", "ActPreview",
          "ActKeyboardShortcuts", "ActCustomizePopup"})
        EXPECT_TRUE(ran.contains(QString::fromLatin1(name))) << name;
}

// The links are loaded while the main window is made, after its menus: the
// Help menu still lists them when it opens.
TEST_F(MenuWalk, HelpListsTheWebLinksLoadedAtStart)
{
    ASSERT_FALSE(shell::Environment().WebLinks.isEmpty()) << "the default links of localizable.dat";
    auto *help = window->findChild<QMenu *>(QStringLiteral("MenuHelp"));
    ASSERT_TRUE(help);
    help->popup(window->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    auto *links = window->findChild<QMenu *>(QStringLiteral("WebLinksMenu"));
    ASSERT_TRUE(links);
    EXPECT_TRUE(links->menuAction()->isVisible());
    QStringList titles;
    for (QAction *a : links->actions())
        titles << a->text();
    help->close();
    QStringList expected;
    for (const QString &line : shell::Environment().WebLinks)
        expected << line.section(u'=', 0, 0);
    EXPECT_EQ(titles, expected);
}

} // namespace
