// The CSS commands that open the box dialog, the colour picker and the font
// picker, run on real documents in the main window: what they hand the
// dialogs and what they write back.

#include "shell/tests/DocumentsFixture.h"

#include "webtools/boxdialog/boxprops.h"
#include "webtools/pickers/pickersseam.h"

#include "documents/completion/completion.h"
#include "editor/EasyEditor.h"
#include "shell/caret/caretfeatures.h"

#include <QAction>

namespace {

// Runs the commands on real documents with the dialogs replaced by callbacks. SetUp resets the
// dialogs, installs the pickers and the commands, and puts in a colour picker that records what it
// is offered and answers with colourAnswer. A test then opens a document with openAt, triggers an
// action and compares text() with what it expects. Tests that need the box or font dialog set that
// callback themselves.
class PickerCommands : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        webtools::ResetPickerDialogs();
        webtools::InstallPickers();
        CallHook(Hooks().WebTools.InstallCommands);
        // Set last, so that no later step of SetUp can replace it. Colour is both input and
        // output: the offered value is recorded first, then overwritten by the answer. Returning
        // false stands for Cancel.
        webtools::PickerDialogs().PickColor = [this](QWidget *, QString &Colour,
                                                     const QString &Document, const QString &) {
            offered << Colour;
            documentColours = Document;
            if (colourAnswer.isEmpty())
                return false;
            Colour = colourAnswer;
            return true;
        };
    }
    void TearDown() override
    {
        // Marks the edited documents as unmodified, so the base class's TearDown finds none with
        // unsaved changes. Forms that are not document windows fail the cast and are skipped.
        for (int i = 0; i < ChildFormManager().FormCount(); ++i)
            if (auto *f = dynamic_cast<documents::TChildForm *>(ChildFormManager().Forms(i)))
                f->SetModified(false);
        // The callbacks capture the fixture or locals of a test by reference, so they must not be
        // called once the test is over.
        webtools::ResetPickerDialogs();
        WithDocuments::TearDown();
    }
    QAction *action(const char *Name) { return TDataActions::Instance()->Action(Name); }
    // Opens a document whose text marks the caret with '|', which Text must contain. The mark's
    // index is taken before it is cut out, which makes it the caret's offset in the remaining
    // text: "a { color: #a|bc; }" puts the caret between a and b. The code features run after the
    // caret is placed, so they work at the position the test chose.
    documents::TChildForm *openAt(const QString &Name, QString Text)
    {
        const int at = int(Text.indexOf('|'));
        Text.remove(at, 1);
        documents::TChildForm *f = open(Name, Text.toUtf8());
        EXPECT_NE(f, nullptr);
        if (f) {
            f->Editor->SetSelStart(at);
            f->Editor->SetSelLength(0);
            shell::TCaretFeatures::Instance().InvokeCodeFeatures(shell::cfCssToolbar);
        }
        return f;
    }
    // Reads the document with its line breaks and drops one break at the very end, so the expected
    // texts need not spell it out.
    static QString text(documents::TChildForm *F)
    {
        QString t = F->TextWithBreaks();
        if (t.endsWith(QLatin1String("\r\n")))
            t.chop(2);
        return t;
    }
    // Keeps the colours offered over the whole test, which is why later checks look at last().
    QStringList offered;
    QString documentColours;
    // Empty means that the user cancels the picker.
    QString colourAnswer;
};

TEST_F(PickerCommands, CommandsAreAvailable)
{
    openAt("a.css", "p { color: red;| }");
    for (const char *name :
         {"ActCSSBox", "ActCSSTextColor", "ActCSSBgColor", "ActCSSFont", "ActColToHex"}) {
        // Asserted because the next two checks use the pointer. An action has to be both available
        // and enabled.
        ASSERT_NE(action(name), nullptr) << name;
        EXPECT_TRUE(TDataActions::Instance()->Available(action(name))) << name;
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    }
}

TEST_F(PickerCommands, BoxPropertiesKeepWhatTheDialogDoesNotManage)
{
    // Holds what a box dialog could easily damage: a shorthand followed by one of its own sides, a
    // vendor property, a var() inside a border, a shadow of two layers. All of it must survive an
    // edit of the padding.
    const QString rule = "p {\r\n"
                         "  color: red;\r\n"
                         "  margin: 0 auto;\r\n"
                         "  -webkit-tap-highlight-color: transparent;\r\n"
                         "  margin-top: 5px;\r\n"
                         "  border: 1px solid var(--line);\r\n"
                         "  box-shadow: 1px 1px red, 0 0 4px blue;\r\n"
                         "  grid-area: main;";
    documents::TChildForm *f = openAt("a.css", rule + "|\r\n}");
    ASSERT_NE(f, nullptr);
    QString received;
    // Stands in for a user who types a single padding. Code arrives as name=value lines and is
    // saved before it is overwritten. The answer goes through ReadBoxCode and WriteBoxCode, so it
    // holds every box value composed anew, and the command has to find out what really changed.
    webtools::PickerDialogs().EditCssBox = [&](QWidget *, QString &Code) {
        received = Code;
        webtools::TBoxValues v = webtools::ReadBoxCode(Code);
        // Typed without a unit; the document is expected to get "4px".
        v.Padding[webtools::bsAll] = "4";
        Code = webtools::WriteBoxCode(v, true).join('\n');
        return true;
    };
    const QString before = text(f);
    action("ActCSSBox")->trigger();
    EXPECT_TRUE(received.contains("margin=0 auto")) << received.toStdString();
    EXPECT_TRUE(received.contains("grid-area=main")) << received.toStdString();
    // Only the padding the user typed is written; the margins the dialog
    // would compose anew ("margin: 5px auto 0 auto") stay as the author
    // wrote them.
    EXPECT_EQ(text(f), rule + "\r\n  padding: 4px;\r\n}");
    // The whole change is one undo step.
    f->Editor->Undo();
    EXPECT_EQ(text(f), before);

    // Cancel writes nothing.
    webtools::PickerDialogs().EditCssBox = [](QWidget *, QString &Code) {
        // Code is changed although the dialog is cancelled, to show that the return value alone
        // decides whether anything is written.
        Code = "width=1px";
        return false;
    };
    action("ActCSSBox")->trigger();
    EXPECT_EQ(text(f), before);
}

TEST_F(PickerCommands, TextAndBackgroundColours)
{
    documents::TChildForm *f = openAt("a.css", "p { color: #abc;| background-color: red; }");
    ASSERT_NE(f, nullptr);
    colourAnswer = "rgba(1, 2, 3, 0.5)";
    action("ActCSSTextColor")->trigger();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], "#abc");
    // The document's colours are handed over in the long form: the #abc of the text is listed as
    // #AABBCC, while the offered colour stays as written.
    EXPECT_TRUE(documentColours.contains("#AABBCC")) << documentColours.toStdString();
    EXPECT_TRUE(text(f).contains("color: rgba(1, 2, 3, 0.5);")) << text(f).toStdString();
    colourAnswer = "navy";
    action("ActCSSBgColor")->trigger();
    EXPECT_EQ(offered.last(), "red");
    EXPECT_TRUE(text(f).contains("background-color: navy;")) << text(f).toStdString();
    // Cancel changes nothing.
    colourAnswer.clear();
    const QString before = text(f);
    action("ActCSSBgColor")->trigger();
    EXPECT_EQ(text(f), before);

    // An important colour is offered alone and stays important.
    f = openAt("b.css", "a{color:#0A7CFF!important|}");
    ASSERT_NE(f, nullptr);
    colourAnswer = "#123456";
    action("ActCSSTextColor")->trigger();
    EXPECT_EQ(offered.last(), "#0A7CFF");
    // The blank after the colon may be there or not, but the mark must follow the new colour after
    // one blank.
    EXPECT_TRUE(text(f).contains("color: #123456 !important") ||
                text(f).contains("color:#123456 !important"))
        << text(f).toStdString();
}

TEST_F(PickerCommands, InsertColorSelectsTheColourAtTheCaret)
{
    // The caret may be anywhere inside the colour, and the whole of it is offered and replaced:
    // with the caret in the 20 of rgba(10, 20, 30, 0.5), all from rgba to the closing bracket
    // goes. In the last case the hsl() before the caret's colour stays as it is.
    const struct {
        const char *doc, *offered, *result;
    } cases[] = {
        {"a { color: rgba(10, 2|0, 30, 0.5); }", "rgba(10, 20, 30, 0.5)", "a { color: #FFFFFF; }"},
        {"a { color: #a|bc; }", "#abc", "a { color: #FFFFFF; }"},
        {"a { color: hsl(1, 2%, 3%) #f|ff; }", "#fff", "a { color: hsl(1, 2%, 3%) #FFFFFF; }"},
    };
    colourAnswer = "#FFFFFF";
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets a document name of its own: c0.css, c1.css and c2.css.
        documents::TChildForm *f = openAt(QString("c%1.css").arg(n++), c.doc);
        ASSERT_NE(f, nullptr);
        action("ActColToHex")->trigger();
        ASSERT_FALSE(offered.isEmpty()) << c.doc;
        EXPECT_EQ(offered.last(), c.offered) << c.doc;
        EXPECT_EQ(text(f), c.result) << c.doc;
    }
}

TEST_F(PickerCommands, FontWithAWebFontImportsItOnce)
{
    documents::TChildForm *f = openAt("a.css", "p { font-family: Georgia;| }");
    ASSERT_NE(f, nullptr);
    QString offeredStack;
    const QString import = "@import url(https://fonts.googleapis.com/css?family=Open+Sans);";
    // Stack comes in as the current font-family and goes out as the chosen one; Web carries the
    // import that the chosen font needs.
    webtools::PickerDialogs().SelectCssFont = [&](QWidget *, QString &Stack, QString &Web) {
        offeredStack = Stack;
        Stack = "\"Open Sans\", Georgia";
        Web = import;
        return true;
    };
    action("ActCSSFont")->trigger();
    // Checked before the second run, because the callback then stores the stack of the changed
    // document.
    EXPECT_EQ(offeredStack, "Georgia");
    // CSS ignores an @import that follows ordinary rules, so it has to go to the very start of the
    // sheet.
    EXPECT_TRUE(text(f).startsWith(import + "\r\n")) << text(f).toStdString();
    EXPECT_TRUE(text(f).contains("font-family: \"Open Sans\", Georgia;")) << text(f).toStdString();
    // The second run chooses the same font again and must find the import that is already there.
    action("ActCSSFont")->trigger();
    EXPECT_EQ(text(f).count(import), 1);
}

TEST_F(PickerCommands, FontInAPageLinksTheWebFontInTheHead)
{
    documents::TChildForm *f =
        openAt("a.html", "<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n"
                         "<body><p style=\"color: red\"|>x</p></body>\r\n"
                         "</html>");
    ASSERT_NE(f, nullptr);
    webtools::PickerDialogs().SelectCssFont = [&](QWidget *, QString &Stack, QString &Web) {
        Stack = "Lora, serif";
        // The picker answers with an @import here too. In a page the command has to take the
        // address out of it and write a link element.
        Web = "@import url(https://fonts.googleapis.com/css?family=Lora);";
        return true;
    };
    action("ActCSSFont")->trigger();
    // Run twice on purpose: the count below shows that the second run adds no second link.
    action("ActCSSFont")->trigger();
    const QString t = text(f);
    const QString link = "<link href=\"https://fonts.googleapis.com/css?family=Lora\" "
                         "rel=\"stylesheet\" type=\"text/css\">";
    EXPECT_EQ(t.count(link), 1) << t.toStdString();
    EXPECT_LT(t.indexOf(link), t.indexOf("</head>"));
    EXPECT_TRUE(t.contains("font-family: Lora, serif")) << t.toStdString();
}

TEST_F(PickerCommands, ValueChoosersAndSwatchesOpenThePickers)
{
    // The completion list's colour entry goes through the picker with the
    // document's colours; the shell's swatches do too.
    openAt("a.css", "p { color: #123456;| }");
    colourAnswer = "#654321";
    QString value = "red";
    // Asserted because the next line calls the hook.
    ASSERT_TRUE(documents::ValueChooserHooks().PickColor);
    // The value passed in is offered to the picker and then replaced by its answer, though it does
    // not occur in the document. The #123456 checked below comes from the open document's own
    // text.
    EXPECT_TRUE(documents::ValueChooserHooks().PickColor(value));
    EXPECT_EQ(value, "#654321");
    EXPECT_EQ(offered.last(), "red");
    EXPECT_TRUE(documentColours.contains("#123456"));
    // This hook and the three after it are checked for being installed and are not called.
    EXPECT_TRUE(Hooks().WebTools.PickColor);
    EXPECT_TRUE(Hooks().WebTools.PickColorValue);
    EXPECT_TRUE(documents::ValueChooserHooks().SelectFontFamily);
    EXPECT_TRUE(documents::ValueChooserHooks().EditBoxShadow);
}

} // namespace
