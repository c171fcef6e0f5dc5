#pragma once

// Markup knowledge: the small text scanners every parser of this library is
// built on, tag and DOCTYPE location, tag parsing and the tag definition files.
// Positions are 1-based character indexes into the whole text; 0 means none.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace foundation {
class TMemDataFile;
}

namespace language {

class LangEditor;

// A set of characters 0..255; a character above 255 is never a member, so
// the scanners treat every non-Latin-1 character as "not in the set".
// Built at compile time, so that sets made of other sets (in any unit) never
// depend on the order in which units start up.
class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr TCharSet(const char *chars) { add(chars); }
    static constexpr TCharSet range(char from, char to)
    {
        TCharSet s;
        s.addRange(from, to);
        return s;
    }
    constexpr TCharSet &add(const char *chars)
    {
        for (const char *p = chars; p && *p; ++p)
            set(static_cast<unsigned char>(*p));
        return *this;
    }
    constexpr TCharSet &addRange(char from, char to)
    {
        for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c)
            set(c);
        return *this;
    }
    constexpr TCharSet operator+(const TCharSet &other) const
    {
        TCharSet s = *this;
        for (size_t i = 0; i < s.bits_.size(); ++i)
            s.bits_[i] |= other.bits_[i];
        return s;
    }
    constexpr bool has(QChar c) const
    {
        const char16_t u = c.unicode();
        return u < 256 && (bits_[u >> 6] >> (u & 63)) & 1;
    }

private:
    constexpr void set(int c) { bits_[size_t(c) >> 6] |= std::uint64_t(1) << (c & 63); }
    std::array<std::uint64_t, 4> bits_{};
};

// Sets used across the parsers.
inline constexpr TCharSet csBlanks("\t\n\r ");   // tab, LF, CR, space
inline constexpr TCharSet csTagBlanks("\n\r ");   // CR, LF, space
inline constexpr TCharSet csAlnum =                // digits, letters
    TCharSet::range('0', '9') + TCharSet::range('A', 'Z') + TCharSet::range('a', 'z');
inline constexpr TCharSet csNameChars = TCharSet("-") + csAlnum; // "-", digits, letters

struct TMarkupTag {
    QString Name;
    QString Contents;
    int Position = 0;
    int Length = 0;
};

struct TMarkupBlock {
    QString Contents;
    int Position = 0;
    int TagStart = 0;
    int TagEnd = 0;
};

struct TTagData {
    QString TagName;
    int TagStart = 0;
    int TagEnd = 0;
    QString SearchParam;
    QString SearchValue;
    int SearchParamStart = 0;
    int SearchValueStart = 0;
    int SearchValueLength = 0;
    QStringList *Params = nullptr; // owned by the caller
};

struct TRange {
    int Start = 0;
    int Length = 0;
};

// --- scanners --------------------------------------------------------------

QString ScanCharsInSet(const QString &text, const TCharSet &set, int &pos);
QString ScanCharsInSetBack(const QString &text, const TCharSet &set, int &pos);
QString ScanToCharInSet(const QString &text, const TCharSet &set, int &pos);
// ScanCharsInSet for scanners that only move on: nothing is copied.
inline void SkipCharsInSet(const QString &text, const TCharSet &set, int &pos)
{
    if (pos < 1)
        return;
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    while (pos <= n && set.has(d[pos - 1]))
        ++pos;
}
QString ScanBackToCharInSet(const QString &text, const TCharSet &set, int &pos);
QString ScanTailAfterCharInSet(const QString &text, const TCharSet &set, bool includeDelimiter);

void FindFirstOfStringsEx(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                          bool restoreIfMissing, bool &found, QString &before);
void FindFirstOfStrings(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                        QString &before);
void FindLastOfStrings(const QString &text, const QStringList &patterns, int &pos, bool movePast,
                       QString &before);

QChar SafeCharAt(const QString &text, int i);
QChar SafeNextCharAt(const QString &text, int i);
QChar SafePrevCharAt(const QString &text, int i);

// --- DOCTYPE ----------------------------------------------------------------

void FindDocTypeDeclaration(const QString &text, TRange &range);
QString GetDocTypeName(const QString &text);

// --- tag location -----------------------------------------------------------

int FindTagStart(const QString &text, int pos);
int FindTagStartSkipQuotes(const QString &text, int pos);
bool FindNextTag(const QString &text, int pos, const QString &name, TMarkupTag &tag,
                 bool acceptDeclarations = false);
// FindNextTag with the name compared without regard to ASCII case (tag names
// in HTML); the tag's Name is as the text has it.
bool FindNextTagNoCase(const QString &text, int pos, QStringView name, TMarkupTag &tag);
bool FindPrevTag(const QString &text, int pos, const QString &name, TMarkupTag &tag);
bool FindClosingTag(const QString &text, int pos, const QString &name, TMarkupTag &tag);
bool FindOpeningTag(const QString &text, int pos, const QString &name, TMarkupTag &tag);
bool FindUnclosedTag(const QString &text, int pos, TMarkupTag &tag,
                     const QString &definitionFileName);
bool FindTagBlock(const QString &text, int pos, const QString &name, TMarkupBlock &block);
bool FindEnclosingTagBlock(const QString &text, int pos, const QString &name, TMarkupBlock &block);

// --- tag parsing ------------------------------------------------------------

bool ParseTagDataEx(const QString &text, bool skipSlash, TTagData &data);
bool ParseTagData(const QString &text, TTagData &data);
QString GetTagParamValue(const TTagData &data, const QString &name);
bool GetTagDataAtCaret(const LangEditor *editor, TTagData &data, QString &attributesText);

// --- definition files ---------------------------------------------------------

void ExpandTagDefinitionMacros(const foundation::TMemDataFile &file, QStringList &lines);
void SortAttributesEventsLast(QStringList &lines);
QString StripAttributeFlags(const QString &name);
// Mode 1 asks about a tag (typeText is its name); any other mode about an
// attribute type text.
void GetAttributeValueType(const foundation::TMemDataFile &file, const QString &typeText, int &code,
                           int mode, QString &resolved);

} // namespace language
