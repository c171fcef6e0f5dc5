/*
 * Builds the outline tree as named nodes under a root, with the help of a stack of open blocks.
 * Block events push and cut that stack; addItem splits a dotted name into parts, asks the stack
 * who owns the first one, and reuses, replaces or creates a node for each part. Two indexes, by
 * parent and by grandparent, let it find an earlier item by name without walking the tree. A
 * node's place in them depends on its name, type and ancestors, so it must be unindexed before any
 * of these change. At the end collect copies the surviving nodes into the caller's TJsItem tree.
 */
#include "language/langutil_jsitems_tree.h"

#include <algorithm>
#include <string_view>

namespace language::jsoutline {

namespace {

// A word of at most 12 letters as a number, 5 bits a letter regardless of
// case; 0 for anything else.
uint64_t letterCode(QStringView word)
{
    // Twelve letters take 60 bits, so every accepted word fits in 64 without overflow.
    if (word.size() > 12)
        return 0;
    uint64_t code = 0;
    for (QChar c : word) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u += 32;
        if (u < 'a' || u > 'z')
            return 0;
        // Counting from a = 1 keeps different words apart whatever their length, since no letter
        // adds only zero bits. "do" gives 4 * 32 + 15 = 143.
        code = (code << 5) | uint64_t(u - 'a' + 1);
    }
    return code;
}

} // namespace

// Compares by number instead of by string, ignoring case, so "Date" and "date" both match. The
// longest listed word, "synchronized", has exactly 12 letters; a longer entry would get code 0 and
// could never be found.
bool isReservedOrBuiltIn(QStringView word)
{
    if (word.size() < 2 || word.size() > 12)
        return false;
    // Built and sorted once, on the first call. C++ makes the initialisation of a local static
    // thread-safe, which matters because several parsers may run at once.
    static const std::vector<uint64_t> codes = [] {
        std::vector<std::string_view> v = {
            // reserved words
            "abstract", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
            "continue", "debugger", "default", "delete", "do", "double", "else", "enum", "export",
            "extends", "false", "final", "finally", "float", "for", "function", "goto", "if",
            "implements", "import", "in", "instanceof", "int", "interface", "long", "native", "new",
            "null", "package", "private", "protected", "public", "return", "short", "static",
            "super", "switch", "synchronized", "this", "throw", "throws", "transient", "true",
            "try", "typeof", "var", "void", "volatile", "while", "with",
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
    // Code 0 means the word holds something other than a letter, as in "x1", and must not reach
    // the search.
    return code && std::binary_search(codes.begin(), codes.end(), code);
}

// Reserves both indexes up front to avoid regrowth: 6400 characters give room for 100 entries, and
// from 4 Mi characters on the figure stays at 65536.
JsItemTree::JsItemTree(int textLength)
{
    root_.seq = 0;
    // About one indexed item per 64 characters of compressed code, up to
    // the limits on items.
    const size_t expected = size_t(std::min(textLength / 64, 1 << 16));
    byParent_.reserve(expected);
    byGrandParent_.reserve(expected);
}

void JsItemTree::collect(bool keepReferences, const QString &filePath, TPArrJsItems &out) const
{
    struct Work {
        const Node *node;
        TPArrJsItems *target;
    };
    // An explicit work list replaces recursion, so deeply nested code cannot exhaust the call
    // stack.
    std::vector<Work> work;
    auto pushKids = [&](const Node &from, TPArrJsItems &target) {
        target.reserve(target.size() + from.kids.size()); // one allocation per array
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
        // Skipping a node here also skips its subtree, because its children are never pushed.
        // Nothing is lost for a removed node: takeOver has already moved its children to the
        // replacement.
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
        // The item lives on the heap, so the address of its Childs stays valid for the work list
        // even when the array that owns the item grows.
        TJsItem *raw = item.get();
        w.target->push_back(std::move(item));
        pushKids(n, raw->Childs);
    }
}

// Owner entries only mark whose members follow, so they are passed over to reach the real block.
// The result is a stack index, or -1 when no block is open.
int JsItemTree::innermost() const
{
    for (int i = int(stack_.size()) - 1; i >= 0; --i)
        if (stack_[i].kind != bkOwner)
            return i;
    return -1;
}

int JsItemTree::innermostKind() const
{
    const int i = innermost();
    return i < 0 ? -1 : stack_[i].kind;
}

void JsItemTree::push(uint8_t kind, Node *item)
{
    Block b;
    b.kind = kind;
    b.item = item;
    if (kind == bkFunction || kind == bkClass) {
        // Each function or class gets a fresh scope number. Names declared in a closed function
        // therefore cannot show up as locals of a later one at the same stack index.
        b.scope = ++scopes_;
        // Taken before the push_back, so the size is the index the new entry will get.
        scopeEntries_.push_back(int(stack_.size()));
    }
    stack_.push_back(b);
}

// Shrinks the stack to the given size and drops the scope indexes that would point past its end.
// Callers must not pass more than the current size, as resize would then add empty blocks.
void JsItemTree::cut(int size)
{
    size = std::max(0, size);
    stack_.resize(size_t(size));
    while (!scopeEntries_.empty() && scopeEntries_.back() >= size)
        scopeEntries_.pop_back();
}

// Removing an entry from the middle shifts the indexes of all entries above it, so the list of
// scopes is rebuilt from scratch.
void JsItemTree::eraseEntry(int i)
{
    stack_.erase(stack_.begin() + i);
    scopeEntries_.clear();
    for (int j = 0; j < int(stack_.size()); ++j)
        if (stack_[j].kind == bkFunction || stack_[j].kind == bkClass)
            scopeEntries_.push_back(j);
}

void JsItemTree::openBrace()
{
    push(bkBrace);
    ++depth_;
}

// Drops the nearest open parenthesis and everything above it. Only owners, variable lists and
// object entries may lie in between; at any other block the search gives up, so a stray ")" inside
// a body cannot close a parenthesis opened outside it.
void JsItemTree::closeParen()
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

void JsItemTree::statementEnd()
{
    const int i = innermost();
    if (i < 0) {
        cut(0);
        return;
    }
    const uint8_t k = stack_[i].kind;
    // A function or class still innermost here has no open body, and a variable list ends with its
    // statement, so these go too; other blocks stay and lose only the owners above them. Brace,
    // variable list, owner becomes just the brace.
    cut(k == bkFunction || k == bkClass || k == bkVarList ? i : i + 1);
}

// A comma ends the current element but not the block around it, so the owners set by that element
// are dropped.
void JsItemTree::commaEvent()
{
    const int i = innermost();
    if (i < 0)
        return;
    if (stack_[i].kind == bkObject)
        cut(std::min(int(stack_.size()), i + 2));
    else
        cut(i + 1);
}

// Closes the nearest brace together with whatever was left open above it, then with the header it
// belongs to: first the owners directly below, then one function or class. Function, owner, brace
// is thus removed as a whole.
void JsItemTree::closeBrace()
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
    // Clamped so that surplus closing braces cannot make the level negative.
    depth_ = std::max(0, depth_ - 1);
}

uint64_t JsItemTree::key(const Node *container, int id)
{
    // The container's number fills the upper half and the name id the lower. The cast to 32 bits
    // keeps a negative id from spreading its sign into the upper half.
    return (uint64_t(container->seq) << 32) | uint32_t(id);
}

// Each node carries two links, so it can be in two lists at once: link 0 chains nodes of the same
// parent, link 1 those of the same grandparent.
void JsItemTree::append(NodeList &l, Node *n, int which)
{
    n->next[which] = nullptr;
    if (l.tail)
        l.tail->next[which] = n;
    else
        l.head = n;
    l.tail = n;
}

// The list is singly linked, so the predecessor is found by walking from the head. A null list or
// a node that is not in it leaves everything unchanged.
void JsItemTree::remove(NodeList *l, Node *n, int which)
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

KindLists *JsItemTree::grandLists(const Node *grandParent, int id) const
{
    // The index stores the pool position plus one, which leaves 0 free to mean that there are no
    // lists yet.
    const uint32_t *i = byGrandParent_.find(key(grandParent, id));
    return i ? const_cast<KindLists *>(&grandPool_[*i - 1]) : nullptr;
}

void JsItemTree::indexGrand(Node *n, const Node *grandParent)
{
    uint32_t &i = byGrandParent_.insert(key(grandParent, n->nameId));
    if (!i) {
        grandPool_.emplace_back();
        i = uint32_t(grandPool_.size());
    }
    append(grandPool_[i - 1].byKind[kindSlot(n->type)], n, 1);
}

void JsItemTree::unindexGrand(Node *n, const Node *grandParent)
{
    // The list is chosen by the node's present name id and type, so this must run before either is
    // changed.
    if (KindLists *l = grandLists(grandParent, n->nameId))
        remove(&l->byKind[kindSlot(n->type)], n, 1);
}

// The type selects the list within the grandparent index, so the node leaves its old list before
// the change and joins the new one after it. The parent index does not depend on the type and
// needs no update.
void JsItemTree::setType(Node *n, TJsItemType type)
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

// Needs parent, name id and type to be set already. Items directly under the root have no
// grandparent and go into the parent index alone.
void JsItemTree::indexNode(Node *n)
{
    append(byParent_.insert(key(n->parent, n->nameId)), n, 0);
    if (n->parent->parent)
        indexGrand(n, n->parent->parent);
}

void JsItemTree::unindexNode(Node *n)
{
    remove(byParent_.find(key(n->parent, n->nameId)), n, 0);
    if (n->parent->parent)
        unindexGrand(n, n->parent->parent);
}

// Declared in an enclosing function or class (variables and parameters,
// recorded as items or not: a full owner must not turn its locals into
// globals of the file).
bool JsItemTree::inLocals(QStringView name) const
{
    if (declared_.empty() || hasDot(name))
        return false;
    // A negative id means the name has not been met so far, so it cannot have been declared.
    const int id = lookupId(name);
    if (id < 0)
        return false;
    // The innermost scopes only: generated code can nest thousands deep.
    const int innermostScopes = 64;
    for (int k = int(scopeEntries_.size()) - 1, seen = 0; k >= 0 && seen < innermostScopes;
         --k, ++seen)
        if (declared_.find((uint64_t(stack_[scopeEntries_[k]].scope) << 32) | uint32_t(id)))
            return true;
    return false;
}

// The entry is the stack index of a function or class. A negative one means top level, where
// variables are not locals and nothing is recorded.
void JsItemTree::declareLocal(int entry, QStringView name)
{
    if (entry < 0 || hasDot(name))
        return;
    declared_.insert((uint64_t(stack_[entry].scope) << 32) | uint32_t(internId(name))) = true;
}

// The kind of a plain name: a variable, a target or a use.
TJsItemType JsItemTree::plainKind(QStringView name, bool declared) const
{
    const bool inFunction = nearestFunctionOrClass() >= 0;
    const int inner = innermostKind();
    // A variable list counts as local only inside a function or class; the same list at the top
    // level falls through to a global variable.
    if ((inFunction && inner == bkVarList) || inLocals(name))
        return jitLocalVariable;
    // A property listed after a comma in an object literal belongs to the
    // literal's owner also at the top level of a file.
    if (declared && inner == bkObject)
        return jitProperty;
    return jitGlobalVariable;
}

// Tells whether an item already found can stand for the one being added. The relation is not
// symmetric: an added method matches an existing property, but an added property does not match an
// existing method.
bool JsItemTree::compatible(TJsItemType added, TJsItemType found)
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
    // A variable or parameter may turn out to name a known function, method or class; using such a
    // name then leads to that item and not to a second one.
    if (added == jitLocalVariable || added == jitGlobalVariable || added == jitParameter)
        return found == jitFunction || found == jitMethod || found == jitClass;
    return false;
}

// Stricter than compatible, since the match lies one level further down: parameters are not
// accepted for variables, nor properties for methods.
bool JsItemTree::compatibleBelow(TJsItemType added, TJsItemType found)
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
Node *JsItemTree::findExisting(Node *owner, QStringView name, TJsItemType kind, bool member) const
{
    const int id = lookupId(name);
    if (id < 0)
        return nullptr;
    // Generated code can nest thousands deep: past the innermost
    // containers only the top level is looked at.
    int enclosing = 0;
    // Goes outwards one parent at a time. The 256th step jumps straight to the root, whose null
    // parent ends the loop.
    for (Node *c = owner; c;
         c = (++enclosing < 256 || !c->parent) ? c->parent : const_cast<Node *>(&root_)) {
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
        // Matches are spread over one list per kind, and setType can change their order within a
        // list. All are therefore compared, and the one with the earliest created parent wins,
        // then the earliest created item.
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

// Finds the nearest owner on the stack, giving up when too many braces lie above it: more than one
// for a property or method, more than ten for other kinds. A null owner without tooDeep means the
// top level.
JsItemTree::StackOwner JsItemTree::ownerFromStack(TJsItemType kind) const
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
            // No function was passed on the way, so the nearest owner is not a method: the member
            // stands directly in the class body.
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

// Gives the kind of part k out of n in a dotted name. For a function "a.b.c", a becomes a global
// variable, b a property and c a method; a name with a single part keeps its kind.
TJsItemType JsItemTree::partKind(TJsItemType kind, int k, int n)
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

bool JsItemTree::balanced(QStringView part)
{
    int dq = 0, sq = 0, paren = 0, bracket = 0;
    for (QChar c : part) {
        switch (c.unicode()) {
        case '"':
            ++dq;
            break;
        case '\'':
            ++sq;
            break;
        case '(':
            ++paren;
            break;
        case ')':
            --paren;
            break;
        case '[':
            ++bracket;
            break;
        case ']':
            --bracket;
            break;
        default:
            break;
        }
    }
    return dq % 2 == 0 && sq % 2 == 0 && paren == 0 && bracket == 0;
}

Node *JsItemTree::newNode(int nameId)
{
    nodes_.emplace_back();
    Node *n = &nodes_.back();
    n->name = names_.name(nameId);
    n->nameId = nameId;
    // The size after adding, so numbering starts at 1. Replaced nodes are only marked as removed,
    // which keeps the numbers unique and in order of creation.
    n->seq = uint32_t(nodes_.size()); // the root is 0
    return n;
}

// Hands the children of a use over to the definition that replaces it.
void JsItemTree::takeOver(Node *from, Node *to)
{
    for (Node *c : from->kids) {
        // Index entries are keyed by the old parent, so the child and its own children, which have
        // that node as grandparent, are taken out before the parent pointer changes and put back
        // under the new one afterwards.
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
    // Comes before the name id is overwritten, because the lookup needs it. The node stays in its
    // parent's kids as a marker that collect skips, and still counts towards the limit there.
    unindexNode(from);
    from->removed = true;
    from->name = QStringLiteral("removed__");
    from->text = QStringLiteral("removed!");
    from->nameId = -1;
}

// Adds a possibly dotted name and returns the node of its last part, or null when the name is
// refused. Nodes made for earlier parts stay even if a later part fails.
Node *JsItemTree::addItem(const AddRequest &r)
{
    QStringView name = r.name;
    int start = r.start;
    while (!name.isEmpty() && name.front() == u'.') {
        name = name.mid(1);
        // The position moves along with each dropped dot, so it still points at the name itself.
        ++start;
    }
    while (!name.isEmpty() && name.back() == u'.')
        name.chop(1);
    if (name.isEmpty())
        return nullptr;
    const QChar first = name.front();
    if (!(isLetter(first) || first == u'$' || first == u'_'))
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
    // A trailing "prototype" names no item of its own: "Foo.prototype" is handled as "Foo".
    if (count > 0 && partText(count - 1) == QLatin1String("prototype"))
        --count;
    if (count == 0)
        return nullptr;
    const bool firstIsThis = partText(0) == QLatin1String("this");
    if (!r.anonymous && !r.classMember && !firstIsThis && isReservedOrBuiltIn(partText(0)))
        return nullptr;
    // Names are split at every dot, also inside quotes. a["x.y"] falls into a["x and y"], each
    // with an odd number of quotes, and the whole name is refused.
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
        // These words create no node but turn what follows into a member. For a function
        // "Foo.prototype.bar", Foo becomes a global variable, the kind changes to method, and bar
        // is added as a method directly below Foo.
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

        // A declaration is compared only with items in the container it will be placed in, so it
        // can shadow an outer item of the same name. Anonymous items are not looked up and always
        // get a node of their own.
        Node *found = r.anonymous ? nullptr
                                  : findExisting(r.declaration && !prev ? placeIn : searchIn, part,
                                                 pk, prev != nullptr || r.declaration);
        // An existing item is reused if it is a definition or if the new one is only a use as
        // well. A definition that meets a mere use goes on to create a node that replaces it.
        if (found && (r.isRef || !found->isRef)) {
            // Something seen so far only as a called method now has members of its own, so it is
            // treated as a variable holding an object.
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
        // Each part gets its own position: for "a.bc" at 10, a starts at 10 and bc at 12.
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
        // Must follow indexNode and the setting of the parent, because the children taken over are
        // indexed under the new node and its parent.
        if (found)
            takeOver(found, n);
        prev = n;
        if (last && r.owner)
            pushOwner(n);
    }
    if (!prev)
        return nullptr;
    // The class shows its constructor's parameters.
    if (prev->type == jitMethod && placed.inClassBody &&
        prev->name == QLatin1String("constructor") && prev->parent &&
        prev->parent->type == jitClass && prev->parent->text.endsWith(QLatin1String("()")) &&
        !prev->text.endsWith(QLatin1String("()")) && prev->text.size() > 11)
        prev->parent->text = prev->parent->name + prev->text.mid(11).trimmed();
    return prev;
}

// Adds a module at the top level, whatever blocks are open. Only an immediate repeat of the last
// top-level item is dropped; the same module after some other item is listed again. At the
// top-level limit the call does nothing.
void JsItemTree::addExternal(const QString &name, const QString &text, int start)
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

} // namespace language::jsoutline
