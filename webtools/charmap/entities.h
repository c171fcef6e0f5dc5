#pragma once

// Characters and their HTML entities, read from data/entities.ini: the
// items of the Special Characters window ("General") and the pairs that
// convert between characters and entities ("Replacement").
//
// Conversion works on markup: it changes text content and attribute values
// only. Tags, attribute names, comments, CDATA sections, processing
// instructions and the content of script and style elements are code, where
// an entity would change what the code says.

#include <QHash>
#include <QList>
#include <QString>

namespace foundation {
class TEncoding;
}

namespace webtools {

struct TCharMapItem {
    QString Char;
    QString Entity;
    QString Description;
};

// The lines of one section of the entity file as map items, in file order.
// A name that is no decimal number stands for code 0; a value without "|"
// is all description.
QList<TCharMapItem> LoadCharMapSection(const QString &FileName, const QString &Section);

class TEntityTable {
public:
    // Reads the "Replacement" section; false when the file or the section is
    // missing (the table stays empty and converts nothing).
    bool Load(const QString &FileName);
    void Add(char16_t Code, const QString &Entity);
    bool IsEmpty() const { return FToEntity.isEmpty(); }
    QString EntityOf(char16_t Code) const { return FToEntity.value(Code); }
    // 0 when the text is no entity of the table.
    char16_t CharOf(const QString &Entity) const { return FToChar.value(Entity); }
    const QList<QPair<char16_t, QString>> &Pairs() const { return FPairs; }

    // The table of the program's data/entities.ini, read on first use.
    static const TEntityTable &Program();

private:
    QHash<char16_t, QString> FToEntity;
    QHash<QString, char16_t> FToChar;
    QList<QPair<char16_t, QString>> FPairs;
};

struct TEntityConversion {
    QString Text;        // the converted range
    int Changed = 0;     // characters or entities replaced
    QString Unencodable; // the first entity whose character the encoding cannot hold
};

// Converts the part From..To (0-based, To exclusive) of the markup Text; the
// text before From decides whether the range starts in a tag, a comment or
// a script. To characters: the table's entities and numeric references,
// except those of "&", "<", ">", '"' and "'" and control characters, which
// markup needs as references. With a single-byte Encoding a character it
// cannot hold refuses the whole conversion (Unencodable names it, Text is
// the range unchanged). To entities: the table's characters, a bare "&"
// (one that starts a reference stays), and with a single-byte Encoding every
// character it cannot hold as a numeric reference. A null Encoding holds
// every character.
TEntityConversion ConvertEntitiesInMarkup(const QString &Text, int From, int To, bool ToChars,
                                          const TEntityTable &Table,
                                          const foundation::TEncoding *Encoding);

// A whole text, as markup, with the program's table and no code page limit.
void ConvertCharEntities(const QString &Text, bool ToChars, QString &Result);

} // namespace webtools
