#pragma once

// Collections whose content is written to XML and read back, driven by the
// properties each class registers. The snippet library (library.xml) and the
// macro file (macros.xml) are kept this way.
//
// Element names come from the class names ("TFolderCollection" gives
// "Folder-list", "TSnippetCollectionItem" gives "Snippet"), property elements
// from the property names, in order of their names. The reader is a scanner
// for exactly what the writer produces, not a general XML parser.

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace foundation {

class EXMLException : public std::runtime_error {
public:
    explicit EXMLException(const QString &Message)
        : std::runtime_error(Message.toStdString()), m_message(Message)
    {
    }
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

class EXMLIOException : public EXMLException {
public:
    using EXMLException::EXMLException;
};

// ---- escaping ----

// Strings: "&" and every character that is no letter, decimal digit,
// punctuation or white space become "&#xHH;" or "&#xHHHH;". White space and
// control characters at either end are escaped too, so that the blanks and
// line breaks around a value survive the trimming of the reader.
QString XMLEscapeUnicode(const QString &S);
// Identifiers and other 8-bit texts: everything outside a small safe set.
QString XMLEscape8Bit(const QString &S);
// Both rules: CDATA is taken as it is; otherwise the text is trimmed of the
// literal blanks and control characters at its ends and then the references
// are replaced (two-digit ones, and with UnicodeRule four-digit ones).
QString XMLUnescape(const QString &S, bool UnicodeRule = true);

// ---- the XML-object interface ----

// What an object offers to be written as element lines and read back from them by
// whatever holds it: a property of interface type, an object property, a variant.
// A QObject offers it by declaring the interface (Q_INTERFACES), so that qobject_cast
// finds it, as a COM object answers a query for the interface's identifier.
class IXMLWorksObject {
public:
    virtual ~IXMLWorksObject() = default;
    virtual QString getDTDElements() const = 0;
    virtual QString getDTDSequence() const = 0;
    virtual QString getElementText() const = 0;
    virtual void setElementText(const QString &Text) = 0;
};

// The interface a QObject is asked for; nullptr when it does not offer it.
IXMLWorksObject *XMLWorksObjectOf(QObject *Object);

// ---- properties ----

class TXMLPersistent;

enum class TXMLPropertyKind {
    Integer,
    RGBColor, // written as "$RRGGBB"
    Int64,
    Char,
    Enumeration, // booleans included
    Float,
    DateTime,
    Date,
    Time,
    String,
    XMLString,     // already XML: written and read unchanged
    XMLMIMEString, // refused
    Object,        // a nested collection or item
    StringList,
    Variant,
    Interface, // a property of the XML-object interface's type
};

struct TXMLProperty {
    QString Name;
    TXMLPropertyKind Kind;
    std::function<QString()> Write;              // the value text
    std::function<void(const QString &)> Read;   // from the raw element text
    IXMLWorksObject *Object = nullptr;           // Kind == Object
    TXMLPersistent *Persistent = nullptr;        // Kind == Object, one of our own classes
    IXMLWorksObject *const *Interface = nullptr; // Kind == Interface
};

// The properties an object registers, bound to its fields. Floats, dates and
// times are written in one fixed form ("1.5", "2024-03-01T13:45:00.000"),
// whatever the user's locale.
class TXMLProperties {
public:
    void Integer(const QString &Name, int *Field);
    void RGBColor(const QString &Name, int *Field);
    void Int64(const QString &Name, qint64 *Field);
    void Char(const QString &Name, QChar *Field);
    void Boolean(const QString &Name, bool *Field);
    void Enumeration(const QString &Name, int *Field, const QStringList &Names);
    void Float(const QString &Name, double *Field);
    void DateTime(const QString &Name, QDateTime *Field);
    void Date(const QString &Name, QDate *Field);
    void Time(const QString &Name, QTime *Field);
    void String(const QString &Name, QString *Field);
    void XMLString(const QString &Name, QString *Field);
    void XMLMIMEString(const QString &Name, QString *Field);
    void Object(const QString &Name, TXMLPersistent *Field);
    // An object of another kind: written through the XML-object interface when it offers
    // it, else empty and not read.
    void Object(const QString &Name, QObject *Field);
    void StringList(const QString &Name, QStringList *Field);
    void Variant(const QString &Name, QVariant *Field);
    // A property of the interface's type: the interface's element text, empty while the
    // field holds none; reading fills the object the field holds.
    void Interface(const QString &Name, IXMLWorksObject *const *Field);
    void Add(TXMLProperty Property);

    // In the order of the names compared without regard to ASCII case.
    std::vector<TXMLProperty> Sorted() const;
    // In the order they were registered.
    const std::vector<TXMLProperty> &InOrder() const { return m_props; }
    const TXMLProperty *Find(const QString &Name) const; // case-insensitive

private:
    std::vector<TXMLProperty> m_props;
};

// Where each element of a text closes, found in one pass over it.
struct TXMLElementIndex;

// Anything whose registered properties are written as element lines. It offers the
// XML-object interface, through which whatever holds it writes and reads it.
class TXMLPersistent : public IXMLWorksObject {
public:
    ~TXMLPersistent() override = default;
    virtual void DefineProperties(TXMLProperties &Properties) { Q_UNUSED(Properties); }

    virtual QString ElementText() const;
    // Reads the element lines of Text, nested objects and items included, in
    // one pass over it (TXMLElementIndex): in time linear in its size and
    // without recursion, however deeply its elements nest.
    void SetElementText(const QString &Text);

    QString getPropertiesXML() const;
    QString getDTDElements() const override;
    QString getDTDSequence() const override;
    QString getElementText() const override { return ElementText(); }
    void setElementText(const QString &Text) override { SetElementText(Text); }

protected:
    TXMLProperties properties() const;
    void setProperty(const TXMLProperties &Props, const QString &Name, const QString &Text);

private:
    friend struct TXMLElementIndex;
};

class TXMLCollection;

class TXMLCollectionItem : public TXMLPersistent {
public:
    virtual QString ClassName() const { return QStringLiteral("TXMLCollectionItem"); }
    virtual QString getTagName() const;

    QString XML() const;
    void SetXML(const QString &Text);

    TXMLCollection *Collection() const { return m_collection; }
    int Index() const;

private:
    friend class TXMLCollection;
    TXMLCollection *m_collection = nullptr;
};

// How a collection makes its items. The class name is asked of a first item
// when it is needed, unless given here.
struct TXMLCollectionItemClass {
    std::function<std::unique_ptr<TXMLCollectionItem>()> Create;
    QString ClassName;
};

template <class T> TXMLCollectionItemClass XMLItemClass()
{
    return {[] { return std::make_unique<T>(); }, QString()};
}

using TCollectionStringCompare =
    std::function<int(const QString &Value, const TXMLCollectionItem *Item2)>;
using TCollectionIntegerCompare = std::function<int(int Value, const TXMLCollectionItem *Item2)>;

class TXMLCollection : public TXMLPersistent {
public:
    explicit TXMLCollection(TXMLCollectionItemClass ItemClass);
    ~TXMLCollection() override;
    TXMLCollection(const TXMLCollection &) = delete;
    TXMLCollection &operator=(const TXMLCollection &) = delete;

    virtual QString ClassName() const { return QStringLiteral("TXMLCollection"); }
    virtual QString getTagName() const;
    QString getItemTagName() const;

    TXMLCollectionItem *Add();
    int Count() const { return int(m_items.size()); }
    void Clear();
    void Delete(int Index);
    TXMLCollectionItem *GetXMLCollectionItem(int Index) const;
    void SetXMLCollectionItem(int Index, const TXMLCollectionItem *Value);
    TXMLCollectionItem *Items(int Index) const { return GetXMLCollectionItem(Index); }
    template <class T> T *ItemAs(int Index) const
    {
        return static_cast<T *>(GetXMLCollectionItem(Index));
    }

    QString ElementText() const override;
    QString XML() const;
    void SetXML(const QString &Text);

    // Written to a sibling temporary file and renamed over the target.
    void SaveToFile(const QString &FileName) const;
    void LoadFromFile(const QString &FileName);
    void SaveToStream(QIODevice *Stream) const;
    void LoadFromStream(QIODevice *Stream);

    QString getSubsetElementText(int Start, int Ct) const;
    QString getDTDSequence() const override;

    TXMLCollectionItem *FindStr(const QString &Value,
                                const TCollectionStringCompare &Compare) const;
    TXMLCollectionItem *FindInt(int Value, const TCollectionIntegerCompare &Compare) const;
    void
    Sort(const std::function<int(const TXMLCollectionItem *, const TXMLCollectionItem *)> &Compare);

private:
    friend class TXMLCollectionItem;
    mutable TXMLCollectionItemClass m_itemClass;
    std::vector<std::unique_ptr<TXMLCollectionItem>> m_items;
};

// The tag of a collection or item class name, as described above.
QString CollectionTagName(const QString &ClassName);
QString ItemTagName(const QString &ClassName);

// The whole file as UTF-8; empty when it does not exist.
QString ReadXMLFileText(const QString &FileName);

// The element scanner. Positions are 0-based; -1 means "not found".
qsizetype XMLFindText(const QString &Text, const QString &What, qsizetype Start,
                      qsizetype Limit = -1);
QString XMLTextBetween(const QString &Text, qsizetype &Pos, const QString &Open,
                       const QString &Close);
QString XMLElementText(const QString &Text, qsizetype &Pos, const QString &TagName);

} // namespace foundation

Q_DECLARE_INTERFACE(foundation::IXMLWorksObject, "{FF809F5B-0856-4BFB-A1D0-7271DFD306A5}")
Q_DECLARE_METATYPE(foundation::IXMLWorksObject *)
