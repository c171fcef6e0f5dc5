// The text around a place: bounded, cut inside long lines, and placed in the whole text
// so that positions found in it are the editor's.

#include "documents/codedata/neartext.h"
#include "editor/EasyStrings.h"

#include <gtest/gtest.h>

namespace {

struct TNearCase {
    const char *Name;
    const char *Text; // "|" marks the place
    int Chars;        // on each side
    const char *Near; // the piece read, "|" at its place
    bool AtStart, AtEnd;
};

class NearTextTest : public ::testing::TestWithParam<TNearCase> {};

TEST_P(NearTextTest, ReadsAroundThePlace)
{
    const TNearCase &c = GetParam();
    QString text = QString::fromUtf8(c.Text);
    const qsizetype mark = text.indexOf(u'|');
    text.remove(mark, 1);
    editor::TEasyStrings lines;
    lines.SetText(text);
    const QString before = text.left(mark);
    const int line = int(before.count(u'\n'));
    const int index = int(mark - (before.lastIndexOf(u'\n') + 1));

    const documents::TNearText near = documents::ReadNearText(lines, line, index, c.Chars, c.Chars);
    QString shown = near.Text;
    shown.insert(near.Place, u'|');
    EXPECT_EQ(shown, QString::fromUtf8(c.Near).replace("\n", "\r\n"));
    EXPECT_EQ(near.AtStart, c.AtStart);
    EXPECT_EQ(near.AtEnd, c.AtEnd);
    // Base places the piece in the whole text as the editor counts it (two per break).
    const QString whole = lines.GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
    EXPECT_EQ(whole.mid(near.Base, near.Text.size()), near.Text);
    EXPECT_EQ(near.PointOf(near.Place), QPoint(index, line));
    EXPECT_EQ(near.Local(near.Base + near.Place), near.Place);
    EXPECT_EQ(near.Local(near.Base - 1), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NearTextTest,
    ::testing::Values(
        // A short text is read whole, with the break the store writes after its last line.
        TNearCase{"whole", "a {\n  co|lor: red;\n}", 100, "a {\n  co|lor: red;\n}\n", true, true},
        // Lines before and after, as far as the bounds go (a break counts two).
        TNearCase{"lines", "one\ntwo\nth|ree\nfour\nfive", 7, "two\nth|ree\nfo", false, false},
        // A long line is cut around the place.
        TNearCase{"long line", "abcdefgh|ijklmnop", 3, "fgh|ijk", false, false},
        TNearCase{"at the start", "|abcdef\nxyz", 2, "|ab", true, false},
        TNearCase{"at the end", "abc\nde|", 3, "de|\n", false, true},
        TNearCase{"empty lines", "\n\n|\n\n", 4, "\n\n|\n\n", true, true}));

TEST(NearText, OnePlaceInAHugeLineReadsTheBoundsOnly)
{
    editor::TEasyStrings lines;
    lines.SetText(QString(3000000, u'x') + QStringLiteral("\nend"));
    const documents::TNearText near = documents::ReadNearText(lines, 0, 2000000, 1000, 1000);
    EXPECT_EQ(near.Text.size(), 2000);
    EXPECT_EQ(near.Base, 1999000);
    EXPECT_EQ(near.FirstChar, 1999000);
    EXPECT_EQ(near.PointOf(1500), QPoint(2000500, 0));
    EXPECT_EQ(lines.WholeTextReads(), 0);
}

} // namespace
