// Font stacks built from picked fonts, the quoting of names with blanks, the
// web-font lines, and the catalogue that skips what it cannot read.

#include "webtools/pickers/fontstack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

TEST(FontStack, AddingAndRemovingFonts)
{
    // An empty stack takes the first font without a comma before it; the blanks in the name bring
    // the quotes.
    QString s = AddFont("", "Times New Roman");
    EXPECT_EQ(s, "\"Times New Roman\"");
    s = AddFont(s, "Arial");
    EXPECT_EQ(s, "\"Times New Roman\", Arial");
    // Already there, in any case and quoting: nothing changes.
    EXPECT_EQ(AddFont(s, "times new roman"), s);
    EXPECT_EQ(AddFont(s, "'Arial'"), s);
    EXPECT_EQ(RemoveFont(s, "Times New Roman"), "Arial");
    // The stack is put together again with a comma and one blank between entries, whatever the
    // spacing was. The entries that stay keep their own kind of quotes.
    EXPECT_EQ(RemoveFont("'Open Sans',  Arial ,serif", "arial"), "'Open Sans', serif");
    // A comma inside a quoted name is part of the name.
    EXPECT_EQ(FontStackEntries("\"A, B\", C"), QStringList({"A, B", "C"}));
    EXPECT_EQ(RemoveFont("\"A, B\", C", "C"), "\"A, B\"");
    // Nothing between two commas, or after the last one, makes no entry.
    EXPECT_EQ(FontStackEntries(" Arial ,, 'Comic Sans MS' ,"),
              QStringList({"Arial", "Comic Sans MS"}));
}

TEST(FontStack, QuotingOfNames)
{
    // A blank, a comma or either kind of quote in the name calls for double quotes around it, and
    // double quotes inside get a backslash. Blanks at the ends are cut off first.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Arial", "Arial"},
        {"Open Sans", "\"Open Sans\""},
        {"  Open Sans  ", "\"Open Sans\""},
        {"Font, Inc", "\"Font, Inc\""},
        {"Say \"Hi\" Now", "\"Say \\\"Hi\\\" Now\""},
        {"O'Neil", "\"O'Neil\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteFontName(c.in), c.out) << c.in;
    EXPECT_EQ(StripFontQuotes("\"Open Sans\""), "Open Sans");
    EXPECT_EQ(StripFontQuotes("'Open Sans'"), "Open Sans");
}

TEST(FontStack, OneGenericFamilyAtMost)
{
    // The old generic family goes and the new one takes the last place, so serif and monospace do
    // not stand side by side.
    QString s = SetGenericFamily("Georgia, serif", "monospace");
    EXPECT_EQ(s, "Georgia, monospace");
    EXPECT_EQ(SetGenericFamily(s, "serif"), "Georgia, serif");
    EXPECT_EQ(SetGenericFamily("", "system-ui"), "system-ui");
}

TEST(FontStack, FavouritesQueryListsEveryFont)
{
    // The stacks are taken apart into names, which are joined by bare commas with their quotes
    // removed: two stacks of two fonts give four names.
    EXPECT_EQ(FavouriteFontsList({"a, b", "\"c\", d"}), "a,b,c,d");
    EXPECT_EQ(FavouriteFontsList({}), "");
}

TEST(FontStack, WebFontLines)
{
    EXPECT_EQ(WebFontImport(WebFontAddress("Open Sans")),
              "@import url(https://fonts.googleapis.com/css?family=Open+Sans);");
    // Regular alone needs no style list, also before a subset.
    EXPECT_EQ(WebFontImport(WebFontAddress("Roboto", {"regular"})),
              "@import url(https://fonts.googleapis.com/css?family=Roboto);");
    EXPECT_EQ(WebFontImport(WebFontAddress("Roboto", {"regular"}, "cyrillic")),
              "@import url(https://fonts.googleapis.com/css?family=Roboto&subset=latin,cyrillic);");
    // Beside another style, regular has to be written out, since a style list names all the styles
    // that are wanted.
    EXPECT_EQ(WebFontImport(WebFontAddress("Roboto", {"regular", "700italic"})),
              "@import url(https://fonts.googleapis.com/css?family=Roboto:regular,700italic);");
    // Characters that would change the address are not passed on.
    EXPECT_EQ(WebFontAddress("Evil&x=1 Font\");"),
              "https://fonts.googleapis.com/css?family=Evilx1+Font");

    const QString code = "@import url(https://fonts.googleapis.com/css?family=Open+Sans);";
    EXPECT_EQ(ImportToLinkTag(code, false),
              "<link href=\"https://fonts.googleapis.com/css?family=Open+Sans\" "
              "rel=\"stylesheet\" type=\"text/css\">");
    EXPECT_TRUE(ImportToLinkTag(code, true).endsWith("type=\"text/css\" />"));
    // The address moves into an HTML attribute, where a bare & has to be written as &amp;.
    EXPECT_TRUE(ImportToLinkTag("@import url(a?b=1&c=2);", false).contains("a?b=1&amp;c=2"));
}

TEST(FontStack, CatalogueSkipsBrokenEntries)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("webfonts.json");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The Broken line stops after its colon, so the text as a whole is not valid JSON and the good
    // entries have to be read one by one. The line after it has no family, which makes two
    // skipped.
    f.write("[\n"
            "{\"family\": \"Open Sans\", \"category\": \"sans-serif\", \"styles\": [\"regular\", "
            "\"700\"], \"subsets\": [\"latin\", \"cyrillic\"]},\n"
            "{\"family\": \"Broken\", \"category\": \n"
            "{\"category\": \"serif\"},\n"
            "{\"family\": \"Lora\", \"category\": \"serif\"}\n"
            "]\n");
    // Closing writes out what QFile still buffers, so the loader finds the whole text.
    f.close();
    int skipped = 0;
    const QList<TWebFont> fonts = LoadWebFontCatalogue(name, &skipped);
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].Family, "Open Sans");
    EXPECT_EQ(fonts[0].Styles, QStringList({"regular", "700"}));
    EXPECT_EQ(fonts[1].Family, "Lora");
    // Lora names no styles and gets regular.
    EXPECT_EQ(fonts[1].Styles, QStringList({"regular"}));
    EXPECT_EQ(skipped, 2);
    EXPECT_TRUE(LoadWebFontCatalogue(dir.filePath("missing.json")).isEmpty());
}

} // namespace
