/*
 * Checks how repeated PHP and CSS items are dropped from lists, where the first of each key stays
 * and the order is kept. PHP keys are compared exactly and CSS keys without regard to case. Both
 * kinds stop at kDedupCheckLimit but differ beyond it: PHP items are kept unchecked, CSS items are
 * cut off and counted.
 */
#include "language/index/externalLibraryAPI_dedup.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// The file is not part of the key, so tests use it to see which of several equal items was kept.
TPhpItem php(TPhpItemType Type, const QString &Name, const QString &Class = {},
             const QString &File = {})
{
    TPhpItem item;
    item.ItemType = Type;
    item.Name = Name;
    item.ClassName = Class;
    item.FilePath = File;
    return item;
}

// The position is fixed at 1, as no test here depends on it.
TCSSItem css(TCSSItemType Type, const QString &Context, const QString &Name,
             const QString &File = {})
{
    return {Type, Context, Name, File, 1};
}

} // namespace

TEST(IndexDedup, PhpItemsKeepTheFirstOfEachKey)
{
    // The key is type, name and class, compared exactly.
    TPhpItems items{php(pitFunction, "run", "A", "1.php"), php(pitFunction, "run", "A", "2.php"),
                    php(pitFunction, "run", "B"),          php(pitProperty, "run", "A"),
                    php(pitFunction, "Run", "A"),          php(pitFunction, "run", "A", "3.php")};
    // Six items become four: 2.php and 3.php repeat the key of 1.php, while another class, type or
    // letter case makes a new key.
    RemoveDuplicatePhpItems(items);
    QStringList out;
    for (const TPhpItem &i : items)
        out << QStringLiteral("%1 %2 %3 %4").arg(i.ItemType).arg(i.Name, i.ClassName, i.FilePath);
    EXPECT_EQ(out, (QStringList{"3 run A 1.php", "3 run B ", "5 run A ", "3 Run A "}));

    TPhpItems target{php(pitClass, "Job")};
    // Checks the added items against the target and against each other, so the second Queue is
    // dropped too.
    MergePhpItems(target, {php(pitClass, "Job"), php(pitClass, "Queue"), php(pitClass, "Queue")});
    ASSERT_EQ(target.size(), 2);
    EXPECT_EQ(target[1].Name, QStringLiteral("Queue"));

    // Storing at a position, or appending past the end.
    TPhpItemKeys seen;
    // Two empty slots to store into by position.
    TPhpItems stored(2);
    EXPECT_EQ(AddUniquePhpItem(seen, stored, php(pitClass, "A"), 0), 1);
    // A repeat returns 0 and leaves its slot untouched, which is why stored[1] still has no name
    // below.
    EXPECT_EQ(AddUniquePhpItem(seen, stored, php(pitClass, "A"), 1), 0);
    // Position 5 lies past the two slots, so the item is appended at index 2.
    EXPECT_EQ(AddUniquePhpItem(seen, stored, php(pitClass, "B"), 5), 1);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].Name, QStringLiteral("A"));
    EXPECT_TRUE(stored[1].Name.isEmpty());
    EXPECT_EQ(stored[2].Name, QStringLiteral("B"));
}

TEST(IndexDedup, PhpCheckingStopsAfterTheLimit)
{
    TPhpItems items;
    for (int i = 0; i <= kDedupCheckLimit; ++i) // 50001 distinct items
        items.append(php(pitConstant, QStringLiteral("C%1").arg(i)));
    items.append(php(pitConstant, QStringLiteral("C7"))); // a repeat past the checked ones
    RemoveDuplicatePhpItems(items);
    // The 50001 distinct items plus the repeated C7: nothing was removed.
    EXPECT_EQ(items.size(), kDedupCheckLimit + 2);
    EXPECT_EQ(items.last().Name, QStringLiteral("C7"));
}

TEST(IndexDedup, CssItemsByContextKindAndNameIgnoringCase)
{
    TCSSItems items{css(citCSSClass, "", "Foo", "a.css"),
                    css(citCSSClass, "", "foo", "b.css"),
                    css(citCSSId, "", "foo"),
                    css(citCSSClass, "div", "foo"),
                    css(citCssVar, "", "--Ink"),
                    css(citCssVar, "", "--ink"),
                    css(citCSSId, "DIV", "x"),
                    css(citCSSId, "div", "X")};
    // The result counts items cut off by the limit, not repeats: three repeats go here and it is
    // still 0.
    EXPECT_EQ(RemoveDuplicateCssItems(items), 0);
    QStringList out;
    for (const TCSSItem &i : items)
        out << QStringLiteral("%1%2%3 %4")
                   .arg(i.ContextElement, i.ItemType == citCSSId ? "#" : ".", i.Name, i.FilePath);
    EXPECT_EQ(out, (QStringList{".Foo a.css", "#foo ", "div.foo ", ".--Ink ", "DIV#x "}));
}

TEST(IndexDedup, CssItemsBeyondTheLimitAreDroppedAndCounted)
{
    TCSSItems items;
    for (int i = 0; i < 60000; ++i)
        items.append(css(citCSSClass, "", QStringLiteral("c%1").arg(i)));
    // 60000 distinct items less the 50000 that are kept.
    EXPECT_EQ(RemoveDuplicateCssItems(items), 10000);
    ASSERT_EQ(items.size(), kDedupCheckLimit);
    EXPECT_EQ(items.last().Name, QStringLiteral("c49999"));
}
