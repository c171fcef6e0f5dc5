// The lists each place of the caret gets from small definition files, and
// what accepting an entry of each kind leaves in the text.

#include "../codedata/CaretFixture.h"

#include "documents/completion/compimages.h"
#include "documents/completion/completion.h"
#include "documents/completion/scriptlists.h"
#include "documents/hooks/dochooks.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "editor/EasyPopupForm.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "testing/TestFolders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using documents::TChildForm;

namespace {

// Drives completion in a document window and checks the list offered at the caret and the text
// left after an entry is accepted. A test opens a small text with "|" at the caret, forces a list,
// accepts an entry by its code text, then compares the marked text. The fixture points the
// definitions at a small test folder and empties the value chooser hooks, which are shared by the
// whole process, so both are put back after a test. The tests without the fixture call the picture
// list, the signature hint and the definition file cache directly.
class CompletionTables : public CaretFixture {
protected:
    // The chooser hooks are copied before they are emptied, since the copy is what TearDown puts
    // back. With empty hooks no chooser can answer unless the test itself installs one.
    void SetUp() override
    {
        CaretFixture::SetUp();
        documents::DefinitionFolderOverride() = testing_support::testDir() + "/completion/defs/";
        keptChoosers = documents::ValueChooserHooks();
        documents::ValueChooserHooks() = {};
    }
    // Test hooks capture locals of the test body by reference, so they must not stay installed
    // once it has ended. The folder override is cleared, not restored to an earlier value.
    void TearDown() override
    {
        documents::DefinitionFolderOverride().clear();
        documents::ValueChooserHooks() = keptChoosers;
        CaretFixture::TearDown();
    }
    // The plain texts of the list a forced request gets at the caret.
    static QStringList forced(TChildForm *F)
    {
        // The display strings carry markup, so they are reduced to plain text here. Order and
        // count stay those of the popup, so an index in the returned list is also a row in the
        // list box.
        F->Completion().ForceCompletion();
        QStringList plain;
        for (const QString &d : F->Editor->PopupWindow().Strings())
            plain << documents::PlainItemText(d);
        return plain;
    }
    // Works on the list that is already open, so forced() has to run first. The entry is looked up
    // by its code text because that can differ from what is shown, as with "#bool#checked". A
    // failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // comparison.
    static void accept(TChildForm *F, const QString &Code)
    {
        editor::TEasyEdit &e = *F->Editor;
        const qsizetype i = e.PopupWindow().CodeStrings().indexOf(Code);
        ASSERT_GE(i, 0) << Code.toStdString() << " not in "
                        << e.PopupWindow().CodeStrings().join(',').toStdString();
        ASSERT_TRUE(e.PopupWindowVisible());
        e.PopupListBox()->SetSelectedIndex(int(i));
        e.AcceptPopupChoice(nullptr, true);
    }
    documents::TValueChooserHooks keptChoosers;
};

// Empty parts are skipped, so "" gives an empty list and a loop over it checks nothing. An entry
// that contains a comma cannot be written in these tables.
QStringList split(const char *List)
{
    return QString::fromUtf8(List).split(u',', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(CompletionTables, ListsPerPlaceOfTheCaret)
{
    const struct {
        const char *file;
        const char *text;
        const char *exactly; // the whole list, in order; or empty
        const char *has;     // entries that must be there
        const char *hasNot;  // entries that must not
    } cases[] = {
        // Tag names after "<", in file order.
        {"a.html", "<body>\n<d|\n</body>", "a,br,div,form,input,p,section,select,span,svg", "", ""},
        // Inside text only the elements that may stand in text.
        {"a.html", "<body>\n<p>\n<|\n</p>", "a,br,input,select,span,svg", "", ""},
        {"a.html", "<p>Some <span>more <|</span></p>", "", "span", "div,section,p"},
        // A closing tag offers no void elements.
        {"a.html", "<div>x</|", "", "div,a", "br,input"},
        // Attribute names, macros expanded.
        {"a.html", "<a |>x</a>", "", "href,target,download,class,id", ""},
        // A type naming another type lists that type's values.
        {"a.html", "<a target=\"|\">x</a>", "_blank,_self,_parent,_top", "", ""},
        {"a.html", "<input checked=\"|\">", "checked", "", ""},
        {"a.html", "<a href=\"|\">x</a>", "Choose URL...", "", ""},
        // The form attribute lists the page's form ids, sorted.
        {"a.html", "<form id=\"zeta\"></form><form id=\"alpha\"></form><input form=\"|\">",
         "alpha,zeta", "", ""},
        // Inside a style attribute: properties, then values.
        {"a.html", "<div style=\"co|\">x</div>", "", "color,width", ""},
        {"a.html", "<div style=\"width: |\">x</div>", "Length...,auto,!important", "", ""},
        // Properties: standard ones first, vendor-prefixed after them; no
        // descriptor of an at-rule inside a style rule.
        {"a.css", "p {\n  |\n}",
         "color,width,border,font-family,padding-block,padding,text-shadow,-webkit-box-flex", "",
         ""},
        {"a.css", "@media print {\n  p {\n    |\n  }\n}", "", "padding", "pad"},
        {"a.css", "@counter-style thumbs {\n  |\n}", "", "pad,color", ""},
        // Colours: the chooser, the keywords and the names.
        {"a.css", "p {\n  color: |\n}", "",
         "Choose Color...,currentcolor,transparent,rebeccapurple,!important", ""},
        // Values: choosers first, "<string>" gives nothing, "!important" last.
        {"a.css", "p {\n  width: |\n}", "Length...,auto,!important", "", ""},
        // A shorthand adds the values of its sub-values.
        {"a.css", "p {\n  border: |\n}", "", "Choose Color...,Length...,none,solid,thin",
         "border-width"},
        {"a.css", "p {\n  unknown-thing: |\n}", "", "", "!important"},
        // SVG names keep their case.
        {"a.svg", "<svg>\n<|\n</svg>", "circle,linearGradient", "", ""},
        // Custom properties inside var().
        {"a.css", ":root { --main: red; --mute: 1px; }\np { color: var(--m|); }",
         "| --main,| --mute", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        const QStringList list = forced(f);
        // Looks at the first character, so an empty column means "not compared" and not "expect an
        // empty list". The unknown property row relies on this: it states just that "!important"
        // is missing.
        if (*c.exactly) {
            EXPECT_EQ(list, split(c.exactly)) << list.join(',').toStdString();
        }
        for (const QString &want : split(c.has))
            EXPECT_TRUE(list.contains(want))
                << want.toStdString() << " in " << list.join(',').toStdString();
        for (const QString &not_ : split(c.hasNot))
            EXPECT_FALSE(list.contains(not_)) << not_.toStdString();
        f->Editor->HidePopupListBox();
    }
}

// Names of tags, attributes and properties show the picture of their kind;
// values show none.
TEST_F(CompletionTables, NamesShowThePictureOfTheirKindAndValuesNone)
{
    const struct {
        const char *file;
        const char *text;
        const char *pictures; // entry=image index, or empty for a list without pictures
    } cases[] = {
        {"a.html", "<body>\n<d|\n</body>", "div=8,br=9,input=9,a=8"},
        {"a.html", "<a |>x</a>", "href=4,download=0"},
        {"a.html", "<input |>", "checked=1"},
        {"a.css", "p {\n  |\n}", "color=0,width=0"},
        {"a.html", "<div style=\"co|\">x</div>", "color=0"},
        {"a.css", "p {\n  width: |\n}", ""},
        {"a.html", "<a target=\"|\">x</a>", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        const QStringList list = forced(f);
        ASSERT_FALSE(list.isEmpty());
        editor::TEasyEdit &e = *f->Editor;
        ASSERT_TRUE(e.PopupWindowVisible());
        editor::TEasyListBox *box = e.PopupListBox();
        // An empty column expects the box to have no picture list at all, which is stricter than
        // entries without an index. Otherwise the box must use the very object CompletionImages()
        // returns, hence the comparison of addresses.
        if (!*c.pictures) {
            EXPECT_EQ(box->Images(), nullptr);
        } else {
            EXPECT_EQ(box->Images(), &documents::CompletionImages());
            for (const QString &pair : split(c.pictures)) {
                // "div=8" is cut at the "=" into the name "div" and the picture index 8. The
                // name's position in the plain list then serves as the row asked for its picture.
                const QString name = pair.section(u'=', 0, 0);
                const qsizetype i = list.indexOf(name);
                ASSERT_GE(i, 0) << name.toStdString();
                EXPECT_EQ(box->GetImageIndex(int(i)), pair.section(u'=', 1).toInt())
                    << name.toStdString();
            }
        }
        e.HidePopupListBox();
    }
    // The code templates' list has no pictures even after a list that had them.
    TChildForm *f = at("a.html", "<body>\n<d|\n</body>");
    forced(f);
    f->Editor->HidePopupListBox();
    QStringList strings;
    bool allow = false, filter = false;
    // The request is made directly, after a forced list has given the popup window its pictures.
    // It must clear them itself, or the templates would be drawn beside pictures of tags.
    f->Completion().EditorAutoComplete(strings, QChar(), allow, filter);
    EXPECT_EQ(f->Editor->PopupWindow().Images(), nullptr);
}

TEST(CompletionImages, EachKindHasAPictureOfItsOwn)
{
    editor::TEasyImageList &images = documents::CompletionImages();
    ASSERT_EQ(images.Count(), documents::kCompletionImageCount);
    // A picture counts as drawn as soon as one pixel is not fully transparent, so an empty slot
    // gives false whatever its size.
    const auto drawn = [&](int Index) {
        const QImage img = images.Image(Index).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > 0)
                    return true;
        return false;
    };
    // Pictures are compared by content with those already seen, and each is added after its own
    // check so that it never meets itself. Two kinds sharing a drawing would fail here even though
    // their indexes differ.
    QList<QImage> seen;
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15}) {
        EXPECT_TRUE(drawn(i)) << i;
        const QImage img = images.Image(i).toImage();
        EXPECT_FALSE(seen.contains(img)) << i << " looks like another kind";
        seen << img;
    }
    // These slots are blank on purpose of the numbering: the list keeps its indexes, and the gaps
    // must exist as images with nothing drawn in them.
    for (int i : {6, 10, 14})
        EXPECT_FALSE(drawn(i)) << i;
}

// What is typed into the open list selects the most used name it begins,
// unless it is a whole name of the list.
TEST_F(CompletionTables, TypedTextSelectsTheMostUsedNameItBegins)
{
    // "pad" begins both "padding-block" and "padding", and the first of these stands earlier in
    // the list, yet "padding" must win. In the counter style "pad" is itself an entry, so the
    // whole name wins there. "se" gives "section" inside a div, but "select" inside a paragraph,
    // where "section" is not offered.
    const struct {
        const char *file, *text, *typed, *after;
    } cases[] = {
        {"a.css", "p {\n  |\n}", "pad", "p {\n  padding: |\n}"},
        {"a.css", "p {\n  |\n}", "padding-", "p {\n  padding-block: |\n}"},
        {"a.css", "@counter-style thumbs {\n  |\n}", "pad", "@counter-style thumbs {\n  pad: |\n}"},
        {"a.html", "<div>\n<|\n</div>", "se", "<div>\n<section|\n</div>"},
        {"a.html", "<p>\n<|\n</p>", "se", "<p>\n<select|\n</p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.typed);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        forced(f);
        ASSERT_TRUE(f->Editor->PopupWindowVisible());
        // The keys go to the list box and not to the editor, because the open list takes the
        // typing. Return then accepts whatever the typed text has selected.
        QTest::keyClicks(f->Editor->PopupListBox(), QString::fromUtf8(c.typed));
        QTest::keyClick(f->Editor->PopupListBox(), Qt::Key_Return);
        EXPECT_EQ(marked(f), QString::fromUtf8(c.after));
        f->Editor->HidePopupListBox();
    }
}

TEST_F(CompletionTables, RequiredAttributesAreBoldAndMarkersTellTheKind)
{
    TChildForm *f = at("a.html", "<input |>");
    forced(f);
    // The raw strings are read here because forced() strips the markup this test is about: bold
    // shows in the display text, the markers stand in the code text. On insertion "#bool#checked"
    // becomes checked="checked", while "#noex#download" becomes the bare name.
    const QStringList display = f->Editor->PopupWindow().Strings();
    const QStringList code = f->Editor->PopupWindow().CodeStrings();
    EXPECT_TRUE(display.contains(documents::BoldItem("type")));
    EXPECT_TRUE(code.contains("#bool#checked"));
    f = at("a.html", "<a |>x</a>");
    forced(f);
    EXPECT_TRUE(f->Editor->PopupWindow().CodeStrings().contains("#noex#download"));
}

TEST_F(CompletionTables, FontValuesOfferTheChooserOnceAndEachGenericFamilyOnce)
{
    TChildForm *f = at("a.css", "p {\n  font-family: |\n}");
    const QStringList list = forced(f);
    // Stops here on an empty list, since first() and last() below need at least one element. The
    // whole list is not compared because it also holds the fonts of the machine running the test.
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first(), "Choose Font...");
    EXPECT_EQ(list.count("Choose Font..."), 1);
    for (const QString &g : documents::GenericFontFamilies())
        EXPECT_EQ(list.count(g), 1) << g.toStdString();
    EXPECT_EQ(list.last(), "!important");
}

TEST_F(CompletionTables, OnlyTriggerCharactersOpenAListUnlessForced)
{
    // The key is passed as the character just typed, while the text already shows the state after
    // it. For '\n' the caret stands behind the indentation, as it does after Enter in a rule.
    const struct {
        const char *file;
        const char *text;
        char key;
        bool list;
    } cases[] = {
        {"a.html", "<a|", 'a', false},        {"a.html", "<a |", ' ', true},
        {"a.html", "<|", '<', true},          {"a.html", "<a href=|>x</a>", '=', true},
        {"a.css", "p {\n  co|", 'o', false},  {"a.css", "p {\n  |\n}", '\n', true},
        {"a.css", "p { color: |", ' ', true}, {"a.js", "foo|", ' ', false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + c.key);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        QStringList strings;
        // Both flags start at the opposite of what is to be proved: filter must be turned off by
        // the call, and allow must be turned on before a list counts as offered.
        bool allow = false, filter = true;
        f->Completion().EditorAutoComplete(strings, QChar::fromLatin1(c.key), allow, filter);
        EXPECT_FALSE(filter);
        // A list opens when it is allowed and has entries, so either an unset flag or an empty
        // list counts as none.
        EXPECT_EQ(allow && !strings.isEmpty(), c.list) << strings.join(',').toStdString();
    }
}

TEST_F(CompletionTables, InsertionByKind)
{
    // The marked result pins the caret as well as the text. The begun word is replaced, not
    // extended: with "wi|" accepting "width" gives "width: |". A closing tag also gets its ">", so
    // "</d|" becomes "</div>|", while an opening tag stays open for attributes.
    const struct {
        const char *file;
        const char *text;
        const char *code; // the accepted entry's code text
        const char *after;
    } cases[] = {
        {"a.html", "<a hr|>x</a>", "href", "<a href=\"|\">x</a>"},
        {"a.html", "<input che|>", "#bool#checked", "<input checked=\"checked\"|>"},
        {"a.html", "<a dow|>x</a>", "#noex#download", "<a download|>x</a>"},
        {"a.html", "<div>x</d|", "div", "<div>x</div>|"},
        {"a.html", "<body>\n<d|\n</body>", "div", "<body>\n<div|\n</body>"},
        // A value replaces its quotes too and leaves the caret after the closing one.
        {"a.html", "<a target=\"_s|\">x</a>", "_self", "<a target=\"_self\"|>x</a>"},
        {"a.css", "p {\n  wi|\n}", "width", "p {\n  width: |\n}"},
        {"a.css", "p {\n  width: a|\n}", "auto", "p {\n  width: auto;|\n}"},
        // Shorthand values and values in a style attribute insert without ";".
        {"a.css", "p {\n  border: s|\n}", "solid", "p {\n  border: solid|\n}"},
        {"a.html", "<div style=\"width: a|\">x</div>", "auto",
         "<div style=\"width: auto|\">x</div>"},
        {"a.css", ":root { --main: red; }\np { color: var(--m|); }", "--main",
         ":root { --main: red; }\np { color: var(--main|); }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        forced(f);
        accept(f, QString::fromUtf8(c.code));
        EXPECT_EQ(marked(f), QString::fromUtf8(c.after));
    }
}

TEST_F(CompletionTables, ValueChoosersInsertWhatTheDialogGaveAndNothingWhenCancelled)
{
    QString handed;
    // Value goes both ways: it arrives holding the word at the caret and leaves holding the
    // dialog's answer, and the returned bool says whether that answer is to be used. Here "3" is
    // handed over, "12px" replaces it, and ";" follows because the declaration had none.
    documents::ValueChooserHooks().EditNumberValue = [&](QString &Value, int Mode,
                                                         const QStringList &Units) {
        handed = Value;
        EXPECT_EQ(Mode, 1);
        EXPECT_EQ(Units, QStringList({"px", "em"}));
        Value = "12px";
        return true;
    };
    TChildForm *f = at("a.css", "p {\n  width: 3|\n}");
    forced(f);
    accept(f, "Length...");
    EXPECT_EQ(handed, "3");
    EXPECT_EQ(marked(f), "p {\n  width: 12px;|\n}");

    // Right after a colon with the next declaration on the line: nothing replaced.
    documents::ValueChooserHooks().PickColor = [&](QString &Value) {
        handed = Value;
        Value = "#fff";
        return true;
    };
    f = at("a.css", "p { color: | width: 0; }");
    forced(f);
    accept(f, "Choose Color...");
    // Nothing but a blank stands between the colon and the caret, so the chooser starts from an
    // empty value. No ";" is added either, since more text follows on the line.
    EXPECT_EQ(handed, "");
    EXPECT_EQ(marked(f), "p { color: #fff| width: 0; }");

    // Cancelled: no word replaced, no ";" added.
    documents::ValueChooserHooks().PickColor = [](QString &) { return false; };
    f = at("a.css", "p {\n  color: re|\n}");
    forced(f);
    accept(f, "Choose Color...");
    EXPECT_EQ(marked(f), "p {\n  color: re|\n}");

    // A chosen file is addressed relative to the page.
    documents::ValueChooserHooks().ChooseFile = [&](bool Image, const QString &) {
        EXPECT_FALSE(Image);
        return dir.filePath("pages/b.html");
    };
    f = at("a.html", "<a href=\"|\">x</a>");
    forced(f);
    accept(f, "Choose URL...");
    EXPECT_EQ(marked(f), "<a href=\"pages/b.html\"|>x</a>");
}

// The shadow builder gets the value from the word the list replaces to the
// end of the declaration (or of the first shadow of a list), and what it gives
// replaces all of it; ";" only follows where the declaration had none.
TEST_F(CompletionTables, TheShadowBuilderEditsAndReplacesTheWholeValue)
{
    QString handed;
    documents::ValueChooserHooks().EditTextShadow = [&](QString &Value) {
        handed = Value;
        Value = "0 0 4px blue";
        return true;
    };
    // In the first row the value runs from "1px" up to the ";", which stays and is not doubled. In
    // the second no word touches the caret, so the value begins there and is "red"; the new ";"
    // goes directly after the value, before the trailing blanks. In the third the comma ends the
    // shadow.
    const struct {
        const char *text, *handed, *after;
    } cases[] = {
        {"p {\n  text-shadow: 1px| 2px red;\n}", "1px 2px red",
         "p {\n  text-shadow: 0 0 4px blue|;\n}"},
        {"p {\n  text-shadow: 1px 2px |red  \n}", "red",
         "p {\n  text-shadow: 1px 2px 0 0 4px blue;|  \n}"},
        // The first shadow of a list.
        {"p { text-shadow: 1px| 1px red, 2px 2px blue; }", "1px 1px red",
         "p { text-shadow: 0 0 4px blue|, 2px 2px blue; }"},
        // No value yet, the next declaration on the line: nothing of it is taken.
        {"p { text-shadow: | color: red; }", "", "p { text-shadow: 0 0 4px blue| color: red; }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A marker that no case expects, so a hook that was never called can be told from one that
        // was handed an empty value, as the last row requires.
        handed = "(not asked)";
        TChildForm *f = at("a.css", QString::fromUtf8(c.text));
        forced(f);
        accept(f, "Text Shadow...");
        EXPECT_EQ(handed, QString::fromUtf8(c.handed));
        EXPECT_EQ(marked(f), QString::fromUtf8(c.after));
    }

    // Cancelled: the value stays as it was.
    documents::ValueChooserHooks().EditTextShadow = [](QString &) { return false; };
    TChildForm *f = at("a.css", "p {\n  text-shadow: 1px| 2px red;\n}");
    forced(f);
    accept(f, "Text Shadow...");
    EXPECT_EQ(marked(f), "p {\n  text-shadow: 1px| 2px red;\n}");
}

TEST_F(CompletionTables, PlugInsCanSupplyAListAndChangeTheInsertion)
{
    // The reference changes the shared hooks, while kept is a copy. The fixture does not look
    // after these hooks, so the test restores them itself at its end.
    auto &hooks = documents::CompletionPluginHooks();
    const auto kept = hooks;
    hooks.FireAutoComplete = [](TChildForm *, int Language, int, documents::TCompletionItems &Items,
                                QChar, bool &Allow, bool &) {
        if (Language == 4) {
            Items.add("fromPlugin", "fromPlugin()");
            // In the document this is split("\\") with two backslashes. The row guards against
            // code text being treated as markup, where a backslash would have a meaning.
            Items.add("split", "split(\"\\\\\")");
            Allow = true;
        }
    };
    // Claims the insertion for one entry and leaves the other to the usual handling, so the two
    // accepts below show both caret rules.
    hooks.FireAutoCompleteInsert = [](TChildForm *, int, const QString &, QString &S, int &, int &,
                                      int &, bool &Handled) {
        if (S == "fromPlugin()")
            Handled = true;
    };
    TChildForm *f = at("a.js", "var x = from|;");
    // The list is exactly what the plug-in gave: "x", which the script itself declares, is not
    // mixed in.
    EXPECT_EQ(forced(f), QStringList({"fromPlugin", "split"}));
    accept(f, "fromPlugin()");
    // Handled: the caret ends one character before the end of the inserted text.
    EXPECT_EQ(marked(f), "var x = fromPlugin(|);");
    // A code text's backslashes reach the text as they are.
    f = at("a.js", "var x = s|;");
    forced(f);
    accept(f, "split(\"\\\\\")");
    EXPECT_EQ(marked(f), "var x = split(\"\\\\\")|;");
    hooks = kept;
}

TEST_F(CompletionTables, ScriptsOfferTheNamesTheDocumentDefines)
{
    TChildForm *f = at("a.js", "function draw(ctx) {}\nvar count = 1;\nclass Shape {}\nd|");
    // The "d" before the caret does not narrow a forced list: "count" and "Shape" are offered
    // beside "draw". The typed letter matters again on accepting, when it is replaced by the whole
    // name.
    const QStringList list = forced(f);
    EXPECT_TRUE(list.contains("draw"));
    EXPECT_TRUE(list.contains("count"));
    EXPECT_TRUE(list.contains("Shape"));
    accept(f, "draw");
    EXPECT_TRUE(marked(f).endsWith("\ndraw|"));

    documents::TCompletionItems php;
    documents::FillScriptNames("<?php\nfunction total($a) { $sum = 0; }\n$price = 2;\n", true,
                               false, QString(), true, php);
    // After a "$" the variables insert without it.
    EXPECT_TRUE(php.Display.contains("$price"));
    // The sign already stands in the text, so inserting "$price" would double it. Function names
    // such as "total" cannot follow a "$" that way and are left out.
    EXPECT_TRUE(php.Code.contains("price"));
    EXPECT_FALSE(php.Code.contains("total"));
}

TEST(CompletionHints, SignatureOfTheCalledFunctionWithTheCurrentArgument)
{
    const struct {
        const char *text; // "|" is the caret
        bool php;
        const char *hint; // without its bold marks; empty for none
        const char *bold;
    } cases[] = {
        {"function f(a, b) {}\nf(1, |", false, "f(a, b)", "b"},
        {"function f(a, b) {}\nf(|", false, "f(a, b)", "a"},
        {"function f(a, b) {}\ng(|", false, "", ""},
        {"function f(a, b) {}\nf(1); |", false, "", ""},
        {"<?php\nfunction sum($x, $y) {}\nsum(|", true, "sum($x, $y)", "$x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        // The mark's position is taken before it is removed, which makes it the caret's offset in
        // the text handed on.
        const int caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
        QString hint = documents::ScriptParameterHint(text, caret, c.php, false, QString());
        const qsizetype b = hint.indexOf("{\\b ");
        // Covers an unknown function and a caret behind the closed call. It has to come before the
        // check for a bold mark, since an empty hint has none.
        if (!*c.hint) {
            EXPECT_TRUE(hint.isEmpty()) << hint.toStdString();
            continue;
        }
        ASSERT_GE(b, 0) << hint.toStdString();
        // The bold mark is four characters long, so the argument starts at b + 4 and ends before
        // the next "}". For "f(a, {\b b})" that yields "b". A comma or blank caught inside the
        // bold run is dropped before comparing.
        const QString bold = hint.mid(b + 4, hint.indexOf(u'}', b) - b - 4);
        EXPECT_EQ(bold.trimmed().remove(u','), QString::fromUtf8(c.bold));
        hint.remove("{\\b ");
        hint.remove(u'}');
        EXPECT_EQ(hint, QString::fromUtf8(c.hint));
    }
}

TEST_F(CompletionTables, CodeTemplatesReplaceTheirWordAskTheirPromptsAndACancelKeepsIt)
{
    auto &plugins = documents::PluginHooks();
    const auto kept = plugins;
    // Supplies two templates. Contents1 ends up before the caret and Contents2 after it, so "hdr"
    // becomes "<h1>Hello|</h1>" once the prompt is answered.
    plugins.GetTemplateSnippets = [] {
        documents::TSnippet heading, link;
        heading.Title = "Heading";
        heading.Callword = "hdr";
        heading.Contents1 = "<h1>{Title}";
        heading.Contents2 = "</h1>";
        link.Title = "Link";
        link.Callword = "lnk";
        link.Contents1 = "<a href=\"\">";
        link.Contents2 = "</a>";
        return std::vector<documents::TSnippet>{heading, link};
    };
    bool cancel = false;
    // Reads cancel through a reference, so setting that variable later changes the answer without
    // installing the hook again.
    plugins.ExpandSnippetPrompts = [&](const QString &Text, bool &Cancelled) {
        Cancelled = cancel;
        return QString(Text).replace("{Title}", "Hello");
    };
    TChildForm *f = at("a.html", "<body>\nhdr|\n</body>");
    // The call word before the caret names one template, so it is expanded at once and no entry
    // has to be accepted.
    f->Editor->ShowCodeTemplates(0);
    EXPECT_EQ(marked(f), "<body>\n<h1>Hello|</h1>\n</body>");

    // Only the call word goes, whatever the language counts as part of a word.
    const struct {
        const char *File;
        const char *Before;
        const char *After;
    } cases[] = {
        {"b.html", "<p>ab-lnk|</p>", "<p>ab-<a href=\"\">|</a></p>"},
        {"c.html", "<p>x.lnk|</p>", "<p>x.<a href=\"\">|</a></p>"},
        {"d.html", "<p>ab lnk|</p>", "<p>ab <a href=\"\">|</a></p>"},
        {"e.css", "/* my-lnk| */", "/* my-<a href=\"\">|</a> */"},
        {"f.txt", "ab-lnk|", "ab-<a href=\"\">|</a>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        f = at(c.File, c.Before);
        f->Editor->ShowCodeTemplates(0);
        EXPECT_EQ(marked(f), c.After);
    }

    cancel = true;
    f = at("g.html", "<body>\nhdr|\n</body>");
    f->Editor->ShowCodeTemplates(0);
    // A cancelled prompt must leave even the call word in place, so it may not be removed before
    // the prompts are answered.
    EXPECT_EQ(marked(f), "<body>\nhdr|\n</body>");
    plugins = kept;
}

TEST(CompletionDefinitions, ADefinitionFileIsReadOnceAndAgainWhenItChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defs.ini");
    // The file is closed, and its contents flushed, when f goes out of scope at the end of the
    // lambda. The cache therefore reads a complete file afterwards.
    auto write = [&](const QByteArray &Text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    };
    write("[%tags]\na\n");
    const auto first = documents::CachedDataFile(path);
    EXPECT_EQ(documents::CachedDataFile(path), first); // shared, not read again
    QStringList lines;
    first->ReadSectionValues("%tags", lines);
    EXPECT_EQ(lines, QStringList{"a"});
    // The new text is longer as well as newer, so the change shows in the file's size even if both
    // writes fall into the same timestamp step.
    write("[%tags]\na\nbr\n");
    const auto second = documents::CachedDataFile(path);
    // Holding on to first keeps the old object alive, so the new one cannot turn up at the same
    // address and look unchanged.
    EXPECT_NE(second, first);
    // The same list is passed again and must end as "a", "br": reading a section replaces what the
    // list held and does not append to it.
    second->ReadSectionValues("%tags", lines);
    EXPECT_EQ(lines, QStringList({"a", "br"}));
    // A missing file reads as empty.
    EXPECT_EQ(documents::CachedDataFile(dir.filePath("none.ini"))->SectionCount(), 0);
}
