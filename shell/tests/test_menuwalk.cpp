// The menu walk over the shell's and the documents' commands.

#include "MenuWalkFixture.h"

#include "shell/environment/mz_environment.h"

#include <QMap>
#include <QMenuBar>
#include <QSet>
#include <QTest>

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

namespace {

// Two items of one menu that read alike leave the user guessing which one
// works (a deprecated formatter once sat beside the working one).
TEST_F(MenuWalk, NoMenuOffersTheSameCaptionTwice)
{
    QList<QMenu *> menus;
    for (QAction *top : window->menuBar()->actions())
        if (top->menu())
            menus << top->menu();
    int items = 0;
    for (int i = 0; i < menus.size(); ++i) {
        QMenu *menu = menus[i];
        QSet<QString> seen;
        for (QAction *a : menu->actions()) {
            // A submenu beside a command of its name ("New" and "New" with its
            // arrow) reads apart.
            if (a->menu()) {
                menus << a->menu();
                continue;
            }
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            ++items;
            const QString caption = QString(a->text()).remove(u'&');
            EXPECT_FALSE(seen.contains(caption))
                << menu->title().toStdString() << ": " << caption.toStdString();
            seen.insert(caption);
        }
    }
    EXPECT_GT(items, 100) << "the menus were not built";
}

// Every menu of the bar opens with Alt and its own letter: two menus with
// one letter leave the second out of reach from the keyboard.
TEST_F(MenuWalk, AltAndEachMenusLetterOpensThatMenu)
{
    QMap<QKeySequence, QString> byKey;
    for (QAction *top : window->menuBar()->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(top->text());
        EXPECT_FALSE(key.isEmpty()) << top->text().toStdString() << " has no letter";
        EXPECT_FALSE(byKey.contains(key)) << top->text().toStdString() << " shares its letter with "
                                          << byKey.value(key).toStdString();
        byKey.insert(key, top->text());
    }
    EXPECT_EQ(byKey.value(QKeySequence(Qt::ALT | Qt::Key_H)), QStringLiteral("&Help"));

    // The key itself, as the user presses it.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key_H, Qt::AltModifier);
    auto *help = window->findChild<QMenu *>(QStringLiteral("MenuHelp"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }));
    help->close();
}

} // namespace
