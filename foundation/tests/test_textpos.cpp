#include "foundation/textpos.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(TextPos, LastPosBeforeNeedsTheWholeOccurrence)
{
    const QString s = QStringLiteral("<?a?><?b");
    EXPECT_EQ(LastPosBefore(s, QStringLiteral("<?"), 8), 6);
    EXPECT_EQ(LastPosBefore(s, QStringLiteral("<?"), 6), 1); // "<?" at 6 does not fit
    EXPECT_EQ(LastPosBefore(s, QStringLiteral("<?"), 1), 0);
    EXPECT_EQ(LastPosBefore(s, QStringLiteral("<?"), 100), 6);
    EXPECT_EQ(LastPosBefore(s, QString(), 5), 0);
}

TEST(TextPos, PosFrom)
{
    const QString s = QStringLiteral("abcabc");
    EXPECT_EQ(PosFrom(s, QStringLiteral("bc"), -3), 2);
    EXPECT_EQ(PosFrom(s, QStringLiteral("bc"), 3), 5);
    EXPECT_EQ(PosFrom(s, QStringLiteral("bc"), 6), 0);
    EXPECT_EQ(PosFrom(s, QStringLiteral("bc"), 99), 0);
    EXPECT_EQ(PosFrom(s, QString(), 2), 0); // an empty search finds nothing
}
