#include "DocumentsFixture.h"

#include "documents/input/editorinput.h"
#include "documents/spelling/spelling.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/spelling/frmSpelling.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

// The editor reads the rules the preferences keep, and the spelling commands
// work on the active document.
TEST_F(WithDocuments, TypingSeamFeedsRulesAndSpellingCommands)
{
    // The list is stored escaped ("=" as \e).
    Environment().AutoReplaceList = {"teh=the", "a\\eb=equals"};
    documents::TChildForm *f = open("a.html", "<p>teh a=b</p>");
    ASSERT_TRUE(f);
    f->Editor->SetCurrentPosition(QPoint(6, 0));
    QTest::keyClick(f->Editor, Qt::Key_Space);
    // The Space that expands a rule is used up by it.
    EXPECT_EQ(f->Editor->Lines()->GetStr(0), "<p>the a=b</p>");
    f->Editor->SetCurrentPosition(QPoint(10, 0));
    QTest::keyClick(f->Editor, Qt::Key_Space);
    EXPECT_EQ(f->Editor->Lines()->GetStr(0), "<p>the equals</p>");

    QAction *toggle = TDataActions::Instance()->Action("ActAutoSpellCheck");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(TDataActions::Instance()->Available(toggle));
    const bool was = foundation::Options.Tools.SpellAutoCheck;
    toggle->trigger();
    EXPECT_NE(foundation::Options.Tools.SpellAutoCheck, was);
    EXPECT_EQ(bool(f->EditSource().Options() & editor::srLiveSpell),
              foundation::Options.Tools.SpellAutoCheck);
    for (const char *name : {"ActSpellCheck", "ActSpellAddWord"})
        EXPECT_TRUE(TDataActions::Instance()->Available(
            TDataActions::Instance()->Action(QString::fromLatin1(name))))
            << name;
}

// The editor's menu key and right click show the main window's editor popup:
// its commands, and the spelling suggestions for a misspelt word there.
TEST_F(WithDocuments, EditorPopupIsTheMainWindowsWithSpellingSuggestions)
{
    const QString dict = writeFile("dict/xx_TEST.aff", "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
    writeFile("dict/xx_TEST.dic", "3\nhello\nworld\ntext\n");
    documents::SpellChecker().SetCustomDictionaryFile(writeFile("custom.dic", ""));
    ASSERT_TRUE(documents::SpellChecker().LoadFiles(dict, QFileInfo(dict).path() + "/xx_TEST.dic"));
    foundation::Options.Tools.SpellAutoCheck = true;
    documents::TChildForm *f = open("a.html", "<p>helo world</p>");
    ASSERT_TRUE(f);
    f->RefreshEditor(false);
    f->Editor->SetCurrentPosition(QPoint(5, 0));

    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(f->Editor->viewport(), &key);
    QMenu *popup = window->PopupMenu;
    EXPECT_TRUE(popup->isVisible());
    // The word the suggestions are for is selected.
    EXPECT_EQ(f->Editor->GetSelText(), "helo");
    QMenu *suggestions = popup->findChild<QMenu *>("SuggestionsMenu");
    ASSERT_TRUE(suggestions);
    EXPECT_TRUE(suggestions->menuAction()->isVisible());
    QAction *hello = nullptr;
    for (QAction *a : suggestions->actions())
        if (a->text() == "hello")
            hello = a;
    ASSERT_TRUE(hello);
    // The clipboard commands and Related Styles are the popup's own items.
    QStringList names;
    for (QAction *a : popup->actions())
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    for (const char *name : {"ActUndo", "ActCut", "ActCopy", "ActPaste", "ActSelectAll",
                             "cmdRelatedStyles", "ActLineComment"})
        EXPECT_TRUE(names.contains(name)) << name;
    hello->trigger();
    popup->hide();
    EXPECT_EQ(f->Editor->Lines()->GetStr(0), "<p>hello world</p>");

    // A word spelt right gets no suggestions.
    f->Editor->SetCurrentPosition(QPoint(10, 0));
    QCoreApplication::sendEvent(f->Editor->viewport(), &key);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(suggestions->menuAction()->isVisible());

    // A command whose work is not built yet is disabled and says why when
    // the pointer rests on it (a menu does not hover over disabled items).
    QMenu menu;
    QAction *idle = menu.addAction("Later");
    idle->setEnabled(false);
    idle->setStatusTip("Later: not available yet in this version.");
    ShowDisabledItemTips(&menu);
    menu.popup(QPoint(0, 0));
    const QPoint at = menu.actionGeometry(idle).center();
    QHelpEvent tip(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QCoreApplication::sendEvent(&menu, &tip);
    EXPECT_EQ(QToolTip::text(), idle->statusTip());
    menu.hide();
    popup->hide();
    foundation::Options.Tools.SpellAutoCheck = false;
    documents::SpellChecker().SetCustomDictionaryFile(QString());
    documents::SpellChecker().Load();
}

// Add Word To Dictionary takes the selected word; with nothing selected it
// adds nothing (not the word the caret happens to be in).
TEST_F(WithDocuments, AddWordTakesTheSelectedWordOnly)
{
    const QString dict = writeFile("dict/xx_TEST.aff", "SET UTF-8\n");
    writeFile("dict/xx_TEST.dic", "1\nworld\n");
    const QString custom = writeFile("custom.dic", "");
    documents::SpellChecker().SetCustomDictionaryFile(custom);
    ASSERT_TRUE(documents::SpellChecker().LoadFiles(dict, QFileInfo(dict).path() + "/xx_TEST.dic"));
    documents::TChildForm *f = open("a.html", "<p>helo world</p>");
    ASSERT_TRUE(f);
    QAction *add = TDataActions::Instance()->Action("ActSpellAddWord");
    f->Editor->SetCurrentPosition(QPoint(5, 0));
    add->trigger();
    EXPECT_FALSE(documents::SpellChecker().WordAcceptable("helo"));
    f->Editor->SetSelStart(3);
    f->Editor->SetSelLength(4);
    add->trigger();
    EXPECT_TRUE(documents::SpellChecker().WordAcceptable("helo"));
    documents::SpellChecker().SetCustomDictionaryFile(QString());
    documents::SpellChecker().Load();
}

TEST_F(ShellFixture, SpellingDialogAnswers)
{
    TfmSpelling dialog;
    auto press = [&](const QString &Caption) {
        QTimer::singleShot(0, &dialog, [&dialog, Caption] {
            for (QPushButton *b : dialog.findChildren<QPushButton *>())
                if (b->text() == Caption)
                    b->click();
        });
    };
    press("&Change");
    documents::TSpellAnswer a = dialog.Ask("wrold", {"world", "wold"});
    EXPECT_EQ(a.Action, documents::TSpellAnswer::Replace);
    EXPECT_EQ(a.Replacement, "world");

    // The replacement follows the chosen suggestion.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.lbSuggestions->setCurrentRow(1);
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == "&Change")
                b->click();
    });
    a = dialog.Ask("wrold", {"world", "wold"});
    EXPECT_EQ(a.Replacement, "wold");

    press("I&gnore All");
    EXPECT_EQ(dialog.Ask("helo", {}).Action, documents::TSpellAnswer::IgnoreAll);
    press("Stop");
    EXPECT_EQ(dialog.Ask("helo", {}).Action, documents::TSpellAnswer::Stop);
}

} // namespace
