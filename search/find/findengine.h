#pragma once

// The search over the documents open in the editor: Find Next, Replace,
// Replace All and Find All in the active document, the selection or every
// open document, with wrap-around. The text matching itself is the
// foundation's SearchInText; this unit decides which region of which
// document is searched, what selection and caret do with the result, how a
// run chains several searches together, and what the user is told.
//
// The options live in the Find window's controls; the window copies them
// into a TFindOptions before each run and back afterwards (a run may turn
// Entire scope into From cursor).

#include "foundation/SearchUtils.h"
#include "search/find/piecesearch.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace editor {
class TCustomEasyEdit;
}

namespace search {

using foundation::TIntegerArray;

enum class TFindScope { Global, AllOpen, SelectedText };

struct TFindOptions {
    QString FindText;
    QString ReplaceText;
    bool MatchCase = false;
    bool WholeWord = false;
    bool RegExpr = false;
    bool PresCase = false;
    bool Backward = false;
    bool Wrap = false;
    // Origin: the whole scope, else from the caret.
    bool EntireScope = true;
    TFindScope Scope = TFindScope::Global;
};

// The buttons of the Find window; Enter in a field acts as Find Next
// without closing the window.
enum class TFindButton { FindNext, Replace, ReplaceAll, FindAll, Enter };

// The open documents as the engine walks them, in tab order.
class TSearchDocuments {
public:
    virtual ~TSearchDocuments() = default;
    virtual int Count() const = 0;
    // -1 when no document is active.
    virtual int ActiveIndex() const = 0;
    virtual editor::TCustomEasyEdit *Editor(int Index) const = 0;
    // The name a result row carries: the file's path, or "*" and the
    // caption of a document that was never saved.
    virtual QString ResultName(int Index) const = 0;
    // Makes the document active and shows it.
    virtual void Activate(int Index) = 0;
};

// The open document windows of the program.
TSearchDocuments &OpenDocuments();

// What a run tells the world around it. Empty hooks are skipped.
struct TFindHooks {
    std::function<void(const QString &Text)> StatusMessage;
    std::function<void()> Beep;
    // A message box captioned as the Find window.
    std::function<void(const QString &Text)> Notify;
    // Every step records its search among the recent searches.
    std::function<void(const TFindOptions &Options, bool HasReplace)> AddRecentFind;
    // Find All: the Output panel is shown and emptied for find results.
    std::function<void()> BeginFindAll;
    std::function<void(const QString &Name, const QString &Text, const TIntegerArray &Matches)>
        AddFindResults;
    std::function<void()> UpdateFindAllStatus;
    std::function<void()> EndFindAll;
    // Nothing was found: the visible find field takes the focus.
    std::function<void()> FocusFindField;
    // Every step: the main window's find box is emptied unless it shows the
    // text being looked for, so it never offers a search that is not the
    // current one.
    std::function<void(const QString &TextToFind)> SyncToolbarFindBox;
    // Between two pieces of a long search, once it has held the thread for a slice; by
    // default the window's events other than input are handled there.
    std::function<void()> BetweenPieces;
    // After a search or a Replace All in a big document, from the event loop once the
    // result is shown: the heap they freed is handed back to the system (by default).
    std::function<void()> GiveBackHeap;
};

// The document's text as one string: every line followed by CR LF, the
// last one too. Positions in it are the editor's linear offsets.
QString DocumentText(const editor::TCustomEasyEdit &Edit);
// The same text for a search that reads it a piece at a time, through the line store.
TPieceSource EditorPieceSource(const editor::TCustomEasyEdit &Edit);

// Selects Length characters at the 0-based offset Start with the caret at
// the end; a length of 0 only moves the caret.
void SelectRange(editor::TCustomEasyEdit &Edit, int Start, int Length);

// The replacement for a single regex Replace over the selected text: the
// first match's expansion within the selection; the raw replacement when it
// holds no backslash, when the pattern does not match or is wrong (the
// user is told), or when the expansion changes nothing.
QString RegexReplaceSelection(const QString &SelText, const QString &Replacement,
                              const QString &Pattern, bool CaseSensitive);

class TFindEngine {
public:
    TFindEngine(TSearchDocuments &Documents, TFindOptions &Options);

    TFindHooks Hooks;
    // Program options read by the run.
    bool NotifyFind() const;
    bool CloseFind() const;

    // One step on the active document; true when a match was found and
    // selected (Replace all and Find All give false). ReplCount receives the
    // number of replacements of Replace all.
    bool DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount);
    // The search of one editor; Matches gets every match with FindAll.
    bool FindInEditor(editor::TCustomEasyEdit &Edit, bool FindAll, TIntegerArray &Matches);
    // Replace all in one editor as one undo step. LengthDelta is the old
    // text length minus the new one.
    void ReplaceAllInEditor(editor::TCustomEasyEdit &Edit, int &ReplCount, int &LengthDelta);

    // The run behind a button. True when the window should close afterwards
    // (Find Next with the CloseFind option, and Find All).
    bool Run(TFindButton Button);

    // Copies the options into the editor's shared search settings.
    void SaveSettings(bool Repl, bool ReplAll);

    int SearchingFirstFileAgainPos = 0;
    bool SearchingAllOpenWithWrapAndCursor = false;
    // How long a search holds the thread before the window's events are handled.
    static inline int PieceSearchSliceMs = 15;
    // From how many characters on a document's Replace All hands the freed heap back.
    static inline qint64 GiveBackHeapChars = qint64(4) << 20;
    static inline int GiveBackHeapIntervalMs = 1000;

private:
    // Hands the freed heap back from the event loop (Hooks.GiveBackHeap).
    void giveBackHeapSoon();
    bool findInPieces(editor::TCustomEasyEdit &Edit, bool FindAll, TIntegerArray &Matches);
    // The replacements of a plain Replace All found a piece at a time (Count: every match,
    // Pieces: those that change the text); false when the search was stopped.
    bool replacementsInPieces(editor::TCustomEasyEdit &Edit,
                              foundation::TTextReplacements &Pieces, int &Count);
    // What a search does between two pieces: the window's events handled once it has held
    // the thread for a slice; false once the document is gone or its text changed.
    std::function<bool()> betweenPieces(const QPointer<editor::TCustomEasyEdit> &Alive);
    bool selectFirstMatch(editor::TCustomEasyEdit &Edit, const TIntegerArray &Matches);
    void beep();
    editor::TCustomEasyEdit *activeEditor() const;
    void activateAt(int Index, bool AtEnd);

    TSearchDocuments &FDocs;
    TFindOptions &FOpt;
};

} // namespace search
