// The text around a place: bounded, cut inside long lines, and placed in the whole text
// so that positions found in it are the editor's.

#include "documents/codedata/neartext.h"
#include "editor/EasyStrings.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// Caret moves cut the piece out of a wider one read before: for every place of a text
// with empty lines, a long line, a lone CR inside a line and no break at its end, the
// cut piece is the one a fresh read gives, or the wider piece says it does not hold it.
TEST(NearText, CutFromAWiderPieceIsTheFreshRead)
{
    const QString text = QStringLiteral("a {\n\n  color: red;\nb\rc\n\n%1\nz }")
                             .arg(QString(40, u'x'));
    editor::TEasyStrings lines;
    lines.SetText(text);
    for (const int chars : {1, 2, 3, 7, 20})
        for (const int wide : {chars, chars + 3, chars * 2 + 5, 200})
            for (int y = 0; y < lines.Count(); ++y)
                for (int x = 0; x <= lines.LineLength(y); ++x) {
                    SCOPED_TRACE(QStringLiteral("chars %1, wide %2, at %3:%4")
                                     .arg(chars)
                                     .arg(wide)
                                     .arg(y)
                                     .arg(x)
                                     .toStdString());
                    // The wider piece was read around another place nearby.
                    const int fromY = std::max(0, y - 1);
                    const documents::TNearText widePiece = documents::ReadNearText(
                        lines, fromY, std::min(x, lines.LineLength(fromY)), wide, wide);
                    const documents::TNearText fresh =
                        documents::ReadNearText(lines, y, x, chars, chars);
                    documents::TNearText cut;
                    if (!documents::CutNearText(widePiece, lines.LineOffset(y) + x, chars, chars,
                                                cut))
                        continue;
                    EXPECT_EQ(cut.Text, fresh.Text);
                    EXPECT_EQ(cut.Base, fresh.Base);
                    EXPECT_EQ(cut.Place, fresh.Place);
                    EXPECT_EQ(cut.FirstLine, fresh.FirstLine);
                    EXPECT_EQ(cut.FirstChar, fresh.FirstChar);
                    EXPECT_EQ(cut.AtStart, fresh.AtStart);
                    EXPECT_EQ(cut.AtEnd, fresh.AtEnd);
                }
    // A piece read around the place itself always holds the narrower one.
    const documents::TNearText around = documents::ReadNearText(lines, 3, 1, 30, 30);
    documents::TNearText cut;
    EXPECT_TRUE(documents::CutNearText(around, lines.LineOffset(3) + 1, 10, 10, cut));
    // One that ends before the place does not.
    const documents::TNearText early = documents::ReadNearText(lines, 0, 0, 3, 3);
    EXPECT_FALSE(documents::CutNearText(early, lines.LineOffset(6) + 5, 3, 3, cut));
}
