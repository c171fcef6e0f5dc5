#include "language/langutil_jsitems.h"

#include "language/langutil_jsitems_tree.h"

#include "language/jsxparser.h"
#include "language/langutil.h"
#include "language/langutil_htmlitems.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>

namespace language {

TJsItem::~TJsItem()
{
    TPArrJsItems pending = std::move(Childs);
    while (!pending.empty()) {
        std::unique_ptr<TJsItem> item = std::move(pending.back());
        pending.pop_back();
        for (auto &child : item->Childs)
            pending.push_back(std::move(child));
        item->Childs.clear();
    }
}

void FreeJsItems(TPArrJsItems &Items)
{
    Items.clear();
}

// Inside the outline's own namespace, so that its character classes are the
// ones found here (isLetter takes non-ASCII letters), whatever other units a
// unity batch puts before this one.
namespace jsoutline {
namespace {

// Words after which a slash starts a regular expression although they end in a
// letter ("return /x/.test(s)").
bool isRegexKeyword(QStringView word)
{
    static constexpr std::string_view words[] = {"await", "case",       "delete", "do",   "else",
                                                 "in",    "instanceof", "new",    "of",   "return",
                                                 "throw", "typeof",     "void",   "yield"};
    for (std::string_view w : words)
        if (size_t(word.size()) == w.size() && word == QLatin1String(w.data(), qsizetype(w.size())))
            return true;
    return false;
}

class JsOutline : public JsItemTree {
public:
    JsOutline(const QString &text, bool isHtml, const QString &filePath)
        : JsItemTree(int(text.size())), s_(text), d_(text.constData()), n_(int(text.size())),
          isHtml_(isHtml)
    {
        // A relative path has no folder of its own: resolving against the
        // working folder would depend on the thread's process, not the document.
        if (QDir::isAbsolutePath(filePath))
            docDir_ = QFileInfo(filePath).absolutePath();
    }

    void run(int &caretLevel)
    {
        caretPos_ = caretLevel;
        jsxBudget_ = 8 * qint64(n_) + (1 << 20);
        int p = 1;
        if (isHtml_)
            scanHtml(p);
        else
            scanJs(p);
        cut(0);
        caretLevel = caretSet_ ? caretDepth_ : depth_;
    }

private:
    // --- text access (1-based, character 0 outside the text) ---
    QChar at(int i) const { return (i >= 1 && i <= n_) ? d_[i - 1] : QChar(0); }
    QStringView view(int from, int to) const // from..to inclusive
    {
        if (to < from)
            return {};
        return QStringView(d_ + from - 1, to - from + 1);
    }
    bool startsWithAt(int i, QLatin1String w, bool caseInsensitive = false) const
    {
        if (i < 1 || i - 1 + w.size() > n_)
            return false;
        // The words looked for are short ASCII: a plain loop beats a library call.
        for (qsizetype k = 0; k < w.size(); ++k) {
            char16_t c = d_[i - 1 + k].unicode();
            if (caseInsensitive && c >= 'A' && c <= 'Z')
                c += 32;
            if (c != w[k].unicode())
                return false;
        }
        return true;
    }
    // Whether a function expression ("new" before it or not) starts at q;
    // q moves onto its keyword.
    bool functionFollows(int &q) const
    {
        if (wordAt(q, QLatin1String("new"))) {
            q += 3;
            skipBlanks(q);
        }
        return wordAt(q, QLatin1String("function"));
    }
    // A word at i followed by a statement delimiter (or the end of the text).
    bool wordAt(int i, QLatin1String w) const
    {
        if (!startsWithAt(i, w))
            return false;
        const QChar after = at(i + int(w.size()));
        return after.isNull() || has(after, fStmt);
    }
    // Blanks and comments: a var list or a function may be annotated
    // anywhere between its words.
    void skipBlanks(int &p) const
    {
        for (;;) {
            while (p <= n_ && isBlank(d_[p - 1]))
                ++p;
            if (at(p) != u'/' || (at(p + 1) != u'/' && at(p + 1) != u'*'))
                return;
            SkipCommentAt(s_, p, at(p + 1) == u'/' ? 1 : 2);
        }
    }
    void skipBlanksBack(int &p) const
    {
        for (;;) {
            bool lineBreak = false;
            while (p >= 1 && isBlank(d_[p - 1])) {
                lineBreak = lineBreak || d_[p - 1] == u'\n';
                --p;
            }
            if (at(p) == u'/' && at(p - 1) == u'*') {
                const qsizetype open = s_.lastIndexOf(QLatin1String("/*"), p - 3);
                if (open < 0)
                    return;
                p = int(open);
                continue;
            }
            if (!lineBreak || !lineCommentBack(p))
                return;
        }
    }
    // When the line ending at p holds a line comment, p moves before it.
    // Only short lines are looked at: compressed code has no comments and
    // lines of megabytes.
    bool lineCommentBack(int &p) const
    {
        int start = p;
        while (start >= 1 && d_[start - 1] != u'\n' && d_[start - 1] != u'\r') {
            if (p - start > 2000)
                return false;
            --start;
        }
        QChar quote;
        for (int i = start + 1; i < p; ++i) {
            const QChar c = d_[i - 1];
            if (!quote.isNull()) {
                if (c == u'\\')
                    ++i;
                else if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                quote = c;
            } else if (c == u'/' && d_[i] == u'/') {
                p = i - 1;
                return true;
            }
        }
        return false;
    }

    // The file a module name stands for, looked for beside the document only:
    // the scan runs on a worker thread, where the process's working folder
    // means nothing.
    QString resolveModule(const QString &module)
    {
        if (module.isEmpty())
            return module;
        auto cached = resolved_.constFind(module);
        if (cached != resolved_.constEnd())
            return *cached;
        QString result = module;
        QStringList candidates;
        if (QDir::isAbsolutePath(module)) {
            candidates << module << module + QStringLiteral(".js");
        } else if (!docDir_.isEmpty()) {
            const QString d = docDir_ + QLatin1Char('/');
            const QString nm = d + QStringLiteral("node_modules/");
            candidates << d + module << d + module + QStringLiteral(".js")
                       << nm + module + QStringLiteral(".js")
                       << d + module + QStringLiteral("/index.js")
                       << nm + module + QStringLiteral("/index.js");
        }
        for (const QString &c : candidates) {
            if (QFileInfo(c).isFile()) {
                result = QDir::cleanPath(c);
                break;
            }
        }
        resolved_.insert(module, result);
        return result;
    }

    // --- skipping ---
    // A string of a script file ends at its quote or, unclosed, at the end of
    // its line. Script blocks of a page step over server blocks in strings.
    void skipString(int &p, QChar quote)
    {
        if (isHtml_) {
            SkipEscapedString(s_, p, quote);
            return;
        }
        ++p;
        while (p <= n_) {
            const QChar c = d_[p - 1];
            if (c == u'\\') {
                p += 2;
                continue;
            }
            if (c == quote) {
                ++p;
                return;
            }
            if (c == u'\n' || c == u'\r')
                return;
            ++p;
        }
    }

    // A template literal with its substitutions, nested ones included.
    void skipTemplate(int &p)
    {
        std::vector<int> levels{0}; // 0: template text; above 0: braces open in "${"
        ++p;
        while (p <= n_ && !levels.empty()) {
            const QChar c = d_[p - 1];
            if (levels.back() == 0) {
                if (c == u'\\') {
                    p += 2;
                } else if (c == u'`') {
                    levels.pop_back();
                    ++p;
                } else if (c == u'$' && at(p + 1) == u'{') {
                    levels.push_back(1);
                    p += 2;
                } else {
                    ++p;
                }
                continue;
            }
            if (c == u'{') {
                ++levels.back();
                ++p;
            } else if (c == u'}') {
                if (--levels.back() == 0)
                    levels.pop_back();
                ++p;
            } else if (c == u'`') {
                levels.push_back(0);
                ++p;
            } else if (c == u'\'' || c == u'"') {
                skipString(p, c);
            } else if (c == u'/' && at(p + 1) == u'/') {
                SkipCommentAt(s_, p, 1);
            } else if (c == u'/' && at(p + 1) == u'*') {
                SkipCommentAt(s_, p, 2);
            } else {
                ++p;
            }
        }
        if (p > n_ + 1)
            p = n_ + 1;
    }

    // At a slash that opens no comment.
    void regexOrDivision(int slash, int &p)
    {
        p = slash + 1;
        if (at(slash + 1) == u'=')
            return;
        int b = slash - 1;
        while (b >= 1 && isSpaceTab(d_[b - 1]))
            --b;
        const QChar prev = at(b);
        bool division =
            prev == u')' || prev == u'+' || prev == u'-' || isDigit(prev) || isLetter(prev);
        // A value can also end in "]", "_" or "$"; a keyword before the slash
        // starts an expression, so a regular expression follows it.
        if (prev == u']' || prev == u'_' || prev == u'$')
            division = true;
        if (isLetter(prev)) {
            int w = b;
            while (w >= 1 && has(d_[w - 1], fIdent))
                --w;
            if (isRegexKeyword(view(w + 1, b)))
                division = false;
        }
        if (division)
            return;
        bool inClass = false;
        while (p <= n_) {
            const QChar c = d_[p - 1];
            if (c == u'\r' || c == u'\n')
                break;
            if (c == u'\\') {
                p += 2;
                continue;
            }
            // A slash inside a character class does not end the expression.
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass)
                break;
            ++p;
        }
        if (p > n_) {
            p = n_ + 1;
            return;
        }
        if (at(p) == u'/' && at(p + 1) == u'/' && at(p + 2) == u'/') {
            ++p;
            SkipCommentAt(s_, p, 1);
            return;
        }
        ++p;
    }

    // --- reading names ---
    // A name read from a region: the last word when the region is a phrase,
    // without leading punctuation, and up to the first character no name
    // holds.
    QStringView nameOfRegion(int from, int to, int &nameStart) const
    {
        QStringView region = view(from, to);
        int offset = 0;
        while (!region.isEmpty() && isSpaceTab(region.front())) {
            region = region.mid(1);
            ++offset;
        }
        bool blank = false;
        for (QChar c : region)
            if (isSpaceTab(c)) {
                blank = true;
                break;
            }
        if (blank) {
            bool all = true;
            for (char16_t c : {u'.', u',', u'(', u')', u'[', u']'})
                if (!region.contains(QChar(c)))
                    all = false;
            if (!all) {
                int i = int(region.size());
                while (i > 0 && !isSpaceTab(region[i - 1]))
                    --i;
                offset += i;
                region = region.mid(i);
            }
        }
        int i = 0;
        while (i < region.size() && !has(region[i], fTarget))
            ++i;
        int j = i;
        while (j < region.size() && has(region[j], fTarget))
            ++j;
        nameStart = from + offset + i;
        return region.mid(i, j - i);
    }

    // The use region starting at p: name characters and quoted strings of the line.
    int useRegionEnd(int p) const
    {
        while (p <= n_) {
            const QChar c = d_[p - 1];
            if (has(c, fName)) {
                ++p;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                int q = p + 1;
                while (q <= n_ && d_[q - 1] != c && d_[q - 1] != u'\n' && d_[q - 1] != u'\r')
                    q += d_[q - 1] == u'\\' ? 2 : 1;
                if (q > n_ || d_[q - 1] != c)
                    break;
                p = q + 1;
                continue;
            }
            break;
        }
        return p; // one past the region
    }

    // A name that is used (read or called) at this place; `to` is its last character.
    void readUse(int from, int to)
    {
        // A call on the right of "=" is read there and again at its "(":
        // nothing lies between, so the second reading would add nothing.
        if (to < from || (from == lastUseFrom_ && to == lastUseTo_))
            return;
        lastUseFrom_ = from;
        lastUseTo_ = to;
        int nameStart = 0;
        const QStringView name = nameOfRegion(from, to, nameStart);
        if (name.isEmpty())
            return;
        int after = to + 1;
        while (after <= n_ && isSpaceTab(d_[after - 1]))
            ++after;
        AddRequest r(name, nameStart, jitGlobalVariable);
        r.isRef = true;
        if (at(after) == u'(') {
            if (name == QLatin1String("require") || name == QLatin1String("import")) {
                requireCall(name, nameStart, after);
                return;
            }
            r.kind = jitFunction;
            r.callText = true;
        } else {
            r.kind = plainKind(name, false);
            if (r.kind == jitLocalVariable)
                r.kind = jitGlobalVariable;
        }
        addItem(r);
    }

    void readUseAt(int p)
    {
        skipBlanks(p);
        // A string is a value: words inside it name nothing.
        if (at(p) == u'\'' || at(p) == u'"')
            return;
        readUse(p, useRegionEnd(p) - 1);
    }

    // The module named by the string at q, resolved; 0 when no string of one
    // line stands there, else the position of its closing quote.
    int quotedModule(int q, bool backtick, QString &module)
    {
        const QChar quote = at(q);
        if (quote != u'\'' && quote != u'"' && !(backtick && quote == u'`'))
            return 0;
        int e = q + 1;
        while (e <= n_ && d_[e - 1] != quote && d_[e - 1] != u'\n')
            ++e;
        if (at(e) != quote)
            return 0;
        module = resolveModule(view(q + 1, e - 1).toString());
        return e;
    }

    // require("m") or import("m"): the module, when the argument is a string.
    void requireCall(QStringView name, int nameStart, int paren)
    {
        int q = paren + 1;
        skipBlanks(q);
        QString module;
        if (quotedModule(q, true, module))
            addExternal(module, name.toString() + QStringLiteral("()"), nameStart);
    }

    // --- handlers ---
    void variableStatement(int at0, bool isConst, bool afterComma, int &p)
    {
        if (afterComma) {
            commaEvent();
            p = at0 + 1;
        } else {
            push(bkVarList);
        }
        skipBlanks(p);
        const int nameStart = p;
        while (p <= n_ && has(d_[p - 1], fName))
            ++p;
        const QStringView name = view(nameStart, p - 1);
        skipBlanks(p);
        int eq = 0;
        if (at(p) == u'=' && at(p + 1) != u'=' && at(p + 1) != u'>') {
            eq = p;
            int q = p + 1;
            skipBlanks(q);
            if (at(q) == u'{')
                return; // the assignment at "=" reads the object literal
            if (functionFollows(q)) {
                p = q; // the function takes the name
                return;
            }
        }
        if (!name.isEmpty()) {
            AddRequest r(name, nameStart, plainKind(name, true));
            r.isConst = isConst;
            r.declaration = true;
            addItem(r);
        }
        if (eq) {
            readUseAt(eq + 1);
            p = eq + 1;
        }
    }

    // At "=". Returns true when a function expression follows, to be handled
    // at once from p.
    bool assignment(int eq, int &p)
    {
        p = eq + 1;
        const QChar before = at(eq - 1), after = at(eq + 1);
        if (before == u'<' || before == u'=' || before == u'>' || before == u'!' || after == u'<' ||
            after == u'=' || after == u'>')
            return false;
        // The target is the chain of names, member accesses and subscripts
        // right before the "=" (and a compound operator): compressed code
        // joins assignments with commas and no blanks.
        int b = eq - 1;
        auto compoundOperator = [](QChar c) {
            switch (c.unicode()) {
            case '%':
            case '*':
            case '+':
            case '-':
            case '/':
            case '&':
            case '|':
            case '^':
            case '?':
                return true;
            default:
                return false;
            }
        };
        while (b >= 1 && compoundOperator(d_[b - 1]))
            --b;
        skipBlanksBack(b);
        const int end = b;
        int bracket = 0;
        while (b >= 1) {
            const QChar c = d_[b - 1];
            if (has(c, fName)) {
                --b;
            } else if (c == u']') {
                ++bracket;
                --b;
            } else if (c == u'[' && bracket > 0) {
                --bracket;
                --b;
            } else if (bracket > 0 && c != u'\n' && c != u'\r') {
                if (c == u'\'' || c == u'"') {
                    int q = b - 1;
                    while (q >= 1 && d_[q - 1] != c && d_[q - 1] != u'\n' && d_[q - 1] != u'\r')
                        --q;
                    if (q < 1 || d_[q - 1] != c)
                        break;
                    b = q - 1;
                } else {
                    --b;
                }
            } else {
                break;
            }
        }
        int nameStart = b + 1;
        QStringView name;
        // ".x = 1" after a call or a subscript names nothing this scan knows.
        if (bracket == 0 && end >= nameStart && has(at(nameStart), fName) &&
            at(nameStart) != u'.') {
            int j = nameStart;
            while (j <= end && has(d_[j - 1], fName))
                ++j;
            name = view(nameStart, j - 1);
        }

        int q = eq + 1;
        skipBlanks(q);
        if (at(q) == u'{') {
            if (!name.isEmpty()) {
                AddRequest r(name, nameStart, plainKind(name, false));
                r.owner = true;
                r.objLiteral = true;
                r.text = name.toString();
                addItem(r);
            }
            openBrace();
            push(bkObject);
            p = q + 1;
            skipBlanks(p);
            const int propStart = p;
            while (p <= n_ && has(d_[p - 1], fName))
                ++p;
            if (p > propStart) {
                AddRequest r(view(propStart, p - 1), propStart, jitProperty);
                r.declaration = true;
                addItem(r);
            }
            return false;
        }
        if (functionFollows(q)) {
            p = q;
            return true;
        }
        if (!name.isEmpty()) {
            addItem(AddRequest(name, nameStart, plainKind(name, false)));
        }
        readUseAt(eq + 1);
        return false;
    }

    // The parameter list at "(": nested parentheses, strings and templates are
    // read whole, so default values do not end it early. False when it does
    // not close (within reach).
    bool readParameters(int paren, int &end, QString &list,
                        std::vector<std::pair<QStringView, int>> &names)
    {
        int depth = 0;
        int p = paren;
        const int limit = std::min(n_, paren + 20000);
        std::vector<int> commas;
        while (p <= limit) {
            const QChar c = d_[p - 1];
            if (c == u'(' || c == u'[' || c == u'{') {
                ++depth;
            } else if (c == u')' || c == u']' || c == u'}') {
                if (--depth == 0) {
                    if (c != u')')
                        return false;
                    break;
                }
            } else if (c == u',' && depth == 1) {
                commas.push_back(p);
            } else if (c == u'\'' || c == u'"') {
                skipString(p, c);
                continue;
            } else if (c == u'`') {
                skipTemplate(p);
                continue;
            } else if (c == u'/' && (at(p + 1) == u'/' || at(p + 1) == u'*')) {
                SkipCommentAt(s_, p, at(p + 1) == u'/' ? 1 : 2);
                continue;
            }
            ++p;
        }
        if (p > limit)
            return false;
        end = p;
        commas.push_back(p);
        list.clear();
        int from = paren + 1;
        for (size_t i = 0; i < commas.size(); ++i) {
            const int c = commas[i];
            const QStringView piece = view(from, c - 1).trimmed();
            if (i > 0)
                list += QLatin1String(", ");
            bool plain = true;
            for (QChar ch : piece)
                if (ch == u'\n' || ch == u'\r' || ch == u'\t')
                    plain = false;
            if (plain)
                list += piece;
            else
                list += piece.toString().simplified();
            int q = from;
            skipBlanks(q);
            if (startsWithAt(q, QLatin1String("...")))
                q += 3;
            const int nameStart = q;
            while (q < c && has(d_[q - 1], fIdent))
                ++q;
            if (q > nameStart && !isDigit(d_[nameStart - 1]))
                names.emplace_back(view(nameStart, q - 1), nameStart);
            from = c + 1;
        }
        return true;
    }

    static QString withParameters(QStringView name, const QString &params)
    {
        QString text;
        text.reserve(name.size() + params.size() + 2);
        text += name;
        text += u'(';
        text += params;
        text += u')';
        return text;
    }

    struct Backward {
        bool isMethod = false;
        QStringView assigned;
        int assignedStart = 0;
        int stop = 0; // where the scan for an assigned name stopped
    };

    // What stands before a function or class: "x =", "x:", a class body.
    Backward lookBack(int from) const
    {
        Backward r;
        int b = from - 1;
        skipBlanksBack(b);
        for (QLatin1String w : {QLatin1String("new"), QLatin1String("async")}) {
            const int len = int(w.size());
            if (b >= len && startsWithAt(b - len + 1, w) && !has(at(b - len), fIdent)) {
                b -= len;
                skipBlanksBack(b);
            }
        }
        const int f = nearestFunctionOrClass();
        if (f >= 0 && stack_[f].kind == bkClass)
            r.isMethod = true;
        skipBlanksBack(b);
        if (at(b) == u':')
            r.isMethod = true;
        const bool assignedTo = at(b) == u'=' || at(b) == u':';
        if (assignedTo) {
            --b;
            skipBlanksBack(b);
        }
        const int end = b;
        while (b >= 1 && has(d_[b - 1], fName))
            --b;
        r.stop = b;
        r.assigned = view(b + 1, end);
        r.assignedStart = b + 1;
        // "return function", "export default function": a keyword names nothing.
        if (!assignedTo && isReservedOrBuiltIn(r.assigned))
            r.assigned = {};
        return r;
    }

    // The function keyword (or a method head in a class body): `nameStart`..
    // `nameEnd` its name, `paren` where a parameter list may start, `before`
    // where to look back from. Leaves p after the parameters.
    void function(int nameStart, int nameEnd, int before, int paren, int &p,
                  bool classMember = false)
    {
        QString params;
        std::vector<std::pair<QStringView, int>> paramNames;
        int q = paren;
        skipBlanks(q);
        if (at(q) == u'(') {
            int end = 0;
            if (readParameters(q, end, params, paramNames)) {
                p = end + 1;
            } else {
                params.clear();
                paramNames.clear();
            }
        }
        const QStringView name = view(nameStart, nameEnd);
        const Backward back = lookBack(before);
        const int entry = int(stack_.size());
        const int enclosing = nearestFunctionOrClass();
        const bool inFunctionBody = enclosing >= 0 && stack_[enclosing].kind == bkFunction;
        Node *item = nullptr;
        AddRequest r;
        r.owner = true;
        if (name.isEmpty() && back.assigned.isEmpty()) {
            r.name = u"function";
            r.kind = jitFunction;
            r.start = back.stop + 1;
            r.anonymous = true;
            r.text = withParameters(u"function", params);
            push(bkFunction);
            item = addItem(r);
        } else if (!name.isEmpty()) {
            r.name = name;
            r.kind = back.isMethod ? jitMethod : jitFunction;
            r.classMember = classMember;
            r.start = nameStart;
            r.text = withParameters(name, params);
            r.declaration = true;
            push(bkFunction);
            item = addItem(r);
            // A function declared in a function is one of its locals.
            if (inFunctionBody && !back.isMethod)
                declareLocal(enclosing, name);
        } else {
            r.name = back.assigned;
            r.kind = back.isMethod ? jitMethod : plainKind(back.assigned, false);
            r.start = back.assignedStart;
            r.text = withParameters(back.assigned, params);
            r.localsOf = enclosing;
            push(bkFunction);
            item = addItem(r);
            if (item) {
                if (item->type == jitProperty)
                    setType(item, jitMethod);
                else if (!back.isMethod)
                    setType(item, jitFunction);
                if (item->text.isEmpty())
                    item->text = r.text;
            }
        }
        if (entry < int(stack_.size()) && stack_[entry].kind == bkFunction)
            for (const auto &param : paramNames)
                declareLocal(entry, param.first);
        if (item) {
            for (const auto &param : paramNames) {
                AddRequest pr(param.first, item->start, jitParameter);
                pr.declaration = true;
                addItem(pr);
            }
        } else if (name.isEmpty()) {
            if (entry < int(stack_.size()) && stack_[entry].kind == bkFunction) {
                // Its parameters stay locals of the enclosing function, so
                // assignments to them are not taken for globals of the file.
                eraseEntry(entry);
                const int outer = nearestFunctionOrClass();
                for (const auto &param : paramNames)
                    declareLocal(outer, param.first);
            }
        }
    }

    void classKeyword(int keyword, int &p)
    {
        int q = p;
        skipBlanks(q);
        const int nameStart = q;
        while (q <= n_ && has(d_[q - 1], fIdent))
            ++q;
        QStringView name = view(nameStart, q - 1);
        if (name == QLatin1String("extends"))
            name = {}; // an anonymous class expression
        else
            p = q;
        const Backward back = lookBack(keyword);
        AddRequest r;
        r.owner = true;
        if (!name.isEmpty()) {
            r.name = name;
            r.kind = jitClass;
            r.start = nameStart;
            r.text = name.toString() + QStringLiteral("()");
            r.declaration = true;
            const int enclosing = nearestFunctionOrClass();
            push(bkClass);
            addItem(r);
            if (enclosing >= 0 && stack_[enclosing].kind == bkFunction)
                declareLocal(enclosing, name);
        } else if (!back.assigned.isEmpty()) {
            r.name = back.assigned;
            r.kind = back.isMethod ? jitMethod : plainKind(back.assigned, false);
            r.start = back.assignedStart;
            r.localsOf = nearestFunctionOrClass();
            const int entry = int(stack_.size());
            push(bkClass);
            Node *item = addItem(r);
            if (item) {
                setType(item, jitClass);
                item->text = item->name + QStringLiteral("()");
            } else if (entry < int(stack_.size()) && stack_[entry].kind == bkClass) {
                eraseEntry(entry);
            }
        }
    }

    void importStatement(int keyword, int &p)
    {
        int q = p;
        skipBlanks(q);
        if (at(q) == u'(')
            return; // a dynamic import: the parenthesis reads it as a call
        if (at(q) != u'\'' && at(q) != u'"') {
            // import a, { b as c }, * as d from "m"
            while (q <= n_) {
                const QChar c = d_[q - 1];
                if (has(c, fIdent) || isBlank(c) || c == u'{' || c == u'}' || c == u',' ||
                    c == u'*') {
                    if (startsWithAt(q, QLatin1String("from")) && !has(at(q - 1), fIdent) &&
                        (isBlank(at(q + 4)) || at(q + 4) == u'"' || at(q + 4) == u'\'')) {
                        q += 4;
                        skipBlanks(q);
                        break;
                    }
                    ++q;
                    continue;
                }
                return;
            }
        }
        QString module;
        const int e = quotedModule(q, false, module);
        if (!e)
            return;
        addExternal(module, QStringLiteral("import"), keyword);
        p = e + 1;
    }

    // At "(": the arguments of a decorator ("@Input()", "@HostListener('click')")
    // are passed over whole, neither a call nor a method; p lands after them.
    // A field it decorates in a class body ("@Input() name;") is a property
    // of the class; a method it decorates is read as any other.
    bool decorator(int paren, int &p)
    {
        int b = paren - 1;
        while (b >= 1 && has(d_[b - 1], fName))
            --b;
        if (b == paren - 1 || at(b) != u'@')
            return false;
        int q = paren + 1;
        for (int level = 1; q <= n_ && level > 0;) {
            const QChar c = d_[q - 1];
            if (c == u'\'' || c == u'"') {
                skipString(q, c);
                continue;
            }
            if (c == u'`') {
                skipTemplate(q);
                continue;
            }
            level += c == u'(' ? 1 : c == u')' ? -1 : 0;
            ++q;
        }
        p = q;
        decoratorEnd_ = q - 1;
        const int f = nearestFunctionOrClass();
        if (f < 0 || stack_[f].kind != bkClass)
            return true;
        int r = q;
        skipBlanks(r);
        const int nameStart = r;
        while (r <= n_ && has(d_[r - 1], fIdent))
            ++r;
        const int nameEnd = r - 1;
        while (r <= n_ && isSpaceTab(d_[r - 1]))
            ++r;
        // A field: its name ends its line or its declaration, or a type or
        // "!" / "?" follows it (TypeScript); "=" leaves it to the assignment.
        const QChar c = at(r);
        if (nameEnd >= nameStart && !isDigit(d_[nameStart - 1]) &&
            (r > n_ || c == u';' || c == u'}' || c == u'\n' || c == u'\r' || c == u':' ||
             c == u'!' || c == u'?')) {
            AddRequest field(view(nameStart, nameEnd), nameStart, jitProperty);
            field.declaration = true;
            field.classMember = true;
            addItem(field);
        }
        return true;
    }

    // At "(": a call, or a method head in a class body.
    void callHead(int paren)
    {
        int b = paren - 1;
        while (b >= 1 && isSpaceTab(d_[b - 1]))
            --b;
        const int end = b;
        while (b >= 1 && has(d_[b - 1], fName))
            --b;
        if (end <= b)
            return;
        const QStringView name = view(b + 1, end);
        if (name.front() == u'.' || name.back() == u'.')
            return;
        const int f = nearestFunctionOrClass();
        if (f >= 0 && stack_[f].kind == bkClass) {
            int p = paren;
            function(b + 1, end, b + 1, paren, p, beginsClassMember(b + 1));
            return;
        }
        readUse(b + 1, end);
    }

    // Whether the name at nameStart begins a member of a class body: after
    // its modifiers (static, async, get, set, "*") it stands first on its
    // line or after "{", "}" or ";", not in a field's value (`x = String(1)`).
    bool beginsClassMember(int nameStart) const
    {
        int b = nameStart - 1;
        for (;;) {
            while (b >= 1 && isSpaceTab(d_[b - 1]))
                --b;
            if (at(b) == u'*') {
                --b;
                continue;
            }
            const int end = b;
            while (b >= 1 && has(d_[b - 1], fIdent))
                --b;
            const QStringView word = view(b + 1, end);
            if (word == QLatin1String("static") || word == QLatin1String("async") ||
                word == QLatin1String("get") || word == QLatin1String("set"))
                continue;
            b = end;
            break;
        }
        const QChar c = at(b);
        return b < 1 || c == u'\n' || c == u'\r' || c == u'{' || c == u'}' || c == u';' ||
               b == decoratorEnd_;
    }

    // Markup longer than this is not looked for: a "<" that only compares
    // must not send the recogniser through the rest of a large file.
    static constexpr int kJsxReach = 32768;
    // Character reads the markup recogniser may spend over the whole text:
    // markup-like text that is no markup ("<div><div>...", a page read as a
    // script) would otherwise send it through the same characters at every
    // "<", each retry deeper than the last.
    qint64 jsxBudget_ = 0;

    // Whether `what` occurs between `from` and `limit`. The scan asks from
    // ever later positions, so what one look found, or found absent up to
    // where it looked, answers later questions without reading again.
    bool occursWithin(const QString &what, int from, int limit)
    {
        limit = std::min(limit, n_);
        Occurrence &o = occurrences_[what];
        if (o.found >= from)
            return o.found + int(what.size()) - 1 <= limit;
        int start = from;
        if (o.found == 0 && o.searched >= from) {
            // Known absent up to o.searched: read only what lies beyond, or
            // every "<" of a long text would read the same stretch again.
            if (o.searched >= limit)
                return false;
            start = std::max(from, o.searched - int(what.size()) + 2);
        }
        const qsizetype at = view(start, limit).indexOf(what);
        o.found = at < 0 ? 0 : start + int(at);
        o.searched = limit;
        return at >= 0;
    }

    void jsx(int lt, int &p)
    {
        p = lt + 1;
        int b = lt - 1;
        skipBlanksBack(b);
        const int end = b;
        while (b >= 1 && has(d_[b - 1], fName))
            --b;
        const QStringView word = view(b + 1, end);
        // After ")" or "]" a value ends, so "<" compares, as after a name.
        const QChar before = at(end);
        if (word.isEmpty() ? (before == u')' || before == u']') : word != QLatin1String("return"))
            return;
        // Markup closes its tag: without "</name>" or "/>" within reach the
        // "<" is taken for a comparison without asking the recogniser, whose
        // retries at every later "<" grow with the square of the text.
        int e = lt + 1;
        if (!isAsciiLetter(at(e)))
            return;
        while (e <= n_ && (has(d_[e - 1], fIdent) || d_[e - 1] == u'-'))
            ++e;
        const int limit = lt + kJsxReach;
        const QString closing =
            QLatin1String("</") + view(lt + 1, e - 1).toString() + QLatin1Char('>');
        if (!occursWithin(closing, lt, limit) && !occursWithin(QStringLiteral("/>"), lt, limit))
            return;
        int pos = lt;
        if (TJsxParser::CheckJsxFullTagString(s_, pos, kJsxReach, jsxBudget_))
            p = pos;
    }

    enum Keyword { kwNone, kwFunction, kwClass, kwImport, kwVar, kwLet, kwConst };

    // The keyword token at i, as a whole word (case matters: "Function" is a name).
    Keyword keywordAt(int i) const
    {
        if (i > 1 && !has(d_[i - 2], fDelim))
            return kwNone;
        auto is = [&](const char *w, int len) {
            if (i - 1 + len > n_ || QStringView(d_ + i - 1, len) != QLatin1String(w, len))
                return false;
            const QChar after = at(i + len);
            return has(after, fDelim);
        };
        switch (d_[i - 1].unicode()) {
        case 'f':
            return is("function", 8) ? kwFunction : kwNone;
        case 'c':
            return is("class", 5) ? kwClass : is("const", 5) ? kwConst : kwNone;
        case 'i':
            return is("import", 6) ? kwImport : kwNone;
        case 'v':
            return is("var", 3) ? kwVar : kwNone;
        case 'l':
            return is("let", 3) ? kwLet : kwNone;
        default:
            return kwNone;
        }
    }

    int findToken(int p) const
    {
        for (int i = p; i <= n_; ++i) {
            const char16_t c = d_[i - 1].unicode();
            if (c >= 128)
                continue;
            const uint8_t f = kClasses[c];
            if (f & fToken)
                return i;
            if ((f & fKey) && keywordAt(i) != kwNone)
                return i;
        }
        return n_ + 1;
    }

    // Scans script text from p to the end, or past "</script>" in a page.
    void scanJs(int &p)
    {
        int passStart = -1;
        bool direct = false;
        while (p <= n_) {
            if (!direct) {
                if (p == passStart)
                    ++p;
                passStart = p;
                p = findToken(p);
                if (p > n_)
                    break;
            }
            direct = false;
            if (!caretSet_ && p >= caretPos_) {
                caretSet_ = true;
                caretDepth_ = depth_;
            }
            const int t = p;
            const QChar c = d_[t - 1];
            const QChar next = at(t + 1);
            const Keyword kw = isAsciiLetter(c) ? keywordAt(t) : kwNone;
            if (kw != kwNone)
                p = t + (kw == kwFunction                 ? 8
                         : kw == kwImport                 ? 6
                         : kw == kwClass || kw == kwConst ? 5
                                                          : 3);

            switch (c.unicode()) {
            case '<':
                if (isHtml_ && (next == u'?' || next == u'%')) {
                    SkipServerBlock(s_, p, next);
                } else if (isHtml_ && startsWithAt(t, QLatin1String("</script>"), true)) {
                    p = t + 9;
                    return;
                } else {
                    jsx(t, p);
                }
                continue;
            case '/':
                if (next == u'/')
                    SkipCommentAt(s_, p, 1);
                else if (next == u'*')
                    SkipCommentAt(s_, p, 2);
                else
                    regexOrDivision(t, p);
                continue;
            case '\'':
            case '"':
                skipString(p, c);
                continue;
            case '`':
                skipTemplate(p);
                continue;
            case '(':
                if (decorator(t, p))
                    continue;
                callHead(t);
                push(bkParen);
                p = t + 1;
                continue;
            case ')':
                closeParen();
                p = t + 1;
                continue;
            case '}':
                closeBrace();
                p = t + 1;
                continue;
            case '{':
                openBrace();
                p = t + 1;
                continue;
            case ';':
                statementEnd();
                p = t + 1;
                continue;
            case '=':
                direct = assignment(t, p);
                continue;
            case ',': {
                const int k = innermostKind();
                if (k == bkVarList || k == bkObject)
                    variableStatement(t, false, true, p);
                else
                    p = t + 1;
                continue;
            }
            default:
                break;
            }
            switch (kw) {
            case kwFunction: {
                int q = p;
                while (q <= n_ && (isBlank(d_[q - 1]) || d_[q - 1] == u'*'))
                    ++q;
                const int nameStart = q;
                while (q <= n_ && has(d_[q - 1], fIdent))
                    ++q;
                p = q;
                function(nameStart, q - 1, t, q, p);
                break;
            }
            case kwClass:
                classKeyword(t, p);
                break;
            case kwImport:
                importStatement(t, p);
                break;
            case kwVar:
            case kwLet:
            case kwConst:
                variableStatement(t, kw == kwConst, false, p);
                break;
            case kwNone:
                p = t + 1;
                break;
            }
        }
    }

    // A page: the script blocks that hold JavaScript.
    void scanHtml(int &p)
    {
        while (p <= n_) {
            cut(0);
            int i = p;
            int found = 0;
            for (; i < n_; ++i) {
                if (d_[i - 1] != u'<')
                    continue;
                const QChar c = d_[i];
                if (c == u'?' || c == u'%' || startsWithAt(i, QLatin1String("<!--")) ||
                    startsWithAt(i, QLatin1String("<script"), true)) {
                    found = i;
                    break;
                }
            }
            if (!found)
                return;
            p = found;
            const QChar c = d_[found];
            if (c == u'?' || c == u'%') {
                SkipServerBlock(s_, p, c);
                continue;
            }
            if (c == u'!') {
                SkipCommentAt(s_, p, 3);
                continue;
            }
            QStringList params;
            TTagData tag;
            tag.TagStart = found;
            tag.SearchParam = QStringLiteral("src");
            tag.Params = &params;
            if (!ParseTagData(s_, tag) ||
                tag.TagName.compare(QLatin1String("script"), Qt::CaseInsensitive) != 0) {
                p = found + 1;
                continue;
            }
            p = tag.TagEnd + 1;
            // A module script is JavaScript too: a modern page's functions
            // are all in modules.
            const QString type = GetTagParamValue(tag, QStringLiteral("type"));
            if (!type.isEmpty() &&
                type.compare(QLatin1String("text/javascript"), Qt::CaseInsensitive) != 0 &&
                type.compare(QLatin1String("module"), Qt::CaseInsensitive) != 0)
                continue;
            if (tag.SearchValueStart > 0 && !tag.SearchValue.isEmpty()) {
                const QChar q = at(tag.SearchValueStart);
                const int start = tag.SearchValueStart + (q == u'"' || q == u'\'' ? 1 : 0);
                addExternal(tag.SearchValue, QString(), start);
            }
            scanJs(p);
        }
    }

    const QString &s_;
    const QChar *d_;
    const int n_;
    const bool isHtml_;
    QString docDir_;
    int decoratorEnd_ = -1; // the ")" that closed the last decorator's arguments
    int lastUseFrom_ = 0;
    int lastUseTo_ = 0;
    int caretPos_ = 0;
    bool caretSet_ = false;
    int caretDepth_ = 0;
    QHash<QString, QString> resolved_;
    struct Occurrence {
        int found = 0;    // where it was last found; 0: not found
        int searched = 0; // how far that look read
    };
    std::map<QString, Occurrence> occurrences_;
};

} // namespace
} // namespace jsoutline

void ParseJsItems(const QString &Text, bool IsHtml, int &CaretLevel, const QString &FilePath,
                  bool KeepReferences, TPArrJsItems &Items)
{
    Items.clear();
    if (Text.isEmpty())
        return;
    jsoutline::JsOutline outline(Text, IsHtml, FilePath);
    outline.run(CaretLevel);
    outline.collect(KeepReferences, FilePath, Items);
}

} // namespace language
