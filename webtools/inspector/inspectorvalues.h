#pragma once

// Values of the inspector's rows: the guess of a word's value type, a
// shorthand's value split into its sub-rows and joined back, the entries of a
// row's drop-down list, and the "!important" a value carries.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace webtools {

// One of the number value types: its type token, its list caption and the
// units the CSS profile gives it ("px|em|...").
struct TNumberType {
    QString Name;
    QString Title;
    QString Typestr;
};
using TNumberTypes = std::array<TNumberType, 9>;

// The nine types with their tokens and titles; Typestr left empty.
TNumberTypes DefaultNumberTypes();

// The type a word of a shorthand's value is likely to be, for the sub-row
// named SubName: a type token ("<length>", "<color>" ...) or the word itself.
QString GuessValueType(const QString &Word, const QString &SubName, const TNumberTypes &Types);

// The words of a value: split at blanks outside quotes and parentheses; for
// the font shorthand a "/" outside them separates too.
QStringList ValueWords(const QString &Value, bool SlashSeparates);

// "!important" at the end of a value, taken off (Value keeps the rest,
// trimmed); true when it was there.
bool TakeImportant(QString &Value);
// Value with "!important" put back when Important.
QString WithImportant(const QString &Value, bool Important);

// One sub-row of a shorthand: its property, its value-type definition and
// its value.
struct TSubValue {
    QString Name;
    QString Definition;
    QString Value;
};

// How a shorthand's words map onto its sub-rows. Sides: four sub-rows of one
// definition that name the four sides (or corners) of a box, where one to
// four words set them as CSS does ("0 auto" is top and bottom 0, right and
// left auto). Pair: two sub-rows of one definition where one word sets both.
// Words: each word goes to the sub-row its type fits.
enum class TShorthandKind { Words, Sides, Pair };
TShorthandKind ShorthandKind(const QString &Property, const std::vector<TSubValue> &Subs);

// Fills the sub-rows from the shorthand's value. False when the value cannot
// be shown in its sub-rows without losing some of it (a word that fits
// nowhere, a border-radius with "/", more words than a box has sides): the
// sub-rows then only show what could be placed, and a change of one of them
// must not rebuild the shorthand.
bool SplitShorthandValue(std::vector<TSubValue> &Subs, const QString &Value,
                         const QString &Property, const TNumberTypes &Types);
// The shorthand's value from its sub-rows (without "!important").
QString JoinShorthandValue(const std::vector<TSubValue> &Subs, const QString &Property);

// The caption a value-type token shows in a drop-down list ("Select Color..."
// for "<color>", the number types' titles ...); empty for a token that is
// left out of lists, the token itself for keywords.
QString ValueTypeCaption(const QString &Token, const TNumberTypes &Types);
// The entries of a drop-down list over a definition, in definition order,
// each with the token it came from.
struct TListEntry {
    QString Caption;
    QString Token;
    bool Chooser() const { return Caption.contains(QLatin1String("...")); }
};
std::vector<TListEntry> ListEntries(const QString &Definition, const TNumberTypes &Types);

// The hex colour a value stands for ("#RRGGBB", a name, rgb(), hsl() ...);
// empty when it is no colour.
QString ValueColorHex(const QString &Value);

} // namespace webtools
