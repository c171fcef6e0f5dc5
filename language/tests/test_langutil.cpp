/*
 * Checks the text scanners and the tag finders built for markup, from single character sets up to
 * whole tag blocks and attributes. Positions are 1-based throughout and 0 means none or before the
 * text. Scanners return the text they passed and move the position by reference, while tag finders
 * return a bool and fill a record that can be used to start the next search. The tests pin exact
 * stopping places, because callers continue from them. The last test runs the attribute parser
 * through a fake editor.
 */
#include "language/langutil.h"

#include "FakeEditor.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// Position (1-based) of the n-th occurrence of needle.
int posOf(const QString &text, const QString &needle, int nth = 1)
{
    // A missing needle leaves i at -1 and so gives 0, which is no position in 1-based text.
    int from = 0, i = -1;
    for (int k = 0; k < nth; ++k) {
        i = text.indexOf(needle, from);
        from = i + 1;
    }
    return i + 1;
}

} // namespace

TEST(Scanners, ForwardAndBackward)
{
    const QString text = QStringLiteral("  abc;def");
    int pos = 1;
    EXPECT_EQ(ScanCharsInSet(text, csBlanks, pos), QStringLiteral("  "));
    // The forward scan stops on the first character outside the set: two blanks are taken, so the
    // position is 3, on the "a".
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(ScanToCharInSet(text, TCharSet(";"), pos), QStringLiteral("abc"));
    EXPECT_EQ(pos, 6);
    // A position before the text yields nothing and is left alone instead of being moved to the
    // start.
    pos = 0;
    EXPECT_EQ(ScanCharsInSet(text, csBlanks, pos), QString());
    EXPECT_EQ(pos, 0);

    pos = 5; // on "c"
    EXPECT_EQ(ScanCharsInSetBack(text, csAlnum, pos), QStringLiteral("abc"));
    // A backward scan includes the character it starts on and stops on the first one that does not
    // fit, here the blank at 2.
    EXPECT_EQ(pos, 2);
    // A start beyond the text counts as its end, so the scan still finds "def" and stops on the
    // ";" at 6.
    pos = 100;
    EXPECT_EQ(ScanBackToCharInSet(text, TCharSet(";"), pos), QStringLiteral("def"));
    EXPECT_EQ(pos, 6);
    pos = 4;
    EXPECT_EQ(ScanBackToCharInSet(text, TCharSet("#"), pos), QStringLiteral("  ab"));
    // With no "#" to stop at, the scan runs off the front, and 0 tells the caller so.
    EXPECT_EQ(pos, 0);
    // With true the separator itself is part of the tail; only the last one counts.
    EXPECT_EQ(ScanTailAfterCharInSet(QStringLiteral("a/b/c"), TCharSet("/"), true),
              QStringLiteral("/c"));
    EXPECT_EQ(ScanTailAfterCharInSet(QStringLiteral("abc"), TCharSet("/"), false), QString());
}

TEST(Scanners, CharactersAboveLatin1AreNeverInASet)
{
    TCharSet all = TCharSet::range('\x01', '\xff');
    EXPECT_FALSE(all.has(QChar(0x0100)));
    // The low byte of 0x4e2d is 0x2d, which lies in the set, so a look-up that cut the character
    // down to eight bits would wrongly match here.
    EXPECT_FALSE(all.has(QChar(0x4e2d)));
    const QString text = QStringLiteral("ab\u4e2dc");
    int pos = 1;
    EXPECT_EQ(ScanCharsInSet(text, all, pos), QStringLiteral("ab"));
}

TEST(Scanners, SafeCharAt)
{
    const QString t = QStringLiteral("ab");
    // Both 0 and size + 1 give a null character, so callers can look one step past either end
    // without a range check.
    EXPECT_EQ(SafeCharAt(t, 0), QChar(0));
    EXPECT_EQ(SafeCharAt(t, 2), QChar(u'b'));
    EXPECT_EQ(SafeCharAt(t, 3), QChar(0));
    EXPECT_EQ(SafeNextCharAt(t, 1), QChar(u'b'));
    EXPECT_EQ(SafePrevCharAt(t, 1), QChar(0));
}

TEST(Scanners, FindFirstOfStrings)
{
    QString before;
    int pos = 1;
    FindFirstOfStrings(QStringLiteral("a//b"), {QStringLiteral("/*"), QStringLiteral("//")}, pos,
                       false, before);
    // The position stays on the match, whatever the order of the patterns in the list; "before"
    // holds what was skipped.
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(before, QStringLiteral("a"));

    pos = 1;
    FindFirstOfStrings(QStringLiteral("a//b"), {QStringLiteral("//")}, pos, true, before);
    // With the flag set the match is passed as well: the position is just behind "//", and
    // "before" includes it.
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(before, QStringLiteral("a//"));

    // Not found: the last character, not one past it.
    pos = 1;
    FindFirstOfStrings(QStringLiteral("abcd"), {QStringLiteral("x")}, pos, false, before);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(before, QStringLiteral("abc"));

    // The Ex form reports a miss through its own flag. With the fifth argument true, the position
    // stays at 2 and no text is returned, so a miss cannot be mistaken for a match on the last
    // character.
    bool found = true;
    pos = 2;
    FindFirstOfStringsEx(QStringLiteral("abcd"), {QStringLiteral("x")}, pos, false, true, found,
                         before);
    EXPECT_FALSE(found);
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(before.isEmpty());

    // Shortest pattern wins at one position.
    pos = 1;
    FindFirstOfStringsEx(QStringLiteral("x<!--y"), {QStringLiteral("<!--"), QStringLiteral("<")},
                         pos, true, false, found, before);
    // "<" matches at 2 and the position goes just past it to 3; had "<!--" won, it would be 6.
    EXPECT_EQ(pos, 3);
}

TEST(Scanners, FindLastOfStrings)
{
    const QString text = QStringLiteral("a<?b?>c<?d");
    QString before;
    int pos = text.size();
    FindLastOfStrings(text, {QStringLiteral("<?")}, pos, false, before);
    EXPECT_EQ(pos, 9); // last character of the nearest "<?"
    // From 8 only the "<" of the second "<?" is in reach, not its "?", so the match is the first
    // one, at 2.
    pos = 8;
    FindLastOfStrings(text, {QStringLiteral("<?")}, pos, true, before);
    EXPECT_EQ(pos, 1); // just before the first "<?"
    pos = 5;
    FindLastOfStrings(text, {QStringLiteral("zz")}, pos, false, before);
    // A miss ends on the first character, the mirror of the forward search, which ends on the
    // last.
    EXPECT_EQ(pos, 1);
}

TEST(DocType, NamesFromDeclarations)
{
    const struct {
        const char *text;
        const char *name;
    } cases[] = {
        {"<!DOCTYPE html>", "HTML 5"},
        {"<!doctype html>\n<html>", "HTML 5"},
        {"<!DocType HTML>", "HTML 5"},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         "XHTML 1.0"},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", "HTML 4.01"},
        {"<html></html>", ""},
        {"<!DOCTYPE html", ""},
    };
    // Case does not matter, and a declaration without its ">" yields no name, like a page that has
    // none.
    for (const auto &c : cases)
        EXPECT_EQ(GetDocTypeName(QString::fromLatin1(c.text)), QString::fromLatin1(c.name))
            << c.text;

    TRange r;
    FindDocTypeDeclaration(QStringLiteral("x<!doctype html>y"), r);
    EXPECT_EQ(r.Start, 2);
    // The length covers the declaration from "<" to ">" inclusive.
    EXPECT_EQ(r.Length, 15);
}

TEST(TagStart, ServerBlocksAndQuotes)
{
    QString t = QStringLiteral("<?php echo 1 ?> text");
    // The "<" of a server block is not the start of a tag, so the result is 0.
    EXPECT_EQ(FindTagStart(t, t.size()), 0);
    t = QStringLiteral("<p>x <a ");
    EXPECT_EQ(FindTagStart(t, t.size()), posOf(t, "<a"));
    // At 4 the <p> has already been closed by its ">", so the position is in text and not within a
    // tag.
    EXPECT_EQ(FindTagStart(t, 4), 0);
    // A ">" inside an attribute value only fools the plain search.
    t = QStringLiteral("<p><a title=\"a > b\"");
    // Going back from the end, the search meets the ">" of the title first and takes it for the
    // end of a tag.
    EXPECT_EQ(FindTagStart(t, t.size()), 0);
    EXPECT_EQ(FindTagStartSkipQuotes(t, t.size()), posOf(t, "<a"));
    // A server block inside a tag is passed over.
    t = QStringLiteral("<a href=\"<?= $u ?>\" ");
    EXPECT_EQ(FindTagStart(t, t.size()), 1);
}

TEST(NextTag, CommentsDeclarationsAndQuotes)
{
    const QString t = QStringLiteral("<!-- <b> --><i>");
    TMarkupTag tag;
    ASSERT_TRUE(FindNextTag(t, 1, QString(), tag));
    EXPECT_EQ(tag.Name, QStringLiteral("i"));
    EXPECT_EQ(tag.Position, posOf(t, "<i>"));
    EXPECT_EQ(tag.Length, 3);
    // The last argument makes comments count as tags, named "!--"; without it the comment is
    // skipped together with the <b> inside.
    ASSERT_TRUE(FindNextTag(t, 1, QString(), tag, true));
    EXPECT_EQ(tag.Name, QStringLiteral("!--"));
    EXPECT_EQ(tag.Position, 1);

    // Server blocks are skipped whole even when they hold "<" and ">".
    const QString php = QStringLiteral("<?php if ($a<$b) echo '<b>'; ?><em>");
    ASSERT_TRUE(FindNextTag(php, 1, QString(), tag));
    EXPECT_EQ(tag.Name, QStringLiteral("em"));

    // A ">" inside quotes ends the tag (values are not parsed).
    const QString q = QStringLiteral("<a title=\"x>y\">z");
    ASSERT_TRUE(FindNextTag(q, 1, QStringLiteral("a"), tag));
    // The tag starts at 1, so its length equals the position of the first ">", 12, and the
    // contents stop just before it.
    EXPECT_EQ(tag.Length, posOf(q, ">"));
    EXPECT_EQ(tag.Contents, QStringLiteral("a title=\"x"));

    // The wanted tag without ">" is reported with length 0.
    ASSERT_TRUE(FindNextTag(QStringLiteral("<p>x<b class"), 1, QStringLiteral("b"), tag));
    EXPECT_EQ(tag.Position, 5);
    // True does not mean a complete tag: a caller that steps on by Length has to handle 0, or it
    // stays on the same spot.
    EXPECT_EQ(tag.Length, 0);
    // A blank after "<" makes it plain text, not a tag.
    EXPECT_FALSE(FindNextTag(QStringLiteral("a < b"), 1, QString(), tag));
    EXPECT_FALSE(FindNextTag(QString(), 1, QString(), tag));
}

// Without regard to case, the scan finds what the case-sensitive one finds in
// the lower-case text, and reports the tag as the text writes it.
TEST(NextTag, NameWithoutRegardToCase)
{
    const char *const texts[] = {
        "<P>x</p><LINK rel=x>",
        "<!-- <link> --><Link>",
        "<?php '<link>' ?><lInK a=b>",
        "<linker><link>",
        "< link><link/>",
        "<LINK",
        "<%= '<link>' %>tail",
    };
    for (const char *t : texts) {
        const QString text = QString::fromLatin1(t);
        // Starts from each position up to one past the end, so that beginnings inside a tag, a
        // comment or a server block are compared too.
        for (int from = 1; from <= text.size() + 1; ++from) {
            TMarkupTag mixed, lower;
            const bool a = FindNextTagNoCase(text, from, u"link", mixed);
            // The samples are plain ASCII, so lower-casing keeps their length and the positions of
            // both results can be compared directly.
            const bool b = FindNextTag(text.toLower(), from, QStringLiteral("link"), lower);
            ASSERT_EQ(a, b) << t << " from " << from;
            // Compared after a miss as well, so both searches have to leave the same position and
            // length when nothing is found.
            EXPECT_EQ(mixed.Position, lower.Position) << t << " from " << from;
            EXPECT_EQ(mixed.Length, lower.Length) << t << " from " << from;
            EXPECT_EQ(mixed.Name.toLower(), lower.Name) << t << " from " << from;
            if (a) {
                // Position is the 1-based place of "<"; used as a 0-based index it points just
                // behind it, at the four letters of the name.
                EXPECT_EQ(mixed.Name, text.mid(mixed.Position, 4)) << t;
            }
        }
    }
}

TEST(PrevTag, SkipsCommentsServerBlocksAndDeclarations)
{
    const QString t = QStringLiteral("<!DOCTYPE html><p><!-- <b> --><?php x ?>text");
    TMarkupTag tag;
    ASSERT_TRUE(FindPrevTag(t, t.size(), QString(), tag));
    EXPECT_EQ(tag.Name, QStringLiteral("p"));
    // The server block and the comment are both passed over on the way back, including the <b>
    // within the comment.
    EXPECT_EQ(tag.Position, posOf(t, "<p>"));
    EXPECT_EQ(tag.Contents, QStringLiteral("p"));
    // Only the declaration lies before the <p>, and it does not count as a tag.
    EXPECT_FALSE(FindPrevTag(t, tag.Position, QString(), tag));
    // "</div>" is nearer but is not a match for "div"; an end tag has to be asked for with its
    // slash.
    ASSERT_TRUE(FindPrevTag(QStringLiteral("<div></div>x"), 12, QStringLiteral("div"), tag));
    EXPECT_EQ(tag.Position, 1);
}

TEST(MatchingTags, ClosingOpeningAndBlocks)
{
    const QString t = QStringLiteral("<div><div></div></div>");
    TMarkupTag tag;
    // Starting at 6, behind the outer start tag, the inner pair cancels out and the second
    // "</div>" is the match. Backwards the same counting leads from that end tag to position 1.
    ASSERT_TRUE(FindClosingTag(t, 6, QStringLiteral("div"), tag));
    EXPECT_EQ(tag.Position, posOf(t, "</div>", 2));
    ASSERT_TRUE(FindOpeningTag(t, posOf(t, "</div>", 2), QStringLiteral("div"), tag));
    EXPECT_EQ(tag.Position, 1);

    // A start tag without ">" cannot be passed; the search gives up.
    EXPECT_FALSE(
        FindClosingTag(QStringLiteral("<div><div class=\"x\""), 6, QStringLiteral("div"), tag));

    TMarkupBlock block;
    const QString page = QStringLiteral("<body><style>a{}</style><style>b{}</style></body>");
    ASSERT_TRUE(FindTagBlock(page, 1, QStringLiteral("style"), block));
    EXPECT_EQ(block.Contents, QStringLiteral("a{}"));
    // "<body>" takes 1 to 6, so the block starts at 7 and its contents at 14, after the seven
    // characters of "<style>". TagEnd is one past the end tag, so it serves as the start of the
    // next search.
    EXPECT_EQ(block.TagStart, 7);
    EXPECT_EQ(block.Position, 14);
    EXPECT_EQ(block.TagEnd, posOf(page, "<style>", 2));
    ASSERT_TRUE(FindTagBlock(page, block.TagEnd, QStringLiteral("style"), block));
    EXPECT_EQ(block.Contents, QStringLiteral("b{}"));
    EXPECT_FALSE(FindTagBlock(page, block.TagEnd, QStringLiteral("style"), block));
    // A miss clears the record, so the block found before does not linger in it.
    EXPECT_EQ(block.TagStart, 0);

    ASSERT_TRUE(FindEnclosingTagBlock(page, posOf(page, "b{"), QStringLiteral("style"), block));
    EXPECT_EQ(block.Contents, QStringLiteral("b{}"));
}

TEST(TagData, ParsesAttributes)
{
    const QString t = QStringLiteral("<img  src = \"a.png\" alt=pic>");
    QStringList params;
    TTagData d;
    // TagStart, SearchParam and Params are inputs and must be set before the call; Params points
    // to the caller's list, which has to live as long as the record is used.
    d.TagStart = 1;
    d.SearchParam = QStringLiteral("SRC");
    d.Params = &params;
    ASSERT_TRUE(ParseTagData(t, d));
    EXPECT_EQ(d.TagName, QStringLiteral("img"));
    EXPECT_EQ(d.SearchValue, QStringLiteral("a.png"));
    EXPECT_EQ(d.SearchValueStart, posOf(t, "\""));
    // Start and length cover the value as written, quotes included: five characters plus two.
    // SearchValue itself comes without them.
    EXPECT_EQ(d.SearchValueLength, 7);
    EXPECT_EQ(d.SearchParamStart, 5); // the first of the two blanks
    EXPECT_EQ(d.TagEnd, t.size());
    // The list is normalised: blanks around "=" and the quotes are gone, so the entries read as
    // "name=value".
    EXPECT_EQ(params, QStringList({QStringLiteral("src=a.png"), QStringLiteral("alt=pic")}));
    EXPECT_EQ(GetTagParamValue(d, QStringLiteral("alt")), QStringLiteral("pic"));

    // Not closed before the next "<".
    d = TTagData();
    d.TagStart = 1;
    EXPECT_FALSE(ParseTagData(QStringLiteral("<a href=x <b>"), d));
    // The scan stops on the "<" of the next tag at 11, so a caller can go on from there.
    EXPECT_EQ(d.TagEnd, 11);
    // End tags only with SkipSlash.
    d = TTagData();
    d.TagStart = 1;
    EXPECT_FALSE(ParseTagData(QStringLiteral("</a>"), d));
    EXPECT_TRUE(ParseTagDataEx(QStringLiteral("</a>"), true, d));
    // Unterminated quote runs to the end.
    d = TTagData();
    d.TagStart = 1;
    EXPECT_FALSE(ParseTagData(QStringLiteral("<a title=\"x>"), d));
}

TEST(TagData, CustomElementNamesKeepTheirHyphens)
{
    // The tag commands tell a hyperlink or an image by this name: a custom
    // element that begins like one is neither.
    const struct {
        const char *text;
        bool skipSlash;
        const char *name;
    } cases[] = {
        {"<a-scene embedded>", false, "a-scene"},
        {"<img-slider src=\"a.png\">", false, "img-slider"},
        {"</my-card>", true, "my-card"},
        {"<h1 class=x>", false, "h1"},
        {"<a -x>", false, "a"},
    };
    // The name runs on through hyphens and digits but ends at a blank, which is why "<a -x>" is
    // still an "a".
    for (const auto &c : cases) {
        TTagData d;
        d.TagStart = 1;
        ASSERT_TRUE(ParseTagDataEx(QString::fromLatin1(c.text), c.skipSlash, d)) << c.text;
        EXPECT_EQ(d.TagName.toStdString(), c.name) << c.text;
    }
}

TEST(TagData, AtCaretThroughTheEditor)
{
    // The "|" stands for the caret and is not part of the text, as "class=y" below shows.
    FakeEditor e = FakeEditor::withCaret(QStringLiteral("<p><a href=\"x\" c|lass=y>t</a>"));
    TTagData d;
    QString attrs;
    ASSERT_TRUE(GetTagDataAtCaret(&e, d, attrs));
    EXPECT_EQ(d.TagName, QStringLiteral("a"));
    EXPECT_EQ(attrs, QStringLiteral("href=x\nclass=y"));
    // The attributes come back as one string with a line for each, and the record keeps no pointer
    // to a list.
    EXPECT_EQ(d.Params, nullptr);
    e.Caret = 1;
    EXPECT_TRUE(GetTagDataAtCaret(&e, d, attrs));
    // Without an editor the call reports failure, so callers may pass null when none is open.
    EXPECT_FALSE(GetTagDataAtCaret(nullptr, d, attrs));
}
