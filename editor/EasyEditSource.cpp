#include "editor/EasyEditSource.h"
#include "editor/EasyParseText.h"

#include "platform/CheckedFile.h"
#include "platform/RegularFile.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <limits>
#include <climits>
#include <optional>

namespace editor {

namespace {

// Marks an undo run for the duration, also when it raises.
struct FlagGuard {
    bool &Flag;
    bool Old;
    FlagGuard(bool &F, bool V) : Flag(F), Old(F) { Flag = V; }
    ~FlagGuard() { Flag = Old; }
};

} // namespace

TCharSet TCustomEasyEditSource::DefaultDelimiters()
{
    TCharSet d;
    d.Include(0);
    d.IncludeRange(2, 32);
    return d;
}

TCustomEasyEditSource::TCustomEasyEditSource()
    : FStrings(std::make_unique<TEasyStrings>()), FDelimiters(DefaultDelimiters()),
      FSupportedBrackets(TCharSet::Of("()[]{}"))
{
    FStrings->OnChange = [this](TEasyStrings *) { StringsChanged(); };
    FStrings->OnGet = [this](TEasyStrings *, QString &s, bool ChangeTabs) {
        TabFilter(s, ChangeTabs);
    };
    FStrings->OnGetOnlyWith = u'\t'; // TabFilter changes only lines with a tab
    FStrings->OnNavMarkAdded = [this](void *, uint32_t &Idx) {
        if (OnBeforeNavItemAdded)
            OnBeforeNavItemAdded(this, Idx);
    };
    FStrings->OnNeedCodes = [this](int Line) { return MakeCodes(Line); };
    FStrings->OnNeedCodeWindow = [this](int Line, int From) { return MakeCodeWindow(Line, From); };
    FStrings->OnLinesMoved = [this](int Index, int Delta) { LinesMoved(Index, Delta); };
    FStrings->SetHideLines(FOptions & srAllowHiddenLines);
    UpdateTokenStyles();
}

TCustomEasyEditSource::~TCustomEasyEditSource()
{
    FStrings->OnChange = nullptr;
    FStrings->OnNavMarkAdded = nullptr;
    FStrings->OnNeedCodes = nullptr;
    FStrings->OnNeedCodeWindow = nullptr;
    FStrings->OnLinesMoved = nullptr;
    if (FParser)
        FParser->RemoveNotifier(MakeNotifyEvent(this, &TCustomEasyEditSource::ParserNotify));
}

void TCustomEasyEditSource::Notification(void *Sender, TOperation Operation)
{
    if (Operation == TOperation::opRemove && FParser && Sender == static_cast<void *>(FParser)) {
        FParser = nullptr;
        UpdateTokenStyles();
    }
}

void TCustomEasyEditSource::ParserNotify(void *, int32_t)
{
    ParserChanged();
}

// ---------------------------------------------------------------------------
// Views and updates

void TCustomEasyEditSource::AddChangeNotifier(void *Receiver, TEasySourceNotifyProc Proc)
{
    RemoveChangeNotifier(Receiver);
    FNotifiers.push_back({Receiver, std::move(Proc)});
}

void TCustomEasyEditSource::RemoveChangeNotifier(void *Receiver)
{
    FNotifiers.erase(std::remove_if(FNotifiers.begin(), FNotifiers.end(),
                                    [&](const Notifier &n) { return n.Receiver == Receiver; }),
                     FNotifiers.end());
}

void TCustomEasyEditSource::Send(TEasyOperationRec *Op)
{
    const std::vector<Notifier> snapshot = FNotifiers;
    for (const Notifier &n : snapshot)
        if (n.Proc)
            n.Proc(this, Op);
}

void TCustomEasyEditSource::BeginSourceUpdate(TEasyOperation Operation)
{
    if (FUpdateCount == 0) {
        if (FTempUnHighlightIdx == 0)
            TempUnhighlightLine();
        FChangedState = 0;
        FStrings->ResetEditRecord();
        FFirstChangedLine = FLastChangedLine = FFirstChangedChar = FLastChangedChar = -1;
        FLineMoves = TLineMoves();
        FOldPosition = FCurrentPosition;
        FLinesCount = FStrings->Count();
        FCurOperation = Operation;
        FSingleOperation = true;
    }
    ++FUpdateCount;
}

bool TCustomEasyEditSource::ChangeRecordsFrom(TEasyUndoList &L, int From) const
{
    for (int i = std::max(From, 0); i < L.Count(); ++i) {
        const TEasyOperation op = L.At(i).Operation;
        if (op != oprNavigate && op != oprBlockUndo)
            return true;
    }
    return false;
}

void TCustomEasyEditSource::EndSourceUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount > 0)
        return;
    if (FCurrentPosition != FOldPosition || FPosFlag)
        FChangedState |= csPositionChanged;
    FPosFlag = false;
    if (FChangedState & (csEdit | csParagraphChanged)) {
        if (!FSkipModifyFlag && !FModified) {
            FModified = true;
            FChangedState |= csModifiedChanged;
        }
        if (FFirstChangedLine >= 0 && FFirstChangedLine < FParserStr)
            FParserStr = FFirstChangedLine;
    }
    if (FStrings->Count() != FLinesCount)
        FChangedState |= csCountChanged;
    if ((FChangedState & csEdit) && !(FChangedState & (csUndo | csLineTrimmed)) && !FInUndo &&
        !FUndoRunning)
        FRedoList.Clear();
    if (FChangedState == 0)
        return;
    if ((FChangedState & ~(csPositionChanged | csVisibleChanged)) &&
        !(FChangedState & csLineTrimmed))
        SourceHasChanged = true;
    if (FChangedState & csEdit) {
        bool modified;
        if (FOptions & srUndoAfterSave) {
            const int S = FSaveModifiedIdx;
            if (FUndoList.Count() >= S) {
                modified = ChangeRecordsFrom(FUndoList, S);
            } else {
                const int k = FRedoList.Count() + FUndoList.Count() - S;
                modified = k < 0 ? true : ChangeRecordsFrom(FRedoList, k);
            }
        } else {
            modified = ChangeRecordsFrom(FUndoList, 0);
        }
        if (modified != FModified) {
            FModified = modified;
            FChangedState |= csModifiedChanged;
        }
    }
    Send(nullptr);
}

void TCustomEasyEditSource::BeginBlockUpdate()
{
    if (FBlockUpdateCount == 0) {
        FStrings->ResetChangedRange();
        FBlockParsedFrom = FBlockParsedTo = -1;
    }
    ++FBlockUpdateCount;
}

void TCustomEasyEditSource::EndBlockUpdate()
{
    if (FBlockUpdateCount <= 0)
        return;
    if (--FBlockUpdateCount > 0)
        return;
    const int first = FStrings->FirstChangedLine(), last = FStrings->LastChangedLine();
    RecordTextChanged(FStrings->FirstTextChangedLine(), FStrings->LastTextChangedLine());
    if (first >= 0) {
        // Lines parsed inside the block went without their special words: they are
        // parsed again with the changed ones.
        int from = FStrings->FirstTextChangedLine(), to = FStrings->LastTextChangedLine();
        if (FBlockParsedFrom >= 0) {
            from = from < 0 ? FBlockParsedFrom : std::min(from, FBlockParsedFrom);
            to = std::max(to, FBlockParsedTo);
        }
        InvalidateParse(first, from, from < 0 ? -1 : to);
        LinesUpdated(first, last);
    }
    FBlockParsedFrom = FBlockParsedTo = -1;
}

void TCustomEasyEditSource::AddChange(int FromChar, int ToChar, int FromLine, int ToLine, bool Edit)
{
    auto widenMin = [](int &v, int x) { v = v < 0 ? x : std::min(v, x); };
    widenMin(FFirstChangedChar, FromChar);
    FLastChangedChar = std::max(FLastChangedChar, ToChar);
    widenMin(FFirstChangedLine, FromLine);
    FLastChangedLine = std::max(FLastChangedLine, ToLine);
    if (Edit) {
        FChangedState |= csEdit;
        FChangedState &= ~csLineTrimmed;
    }
}

void TCustomEasyEditSource::InvalidateLines(int FromLine, int ToLine)
{
    InvalidateParse(FromLine, FromLine, ToLine);
}

void TCustomEasyEditSource::InvalidateParse(int MarkLine, int FromLine, int ToLine)
{
    if (!(FChangedState & csParserChanged))
        FStrings->PutNavigateBackMark(MarkLine);
    if (FParser || LiveSpellActive() || (FOptions & srHighlightUrls))
        FStrings->ClearParsed(FromLine, ToLine);
    FStrings->ResetChangedRange();
}

void TCustomEasyEditSource::LinesUpdated(int FromLine, int ToLine)
{
    TEasyOperationRec op;
    op.Operation = oprUpdateLines;
    op.Pt = QPoint(FromLine, ToLine);
    Send(&op);
}

void TCustomEasyEditSource::LinesCollapseChanged()
{
    TEasyOperationRec op;
    op.Operation = oprLinesCollapsed;
    Send(&op);
}

void TCustomEasyEditSource::RecordTextChanged(int First, int Last)
{
    if (First < 0)
        return;
    FLineMoves.TextFirst = FLineMoves.TextFirst < 0 ? First : std::min(FLineMoves.TextFirst, First);
    FLineMoves.TextLast = std::max(FLineMoves.TextLast, Last);
}

void TCustomEasyEditSource::StringsChanged()
{
    const int first = FStrings->FirstChangedLine(), last = FStrings->LastChangedLine();
    RecordTextChanged(FStrings->FirstTextChangedLine(), FStrings->LastTextChangedLine());
    if (FBlockUpdateCount == 0)
        LinesUpdated(first, last);
    if (FStrings->VisibleChanged()) {
        Update u(this, oprOther);
        FChangedState |= csVisibleChanged;
        AddChange(0, INT_MAX, first, last, false);
        return;
    }
    if (FStringUpateCount == 0) {
        // Lines were assigned, loaded or changed from outside: a new document.
        // The guard outlives the update, so its end does not count as an edit.
        FlagGuard skip(FSkipModifyFlag, true);
        Update u(this, oprOther);
        FLineMoves.Complete = false;
        AddChange(0, INT_MAX, std::max(first, 0), last, true);
        FChangedState |= csPositionChanged | csEdit | csModifiedChanged;
        FChangedState &= ~csLineTrimmed;
        FCurrentPosition = QPoint(0, std::clamp(first, 0, std::max(FStrings->Count() - 1, 0)));
        FUndoList.Clear();
        FRedoList.Clear();
        FMacroList.Clear();
        FStrings->ResetChangedRange();
        InvalidateLines(std::max(first, 0), last);
        FModified = false;
        return;
    }
    // Lines that only moved keep their parse (their brackets and special words moved
    // with them): the parse resumes at the changed text and stops where a line starts
    // as it did before.
    if (FBlockUpdateCount == 0)
        InvalidateParse(first, FStrings->FirstTextChangedLine(), FStrings->LastTextChangedLine());
}

void TCustomEasyEditSource::TabFilter(QString &s, bool ChangeTabs)
{
    if (!s.contains(u'\t'))
        return;
    if (NeedTabs()) {
        if (!ChangeTabs)
            s = FTabStopList.GetRealString(s);
    } else if (ChangeTabs && FStringUpateCount == 0) {
        s = FTabStopList.GetRealString(s);
    }
}

// ---------------------------------------------------------------------------
// Settings

void TCustomEasyEditSource::SetOptions(TEasySourceOptions Value)
{
    if (Value == FOptions)
        return;
    const TEasySourceOptions old = FOptions;
    const bool dropBeyondEof = (old & srBeyondEof) && !(Value & srBeyondEof);
    const bool spellChanged = (old ^ Value) & srLiveSpell;
    const bool hiddenChanged = (old ^ Value) & srAllowHiddenLines;
    const bool oldNeedTabs = NeedTabs();
    if ((old ^ Value) & srUndoOnlyChanges) {
        FUndoList.Clear();
        FRedoList.Clear();
        FMacroList.Clear();
    }
    if ((Value & srUseTab) && !oldNeedTabs)
        Value &= ~srSmartTab;
    else if ((Value & srSmartTab) && oldNeedTabs)
        Value &= ~srUseTab;
    FOptions = Value;
    const bool onlyChanges = FOptions & srUndoOnlyChanges;
    FUndoList.UndoOnlyChanges = FRedoList.UndoOnlyChanges = FMacroList.UndoOnlyChanges =
        onlyChanges;
    FStrings->SetHideLines(FOptions & srAllowHiddenLines);
    const bool tabsDropped = oldNeedTabs && !NeedTabs();
    if (tabsDropped)
        ExpandAllTabs();
    if (dropBeyondEof && FStrings->Count() > 0 && FCurrentPosition.y() >= FStrings->Count()) {
        const int last = FStrings->Count() - 1;
        JumpTo(GetRelativeChar(last, LineEndCol(last)), last);
    }
    if (spellChanged || hiddenChanged || tabsDropped)
        ParserChanged();
}

void TCustomEasyEditSource::ExpandAllTabs()
{
    // The tabs already stood at their stops on screen, so only the stored form of
    // the lines changes: no undo record (undoing would bring back tabs the source no
    // longer keeps) and no edit. The re-parse that the option change runs repaints.
    ++FBlockUpdateCount;
    ++FStringUpateCount;
    for (int y = 0; y < FStrings->Count(); ++y) {
        const QStringView line = FStrings->LineView(y);
        if (line.contains(u'\t'))
            FStrings->Put(y, FTabStopList.GetRealString(line));
    }
    --FStringUpateCount;
    --FBlockUpdateCount;
    FStrings->ResetChangedRange();
}

void TCustomEasyEditSource::MoveCaretRecorded(QPoint P)
{
    Update u(this, oprNavigate);
    const QPoint d = P - FCurrentPosition;
    if (d.isNull())
        return;
    FCurrentPosition = P;
    if (FOptions & srAllowUndo) {
        auto *data = new TEasyUndoData;
        data->DeltaX = d.x();
        data->DeltaY = d.y();
        AddUndoRecord(oprNavigate, data, 0, 0);
    }
}

void TCustomEasyEditSource::SetParser(TCustomEasyParser *Value)
{
    if (Value != FParser) {
        Update u(this, oprOther);
        if (FParser)
            FParser->RemoveNotifier(MakeNotifyEvent(this, &TCustomEasyEditSource::ParserNotify));
        FParser = Value;
        if (FParser)
            FParser->AddNotifier(MakeNotifyEvent(this, &TCustomEasyEditSource::ParserNotify));
        AddChange(0, INT_MAX, 0, INT_MAX, false);
        ParserChanged();
    }
    UpdateTokenStyles();
}

void TCustomEasyEditSource::ParserChanged()
{
    Update u(this, oprOther);
    FParserStr = 0;
    FLongParse.reset();
    FChangedState |= csParserChanged;
    InvalidateLines(0, INT_MAX);
    FStrings->DropAllCodes();
    UpdateDelimiters();
    UpdateTokenStyles();
}

void TCustomEasyEditSource::UpdateDelimiters()
{
    if (!FParser || FParser->Delimiters().isEmpty())
        return;
    TCharSet d = DefaultDelimiters();
    for (QChar c : FParser->Delimiters())
        d.Include(c.unicode() & 0xFF);
    FDelimiters = d;
}

void TCustomEasyEditSource::UpdateTokenStyles()
{
    FUrlStyle = -1;
    FStringTokensArray.clear();
    FSpellTokenStyles.assign(size_t(FSpellTokens.size()), -1);
    if (!FParser)
        return;
    for (int i = 0; i < FSpellTokens.size(); ++i)
        FSpellTokenStyles[size_t(i)] = FParser->GetStyleByName(FSpellTokens[i]);
    FUrlStyle = FParser->GetStyleByName(QStringLiteral("turl"));
    FStringTokensArray.assign(size_t(std::max(FParser->GetStyleCount(), 0)), false);
    for (const QString &t : FStringTokens) {
        const int s = FParser->GetStyleByName(t);
        if (s >= 0 && size_t(s) < FStringTokensArray.size())
            FStringTokensArray[size_t(s)] = true;
    }
}

void TCustomEasyEditSource::SetSpellTokens(const QStringList &L)
{
    FSpellTokens = L;
    ParserChanged();
}

void TCustomEasyEditSource::SetStringTokens(const QStringList &L)
{
    FStringTokens = L;
    ParserChanged();
}

int TCustomEasyEditSource::UrlStyleCode() const
{
    if (FUrlStyle >= 0)
        return FUrlStyle;
    return FParser ? 32759 : 8;
}

void TCustomEasyEditSource::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    Update u(this, oprOther);
    FReadOnly = Value;
    FChangedState |= csReadOnlyChanged;
}

void TCustomEasyEditSource::SetModified(bool Value)
{
    if (Value == FModified)
        return;
    Update u(this, oprOther);
    FModified = Value;
    FChangedState |= csModifiedChanged;
}

void TCustomEasyEditSource::SetJustSaved()
{
    FSaveModifiedIdx = FUndoList.Count();
    SetModified(false);
}

void TCustomEasyEditSource::ForgetSavePoint()
{
    FSaveModifiedIdx = std::numeric_limits<int>::max();
    SetModified(true);
}

void TCustomEasyEditSource::SetText(const QString &Text)
{
    FStrings->SetText(Text);
}

bool TCustomEasyEditSource::LoadDocument(const QString &FileName,
                                         const foundation::TEncoding *&Encoding, bool &Detected,
                                         bool ServeEvents,
                                         const foundation::TReadProgress &Progress)
{
    return FStrings->LoadDocument(FileName, Encoding, Detected, ServeEvents, Progress);
}

void TCustomEasyEditSource::SetTabStops(const QString &Value)
{
    if (Value == FTabStopList.TabStops())
        return;
    FTabStopList.SetTabStops(Value);
    if (NeedTabs()) {
        // Columns of every line with a tab moved.
        Update u(this, oprOther);
        AddChange(0, INT_MAX, 0, INT_MAX, false);
    }
}

void TCustomEasyEditSource::SetUsePages(bool Value)
{
    const bool was = FUsePages;
    FUsePages = Value;
    if (Value && !was && FStrings->Count() > 0 && FCurrentPosition.y() >= FStrings->Count()) {
        const int last = FStrings->Count() - 1;
        JumpTo(GetRelativeChar(last, LineEndCol(last)), last);
    }
}

// ---------------------------------------------------------------------------
// Parsing

bool TCustomEasyEditSource::LiveSpellActive() const
{
    return ParsesCharacterData() && (FOptions & srLiveSpell) && bool(OnWordSpell);
}

bool TCustomEasyEditSource::UrlMarksActive() const
{
    return ParsesCharacterData() && (FOptions & srHighlightUrls);
}

void TCustomEasyEditSource::ParseTo(int Line)
{
    const int T = std::min(Line, FStrings->Count() - 1);
    if (T >= FParserStr)
        FParserStr = ParseStrings(FParserStr, T, false);
}

void TCustomEasyEditSource::ParseToShown(int Line)
{
    ++FDeferLong;
    ParseTo(Line);
    --FDeferLong;
}

void TCustomEasyEditSource::ParseLine(int Index, bool NeedParse)
{
    ParseStrings(Index, Index, NeedParse);
}

bool TCustomEasyEditSource::ReparseLine(int Index)
{
    if (!(FParser || LiveSpellActive()) || Index < 0 || Index >= FStrings->Count())
        return false;
    // The whole end context counts: a changed stack or parameter record changes the
    // lines after as much as a changed state.
    const uint32_t old = FStrings->EndContext(Index);
    // A long line that must be parsed whole is left to the background parse.
    ++FDeferLong;
    ParseLine(Index, true);
    --FDeferLong;
    return FStrings->EndContext(Index) != old;
}

void TCustomEasyEditSource::SpellCheckLine(int Index)
{
    if (FOptions & srLiveSpell)
        ParseLine(Index, true);
}

bool TCustomEasyEditSource::DoWordSpell(const QString &Word)
{
    if (!OnWordSpell)
        return true;
    const QString w = TrimDelimiters(Word);
    if (w.isEmpty())
        return true;
    bool correct = true;
    OnWordSpell(this, w, correct);
    return correct;
}

namespace {
// Lines at least this long keep parser checkpoints, one about every
// ParseMarkStep characters.
constexpr int LongLineLength = 4096;
constexpr int ParseMarkStep = 1024;
} // namespace

uint32_t TCustomEasyEditSource::ContextOf(const TEasyParseCursor &Cur)
{
    TEasyContextTable &t = FStrings->Contexts();
    const uint32_t params = TEasyContextTable::IsCleared(Cur.Params)
                                ? TEasyContextTable::ClearedParams
                                : t.InternParams(Cur.Params);
    return t.Intern(TEasyLineContext{Cur.State, Cur.Save, Cur.Stack, params});
}

TEasyParseCursor TCustomEasyEditSource::InitialCursor() const
{
    TEasyParseCursor cur;
    cur.State = FParser ? FParser->InitialState() : 0;
    return cur;
}

TEasyParseCursor TCustomEasyEditSource::CursorOf(uint32_t Ctx) const
{
    const TEasyContextTable &t = FStrings->Contexts();
    const TEasyLineContext &c = t.Get(Ctx);
    TEasyParseCursor cur;
    cur.State = c.State;
    cur.Save = c.Save;
    cur.Stack = c.Stack;
    if (c.Params != TEasyContextTable::ClearedParams)
        cur.Params = t.Params(c.Params);
    return cur;
}

int TCustomEasyEditSource::ParseStrings(int FromIndex, int ToIndex, bool NeedParse)
{
    // Inside a block update every changed line is parsed again when the block
    // ends, so its brackets and special words wait for that.
    const bool specials =
        FNeedSpecialWords && !FSpecialSearchWords.empty() && FBlockUpdateCount == 0;
    ToIndex = std::min(ToIndex, FStrings->Count() - 1);
    if (!(FParser || LiveSpellActive() || UrlMarksActive() || FNeedBrackets || specials))
        return std::max(ToIndex + 1, FromIndex);
    if (LiveSpellActive()) {
        FSpellDelims = FDelimiters + DelimiterChars;
        FSpellDelims.Include('_');
    }
    MarkBatchScope batch(this, ToIndex - FromIndex >= 16);
    if (FromIndex <= 0) {
        TEasyParseCursor init;
        init.State = FParser ? FParser->InitialState() : 0;
        FStrings->SetInitialContext(ContextOf(init));
    }
    // A line is marked parsed only while it was parsed from the end context its line
    // before has now (the line store keeps that so): such a line is skipped, and the
    // parse resumes from its end context, state, save variable, stack and parameters.
    uint32_t ctx = FStrings->StartContext(std::max(FromIndex, 0));
    TEasyParseCursor cur = CursorOf(ctx);
    bool curValid = true;
    for (int i = std::max(FromIndex, 0); i <= ToIndex; ++i) {
        if (!NeedParse && FStrings->GetParsed(i)) {
            // A run of them at once: the parse goes on from the last one's end.
            i = FStrings->FirstUnparsed(i + 1, ToIndex) - 1;
            ctx = FStrings->EndContext(i);
            curValid = false;
            continue;
        }
        if (!curValid) {
            cur = CursorOf(ctx);
            curValid = true;
        }
        // Lines whose codes are cached are in use: their codes are kept current. (A line
        // kept by windows has its windows made from the checkpoints when read.)
        const TParseKind kind = (NeedParse || FStrings->HasCodes(i)) && !FStrings->WindowedCodes(i)
                                    ? TParseKind::Full
                                    : TParseKind::Far;
        const int len = FStrings->LineLength(i);
        // Only long lines keep checkpoints to resume from. Inside a block update a line
        // the background may take waits for the block's end, so that all its edits are
        // parsed, and their special words and brackets listed, in one resume from the
        // checkpoint before the first (parsed here, they would wait without their
        // special words, which a whole parse of the line would then have to make).
        const bool waits = FBlockUpdateCount > 0 && FDeferLong > 0 && DefersLine(i);
        const bool resumed =
            len >= LongLineLength && !waits && ParseLineFromMark(i, cur, ctx, specials);
        if (!resumed && FDeferLong > 0 && DefersLine(i)) {
            // Left to ParseStep; an edit of the line makes its parse stale.
            LongParseFor(i);
            if (FStrings->GetParsed(i))
                FStrings->SetParsed(i, false);
            FLongWaits = true;
            return i;
        }
        const bool provisional = FStrings->CodesProvisional(i);
        // (A long line's codes are not compared: it is announced as corrected.)
        const QString shown =
            provisional && len < LongLineDeferLength ? FStrings->GetStrData(i) : QString();
        if (!resumed) {
            TLineParse *job = LongParseFor(i);
            if (job && job->StartCtx == ctx && job->Specials == specials && job->Kind == kind) {
                FinishLineParse(*job);
                cur = std::move(job->Cur);
                FLongParse.reset();
            } else {
                ParseWholeLine(i, cur, ctx, specials, kind);
            }
        }
        if (provisional) {
            FStrings->SetCodesProvisional(i, false);
            if (shown.isNull() || FStrings->GetStrData(i) != shown) {
                FCorrectedFrom = FCorrectedFrom < 0 ? i : std::min(FCorrectedFrom, i);
                FCorrectedTo = std::max(FCorrectedTo, i);
            }
        }
        if (FStrings->HasProvisionalWindows(i)) {
            // Made from a guessed start: made again, and shown again, from the parse.
            FStrings->DropProvisionalWindows(i);
            FCorrectedFrom = FCorrectedFrom < 0 ? i : std::min(FCorrectedFrom, i);
            FCorrectedTo = std::max(FCorrectedTo, i);
        }
        ctx = ContextOf(cur);
        FStrings->SetEndContext(i, ctx);
        FStrings->SetParsed(i, true);
        if (FBlockUpdateCount > 0 && FNeedSpecialWords && !FSpecialSearchWords.empty()) {
            FBlockParsedFrom = FBlockParsedFrom < 0 ? i : std::min(FBlockParsedFrom, i);
            FBlockParsedTo = std::max(FBlockParsedTo, i);
        }
    }
    return std::max(ToIndex + 1, FromIndex);
}

bool TCustomEasyEditSource::DefersLine(int Line) const
{
    return FParser && FStrings->LineLength(Line) >= LongLineDeferLength;
}

TCustomEasyEditSource::TLineParse *TCustomEasyEditSource::LongParseFor(int Line)
{
    TLineParse *j = FLongParse.get();
    if (!j || j->Line != Line)
        return nullptr;
    if (j->Changes != FStrings->ChangeCount()) {
        // The parse's checkpoints stand in the line meanwhile, so the line store merges
        // every edit of its text into one (and drops them when the text is replaced or
        // the line moves). Edits that all lie after what the parse read leave it
        // standing: its text is read anew on every slice, and the codes move with them.
        const TEasyLineEdit ed = FStrings->PendingEdit(Line);
        if (!j->Marks || FStrings->ParseMarks(Line) != j->Marks || j->Reach == INT_MAX ||
            (ed.Valid && ed.Start < std::max(j->Pos - 1, j->Reach + 1)) ||
            FStrings->StartContext(Line) != j->StartCtx) {
            FLongParse.reset();
            return nullptr;
        }
        FStrings->SetParseMarks(Line, j->Marks);
        j->Changes = FStrings->ChangeCount();
    }
    return j;
}

bool TCustomEasyEditSource::FarAhead(int Line) const
{
    long long chars = 0;
    for (int i = FStrings->FirstUnparsed(FParserStr, Line - 1); i < Line;
         i = FStrings->FirstUnparsed(i + 1, Line - 1)) {
        chars += FStrings->LineLength(i) + 1;
        if (chars > SyncParseBudget)
            return true;
    }
    return false;
}

void TCustomEasyEditSource::ProvisionalParse(int From, int To)
{
    To = std::min(To, FStrings->Count() - 1);
    bool missing = false;
    for (int i = From; i <= To && !missing; ++i)
        missing = !FStrings->HasCodes(i);
    if (!missing)
        return;
    if (LiveSpellActive()) {
        FSpellDelims = FDelimiters + DelimiterChars;
        FSpellDelims.Include('_');
    }
    const int start = std::max(FParserStr, From - ProvisionalLookback);
    TEasyParseCursor cur;
    if (start == FParserStr && start > 0)
        cur = CursorOf(FStrings->StartContext(start));
    else
        cur.State = FParser ? FParser->InitialState() : 0;
    for (int i = start; i <= To; ++i) {
        if (DefersLine(i)) {
            // Coloured from its start as far as a view shows at first; the lines after
            // it from a guessed start.
            if (i >= From && !FStrings->HasCodes(i))
                ProvisionalLongLine(i, cur);
            cur = InitialCursor();
            continue;
        }
        if (i < From || FStrings->HasCodes(i)) {
            ParseWholeLine(i, cur, 0, false, TParseKind::Skim);
            continue;
        }
        ParseWholeLine(i, cur, 0, false, TParseKind::CodesOnly);
        FStrings->SetCodesProvisional(i, true);
    }
}

void TCustomEasyEditSource::ProvisionalLongLine(int Line, const TEasyParseCursor &Cur)
{
    if (FStrings->WindowedCodes(Line))
        return; // its windows are made as they are read
    TLineParse part;
    BeginLineParse(part, Line, Cur, 0, false, TParseKind::CodesOnly);
    RunLineParse(part, LongLineShownChars);
    FStrings->SetCodesProvisional(Line, true);
}

bool TCustomEasyEditSource::StepLongLine(int Line, const QElapsedTimer &T, int Ms)
{
    const bool specials =
        FNeedSpecialWords && !FSpecialSearchWords.empty() && FBlockUpdateCount == 0;
    const TParseKind kind = FStrings->HasCodes(Line) && !FStrings->WindowedCodes(Line)
                                ? TParseKind::Full
                                : TParseKind::Far;
    const uint32_t start = FStrings->StartContext(Line);
    TLineParse *job = LongParseFor(Line);
    if (!job || job->Specials != specials || job->Kind != kind || job->StartCtx != start) {
        FLongParse = std::make_unique<TLineParse>();
        job = FLongParse.get();
        BeginLineParse(*job, Line, CursorOf(start), start, specials, kind);
        job->Bracketed = 0;
        // Its checkpoints stand in the line from now on, so that edits are told.
        if (job->Marks)
            FStrings->SetParseMarks(Line, job->Marks);
    }
    if (BracketsNow())
        ReserveBrackets(Line, job);
    // Slices of a bounded length between looks at the clock.
    constexpr int Slice = 64 * 1024;
    bool done = false;
    do
        done = RunLineParse(*job, job->Pos - 1 + Slice);
    while (!done && T.elapsed() < Ms);
    if (!done) {
        job->Changes = FStrings->ChangeCount();
        return false;
    }
    TEasyParseCursor cur = std::move(job->Cur);
    FLongParse.reset();
    if (FStrings->CodesProvisional(Line)) {
        FStrings->SetCodesProvisional(Line, false);
        FCorrectedFrom = FCorrectedFrom < 0 ? Line : std::min(FCorrectedFrom, Line);
        FCorrectedTo = std::max(FCorrectedTo, Line);
    } else if (kind == TParseKind::Full || FStrings->HasProvisionalWindows(Line)) {
        FStrings->DropProvisionalWindows(Line);
        FCorrectedFrom = FCorrectedFrom < 0 ? Line : std::min(FCorrectedFrom, Line);
        FCorrectedTo = std::max(FCorrectedTo, Line);
    }
    FStrings->SetEndContext(Line, ContextOf(cur));
    FStrings->SetParsed(Line, true);
    return true;
}

bool TCustomEasyEditSource::ParseForView(int First, int Last)
{
    Last = std::min(Last, FStrings->Count() - 1);
    First = std::clamp(First, 0, std::max(Last, 0));
    if (Last < FParserStr || !(FParser || LiveSpellActive() || UrlMarksActive()) ||
        !FarAhead(First)) {
        ParseToShown(Last);
        if (FParserStr > Last)
            return true;
        // Stopped before a long line: the shown lines from there are coloured for now.
        ProvisionalParse(std::max(First, FParserStr), Last);
        return false;
    }
    ProvisionalParse(First, Last);
    return false;
}

bool TCustomEasyEditSource::ParsePending() const
{
    return (FStrings->ProvisionalLines() > 0 || FLongWaits) && FParserStr < FStrings->Count();
}

bool TCustomEasyEditSource::ParseStep(int Ms)
{
    QElapsedTimer t;
    t.start();
    // Between two looks at the clock: a bounded amount of text, however long its lines,
    // so that a slice keeps near its time.
    constexpr int Lines = 4096;
    constexpr qint64 Chars = 64 * 1024;
    while (ParsePending()) {
        if (FStrings->LineLength(FParserStr) >= LongLineDeferLength && FParser &&
            !FStrings->GetParsed(FParserStr)) {
            if (!StepLongLine(FParserStr, t, Ms))
                break;
            ++FParserStr;
            continue;
        }
        const int last = FStrings->Count() - 1;
        int to = FParserStr;
        for (qint64 chars = FStrings->LineLength(to); to < last && to - FParserStr < Lines;) {
            chars += FStrings->LineLength(to + 1) + 1;
            if (chars > Chars)
                break;
            ++to;
        }
        ParseTo(to);
        if (t.elapsed() >= Ms)
            break;
    }
    if (FParserStr >= FStrings->Count()) {
        FLongWaits = false;
        for (int i = 0; FStrings->ProvisionalLines() > 0 && i < FStrings->Count(); ++i)
            FStrings->SetCodesProvisional(i, false);
    }
    if (FCorrectedFrom >= 0) {
        const int from = FCorrectedFrom, to = FCorrectedTo;
        FCorrectedFrom = FCorrectedTo = -1;
        LinesUpdated(from, to);
    }
    return ParsePending();
}

bool TCustomEasyEditSource::MakeCodes(int Line)
{
    if (!(FParser || LiveSpellActive() || UrlMarksActive()) || Line < 0 ||
        Line >= FStrings->Count())
        return false;
    if (Line >= FParserStr) {
        if (FarAhead(Line)) {
            // Codes asked for far ahead of the parse: a window of them from a guessed
            // start, as a view would show them.
            ProvisionalParse(Line, Line + 100);
            return FStrings->HasCodes(Line);
        }
        ParseToShown(Line);
        if (Line >= FParserStr) {
            // A long line on the way waits for the background parse.
            ProvisionalParse(Line, Line);
            return FStrings->HasCodes(Line);
        }
    }
    if (FStrings->HasCodes(Line))
        return true; // the parse just made them
    if (!FStrings->GetParsed(Line)) {
        if (DefersLine(Line)) {
            FParserStr = std::min(FParserStr, Line);
            FLongWaits = true;
            ProvisionalLongLine(Line, CursorOf(FStrings->StartContext(Line)));
            return true;
        }
        ParseLine(Line, true);
        return true;
    }
    if (LiveSpellActive()) {
        FSpellDelims = FDelimiters + DelimiterChars;
        FSpellDelims.Include('_');
    }
    const uint32_t start = FStrings->StartContext(Line);
    TEasyParseCursor cur = CursorOf(start);
    ParseWholeLine(Line, cur, start, false, TParseKind::CodesOnly);
    return true;
}

int TCustomEasyEditSource::ParseRun(const QString &text, QChar *out, int &pos,
                                    TEasyParseCursor &cur, int &from, int &to, int &reach)
{
    from = pos;
    TEasySpecialDirective special = 0;
    const int tok = FParser->ParseString(cur.State, text, pos, cur.Save, special, cur.Params);
    const int r = FParser->LastRunReach();
    // A parser that cannot say how far it read makes every later checkpoint unsafe.
    reach = r == INT_MAX || reach == INT_MAX ? INT_MAX : std::max(reach, r);
    if (pos <= from)
        pos = from + 1; // a run is at least one character
    to = std::min(pos - 1, int(text.size()));
    if (out) {
        const QChar code = QChar(char16_t(tok < 0 ? EasyNoCode : tok));
        std::fill(out + from - 1, out + std::max(to, from - 1), code);
    }
    if (special)
        ApplyRunSpecial(cur, special);
    return tok;
}

void TCustomEasyEditSource::ApplyRunSpecial(TEasyParseCursor &cur, TEasySpecialDirective special)
{
    TEasyContextTable &t = FStrings->Contexts();
    if (sdHas(special, sdSaveState))
        cur.Stack = t.Push(cur.Stack, cur.Save);
    if (sdHas(special, sdLoadState) && !t.IsEmptyStack(cur.Stack)) {
        int32_t top = 0;
        cur.Stack = t.Pop(cur.Stack, top);
        cur.Save = cur.State = top;
    }
}

void TCustomEasyEditSource::ParseWholeLine(int i, TEasyParseCursor &cur, uint32_t startCtx,
                                           bool specials, TParseKind kind)
{
    TLineParse job;
    BeginLineParse(job, i, cur, startCtx, specials, kind);
    // A line kept as its bytes lists its brackets slice by slice, as the text is read,
    // rather than reading all of it again at the end.
    if (FStrings->IsLongLine(i) && (kind == TParseKind::Full || kind == TParseKind::Far)) {
        job.Bracketed = 0;
        if (BracketsNow())
            ReserveBrackets(i);
    }
    FinishLineParse(job);
    cur = std::move(job.Cur);
}

void TCustomEasyEditSource::FinishLineParse(TLineParse &J)
{
    if (!FStrings->IsLongLine(J.Line)) {
        RunLineParse(J, INT_MAX);
        return;
    }
    // A line kept as its bytes is decoded as the parse reads it, and what is decoded is
    // given back only from the event loop, which a parse in one call does not reach: all
    // of it would stand decoded at the end (twice the file, for a minified sheet's line).
    // So it is parsed in slices, and after each the blocks this parse decoded behind it
    // are given back; at the end the line is left as decoded as it was found. Every slice
    // decodes again what it reads, so nothing given back is read stale: the margin only
    // spares decoding again the few characters a resumed read and a special word's look
    // back take before the slice.
    constexpr int Behind = 4096;
    TEasyLongLinePass pass = FStrings->BeginLongPass(J.Line);
    while (!RunLineParse(J, J.Pos - 1 + std::max(WholeLineSliceChars, 1)))
        FStrings->GiveBackBehind(J.Line, pass, J.Pos - 1 - Behind);
    FStrings->GiveBackBehind(J.Line, pass, INT_MAX);
}

void TCustomEasyEditSource::BeginLineParse(TLineParse &J, int Line, const TEasyParseCursor &Cur,
                                           uint32_t StartCtx, bool Specials, TParseKind Kind)
{
    J = TLineParse();
    J.Line = Line;
    J.StartCtx = StartCtx;
    J.Cur = Cur;
    J.Kind = Kind;
    J.Specials = Specials;
    J.NextMark = ParseMarkStep;
    J.Changes = FStrings->ChangeCount();
    const int len = FStrings->LineLength(Line);
    if (Kind == TParseKind::Full || Kind == TParseKind::CodesOnly)
        if (QChar *out = FStrings->MutableData(Line)) // none for a line kept by windows
            std::fill(out, out + len, QChar(EasyNoCode));
    if (FParser && (Kind == TParseKind::Full || Kind == TParseKind::Far) && len >= LongLineLength) {
        J.Marks = std::make_shared<TEasyLineParseMarks>();
        J.Marks->StartContext = StartCtx;
        J.Marks->Marks.reserve(size_t(len / ParseMarkStep + 1));
    }
}

bool TCustomEasyEditSource::RunLineParse(TLineParse &J, int Stop)
{
    const int i = J.Line;
    // The parser reads the stored text in place; nothing changes it meanwhile. Of a very
    // long line only what the parse reaches is decoded.
    TEasyParseText line(*FStrings, i, J.Pos - 1);
    const int len = line.Length();
    const bool codesWanted = J.Kind == TParseKind::Full || J.Kind == TParseKind::CodesOnly;
    // What is kept beside the line.
    const bool keep = J.Kind == TParseKind::Full || J.Kind == TParseKind::Far;
    const bool specials = J.Specials;
    // The codes are looked up again on every run: they move with edits after Pos.
    QChar *out = codesWanted ? FStrings->MutableData(i) : nullptr;
    // (An empty line is parsed too: a rule may act at its end.)
    if (FParser && (J.Pos <= len || J.Pos == 1)) {
        FParser->SetCurrentLine(i);
        // Taken up in the middle of the line: runs the matcher remembers belong to the
        // text it last started on.
        if (J.Pos > 1)
            TEasyRuleMatcher::NewText();
        // Runs are read in batches: a batch ends at a run with directives (its stack
        // work below comes before the next run), at the next checkpoint and at Stop.
        constexpr int Batch = 64;
        TEasyParseRun runs[Batch];
        TEasyParseCursor &cur = J.Cur;
        int &pos = J.Pos, &reach = J.Reach, &nextMark = J.NextMark;
        do {
            int count = 0;
            if (!line.Step(cur, pos, reach, [&] {
                    count = FParser->ParseRuns(cur.State, line.Text(), pos, cur.Save, cur.Params,
                                               std::min(J.Marks ? nextMark : INT_MAX, Stop), runs,
                                               Batch, reach);
                }))
                continue; // a rule read further than what was decoded: again, with all of it
            if (!out && !(keep && specials)) {
                // Far from any view only the line's end values are kept.
                if (count > 0 && runs[count - 1].Special)
                    ApplyRunSpecial(cur, runs[count - 1].Special);
                count = 0;
            }
            for (int k = 0; k < count; ++k) {
                const TEasyParseRun &r = runs[k];
                const int from = r.From, to = std::min(r.To - 1, len);
                if (out)
                    std::fill(out + from - 1, out + std::max(to, from - 1),
                              QChar(char16_t(r.Token < 0 ? EasyNoCode : r.Token)));
                if (k == count - 1 && r.Special)
                    ApplyRunSpecial(cur, r.Special);
                if (keep && specials && to >= from)
                    ScanSpecialWord(i, r.Token, from, to - from + 1, J.Scanned, J.CRes, J.CLen,
                                    J.CP);
            }
            if (J.Marks && reach == INT_MAX) {
                if (FStrings->ParseMarks(i) == J.Marks)
                    FStrings->SetParseMarks(i, nullptr);
                J.Marks.reset();
            }
            if (J.Marks && pos <= len && pos - 1 >= nextMark) {
                J.Marks->Marks.push_back(TEasyParseMark{pos, reach, ContextOf(cur)});
                nextMark = pos - 1 + ParseMarkStep;
            }
        } while (pos <= len && pos <= Stop);
        if (pos <= len) {
            if (J.Bracketed >= 0 && BracketsNow()) {
                RescanBrackets(i, J.Bracketed, pos - 1);
                J.Bracketed = pos - 1;
            }
            return false;
        }
    }
    if (keep) {
        if (J.Marks)
            J.Marks->Length = len;
        FStrings->SetParseMarks(i, std::move(J.Marks));
        if (specials && !J.Scanned)
            ScanSpecialWord(i, -1, 1, 0, J.Scanned, J.CRes, J.CLen, J.CP);
        if (J.Bracketed >= 0 && BracketsNow())
            RescanBrackets(i, J.Bracketed, INT_MAX);
        else if (FNeedBrackets && FBlockUpdateCount == 0)
            ScanBrackets(i);
    }
    if (codesWanted) {
        if (UrlMarksActive())
            MarkUrls(i);
        if (LiveSpellActive())
            MarkMisspelledWords(i);
    }
    return true;
}

bool TCustomEasyEditSource::ParseLineFromMark(int i, TEasyParseCursor &cur, uint32_t startCtx,
                                              bool specials)
{
    // Only long lines keep checkpoints.
    if (!FParser || FStrings->LineLength(i) < LongLineLength)
        return false;
    const std::shared_ptr<TEasyLineParseMarks> held = FStrings->ParseMarks(i);
    const TEasyLineEdit ed = FStrings->PendingEdit(i);
    if (!held || !(ed.Valid || held->Unbracketed.Valid))
        return false;
    // Checkpoints still to move are moved now unless this parse leaves them to a later one
    // (a Replace All's next stretch before them).
    struct SettleUnlessKept {
        TEasyLineParseMarks &M;
        bool Keep = false;
        ~SettleUnlessKept()
        {
            if (!Keep)
                M.Settle();
        }
    } settle{*held};
    if (!FSpanEdits)
        held->Settle();
    // Only the checkpoints before those still to move are in order with the rest.
    const auto settledEnd = [&] {
        return held->Marks.begin() + ptrdiff_t(std::min(held->ShiftFrom(), held->Marks.size()));
    };
    // Special words are not kept inside a block update: a whole parse makes them.
    if (specials && held->Unbracketed.Valid)
        return false;
    TEasyLineParseMarks &m = *held;
    const int len = FStrings->LineLength(i);
    // The brackets to list again: of the edits parsed inside a block and of this one.
    TEasyLineEdit bracketEdit = m.Unbracketed;
    if (ed.Valid)
        MergeLineEdit(bracketEdit, ed.Start, ed.OldEnd - ed.Start,
                      ed.OldEnd - ed.Start + ed.Delta);
    const bool bracketsNow = FNeedBrackets && FBlockUpdateCount == 0 && !FSpanEdits;
    if (!ed.Valid) {
        // Parsed inside a block update and not edited since: only its brackets are
        // behind.
        int codeLen = 0;
        const bool withCodes = FStrings->CachedData(i, codeLen) != nullptr;
        if (m.Length != len || (withCodes && codeLen != len) ||
            m.StartContext != startCtx)
            return false;
        if (FBlockUpdateCount == 0) {
            if (FNeedBrackets)
                ScanBracketsAfterEdit(i, bracketEdit);
            m.Unbracketed = TEasyLineEdit();
        }
        cur = CursorOf(FStrings->EndContext(i));
        return true;
    }
    // Without cached codes the line is in no view: only what is kept beside it is
    // brought up to date, and its codes are made when it is shown. (A line kept by
    // windows has no codes of the whole line: its windows from the edit on are made
    // again when read.)
    int dataLen = 0;
    const bool codes = FStrings->CachedData(i, dataLen) != nullptr;
    if (m.Length + ed.Delta != len || (codes && dataLen != len) || len < LongLineLength ||
        m.StartContext != startCtx)
        return false;
    // Special words are kept with their shown column, which tab expansion makes depend on
    // all the text before them: only a line without tabs moves them by the edit's length.
    if (specials && NeedTabs() && FStrings->LineHasTab(i))
        return false;
    const bool urls = codes && UrlMarksActive();
    const bool spell = codes && LiveSpellActive();
    const TCharSet linkChars = UrlChars + WordChars;
    const int X = ed.Start;

    // Resume where nothing read so far depends on the changed text, and not
    // inside a link or a spelled word that touches it (their marks are redone
    // whole, from codes parsed afresh).
    int u0 = std::min(X, len);
    if (urls || spell) {
        const QStringView whole = FStrings->LineView(i);
        for (bool moved = true; moved;) {
            moved = false;
            for (; urls && u0 > 0 && linkChars.Contains(whole[u0 - 1]); moved = true)
                --u0;
            for (; spell && u0 > 0 && !FSpellDelims.Contains(whole[u0 - 1]); moved = true)
                --u0;
        }
    }
    std::vector<TEasyParseMark> &old = m.Marks;
    int k = int(std::upper_bound(old.begin(), settledEnd(), u0,
                                 [](int v, const TEasyParseMark &a) { return v < a.Pos - 1; }) -
                old.begin()) -
            1;
    while (k >= 0 && old[size_t(k)].Reach >= X)
        --k;
    // The line's end context before this parse, and its checkpoints from where the
    // rest of the line will be taken over.
    const uint32_t oldEnd = FStrings->EndContext(i);
    // The checkpoints up to k stay; the resumed parse makes those between it and where
    // it is back in step with the old parse (fresh), and the old ones from there (taken
    // on) are moved by the edit. Done in place once the parse stands: with a replacement
    // every few thousand characters of a very long line, copying all of them for every
    // edit was the bulk of a Replace All's writing.
    std::vector<TEasyParseMark> fresh;
    size_t takenFrom = old.size();
    int takenReach = -1;
    int pos = 1, reach = -1;
    if (k >= 0) {
        const TEasyParseMark &r = old[size_t(k)];
        pos = r.Pos;
        reach = r.Reach;
        cur = CursorOf(r.Context);
    }
    const int resumeAt = pos - 1;
    const int newEnd = ed.OldEnd + ed.Delta; // the unchanged rest begins here now
    // The parse reads from there on: of a very long line that is decoded as it goes.
    TEasyParseText line(*FStrings, i, resumeAt);
    auto isLink = [&](int k) { return linkChars.Contains(line.Text()[k]); };
    auto inWord = [&](int k) { return !FSpellDelims.Contains(line.Text()[k]); };
    size_t j =
        size_t(std::lower_bound(old.begin(), settledEnd(), ed.OldEnd,
                                [](const TEasyParseMark &a, int v) { return a.Pos - 1 < v; }) -
               old.begin());
    j = std::max(j, size_t(k + 1));

    FParser->SetCurrentLine(i);
    // The resumed parse starts in the middle of the line, where the parser would take
    // the text for the one it last started on: runs it remembered there may have been
    // edited in place since (a character replaced by another keeps the line's length
    // and buffer).
    TEasyRuleMatcher::NewText();
    QChar *out = codes ? FStrings->MutableData(i) : nullptr;
    int nextMark = pos - 1 + ParseMarkStep;
    int regionEnd = len;
    bool marksValid = true;
    std::vector<TEasySpecialWordItem> highlightWords, collapseWords;
    int cRes = -1, cLen = -1, cP = -1;
    do {
        int from, to;
        int tok = 0;
        if (!line.Step(cur, pos, reach,
                       [&] { tok = ParseRun(line.Text(), out, pos, cur, from, to, reach); }))
            continue; // a rule read further than what was decoded: again, with all of it
        if (reach == INT_MAX)
            marksValid = false;
        if (specials && to >= from) {
            TEasySpecialWordItem o;
            bool hl = false, col = false;
            if (MakeSpecialWord(i, tok, from, to - from + 1, cRes, cLen, cP, o, hl, col)) {
                if (hl)
                    highlightWords.push_back(o);
                if (col)
                    collapseWords.push_back(o);
            }
        }
        if (pos > len)
            break;
        if (marksValid && pos - 1 >= newEnd) {
            if (j >= m.ShiftFrom() && j < old.size())
                m.Settle(); // the parse ran on into checkpoints still to move
            while (j < old.size() && old[j].Pos + ed.Delta < pos) {
                ++j;
                if (j >= m.ShiftFrom() && j < old.size())
                    m.Settle();
            }
            // The rest is taken over only where no link or spelled word runs across
            // its start (a word there begins after a character kept from before).
            const bool wordBreak = !inWord(pos - 1) || (pos - 1 > newEnd && !inWord(pos - 2));
            if (j < old.size() && old[j].Pos + ed.Delta == pos &&
                old[j].Context == ContextOf(cur) && !(urls && isLink(pos - 2) && isLink(pos - 1)) &&
                !(spell && !wordBreak)) {
                // The parse is back in step with the old one: the rest of the
                // line, its codes and its end values are as they were.
                regionEnd = pos - 1;
                takenFrom = j;
                takenReach = reach;
                cur = CursorOf(oldEnd);
                break;
            }
        }
        if (pos - 1 >= nextMark) {
            fresh.push_back(TEasyParseMark{pos, reach, ContextOf(cur)});
            nextMark = pos - 1 + ParseMarkStep;
        }
    } while (pos <= len);
    if (specials &&
        !SpliceSpecialWords(i, resumeAt, regionEnd, ed.Delta, highlightWords, collapseWords)) {
        // Back to the line's start values for a whole parse.
        cur = CursorOf(startCtx);
        return false;
    }
    m.Length = len;
    {
        // Each taken-on checkpoint depends at least on what those before it did. Inside a
        // Replace All they are moved at its end with those of its other stretches; any of
        // them this parse made afresh are moved first.
        if (m.ShiftFrom() < takenFrom)
            m.Settle();
        if (FSpanEdits) {
            if (takenFrom < old.size())
                m.Shifts.push_back({takenFrom, ed.Delta, takenReach});
        } else {
            int r = takenReach;
            for (size_t t = takenFrom; t < old.size(); ++t) {
                TEasyParseMark &mk = old[t];
                mk.Pos += ed.Delta;
                r = std::max(r, mk.Reach + ed.Delta);
                mk.Reach = r;
            }
            m.Moved += qint64(old.size() - std::min(takenFrom, old.size()));
        }
        const auto at = old.begin() + (k + 1);
        const ptrdiff_t replaced = ptrdiff_t(takenFrom) - (k + 1);
        const ptrdiff_t grow = ptrdiff_t(fresh.size()) - replaced;
        if (grow > 0)
            old.insert(at + replaced, size_t(grow), TEasyParseMark{});
        else if (grow < 0)
            old.erase(at + ptrdiff_t(fresh.size()), at + replaced);
        std::copy(fresh.begin(), fresh.end(), old.begin() + (k + 1));
        for (TEasyLineParseMarks::TShift &w : m.Shifts)
            w.From = size_t(ptrdiff_t(w.From) + grow);
        settle.Keep = FSpanEdits;
    }
    FStrings->SetParseMarks(i, marksValid ? held : nullptr);
    if (urls)
        MarkUrls(i, resumeAt, regionEnd);
    if (spell) {
        // Link marking may have rewritten codes back to the start of a link.
        int from = resumeAt;
        while (urls && from > 0 && isLink(from - 1))
            --from;
        MarkMisspelledWords(i, from, regionEnd);
    }
    if (bracketsNow)
        ScanBracketsAfterEdit(i, bracketEdit);
    m.Unbracketed = FBlockUpdateCount > 0 ? bracketEdit : TEasyLineEdit();
    if (FSpanEdits)
        ++FSpanResumed;
    return true;
}

void TCustomEasyEditSource::MarkUrls(int Line, int From, int To)
{
    // Only codes of the whole line are marked here (a window is marked as it is made).
    int dataLen = 0;
    FStrings->DataPtr(Line, dataLen);
    if (dataLen == 0 || dataLen != FStrings->LineLength(Line))
        return;
    const QStringView text = FStrings->LineView(Line);
    const TCharSet linkChars = UrlChars + WordChars;
    const char16_t code = char16_t(UrlStyleCode());
    const int n = int(text.size());
    int i = std::clamp(From, 0, n);
    while (i > 0 && linkChars.Contains(text[i - 1]))
        --i;
    const int stop = std::min(To, n);
    QChar *codes = nullptr;
    while (i < n && i < stop) {
        if (!linkChars.Contains(text[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && linkChars.Contains(text[j]))
            ++j;
        if (IsHyperLink(text.mid(i, j - i).toString())) {
            if (!codes)
                codes = FStrings->MutableData(Line);
            for (int k = i; k < j; ++k)
                codes[k] = QChar(code);
        }
        i = j;
    }
}

void TCustomEasyEditSource::MarkMisspelledWords(int Line)
{
    if (FStrings->WindowedCodes(Line))
        return; // a window is marked as it is made
    const QString text = FStrings->GetStr(Line);
    QString codes = FStrings->GetStrData(Line);
    if (codes.size() < text.size())
        codes.append(QString(text.size() - codes.size(), QChar(EasyNoCode)));
    bool changed = false;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (FSpellDelims.Contains(text[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !FSpellDelims.Contains(text[j]))
            ++j;
        char16_t first = codes[i].unicode();
        if (SpellsCode(first, false) && !DoWordSpell(text.mid(i, j - i))) {
            const char16_t mark = MisspelledCode(first);
            for (int k = i; k < j; ++k)
                codes[k] = QChar(mark);
            changed = true;
        }
        i = j;
    }
    if (changed)
        FStrings->SetStrData(Line, codes);
}

void TCustomEasyEditSource::MarkMisspelledWords(int Line, int From, int To)
{
    int dataLen = 0;
    const QChar *data = FStrings->DataPtr(Line, dataLen);
    if (dataLen == 0 || dataLen != FStrings->LineLength(Line))
        return;
    const QStringView text = FStrings->LineView(Line);
    const int n = int(text.size());
    QChar *codes = nullptr;
    int i = std::clamp(From, 0, n);
    while (i > 0 && !FSpellDelims.Contains(text[i - 1]))
        --i;
    const int stop = std::min(To, n);
    while (i < n && i < stop) {
        if (FSpellDelims.Contains(text[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !FSpellDelims.Contains(text[j]))
            ++j;
        char16_t first = (codes ? codes : data)[i].unicode();
        if (SpellsCode(first, true) && !DoWordSpell(text.mid(i, j - i).toString())) {
            if (!codes)
                codes = FStrings->MutableData(Line);
            const char16_t mark = MisspelledCode(first);
            for (int k = i; k < j; ++k)
                codes[k] = QChar(mark);
        }
        i = j;
    }
}

// ---------------------------------------------------------------------------
// Columns

int TCustomEasyEditSource::GetRealChar(int Line, int Char) const
{
    if (!NeedTabs() || Char == INT_MAX || !FStrings->LineHasTab(Line))
        return Char;
    return FTabStopList.PosToRealPos(FStrings->LineView(Line), Char);
}

int TCustomEasyEditSource::GetRelativeChar(int Line, int Char) const
{
    if (!NeedTabs() || Char == INT_MAX || !FStrings->LineHasTab(Line))
        return Char;
    return FTabStopList.RealPosToPos(FStrings->LineView(Line), Char);
}

int TCustomEasyEditSource::GetRelativeCharCache(int Line, int Char, int LenS, int &cacheRes,
                                                int &cacheLen, int &cacheP) const
{
    if (!NeedTabs() || Char == INT_MAX || !FStrings->LineHasTab(Line))
        return Char;
    if (cacheRes == -1 || cacheP != 0)
        return FTabStopList.RealPosToPosCache(FStrings->LineView(Line), Char, LenS, cacheRes,
                                              cacheLen, cacheP);
    return Char;
}

int TCustomEasyEditSource::LineEndCol(int Line) const
{
    return FStrings->LineLength(Line);
}

QPoint TCustomEasyEditSource::GetCharacterPos() const
{
    return QPoint(GetRealChar(FCurrentPosition.y(), FCurrentPosition.x()), FCurrentPosition.y());
}

void TCustomEasyEditSource::PlaceNavigateBackMark(int Line, int Char, QPoint OldPos, bool Forced)
{
    const TEasyNavigateBackLinesList &marks = FStrings->NavigateBackLines();
    if (Line < 0 || Line >= FStrings->Count() ||
        (marks.EditMarked() && Line == marks.CachedAddedLine()))
        return;
    FStrings->PlaceNavigateBackMark(Line, Char, OldPos, Forced);
}

// ---------------------------------------------------------------------------
// Files

bool TCustomEasyEditSource::LoadFromFile(const QString &AFileName)
{
    FileName = AFileName;
    QFile f(AFileName);
    if (!platform::openRegularForReading(f))
        return false;
    LoadFromStream(&f);
    return true;
}

void TCustomEasyEditSource::LoadFromStream(QIODevice *Stream)
{
    FStrings->LoadFromStream(Stream);
}

void TCustomEasyEditSource::SaveToStream(QIODevice *Stream)
{
    if (!(FOptions & srUndoAfterSave))
        FUndoList.Clear();
    WriteStoredText(Stream);
}

void TCustomEasyEditSource::WriteStoredText(QIODevice *Stream)
{
    // The stored text, tabs and all: the tab filter only serves the views.
    auto filter = std::move(FStrings->OnGet);
    FStrings->OnGet = nullptr;
    FStrings->SaveToStream(Stream);
    FStrings->OnGet = std::move(filter);
}

bool TCustomEasyEditSource::SaveToFile(const QString &AFileName)
{
    FileName = AFileName;
    platform::CheckedFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    WriteStoredText(&f);
    // A save that did not reach the disk keeps the undo history.
    if (!f.commit())
        return false;
    if (!(FOptions & srUndoAfterSave))
        FUndoList.Clear();
    SetJustSaved();
    return true;
}

bool TCustomEasyEditSource::SafeSaveToFile(const QString &AFileName)
{
    platform::CheckedFile f(AFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    WriteStoredText(&f);
    return f.commit();
}

// ---------------------------------------------------------------------------
// Undo, redo and macros

void TCustomEasyEditSource::AddUndoRecord(TEasyOperation Operation, TEasyUndoData *Data, int Value,
                                          uint8_t Class)
{
    TEasyUndoRecord r{Operation,
                      FCurOperation,
                      uint8_t(FLockUndoCount > 0 ? 1 : 0),
                      uint8_t(FSingleOperation ? 1 : 0),
                      Class,
                      Value,
                      Data};
    UndoList().Push(r);
    FSingleOperation = false;
}

void TCustomEasyEditSource::AddEditUndo(TEasyOperation Operation, int Value, uint8_t Class)
{
    if (FOptions & srUndoOnlyChanges) {
        auto *d = new TEasyUndoData;
        d->Pt = FCurrentPosition;
        d->Len = Value;
        AddUndoRecord(Operation, d, 0, Class);
    } else {
        AddUndoRecord(Operation, nullptr, Value, Class);
    }
}

void TCustomEasyEditSource::AddMacroRecord(TEasyOperation AOperation, TEasyUndoData *AData,
                                           int Value, uint8_t AMultiCharUndo)
{
    TEasyUndoRecord r{AOperation,
                      FCurOperation,
                      uint8_t(FLockUndoCount > 0 ? 1 : 0),
                      uint8_t(FSingleOperation ? 1 : 0),
                      AMultiCharUndo,
                      Value,
                      AData};
    FMacroList.Push(r);
}

void TCustomEasyEditSource::AddMacroRecordEx2(TEasyOperation AOperation, int ALen,
                                              uint8_t AMultiCharUndo)
{
    switch (AOperation) {
    case oprMacroNavigating:
    case oprMacroDelete:
    case oprMacroProcessBlock:
    case oprMacroSetSelection:
    case oprMacroProcessKey: {
        auto *d = new TEasyUndoData;
        d->DeltaX = ALen;
        AddMacroRecord(AOperation, d, 0, 0);
        return;
    }
    default:
        break;
    }
    if (FOptions & srUndoOnlyChanges) {
        auto *d = new TEasyUndoData;
        d->Pt = FCurrentPosition;
        d->Len = ALen;
        AddMacroRecord(AOperation, d, 0, AMultiCharUndo);
    } else {
        AddMacroRecord(AOperation, nullptr, ALen, AMultiCharUndo);
    }
}

void TCustomEasyEditSource::LockUndo()
{
    ++FLockUndoCount;
}

void TCustomEasyEditSource::UnlockUndo()
{
    // An unpaired unlock is ignored, so the count never goes negative.
    if (FLockUndoCount <= 0)
        return;
    if (--FLockUndoCount > 0)
        return;
    if (FOptions & srAllowUndo) {
        AddUndoRecord(oprBlockUndo, nullptr, 0, 0);
        if (FMacroState == TEasyEditSourceMacroState::csRecordingMacro)
            AddMacroRecord(oprBlockUndo, nullptr, 0, 0);
    }
}

static bool HasRealRecord(const TEasyUndoList &L)
{
    for (int i = 0; i < L.Count(); ++i)
        if (!TEasyUndoList::IsBareMove(L.At(i)))
            return true;
    return false;
}

bool TCustomEasyEditSource::UndoAvailable() const
{
    return (FOptions & srAllowUndo) && HasRealRecord(FUndoList);
}

bool TCustomEasyEditSource::RedoAvailable() const
{
    return (FOptions & srAllowUndo) && HasRealRecord(FRedoList);
}

void TCustomEasyEditSource::Undo()
{
    const bool playing = FMacroState == TEasyEditSourceMacroState::csPlayingMacro;
    const bool have = (FOptions & srAllowUndo) && UndoList().Count() > 0;
    if (!have && !(playing && FMacroList.CurItem < FMacroList.Count()))
        return;
    if (IsReadOnly())
        return;
    FlagGuard inUndo(FInUndo, playing ? FInUndo : !FInUndo);
    FlagGuard running(FUndoRunning, true);
    UndoStep();
}

void TCustomEasyEditSource::Redo()
{
    FlagGuard swap(FInUndo, !FInUndo);
    Undo();
}

void TCustomEasyEditSource::UndoStep()
{
    const bool playing = FMacroState == TEasyEditSourceMacroState::csPlayingMacro;
    TEasyUndoList &L = playing ? FMacroList : RedoList();
    auto hasCur = [&] { return playing ? L.CurItem < L.Count() : L.Count() > 0; };
    auto cur = [&]() -> TEasyUndoRecord { return playing ? L.At(L.CurItem) : L.Last(); };
    auto consume = [&] {
        if (playing)
            ++L.CurItem;
        else
            L.DropLast();
    };

    // The caret itself goes back to the restored text inside the step (below), as a
    // recorded move: a move behind the records' back would shift every relative record
    // of the opposite list, and the next redo would change the wrong characters.
    struct SelectionFix {
        TCustomEasyEditSource *S;
        TEasyOperation K = oprNavigate;
        ~SelectionFix()
        {
            if (S->FDelUndoFixFlag) {
                // Only text the user deleted comes back selected, from where it was
                // deleted. Deletions made by an undo (a redo of typing) carry no
                // selection, and their records already put the caret where the
                // typing had left it; moving it to the first restored piece would
                // misplace every following redo.
                int len = S->FDelUndoFixLen + S->FDelUndoFixNlLen;
                if (S->FDelUndoFixLen < 1 || K == oprOther)
                    len = 0;
                if (S->OnUndoSelection)
                    S->OnUndoSelection(S->FDelUndoFixPos, len);
                S->FDelUndoFixFlag = false;
                S->FDelUndoFixIsMultiline = false;
                S->FDelUndoFixLen = 0;
            }
            S->FDelUndoFixNlLen = 0;
        }
    } fix{this};

    while (hasCur() && TEasyUndoList::IsBareMove(cur())) {
        {
            Update u(this, oprNavigate);
            FChangedState |= csUndo;
            ExecuteUndoRecord(cur());
        }
        consume();
    }
    if (!hasCur())
        return;
    const TEasyOperation K = cur().UpdateKind;
    fix.K = K;
    int C = -1;
    bool firstOfStep = true;
    Update u(this, K);
    struct Block {
        TCustomEasyEditSource *S;
        Block(TCustomEasyEditSource *s) : S(s) { S->BeginBlockUpdate(); }
        ~Block() { S->EndBlockUpdate(); }
    };
    // The step's edits are parsed once, when the block ends. A replacement of stretches
    // parses each of its own and is left out of the block: at its end, all the text
    // between its first and last stretch would be parsed again.
    std::optional<Block> block;
    while (hasCur()) {
        FChangedState |= csUndo;
        const TEasyUndoRecord R = cur();
        if (R.UpdateKind != K && !R.Grouped)
            break;
        if (C < 0 && R.Class != 0)
            C = R.Class;
        if (R.Operation == oprBlockUndo && !firstOfStep)
            break;
        if (!block && R.Operation != oprReplaceSpans && R.Operation != oprBlockUndo &&
            !TEasyUndoList::IsBareMove(R) && R.Operation != oprNavigate)
            block.emplace(this);
        ExecuteUndoRecord(R);
        consume();
        if (playing)
            break;
        firstOfStep = false;
        if (R.First && !R.Grouped && !(FOptions & srGroupUndo)) {
            if (!hasCur() || C < 0)
                break;
            const TEasyUndoRecord next = cur();
            bool go = next.Class == C;
            if (!go && next.Operation == oprNavigate && L.Count() >= 2)
                go = L.At(L.Count() - 2).Class == C;
            if (!go)
                break;
        }
    }
    if (FDelUndoFixFlag && FDelUndoFixLen >= 1)
        JumpTo(FDelUndoFixPos.x(), FDelUndoFixPos.y());
}

void TCustomEasyEditSource::ExecuteUndoRecord(const TEasyUndoRecord &R)
{
    const bool playing = FMacroState == TEasyEditSourceMacroState::csPlayingMacro;
    TEasyOperation op = R.Operation;
    if (playing) {
        switch (op) {
        case oprInsert:
            op = oprDelete;
            break;
        case oprDelete:
            op = oprInsert;
            break;
        case oprJoin:
            op = oprBreak;
            break;
        case oprBreak:
            op = oprJoin;
            break;
        default:
            break;
        }
    }
    if ((FOptions & srUndoOnlyChanges) && !playing && R.Data &&
        (op == oprInsert || op == oprDelete || op == oprJoin || op == oprBreak))
        JumpTo(R.Data->Pt.x(), R.Data->Pt.y());
    const int code = R.Data ? R.Data->DeltaX : 0;
    switch (op) {
    case oprNavigate:
        if (R.Data) {
            if (playing)
                Navigate(R.Data->DeltaX, R.Data->DeltaY);
            else
                Navigate(-R.Data->DeltaX, -R.Data->DeltaY);
        } else {
            AddUndoRecord(oprNavigate, nullptr, 0, 0);
        }
        break;
    case oprInsert: {
        int len = R.Value;
        if (R.Data)
            len = R.Data->Len > 0 ? R.Data->Len : int(R.Data->AString.size());
        DeleteString(len);
        break;
    }
    case oprDelete:
        if (!R.Data)
            break;
        if (!FDelUndoFixFlag) {
            FDelUndoFixPos = R.Data->Pt;
            FDelUndoFixFlag = true;
        }
        FDelUndoFixLen += R.Data->Sel;
        InsertStringWithData(R.Data->AString, R.Data->AData);
        break;
    case oprJoin:
        FDelUndoFixNlLen += 2;
        FUndoBreakTakesFold = (R.Data ? R.Data->Len : R.Value) == 1;
        BreakString();
        FUndoBreakTakesFold = false;
        break;
    case oprDeleteBlock:
        if (!R.Data || !R.Data->Lines)
            break;
        if (!FDelUndoFixFlag) {
            FDelUndoFixPos = R.Data->Pt;
            FDelUndoFixFlag = true;
        }
        FDelUndoFixLen += R.Data->Sel;
        RestoreLines(R.Data->Pt.y(), R.Data->Lines);
        break;
    case oprInsertBlock:
        if (R.Data)
            RemoveLines(R.Data->Pt.y(), R.Data->Len);
        break;
    case oprBreak:
        JoinStrings();
        break;
    case oprBlockUndo:
        AddUndoRecord(oprBlockUndo, nullptr, 0, 0);
        break;
    case oprReplaceSpans: {
        if (!R.Data)
            break;
        // The stretches as they stand give way to the texts they replaced; that edit's own
        // record is the way back.
        std::vector<TEasySpanReplacement> back;
        back.reserve(R.Data->Spans.size());
        qsizetype at = 0;
        for (const TEasySpanEdit &e : R.Data->Spans) {
            back.push_back({e.Pos, e.Len, R.Data->AString.mid(at, e.OldLen)});
            at += e.OldLen;
        }
        // The caret stays: a move to another line would trim the trailing blanks of the
        // line it leaves, and Redo would not give back the text exactly.
        ReplaceInLine(R.Data->Pt.y(), back);
        break;
    }
    case oprUpdateData:
        if (R.Data) {
            UpdateData(R.Data->Pt, R.Data->AData);
            AddChange(0, INT_MAX, R.Data->Pt.y(), R.Data->Pt.y(), false);
        }
        break;
    case oprMacroNavigating:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(1, code, nullptr);
        break;
    case oprMacroDelete:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(4, code, nullptr);
        break;
    case oprMacroProcessBlock:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(3, code, nullptr);
        break;
    case oprMacroSetSelection:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(6, code, nullptr);
        break;
    case oprMacroProcessKey:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(5, code, nullptr);
        break;
    case oprKeyPressDoInsertString:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(7, code, R.Data);
        break;
    case oprMacroSelectBlock:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(2, code, R.Data);
        break;
    case oprMacroFind:
        if (OnExecuteMacroOperation)
            OnExecuteMacroOperation(8, 0, R.Data);
        break;
    default:
        break;
    }
}

void TCustomEasyEditSource::StartRecordingMacro()
{
    FMacroList.Clear();
    FMacroList.CurItem = 0;
    FMacroState = TEasyEditSourceMacroState::csRecordingMacro;
}

void TCustomEasyEditSource::StopRecordingMacro()
{
    FMacroState = TEasyEditSourceMacroState::csNoAction;
}

void TCustomEasyEditSource::PlayMacro()
{
    struct Reset {
        TEasyEditSourceMacroState &S;
        ~Reset() { S = TEasyEditSourceMacroState::csNoAction; }
    } reset{FMacroState};
    FMacroState = TEasyEditSourceMacroState::csPlayingMacro;
    FMacroList.CurItem = 0;
    const int n = FMacroList.Count();
    for (int k = 0; k < n; ++k)
        Undo();
}

} // namespace editor
