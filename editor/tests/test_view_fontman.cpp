/*
 * Checks that character widths are measured once per font description and then reused, and that
 * width queries built on them round correctly. The manager's counters reveal whether a call
 * measured anew or hit the cache. The integer hash table is tested directly, and the free
 * functions are checked for sharing one cache entry.
 */
#include "editor/EasyFontMan.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace editor;

namespace {
// Returns a new QFont on each call, so a cache hit shows that fonts are matched by description,
// not by object.
QFont mono(int pt = 10, bool bold = false)
{
    QFont f("Courier New", pt);
    f.setBold(bold);
    return f;
}
} // namespace

TEST(FontWidthCache, MeasuresEachFontDescriptionOnce)
{
    TEasyFontManager m;
    const QString s = "abc";
    EXPECT_EQ(m.GetWidth(mono(), s.constData(), 3), m.GetWidth(mono(), s.constData(), 3));
    EXPECT_EQ(m.MeasuredFonts(), 1);
    // A different description is another font even when the family is the same.
    m.GetFontInfo(mono(12));
    m.GetFontInfo(mono(10, true));
    EXPECT_EQ(m.MeasuredFonts(), 3);
    m.GetFontInfo(mono());
    EXPECT_EQ(m.MeasuredFonts(), 3);
    const TEasyFontInfo *fi = m.GetFontInfo(mono());
    const QFontMetrics fm(mono());
    EXPECT_EQ(fi->FontHeight, fm.height());
    EXPECT_EQ(fi->Ascent, fm.ascent());
    EXPECT_EQ(fi->AveCharWidth, fm.averageCharWidth());
    EXPECT_EQ(fi->SuperOffset, fi->Ascent / 2);
}

TEST(FontWidthCache, CharactersAbove255AreMeasuredOnFirstUseOnly)
{
    TEasyFontManager m;
    // Holds one character above 255 twice and U+00E9, which is 233, so exactly one extra
    // measurement is expected.
    const QString s = QString::fromUtf8("\u4e2d\u4e2d\u00e9");
    m.GetWidth(mono(), s.constData(), s.size());
    EXPECT_EQ(m.MeasuredExtraChars(), 1);
    m.GetWidth(mono(), s.constData(), s.size());
    EXPECT_EQ(m.MeasuredExtraChars(), 1);
}

TEST(FontWidthCache, CharsInWidth)
{
    TEasyFontManager m;
    const QString s = "abcdef";
    const int cw = m.GetWidth(mono(), s.constData(), 1);
    // With a width of 1 the cases below would collapse: cw * 3 - 1 would equal cw * 2.
    ASSERT_GT(cw, 1);
    struct Case {
        int width;
        bool exact;
        int chars;
        int real;
    } cases[] = {
        {0, true, 0, 0},
        {0, false, 0, 0},
        {cw * 2, true, 2, cw * 2},
        {cw * 2 + cw - 1, true, 2, cw * 2},
        {cw * 2 + cw - 1, false, 3, cw * 3}, // more than half of the third fits
        {cw * 2 + 1, false, 2, cw * 2},      // too little of the third
        {cw * 100, true, 6, cw * 6},
    };
    for (const Case &c : cases) {
        // Starts at an impossible width, so an output left unset fails.
        int real = -1;
        EXPECT_EQ(m.GetCharsInWidth(mono(), s.constData(), 6, c.width, c.exact, real), c.chars)
            << c.width << " " << c.exact;
        EXPECT_EQ(real, c.real);
    }
}

TEST(FontWidthCache, HashTableAddsAndRefusesMissingKeys)
{
    // Four buckets: 1, 5, 9 and the missing 13 all leave remainder 1, so the failed lookup has to
    // walk the full chain.
    TWordToIntHash h(4);
    // 1, 5 and 9 share a bucket: the chain must keep them apart.
    h.SetTable(1, 10);
    h.SetTable(5, 50);
    h.SetTable(9, 90);
    h.SetTable(5, 55);
    EXPECT_EQ(h.GetTable(1), 10);
    EXPECT_EQ(h.GetTable(5), 55);
    EXPECT_EQ(h.GetTable(9), 90);
    // Four calls but three entries, because the second value for 5 replaced the first.
    EXPECT_EQ(h.Count(), 3);
    EXPECT_FALSE(h.Exists(13));
    try {
        h.GetTable(13);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "No such item for 13");
    }
}

TEST(FontWidthCache, TextWidthOfNothingIsZero)
{
    const TEasyFontInfo *info = nullptr;
    EXPECT_EQ(GetTextWidthInfo(mono(), nullptr, 0, info), 0);
    const QString s = "ab";
    EXPECT_GT(GetTextWidthInfo(mono(), s.constData(), 2, info), 0);
    // The same pointer means both functions use one shared entry.
    EXPECT_EQ(info, GetFontMetrics(mono()));
}
