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
#include "editor/EasyMinimap.h"
#include "editor/EasyPages.h"
#include "editor/EasyPainter.h"
#include "editor/EasyRuler.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace editor {

class TCustomEasyEdit;

// Every live editor, in creation order.
const std::vector<TCustomEasyEdit *> &EditorList();
// One insert/overwrite state for the whole process.
extern bool OverwriteMode;
// Size of the drawn collapse button, scaled with the screen.
extern int CollapseButtonSize;

class TCustomEasyEdit : public QAbstractScrollArea,
                        public TEasyComponent,
                        public TEasyPaintHost,
                        public TEasySettingsOwner,
                        public TEasyPagesHost,
                        public TEasyMinimapHost {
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
    void SetKeyMapping(TEasyKeyMapping value) { FKeyMapping = value; }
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
    // Paints rows from firstLine on into area (area's top-left is the view's origin), as
    // the view would show them; used for printed pages.
    void PaintRowsTo(QPainter &p, const QRect &area, int firstLine);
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
    // Moves the selection to the caret (copies it with copy); false when the caret lies
    // inside the selection.
    bool DropText(bool copy);
    virtual void DoGutterClick(int line, Qt::KeyboardModifiers shift, Qt::MouseButton button,
                               int item);

    std::function<void(TCustomEasyEdit *, const QString &url, bool &handled)> OnUrlJump;
    std::function<void(TCustomEasyEdit *, int line, Qt::KeyboardModifiers, Qt::MouseButton,
                       int item)>
        OnGutterClick;
    std::function<void(TCustomEasyEdit *, int line, int item)> OnGutterDblClick;
    std::function<void(TCustomEasyEdit *, bool vertical, int code, int &value)> OnBeforeScroll;
    std::function<void(TCustomEasyEdit *, int line, TEasyFormattingMark, QChar &mark)>
        OnGetFormattingMark;

    // TEasyPagesHost
    bool PagesShown() const override { return FPageType != TEasyPageType::ptNormal; }
    bool PageLayoutShown() const override { return FPageType == TEasyPageType::ptPageLayout; }
    int PagesLineCount() const override { return LineCount(); }
    int PagesLineHeight() const override { return rowHeight(); }
    int PagesTextLeft() const override;
    int PagesScrollX() const override { return FWindowChar * charWidth(); }
    int PagesScrollY() const override;
    void PagesRepaint() override { invalidateAll(); }
    void PagesExtentChanged() override { updateScrollBars(); }
    QSize PagesDpi() const override;
    // TEasyMinimapHost
    bool MinimapEnabled() const override;
    int MinimapClientWidth() const override { return viewport()->width(); }
    int MinimapDefaultCharWidth() const override { return charWidth(); }
    int MinimapMaxVisibleLine() const override { return MaxVisibleLine(); }
    int MinimapRowsShown() const override { return VisibleLineCount(); }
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
    bool event(QEvent *event) override;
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
    int rowHeight() const;
    int charWidth() const;

    std::unique_ptr<TCustomEasyEditSource> FInternalEditSource;
    std::vector<SourceWatch *> FWatches; // owned by the receivers the sources keep
    QPoint FLastCaret{0, 0};
    // Shown column -> character index of one line with tabs, built once per painted line.
    mutable int FTabMapLine = -1;
    mutable std::vector<int> FTabMap;
    TCustomEasyEditSource *FEditSource = nullptr;
    TEasyPageType FPageType = TEasyPageType::ptNormal;
    std::unique_ptr<TCustomEasyPainter> FPainter;
    TColor FBorderColor = platform::clBtnShadow;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    TEasyKeyMapping FKeyMapping = TEasyKeyMapping::kmDefault;
    bool FWantTabs = false;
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
    bool FCaretVisible = true;
    bool FInScrollUpdate = false;

    // ==== Pages and rulers: state (EasyEditorRuler.cpp) ====
    QPointer<TEasyRuler> FHorzRuler, FVertRuler;
    // ==== end of pages and rulers: state ====
    // ==== Pages, minimap, paint pass, window messages and mouse: state ================
    void paintPass(QPainter &p, const QRect &area);
    void paintPages(QPainter &p, const QRect &area);
    void paintMinimap(QPainter &p);
    void paintFoldMarks(QPainter &p, const QRect &area);
    int foldButtonLeft() const;
    QPoint mouseTextPoint(QPoint pixel, bool &lineEnd) const;
    void selectionTimerTick();
    void minimapTimerTick();
    void wordSnap();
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
    QPoint FSelStart{0, 0}, FSelEnd{0, 0};
    bool FSelDirection = true;
    bool FUpdateSelection = false, FSelectionUpdated = false;
    bool FDragFlag = false, FStartDrag = false;
    bool FTripleClickSelection = false;
    QPoint FTripleClickPos;
    bool FUrlUnderCursor = false, FMouseOnGutter = false, FMouseOnMinimap = false;
    bool FMouseOnMinimapPage = false, FMouseOverMinimap = false;
    qint64 FMouseOverMinimapTime = 0;
    bool FCursorIsUrl = false;
    QPoint FLastMouse{-1, -1};
    QPoint FDragPressPos{-1, -1};
    bool initInput(); // connects the timers; runs as the last member initialiser
    bool FInputReady = initInput();
    // ==== end of pages, minimap, paint pass, window messages and mouse: state ==========
};

// The published editor: changes no behaviour of TCustomEasyEdit.
class TEasyEdit : public TCustomEasyEdit {
public:
    using TCustomEasyEdit::TCustomEasyEdit;
};

} // namespace editor
