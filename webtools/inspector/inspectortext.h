#pragma once

// The text the inspector reads and writes: the declarations of one rule body
// (or of a style attribute read as "{" + text + "}") and the attributes of one
// tag, each with the places they occupy, and the smallest edit that sets,
// changes or removes one of them. Everything else in the text is left exactly
// as it was: comments, declarations and attributes the inspector does not
// know, values it cannot read, the author's own spacing and quoting.
//
// Offsets are 0-based into the text given.

#include <QList>
#include <QString>

namespace webtools {

// Replace Length characters at Offset by Text.
struct TTextEdit {
    int Offset = 0;
    int Length = 0;
    QString Text;
    // The part of Text that is the new value (to select it afterwards).
    int ValueOffset = 0;
    int ValueLength = 0;
    bool IsEmpty() const { return Length == 0 && Text.isEmpty(); }
    QString ApplyTo(const QString &S) const { return QString(S).replace(Offset, Length, Text); }
};

// CSS property names compare without regard to ASCII case, custom properties
// ("--x") exactly.
bool SamePropertyName(const QString &A, const QString &B);

struct TDeclaration {
    QString Name;  // as written
    QString Value; // trimmed, as written ("!important" included)
    int Start = 0; // the blanks before the name begin here: a removal takes them along
    int NameStart = 0;
    int Colon = 0;
    int ValueStart = 0; // where the value begins (or would begin after "name:")
    int ValueLength = 0;
    int End = 0; // one past the ";" (or past the value without one)
    bool Semicolon = false;
};

struct TDeclarationBlock {
    int Open = -1;  // the "{"
    int Close = -1; // the "}" that ends the block
    QList<TDeclaration> Declarations;
    // One past the last declaration or comment of the block (after "{" when none).
    int LastEnd = 0;
    // Whether the last declaration ends with ";" (true for a block without any).
    bool EndSemicolon = true;
    bool Multiline = false;
    // Nothing but blanks and line breaks between the braces.
    bool Blank = true;

    // The first declaration of that name; -1 when none.
    int IndexOf(const QString &Name) const;
    // Its value; empty when absent.
    QString ValueOf(const QString &Name) const;
    // The declarations as name=value lines, in text order.
    QStringList Params() const;
};

// Reads the block whose "{" is at Open. Nested blocks (nested rules) are
// passed over whole. False when the block does not end in the text.
bool ParseDeclarationBlock(const QString &Text, int Open, TDeclarationBlock &Block);

// How a declaration added to a rule is laid out where the rule has no layout
// of its own yet (an empty rule): RuleFormat 0 keeps it on one line, 1 and 2
// put it on a line of its own, indented by IndentUnit.
struct TRuleLayout {
    int RuleFormat = 1;
    QString IndentUnit = QStringLiteral("\t");
};

// Sets Name to Value in the block: the first declaration of that name gets
// the new value; without one a declaration is added after the last, laid out
// as the rule's others are. An empty Value removes the declaration (with the
// blanks before it, so a declaration on a line of its own takes its line
// along). Empty when nothing changes.
TTextEdit SetDeclaration(const QString &Text, const TDeclarationBlock &Block, const QString &Name,
                         const QString &Value, const TRuleLayout &Layout);

// Adds the declaration Name: Value just before declaration Before of the
// block (as SetDeclaration does when Before is out of range), laid out as that
// one is: on a line of its own at its indent when it starts its line, else
// on its line. It ends with ";", as something follows it.
TTextEdit InsertDeclaration(const QString &Text, const TDeclarationBlock &Block, int Before,
                            const QString &Name, const QString &Value, const TRuleLayout &Layout);

// Whether Value can be written as one declaration's value without changing
// the shape of the sheet around it: no "{" or "}" outside its strings, and
// every string and comment it opens closed again.
bool StaysInsideDeclaration(const QString &Value);

// The place of the prelude of the block at Open (its selector or at-rule),
// back to the previous "}", "{" or ";" (comments before it included), at most
// MaxChars back.
int PreludeStart(const QString &Text, int Open, int MaxChars = 4096);
// A block that holds rules rather than declarations (@media, @supports,
// @layer, @container, @document ...): the inspector has nothing to show there.
bool IsGroupingAtRule(const QString &Prelude);

// --- tags ------------------------------------------------------------------

struct TTagAttribute {
    QString Name;  // as written
    QString Value; // without quotes, as written
    bool HasValue = false;
    QChar Quote;   // '"', '\'' or none
    int Start = 0; // the blanks before the name
    int NameStart = 0;
    int ValueStart = 0; // after "=": at the opening quote when quoted
    int ValueEnd = 0;   // one past the value (past the closing quote)
    // The value's own characters (inside the quotes).
    int InnerStart() const { return Quote.isNull() ? ValueStart : ValueStart + 1; }
    int InnerLength() const { return int(Value.size()); }
};

struct TTagText {
    QString Name;
    QList<TTagAttribute> Attributes;
    int InsertAt = 0; // where a new attribute goes: before ">", "/>" or " />"
    bool Closed = false;

    int IndexOf(const QString &Name) const; // ignoring case; -1 when none
    // The attributes as name=value lines, in text order (a bare attribute
    // gives "name=").
    QStringList Params() const;
};

// Reads a tag's text, from its "<" to its ">". False when it is no tag.
bool ParseTagText(const QString &Tag, TTagText &Out);

// Sets, adds or (Remove) removes one attribute of the tag. A value keeps the
// quotes its attribute was written with when it can; quotes it cannot hold
// become entities, so no value ever ends the attribute early. Added names are
// written as given. Empty when nothing changes.
TTextEdit SetTagAttributeText(const QString &Tag, const TTagText &Parsed, const QString &Name,
                              const QString &Value, bool Remove);

// The text a value becomes between the given quotes (none: bare when it can
// stand bare, else double quotes); Quote comes back as the quote used.
QString QuoteAttributeValue(const QString &Value, QChar &Quote);

} // namespace webtools
