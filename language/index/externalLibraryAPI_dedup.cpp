/*
 * Drops repeated declarations from PHP and CSS item lists; the first item with a given key is the
 * one that stays. The PHP list functions share one helper, which passes AddUniquePhpItem the
 * number of items stored so far, so the kept items close up at the front of a list sized for the
 * worst case.
 */
#include "language/index/externalLibraryAPI_dedup.h"

#include <QLoggingCategory>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcLibraryDb)

namespace language {

QString PhpItemKey(const TPhpItem &Item)
{
    return QString::number(int(Item.ItemType)) + Item.Name + Item.ClassName;
}

int AddUniquePhpItem(TPhpItemKeys &Seen, TPhpItems &Items, const TPhpItem &Item, int Position)
{
    // uniquePhpItems passes its count of stored items, not the index in the source list, so
    // repeats do not use up the limit.
    const bool checked = Position <= kDedupCheckLimit;
    QString key;
    if (checked) {
        key = PhpItemKey(Item);
        if (Seen.contains(key))
            return 0;
    }
    if (Position < 0 || Position >= Items.size())
        Items.append(Item);
    else
        Items[Position] = Item;
    if (checked)
        Seen.insert(key, true);
    return 1;
}

namespace {

TPhpItems uniquePhpItems(const TPhpItems &First, const TPhpItems &Second)
{
    TPhpItemKeys seen;
    TPhpItems work;
    work.resize(First.size() + Second.size());
    int count = 0;
    for (const TPhpItems *list : {&First, &Second})
        for (const TPhpItem &item : *list)
            count += AddUniquePhpItem(seen, work, item, count);
    // Cuts off the slots that repeats left unused at the end: lists of 3 and 2 items with one
    // repeat between them get 5 slots, of which 4 stay.
    work.resize(count);
    return work;
}

} // namespace

void RemoveDuplicatePhpItems(TPhpItems &Items)
{
    Items = uniquePhpItems(Items, {});
}

void MergePhpItems(TPhpItems &Target, const TPhpItems &Source)
{
    Target = uniquePhpItems(Target, Source);
}

int RemoveDuplicateCssItems(TCSSItems &Items)
{
    // Of 60000 items, 50000 are looked at and 10000 dropped.
    const int considered = int(std::min<qsizetype>(Items.size(), kDedupCheckLimit));
    const int dropped = int(Items.size()) - considered;
    QSet<QString> seen;
    seen.reserve(considered);
    TCSSItems kept;
    kept.reserve(considered);
    for (int i = 0; i < considered; ++i) {
        const TCSSItem &item = Items[i];
        QString key;
        switch (item.ItemType) {
        case citCssVar:
            key = item.Name;
            break;
        case citCSSId:
            key = item.ContextElement + QLatin1Char('#') + item.Name;
            break;
        default:
            // The separator keeps div.box and div#box apart.
            key = item.ContextElement + QLatin1Char('.') + item.Name;
            break;
        }
        key = key.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(item);
    }
    Items = std::move(kept);
    if (dropped > 0)
        qCWarning(lcLibraryDb) << "CSS de-duplication considered the first" << considered
                               << "items and dropped" << dropped << "more";
    return dropped;
}

} // namespace language
