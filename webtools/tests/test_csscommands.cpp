// The CSS commands on real documents in the main window: in a rule of a
// style sheet, in a <style> block, inside @media, in a tag's style
// attribute and in plain markup; each change one undo step that leaves the
// rest of the document as it was.

#include "shell/tests/DocumentsFixture.h"

#include "webtools/csscommands/csscommands.h"
#include "webtools/pickers/pickersseam.h"
#include "webtools/tests/InspectorPrint.h"

#include "documents/completion/completion.h"
#include "documents/css/mz_cssedit.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "foundation/colorutils.h"
#include "shell/caret/caretfeatures.h"
#include "testing/TestSupport.h"

#include <QAction>
#include <QFileInfo>

namespace {

// Triggers the CSS actions of the main window on opened documents and compares the whole text
// afterwards. openAt() turns markers in the text into a caret or a selection and refreshes the CSS
// toolbar, and runAndUndo() triggers a command, checks the result and takes it back. The dialogs
// are replaced by functions that note what they were offered and take the next entry of the
// answers queue, so a test queues its answers before it triggers a command. An empty queue stands
// for Cancel.
class CssCommands : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        foundation::SetColorNamesFile(testing_support::dataDir() + "/colors.ini");
        // The dialog functions sit in an object shared by all tests, so they are reset before this
        // fixture puts in its own.
        webtools::ResetCssCommandDialogs();
        webtools::InstallPickers();
        webtools::InstallCssCommands();
        CallHook(Hooks().WebTools.InstallCommands);
        webtools::TCssCommandDialogs &d = webtools::CssCommandDialogs();
        // Besides the shadow itself, this dialog gets the rule's other declarations, which are
        // kept for the test of the preview.
        d.EditTextShadow = [this](QWidget *, QString &Code, const QString &Css) {
            offered << Code;
            offeredCss = Css;
            return answer(Code);
        };
        d.EditCssGradient = [this](QWidget *, QString &Code) {
            offered << Code;
            return answer(Code);
        };
        // The list of units goes into offeredCss, the field the shadow dialog also uses, so it
        // holds whatever the latest of the two was given.
        d.EditNumberValue = [this](QWidget *, QString &Value, int, const QString &Units, bool) {
            offered << Value;
            offeredCss = Units;
            return answer(Value);
        };
        d.EditCssParagraph = [this](QWidget *, QString &Code) {
            offered << Code;
            return answer(Code);
        };
        // Records nothing in offered, unlike the others, so a media query does not shift the
        // entries a test looks at.
        d.EditMediaQuery = [this](QWidget *, QString &Code) { return answer(Code); };
    }
    void TearDown() override
    {
        // The tests leave changed documents behind. Their modified flags are cleared before the
        // base fixture ends, and forms that are no TChildForm are passed over.
        for (int i = 0; i < ChildFormManager().FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(ChildFormManager().Forms(i)))
                f->SetModified(false);
        // The functions set in SetUp capture this, so they must leave the shared object before the
        // fixture is destroyed.
        webtools::ResetCssCommandDialogs();
        WithDocuments::TearDown();
    }
    // Takes one answer per dialog, in the order queued. With none left it returns false and leaves
    // Into alone, as a cancelled dialog would.
    bool answer(QString &Into)
    {
        if (answers.isEmpty())
            return false;
        Into = answers.takeFirst();
        return true;
    }
    QAction *action(const char *Name) { return TDataActions::Instance()->Action(Name); }
    // "|" marks the caret; "[" and "]" a selection.
    documents::TChildForm *openAt(const QString &Name, QString Text)
    {
        // A text needs one of the two kinds of marker. When "|" is found, square brackets stay in
        // the text as they are.
        int at = int(Text.indexOf('|'));
        int length = 0;
        if (at >= 0) {
            Text.remove(at, 1);
        } else {
            // Each marker is removed before the next position is taken, so the positions fit the
            // final text: "<p>[word]</p>" gives at 3, then "]" at 7 and a length of 4.
            at = int(Text.indexOf('['));
            Text.remove(at, 1);
            length = int(Text.indexOf(']')) - at;
            Text.remove(at + length, 1);
        }
        documents::TChildForm *f = open(Name, Text.toUtf8());
        // A failed open is reported here but still returned as nullptr, so callers assert on the
        // form before using it.
        EXPECT_NE(f, nullptr);
        if (f) {
            f->Editor->SetSelStart(at);
            f->Editor->SetSelLength(length);
            // Runs the toolbar feature for the new caret at once, so the ticks and the enabled
            // state belong to this document before a test reads them.
            shell::TCaretFeatures::Instance().InvokeCodeFeatures(shell::cfCssToolbar);
        }
        return f;
    }
    static QString text(documents::TChildForm *F)
    {
        // Drops one line break at the end, so the expected texts can be written without it. A text
        // that ends in several breaks loses only the last.
        QString t = F->TextWithBreaks();
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t;
    }
    // Runs a command; its change must undo in one step.
    void runAndUndo(documents::TChildForm *F, const char *Command, const QString &Expected,
                    const char *Context)
    {
        const QString before = text(F);
        action(Command)->trigger();
        EXPECT_EQ(text(F).toStdString(), Expected.toStdString()) << Command << " " << Context;
        // A command that changed nothing has no step to take back, so Undo is left out then.
        // Otherwise one Undo must restore everything, and the document is back at its starting
        // text when this returns.
        if (text(F) != before) {
            F->Editor->Undo();
            EXPECT_EQ(text(F), before) << Command << " undo " << Context;
        }
    }
    // What the dialogs were given, oldest first. It grows through a whole test unless the test
    // clears it.
    QStringList offered;
    QString offeredCss;
    // Replies still to be given, used up from the front.
    QStringList answers;
};

TEST_F(CssCommands, FormattingByCaretContext)
{
    // The extension decides the kind of document, and with the caret it decides what a command
    // writes: ActCSSBold adds a declaration in a.css, extends the style attribute in j.html, wraps
    // the selection in <b> in k.html and in ** in n.md. A caret just behind the attribute's
    // closing quote still counts as inside the tag.
    const struct {
        const char *name, *doc, *command, *result;
    } cases[] = {
        // A rule of a style sheet; the other rule stays byte for byte.
        {"a.css", "a { color: blue }\r\np { color: red;| }", "ActCSSBold",
         "a { color: blue }\r\np { color: red; font-weight: bold; }"},
        // The caret in a declaration's value; the new one ends as the others do.
        {"b.css", "p {\r\n  color: re|d;\r\n}\r\nq { x: y }", "ActCSSItalic",
         "p {\r\n  color: red;\r\n  font-style: italic;\r\n}\r\nq { x: y }"},
        // A last declaration without ";" gets one before the new declaration.
        {"c.css", "p { color: red| }", "ActCSSUnderline",
         "p { color: red; text-decoration: underline }"},
        {"d.css", "@media print {\r\n  p { color: red;| }\r\n}", "ActCSSCenter",
         "@media print {\r\n  p { color: red; text-align: center; }\r\n}"},
        // Switching off removes the declaration.
        {"e.css", "p { font-weight: bold;| }", "ActCSSBold", "p { }"},
        {"f.css", "p { text-align: left;| }", "ActCSSRight", "p { text-align: right; }"},
        // Between rules there is nothing to write to.
        {"g.css", "a { }\r\n|\r\nb { }", "ActCSSBold", "a { }\r\n\r\nb { }"},
        {"h.html", "<style>\r\np { color: red;| }\r\n</style>\r\n<p>x</p>", "ActCSSBold",
         "<style>\r\np { color: red; font-weight: bold; }\r\n</style>\r\n<p>x</p>"},
        {"i.html", "<p style=\"text-align: left\"|>x</p>", "ActCSSCenter",
         "<p style=\"text-align: center\">x</p>"},
        {"j.html", "<p style=\"color: red\"|>x</p>", "ActCSSBold",
         "<p style=\"color: red; font-weight: bold\">x</p>"},
        {"k.html", "<p>[word]</p>", "ActCSSBold", "<p><b>word</b></p>"},
        {"l.html", "<p>[word]</p>", "ActCSSItalic", "<p><i>word</i></p>"},
        {"m.html", "<p>[word]</p>", "ActCSSJustify",
         "<p><p style=\"text-align: justify\">word</p></p>"},
        {"n.md", "some [word] here", "ActCSSBold", "some **word** here"},
    };
    for (const auto &c : cases) {
        documents::TChildForm *f = openAt(c.name, c.doc);
        ASSERT_NE(f, nullptr) << c.name;
        // Asserted apart from the text, because unchanged text can be right: in g.css the command
        // is available between the rules and yet writes nothing.
        ASSERT_TRUE(TDataActions::Instance()->Available(action(c.command))) << c.command;
        runAndUndo(f, c.command, c.result, c.name);
    }
}

TEST_F(CssCommands, TicksFollowTheRule)
{
    documents::TChildForm *f = openAt("a.css", "p { color: red;| }");
    ASSERT_NE(f, nullptr);
    action("ActCSSBold")->trigger();
    EXPECT_TRUE(action("ActCSSBold")->isChecked());
    action("ActCSSCenter")->trigger();
    EXPECT_TRUE(action("ActCSSCenter")->isChecked());
    // Left and center are values of the same property, so setting one replaces the other and its
    // tick must go too.
    action("ActCSSLeft")->trigger();
    EXPECT_TRUE(action("ActCSSLeft")->isChecked());
    EXPECT_FALSE(action("ActCSSCenter")->isChecked());
    // The second trigger takes out font-weight alone; the text below still has the colour and the
    // alignment.
    action("ActCSSBold")->trigger();
    EXPECT_FALSE(action("ActCSSBold")->isChecked());
    EXPECT_EQ(text(f), "p { color: red; text-align: left; }");
    // Wrapping markup leaves no tick behind.
    openAt("b.html", "<p>[x]</p>");
    // Triggering a checkable action flips its tick, so the tick has to be taken back once the
    // selection is wrapped.
    action("ActCSSUnderline")->trigger();
    EXPECT_FALSE(action("ActCSSUnderline")->isChecked());
}

TEST_F(CssCommands, EnabledWhereTheCaretAllows)
{
    openAt("a.css", "p { color: red;| }");
    for (const char *name : {"ActCSSTextShadow", "ActCSSGradient", "ActCSSBold", "ActCSSParagraph",
                             "ActCSSLine", "ActCSSSelProp", "ActCSSMedia", "ActCSSImport"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    openAt("b.html", "<p>te|xt</p>");
    // Both need a place for declarations, which plain text in a page lacks. The three commands
    // below can write markup instead.
    for (const char *name : {"ActCSSTextShadow", "ActCSSGradient"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    for (const char *name : {"ActCSSBold", "ActCSSParagraph", "ActCSSCenter"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(CssCommands, SelectRuleAndDeclarations)
{
    const QString doc = "a { x: 1 }\r\np { color: red;| }\r\nb { }";
    documents::TChildForm *f = openAt("a.css", doc);
    ASSERT_NE(f, nullptr);
    // Selects all that stands between the braces, spaces included. The next command starts from
    // this selection, not from a bare caret, and must still find the same rule.
    action("ActCSSSelProp")->trigger();
    EXPECT_EQ(f->Editor->GetSelText(), " color: red; ");
    action("ActCSSSelSel")->trigger();
    EXPECT_EQ(f->Editor->GetSelText(), "p { color: red; }");
    // In a page's style block (the commands themselves are offered for
    // style sheets only; the routine serves the style block too).
    f = openAt("b.html", "<style>\r\n  h1 {\r\n    margin: 0;|\r\n  }\r\n</style>");
    webtools::SelectCssSelector();
    // The selection starts at the selector, without the indentation before it, and ends with the
    // closing brace.
    EXPECT_EQ(f->Editor->GetSelText().toStdString(), "h1 {\r\n    margin: 0;\r\n  }");
    // Outside a rule nothing is selected.
    f = openAt("c.css", "a { }\r\n|\r\nb { }");
    action("ActCSSSelProp")->trigger();
    EXPECT_EQ(f->Editor->GetSelLength(), 0);
}

TEST_F(CssCommands, GradientReplacesOnlyTheGradient)
{
    // The rule has two background images, and only the one holding a gradient may change; the
    // url() line and the rule before it must stay as they are.
    documents::TChildForm *f =
        openAt("a.css", "a { color: red; }\r\np {\r\n  background-image: url(a.png);\r\n"
                        "  background-image: linear-gradient(red, blue);|\r\n}");
    ASSERT_NE(f, nullptr);
    answers << "linear-gradient(to right, #fff, #000)";
    runAndUndo(f, "ActCSSGradient",
               "a { color: red; }\r\np {\r\n  background-image: url(a.png);\r\n"
               "  background-image: linear-gradient(to right, #fff, #000);\r\n}",
               "gradient");
    ASSERT_EQ(offered.size(), 1);
    // The dialog gets the bare value, without the property name or the semicolon.
    EXPECT_EQ(offered[0], "linear-gradient(red, blue)");
    // runAndUndo() has used up the answer and taken the change back, so the same answer is queued
    // again, this time to look at the selection the command leaves.
    answers << "linear-gradient(to right, #fff, #000)";
    action("ActCSSGradient")->trigger();
    // The rule's declarations end selected.
    EXPECT_TRUE(f->Editor->GetSelText().startsWith("\r\n  background-image: url(a.png);"));

    // Without a gradient, the gradient takes the place of the picture the
    // rule shows, where it stands, and the dialog is told which one.
    f = openAt("b.css", ".hero {|\r\n  background-image: url(a.png);\r\n  color: #fff;\r\n}");
    // The first document has left two entries, so the list is emptied to make entry 0 the one from
    // this rule.
    offered.clear();
    answers << "linear-gradient(to bottom, #5CC3FF, #0060BF)";
    runAndUndo(f, "ActCSSGradient",
               ".hero {\r\n  background-image: linear-gradient(to bottom, #5CC3FF, #0060BF);\r\n"
               "  color: #fff;\r\n}",
               "picture");
    EXPECT_EQ(offered.value(0), "url(a.png)");
    // A rule without a background image gets one, ended and indented as the
    // others, wherever the caret was.
    f = openAt("c.css", ".hero {|\r\n  color: #fff;\r\n}");
    answers << "linear-gradient(to bottom, #5CC3FF, #0060BF)";
    runAndUndo(f, "ActCSSGradient",
               ".hero {\r\n  color: #fff;\r\n"
               "  background-image: linear-gradient(to bottom, #5CC3FF, #0060BF);\r\n}",
               "new");
}

TEST_F(CssCommands, TextShadowGetsTheRuleForItsPreview)
{
    documents::TChildForm *f =
        openAt("a.css", "p { color: red; text-shadow: 1px 1px 2px #000;| font-size: 2em; }");
    ASSERT_NE(f, nullptr);
    answers << "0px 1px 0px #FFFFFF";
    runAndUndo(f, "ActCSSTextShadow",
               "p { color: red; text-shadow: 0px 1px 0px #FFFFFF; font-size: 2em; }", "shadow");
    EXPECT_EQ(offered[0], "1px 1px 2px #000");
    // The shadow's own declaration is left out, so the preview does not get the old shadow along
    // with the new one.
    EXPECT_EQ(offeredCss, "color: red; font-size: 2em;");
    // Cancel writes nothing.
    const QString before = text(f);
    // The only answer is used up, so the dialog now reports Cancel.
    action("ActCSSTextShadow")->trigger();
    EXPECT_EQ(text(f), before);
}

TEST_F(CssCommands, LineHeightInATagsStyle)
{
    documents::TChildForm *f = openAt("a.html", "<p style=\"line-height: 1.2\"|>x</p>");
    ASSERT_NE(f, nullptr);
    answers << "2";
    runAndUndo(f, "ActCSSLine", "<p style=\"line-height: 2\">x</p>", "tag");
    EXPECT_EQ(offered[0], "1.2");
    // The list opens with an empty entry before "%", which suits a line height without a unit,
    // such as the 2 answered here.
    EXPECT_TRUE(offeredCss.startsWith("|%|"));
}

TEST_F(CssCommands, ParagraphByContext)
{
    documents::TChildForm *f =
        openAt("a.css", "a { }\r\np {\r\n  margin-left: 1.5em;\r\n  color: red;|\r\n}\r\nb { }");
    ASSERT_NE(f, nullptr);
    // The answer is one name=value pair a line. An empty value takes the declaration out if the
    // rule has it (margin-left) and adds nothing if it does not (line-height); new ones go to the
    // end of the rule in the order of the lines.
    answers << "text-align=center\nmargin-left=\nmargin-top=4px\nline-height=";
    runAndUndo(f, "ActCSSParagraph",
               "a { }\r\np {\r\n  color: red;\r\n  text-align: center;\r\n  margin-top: 4px;\r\n}"
               "\r\nb { }",
               "rule");
    // The dialog receives the rule's present values in the same name=value form.
    EXPECT_TRUE(offered[0].contains("margin-left=1.5em")) << offered[0].toStdString();

    f = openAt("b.html", "<div style=\"color: red\"|>x</div>");
    answers << "text-align=center\nmargin-left=";
    runAndUndo(f, "ActCSSParagraph", "<div style=\"color: red; text-align: center\">x</div>",
               "tag");

    f = openAt("c.html", "<body>[Hello]</body>");
    // With a selection in plain markup there is no style to extend, so the text is wrapped in a
    // new paragraph that carries only the values that are not empty.
    answers << "text-align=right\nmargin-left=";
    runAndUndo(f, "ActCSSParagraph", "<body><p style=\"text-align: right\">Hello</p></body>",
               "text");
}

TEST_F(CssCommands, MediaAndImportRules)
{
    documents::TChildForm *f = openAt("a.css", "a { }\r\n[p { }]");
    ASSERT_NE(f, nullptr);
    answers << "print, screen and (max-width:600px)";
    // The selected rule is moved into the new block, which starts and ends on lines of its own.
    runAndUndo(f, "ActCSSMedia",
               "a { }\r\n@media print, screen and (max-width:600px){\r\np { }\r\n}", "media");

    f = openAt("b.css", "|a { }");
    // The folder of the active document. The chosen sheet lies below it, so the import must be
    // written relative to it, with the space and the quotes of the file name escaped as %20 and
    // %22.
    const QString folder = QFileInfo(documents::GetActiveFileName()).absolutePath();
    // Captures folder by reference, so it may be called only while this test runs; TearDown resets
    // it.
    webtools::CssCommandDialogs().ChooseStyleSheet = [&](QWidget *, const QString &) {
        return folder + "/sub/my \"x\".css";
    };
    answers << "print";
    // The caret is at the very start, where CSS wants its imports: before all other rules.
    runAndUndo(f, "ActCSSImport", "@import url(\"sub/my%20%22x%22.css\") print;a { }", "import");
    // A cancelled media query imports for every medium.
    action("ActCSSImport")->trigger();
    EXPECT_TRUE(text(f).startsWith("@import url(\"sub/my%20%22x%22.css\");"))
        << text(f).toStdString();
}

TEST_F(CssCommands, ValueChoosersOpenTheBuilders)
{
    // The installation in SetUp must have filled these hooks; this is asserted before one of them
    // is called.
    ASSERT_TRUE(documents::ValueChooserHooks().EditTextShadow);
    ASSERT_TRUE(documents::ValueChooserHooks().EditCssGradient);
    ASSERT_TRUE(documents::ValueChooserHooks().EditNumberValue);
    answers << "1px 1px 1px red";
    QString value = "2px 2px red";
    // The hook ends in the same replaced dialog as the command, so the queued answer comes back in
    // value and the old text appears in offered.
    EXPECT_TRUE(documents::ValueChooserHooks().EditTextShadow(value));
    EXPECT_EQ(value, "1px 1px 1px red");
    EXPECT_EQ(offered.last(), "2px 2px red");
}

} // namespace
