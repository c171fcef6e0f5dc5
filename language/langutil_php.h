#pragma once

// PHP declarations in one forward pass: includes, classes (with interfaces,
// traits and enums), functions and methods, variables and properties,
// constants, enum cases and `use` imports, as a flat list of records. It is
// a keyword scanner, not a PHP grammar: it jumps from one keyword or
// punctuation token to the next and reads just enough around each to fill a
// record, so it holds up on unfinished code and on HTML with PHP blocks.
//
// Positions are 1-based character indexes into the whole text. The parser
// keeps no state between calls and may run on several threads at once.

#include <QList>
#include <QString>
#include <QtCore/qtypeinfo.h>

namespace language {

enum TPhpItemType {
    pitInclude = 0,
    pitRequire,
    pitClass,
    pitFunction,
    pitVariable,
    pitProperty,
    pitConstant,
    pitSourceTextItem,
    pitNamespaceDeclaration,
    pitFunctionAlias,
    pitNamespaceOrClassAlias
};

// Members use the first four; class items use unknown (plain class or enum),
// abstract, final, trait and interface.
enum TPhpItemScope {
    pscUnknown = 0,
    pscPrivate,
    pscPublic,
    pscProtected,
    pscAbstract,
    pscFinal,
    pscTrait,
    pscInterface
};

struct TPhpItem;
using TPhpItems = QList<TPhpItem>;

struct TPhpItem {
    QString Name; // variables and properties keep their "$"
    TPhpItemType ItemType = pitInclude;
    TPhpItemScope ItemScope = pscUnknown;
    bool isStatic = false; // on a class item: the class has static members
    int Start = 0;         // the declaration's keyword or "$"
    int Length = 0;
    // Functions: name, a blank and the parameter list as written; use
    // imports: the imported name; variables: the assignment chain when asked.
    QString Contents;
    QString Description;  // first description line of the doc comment
    QString ClassName;    // the enclosing class, qualified by the namespace
    QString ClassExtends; // classes: the parent, then "," and each trait used
    QString LibName;
    QString Returns; // declared type: return type, variable type, an enum case's enum
    QString FilePath;
    TPhpItems Occurrs; // with grouping: every occurrence, on the first item
    QString inheritanceInfo;
};

} // namespace language

// Only Qt's implicitly shared types inside: lists of items grow by moving bytes.
Q_DECLARE_TYPEINFO(language::TPhpItem, Q_RELOCATABLE_TYPE);

namespace language {

// The name of the class item of `new class { ... }`, as PHP itself names such
// a class; its members carry it as their ClassName.
inline constexpr char kAnonymousClassName[] = "class@anonymous";

// Text: PHP source, or HTML with PHP blocks. CollectVariables also lists
// variables outside member declarations, CollectLocals those inside
// functions. GroupOccurrences, TypeSearch, ResolveAssignments, CaretPos
// (-1 for none), SearchName (a variable name without "$", or "this"),
// FoundType and Mode (0..3, what happens to function parameters) are the
// lookup switches (langutil_phpswitches.h). Items is cleared, then filled.
void ParsePhpSource(const QString &Text, bool CollectVariables, bool GroupOccurrences,
                    bool TypeSearch, bool CollectLocals, bool ResolveAssignments, int CaretPos,
                    const QString &SearchName, QString &FoundType, int Mode, TPhpItems &Items);

// The outline of a PHP text: locals collected, promoted constructor
// parameters as properties, no type search.
void ParsePhpItems(const QString &Text, bool CollectVariables, bool GroupOccurrences,
                   TPhpItems &Items);

// Replaces a leading `use` alias of Name by the name it imports (an alias
// "Foo" applies to "Foo" and "Foo\Bar", not to "FooBar"); True when one did.
bool ApplyUseAliases(QString &Name, const TPhpItems &Items);

// Qualifies a class or function name as PHP would: a leading "\" makes it
// absolute, a `use` alias expands it, otherwise the namespace goes before it.
void ResolvePhpName(QString &Name, const QString &Namespace, const TPhpItems &Items);

} // namespace language
