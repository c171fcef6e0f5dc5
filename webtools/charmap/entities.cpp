/*
 * Converts markup text between characters and entity references, and reads the character lists and
 * pairs this needs from ini sections. walkMarkup cuts the text into code and content;
 * ConvertEntitiesInMarkup clips each piece to the requested range and either copies it to the
 * output or passes it to TConverter::convert. The converter gathers the output text, the change
 * count and the first refused reference, asking the entity table and the code page cache about the
 * characters it meets. A refused reference makes ConvertEntitiesInMarkup drop the gathered text
 * and return the range as it was. Named entities convert only after the table has been filled
 * through Load or Add.
 */
#include "webtools/charmap/entities.h"

#include "foundation/datafiles.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"

#include <QFileInfo>

namespace webtools {

namespace {

// Yields 0 for text that is no decimal number or lies above 65535: "8364" gives U+20AC, while
// "70000" and "abc" give 0. TEntityTable::Add relies on this to drop such lines, whereas
// LoadCharMapSection keeps the item with the null character.
char16_t codeOf(const QString &Name)
{
    bool ok = false;
    const uint code = Name.trimmed().toUInt(&ok);
    return ok && code <= 0xFFFF ? char16_t(code) : char16_t(0);
}

bool isNameStart(QChar C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

bool isNameChar(QChar C)
{
    return isNameStart(C) || (C >= u'0' && C <= u'9');
}

bool isHexDigit(QChar C)
{
    return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// The length of the character reference at I ("&name;", "&#123;",
// "&#x1F600;"), 0 when none starts there.
int referenceLength(QStringView T, qsizetype I)
{
    const qsizetype n = T.size();
    if (I >= n || T.at(I) != u'&')
        return 0;
    qsizetype j = I + 1;
    if (j < n && T.at(j) == u'#') {
        ++j;
        const bool hex = j < n && (T.at(j) == u'x' || T.at(j) == u'X');
        if (hex)
            ++j;
        const qsizetype digits = j;
        // Eight digits at most bound the scan and keep a hexadecimal value within 32 bits for
        // characterOf. A ninth digit stands where ";" is expected, so the result is 0.
        while (j < n && j - digits < 8 && (hex ? isHexDigit(T.at(j)) : T.at(j).isDigit()))
            ++j;
        if (j == digits)
            return 0;
    } else {
        if (j >= n || !isNameStart(T.at(j)))
            return 0;
        // The name may have up to 33 characters, so a lone "&" before a long word costs only a
        // short scan.
        while (j < n && j - I < 34 && isNameChar(T.at(j)))
            ++j;
    }
    // The length counts both "&" and ";": for "&amp;" at 0, j stops at 4 and the result is 5.
    return j < n && T.at(j) == u';' ? int(j - I + 1) : 0;
}

// Characters markup needs as references wherever they stand for themselves.
bool markupNeedsReference(char32_t Code)
{
    return Code == U'&' || Code == U'<' || Code == U'>' || Code == U'"' || Code == U'\'' ||
           Code < 0x20 || (Code >= 0x7F && Code < 0xA0);
}

class TCodePage {
public:
    // A null or multi-byte encoding is stored as null, which makes Holds accept every character.
    explicit TCodePage(const foundation::TEncoding *Encoding)
        : FEncoding(Encoding && Encoding->IsSingleByte() ? Encoding : nullptr)
    {
    }
    // Tells whether the code page can carry the character. Answers are cached by character, so the
    // round trip through the encoding runs once for each distinct one beyond ASCII.
    bool Holds(const QString &Char)
    {
        if (!FEncoding)
            return true;
        if (Char.size() == 1 && Char.at(0).unicode() < 0x80)
            return true;
        auto it = FKnown.constFind(Char);
        if (it != FKnown.constEnd())
            return it.value();
        // A character the page lacks comes back from the bytes as something else, so only an
        // unchanged round trip counts as held.
        const bool holds = FEncoding->GetString(FEncoding->GetBytes(Char)) == Char;
        FKnown.insert(Char, holds);
        return holds;
    }

private:
    const foundation::TEncoding *FEncoding;
    QHash<QString, bool> FKnown;
};

// State of one conversion. The table is held by reference and must outlive it, and
// ConvertEntitiesInMarkup fills the fields by position, so their order matters.
struct TConverter {
    const TEntityTable &Table;
    TCodePage CodePage;
    bool ToChars;
    TEntityConversion Out;

    // One run of text content or of an attribute value: Full from A to B.
    // References are read in the whole text, so a run that ends inside one
    // leaves it alone.
    void convert(QStringView Full, qsizetype A, qsizetype B)
    {
        const QStringView Run = Full;
        const qsizetype n = B;
        for (qsizetype i = A; i < n;) {
            const QChar c = Run.at(i);
            // With "a&eacute;b" and B = 4, the reference at 1 is 8 long and ends at 9, past the
            // run, so "&ea" is copied as it is. Without this, the direction to entities would turn
            // the cut "&" into "&amp;".
            if (c == u'&' && i + referenceLength(Full, i) > n) {
                Out.Text += Run.mid(i, n - i);
                break;
            }
            if (ToChars) {
                const int len = c == u'&' ? referenceLength(Run, i) : 0;
                if (len > 0) {
                    const QString ref = Run.mid(i, len).toString();
                    const QString ch = characterOf(ref);
                    if (!ch.isEmpty()) {
                        // Only the first refused reference is remembered. The loop still goes on,
                        // but ConvertEntitiesInMarkup discards the text it gathers.
                        if (!CodePage.Holds(ch)) {
                            if (Out.Unencodable.isEmpty())
                                Out.Unencodable = ref;
                        } else {
                            Out.Text += ch;
                            ++Out.Changed;
                            i += len;
                            continue;
                        }
                    }
                    // Reached for unknown names and for references that must stay, such as "&lt;";
                    // the whole reference is copied so that its inside is not read again.
                    Out.Text += ref;
                    i += len;
                    continue;
                }
                Out.Text += c;
                ++i;
                continue;
            }
            if (c == u'&') {
                // A reference that is already there passes through whole; otherwise "&eacute;"
                // would become "&amp;eacute;".
                const int len = referenceLength(Run, i);
                if (len > 0) {
                    Out.Text += Run.mid(i, len);
                    i += len;
                    continue;
                }
            }
            // A surrogate pair is taken as one character of two units. It skips the table, whose
            // codes have only 16 bits, and can become a numeric reference only.
            const bool pair = c.isHighSurrogate() && i + 1 < n && Run.at(i + 1).isLowSurrogate();
            const QString ch = Run.mid(i, pair ? 2 : 1).toString();
            // The table is asked first, so its own entity for "&" wins over the built-in "&amp;",
            // and a named entity wins over a numeric one.
            const QString entity = pair ? QString() : Table.EntityOf(c.unicode());
            if (!entity.isEmpty()) {
                Out.Text += entity;
                ++Out.Changed;
            } else if (c == u'&') {
                Out.Text += QStringLiteral("&amp;");
                ++Out.Changed;
            } else if (!CodePage.Holds(ch)) {
                // The number is the full code point in decimal: U+20AC gives "&#8364;", and the
                // pair for U+1F600 gives "&#128512;".
                Out.Text += QStringLiteral("&#%1;").arg(uint(ch.toUcs4().value(0)));
                ++Out.Changed;
            } else {
                Out.Text += ch;
            }
            i += ch.size();
        }
    }

    // The character a reference stands for, empty when it is none or one
    // that must stay a reference.
    QString characterOf(const QString &Ref) const
    {
        char32_t code = 0;
        // Ref must be a whole reference as measured by referenceLength; its shortest form, "&a;",
        // already has the positions read here.
        if (Ref.at(1) == u'#') {
            const bool hex = Ref.at(2) == u'x' || Ref.at(2) == u'X';
            bool ok = false;
            // Cuts off the lead and the ";": "&#x1F600;" has 9 characters, so 5 are taken from
            // position 3, and "&#123;" has 6, so 3 are taken from position 2.
            code = Ref.mid(hex ? 3 : 2, Ref.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
            // Surrogate codes and values above U+10FFFF are no characters, so such references stay
            // as written.
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return QString();
        } else {
            code = Table.CharOf(Ref);
        }
        // Code 0 is also the table's answer for an unknown name. Turning "&lt;" into "<" would
        // create a tag out of text, so markup characters are refused here too.
        if (code == 0 || markupNeedsReference(code))
            return QString();
        return QString::fromUcs4(&code, 1);
    }
};

// Near the end of the text the slice comes out shorter than S and compares unequal, so callers
// need no length check.
bool startsWithAt(const QString &T, qsizetype I, QLatin1String S)
{
    return QStringView(T).mid(I, S.size()).compare(S, Qt::CaseInsensitive) == 0;
}

// Walks Text up to To, handing every piece to Raw (code, kept as it is) or
// Content (text content and attribute values).
template <typename RawFn, typename ContentFn>
void walkMarkup(const QString &Text, qsizetype To, RawFn Raw, ContentFn Content)
{
    // The walk stops at To, but the tests for an opener look at the whole text, so a range ending
    // inside "<!--" still sees a comment.
    const qsizetype n = std::min<qsizetype>(To, Text.size());
    auto skipTo = [&](qsizetype I, QLatin1String End, qsizetype From) {
        const qsizetype e = Text.indexOf(End, From, Qt::CaseInsensitive);
        // Without an end mark, the rest up to the limit counts as code.
        const qsizetype stop = e < 0 ? n : std::min(n, e + End.size());
        Raw(I, stop);
        return stop;
    };
    qsizetype i = 0, text = 0;
    auto flushText = [&](qsizetype Upto) {
        if (Upto > text)
            Content(text, Upto);
    };
    while (i < n) {
        if (Text.at(i) != u'<') {
            ++i;
            continue;
        }
        const QChar next = i + 1 < Text.size() ? Text.at(i + 1) : QChar();
        qsizetype stop = -1;
        // Comments and CDATA are tested before the plain "<!" case, because they may contain ">"
        // and end only at their own mark.
        if (startsWithAt(Text, i, QLatin1String("<!--"))) {
            flushText(i);
            stop = skipTo(i, QLatin1String("-->"), i + 4);
        } else if (startsWithAt(Text, i, QLatin1String("<![CDATA["))) {
            flushText(i);
            stop = skipTo(i, QLatin1String("]]>"), i + 9);
        } else if (next == u'?' || next == u'%') {
            flushText(i);
            stop = skipTo(i, next == u'?' ? QLatin1String("?>") : QLatin1String("%>"), i + 2);
        } else if (next == u'!') {
            flushText(i);
            stop = skipTo(i, QLatin1String(">"), i + 2);
        } else if (isNameStart(next) ||
                   (next == u'/' && i + 2 < Text.size() && isNameStart(Text.at(i + 2)))) {
            flushText(i);
            // The tag: its name and attribute names are code, its values content.
            qsizetype j = i + 1;
            const bool closing = Text.at(j) == u'/';
            if (closing)
                ++j;
            const qsizetype nameStart = j;
            while (j < n && !Text.at(j).isSpace() && Text.at(j) != u'>' && Text.at(j) != u'/')
                ++j;
            const QString name = Text.mid(nameStart, j - nameStart).toLower();
            qsizetype raw = i;
            // Jumping over quoted values keeps a ">" inside them from ending the tag. In <a
            // title="x>y"> the value is 10 to 13: Raw gets 0 to 10, Content 10 to 13 and Raw 13 to
            // 15.
            while (j < n && Text.at(j) != u'>') {
                const QChar c = Text.at(j);
                if (c != u'=') {
                    ++j;
                    continue;
                }
                ++j;
                while (j < n && Text.at(j).isSpace())
                    ++j;
                if (j >= n)
                    break;
                const QChar q = Text.at(j);
                qsizetype valueStart = j, valueEnd = j;
                if (q == u'"' || q == u'\'') {
                    valueStart = j + 1;
                    const qsizetype e = Text.indexOf(q, valueStart);
                    // An unclosed quote, or one closing beyond the limit, makes the value run to
                    // the limit.
                    valueEnd = e < 0 || e > n ? n : e;
                    j = valueEnd < n ? valueEnd + 1 : n;
                } else {
                    while (j < n && !Text.at(j).isSpace() && Text.at(j) != u'>')
                        ++j;
                    valueEnd = j;
                }
                Raw(raw, valueStart);
                if (valueEnd > valueStart)
                    Content(valueStart, valueEnd);
                // The closing quote belongs to the next code piece, so raw starts at the value's
                // end and not at j.
                raw = valueEnd;
            }
            stop = j < n ? j + 1 : n;
            Raw(raw, stop);
            if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
                const QString end = QStringLiteral("</") + name;
                // The body is code up to its end tag, whatever "<" it contains. The end tag itself
                // is left to the main loop as an ordinary tag.
                const qsizetype e = Text.indexOf(end, stop, Qt::CaseInsensitive);
                const qsizetype bodyEnd = e < 0 ? n : std::min(n, e);
                Raw(stop, bodyEnd);
                stop = bodyEnd;
            }
        } else {
            // This "<" opens nothing, as in "a < 5", so it stays in the pending text, where it can
            // be converted.
            ++i;
            continue;
        }
        i = stop;
        text = stop;
    }
    flushText(n);
}

} // namespace

QList<TCharMapItem> LoadCharMapSection(const QString &FileName, const QString &Section)
{
    QList<TCharMapItem> items;
    if (!QFileInfo::exists(FileName))
        return items;
    foundation::TMemDataFile file(FileName);
    QStringList lines;
    file.ReadSectionValues(Section, lines);
    for (const QString &line : lines) {
        // A line "233=&eacute;|e acute" gives the character, the entity and the description.
        // Without "=" the whole line is read as the code, and the other two stay empty.
        const qsizetype eq = line.indexOf(u'=');
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        TCharMapItem item;
        item.Char = QChar(codeOf(eq < 0 ? line : line.left(eq)));
        const qsizetype bar = value.indexOf(u'|');
        item.Entity = bar < 0 ? QString() : value.left(bar);
        item.Description = bar < 0 ? value : value.mid(bar + 1);
        items << item;
    }
    return items;
}

bool TEntityTable::Load(const QString &FileName)
{
    *this = TEntityTable();
    if (!QFileInfo::exists(FileName))
        return false;
    foundation::TMemDataFile file(FileName);
    QStringList lines;
    file.ReadSectionValues(QStringLiteral("Replacement"), lines);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" or without a code before it are skipped. The entity is trimmed because
        // CharOf looks it up by exact text, with "&" and ";" included.
        if (eq > 0)
            Add(codeOf(line.left(eq)), line.mid(eq + 1).trimmed());
    }
    return !IsEmpty();
}

void TEntityTable::Add(char16_t Code, const QString &Entity)
{
    if (Code == 0 || Entity.isEmpty())
        return;
    // The list keeps duplicates that the two hashes leave out. If one character has two entities,
    // both convert back to it, but only the first is written for it.
    FPairs.append({Code, Entity});
    // The first pair of a character or an entity is the one that converts.
    if (!FToEntity.contains(Code))
        FToEntity.insert(Code, Entity);
    if (!FToChar.contains(Entity))
        FToChar.insert(Entity, Code);
}

const TEntityTable &TEntityTable::Program()
{
    // Loaded once, on the first call; an absent file leaves the table empty for the rest of the
    // run, and later edits to it are not seen.
    static const TEntityTable table = [] {
        TEntityTable t;
        t.Load(foundation::GetExeDir() + QStringLiteral("data/entities.ini"));
        return t;
    }();
    return table;
}

TEntityConversion ConvertEntitiesInMarkup(const QString &Text, int From, int To, bool ToChars,
                                          const TEntityTable &Table,
                                          const foundation::TEncoding *Encoding)
{
    TConverter conv{Table, TCodePage(Encoding), ToChars, {}};
    const qsizetype from = std::clamp<qsizetype>(From, 0, Text.size());
    // The end is clamped against the clamped start, so a reversed range becomes empty: 8 to 3 in
    // ten characters gives 8 to 8.
    const qsizetype to = std::clamp<qsizetype>(To, from, Text.size());
    // With from = 5, a piece 0 to 8 becomes 5 to 8, while 0 to 3 becomes 5 to 3, which the b > a
    // tests drop.
    auto clip = [&](qsizetype A, qsizetype B) {
        return std::pair{std::max(A, from), std::min(B, to)};
    };
    walkMarkup(
        Text, to,
        [&](qsizetype A, qsizetype B) {
            const auto [a, b] = clip(A, B);
            if (b > a)
                conv.Out.Text += QStringView(Text).mid(a, b - a);
        },
        [&](qsizetype A, qsizetype B) {
            const auto [a, b] = clip(A, B);
            if (b > a)
                conv.convert(QStringView(Text), a, b);
        });
    // All or nothing: one refused reference gives back the original range with a count of 0, so no
    // half-converted text reaches the caller.
    if (!conv.Out.Unencodable.isEmpty()) {
        conv.Out.Text = Text.mid(from, to - from);
        conv.Out.Changed = 0;
    }
    return conv.Out;
}

void ConvertCharEntities(const QString &Text, bool ToChars, QString &Result)
{
    Result = ConvertEntitiesInMarkup(Text, 0, int(Text.size()), ToChars, TEntityTable::Program(),
                                     nullptr)
                 .Text;
}

} // namespace webtools
