// The CSS procedures on a real document window: rules inserted in the three
// layouts, properties set, replaced and removed keeping the rule's layout,
// rules created, duplicated and deleted at the caret, related styles found
// through a linked style sheet and visited; and the New Selector dialog.

#include "DocFixture.h"

#include "documents/css/frmCssNewSelector.h"
#include "documents/css/mz_cssedit.h"
#include "editor/EasyEditor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace documents;

namespace {

class CssEdit : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        foundation::Options.Settings.BlockIndent = 4;
        foundation::Options.Settings.TabsToSpaces = true;
        // The shell's indent unit for these options.
        foundation::ShellServices().GetIndentText = [] { return QStringLiteral("    "); };
    }
    void TearDown() override
    {
        NewSelectorDialogHook() = nullptr;
        CSSSettings().ssRelatedStyles.clear();
        DocFixture::TearDown();
    }

    // A window whose text is Text without its "|", the caret where it was.
    TChildForm *openAt(const QString &Name, const QString &Text)
    {
        const int caret = int(Text.indexOf(u'|'));
        QString plain = Text;
        if (caret >= 0)
            plain.remove(caret, 1);
        TChildForm *f = openShown(Name, plain.toUtf8());
        if (caret >= 0) {
            f->Editor->SetSelStart(caret);
            f->Editor->SetSelLength(0);
        }
        return f;
    }

    // The text without its final break, as the editor holds it.
    static QString text(TChildForm *F)
    {
        QString t = F->TextWithBreaks();
        if (t.endsWith(QStringLiteral("\r\n")))
            t.chop(2);
        return t;
    }
    static QString selected(TChildForm *F) { return F->Editor->GetSelText(); }

    void answerDialog(const QString &Selector, bool Single, bool Ok = true)
    {
        NewSelectorDialogHook() = [=](QString &S, bool &One) {
            S = Selector;
            One = Single;
            return Ok;
        };
    }
};

} // namespace

TEST_F(CssEdit, RulesTakeTheLayoutOfTheRuleFormatSetting)
{
    const struct {
        int Format;
        const char *Expected;
        QPoint Caret;
    } cases[] = {
        {0, "a {}\r\n.new {  }", {7, 1}},
        {1, "a {}\r\n.new {\r\n\r\n}", {4, 2}},
        {2, "a {}\r\n.new\r\n{\r\n\r\n}", {4, 3}},
        {7, "a {}\r\n.new\r\n{\r\n\r\n}", {4, 3}}, // larger values read as 2
    };
    for (const auto &c : cases) {
        foundation::Options.CSS.RuleFormat = c.Format;
        TChildForm *f = openAt(QStringLiteral("f%1.css").arg(c.Format), QStringLiteral("a {}|"));
        InsertCssRule(QStringLiteral(".new"), QString(), false, true);
        EXPECT_EQ(text(f), QString::fromLatin1(c.Expected)) << c.Format;
        EXPECT_EQ(f->Editor->CurrentPosition(), c.Caret) << c.Format;
    }
}

TEST_F(CssEdit, CreatingWithTheCaretInARuleGoesAfterItOneRuleOrOnePerSelector)
{
    foundation::Options.CSS.RuleFormat = 1;
    TChildForm *f = openAt("c.css", "p { color: r|ed; }\r\nh1 { }");
    answerDialog(".new", true);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(f), QStringLiteral("p { color: red; }\r\n\r\n.new {\r\n\r\n}\r\nh1 { }"));
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(4, 3));

    // Separate selectors make one rule each; a single choice one rule for all.
    TChildForm *g = openAt("d.css", "|");
    answerDialog(".a;.b;", false);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(g), QStringLiteral("\r\n.a {\r\n\r\n}\r\n.b {\r\n\r\n}"));
    TChildForm *h = openAt("e.css", "|");
    answerDialog(".a, .b", true);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(h), QStringLiteral("\r\n.a, .b {\r\n\r\n}"));

    // Cancelling inserts nothing.
    answerDialog(".x", true, false);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(h), QStringLiteral("\r\n.a, .b {\r\n\r\n}"));
}

TEST_F(CssEdit, DuplicatingCopiesTheBodyAsItIsAndDeletingTakesTheCommentsBefore)
{
    TChildForm *f = openAt("dup.css", "a { x: 1; }\r\n.card {\r\n  color: |red;\r\n}");
    answerDialog(".copy", true);
    DuplicateCssRuleAtCaret();
    EXPECT_EQ(text(f), QStringLiteral("a { x: 1; }\r\n.card {\r\n  color: red;\r\n}\r\n\r\n"
                                      ".copy {\r\n  color: red;\r\n}"));
    // Outside every rule a duplicate has nothing to copy.
    TChildForm *g = openAt("none.css", "a { }|");
    DuplicateCssRuleAtCaret();
    EXPECT_EQ(text(g), QStringLiteral("a { }"));

    TChildForm *d =
        openAt("del.css", "a { }\r\n\r\n/* the card */\r\n.card { color: |red; }\r\nb { }");
    DeleteCssRuleAtCaret();
    EXPECT_EQ(text(d), QStringLiteral("a { }\r\nb { }"));
}

// In SCSS and Less an interpolation is no block and "//" starts a comment:
// the rule at the caret is the one written around it.
TEST_F(CssEdit, SassAndLessRulesAreReadInTheirOwnLanguage)
{
    TChildForm *f =
        openAt("dup.scss", "// .old {\r\n.card {\r\n  width: #{$w};\r\n  color: |red;\r\n}");
    answerDialog(".copy", true);
    DuplicateCssRuleAtCaret();
    EXPECT_EQ(text(f),
              QStringLiteral("// .old {\r\n.card {\r\n  width: #{$w};\r\n  color: red;\r\n}"
                             "\r\n\r\n.copy {\r\n  width: #{$w};\r\n  color: red;\r\n}"));

    TChildForm *d = openAt("del.less", "a { }\r\n.card { @{p}: 1px; color: |red; }\r\nb { }");
    DeleteCssRuleAtCaret();
    EXPECT_EQ(text(d), QStringLiteral("a { }\r\nb { }"));

    const struct {
        int Type;
        const char *Name;
        language::TStyleDialect Dialect;
    } cases[] = {
        {dtSass, "/x/theme.scss", language::TStyleDialect::Scss},
        {dtSass, "/x/theme.SASS", language::TStyleDialect::Sass},
        {dtSass, "*.scss", language::TStyleDialect::Scss},
        {dtSass, "notes.txt", language::TStyleDialect::Scss},
        {dtLess, "/x/theme.less", language::TStyleDialect::Less},
        {dtCSS, "/x/theme.scss", language::TStyleDialect::Css},
        {dtHTML, "/x/index.html", language::TStyleDialect::Css},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StyleDialectOfDocument(c.Type, QString::fromLatin1(c.Name)), c.Dialect) << c.Name;
}

// The indented syntax: a rule is found by its lines (a selector list over
// several lines, comment lines under its last declaration) and deleted with
// the comments above it; a rule at the top takes the blank lines after it.
TEST_F(CssEdit, IndentedSassRulesAreDeletedByTheirLines)
{
    const struct {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {".a\r\n  x: 1\r\n\r\n// the b\r\n//   rule\r\n.b\r\n  y: |2\r\n  // last\r\n.c\r\n  z: 3",
         ".a\r\n  x: 1\r\n.c\r\n  z: 3"},
        {"h1,\r\nh2\r\n  margin: |0\r\n\r\n\r\np\r\n  x: 1", "p\r\n  x: 1"},
        // A nested rule goes with the rule it stands in.
        {"nav\r\n  a\r\n    x: |1\r\n.b\r\n  y: 2", ".b\r\n  y: 2"},
        // Outside every rule nothing goes.
        {"$w: 1px|\r\n.a\r\n  x: 1", "$w: 1px\r\n.a\r\n  x: 1"},
    };
    int n = 0;
    for (const auto &c : cases) {
        TChildForm *f = openAt(QStringLiteral("d%1.sass").arg(++n), QString::fromLatin1(c.Text));
        DeleteCssRuleAtCaret();
        EXPECT_EQ(text(f), QString::fromLatin1(c.Expected)) << c.Text;
    }
}

TEST_F(CssEdit, IndentedSassRulesAreCreatedAndDuplicatedWithoutBraces)
{
    // On an empty line the new rule starts there, at the line's indent, the
    // caret one indent unit deeper on the line below.
    TChildForm *g = openAt("e.sass", "$w: 1px\r\n\r\n  |\r\n.z\r\n  y: 2");
    answerDialog(".new", true);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(g), QStringLiteral("$w: 1px\r\n\r\n  .new\r\n\r\n.z\r\n  y: 2"));
    EXPECT_EQ(g->Editor->CurrentPosition(), QPoint(6, 3));

    // A copy keeps the body as written (tabs here), the comment under its
    // last declaration included.
    TChildForm *f = openAt("c.sass", "\t.a\r\n\t\tx: |1\r\n\t\t// note\r\n\t.b\r\n\t\ty: 2");
    answerDialog(".copy", true);
    DuplicateCssRuleAtCaret();
    EXPECT_EQ(text(f), QStringLiteral("\t.a\r\n\t\tx: 1\r\n\t\t// note\r\n\r\n\t.copy\r\n"
                                      "\t\tx: 1\r\n\t\t// note\r\n\t.b\r\n\t\ty: 2"));
}

TEST_F(CssEdit, InsertBracesGoesAfterTheRuleWithTheCaretOnTheSelectorLine)
{
    foundation::Options.CSS.RuleFormat = 1;
    TChildForm *f = openAt("b.css", "p { mar|gin: 0; }");
    QList<unsigned> features;
    const auto kept = ShellHooks().InvokeCodeFeatures;
    ShellHooks().InvokeCodeFeatures = [&](unsigned Features) { features << Features; };
    InsertCssBraces();
    ShellHooks().InvokeCodeFeatures = kept;
    EXPECT_EQ(text(f), QStringLiteral("p { margin: 0; }\r\n\r\n {\r\n\r\n}"));
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 2));
    // The inspector, completion and CSS toolbar follow the new rule, and
    // Back leads to where the caret was.
    EXPECT_EQ(features, QList<unsigned>{1 | 16 | 32});
    int line = -1, column = -1;
    f->Editor->EditSource()->NavigateBack(true, line, column);
    EXPECT_EQ(QPoint(column, line), QPoint(7, 0));
}

TEST_F(CssEdit, SettingAPropertyKeepsTheRuleLayout)
{
    const struct {
        const char *Text;
        const char *Name;
        const char *Value;
        const char *Expected;
        const char *Selected;
    } cases[] = {
        // One line, last declaration without ";".
        {"p { margin: 0| }", "color", "red", "p { margin: 0; color: red }", "red"},
        {"p {|}", "color", "red", "p { color: red; }", "red"},
        // An existing value is replaced, whatever its case of name.
        {"p { COLOR: blue;| }", "color", "red", "p { COLOR: red; }", "red"},
        // Several lines: the new declaration goes on a line of its own, at
        // the declarations' indent and ended as they are, wherever the caret.
        {"p {\r\n  margin: 0;|\r\n}", "color", "red", "p {\r\n  margin: 0;\r\n  color: red;\r\n}",
         "red"},
        {"  p {|\r\n\t  margin: 0;\r\n\r\n  }", "color", "red",
         "  p {\r\n\t  margin: 0;\r\n\t  color: red;\r\n\r\n  }", "red"},
        {"p { margin: 0;\r\n  padding: 0; /* x */|\r\n}", "color", "red",
         "p { margin: 0;\r\n  padding: 0; /* x */\r\n  color: red;\r\n}", "red"},
        {"p {\r\n  margin: 0|\r\n}", "color", "red", "p {\r\n  margin: 0;\r\n  color: red\r\n}",
         "red"},
        // An empty rule of several lines gets one indent unit.
        {"p {\r\n|\r\n}", "color", "red", "p {\r\n    color: red;\r\n}", "red"},
        // "color:" ends its line: the value joins it after a blank.
        {"p {\r\n  color:|\r\n}", "color", "red", "p {\r\n  color: red\r\n}", " red"},
        // An empty value removes the whole declaration.
        {"p {\r\n  color: blue;\r\n  margin: 0;|\r\n}", "color", "", "p {\r\n  margin: 0;\r\n}",
         ""},
        {"p { color: blue; margin: 0;| }", "color", "", "p { margin: 0; }", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        TChildForm *f = openAt(QStringLiteral("s%1.css").arg(n++), QString::fromLatin1(c.Text));
        EXPECT_TRUE(SetCssRuleProperty(QString::fromLatin1(c.Name), QString::fromLatin1(c.Value)))
            << c.Text;
        EXPECT_EQ(text(f), QString::fromLatin1(c.Expected)) << c.Text;
        EXPECT_EQ(selected(f), QString::fromLatin1(c.Selected)) << c.Text;
    }
    // Nothing to remove, or no rule at the caret.
    TChildForm *f = openAt("t.css", "p { margin: 0;| }\r\nq {}");
    EXPECT_FALSE(SetCssRuleProperty(QStringLiteral("color"), QString()));
    EXPECT_EQ(text(f), QStringLiteral("p { margin: 0; }\r\nq {}"));
    TChildForm *g = openAt("u.css", "p { }|\r\nq");
    EXPECT_FALSE(SetCssRuleProperty(QStringLiteral("color"), QStringLiteral("red")));
    EXPECT_EQ(text(g), QStringLiteral("p { }\r\nq"));
    // A value prefix limits which declaration is replaced.
    TChildForm *h = openAt("v.css", "p { background: url(a.png);| }");
    EXPECT_TRUE(SetCssRuleProperty(QStringLiteral("background"), QStringLiteral("#fff"),
                                   {QStringLiteral("#")}));
    EXPECT_EQ(text(h), QStringLiteral("p { background: url(a.png); background: #fff; }"));
}

TEST_F(CssEdit, RelatedStylesComeFromTheLinkedSheetAndLeadIntoTheRule)
{
    write("site/style.css", "body { margin: 0; }\r\n.card { color: red; }\r\n"
                            ".wide { width: 100%; }\r\n#main { padding: 0; }\r\n");
    TChildForm *page =
        openAt("site/index.html",
               "<html><head><link rel=\"stylesheet\" href=\"style.css\">\r\n"
               "<style>.card b { font-weight: 900; }</style></head>\r\n"
               "<body><div| id=\"main\" class=\"card  wide\">x</div><p>y</p></body></html>");
    ASSERT_TRUE(FindRelatedStyles());
    QStringList names;
    for (const language::TStyleSelector &rule : CSSSettings().ssRelatedStyles)
        names << rule.Name + u'@' + QFileInfo(rule.FileName).fileName();
    // Every class of the attribute counts, and the id; the page's own block too.
    EXPECT_TRUE(names.contains(QStringLiteral(".card@style.css")))
        << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral(".wide@style.css")));
    EXPECT_TRUE(names.contains(QStringLiteral("#main@style.css")));
    EXPECT_FALSE(names.contains(QStringLiteral("body@style.css")));

    const int card = int(names.indexOf(QStringLiteral(".card@style.css")));
    GotoRelatedStyle(card);
    TChildForm *sheet = GetActiveChild();
    ASSERT_NE(sheet, page);
    EXPECT_TRUE(sheet->FName.endsWith(QStringLiteral("style.css")));
    const QString sheetText = sheet->TextWithBreaks();
    EXPECT_EQ(sheet->Editor->GetSelStart(), sheetText.indexOf(QStringLiteral(".card {")) + 7);

    // Visiting again activates the open window.
    page->Show();
    GotoRelatedStyle(card);
    EXPECT_EQ(GetActiveChild(), sheet);
    EXPECT_EQ(count(), 2);

    // A tag without id and class: no class or id rule is related.
    page->Show();
    page->Editor->SetSelStart(int(text(page).indexOf(QStringLiteral("<p>")) + 2));
    ASSERT_TRUE(FindRelatedStyles());
    EXPECT_TRUE(CSSSettings().ssRelatedStyles.isEmpty());
    // Outside every tag there is nothing to ask about.
    page->Editor->SetSelStart(int(text(page).indexOf(QStringLiteral("x</div>")) + 1));
    EXPECT_FALSE(FindRelatedStyles());
    // A style sheet styles nothing at its own caret; bad indexes do nothing.
    sheet->Show();
    EXPECT_FALSE(FindRelatedStyles());
    GotoRelatedStyle(5);
    GotoRelatedStyle(-1);
    EXPECT_EQ(GetActiveChild(), sheet);
}

// ---------------------------------------------------------------------------
// The dialog

TEST_F(CssEdit, TheDialogMarksIdsAndClassesAndBuildsTheSelector)
{
    TfmCssNewSelector dialog(nullptr);
    dialog.show();
    ASSERT_GT(dialog.lbHTML->count(), 10);
    EXPECT_EQ(dialog.lbHTML->itemText(1), QStringLiteral("*"));
    EXPECT_EQ(dialog.cbxCombinator->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(dialog.gbSecond->isHidden());

    // With ID checked a typed name gets "#"; Class turns it into ".".
    dialog.rbID->click();
    QTest::keyClicks(dialog.cbxClass, QStringLiteral("nav"));
    EXPECT_EQ(dialog.cbxClass->text(), QStringLiteral("#nav"));
    dialog.rbClass->click();
    EXPECT_EQ(dialog.cbxClass->text(), QStringLiteral(".nav"));
    EXPECT_EQ(dialog.edSelector->text(), QStringLiteral(".nav"));

    dialog.lbHTML->setCurrentText(QStringLiteral("ul"));
    dialog.cbxCombinator->setCurrentIndex(2); // > Child
    EXPECT_TRUE(dialog.gbSecond->isVisible());
    EXPECT_EQ(dialog.gbFirst->title(), QStringLiteral("Parent"));
    EXPECT_TRUE(dialog.gbSecond->font().bold());
    EXPECT_FALSE(dialog.gbFirst->font().bold());
    dialog.lbHTML2->setCurrentText(QStringLiteral("li"));
    dialog.lbPseudoElement2->setCurrentText(QStringLiteral(":hover"));
    EXPECT_EQ(dialog.edSelector->text(), QStringLiteral("ul.nav > li:hover"));
    dialog.cbxCombinator->setCurrentIndex(3);
    EXPECT_EQ(dialog.gbFirst->title(), QStringLiteral("Sibling"));
    EXPECT_EQ(dialog.edSelector->text(), QStringLiteral("ul.nav + li:hover"));
    dialog.cbxCombinator->setCurrentIndex(0);
    EXPECT_EQ(dialog.gbFirst->title(), QStringLiteral("Apply style to"));
    EXPECT_EQ(dialog.edSelector->text(), QStringLiteral("ul.nav"));

    const struct {
        const char *Text;
        bool Id;
        const char *Marked;
    } marks[] = {{"a", true, "#a"},  {".a", true, "#a"},  {"#a", true, "#a"},
                 {"a", false, ".a"}, {"#a", false, ".a"}, {"", true, ""}};
    for (const auto &m : marks)
        EXPECT_EQ(TfmCssNewSelector::MarkName(QString::fromLatin1(m.Text), m.Id),
                  QString::fromLatin1(m.Marked));
}

// OK needs a selector: with none, nothing can be accepted and no rule without
// a selector goes in; a selector typed but not added is taken.
TEST_F(CssEdit, TheDialogAcceptsNoEmptySelector)
{
    {
        TfmCssNewSelector dialog(nullptr);
        dialog.show();
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClicks(dialog.edSelector, QStringLiteral(".card"));
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        QTest::keyClick(dialog.edSelector, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.SelectorCode(), QStringLiteral(".card"));
    }
    // A blank answer inserts nothing.
    TChildForm *f = openAt("e.css", "p { }|");
    answerDialog(QStringLiteral("  "), true);
    CreateCssRuleAtCaret();
    EXPECT_EQ(text(f), QStringLiteral("p { }"));
}

TEST_F(CssEdit, TheDialogListsSelectorsAndRemembersSingleOrSeparate)
{
    {
        TfmCssNewSelector dialog(nullptr);
        dialog.show();
        EXPECT_TRUE(dialog.rbSingle->isChecked());
        for (const char *s : {".a", ".b", ".c"}) {
            dialog.edSelector->setText(QString::fromLatin1(s));
            dialog.btnAdd->click();
        }
        dialog.edSelector->setText(QString());
        dialog.btnAdd->click(); // nothing to add
        EXPECT_EQ(dialog.lbSelectors->count(), 3);
        EXPECT_EQ(dialog.SelectorCode(), QStringLiteral(".a, .b, .c"));
        dialog.btnUp->click(); // .c moves above .b
        EXPECT_EQ(dialog.SelectorCode(), QStringLiteral(".a, .c, .b"));
        dialog.lbSelectors->setCurrentRow(0);
        QTest::keyClick(dialog.lbSelectors, Qt::Key_Delete);
        EXPECT_EQ(dialog.lbSelectors->currentRow(), 0);
        dialog.rbSeparate->setChecked(true);
        // Text left in the box without "Add >>" is not used.
        dialog.edSelector->setText(QStringLiteral(".left"));
        EXPECT_EQ(dialog.SelectorCode(), QStringLiteral(".c;.b;"));
        dialog.accept();
    }
    // The choice is kept for the next time.
    TfmCssNewSelector again(nullptr);
    again.show();
    EXPECT_TRUE(again.rbSeparate->isChecked());
    EXPECT_EQ(again.SelectorCode(), QString());
}
