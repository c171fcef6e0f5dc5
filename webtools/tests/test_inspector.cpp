// The Inspector panel in the main window: the rows it builds for a rule, a
// <style> block, a style attribute and a tag, and every value written back
// into the document as one undo step that leaves every other character alone.

#include "InspectorFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace inspector_test;

namespace {

class Inspector : public InspectorFixture {};

TEST_F(Inspector, RowsForARule)
{
    openAt("site.css", "a { color: red; mar|gin: 0 }\r\n");
    EXPECT_EQ(panel->CurrentType, 3);
    EXPECT_TRUE(panel->Inspector->isVisible());
    EXPECT_TRUE(panel->Toolbar->isVisible());
    EXPECT_FALSE(panel->TitlePanel->isVisible());
    // Every property of the profile under its group; the vendor form that
    // every browser has outgrown is left out, the other one stays.
    EXPECT_EQ(panel->Categories(), (QStringList{"Text", "Box"}));
    EXPECT_EQ(captions(category("Text")),
              (QStringList{"color", "font", "font-size", "text-align"}));
    EXPECT_EQ(captions(category("Box")),
              (QStringList{"-moz-box-sizing", "margin", "margin-top", "transition"}));
    EXPECT_TRUE(row("-moz-box-sizing")->data(webtools::RoleVendor).toBool());
    EXPECT_TRUE(row("color")->data(Qt::DecorationRole).isNull())
        << "a rule's rows have no pictures";
    EXPECT_EQ(captions(row("margin")),
              (QStringList{"margin-top", "margin-right", "margin-bottom", "margin-left"}));
    // The declared values; the declaration at the caret is focused with its
    // group opened, every shorthand closed.
    EXPECT_EQ(value("color"), "red");
    EXPECT_EQ(value("margin"), "0");
    EXPECT_EQ(value("font-size"), "");
    EXPECT_EQ(panel->FocusedRow(), row("margin"));
    EXPECT_TRUE(expanded(category("Box")));
    EXPECT_FALSE(expanded(category("Text")));
    EXPECT_FALSE(expanded(row("margin")));
    EXPECT_FALSE(expanded(row("font")));
    // A box shorthand shows what each side gets.
    EXPECT_EQ(value("margin-top", "margin"), "0");
    EXPECT_EQ(value("margin-left", "margin"), "0");
    EXPECT_EQ(value("margin-top"), "") << "the property of its own is not declared";
    // Moving within the rule refills, it does not rebuild.
    QStandardItem *before = row("color");
    caretAt(documents::GetActiveChild(), 5);
    EXPECT_EQ(row("color"), before);
    EXPECT_EQ(panel->FocusedRow(), row("color"));
}

TEST_F(Inspector, ARepeatedPropertyShowsItsFirstValue)
{
    documents::TChildForm *f = openAt("site.css", "a { color: red; margin: 0; color: gr|een }\r\n");
    EXPECT_EQ(value("color"), "red");
    // The caret's declaration is not the one the row shows: no row is focused.
    EXPECT_NE(panel->FocusedRow(), row("color"));
    caretAt(f, 13);
    EXPECT_EQ(panel->FocusedRow(), row("color"));
}

TEST_F(Inspector, DeclarationsTheProfileDoesNotKnowAreShownAsWritten)
{
    openAt("site.css", "a { --Brand: #0af; zoom: 1; -webkit-foo: bar baz; color: re|d }\r\n");
    QStandardItem *other = category("Other declarations");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(panel->Model->item(0), other) << "first, not buried";
    EXPECT_EQ(captions(other), (QStringList{"--Brand", "zoom", "-webkit-foo"}));
    EXPECT_EQ(value("--Brand"), "#0af");
    EXPECT_EQ(value("-webkit-foo"), "bar baz");
    // The next rule has none: the group goes.
    openAt("other.css", "b { col|or: blue }\r\n");
    EXPECT_EQ(category("Other declarations"), nullptr);
}

TEST_F(Inspector, SortingDropsTheGroupsAndKeepsTheValues)
{
    openAt("site.css", "a { color: r|ed }\r\n");
    panel->btnSort->trigger();
    EXPECT_TRUE(foundation::Options.Settings.InspectorSort);
    EXPECT_TRUE(panel->Categories().isEmpty());
    EXPECT_EQ(panel->Model->item(0)->text(), "-moz-box-sizing");
    EXPECT_EQ(value("color"), "red");
    panel->btnSort->trigger();
    EXPECT_EQ(panel->Categories(), (QStringList{"Text", "Box"}));
}

TEST_F(Inspector, AGroupTheUserOpenedStaysOpen)
{
    openAt("site.css", "a { color: r|ed }\r\n");
    panel->Inspector->setExpanded(category("Box")->index(), true);
    // A tag of a page rebuilds the rows; back in a rule the group is open.
    openAt("page.html", "<p><a hr|ef=\"x\">x</a></p>\r\n");
    EXPECT_EQ(panel->CurrentType, 1);
    openAt("b.css", "b { col|or: blue }\r\n");
    EXPECT_TRUE(expanded(category("Box")));
}

TEST_F(Inspector, RowsForAStyleBlock)
{
    openAt("page.html", "<html><head><style>\r\np { text-al|ign: center }\r\n</style></head>"
                        "<body></body></html>\r\n");
    EXPECT_EQ(panel->CurrentType, 3);
    EXPECT_FALSE(panel->FlagCSSValueMode);
    EXPECT_EQ(value("text-align"), "center");
    set("color", "navy");
    EXPECT_EQ(text(documents::GetActiveChild()),
              "<html><head><style>\r\np { text-align: center; color: navy }\r\n</style></head>"
              "<body></body></html>\r\n");
}

TEST_F(Inspector, RowsForAStyleAttribute)
{
    documents::TChildForm *f = openAt(
        "page.html", "<div class=\"x\" style=\"color: red; font: italic 12p|x serif\">t</div>\r\n");
    EXPECT_EQ(panel->CurrentType, 3);
    EXPECT_TRUE(panel->FlagCSSValueMode);
    EXPECT_EQ(panel->ValueString, "color: red; font: italic 12px serif");
    EXPECT_EQ(value("color"), "red");
    EXPECT_EQ(panel->FocusedRow(), row("font"));
    EXPECT_EQ(value("font-style", "font"), "italic");
    EXPECT_EQ(value("font-size", "font"), "12px");
    EXPECT_EQ(value("font-family", "font"), "serif");
    // A value with double quotes goes in with single ones.
    set("font-family", "\"Open Sans\", serif", "font");
    EXPECT_EQ(text(f), "<div class=\"x\" style=\"color: red; font: italic 12px 'Open Sans', "
                       "serif\">t</div>\r\n");
    set("color", "");
    EXPECT_EQ(text(f),
              "<div class=\"x\" style=\"font: italic 12px 'Open Sans', serif\">t</div>\r\n");
    set("text-align", "left");
    EXPECT_EQ(text(f), "<div class=\"x\" style=\"font: italic 12px 'Open Sans', serif; "
                       "text-align: left\">t</div>\r\n");
}

TEST_F(Inspector, RowsForATag)
{
    documents::TChildForm *f = openAt(
        "page.html", "<p><a hr|ef=\"x.html\" target=_blank data-v=\"1\" @click=\"go()\">x</a>\r\n");
    EXPECT_EQ(panel->CurrentType, 1);
    EXPECT_EQ(panel->CurrentItem, "a");
    EXPECT_TRUE(panel->TitlePanel->isVisible());
    EXPECT_EQ(panel->TitlePanel->text(), " HTML a");
    EXPECT_FALSE(panel->Toolbar->isVisible());
    QStringList rows;
    for (int i = 0; i < panel->Model->rowCount(); ++i)
        rows << panel->Model->item(i)->text();
    // Sorted, events last, then what the definitions do not know.
    EXPECT_EQ(rows, (QStringList{"class", "download", "href", "id", "style", "target", "title",
                                 "onclick", "data-v", "@click"}));
    EXPECT_EQ(value("href"), "x.html");
    EXPECT_EQ(value("target"), "_blank");
    EXPECT_EQ(value("@click"), "go()");
    EXPECT_EQ(webtools::TRowEditor(row("href")->data(webtools::RoleEditor).toInt()),
              webtools::TRowEditor::Url);
    EXPECT_EQ(webtools::TRowEditor(row("target")->data(webtools::RoleEditor).toInt()),
              webtools::TRowEditor::List);
    EXPECT_EQ(webtools::TRowEditor(row("title")->data(webtools::RoleEditor).toInt()),
              webtools::TRowEditor::Text);
    // Each row shows the kind of its value.
    const auto icon = [&](const char *Name) {
        return row(Name)->data(Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_FALSE(icon("href").isNull());
    EXPECT_FALSE(icon("target").isNull());
    EXPECT_FALSE(icon("onclick").isNull());
    EXPECT_NE(icon("href").cacheKey(), icon("target").cacheKey());
    EXPECT_NE(icon("onclick").cacheKey(), icon("target").cacheKey());

    const QString before = text(f);
    set("target", "_self");
    set("title", "say \"hi\"");
    set("data-v", "");
    EXPECT_EQ(text(f), "<p><a href=\"x.html\" target=_self @click=\"go()\" title='say \"hi\"'>x</a>"
                       "\r\n");
    // Each write is one undo step.
    for (int i = 0; i < 3; ++i)
        f->Editor->Undo();
    EXPECT_EQ(text(f), before);

    // The tag the caret moves to builds its own rows.
    caretAt(f, int(before.indexOf("</a>")) + 2);
    EXPECT_EQ(panel->CurrentType, 0) << "a closing tag has no attributes to show";
}

TEST_F(Inspector, ABooleanAttributeIsThereOrNot)
{
    documents::TChildForm *f = openAt("form.html", "<input type=checkbox disab|led>\r\n");
    EXPECT_TRUE(row("disabled")->data(webtools::RoleDeclared).toBool())
        << "a bare attribute is set";
    set("disabled", "");
    EXPECT_EQ(text(f), "<input type=checkbox>\r\n");
    caretAt(f, 3);
    EXPECT_FALSE(row("disabled")->data(webtools::RoleDeclared).toBool());
    set("disabled", "disabled");
    EXPECT_EQ(text(f), "<input type=checkbox disabled=\"disabled\">\r\n");
}

// Each write: the document is the old one with exactly the expected change,
// and one undo gives the old one back.
TEST_F(Inspector, WritesKeepEveryOtherCharacter)
{
    const QString sheet = "/* site */\r\n"
                          "body {\r\n"
                          "    color: #333; /* ink */\r\n"
                          "    margin: 0 auto;\r\n"
                          "    font: italic bold 12px/30px Georgia, serif;\r\n"
                          "    --Gap: 4px;\r\n"
                          "    zoom: 1\r\n"
                          "}\r\n"
                          "p { color: red }\r\n";
    documents::TChildForm *f = openAt("site.css", QString(sheet).replace("#333", "#3|33"));
    const struct {
        const char *Name;
        std::function<void()> Write;
        QString From, To;
    } cases[] = {
        {"change", [&] { set("color", "navy"); }, "color: #333;", "color: navy;"},
        {"clear", [&] { set("color", ""); }, "\r\n    color: #333;", ""},
        {"set a new one", [&] { set("text-align", "center"); }, "    zoom: 1\r\n",
         "    zoom: 1;\r\n    text-align: center\r\n"},
        {"a side of a box", [&] { set("margin-left", "5px", "margin"); }, "margin: 0 auto;",
         "margin: 0 auto 0 5px;"},
        {"a part of the font", [&] { set("font-size", "13px", "font"); }, "12px/30px", "13px/30px"},
        {"a line height emptied", [&] { set("line-height", "", "font"); }, "12px/30px", "12px"},
        {"important on", [&] { panel->ToggleImportant(panel->ValueIndex(row("color"))); },
         "color: #333;", "color: #333 !important;"},
        {"an unknown one", [&] { set("zoom", "2"); }, "zoom: 1", "zoom: 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        caretAt(f, int(sheet.indexOf("#333")) + 1);
        c.Write();
        EXPECT_EQ(text(f), QString(sheet).replace(c.From, c.To));
        f->Editor->Undo();
        EXPECT_EQ(text(f), sheet);
    }
    // Important off again keeps the value.
    const QString important = QString(sheet).replace("#333;", "#333 !important;");
    f = openAt("important.css", QString(important).replace("#333", "#3|33"));
    EXPECT_EQ(value("color"), "#333 !important");
    set("color", "navy !important");
    panel->ToggleImportant(panel->ValueIndex(row("color")));
    EXPECT_EQ(text(f), QString(important).replace("#333 !important", "navy"));
}

TEST_F(Inspector, AShorthandTheSubRowsCannotHoldIsNotRebuilt)
{
    documents::TChildForm *f =
        openAt("site.css", "a { transition: opacity .3s, tra|nsform 1s }\r\n");
    EXPECT_TRUE(row("transition-duration", "transition")->data(webtools::RoleReadOnly).toBool());
    const QString before = text(f);
    set("transition-duration", "2s", "transition");
    EXPECT_EQ(text(f), before) << "a layered value is edited on its own row only";
    set("transition", "all 2s");
    EXPECT_EQ(text(f), "a { transition: all 2s }\r\n");
    EXPECT_FALSE(row("transition-duration", "transition")->data(webtools::RoleReadOnly).toBool());
    EXPECT_EQ(value("transition-duration", "transition"), "2s");
}

TEST_F(Inspector, AnEditAfterTheDocumentChangedElsewhereLandsOnItsRule)
{
    const QString sheet = "a { color: red }\r\nb { color: red }\r\nc { color: red }\r\n";
    documents::TChildForm *f = openAt("site.css", QString(sheet).replace("b { co", "b { c|o"));
    // Another edit (a plug-in, another view) before the value is written: the
    // rows were read from b, whose place has moved.
    f->Editor->SetSelStart(0);
    f->Editor->SetSelText("/* header */\r\n");
    f->Editor->SetSelStart(int(text(f).indexOf("c {")) + 6);
    set("color", "blue");
    EXPECT_EQ(text(f), "/* header */\r\na { color: red }\r\nb { color: blue }\r\nc { color: red }"
                       "\r\n");
}

TEST_F(Inspector, AnEditOfARuleThatChangedMeanwhileIsRefused)
{
    documents::TChildForm *f = openAt("site.css", "a { color: red }\r\nb { co|lor: red }\r\n");
    QSignalSpy refused(panel, &webtools::TpnInspector::WriteRefused);
    // The rule itself changes under the rows.
    const int at = int(text(f).indexOf("b {")) + 4;
    f->Editor->SetSelStart(at);
    f->Editor->SetSelText("margin: 0; ");
    const QString changed = text(f);
    set("color", "blue");
    EXPECT_EQ(text(f), changed) << "never written at a stale place";
    EXPECT_EQ(refused.count(), 1);
    // The panel read the caret again: the rule as it is now.
    EXPECT_EQ(value("margin"), "0");
    set("color", "blue");
    EXPECT_EQ(text(f), "a { color: red }\r\nb { margin: 0; color: blue }\r\n");
}

TEST_F(Inspector, AValueThatWouldEndTheRuleIsNotWritten)
{
    QSignalSpy refused(panel, &webtools::TpnInspector::WriteRefused);
    documents::TChildForm *f = openAt("site.css", "a { co|lor: red }\r\nb { color: red }\r\n");
    const QString before = text(f);
    set("color", "blue } b { color: green");
    set("margin-top", "0 \"", "margin");
    EXPECT_EQ(text(f), before);
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(value("color"), "red");
    f = openAt("page.html", "<p style=\"color: r|ed\">t</p>\r\n");
    set("color", "red; } p { color: blue");
    EXPECT_EQ(text(f), "<p style=\"color: red\">t</p>\r\n");
}

TEST_F(Inspector, IdenticalRulesAreToldApartByWhereTheyWere)
{
    const QString sheet = "a { color: red }\r\na { color: red }\r\n";
    documents::TChildForm *f = openAt("site.css", "a { color: red }\r\na { co|lor: red }\r\n");
    f->Editor->SetSelStart(0);
    f->Editor->SetSelText("i{}");
    set("color", "blue");
    EXPECT_EQ(text(f), "i{}a { color: red }\r\na { color: blue }\r\n");
}

TEST_F(Inspector, ClosingTheDocumentEmptiesThePanel)
{
    documents::TChildForm *f = openAt("site.css", "a { co|lor: red }\r\n");
    ASSERT_GT(panel->Model->rowCount(), 0);
    f->SetModified(false);
    f->FormClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->Model->rowCount(), 0);
    EXPECT_FALSE(panel->Target.IsValid());
}

TEST_F(Inspector, NoRuleAtTheCaretHidesTheRows)
{
    documents::TChildForm *f = openAt("site.css", "a { color: red }\r\n|\r\n@media print {\r\n"
                                                  "  b { color: red }\r\n}\r\n");
    EXPECT_FALSE(panel->Inspector->isVisible());
    caretAt(f, int(text(f).indexOf("b { co")) + 5);
    EXPECT_TRUE(panel->Inspector->isVisible());
    EXPECT_EQ(value("color"), "red");
    // Inside @media but outside its rules there is nothing to show.
    caretAt(f, int(text(f).indexOf("print {")) + 8);
    EXPECT_FALSE(panel->Inspector->isVisible());
}

// In SCSS and Less an interpolation is no block and "//" starts a comment:
// the rule around the caret is shown and written as in CSS.
TEST_F(Inspector, SassAndLessRulesHoldingInterpolations)
{
    const QString scss = ".card {\r\n"
                         "  // was: { width: 1px }\r\n"
                         "  width: #{$w};\r\n"
                         "  color: red;\r\n"
                         "}\r\n";
    documents::TChildForm *f = openAt("site.scss", QString(scss).replace("red", "r|ed"));
    EXPECT_TRUE(panel->Inspector->isVisible());
    EXPECT_EQ(value("width"), "#{$w}");
    EXPECT_EQ(value("color"), "red");
    set("color", "navy");
    EXPECT_EQ(text(f), QString(scss).replace("red", "navy"));
    set("width", "");
    EXPECT_EQ(text(f), QString(scss).replace("red", "navy").remove("\r\n  width: #{$w};"));

    f = openAt("site.less", ".a { @{p}-gap: 1px; background: url(\"@{d}/x.png\"); color: r|ed }");
    EXPECT_TRUE(panel->Inspector->isVisible());
    EXPECT_EQ(value("background"), "url(\"@{d}/x.png\")");
    set("color", "navy");
    EXPECT_EQ(text(f), ".a { @{p}-gap: 1px; background: url(\"@{d}/x.png\"); color: navy }");
}

// The value dialogs are reached from the row editors as a user reaches them
// (a row's button, a list's chooser entry); what they return is written into
// the document with the declaration's "!important" kept, and a cancelled
// dialog writes nothing.
class InspectorEditors : public InspectorFixture {
protected:
    // The row's in-place editor, opened as a click on its value opens it.
    QWidget *openEditor(QStandardItem *Row)
    {
        // Leaving the editor that is open posts what it holds, as a click on
        // another row does.
        panel->Inspector->CommitEditor();
        const QModelIndex v = panel->ValueIndex(Row);
        panel->Inspector->SetCurrentRow(v);
        panel->Inspector->edit(v);
        QWidget *editor = panel->Inspector->indexWidget(v);
        EXPECT_NE(editor, nullptr) << Row->text().toStdString();
        return editor;
    }
    void pressButton(QStandardItem *Row)
    {
        QWidget *editor = openEditor(Row);
        QAction *button = editor ? editor->findChild<QAction *>("InspectorButton") : nullptr;
        ASSERT_NE(button, nullptr) << Row->text().toStdString();
        button->trigger();
        // The dialog runs once the click is over.
        QCoreApplication::processEvents();
    }
    void choose(QStandardItem *Row, const QString &Entry)
    {
        auto *combo = qobject_cast<QComboBox *>(openEditor(Row));
        ASSERT_NE(combo, nullptr) << Row->text().toStdString();
        const int at = combo->findText(Entry);
        ASSERT_GE(at, 0) << Entry.toStdString();
        emit combo->activated(at);
        QCoreApplication::processEvents();
    }
    QStringList asked;
    QString answer;
    bool ok = true;
    void scriptDialogs()
    {
        webtools::TInspectorDialogs &d = webtools::InspectorDialogs();
        d.PickColor = [this](QWidget *, QString &Value) {
            asked << "colour " + Value;
            Value = answer;
            return ok;
        };
        d.PickFile = [this](QWidget *, QString &Value, bool Image) {
            asked << (Image ? "image " : "file ") + Value;
            Value = webtools::DocumentPathForFile(answer);
            return ok;
        };
    }
};

TEST_F(InspectorEditors, TypingAValueAndEnterWritesIt)
{
    documents::TChildForm *f = openAt("site.css", "a { co|lor: red; margin: 0 }\r\n");
    const auto changedFrom = [&](const QString &Old) {
        // The editor posts on the next turn of the event loop.
        return QTest::qWaitFor([&] { return text(f) != Old; });
    };
    auto *line = qobject_cast<QLineEdit *>(openEditor(row("color")));
    ASSERT_NE(line, nullptr);
    line->setText("navy");
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(changedFrom("a { color: red; margin: 0 }\r\n"));
    EXPECT_EQ(text(f), "a { color: navy; margin: 0 }\r\n");
    // A list row's text is written the same way.
    auto *combo = qobject_cast<QComboBox *>(openEditor(row("margin")));
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->setText("0 auto");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(changedFrom("a { color: navy; margin: 0 }\r\n"));
    EXPECT_EQ(text(f), "a { color: navy; margin: 0 auto }\r\n");
    f->Editor->Undo();
    f->Editor->Undo();
    EXPECT_EQ(text(f), "a { color: red; margin: 0 }\r\n");
}

TEST_F(InspectorEditors, ButtonsAndChoosersWriteWhatTheDialogReturns)
{
    scriptDialogs();
    // A profile with a picture property, written beside the test's own.
    writeFile("defs/cssdefs/Pictures.ini", "[%groups]\nbg=Background\n\n[%properties]\n"
                                           "background-image\ncolor\nfont-family\nz-index\n\n"
                                           "[background-image]\nvalue=none|<imageurl>\ngroup=bg\n\n"
                                           "[color]\nvalue=<color>\ngroup=bg\n\n"
                                           "[font-family]\nvalue=<font>|<string>\ngroup=bg\n\n"
                                           "[z-index]\nvalue=auto|<integer>\ngroup=bg\n");
    foundation::Options.CSS.CSSSpec = "Pictures";
    documents::TChildForm *f =
        openAt("site.css", "a { color: red !important; back|ground-image: none }\r\n");

    answer = "#0af";
    pressButton(row("color"));
    EXPECT_EQ(text(f), "a { color: #0af !important; background-image: none }\r\n");

    answer = dir.filePath("img/a b(1).png");
    choose(row("background-image"), "Select Image...");
    EXPECT_EQ(text(f), "a { color: #0af !important; background-image: url(img/a%20b%281%29.png) }"
                       "\r\n");

    ok = false;
    const QString before = text(f);
    pressButton(row("color"));
    choose(row("background-image"), "Select Image...");
    EXPECT_EQ(text(f), before) << "a cancelled dialog writes nothing";
    EXPECT_EQ(asked, (QStringList{"colour red", "image none", "colour #0af",
                                  "image url(img/a%20b%281%29.png)"}));

    // A font list's entry opens the font picker; a whole number the number editor.
    ok = true;
    webtools::TInspectorDialogs &d = webtools::InspectorDialogs();
    d.SelectFontFamily = [](QWidget *, QString &Value) {
        Value = "Georgia, serif";
        return true;
    };
    d.EditNumberValue = [this](QWidget *, QString &Value, int Mode, const QString &Units) {
        asked << QStringLiteral("number %1 %2").arg(Mode).arg(Units);
        Value = "3";
        return true;
    };
    choose(row("font-family"), "Choose Font...");
    EXPECT_TRUE(text(f).contains("font-family: Georgia, serif")) << qPrintable(text(f));
    choose(row("z-index"), "Number...");
    EXPECT_TRUE(text(f).contains("z-index: 3")) << qPrintable(text(f));
    EXPECT_EQ(asked.last(), "number 0 ");

    // A tag's address takes the path as it is.
    ok = true;
    answer = dir.filePath("pages/about.html");
    f = openAt("page.html", "<p><a hr|ef=\"x.html\">x</a>\r\n");
    pressButton(row("href"));
    EXPECT_EQ(text(f), "<p><a href=\"pages/about.html\">x</a>\r\n");
}

TEST_F(InspectorEditors, TheStyleButtonShowsTheAttributesDeclarations)
{
    documents::TChildForm *f = openAt("page.html", "<di|v style=\"color: red\">t</div>\r\n");
    EXPECT_EQ(panel->CurrentType, 1);
    pressButton(row("style"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->CurrentType == 3; }));
    EXPECT_TRUE(panel->FlagCSSValueMode);
    EXPECT_EQ(panel->TitlePanel->text(), " HTML div style");
    EXPECT_EQ(value("color"), "red");
    set("text-align", "center");
    EXPECT_EQ(text(f), "<div style=\"color: red; text-align: center\">t</div>\r\n");
}

TEST_F(InspectorEditors, AChosenFileIsNamedAsTheDocumentWouldNameIt)
{
    EXPECT_EQ(webtools::DocumentPathForFile("/srv/site/img/a b.png"),
              "file:///srv/site/img/a%20b.png")
        << "without a document there is nothing to be relative to";
    openAt("site/css/site.css", "a { co|lor: red }\r\n");
    const QString site = dir.filePath("site");
    const struct {
        QString File, Written;
    } cases[] = {
        {site + "/css/x.png", "x.png"},
        {site + "/img/logo.svg", "../img/logo.svg"},
        {site + "/img/it's \"q\".png", "../img/it%27s%20%22q%22.png"},
        {site + "/img/ünï.png", "../img/%C3%BCn%C3%AF.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(webtools::DocumentPathForFile(c.File), c.Written) << c.File.toStdString();
}

} // namespace

// The support strip writes a version after a browser's code and wraps its
// labels onto further lines when the panel is narrow, growing to hold them.
TEST(InspectorCompatStrip, LabelsAndWrapping)
{
    webtools::TCompatStrip strip(nullptr);
    webtools::TCompatStatus status;
    const char *values[6] = {"4+", "@", "1", "0", "9", "1"};
    for (int i = 0; i < 6; ++i)
        status.Values[i] = QLatin1String(values[i]);
    strip.SetStatus(status);
    EXPECT_TRUE(strip.Filled());
    EXPECT_EQ(strip.Labels(), (QStringList{"CH4+", "IE", "FF", "SF", "iP9", "OP"}));
    const int oneLine = strip.HeightFor(2000);
    EXPECT_EQ(strip.HeightFor(1000), oneLine);
    EXPECT_GT(strip.HeightFor(60), oneLine);
    EXPECT_GE(strip.HeightFor(30), strip.HeightFor(60));
    strip.Clear();
    EXPECT_FALSE(strip.Filled());
}
