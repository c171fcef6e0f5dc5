#include "language/langutil_jsitems.h"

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

namespace {

// --- character classes ------------------------------------------------------------
// ASCII only: like every scanner of this library, a character beyond the
// single-byte range belongs to no class.

enum : uint8_t {
    fName = 1,   // a name as written: letters, digits, "$", "_", "."
    fDelim = 2,  // ends a keyword as a whole word
    fStmt = 4,   // ends "new" or "function" after "="
    fToken = 8,  // a punctuation token of the scan
    fKey = 16,   // first letter of a keyword token
    fIdent = 32, // letters, digits, "$", "_"
    fTarget = 64 // what the read name of a target or use may hold
};

constexpr std::array<uint8_t, 128> makeClasses()
{
    std::array<uint8_t, 128> t{};
    auto add = [&t](const char *chars, uint8_t flag) {
        for (const char *p = chars; *p; ++p)
            t[static_cast<unsigned char>(*p)] |= flag;
    };
    for (int c = 0; c < 128; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            t[c] |= fName | fIdent | fTarget;
    }
    add("$_", fName | fIdent | fTarget);
    add(".", fName | fTarget);
    add("`'\"", fTarget);
    // "!&?<>%^~" are here too: "!function(){}()" and "a&&function(){}" are
    // how compressed code writes function expressions.
    add("\t\n\r \"#'()*+,./:;=[]`{|}!&?<>%^~", fDelim);
    add("\t\n\r \"#%'()*+,./;=`{}", fStmt);
    // The backtick is a token so template literals are stepped over whole.
    add("{}()'\"/;=<,`", fToken);
    add("fcivl", fKey);
    return t;
}

constexpr std::array<uint8_t, 128> kClasses = makeClasses();

inline bool has(QChar c, uint8_t flag)
{
    const char16_t u = c.unicode();
    return u < 128 && (kClasses[u] & flag);
}

inline bool hasDot(QStringView s)
{
    for (QChar c : s)
        if (c == u'.')
            return true;
    return false;
}

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

inline bool isSpaceTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A word of at most 12 letters as a number, 5 bits a letter regardless of
// case; 0 for anything else.
inline uint64_t letterCode(QStringView word)
{
    if (word.size() > 12)
        return 0;
    uint64_t code = 0;
    for (QChar c : word) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u += 32;
        if (u < 'a' || u > 'z')
            return 0;
        code = (code << 5) | uint64_t(u - 'a' + 1);
    }
    return code;
}

// Reserved words and the built-in objects a name may not start with.
bool isReservedOrBuiltIn(QStringView word)
{
    if (word.size() < 2 || word.size() > 12)
        return false;
    static const std::vector<uint64_t> codes = [] {
        std::vector<std::string_view> v = {
            // reserved words
            "abstract", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
            "continue", "debugger", "default", "delete", "do", "double", "else", "enum", "export",
            "extends", "false", "final", "finally", "float", "for", "function", "goto", "if",
            "implements", "import", "in", "instanceof", "int", "interface", "long", "native",
            "new", "null", "package", "private", "protected", "public", "return", "short",
            "static", "super", "switch", "synchronized", "this", "throw", "throws", "transient",
            "true", "try", "typeof", "var", "void", "volatile", "while", "with",
            // built-in objects
            "array", "body", "date", "document", "event", "history", "location", "math",
            "navigator", "number", "object", "option", "regexp", "screen", "string", "style",
            "text", "window"};
        std::vector<uint64_t> c;
        for (std::string_view w : v)
            c.push_back(letterCode(QString::fromLatin1(w.data(), qsizetype(w.size()))));
        std::sort(c.begin(), c.end());
        return c;
    }();
    const uint64_t code = letterCode(word);
    return code && std::binary_search(codes.begin(), codes.end(), code);
}

// Words after which a slash starts a regular expression although they end in a
// letter ("return /x/.test(s)").
bool isRegexKeyword(QStringView word)
{
    static constexpr std::string_view words[] = {"await",  "case",   "delete", "do",
                                                 "else",   "in",     "instanceof",
                                                 "new",    "of",     "return", "throw",
                                                 "typeof", "void",   "yield"};
    for (std::string_view w : words)
        if (size_t(word.size()) == w.size() && word == QLatin1String(w.data(), qsizetype(w.size())))
            return true;
    return false;
}

// --- the tree under construction ------------------------------------------------------

struct Node {
    QString name;
    QString text;
    QString objClass;
    TJsItemType type = jitExternal;
    int start = 0;
    int codeLevel = 0;
    bool isRef = false;
    bool isConst = false;
    bool removed = false;
    int nameId = -1;
    uint32_t seq = 0; // creation order; also the order of a node among its siblings
    Node *parent = nullptr;
    std::vector<Node *> kids;
    Node *next[2] = {nullptr, nullptr}; // the next node of its lists by parent and by grandparent
};

// Open addressing over 64-bit keys (never ~0) for the indexes of one parse:
// compact and cache-friendly; nothing is ever erased.
template <typename V>
class FlatMap {
public:
    V *find(uint64_t key)
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            Slot &s = slots_[i];
            if (s.key == key)
                return &s.value;
            if (s.key == kEmpty)
                return nullptr;
        }
    }
    const V *find(uint64_t key) const { return const_cast<FlatMap *>(this)->find(key); }
    V &insert(uint64_t key)
    {
        if ((used_ + 1) * 2 > slots_.size())
            grow();
        for (size_t i = slot(key);; i = (i + 1) & mask_) {
            Slot &s = slots_[i];
            if (s.key == key)
                return s.value;
            if (s.key == kEmpty) {
                s.key = key;
                ++used_;
                return s.value;
            }
        }
    }
    bool empty() const { return used_ == 0; }
    void reserve(size_t count)
    {
        size_t capacity = 64;
        while (capacity < count * 2)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

private:
    static constexpr uint64_t kEmpty = ~uint64_t(0);
    struct Slot {
        uint64_t key = kEmpty;
        V value{};
    };
    size_t slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    void grow() { rehash(std::max<size_t>(64, slots_.size() * 2)); }
    void rehash(size_t capacity)
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot());
        mask_ = capacity - 1;
        shift_ = 64 - __builtin_ctzll(capacity);
        used_ = 0;
        for (Slot &o : old)
            if (o.key != kEmpty)
                insert(o.key) = std::move(o.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 63;
    size_t used_ = 0;
};

// Every distinct name of one parse once; items share these strings.
class NameTable {
public:
    int lookup(QStringView name) const { return find(name, hash(name)); }
    int intern(QStringView name)
    {
        const size_t h = hash(name);
        const int id = find(name, h);
        if (id >= 0)
            return id;
        if ((names_.size() + 1) * 2 > slots_.size())
            grow();
        names_.push_back(name.toString());
        place(h, int(names_.size()) - 1);
        return int(names_.size()) - 1;
    }
    const QString &name(int id) const { return names_[size_t(id)]; }

private:
    // Names are short: a multiply-xor over the characters beats a general hash.
    static size_t hash(QStringView s)
    {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(s.size());
        for (QChar c : s)
            h = (h ^ c.unicode()) * 0x100000001B3ull;
        return size_t(h ^ (h >> 29));
    }
    struct Slot {
        size_t hash = 0;
        int id = -1;
    };
    int find(QStringView name, size_t h) const
    {
        if (slots_.empty())
            return -1;
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot &s = slots_[i];
            if (s.id < 0)
                return -1;
            if (s.hash == h && names_[size_t(s.id)] == name)
                return s.id;
        }
    }
    void place(size_t h, int id)
    {
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].id < 0) {
                slots_[i] = {h, id};
                return;
            }
    }
    void grow()
    {
        slots_.assign(std::max<size_t>(256, slots_.size() * 2), Slot());
        for (size_t id = 0; id < names_.size(); ++id)
            place(hash(names_[id]), int(id));
    }
    std::vector<QString> names_;
    std::vector<Slot> slots_;
};

struct Node;
// The items under one container with one name, in the order they were made.
struct NodeList {
    Node *head = nullptr;
    Node *tail = nullptr;
};

// The kinds this parser makes, as list slots.
constexpr int kKindSlots = 8;
constexpr TJsItemType kSlotKinds[kKindSlots] = {jitExternal, jitFunction, jitLocalVariable,
                                                jitGlobalVariable, jitParameter, jitProperty,
                                                jitMethod, jitClass};
inline int kindSlot(TJsItemType t)
{
    switch (t) {
    case jitFunction: return 1;
    case jitLocalVariable: return 2;
    case jitGlobalVariable: return 3;
    case jitParameter: return 4;
    case jitProperty: return 5;
    case jitMethod: return 6;
    case jitClass: return 7;
    default: return 0;
    }
}

// The items of a container's items with one name, listed by kind: under a
// large function hundreds of parameters share a name its uses look for.
struct KindLists {
    NodeList byKind[kKindSlots];
};

// Block kinds of the stack.
enum : uint8_t {
    bkOwner = 0,
    bkVarList = 1,
    bkFunction = 2,
    bkBrace = 5,
    bkParen = 7,
    bkObject = 9,
    bkClass = 10
};

struct Block {
    uint8_t kind = 0;
    Node *item = nullptr;    // owner entries
    uint32_t scope = 0;      // function and class entries: the scope their locals are kept under
};

struct AddRequest {
    QStringView name; // as written, may be dotted
    int start = 0;
    TJsItemType kind = jitGlobalVariable;
    bool isRef = false;
    bool isConst = false;
    bool owner = false;      // the last part owns what follows
    bool objLiteral = false; // ... as the receiver of an object literal
    bool anonymous = false;  // an anonymous function: no reserved-word check, never matched
    QString text;            // display text of the last part
    int localsOf = -1;       // the stack entry a local name belongs to; -1 the nearest
    // A declaration (a var name, a parameter, a function or class statement)
    // repeats only an item of its own scope: "function b(x)" must not give
    // its x to a sibling "function a(x)".
    bool declaration = false;
    bool callText = false;   // ... the written name and "()", made only for a new item
};

constexpr int kTopLevelLimit = 600;
constexpr int kChildLimit = 300;

class JsOutline {
public:
    JsOutline(const QString &text, bool isHtml, const QString &filePath)
        : s_(text), d_(text.constData()), n_(int(text.size())), isHtml_(isHtml)
    {
        root_.seq = 0;
        // About one indexed item per 64 characters of compressed code, up to
        // the limits on items.
        const size_t expected = size_t(std::min(n_ / 64, 1 << 16));
        byParent_.reserve(expected);
        byGrandParent_.reserve(expected);
        // A relative path has no folder of its own: resolving against the
        // working folder would depend on the thread's process, not the document.
        if (QDir::isAbsolutePath(filePath))
            docDir_ = QFileInfo(filePath).absolutePath();
    }

    void run(int &caretLevel)
    {
        caretPos_ = caretLevel;
        int p = 1;
        if (isHtml_)
            scanHtml(p);
        else
            scanJs(p);
        cut(0);
        caretLevel = caretSet_ ? caretDepth_ : depth_;
    }

    void collect(bool keepReferences, const QString &filePath, TPArrJsItems &out) const
    {
        struct Work {
            const Node *node;
            TPArrJsItems *target;
        };
        std::vector<Work> work;
        auto pushKids = [&](const Node &from, TPArrJsItems &target) {
            for (auto it = from.kids.rbegin(); it != from.kids.rend(); ++it)
                work.push_back({*it, &target});
        };
        pushKids(root_, out);
        // Items are appended in tree order: children are pushed in reverse so
        // the first child is taken first.
        while (!work.empty()) {
            const Work w = work.back();
            work.pop_back();
            const Node &n = *w.node;
            if (n.removed || (!keepReferences && n.isRef))
                continue;
            auto item = std::make_unique<TJsItem>();
            item->Name = n.name;
            item->Text = n.text;
            item->ObjClass = n.objClass;
            item->ItemType = n.type;
            item->Start = n.start;
            item->CodeLevel = n.codeLevel;
            item->FilePath = filePath;
            item->IsRef = n.isRef;
            item->IsConst = n.isConst;
            TJsItem *raw = item.get();
            w.target->push_back(std::move(item));
            pushKids(n, raw->Childs);
        }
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
        return QStringView(d_ + i - 1, w.size())
                   .compare(w, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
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

    // --- the block stack ---
    int innermost() const
    {
        for (int i = int(stack_.size()) - 1; i >= 0; --i)
            if (stack_[i].kind != bkOwner)
                return i;
        return -1;
    }
    int innermostKind() const
    {
        const int i = innermost();
        return i < 0 ? -1 : stack_[i].kind;
    }
    int nearestFunctionOrClass() const { return scopeEntries_.empty() ? -1 : scopeEntries_.back(); }
    void push(uint8_t kind, Node *item = nullptr)
    {
        Block b;
        b.kind = kind;
        b.item = item;
        if (kind == bkFunction || kind == bkClass) {
            b.scope = ++scopes_;
            scopeEntries_.push_back(int(stack_.size()));
        }
        stack_.push_back(b);
    }
    void cut(int size)
    {
        size = std::max(0, size);
        stack_.resize(size_t(size));
        while (!scopeEntries_.empty() && scopeEntries_.back() >= size)
            scopeEntries_.pop_back();
    }
    void eraseEntry(int i)
    {
        stack_.erase(stack_.begin() + i);
        scopeEntries_.clear();
        for (int j = 0; j < int(stack_.size()); ++j)
            if (stack_[j].kind == bkFunction || stack_[j].kind == bkClass)
                scopeEntries_.push_back(j);
    }

    void openBrace()
    {
        push(bkBrace);
        ++depth_;
    }
    void closeParen()
    {
        for (int i = int(stack_.size()) - 1; i >= 0; --i) {
            const uint8_t k = stack_[i].kind;
            if (k == bkParen) {
                cut(i);
                return;
            }
            if (k != bkOwner && k != bkVarList && k != bkObject)
                return;
        }
    }
    void statementEnd()
    {
        const int i = innermost();
        if (i < 0) {
            cut(0);
            return;
        }
        const uint8_t k = stack_[i].kind;
        cut(k == bkFunction || k == bkClass || k == bkVarList ? i : i + 1);
    }
    void commaEvent()
    {
        const int i = innermost();
        if (i < 0)
            return;
        if (stack_[i].kind == bkObject)
            cut(std::min(int(stack_.size()), i + 2));
        else
            cut(i + 1);
    }
    void closeBrace()
    {
        int b = int(stack_.size()) - 1;
        while (b >= 0 && stack_[b].kind != bkBrace)
            --b;
        // An unmatched brace: start over at the top level rather than keep
        // blocks that can no longer be closed.
        if (b < 0) {
            cut(0);
        } else {
            while (b > 0 && stack_[b - 1].kind == bkOwner)
                --b;
            if (b > 0 && (stack_[b - 1].kind == bkFunction || stack_[b - 1].kind == bkClass))
                --b;
            cut(b);
        }
        depth_ = std::max(0, depth_ - 1);
    }

    // --- names ---
    int lookupId(QStringView name) const { return names_.lookup(name); }
    int internId(QStringView name) { return names_.intern(name); }
    static uint64_t key(const Node *container, int id)
    {
        return (uint64_t(container->seq) << 32) | uint32_t(id);
    }
    static void append(NodeList &l, Node *n, int which)
    {
        n->next[which] = nullptr;
        if (l.tail)
            l.tail->next[which] = n;
        else
            l.head = n;
        l.tail = n;
    }
    static void remove(NodeList *l, Node *n, int which)
    {
        if (!l)
            return;
        Node *prev = nullptr;
        for (Node *i = l->head; i; prev = i, i = i->next[which]) {
            if (i != n)
                continue;
            (prev ? prev->next[which] : l->head) = n->next[which];
            if (l->tail == n)
                l->tail = prev;
            n->next[which] = nullptr;
            return;
        }
    }
    KindLists *grandLists(const Node *grandParent, int id) const
    {
        const uint32_t *i = byGrandParent_.find(key(grandParent, id));
        return i ? const_cast<KindLists *>(&grandPool_[*i - 1]) : nullptr;
    }
    void indexGrand(Node *n, const Node *grandParent)
    {
        uint32_t &i = byGrandParent_.insert(key(grandParent, n->nameId));
        if (!i) {
            grandPool_.emplace_back();
            i = uint32_t(grandPool_.size());
        }
        append(grandPool_[i - 1].byKind[kindSlot(n->type)], n, 1);
    }
    void unindexGrand(Node *n, const Node *grandParent)
    {
        if (KindLists *l = grandLists(grandParent, n->nameId))
            remove(&l->byKind[kindSlot(n->type)], n, 1);
    }
    void setType(Node *n, TJsItemType type)
    {
        if (n->type == type)
            return;
        const Node *grandParent = n->parent ? n->parent->parent : nullptr;
        if (grandParent)
            unindexGrand(n, grandParent);
        n->type = type;
        if (grandParent)
            indexGrand(n, grandParent);
    }
    void indexNode(Node *n)
    {
        append(byParent_.insert(key(n->parent, n->nameId)), n, 0);
        if (n->parent->parent)
            indexGrand(n, n->parent->parent);
    }
    void unindexNode(Node *n)
    {
        remove(byParent_.find(key(n->parent, n->nameId)), n, 0);
        if (n->parent->parent)
            unindexGrand(n, n->parent->parent);
    }

    // Declared in an enclosing function or class (variables and parameters,
    // recorded as items or not: a full owner must not turn its locals into
    // globals of the file).
    bool inLocals(QStringView name) const
    {
        if (declared_.empty() || hasDot(name))
            return false;
        const int id = lookupId(name);
        if (id < 0)
            return false;
        // The innermost scopes only: generated code can nest thousands deep.
        const int innermostScopes = 64;
        for (int k = int(scopeEntries_.size()) - 1, seen = 0; k >= 0 && seen < innermostScopes; --k, ++seen)
            if (declared_.find((uint64_t(stack_[scopeEntries_[k]].scope) << 32) | uint32_t(id)))
                return true;
        return false;
    }

    void declareLocal(int entry, QStringView name)
    {
        if (entry < 0 || hasDot(name))
            return;
        declared_.insert((uint64_t(stack_[entry].scope) << 32) | uint32_t(internId(name))) = true;
    }

    // The kind of a plain name: a variable, a target or a use.
    TJsItemType plainKind(QStringView name, bool declared) const
    {
        const bool inFunction = nearestFunctionOrClass() >= 0;
        const int inner = innermostKind();
        if ((inFunction && inner == bkVarList) || inLocals(name))
            return jitLocalVariable;
        // A property listed after a comma in an object literal belongs to the
        // literal's owner also at the top level of a file.
        if (declared && inner == bkObject)
            return jitProperty;
        return jitGlobalVariable;
    }

    static bool compatible(TJsItemType added, TJsItemType found)
    {
        if (added == found)
            return true;
        switch (added) {
        case jitGlobalVariable:
            if (found == jitLocalVariable || found == jitParameter)
                return true;
            break;
        case jitLocalVariable:
            if (found == jitGlobalVariable)
                return true;
            break;
        case jitMethod:
            return found == jitProperty;
        default:
            break;
        }
        if (added == jitLocalVariable || added == jitGlobalVariable || added == jitParameter)
            return found == jitFunction || found == jitMethod || found == jitClass;
        return false;
    }
    static bool compatibleBelow(TJsItemType added, TJsItemType found)
    {
        if (added == found)
            return true;
        if (added == jitLocalVariable && found == jitGlobalVariable)
            return true;
        return (added == jitLocalVariable || added == jitGlobalVariable) &&
               (found == jitFunction || found == jitMethod || found == jitClass);
    }

    // The existing item a new one would repeat: in the owner, then in each
    // item enclosing it and the top level; in each container first among its
    // items, then among their children. A member after a dot is looked for in
    // its object only: "a.b.c" is not "a.c".
    Node *findExisting(Node *owner, QStringView name, TJsItemType kind, bool member) const
    {
        const int id = lookupId(name);
        if (id < 0)
            return nullptr;
        // Generated code can nest thousands deep: past the innermost
        // containers only the top level is looked at.
        int enclosing = 0;
        for (Node *c = owner; c; c = (++enclosing < 256 || !c->parent) ? c->parent : const_cast<Node *>(&root_)) {
            if (const NodeList *direct = byParent_.find(key(c, id)))
                for (Node *n = direct->head; n; n = n->next[0])
                    if (compatible(kind, n->type))
                        return n;
            if (member)
                return nullptr;
            if (int(c->kids.size()) >= kChildLimit)
                continue;
            const KindLists *below = grandLists(c, id);
            if (!below)
                continue;
            Node *best = nullptr;
            for (int k = 0; k < kKindSlots; ++k) {
                if (!below->byKind[k].head || !compatibleBelow(kind, kSlotKinds[k]))
                    continue;
                for (Node *n = below->byKind[k].head; n; n = n->next[1])
                    if (!best || n->parent->seq < best->parent->seq ||
                        (n->parent == best->parent && n->seq < best->seq))
                        best = n;
            }
            if (best)
                return best;
        }
        return nullptr;
    }

    struct StackOwner {
        Node *owner = nullptr; // null: the top level
        bool tooDeep = false;
        bool inClassBody = false;
    };

    StackOwner ownerFromStack(TJsItemType kind) const
    {
        StackOwner r;
        const bool member = kind == jitProperty || kind == jitMethod;
        const int limit = member ? 1 : 10;
        int braces = 0;
        int ownerAt = -1;
        for (int i = int(stack_.size()) - 1; i >= 0; --i) {
            const uint8_t k = stack_[i].kind;
            if (k == bkBrace && ++braces > limit) {
                r.tooDeep = true;
                return r;
            }
            if (k == bkOwner) {
                ownerAt = i;
                break;
            }
        }
        if (ownerAt < 0)
            return r;
        r.owner = stack_[ownerAt].item;
        if (!member)
            return r;
        // A "this.x" inside a method belongs to the class or object literal
        // that holds the method, not to the method itself.
        int functions = 0, blocks = 0, varLists = 0, objects = 0;
        Node *remembered = nullptr;
        for (int i = ownerAt - 1; i >= 0; --i) {
            const Block &b = stack_[i];
            switch (b.kind) {
            case bkOwner:
                if (functions == 1 && objects == 1 && blocks == 1 && varLists == 0) {
                    r.owner = b.item;
                    return r;
                }
                if (functions == 1 && !remembered)
                    remembered = b.item;
                break;
            case bkClass:
                if (functions == 1 && remembered && blocks < 3 && varLists == 0) {
                    r.owner = remembered;
                    return r;
                }
                if (functions == 0 && blocks < 3)
                    r.inClassBody = true;
                break;
            case bkBrace:
                ++blocks;
                break;
            case bkFunction:
                ++functions;
                break;
            case bkVarList:
                ++varLists;
                break;
            case bkObject:
                ++objects;
                break;
            default:
                break;
            }
        }
        return r;
    }

    static TJsItemType partKind(TJsItemType kind, int k, int n)
    {
        const bool fnLike = kind == jitFunction || kind == jitMethod || kind == jitClass;
        if (k == 0 && n > 1 && (fnLike || kind == jitProperty))
            return jitGlobalVariable;
        if ((k > 0 && k < n - 1 && fnLike) || (k > 0 && kind == jitGlobalVariable))
            return jitProperty;
        if (k > 0 && k == n - 1 && (kind == jitFunction || kind == jitMethod))
            return jitMethod;
        return kind;
    }

    static bool balanced(QStringView part)
    {
        int dq = 0, sq = 0, paren = 0, bracket = 0;
        for (QChar c : part) {
            switch (c.unicode()) {
            case '"': ++dq; break;
            case '\'': ++sq; break;
            case '(': ++paren; break;
            case ')': --paren; break;
            case '[': ++bracket; break;
            case ']': --bracket; break;
            default: break;
            }
        }
        return dq % 2 == 0 && sq % 2 == 0 && paren == 0 && bracket == 0;
    }

    Node *newNode(int nameId)
    {
        nodes_.emplace_back();
        Node *n = &nodes_.back();
        n->name = names_.name(nameId);
        n->nameId = nameId;
        n->seq = uint32_t(nodes_.size()); // the root is 0
        return n;
    }

    // Hands the children of a use over to the definition that replaces it.
    void takeOver(Node *from, Node *to)
    {
        for (Node *c : from->kids) {
            unindexNode(c);
            for (Node *g : c->kids)
                unindexGrand(g, from);
            c->parent = to;
            to->kids.push_back(c);
            indexNode(c);
            for (Node *g : c->kids)
                indexGrand(g, to);
        }
        from->kids.clear();
        unindexNode(from);
        from->removed = true;
        from->name = QStringLiteral("removed__");
        from->text = QStringLiteral("removed!");
        from->nameId = -1;
    }

    void pushOwner(Node *n) { push(bkOwner, n); }

    Node *addItem(const AddRequest &r)
    {
        QStringView name = r.name;
        int start = r.start;
        while (!name.isEmpty() && name.front() == u'.') {
            name = name.mid(1);
            ++start;
        }
        while (!name.isEmpty() && name.back() == u'.')
            name.chop(1);
        if (name.isEmpty())
            return nullptr;
        const QChar first = name.front();
        if (!(isAsciiLetter(first) || first == u'$' || first == u'_'))
            return nullptr;

        // Parts with their offsets in the written name.
        struct Part {
            int offset;
            int length;
        };
        Part parts[64];
        int count = 0;
        bool quotesOrBrackets = false;
        {
            int from = 0;
            const int len = int(name.size());
            for (int i = 0; i <= len; ++i) {
                if (i == len || name[i] == u'.') {
                    if (count == 64)
                        return nullptr; // no real code chains that far
                    parts[count++] = {from, i - from};
                    from = i + 1;
                } else if (!has(name[i], fIdent)) {
                    quotesOrBrackets = true;
                }
            }
        }
        auto partText = [&](int i) { return name.mid(parts[i].offset, parts[i].length); };
        if (count > 0 && partText(count - 1) == QLatin1String("prototype"))
            --count;
        if (count == 0)
            return nullptr;
        const bool firstIsThis = partText(0) == QLatin1String("this");
        if (!r.anonymous && !firstIsThis && isReservedOrBuiltIn(partText(0)))
            return nullptr;
        if (quotesOrBrackets)
            for (int i = 0; i < count; ++i)
                if (!balanced(partText(i)))
                    return nullptr;

        TJsItemType kind = r.kind;
        Node *prev = nullptr;
        bool named = false;
        StackOwner placed;
        for (int k = 0; k < count; ++k) {
            const QStringView part = partText(k);
            if (part.isEmpty())
                continue;
            if ((k == 0 && firstIsThis) || part == QLatin1String("prototype")) {
                if (kind == jitLocalVariable || kind == jitGlobalVariable)
                    kind = jitProperty;
                else if (kind == jitFunction)
                    kind = jitMethod;
                continue;
            }
            const TJsItemType pk = partKind(kind, k, count);
            const bool last = k == count - 1;
            Node *searchIn;
            Node *placeIn;
            if (!named) {
                named = true;
                // Declared also when no item can be made for it (too deep, a
                // full owner), so later assignments still see a local.
                if (pk == jitLocalVariable)
                    declareLocal(r.localsOf >= 0 ? r.localsOf : nearestFunctionOrClass(), part);
                placed = ownerFromStack(pk);
                if (placed.tooDeep)
                    return nullptr;
                searchIn = placed.owner ? placed.owner : &root_;
                // A name declared in an enclosing function stays there even
                // when it is used as an undeclared one ("x.y = 1", a use).
                placeIn = pk == jitGlobalVariable && !inLocals(part) ? &root_ : searchIn;
                if (!placed.owner && pk == jitProperty)
                    return nullptr; // a member of nothing
            } else {
                searchIn = placeIn = prev;
            }

            Node *found = r.anonymous ? nullptr
                          : findExisting(r.declaration && !prev ? placeIn : searchIn, part, pk,
                                         prev != nullptr || r.declaration);
            if (found && (r.isRef || !found->isRef)) {
                if (!last && found->type == jitMethod && found->isRef)
                    setType(found, jitGlobalVariable);
                prev = found;
                if (last) {
                    if (r.owner)
                        pushOwner(found);
                    if (r.objLiteral && found->objClass.isEmpty())
                        found->objClass = QStringLiteral("Array");
                }
                continue;
            }

            const bool top = placeIn == &root_;
            if (int(placeIn->kids.size()) >= (top ? kTopLevelLimit : kChildLimit))
                return nullptr;
            Node *n = newNode(internId(part));
            n->type = pk;
            n->start = start + parts[k].offset;
            n->codeLevel = depth_;
            n->isRef = r.isRef;
            n->isConst = r.isConst;
            if (last) {
                n->text = r.callText ? r.name.toString() + QStringLiteral("()") : r.text;
                if (r.objLiteral)
                    n->objClass = QStringLiteral("Array");
            }
            n->parent = placeIn;
            placeIn->kids.push_back(n);
            indexNode(n);
            if (found)
                takeOver(found, n);
            prev = n;
            if (last && r.owner)
                pushOwner(n);
        }
        if (!prev)
            return nullptr;
        // The class shows its constructor's parameters.
        if (prev->type == jitMethod && placed.inClassBody && prev->name == QLatin1String("constructor") &&
            prev->parent && prev->parent->type == jitClass &&
            prev->parent->text.endsWith(QLatin1String("()")) &&
            !prev->text.endsWith(QLatin1String("()")) && prev->text.size() > 11)
            prev->parent->text = prev->parent->name + prev->text.mid(11).trimmed();
        return prev;
    }

    void addExternal(const QString &name, const QString &text, int start)
    {
        if (int(root_.kids.size()) >= kTopLevelLimit)
            return;
        if (!root_.kids.empty()) {
            const Node *last = root_.kids.back();
            if (last->type == jitExternal && last->name == name && last->text == text)
                return;
        }
        Node *n = newNode(internId(name));
        n->type = jitExternal;
        n->text = text;
        n->start = start;
        n->codeLevel = depth_;
        n->parent = &root_;
        root_.kids.push_back(n);
        indexNode(n);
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
        bool division = prev == u')' || prev == u'+' || prev == u'-' || isDigit(prev) ||
                        isAsciiLetter(prev);
        // A value can also end in "]", "_" or "$"; a keyword before the slash
        // starts an expression, so a regular expression follows it.
        if (prev == u']' || prev == u'_' || prev == u'$')
            division = true;
        if (isAsciiLetter(prev)) {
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
        if (to < from)
            return;
        int nameStart = 0;
        const QStringView name = nameOfRegion(from, to, nameStart);
        if (name.isEmpty())
            return;
        int after = to + 1;
        while (after <= n_ && isSpaceTab(d_[after - 1]))
            ++after;
        AddRequest r;
        r.name = name;
        r.start = nameStart;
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

    // require("m") or import("m"): the module, when the argument is a string.
    void requireCall(QStringView name, int nameStart, int paren)
    {
        int q = paren + 1;
        skipBlanks(q);
        const QChar quote = at(q);
        if (quote != u'\'' && quote != u'"' && quote != u'`')
            return;
        int e = q + 1;
        while (e <= n_ && d_[e - 1] != quote && d_[e - 1] != u'\n')
            ++e;
        if (at(e) != quote)
            return;
        const QString module = view(q + 1, e - 1).toString();
        addExternal(resolveModule(module), name.toString() + QStringLiteral("()"), nameStart);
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
            if (wordAt(q, QLatin1String("new"))) {
                q += 3;
                skipBlanks(q);
            }
            if (wordAt(q, QLatin1String("function"))) {
                p = q; // the function takes the name
                return;
            }
        }
        if (!name.isEmpty()) {
            AddRequest r;
            r.name = name;
            r.start = nameStart;
            r.kind = plainKind(name, true);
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
        if (before == u'<' || before == u'=' || before == u'>' || before == u'!' ||
            after == u'<' || after == u'=' || after == u'>')
            return false;
        // The target is the chain of names, member accesses and subscripts
        // right before the "=" (and a compound operator): compressed code
        // joins assignments with commas and no blanks.
        int b = eq - 1;
        while (b >= 1 && QStringView(u"%*+-/&|^?").contains(d_[b - 1]))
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
        if (bracket == 0 && end >= nameStart && has(at(nameStart), fName) && at(nameStart) != u'.') {
            int j = nameStart;
            while (j <= end && has(d_[j - 1], fName))
                ++j;
            name = view(nameStart, j - 1);
        }

        int q = eq + 1;
        skipBlanks(q);
        if (at(q) == u'{') {
            if (!name.isEmpty()) {
                AddRequest r;
                r.name = name;
                r.start = nameStart;
                r.kind = plainKind(name, false);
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
                AddRequest r;
                r.name = view(propStart, p - 1);
                r.start = propStart;
                r.kind = jitProperty;
                r.declaration = true;
                addItem(r);
            }
            return false;
        }
        if (wordAt(q, QLatin1String("new"))) {
            q += 3;
            skipBlanks(q);
        }
        if (wordAt(q, QLatin1String("function"))) {
            p = q;
            return true;
        }
        if (!name.isEmpty()) {
            AddRequest r;
            r.name = name;
            r.start = nameStart;
            r.kind = plainKind(name, false);
            addItem(r);
        }
        readUseAt(eq + 1);
        return false;
    }

    // The parameter list at "(": nested parentheses, strings and templates are
    // read whole, so default values do not end it early. False when it does
    // not close (within reach).
    bool readParameters(int paren, int &end, QString &list, std::vector<std::pair<QStringView, int>> &names)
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
    void function(int nameStart, int nameEnd, int before, int paren, int &p)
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
                AddRequest pr;
                pr.name = param.first;
                pr.start = item->start;
                pr.kind = jitParameter;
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
                if (has(c, fIdent) || isBlank(c) || c == u'{' || c == u'}' || c == u',' || c == u'*') {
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
        const QChar quote = at(q);
        if (quote != u'\'' && quote != u'"')
            return;
        int e = q + 1;
        while (e <= n_ && d_[e - 1] != quote && d_[e - 1] != u'\n')
            ++e;
        if (at(e) != quote)
            return;
        addExternal(resolveModule(view(q + 1, e - 1).toString()), QStringLiteral("import"), keyword);
        p = e + 1;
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
            function(b + 1, end, b + 1, paren, p);
            return;
        }
        readUse(b + 1, end);
    }

    // Markup longer than this is not looked for: a "<" that only compares
    // must not send the recogniser through the rest of a large file.
    static constexpr int kJsxReach = 32768;

    // Where `what` next occurs at or after `from` (beyond the text: none).
    // Remembered per text looked for, so asking again further on costs
    // nothing until that occurrence is passed.
    int nextOccurrence(const QString &what, int from)
    {
        auto it = occurrences_.find(what);
        if (it != occurrences_.end() && (it->second == 0 || it->second >= from))
            return it->second == 0 ? n_ + 1 : it->second;
        const qsizetype found = s_.indexOf(what, from - 1);
        const int at = found < 0 ? 0 : int(found) + 1;
        occurrences_[what] = at;
        return at == 0 ? n_ + 1 : at;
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
        const QString closing = QLatin1String("</") + view(lt + 1, e - 1).toString() + QLatin1Char('>');
        if (nextOccurrence(closing, lt) > limit && nextOccurrence(QStringLiteral("/>"), lt) > limit)
            return;
        int pos = lt;
        if (TJsxParser::CheckJsxFullTagString(s_, pos, kJsxReach))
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
                p = t + (kw == kwFunction ? 8 : kw == kwImport ? 6 : kw == kwClass || kw == kwConst ? 5 : 3);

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
            const QString type = GetTagParamValue(tag, QStringLiteral("type"));
            if (!type.isEmpty() && type.compare(QLatin1String("text/javascript"), Qt::CaseInsensitive) != 0)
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
    int caretPos_ = 0;
    bool caretSet_ = false;
    int caretDepth_ = 0;
    int depth_ = 0;
    std::vector<Block> stack_;
    std::vector<int> scopeEntries_; // the function and class entries of the stack, in order
    Node root_;
    std::deque<Node> nodes_;
    NameTable names_;
    FlatMap<NodeList> byParent_;      // (container, name) -> its items of that name
    FlatMap<uint32_t> byGrandParent_;  // (container, name) -> 1 + index of the items of its items
    std::deque<KindLists> grandPool_;
    FlatMap<bool> declared_;          // (scope, name id) of every local
    uint32_t scopes_ = 0;
    QHash<QString, QString> resolved_;
    std::map<QString, int> occurrences_; // 0: none further on
};

} // namespace

void ParseJsItems(const QString &Text, bool IsHtml, int &CaretLevel, const QString &FilePath,
                  bool KeepReferences, TPArrJsItems &Items)
{
    Items.clear();
    if (Text.isEmpty())
        return;
    JsOutline outline(Text, IsHtml, FilePath);
    outline.run(CaretLevel);
    outline.collect(KeepReferences, FilePath, Items);
}

} // namespace language
