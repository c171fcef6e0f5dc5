/*
 * Measures character widths and font metrics and caches them, so that repeated text measuring
 * rarely goes back to the system. A request goes from the free functions to the one shared
 * manager, whose item() finds or creates the entry for the font, and the entry then gives the
 * width of each character. Widths below 256 sit in an array and the rest in a hash that grows on
 * demand. Entries are not removed, so pointers to their metrics stay usable as long as the manager
 * lives.
 */
#include "editor/EasyFontMan.h"

#include <QFontMetrics>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace editor {

// At least one bucket is made, because find() takes the key modulo the bucket count. -1 marks an
// empty chain.
TWordToIntHash::TWordToIntHash(int size) : FBuckets(size_t(std::max(1, size)), -1) {}

int TWordToIntHash::find(std::uint16_t key) const
{
    // Chains link entries by index. With 256 buckets the keys 0x0141 and 0x0241 both fall into
    // bucket 0x41, and the key comparison tells them apart.
    int i = FBuckets[key % FBuckets.size()];
    while (i != -1) {
        if (FTable[size_t(i)].Key == key)
            return i;
        i = FTable[size_t(i)].Next;
    }
    return -1;
}

bool TWordToIntHash::Exists(std::uint16_t key) const
{
    return find(key) != -1;
}

std::int32_t TWordToIntHash::GetTable(std::uint16_t key) const
{
    const int i = find(key);
    if (i == -1)
        throw std::out_of_range("No such item for " + std::to_string(key));
    return FTable[size_t(i)].Value;
}

// A key already stored gets its value replaced in place, so Count() grows only with new keys.
void TWordToIntHash::SetTable(std::uint16_t key, std::int32_t value)
{
    int i = find(key);
    if (i == -1) {
        // Append and link where the chain ended.
        i = int(FTable.size());
        // The entry must be appended before link is taken: push_back may move the table, and link
        // can point into it.
        FTable.push_back(Entry{key, 0, -1});
        std::int32_t *link = &FBuckets[key % FBuckets.size()];
        while (*link != -1)
            link = &FTable[size_t(*link)].Next;
        *link = i;
    }
    FTable[size_t(i)].Value = value;
}

TEasyFontItem::TEasyFontItem(const QFont &font, TEasyFontManager *owner)
    : FOwner(owner), FKey(TEasyFontManager::FontKey(font)), FFont(font)
{
    // Printable ASCII is measured now; the rest of the first 256 when first asked for. Control
    // characters and most of Latin-1 Supplement have no glyph in a code font, and each such
    // measure sends the system's font matching looking for a fall-back: some 20 ms of the
    // first document window's opening for characters most documents never hold.
    const QFontMetrics fm(font);
    // -1 means not measured yet. Zero could not serve, since it is a possible width.
    BuffWidths.fill(-1);
    for (int c = 0x20; c < 0x7F; ++c)
        BuffWidths[size_t(c)] = fm.horizontalAdvance(QChar(char16_t(c)));
    FFontInfo.OverHang = 0;
    FFontInfo.Ascent = fm.ascent();
    FFontInfo.Descent = fm.descent();
    FFontInfo.FontHeight = fm.height();
    FFontInfo.AveCharWidth = fm.averageCharWidth();
    FFontInfo.MaxCharWidth = fm.maxWidth();
    // Outline metrics have no portable source here, so the fall-backs always apply.
    FFontInfo.SubSize = (FFontInfo.FontHeight * 2 + 1) / 3;
    // With a height of 16 and an ascent of 13, SubSize above is 33 / 3 = 11, SubOffset is 2 and
    // SuperOffset is 6.
    FFontInfo.SubOffset = FFontInfo.FontHeight / 8;
    FFontInfo.SuperOffset = FFontInfo.Ascent / 2;
}

// Measures without looking in the hash first, and counts the measurement in the manager when there
// is one. GetCharWidth calls it only after a miss.
int TEasyFontItem::AddCharWidth(char16_t ch)
{
    const QFontMetrics fm(FFont);
    const int w = fm.horizontalAdvance(QChar(ch));
    FHash.SetTable(ch, w);
    if (FOwner)
        FOwner->FExtraMeasures++;
    return w;
}

// Works on single UTF-16 units, so text widths are plain sums of unit widths, without kerning, and
// the halves of a surrogate pair are measured apart.
int TEasyFontItem::GetCharWidth(char16_t ch)
{
    if (ch < 256) {
        if (BuffWidths[ch] < 0)
            BuffWidths[ch] = QFontMetrics(FFont).horizontalAdvance(QChar(ch));
        return BuffWidths[ch];
    }
    if (FHash.Exists(ch))
        return FHash.GetTable(ch);
    return AddCharWidth(ch);
}

TEasyFontManager::TEasyFontManager() = default;
TEasyFontManager::~TEasyFontManager() = default;

QString TEasyFontManager::FontKey(const QFont &font)
{
    // toString covers family, size, weight, style, stretch and decorations.
    return font.toString();
}

// The returned pointer survives later insertions, because the list holds the items through
// unique_ptr and only those pointers move.
TEasyFontItem *TEasyFontManager::item(const QFont &font)
{
    const QString key = FontKey(font);
    // Successive calls mostly ask for the same font, and this test spares them the search.
    if (FCachedIndex >= 0 && FCachedIndex < int(FFontList.size()) &&
        FFontList[size_t(FCachedIndex)]->FKey == key)
        return FFontList[size_t(FCachedIndex)].get();
    // Finds the first key not less than the wanted one, which is also the place where a new item
    // keeps the list sorted.
    auto it = std::lower_bound(
        FFontList.begin(), FFontList.end(), key,
        [](const std::unique_ptr<TEasyFontItem> &a, const QString &k) { return a->FKey < k; });
    if (it == FFontList.end() || (*it)->FKey != key)
        it = FFontList.insert(it, std::make_unique<TEasyFontItem>(font, this));
    // Set again after a possible insertion, which shifts the items behind it.
    FCachedIndex = int(it - FFontList.begin());
    return it->get();
}

int TEasyFontManager::GetWidth(const QFont &font, const QChar *str, int len)
{
    TEasyFontItem *fi = item(font);
    int w = 0;
    for (int i = 0; i < len; ++i)
        w += fi->GetCharWidth(str[i].unicode());
    return w;
}

int TEasyFontManager::GetWidthWithInfo(const QFont &font, const QChar *str, int len,
                                       const TEasyFontInfo *&info)
{
    TEasyFontItem *fi = item(font);
    info = &fi->FFontInfo;
    int w = 0;
    for (int i = 0; i < len; ++i)
        w += fi->GetCharWidth(str[i].unicode());
    return w;
}

int TEasyFontManager::GetCharsInWidth(const QFont &font, const QChar *str, int len, int width,
                                      bool exact, int &realWidth)
{
    TEasyFontItem *fi = item(font);
    int sum = 0;
    for (int i = 0; i < len; ++i) {
        const int w = fi->GetCharWidth(str[i].unicode());
        if (sum + w > width) {
            // With characters 10 wide and a width of 25, the third has 5 left and 5 < 5 fails, so
            // the result is 2 and realWidth 20. With a width of 26 it counts, giving 3 and 30,
            // unless exact is set.
            if (!exact && w / 2 < width - sum) {
                realWidth = sum + w;
                return i + 1;
            }
            realWidth = sum;
            return i;
        }
        sum += w;
    }
    realWidth = sum;
    return len;
}

const TEasyFontInfo *TEasyFontManager::GetFontInfo(const QFont &font)
{
    return &item(font)->FFontInfo;
}

TEasyFontManager &FontManager()
{
    static TEasyFontManager manager;
    return manager;
}

int GetTextWidthInfo(const QFont &font, const QChar *str, int len, const TEasyFontInfo *&info)
{
    // Empty text yields a null info and does not touch the font cache, so callers must be ready
    // for null.
    if (len == 0) {
        info = nullptr;
        return 0;
    }
    return FontManager().GetWidthWithInfo(font, str, len, info);
}

const TEasyFontInfo *GetFontMetrics(const QFont &font)
{
    // Unlike GetTextWidthInfo this always gives metrics, measuring the font if it is new.
    return FontManager().GetFontInfo(font);
}

} // namespace editor
