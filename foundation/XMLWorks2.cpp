/*
 * Writes objects as XML text and fills them from it again, property by property. An object binds
 * names to its fields through TXMLProperties, and each binding carries a pair of functions, one
 * producing the field's text and one parsing it. Writing runs the first of the pair in name order;
 * reading indexes the tags of the text once, then walks the elements with a stack of frames and
 * hands each body to the function bound to that name. Collections write their items after their
 * own properties and are emptied when a read enters them. The bindings hold plain pointers, so a
 * property list must not outlive the object it describes.
 */
#include "foundation/XMLWorks2.h"
#include "foundation/stringprocs.h"

#include "foundation/XMLVariants.h"
#include "foundation/myunicode.h"
#include "platform/CheckedFile.h"

#include <QFile>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace foundation {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

QString hexRef(char16_t u)
{
    // Two or four digits are the widths XMLUnescape recognises: 0x26 gives "&#x26;" and 0x20AC
    // gives "&#x20AC;". The unit is a UTF-16 code unit, so a character outside the basic plane
    // becomes two references.
    const int digits = u <= 0xFF ? 2 : 4;
    return QStringLiteral("&#x") + QString::number(u, 16).toUpper().rightJustified(digits, u'0') +
           u';';
}

bool keptLiterally(QChar c)
{
    // '&' is punctuation in Unicode and would pass the next test. Left bare, a text such as
    // "&#x41;" would read back as "A".
    if (c == u'&')
        return false;
    if (c.isLetter() || c.category() == QChar::Number_DecimalDigit || c.isPunct() ||
        c.unicode() == 0x00AD)
        return true;
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case 0x0B:
    case 0x0C:
    case u'\r':
    case u' ':
    case 0x85:
    case 0xA0:
        return true;
    default:
        break;
    }
    // What is left over gets a reference. That includes '<' and '>', which Unicode classes as
    // mathematical symbols, so an escaped value cannot be mistaken for a tag by the element
    // scanner.
    const auto cat = c.category();
    return cat == QChar::Separator_Space || cat == QChar::Separator_Line ||
           cat == QChar::Separator_Paragraph;
}

// Shared by XMLEscapeUnicode and XMLUnescape. Both must agree on this set: a character the reader
// trims but the writer does not protect would vanish from the ends of a value.
bool trimmedByReader(QChar c)
{
    return c.unicode() <= 0x20;
}

// "&#x" followed by exactly `digits` hex digits and ";" at i.
int readRef(const QString &s, qsizetype i, int digits)
{
    // The ";" is expected at i + 3 + digits, so that index has to lie inside the string. Failure
    // is -1 because 0 is a proper result, for "&#x00;".
    if (i + 3 + digits >= s.size())
        return -1;
    if (s.at(i + 3 + digits) != u';')
        return -1;
    int v = 0;
    for (int k = 0; k < digits; ++k) {
        const int d = HexDigitValue(s.at(i + 3 + k));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Returns -1, 0 or 1 from code units alone, so the order of properties does not depend on the
// locale. Folding to upper case places '_' (0x5F) after the letters; folding to lower case would
// place it before them and change the order of the output.
int compareNames(const QString &a, const QString &b)
{
    // ASCII case folded, so a name that is a prefix of another comes first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Properties whose text is another object's element lines.
bool nested(TXMLPropertyKind Kind)
{
    return Kind == TXMLPropertyKind::Object || Kind == TXMLPropertyKind::Interface;
}

// Throws a plain runtime_error, not an EXMLException, so that readGuarded adds the property's name
// to the message; an EXMLException from a simple property passes through it unchanged.
[[noreturn]] void conversionError(const QString &text, const char *what)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2")
                                 .arg(text, QString::fromLatin1(what))
                                 .toStdString());
}

// Takes decimal, "$1F" and "0x1F" forms, with blanks around them ignored. Empty text is an error,
// not zero.
qint64 parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok)
        conversionError(text, "integer value");
    return v;
}

double parseFloat(const QString &text)
{
    bool ok = false;
    // The form with a decimal point is tried first and wins: "1.234" is 1.234 even where the
    // locale uses the point to group thousands. Only text that fails here, such as "1,5", is tried
    // by the locale's rules.
    double v = text.trimmed().toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(text.trimmed(), &ok); // files from a locale-formatted past
    if (!ok)
        conversionError(text, "floating point value");
    return v;
}

// Writes the fewest digits that read back as the same double, so 0.1 is written "0.1" and no
// precision is lost.
QString floatText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The inverse of fromCommaText. The items a, b c and x"y become a,"b c","x""y".
QString commaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &s : items) {
        // An empty item must be quoted, or a list holding one empty string would give the same
        // text as an empty list. Blanks, commas and quotes would otherwise end or split the item
        // when it is read.
        const bool quote = s.isEmpty() || std::any_of(s.begin(), s.end(), [](QChar c) {
                               return c.unicode() <= 0x20 || c == u',' || c == u'"';
                           });
        if (quote)
            parts << u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
        else
            parts << s;
    }
    return parts.join(u',');
}

// Blanks separate items just as commas do, so "a b,c" gives three items. Two commas in a row
// enclose an empty item, while a comma at the very end adds none.
QStringList fromCommaText(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= 0x20)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // A doubled quote inside a quoted item stands for one quote character; a
                    // single one ends the item. Without a closing quote the item runs to the end
                    // of the text.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // This may take nothing, but then the character at i is a comma, since blanks were
            // skipped before. The comma is consumed below, so the outer loop still advances.
            while (i < n && text.at(i) != u',' && text.at(i).unicode() > 0x20)
                item += text.at(i++);
        }
        out << item;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Escaping

QString XMLEscapeUnicode(const QString &S)
{
    // Characters up to 0x20 at either end are written as references because XMLUnescape trims them
    // there: " a b " becomes "&#x20;a b&#x20;". Blanks inside stay as they are. For a text of
    // blanks alone lead reaches the end, and every character is referenced.
    qsizetype lead = 0;
    while (lead < S.size() && trimmedByReader(S.at(lead)))
        ++lead;
    qsizetype tail = S.size();
    while (tail > lead && trimmedByReader(S.at(tail - 1)))
        --tail;
    QString out;
    out.reserve(S.size() + 16);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        if ((i < lead || i >= tail) || !keptLiterally(c))
            out += hexRef(c.unicode());
        else
            out += c;
    }
    return out;
}

// A stricter form than XMLEscapeUnicode: only ASCII letters, digits and the listed characters stay
// literal, and the rest, accented letters included, become references.
QString XMLEscape8Bit(const QString &S)
{
    static const QString safe = QStringLiteral(" !,-./:;=[\\]_");
    QString out;
    out.reserve(S.size() + 16);
    for (const QChar c : S) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'a' && u <= u'z') || safe.contains(c);
        out += ok ? QString(c) : hexRef(u);
    }
    return out;
}

QString XMLUnescape(const QString &S, bool UnicodeRule)
{
    // The opening marker has 9 characters and the closing "]]>" 3, hence the 12: "<![CDATA[ab]]>"
    // has 14 and yields "ab". The content is returned as it stands, neither trimmed nor unescaped.
    if (S.startsWith(QLatin1String("<![CDATA["), Qt::CaseInsensitive))
        return S.mid(9, S.size() - 12);
    // Trimming comes before the references are resolved. In the other order a blank deliberately
    // written as "&#x20;" would be lost.
    qsizetype b = 0, e = S.size();
    while (b < e && trimmedByReader(S.at(b)))
        ++b;
    while (e > b && trimmedByReader(S.at(e - 1)))
        --e;
    const QString t = S.mid(b, e - b);
    if (!t.contains(QLatin1String("&#x")))
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
        if (t.at(i) == u'&' && i + 2 < t.size() && t.at(i + 1) == u'#' && t.at(i + 2) == u'x') {
            // The place of the ";" tells the two widths apart: "&#x0041;" fails with two digits
            // and is then tried with four. An '&' that starts neither form is copied as an
            // ordinary character.
            int v = readRef(t, i, 2);
            if (v >= 0) {
                // Without the Unicode rule, values from 0x80 to 0xFF are bytes in the default
                // encoding, not code units, and have to be decoded.
                if (!UnicodeRule && v >= 0x80) {
                    const char byte = char(v);
                    out += TEncoding::Default()->GetString(&byte, 1);
                } else {
                    out += QChar(char16_t(v));
                }
                // Steps over the whole reference, so its result is not scanned again.
                // "&#x26;#x41;" therefore yields the text "&#x41;" and not "A", which is what
                // XMLEscapeUnicode relies on.
                i += 6;
                continue;
            }
            if (UnicodeRule && (v = readRef(t, i, 4)) >= 0) {
                out += QChar(char16_t(v));
                i += 8;
                continue;
            }
        }
        out += t.at(i++);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Properties

void TXMLProperties::Add(TXMLProperty Property)
{
    // Names are not checked for duplicates. All entries with the same name are written, but Find
    // returns the first one registered.
    m_props.push_back(std::move(Property));
}

void TXMLProperties::Integer(const QString &Name, int *Field)
{
    Add({Name, TXMLPropertyKind::Integer, [Field] { return QString::number(*Field); },
         [Field](const QString &t) { *Field = int(parseInteger(XMLUnescape(t))); }});
}

void TXMLProperties::RGBColor(const QString &Name, int *Field)
{
    // Exchanges the lowest and the third byte and drops the top one: 0x112233 becomes 0x332211.
    // Applied twice it restores the 24-bit value, so the same function serves both directions. A
    // field of 0x0000FF is written as "$FF0000".
    auto swap = [](quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    Add({Name, TXMLPropertyKind::RGBColor,
         [Field, swap] {
             return u'$' +
                    QString::number(swap(quint32(*Field)), 16).toUpper().rightJustified(6, u'0');
         },
         [Field, swap](const QString &t) {
             *Field = int(swap(quint32(parseInteger(XMLUnescape(t)))));
         }});
}

void TXMLProperties::Int64(const QString &Name, qint64 *Field)
{
    Add({Name, TXMLPropertyKind::Int64, [Field] { return QString::number(*Field); },
         [Field](const QString &t) { *Field = parseInteger(XMLUnescape(t)); }});
}

// A lone blank counts as an outer one for XMLEscapeUnicode and is written "&#x20;", so it survives
// the trimming. Text that unescapes to nothing leaves the field alone.
void TXMLProperties::Char(const QString &Name, QChar *Field)
{
    Add({Name, TXMLPropertyKind::Char, [Field] { return XMLEscapeUnicode(QString(*Field)); },
         [Field](const QString &t) {
             const QString s = XMLUnescape(t);
             if (!s.isEmpty())
                 *Field = s.at(0);
         }});
}

// Letter case is ignored on reading. Any other word is a conversion error and leaves the field
// unchanged.
void TXMLProperties::Boolean(const QString &Name, bool *Field)
{
    Add({Name, TXMLPropertyKind::Enumeration,
         [Field] { return *Field ? QStringLiteral("True") : QStringLiteral("False"); },
         [Field](const QString &t) {
             const QString s = XMLUnescape(t);
             if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                 *Field = true;
             else if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                 *Field = false;
             else
                 conversionError(s, "boolean value");
         }});
}

// The field holds a position in Names while the text holds the name. Reordering the names keeps
// stored text readable; renaming one does not. Names is captured by value, so the caller's list
// may be temporary.
void TXMLProperties::Enumeration(const QString &Name, int *Field, const QStringList &Names)
{
    Add({Name, TXMLPropertyKind::Enumeration,
         [Field, Names] {
             return XMLEscape8Bit(*Field >= 0 && *Field < Names.size() ? Names.at(*Field)
                                                                       : QString::number(*Field));
         },
         [Field, Names](const QString &t) {
             const QString s = XMLUnescape(t);
             for (int i = 0; i < Names.size(); ++i) {
                 if (Names.at(i).compare(s, Qt::CaseInsensitive) == 0) {
                     *Field = i;
                     return;
                 }
             }
             conversionError(s, "enumeration value");
         }});
}

void TXMLProperties::Float(const QString &Name, double *Field)
{
    Add({Name, TXMLPropertyKind::Float, [Field] { return floatText(*Field); },
         [Field](const QString &t) { *Field = parseFloat(XMLUnescape(t)); }});
}

void TXMLProperties::DateTime(const QString &Name, QDateTime *Field)
{
    Add({Name, TXMLPropertyKind::DateTime, [Field] { return Field->toString(Qt::ISODateWithMs); },
         [Field](const QString &t) {
             const QString s = XMLUnescape(t);
             QDateTime v = QDateTime::fromString(s, Qt::ISODateWithMs);
             // ISO text is tried first, then the short format of the locale. The field is assigned
             // only once a valid value is found. An invalid field is written as an empty body,
             // which the reader skips.
             if (!v.isValid())
                 v = QLocale().toDateTime(s, QLocale::ShortFormat);
             if (!v.isValid())
                 conversionError(s, "date and time");
             *Field = v;
         }});
}

// Follows the scheme of DateTime: ISO on writing, ISO and then the locale's short format on
// reading, no assignment on failure.
void TXMLProperties::Date(const QString &Name, QDate *Field)
{
    Add({Name, TXMLPropertyKind::Date, [Field] { return Field->toString(Qt::ISODate); },
         [Field](const QString &t) {
             const QString s = XMLUnescape(t);
             QDate v = QDate::fromString(s, Qt::ISODate);
             if (!v.isValid())
                 v = QLocale().toDate(s, QLocale::ShortFormat);
             if (!v.isValid())
                 conversionError(s, "date");
             *Field = v;
         }});
}

void TXMLProperties::Time(const QString &Name, QTime *Field)
{
    // The milliseconds are part of the text, so a time read back equals the one written.
    Add({Name, TXMLPropertyKind::Time, [Field] { return Field->toString(Qt::ISODateWithMs); },
         [Field](const QString &t) {
             const QString s = XMLUnescape(t);
             QTime v = QTime::fromString(s, Qt::ISODateWithMs);
             if (!v.isValid())
                 v = QLocale().toTime(s, QLocale::ShortFormat);
             if (!v.isValid())
                 conversionError(s, "time");
             *Field = v;
         }});
}

void TXMLProperties::String(const QString &Name, QString *Field)
{
    Add({Name, TXMLPropertyKind::String, [Field] { return XMLEscapeUnicode(*Field); },
         [Field](const QString &t) { *Field = XMLUnescape(t); }});
}

// The text passes in both directions without escaping or trimming. It has to be balanced XML
// itself: a stray opening or closing tag with the property's own name would shift where the
// element is taken to end.
void TXMLProperties::XMLString(const QString &Name, QString *Field)
{
    Add({Name, TXMLPropertyKind::XMLString, [Field] { return *Field; },
         [Field](const QString &t) { *Field = t; }});
}

void TXMLProperties::XMLMIMEString(const QString &Name, QString *Field)
{
    Q_UNUSED(Field);
    Add({Name, TXMLPropertyKind::XMLMIMEString,
         []() -> QString { throw EXMLException(QStringLiteral("Not implemented")); },
         [](const QString &) { throw EXMLException(QStringLiteral("Not implemented")); }});
}

void TXMLProperties::Object(const QString &Name, TXMLPersistent *Field)
{
    TXMLProperty p{Name, TXMLPropertyKind::Object,
                   [Field] { return Field ? Field->ElementText() : QString(); },
                   [Field](const QString &t) {
                       if (Field)
                           Field->SetElementText(t);
                   }};
    // Object serves the DTD methods, while Persistent lets the element reader enter the object on
    // its own stack instead of calling Read. A null field writes an empty body and ignores what is
    // read.
    p.Object = Field;
    p.Persistent = Field;
    Add(std::move(p));
}

void TXMLProperties::Object(const QString &Name, QObject *Field)
{
    // The interface is looked up once, at registration. An object that does not offer it is
    // treated like a null one: it writes an empty body and takes nothing.
    IXMLWorksObject *object = XMLWorksObjectOf(Field);
    TXMLProperty p{Name, TXMLPropertyKind::Object,
                   [object] { return object ? object->getElementText() : QString(); },
                   [object](const QString &t) {
                       if (object)
                           object->setElementText(t);
                   }};
    p.Object = object;
    Add(std::move(p));
}

void TXMLProperties::Interface(const QString &Name, IXMLWorksObject *const *Field)
{
    // The field is read when the property is, so the object it holds then is the one
    // written or filled.
    TXMLProperty p{Name, TXMLPropertyKind::Interface,
                   [Field] { return *Field ? (*Field)->getElementText() : QString(); },
                   [Field](const QString &t) {
                       if (*Field)
                           (*Field)->setElementText(t);
                   }};
    // The address of the field is stored, not the object in it, so users of this entry must check
    // for null each time they follow it.
    p.Interface = Field;
    Add(std::move(p));
}

IXMLWorksObject *XMLWorksObjectOf(QObject *Object)
{
    return Object ? qobject_cast<IXMLWorksObject *>(Object) : nullptr;
}

// Two layers: the items become one comma text, which is then escaped. Reading undoes them in
// reverse order, because the quotes and commas can be trusted as separators only after the
// references are resolved.
void TXMLProperties::StringList(const QString &Name, QStringList *Field)
{
    Add({Name, TXMLPropertyKind::StringList,
         [Field] { return XMLEscapeUnicode(commaText(*Field)); },
         [Field](const QString &t) { *Field = fromCommaText(XMLUnescape(t)); }});
}

// The body has elements of its own and is not unescaped as a whole. The field's present value goes
// in as well, since it can supply the object or the array to be filled.
void TXMLProperties::Variant(const QString &Name, QVariant *Field)
{
    Add({Name, TXMLPropertyKind::Variant, [Field] { return VariantToXML(*Field); },
         [Field](const QString &t) { XMLToVariant(t, *Field); }});
}

std::vector<TXMLProperty> TXMLProperties::Sorted() const
{
    std::vector<TXMLProperty> out = m_props;
    // The stable sort keeps entries with equal names in the order of registration. The list itself
    // is left as it was.
    std::stable_sort(out.begin(), out.end(), [](const TXMLProperty &a, const TXMLProperty &b) {
        return compareNames(a.Name, b.Name) < 0;
    });
    return out;
}

// The pointer refers into the list and becomes invalid when another property is added.
const TXMLProperty *TXMLProperties::Find(const QString &Name) const
{
    for (const TXMLProperty &p : m_props)
        if (p.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Element scanner

qsizetype XMLFindText(const QString &Text, const QString &What, qsizetype Start, qsizetype Limit)
{
    // A negative Start is passed on as failure, so calls can be chained on a position that an
    // earlier search set to -1. With a Limit the match must end by it: a three-character text
    // found at 10 counts for Limit 13 but not for 12. A negative Limit means none.
    if (Start < 0)
        return -1;
    const qsizetype p = Text.indexOf(What, Start);
    if (p < 0)
        return -1;
    if (Limit >= 0 && p + What.size() > Limit)
        return -1;
    return p;
}

QString XMLTextBetween(const QString &Text, qsizetype &Pos, const QString &Open,
                       const QString &Close)
{
    // The first Close after Open ends the text; nesting is not considered, unlike in
    // XMLElementText. An empty result may be a real empty body, so callers tell failure by Pos
    // being -1.
    const qsizetype o = XMLFindText(Text, Open, Pos);
    const qsizetype c = o < 0 ? -1 : XMLFindText(Text, Close, o + Open.size());
    if (c < 0) {
        Pos = -1;
        return {};
    }
    Pos = c + Close.size();
    return Text.mid(o + Open.size(), c - o - Open.size());
}

// Matches only the exact "<TagName>", with the same letter case and no attributes. Pos moves past
// the closing tag, or becomes -1 when the element is missing or never closes.
QString XMLElementText(const QString &Text, qsizetype &Pos, const QString &TagName)
{
    const QString open = u'<' + TagName + u'>';
    const QString close = QStringLiteral("</") + TagName + u'>';
    const qsizetype o = XMLFindText(Text, open, Pos);
    if (o < 0) {
        Pos = -1;
        return {};
    }
    const qsizetype bodyStart = o + open.size();
    qsizetype from = bodyStart;
    // Depth counts the openings not yet closed. In "<a>1<a>2</a>3</a>" the closing at 8 has one
    // more opening before it, so depth goes to 2 and back to 1. The closing at 13 brings it to 0,
    // the body is "1<a>2</a>3" and Pos ends at 17.
    int depth = 1;
    for (;;) {
        const qsizetype c = XMLFindText(Text, close, from);
        if (c < 0) {
            Pos = -1;
            return {};
        }
        // Openings of the same name before this closing are nested elements.
        for (qsizetype k = from; (k = XMLFindText(Text, open, k, c)) >= 0; k += open.size())
            ++depth;
        if (--depth == 0) {
            Pos = c + close.size();
            return Text.mid(bodyStart, c - bodyStart);
        }
        // Going on behind this closing counts every opening just once.
        from = c + close.size();
    }
}

// ---------------------------------------------------------------------------
// Objects

TXMLProperties TXMLPersistent::properties() const
{
    // The list is built anew for each call, so callers that look up several names should keep the
    // result.
    TXMLProperties p;
    // Registration binds the fields; reading them through it changes nothing.
    const_cast<TXMLPersistent *>(this)->DefineProperties(p);
    return p;
}

QString TXMLPersistent::getPropertiesXML() const
{
    QString out;
    // Sorted returns a vector of its own, which the loop keeps alive. A reference into the
    // temporary property list would dangle here.
    for (const TXMLProperty &p : properties().Sorted())
        out += u'<' + p.Name + u'>' + p.Write() + QStringLiteral("</") + p.Name + u'>' + kCRLF;
    return out;
}

QString TXMLPersistent::ElementText() const
{
    return getPropertiesXML();
}

namespace {

// Runs Read for property P, with the messages that name the property.
template <class F> void readGuarded(const TXMLProperty *p, const QString &Name, F &&Read)
{
    try {
        Read();
    } catch (const EXMLException &e) {
        if (nested(p->Kind))
            throw EXMLException(u'(' + e.Message() + QStringLiteral(")Error with property - ") +
                                p->Name);
        // A simple property's EXMLException already carries its final wording.
        throw;
    } catch (const std::exception &e) {
        const QString msg = QString::fromStdString(e.what());
        if (nested(p->Kind))
            throw EXMLException(u'(' + msg + QStringLiteral(")Error with property - ") + p->Name);
        // Failed conversions end up here, giving for instance "('abc' is not a valid integer
        // value)Error Processing XML - Count".
        throw EXMLException(u'(' + msg + QStringLiteral(")Error Processing XML - ") + Name);
    }
}

} // namespace

// Every "<name>" paired with its "</name>" the way XMLElementText pairs them:
// openings of the same name nest, other names do not count.
struct TXMLElementIndex {
    explicit TXMLElementIndex(QStringView T) : Text(T)
    {
        // One stack of open positions per name, so the whole text is paired in a single pass. In
        // "<a><b></a></b>" both elements are paired although they overlap, because each name is
        // matched by itself.
        QHash<QStringView, std::vector<qsizetype>> open;
        qsizetype pos = 0;
        for (;;) {
            const qsizetype lt = Text.indexOf(u'<', pos);
            const qsizetype gt = lt < 0 ? -1 : Text.indexOf(u'>', lt);
            if (gt < 0)
                break;
            const QStringView tag = Text.mid(lt + 1, gt - lt - 1);
            if (tag.startsWith(u'/')) {
                const auto o = open.find(tag.mid(1));
                // A closing tag without an opening is ignored. An opening that never closes gets
                // no entry in CloseOf, which next takes as the end of its level.
                if (o != open.end() && !o->empty()) {
                    CloseOf.insert(o->back(), lt);
                    o->pop_back();
                }
            } else {
                open[tag].push_back(lt);
            }
            pos = gt + 1;
        }
    }

    // The next element from Pos, before To: its name and body; Pos moves past
    // it. False at the end, or at an element that does not close before To.
    bool next(qsizetype &Pos, qsizetype To, QStringView &Name, qsizetype &BodyFrom,
              qsizetype &BodyTo) const
    {
        for (;;) {
            if (Pos >= To)
                return false;
            const qsizetype lt = Text.indexOf(u'<', Pos);
            const qsizetype gt = lt < 0 ? -1 : Text.indexOf(u'>', lt);
            if (gt < 0 || gt >= To)
                return false;
            Name = Text.mid(lt + 1, gt - lt - 1);
            const auto close = CloseOf.constFind(lt);
            // The closing tag is 3 characters longer than the name. In "<ab>x</ab>" it starts at
            // 5, so the element ends at 5 + 2 + 3 = 10 and fits when To is at least 10. Nothing
            // after an element that fails this test is read at the same level.
            if (close == CloseOf.cend() || close.value() + Name.size() + 3 > To)
                return false;
            BodyFrom = gt + 1;
            BodyTo = close.value();
            Pos = close.value() + Name.size() + 3;
            // A "<>" and "</>" pair is passed over together with its content.
            if (!Name.isEmpty())
                return true;
        }
    }

    // Reads the elements between From and To into Root: its properties, and
    // the items of collections. Nested objects are read with a stack of their
    // own, not by recursion: a file may nest thousands of levels deep.
    void read(TXMLPersistent &Root, qsizetype From, qsizetype To) const
    {
        struct TFrame {
            TXMLPersistent *Object;
            TXMLCollection *Collection; // when Object is one
            QString ItemTag;
            TXMLProperties Props;
            QString Property; // the property it was reached by, empty for items
            qsizetype Pos, To;
        };
        std::vector<TFrame> frames;
        const auto enter = [&](TXMLPersistent *Object, const QString &Property, qsizetype F,
                               qsizetype T) {
            auto *collection = dynamic_cast<TXMLCollection *>(Object);
            // Reading replaces the items of a collection. Without this, loading twice would append
            // a second set.
            if (collection)
                collection->Clear();
            frames.push_back({Object, collection,
                              collection ? collection->getItemTagName() : QString(),
                              Object->properties(), Property, F, T});
        };
        enter(&Root, QString(), From, To);
        try {
            while (!frames.empty()) {
                // This reference dies when enter adds a frame, as the vector may move its
                // contents. Each branch that calls enter therefore continues at once and must not
                // touch f afterwards.
                TFrame &f = frames.back();
                QStringView name;
                qsizetype bodyFrom = 0, bodyTo = 0;
                // The position in the frame is moved past the element before a child is entered,
                // so the parent resumes behind it once the child's frame is popped.
                if (!next(f.Pos, f.To, name, bodyFrom, bodyTo)) {
                    frames.pop_back();
                    continue;
                }
                // Items are tested before properties, and their tag must match in letter case,
                // while property names need not. An item with an empty body is still added and
                // keeps the values it was created with.
                if (f.Collection && name == f.ItemTag) {
                    enter(f.Collection->Add(), QString(), bodyFrom, bodyTo);
                    continue;
                }
                const QString property = name.toString();
                const TXMLProperty *p = f.Props.Find(property);
                // Elements without a matching property are skipped, so text with additional
                // elements still loads. An empty body leaves the field with the value it had.
                if (!p || bodyFrom >= bodyTo)
                    continue;
                // Objects of our own classes are read on the stack of frames; any
                // other object offering the XML-object interface reads its own text.
                TXMLPersistent *own = p->Persistent;
                if (!own && p->Kind == TXMLPropertyKind::Interface && *p->Interface)
                    own = dynamic_cast<TXMLPersistent *>(*p->Interface);
                if (own) {
                    enter(own, property, bodyFrom, bodyTo);
                    continue;
                }
                readGuarded(p, property,
                            [&] { p->Read(Text.mid(bodyFrom, bodyTo - bodyFrom).toString()); });
            }
        } catch (const EXMLException &e) {
            // Each nested object names itself, innermost first.
            QString message = e.Message();
            // Frames of items carry no property name and add nothing. An error M in Inner, itself
            // a property of Outer, becomes "((M)Error with property - Inner)Error with property -
            // Outer".
            for (auto f = frames.rbegin(); f != frames.rend(); ++f)
                if (!f->Property.isEmpty())
                    message =
                        u'(' + message + QStringLiteral(")Error with property - ") + f->Property;
            throw EXMLException(message);
        }
    }

    // A view, not a copy: the string passed in has to live as long as the index.
    QStringView Text;
    QHash<qsizetype, qsizetype> CloseOf; // "<" of an opening tag -> "<" of its closing tag
};

void TXMLPersistent::setProperty(const TXMLProperties &Props, const QString &Name,
                                 const QString &Text)
{
    // Applies the reader's rule to a single property: an unknown name or empty text changes
    // nothing. A nested object is filled through its Read function.
    const TXMLProperty *p = Props.Find(Name);
    if (!p || Text.isEmpty())
        return;
    readGuarded(p, Name, [&] { p->Read(Text); });
}

void TXMLPersistent::SetElementText(const QString &Text)
{
    // Properties that Text does not mention keep their values. When a value fails to convert, the
    // exception leaves those read before it already changed.
    TXMLElementIndex(Text).read(*this, 0, Text.size());
}

QString TXMLPersistent::getDTDElements() const
{
    QString out;
    QString inner;
    for (const TXMLProperty &p : properties().Sorted()) {
        QString model = QStringLiteral("#PCDATA");
        if (nested(p.Kind)) {
            // Interface points at the field and is followed now, Object at the object itself. The
            // declarations of nested objects are gathered in inner and placed after all of this
            // object's own.
            const IXMLWorksObject *object = p.Interface ? *p.Interface : p.Object;
            model = object ? object->getDTDSequence() : QString();
            if (object)
                inner += object->getDTDElements();
        }
        out += QStringLiteral("<!ELEMENT ") + p.Name + u'(' + model + QStringLiteral(")>") + kCRLF;
    }
    return out + inner;
}

// Uses the order of getPropertiesXML, so the sequence declared agrees with the one written.
QString TXMLPersistent::getDTDSequence() const
{
    QStringList names;
    for (const TXMLProperty &p : properties().Sorted())
        names << p.Name;
    return names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------
// Tags

QString CollectionTagName(const QString &ClassName)
{
    // The first letter is dropped and the part before "Collection" kept: "TPersonCollection" gives
    // "Person-list". A class name without that word gives "-list".
    const QString rest = ClassName.mid(1);
    const qsizetype p = rest.indexOf(QLatin1String("Collection"));
    return (p < 0 ? QString() : rest.left(p)) + QStringLiteral("-list");
}

// "TPersonCollectionItem" gives "Person". A name without "Collection" gives an empty tag.
QString ItemTagName(const QString &ClassName)
{
    const QString rest = ClassName.mid(1);
    const qsizetype p = rest.indexOf(QLatin1String("Collection"));
    return p < 0 ? QString() : rest.left(p);
}

namespace {

// Finds the element named Tag (any letter case) at the top of Text, past a
// DOCTYPE section and the XML declaration; true when found.
bool rootElementText(const QString &Text, const QString &Tag, QString &Body)
{
    qsizetype pos = 0;
    // The declarations in a DOCTYPE section start with "<" and have no closing tags, so the search
    // begins behind its "]>". Anything before the section is passed over with it.
    const qsizetype doctype = Text.indexOf(QLatin1String("<!DOCTYPE "));
    if (doctype >= 0) {
        const qsizetype end = Text.indexOf(QLatin1String("]>"), doctype);
        if (end >= 0)
            pos = end + 2;
    }
    while (pos >= 0 && pos < Text.size()) {
        const qsizetype lt = Text.indexOf(u'<', pos);
        const qsizetype gt = lt < 0 ? -1 : Text.indexOf(u'>', lt);
        if (gt < 0)
            return false;
        const QString name = Text.mid(lt + 1, gt - lt - 1);
        // The declaration has no closing tag; looking for one would set pos to -1 and end the
        // search.
        if (name.left(4).compare(QLatin1String("?xml"), Qt::CaseInsensitive) == 0) {
            pos = gt + 1;
            continue;
        }
        // The closing tag is sought with the name as spelled in the text, and only then is the
        // name compared with Tag. An element of another name is stepped over whole, so a match
        // nested inside it is not found.
        const QString body = XMLElementText(Text, pos, name);
        if (name.compare(Tag, Qt::CaseInsensitive) == 0 && pos >= 0) {
            Body = body;
            return true;
        }
    }
    return false;
}

} // namespace

QString TXMLCollectionItem::getTagName() const
{
    return ItemTagName(ClassName());
}

QString TXMLCollectionItem::XML() const
{
    const QString tag = getTagName();
    return u'<' + tag + u'>' + ElementText() + QStringLiteral("</") + tag + u'>';
}

void TXMLCollectionItem::SetXML(const QString &Text)
{
    QString body;
    // Without a matching root element an empty text is set, which leaves the item's properties as
    // they are.
    SetElementText(rootElementText(Text, getTagName(), body) ? body : QString());
}

// The position is searched for by address and not stored, so deleting or sorting needs no
// renumbering. An item outside any collection gives -1.
int TXMLCollectionItem::Index() const
{
    if (!m_collection)
        return -1;
    const auto &items = m_collection->m_items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Collections

TXMLCollection::TXMLCollection(TXMLCollectionItemClass ItemClass)
    : m_itemClass(std::move(ItemClass))
{
}

TXMLCollection::~TXMLCollection() = default;

QString TXMLCollection::getTagName() const
{
    return CollectionTagName(ClassName());
}
QString TXMLCollection::getItemTagName() const
{
    // The class name is known only from an instance, so the first call creates a short-lived item
    // to ask it and keeps the answer.
    if (m_itemClass.ClassName.isEmpty())
        m_itemClass.ClassName = m_itemClass.Create()->ClassName();
    return ItemTagName(m_itemClass.ClassName);
}

// The collection owns the item. The pointer returned stays valid while other items are added or
// sorted, and ends with Delete, Clear, a new read or the collection itself.
TXMLCollectionItem *TXMLCollection::Add()
{
    m_items.push_back(m_itemClass.Create());
    m_items.back()->m_collection = this;
    return m_items.back().get();
}

void TXMLCollection::Clear()
{
    m_items.clear();
}

void TXMLCollection::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    m_items.erase(m_items.begin() + Index);
}

TXMLCollectionItem *TXMLCollection::GetXMLCollectionItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EXMLException(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[size_t(Index)].get();
}

void TXMLCollection::SetXMLCollectionItem(int Index, const TXMLCollectionItem *Value)
{
    // Fetched first, so a bad index throws even when Value is null. The contents are copied by way
    // of their XML text; the item at Index remains the same object.
    TXMLCollectionItem *item = GetXMLCollectionItem(Index);
    if (Value && Value != item)
        item->SetElementText(Value->ElementText());
}

QString TXMLCollection::ElementText() const
{
    QString out = getPropertiesXML();
    const QString tag = getItemTagName();
    // The tag has to be the one the reader compares elements with, so both take it from
    // getItemTagName.
    for (const auto &item : m_items)
        out += u'<' + tag + u'>' + item->ElementText() + QStringLiteral("</") + tag + u'>' + kCRLF;
    return out;
}

QString TXMLCollection::XML() const
{
    const QString tag = getTagName();
    return u'<' + tag + u'>' + ElementText() + QStringLiteral("</") + tag + u'>';
}

void TXMLCollection::SetXML(const QString &Text)
{
    QString body;
    // When the root element is missing, the empty text still empties the collection.
    SetElementText(rootElementText(Text, getTagName(), body) ? body : QString());
}

void TXMLCollection::SaveToStream(QIODevice *Stream) const
{
    if (!Stream)
        throw EXMLIOException(QStringLiteral("Could not save to Stream: Stream is not assigned"));
    const QByteArray bytes = (QStringLiteral("<?xml version = \"1.0\"?>") + XML()).toUtf8();
    // The whole document goes out in one call, and a partial write is treated as a failure too.
    if (Stream->write(bytes) != bytes.size())
        throw EXMLIOException(QStringLiteral("Could not save to Stream: ") + Stream->errorString());
}

void TXMLCollection::LoadFromStream(QIODevice *Stream)
{
    if (!Stream)
        throw EXMLIOException(QStringLiteral("Could not load from Stream: Stream is not assigned"));
    // Reads from the stream's current position to its end.
    SetXML(QString::fromUtf8(Stream->readAll()));
}

void TXMLCollection::SaveToFile(const QString &FileName) const
{
    platform::CheckedFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EXMLIOException(f.errorString());
    SaveToStream(&f);
    // Reached only when SaveToStream has returned normally; a failed write leaves through its
    // exception without a commit.
    if (!f.commit())
        throw EXMLIOException(f.errorString());
}

void TXMLCollection::LoadFromFile(const QString &FileName)
{
    // A file that does not exist yields empty text, so the collection ends up empty and no
    // exception is thrown.
    SetXML(ReadXMLFileText(FileName));
}

QString TXMLCollection::getSubsetElementText(int Start, int Ct) const
{
    if (Start < 0 || Start >= Count())
        throw EXMLException(QStringLiteral("Invalid Start (%1)").arg(Start));
    // Start must name an existing item, but Ct may be 0, which gives the properties alone. With 5
    // items and Start 3, a Ct of 2 is accepted and 3 is not.
    if (Ct < 0 || Start + Ct > Count())
        throw EXMLException(QStringLiteral("Invalid Ct (%1)").arg(Ct));
    QString out = getPropertiesXML();
    for (int i = Start; i < Start + Ct; ++i)
        out += m_items[size_t(i)]->XML() + kCRLF;
    return out;
}

QString TXMLCollection::getDTDSequence() const
{
    QStringList names;
    for (const TXMLProperty &p : properties().Sorted())
        names << p.Name;
    if (names.isEmpty())
        return getItemTagName() + u'*';
    return getItemTagName() + QStringLiteral("*, ") + names.join(QStringLiteral(", "));
}

TXMLCollectionItem *TXMLCollection::FindStr(const QString &Value,
                                            const TCollectionStringCompare &Compare) const
{
    // A binary search, so the items must already be in the order Compare implies, with a negative
    // result when Value comes before the item. Of several equal items any one may be returned. An
    // empty collection starts with hi at -1 and gives null.
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(Value, m_items[size_t(mid)].get());
        if (c == 0)
            return m_items[size_t(mid)].get();
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

TXMLCollectionItem *TXMLCollection::FindInt(int Value,
                                            const TCollectionIntegerCompare &Compare) const
{
    // The same search as FindStr with an integer key, and the same need for sorted items.
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(Value, m_items[size_t(mid)].get());
        if (c == 0)
            return m_items[size_t(mid)].get();
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

void TXMLCollection::Sort(
    const std::function<int(const TXMLCollectionItem *, const TXMLCollectionItem *)> &Compare)
{
    // Only the owning pointers move, so item addresses stay valid while their Index changes. Items
    // that compare equal keep their relative order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const auto &a, const auto &b) { return Compare(a.get(), b.get()) < 0; });
}

QString ReadXMLFileText(const QString &FileName)
{
    QFile f(FileName);
    // A missing file counts as empty text, whereas one that exists but cannot be opened is an
    // error.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EXMLIOException(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

} // namespace foundation
