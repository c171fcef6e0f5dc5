// The CSS rule commands in a style sheet of the indented Sass syntax, in the
// whole program: Create, Duplicate and Delete Selector find the rule at the
// caret by its indentation and write rules as that syntax does (a selector
// line, the declarations indented below, no braces or semicolons); Insert
// Braces stays off there and its status tip says why.

#include "SiteProgram.h"

#include "documents/css/mz_cssedit.h"
#include "shell/caret/caretfeatures.h"

#include <QAction>

namespace {

const char kTheme[] = "$accent: #c00\n"
                      "\n"
                      "// the card\n"
                      ".card\n"
                      "  color: $accent\n"
                      "  &:hover\n"
                      "    color: red\n"
                      "\n"
                      ".lead\n"
                      "  margin: 0\n";

class SassRules : public SiteProgram {
protected:
    void SetUp() override
    {
        SiteProgram::SetUp();
        foundation::Options.Settings.BlockIndent = 2;
        foundation::Options.Settings.TabsToSpaces = true;
    }
    void TearDown() override
    {
        documents::NewSelectorDialogHook() = nullptr;
        SiteProgram::TearDown();
    }
    // A click on the editor at a text position, through the window system:
    // the commands follow the caret as they do for the user.
    void clickInto(documents::TChildForm *F, int Column, int Line)
    {
        editor::TCustomEasyEdit *e = F->Editor;
        const QPoint inView = e->TextToPixelPoint(QPoint(Column, Line)) + QPoint(1, 2);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          e->viewport()->mapTo(window.get(), inView));
        QApplication::processEvents();
    }
    static QAction *command(const char *Name)
    {
        return shell::TDataActions::Instance()->Action(QString::fromLatin1(Name));
    }
    // Runs a command as its menu item does, once the caret has made it
    // available: the caret's tools have followed the caret, as they do once
    // its moves pause.
    void run(const char *Name)
    {
        shell::TCaretFeatures::Instance().RefreshCSSToolbar();
        ASSERT_TRUE(waitFor([&] { return command(Name)->isEnabled(); })) << Name;
        command(Name)->trigger();
        QApplication::processEvents();
    }
    static void answer(const QString &Selector, bool Single = true)
    {
        documents::NewSelectorDialogHook() = [=](QString &S, bool &One) {
            S = Selector;
            One = Single;
            return true;
        };
    }
};

} // namespace

TEST_F(SassRules, DuplicateCreateAndDeleteWriteIndentedRules)
{
    documents::TChildForm *f = open(writeSiteFile("site/css/theme.sass", kTheme));
    ASSERT_TRUE(f);
    const std::string original = textOf(f).toStdString();

    // The caret in the nested rule's declaration: the rule at the caret is the
    // whole top-level rule, its nested rule included.
    clickInto(f, 8, 6);
    answer(".copy");
    run("ActCSSDuplicate");
    EXPECT_EQ(textOf(f).toStdString(), "$accent: #c00\n\n// the card\n.card\n  color: $accent\n  &:hover\n"
                         "    color: red\n\n.copy\n  color: $accent\n  &:hover\n    color: red\n\n"
                         ".lead\n  margin: 0\n\n");
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(14, 11));

    // Deleting the copy takes it with the blank line before it; deleting the
    // card takes the comment that describes it.
    clickInto(f, 4, 9);
    run("ActCSSDelete");
    EXPECT_EQ(textOf(f).toStdString(), original);
    clickInto(f, 6, 4);
    run("ActCSSDelete");
    EXPECT_EQ(textOf(f).toStdString(), "$accent: #c00\n\n.lead\n  margin: 0\n\n");

    // A new rule goes after the rule at the caret, the caret where its first
    // declaration is typed, at the indent of the rule's own declarations; one
    // rule for each selector when they are apart.
    clickInto(f, 5, 3);
    answer(".a;.b;", false);
    run("ActCSSSelector");
    EXPECT_EQ(textOf(f).toStdString(), "$accent: #c00\n\n.lead\n  margin: 0\n\n.a\n\n\n.b\n\n\n");
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(2, 9));

    // Outside every rule: at the caret, and Duplicate has nothing to copy.
    clickInto(f, 13, 0);
    answer(".top");
    run("ActCSSSelector");
    EXPECT_EQ(lineOf(f, 0).toStdString(), "$accent: #c00");
    EXPECT_EQ(lineOf(f, 1).toStdString(), ".top");
    EXPECT_EQ(lineOf(f, 2).toStdString(), "");
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(2, 2));
    const QString before = textOf(f);
    clickInto(f, 13, 0);
    run("ActCSSDuplicate");
    EXPECT_EQ(textOf(f).toStdString(), before.toStdString());
}

TEST_F(SassRules, InsertBracesIsOffInIndentedSassAndSaysWhy)
{
    documents::TChildForm *sass = open(writeSiteFile("site/css/theme.sass", kTheme));
    ASSERT_TRUE(sass);
    const std::string original = textOf(sass).toStdString();
    clickInto(sass, 8, 4);
    shell::TCaretFeatures::Instance().RefreshCSSToolbar();
    ASSERT_TRUE(waitFor([&] { return command("ActCSSDuplicate")->isEnabled(); }));
    QAction *braces = command("ActCSSBraces");
    EXPECT_FALSE(braces->isEnabled());
    EXPECT_TRUE(braces->statusTip().contains("indented Sass")) << braces->statusTip().toStdString();
    // Even when run some other way, nothing is written.
    documents::InsertCssBraces();
    EXPECT_EQ(textOf(sass).toStdString(), original);

    // The braced syntax of the same language has braces: the command is back,
    // with its ordinary tip.
    documents::TChildForm *scss =
        open(writeSiteFile("site/css/theme.scss", ".card {\n  color: red;\n}\n"));
    ASSERT_TRUE(scss);
    clickInto(scss, 6, 1);
    ASSERT_TRUE(waitFor([&] { return braces->isEnabled(); }));
    EXPECT_FALSE(braces->statusTip().contains("indented Sass")) << braces->statusTip().toStdString();
    run("ActCSSBraces");
    EXPECT_EQ(textOf(scss).toStdString(), ".card {\n  color: red;\n}\n\n {\n\n}\n\n");
}
