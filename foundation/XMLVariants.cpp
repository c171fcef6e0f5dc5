#include "foundation/XMLVariants.h"

#include "foundation/XMLWorks2.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace foundation {

namespace {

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
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return v.toDate().startOfDay().toString(Qt::ISODateWithMs);
    default:
        return v.toString();
    }
}

[[noreturn]] void invalid(const QString &text, int code)
{
    throw EXMLException(QStringLiteral("Could not convert variant of type (%1) into type (%2): %3")
                            .arg(QStringLiteral("String"))
                            .arg(code)
                            .arg(text));
}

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

} // namespace

int VariantTypeCode(const QVariant &Value)
{
    if (!Value.isValid())
        return varEmpty;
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
        return varUnknown;
    }
}

QString VariantToXML(const QVariant &Value)
{
    const int code = VariantTypeCode(Value);
    QString data;
    if (code == varNull)
        data = QStringLiteral("null");
    else if (code & varArray)
        data = TVarArrayEncoder(Value.toList()).Text();
    else if (isSimple(code))
        data = XMLEscapeUnicode(scalarText(Value));
    return QStringLiteral("<VariantType>%1</VariantType><VariantData>").arg(code) + data +
           QStringLiteral("</VariantData>");
}

void XMLToVariant(const QString &Text, QVariant &Value)
{
    qsizetype pos = 0;
    const QString typeText = XMLTextBetween(Text, pos, QStringLiteral("<VariantType>"),
                                            QStringLiteral("</VariantType>"));
    if (pos < 0)
        return;
    bool ok = false;
    const int code = typeText.trimmed().toInt(&ok) & ~0x4000; // by-reference flag
    if (!ok)
        throw EXMLException(QStringLiteral("Invalid variant type (%1)").arg(typeText));
    const QString data = XMLElementText(Text, pos, QStringLiteral("VariantData"));
    if (code & varArray) {
        TVarArrayDecoder(data, Value).Decode();
        return;
    }
    if (code == varDispatch || code == varUnknown)
        return; // no object offers the XML-object interface
    if (code == varNull) {
        Value = QVariant::fromValue(nullptr);
        return;
    }
    Value = isSimple(code) || code == varEmpty ? parseScalar(XMLUnescape(data), code) : QVariant();
}

// ---------------------------------------------------------------------------
// Arrays

QString TVarArrayEncoder::TypeText() const
{
    return QString::number(varArray | varVariant);
}
QString TVarArrayEncoder::DimCountText() const
{
    return QStringLiteral("1");
}

QString TVarArrayEncoder::BoundText(int Dim) const
{
    Q_UNUSED(Dim);
    return QStringLiteral("0:%1").arg(m_array.size() - 1);
}

QString TVarArrayEncoder::ElementsText() const
{
    QString out;
    for (qsizetype k = 0; k < m_array.size(); ++k) {
        const QString tag = QStringLiteral("ArrayElement%1").arg(k);
        out += u'<' + tag + u'>' + VariantToXML(m_array.at(k)) + QStringLiteral("</") + tag + u'>';
    }
    return out;
}

QString TVarArrayEncoder::Text() const
{
    return QStringLiteral("<VariantType>") + TypeText() + QStringLiteral("</VariantType>") +
           QStringLiteral("<DimCount>") + DimCountText() + QStringLiteral("</DimCount>") +
           QStringLiteral("<DimBound1>") + BoundText(1) + QStringLiteral("</DimBound1>") +
           QStringLiteral("<VariantArrayElements>") + ElementsText() +
           QStringLiteral("</VariantArrayElements>");
}

void TVarArrayDecoder::Decode()
{
    qsizetype pos = 0;
    const int type = XMLTextBetween(m_text, pos, QStringLiteral("<VariantType>"),
                                    QStringLiteral("</VariantType>"))
                         .trimmed()
                         .toInt();
    pos = 0;
    const int dims = XMLElementText(m_text, pos, QStringLiteral("DimCount")).trimmed().toInt();
    // Arrays of several dimensions are read into one list in storage order.
    qint64 count = dims > 0 ? 1 : 0;
    for (int d = 1; d <= dims; ++d) {
        pos = 0;
        const QString bound = XMLElementText(m_text, pos, QStringLiteral("DimBound%1").arg(d));
        const QStringList lh = bound.split(u':');
        if (lh.size() != 2)
            throw EXMLException(QStringLiteral("Invalid array bound (%1)").arg(bound));
        const qint64 span = lh[1].trimmed().toLongLong() - lh[0].trimmed().toLongLong() + 1;
        count = span <= 0 || span > (1 << 24) ? 0 : count * span;
    }
    pos = 0;
    const QString elements = XMLElementText(m_text, pos, QStringLiteral("VariantArrayElements"));
    const int elementType = type & 0xFFF;
    QVariantList list;
    qsizetype at = 0;
    for (qint64 k = 0; k < count && at >= 0; ++k) {
        const QString text = XMLElementText(elements, at, QStringLiteral("ArrayElement%1").arg(k));
        if (at < 0)
            break;
        QVariant v;
        if (elementType == varVariant)
            XMLToVariant(text, v);
        else
            v = parseScalar(XMLUnescape(text), elementType);
        list.append(v);
    }
    m_value = list;
}

} // namespace foundation
