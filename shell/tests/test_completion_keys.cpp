// Completion as the user reaches it: the keys go to the focused editor of a
// document window docked in the main window, through the command set's
// shortcuts and the editor's typing pause, not through the list builders.

#include "DocumentsFixture.h"

#include "documents/completion/completion.h"
#include "documents/completion/complists.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "editor/EasyPopupForm.h"
#include "foundation/constants.h"

#include <QRegularExpression>
#include <QTest>

namespace {

class CompletionKeys : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        keptDelay = foundation::Options.Settings.AutoCompleteDelay;
        keptChoosers = documents::ValueChooserHooks();
        foundation::Options.Settings.AutoCompleteDelay = 20;
    }
    void TearDown() override
    {
        foundation::Options.Settings.AutoCompleteDelay = keptDelay;
        documents::ValueChooserHooks() = keptChoosers;
        WithDocuments::TearDown();
    }

    // Opens Text ("|" marks the caret) in a focused document window.
    documents::TChildForm *edit(const QString &Name, QString Text)
    {
        const qsizetype caret = Text.indexOf(u'|');
        Text.remove(caret, 1);
        documents::TChildForm *f = open(Name, Text.toUtf8());
        if (!f)
            return nullptr;
        window->resize(1000, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        f->Editor->SetAutoCompletePause(20);
        f->Editor->setFocus();
        const QString before = Text.left(caret);
        const int line = int(before.count(u'\n'));
        f->Editor->SetCurrentPosition(
            QPoint(int(before.size() - before.lastIndexOf(u'\n') - 1), line));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), f->Editor);
        return f;
    }
    // The text with "|" at the caret.
    static QString marked(documents::TChildForm *F)
    {
        QStringList lines;
        for (int y = 0; y < F->Editor->Lines()->Count(); ++y)
            lines << F->Editor->Lines()->GetStr(y);
        const QPoint caret = F->Editor->CurrentPosition();
        lines[caret.y()].insert(caret.x(), u'|');
        return lines.join(u'\n');
    }
    static QStringList shown(documents::TChildForm *F)
    {
        QStringList plain;
        for (const QString &d : F->Editor->PopupWindow().Strings())
            plain << documents::PlainItemText(d);
        return plain;
    }
    static QString withoutBold(QString Text)
    {
        Text.remove(QStringLiteral("{\\b "));
        Text.remove(u'}');
        return Text;
    }
    static bool waitForList(documents::TChildForm *F)
    {
        return QTest::qWaitFor([F] { return F->Editor->PopupWindowVisible(); }, 2000);
    }
    // Keys as the user types them: to whatever has the focus.
    static void type(const QString &Text)
    {
        for (QChar c : Text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Key, Modifiers);
    }

    int keptDelay = 0;
    documents::TValueChooserHooks keptChoosers;
};

} // namespace

TEST_F(CompletionKeys, CtrlSpaceInAPageListsTagsAndEnterInsertsTheChosenOne)
{
    documents::TChildForm *f = edit("page.html", "<body>\n<di|\n</body>\n");
    ASSERT_TRUE(f);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitForList(f));
    EXPECT_TRUE(shown(f).contains("div"));
    type("v");
    key(Qt::Key_Return);
    EXPECT_FALSE(f->Editor->PopupWindowVisible());
    EXPECT_EQ(marked(f), "<body>\n<div|\n</body>\n");
}

TEST_F(CompletionKeys, ASpaceAfterATagNameOffersItsAttributesAfterThePause)
{
    documents::TChildForm *f = edit("page.html", "<body>\n<a|\n</body>\n");
    ASSERT_TRUE(f);
    // A letter is no trigger: no list while the tag name is typed.
    type("b");
    QTest::qWait(80);
    EXPECT_FALSE(f->Editor->PopupWindowVisible());
    key(Qt::Key_Backspace);
    type(" ");
    ASSERT_TRUE(waitForList(f));
    EXPECT_TRUE(shown(f).contains("href"));
    type("hr");
    key(Qt::Key_Return);
    // The attribute takes an empty value with the caret between its quotes.
    EXPECT_EQ(marked(f), "<body>\n<a href=\"|\"\n</body>\n");
}

TEST_F(CompletionKeys, APropertyInARuleThenItsValueWithASemicolon)
{
    documents::TChildForm *f = edit("style.css", "p {\n  col|\n}\n");
    ASSERT_TRUE(f);
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitForList(f));
    type("o");
    key(Qt::Key_Return);
    EXPECT_EQ(marked(f), "p {\n  color: |\n}\n");
    // The value list follows on its own.
    ASSERT_TRUE(waitForList(f));
    EXPECT_EQ(shown(f).first(), "Choose Color...");
    documents::ValueChooserHooks().PickColor = [](QString &Value) {
        Value = "#336699";
        return true;
    };
    key(Qt::Key_Return);
    EXPECT_EQ(marked(f), "p {\n  color: #336699;|\n}\n");
}

TEST_F(CompletionKeys, ACancelledChooserChangesNothing)
{
    documents::TChildForm *f = edit("style.css", "p {\n  width: |\n}\n");
    ASSERT_TRUE(f);
    int asked = 0;
    documents::ValueChooserHooks().EditNumberValue = [&](QString &, int Mode,
                                                         const QStringList &Units) {
        ++asked;
        EXPECT_EQ(Mode, 1);
        EXPECT_TRUE(Units.contains("px"));
        return false;
    };
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitForList(f));
    ASSERT_EQ(shown(f).first(), "Length...");
    key(Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(marked(f), "p {\n  width: |\n}\n");
}

TEST_F(CompletionKeys, ShiftCtrlSpaceShowsTheSignatureOfTheCalledFunction)
{
    documents::TChildForm *f =
        edit("app.js", "function move(x, y) {\n  return x + y;\n}\nmove(1, |);\n");
    ASSERT_TRUE(f);
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    editor::TEasyHint *hint = f->Editor->PopupHint();
    ASSERT_TRUE(QTest::qWaitFor([hint] { return hint->Visible(); }, 2000));
    EXPECT_EQ(withoutBold(hint->Caption()), "move(x, y)");
    EXPECT_TRUE(hint->Caption().contains(QRegularExpression("\\{\\\\b +y\\}")))
        << hint->Caption().toStdString();
    // Leaving the call takes the hint away.
    key(Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([hint] { return !hint->Visible(); }, 2000));
}

TEST_F(CompletionKeys, ArgumentsTypedQuicklyStillBringTheHintAtTheNextOne)
{
    documents::TChildForm *f = edit("app.js", "function area(w, h) { return w * h; }\n|\n");
    ASSERT_TRUE(f);
    type("area(3, ");
    editor::TEasyHint *hint = f->Editor->PopupHint();
    ASSERT_TRUE(QTest::qWaitFor([hint] { return hint->Visible(); }, 2000));
    EXPECT_TRUE(hint->Caption().contains("{\\b  h}")) << hint->Caption().toStdString();
}

TEST_F(CompletionKeys, TypingAnOpeningBracketAfterAKnownFunctionShowsItsHint)
{
    documents::TChildForm *f = edit("app.js", "function area(w, h) { return w * h; }\narea|\n");
    ASSERT_TRUE(f);
    type("(");
    editor::TEasyHint *hint = f->Editor->PopupHint();
    ASSERT_TRUE(QTest::qWaitFor([hint] { return hint->Visible(); }, 2000));
    EXPECT_EQ(withoutBold(hint->Caption()), "area(w, h)");
    EXPECT_TRUE(hint->Caption().startsWith("area({\\b w")) << hint->Caption().toStdString();
    // Escape takes the hint away and types nothing.
    key(Qt::Key_Escape);
    EXPECT_FALSE(hint->Visible());
    // (A closing bracket the typing aids may add after the caret is theirs.)
    EXPECT_TRUE(marked(f).contains("\narea(|")) << marked(f).toStdString();
}

// A tag typed directly in front of another tag gets the tag list from its
// "<", and the chosen name goes in before the tag that follows.
TEST_F(CompletionKeys, ATagTypedInFrontOfAnotherTagGetsTheTagList)
{
    documents::TChildForm *f = edit("page.html", "<body>\n|<b>text</b>\n</body>\n");
    ASSERT_TRUE(f);
    type("<");
    ASSERT_TRUE(waitForList(f));
    type("div");
    EXPECT_TRUE(f->Editor->PopupWindowVisible());
    EXPECT_TRUE(shown(f).contains("div"));
    key(Qt::Key_Return);
    EXPECT_FALSE(f->Editor->PopupWindowVisible());
    EXPECT_EQ(marked(f), "<body>\n<div|<b>text</b>\n</body>\n");
}
