/*
 * Turns a text list of tab stops into numbers and uses them to convert between character indexes
 * and visual columns. SetTabStops parses the list; GetStop works a stop out from it, and Get keeps
 * those answers in FTabList. The conversions ask Get where each tab ends, so even a plain query
 * may grow that cache. The two incremental forms keep their place in integers the caller owns,
 * which hold good for one line and one set of stops.
 */
#include "editor/EasyTab.h"

#include "editor/EasyStrings.h"
#include "editor/EasyUtils.h"

#include <climits>

namespace editor {

namespace {

// Items of a comma text: commas or blanks separate, double quotes group.
QStringList CommaItems(const QString &Value, bool &EmptyItem)
{
    QStringList items;
    EmptyItem = false;
    const int n = int(Value.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && Value[i].unicode() <= 32)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (Value[i] == u'"') {
            ++i;
            while (i < n) {
                if (Value[i] == u'"') {
                    if (i + 1 < n && Value[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Value[i++];
            }
        } else {
            // An unquoted item is empty only when it begins at a comma, and that comma is consumed
            // below, so each round moves on: "4,,8" gives an empty middle item.
            while (i < n && Value[i].unicode() > 32 && Value[i] != u',')
                item += Value[i++];
        }
        items << item;
        skipBlanks();
        if (i < n && Value[i] == u',') {
            ++i;
            skipBlanks();
            // A comma at the very end still closes an empty item, so "4," gives two items.
            if (i >= n) {
                items << QString();
                EmptyItem = true;
            }
        }
    }
    for (const QString &s : items)
        if (s.isEmpty())
            EmptyItem = true;
    return items;
}

} // namespace

TTabStopList::TTabStopList() : FTabStops(QStringLiteral("8")), FTabs{8} {}

void TTabStopList::SetTabStops(const QString &Value)
{
    if (Value == FTabStops)
        return;
    bool emptyItem = false;
    const QStringList items = CommaItems(Value, emptyItem);
    // Gathered in a local, because a throw below must come before any member is touched.
    std::vector<int> stops;
    for (const QString &item : items) {
        bool ok = false;
        const int v = item.trimmed().toInt(&ok);
        if (!ok)
            throw EEasyError(QStringLiteral("'%1' is not a valid integer value").arg(item));
        if (v <= 0 || (!stops.empty() && v <= stops.back()))
            throw EEasyError(QStringLiteral("Invalid Tab Stop"));
        stops.push_back(v);
    }
    // Empty or blank text means one stop at 8. FTabs must never be empty, as GetStop calls back()
    // on it.
    if (stops.empty())
        stops.push_back(8);
    FTabStops = Value;
    FTabs = std::move(stops);
    // The cached answers were worked out from the old stops.
    FTabList.clear();
}

int TTabStopList::GetStop(int Index) const
{
    const int last = FTabs.back();
    if (Index < last) {
        for (int s : FTabs)
            if (s > Index)
                return s;
        return last;
    }
    // Past the last stop the final gap repeats; a single stop is its own gap. With stops 4 and 10
    // the gap is 6, so column 10 goes to 16 and column 17 to 10 + 6 * 2 = 22.
    const int interval = FTabs.size() == 1 ? FTabs[0] : last - FTabs[FTabs.size() - 2];
    // Summed in 64 bits, since a column near INT_MAX would overflow int; the result is capped
    // instead.
    const long long stop = last + (long long)interval * ((Index - last) / interval + 1);
    return stop > INT_MAX ? INT_MAX : int(stop);
}

int TTabStopList::Get(int Index)
{
    if (Index == INT_MAX)
        return INT_MAX;
    if (Index < 0 || Index >= CacheLimit)
        return GetStop(Index);
    // Entry i holds the stop for column i, so the gap up to Index is filled in order. Columns from
    // CacheLimit on are worked out each time, which bounds the cache.
    while (int(FTabList.size()) <= Index)
        FTabList.push_back(GetStop(int(FTabList.size())));
    return FTabList[size_t(Index)];
}

int TTabStopList::GetPrev(int Index)
{
    // Walks up from the first stop until one reaches Index. The result is strictly below Index:
    // with a stop every 8 columns, 9 gives 8 but 8 gives 0.
    int prev = 0;
    int s = Get(0);
    while (s < Index) {
        prev = s;
        const int next = Get(s);
        if (next <= s)
            break;
        s = next;
    }
    return prev;
}

int TTabStopList::RealPosToPos(QStringView s, int Index)
{
    if (Index == INT_MAX)
        return INT_MAX;
    const int n = std::min<int>(Index, int(s.size()));
    // From tab to tab: the stretches between them are searched, not walked, which
    // keeps a caret deep in a long line cheap.
    const QStringView head = s.first(std::max(n, 0));
    int col = 0;
    for (qsizetype k = 0; k < head.size();) {
        const qsizetype t = head.indexOf(u'\t', k);
        if (t < 0) {
            col += int(head.size() - k);
            break;
        }
        // The tab stands at column col + (t - k) and the text goes on at its stop. For "a", tab,
        // "b" with stop 8, index 3 gives 8 after the tab, then 9.
        col = Get(col + int(t - k));
        k = t + 1;
    }
    // Positions past the end of the text count one column each.
    return col + (Index - std::max(n, 0));
}

int TTabStopList::PosToRealPos(QStringView s, int Index, int &ALen, int &Dif)
{
    ALen = Dif = 0;
    if (Index == INT_MAX)
        return INT_MAX;
    const qsizetype firstTab = s.indexOf(u'\t');
    if (firstTab < 0 || Index <= firstTab)
        return Index;
    int col = 0, extra = 0;
    // A tab that starts at Index itself is not passed.
    for (int k = 0; k < s.size() && col < Index; ++k) {
        if (s[k] != u'\t') {
            ++col;
            continue;
        }
        const int start = col;
        const int stop = Get(col);
        // The tab's columns beyond its first. A tab at column 1 with stop 8 has w = 6: column 5
        // lies inside it, with Dif 4, while column 8 is the next character, index 8 - 6 = 2.
        const int w = stop - start - 1;
        ALen = w;
        if (Index > start && Index <= start + w) {
            Dif = Index - start;
            return k;
        }
        col = stop;
        extra += w;
    }
    return Index - extra;
}

int TTabStopList::PosToRealPosCache(const TEasyStrings &Lines, int Line, int Index, int &cacheNextP,
                                    int &cacheLen, int &cacheP)
{
    if (Index == INT_MAX)
        return INT_MAX;
    const QStringView s = Lines.LineView(Line);
    // A negative cacheLen marks a new line: the first tab is looked up, and its column equals its
    // index because no tab precedes it.
    if (cacheLen < 0) {
        cacheLen = 0;
        const qsizetype t = s.indexOf(u'\t');
        cacheP = t < 0 ? 0 : int(t) + 1;
        cacheNextP = t < 0 ? -1 : int(t);
    }
    while (cacheP != 0 && Index > cacheNextP) {
        const int stop = Get(cacheNextP);
        const int w = stop - cacheNextP - 1;
        // Inside this tab the cache stays put, so the next position is tested against the same
        // tab. Tabs already passed are not revisited, which is why positions must rise.
        if (Index <= cacheNextP + w)
            return cacheP - 1;
        cacheLen += w;
        const qsizetype t = s.indexOf(u'\t', cacheP);
        if (t < 0) {
            cacheP = 0;
            cacheNextP = -1;
        } else {
            // Later tabs stand further right by the extra width of the tabs before them.
            cacheNextP = int(t) + cacheLen;
            cacheP = int(t) + 1;
        }
    }
    return Index - cacheLen;
}

int TTabStopList::RealPosToPosCache(QStringView s, int Index, int LenS, int &cacheRes,
                                    int &cacheLen, int &cacheP)
{
    if (Index == INT_MAX)
        return INT_MAX;
    LenS = std::min<int>(LenS, int(s.size()));
    const QStringView line = s.left(LenS);
    // Starts afresh on the first call, or when Index lies before the place the scan has reached,
    // so going back costs a rescan but is answered correctly.
    if (cacheRes < 0 || (cacheP > 0 && Index < cacheP - 1)) {
        if (line.indexOf(u'\t') < 0) {
            cacheP = 0;
            cacheLen = 0;
            cacheRes = Index;
            return Index;
        }
        cacheP = 1;
        cacheLen = 0;
    }
    if (cacheP == 0) {
        cacheRes = Index;
        return Index;
    }
    int k = cacheP - 1, col = cacheLen;
    const int n = std::min(Index, LenS);
    // Resumes at character k, which stands at column col, and reads only up to Index.
    while (k < n) {
        const qsizetype t = line.first(n).indexOf(u'\t', k);
        if (t < 0) {
            col += n - k;
            k = n;
            break;
        }
        col = Get(col + int(t) - k);
        k = int(t) + 1;
    }
    cacheP = k + 1;
    cacheLen = col;
    cacheRes = col + (Index - std::max(k, 0));
    return cacheRes;
}

QString TTabStopList::GetRealString(QStringView s)
{
    if (s.indexOf(u'\t') < 0)
        return s.toString();
    QString r;
    r.reserve(s.size() + 16);
    for (QChar c : s) {
        if (c == u'\t') {
            // The length built so far is the current column, since each character adds one and
            // each tab is already blanks.
            const int stop = Get(int(r.size()));
            r.append(QString(stop - int(r.size()), u' '));
        } else {
            r.append(c);
        }
    }
    return r;
}

} // namespace editor
