#include "DocumentsFixture.h"

#include "documents/input/editorinput.h"
#include "documents/spelling/spelling.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "shell/environment/mz_environment.h"
#include "shell/spelling/frmSpelling.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
