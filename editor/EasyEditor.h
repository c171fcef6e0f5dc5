#pragma once
// The code editor control: a view of one edit source (its own, or one shared with other
// views). It paints its viewport through TEasyPainter and draws its own caret; settings
// objects (gutter, margin, line numbers, ...) decide how it looks.

#include "editor/EasyClasses.h"
#include "editor/EasyControls.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditorSelection.h"
#include "editor/EasyEditorSettings.h"
#include "editor/EasyEditorTypes.h"
#include "editor/EasyKeys.h"
#include "editor/EasyMinimap.h"
#include "editor/EasyPages.h"
#include "editor/EasyPainter.h"
#include "editor/EasyRuler.h"
#include "editor/EasySettings.h"
#include "editor/EasySpecialMatch.h"
#include "editor/EasyTemplates.h"
#include "editor/EasyWrap.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace editor {

class TCustomEasyEdit;

// The selected lines of an editor as a read-only list; it holds no lines of its own.
// Clear deletes the selected text.
class TEasySelStrings {
public:
    explicit TEasySelStrings(TCustomEasyEdit *edit) : FEdit(edit) {}
    int Count() const;
    QString Get(int index) const;
    void Clear();
    // Copies the selected lines into a line list (the search engine reads one).
    void AssignTo(TEasyStrings &target) const;
    // Lines come through the store's display hook with columns taken as they are.
    bool FDisplayFlag = false;

private:
    TCustomEasyEdit *FEdit;
};

// Every live editor, in creation order.
const std::vector<TCustomEasyEdit *> &EditorList();
// One insert/overwrite state for the whole process.
extern bool OverwriteMode;
// Size of the drawn collapse button, scaled with the screen.
extern int CollapseButtonSize;

// --- events and focus ---
// A find, replace or go-to-line form that an OnBeforeCreateDialog handler supplies may
// answer the editor through this interface.
class TEasyEditorDialog {
public:
    virtual ~TEasyEditorDialog() = default;
    // Asked before the form is shown for the command code; 0 shows it modally.
    virtual int EditorDialogStart(TCustomEasyEdit *edit, std::uint8_t code) = 0;
    // Asked after a modal form closed with OK; the form may change the command the
    // editor then runs.
    virtual void EditorDialogAccepted(TCustomEasyEdit *edit, std::uint8_t &code) = 0;
};
// --- end events and focus ---

class TCustomEasyEdit : public QAbstractScrollArea,
                        public TEasyComponent,
                        public TEasyPaintHost,
                        public TEasySettingsOwner,
                        public TEasyPagesHost,
                        public TEasyMinimapHost {
    // Application-wide event filters see Chromium's internal objects too, which
    // carry no run-time type information: they recognise an editor by its meta
    // object, never by dynamic_cast.
    Q_OBJECT
public:
    explicit TCustomEasyEdit(QWidget *parent = nullptr);
    ~TCustomEasyEdit() override;

    // --- Binding to the document ---------------------------------------------------
    TCustomEasyEditSource *EditSource() const;
    // Throws EEasyError "The instance of %s expected" for a source of another class.
    void SetEditSource(TCustomEasyEditSource *value);
    TCustomEasyEditSource *InternalEditSource() const { return FInternalEditSource.get(); }
    TEasyStrings *Lines() const;
    void SetLines(const QStringList &lines);
    // Replaces the document's text (a new undo history starts).
    void SetText(const QString &text);
    TCustomEasyParser *Parser() const;
    void SetParser(TCustomEasyParser *value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    TEasySourceOptions SourceOptions() const;
    void SetSourceOptions(TEasySourceOptions value);
    QPoint CurrentPosition() const;
    void SetCurrentPosition(QPoint value);
    // The caret with tab columns resolved to characters.
    QPoint CharacterPos() const;
    bool Modified() const;
    void SetModified(bool value);
    bool CanUndo() const;
    bool CanRedo() const;
    TEasyLineBreak LineBreak() const;
    void SetLineBreak(TEasyLineBreak value);
    bool Overwrite() const { return OverwriteMode; }
    void SetOverwrite(bool value);
    bool IsActiveEdit() const;

    // --- Options and view settings ---------------------------------------------------
    TEasyEditorOptions Options() const { return FOptions; }
    void SetOptions(TEasyEditorOptions value);
    TEasyEditorOptions2 Options2() const { return FOptions2; }
    void SetOptions2(TEasyEditorOptions2 value);
    TEasyCollapseOptions CollapseOptions() const { return FCollapseOptions; }
    void SetCollapseOptions(TEasyCollapseOptions value);
    int BlockIndent() const { return FBlockIndent; }
    void SetBlockIndent(int value) { FBlockIndent = value; }
    TEasyBlockSelMode BlockSelMode() const { return FBlockSelMode; }
    void SetBlockSelMode(TEasyBlockSelMode value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &value);
    bool DrawLineBookmarks() const { return FDrawLineBookmarks; }
    void SetDrawLineBookmarks(bool value);
    bool HideCaret() const { return FHideCaret; }
    void SetHideCaret(bool value);
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    int AutoCompletePause() const { return FAutoCompletePause; }
    void SetAutoCompletePause(int v) { FAutoCompletePause = v; }
    int HintPause() const { return FHintPause; }
    void SetHintPause(int v) { FHintPause = v; }
    TEasyKeyMapping KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TEasyKeyMapping value); // rebuilds the key table (EasyEditorKeys.cpp)
    int MaxScrollPos() const { return FMaxScrollPos; }
    void SetMaxScrollPos(int value);
    TEasyPageType PageType() const { return FPageType; }
    void SetPageType(TEasyPageType value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool UseGlobalSettings() const { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    bool WordWrap() const { return FWordWrap; }
    const QString &AutoCorrectDelims() const { return FAutoCorrectDelims; }
    void SetAutoCorrectDelims(const QString &v) { FAutoCorrectDelims = v; }
    const QString &CodeParamChars() const { return FCodeParamChars; }
    void SetCodeParamChars(const QString &v) { FCodeParamChars = v; }

    TEasyEditorGutter &Gutter() { return *FGutter; }
    TEasyEditorMargin &Margin() { return *FMargin; }
    TEasyLineNumbers &LineNumbers() { return *FLineNumbers; }
    TEasyLineStyles &LineStyles() { return *FLineStyles; }
    TEasyLineDivider &LineDivider() { return *FLineDivider; }
    TEasyEditorRuler &Ruler() { return *FRuler; }
    TEasyEditorColors &Colors() { return *FColors; }
    TEasyControlBackground &Background() { return *FBackground; }
    TCustomEasyPainter &Painter() { return *FPainter; }
    TIndentPainter &IndentPainter();

    // --- View ------------------------------------------------------------------------
    int WindowLine() const { return FWindowLine; }
    void SetWindowLine(int value);
    int WindowChar() const { return FWindowChar; }
    void SetWindowChar(int value);
    int LineCount() const;
    // Display rows of the document, with the end-of-file mark's row when it is painted;
    // RowsShown is how many the window holds.
    int VisibleLineCount() const;
    void EnsureCaretVisible();
    // The area right of the gutter and line numbers where text is drawn.
    QRect TextRect() const;
    int LineNumberWidth() const { return FLineNumberWidth; }
    QPoint TextToPixelPoint(QPoint textPoint) const;
    QPoint PixelToTextPoint(QPoint pixel) const;
    // Renders the view as it is on screen (tests and previews).
    QImage Render();

    // --- Selection -------------------------------------------------------------------
    const TRect &SelRect() const { return FSelRect; }
    void SetSelRect(const TRect &value) { SetSelection(value, FSelType); }
    TEasySelType SelType() const { return FSelType; }
    void SetSelType(TEasySelType value) { SetSelection(FSelRect, value); }
    void SetSelection(const TRect &rect, TEasySelType type);
    const TRect &SearchRect() const { return FSearchRect; }
    void SetSearchRect(const TRect &value);
    virtual bool InsideBlock(int aChar, int aLine) const;
    bool InsideSearchRect(int aChar, int aLine) const;
    virtual void AdjustSelType(TEasySelType &selType) const;
    virtual bool IsSelectionEdge(int aChar, int aLine) const;
    // Moves the caret with navigate and extends (or starts) the selection from oldPos.
    virtual void SelectBlock(bool extend, TEasySelType selType, const bool *lineEnd,
                             const std::function<void()> &navigate, QPoint oldPos);
    void BeginSelUpdate() { ++FSelUpdateCount; }
    void EndSelUpdate() { --FSelUpdateCount; }
    void BeginSearchUpdate() { ++FSearchUpdateCount; }
    void EndSearchUpdate() { --FSearchUpdateCount; }
    // Positions other parts of the editor keep; they follow text edits.
    int AddStoredPosition(QPoint p);
    QPoint StoredPosition(int handle) const;
    void RemoveStoredPosition(int handle);

    // --- Virtual operations ----------------------------------------------------------
    virtual void InitDefaultFont();
    virtual void DoFontChange();
    virtual bool HasVariableMetrics() const { return false; }
    virtual bool CanSelect() const { return FOptions.has(TEasyEditorOption::eoEnableSelection); }
    // The class of the editor's own document: CreateEditSource makes one, and a shared
    // document must be an instance of it (or of a class derived from it).
    virtual std::unique_ptr<TCustomEasyEditSource> CreateEditSource() const;
    virtual bool IsEditSourceClass(const TCustomEasyEditSource *source) const;
    virtual QString EditSourceClassName() const { return QStringLiteral("TEasyEditSource"); }
    virtual std::unique_ptr<TCustomEasyPainter> CreatePainter();
    virtual void PageTypeChanged();
    virtual void EditSourceChanged();
    virtual void SourceChanged(TCustomEasyEditSource *sender, TEasyOperationRec *op);
    virtual void DoSourceChanged(TEasyEditSourceStates state);
    virtual void SelectionChanged();
    virtual bool CanBlockSelect() const { return !FWordWrap; }
    virtual bool UseInvertedSelection() const { return false; }
    virtual void UpdateCaret();
    virtual void DoGetDrawStyle(int line, int aChar, std::uint16_t &style) const;
    virtual bool DoSplitDraw(int line, int aChar) const;
    virtual void InvalidateSelection(const TRect &rect, TEasySelType selType);
    void InvalidateLines(int fromLine, int toLine);

    // TEasyComponent
    void Notification(void *sender, TOperation operation) override;
    // The view that owns a document's caret (the first to attach, then the focused one).
    static TCustomEasyEdit *ActiveEditOf(const TCustomEasyEditSource *source);

    // Events
    std::function<void(TCustomEasyEdit *)> OnSelectionChanged;
    std::function<void(TCustomEasyEdit *, TEasyEditSourceStates)> OnSourceChanged;
    std::function<void(TCustomEasyEdit *, int line, int aChar, std::uint16_t &style)>
        OnGetDrawStyle;
    std::function<void(TCustomEasyEdit *, int line, int aChar, bool &split)> OnSplitDraw;
    std::function<void(TCustomEasyEdit *, bool vertical, int code)> OnScroll;
    // Progress of a file being read into the editor's document: the bytes read
    // and the file's size, from (0, Size) to (Size, Size). Fired by whoever
    // reads the file in (the document window), on the main thread.
    std::function<void(void *Sender, int Pos, int Size)> OnFileLoad;

    // === Document interface: selection, offsets, bookmarks, event slots ============
    // Offsets count the document as one string with a two-character break after every
    // line, whatever the source's line break setting.
    QString GetSelText() const;
    void SetSelText(const QString &value);
    int GetSelLength() const;
    void SetSelLength(int value);
    int GetSelStart() const;
    void SetSelStart(int value);
    // The selected lines as a live list (SelStrings gives a copy).
    TEasySelStrings &SelStringsView() { return *FSelStrings; }
    void GetSelectionPoints(QPoint &anchor, QPoint &end) const;
    // A point with X = -1 is left as it is.
    void SetSelPoints(QPoint anchor, QPoint end);
    int GetTextLen() const;
    void Clear();
    void ClearSelection();
    void ClearUndo();
    void Undo();
    void Redo();
    void SelectAll();
    int TextPointToPos(QPoint p) const;
    QPoint PosToTextPoint(int pos) const;
    int GetRealChar(int line, int aChar) const;
    int GetRelativeChar(int line, int aChar) const;
    void TriggerSelectionChanged() { SelectionChanged(); }
    // Deletes the selected text as one edit; the caret ends at the selection start.
    void DeleteSelectedText();
    // Inserts lines at the caret: a stream continues the caret's line, a block puts each
    // line at the caret column of successive lines. The caret ends after the text.
    void InsertLines(const QStringList &lines, TEasySelType type);

    // Shift holds the modifier keys and the button that clicked (ssLeft, ssRight or
    // ssMiddle); a double click adds ssDouble.
    virtual void GutterClick(int line, int index, TShiftState shift);
    virtual void GutterDblClick(int line, int index, TShiftState shift = ssLeft | ssDouble);
    virtual void DoScroll(bool vertical, int code);
    virtual void DoScrollHint(int line, int page, QString &s);
    virtual bool IsCodeParamChar(QChar &key);
    // Whether a typed character may open the popup list after the pause.
    virtual bool IsPopupChar(QChar key);

    std::function<void(TCustomEasyEdit *, int line, int index, TShiftState shift)> OnGutterClick;
    std::function<void(TCustomEasyEdit *, int line, int index, TShiftState shift)> OnGutterDblClick;
    std::function<void(TCustomEasyEdit *, int line, int page, QString &s)> OnScrollHint;
    std::function<void(TCustomEasyEdit *, QChar &key, bool &isStopChar)> OnCodeParamChar;
    std::function<void(TCustomEasyEdit *, QChar key, bool &isPopupKey)> OnQueryPopupChar;
    // === end of document interface ==================================================

    // === Find, replace and incremental search =======================================
    bool FindEx(bool silent);
    bool Find() { return FindEx(false); }
    bool ReplaceEx(int &count);
    bool Replace();
    // aRepeat lets the search wrap once to the document start.
    void FindNextEx(int code, bool aRepeat);
    int OccurrenceCount();
    void GotoLine();
    void DoneIncrementalSearch();
    bool IncrementalSearchStep(const QString &text, bool backspace);
    // Ends incremental search unless the search itself moved the caret.
    void CheckIncrementalSearch();
    const QString &IncrSearchString() const { return FIncrSearchString; }
    bool InIncrementalSearch() const { return FInIncrementalSearch; }
    QPoint PointToSelPoint(QPoint p) const;
    QPoint SelPointToPoint(QPoint p) const;
    // === end of find ================================================================

    // === Bracket, tag-block and found-word marks ====================================
    virtual void UpdateBracketMatch();
    virtual void ClearBracketMatch();
    void UpdateSpecialWordMatch();
    bool HighlightFindWords(const QString &strToHighlight, bool caseSensitive);
    void UnHighlightFindWords();
    void SelectHilightedNext(bool moveDownwards);
    QPoint OpenBracket() const { return FOpenBracket; }
    QPoint CloseBracket() const { return FCloseBracket; }
    QPoint OpenBracket2() const { return FOpenBracket2; }
    QPoint CloseBracket2() const { return FCloseBracket2; }
    struct TFoundWord {
        int Char = 0; // 1-based
        int Line = 0;
        int Len = 0;
    };
    // The occurrences found so far: the rows shown are searched when the marks are
    // asked for, so this grows as the view scrolls (FoundWordsAll searches every line).
    std::vector<TFoundWord> WordsToHilight() const;
    std::vector<TFoundWord> FoundWordsAll() const;
    const QString &HighlightedWord() const { return FFindWordsText; }
    // The special words highlighted now: the caret's pair (closing word, then opening
    // word) followed by the words without a partner, in document order.
    const std::vector<TEasySpecialWordItem> &SpecialWordsDisplayed() const;
    // Indexes into SpecialWordsDisplayed: the pair's opening and closing word (-1 when
    // there is no pair) and the words without a partner.
    int SpecialWordStart() const { return FSpecialPairOpen >= 0 ? 1 : -1; }
    int SpecialWordEnd() const { return FSpecialPairOpen >= 0 ? 0 : -1; }
    std::vector<int> SpecialWordsInvalid() const;
    // For the painter: Char is 1-based, ranges are pairs of 1-based characters.
    bool IsBracketHighlighted(int line, int aChar) const;
    void GetHighlightedWordRanges(int line, int fromChar, int toChar,
                                  std::vector<int> &ranges) const;
    void GetSpecialWordRanges(int line, int fromChar, int toChar, std::vector<int> &ranges,
                              int &startIndex, int &endIndex) const;
    // === end of marks ===============================================================

    // === Code folding ===============================================================
    void CollapseCode(const QStringList &startTokens, const QStringList &endTokens,
                      const QStringList &tokenMarks, const std::vector<int> &tokens,
                      bool caseSensitive, bool updateCaret, bool keepCollapsing, bool usePrevLine);
    void UnCollapseCode();
    bool FoldingEnabled() const;
    // Toggles the fold that starts on line; false when the line starts none.
    bool ToggleFold(int line);
    int RealLineToVisibleLine(int line) const;
    int VisibleLineToRealLine(int row) const;
    // === end of folding =============================================================

    // --- TEasyPaintHost --------------------------------------------------------------
    const QFont &PaintFont() const override { return FFont; }
    TColor PaintFontColor() const override { return FFontColor; }
    TColor PaintColor() const override { return FColor; }
    TColor PaintBackgroundColor() const override;
    TEasyEditorOptions PaintOptions() const override { return FOptions; }
    TEasyEditorOptions2 PaintOptions2() const override { return FOptions2; }
    TEasyCollapseOptions PaintCollapseOptions() const override { return FCollapseOptions; }
    const TEasyEditorColors &PaintColors() const override { return *FColors; }
    const TEasyLineDivider &PaintLineDivider() const override { return *FLineDivider; }
    const TEasyLineStyles &PaintLineStyles() const override { return *FLineStyles; }
    bool PaintFocused() const override;
    bool PaintHideSelection() const override { return FHideSelection; }
    bool PaintOverwrite() const override { return OverwriteMode; }
    bool PaintWordWrap() const override { return FWordWrap; }
    int PaintBlockIndent() const override { return FBlockIndent; }
    bool PaintDrawLineBookmarks() const override { return FDrawLineBookmarks; }
    bool PaintUseInvertedSelection() const override { return UseInvertedSelection(); }
    int PaintLineCount() const override;
    QString PaintLineText(int line) const override;
    // The length of a line as shown (tabs expanded), without reading a long line's text.
    int ShownLineLength(int line) const;
    std::uint16_t PaintTokenStyle(int line, int column) const override;
    int PaintLineStyle(int line) const override;
    bool PaintLineReadOnly(int line) const override;
    QPoint PaintCaret() const override { return CurrentPosition(); }
    QVector<int> PaintBookmarkColumns(int line) const override;
    bool PaintLiveSpell() const override;
    bool PaintHighlightUrls() const override;
    bool PaintAllowHiddenLines() const override;
    int PaintRealToVisibleLine(int line) const override;
    int PaintVisibleToRealLine(int row) const override;
    bool PaintHasParser() const override;
    int PaintStyleCount() const override;
    bool PaintStyleAttributes(int style, TEasyStyleAttr &attr) const override;
    bool PaintSelectionOfLine(int line, int &fromCol, int &toCol) const override;
    bool PaintInSearchRect(int column, int line) const override;
    void PaintGetDrawStyle(int line, int column, std::uint16_t &style) const override;
    void PaintCustomStyle(int line, int column, int style, const QString &s, QStringView run,
                          TEasyStyleAttr &attr) const override;
    bool PaintSplitDraw(int line, int column) const override;

    // ==== Pages and rulers, small queries, print support (EasyEditorRuler.cpp) ==
    // Lines are copied from the other editor: its selected lines with selectionOnly, else
    // all of them.
    virtual void AssignText(TCustomEasyEdit *editor, bool selectionOnly);
    // Highlights line index with the line style of that name until the next change;
    // nothing for an unknown name.
    void TempHighlightLineWithStyle(int index, const QString &styleName);
    // The text of an unmatched special word near the caret: wType 1 the first unmatched
    // opening word at or after the caret, 2 the last unmatched closing word before it;
    // empty for any other type or when there is none.
    QString GetMissingWordForInvalide(int wType) const;
    // Paints rows from firstLine on into area (area's top-left is the view's origin), as
    // the view would show them; used for printed pages.
    void PaintRowsTo(QPainter &p, const QRect &area, int firstLine);
    // Outside page layout, rows wrap band by band at these text widths (pixels) instead
    // of the window's: the pages a print preview cuts the rows into, each with its own
    // width; the last band repeats. Empty: the window's width for every row.
    struct TRowBand {
        int Rows = 1;
        int Width = 1;
    };
    void SetRowBands(const std::vector<TRowBand> &bands);
    // The page that holds the caret, else the first page.
    TEasyPage *CurrentPage();
    TEasyPage *DefaultPage();
    // Copies the setup into the first page; nothing without pages.
    void SetDefaultPage(const TEasyPage &value);
    TEasyPage *AddPage();
    // The rulers shown beside the pages (made by whoever shows them); either may be null.
    void SetRulers(TEasyRuler *horizontal, TEasyRuler *vertical);
    TEasyRuler *HorzRuler() const { return FHorzRuler; }
    TEasyRuler *VertRuler() const { return FVertRuler; }
    // The rulers follow the current page's extent and margins.
    void UpdateRulers();
    // A margin dragged on a ruler sets the margin of the pages concerned.
    virtual void RulerIndentChanged(TEasyRuler *ruler, TEasyRulerItem *indentation);
    // --- pages and rulers ---
    // A page's setup changed, or the text it holds: the layout from it on is dropped, the
    // rulers follow and the view repaints.
    virtual void PageChanged(TEasyPage *page);
    // Makes the painter of the editor; a descendant that paints differently returns its own.
    using TEasyPainterClass =
        std::function<std::unique_ptr<TCustomEasyPainter>(TCustomEasyEdit *editor)>;
    virtual TEasyPainterClass GetPainterClass() const;
    // The rulers the ruler settings made (null when their option is off).
    TEasyRuler *OwnHorzRuler() const { return FOwnHorzRuler; }
    TEasyRuler *OwnVertRuler() const { return FOwnVertRuler; }
    // TEasyPagesHost: rows, not lines, fill pages.
    TEasyRowsEnd PagesRowsEnd(int startChar, int startLine, int rows) const override;
    void PagesPageChanged(int index) override;
    bool PagesCaretAtRowEnd() const override { return FLineEnd.FPos; }
    // Printing without colour: the highlighter's styles keep their font styles but give
    // no colours, so text prints in the font's colour.
    bool ColorPrinting() const { return FColorPrinting; }
    void SetColorPrinting(bool value);
    // A copy made for printing keeps its own (paper) colour when a highlighter is set.
    bool NeedPrint() const { return FNeedPrint; }
    void SetNeedPrint(bool value) { FNeedPrint = value; }
    // --- end pages and rulers ---
    // ==== end of pages and rulers ========================================================

    // ==== Pages, minimap, paint pass, window messages and mouse (EasyEditorPaint.cpp,
    // EasyEditorEvents.cpp, EasyEditorMouse.cpp) ==========================================
    TEasyPages &Pages() { return *FPages; }
    TEasyEditorMinimap &MiniMap() { return *FMiniMap; }
    // Marks document lines for redrawing into the minimap (0, MaxInt: all of it).
    void InvalidateMinimapLines(int fromLine, int toLine);
    int MaxVisibleLine() const;
    // While the update count is positive the control paints nothing.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    QString GetFormattingMark(int line, TEasyFormattingMark mark) const;

    // Edit-control requests, by linear offsets (2 per line break).
    quint32 EmGetSel() const;
    void EmExGetSel(int &start, int &end) const;
    int EmSetSel(int start, int end); // 0, -1 selects all; result: selected length
    bool EmLineScroll(int chars, int lines);
    bool EmGetModify() const;
    int EmGetLineCount() const { return LineCount(); }
    int EmLineIndex(int line) const; // -1: the caret line
    QString EmGetLine(int line, int maxChars) const;
    bool EmCanUndo() const;
    bool EmUndo();
    int EmLineFromChar(int pos) const;
    void EmEmptyUndoBuffer();
    int EmGetFirstVisibleLine() const;
    QPoint EmPosFromChar(int aChar, int line) const;
    QString EmGetSelText() const;
    void EmHideSelection(bool hide) { SetHideSelection(hide); }
    QString EmGetTextRange(int start, int end);
    bool EmCanPaste(int format) const;
    // Which keys the control wants from a dialog (arrows, characters, all keys, tab).
    unsigned GetDlgCode() const;

    // Wheel and scrolling.
    int WheelDelta() const { return FWheelDelta; }
    // Wheel delta in 1/120 of a notch; shift scrolls sideways.
    void MouseWheel(int delta, Qt::KeyboardModifiers modifiers);
    bool MouseHWheel(int delta);
    // Moves the content after a change of the top line or column (old values given).
    void ScrollWindowContent(int oldLine, int oldChar);

    // Timers of the window (selection 11, triple click 14, minimap fade 15).
    bool SelectionTimerActive() const { return FSelTimer.isActive(); }
    bool TripleClickArmed() const { return FTripleClickSelection; }
    bool MinimapTimerEnabled() const { return FMiniMapTimerEnabled; }
    void StartMinimapTimer();
    void StopMinimapTimer();

    // Mouse.
    TEasySelState SelState() const { return FSelState; }
    void SetPosByMouse(int x, int y);
    bool TextIsDragging() const { return FSelState == TEasySelState::seDrag; }
    bool CursorOnGutter() const;
    bool PointOnGutter(QPoint p) const;
    bool PointOnMinimap(QPoint p) const;
    bool PointOnMinimapPage(QPoint p) const;
    int GutterItemAt(QPoint textPoint, int x) const;
    void DragSelectStep();
    void EndMouseSelection();
    virtual bool IsUrlAtPoint(QPoint p) const;
    virtual void OpenUrlAt(QPoint textPoint);
    // Opens a URL; schemes other than http, https, ftp and mailto are asked about first.
    virtual void UrlJump(const QString &url);

    std::function<void(TCustomEasyEdit *, const QString &url, bool &handled)> OnUrlJump;
    std::function<void(TCustomEasyEdit *, bool vertical, int code, int &value)> OnBeforeScroll;
    std::function<void(TCustomEasyEdit *, int line, TEasyFormattingMark, QChar &mark)>
        OnGetFormattingMark;

    // TEasyPagesHost
    bool PagesShown() const override { return FPageType != TEasyPageType::ptNormal; }
    bool PageLayoutShown() const override { return FPageType == TEasyPageType::ptPageLayout; }
    int PagesLineCount() const override { return LineCount(); }
    int PagesLineHeight() const override { return rowHeight(); }
    int PagesTextLeft() const override;
    // In page layout the view scrolls in pixels over the laid-out pages.
    int PagesScrollX() const override { return PageLayoutShown() ? FWindowChar : 0; }
    int PagesScrollY() const override;
    void PagesRepaint() override { invalidateAll(); }
    void PagesExtentChanged() override { updateScrollBars(); }
    QSize PagesDpi() const override;
    // TEasyMinimapHost
    bool MinimapEnabled() const override;
    int MinimapClientWidth() const override { return viewport()->width(); }
    int MinimapDefaultCharWidth() const override { return charWidth(); }
    int MinimapMaxVisibleLine() const override { return MaxVisibleLine(); }
    int MinimapRowsShown() const override { return RowsShown(); }
    int MinimapWindowLine() const override;
    void MinimapSetWindowLine(int row) override;
    bool MinimapHorzScrollShown() const override;
    // ==== end of pages, minimap, paint pass, window messages and mouse ====================

    // --- TEasySettingsOwner ----------------------------------------------------------
    TEasyEditorOptions SettingsOptions() const override { return FOptions; }
    bool SettingsQuery(TEasySettingsQuery q) const override;
    void SettingsAction(TEasySettingsAction a) override;
    int SettingsLineNumberWidth() const override { return FLineNumberWidth; }
    QWidget *SettingsWidget() const override { return viewport(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // ==== Window messages and mouse (EasyEditorEvents.cpp, EasyEditorMouse.cpp) ========
    // Runs an input handler; an exception it raises is logged and the event counted as
    // handled, so that a failing command neither vanishes silently nor ends the program.
    static bool GuardInput(QEvent *event, const std::function<bool()> &handler);
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // ==== end of window messages and mouse ===========================================

private:
    struct SourceWatch;
    void registerWith(TCustomEasyEditSource *source);
    void unregisterFrom(TCustomEasyEditSource *source);
    void sourceDestroyed(TCustomEasyEditSource *source);
    void recomputeLineNumberWidth(bool force = false);
    void tellSourceWhatToKeep();
    void updateScrollBars();
    void paintView(QPainter &p, const QRect &area);
    void paintGutter(QPainter &p, const QRect &area, int firstLine, int lastRow);
    void invalidateAll();
    void followBlockUpdate(const TEasyBlockUpdate &u);
    void blinkCaret();
    // The cells the caret covers at its current place, empty when it is not on screen.
    QRect caretCellRect() const;
    int rowHeight() const;
    int charWidth() const;

    std::unique_ptr<TCustomEasyEditSource> FInternalEditSource;
    std::vector<SourceWatch *> FWatches; // owned by the receivers the sources keep
    QPoint FLastCaret{0, 0};
    // Shown column -> character index of one painted line with tabs: the line is known
    // tab-free up to FTabScanEnd, or its first tab is at FTabFirst and the map holds the
    // columns from there up to FTabNextCol.
    mutable int FTabMapLine = -1;
    mutable std::vector<int> FTabMap;
    mutable int FTabScanEnd = 0, FTabFirst = -1, FTabNextIndex = 0, FTabNextCol = 0;
    TCustomEasyEditSource *FEditSource = nullptr;
    TEasyPageType FPageType = TEasyPageType::ptNormal;
    std::unique_ptr<TCustomEasyPainter> FPainter;
    TColor FBorderColor = platform::clBtnShadow;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    TEasyKeyMapping FKeyMapping = TEasyKeyMapping::kmDefault;
    bool FWantTabs = true; // a code editor indents with Tab; a form field may give it back
    bool FWantReturns = true;
    bool FHideCaret = false;
    bool FHideScrollBars = false;
    bool FHideSelection = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FUseGlobalSettings = false;
    int FWindowLine = 0;
    int FWindowChar = 0;
    bool FWordWrap = false;
    TEasyLineEnd FLineEnd;
    int FLineNumberLength = 0;
    int FLineNumberWidth = 0;
    bool FInLengthUpdate = false; // the line-number width is being recomputed
    bool FPaintingRows = false;   // a paint event is being served
    TRect FSelRect;
    QPoint FBlockStart{-1, -1};
    TRect FSearchRect;
    TEasySelType FSelType = TEasySelType::slNone;
    int FSelUpdateCount = 0;
    int FSearchUpdateCount = 0;
    int FEndOfLineUpdateCount = 0;
    std::unique_ptr<TEasyEditorColors> FColors;
    int FUpdateCount = 0;
    std::vector<std::pair<int, QPoint>> FStoredPositions;
    int FNextStoredHandle = 1;
    int FBlockIndent = 2;
    TEasyEditorOptions FOptions;
    TEasyEditorOptions2 FOptions2;
    TEasyCollapseOptions FCollapseOptions;
    std::unique_ptr<TEasyControlBackground> FBackground;
    std::unique_ptr<TEasyEditorGutter> FGutter;
    std::unique_ptr<TEasyEditorMargin> FMargin;
    std::unique_ptr<TEasyLineNumbers> FLineNumbers;
    std::unique_ptr<TEasyLineStyles> FLineStyles;
    int FAutoCompletePause = 500;
    int FHintPause = 500;
    int FMaxScrollPos = 255;
    std::unique_ptr<TEasyEditorRuler> FRuler;
    std::unique_ptr<TEasyLineDivider> FLineDivider;
    TEasyBlockSelMode FBlockSelMode = TEasyBlockSelMode::bsBoth;
    QPoint FOpenBracket{-1, -1}, FCloseBracket{-1, -1};
    QPoint FOpenBracket2{-1, -1}, FCloseBracket2{-1, -1};
    QString FAutoCorrectDelims;
    QString FCodeParamChars = QStringLiteral(".");
    bool FDrawLineBookmarks = false;
    TColor FColor = platform::clWindow;
    TColor FFontColor = platform::clWindowText;
    QFont FFont;
    QTimer FCaretTimer;
    // Brings the parse up to lines shown with provisional colours, a slice at a time.
    QTimer FParseTimer;
    // When the user last typed or clicked; the catching-up parse holds off meanwhile.
    QElapsedTimer FLastInput;
    static constexpr qint64 ParseInputPauseMs = 100;
    // Parses for lines first..last about to be shown; far ahead of the parse they are
    // coloured provisionally and the parse catches up in the background.
    void parseForView(int first, int last);
    bool FCaretVisible = true;
    // Where the caret was last asked to be painted: a move repaints that and its new place.
    QRect FCaretCells;
    bool FInScrollUpdate = false;

    // ==== Pages and rulers: state (EasyEditorRuler.cpp) ====
    QPointer<TEasyRuler> FHorzRuler, FVertRuler;
    // --- pages and rulers ---
    QPointer<TEasyRuler> FOwnHorzRuler, FOwnVertRuler;
    bool FInPageChanged = false;
    bool FColorPrinting = true;
    bool FNeedPrint = false;
    // Creates or frees the rulers the ruler settings ask for, and gives them their units.
    void applyRulerSettings();
    // Places the rulers made here beside the text and keeps room for them.
    void placeRulers();
    // The width rows wrap at when no margin decides it: the page's text in page layout.
    int wrapAreaWidth() const;
    // Page layout: text points and client pixels, page by page.
    QPoint pageTextToPixel(QPoint textPoint) const;
    QPoint pagePixelToText(QPoint pixel) const;
    // Page layout: the display row shown at a pixel of the laid-out pages (unscrolled).
    int pageRowAtDocY(int docY) const;
    // Page layout: the unscrolled pixel of a display row's top.
    int pageRowDocY(int row) const;
    int pageStartRow(const TEasyPage &page) const;
    // The page whose rows include row (laid out on demand).
    const TEasyPage &pageOfRow(int row) const;
    void ensureVisibleInPages(QPoint pt);
    // Page layout: the pixel extents to scroll over. The height is estimated from the
    // pages laid out so far while later ones are not (they are laid out as they are shown).
    int pagesScrollHeight() const;
    int pagesScrollWidth() const;
    // Page layout: the pixel offset that shows a display row at the top (a page's first
    // row with the gap above its page).
    int pageTopOfRow(int row) const;
    // After an edit pages are laid out again from the one that holds the first changed line.
    void pagesFollowEdit(int firstChangedLine);
    void paintPageBreaks(QPainter &p);
    // Repaints the rows of lines fromLine..toLine (MaxInt: to the end) where the pages show
    // them.
    void invalidateLinesInPages(int fromLine, int toLine);
    // --- end pages and rulers ---
    // ==== end of pages and rulers: state ====
    // ==== Pages, minimap, paint pass, window messages and mouse: state ================
    void paintPass(QPainter &p, const QRect &area);
    void paintPages(QPainter &p, const QRect &area);
    void paintMinimap(QPainter &p);
    int foldButtonLeft() const;
    QPoint mouseTextPoint(QPoint pixel, bool &lineEnd) const;
    void selectionTimerTick();
    void minimapTimerTick();
    void wordSnap();
    void selectWholeLine(int line);
    void startTextDrag();
    int linearOffset(QPoint p) const;
    QPoint pointFromOffset(int offset) const;
    std::unique_ptr<TEasyPages> FPages = std::make_unique<TEasyPages>(this);
    std::unique_ptr<TEasyEditorMinimap> FMiniMap = std::make_unique<TEasyEditorMinimap>(this);
    int FWheelDelta = 0;
    QTimer FSelTimer;         // 11: selection by dragging
    QTimer FTripleClickTimer; // 14: triple-click window
    QTimer FMiniMapTimer;     // 15: minimap fade
    bool FMiniMapTimerEnabled = false;
    TEasySelState FSelState = TEasySelState::seNone;
    QPoint FSelEnd{0, 0};
    bool FSelDirection = true;
    bool FUpdateSelection = false, FSelectionUpdated = false;
    bool FDragFlag = false, FStartDrag = false;
    bool FTripleClickSelection = false;
    QPoint FTripleClickPos;
    bool FUrlUnderCursor = false, FMouseOnGutter = false, FMouseOnMinimap = false;
    bool FMouseOnMinimapPage = false, FMouseOverMinimap = false;
    qint64 FMouseOverMinimapTime = 0;
    // Within a paint event, and whether its minimap is painted yet.
    bool FPaintingEvent = false;
    bool FMinimapPaintedInEvent = false;
    // The paint event draws text rows too, not the minimap's strip alone.
    bool FPaintEventHasText = false;
    // A minimap picture left for the frame after the text's is asked for.
    bool FMinimapLaterPosted = false;
    bool FMinimapOwed = false; // the last frame with text left the picture for later
    // The next frame with text draws the picture too: after Go to Line the user reads the
    // whole screen anew, and a picture a frame behind is a second paint of it.
    bool FMinimapWithText = false;
    // Paints the minimap in the next frame (its strip keeps the old picture until then).
    void paintMinimapLater();
    bool FCursorIsUrl = false;
    QPoint FLastMouse{-1, -1};
    QPoint FDragPressPos{-1, -1};
    bool initInput(); // connects the timers; runs as the last member initialiser
    bool FInputReady = initInput();
    // ==== end of pages, minimap, paint pass, window messages and mouse: state ==========

    // === Document interface, find and marks state ===================================
    friend class TEasySelStrings;
    std::unique_ptr<TEasySelStrings> FSelStrings = std::make_unique<TEasySelStrings>(this);
    QPoint FSelAnchor{0, 0}, FSelMoving{0, 0};
    bool FDestroying = false;
    QString FIncrSearchString;
    bool FInIncrementalSearch = false;
    bool FIncrSearchFlag = false;
    std::unique_ptr<TEasySearchSettings> FIncrementalSettings;
    int FExtraReplaceUpdates = 0;
    bool doFind(int &len, bool silent, bool wrap);
    void showFoundText(TEasySearchScope scope, TEasySearchDirection dir, bool caretAtEnd, int len,
                       QPoint pt);
    bool replaceStep(int &count, bool wrap, QPoint &lastEmpty);
    QPoint promptPlace(QPoint caret, int len, bool forward) const;
    bool replaceRun(int &count, bool wrap);
    void invalidateCell(QPoint textPoint, int width);
    // The bracket pair and the special words around the caret worked out again, without
    // repainting: their callers repaint only what changed.
    void matchBrackets();
    void matchSpecialWords();
    // The special words' pairing, kept while the words keep their kinds; the caret's
    // pair as indexes into the edit source's list of words.
    TEasySpecialWordMatch FSpecialMatch;
    int FSpecialPairOpen = -1;
    int FSpecialPairClose = -1;
    bool FSpecialAfterAll = false;
    bool FSpecialActive = false; // the last match ran (a list, not too many lines)
    // Copies of the pair as last highlighted, to repaint it where it was.
    std::vector<TEasySpecialWordItem> FSpecialPairShown;
    mutable std::vector<TEasySpecialWordItem> FSpecialDisplayed; // made when asked for
    const std::vector<TEasySpecialWordItem> *specialWords() const;
    bool specialWordShown(int index) const;
    void invalidateSpecialWords(const std::vector<TEasySpecialWordItem> &words,
                                const std::vector<int> &indexes);
    std::vector<int> FBracketIntervals;
    QString FFindWordsText;
    bool FFindWordsCase = false;
    // Occurrences per line, with the line text they were found in so that an edited
    // line is searched again. Of a very long line (a minified sheet's one line) only a
    // stretch around the characters asked for is searched, and kept while the text's
    // change count stays: copying it whole on every paint kept a core busy.
    struct FoundLine {
        QString Text;
        std::vector<TFoundWord> Words;
        quint64 Changes = 0;
        int From = 1, To = INT_MAX; // the 1-based characters searched, To excluded
    };
    mutable std::map<int, FoundLine> FFoundWordLines;
    // The occurrences in line (those starting at characters FromChar to ToChar, 1-based
    // and excluded, at least; in a short line all of them).
    const std::vector<TFoundWord> &foundWordsOfLine(int line, int fromChar = 1,
                                                    int toChar = INT_MAX) const;
    // Appends the occurrences starting at characters From to To (1-based, excluded) of a
    // line to Out, reading only around them.
    void searchFoundWords(int line, int From, int To, std::vector<TFoundWord> &Out) const;
    bool insideBracketInterval(QPoint p) const;
    // === end of document interface state ============================================

    // ==== Keyboard, navigation, blocks and typing ====================================
    // (EasyEditorKeys.cpp, EasyEditorNav.cpp, EasyEditorBlocks.cpp, EasyEditorEdit.cpp)
public:
    TEasyKeyList &Keys() { return *FKeys; }
    bool KeyProcessed() const { return FKeyProcessed; }
    int KeyState() const { return FKeyState; }
    // The key handlers, in virtual-key codes (platform/KeyCodes) and binding modifiers.
    virtual void KeyDown(std::uint16_t &key, TShiftState shift);
    virtual void KeyUp(std::uint16_t key, TShiftState shift);
    virtual void KeyPress(QChar &key);
    // Types key as if pressed, without the filters of KeyPress.
    void KeyPressChar(QChar key);
    void InsertTypedText(const QString &s, QChar &key);
    void ExecuteMacroOperation(int id, int code, const TEasyUndoData *data);

    // Command procedures; each takes a command code (TEasyKeyCommand).
    virtual void Navigate(std::uint8_t code);
    virtual void DeleteStr(std::uint8_t code);
    virtual void InsertStr(std::uint8_t code);
    virtual void ProcessKey(std::uint8_t code);
    void ProcessBlock(std::uint8_t code);
    void SelectStreamBlock(std::uint8_t code);
    void SelectSquareBlock(std::uint8_t code);
    void Toggle(std::uint8_t code);
    void UndoOrRedo(std::uint8_t code);
    void ExecuteDialog(std::uint8_t code);
    void ToggleBookMark(std::uint8_t number);
    void GoToBookMark(std::uint8_t number);
    void ToggleSelectionVisible(std::uint8_t code);
    // Commands whose work belongs to the search, template and bracket features; they do
    // nothing until those features override them.
    virtual void FindNext(std::uint8_t code);              // EasyEditorFind.cpp
    virtual void ShowCodeTemplates(std::uint8_t code);     // EasyEditorComplete.cpp
    virtual void FindBracket(std::uint8_t code);           // EasyEditorHighlight.cpp
    virtual void InitIncrementalSearch(std::uint8_t code); // EasyEditorFind.cpp
    // Runs one of the editor's dialogs (find 26/68, replace 27/69-71, go to line 28);
    // without an OnBeforeCreateDialog handler that supplies a form there is none.
    virtual void ShowDialog(std::uint8_t code);
    virtual void DialogHook1() {}
    virtual void DialogHook2() {}
    std::function<void(TCustomEasyEdit *, std::uint8_t code, QWidget *&form, QWidget *&owner,
                       bool &modal, bool &handled)>
        OnBeforeCreateDialog;
    std::function<void(TCustomEasyEdit *, std::uint8_t code, QWidget *form)> OnAfterCreateDialog;

    // Caret moves.
    void MoveCaretBy(int deltaX, int deltaY);
    bool PageMove(bool up);
    // Display rows: lines less those hidden by folding.
    int DisplayRowCount() const;
    int RowsShown() const;
    int ColumnsShown() const;
    void EnsureVisible(QPoint pt);
    void CenterCurrentLine(bool checkVisible);
    bool IsCaretLineVisible() const;
    // Scroll-bar commands: 0 line up/left, 1 line down/right, 2 page up/left, 3 page
    // down/right, 4 thumb position, 5 thumb track, 6 top/left end, 7 bottom/right end.
    void ScrollVert(int code, int pos = 0);
    void ScrollHorz(int code, int pos = 0);
    // The longest line's length in columns, rescanned only when the changed lines need it.
    void TrackChangedLines(int fromLine, int toLine);
    int GetMaxLineWidth();
    void RecomputeMaxLineWidth();

    // Blocks and the clipboard.
    virtual void DeleteBlock();
    virtual void CopyBlock();
    virtual void CutBlock();
    virtual void PasteBlock();
    void PasteStrings(const QStringList &lines, TEasySelType selType);
    void CopyBriefBlock();
    void CutLine();
    bool CanCopy() const { return FSelType != TEasySelType::slNone; }
    bool CanPaste() const;
    bool NeedDeleteBlock() const;
    void SelectLine();
    void SelectWrapLine();
    virtual void SelectCurrentLine();
    void MarkLine();
    void MarkWord();
    void MarkLineOrWord();
    virtual bool DropText(bool move);
    virtual void DoBeforePaste(QStringList &lines);
    virtual void DeleteChars(int line, int aChar, bool joinLines, int count);
    // Deletes the stream r spanning several lines: the whole lines between go in one
    // step, so the cost does not grow with their number times the document's length.
    void deleteStreamLines(const TRect &r);
    void NavigateAndProcess(int before, int navCode, bool restore, int after);
    void ChangeSelectedLines(bool restore, const std::function<void(QString &)> &lineOp);
    // The selected text as lines (a stream's last line ends at the selection end).
    QStringList SelStrings() const;
    QPoint SelStart() const { return FSelStart; }
    std::function<void(TCustomEasyEdit *, QStringList &lines)> OnBeforePaste;
    // The selection type last copied by any editor of the process.
    static TEasySelType ClipboardSelType;
    // Writes text to the clipboard; false when the clipboard did not take it. Tests and
    // platforms without a clipboard may replace it.
    static std::function<bool(const QString &text)> ClipboardWriter;

    // Typing, indentation and deletion.
    void EnTabBlock();
    void DeTabBlock();
    // Runs a block indent command with the indent unit of the source's tab option.
    void processBlockWithIndent(std::uint8_t command);
    void EnTabLine();
    void DeTabLine();
    int GetIndentColumn(bool smart);
    void InsertTabStep();
    void IndentBlockLine(QString &s);
    void UnindentBlockLine(QString &s);
    void AutoCorrectLastWord();
    virtual bool DoWordAutoCorrect(const QString &word, QString &correctWord);
    std::function<void(TCustomEasyEdit *, const QString &word, QString &correctWord,
                       bool &hasCorrection)>
        OnWordAutoCorrect;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // Keys the editor binds win over application shortcuts while it has the focus.
    bool event(QEvent *event) override;

private:
    TEasyKeyboardMethod keyMethod(TEasyKeyProc proc);
    // The document replays recorded macro steps through this editor.
    void bindMacroReplay();
    void replaySelection(std::uint8_t code, const TEasyUndoData *data);
    void selectByKeys(std::uint8_t code, TEasySelType type); // EasyEditorBlocks.cpp
    std::unique_ptr<TEasyKeyList> makeKeyList();
    void navWordLeft();
    void navWordRight();
    int wordRightColumn(const QString &t, int p) const;
    void navNextWord();
    void navLineStart();
    void navLineEnd(bool raw);
    int lineColumns(int line) const;
    int lineEndColumn(int line, bool keepTrailing) const;
    int rowPixelToChar(int x, int windowChar) const;
    void markBlock(bool begin);
    bool copyToClipboard();
    QStringList readClipboard() const;
    void changeCase(std::uint8_t code);

    std::unique_ptr<TEasyKeyList> FKeys = makeKeyList();
    int FKeyState = 0;
    bool FKeyProcessed = false;
    QChar FLastKey;
    bool FVertNavigateFlag = false;
    int FVertNavigateX = 0;
    int FVertNavigateChar = 0;
    bool FStorePageFlag = false;
    QPoint FStorePosition;
    bool FSkipNavigate = false;
    bool FDisableUpdate = false;
    QPoint FSelStart{0, 0};
    bool FSelectionStored = false;
    TRect FStoredSelRect;
    TEasySelType FStoredSelType = TEasySelType::slNone;
    QString FIndentStr;
    QPoint FAutoCorrectPos{-1, -1}; // where the last typed text went
    int FMaxLineWidth = 0;
    int FMaxLineIdx = -1;
    int FFirstScrollLine = -1;
    int FLastScrollLine = -1;
    // ==== end of keyboard, navigation, blocks and typing ==============================

    // ==== Auto-complete, popup list, code templates and hints ========================
    // (EasyEditorComplete.cpp)
public:
    using TAutoCompleteEvent = std::function<void(TCustomEasyEdit *, QStringList &strings,
                                                  QChar key, bool &allowPopup, bool &filter)>;
    using TDisplayHintEvent =
        std::function<void(TCustomEasyEdit *, QString &s, QChar key, bool &allowPopup)>;
    using TBeforeInsertPopupEvent =
        std::function<void(TCustomEasyEdit *, QString &s, bool &updatePos)>;

    TEasyListBox *PopupListBox();
    TEasyHint *PopupHint();
    TEasyPopupWindow &PopupWindow() { return *FPopupWindow; }
    TEasyCodeTemplates &CodeTemplates() { return *FCodeTemplates; }
    QPoint AutoCompletePos() const { return FAutoCompletePos; }
    void SetAutoCompletePos(QPoint p) { FAutoCompletePos = p; }
    QPoint AutoCompletePosEnd() const { return FAutoCompletePosEnd; }
    // The end of the text an accepted entry replaces; an insert handler may widen it.
    void SetAutoCompletePosEnd(QPoint p) { FAutoCompletePosEnd = p; }
    bool PopupWindowVisible() const { return FPopupFlag; }
    bool InTemplateCallBack() const { return FInTemplateCallBack; }
    // Drops the parsed items kept for the next filtered list.
    void DestroyRtfCopy()
    {
        FAcItemsRtfCopy1.reset();
        FAcItemsRtfStrings.clear();
    }

    void ShowPopupListBox(const QStringList &strings, bool useCurrentPos, bool filterStrings,
                          const std::vector<int> &objects = {});
    void HidePopupListBox();
    void ExecAutoComplete(QChar key);
    void ExecAutoCompleteNow(QChar key);
    // The owner typed the key itself (an auto-closed quote pair): the request
    // the pause was waiting on when the key went down waits again.
    void ContinueAutoComplete();
    void StartAutoCompleteTimer();
    void StopAutoCompleteTimer();
    bool AutoCompleteTimerActive() const;
    virtual bool DoAutoComplete();
    void FilterPopupList(TEasyListBox *listBox);
    int FindPopupItem(const QStringList &strings, const QString &word);
    void SizePopupList(TEasyListBox *listBox);
    void PopupListKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void PopupListKeyPress(QObject *sender, QChar &key);
    void PopupListClick(QObject *sender);
    void AcceptPopupChoice(QWidget *sender, bool accept);
    void TemplatesCustomSort();
    void InsertTemplate(int index);
    void ShowPopupHint(const QString &s, QPoint point, bool autoHide);
    void ShowPopupHintEx(const QString &s, QPoint point, bool autoHide, bool keepActive);
    void ShowPopupColorHint(int color, QPoint point, bool autoHide);
    void ShowPopupColorHintEx(int color, QPoint point, bool autoHide, bool keepActive);
    void HidePopupHint();
    bool KeepHint() const { return FKeepHint; }
    void DisplayHintAbove(const QString &s, bool autoHide, QPoint hintPos);
    void DisplayColorHintAbove(int color, bool autoHide, QPoint hintPos);
    void StartHintTimer();
    void StopHintTimer();
    bool HintTimerActive() const { return FHintTimer.isActive(); }
    void ShowFoldHint();
    virtual bool IsCollapsedMarkAt(QPoint clientPoint);
    bool IsOnCollapsedMark(int line, int startChar, int aChar) const;
    QPoint CollapseHintPos() const { return FCollapseHintPos; }
    void SetCollapseHintPos(QPoint p) { FCollapseHintPos = p; }
    bool PopupListHasFocus() const;
    bool HasEditFocus() const;

    TAutoCompleteEvent OnAutoComplete;
    TDisplayHintEvent OnDisplayHint;
    TBeforeInsertPopupEvent OnBeforeInsertPopup;
    std::function<void(TCustomEasyEdit *)> OnAfterInsertPopup;
    std::function<void(TCustomEasyEdit *)> OnPopupClosed;
    std::function<void(TCustomEasyEdit *)> OnPopupDropped;
    std::function<void(QObject *)> OnPopupListChanged;
    std::function<void(TCustomEasyEdit *, QString &word)> OnGetACWord;
    // The word completion starts from: the one ending before the caret, else the one at
    // it; empty with the caret past the line's end. Extra are characters that count as
    // word characters for this call (the backslash of a namespaced PHP name).
    QString CompletionWordAtCaret(QStringView Extra = {}) const;
    std::function<void(TCustomEasyEdit *, const QStringList &strings, const QString &word,
                       int &index, bool &handled)>
        OnFindStringInPopup;
    std::function<void(TCustomEasyEdit *, QPoint &hintPos)> OnGetHintPos;
    std::function<void(QObject *, int &key, Qt::KeyboardModifiers shift)> OnPopupKeyDown;

protected:
    virtual void DoBeforeInsertPopup(QString &s, bool &updatePos);
    virtual void DoAfterInsertPopup();
    virtual void DoPopupClosed();
    virtual void DoPopupDropped();
    virtual void DoGetHintPos(QPoint &hintPos);
    virtual bool DoFindStringInPopup(const QStringList &strings, const QString &word, int &index);

private:
    QString WordForPopup() const;
    void SelectWordForTemplate(const QString &Word);
    int DefaultLineHeight() const;

    std::unique_ptr<TEasyListBox> FPopupListBox;
    std::unique_ptr<TEasyHint> FPopupHint;
    std::unique_ptr<TEasyPopupWindow> FPopupWindow = std::make_unique<TEasyPopupWindow>();
    std::unique_ptr<TEasyCodeTemplates> FCodeTemplates = std::make_unique<TEasyCodeTemplates>();
    std::unique_ptr<TEasyRtfList> FAcItemsRtfCopy1;
    QStringList FAcItemsRtfStrings; // the items FAcItemsRtfCopy1 was parsed from
    QPoint FAutoCompletePos{0, 0};
    QPoint FAutoCompletePosEnd{0, 0};
    QChar FAutoCompleteChar;
    // The pause was running when the key now being handled went down.
    bool FAutoCompleteWaiting = false;
    bool FInTemplateCallBack = false;
    bool FPopupFlag = false;
    bool FKeepHint = false;
    bool FCollapsedHint = false;
    QPoint FCollapseHintPos{0, 0};
    QTimer FAutoCompleteTimer;
    QTimer FHintTimer;
    // ==== end of auto-complete, popup list, code templates and hints ==================

    // ==== Word wrap and display rows (EasyEditorWrap.cpp) ============================
public:
    // Switches wrapped rows on or off; the document line at the top stays at the top.
    void SetWordWrap(bool value);
    // Rewraps lines fromLine..toLine (INT_MAX: to the end); true when the rows changed.
    bool RebuildWrap(int fromLine, int toLine, bool notify);
    // The wrap list's request for the rows of lines FromLine to ToLine (a lookup past
    // the rows made so far): a rebuild that stopped at its row limit goes on from there.
    void WrapCallback(TEasyWrapList *WrapList, int FromLine, int ToLine);
    // pos (1-based) becomes the start of the next row of text, or INT_MAX when the rest fits.
    void FindWrapPos(int line, const QString &text, int &pos);
    // The wrap width in pixels when it is the margin's, else 0 (the text area's width).
    int WrapWidth() const;
    // The rows as shown: one string per row under word wrap, else the lines.
    void GetWrapLines(QStringList &rows);
    TEasyWrapList &WrapList() { return FWrapList; }
    // Display rows: wrapped rows under word wrap, else lines less those folded away.
    // lineEnd: a point at a wrap position means the end of the upper row.
    int RowOfPoint(QPoint pt, bool lineEnd) const;
    // The text point of column col of display row row.
    QPoint PointOfRow(int row, int col = 0) const;
    int TopRow() const;
    void SetTopRow(int row);

protected:
    virtual void AddWrapItem(int line, int startChar, int endChar);
    virtual void LineWrapped(int line) { (void)line; }
    void AfterRewrap(bool whole);

private:
    // The row that holds pt, or -1 outside the document.
    int wrapRowIndex(QPoint pt, bool lineEnd) const;
    int wrapColumns();
    // The last column the caret may take on a row: a broken row's end, else no limit.
    int lineEndOfRow(int row) const;
    void moveCaretByRows(int deltaY);
    void navRowStart();
    void navRowEnd(bool raw);
    void rewrapAfterEdit();
    // After an edit that added or removed lines, or whose end is open: moves the rows
    // of unchanged lines along and wraps only the changed and new ones; false when
    // everything from the first changed line must be rebuilt instead.
    bool rewrapMovedLines();
    // --- long-line editing ---
    // Rewraps one edited line from the row before the one holding Column; false
    // when the line must be rewrapped whole.
    bool rewrapLineFrom(int Line, int Column);
    // --- end long-line editing ---
    // Under word wrap a move past the end of a full last row goes on to the next line.
    void wrapNavigate(TEasyOperationRec &op);
    void rewrapKeepingTop();

    // The row widths: in page layout each page's rows wrap at that page's own text
    // width, so the rows come in bands of one page's rows each (pages not laid out yet
    // take the first page's, as they will copy its set-up); the last band repeats.
    // Elsewhere one band holds every row.
    struct TWrapBand {
        int Rows = INT_MAX;
        int Columns = 1;
        bool operator==(const TWrapBand &) const = default;
    };
    std::vector<TWrapBand> wrapBands();
    // The width a shown row (counted without folded rows) wraps at.
    static int bandColumns(const std::vector<TWrapBand> &bands, int visibleRow);
    // The width the row at a list index was made for.
    int rowColumns(int index);

    mutable TEasyWrapList FWrapList;
    int FWrapLine = -1; // the last line wrapped so far
    bool FInWordWrapUpdate = false;
    // The row width in columns the rows were built for; -2 when the bands differ.
    int FWrapWidthUsed = -1;
    std::vector<TWrapBand> FWrapBandsUsed;
    std::vector<TRowBand> FRowBands; // SetRowBands
    // ==== end of word wrap and display rows ==========================================

    // --- events and focus ---
public:
    // A shortcut packed as the key bindings store it: the virtual key in the low byte,
    // scShift, scCtrl and scAlt above it; 0 is none.
    using TShortCut = std::uint16_t;
    static constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
    // The key that jumps between the parameters of an inserted code template.
    TShortCut CodeParamShortCut() const { return FCodeParamShortCut; }
    void SetCodeParamShortCut(TShortCut value) { FCodeParamShortCut = value; }
    virtual bool IsCodeParamShortCut(std::uint16_t key, TShiftState shift);
    std::function<void(TCustomEasyEdit *, std::uint16_t key, TShiftState shift, bool &isShortCut)>
        OnCodeParamShortCut;
    // The standard key events, run before the editor's own handling; OnKeyDown may clear
    // the key and OnKeyPress the character to keep the editor from acting on them.
    std::function<void(TCustomEasyEdit *, std::uint16_t &key, TShiftState shift)> OnKeyDown;
    std::function<void(TCustomEasyEdit *, std::uint16_t key, TShiftState shift)> OnKeyUp;
    std::function<void(TCustomEasyEdit *, QChar &key)> OnKeyPress;
    std::function<void(TCustomEasyEdit *)> OnMouseLeave;
    // While the right Alt key (AltGr) is held, keys type the characters of the layout
    // instead of running bindings, unless a chord is pending.
    bool RightAltDown() const { return FRightAltDown; }
    // The hint beside the vertical scroll bar while its thumb is dragged (code 5), hidden
    // when scrolling ends (code 8).
    virtual void ShowScrollHint(int code);
    bool ScrollHintShown() const { return FScrollHintShown; }
    virtual void DoBeforeScroll(bool vertical, int code, int &value);
    // The top row and first column that HideScrollBars allows: the last row stays at the
    // bottom, and the column after the longest line stays in view.
    int MaxWindowLine() const;
    int MaxWindowChar();

protected:
    virtual void FocusGained();
    virtual void FocusLost();

private:
    void initEvents();
    void scrollBarAction(bool vertical, int action);
    void repaintForFocus();
    void mouseLeft();
    bool caretOwned() const;
    bool outsideTextColumns(QPoint p) const;
    // With eoFindTextAtCursor the find and replace dialogs open on the selection or the
    // word at the caret.
    void takeSearchTextAtCaret();
    TShortCut FCodeParamShortCut = 0;
    bool FRightAltDown = false;
    bool FCodeParamKeyDown = false; // KeyDown took the key as the template parameter key
    bool FScrollHintShown = false;
    // --- end events and focus ---

    // --- paint pass ---
public:
    // The display row drawn at the minimap's top: the minimap scrolls in proportion with
    // the window.
    int MinimapFirstRow() const;
    // Fired before and after each painted element; Handled on a before-call leaves the
    // element to the handler. Line and Char are -1 where they do not apply (for a gutter
    // image Line is the image index).
    std::function<void(TCustomEasyEdit *, QPainter &canvas, const QRect &rect, int line, int aChar,
                       QStringView s, TEasyDrawStates states, bool &handled)>
        OnCustomDraw;
    virtual bool DoCustomDraw(QPainter &canvas, const QRect &rect, TEasyDrawStates states, int line,
                              int aChar, QStringView s);
    bool PaintHasCustomDraw() const override { return bool(OnCustomDraw); }
    bool PaintCustomDraw(QPainter &canvas, const QRect &rect, TEasyDrawStates states, int line,
                         int column, QStringView s) override
    {
        return DoCustomDraw(canvas, rect, states, line, column, s);
    }
    bool PaintBracketHighlighted(int line, int column) const override;
    int PaintMatchState(int line, int column) const override;
    // The shown text of a line and, with formatting marks or a collapsed head, its marks
    // text of the same length (empty without marks).
    void FormattedLine(int line, QString &s, QString &fmtS) const;
    bool PaintCollapsedMark(int line, int &start, int &length) const override;
    // The gutter image under x on the row of line that starts at rowStartChar (12 and 13
    // for the collapse buttons); -1 for none.
    int GutterImageAt(int line, int rowStartChar, int x) const;

private:
    struct MatchRange {
        int from, to, state;
    };
    mutable std::vector<MatchRange> FMatchRanges; // by start
    mutable int FMatchRangesLine = -1;
    mutable int FMatchRangesStretch = -1;
    mutable int FMatchRangesLongest = 0;
    void paintContent(QPainter &p, const QRect &area);
    void minimapRowSpan(int row, int &line, int &startChar, int &endChar) const;
    void redrawMinimapPicture(int top);
    void paintTextRows(QPainter &p, const QRect &area, const QRect &text);
    // The caret bar, or the overwrite block, with its top-left at cp.
    void paintCaretAt(QPainter &p, QPoint cp);
    void paintGutterRow(QPainter &p, int line, int startChar, bool firstRow, int rowEnd, int top,
                        int imageLeft, int buttonColumnLeft, bool hitTest, int hitX,
                        int *hitResult);
    int gutterImageTop(int rowTop, int imageHeight) const;
    // --- end paint pass ---
};

// The published editor: changes no behaviour of TCustomEasyEdit.
class TEasyEdit : public TCustomEasyEdit {
public:
    using TCustomEasyEdit::TCustomEasyEdit;
};

// Replays a search kept in a macro (oprMacroFind): the editor, the text and
// the TMacroFindFlag options. The search subsystem installs it; without it
// such a step does nothing.
std::function<void(TCustomEasyEdit *, const QString &, int)> &MacroFindHook();

} // namespace editor
