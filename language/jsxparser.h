#pragma once

// Tells JSX elements inside JavaScript from less-than comparisons, and how far
// an element reaches. A small recursive-descent recogniser; it builds no tree.

#include <QList>
#include <QString>

namespace language {

struct TJsxTagMarker {
    int Start = 0;  // 1-based, counted from the first scanned character
    int Length = 0; // from "<" through the ">" of the closing (or self-closing) tag
};
using TJsxTagMarkers = QList<TJsxTagMarker>;

class TJsxParser {
public:
    // Pointer forms: the text ends at the first NUL.
    static bool CheckJsxOpeningTag(const QChar *AP, bool &IsSelfClosing);
    static bool CheckJsxClosingTag(const QChar *AP);
    static bool CheckJsxFullTag(const QChar *AP);

    // String forms, APos 1-based, moved past the match on success.
    static bool CheckJsxFullTagString(const QString &s, int &APos);
    // The same, reading at most MaxLength characters from APos: a caller that
    // asks at many places of a large text bounds each answer.
    static bool CheckJsxFullTagString(const QString &s, int &APos, int MaxLength);
    // The same within a budget of character reads, which the call draws down;
    // a recognition that would need more fails. A caller asking at every "<"
    // of a text keeps its total work in proportion to the text this way,
    // whatever markup-like text it meets.
    static bool CheckJsxFullTagString(const QString &s, int &APos, int MaxLength, qint64 &Budget);
    static bool CheckJsxOpeningTagString(const QString &s, int &APos, bool &IsSelfClosing);
    static bool ListJsxTags(const QString &s, int &APos, TJsxTagMarkers &Markers);

private:
    TJsxParser(const QChar *start, const QChar *end) : BufferStart(start), BufferEnd(end) {}

    bool atEnd(const QChar *p) const
    {
        if (Budget && --*Budget < 0)
            return true;
        return (BufferEnd && p >= BufferEnd) || p->unicode() == 0;
    }
    bool name(const QChar *&p, const char *extra) const;
    bool openingTag(const QChar *&p, bool &selfClosing);
    bool closingTag(const QChar *&p);
    void attributes(const QChar *&p);
    bool attributeValue(const QChar *&p);
    bool element(const QChar *&p);
    void children(const QChar *&p);
    bool braceExpression(const QChar *&p, int depth, bool inside);
    bool string(const QChar *&p, bool backtick) const;
    bool regex(const QChar *&p) const;
    // From the opening character at p past the unescaped closer; false when the text
    // ends first (p stays).
    bool closedBy(const QChar *&p, QChar closer) const;
    bool skipBlanks(const QChar *&p) const;

    const QChar *BufferStart = nullptr; // null: no markers recorded
    const QChar *BufferEnd = nullptr;   // null: the text ends at NUL
    qint64 *Budget = nullptr;           // null: no bound on the reads
    TJsxTagMarkers JsxTags;
};

} // namespace language
