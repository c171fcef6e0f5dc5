#pragma once
// Small integer, rectangle, list, string and keyboard routines shared by the
// editor units, and the character sets the highlighter, the search and the
// string routines test against.

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

class QIODevice;

namespace editor {

// ---------------------------------------------------------------------------
// Errors raised by the editor containers and the pattern engine.

class EEasyError : public std::runtime_error {
public:
    explicit EEasyError(const QString &Msg) : std::runtime_error(Msg.toStdString()), FMessage(Msg)
    {
    }
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Index errors of the editor lists: "List Index out of bounds Index: %d".
class EEasyListError : public EEasyError {
public:
    explicit EEasyListError(int Index);
    int Index;
};

// ---------------------------------------------------------------------------
// Character sets over the 256 byte values; a character above 255 is never a
// member.

class TCharSet {
public:
    constexpr TCharSet() = default;
    constexpr TCharSet(std::initializer_list<std::pair<char16_t, char16_t>> Ranges)
    {
        for (auto [a, b] : Ranges)
            IncludeRange(a, b);
    }
    static constexpr TCharSet Of(const char *Chars)
    {
        TCharSet s;
        for (; *Chars; ++Chars)
            s.Include(static_cast<unsigned char>(*Chars));
        return s;
    }
    constexpr void Include(unsigned c)
    {
        if (c < 256)
            FBits[c >> 6] |= bit(c);
    }
    constexpr void Exclude(unsigned c)
    {
        if (c < 256)
            FBits[c >> 6] &= ~bit(c);
    }
    constexpr void IncludeRange(unsigned a, unsigned b)
    {
        for (unsigned c = a; c <= b && c < 256; ++c)
            Include(c);
    }
    constexpr bool Contains(char16_t c) const { return c < 256 && (FBits[c >> 6] & bit(c)) != 0; }
    constexpr bool Contains(QChar c) const { return Contains(c.unicode()); }
    constexpr bool Empty() const { return !(FBits[0] | FBits[1] | FBits[2] | FBits[3]); }
    constexpr void Clear() { FBits = {}; }
    constexpr void Invert()
    {
        for (auto &w : FBits)
            w = ~w;
    }
    constexpr bool operator==(const TCharSet &o) const { return FBits == o.FBits; }
    constexpr TCharSet operator+(const TCharSet &o) const
    {
        TCharSet r;
        for (size_t i = 0; i < FBits.size(); ++i)
            r.FBits[i] = FBits[i] | o.FBits[i];
        return r;
    }

private:
    static constexpr std::uint64_t bit(unsigned c) { return std::uint64_t(1) << (c & 63); }
    // Built at compile time where the members are known then, so that sets made of
    // other sets never depend on the order in which units start up.
    std::array<std::uint64_t, 4> FBits{};
};

// "-", digits, letters and "_": word boundaries of the highlighter.
inline constexpr TCharSet WordChars = {{'-', '-'}, {'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
// Codes 1 to 32.
inline constexpr TCharSet BlankChars = {{1, 32}};
// Printable ASCII punctuation except the apostrophe, "_", "`" and "~".
inline constexpr TCharSet DelimiterChars = {
    {'!', '&'}, {'(', '/'}, {':', '@'}, {'[', '^'}, {'{', '}'}};
// Characters that may continue a hyperlink.
inline constexpr TCharSet UrlChars = TCharSet::Of("%&-./:=?@~");

inline bool IsCharInSet(QChar C, const TCharSet &Set)
{
    return Set.Contains(C);
}

// ---------------------------------------------------------------------------
// Integers and rectangles.

inline int IntMin(int a, int b)
{
    return a < b ? a : b;
}
inline int IntMax(int a, int b)
{
    return a > b ? a : b;
}
inline void SwapInt(int &a, int &b)
{
    std::swap(a, b);
}
inline void OrderInts(int &a, int &b)
{
    if (b < a)
        std::swap(a, b);
}

// Three-way comparison on values, never by subtraction (which overflows).
template <typename T> inline int CompareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect &) const = default;
};

void SwapRectCorners(TRect &R);
bool IsNullRect(const TRect &R);

// Screen metrics, stored by InitScreenInfo at start-up.
extern int ScreenPixelsPerInchX;
extern int ScreenPixelsPerInchY;
extern bool ScreenHighColor;
void InitScreenInfo();

// ---------------------------------------------------------------------------
// Owning pointer lists.

// Deletes every entry; one entry's destructor throwing does not stop the walk.
template <typename List> void FreeListObjects(List &L)
{
    for (auto &p : L) {
        try {
            delete p;
        } catch (...) {
        }
        p = nullptr;
    }
    L.clear();
}

template <typename List> void DestroyObjectList(List *&L)
{
    if (!L)
        return;
    FreeListObjects(*L);
    delete L;
    L = nullptr;
}

// ---------------------------------------------------------------------------
// Streams and keyboard.

// True when the device holds UTF-16 text. A byte-order mark (FF FE or FE FF)
// answers yes and leaves the device after it (ByteOrder receives the mark as a
// little-endian word: 0xFEFF or 0xFFFE); otherwise up to 256 bytes are examined
// and the device is rewound.
bool IsUnicodeStream(QIODevice *Stream, uint16_t &ByteOrder);
// The heuristic behind IsUnicodeStream for text without a mark.
bool LooksLikeUtf16(const char *Data, int Len);

enum TShiftStateFlag : uint16_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = uint16_t;

inline TShiftState MaskShiftState(TShiftState S)
{
    return S & 0x7F;
}
bool IsAltDown();
TShiftState KeyboardShiftState();
// The modifier keys of a mouse event with the button that made it; ssDouble for a
// double click.
TShiftState MouseShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButton button,
                            bool doubleClick = false);

// ---------------------------------------------------------------------------
// Strings. Positions are 1-based.

int PosFrom(QStringView SubStr, QStringView S, int From);
int LastPos(QStringView SubStr, QStringView S, int From);

// Compare S with the Len characters at Buf (a null Buf counts as length 0):
// negative, zero or positive. The case-insensitive form folds whole UTF-16
// units, so units that differ above their low byte never compare equal.
int CompareTextLen(QStringView S, const QChar *Buf, int Len);
int CompareStrLen(QStringView S, const QChar *Buf, int Len);
// Case fold of one unit as CompareTextLen sees it.
char16_t FoldUnit(char16_t c);

void FillWideChar(QChar *Buf, int Count, QChar C);
QString RemoveLineBreak(const QString &S);
void PadRightTo(QString &S, int Len);
int FirstNonBlank(QStringView S);
QString DeleteChars(const QString &S, const TCharSet &Set);
bool IsEMailAddress(const QString &S);
bool IsURLPrefix(const QString &S);
bool IsHyperLink(const QString &S);
// Asks the desktop to open S; false when it could not.
bool ShellOpen(const QString &S);
QString TrimDelimiters(const QString &S);
QString TrimRightBlanks(const QString &S);
// Appends the path separator unless S is empty or already ends with one.
QString IncludeBackslash(const QString &S);
QString UnquoteStr(const QString &S);
// The program's private temporary folder, without a trailing separator;
// throws platform::PrivateFolderError when it cannot be made or is not the
// user's own.
QString GetTempPathStr();

} // namespace editor
