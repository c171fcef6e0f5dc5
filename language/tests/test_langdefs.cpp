#include "language/langutil.h"

#include "foundation/datafiles.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

const QString kTags = QStringLiteral(CORVANE_TEST_DIR "/fixtures/mldefs/Tags.ini");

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
    ASSERT_EQ(lines.size(), 1 + 1001 + 1);
    EXPECT_EQ(lines.first(), QStringLiteral("first"));
    EXPECT_EQ(lines.count(QStringLiteral("x=1")), 1001);
    EXPECT_EQ(lines.last(), QStringLiteral("#loop"));
}

TEST(TagDefinitions, AttributeValueTypes)
{
    const foundation::TMemDataFile file(kTags);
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
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("href,r=<url>"), QStringLiteral("Title=text"),
                           QStringLiteral("onblur=<event>"), QStringLiteral("onclick=<event>")}));
    EXPECT_EQ(StripAttributeFlags(QStringLiteral("href,r,d")), QStringLiteral("href"));
    EXPECT_EQ(StripAttributeFlags(QStringLiteral("src,d,r")), QStringLiteral("src"));
}

TEST(TagLocation, UnclosedTagUsesVoidElements)
{
    const QString text = QStringLiteral("<ul><li><br>text");
    TMarkupTag tag;
    ASSERT_TRUE(FindUnclosedTag(text, text.size(), tag, kTags));
    EXPECT_EQ(tag.Name, QStringLiteral("li"));
    // Without definitions every tag needs an end tag.
    ASSERT_TRUE(FindUnclosedTag(text, text.size(), tag, kTags + QStringLiteral(".missing")));
    EXPECT_EQ(tag.Name, QStringLiteral("br"));

    const QString closed = QStringLiteral("<ul><li>a</li><li>b</li>");
    ASSERT_TRUE(FindUnclosedTag(closed, closed.size(), tag, kTags));
    EXPECT_EQ(tag.Name, QStringLiteral("ul"));
    // An end tag whose start was left open implicitly: <p> is skipped.
    const QString implicit = QStringLiteral("<section><div><p>one</div>");
    ASSERT_TRUE(FindUnclosedTag(implicit, implicit.size(), tag, kTags));
    EXPECT_EQ(tag.Name, QStringLiteral("section"));
    EXPECT_FALSE(FindUnclosedTag(QStringLiteral("<ul></ul>"), 9, tag, kTags));
}
