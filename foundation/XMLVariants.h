#pragma once

// Variant values in the XML form of the persistent collections:
// "<VariantType>" code "</VariantType><VariantData>" data "</VariantData>",
// with the variant type codes of the script engine. Arrays carry their
// dimensions and bounds and one "ArrayElement<k>" element per value.

#include <QString>
#include <QVariant>

namespace foundation {

enum TVariantTypeCode {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 0x100,
    varUString = 0x102,
    varArray = 0x2000,
};

// The type code a QVariant is written with (a list is an array of variants).
int VariantTypeCode(const QVariant &Value);

QString VariantToXML(const QVariant &Value);
// Reads what VariantToXML wrote; throws EXMLException for text that does not
// convert to the type named.
void XMLToVariant(const QString &Text, QVariant &Value);

// The parts of an array's XML form.
class TVarArrayEncoder {
public:
    explicit TVarArrayEncoder(const QVariantList &Array) : m_array(Array) {}
    virtual ~TVarArrayEncoder() = default;
    virtual QString ElementsText() const;
    virtual QString BoundText(int Dim) const;
    virtual QString DimCountText() const;
    virtual QString TypeText() const;
    QString Text() const;

private:
    QVariantList m_array;
};

class TVarArrayDecoder {
public:
    TVarArrayDecoder(const QString &Text, QVariant &Value) : m_text(Text), m_value(Value) {}
    void Decode();

private:
    QString m_text;
    QVariant &m_value;
};

} // namespace foundation
