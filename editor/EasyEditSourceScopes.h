#pragma once

// Scope guards over an edit source: every editing command brackets its changes,
// and the brackets must close also when the command raises.

#include "editor/EasyEditSource.h"

namespace editor {

// BeginSourceUpdate / EndSourceUpdate.
struct SourceUpdate {
    TCustomEasyEditSource *S;
    SourceUpdate(TCustomEasyEditSource *s, TEasyOperation op) : S(s) { S->BeginSourceUpdate(op); }
    ~SourceUpdate() { S->EndSourceUpdate(); }
    SourceUpdate(const SourceUpdate &) = delete;
    SourceUpdate &operator=(const SourceUpdate &) = delete;
};

// BeginBlockUpdate / EndBlockUpdate.
struct BlockUpdate {
    TCustomEasyEditSource *S;
    explicit BlockUpdate(TCustomEasyEditSource *s) : S(s) { S->BeginBlockUpdate(); }
    ~BlockUpdate() { S->EndBlockUpdate(); }
    BlockUpdate(const BlockUpdate &) = delete;
    BlockUpdate &operator=(const BlockUpdate &) = delete;
};

// One undo group (LockUndo / UnlockUndo).
struct UndoGroup {
    TCustomEasyEditSource *S;
    explicit UndoGroup(TCustomEasyEditSource *s) : S(s) { S->LockUndo(); }
    ~UndoGroup() { S->UnlockUndo(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;
};

// Switches source options on for a scope, restoring the old set afterwards.
struct OptionScope {
    TCustomEasyEditSource *S;
    TEasySourceOptions Old;
    OptionScope(TCustomEasyEditSource *s, TEasySourceOptions on) : S(s), Old(s->Options())
    {
        if ((Old | on) != Old)
            S->SetOptions(Old | on);
    }
    ~OptionScope()
    {
        if (S->Options() != Old)
            S->SetOptions(Old);
    }
    OptionScope(const OptionScope &) = delete;
    OptionScope &operator=(const OptionScope &) = delete;
};

} // namespace editor
