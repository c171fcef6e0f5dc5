// Completion in a document window: the lists the caret gets, and what an
// accepted entry leaves in the text.

#include "../codedata/CaretFixture.h"

#include "documents/completion/completion.h"
#include "documents/completion/complists.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "editor/EasyPopupForm.h"
#include "foundation/constants.h"

#include <QFontDatabase>
#include <QTest>

using documents::TChildForm;

namespace {

class CompletionTest : public CaretFixture {
protected:
    // Forces a list at the caret; its plain entry texts.
    QStringList forced(TChildForm *F)
    {
        F->Completion().ForceCompletion();
        QStringList plain;
        for (const QString &d : F->Editor->PopupWindow().Strings())
            plain << documents::PlainItemText(d);
        return plain;
    }
    // Accepts the entry whose code text is Code from the open list.
    void accept(TChildForm *F, const QString &Code)
    {
        editor::TEasyEdit &e = *F->Editor;
        const qsizetype i = e.PopupWindow().CodeStrings().indexOf(Code);
        ASSERT_GE(i, 0) << Code.toStdString();
        ASSERT_TRUE(e.PopupWindowVisible());
        e.PopupListBox()->SetSelectedIndex(int(i));
        e.AcceptPopupChoice(nullptr, true);
    }
};

} // namespace

TEST_F(CompletionTest, TagNameAfterAngleBracket)
{
    TChildForm *f = at("a.html", "<body>\n<di|\n</body>");
    const QStringList list = forced(f);
    EXPECT_TRUE(list.contains("div"));
    accept(f, "div");
    EXPECT_EQ(marked(f), "<body>\n<div|\n</body>");
}

TEST_F(CompletionTest, PropertyNameInARule)
{
    TChildForm *f = at("a.css", "body {\n  col|\n}");
    const QStringList list = forced(f);
    EXPECT_TRUE(list.contains("color"));
    accept(f, "color");
    EXPECT_EQ(marked(f), "body {\n  color: |\n}");
}

TEST_F(CompletionTest, TypingIntoTheOpenListThenAccepting)
{
    TChildForm *f = at("a.html", "<body>\n<di|\n</body>");
    forced(f);
    QTest::keyClick(f->Editor->PopupListBox(), Qt::Key_V);
    EXPECT_EQ(marked(f), "<body>\n<div|\n</body>");
    QTest::keyClick(f->Editor->PopupListBox(), Qt::Key_Return);
    EXPECT_EQ(marked(f), "<body>\n<div|\n</body>");
}

// A designer's first keys with the program's own definitions, as typed: the
// list Enter opens in a rule, and the one "<" opens inside a block element.
TEST_F(CompletionTest, FirstKeysInARuleAndInABlockElementFindTheUsualNames)
{
    const struct {
        const char *file, *text;
        Qt::Key opener;
        const char *typed, *after;
    } cases[] = {
        {"a.css", ".hero {|\n}", Qt::Key_Return, "pad", ".hero {\n    padding: |\n}"},
        {"a.css", ".hero {|\n}", Qt::Key_Return, "wi", ".hero {\n    width: |\n}"},
        {"a.html", "<body>\n  <div class=\"container\">|\n  </div>\n</body>", Qt::Key_Less, "di",
         "<body>\n  <div class=\"container\"><div|\n  </div>\n</body>"},
    };
    const int delay = foundation::Options.Settings.AutoCompleteDelay;
    foundation::Options.Settings.AutoCompleteDelay = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.typed);
        TChildForm *f = at(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        if (c.opener == Qt::Key_Less)
            QTest::keyClicks(f->Editor, "<");
        else
            QTest::keyClick(f->Editor, c.opener);
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->Editor->PopupWindowVisible(); }, 5000));
        QTest::keyClicks(f->Editor->PopupListBox(), QString::fromUtf8(c.typed));
        QTest::keyClick(f->Editor->PopupListBox(), Qt::Key_Return);
        EXPECT_EQ(marked(f), QString::fromUtf8(c.after));
        // The value list a property name opens comes after the pause; it
        // must not stand open over the next window's request.
        QTest::qWait(100);
        f->Editor->HidePopupListBox();
    }
    foundation::Options.Settings.AutoCompleteDelay = delay;
}

TEST_F(CompletionTest, AttributeNameGetsAnEmptyValueWithTheCaretInside)
{
    TChildForm *f = at("a.html", "<a hr|>x</a>");
    EXPECT_TRUE(forced(f).contains("href"));
    accept(f, "href");
    EXPECT_EQ(marked(f), "<a href=\"|\">x</a>");
}

TEST_F(CompletionTest, BooleanAttributeTakesItsOwnName)
{
    TChildForm *f = at("a.html", "<input che|>");
    forced(f);
    accept(f, "#bool#checked");
    EXPECT_EQ(marked(f), "<input checked=\"checked\"|>");
}

TEST_F(CompletionTest, CancelledChooserLeavesTheDocumentUnchanged)
{
    documents::ValueChooserHooks() = {};
    TChildForm *f = at("a.css", "p {\n  width: au|\n}");
    EXPECT_TRUE(forced(f).contains("auto"));
    accept(f, "Length...");
    EXPECT_EQ(marked(f), "p {\n  width: au|\n}");
}

// The shown name follows the case setting; the inserted one keeps the case
// it is defined with.
TEST_F(CompletionTest, AttributeNamesKeepTheirCaseWhenInserted)
{
    TChildForm *f = at("a.svg", "<svg vie|>");
    EXPECT_TRUE(forced(f).contains("viewbox"));
    accept(f, "viewBox");
    EXPECT_EQ(marked(f), "<svg viewBox=\"|\">");
}

// "font-family:" offers the favourite stacks of the toolbar's list, the
// machine's families (quoted where CSS needs it) and the generic families.
TEST_F(CompletionTest, FontFamilyOffersFavouritesMachineFontsAndGenericFamilies)
{
    documents::CompletionPluginHooks().CssFontList = [] {
        return QStringList{"Default", "Georgia, \"Times New Roman\", serif"};
    };
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    TChildForm *f = at("a.css", "p {\n  font-family: |\n}");
    const QStringList list = forced(f);
    documents::CompletionPluginHooks().CssFontList = nullptr;
    EXPECT_TRUE(list.contains("Choose Font..."));
    EXPECT_TRUE(list.contains("Georgia, \"Times New Roman\", serif"));
    EXPECT_FALSE(list.contains("Default")) << "the toolbar list's caption is no font";
    for (const QString &family : families)
        EXPECT_TRUE(list.contains(documents::CssFontFamilyName(family))) << family.toStdString();
    EXPECT_TRUE(list.contains("sans-serif"));
    EXPECT_EQ(documents::CssFontFamilyName("Noto Sans"), "\"Noto Sans\"");
    EXPECT_EQ(documents::CssFontFamilyName("Inter"), "Inter");
    EXPECT_EQ(documents::CssFontFamilyName("3Dumb"), "\"3Dumb\"");
}

// Lists whose entries show their file behind a bar: what is typed selects an
// entry, and Enter inserts it.
TEST_F(CompletionTest, TypingInClassIdAndVariableListsSelectsAndEnterInserts)
{
    const struct {
        const char *Name, *Text, *Typed, *Expected;
    } cases[] = {
        {"class", "<style>.card {} .note {}</style>\n<div class=\"|\"></div>", "no",
         "<style>.card {} .note {}</style>\n<div class=\"note|\"></div>"},
        // A class the sheet writes only for another element is offered too.
        {"compound class", "<style>header.masthead {} .card {}</style>\n<div class=\"|\"></div>",
         "ma", "<style>header.masthead {} .card {}</style>\n<div class=\"masthead|\"></div>"},
        {"id", "<style>#top {} #main {}</style>\n<div id=\"|\"></div>", "ma",
         "<style>#top {} #main {}</style>\n<div id=\"main\"|></div>"},
        {"var()", ":root { --main-color: red; --gap: 4px; }\np { color: var(--|) }", "m",
         ":root { --main-color: red; --gap: 4px; }\np { color: var(--main-color|) }"},
    };
    for (const auto &c : cases) {
        TChildForm *f =
            at(QString::fromLatin1(c.Name == QByteArray("var()") ? "v.css" : "c.html"), c.Text);
        forced(f);
        editor::TEasyEdit &e = *f->Editor;
        ASSERT_TRUE(e.PopupWindowVisible()) << c.Name;
        for (const char ch : QByteArray(c.Typed))
            QTest::keyClick(e.PopupListBox(), ch);
        const int selected = e.PopupListBox()->GetSelectedIndex();
        ASSERT_GE(selected, 0) << c.Name << ": the typed text selects an entry";
        QTest::keyClick(e.PopupListBox(), Qt::Key_Return);
        EXPECT_EQ(marked(f), QString::fromLatin1(c.Expected)) << c.Name;
    }
}

TEST(CompletionLists, SearchAndStopCharacters)
{
    documents::TCompletionItems items;
    items.add("a\\b", "a\\b");
    items.add("{\\rtf\\b Length... }", "Length...");
    items.add("#bool#checked", "#bool#checked");
    QString captured = "###";
    // A typed backslash matches a single one.
    EXPECT_EQ(documents::FindPopupItem(items, "a\\", 7, captured), 0);
    EXPECT_EQ(documents::FindPopupItem(items, "len", 7, captured), 1);
    EXPECT_EQ(documents::FindPopupItem(items, "che", 1, captured), 2);
    EXPECT_EQ(documents::FindPopupItem(items, "", 1, captured), -1);
    // Tag lists follow the word captured with the list on the first search.
    captured = "LEN";
    EXPECT_EQ(documents::FindPopupItem(items, "x", 4, captured), 1);
    EXPECT_EQ(captured, "###");

    using documents::IsCompletionStopChar;
    EXPECT_FALSE(IsCompletionStopChar(u'a', documents::dtHTML, 1));
    EXPECT_FALSE(IsCompletionStopChar(u'-', documents::dtCSS, 3));
    EXPECT_TRUE(IsCompletionStopChar(u'>', documents::dtHTML, 1));
    EXPECT_TRUE(IsCompletionStopChar(u'\\', documents::dtHTML, 1));
    EXPECT_FALSE(IsCompletionStopChar(u'\\', documents::dtPHP, 6));
    EXPECT_FALSE(IsCompletionStopChar(u'$', documents::dtHTML, 4));
    EXPECT_TRUE(IsCompletionStopChar(u'$', documents::dtHTML, 1));
    EXPECT_TRUE(IsCompletionStopChar(QChar(0x4e00), documents::dtHTML, 1));
}

TEST(CompletionLists, FileUrlsAreWellFormed)
{
    EXPECT_EQ(documents::LocalFileUrl("/home/me/a b.png"), "file:///home/me/a%20b.png");
    EXPECT_EQ(documents::DocumentRelativeReference("/site/css/a.css", "/site/img/x.png"),
              "../img/x.png");
    EXPECT_EQ(documents::DocumentRelativeReference("", "/site/img/x.png"),
              "file:///site/img/x.png");
}

// A class entry shows its name in bold and, after it, the name of the file
// that defines it in grey; the "|" in front of the name is no text of its own.
TEST(CompletionEntries, ClassEntriesDrawTheirFileNameInGrey)
{
    editor::TEasyListBox list(nullptr);
    list.resize(400, 100);
    list.AddRtfString(documents::FileItem("card", "/site/css/some.css"), -1);
    list.AddRtfString(documents::FileItem("note-with-a-longer-name", "/site/other.css"), -1);
    list.AdjustColumns();
    list.SetRootNodeCount(2);
    QStringList texts;
    for (const editor::TEasyRtfInfo *r = list.ItemChain(0)->Next.get(); r; r = r->Next.get())
        if (!r->IsSeparator() && !r->FString.trimmed().isEmpty())
            texts << r->FString.trimmed() + (r->FFontColor == 0x808080 ? "/grey" : "");
    EXPECT_EQ(texts, (QStringList{"card", "some.css/grey"}));

    QImage shot(list.viewport()->size(), QImage::Format_RGB32);
    list.show();
    list.viewport()->render(&shot);
    // Grey text right of the bold name on the row that is not selected.
    const int row = list.ItemChain(1)->Height;
    int fileLeft = 0;
    for (const editor::TEasyRtfInfo *r = list.ItemChain(1)->Next.get();
         r && r->FFontColor != 0x808080; r = r->Next.get())
        fileLeft += r->Width;
    int grey = 0;
    for (int y = row; y < 2 * row; ++y)
        for (int x = fileLeft; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() == c.green() && c.green() == c.blue() && c.red() > 90 && c.red() < 200)
                ++grey;
        }
    EXPECT_GT(grey, 10);
}
