/*
 * Gives equal line contexts, value stacks and parameter records equal small numbers, so that
 * comparing numbers compares contents. A caller first turns its stack and parameters into numbers
 * with Push and InternParams, then passes the context holding them to Intern. Entries are only
 * appended until Clear, which makes every number handed out earlier meaningless.
 */
#include "editor/EasyParseContexts.h"

namespace editor {

TEasyContextTable::TEasyContextTable()
{
    Clear();
}

void TEasyContextTable::Clear()
{
    // Entry 0 of each table is the default value, which out-of-range lookups fall back on; the
    // root stack node has itself below it.
    FContexts.assign(1, TEasyLineContext());
    FLastId = 0;
    FIndex.clear();
    FIndex.emplace(TEasyLineContext(), 0);
    // A memo entry left over would return a number from the old table.
    for (Memo &m : FMemo)
        m = Memo();
    FStacks.assign(1, StackNode());
    FStackIndex.clear();
    FParams.assign(1, TSpecialParamRec());
    FParamsIndex.clear();
}

uint32_t TEasyContextTable::Intern(const TEasyLineContext &C)
{
    // Line after line mostly ends in the context of the line before.
    if (FLastId < FContexts.size() && FContexts[FLastId] == C)
        return FLastId;
    const size_t h = Hash()(C);
    Memo &m = FMemo[h & 63];
    // An unused slot holds a default context, which would match context 0, so the Id is tested
    // too.
    if (m.Id != UINT32_MAX && m.C == C)
        return FLastId = m.Id;
    auto [it, added] = FIndex.emplace(C, uint32_t(FContexts.size()));
    if (added)
        FContexts.push_back(C);
    m.C = C;
    m.Id = it->second;
    FLastId = it->second;
    return it->second;
}

uint32_t TEasyContextTable::Push(uint32_t Stack, int32_t Value)
{
    if (Stack >= FStacks.size())
        Stack = EmptyStack;
    {
        const StackNode &n = FStacks[Stack];
        // Node 0 is never a child, so LastChild 0 means nothing was pushed here yet.
        if (n.LastChild != 0 && n.LastValue == Value)
            return n.LastChild;
    }
    // The cast stops a negative value from sign-extending over the stack number: stack 3 with -1
    // gives 0x00000003FFFFFFFF.
    const uint64_t key = uint64_t(Stack) << 32 | uint32_t(Value);
    auto [it, added] = FStackIndex.emplace(key, uint32_t(FStacks.size()));
    if (added) {
        StackNode node;
        node.Value = Value;
        node.Below = Stack;
        node.Depth = FStacks[Stack].Depth + 1;
        FStacks.push_back(node);
    }
    // Looked up afresh, since push_back may have moved the nodes.
    StackNode &n = FStacks[Stack];
    n.LastValue = Value;
    n.LastChild = it->second;
    return it->second;
}

std::vector<int32_t> TEasyContextTable::StackValues(uint32_t Stack) const
{
    std::vector<int32_t> v(Depth(Stack));
    // Pops yield the top first, so filling runs backwards: after pushing 5 and 7, 7 lands in v[1],
    // then 5 in v[0].
    for (size_t k = v.size(); k > 0; --k) {
        int32_t top = 0;
        Stack = Pop(Stack, top);
        v[k - 1] = top;
    }
    return v;
}

uint32_t TEasyContextTable::StackOf(const std::vector<int32_t> &Values)
{
    uint32_t s = EmptyStack;
    for (int32_t v : Values)
        s = Push(s, v);
    return s;
}

uint32_t TEasyContextTable::InternParams(const TSpecialParamRec &P)
{
    if (IsCleared(P))
        return ClearedParams;
    size_t h = qHash(P.StringData) ^ (size_t(uint32_t(P.StartToken)) * 0x9E3779B97F4A7C15ull);
    for (bool b : P.JsxIsOpeningTag)
        h = h * 31 + (b ? 2 : 1);
    // Marks the boundary between the lists, so one flag hashes differently in either.
    h = h * 131 + 7;
    for (bool b : P.JsxIsClosingTag)
        h = h * 31 + (b ? 2 : 1);
    // Different records can share a hash, so contents decide.
    const auto range = FParamsIndex.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (FParams[it->second] == P)
            return it->second;
    FParams.push_back(P);
    const uint32_t id = uint32_t(FParams.size() - 1);
    FParamsIndex.emplace(h, id);
    return id;
}

size_t TEasyContextTable::Bytes() const
{
    // An unordered map node holds the pair, the next pointer and the cached hash.
    const size_t ctx = FContexts.capacity() * sizeof(TEasyLineContext) +
                       FIndex.size() * (sizeof(TEasyLineContext) + 4 + 2 * sizeof(void *)) +
                       FIndex.bucket_count() * sizeof(void *);
    const size_t stacks = FStacks.capacity() * sizeof(StackNode) +
                          FStackIndex.size() * (8 + 4 + 2 * sizeof(void *)) +
                          FStackIndex.bucket_count() * sizeof(void *);
    return ctx + stacks + FParams.capacity() * sizeof(TSpecialParamRec);
}

} // namespace editor
