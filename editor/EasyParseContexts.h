#pragma once
// What the highlighter carries from one line to the next (state, save variable, stack
// of saved states, the parameter record), kept once per distinct value. Lines refer to
// their end context by number, so a million lines in the same state cost one entry,
// and stacks share their common bottom: a stack is its top value over the number of
// the stack below it, so nesting n blocks deep over n lines costs n entries, not n².

#include "editor/EasyParser.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace editor {

struct TEasyLineContext {
    int32_t State = 0;
    int32_t Save = 0;
    uint32_t Stack = 0;  // a stack number; 0 is the empty stack
    uint32_t Params = 0; // a parameter-record number; 0 is the cleared record

    bool operator==(const TEasyLineContext &) const = default;
};

class TEasyContextTable {
public:
    static constexpr uint32_t EmptyStack = 0;
    static constexpr uint32_t ClearedParams = 0;

    TEasyContextTable();

    // Number of a context, entered on first sight.
    uint32_t Intern(const TEasyLineContext &C);
    // The context of a number; an unknown number reads as context 0.
    const TEasyLineContext &Get(uint32_t Id) const
    {
        return Id < FContexts.size() ? FContexts[Id] : FContexts[0];
    }
    uint32_t Count() const { return uint32_t(FContexts.size()); }

    // Stacks.
    uint32_t Push(uint32_t Stack, int32_t Value);
    // The stack below the top, and its top value; the empty stack pops to itself.
    uint32_t Pop(uint32_t Stack, int32_t &Top) const
    {
        const StackNode &n = FStacks[Stack < FStacks.size() ? Stack : 0];
        Top = n.Value;
        return n.Below;
    }
    bool IsEmptyStack(uint32_t Stack) const { return Stack == EmptyStack; }
    uint32_t Depth(uint32_t Stack) const
    {
        return Stack < FStacks.size() ? FStacks[Stack].Depth : 0;
    }
    std::vector<int32_t> StackValues(uint32_t Stack) const; // bottom first
    uint32_t StackOf(const std::vector<int32_t> &Values);
    uint32_t StackCount() const { return uint32_t(FStacks.size()); }

    // Parameter records.
    static bool IsCleared(const TSpecialParamRec &P)
    {
        return P.StartToken == 0 && P.StringData.isEmpty() && P.JsxIsOpeningTag.isEmpty() &&
               P.JsxIsClosingTag.isEmpty();
    }
    uint32_t InternParams(const TSpecialParamRec &P);
    const TSpecialParamRec &Params(uint32_t Id) const
    {
        return Id < FParams.size() ? FParams[Id] : FParams[0];
    }

    // Bytes held by the tables, for measurements.
    size_t Bytes() const;
    void Clear();

private:
    struct StackNode {
        int32_t Value = 0;
        uint32_t Below = 0;
        uint32_t Depth = 0;
        // The last push onto this stack, so repeated pushes of one value skip the hash.
        int32_t LastValue = 0;
        uint32_t LastChild = 0;
    };
    struct Hash {
        size_t operator()(const TEasyLineContext &C) const
        {
            uint64_t h = uint64_t(uint32_t(C.State)) * 0x9E3779B97F4A7C15ull;
            h ^= (uint64_t(uint32_t(C.Save)) + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
            h ^= (uint64_t(C.Stack) << 32 | C.Params) * 0x165667B19E3779F9ull;
            return size_t(h ^ (h >> 29));
        }
    };
    // A small direct-mapped memo in front of the hash map: most lines end in one of a
    // handful of contexts.
    struct Memo {
        TEasyLineContext C;
        uint32_t Id = UINT32_MAX;
    };

    std::vector<TEasyLineContext> FContexts;
    std::unordered_map<TEasyLineContext, uint32_t, Hash> FIndex;
    Memo FMemo[64];
    uint32_t FLastId = 0;
    std::vector<StackNode> FStacks;
    std::unordered_map<uint64_t, uint32_t> FStackIndex; // (below << 32 | value) -> node
    std::vector<TSpecialParamRec> FParams;
    std::unordered_multimap<size_t, uint32_t> FParamsIndex; // content hash -> record
};

} // namespace editor
