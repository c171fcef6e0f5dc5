/*
 * Turns variants into XML text and back, led by a numeric type code that travels with each value.
 * VariantToXML works out the code and writes it beside the data; XMLToVariant reads the code first
 * and lets it choose the parser, and text that does not fit raises EXMLException. Arrays pass
 * through an encoder and a decoder that treat one element at a time, and elements of variant type
 * call the two entry points again, so arrays can nest. Objects read and write their own text, so
 * when reading, the object must already be in the value.
 */
#include "foundation/XMLVariants.h"

#include "foundation/XMLWorks2.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace foundation {

namespace {

// Tells which codes are held as one plain text. Both ranges rest on the numeric order of the
// codes, so a new code placed inside one would count as simple too.
bool isSimple(int code)
{
    return (code >= varSmallint && code <= varOleStr) || code == varError || code == varBoolean ||
           (code >= varShortInt && code <= varUInt64) || code == 72 || code == varString ||
           code == varUString;
}

// Values are written in one fixed form whatever the locale: "1.5",
// "2024-03-01T13:45:00.000", "True".
QString scalarText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
    case QMetaType::Double:
        // Writes the fewest digits that read back as the same double, so 0.1 stays "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        // A bare date is written as the start of its day, in the form of a date with time, and so
        // reads back as a QDateTime.
        return v.toDate().startOfDay().toString(Qt::ISODateWithMs);
    default:
        return v.toString();
    }
}

[[noreturn]] void invalid(const QString &text, int code)
{
    // The text is filled in last, so a "%2" inside it is not taken for a place marker.
    throw EXMLException(QStringLiteral("Could not convert variant of type (%1) into type (%2): %3")
                            .arg(QStringLiteral("String"))
                            .arg(code)
                            .arg(text));
}

// Reads text that is already unescaped. A code without a case of its own ends up as a string, so
// callers must sort out unsupported codes beforehand.
QVariant parseScalar(const QString &text, int code)
{
    bool ok = true;
    QVariant v;
    switch (code) {
    case varEmpty:
        return QVariant();
    case varNull:
        return QVariant::fromValue(nullptr);
    case varSmallint:
        v = QVariant::fromValue(text.toShort(&ok));
        break;
    case varInteger:
        v = QVariant(text.toInt(&ok));
        break;
    case varSingle:
        v = QVariant::fromValue(text.toFloat(&ok));
        break;
    case varDouble:
    case varCurrency:
        v = QVariant(text.toDouble(&ok));
        // The fixed form is tried first, so "1.5" means the same everywhere. Only when that fails
        // is the default locale asked, which accepts "1,5" where the comma is the decimal sign.
        if (!ok)
            v = QVariant(QLocale().toDouble(text, &ok));
        break;
    case varDate: {
        QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
        ok = d.isValid();
        v = QVariant(d);
        break;
    }
    case varBoolean:
        // The number 1 is refused here; array elements, which write booleans as numbers, are
        // converted in readElement before they get this far.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == u"-1")
            v = QVariant(true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == u"0")
            v = QVariant(false);
        else
            ok = false;
        break;
    case varShortInt:
        v = QVariant::fromValue(qint8(text.toShort(&ok)));
        break;
    case varByte:
        v = QVariant::fromValue(uchar(text.toUShort(&ok)));
        break;
    case varWord:
        v = QVariant::fromValue(text.toUShort(&ok));
        break;
    case varLongWord:
        v = QVariant(text.toUInt(&ok));
        break;
    case varInt64:
        v = QVariant(text.toLongLong(&ok));
        break;
    case varUInt64:
        v = QVariant(text.toULongLong(&ok));
        break;
    case varError:
        v = QVariant(text.toInt(&ok));
        break;
    default: // the string types
        v = QVariant(text);
        break;
    }
    if (!ok)
        invalid(text, code);
    return v;
}

// The object a variant holds that offers the XML-object interface, if any.
IXMLWorksObject *interfaceOf(const QVariant &v)
{
    // An object can be held as the interface pointer itself or as a QObject pointer that is asked
    // for the interface. Callers must expect null.
    if (v.metaType() == QMetaType::fromType<IXMLWorksObject *>())
        return v.value<IXMLWorksObject *>();
    if (v.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return XMLWorksObjectOf(v.value<QObject *>());
    return nullptr;
}

bool isInterfaceCode(int code)
{
    return code == varDispatch || code == varUnknown;
}

bool isStringCode(int code)
{
    return code == varOleStr || code == varString || code == varUString || code == 72;
}

// One element of a typed array.
QString elementText(const QVariant &v, int type)
{
    // Nested variants and objects deliver finished markup, so they return before the escaping
    // below; escaping them again would turn their tags into plain text.
    if (type == varVariant)
        return VariantToXML(v);
    if (isInterfaceCode(type)) {
        const IXMLWorksObject *o = interfaceOf(v);
        return o ? o->getElementText() : QString();
    }
    if (type == varBoolean) // as the 16-bit value: true is 65535
        return v.toBool() ? QStringLiteral("65535") : QStringLiteral("0");
    // Strings are escaped like every other value, so that a "<" in one cannot end
    // its element.
    if (isStringCode(type))
        return XMLEscapeUnicode(v.toString());
    return XMLEscapeUnicode(scalarText(v));
}

void readElement(const QString &text, int type, QVariant &v)
{
    // Variants and objects get the raw text because it is markup of their own; only plain values
    // are unescaped.
    if (type == varVariant) {
        XMLToVariant(text, v);
    } else if (isInterfaceCode(type)) {
        // No object is created here: without one in v, the text is passed over.
        if (IXMLWorksObject *o = interfaceOf(v))
            o->setElementText(text);
    } else if (XMLUnescape(text).isEmpty()) {
        return; // an empty element leaves the value as it was
    } else if (type == varBoolean) {
        const QString t = XMLUnescape(text);
        bool ok = false;
        const int n = t.toInt(&ok);
        // Any number but 0 is true, which covers both "65535" and "-1"; words such as "True" go on
        // to parseScalar.
        v = ok ? QVariant(n != 0) : parseScalar(t, varBoolean);
    } else {
        v = parseScalar(XMLUnescape(text), type);
    }
}

// The reader accepts no array of more elements than this, whatever a file claims.
constexpr qsizetype kMaxArrayElements = qsizetype(1) << 24;

} // namespace

// ---------------------------------------------------------------------------
// Arrays of several dimensions

qsizetype TVarArray::CountFor(const QList<QPair<int, int>> &Bounds)
{
    // Returns 0 for anything that cannot be a usable array: no bounds, a high bound below the low
    // one, or too many elements. Bounds 0:2 and 1:4 give 3 * 4 = 12.
    if (Bounds.isEmpty())
        return 0;
    qint64 count = 1;
    for (const auto &[low, high] : Bounds) {
        // Computed in 64 bits, since the distance between two int bounds may not fit an int.
        const qint64 span = qint64(high) - qint64(low) + 1;
        if (span <= 0 || span > kMaxArrayElements)
            return 0;
        // Both factors are at most 2^24 here, so the product cannot overflow before it is checked.
        count *= span;
        if (count > kMaxArrayElements)
            return 0;
    }
    return qsizetype(count);
}

TVarArray TVarArray::Create(const QList<QPair<int, int>> &Bounds, int ElementType)
{
    TVarArray a;
    a.ElementType = ElementType;
    a.Bounds = Bounds;
    const qsizetype n = CountFor(Bounds);
    // Numbers start at 0 and booleans false, as a new array of the type holds them.
    QVariant blank;
    // Dates, variants and objects start out as invalid variants, because "0" is not a date and the
    // others have no neutral value.
    if (isSimple(ElementType) && !isStringCode(ElementType) && ElementType != varDate)
        blank = ElementType == varBoolean ? QVariant(false)
                                          : parseScalar(QStringLiteral("0"), ElementType);
    else if (isStringCode(ElementType))
        blank = QString();
    a.Elements.reserve(n);
    for (qsizetype k = 0; k < n; ++k)
        a.Elements.append(blank);
    return a;
}

qsizetype TVarArray::Offset(const QList<int> &Index) const
{
    if (Index.size() != Bounds.size() || Elements.isEmpty())
        return -1;
    qsizetype offset = 0, stride = 1;
    for (qsizetype d = 0; d < Bounds.size(); ++d) {
        const auto &[low, high] = Bounds.at(d);
        if (Index.at(d) < low || Index.at(d) > high)
            return -1;
        // The first index runs fastest. With bounds 0:2 and 1:4, index {2, 3} is 2 * 1 + (3 - 1) *
        // 3 = 8. The order of the elements in the XML follows from this.
        offset += qsizetype(Index.at(d) - low) * stride;
        stride *= qsizetype(high - low + 1);
    }
    // Bounds and Elements are separate fields, so an index within the bounds is still checked
    // against the elements really held.
    return offset < Elements.size() ? offset : -1;
}

QVariant TVarArray::At(const QList<int> &Index) const
{
    const qsizetype k = Offset(Index);
    // An index outside the array looks the same to the caller as an element that was never set.
    return k < 0 ? QVariant() : Elements.at(k);
}

void TVarArray::Set(const QList<int> &Index, const QVariant &Value)
{
    const qsizetype k = Offset(Index);
    if (k >= 0)
        Elements[k] = Value;
}

// ---------------------------------------------------------------------------
// Values

int VariantTypeCode(const QVariant &Value)
{
    if (!Value.isValid())
        return varEmpty;
    // The class and pointer types are tested first because the switch below knows only built-in
    // type ids.
    if (Value.metaType() == QMetaType::fromType<TVarArray>())
        return varArray | Value.value<TVarArray>().ElementType;
    if (Value.metaType() == QMetaType::fromType<IXMLWorksObject *>())
        return varUnknown;
    if (Value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return varDispatch;
    switch (Value.typeId()) {
    case QMetaType::Nullptr:
        return varNull;
    case QMetaType::Bool:
        return varBoolean;
    case QMetaType::Short:
        return varSmallint;
    case QMetaType::Int:
    case QMetaType::Long:
        return varInteger;
    case QMetaType::SChar:
    case QMetaType::Char:
        return varShortInt;
    case QMetaType::UChar:
        return varByte;
    case QMetaType::UShort:
        return varWord;
    case QMetaType::UInt:
    case QMetaType::ULong:
        return varLongWord;
    case QMetaType::LongLong:
        return varInt64;
    case QMetaType::ULongLong:
        return varUInt64;
    case QMetaType::Float:
        return varSingle;
    case QMetaType::Double:
        return varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return varDate;
    case QMetaType::QString:
        return varUString;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return varArray | varVariant;
    default:
        // Other types are treated as objects. If no interface is found in the value, its data is
        // written empty and no error is raised.
        return varUnknown;
    }
}

QString VariantToXML(const QVariant &Value)
{
    // An invalid variant matches none of the branches below, so it is written as its code with
    // empty data.
    const int code = VariantTypeCode(Value);
    QString data;
    if (code == varNull)
        data = QStringLiteral("null");
    else if ((code & varArray) && Value.metaType() == QMetaType::fromType<TVarArray>())
        data = TVarArrayEncoder(Value.value<TVarArray>()).Text();
    else if (code & varArray)
        data = TVarArrayEncoder(Value.toList()).Text();
    else if (isInterfaceCode(code))
        data = elementText(Value, code); // the object's own lines, as they are
    else if (isSimple(code))
        data = XMLEscapeUnicode(scalarText(Value));
    // The data is joined on after arg has run, so a "%1" in it stays as it is.
    return QStringLiteral("<VariantType>%1</VariantType><VariantData>").arg(code) + data +
           QStringLiteral("</VariantData>");
}

void XMLToVariant(const QString &Text, QVariant &Value)
{
    qsizetype pos = 0;
    const QString typeText = XMLTextBetween(Text, pos, QStringLiteral("<VariantType>"),
                                            QStringLiteral("</VariantType>"));
    // Without a type tag the value is left as it was; a tag that holds no number raises an
    // exception instead.
    if (pos < 0)
        return;
    bool ok = false;
    const int code = typeText.trimmed().toInt(&ok) & ~0x4000; // by-reference flag
    if (!ok)
        throw EXMLException(QStringLiteral("Invalid variant type (%1)").arg(typeText));
    const QString data = XMLElementText(Text, pos, QStringLiteral("VariantData"));
    if (code & varArray) {
        // The decoder works on Value itself, so that an array already in it can be reused along
        // with its objects.
        TVarArrayDecoder(data, Value).Decode();
        return;
    }
    if (isInterfaceCode(code)) {
        readElement(data, code, Value); // the object Value holds reads its own lines
        return;
    }
    if (code == varNull) {
        Value = QVariant::fromValue(nullptr);
        return;
    }
    // A code that is not supported gives an invalid variant, not an exception.
    Value = isSimple(code) || code == varEmpty ? parseScalar(XMLUnescape(data), code) : QVariant();
}

// ---------------------------------------------------------------------------
// Array encoding

TVarArrayEncoder::TVarArrayEncoder(const QVariantList &Array)
{
    m_array.ElementType = varVariant;
    // An empty list gets the bounds 0:-1, which CountFor reads as no elements, so it comes back
    // empty.
    m_array.Bounds = {{0, int(Array.size()) - 1}};
    m_array.Elements = Array;
}

QString TVarArrayEncoder::TypeText() const
{
    return QString::number(varArray | m_array.ElementType);
}

QString TVarArrayEncoder::DimCountText() const
{
    return QString::number(m_array.DimCount());
}

// Dim counts from 1, as the DimBound tags do; outside the range the text is empty. Bounds 1 and 4
// give "1:4".
QString TVarArrayEncoder::BoundText(int Dim) const
{
    if (Dim < 1 || Dim > m_array.DimCount())
        return QString();
    const auto &[low, high] = m_array.Bounds.at(Dim - 1);
    return QStringLiteral("%1:%2").arg(low).arg(high);
}

QString TVarArrayEncoder::ElementsText() const
{
    QString out;
    for (qsizetype k = 0; k < m_array.Elements.size(); ++k) {
        // Elements are numbered from 0 by their flat position, whatever the number of dimensions;
        // the bounds are what gives a position its indexes back.
        const QString tag = QStringLiteral("ArrayElement%1").arg(k);
        out += u'<' + tag + u'>' + elementText(m_array.Elements.at(k), m_array.ElementType) +
               QStringLiteral("</") + tag + u'>';
    }
    return out;
}

QString TVarArrayEncoder::Text() const
{
    QString out = QStringLiteral("<VariantType>") + TypeText() + QStringLiteral("</VariantType>") +
                  QStringLiteral("<DimCount>") + DimCountText() + QStringLiteral("</DimCount>");
    for (int d = 1; d <= m_array.DimCount(); ++d)
        out += QStringLiteral("<DimBound%1>").arg(d) + BoundText(d) +
               QStringLiteral("</DimBound%1>").arg(d);
    return out + QStringLiteral("<VariantArrayElements>") + ElementsText() +
           QStringLiteral("</VariantArrayElements>");
}

void TVarArrayDecoder::Decode()
{
    qsizetype pos = 0;
    const QString typeText = XMLTextBetween(m_text, pos, QStringLiteral("<VariantType>"),
                                            QStringLiteral("</VariantType>"));
    bool ok = false;
    // The mask drops the array flag and keeps the element type. A text that is no number is caught
    // by ok on the next line.
    const int elementType = typeText.trimmed().toInt(&ok) & 0xFFF;
    if (!ok)
        throw EXMLException(QStringLiteral("Invalid variant type (%1)").arg(typeText));
    pos = 0;
    // A missing or unreadable count becomes 0, which leads to an array without bounds or elements.
    const int dims = XMLElementText(m_text, pos, QStringLiteral("DimCount")).trimmed().toInt();
    QList<QPair<int, int>> bounds;
    for (int d = 1; d <= dims; ++d) {
        // Each bound is looked up from the start of the text, so the order of these tags does not
        // matter.
        pos = 0;
        const QString bound = XMLElementText(m_text, pos, QStringLiteral("DimBound%1").arg(d));
        const QStringList lh = bound.split(u':');
        bool lowOk = false, highOk = false;
        const int low = lh.value(0).trimmed().toInt(&lowOk);
        const int high = lh.value(1).trimmed().toInt(&highOk);
        if (lh.size() != 2 || !lowOk || !highOk)
            throw EXMLException(QStringLiteral("Invalid array bound (%1)").arg(bound));
        bounds.append({low, high});
    }
    // The array the value holds is filled in place when it has this shape, so that
    // objects among its elements read their own lines.
    TVarArray array;
    const bool typed = m_value.metaType() == QMetaType::fromType<TVarArray>();
    // Type and bounds must both agree. The array is copied, but pointers in it still lead to the
    // same objects.
    if (typed && m_value.value<TVarArray>().ElementType == elementType &&
        m_value.value<TVarArray>().Bounds == bounds)
        array = m_value.value<TVarArray>();
    else
        array = TVarArray::Create(bounds, elementType);
    pos = 0;
    const QString elements = XMLElementText(m_text, pos, QStringLiteral("VariantArrayElements"));
    qsizetype at = 0;
    // The bounds decide how many elements are read, not the text. The search moves on from the
    // last element, so they must stand in order; at the first one missing the reading stops and
    // the rest keep the values they had.
    for (qsizetype k = 0; k < array.Elements.size() && at >= 0; ++k) {
        const QString text = XMLElementText(elements, at, QStringLiteral("ArrayElement%1").arg(k));
        if (at < 0)
            break;
        readElement(text, elementType, array.Elements[k]);
    }
    // The counterpart of the encoder's list constructor: a one-dimensional variant array goes back
    // as a plain list, unless the value held a TVarArray before. The value is assigned only here,
    // so an element that raises an exception leaves it unassigned.
    if (!typed && dims == 1 && elementType == varVariant)
        m_value = array.Elements;
    else
        m_value = QVariant::fromValue(array);
}

} // namespace foundation
