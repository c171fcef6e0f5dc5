#include "DocumentsFixture.h"

#include "documents/css/mz_cssedit.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "shell/caret/caretfeatures.h"
#include "shell/startup/markupseam.h"

#include <QTest>

namespace {

const char *const kRuleCommands[] = {"ActCSSDuplicate", "ActCSSDelete", "ActCSSBox",
                                     "ActCSSGradient", "ActCSSTextShadow"};
const char *const kFormatCommands[] = {"ActCSSParagraph", "ActCSSBold",    "ActCSSItalic",
                                       "ActCSSUnderline", "ActCSSCenter",  "ActCSSLeft",
                                       "ActCSSRight",     "ActCSSJustify", "ActCSSTextColor",
                                       "ActCSSBgColor",   "ActCSSLine",    "ActCSSFont"};
const char *const kCheckCommands[] = {"ActCSSBold",   "ActCSSItalic", "ActCSSUnderline",
                                      "ActCSSLeft",   "ActCSSCenter", "ActCSSRight",
                                      "ActCSSJustify"};

// Whatever the test changed goes without a question at the end.
void discardChanges()
{
    for (int i = 0; i < ChildFormManager().FormCount(); ++i)
        if (auto *f = dynamic_cast<documents::TChildForm *>(ChildFormManager().Forms(i)))
            f->SetModified(false);
}

class CaretFeatures : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        TCaretFeatures::Instance().Reset();
        CaretFeatureHooks() = {};
        Hooks().Extensibility.FireSignal = [this](const QString &Name, const QString &Value) {
            fired << Name + " " + Value;
        };
    }
    void TearDown() override
    {
        CaretFeatureHooks() = {};
        discardChanges();
        WithDocuments::TearDown();
    }
    // Opens Text with the caret where "|" stands (line breaks CR LF, so the
    // offset is the editor's linear position).
    documents::TChildForm *openAt(const QString &Name, QString Text)
    {
        const int at = int(Text.indexOf('|'));
        Text.remove(at, 1);
        documents::TChildForm *f = open(Name, Text.toUtf8());
        EXPECT_NE(f, nullptr);
        if (f) {
            f->Editor->SetSelStart(at);
            f->Editor->SetSelLength(0);
        }
        return f;
    }
    TDataActions &actions() { return *TDataActions::Instance(); }
    QAction *action(const char *Name) { return actions().Action(Name); }
    bool enabled(const char *Name) { return actions().RuleEnabled(action(Name)); }
    bool checked(const char *Name) { return action(Name)->isChecked(); }
    void refresh(TCodeFeatures Features = 0xFF)
    {
        TCaretFeatures::Instance().InvokeCodeFeatures(Features);
    }
    QStringList fired;
};

TEST_F(CaretFeatures, StyleAttributeOfTheTagAtTheCaretSetsTheFormattingCommands)
{
    documents::TChildForm *f =
        openAt("page.html", "<html><body>\r\n<div class=\"x\" style=\"font-weight: bold; "
                            "text-align: center; color: #f00\">te|xt</div>\r\n</body></html>\r\n");
    const QString all = f->TextWithBreaks();
    f->Editor->SetSelStart(int(all.indexOf("class=")));
    refresh();
    EXPECT_TRUE(checked("ActCSSBold"));
    EXPECT_TRUE(checked("ActCSSCenter"));
    EXPECT_FALSE(checked("ActCSSItalic"));
    EXPECT_FALSE(checked("ActCSSLeft"));
    for (const char *name : kRuleCommands)
        EXPECT_FALSE(enabled(name)) << name;
    for (const char *name : kFormatCommands)
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_EQ(TCaretFeatures::Instance().RememberedColor(), "#f00");

    // Text outside any tag: the inline commands stay on (they insert tags),
    // nothing is ticked, nothing is remembered.
    f->Editor->SetSelStart(int(all.indexOf("xt</div>")));
    refresh();
    for (const char *name : kFormatCommands)
        EXPECT_TRUE(enabled(name)) << name;
    for (const char *name : kCheckCommands)
        EXPECT_FALSE(checked(name)) << name;
    for (const char *name : kRuleCommands)
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_EQ(TCaretFeatures::Instance().RememberedColor(), "");
}

TEST_F(CaretFeatures, RuleAtTheCaretOfAStyleSheet)
{
    documents::TChildForm *f =
        openAt("site.css",
               "p {\r\n  font-weight: 700;\r\n  text-align: justify;\r\n"
               "  col|or: navy;\r\n  line-height: 1.4;\r\n}\r\n\r\nh1 { font-style: italic }\r\n");
    refresh();
    // The value as written: 700 is not "bold".
    EXPECT_FALSE(checked("ActCSSBold"));
    EXPECT_TRUE(checked("ActCSSJustify"));
    for (const char *name : kRuleCommands)
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_EQ(TCaretFeatures::Instance().RememberedColor(), "navy");
    EXPECT_EQ(TCaretFeatures::Instance().RememberedLineHeight(), "1.4");

    const QString all = f->TextWithBreaks();
    f->Editor->SetSelStart(int(all.indexOf("font-style")));
    refresh(cfCssToolbar);
    EXPECT_TRUE(checked("ActCSSItalic"));
    EXPECT_FALSE(checked("ActCSSJustify"));

    // Between rules there is no rule: everything goes off.
    f->Editor->SetSelStart(int(all.indexOf("\r\n\r\nh1")) + 2);
    refresh(cfCssToolbar);
    for (const char *name : kFormatCommands)
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(checked("ActCSSItalic"));
}

TEST_F(CaretFeatures, MarkdownOffersOnlyBoldAndItalic)
{
    openAt("notes.md", "# Title\r\n\r\nSome |text\r\n");
    refresh();
    for (const char *name : kFormatCommands) {
        const bool expected =
            QByteArray(name) == "ActCSSBold" || QByteArray(name) == "ActCSSItalic";
        EXPECT_EQ(enabled(name), expected) << name;
    }
    // Markdown is the explorer's language 12 (explorer absent: nothing asked).
    EXPECT_EQ(fired.last(), "update_code_type 0");
}

TEST_F(CaretFeatures, EditThisTagChoosesTheDialogOfTheTag)
{
    struct Case {
        QString Tag;
        QStringList Params;
        QString Action;
    } cases[] = {
        {"a", {"href=x.html"}, "ActHTMLLink"},
        {"img", {}, "ActHTMLImage"},
        {"ol", {}, "ActHTMLList"},
        {"th", {}, "ActHTMLCell"},
        {"select", {}, "ActHTMLListBox"},
        {"input", {}, "ActHTMLTextBox"},
        {"input", {"TYPE=Password"}, "ActHTMLTextBox"},
        {"input", {"type=checkbox"}, "ActHTMLCheckBox"},
        {"input", {"type=radio"}, "ActHTMLRadioButt"},
        {"input", {"type=reset"}, "ActHTMLButton"},
        {"input", {"type=image"}, "ActHTMLFmImage"},
        {"input", {"type=hidden"}, "ActHTMLHidden"},
        {"input", {"type=email"}, ""},
        {"link", {"rel=StyleSheet", "type=text/css", "href=a.css"}, "ActHTMLSSLink"},
        {"link", {"rel=stylesheet", "href=a.css"}, ""},
        {"div", {}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TCaretFeatures::TagDialogAction(c.Tag, c.Params), c.Action)
            << c.Tag.toStdString() << " " << c.Params.join(' ').toStdString();
        if (!c.Action.isEmpty()) {
            EXPECT_NE(action(c.Action.toLatin1().constData()), nullptr) << c.Action.toStdString();
        }
    }

    // In a document: the command is on only where a built dialog waits.
    QStringList ran;
    actions().SetHandler("ActHTMLTextBox", [&](QAction *) { ran << "textbox"; });
    documents::TChildForm *f =
        openAt("form.html", "<form>\r\n<input na|me=\"a\">\r\n<input type=\"email\" name=\"b\">\r\n"
                            "<img src=\"a.png\">\r\n</form>\r\n");
    refresh(cfMarkup);
    EXPECT_TRUE(enabled("ActEditThisTag"));
    action("ActEditThisTag")->trigger();
    EXPECT_EQ(ran, QStringList{"textbox"});
    EXPECT_FALSE(enabled("ActUpdateImageSize"));

    const QString all = f->TextWithBreaks();
    f->Editor->SetSelStart(int(all.indexOf("name=\"b\"")));
    refresh(cfMarkup);
    EXPECT_FALSE(enabled("ActEditThisTag"));
    EXPECT_FALSE(enabled("ActOpenLinkedFile"));

    // An image: the image dialog is not built, so there is no target; the
    // image commands follow the tag.
    f->Editor->SetSelStart(int(all.indexOf("src=\"a.png")));
    refresh(cfMarkup);
    EXPECT_FALSE(enabled("ActEditThisTag"));
    EXPECT_TRUE(enabled("ActUpdateImageSize"));
    EXPECT_TRUE(enabled("ActOpenLinkedFile"));
    EXPECT_EQ(action("ActOpenLinkedFile")->text(), "Open Source Image");
    EXPECT_FALSE(enabled("ActFindDeclaration"));
    EXPECT_EQ(fired.last(), "update_code_type 1");
}

TEST_F(CaretFeatures, MarkupAloneChangesOnlyTheTagCommands)
{
    documents::TChildForm *f = openAt("site.css", "p { font-weight: bold; co|lor: red }\r\n");
    // Activation refreshed everything: start from a clean toolbar.
    refresh(0);
    action("ActCSSBold")->setChecked(false);
    documents::CSSSettings().CurrCSSTextColor = "as before";
    fired.clear();
    refresh(cfMarkup);
    EXPECT_FALSE(checked("ActCSSBold"));
    EXPECT_EQ(TCaretFeatures::Instance().RememberedColor(), "as before");
    EXPECT_EQ(fired, QStringList{"update_code_type 3"});
    refresh(cfCssToolbar);
    EXPECT_TRUE(checked("ActCSSBold"));
    (void)f;
}

TEST_F(CaretFeatures, TheCodeExplorerFollowsLanguageDocumentAndEdits)
{
    QStringList explorer;
    int language = 0;
    TCaretFeatureHooks &h = CaretFeatureHooks();
    h.ExplorerLanguage = [&] { return language; };
    h.SetExplorerLanguage = [&](int L) {
        explorer << QString("language %1").arg(L);
        language = L;
        return true;
    };
    h.ExecuteExplorer = [&](bool Clear, bool Deferred) {
        explorer << QString("execute clear=%1 deferred=%2").arg(Clear).arg(Deferred);
    };
    h.ExplorerFollowCaret = [&] { explorer << "follow"; };
    action("ActCodeExplorer")->setChecked(true);

    // A PHP page that begins with "<?", caret at its very start: PHP (its
    // activation refreshes the explorer).
    language = 1;
    documents::TChildForm *php = openAt("index.php", "|<?php echo 1; ?>\r\n<p>hi</p>\r\n");
    EXPECT_EQ(explorer, (QStringList{"language 6", "execute clear=1 deferred=0"}));

    // The same place again: the tree only follows the caret.
    explorer.clear();
    refresh(cfExplorer);
    EXPECT_EQ(explorer, QStringList{"follow"});

    // Another document: rebuilt from scratch in its language.
    explorer.clear();
    openAt("b.html", "<p>h|i</p>\r\n");
    EXPECT_EQ(explorer, (QStringList{"language 1", "execute clear=1 deferred=0"}));
    explorer.clear();
    refresh(cfExplorer);
    EXPECT_EQ(explorer, QStringList{"follow"});

    // An edit: rebuilt after a pause, keeping what it can.
    explorer.clear();
    documents::TChildForm *b =
        dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
    b->Editor->SetSelText("x");
    refresh(cfExplorer);
    EXPECT_EQ(explorer, QStringList{"execute clear=0 deferred=1"});

    // With the panel's command off nothing is asked.
    explorer.clear();
    action("ActCodeExplorer")->setChecked(false);
    refresh(cfExplorer);
    EXPECT_TRUE(explorer.isEmpty());
    (void)php;
}

TEST_F(CaretFeatures, ACaretMoveInTheEditorRefreshesOnceTheMovesPause)
{
    documents::TChildForm *f = openAt("site.css", "p { font-weight: bold }\r\n|\r\nh1 { }\r\n");
    QTest::qWait(60);
    fired.clear();
    // A burst of moves is followed once.
    for (int i = 0; i < 5; ++i)
        f->Editor->SetSelStart(i);
    EXPECT_TRUE(fired.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 2000);
    EXPECT_EQ(fired.first(), "update_code_type 3");
    EXPECT_TRUE(checked("ActCSSBold"));
}

// The document's rules run on every caret move, before the caret's own refresh: between
// rules of a sheet they must leave the CSS commands as the caret set them (switched on by
// the rules, off again 30 ms later, every button was drawn twice per move), while a rule
// at the caret still switches them on.
TEST_F(CaretFeatures, TheDocumentsRulesLeaveTheCaretsCssCommandsAsTheCaretSetThem)
{
    documents::TChildForm *f = openAt("site.css", "p { color: red }\r\n|\r\nh1 { }\r\n");
    refresh(cfCssToolbar);
    for (const bool full : {true, false}) {
        ManageActns(full);
        for (const char *name : kFormatCommands)
            EXPECT_FALSE(enabled(name)) << name << (full ? " full" : "");
        for (const char *name : kRuleCommands)
            EXPECT_FALSE(enabled(name)) << name << (full ? " full" : "");
    }
    // The commands the caret does not decide still follow the document.
    EXPECT_TRUE(enabled("ActCSSSelector"));

    f->Editor->SetSelStart(5);
    refresh(cfCssToolbar);
    ManageActns(true);
    for (const char *name : kFormatCommands)
        EXPECT_TRUE(enabled(name)) << name;
    for (const char *name : kRuleCommands)
        EXPECT_TRUE(enabled(name)) << name;
}

} // namespace
