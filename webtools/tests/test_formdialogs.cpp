// The form, list box, list, meta, frame and base dialogs: what they read from
// the element being edited, and the exact answers they give in insert and
// replace mode.

#include "webtools/tagdialogs/formu.h"
#include "webtools/tagdialogs/html_dialogs.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tagform.h"

#include "TagDialogScript.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace webtools;
using foundation::TGetAppData;
using foundation::TSetAppData;

namespace {

// Builds the input for editing an existing element. DoingReplace in ConfigString selects replace
// mode, and sData lists the attributes one per line, each line ended by \r\n. Names may come in
// either case, and one may stand without "=", as seamless does in the frame test. In this mode
// TextBuffA receives the attributes to write, while the empty values in TextBuffB name the
// attributes to remove.
TGetAppData replacing(const QString &Attributes)
{
    TGetAppData get;
    foundation::AppendConfigValue(get.ConfigString, QStringLiteral("DoingReplace"),
                                  QStringLiteral("true"));
    get.sData = Attributes;
    return get;
}

// Insert-mode input for an XHTML document: DoingReplace is not set, and the flag makes tags
// without content end in " />" instead of ">".
TGetAppData xhtml()
{
    TGetAppData get;
    get.DocIsXHTML = true;
    return get;
}

// Collects the messages a dialog shows.
struct Messages {
    // Must stay declared before Handlers. Members are destroyed in reverse order, so the list
    // outlives the handler that appends to it.
    QStringList Shown;
    // The handler captures this, so a Messages object has to stay where it was built; a copy would
    // still write into the first object's list. Create it before running the dialog, or the
    // messages are missed.
    foundation::ScopedPromptHandlers Handlers{
        [this](const QString &Text, foundation::MessageKind, const QString &) { Shown << Text; },
        {}};
};

} // namespace

// --- form and input controls ---------------------------------------------------

TEST(FormDialog, InsertWrapsReplaceEdits)
{
    TSetAppData set;
    EXPECT_EQ(answer<TFormForm>(ShowFormDialog, TGetAppData(), set,
                                [](TFormForm &F) {
                                    EXPECT_EQ(F.edAction->text(), QStringLiteral("http://"));
                                    F.edName->setText(QStringLiteral("contact"));
                                    F.cbxMethod->setCurrentText(QStringLiteral("POST"));
                                }),
              3);
    // Fields left empty, such as the id, are omitted on insert. The tag ends in two line breaks so
    // that the form's content starts on a line of its own.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<form name=\"contact\" action=\"http://\" "
                                            "method=\"POST\">\r\n\r\n"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("</form>"));

    EXPECT_EQ(answer<TFormForm>(
                  ShowFormDialog,
                  replacing(QStringLiteral("ACTION=send.php\r\nmethod=get\r\nid=f\r\n")), set,
                  [](TFormForm &F) {
                      EXPECT_EQ(F.cbxMethod->currentText(), QStringLiteral("get"));
                      // The button replaces the whole action rather than adding a prefix:
                      // "send.php" becomes "mailto:", and the address is typed after that.
                      F.EmlBtn->click();
                      EXPECT_EQ(F.edAction->text(), QStringLiteral("mailto:"));
                      F.edAction->setText(QStringLiteral("mailto:a@b.org"));
                      F.edID->clear();
                  }),
              6);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<form action=\"mailto:a@b.org\" method=\"get\">"));
    // The removal tag lists fields that are empty when the dialog closes, not just those that
    // changed. The id was cleared here, but name, enctype and target were never in the source and
    // are listed all the same.
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<form id=\"\" name=\"\" enctype=\"\" target=\"\">"));
}

TEST(FormDialog, EditingAFormWithoutActionDoesNotInventOne)
{
    TSetAppData set;
    answer<TFormForm>(ShowFormDialog, replacing(QStringLiteral("name=f\r\n")), set,
                      [](TFormForm &F) { EXPECT_TRUE(F.edAction->text().isEmpty()); });
    // Unlike the other empty fields, an empty action goes to TextBuffA as action="" and not into
    // the removal tag.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<form name=\"f\" action=\"\">"));
}

TEST(TextBoxDialog, EmptyDefaultTypeAndXhtmlClose)
{
    TSetAppData set;
    EXPECT_EQ(answer<TTextBoxForm>(ShowTextBoxDialog, TGetAppData(), set), 2);
    // The "<default>" type writes no type attribute, while name is written even when empty.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"\">"));
    answer<TTextBoxForm>(ShowTextBoxDialog, xhtml(), set);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"\" />"));
}

TEST(TextBoxDialog, TypeRulesEnableAndShowFields)
{
    // The two rules act differently: a type without a maximum length leaves that field visible but
    // disabled, whereas step and min are hidden altogether for types without a range.
    struct Case {
        const char *Type;
        bool MaxLength;
        bool Range;
    } cases[] = {
        {"<default>", false, false},     {"email", true, false},    {"number", false, true},
        {"date", false, true},           {"password", true, false}, {"file", false, false},
        {"datetime-local", false, true},
    };
    TSetAppData set;
    answer<TTextBoxForm>(ShowTextBoxDialog, TGetAppData(), set, [&](TTextBoxForm &F) {
        // All rows run in one dialog, so the order also tests the way back. Going from date to
        // password, for example, must enable the maximum length again and hide the range fields.
        for (const Case &c : cases) {
            F.cbxType->setCurrentText(QString::fromLatin1(c.Type));
            EXPECT_EQ(F.edMaxlength->isEnabled(), c.MaxLength) << c.Type;
            EXPECT_EQ(F.lbMaxlength->isEnabled(), c.MaxLength) << c.Type;
            // isHidden() reports the field's own hide state. isVisible() would also depend on the
            // parent window being on screen.
            EXPECT_EQ(!F.edStep->isHidden(), c.Range) << c.Type;
            EXPECT_EQ(!F.edMin->isHidden(), c.Range) << c.Type;
        }
    });
}

TEST(TextBoxDialog, EditingReadsEverythingAndUnknownTypeFallsBack)
{
    TSetAppData set;
    // Numbers are reduced to their digits on reading, so "20px" becomes 20 and "t3" becomes 3. The
    // type "search" is not in the dialog's list, so the box falls back to "<default>".
    EXPECT_EQ(answer<TTextBoxForm>(
                  ShowTextBoxDialog,
                  replacing(QStringLiteral("type=search\r\nNAME=q\r\nsize=20px\r\ntabindex=t3\r\n"
                                           "maxlength=40\r\nreadonly=readonly\r\n"
                                           "placeholder=Find \"it\"\r\n")),
                  set,
                  [](TTextBoxForm &F) {
                      EXPECT_EQ(F.cbxType->currentText(), QStringLiteral("<default>"));
                      EXPECT_EQ(F.edName->text(), QStringLiteral("q"));
                      EXPECT_EQ(F.edWidth->text(), QStringLiteral("20"));
                      EXPECT_EQ(F.edTab->text(), QStringLiteral("3"));
                      EXPECT_TRUE(F.cbReadonly->isChecked());
                  }),
              6);
    // Attributes come out in the dialog's order, not the order of the source, and quotes inside a
    // value are escaped as &quot;.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"q\" size=\"20\" tabindex=\"3\" "
                                            "maxlength=\"40\" placeholder=\"Find &quot;it&quot;\" "
                                            "readonly=\"readonly\">"));
    // Falling back to "<default>" puts type among the attributes to remove, so accepting this
    // dialog drops type="search" from the element. The hidden range fields are empty and are
    // listed as well.
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<input id=\"\" type=\"\" value=\"\" step=\"\" "
                                            "min=\"\" max=\"\" disabled=\"\">"));
    // A range written while its fields are shown.
    answer<TTextBoxForm>(ShowTextBoxDialog, TGetAppData(), set, [](TTextBoxForm &F) {
        F.cbxType->setCurrentText(QStringLiteral("number"));
        F.edStep->setText(QStringLiteral("0.5"));
        F.edMin->setText(QStringLiteral("0"));
        F.edMax->setText(QStringLiteral("10"));
    });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"\" type=\"number\" step=\"0.5\" "
                                            "min=\"0\" max=\"10\">"));
}

TEST(ButtonDialog, AlwaysWritesNameTypeAndValue)
{
    TSetAppData set;
    EXPECT_EQ(answer<TButtonForm>(ShowButtonDialog, TGetAppData(), set), 2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"\" type=\"button\" value=\"\">"));
    // The type is matched without regard to case and written in the dialog's own spelling, so
    // SUBMIT becomes "submit".
    answer<TButtonForm>(ShowButtonDialog,
                        replacing(QStringLiteral("type=SUBMIT\r\nvalue=Send\r\n")), set,
                        [](TButtonForm &F) {
                            EXPECT_EQ(F.cbxType->currentText(), QStringLiteral("submit"));
                            F.cbDisabled->setChecked(true);
                        });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<input name=\"\" type=\"submit\" value=\"Send\" "
                                            "disabled=\"disabled\">"));
    // A type the list does not offer, here "image", is shown as "button" instead of being kept.
    answer<TButtonForm>(
        ShowButtonDialog, replacing(QStringLiteral("type=image\r\n")), set,
        [](TButtonForm &F) { EXPECT_EQ(F.cbxType->currentText(), QStringLiteral("button")); });
}

TEST(CheckRadioDialog, ModeDecidesCaptionsAndType)
{
    TSetAppData set;
    // Both entry points open the same form class; the function called decides the title, the
    // caption of the check box and the type written.
    answer<TCheckRadioForm>(ShowRadioDialog, TGetAppData(), set, [](TCheckRadioForm &F) {
        EXPECT_EQ(F.windowTitle(), QStringLiteral("Radio button"));
        // The ampersand is Qt's marker for the keyboard shortcut and is part of what text()
        // returns.
        EXPECT_EQ(F.cbChecked->text(), QStringLiteral("&Selected"));
        F.cbChecked->setChecked(true);
    });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<input name=\"\" type=\"radio\" checked=\"checked\">"));
    // Upper-case attribute names of an edited check box are read.
    answer<TCheckRadioForm>(ShowCheckboxDialog,
                            replacing(QStringLiteral("NAME=news\r\nVALUE=yes\r\nCHECKED=\r\n")),
                            set, [](TCheckRadioForm &F) {
                                EXPECT_EQ(F.windowTitle(), QStringLiteral("Checkbox"));
                                EXPECT_EQ(F.edName->text(), QStringLiteral("news"));
                                EXPECT_EQ(F.edValue->text(), QStringLiteral("yes"));
                                // An attribute that has "=" but no value counts as not set, so
                                // "CHECKED=" leaves the box clear and checked="" appears in the
                                // removal tag below. A bare name such as seamless in the frame
                                // test does count as set.
                                EXPECT_FALSE(F.cbChecked->isChecked());
                            });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<input name=\"news\" type=\"checkbox\" value=\"yes\">"));
    EXPECT_EQ(set.TextBuffB,
              QStringLiteral("<input id=\"\" tabindex=\"\" checked=\"\" disabled=\"\">"));
}

TEST(HiddenDialog, TypeAlwaysNameAndValueWhenSet)
{
    TSetAppData set;
    answer<THiddenForm>(ShowHiddenDialog, xhtml(), set, [](THiddenForm &F) {
        F.edName->setText(QStringLiteral("token"));
        F.edValue->setText(QStringLiteral("a&b"));
    });
    // Type comes first here, unlike in the other input dialogs, where name leads. The "&" in the
    // value is escaped.
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<input type=\"hidden\" name=\"token\" value=\"a&amp;b\" />"));
}

TEST(TextAreaDialog, SelectionBecomesContentAndReplaceGivesContent)
{
    TGetAppData get;
    // In insert mode the editor's selection becomes the text of the new element, and the expected
    // tag puts it between line breaks of its own.
    get.EditorSelText = QStringLiteral("line one\r\nline two");
    TSetAppData set;
    EXPECT_EQ(answer<TTextAreaForm>(ShowTextAreaDialog, get, set,
                                    [](TTextAreaForm &F) {
                                        F.edName->setText(QStringLiteral("msg"));
                                        F.edLines->setText(QStringLiteral("4"));
                                    }),
              2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<textarea name=\"msg\" rows=\"4\">\r\nline one\r\n"
                                            "line two\r\n</textarea>"));

    // When editing, the text arrives as repeated value lines, one for each line of content. The
    // empty "value=" has to survive as a blank line, which gives "first", "", "third" in the edit
    // box.
    TGetAppData edit = replacing(QStringLiteral("name=msg\r\ncols=40\r\nvalue=first\r\n"
                                                "value=\r\nvalue=third\r\n"));
    // In replace mode the selection is the tag itself, not content. The edit box below shows only
    // the value lines, so this text must not leak into it.
    edit.EditorSelText = QStringLiteral("<textarea");
    EXPECT_EQ(answer<TTextAreaForm>(ShowTextAreaDialog, edit, set,
                                    [](TTextAreaForm &F) {
                                        EXPECT_EQ(F.edValue->toPlainText(),
                                                  QStringLiteral("first\n\nthird"));
                                        EXPECT_EQ(F.edWidth->text(), QStringLiteral("40"));
                                    }),
              7);
    // TextBuffA holds the tag closed at once with no content, and TextBuffC holds the content
    // followed by the closing tag. A change to how either is built has to keep both forms.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<textarea name=\"msg\" cols=\"40\"></textarea>"));
    EXPECT_EQ(set.TextBuffC, QStringLiteral("\r\nfirst\r\n\r\nthird\r\n</textarea>"));
    answer<TTextAreaForm>(ShowTextAreaDialog, edit, set,
                          [](TTextAreaForm &F) { F.edValue->clear(); });
    // With no content the line breaks go too, leaving just the closing tag; otherwise an emptied
    // area would come back with blank lines in it.
    EXPECT_EQ(set.TextBuffC, QStringLiteral("</textarea>"));
}

// --- list box ------------------------------------------------------------------

namespace {

// Adds an option without opening the item editor: the runner stands in for it, fills its fields
// and returns true to accept. The runner stays set in the form afterwards, so a test that goes on
// to call EditItem() must install its own first.
void addOption(TListBoxForm &F, const char *Choice, bool Selected, const char *Value)
{
    // Capturing by value copies only the pointers. That is enough here because the callers pass
    // string literals, which live as long as the program.
    F.ItemEditorRunner = [=](TListItemForm &E) {
        E.edChoice->setText(QString::fromLatin1(Choice));
        E.cbSelected->setChecked(Selected);
        E.edValue->setText(QString::fromLatin1(Value));
        return true;
    };
    F.AddItem();
}

// Reads one column of the top-level rows from top to bottom. Column 0 holds the choice and column
// 1 shows "Yes" or "No" for selected.
QStringList column(const QTreeWidget *List, int Column)
{
    QStringList out;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        out << List->topLevelItem(i)->text(Column);
    return out;
}

} // namespace

TEST(ListBoxDialog, EmptyListAndOptions)
{
    TSetAppData set;
    // Even an untouched dialog writes name and size, with size starting at 1.
    EXPECT_EQ(answer<TListBoxForm>(ShowListBoxDialog, TGetAppData(), set), 2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<select name=\"\" size=\"1\">\r\n</select>"));

    answer<TListBoxForm>(ShowListBoxDialog, TGetAppData(), set, [](TListBoxForm &F) {
        F.edName->setText(QStringLiteral("size"));
        // An empty value writes no value attribute, as the first option shows. The text of an
        // option is escaped, so "Medium & up" comes out with &amp;.
        addOption(F, "Small", false, "");
        addOption(F, "Medium & up", true, "b");
        addOption(F, "Large", false, "l");
    });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<select name=\"size\" size=\"1\">\r\n"
                                            "<option>Small</option>\r\n"
                                            "<option value=\"b\" selected=\"selected\">"
                                            "Medium &amp; up</option>\r\n"
                                            "<option value=\"l\">Large</option>\r\n"
                                            "</select>"));
}

TEST(ListBoxDialog, SingleSelectionUnlessMultiple)
{
    Messages messages;
    TSetAppData set;
    answer<TListBoxForm>(ShowListBoxDialog, TGetAppData(), set, [&](TListBoxForm &F) {
        // Without multiple selection, adding a selected option clears the earlier one: after "a"
        // and "b" the column reads No, Yes.
        addOption(F, "a", true, "");
        addOption(F, "b", true, "");
        EXPECT_EQ(column(F.ItemList, 1), (QStringList{"No", "Yes"}));
        // Editing an item to selected leaves the others as they are.
        F.ItemList->setCurrentItem(F.ItemList->topLevelItem(0));
        // Replaces the runner left by addOption, which would otherwise overwrite "a" with the
        // values of "b". It also checks that the editor opens filled from the current row.
        F.ItemEditorRunner = [](TListItemForm &E) {
            EXPECT_EQ(E.edChoice->text(), QStringLiteral("a"));
            E.cbSelected->setChecked(true);
            return true;
        };
        F.EditItem();
        EXPECT_EQ(column(F.ItemList, 1), (QStringList{"Yes", "Yes"}));
        F.cbMultiple->setChecked(true);
        addOption(F, "c", true, "");
        EXPECT_EQ(column(F.ItemList, 1), (QStringList{"Yes", "Yes", "Yes"}));
        // Turning multiple selection off while three options are selected is allowed but shows a
        // message. It is the only one so far, so the count of 1 also proves that the steps before
        // it were silent.
        F.cbMultiple->setChecked(false);
        EXPECT_FALSE(F.cbMultiple->isChecked());
        EXPECT_EQ(messages.Shown.size(), 1);
    });
    // An empty choice is refused and nothing is added.
    answer<TListBoxForm>(ShowListBoxDialog, TGetAppData(), set, [&](TListBoxForm &F) {
        // The runner accepts the editor, so the refusal comes from the form's own check on the
        // choice and not from a cancelled editor.
        addOption(F, "", false, "v");
        EXPECT_EQ(F.ItemList->topLevelItemCount(), 0);
    });
    // Tests with contains() because the list still holds the message from the first dialog.
    EXPECT_TRUE(messages.Shown.contains(QStringLiteral("Please specify Choice field value.")));
}

TEST(ListBoxDialog, MovesAndButtonStates)
{
    TSetAppData set;
    answer<TListBoxForm>(ShowListBoxDialog, TGetAppData(), set, [](TListBoxForm &F) {
        EXPECT_FALSE(F.btnRemove->isEnabled());
        addOption(F, "a", false, "");
        addOption(F, "b", false, "");
        addOption(F, "c", false, "");
        EXPECT_TRUE(F.btnRemove->isEnabled());
        F.ItemList->setCurrentItem(F.ItemList->topLevelItem(0));
        // Moving the first row up, and below that the last row down, must leave the order alone.
        MoveListItemUp(F.ItemList);
        EXPECT_EQ(column(F.ItemList, 0), (QStringList{"a", "b", "c"}));
        F.ItemList->setCurrentItem(F.ItemList->topLevelItem(2));
        MoveListItemDown(F.ItemList);
        EXPECT_EQ(column(F.ItemList, 0), (QStringList{"a", "b", "c"}));
        // The current row is still "c" at index 2, so moving it up gives a, c, b. The selection
        // follows the moved row, which is why the remove button then deletes "c" and not "b".
        F.btnUp->click();
        EXPECT_EQ(column(F.ItemList, 0), (QStringList{"a", "c", "b"}));
        EXPECT_EQ(F.ItemList->currentItem()->text(0), QStringLiteral("c"));
        F.btnRemove->click();
        EXPECT_EQ(column(F.ItemList, 0), (QStringList{"a", "b"}));
    });
}

TEST(ListBoxDialog, ReplaceEditsOnlyTheSelect)
{
    TSetAppData set;
    EXPECT_EQ(answer<TListBoxForm>(
                  ShowListBoxDialog,
                  replacing(QStringLiteral("size=4\r\nmultiple=multiple\r\nid=s\r\n")), set,
                  [](TListBoxForm &F) {
                      EXPECT_EQ(F.edHeight->text(), QStringLiteral("4"));
                      EXPECT_TRUE(F.cbMultiple->isChecked());
                      // Replace mode changes only the opening tag, so the options cannot be
                      // edited: the list and its five buttons are disabled.
                      EXPECT_FALSE(F.ItemList->isEnabled());
                      for (QWidget *w :
                           {static_cast<QWidget *>(F.btnAdd), static_cast<QWidget *>(F.btnRemove),
                            static_cast<QWidget *>(F.btnEdit), static_cast<QWidget *>(F.btnUp),
                            static_cast<QWidget *>(F.btnDown)})
                          EXPECT_FALSE(w->isEnabled());
                  }),
              6);
    // No name typed: in replace mode neither written nor removed.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<select id=\"s\" size=\"4\" multiple=\"multiple\">"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<select tabindex=\"\" disabled=\"\">"));
}

// --- list, meta, frames, base --------------------------------------------------------

TEST(ListDialog, InsertAndReplace)
{
    TSetAppData set;
    EXPECT_EQ(answer<TListForm>(ShowListDialog, TGetAppData(), set,
                                [](TListForm &F) {
                                    // The page for numbering is taken out of the tabs until a
                                    // numbered list is chosen, so its index is -1 at first. Its
                                    // box keeps working once the page is back.
                                    EXPECT_EQ(F.Pages->indexOf(F.tsNumbers), -1);
                                    F.rbNumbered->setChecked(true);
                                    EXPECT_GE(F.Pages->indexOf(F.tsNumbers), 0);
                                    F.Numberbox->setCurrentIndex(4);
                                }),
              2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<ol type=\"i\">"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("</ol>"));
    // TextBuffC carries the bare tag name, without brackets.
    EXPECT_EQ(set.TextBuffC, QStringLiteral("ol"));

    // Editing an unordered list keeps other declarations of its style.
    answer<TListForm>(
        ShowListDialog,
        replacing(QStringLiteral("#tag#=ul\r\nstyle=margin: 0; list-style-type: square; "
                                 "list-style-image: url('dot.png')\r\n")),
        set, [](TListForm &F) {
            EXPECT_TRUE(F.rbBulleted->isChecked());
            EXPECT_EQ(F.Stylebox->currentText(), QStringLiteral("square"));
            EXPECT_EQ(F.edImageS->text(), QStringLiteral("dot.png"));
            // The first entry means no style type. Only list-style-type leaves the style; margin
            // stays as it was, and the image is written back from its own field.
            F.Stylebox->setCurrentIndex(0);
        });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<ul style=\"margin: 0; list-style-image: url('dot.png')\">"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<ul imagesrc=\"\">"));

    // Numbered with start 1 removes the start attribute.
    answer<TListForm>(ShowListDialog,
                      replacing(QStringLiteral("#tag#=OL\r\nstart=3\r\ntype=a\r\n")), set,
                      [](TListForm &F) {
                          EXPECT_TRUE(F.rbNumbered->isChecked());
                          // The box shows a longer caption, but only the part in front is written,
                          // so "a (lower-alpha)" gives type="a".
                          EXPECT_EQ(F.Numberbox->currentText(), QStringLiteral("a (lower-alpha)"));
                          EXPECT_EQ(F.Startvaled->text(), QStringLiteral("3"));
                          F.Startvaled->setText(QStringLiteral("1"));
                      });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<ol type=\"a\">"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<ol start=\"\" style=\"\">"));
}

TEST(MetaDialogs, VariablesRefreshAndViewport)
{
    TGetAppData user, system;
    // This value selects the system variant, which writes http-equiv; the default used by the
    // other input writes name.
    system.iData = 1;
    TSetAppData set;
    answer<TMetaForm>(ShowMetaDialog, system, set, [](TMetaForm &F) {
        EXPECT_EQ(F.windowTitle(), QStringLiteral("System Meta Variable"));
        EXPECT_EQ(F.Named->itemText(0), QStringLiteral("content-type"));
    });
    // The list offers content-type first but does not select it, so an untouched dialog writes
    // both attributes empty.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<meta http-equiv=\"\" content=\"\">"));
    answer<TMetaForm>(ShowMetaDialog, user, set, [](TMetaForm &F) {
        F.Named->setCurrentText(QStringLiteral("author"));
        F.Contented->setText(QStringLiteral("Ann \"A\" Lee"));
    });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<meta name=\"author\" content=\"Ann &quot;A&quot; Lee\">"));

    // Without an address the content is just the seconds, "5". With an address and untouched
    // seconds it starts at 0, giving "0; url=" and then the address.
    answer<TMetaRefForm>(ShowMetaRefreshDialog, xhtml(), set,
                         [](TMetaRefForm &F) { F.edSec->setText(QStringLiteral("5")); });
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<meta http-equiv=\"refresh\" content=\"5\" />"));
    answer<TMetaRefForm>(ShowMetaRefreshDialog, TGetAppData(), set, [](TMetaRefForm &F) {
        F.edUrl->setText(QStringLiteral("https://x.org/"));
    });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=https://x.org/\">"));

    // The content lists only what was set: the first row fills several fields through one button,
    // while the second touches a single field and gets a single entry.
    struct Case {
        std::function<void(TfmMetaViewport &)> Edit;
        const char *Content;
    } cases[] = {
        {[](TfmMetaViewport &F) {
             F.btnTypical->click();
             F.cbUserScalable->setChecked(false);
         },
         "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no"},
        {[](TfmMetaViewport &F) { F.edMinimumScale->setText(QStringLiteral("0.5")); },
         "minimum-scale=0.5"},
    };
    for (const Case &c : cases) {
        // The runner holds c by reference. That works because EditMetaViewport calls it within the
        // same pass of the loop, and the next pass installs a new one.
        SetViewportRunner([&](TfmMetaViewport &F) {
            c.Edit(F);
            return true;
        });
        // A starting text shows that accepting replaces the string instead of adding to it, and
        // further down that cancelling leaves it as it was.
        QString code = QStringLiteral("untouched");
        EXPECT_TRUE(EditMetaViewport(code, false));
        EXPECT_EQ(code, QStringLiteral("<meta name=\"viewport\" content=\"") +
                            QString::fromLatin1(c.Content) + QStringLiteral("\">"));
    }
    SetViewportRunner([](TfmMetaViewport &) { return false; });
    QString code = QStringLiteral("untouched");
    EXPECT_FALSE(EditMetaViewport(code, true));
    EXPECT_EQ(code, QStringLiteral("untouched"));
    // The runner is kept outside this test, so it is cleared here; otherwise later viewport
    // dialogs would still be answered by the one that cancels.
    SetViewportRunner({});
}

TEST(FrameDialogs, FramesetFrameAndInlineFrame)
{
    TSetAppData set;
    EXPECT_EQ(answer<TFramesetForm>(ShowFramesetDialog, TGetAppData(), set,
                                    [](TFramesetForm &F) {
                                        F.cbType->setCurrentText(QStringLiteral("rows"));
                                        F.edFrame1->setText(QStringLiteral("1"));
                                        // A relative size is written with a star, so 1 becomes
                                        // "1*". The second frame keeps its starting kind and is
                                        // written as plain 200.
                                        F.cbF1->setCurrentText(QStringLiteral("relative"));
                                        F.edFrame2->setText(QStringLiteral("200"));
                                    }),
              3);
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<frameset rows=\"1*,200\" border=\"0\" frameborder=\"0\">\r\n"));
    EXPECT_EQ(set.TextBuffB, QStringLiteral("\r\n</frameset>"));

    EXPECT_EQ(answer<TFrameForm>(ShowFrameDialog, TGetAppData(), set), 2);
    // The resizable box starts clear, and a clear box is what writes noresize. Ticking it, as the
    // next dialog does, leaves the attribute out.
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<frame noresize=\"noresize\">"));
    answer<TFrameForm>(ShowFrameDialog, xhtml(), set, [](TFrameForm &F) {
        F.edSource->setText(QStringLiteral("menu.html"));
        // In the frame dialog this field is the margin width; in the inline frame dialog a field
        // of the same name is the width itself.
        F.edWidth->setText(QStringLiteral("4"));
        F.cbResizable->setChecked(true);
        F.cbxScrollbars->setCurrentText(QStringLiteral("no"));
    });
    EXPECT_EQ(set.TextBuffA,
              QStringLiteral("<frame src=\"menu.html\" marginwidth=\"4\" scrolling=\"no\" />"));

    EXPECT_EQ(answer<TIframeForm>(
                  ShowIFrameDialog,
                  replacing(QStringLiteral("src=map.html\r\nwidth=300px\r\nseamless\r\n"
                                           "scrolling=yes\r\nstyle=border: 0; vertical-align: "
                                           "top\r\n")),
                  set,
                  [](TIframeForm &F) {
                      EXPECT_EQ(F.edWidth->text(), QStringLiteral("300"));
                      EXPECT_TRUE(F.cbSeamless->isChecked());
                      EXPECT_EQ(F.cbxScrollbars->currentText(), QStringLiteral("yes"));
                      EXPECT_EQ(F.cbxVAlign->currentText(), QStringLiteral("top"));
                      // Clearing the alignment removes only that declaration from the style.
                      // "border: 0; vertical-align: top" becomes "border: 0;", with the separator
                      // kept.
                      F.cbxVAlign->setCurrentText(QString());
                      // The first entry stands for no choice, so scrolling moves from the written
                      // attributes to the removal tag.
                      F.cbxScrollbars->setCurrentIndex(0);
                  }),
              6);
    EXPECT_EQ(set.TextBuffA.toStdString(), "<iframe src=\"map.html\" width=\"300\" "
                                           "seamless=\"seamless\" style=\"border: 0;\">");
    EXPECT_EQ(set.TextBuffB, QStringLiteral("<iframe name=\"\" height=\"\" scrolling=\"\">"));
    EXPECT_EQ(answer<TIframeForm>(ShowIFrameDialog, TGetAppData(), set), 3);
    EXPECT_EQ(set.TextBuffB, QStringLiteral("</iframe>"));
}

TEST(BaseDialog, RefusesAnEmptyAnswer)
{
    Messages messages;
    TSetAppData set;
    // Accepting with both fields empty is refused: the result is 0 and one message is shown. The
    // second run shows that a target alone is enough, and that no empty href is written.
    EXPECT_EQ(answer<TBaseForm>(ShowBaseDialog, TGetAppData(), set), 0);
    EXPECT_EQ(messages.Shown, QStringList{QStringLiteral("Please select a URL or Target.")});
    EXPECT_EQ(answer<TBaseForm>(
                  ShowBaseDialog, xhtml(), set,
                  [](TBaseForm &F) { F.edTarget->setCurrentText(QStringLiteral("_blank")); }),
              2);
    EXPECT_EQ(set.TextBuffA, QStringLiteral("<base target=\"_blank\" />"));
}
