#pragma once
// The document behind one or more editor views: lines, caret, options, lazy
// parsing, undo/redo/macro records, bookmarks, line styles, brackets and
// special words. Every change runs inside BeginSourceUpdate/EndSourceUpdate;
// when the outermost update ends, the views hear what changed.

#include "editor/EasyClasses.h"
#include "editor/EasyParser.h"
#include "editor/EasyStrings.h"
#include "editor/EasyTab.h"
#include "editor/EasyUndo.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace editor {

enum TEasySourceOption : uint32_t {
    srAutoIndent = 1u << 0,
    srBackUnindents = 1u << 1,
    srUseTab = 1u << 2,
    srCursorThroughTabs = 1u << 3,
    srAlwaysOnTabs = 1u << 4,
    srOptimalFill = 1u << 5,
    srSmartTab = 1u << 6,
    srAllowUndo = 1u << 7,
    srGroupUndo = 1u << 8,
    srBeyondEof = 1u << 9,
    srBeyondEol = 1u << 10,
    srMoveUpAtLineBegin = 1u << 11,
    srLeaveTrailSpaces = 1u << 12,
    srLiveSpell = 1u << 13,
    srMoveDownAtLineEnd = 1u << 14,
    srAllowHiddenLines = 1u << 15,
    srHighlightUrls = 1u << 16,
    srUndoOnlyChanges = 1u << 17,
    srAutoCorrect = 1u << 18,
    srUndoAfterSave = 1u << 19,
    srLeaveTabs = 1u << 20,
    srPrevIndent = 1u << 21,
    srTabIndent = 1u << 22,
};
using TEasySourceOptions = uint32_t;
constexpr TEasySourceOptions EasyDefaultSourceOptions =
    srAutoIndent | srBackUnindents | srAllowUndo | srGroupUndo | srBeyondEol | srHighlightUrls;

enum TEasyEditSourceState : uint32_t {
    csParagraphChanged = 1u << 0,
    csPositionChanged = 1u << 1,
    csParserChanged = 1u << 2,
    csEdit = 1u << 3,
    csCountChanged = 1u << 4,
    csUndo = 1u << 5,
    csBookMarkChanged = 1u << 6,
    csLineStyleChanged = 1u << 7,
    csReadOnlyChanged = 1u << 8,
    csBlockChanged = 1u << 9,
    csVisibleChanged = 1u << 10,
    csIncrementalSearchChanged = 1u << 11,
    csInsModeChanged = 1u << 12,
    csModifiedChanged = 1u << 13,
    csLineTrimmed = 1u << 14,
};
using TEasyEditSourceStates = uint32_t;

enum class TEasyEditSourceMacroState {
    csNoAction,
    csRecordingMacro,
    csPlayingMacro,
    csRecordingMacroBlock,
    csRecordingMacroBlockingState,
    csRecordingMacroWaitingString,
};

// A stretch of a line and the text it gives way to (ReplaceInLine): Len characters at the
// 0-based character index Pos.
struct TEasySpanReplacement {
    int Pos = 0;
    int Len = 0;
    QString Text;
};

enum class TEasyWordSelType { wsWord, wsWordAndSpace, wsToNextWord };
enum class TEasySelType { slNone, slStream, slBlock };

// What a view hears besides the end of an update.
struct TEasyOperationRec {
    TEasyOperation Operation = oprNavigate;
    // oprUpdateBlock: Left = caret X and Top = caret line before the operation,
    // Right = the column shift after that point, Bottom = lines added.
    TRect Block;
    bool HasBlock = false;
    QPoint Pt;
    QPoint Pt2;
};

class TCustomEasyEditSource;
// Op is null at the end of an update.
using TEasySourceNotifyProc =
    std::function<void(TCustomEasyEditSource *Sender, TEasyOperationRec *Op)>;
using TWordSpellEvent =
    std::function<void(TCustomEasyEditSource *Sender, const QString &s, bool &Correct)>;
using TOnExecuteMacroEvent = std::function<void(int ID, int Code, const TEasyUndoData *AData)>;

// ---------------------------------------------------------------------------
// Position lists.

struct TEasyBookMark {
    int X = 0;
    int Y = 0;
    int Number = 0;
};

// Bookmarks (Number = bookmark number) or line styles (Number = style index).
class TEasyBookMarkList : public TEasySortedList<TEasyBookMark, int> {
public:
    TEasyBookMarkList() { SetDuplicates(TDuplicates::dupAccept); }
    // Moves the items that follow an edit at (X, Y); true when any moved.
    bool Shift(int X, int Y, int LineDelta, int CharDelta);
    int IndexOfNumber(int Number) const;
    int IndexOfLine(int Line) const;
    void Replace(int Index, const TEasyBookMark &B);

protected:
    int Compare(const TEasyBookMark &a, const TEasyBookMark &b) const override;
    int CompareByKey(const TEasyBookMark &a, const int &Line) const override
    {
        return CompareValues(a.Y, Line);
    }
};

// A bracket's place and kind in eight bytes: a big style sheet holds millions of them.
struct TEasyBracketItem {
    TEasyBracketItem() = default;
    TEasyBracketItem(QPoint P, bool IsOpen) // P: 0-based character index, line
        : Line(P.y()), CharOpen(uint32_t(P.x()) << 1 | uint32_t(IsOpen))
    {
    }
    QPoint Point() const { return QPoint(int(CharOpen >> 1), Line); }
    bool Open() const { return CharOpen & 1; }
    void MoveChar(int Delta)
    {
        CharOpen = uint32_t(int(CharOpen >> 1) + Delta) << 1 | (CharOpen & 1);
    }
    int32_t Line = 0;
    uint32_t CharOpen = 0;
};
static_assert(sizeof(TEasyBracketItem) == 8);

class TEasyBracketsList : public TEasySortedList<TEasyBracketItem, QPoint> {
public:
    TEasyBracketsList() { SetDuplicates(TDuplicates::dupAccept); }
    static bool PosIsLess(QPoint APosition, QPoint CheckPoint, bool OrEquals);
    static bool PosIsGreater(QPoint APosition, QPoint CheckPoint);
    int FindFirstGreater(QPoint APoint, bool DoCheck) const;
    int FindFirstSmaller(QPoint APoint) const;
    bool FindCloseBracket(QPoint &APoint) const;
    bool FindOpenBracket(QPoint &APoint) const;
    void RemoveLine(int Line);
    // The items of the given lines (ascending) give way to Items (sorted, all on
    // those lines), in one pass over the list.
    void ReplaceLines(const std::vector<int> &Lines, const std::vector<TEasyBracketItem> &Items);
    // The items from From (included) to To (excluded) give way to Items (sorted, all in
    // that stretch): those that stay where they were are written over, and the list's
    // tail moves once, if at all.
    void ReplaceStretch(QPoint From, QPoint To, const std::vector<TEasyBracketItem> &Items);
    // Stretches of Line edited (in order, in the line's old characters): the items inside
    // one give way to Added[j] (the brackets of edit j's new text, as offsets in it and
    // whether each opens), the later ones move by the edits before them. In place, in one
    // pass over the line's items.
    void SpliceLine(int Line, const std::vector<TEasyLineEdit> &Edits,
                    const std::vector<std::vector<std::pair<int, bool>>> &Added);
    // Delta lines were inserted at Index (Delta > 0) or removed from it (Delta < 0).
    void LinesMoved(int Index, int Delta);
    // Room for N items in all.
    void Reserve(size_t N) { Storage().reserve(N); }
    size_t Capacity() const { return Data().capacity(); }

protected:
    int Compare(const TEasyBracketItem &a, const TEasyBracketItem &b) const override;
    int CompareByKey(const TEasyBracketItem &a, const QPoint &p) const override;
};

struct TEasySpecialWordSearchItem {
    uint16_t SelfTokID = 0;
    uint16_t MatchingTokID = 0xFFFF;
    QString SpWName;
    bool IsOpening = false;
    bool IsClosing = false;
    bool IsHTMLToken = false;
    bool UsedInCollapse = false;
    bool UsedInHighlighting = false;
    bool DontHighlightUnmatched = false;
    uint16_t Dimension = 0;
};

struct TEasySpecialWordItem {
    QPoint FPoint;          // 0-based character index, line
    QPoint FPointDrawCheck; // visual column, line
    int FLength = 0;
    uint16_t FStartType = 0;
    uint16_t FEndtype = 0;
    bool FOpen = false;
    bool FDontHighlightIfNotClosed = false;
    uint16_t FDimension = 0;
};

class TEasySpecialWordsList : public TEasySortedList<TEasySpecialWordItem, QPoint> {
public:
    TEasySpecialWordsList() { SetDuplicates(TDuplicates::dupAccept); }
    static bool PosIsLess(const TEasySpecialWordItem &Item, QPoint CheckPoint, bool OrEqual);
    static bool PosIsGreater(const TEasySpecialWordItem &Item, QPoint CheckPoint, bool OrEqual);
    int FindFirstGreater(QPoint APoint, bool DoCheck) const;
    // Removes the occurrences on Line; true when any.
    bool RemoveLine(int Line);
    // The occurrences of the given lines (ascending) give way to Items (sorted,
    // all on those lines), in one pass over the list.
    void ReplaceLines(const std::vector<int> &Lines,
                      const std::vector<TEasySpecialWordItem> &Items);
    // Delta lines were inserted at Index (Delta > 0) or removed from it (Delta < 0).
    void LinesMoved(int Index, int Delta);

protected:
    int Compare(const TEasySpecialWordItem &a, const TEasySpecialWordItem &b) const override;
    int CompareByKey(const TEasySpecialWordItem &a, const QPoint &p) const override;
};

// ---------------------------------------------------------------------------
// Checkpoints of the highlighter inside a long line, so that an edit re-parses
// from shortly before it instead of from the line's start.

struct TEasyParseMark {
    int32_t Pos = 1;      // 1-based position of the next run
    int32_t Reach = -1;   // the furthest index the runs before Pos depended on
    uint32_t Context = 0; // the parser's context there, in the line store's table
};

struct TEasyLineParseMarks {
    // What the line's parse began with; the checkpoints hold only for that.
    uint32_t StartContext = 0;
    int32_t Length = 0; // of the line when it was parsed
    std::vector<TEasyParseMark> Marks;
    // Edits parsed inside a block update, whose brackets and special words wait for its
    // end: the text they were listed from, as it became the text parsed.
    TEasyLineEdit Unbracketed;
    // Moves of the checkpoints still to be made, in the order the edits came: from From
    // on, Pos by Delta and Reach at least Floor. A Replace All's stretches are parsed from
    // the line's end towards its start (each move starts before the one before it); the
    // checkpoints after them are moved once at the end, not once for every stretch.
    struct TShift {
        size_t From = 0;
        int32_t Delta = 0;
        int32_t Floor = -1;
    };
    std::vector<TShift> Shifts;
    // Checkpoints moved by edits so far (what an edit costs, for tests).
    qint64 Moved = 0;
    // Where the first checkpoint still to move stands (SIZE_MAX: none).
    size_t ShiftFrom() const { return Shifts.empty() ? SIZE_MAX : Shifts.back().From; }
    void Settle()
    {
        if (Shifts.empty())
            return;
        // Going up the list, every move whose stretch is passed joins those already made
        // (it came before them): what they make of a checkpoint is Pos + delta and its
        // reach at least floor.
        qint64 delta = 0, floor = INT_MIN;
        size_t next = Shifts.size();
        qint64 r = INT_MIN;
        const size_t from = Shifts.back().From;
        for (size_t t = from; t < Marks.size(); ++t) {
            for (; next > 0 && Shifts[next - 1].From <= t; --next) {
                const TShift &q = Shifts[next - 1];
                floor = std::max(floor, qint64(q.Floor) + delta);
                delta += q.Delta;
            }
            TEasyParseMark &mk = Marks[t];
            mk.Pos = int32_t(mk.Pos + delta);
            // Each checkpoint depends at least on what those before it did.
            r = std::max({r, floor, qint64(mk.Reach) + delta});
            mk.Reach = int32_t(r);
        }
        Moved += qint64(Marks.size() - std::min(from, Marks.size()));
        Shifts.clear();
    }
};

// The parser's context while a line is parsed: the state, the save variable, the
// number of the stack of saved states and the parameter record.
struct TEasyParseCursor {
    int State = 0;
    int Save = 0;
    uint32_t Stack = 0;
    TSpecialParamRec Params;
};

// ---------------------------------------------------------------------------

class TCustomEasyEditSource : public TEasyComponent {
public:
    static constexpr int MaxSpecialWords = 256;
    static constexpr int MaxSpecialOccurrences = 100000;

    TCustomEasyEditSource();
    ~TCustomEasyEditSource() override;
    TCustomEasyEditSource(const TCustomEasyEditSource &) = delete;
    TCustomEasyEditSource &operator=(const TCustomEasyEditSource &) = delete;

    void Notification(void *Sender, TOperation Operation) override;

    // Views.
    void AddChangeNotifier(void *Receiver, TEasySourceNotifyProc Proc);
    void RemoveChangeNotifier(void *Receiver);

    // Updates.
    virtual void BeginSourceUpdate(TEasyOperation Operation);
    virtual void EndSourceUpdate();
    virtual void BeginBlockUpdate();
    virtual void EndBlockUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void AddChange(int FromChar, int ToChar, int FromLine, int ToLine, bool Edit);
    void InvalidateLines(int FromLine, int ToLine);
    void LinesUpdated(int FromLine, int ToLine);
    void LinesCollapseChanged();
    void AddState(TEasyEditSourceStates S) { FChangedState |= S; }
    TEasyEditSourceStates State() const { return FChangedState; }
    int FirstChangedLine() const { return FFirstChangedLine; }
    int LastChangedLine() const { return FLastChangedLine; }
    int FirstChangedChar() const { return FFirstChangedChar; }
    int LastChangedChar() const { return FLastChangedChar; }
    TEasyOperation CurOperation() const { return FCurOperation; }
    bool SourceHasChanged = false;
    // What the current update did to the lines, for views that keep rows per line:
    // the lines inserted (Delta > 0) or removed (Delta < 0) at Index, in order, and the
    // lines whose text changed or that are new, numbered as the update left them.
    // Complete is false when lines changed in a way not recorded here (a whole new
    // text, or more moves than the list keeps): a view then rebuilds from the first
    // changed line.
    struct TLineMoves {
        std::vector<std::pair<int, int>> Moves;
        int TextFirst = -1, TextLast = -1;
        bool Complete = true;
    };
    const TLineMoves &LineMoves() const { return FLineMoves; }

    // Settings.
    TEasySourceOptions Options() const { return FOptions; }
    void SetOptions(TEasySourceOptions Value);
    bool HasOption(TEasySourceOption O) const { return (FOptions & O) != 0; }
    TCustomEasyParser *Parser() const { return FParser; }
    void SetParser(TCustomEasyParser *Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    virtual bool IsReadOnly() const { return FReadOnly; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    void SetJustSaved();
    // The file was saved from a text that has been edited since: it stays modified, and no
    // step of Undo or Redo counts as the saved text any more (a typed key may have joined
    // the step the saved text ended with).
    void ForgetSavePoint();
    TEasyStrings &Strings() { return *FStrings; }
    const TEasyStrings &Strings() const { return *FStrings; }
    // Replaces the document's text as a whole (not through the primitives).
    void SetText(const QString &Text);
    // Replaces it by a document file as the document loader reads it, read, decoded and
    // split into lines in one pass (TEasyStrings::LoadDocument).
    bool LoadDocument(const QString &FileName, const foundation::TEncoding *&Encoding,
                      bool &Detected, bool ServeEvents = false,
                      const foundation::TReadProgress &Progress = {});
    QString TabStops() const { return FTabStopList.TabStops(); }
    void SetTabStops(const QString &Value);
    TTabStopList &TabStopList() { return FTabStopList; }
    const TCharSet &Delimiters() const { return FDelimiters; }
    void SetDelimiters(const TCharSet &D) { FDelimiters = D; }
    static TCharSet DefaultDelimiters();
    QString FileName;
    bool Focused = false;
    bool UseCollapsingMarks = false;
    bool UsePages() const { return FUsePages; }
    void SetUsePages(bool Value);
    int InvalidSyntaxLine = -1;
    int OldInvalidSyntaxLine = -1;
    bool TemplateInsFlag = false;
    bool DoNotExpandLinesAutomatically = false;
    virtual bool NeedTabs() const { return FOptions & (srUseTab | srLeaveTabs); }
    // Whether tab expansion moves any column of the line: tabs are expanded and it has one.
    bool LineTabs(int Line) const { return NeedTabs() && FStrings->LineHasTab(Line); }

    // Token lists and styles.
    QStringList SpellTokens() const { return FSpellTokens; }
    void SetSpellTokens(const QStringList &L);
    QStringList StringTokens() const { return FStringTokens; }
    void SetStringTokens(const QStringList &L);
    int UrlStyleCode() const;
    TWordSpellEvent OnWordSpell;
    TOnBeforeNavItemAddEvent OnBeforeNavItemAdded;

    // Parsing.
    void ParseTo(int Line);
    // The parser's context after the characters of Line before the 0-based Index, as a
    // parse of the line cut there leaves it: the line's start context when the source
    // has no parser. A long line is taken up from its last checkpoint before Index,
    // so the answer costs a few thousand characters at most, wherever Index lies.
    TEasyParseCursor CursorAt(int Line, int Index);
    // Parses for a view about to show lines First..Last. When the parse is far behind
    // them (more than SyncParseBudget characters to go), they are coloured from a
    // guessed start instead (the parse of ProvisionalLookback lines before them from the
    // initial state), and false says that ParseStep should bring the parse up to them.
    bool ParseForView(int First, int Last);
    // Parses on towards the provisionally coloured lines for about Ms milliseconds; lines
    // whose colours this corrects are announced (oprUpdateLines). True while there is more.
    bool ParseStep(int Ms);
    bool ParsePending() const;
    static inline int SyncParseBudget = 1 << 20;
    static constexpr int ProvisionalLookback = 64;
    // A line at least this long that must be parsed whole is parsed by ParseStep, a slice
    // at a time: what is shown, typed or moved through stops the parse before it, and a
    // view colours it from its start as far as LongLineShownChars meanwhile.
    static inline int LongLineDeferLength = 1 << 20;
    static inline int LongLineShownChars = 1 << 16;
    // A line kept as its file's bytes and parsed whole in one call is parsed this many
    // characters at a time, the blocks decoded behind each slice given back.
    static inline int WholeLineSliceChars = 1 << 20;
    // ParseTo for what a view shows or a key needs now: stops before such a line.
    void ParseToShown(int Line);
    void ParseLine(int Index, bool NeedParse);
    // Answers the first line from FromIndex on left unparsed (ToIndex + 1 when none).
    int ParseStrings(int FromIndex, int ToIndex, bool NeedParse);
    bool ReparseLine(int Index);
    void SpellCheckLine(int Index);
    virtual bool DoWordSpell(const QString &Word);
    bool LiveSpellActive() const;
    bool UrlMarksActive() const;
    virtual bool ParsesCharacterData() const { return true; }
    int ParserStr() const { return FParserStr; }
    virtual void ParserChanged();

    // Columns.
    int GetRealChar(int Line, int Char) const;
    int GetRelativeChar(int Line, int Char) const;
    int GetRelativeCharCache(int Line, int Char, int LenS, int &cacheRes, int &cacheLen,
                             int &cacheP) const;
    int LineEndCol(int Line) const;
    QPoint GetCharacterPos() const;

    // Caret.
    QPoint CurrentPosition() const { return FCurrentPosition; }
    void SetCurrentPosition(QPoint P) { JumpTo(P.x(), P.y()); }
    void Navigate(int DeltaX, int DeltaY);
    void JumpTo(int Char, int Line);
    void JumpToLine(int Line) { JumpTo(FCurrentPosition.x(), Line); }
    void JumpToChar(int Char) { JumpTo(Char, FCurrentPosition.y()); }
    void MoveLeft();
    void MoveRight() { MoveRightEx(false); }
    void MoveRightEx(bool Force);
    bool CaretInHiddenMark(int Char, int Line, int &Dif, int &ALen, bool CheckEnd) const;
    void EnsureCaretLine();
    bool CaretBeyondLastLine() const { return FCurrentPosition.y() >= FStrings->Count(); }

    // Words.
    bool IsDelimiter(const QString &s, int Index) const;
    void GetWord(QPoint APoint, int &ABegin, int &AEnd, TEasyWordSelType AType) const;
    QString GetTextAt(QPoint Pt, bool CheckWord) const;
    QString TextAtCursor() const { return GetTextAt(FCurrentPosition, true); }

    // Text primitives; none moves the caret.
    virtual bool CanChange(TEasyOperation Operation, const QString &Text);
    virtual void InsertStringWithData(const QString &S, const QString &Data,
                                      bool DisableSpellingCheck = false);
    virtual void InsertString(const QString &S, bool DisableSpellingCheck = false)
    {
        InsertStringWithData(S, QString(), DisableSpellingCheck);
    }
    virtual void DeleteString(int Len);
    virtual void JoinStrings();
    virtual void BreakString();
    virtual void AddString(int Index, const QString &S);
    // Removes Count whole lines from Index in one step; the undo record keeps the lines
    // themselves, so that undo puts them back without copying their text.
    void RemoveLines(int Index, int Count);
    // Puts lines that RemoveLines took back at Index (undo).
    void RestoreLines(int Index, const std::shared_ptr<TEasyLineBlock> &Lines);
    // Inserts whole lines before line Index (Count(): after the last) in one step, as
    // stored (tabs kept); one undo record removes them again.
    void InsertLinesAt(int Index, const QStringList &Lines);
    // Replaces stretches of one line in one go (Items in order, none overlapping another,
    // character indexes of the line as it stands): the line is parsed again around each,
    // its brackets and marks follow in one pass, and one undo record gives back exactly
    // what stood there (Redo likewise). False, with nothing changed, when the line refuses
    // the edit or the stretches are not such. The caret stays.
    bool ReplaceInLine(int Line, const std::vector<TEasySpanReplacement> &Items);
    virtual void Clear();
    void DeleteLeft();
    void AutoIndent(bool Insert, int Column);
    bool TrimTrailingSpaces(bool Undoable);
    int PrevIndentColumn() const;
    void UpdateData(QPoint Point, const QString &Data);

    // Hooks around a line rewrite, for descendants.
    virtual void BeforeLineChange(int Char, int Line, TEasyOperation Operation, int Len,
                                  const QString &Data);
    virtual void AfterLineChange(int Char, int Line, TEasyOperation Operation);
    virtual void EditorActionHook(uint8_t Code) { (void)Code; }

    // Undo, redo, macros.
    void AddUndoRecord(TEasyOperation Operation, TEasyUndoData *Data, int Value, uint8_t Class);
    void AddEditUndo(TEasyOperation Operation, int Value, uint8_t Class);
    void AddMacroRecord(TEasyOperation AOperation, TEasyUndoData *AData, int Value,
                        uint8_t AMultiCharUndo);
    void AddMacroRecordEx2(TEasyOperation AOperation, int ALen, uint8_t AMultiCharUndo);
    void LockUndo();
    void UnlockUndo();
    int LockUndoCount() const { return FLockUndoCount; }
    void Undo();
    void Redo();
    bool UndoAvailable() const;
    bool RedoAvailable() const;
    bool InUndo() const { return FInUndo; }
    TEasyUndoList &UndoList() { return FInUndo ? FRedoList : FUndoList; }
    TEasyUndoList &RedoList() { return FInUndo ? FUndoList : FRedoList; }
    TEasyUndoList &MacroList() { return FMacroList; }
    void StartRecordingMacro();
    void StopRecordingMacro();
    void PlayMacro();
    TEasyEditSourceMacroState MacroState() const { return FMacroState; }
    void SetMacroState(TEasyEditSourceMacroState S) { FMacroState = S; }
    virtual void ExecuteUndoRecord(const TEasyUndoRecord &R);
    TOnExecuteMacroEvent OnExecuteMacroOperation;
    // The active view's selection after an undo brought text back: where it
    // starts and how long it is (0: none).
    std::function<void(QPoint Pos, int SelLength)> OnUndoSelection;
    // Whether the active view has a selection (an undone deletion selects the
    // text it brings back only then).
    std::function<bool()> ActiveViewHasSelection;

    // Bookmarks and line styles.
    void SetBookMark(int Number, QPoint APoint);
    void ClearBookmark(int Number);
    void ClearAllBookmarks();
    void ToggleBookMark(int Number, QPoint Point);
    void GoToBookmark(int Number);
    bool FindBookMark(int Number, QPoint &APoint) const;
    int MaxBookMarkNumber() const;
    int GetLineBookMark(int Index) const;
    void SetLineBookMark(int Index, int Value);
    bool JumpingToBookMark() const { return FJumpToBookMark; }
    const TEasyBookMarkList &BookMarks() const { return FBookMarks; }
    int GetLineStyle(int Index) const;
    void SetLineStyle(int Index, int Value);
    void ToggleLineStyle(int Index, int Value);
    virtual void TempHighlightLine(int Index, int StyleIndex);
    virtual void TempUnhighlightLine();
    const TEasyBookMarkList &LineStyles() const { return FLineStyles; }
    virtual void ShiftMarks(int CharDelta, int LineDelta);

    // Brackets.
    bool NeedBrackets() const { return FNeedBrackets; }
    void SetNeedBrackets(bool Value);
    const TCharSet &SupportedBrackets() const { return FSupportedBrackets; }
    void SetSupportedBrackets(const TCharSet &Value);
    TEasyBracketsList *CurlyBrackets() const { return FCurlyBrackets.get(); }
    TEasyBracketsList *RoundBrackets() const { return FRoundBrackets.get(); }
    TEasyBracketsList *SquareBrackets() const { return FSquareBrackets.get(); }
    TEasyBracketsList *AngleBrackets() const { return FAngleBrackets.get(); }
    bool FindCloseBracket(QChar ch, QPoint &APoint);
    bool FindOpenBracket(QChar ch, QPoint &APoint);

    // Special words.
    int AddSpecialSearchWord(const QString &SpecWord, const QString &TokenType, int WordType,
                             int WordTypeMatch, int Dimension, bool IsHTMLToken, bool IsHighlighted,
                             bool IsUsedInCollapse);
    void ClearSpecialSearchWords();
    bool NeedSpecialWords() const { return FNeedSpecialWords; }
    void SetNeedSpecialWords(bool Value);
    int GetSpcSrchWrdsHashIdx(const QString &aStr) const;
    const std::vector<TEasySpecialWordSearchItem> &SpecialSearchWords() const
    {
        return FSpecialSearchWords;
    }
    const std::vector<uint16_t> &SupportedSpecialWordIDs() const
    {
        return FSupportedSpecialWordIDs;
    }
    TEasySpecialWordsList *SpecialWords() const { return FSpecialWords.get(); }
    TEasySpecialWordsList *SpecialCollapseWords() const { return FSpecialCollapseWords.get(); }
    bool SpecDeleted = false;

    // Navigate-back history.
    void PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced);
    void NavigateBack(bool MoveUp, int &Line, int &Char)
    {
        FStrings->NavigateBack(MoveUp, Line, Char);
    }
    void ResetNavigateBackMarks() { FStrings->ResetNavigateBackMarks(); }

    // Files.
    bool LoadFromFile(const QString &AFileName);
    virtual void LoadFromStream(QIODevice *Stream);
    bool SaveToFile(const QString &AFileName);
    bool SafeSaveToFile(const QString &AFileName);
    virtual void SaveToStream(QIODevice *Stream);

protected:
    // The lines as stored (tabs kept), without touching the undo history.
    void WriteStoredText(QIODevice *Stream);

    // Guards one source update, closing it also when an exception leaves.
    class Update {
    public:
        Update(TCustomEasyEditSource *S, TEasyOperation Op) : FS(S) { FS->BeginSourceUpdate(Op); }
        ~Update() { FS->EndSourceUpdate(); }
        Update(const Update &) = delete;
        Update &operator=(const Update &) = delete;

    private:
        TCustomEasyEditSource *FS;
    };
    void Send(TEasyOperationRec *Op);
    void ParserNotify(void *Sender, int32_t Param);
    // Moves the caret with an undo record but without trimming the line left.
    void MoveCaretRecorded(QPoint P);
    void StringsChanged();
    // Places the navigate-back mark at MarkLine and leaves FromLine..ToLine to be
    // parsed again.
    void InvalidateParse(int MarkLine, int FromLine, int ToLine);
    // After n whole lines went in at Index: caret, undo record, change and marks.
    void LinesInserted(int Index, int n);
    void TabFilter(QString &s, bool ChangeTabs);
    // Brackets and special words follow lines inserted or removed before them.
    void LinesMoved(int Index, int Delta);
    void UpdateDelimiters();
    void UpdateTokenStyles();
    void ExpandAllTabs();
    // Marks the links of the line; with a range, only those touching it
    // (0-based, To exclusive).
    void MarkUrls(int Line, int From = 0, int To = INT_MAX);
    void MarkMisspelledWords(int Line);
    // Marks again the misspelled words touching From..To (0-based, To exclusive); the
    // words there that the last parse left alone keep their text, so a mark they
    // carry still stands for their first character's code.
    void MarkMisspelledWords(int Line, int From, int To);
    // Parses one line from a checkpoint before its pending edit up to where
    // the parse meets the old one again; false when the line must be parsed
    // whole. Cur goes in as the line's start and comes out as its end.
    bool ParseLineFromMark(int Line, TEasyParseCursor &Cur, uint32_t StartCtx, bool Specials);
    // What a whole-line parse produces: Full the codes and everything kept beside the
    // line (special words, brackets, checkpoints); Far all of that but the codes, for a
    // line no view shows; CodesOnly the codes alone, for a line whose parse is current.
    // Skim parses only to carry the context on (nothing is kept, no codes).
    enum class TParseKind { Full, Far, CodesOnly, Skim };
    // Parses a whole line, leaving checkpoints on a long one.
    void ParseWholeLine(int Line, TEasyParseCursor &Cur, uint32_t StartCtx, bool Specials,
                        TParseKind Kind);
    // A whole-line parse that may stop part way and go on later (the line's text before
    // where it stopped must stay as it was).
    struct TLineParse {
        int Line = -1;
        uint32_t StartCtx = 0;
        TEasyParseCursor Cur;
        TParseKind Kind = TParseKind::Full;
        bool Specials = false, Scanned = false;
        int Pos = 1, Reach = -1, NextMark = 0;
        int CRes = -1, CLen = -1, CP = -1;
        // A long line parsed in the background lists its brackets as it goes, the text
        // each slice read, so that no event reads the whole line at its end: they stand
        // found up to here (-1: all at the end).
        int Bracketed = -1;
        // Its brackets counted, a stretch a step, up to here before the lists are made room
        // for them (CountUnstarted, CountDone), and how many of each character so far.
        static constexpr int CountUnstarted = -1, CountDone = -2;
        int CountAt = CountUnstarted;
        qsizetype Counted[8] = {};
        std::shared_ptr<TEasyLineParseMarks> Marks;
        quint64 Changes = 0; // the text's change count the parse went on from
    };
    void BeginLineParse(TLineParse &J, int Line, const TEasyParseCursor &Cur, uint32_t StartCtx,
                        bool Specials, TParseKind Kind);
    // Parses on to the 1-based position Stop (INT_MAX: to the end); true once the line is
    // done and what is kept beside it stored.
    bool RunLineParse(TLineParse &J, int Stop);
    // RunLineParse to the line's end in this call.
    void FinishLineParse(TLineParse &J);
    // Whether the parse of a long line waits for ParseStep (see LongLineDeferLength).
    bool DefersLine(int Line) const;
    // The background parse of such a line, when still valid for it as it stands now
    // (dropped otherwise).
    TLineParse *LongParseFor(int Line);
    // Parses Line (the first unparsed one) on for about Ms more milliseconds of T; true
    // once it is parsed.
    bool StepLongLine(int Line, const QElapsedTimer &T, int Ms);
    // Codes from its start for as much of a long line as a view shows at first.
    void ProvisionalLongLine(int Line, const TEasyParseCursor &Cur);
    std::unique_ptr<TLineParse> FLongParse;
    int FDeferLong = 0;      // non-zero while long lines wait for the background
    bool FLongWaits = false; // a long line waits: ParseStep has work
    // One highlighter run from pos (1-based): writes its code (when out is given) over
    // the characters from..to it covered and applies its state directives; reach rises
    // to how far the rule read (INT_MAX once a parser could not tell). Returns the
    // run's code.
    // A run's directives on the stack of saved states: a save pushes, a load pops.
    void ApplyRunSpecial(TEasyParseCursor &cur, TEasySpecialDirective special);
    int ParseRun(const QString &text, QChar *out, int &pos, TEasyParseCursor &cur, int &from,
                 int &to, int &reach);
    // The number of a cursor's context in the line store's table.
    uint32_t ContextOf(const TEasyParseCursor &Cur);
    TEasyParseCursor CursorOf(uint32_t Ctx) const;
    // The parser's start of a document, the guess for a line whose start is not known.
    TEasyParseCursor InitialCursor() const;
    // Makes the codes of a line no parse left in the cache (the line store asks).
    bool MakeCodes(int Line);
    // Makes the codes of the window at From of a line kept by windows (the line store
    // asks): parsed from the checkpoint before it, or from a guessed start (marked so)
    // where the parse has not been yet.
    bool MakeCodeWindow(int Line, int From);
    // Links and misspelled words over the codes of characters From..To-1 of a line.
    void MarkWindow(int Line, int From, int To, QChar *Codes);
    // Whether a word whose first character has the token code Code (a misspelling mark
    // taken off first when Marked) is spell-checked; Code becomes the unmarked code.
    bool SpellsCode(char16_t &Code, bool Marked) const;
    // The code that marks a word misspelled whose first character has the token code Code.
    static char16_t MisspelledCode(char16_t Code)
    {
        return Code == EasyNoCode ? 0xFFFE : char16_t(Code + 0x7FFF);
    }
    // Where to parse from to know the context before character Index of Line, and the
    // context there: the last checkpoint before it (with Cut, one whose runs read nothing
    // from Index on), or the line's start. Exact is false when the start is a guess.
    TEasyParseCursor StartNear(int Line, int Index, bool Cut, int &Pos, int &Reach, bool &Exact);
    // Whether more than SyncParseBudget characters wait to be parsed before Line.
    bool FarAhead(int Line) const;
    // Codes for lines From..To from a guessed start, marked provisional.
    void ProvisionalParse(int From, int To);
    int FCorrectedFrom = -1, FCorrectedTo = -1; // lines whose provisional codes changed
    // Lists the supported brackets of characters From..To-1 of the line.
    void AddBrackets(int Line, int From, int To);
    void ScanBrackets(int Line);
    // The line's brackets of characters From..To-1 found again (To past the line's end:
    // to its end, where brackets of text since removed go too), a block at a time.
    void RescanBrackets(int Line, int From, int To);
    // Before a parse lists a long line's brackets a stretch at a time into lists that hold
    // none of that line's: room for all of them, counted first, all at once (Job null) or
    // a stretch a call in the steps of a background parse (Job).
    void ReserveBrackets(int Line, TLineParse *Job = nullptr);
    // Whether a parse lists brackets now, line by line (not while updates are held back,
    // nor while they collect aside for one merge).
    bool BracketsNow() const
    {
        return FNeedBrackets && FBlockUpdateCount == 0 && FMarkBatch.Depth == 0 && FCurlyBrackets;
    }
    // Brings the brackets of a line in step with an edit: those in the changed text are
    // found again, those after it move with the text.
    void ScanBracketsAfterEdit(int Line, const TEasyLineEdit &Edit);
    // The same for several edits of one line at once (in order, old positions; Texts the
    // new text of each), in one pass over the line's brackets.
    void SpliceBrackets(int Line, const std::vector<TEasyLineEdit> &Edits,
                        const std::vector<QStringView> &Texts);
    // Set while ReplaceInLine parses its stretches one by one: their brackets wait for
    // SpliceBrackets. FSpanResumed counts the stretches parsed from a checkpoint.
    bool FSpanEdits = false;
    int FSpanResumed = 0;
    // ShiftMarks for an edit at (X, Y) wherever the caret stands.
    void ShiftMarksAt(int X, int Y, int CharDelta);
    void ScanSpecialWord(int Line, int Code, int Start, int Len, bool &Scanned, int &cacheRes,
                         int &cacheLen, int &cacheP);
    // While many lines are parsed in one go, their brackets and special words
    // collect aside and join the sorted lists in one merge at the end, instead of
    // moving the rest of each list once per line.
    struct TMarkBatch {
        int Depth = 0;
        std::vector<int> BracketLines, WordLines;
        std::vector<TEasyBracketItem> Brackets[4];
        std::vector<TEasySpecialWordItem> Words, CollapseWords;
    };
    class MarkBatchScope {
    public:
        MarkBatchScope(TCustomEasyEditSource *S, bool On);
        ~MarkBatchScope();
        MarkBatchScope(const MarkBatchScope &) = delete;
        MarkBatchScope &operator=(const MarkBatchScope &) = delete;

    private:
        TCustomEasyEditSource *FS;
        bool FOn;
    };
    void FlushMarkBatch();
    TMarkBatch FMarkBatch;
    // The special-word occurrence of a run (1-based Start), if it is one; Highlight and
    // Collapse say which lists take it.
    // The hash slot of the special word Word read with the parser's Code; -1 when none.
    int specialWordSlot(int Code, QStringView Word) const;
    // The hash slot of a key already in lower case (code digits, then the word).
    int slotOfKey(QStringView Key) const;
    bool MakeSpecialWord(int Line, int Code, int Start, int Len, int &cacheRes, int &cacheLen,
                         int &cacheP, TEasySpecialWordItem &Item, bool &Highlight,
                         bool &Collapse) const;
    // Puts the occurrences found in From..To (0-based, new positions) in place of those
    // the edit's region held, and moves the later ones of the line by Delta; false, with
    // nothing changed, when the lists' cap could leave a whole scan with other results
    // (the line's shown columns are its character indexes: no tab expansion in it).
    bool SpliceSpecialWords(int Line, int From, int To, int Delta,
                            const std::vector<TEasySpecialWordItem> &Highlight,
                            const std::vector<TEasySpecialWordItem> &Collapse);
    bool RefusesEdit(int Line) const;
    int CaretCharIndex(int &Dif) const;
    void StoreLine(int Line, const QString &S);
    void AfterTextChange(int Line, int FromX);
    void DoDeleteString(int Len);
    void UndoStep();
    bool ChangeRecordsFrom(TEasyUndoList &L, int From) const;
    void MarkBookmarkLine(int Line);
    bool BracketSkipped(int Line, int Index0) const;

    std::unique_ptr<TEasyStrings> FStrings;
    struct Notifier {
        void *Receiver;
        TEasySourceNotifyProc Proc;
    };
    std::vector<Notifier> FNotifiers;

    TEasyEditSourceStates FChangedState = 0;
    int FUpdateCount = 0;
    int FFirstChangedLine = -1, FLastChangedLine = -1;
    int FFirstChangedChar = -1, FLastChangedChar = -1;
    TLineMoves FLineMoves;
    void RecordTextChanged(int First, int Last);
    QPoint FOldPosition;
    int FLinesCount = 0;
    TEasyOperation FCurOperation = oprNavigate;
    bool FSingleOperation = false;
    int FStringUpateCount = 0;
    int FBlockUpdateCount = 0;
    int FBlockParsedFrom = -1, FBlockParsedTo = -1; // lines parsed inside the block update
    bool FSkipModifyFlag = false;
    bool FPosFlag = false;

    QPoint FCurrentPosition;
    TCharSet FDelimiters;
    TCustomEasyParser *FParser = nullptr;
    int FParserStr = 0;
    TEasySourceOptions FOptions = EasyDefaultSourceOptions;
    bool FReadOnly = false;
    bool FModified = false;
    bool FUsePages = false;
    bool FJumpFlag = false;
    bool FUndoRunning = false; // inside Undo/Redo (or a macro replay)

    TEasyUndoList FUndoList, FRedoList, FMacroList;
    bool FInUndo = false;
    int FLockUndoCount = 0;
    TEasyEditSourceMacroState FMacroState = TEasyEditSourceMacroState::csNoAction;
    int FSaveModifiedIdx = -1;
    bool FDelUndoFixFlag = false;
    bool FDelUndoFixIsMultiline = false;
    int FDelUndoFixLen = 0;
    int FDelUndoFixNlLen = 0;
    // Set while undoing a join that had lifted a fold onto the blank line above it: the
    // break then gives the fold back to its own line.
    bool FUndoBreakTakesFold = false;
    QPoint FDelUndoFixPos;

    TEasyBookMarkList FBookMarks, FLineStyles;
    int FTempHighlightStr = 0;
    int FTempHighlightIdx = -1;
    int FTempUnHighlightIdx = 0;
    bool FJumpToBookMark = false;

    mutable TTabStopList FTabStopList; // its column cache fills on reads
    QStringList FSpellTokens{QStringLiteral("tstring"), QStringLiteral("tcomment")};
    std::vector<int> FSpellTokenStyles;
    QStringList FStringTokens{QStringLiteral("tstring")};
    std::vector<bool> FStringTokensArray;
    int FUrlStyle = -1;
    TCharSet FSpellDelims;

    bool FNeedBrackets = false;
    TCharSet FSupportedBrackets;
    std::unique_ptr<TEasyBracketsList> FCurlyBrackets, FRoundBrackets, FSquareBrackets,
        FAngleBrackets;
    bool FNeedSpecialWords = false;
    std::unique_ptr<TEasySpecialWordsList> FSpecialWords, FSpecialCollapseWords;
    std::vector<TEasySpecialWordSearchItem> FSpecialSearchWords;
    std::vector<uint16_t> FSupportedSpecialWordIDs;
    // What a token must have to be a registered word at all (its length, its first
    // character folded to lower case), so most tokens are turned away without
    // building a lookup key.
    int FSpecialWordMaxLen = 0;
    TCharSet FSpecialWordFirstChars;
    std::vector<QString> FSpcSrchWrdsHashTable;
    std::vector<uint8_t> FSpecialSearchWordsHashArray;
};

class TEasyEditSource : public TCustomEasyEditSource {};

} // namespace editor
