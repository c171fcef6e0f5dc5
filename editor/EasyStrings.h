#pragma once
// The lines of one document. Each line carries, besides its text, the token
// codes the highlighter gave its characters, the parser states at its end, its
// fold marks and its read-only mark.
//
// Built for very large documents: a line is a 16-byte record whose text points
// into a shared load buffer (or an own block once edited); the parser's end
// context is a number into a table of distinct contexts; the rarely used fields
// live in a side block allocated only for lines that need it; records sit in a
// gap buffer so runs of inserts at one place are cheap. Token codes are not kept
// for every line: they are made when asked for (through OnNeedCodes) and cached
// for the lines in use, the ones being painted or edited.

#include "editor/EasyClasses.h"
#include "editor/EasyParseContexts.h"
#include "editor/EasyWrap.h"

#include <QPoint>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace foundation {
class TEncoding;
// As foundation/myunicode.h declares it.
using TReadProgress = std::function<void(qint64 Pos, qint64 Size)>;
} // namespace foundation

namespace editor {

enum TEasyItemState : uint8_t {
    istParsed = 1 << 0,
    istReadolny = 1 << 1, // defined for completeness; the read-only mark is separate
    istHidden = 1 << 2,
    istExpanded = 1 << 3,
    istCollapsed = 1 << 4,
};
using TEasyItemStates = uint8_t;

enum class TEasyLineBreak { lbCRLF, lbCR, lbLF };

// The characters a line break of the kind stands for.
inline QString LineBreakText(TEasyLineBreak Kind)
{
    switch (Kind) {
    case TEasyLineBreak::lbCR:
        return QStringLiteral("\r");
    case TEasyLineBreak::lbLF:
        return QStringLiteral("\n");
    case TEasyLineBreak::lbCRLF:
        break;
    }
    return QStringLiteral("\r\n");
}

constexpr uint16_t EasyNoCode = 0xFFFF;
constexpr uint16_t EasyNoIndex = 0xFFFF;

// ---------------------------------------------------------------------------

// Ascending indexes of the lines a fold currently hides (hidden-lines mode).
class TEasyVisibleLinesList : public TEasySortedList<int> {
public:
    // The largest list index whose key is below Item (Exact) or at or below it;
    // -1 when none. The key is the entry itself, or with UseIndex the entry
    // less its index: the number of shown lines before that hidden line.
    int FindNear(int Item, bool UseIndex, bool Exact) const;
    // Adds Delta to every entry at or after Line.
    void LineChanged(int Line, int Delta);
    void Assign(std::vector<int> Lines);
    bool UseIndex() const { return FUseIndex; }

private:
    mutable bool FUseIndex = false;
};

struct TEasyNavigateBackLine {
    int Char = 0;
    int Line = 0;
    uint32_t IDx = 0;
};

using TOnBeforeNavItemAddEvent = std::function<void(void *Sender, uint32_t &Idx)>;

// The short history of places the user jumped from or edited.
class TEasyNavigateBackLinesList : public TEasySortedList<TEasyNavigateBackLine, int> {
public:
    TEasyNavigateBackLinesList();

    void AddItem(int Line, int Char);
    void PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced);
    // Line and Char -1 when there is no mark.
    void NavigateBack(bool MoveUp, int &pLine, int &pChar);
    int FindByLine(int Line) const;
    void RemoveNavigateBackMark(int Line);
    void RemoveItems(int CountToRemove);
    void SetAllowedLength(int I);
    // List indexes ordered by sequence number (oldest first).
    std::vector<int> QuickSortByIdx() const;
    // Marks at or after Line move by Delta (Delta < 0: the lines
    // Line..Line-Delta-1 were deleted and their marks move just above them).
    void LineChanged(int Line, int Delta);
    void ResetNavigateBackMarks() { Clear(); }

    int CachedAddedLine() const { return FCachedAddedLine; }
    void SetCachedAddedLine(int L)
    {
        FCachedAddedLine = L;
        FEditMarked = true;
    }
    // Whether an edit has left its mark yet: until then CachedAddedLine's 0
    // names no edit, and a jump away from the first line is remembered too.
    bool EditMarked() const { return FEditMarked; }
    bool AddingLocked() const { return FAddingLocked; }
    void SetAddingLocked(bool V) { FAddingLocked = V; }
    int AllowedListLength() const { return FAllowedListLength; }
    int CurPos() const { return FCurPos; }
    TOnBeforeNavItemAddEvent OnBeforeNavItemAdded;

protected:
    int Compare(const TEasyNavigateBackLine &a, const TEasyNavigateBackLine &b) const override
    {
        return CompareValues(a.Line, b.Line);
    }
    int CompareByKey(const TEasyNavigateBackLine &a, const int &Key) const override
    {
        return CompareValues(a.Line, Key);
    }

private:
    uint32_t FIDCounter = 0;
    // Starts at the first line, so the text a document is loaded with leaves
    // no mark there.
    int FCachedAddedLine = 0;
    bool FEditMarked = false;
    bool FAddingLocked = false;
    int FAllowedListLength = 5;
    int FCurPos = 0;
};

// ---------------------------------------------------------------------------

// Where a line's text changed since the highlighter last parsed it, for
// resuming the parse of a long line inside it. Offsets are 0-based: text
// before Start is unchanged, OldEnd is where the unchanged rest began before
// the edits, and that rest moved by Delta.
struct TEasyLineEdit {
    bool Valid = false;
    int32_t Start = 0;
    int32_t OldEnd = 0;
    int32_t Delta = 0;
};

// Parser checkpoints inside a long line; the edit source owns the contents.
struct TEasyLineParseMarks;

// A UTF-8 document's text kept as its bytes until a line in it is first read.
struct TEasyLazyText;
// A very long line kept as its bytes, decoded a block at a time where read.
class TEasyLongLine;

// Rarely needed per-line data, allocated only for lines that carry any. A line with a
// side block keeps its text pointer here.
struct TEasyStringExtra {
    const char16_t *Text = nullptr;
    uint32_t Context = 0;   // the end context when its number does not fit the record
    void *Object = nullptr; // not owned
    uint16_t Paragraph = EasyNoIndex;
    uint16_t Table = EasyNoIndex;
    uint16_t Attribute = EasyNoIndex;
    QString HiddenMark;
    // Dropped whenever the text is replaced as a whole.
    std::shared_ptr<TEasyLineParseMarks> ParseMarks;
    TEasyLineEdit PendingEdit;
    // A very long line read from a file: it holds the text, and Text is where it stands.
    std::shared_ptr<TEasyLongLine> Long;
};

// What a reader going through a very long line in one call notes before it starts
// (TEasyStrings::BeginLongPass), so that it gives back behind it what it decoded itself.
struct TEasyLongLinePass {
    std::weak_ptr<const TEasyLongLine> Line; // the line it was begun on
    std::vector<bool> Held;                  // the blocks decoded before it began
    quint64 Edits = 0;                       // the line's edits then
};

// What a reader going once through a line store's text (a crash-recovery copy) keeps
// between its reads (TEasyStrings::PassSpan): the chunk of a big document it decoded aside.
struct TEasyPassReader {
    std::vector<char16_t> Scratch;
    int Chunk = -1;
    std::weak_ptr<const void> Owner;
};

class TEasyStrings;

// Lines taken out of a store (TEasyStrings::TakeLines), owned until put back.
struct TEasyLineBlock;
int EasyLineBlockCount(const TEasyLineBlock &Block);
// Characters of a block's lines, without their breaks.
qint64 EasyLineBlockChars(const TEasyLineBlock &Block);

using TEasyGetStringEvent = std::function<void(TEasyStrings *Sender, QString &s, bool ChangeTabs)>;
using TEasyNotifyProc = std::function<void(TEasyStrings *Sender)>;

class TEasyStrings {
public:
    TEasyStrings();
    virtual ~TEasyStrings();
    TEasyStrings(const TEasyStrings &) = delete;
    TEasyStrings &operator=(const TEasyStrings &) = delete;
    friend struct TEasyLineBlock;

    int Count() const { return FLines.Count(); }
    int Capacity() const { return FLines.Capacity(); }
    void SetCapacity(int Value);

    // Text read through OnGet; empty out of range.
    virtual QString Get(int Index) const;
    QString operator[](int Index) const { return Get(Index); }
    // The raw text; empty out of range.
    QString GetStr(int Index) const;
    // As Get, but lending the stored characters instead of copying them (a filter
    // through OnGet that changes the text makes its own copy). For reading only, and
    // only until the line changes or the event loop runs: never keep it.
    QString Borrow(int Index) const;
    // The raw text without a copy; valid until the line changes or the event loop runs
    // (a big document gives back text read long ago there). A very long line is decoded
    // whole for it: where only some of it is read, LineSpan reads that alone.
    QStringView LineView(int Index) const
    {
        if (!Valid(Index))
            return QStringView();
        const LineRec &r = FLines[Index];
        return QStringView(ReadText(r), r.Len);
    }
    // Characters From..From+Len of a line (clipped to it), as LineView would give them, of
    // a very long line decoding only those; valid as LineView.
    QStringView LineSpan(int Index, int From, int Len) const;
    // Characters From..From+Len of a line (clipped to it) as a copy: of a very long line
    // what is not decoded is decoded aside, so a reader that copies out (a selection's text,
    // an edit's deleted text kept for Undo) leaves nothing decoded behind.
    QString CopySpan(int Index, int From, int Len) const;
    // The whole line as LineView gives it, of which only the characters From..From+Len may
    // be read: for a reader that indexes the line by its columns and was told which.
    QStringView LineWindow(int Index, int From, int Len) const;
    // As LineSpan, for such a reader: text not decoded yet is decoded aside into Reader,
    // not into the document, so the pass leaves nothing decoded behind (nothing to give
    // back afterwards, and no fresh pages of the document's text touched on the way).
    // Valid until the next call with Reader, or until the line changes or the event loop
    // runs.
    QStringView PassSpan(int Index, int From, int Len, TEasyPassReader &Reader) const;
    // Copies characters From..From+Len of a line (clipped to it) to Out, as PassSpan reads
    // them; a very long line's blocks not decoded yet are decoded aside, not kept: a search
    // read through a whole minified sheet leaves nothing decoded behind. The characters
    // copied.
    int CopySpan(int Index, int From, int Len, char16_t *Out, TEasyPassReader &Reader) const;
    int LineLength(int Index) const { return Valid(Index) ? FLines[Index].Len : 0; }
    // A reader going through a very long line in one call, with no turn of the event loop
    // between its reads (where what is decoded is given back otherwise), as a whole parse
    // does: it notes the line's decoded blocks before it starts (BeginLongPass) and, as it
    // goes, gives back the blocks it decoded itself that end at or before From
    // (GiveBackBehind), so that the line is never decoded whole at once. Blocks decoded
    // before it began stay, as a caller may hold a view of them. Nothing is given back of
    // a line that is not so kept, nor once it was edited since.
    TEasyLongLinePass BeginLongPass(int Index) const;
    void GiveBackBehind(int Index, TEasyLongLinePass &Pass, int From) const;
    // Lines read from a file with at least this many characters are kept as their bytes
    // and decoded a block at a time where read, however they are edited.
    static inline int LongLineUnits = 1 << 20;
    // Whether the line is kept so.
    bool IsLongLine(int Index) const { return LongOf(Index) != nullptr; }
    // How often a very long line was decoded whole at once (LineView, Get and the like):
    // what must not happen on every key or paint.
    qint64 WholeLongLineReads() const;
    // Of a very long line, the characters decoded into it so far (0 for any other line).
    qint64 LongLineDecodedUnits(int Index) const;
    // Of a very long line, the most characters it held decoded at once so far.
    qint64 LongLineResidentPeak(int Index) const;
    // Adds to Counts[k] how often Chars[k] (ASCII, at most eight) stands in characters
    // From..From+Len of a line (Len < 0: to its end): a very long line is counted from its
    // bytes, not decoded.
    void CountAscii(int Index, QLatin1StringView Chars, qsizetype *Counts, int From = 0,
                    int Len = -1) const;
    // Bytes the store holds for one line: its text (for a very long line the characters it
    // keeps decoded and the text typed into it, not the file's bytes it is read from) and
    // its cached token codes.
    size_t LineHeldBytes(int Index) const;
    // Whether a line holds a tab character. Remembered for the line last asked about and
    // kept over in-place edits that bring no tab, so that columns deep in a long line
    // without tabs cost no walk over it on every key.
    bool LineHasTab(int Index) const;
    // Linear offsets, each line break counted as two characters as the editor counts
    // them: the characters of all lines without their breaks, the offset of a line's
    // first character (Index up to Count(): the end of the last line's break), and the
    // line whose text or break holds an offset (Count() past the last line's break).
    // Kept per block of lines and made again only from the first changed line on, so
    // that a caret deep in a big document costs no walk over every line before it.
    qint64 CharCount() const;
    qint64 LineOffset(int Index) const;
    int LineAtOffset(qint64 Offset, qint64 &LineStart) const;
    virtual void Put(int Index, const QString &S);
    // Replaces DelLen characters at the 0-based Pos by Ins in place: no copy
    // of the rest of the line is made, the token codes move with the text
    // (new characters get none) and the parser checkpoints learn the edit.
    void ReplaceText(int Index, int Pos, int DelLen, QStringView Ins);
    // Parser checkpoints of a line (null when none) and the edit since.
    std::shared_ptr<TEasyLineParseMarks> ParseMarks(int Index) const
    {
        const TEasyStringExtra *e = ExtraOrNull(Index);
        return e ? e->ParseMarks : nullptr;
    }
    TEasyLineEdit PendingEdit(int Index) const
    {
        const TEasyStringExtra *e = ExtraOrNull(Index);
        return e ? e->PendingEdit : TEasyLineEdit();
    }
    // The in-place edits (ReplaceText) since ResetEditRecord, merged, when they all
    // touched one line and nothing else changed the text: Line is that line, -1 when
    // nothing changed, -2 when the changes were anything else.
    TEasyLineEdit EditRecord(int &Line) const
    {
        Line = FEditRecordLine;
        return FEditRecord;
    }
    void ResetEditRecord()
    {
        FEditRecordLine = -1;
        FEditRecord = TEasyLineEdit();
    }
    // Stores a line's checkpoints as made by a parse of its current text.
    void SetParseMarks(int Index, std::shared_ptr<TEasyLineParseMarks> Marks);
    // The token codes for writing in place (resized to the line's length).
    QChar *MutableData(int Index);
    virtual int Add(const QString &S);
    virtual void Insert(int Index, const QString &S);
    // Inserts several lines at Index with one announcement.
    void InsertStrings(int Index, const QStringList &Lines);
    virtual void Delete(int Index);
    // Deletes Count lines from Index with one announcement.
    void DeleteLines(int Index, int Count);
    // Takes Count lines from Index out of the store, records, text and marks as they are,
    // and puts such lines back: how a large deletion is undone without copying its text.
    std::shared_ptr<TEasyLineBlock> TakeLines(int Index, int Count);
    void PutLines(int Index, const std::shared_ptr<TEasyLineBlock> &Block);
    virtual void Clear();
    virtual void Exchange(int Index1, int Index2);
    void *GetObject(int Index) const;
    void PutObject(int Index, void *Object);

    // Replaces every line by the lines of Text (CR LF, CR or LF breaks; a
    // break at the very end adds no line). Text is kept as the lines' storage.
    void SetText(const QString &Text);
    QStringList ToStringList() const;

    // Token codes, 1-based character positions. A line without cached codes asks
    // OnNeedCodes for them first.
    QString GetStrData(int Index) const;
    uint16_t GetData(int Index, int CharPos) const
    {
        if (WindowedCodes(Index))
            return WindowCode(Index, CharPos - 1);
        const QString *c = Codes(Index, true);
        if (!c || CharPos < 1 || CharPos > c->size())
            return EasyNoCode;
        return (*c)[CharPos - 1].unicode();
    }
    const QChar *DataPtr(int Index, int &Len) const;
    // The cached codes only (null and Len 0 when none): never asks for them.
    const QChar *CachedData(int Index, int &Len) const;
    bool HasCodes(int Index) const { return Codes(Index, false) != nullptr; }
    void PutData(int Index, int CharPos, int Len, uint16_t Data);
    void SetStrData(int Index, const QString &Data);
    void DropCodes(int Index);
    void DropAllCodes();
    // Makes a line's codes when they are not cached; answers whether it made any. Set by
    // the edit source. Must not add or remove lines.
    std::function<bool(int Index)> OnNeedCodes;
    // Delta lines were inserted at Index (Delta > 0) or removed from it (Delta < 0).
    std::function<void(int Index, int Delta)> OnLinesMoved;
    // Codes made from a guessed start, shown until the parse reaches their line.
    void SetCodesProvisional(int Index, bool Value);
    bool CodesProvisional(int Index) const
    {
        if (FProvisional == 0 || Index < FCodeLo || Index > FCodeHi)
            return false;
        auto it = FCodes.find(Index);
        return it != FCodes.end() && it->second.Provisional;
    }
    int ProvisionalLines() const { return FProvisional; }
    // Lines of at least this many characters keep their codes a window of the line at a
    // time, for the windows read lately; the whole-line accessors above see no codes for
    // them. A window is made when first read (OnNeedCodeWindow) and forgotten once an edit
    // before its end changes the text.
    static inline int CodeWindowLineLength = 1 << 20;
    static constexpr int CodeWindowChars = 16 << 10;
    // The windows kept of one line, the least lately read going first.
    static inline int CodeWindowsKept = 64;
    bool WindowedCodes(int Index) const { return LineLength(Index) >= CodeWindowLineLength; }
    // Makes the codes of the window of a windowed line that starts at From (a multiple of
    // CodeWindowChars) through CodeWindow; answers whether it made them. Set by the edit
    // source. Must not add or remove lines.
    std::function<bool(int Index, int From)> OnNeedCodeWindow;
    // The codes of the window at From of a windowed line, for writing: made anew, as long
    // as the window's part of the line, every code none. Provisional: made from a guessed
    // start, to be made again once the parse has been there.
    QChar *CodeWindow(int Index, int From, bool Provisional);
    // Whether the window at From is kept (without making it).
    bool HasCodeWindow(int Index, int From) const;
    bool HasProvisionalWindows(int Index) const;
    void DropProvisionalWindows(int Index);
    // Forgets the windows of a line that reach From or beyond.
    void DropCodeWindows(int Index, int From);
    // Lines and characters of codes cached, for measurements.
    int CodeCacheLines() const { return int(FCodes.size()); }
    size_t CodeCacheChars() const { return FCodeChars; }
    // The cache keeps at least this many of the most recently used lines, and drops the
    // least recently used ones once it holds more than CodeCacheBudget characters.
    static constexpr int CodeCacheKeepLines = 256;
    static inline size_t CodeCacheBudget = size_t(2) << 20;

    // The parser context at a line's end (a number in Contexts()), and at its start:
    // the end context of the line before, or the initial context for the first line.
    TEasyContextTable &Contexts() { return FContexts; }
    const TEasyContextTable &Contexts() const { return FContexts; }
    uint32_t EndContext(int Index) const;
    // Storing a different end context makes the next line's parse stale.
    void SetEndContext(int Index, uint32_t Ctx);
    // Changes one field of a line's end context (State or Save) and interns the result.
    void SetEndContextField(int Index, int32_t TEasyLineContext::*Field, int Value);
    uint32_t StartContext(int Index) const
    {
        return Index <= 0 ? FInitialContext : EndContext(Index - 1);
    }
    uint32_t InitialContext() const { return FInitialContext; }
    void SetInitialContext(uint32_t Ctx);

    // The parts of the end context.
    int GetState(int Index) const;
    void SetState(int Index, int State);
    // The state the line starts in: the end state of the line before (the first line
    // starts in the initial context's state). A line is parsed only for its start.
    int GetPrevState(int Index) const;
    int GetSaveState(int Index) const;
    void SetSaveState(int Index, int State);
    std::vector<int32_t> GetSaveStateStack(int Index) const;
    void SetSaveStateStack(int Index, const std::vector<int32_t> &Stack);
    TEasyItemStates GetItemState(int Index) const;
    void SetParsed(int Index, bool Value);
    // Marks the lines From..To (clipped to the store) as not parsed.
    void ClearParsed(int From, int To);
    bool GetParsed(int Index) const;
    // The first line of From..To not marked parsed (To + 1 when all are): after an edit,
    // the parse walks over the million lines it left marked, and a far view waits for it.
    int FirstUnparsed(int From, int To) const;
    uint16_t GetParagraph(int Index) const;
    void SetParagraph(int Index, uint16_t V);
    uint16_t GetTable(int Index) const;
    void SetTable(int Index, uint16_t V);
    uint16_t GetAttribute(int Index) const;
    void SetAttribute(int Index, uint16_t V);
    int GetHiddenLevel(int Index) const;
    void SetHiddenLevel(int Index, int Level);
    bool GetLineReadOnly(int Index) const;
    void SetLineReadOnly(int Index, bool Value);

    // Folds.
    bool GetVisible(int Index) const;
    void SetVisible(int Index, bool Value);
    bool GetLineVisible(int Index) const;
    void SetLineVisible(int Index, bool Value);
    bool GetExpanded(int Index) const;
    void SetExpanded(int Index, bool Value);
    bool GetCollapsed(int Index) const;
    void SetCollapsed(int Index, bool Value);
    QString GetHiddenMark(int Index) const;
    void SetHiddenMark(int Index, const QString &Value);
    void ExpandEnclosingFold(int Index);
    int VisibleCount() const;
    int InvisibleCount() const;
    bool HideLines() const { return FHideLines; }
    void SetHideLines(bool Value);
    const TEasyVisibleLinesList &InVisibleLines() const { return FInVisibleLines; }
    bool VisibleChanged() const { return FVisibleChanged; }

    int RealLineToVisibleLine(int Line, TEasyWrapList *WrapList = nullptr) const;
    int VisibleLineToRealLine(int Row, TEasyWrapList *WrapList = nullptr) const;
    void SynchronizeHiddenLinesWithWrapList(TEasyWrapList *WrapList) const;

    // Counts the changes of the text: two reads that see the same count saw the same text.
    quint64 ChangeCount() const { return FChanges; }
    // Moves on whenever a fold or shown state of a line is set, and differs between any two
    // stores: with the same stamp and line count, no fold state changed since it was read.
    quint64 FoldStamp() const { return FFoldStamp; }
    // How often the whole text was copied out (GetTextAsStr, ToStringList): what must
    // not happen on every key in a big document.
    qint64 WholeTextReads() const { return FWholeTextReads; }
    // The whole document with a break after every line.
    QString GetTextAsStr() const { return GetTextAsStr(FLineBreak); }
    // The lines joined with a break of the given kind, each line followed by one.
    QString GetTextAsStr(TEasyLineBreak Break) const;
    // The whole document a piece at a time, for writing it out: every line followed by
    // Break, the last one only with FinalBreak. Put gets pieces of about PieceChars
    // characters, which end after a line's break or, inside a longer line, between two
    // characters that are neither a surrogate pair nor CR LF. Text not decoded yet is
    // decoded aside a chunk at a time and not kept, so a walk through a big document holds
    // no more than a piece and a chunk. Put may run the event loop (the lines are read
    // anew after it). False when Put answered false or the text changed meanwhile: the
    // walk stops there.
    // With PutUtf8, runs of lines not edited since the document was read from a UTF-8 file,
    // whose bytes there hold just those lines each ended by Break, go to PutUtf8 as those
    // bytes, in their place among the pieces: what a UTF-8 save would encode them to, with
    // no decoding and no encoding.
    bool WriteText(TEasyLineBreak Break, bool FinalBreak,
                   const std::function<bool(QStringView Piece)> &Put,
                   qsizetype PieceChars = qsizetype(1) << 20,
                   const std::function<bool(QByteArrayView Utf8)> &PutUtf8 = {}) const;
    // Whether the text may hold Needle, an ASCII text without line breaks, found without
    // decoding anything: the lines still in their place in a UTF-8 file read lazily are
    // searched as the file's bytes, all of them in one go, so a yes may come from a line
    // deleted since; a no is sure.
    bool MayHold(QStringView Needle) const;
    // Bytes decoded at a time while loading.
    static inline qint64 LoadBlockSize = 8 << 20;
    // A UTF-8 document is read as its bytes and decoded in pieces of about this many
    // bytes (whole lines), each the first time one of its lines is read: a jump into text
    // not decoded (or given back) decodes a screen's piece, not a long stretch around it.
    static inline qint64 LazyChunkBytes = 32 << 10;
    // Whether some line's text is still undecoded (for tests and measurements).
    bool HasUndecodedText() const;
    // A lazily decoded document whose text takes more than this many bytes as UTF-16
    // keeps its bytes, and gives back from the event loop the text it decoded least lately
    // beyond this much.
    static inline qint64 LazyResidentBytes = qint64(8) << 20;
    // Loads UTF-16 (byte-order mark or detected) or else UTF-8 text in blocks.
    virtual void LoadFromStream(QIODevice *Stream);
    bool LoadFromFile(const QString &FileName);
    // Replaces every line by those of a document file read as the document loader reads
    // it (encoding detected, one line break added at the end; foundation's
    // LoadDocumentTextEx), the file decoded and split into lines in one pass straight
    // into the text the lines then live in. False, with the loader's message and the
    // lines left as they were, when the file cannot be read. With ServeEvents, a file of
    // ServeEventsBytes or more is read on a worker while the calling thread serves its
    // events (foundation::RunServingEvents: keys and clicks wait); these lines are
    // replaced only once it is all read. Progress, when given, hears after every
    // block read how far the reading has got, on the thread that reads.
    bool LoadDocument(const QString &FileName, const foundation::TEncoding *&Encoding,
                      bool &Detected, bool ServeEvents = false,
                      const foundation::TReadProgress &Progress = {});
    static inline qint64 ServeEventsBytes = qint64(4) << 20;
    virtual void SaveToStream(QIODevice *Stream,
                              std::optional<QStringConverter::Encoding> Encoding = std::nullopt);

    // Navigate-back marks.
    TEasyNavigateBackLinesList &NavigateBackLines() { return FNavigateBackLines; }
    void PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced);
    void PutNavigateBackMark(int Line);
    void NavigateBack(bool MoveUp, int &Line, int &Char);
    void ResetNavigateBackMarks() { FNavigateBackLines.ResetNavigateBackMarks(); }

    // Change announcement.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // The lines to show again since the range was reset: the changed ones and, where
    // lines came or went, every line after them.
    int FirstChangedLine() const { return FFirstChangedLine; }
    int LastChangedLine() const { return FLastChangedLine; }
    // Within that, the lines whose own text changed, or that are new (-1 when none):
    // what a highlighter has to read again. Lines that only moved keep their parse.
    int FirstTextChangedLine() const { return FFirstTextLine; }
    int LastTextChangedLine() const { return FLastTextLine; }
    void ResetChangedRange()
    {
        FFirstChangedLine = -1;
        FLastChangedLine = -1;
        FFirstTextLine = -1;
        FLastTextLine = -1;
    }

    TEasyLineBreak LineBreak() const { return FLineBreak; }
    void SetLineBreak(TEasyLineBreak V) { FLineBreak = V; }
    bool LoadSaveAsUnicode() const { return FLoadSaveAsUnicode; }
    void SetLoadSaveAsUnicode(bool V) { FLoadSaveAsUnicode = V; }

    TEasyNotifyProc OnChange;
    TEasyNotifyProc OnChanging;
    TEasyGetStringEvent OnGet;
    // When set, OnGet leaves every line without this unit as it is, so lines read from a
    // file skip the filter unless they hold it.
    char16_t OnGetOnlyWith = 0;
    TOnBeforeNavItemAddEvent OnNavMarkAdded;

    // Bytes held by the store beyond the text itself (records, side blocks,
    // contexts, cached codes, spare capacity); for measurements.
    size_t OverheadBytes() const;

protected:
    virtual void Changed();
    virtual void Changing();
    virtual void SetUpdateState(bool Updating);
    void VisibleChangeDone();
    void WidenRange(int First, int Last);
    // Lines were inserted or removed at Index: everything from there on is shown
    // anew, but only Index..TextLast changed its text.
    void WidenMoved(int Index, int TextLast);
    // Lines were inserted (Delta > 0) or removed at Index: the changed text recorded
    // so far moves with them, and OnLinesMoved hears of it.
    void AnnounceMove(int Index, int Delta);

private:
    // 16 bytes: the text (or, with FlagExtra, the side block that holds it), its
    // length, the end context's number (ContextInExtra: in the side block) and the
    // flags: the item states in the low four bits, then the store's own.
    struct LineRec {
        union {
            const char16_t *Text = nullptr;
            TEasyStringExtra *Extra;
        };
        int32_t Len = 0;
        uint16_t Context = 0;
        uint8_t Bits = 0;
        uint8_t HiddenLevel = 0;
    };
    static_assert(sizeof(LineRec) == 16);
    static constexpr uint8_t ItemMask = 0x0F; // parsed, hidden, expanded, collapsed
    static constexpr uint8_t FlagOwnsText = 0x10, FlagHidden = 0x20, FlagReadOnly = 0x40,
                             FlagExtra = 0x80;
    static constexpr uint16_t ContextInExtra = 0xFFFF;
    static uint8_t ToBits(TEasyItemStates S);
    static TEasyItemStates FromBits(uint8_t B);
    static const char16_t *TextOf(const LineRec &R)
    {
        return R.Bits & FlagExtra ? R.Extra->Text : R.Text;
    }
    // The text for reading: text still undecoded is decoded first. The text then stays
    // where it is for as long as the store or a block taken from it holds it.
    const char16_t *ReadText(const LineRec &R) const
    {
        if ((R.Bits & FlagExtra) && R.Extra->Long)
            return ReadLong(R, 0, R.Len);
        const char16_t *p = TextOf(R);
        if (R.Len > 0 && FLazyPending.load(std::memory_order_relaxed))
            Realize(p, R.Len);
        return p;
    }
    void Realize(const char16_t *P, int Len) const;
    // A very long line's text, of which the characters From..From+Len are decoded.
    const char16_t *ReadLong(const LineRec &R, int From, int Len) const;
    TEasyLongLine *LongOf(int Index) const
    {
        if (!Valid(Index))
            return nullptr;
        const LineRec &r = FLines[Index];
        return (r.Bits & FlagExtra) ? r.Extra->Long.get() : nullptr;
    }
    static void SetTextOf(LineRec &R, const char16_t *P)
    {
        if (R.Bits & FlagExtra)
            R.Extra->Text = P;
        else
            R.Text = P;
    }
    void ClearParsedAt(int Index)
    {
        if (Valid(Index)) {
            FLines[Index].Bits &= uint8_t(~ToBits(istParsed));
            ForgetParsedRun(Index, Index);
        }
    }
    // Runs of lines known to be marked parsed, [From, To), sorted and apart: after an edit
    // at line 1,000,000, a view at the end asks again and again whether the million lines
    // below the edit are parsed, and a scan of their records takes milliseconds each time.
    // A run only ever claims lines whose mark is set: whatever clears a mark or moves lines
    // splits or moves the runs (below); FirstUnparsed and a line marked next to a run add
    // to them. Only the longest few are kept.
    struct TParsedRun {
        int From, To;
    };
    void ForgetParsedRun(int From, int To) const; // lines From..To
    void MoveParsedRun(int Index, int Delta);
    void NoteParsedRun(int From, int To) const;
    void KeepLongestParsedRuns() const;

    struct CodeWindowRec {
        QString Codes;
        uint64_t Used = 0;
        bool Provisional = false;
    };
    struct CodeEntry {
        QString Codes;
        std::map<int, CodeWindowRec> Windows; // a windowed line's, by their first character
        uint64_t Used = 0;
        bool Provisional = false;
        size_t Chars() const
        {
            size_t n = size_t(Codes.size());
            for (const auto &[from, w] : Windows)
                n += size_t(w.Codes.size());
            return n;
        }
        size_t Bytes() const { return Chars() * sizeof(char16_t) + Windows.size() * 64; }
    };
    // Forgets the windows of a line that Drop(first character, window) picks.
    template <class Pred> void dropCodeWindowsIf(int Index, Pred Drop)
    {
        const auto it = FCodes.find(Index);
        if (it == FCodes.end())
            return;
        ++FWindowEpoch;
        std::erase_if(it->second.Windows, [&](const auto &W) {
            if (!Drop(W.first, W.second))
                return false;
            FCodeChars -= size_t(W.second.Codes.size());
            return true;
        });
    }
    const QString *Codes(int Index, bool Ask) const;
    uint16_t WindowCode(int Index, int Char) const;
    QString &CodesForWriting(int Index);
    void EraseCodes(int Index);
    void ShiftCodes(int From, int Delta);
    void TrimCodes() const;

    // Gap buffer of line records.
    class LineArray {
    public:
        ~LineArray();
        int Count() const { return FCap - FGapLen; }
        int Capacity() const { return FCap; }
        const void *Buffer() const { return FBuf; }
        LineRec &operator[](int i) { return FBuf[i < FGapStart ? i : i + FGapLen]; }
        const LineRec &operator[](int i) const { return FBuf[i < FGapStart ? i : i + FGapLen]; }
        // Opens N default records at Pos.
        void InsertGap(int Pos, int N);
        // One default record after the last, the buffer growing by half when full.
        LineRec &AppendRec();
        void Erase(int Pos, int N);
        // Resizes the buffer to Cap records (never below Count).
        void Reshape(int Cap);
        void Release();
        // Moves records Pos..Pos+N-1 into the empty Out, and back: a move of most of
        // the records hands the buffer itself over, so that no fresh memory is touched.
        void MoveOut(int Pos, int N, LineArray &Out);
        void MoveIn(int Pos, LineArray &In);

    private:
        void MoveGap(int Pos);
        LineRec *FBuf = nullptr;
        int FCap = 0;
        int FGapStart = 0;
        int FGapLen = 0;
    };

    bool Valid(int Index) const { return Index >= 0 && Index < Count(); }
    // The offset index: the characters of each block of lines, valid for the first
    // FBlocksValid blocks, and the characters of all lines when FCharsValid.
    static constexpr int kOffsetBlock = 4096;
    mutable std::vector<qint64> FBlockChars;
    mutable int FBlocksValid = 0;
    mutable qint64 FChars = 0;
    mutable bool FCharsValid = true;
    mutable qint64 FWholeTextReads = 0;
    mutable qint64 FWholeLongReads = 0;
    quint64 FChanges = 0;
    struct TabMemo {
        int Line = -1;
        quint64 Changes = 0;
        bool HasTab = false;
    };
    mutable TabMemo FTabMemo;
    quint64 FFoldStamp = NextFoldStamp();
    static quint64 NextFoldStamp();
    void EnsureBlocks(int Blocks) const;
    // Lines came, went or moved from Index on.
    void OffsetsFrom(int Index)
    {
        FBlocksValid = std::min(FBlocksValid, std::max(Index, 0) / kOffsetBlock);
    }
    // Line Index grew by Delta characters; Chars: the count of all lines follows.
    void LengthChanged(int Index, qint64 Delta)
    {
        if (Index / kOffsetBlock < FBlocksValid)
            FBlockChars[size_t(Index / kOffsetBlock)] += Delta;
        FChars += Delta;
    }
    void AllOffsetsChanged()
    {
        FBlocksValid = 0;
        FCharsValid = false;
    }
    TEasyStringExtra &ExtraOf(int Index);
    const TEasyStringExtra *ExtraOrNull(int Index) const;
    void SetRecText(LineRec &R, QStringView S);
    void SetRecTextShared(LineRec &R, const char16_t *P, int Len);
    // A fresh record for a line read into an arena (P, Len), through OnGet.
    void SetLoadedRec(LineRec &R, const char16_t *P, int Len);
    static void FreeRec(LineRec &R);
    QString StoredText(const QString &S);
    void InsertRecs(int Index, int N);
    void ApplyFold(int S);
    void RebuildInvisible();
    void AppendLinesOf(const QString &Arena, int From, int To, bool Final, QString *Pending);
    // Takes lines read from a document, with the text they live in.
    void AdoptLoaded(LineArray &Lines, QString Arena, std::shared_ptr<TEasyLazyText> Lazy);
    void DropLazyText();
    // Lets go of every line and all kept for them, telling OnLinesMoved.
    void DropAllLines();
    void GrowFor(int Extra);

    LineArray FLines;
    std::vector<QString> FArenas;                      // shared storage of loaded text
    std::vector<std::shared_ptr<TEasyLazyText>> FLazy; // the same, not all decoded yet
    mutable std::atomic<bool> FLazyPending{false};
    TEasyContextTable FContexts;
    uint32_t FInitialContext = 0;
    // Ordered by line, so that lines inserted or removed move only the entries after
    // them, each in place (an entry keeps its address: FMemoEntry points at one).
    mutable std::map<int, CodeEntry> FCodes;
    mutable size_t FCodeChars = 0;
    mutable uint64_t FCodeClock = 0;
    mutable int FMemoLine = -1; // the last line whose codes were looked up
    mutable std::vector<TParsedRun> FParsedRuns;
    mutable CodeEntry *FMemoEntry = nullptr;
    // The window last read: valid while the windows stay as they were (FWindowEpoch).
    struct WindowMemo {
        int Line = -1;
        int From = 0;
        int Len = 0;
        const QChar *Data = nullptr;
        quint64 Epoch = 0;
    };
    mutable WindowMemo FWindowMemo;
    mutable quint64 FWindowEpoch = 1;
    mutable bool FMakingCodes = false;
    mutable int FProvisional = 0; // cached lines with provisional codes
    // Every cached line lies in FCodeLo..FCodeHi (the cache sits near the lines in use,
    // so most lines are told apart without a lookup).
    mutable int FCodeLo = INT_MAX, FCodeHi = -1;
    void CodeRangeChanged() const;
    bool FLoadSaveAsUnicode = false;
    int FUpdateCount = 0;
    int FFirstChangedLine = -1;
    int FLastChangedLine = -1;
    int FFirstTextLine = -1;
    int FLastTextLine = -1;
    bool FHideLines = false;
    TEasyVisibleLinesList FInVisibleLines;
    TEasyNavigateBackLinesList FNavigateBackLines;
    bool FVisibleChanged = false;
    TEasyLineBreak FLineBreak = TEasyLineBreak::lbCRLF;
    TEasyLineEdit FEditRecord;
    int FEditRecordLine = -2;
};

// A line's characters read one at a time by index, a very long line decoded a block
// around each character as it is reached: for walks of unknown length from a place in the
// line (a word, a link). As LineView, valid until the line changes or the event loop runs.
class TEasyLineReader {
public:
    TEasyLineReader(const TEasyStrings &S, int Line)
        : FS(S), FLine(Line), FLen(S.LineLength(Line)), FLong(S.IsLongLine(Line))
    {
        if (!FLong) {
            FBase = S.LineView(Line).utf16();
            FHi = FLen;
        }
    }
    int Length() const { return FLen; }
    QChar operator[](int I)
    {
        if (I < FLo || I >= FHi) {
            FLo = std::max(0, I - Block / 2);
            FHi = std::min(FLen, FLo + Block);
            FBase = FS.LineWindow(FLine, FLo, FHi - FLo).utf16();
        }
        return QChar(FBase[I]);
    }

private:
    static constexpr int Block = 1 << 14;
    const TEasyStrings &FS;
    int FLine;
    int FLen;
    bool FLong;
    int FLo = 0, FHi = 0;
    const char16_t *FBase = nullptr;
};

// Merges an in-place edit (DelLen characters at Pos replaced by InsLen) into the edits
// already recorded on a line's text.
void MergeLineEdit(TEasyLineEdit &E, int Pos, int DelLen, int InsLen);

// Where Line stands after Delta lines were inserted at Index (Delta > 0) or the lines
// Index..Index-Delta-1 were removed (Delta < 0): a removed line goes to Index, the line
// that now stands in their place.
inline int EasyMovedLine(int Line, int Index, int Delta)
{
    if (Line < Index || Line == INT_MAX)
        return Line;
    return Delta >= 0 ? Line + Delta : std::max(Index, Line + Delta);
}

// Moves a range of lines (First -1: none) along with an insertion or removal of lines.
inline void EasyMoveLineRange(int &First, int &Last, int Index, int Delta)
{
    if (First < 0)
        return;
    First = EasyMovedLine(First, Index, Delta);
    Last = EasyMovedLine(Last, Index, Delta);
}

// ---------------------------------------------------------------------------
// Line search.

enum TEasySearchOption : uint8_t {
    soCaseSensitive = 1 << 0,
    soWholeWord = 1 << 1,
    soForward = 1 << 2,
};

// A pattern match over one line: on a match, Pt.X is the 1-based start and Len
// the match length.
using TEasyMatchFunc = std::function<bool(const QString &Line, QPoint &Pt, bool Forward, int &Len)>;

// Finds the next (soForward) or previous occurrence of Text, or of a pattern
// through MatchFunc, from Pt (X 1-based, Y 0-based line). On success Pt is the
// match's start and Len its length.
bool SearchLines(const QString &Text, const TEasyStrings &Lines, uint8_t Options,
                 const TEasyMatchFunc &MatchFunc, int &Len, QPoint &Pt, const TCharSet &DelimSet);

} // namespace editor
