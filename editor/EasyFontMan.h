#pragma once
// Character widths and metrics of the fonts the editor draws with, measured once per
// font and kept for the life of the process.
//
// Fonts are keyed by their full description (family, size, weight, style, ...), never by
// a handle: a handle the system hands out again for another font must not be served the
// widths of the old one.

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace editor {

class TEasyFontManager;

struct TEasyFontInfo {
    std::int32_t OverHang = 0;
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    std::int32_t AveCharWidth = 0;
    std::int32_t FontHeight = 0;
    std::int32_t MaxCharWidth = 0;
    std::int32_t SubSize = 0;
    std::int32_t SubOffset = 0;
    std::int32_t SuperOffset = 0;
};

// A small chained hash from 16-bit keys to integers; entries are only ever added.
class TWordToIntHash {
public:
    explicit TWordToIntHash(int size);
    bool Exists(std::uint16_t key) const;
    // Throws std::out_of_range "No such item for <key>" for a key never stored.
    std::int32_t GetTable(std::uint16_t key) const;
    void SetTable(std::uint16_t key, std::int32_t value);
    int Count() const { return int(FTable.size()); }

private:
    struct Entry {
        std::uint16_t Key;
        std::int32_t Value;
        std::int32_t Next;
    };
    int find(std::uint16_t key) const;
    std::vector<std::int32_t> FBuckets;
    std::vector<Entry> FTable;
};

class TEasyFontItem {
public:
    TEasyFontItem(const QFont &font, TEasyFontManager *owner = nullptr);
    const QString &Key() const { return FKey; }
    const QFont &Font() const { return FFont; }
    const TEasyFontInfo &FontInfo() const { return FFontInfo; }
    int GetCharWidth(char16_t ch);
    int AddCharWidth(char16_t ch);

private:
    friend class TEasyFontManager;
    TEasyFontManager *FOwner;
    QString FKey;
    QFont FFont;
    TEasyFontInfo FFontInfo;
    std::array<std::int32_t, 256> BuffWidths{};
    TWordToIntHash FHash{256};
};

class TEasyFontManager {
public:
    TEasyFontManager();
    ~TEasyFontManager();

    int GetWidth(const QFont &font, const QChar *str, int len);
    int GetWidthWithInfo(const QFont &font, const QChar *str, int len, const TEasyFontInfo *&info);
    // How many of len characters fit into width pixels; realWidth gets their width. When
    // exact is false a character that fits by more than half still counts.
    int GetCharsInWidth(const QFont &font, const QChar *str, int len, int width, bool exact,
                        int &realWidth);
    const TEasyFontInfo *GetFontInfo(const QFont &font);

    // Number of fonts measured so far (each font is measured once).
    int MeasuredFonts() const { return int(FFontList.size()); }
    // Number of single characters above 255 measured on demand.
    int MeasuredExtraChars() const { return FExtraMeasures; }

    static QString FontKey(const QFont &font);

private:
    TEasyFontItem *item(const QFont &font);
    std::vector<std::unique_ptr<TEasyFontItem>> FFontList; // sorted by key
    int FCachedIndex = -1;
    int FExtraMeasures = 0;
    friend class TEasyFontItem;
};

// The process-wide manager.
TEasyFontManager &FontManager();

int GetTextWidthInfo(const QFont &font, const QChar *str, int len, const TEasyFontInfo *&info);
const TEasyFontInfo *GetFontMetrics(const QFont &font);

} // namespace editor
