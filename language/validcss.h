#pragma once

// The CSS validator: checks a style sheet, or the style elements of a page,
// against a CSS profile (data/cssdefs/<profile>.ini) and reports positioned
// errors, warnings and a summary line. Positions are 1-based.

#include "language/langutil.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace language {

enum TMsgTYPE { msgError = 0, msgWarning = 1, msgInfo = 2 };

struct TVldtnMsg {
    int Start = 0;
    int Length = 0;
    TMsgTYPE MsgType = msgError;
    QString MsgToShow;
    QString str1;
};
using TVldtnMsgs = QList<TVldtnMsg>;

struct TCSSVldtnRslt {
    QString Selector;
    QStringList PropertyNames;
    QStringList PropertyNames2;
    int Start = 0;
    int Length = 0;
    TVldtnMsgs Messages;
    // Flags: 'a' open, 'c' closed, 'r' a declaration was read, 'n' no more messages.
    QString ProcessingState;
};
using TCSSVldtnRslts = QList<TCSSVldtnRslt>;

struct CssError {
    const char *MsgToShow;
    TMsgTYPE MsgType;
};

// The message table. The profile's name goes in front of ceNotSupported.
namespace cssmsg {
extern const CssError ceBraceCount, ceBraceBeforeOpen, ceMissingQuote, ceSelectorRedeclared,
    ceEmptyBlock, ceEmptyValue, cePropertyTwice, ceParsingBlock, ceInternal, ceSemicolons,
    ceInvalidPropertyName, ceNotSupported, ceInvalidValue, ceValueRange, ceSlashAbused,
    ceCommaAbused, ceIntegersOnly, ceMediaTypes, ceGenericFamily, ceFunctionNotValidated,
    ceUnknownAtRule;
}

// A CSS profile, read once into lookup tables. Names and keywords are kept in
// lower case since values are compared in lower case.
class CssProfile {
public:
    struct Property {
        QStringList types;     // type words and keywords in profile order
        QSet<QString> typeSet; // the same, for look-ups
        bool has(const QString &word) const { return typeSet.contains(word); }
    };

    QString name;
    QSet<QString> properties; // lower case
    QHash<QString, Property> types;
    QHash<QString, QString> units; // type word -> "px|em|..."

    bool supports(const QString &property) const { return properties.contains(property.toLower()); }
    // The accepted types of a property; an empty entry for unknown ones.
    const Property &propertyTypes(const QString &property) const;

    // Reads <dataFolder>/cssdefs/<profile>.ini; a missing file gives an empty
    // profile. Profiles are kept per path and file time, shared read-only.
    static std::shared_ptr<const CssProfile> load(const QString &dataFolder,
                                                  const QString &profile);
};

// The type words a profile may write in a property's list and the value
// check reads ("<length>", "<color>", "<imageurl>" ...); "<mixed>" opens a
// shorthand's list. Any other word in angle brackets must be a name of the
// profile's "%types", or it would be read as a keyword no value can match.
const QSet<QString> &CssTypeWords();

// Installed font families; the shell sets this (the validator accepts them as
// keywords wherever a profile lists "<font>"). Empty by default.
extern std::function<QStringList()> InstalledFontFamilies;

// Colour names of <dataFolder>/colors.ini (section "NameToColor"), lower case;
// read once per file and kept.
const QHash<QString, QString> &CssColorNames(const QString &dataFolder);

// Resolves the data folder argument: a relative folder lies beside the program.
QString ResolveDataFolder(const QString &dataFolder);

void ValidateCssText(const QString &text, const QString &profile, bool htmlMode,
                     bool &nothingToCheck, const QString &dataFolder, TCSSVldtnRslts &results);
void ValidateCssBlock(const QString &text, const QString &profile, TCSSVldtnRslts &results,
                      int shift, bool &hasMessages, const QString &dataFolder);

// Counts of errors and warnings over a result list, and the summary line.
void CountCssMessages(const TCSSVldtnRslts &results, int &errors, int &warnings);
QString CssSummaryLine(const TCSSVldtnRslts &results);

// --- the value grammar's building blocks (also used by the outline and the
// colour functions) ------------------------------------------------------------

// Tab, LF, FF, CR, space; NUL counts too, and the checks test it apart (see isBlank).
inline constexpr TCharSet cssBlanks("\t\n\f\r ");

bool CheckCssNumber(const QString &text, const QString &signs, QString &number, const QString &kind,
                    const QString &units, bool integerOnly, bool freeFollow, int &endPos,
                    const TCharSet &blanks = cssBlanks);
// colourNames: lower-case names; null skips the name check.
bool CheckCssColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   const QHash<QString, QString> *colourNames, const TCharSet &blanks = cssBlanks);
bool CheckRgbColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   bool withAlpha);
bool CheckHslColor(int offset, const QString &text, int &endPos, TVldtnMsgs &rangeMessages,
                   bool withAlpha);
// modeAndEnd: 1 strict, -1 lenient on entry; the position after the token on success.
bool CheckCssUrl(const QString &text, int &endPos, int &modeAndEnd);
bool CheckCssKeyword(const QString &text, int &endPos, const QSet<QString> &allowed);
bool CheckFontFamily(const QString &text, int &endPos);
bool CheckRectValue(const QString &lengthUnits, const QString &text, int &endPos, bool &closed);
QString StripCssComments(const QString &text);
// Returns false (pos past the end) when the string has no closing quote.
bool SkipQuotedString(const QString &text, int &pos, QChar quote);
bool IsCssIdentifier(const QString &text, bool allowLeadingDash);
bool IsCustomPropertyName(const QString &text);
bool IsIntegerInRange(int min, int max, const QString &text);
bool IsFloatInRange(const QString &text, double max, double min);
bool CheckMediaQuery(const QString &prelude);

// Where the entry of a declaration block that starts at pos ends: the first
// ";" outside strings, comments, escapes and brackets, or the first "{" or
// "}". A "{" there makes the entry a nested rule ("&:hover {", "a:not(.b)
// {", "@media (width > 1px) {"), not a declaration. Braces end the look
// wherever they stand, so it never runs past the block.
int CssEntryEnd(const QString &text, int pos);
// The lower-case name an at-rule prelude starts with ("@media").
QString CssAtKeyword(const QString &prelude);
// At-rules whose block holds rules (@media, @supports, @layer, @container,
// @starting-style, @keyframes ...): their prelude is a condition or context
// for what they hold.
bool IsCssGroupAtKeyword(const QString &keyword);

} // namespace language

// Records of strings and lists only: safe to move in memory when lists grow.
Q_DECLARE_TYPEINFO(language::TVldtnMsg, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(language::TCSSVldtnRslt, Q_RELOCATABLE_TYPE);
