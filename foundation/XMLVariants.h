#pragma once

// Variant values in the XML form of the persistent collections:
// "<VariantType>" code "</VariantType><VariantData>" data "</VariantData>",
// with the variant type codes of the script engine. Arrays carry their
// dimensions and bounds and one "ArrayElement<k>" element per value.

#include <QList>
#include <QPair>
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

// A variant array of any number of dimensions, each with its own bounds, holding
// values of one variant type (varVariant: any). The elements are kept in storage
// order: the first dimension varies fastest, so of a 2 x 3 array [0..1, 0..2] the
// elements are (0,0) (1,0) (0,1) (1,1) (0,2) (1,2).
struct TVarArray {
    int ElementType = varVariant;
    QList<QPair<int, int>> Bounds; // low and high bound of each dimension
    QVariantList Elements;

    // An array of Bounds whose elements are empty values of the element type.
    static TVarArray Create(const QList<QPair<int, int>> &Bounds, int ElementType = varVariant);
    // The product of the dimensions' lengths; 0 when a dimension is empty or the product
    // would exceed what the reader accepts.
    static qsizetype CountFor(const QList<QPair<int, int>> &Bounds);
    int DimCount() const { return int(Bounds.size()); }
    // The storage offset of an index (one value per dimension); -1 outside the bounds.
    qsizetype Offset(const QList<int> &Index) const;
    QVariant At(const QList<int> &Index) const;
    void Set(const QList<int> &Index, const QVariant &Value);
    bool SameShape(const TVarArray &Other) const
    {
        return ElementType == Other.ElementType && Bounds == Other.Bounds;
    }
    bool operator==(const TVarArray &Other) const
    {
        return SameShape(Other) && Elements == Other.Elements;
    }
};

// The type code a QVariant is written with: a list is an array of variants, a
// TVarArray an array of its element type, an object offering the XML-object
// interface varUnknown (varDispatch for a QObject).
int VariantTypeCode(const QVariant &Value);

QString VariantToXML(const QVariant &Value);
// Reads what VariantToXML wrote; throws EXMLException for text that does not
// convert to the type named. An interface is read into the object Value holds (an
// object that offers the XML-object interface); an array into Value itself when
// Value is an array of the same dimensions, bounds and element type, else into a new
// one. One dimension of variants reads back as a list unless Value is a TVarArray.
void XMLToVariant(const QString &Text, QVariant &Value);

// The parts of an array's XML form.
class TVarArrayEncoder {
public:
    explicit TVarArrayEncoder(const QVariantList &Array);
    explicit TVarArrayEncoder(const TVarArray &Array) : m_array(Array) {}
    virtual ~TVarArrayEncoder() = default;
    virtual QString ElementsText() const;
    virtual QString BoundText(int Dim) const;
    virtual QString DimCountText() const;
    virtual QString TypeText() const;
    QString Text() const;

private:
    TVarArray m_array;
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

Q_DECLARE_METATYPE(foundation::TVarArray)
