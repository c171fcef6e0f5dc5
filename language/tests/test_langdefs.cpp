/*
 * Checks the tag definition files and the code that reads them, first on a small fixture, then on
 * the files the program ships. A tag's section is read as lines, its "#" macros are expanded in
 * place, and the value behind each "=" is resolved to a type code and a text. The same files tell
 * FindUnclosedTag which elements need no end tag. Expansion has to come before sorting or type
 * look-up, since both work on finished attribute lines.
 */
#include "language/langutil.h"

#include "foundation/datafiles.h"
#include "testing/TestFolders.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// Initialised before the tests run, so testDir() must not depend on anything a test sets up.
const QString kTags = testing_support::testDir() + "/fixtures/mldefs/Tags.ini";

// Gives the section as raw "name=value" and "#macro" lines in file order; macros are still
// unexpanded, so callers pass the list on to ExpandTagDefinitionMacros.
QStringList sectionOf(const foundation::TMemDataFile &file, const QString &section)
{
    QStringList lines;
    file.ReadSectionValues(section, lines);
    return lines;
}

} // namespace

TEST(TagDefinitions, MacrosExpandInPlaceAndNest)
{
    const foundation::TMemDataFile file(kTags);
    QStringList lines = sectionOf(file, QStringLiteral("UL"));
    ExpandTagDefinitionMacros(file, lines);
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("%endtag=1"), QStringLiteral("id=<id>"),
                           QStringLiteral("onclick=<event>"), QStringLiteral("class=<class>")}));

    // A macro naming no section disappears.
    lines = QStringList({QStringLiteral("a=1"), QStringLiteral("#nothing"), QStringLiteral("b=2")});
    ExpandTagDefinitionMacros(file, lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("a=1"), QStringLiteral("b=2")}));
}

TEST(TagDefinitions, SelfIncludingMacroStopsAfter1001Expansions)
{
    const foundation::TMemDataFile file(kTags);
    QStringList lines = sectionOf(file, QStringLiteral("LOOP"));
    ExpandTagDefinitionMacros(file, lines);
    // Each expansion swaps "#loop" for "x=1" and another "#loop". When the limit is reached the
    // last macro line stays in the list, which gives 1 + 1001 + 1 = 1003 lines.
    ASSERT_EQ(lines.size(), 1 + 1001 + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("first"));
    EXPECT_EQ(lines.count(QStringLiteral("x=1")), 1001);
    EXPECT_EQ(lines.last(), QStringLiteral("#loop"));
}

TEST(TagDefinitions, AttributeValueTypes)
{
    const foundation::TMemDataFile file(kTags);
    // Mode 0 resolves an attribute's value type, mode 1 takes a tag name and leaves the resolved
    // text empty. An empty type gives -1, which the shipped-file test below relies on to catch a
    // missing value.
    const struct {
        const char *type;
        int mode;
        int code;
        const char *resolved;
    } cases[] = {
        {"left|right", 0, 0, "left|right"},
        {"<color>", 0, 3, "<color>"},
        {"<align>", 0, 0, "left|right"},
        {"<pair>", 0, 0, "<align>|center"}, // one level of look-up only
        {"", 0, -1, ""},
        {"<url>", 0, 4, "<url>"},
        {"<imageurl>", 0, 5, "<imageurl>"},
        {"<font>", 0, 7, "<font>"},
        {"<event>", 0, 2, "<event>"},
        {"<boolean>", 0, 1, "<boolean>"},
        {"<style>", 0, 0, "<style>"},
        {"text", 0, 0, "text"},
        {"UL", 1, 8, ""},
        {"br", 1, 9, ""},
        {"video", 1, 9, ""},
    };
    for (const auto &c : cases) {
        // No row expects 99 or "stale", so a call that leaves either output unwritten fails.
        int code = 99;
        QString resolved = QStringLiteral("stale");
        GetAttributeValueType(file, QLatin1String(c.type), code, c.mode, resolved);
        EXPECT_EQ(code, c.code) << c.type;
        EXPECT_EQ(resolved, QLatin1String(c.resolved)) << c.type;
    }
}

TEST(TagDefinitions, AttributeLinesAndFlags)
{
    QStringList lines = {QStringLiteral("onclick=<event>"), QStringLiteral("Title=text"),
                         QStringLiteral("href,r=<url>"), QStringLiteral("onblur=<event>")};
    SortAttributesEventsLast(lines);
    // Case is ignored in the order: by character code "Title" would come before "href". The two
    // events follow in their own alphabetical order, although one of them stood first.
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("href,r=<url>"), QStringLiteral("Title=text"),
                           QStringLiteral("onblur=<event>"), QStringLiteral("onclick=<event>")}));
    // Everything from the first comma on is dropped, so the order of the flags does not matter.
    EXPECT_EQ(StripAttributeFlags(QStringLiteral("href,r,d")), QStringLiteral("href"));
    EXPECT_EQ(StripAttributeFlags(QStringLiteral("src,d,r")), QStringLiteral("src"));
}

TEST(TagLocation, UnclosedTagUsesVoidElements)
{
    const QString text = QStringLiteral("<ul><li><br>text");
    TMarkupTag tag;
    ASSERT_TRUE(FindUnclosedTag(text, text.size(), tag, kTags));
    // The br is nearer to the end of the text but needs no end tag, so the search goes on back to
    // the li.
    EXPECT_EQ(tag.Name, QStringLiteral("li"));
    // Without definitions every tag needs an end tag.
    ASSERT_TRUE(FindUnclosedTag(text, text.size(), tag, kTags + QStringLiteral(".missing")));
    EXPECT_EQ(tag.Name, QStringLiteral("br"));

    const QString closed = QStringLiteral("<ul><li>a</li><li>b</li>");
    ASSERT_TRUE(FindUnclosedTag(closed, closed.size(), tag, kTags));
    // Both li elements are closed by their own end tags, which leaves the ul as the nearest open
    // one.
    EXPECT_EQ(tag.Name, QStringLiteral("ul"));
    // An end tag whose start was left open implicitly: <p> is skipped.
    const QString implicit = QStringLiteral("<section><div><p>one</div>");
    ASSERT_TRUE(FindUnclosedTag(implicit, implicit.size(), tag, kTags));
    // "</div>" closes the div across the open p inside it, so neither is reported and the section
    // remains.
    EXPECT_EQ(tag.Name, QStringLiteral("section"));
    EXPECT_FALSE(FindUnclosedTag(QStringLiteral("<ul></ul>"), 9, tag, kTags));
}

// The definition files the program ships: every offered tag has its section
// with an end-tag setting, macros resolve, and value types resolve.
class ShippedTagDefinitions : public ::testing::TestWithParam<const char *> {};

// Runs once for each file name given at the instantiation below. A tag without its section or with
// a malformed line ends the run for that file, while the softer checks report and go on.
TEST_P(ShippedTagDefinitions, EveryOfferedTagIsDefined)
{
    const QString path = testing_support::dataDir() + "/mldefs/" + QLatin1String(GetParam()) +
                         QStringLiteral(".ini");
    const foundation::TMemDataFile file(path);
    // Both lists are joined before the emptiness check, so a file may fill just one of them.
    QStringList tags =
        sectionOf(file, QStringLiteral("%tags")) + sectionOf(file, QStringLiteral("%svgtags"));
    ASSERT_FALSE(tags.isEmpty());
    for (const QString &tag : tags) {
        ASSERT_TRUE(file.ValueExists(tag, QStringLiteral("%endtag"))) << qPrintable(tag);
        QStringList lines = sectionOf(file, tag);
        ExpandTagDefinitionMacros(file, lines);
        for (const QString &line : lines) {
            // A "#" line left after expansion means the expansion limit was hit, as with the
            // self-including macro above.
            EXPECT_FALSE(line.startsWith(u'#')) << qPrintable(tag);
            const int eq = line.indexOf(u'=');
            // Rejects a line without "=" (index -1) as well as one with an empty name (index 0).
            ASSERT_GT(eq, 0) << qPrintable(tag) << ": " << qPrintable(line);
            int code;
            QString resolved;
            GetAttributeValueType(file, line.mid(eq + 1), code, 0, resolved);
            EXPECT_GE(code, 0) << qPrintable(line);
            // Look-up goes one level deep, so a list that still holds a type word would be offered
            // as it stands. "left|right" passes and "<align>|center" fails; lists with "<url>" are
            // exempt.
            EXPECT_FALSE(resolved.contains(QLatin1String("<")) && resolved.contains(u'|') &&
                         !resolved.contains(QLatin1String("<url>")))
                << qPrintable(line);
        }
    }
}

// Each name is the file's stem in mldefs, so a new definition file is covered only once it is
// added here.
INSTANTIATE_TEST_SUITE_P(Files, ShippedTagDefinitions,
                         ::testing::Values("HTML 5", "HTML 4.01", "XHTML 1.0", "SVG 1.1"));

TEST(ShippedHtml5Definitions, Essentials)
{
    const foundation::TMemDataFile file(testing_support::dataDir() + "/mldefs/HTML 5.ini");
    QStringList img = sectionOf(file, QStringLiteral("img"));
    // Expanded before sorting, so that lines brought in by macros are sorted too and the events
    // among them end up last.
    ExpandTagDefinitionMacros(file, img);
    SortAttributesEventsLast(img);
    // The flag after the comma is still part of the name here; only StripAttributeFlags takes it
    // off.
    EXPECT_TRUE(img.contains(QStringLiteral("src,r=<imageurl>")));
    EXPECT_TRUE(img.contains(QStringLiteral("class=<class>")));
    EXPECT_TRUE(img.last().endsWith(QLatin1String("=<event>")));
    int code;
    QString resolved;
    for (const char *v : {"br", "img", "input", "meta", "link", "hr", "wbr", "source"}) {
        GetAttributeValueType(file, QLatin1String(v), code, 1, resolved);
        // These elements take no end tag, and mode 1 reports them with 9, where the div below gets
        // 8.
        EXPECT_EQ(code, 9) << v;
    }
    GetAttributeValueType(file, QStringLiteral("div"), code, 1, resolved);
    EXPECT_EQ(code, 8);
    GetAttributeValueType(file, QStringLiteral("<target>"), code, 0, resolved);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(resolved, QStringLiteral("_blank|_self|_parent|_top"));

    const QString page = QStringLiteral("<!doctype html><ul><li><img src=a.png><br>text");
    TMarkupTag tag;
    ASSERT_TRUE(
        FindUnclosedTag(page, page.size(), tag, testing_support::dataDir() + "/mldefs/HTML 5.ini"));
    // Both img and br are passed over as void elements, so the open li is found.
    EXPECT_EQ(tag.Name, QStringLiteral("li"));
    // The name returned is also the stem of the definition file used just above.
    EXPECT_EQ(GetDocTypeName(page), QStringLiteral("HTML 5"));
}
