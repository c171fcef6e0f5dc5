#pragma once

// Searches inside recorded macros. While a macro records, a search is kept
// as the search (its text and options), not as the caret moves and the
// selection it made, so the replayed macro finds the next occurrence
// wherever it runs.

#include "search/find/findengine.h"

namespace editor {
class TCustomEasyEdit;
class TCustomEasyEditSource;
struct TEasyUndoData;
} // namespace editor

namespace search {

// Held around one search: when E's source records a macro, the search's own
// edits of caret and selection are not recorded, and the search is added as
// one step when the holder goes.
class TMacroFindRecording {
public:
    TMacroFindRecording(editor::TCustomEasyEdit *E, const TFindOptions &O, bool Backward);
    ~TMacroFindRecording();
    TMacroFindRecording(const TMacroFindRecording &) = delete;
    TMacroFindRecording &operator=(const TMacroFindRecording &) = delete;

private:
    editor::TCustomEasyEditSource *FSource = nullptr;
    editor::TEasyUndoData *FData = nullptr;
};

} // namespace search
