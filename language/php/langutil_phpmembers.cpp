/*
 * Works out which class a PHP variable, access chain or given name stands for, and collects the
 * members of that class and its ancestors. ResolveObjectMembers drives the work over one growing
 * item list: it parses the document, merges the includes and library items, and tries its sources
 * for the type in a fixed order, a later one serving where the earlier ones left the class empty.
 * ResolveExpressionType walks chains over that list. The found types then form a worklist to which
 * ancestors and traits are appended, and a list of seen member keys keeps overridden members from
 * coming twice.
 */
#include "language/php/langutil_phpmembers.h"

#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "language/index/externalLibraryAPI_dedup.h"
#include "language/libraries/externalLibraryAPI_collect.h"
#include "language/php/langutil_phpcontext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace language {

using foundation::LoadTextFromFile;
using foundation::ResolveLinkPath;

namespace {

// A variable is copied at most this many times before the search gives up
// (`$a = $b; $b = $a;` would go round for ever).
constexpr int kMaxCopyPasses = 5;
// Ancestor chains in broken code can loop (`class A extends B`, `class B
// extends A`); no real hierarchy is deeper than this.
constexpr int kMaxAncestorDepth = 32;

// PHP ignores case in class and function names. Property, constant and variable names are compared
// exactly where they are matched.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Tests the kind alone, so global functions pass too; the caller must also compare ClassName.
bool isMember(const TPhpItem &item)
{
    return item.ItemType == pitFunction || item.ItemType == pitProperty ||
           item.ItemType == pitConstant;
}

bool isInclude(const TPhpItem &item)
{
    return item.ItemType == pitInclude || item.ItemType == pitRequire;
}

// These words stand before a parenthesis much as a function name does, but none can name a class,
// so a type that comes out as one of them is rejected.
bool isControlKeyword(const QString &name)
{
    static const QStringList words{"if", "while", "switch", "catch", "elseif", "for", "foreach"};
    return words.contains(name);
}

// Class names as items hold them: no leading "\" or "?".
QString bareType(QString type)
{
    type = type.trimmed();
    // Loops because both marks can occur together: "?\App\User" becomes "App\User". Backslashes
    // inside the name stay.
    while (type.startsWith(u'?') || type.startsWith(u'\\'))
        type.remove(0, 1);
    return type;
}

// The first part of a declared type that can have members; empty when every
// part is scalar. "static", "self" and "$this" stand for Self (a fluent
// method returns its own object).
QString classOfType(const QString &declared, const QString &self)
{
    const QStringList parts =
        declared.split(QRegularExpression(QStringLiteral("[/|&]")), Qt::SkipEmptyParts);
    // The first part with members wins: "null|\App\User" gives "App\User", while "?int|null" gives
    // an empty string.
    for (const QString &p : parts) {
        const QString t = bareType(p);
        if (t.isEmpty() || IsScalarPhpType(t))
            continue;
        if (t == QLatin1String("static") || t == QLatin1String("self") ||
            t == QLatin1String("$this"))
            return self;
        return t;
    }
    return QString();
}

// Qualifies a type by the namespace and `use` imports, leaving the words that
// are no class names alone.
QString qualifyType(const QString &type, const QString &ns, const TPhpItems &items)
{
    QString t = type;
    if (t.isEmpty() || IsScalarPhpType(t) || t == QLatin1String("self") ||
        t == QLatin1String("parent") || t == QLatin1String("static"))
        return t;
    // Declared types come from files of their own namespace; a name that
    // already holds a namespace was qualified by the parser.
    if (t.contains(u'\\') && !t.startsWith(u'\\'))
        return t;
    // Rewrites t in place. A name with a leading backslash also comes through here, since the test
    // above lets just names with an inner namespace return early.
    ResolvePhpName(t, ns, items);
    return t;
}

const TPhpItem *findClass(const TPhpItems &items, const QString &name)
{
    // The first match wins, so the order of the list matters. The pointer refers into items and
    // must not be used after that list is changed.
    for (const TPhpItem &i : items)
        if (i.ItemType == pitClass && sameName(i.Name, name))
            return &i;
    return nullptr;
}

QString parentOf(const TPhpItems &items, const QString &cls)
{
    // ClassExtends is a comma list whose first entry is taken as the parent: "Base,LogTrait" gives
    // "Base". An unknown class gives an empty string.
    const TPhpItem *c = findClass(items, cls);
    return c ? c->ClassExtends.section(u',', 0, 0).trimmed() : QString();
}

QString memberKey(const TPhpItem &item)
{
    // Property names already hold their "$", so a property $id gets the key "$$id$" and a method
    // id the key "$id$", and neither hides the other. The class is left out on purpose of the key:
    // an override in a child has to match the ancestor's member.
    return u'$' + item.Name + u'$';
}

TPhpItems libItems(std::uint16_t mask, const QString &className)
{
    TPhpItems items;
    GetLibItemsPHP(mask, items, false, className, true, true);
    return items;
}

bool readPhpFile(const QString &path, QString &text)
{
    // An empty file counts as unreadable, just like a missing one or a folder, so callers need a
    // single test.
    if (!QFileInfo(path).isFile())
        return false;
    text = LoadTextFromFile(path);
    return !text.isEmpty();
}

void parseForType(const QString &text, int pos, const QString &varName, QString &found,
                  TPhpItems &items)
{
    ParsePhpSource(text, true, false, true, true, true, pos, varName, found, 1, items);
}

void setPath(TPhpItems &items, const QString &path)
{
    // A path that is already set is kept. It is also the base from which an include item found in
    // that file is resolved.
    for (TPhpItem &i : items)
        if (i.FilePath.isEmpty())
            i.FilePath = path;
}

} // namespace

QString PhpIncludeFilePath(const TPhpItem &Include, const QString &DocPath)
{
    QString name = Include.Name.trimmed();
    // `__DIR__ . '/parts/x.php'`, `dirname(__FILE__) . "/x.php"`: the
    // quoted part names the file, relative to the including file.
    const QRegularExpression quoted(QStringLiteral("[\"']([^\"']*)[\"']\\s*$"));
    // The pattern is tied to the end of the name, so the last quoted part is taken: __DIR__ .
    // '/parts/x.php' gives "/parts/x.php". A name without quotes does not match and stays as it
    // is.
    if (const auto m = quoted.match(name); m.hasMatch() && name.contains(u'.'))
        name = m.captured(1);
    if (name.isEmpty() || name.contains(u'$'))
        return QString();
    const QString base = Include.FilePath.isEmpty() ? DocPath : Include.FilePath;
    // After the step above, "/parts/x.php" usually means a path below the including file's folder.
    // The slash is kept when the path really exists from the root, and otherwise dropped so that
    // the name is resolved against base.
    if (name.startsWith(u'/') && !QFileInfo::exists(name))
        name.remove(0, 1);
    if (QDir::isAbsolutePath(name))
        return name;
    return ResolveLinkPath(base, name);
}

bool IsScalarPhpType(const QString &Type)
{
    // Entries must be lower case, because the lookup lowers the type first. The words self, static
    // and parent are not here, as they do lead to a class.
    static const QSet<QString> scalars{
        "void", "int",   "mixed",  "string",   "array",    "bool",    "float",   "null",  "false",
        "true", "never", "object", "iterable", "callable", "integer", "boolean", "double"};
    return scalars.contains(Type.toLower());
}

bool IsClassOrAncestor(const QString &A, const QString &B, const TPhpItems &Items)
{
    // Climbs from B towards the root. At each level all entries of ClassExtends are compared with
    // A, but the climb goes on through the first one: with "Base,LogTrait" a search for LogTrait
    // succeeds at once, and any other search continues at Base. A equal to B is true even when
    // Items do not hold the class.
    QString cls = B;
    QStringList seen;
    for (int depth = 0; depth < kMaxAncestorDepth && !cls.isEmpty(); ++depth) {
        if (sameName(A, cls))
            return true;
        seen << cls.toLower();
        const TPhpItem *c = findClass(Items, cls);
        if (!c)
            return false;
        const QStringList parts = c->ClassExtends.split(u',', Qt::SkipEmptyParts);
        for (const QString &p : parts)
            if (sameName(A, p.trimmed()))
                return true;
        cls = parts.isEmpty() ? QString() : parts.first().trimmed();
        // Ends a loop in the hierarchy early: with A extending B and B extending A, the walk from
        // A visits B, comes back to A and stops here.
        if (seen.contains(cls.toLower()))
            return false;
    }
    return false;
}

QString GuessIncludeForClass(const QString &ClassName, const QString &Namespace,
                             const QString &Directory, const TPhpItems &Pending)
{
    QStringList ns = Namespace.split(u'\\', Qt::SkipEmptyParts);
    QStringList cls = bareType(ClassName).split(u'\\', Qt::SkipEmptyParts);
    // Drops the leading parts that both names share; what is left of the namespace becomes steps
    // up. From App\Web\Admin, the class App\Web\Page leaves "Admin" and "Page", which makes
    // "../Page.php".
    while (!ns.isEmpty() && !cls.isEmpty() && ns.first() == cls.first()) {
        ns.removeFirst();
        cls.removeFirst();
    }
    if (cls.isEmpty())
        return QString();
    const QString up = QStringLiteral("../").repeated(ns.size());
    const QString dir = foundation::IncludeTrailingSlash(foundation::BackslashToSlash(Directory));
    // Class files keep the class's case (one class per file, autoloaded); a
    // project written for a case-blind file system may have them lower-cased.
    for (const QString &rest : {cls.join(u'/'), cls.join(u'/').toLower()}) {
        // The pending list is checked before the disk. A path found there ends the search with an
        // empty result, because the caller reads the pending files itself.
        const QString path = up + rest + QStringLiteral(".php");
        for (const TPhpItem &p : Pending)
            if (p.ItemType == pitInclude && p.Name == path)
                return QString();
        // The test uses the full path, but the relative one is returned: the caller wraps it in an
        // include item without a FilePath, which is then resolved against the document.
        if (QFileInfo(QDir::cleanPath(dir + path)).isFile())
            return path;
    }
    return QString();
}

bool LoadPhpClassFromDataFile(const QString &ClassName, const foundation::TCustomDataFile *DataFile,
                              TPhpItems &Members)
{
    if (!DataFile || ClassName.isEmpty() || !DataFile->SectionExists(ClassName))
        return false;
    QStringList lines;
    DataFile->ReadSectionValues(ClassName, lines);
    for (const QString &line : lines) {
        // The first "=" ends the name, so default values later in the signature are kept whole.
        // Lines with no "=" or no name are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        TPhpItem item;
        item.Name = line.left(eq).trimmed();
        item.ItemType = pitFunction;
        item.ItemScope = pscPublic;
        item.ClassName = ClassName;
        QString sig = line.mid(eq + 1);
        qsizetype end = -1;
        // Finds the return type after the closing parenthesis, written ") :" or "): ". In
        // "find($id) : User - Finds a row" the match is at 8, the type runs from 12 to 16 and
        // gives "User", and the description starts at 19, past the blanks and the dash.
        qsizetype typed = sig.indexOf(QLatin1String(") :"));
        qsizetype typeAt = typed < 0 ? -1 : typed + 3;
        if (typed < 0) {
            typed = sig.indexOf(QLatin1String("): "));
            typeAt = typed < 0 ? -1 : typed + 3;
        }
        if (typeAt >= 0) {
            while (typeAt < sig.size() && sig.at(typeAt) == u' ')
                ++typeAt;
            qsizetype e = sig.indexOf(u' ', typeAt);
            if (e < 0)
                e = sig.size();
            item.Returns = sig.mid(typeAt, e - typeAt);
            end = e;
        } else {
            // Without a return type the signature ends after the first ") ", and the rest is the
            // description. If there is none, the whole text is signature.
            const qsizetype close = sig.indexOf(QLatin1String(") "));
            end = close < 0 ? sig.size() : close + 1;
        }
        qsizetype d = end;
        while (d < sig.size() && (sig.at(d) == u' ' || sig.at(d) == u'-'))
            ++d;
        item.Description = sig.mid(d).trimmed();
        QString contents = sig.left(end).trimmed();
        for (const char *word : {"public ", "private "})
            if (contents.startsWith(QLatin1String(word))) {
                contents.remove(0, int(qstrlen(word)));
                break;
            }
        // The modifiers are removed in the order visibility, static, readonly, each at the start
        // of what the step before left.
        if (contents.startsWith(QLatin1String("static "))) {
            contents.remove(0, 7);
            item.isStatic = true;
        }
        if (contents.startsWith(QLatin1String("readonly ")))
            contents.remove(0, 9);
        item.Contents = contents;
        Members << item;
    }
    // True says that the section exists, even if no line in it gave a member. ResolveObjectMembers
    // then skips its scan of the parsed items for this class.
    return true;
}

void AddInheritedMembers(TPhpItems &Members, const TPhpItems &Items, const QString &ClassName,
                         QStringList &Seen)
{
    // Maps item keys to positions so that the names in the record can be looked up without a
    // search through Items for each. For equal keys the later item wins.
    QHash<QString, int> byKey;
    for (int i = 0; i < Items.size(); ++i)
        byKey.insert(PhpItemKey(Items[i]), i);
    const TPhpItem *cls = findClass(Items, ClassName);
    if (!cls || cls->inheritanceInfo.isEmpty())
        return;
    const QString info = cls->inheritanceInfo;
    const int n = int(info.size());
    int p = 0;
    while (p < n) {
        while (p < n && info.at(p) == u';')
            ++p;
        // The record names an ancestor, a colon and a blank, then its members: "Base: find(), $id"
        // gives the method find and the property $id of Base. Text without a further colon ends
        // the parse.
        const int colon = int(info.indexOf(u':', p));
        if (colon < 0)
            break;
        const QString ancestor = info.mid(p, colon - p).trimmed();
        if (ancestor.isEmpty())
            break;
        p = colon + 2; // ":" and the blank after it
        while (p < n) {
            int e = p;
            while (e < n && info.at(e) != u',' && info.at(e) != u';')
                ++e;
            QString name = info.mid(p, e - p).trimmed();
            const bool endsEntry = e >= n || info.at(e) == u';';
            p = e + 1;
            if (name.isEmpty() || (endsEntry && e < n))
                break;
            TPhpItem probe;
            if (name.startsWith(u'$')) {
                probe.ItemType = pitProperty;
            } else {
                probe.ItemType = pitFunction;
                if (name.endsWith(QLatin1String("()")))
                    name.chop(2);
            }
            probe.Name = name;
            probe.ClassName = ancestor;
            // Members that the class itself declares are already in Seen when the caller has
            // scanned it first, so an override hides the inherited one.
            if (Seen.contains(memberKey(probe)))
                continue;
            const int at = byKey.value(PhpItemKey(probe), -1);
            if (at < 0)
                continue;
            // A copy, because it is changed to look like a member of ClassName while the
            // ancestor's own item must stay as it is. The description keeps the origin.
            TPhpItem copy = Items[at];
            copy.Description += QStringLiteral(" [inherited from ") + ancestor + u']';
            copy.ClassName = ClassName;
            Members << copy;
            Seen << memberKey(probe);
        }
    }
}

QString ResolveExpressionType(const QString &Expression, const QString &ThisClass,
                              const QString &StartType, const QString &Namespace,
                              const TPhpItems &Items, const foundation::TCustomDataFile *DataFile)
{
    // Each stop character is either a parenthesis or an operator character, so every pass of the
    // main loop consumes something and the loop ends. A new stop character must be added to
    // isParen or isOp as well.
    auto isStop = [](QChar c) {
        return c == u'(' || c == u')' || c == u'-' || c == u':' || c == u'>' || c == u'?';
    };
    auto isParen = [](QChar c) { return c == u'(' || c == u')'; };
    auto isOp = [](QChar c) { return c == u'-' || c == u':' || c == u'>' || c == u'?'; };

    // Members of a class: the document's (with its includes) and the
    // libraries', plus a data file's definitions.
    auto candidates = [&](const QString &cls, std::uint16_t mask) {
        // Works on a copy, so library members fetched for one step do not stay in the list for the
        // next.
        TPhpItems c = Items;
        MergePhpItems(c, libItems(mask, cls));
        LoadPhpClassFromDataFile(cls, DataFile, c);
        return c;
    };

    QString cur;
    const QString &e = Expression;
    const int n = int(e.size());
    int p = 0;
    while (p < n) {
        // One pass takes a name, the parentheses after it and the operator after those. For
        // "$this->repo->find()->" in class Order, cur goes from Order to the type of the property
        // $repo and then to the return type of find. Argument lists are expected to be empty,
        // since text inside them would be read as more steps.
        int q = p;
        while (q < n && !isStop(e.at(q)))
            ++q;
        const QString segment = e.mid(p, q - p).trimmed();
        int r = q;
        while (r < n && isParen(e.at(r)))
            ++r;
        const bool parens = r > q;
        int s = r;
        while (s < n && isOp(e.at(s)))
            ++s;
        const QString op = e.mid(r, s - r);
        p = s;
        if (segment.isEmpty() && !parens)
            continue;

        if (segment.startsWith(u'$')) {
            // Outside a class $this has no class of its own and is treated like any other
            // variable, with StartType as its type.
            if (segment == QLatin1String("$this") && !ThisClass.isEmpty()) {
                cur = ThisClass;
            } else {
                cur = StartType;
                if (cur.isEmpty())
                    return QString();
            }
            continue;
        }
        if (cur.isEmpty()) {
            // The chain starts with a global function. Its return type is read with no class for
            // "static" or "self", so such a type ends the search with an empty result.
            if (parens) {
                TPhpItems fns = Items;
                MergePhpItems(fns, libItems(1u << pitFunction, QString()));
                QString type;
                bool found = false;
                for (const TPhpItem &f : fns)
                    if (f.ItemType == pitFunction && f.ClassName.isEmpty() &&
                        sameName(f.Name, segment)) {
                        type = classOfType(f.Returns, QString());
                        found = true;
                        break;
                    }
                if (!found || type.isEmpty())
                    return QString();
                cur = qualifyType(type, Namespace, Items);
            } else if (op == QLatin1String("::")) {
                if (segment == QLatin1String("self") || segment == QLatin1String("static"))
                    cur = ThisClass;
                else if (segment == QLatin1String("parent"))
                    cur = parentOf(Items, ThisClass);
                else
                    cur = qualifyType(segment, Namespace, Items);
                if (cur.isEmpty())
                    return QString();
            }
            continue;
        }
        // A member of the class so far: a method call, else a property or a
        // class constant.
        const TPhpItems cands =
            candidates(cur, parens ? (1u << pitFunction) : (1u << pitProperty | 1u << pitConstant));
        QString type;
        bool found = false;
        // The first match in list order decides, even if its type turns out to be scalar.
        // Properties are stored with "$", so the segment repo matches "$repo".
        for (const TPhpItem &m : cands) {
            const bool named = parens ? (m.ItemType == pitFunction && sameName(m.Name, segment))
                                      : ((m.ItemType == pitProperty && m.Name == u'$' + segment) ||
                                         (m.ItemType == pitConstant && m.Name == segment));
            if (!named || !IsClassOrAncestor(m.ClassName, cur, cands))
                continue;
            // Passing cur rather than the declaring class keeps fluent calls on the child: a
            // method of Base that returns static, called on User, gives User.
            type = classOfType(m.Returns, cur);
            found = true;
            break;
        }
        if (!found || type.isEmpty())
            return QString();
        // When the step stays on the same class, the name is kept as it stands and not resolved
        // once more against the namespace and imports.
        cur = type == cur ? cur : qualifyType(type, Namespace, Items);
    }
    return cur;
}

bool ResolveObjectMembers(const QString &Text, int Pos, const QString &VariableName,
                          const QString &Chain, TPhpItems &Members, const QString &DocPath,
                          const foundation::TCustomDataFile *DataFile, QString &ClassName,
                          bool WithPath, bool IncludeClassItem)
{
    const bool noFile = DocPath.startsWith(u'*') || DocPath.isEmpty();
    QString ns;
    // Namespaces that start after the caret do not count; the last one at or before it applies.
    for (const TPhpItem &n : ParsePhpNamespaces(Text))
        if (n.Start <= Pos)
            ns = n.Name;

    // 1. The document, following copies of the variable.
    TPhpItems L;
    QString var = VariableName;
    // With a class name given, no variable is searched for. The parse still has to come first,
    // because qualifyType needs the imports it puts in L.
    if (!ClassName.isEmpty()) {
        QString unused;
        ParsePhpSource(Text, false, false, false, true, true, Pos, var, unused, 1, L);
        ClassName = qualifyType(bareType(ClassName), ns, L);
    } else {
        for (int pass = 0; pass < kMaxCopyPasses; ++pass) {
            QString found;
            parseForType(Text, Pos, var, found, L);
            ClassName = found;
            if (!ClassName.isEmpty() || var.isEmpty() || L.isEmpty())
                break;
            // Starts the backward search one item past the last one that begins at or before the
            // caret, limited to the end of the list.
            int from = int(L.size()) - 1;
            for (int i = 0; i < L.size(); ++i)
                if (L[i].Start <= Pos)
                    from = std::min(i + 1, int(L.size()) - 1);
            QString name = var;
            // A copy is an item whose ClassName is itself a variable. Since name changes while i
            // goes down, several copies are followed in one pass: for $b = $a; $c = $b; the name c
            // becomes b and then a, and the next pass parses for a.
            for (int i = from; i >= 0; --i)
                if (L[i].Name == u'$' + name && L[i].ClassName.startsWith(u'$'))
                    name = L[i].ClassName.mid(1);
            if (name == var)
                break;
            var = name;
        }
    }
    // The first docCount items are the document's. Later steps merge more into L and rely on these
    // keeping their places at the front.
    const int docCount = int(L.size());

    // 2. The includes, last to first.
    if (!noFile) {
        // A separate list, as L grows inside the loop. It is reversed so that the last include is
        // asked first, and the first type found is kept.
        TPhpItems includes;
        for (const TPhpItem &i : std::as_const(L))
            if (isInclude(i))
                includes.prepend(i);
        for (const TPhpItem &inc : std::as_const(includes)) {
            const QString path = PhpIncludeFilePath(inc, DocPath);
            QString text;
            if (path.isEmpty() || !readPhpFile(path, text))
                continue;
            TPhpItems items;
            QString found;
            parseForType(text, Pos, var, found, items);
            if (ClassName.isEmpty())
                ClassName = found;
            if (WithPath)
                setPath(items, path);
            MergePhpItems(L, items);
        }
    }

    // 3. The variable's last assignment read as an expression.
    if (ClassName.isEmpty() && !var.isEmpty()) {
        QString cls;
        // No break, so a later assignment replaces an earlier result. cls follows the class items
        // as they pass, and so $this in an assignment means the class listed last before it.
        for (const TPhpItem &i : std::as_const(L)) {
            if (i.ItemType == pitClass)
                cls = i.Name;
            else if (i.ItemType == pitVariable && i.Name == u'$' + var && !i.Contents.isEmpty())
                ClassName = ResolveExpressionType(i.Contents, cls, QString(), ns, L, DataFile);
        }
    }

    // 4. The class around the caret, with what its parent and traits bring
    //    from the libraries.
    // The class around the caret is the innermost one (an anonymous class
    // inside a method); outside every class, the last one before it.
    QString thisClass;
    int around = -1;
    // Uses indexes because the merge in the body changes L. Take an outer class at 10 with length
    // 100 and an inner one at 40 with length 20: position 50 selects the inner, while at 80 the
    // outer stays, since the caret is past the inner's end but not past the outer's.
    for (int i = 0; i < docCount && L[i].Start <= Pos; ++i) {
        if (L[i].ItemType != pitClass)
            continue;
        const int aroundEnd = around < 0 ? 0 : L[around].Start + L[around].Length;
        if (around < 0 || Pos <= L[i].Start + L[i].Length ||
            (Pos > aroundEnd && L[i].Start > aroundEnd))
            around = i;
        for (const QString &part : L[i].ClassExtends.split(u',', Qt::SkipEmptyParts))
            MergePhpItems(L, libItems(1u << pitFunction | 1u << pitProperty, part.trimmed()));
    }
    if (around >= 0)
        thisClass = L[around].Name;

    // 5. The access chain.
    if (!Chain.isEmpty())
        ClassName = ResolveExpressionType(Chain, thisClass, ClassName, ns, L, DataFile);

    // 6. A variable the libraries know.
    if (ClassName.isEmpty() && !var.isEmpty()) {
        for (const TPhpItem &v : libItems(1u << pitVariable, QString())) {
            if (v.ItemType != pitVariable || v.Name != u'$' + var)
                continue;
            // The type recorded with the library variable is preferred. If there is none, the file
            // that declares it is parsed for the type.
            ClassName = v.ClassName;
            QString text;
            if (ClassName.isEmpty() && readPhpFile(v.FilePath, text)) {
                TPhpItems items;
                ParsePhpSource(text, false, false, true, false, false, Pos, var, ClassName, 1,
                               items);
            }
            break;
        }
    }

    if (ClassName.isEmpty())
        return false;
    // These words mean the class that encloses the caret. Unlike step 4, a class that ended before
    // the caret does not serve here, and outside every class the search fails.
    if (ClassName == QLatin1String("self") || ClassName == QLatin1String("static") ||
        ClassName == QLatin1String("parent")) {
        const TPhpItem *around = nullptr;
        for (int i = 0; i < docCount; ++i)
            if (L[i].ItemType == pitClass && L[i].Start < Pos && Pos < L[i].Start + L[i].Length)
                around = &L[i];
        if (!around)
            return false;
        ClassName = ClassName == QLatin1String("parent")
                        ? around->ClassExtends.section(u',', 0, 0).trimmed()
                        : around->Name;
    }
    // The name can be empty again at this point, when "parent" was asked of a class that extends
    // nothing.
    if (isControlKeyword(ClassName) || ClassName.isEmpty())
        return false;

    // 7. The members of each type of the union, then of its ancestors and
    //    traits. A pending include is read only when the class is not in
    //    what was read before.
    QStringList types;
    for (const QString &t :
         ClassName.split(QRegularExpression(QStringLiteral("[/|&]")), Qt::SkipEmptyParts)) {
        const QString b = bareType(t);
        if (!b.isEmpty() && !types.contains(b, Qt::CaseInsensitive))
            types << b;
    }
    const QString docDir =
        noFile ? QString() : QFileInfo(foundation::BackslashToSlash(DocPath)).path();
    // By now L also holds the includes found inside the files read in step 2, so those are
    // candidates too. Guessed files are appended later.
    TPhpItems pending;
    for (const TPhpItem &i : std::as_const(L))
        if (isInclude(i))
            pending << i;
    // Caches by path, and an unreadable file is stored as an empty list so that it is not tried
    // again for the next type. The returned pointer refers into this hash and must be used before
    // the next call of fileItems.
    QHash<QString, TPhpItems> parsedFiles;
    auto fileItems = [&](const TPhpItem &inc, QString &path) -> const TPhpItems * {
        path = PhpIncludeFilePath(inc, DocPath);
        if (path.isEmpty())
            return nullptr;
        auto it = parsedFiles.find(path);
        if (it == parsedFiles.end()) {
            TPhpItems items;
            QString text;
            if (readPhpFile(path, text)) {
                QString unused;
                ParsePhpSource(text, false, false, false, true, true, -1, QString(), unused, 1,
                               items);
                setPath(items, path);
            }
            it = parsedFiles.insert(path, items);
        }
        return it->isEmpty() ? nullptr : &*it;
    };

    QStringList seen;
    // Stays false until an ancestor list is met. Up to then members with equal names are all kept,
    // so that both sides of a union can show theirs; afterwards a key already seen is treated as
    // overridden.
    bool ancestorsActive = false;
    bool result = false;
    QString firstClass;
    QString lastExtends;
    QString lastType;
    const int before = int(Members.size());
    // types grows while it is walked, which is why this is an index loop and T is a copy. Names
    // already listed are not added again, so a looping hierarchy ends.
    for (int t = 0; t < types.size() && t < kMaxAncestorDepth; ++t) {
        const QString T = types[t];
        lastType = T;
        const TPhpItems lib = libItems(0, T);
        MergePhpItems(L, lib);
        bool found = !lib.isEmpty();
        bool classFound = false;
        QString extends;
        bool extendsSeen = false;
        // A section in the data file replaces the scan for this type. extends then stays empty,
        // and no ancestors are queued from here.
        if (LoadPhpClassFromDataFile(T, DataFile, Members)) {
            found = true;
        } else {
            // Takes the class item and the members of T from one list. A member alone is enough to
            // set classFound, and the ancestors come from the first class item met. Comparing the
            // address with L tells a separately read file from the main list, whose items keep
            // their path.
            auto scan = [&](const TPhpItems &list, const QString &path) {
                for (const TPhpItem &item : list) {
                    if (item.ItemType == pitClass && sameName(item.Name, T)) {
                        if (!extendsSeen) {
                            extends = item.ClassExtends;
                            extendsSeen = true;
                        }
                        classFound = true;
                        if (IncludeClassItem) {
                            Members << item;
                            if (!WithPath && &list != &L)
                                Members.last().FilePath.clear();
                        }
                    } else if (isMember(item) && sameName(item.ClassName, T)) {
                        classFound = true;
                        if (ancestorsActive && seen.contains(memberKey(item)))
                            continue;
                        Members << item;
                        if (WithPath && Members.last().FilePath.isEmpty())
                            Members.last().FilePath = path;
                        else if (!WithPath && &list != &L)
                            Members.last().FilePath.clear();
                        found = true;
                        seen << memberKey(item);
                    }
                }
            };
            scan(L, QString());
            if (!classFound && !noFile) {
                // Tried after L has failed, and placed last in pending, so includes that the code
                // really names are read before the guess.
                const QString guess = GuessIncludeForClass(T, ns, docDir, pending);
                if (!guess.isEmpty()) {
                    TPhpItem inc;
                    inc.ItemType = pitInclude;
                    inc.Name = guess;
                    pending << inc;
                }
            }
            for (int k = 0; !classFound && !noFile && k < pending.size(); ++k) {
                QString path;
                const TPhpItems *items = fileItems(pending[k], path);
                if (!items)
                    continue;
                // Once the class is found, the whole file is merged into L, so ancestors declared
                // beside it and the inheritance lookup below can be served from there.
                scan(*items, path);
                if (classFound)
                    MergePhpItems(L, *items);
            }
        }
        if (found || classFound) {
            result = result || found;
            if (firstClass.isEmpty())
                firstClass = T;
            if (!extends.isEmpty() && extends != lastExtends) {
                ancestorsActive = true;
                for (const QString &part : extends.split(u',', Qt::SkipEmptyParts)) {
                    const QString a = bareType(part);
                    if (!a.isEmpty() && !types.contains(a, Qt::CaseInsensitive))
                        types << a;
                }
                lastExtends = extends;
            }
        }
        // Must follow the scan, which has put the class's own keys in seen; run earlier, it would
        // add inherited members that the class overrides.
        AddInheritedMembers(Members, L, T, seen);
    }
    // A class without members still counts as a success if something was appended, such as its own
    // item or inherited members.
    result = result || Members.size() > before;
    // Reports the first type that was found, which for a union may not be its first part. If none
    // was, the last type tried is given.
    ClassName = firstClass.isEmpty() ? lastType : firstClass;
    return result;
}

} // namespace language
