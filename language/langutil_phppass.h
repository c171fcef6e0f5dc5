#pragma once

// The working state of one PHP parse (private to the parser's two units: the
// scan in langutil_php.cpp, the lookup switches in langutil_phpswitches.cpp).
// One object per call; nothing is shared between calls or threads.

#include "language/langutil.h"
#include "language/langutil_php.h"

#include <QHash>
#include <QList>
#include <QString>

namespace language::phpparse {

// Character classes of the scan. Characters above 255 belong to none.
inline bool isIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}
inline bool isQNameChar(QChar c)
{
    return isIdentChar(c) || c.unicode() == '\\';
}
inline bool isTypeChar(QChar c)
{
    return isQNameChar(c) || c.unicode() == '&' || c.unicode() == '|';
}
inline bool isVarChar(QChar c)
{
    return isIdentChar(c) || c.unicode() == '$';
}
inline bool isBlank(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}
inline bool isSpace(QChar c)
{
    return c.unicode() == ' ' || c.unicode() == '\t';
}

// The sets above for the shared scanners of langutil.h.
const TCharSet &IdentChars();
const TCharSet &QNameChars();
const TCharSet &TypeChars();
const TCharSet &VarChars();

// The item lists of a pass.
enum TListId { plMain = 0, plProperties, plMethods, plLocals, plCount };

// Where the scan stands towards classes and functions.
struct TClassScope {
    bool InClass = false;
    bool InFunction = false;
    bool InArrowFunction = false;
    int FunctionDepth = 0;
    int ArrowDepth = 0;
    int ClassIndex = -1;
    int ClassDepth = 0;
    QString CurrentClass;         // as declared, without namespace
    bool Anonymous = false;       // the class being read is an anonymous one
    TPhpItem AnonymousItem;       // ... and its item
    TPhpItems AnonymousConstants; // ... and its constants, which follow its item
};

class TPhpPass : private TClassScope {
public:
    TPhpPass(const QString &text, bool collectVariables, bool groupOccurrences, bool typeSearch,
             bool collectLocals, bool resolveAssignments, int caretPos, const QString &searchName,
             QString &foundType, int mode);

    // The whole pass; the result is the main list.
    TPhpItems Run();

private:
    // --- text access (1-based; character 0 outside the text) ---------------
    QChar ch(int i) const { return (i >= 1 && i <= N) ? T[i - 1] : QChar(); }
    bool lowerAt(int i, QLatin1String word) const;
    bool wordAt(int i, QLatin1String word) const; // lowerAt and no identifier char after
    void skipSpaces(int &p) const;
    void skipBlanks(int &p) const;
    void skipBlanksAndComments(int &p) const;
    // The lower-case letters directly before p (after stepping back over
    // spaces, or blanks when asked).
    QString wordBefore(int p, bool overBlanks) const;
    QString read(int &p, const TCharSet &set) const { return ScanCharsInSet(Text, set, p); }

    // --- the scan ------------------------------------------------------------
    int findToken(int from, unsigned mask, int &token) const;
    unsigned tokenMask() const;
    void handleToken(int token);
    void openBrace();
    void closeBrace();
    void skipLineComment();
    void skipBlockComment();
    void skipHeredoc();
    int heredocEnd(int p) const;
    int attributeEnd(int p) const;
    void skipString(int &p) const;
    void readVariable();
    void readArrowFunction();
    void readFunction();
    void readClass(int token);
    void readModifier(int token);
    void readBareModifier(int token);
    void readPropertyList(const TPhpItem &first);
    void readConstant(bool isCase);
    // Past the value of one name of a declaration list ("= value" is
    // optional): true at the "," that starts the next name, p after it.
    bool nextInList(int &p);
    void readNamespace();
    void readUse();
    void readTraitUse();
    void readImports(int useStart);
    void addImport(TPhpItemType kind, const QString &name, const QString &alias, int useStart);
    void skipPhpEnd();
    void readInclude(bool isRequire);
    void readDefine();
    // Reads "(" ... ")" from p up to the matching parenthesis; a "{" or ";"
    // also ends an unfinished list. Returns the closing position + 1.
    int readList(int p, bool ownParams, const QString &function, int functionStart);
    QString ReadFunctionParams(const QString &function, int functionStart);
    void readParameter(int dollar, const QString &function, int functionStart);
    void ParseDocComment(int from, int to);
    void startAnonymousClass(int start);
    void endClass();
    // The item of the class being read (an anonymous one is kept apart until
    // it ends); nullptr outside classes.
    TPhpItem *classItem();
    void clearModifiers();
    void clearDocComment();
    QString qualifiedClass() const;

    // --- the lookup switches (langutil_phpswitches.cpp) -----------------------
    void appendItem(TListId list, const TPhpItem &item);
    void AddPhpVariable(TPhpItem &item, TListId list);
    void readNew();
    void typeSearchAtClassEnd(int closePos);
    void addParameter(const TPhpItem &param, int functionStart);
    void functionWithoutBody(int functionStart);
    void modeAtOpenBrace();
    void modeAtCloseBrace(int closedFunctionStart);
    void modeAtEnd();

    struct TBlock {
        TListId List = plCount; // plCount: a plain block
        int Index = -1;
        int Frame = 0; // the number of outer classes when it opened
    };
    // What an anonymous class (`new class { ... }`) puts aside of the code
    // around it, restored when its body ends.
    struct TClassFrame {
        TClassScope Scope;
        TPhpItems Lists[plCount];
        QHash<QString, int> FirstOfName[plCount];
        QHash<QString, QList<int>> ItemsOfName[plCount];
    };
    struct TModeParam {
        TPhpItem Item;
        int FunctionStart = 0;
    };

    const QString &Text;
    QString Lower; // ASCII letters lowered; same length as Text
    const QChar *T = nullptr;
    const QChar *L = nullptr;
    int N = 0;
    int Pos = 1;

    const bool CollectVariables;
    const bool GroupOccurrences;
    const bool TypeSearch;
    const bool CollectLocals;
    const bool ResolveAssignments;
    const int CaretPos;
    const QString SearchName;
    QString &FoundType;
    int Mode;

    QString Namespace;
    TPhpItems Lists[plCount];
    QHash<QString, int> FirstOfName[plCount];        // grouping only
    QHash<QString, QList<int>> ItemsOfName[plCount]; // assignment resolution only

    int Depth = 0;
    QList<TBlock> Blocks;
    bool NewBlock = true;
    QList<TClassFrame> OuterClasses;

    bool MemberContext = false;
    TPhpItemScope PendingScope = pscUnknown;
    bool PendingStatic = false;

    QString DocDescription;
    QString DocReturns;
    QString DocVarType;

    QList<TModeParam> FunctionParams; // mode 2
};

} // namespace language::phpparse
