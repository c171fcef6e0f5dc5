/*
 * Checks the JSX scanner at three levels: single tags, whole elements, and the listing of the
 * elements in a script. The two helpers feed the pointer-based tag checks, while the string-based
 * calls take a 1-based position by reference and move it past what they accepted. The position
 * tests therefore set pos to 1, or to the "<", before each scan and then compare where it stopped.
 */
#include "language/jsxparser.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

bool opening(const char *text, bool &selfClosing)
{
    // The parser gets a bare pointer with no length, so the string is held in a local that
    // outlives the call and ends in a null character.
    const QString s = QString::fromLatin1(text);
    return TJsxParser::CheckJsxOpeningTag(s.constData(), selfClosing);
}

bool closing(const char *text)
{
    const QString s = QString::fromLatin1(text);
    return TJsxParser::CheckJsxClosingTag(s.constData());
}

} // namespace

TEST(Jsx, OpeningAndClosingTags)
{
    const struct {
        const char *text;
        bool ok, selfClosing;
    } cases[] = {
        {"<div className=\"a\">", true, false},
        {"<img src={u} />", true, true},
        {"<Foo {...props} on:click={f} data-x='1'>", true, false},
        {"<a href=foo>", true, false}, // foo is read as a further attribute name
        {"< div>", false, false},
        {"<script>", false, false},
        {"<SCRIPT src=x>", false, false},
        {"<>", false, false},
        {"<Foo.Bar>", false, false},
        {"a < b", false, false},
        {"<div", false, false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected flag, so an accepted tag passes only if the
        // parser really writes it. For a rejected tag the flag is not looked at.
        bool selfClosing = !c.selfClosing;
        EXPECT_EQ(opening(c.text, selfClosing), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(selfClosing, c.selfClosing) << c.text;
        }
    }
    EXPECT_TRUE(closing("</div>"));
    EXPECT_FALSE(closing("</div >"));
    EXPECT_FALSE(closing("</>"));
    EXPECT_FALSE(closing("</script>"));
}

TEST(Jsx, WholeElements)
{
    const QString s = QStringLiteral("x = <ul><li>{items.map(i => <b>{i}</b>)}</li></ul>;");
    // indexOf counts from 0 and the parser from 1, hence + 1 here. The same shift plus one step
    // past the last ">" makes the + 2 below.
    int pos = s.indexOf(u'<') + 1;
    ASSERT_TRUE(TJsxParser::CheckJsxFullTagString(s, pos));
    EXPECT_EQ(pos, s.lastIndexOf(u'>') + 2);

    const QString open = QStringLiteral("<div>text without a closing tag");
    pos = 1;
    EXPECT_FALSE(TJsxParser::CheckJsxFullTagString(open, pos));
    // A failed scan leaves the position where it was, so a caller can go on from the same "<".
    EXPECT_EQ(pos, 1);

    const QString self = QStringLiteral("<br/>rest");
    EXPECT_TRUE(TJsxParser::CheckJsxFullTag(self.constData()));
    bool sc = false;
    pos = 1;
    ASSERT_TRUE(TJsxParser::CheckJsxOpeningTagString(self, pos, sc));
    EXPECT_TRUE(sc);
    // "<br/>" is five characters long, so the position moves from 1 to 6, the "r" of "rest".
    EXPECT_EQ(pos, 6);
}

TEST(Jsx, ListingMarksNestedElementsFirst)
{
    // The "<" of "1 < 2" must not count as a tag, so just two markers are expected. The inner span
    // comes before the div that holds it.
    const QString s =
        QStringLiteral("const a = 1 < 2;\nreturn (<div className=\"x\"><span>{a}</span></div>);");
    int pos = 1;
    TJsxTagMarkers markers;
    ASSERT_TRUE(TJsxParser::ListJsxTags(s, pos, markers));
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0].Start, s.indexOf(QLatin1String("<span>")) + 1);
    // Start is 1-based and mid() 0-based, hence the - 1.
    EXPECT_EQ(s.mid(markers[0].Start - 1, markers[0].Length), QStringLiteral("<span>{a}</span>"));
    EXPECT_EQ(markers[1].Start, s.indexOf(QLatin1String("<div")) + 1);
    EXPECT_TRUE(s.mid(markers[1].Start - 1, markers[1].Length).endsWith(QLatin1String("</div>")));
    EXPECT_EQ(pos, s.size() + 1);
}

TEST(Jsx, RegularExpressionsInBraces)
{
    // x=/}/ holds a regular expression; in x = /}/ the blank forbids one, so
    // the "}" closes the expression and "/>" then closes the tag itself.
    const QString withRegex = QStringLiteral("<a b={x=/}/}>t</a>");
    int pos = 1;
    EXPECT_TRUE(TJsxParser::CheckJsxFullTagString(withRegex, pos));
    EXPECT_EQ(pos, withRegex.size() + 1);

    const QString noRegex = QStringLiteral("<a b={x = /}/>t</a>");
    pos = 1;
    ASSERT_TRUE(TJsxParser::CheckJsxFullTagString(noRegex, pos));
    // The tag closes itself after 14 characters, so the position is 15, on the "t". The "t</a>"
    // behind it is no longer part of the element.
    EXPECT_EQ(pos, noRegex.indexOf(QLatin1String("t</a>")) + 1);
}
