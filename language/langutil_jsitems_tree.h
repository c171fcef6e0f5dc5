#pragma once

// The item tree of the JavaScript outline while a parse builds it: the stack
// of open blocks that decides where a symbol belongs, the rules for adding a
// symbol (dotted names, kinds, owners, repeats, limits) and the indexes that
// keep those rules fast on large files. Used by the outline parser only.

#include "language/langutil_jsitems.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace language::jsoutline {

// --- character classes ------------------------------------------------------------
// Punctuation is ASCII; beyond it, letters, digits and marks (ñame, größe,
// Ärger) are characters of names, and nothing else belongs to a class.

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
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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

inline bool isNameLetter(QChar c)
{
    // A surrogate is half of a letter beyond the basic plane (an identifier
    // may hold one); the scanner never splits a name between the halves.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

inline bool has(QChar c, uint8_t flag)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return kClasses[u] & flag;
    return (flag & (fName | fIdent | fTarget)) && isNameLetter(c);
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

// A letter that may begin a name: ASCII or beyond.
inline bool isLetter(QChar c)
{
    return isAsciiLetter(c) || (c.unicode() >= 128 && (c.isLetter() || c.isSurrogate()));
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Reserved words and the built-in objects a name may not start with.
bool isReservedOrBuiltIn(QStringView word);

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
template <typename V> class FlatMap {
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
constexpr TJsItemType kSlotKinds[kKindSlots] = {jitExternal,       jitFunction,  jitLocalVariable,
                                                jitGlobalVariable, jitParameter, jitProperty,
                                                jitMethod,         jitClass};
inline int kindSlot(TJsItemType t)
{
    switch (t) {
    case jitFunction:
        return 1;
    case jitLocalVariable:
        return 2;
    case jitGlobalVariable:
        return 3;
    case jitParameter:
        return 4;
    case jitProperty:
        return 5;
    case jitMethod:
        return 6;
    case jitClass:
        return 7;
    default:
        return 0;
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
    Node *item = nullptr; // owner entries
    uint32_t scope = 0;   // function and class entries: the scope their locals are kept under
};

struct AddRequest {
    AddRequest() = default;
    AddRequest(QStringView n, int at, TJsItemType k) : name(n), start(at), kind(k) {}
    QStringView name; // as written, may be dotted
    int start = 0;
    TJsItemType kind = jitGlobalVariable;
    bool isRef = false;
    bool isConst = false;
    bool owner = false;      // the last part owns what follows
    bool objLiteral = false; // ... as the receiver of an object literal
    bool anonymous = false;  // an anonymous function: no reserved-word check, never matched
    // A method written in a class body: its name is a property name, which
    // any word may be (`delete()`, `default()`, `text()`), so the check for
    // reserved and built-in words does not apply.
    bool classMember = false;
    QString text;      // display text of the last part
    int localsOf = -1; // the stack entry a local name belongs to; -1 the nearest
    // A declaration (a var name, a parameter, a function or class statement)
    // repeats only an item of its own scope: "function b(x)" must not give
    // its x to a sibling "function a(x)".
    bool declaration = false;
    bool callText = false; // ... the written name and "()", made only for a new item
};

constexpr int kTopLevelLimit = 600;
constexpr int kChildLimit = 300;

class JsItemTree {
public:
    explicit JsItemTree(int textLength);

    // The finished tree into the caller's array: items replaced by their
    // declaration are left out, and so are uses unless references are kept.
    void collect(bool keepReferences, const QString &filePath, TPArrJsItems &out) const;

protected:
    // --- the block stack ---
    int innermost() const;
    int innermostKind() const;
    int nearestFunctionOrClass() const { return scopeEntries_.empty() ? -1 : scopeEntries_.back(); }
    void push(uint8_t kind, Node *item = nullptr);
    void cut(int size);
    void eraseEntry(int i);
    void openBrace();
    void closeParen();
    void statementEnd();
    void commaEvent();
    void closeBrace();

    // --- names ---
    int lookupId(QStringView name) const { return names_.lookup(name); }
    int internId(QStringView name) { return names_.intern(name); }
    static uint64_t key(const Node *container, int id);
    static void append(NodeList &l, Node *n, int which);
    static void remove(NodeList *l, Node *n, int which);
    KindLists *grandLists(const Node *grandParent, int id) const;
    void indexGrand(Node *n, const Node *grandParent);
    void unindexGrand(Node *n, const Node *grandParent);
    void setType(Node *n, TJsItemType type);
    void indexNode(Node *n);
    void unindexNode(Node *n);
    bool inLocals(QStringView name) const;
    void declareLocal(int entry, QStringView name);
    TJsItemType plainKind(QStringView name, bool declared) const;
    static bool compatible(TJsItemType added, TJsItemType found);
    static bool compatibleBelow(TJsItemType added, TJsItemType found);
    Node *findExisting(Node *owner, QStringView name, TJsItemType kind, bool member) const;
    struct StackOwner {
        Node *owner = nullptr; // null: the top level
        bool tooDeep = false;
        bool inClassBody = false;
    };
    StackOwner ownerFromStack(TJsItemType kind) const;
    static TJsItemType partKind(TJsItemType kind, int k, int n);
    static bool balanced(QStringView part);
    Node *newNode(int nameId);
    void takeOver(Node *from, Node *to);
    void pushOwner(Node *n) { push(bkOwner, n); }
    Node *addItem(const AddRequest &r);
    void addExternal(const QString &name, const QString &text, int start);

    int depth_ = 0;
    std::vector<Block> stack_;
    std::vector<int> scopeEntries_; // the function and class entries of the stack, in order
    Node root_;
    std::deque<Node> nodes_;
    NameTable names_;
    FlatMap<NodeList> byParent_;      // (container, name) -> its items of that name
    FlatMap<uint32_t> byGrandParent_; // (container, name) -> 1 + index of the items of its items
    std::deque<KindLists> grandPool_;
    FlatMap<bool> declared_; // (scope, name id) of every local
    uint32_t scopes_ = 0;
};

} // namespace language::jsoutline
