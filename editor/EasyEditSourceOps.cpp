// Caret movements and text primitives of the edit source.

#include "editor/EasyEditSource.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace editor {

namespace {

// Raises a counter for as long as the scope lasts. The destructor lowers it on early returns too,
// so an edit method can leave at any point without unbalancing the count.
struct CountGuard {
    int &C;
    explicit CountGuard(int &c) : C(c) { ++C; }
    ~CountGuard() { --C; }
};

// Gives a flag a value for one scope and then puts back what it held before, rather than plain
// false, so scopes can nest.
struct SetFor {
    bool &Flag;
    bool Old;
    SetFor(bool &F, bool V) : Flag(F), Old(F) { Flag = V; }
    ~SetFor() { Flag = Old; }
};

// Characters up to code 32 count as blank, which takes in tabs and the other control characters.
// An empty text is blank as well.
bool IsBlankText(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Caret

void TCustomEasyEditSource::Navigate(int DeltaX, int DeltaY)
{
    // The old position is taken only while no update is open. The moves made inside one update
    // therefore leave it at the place where the caret stood when the update began.
    if (FUpdateCount == 0)
        FOldPosition = FCurrentPosition;
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    if (DeltaX < 0 && X + DeltaX < 0)
        DeltaX = -X;
    if (DeltaY < 0 && Y + DeltaY < 0)
        DeltaY = -Y;
    const int n = FStrings->Count();
    bool clamped = false;
    if ((!(FOptions & srBeyondEof) || FUsePages) && (long long)Y + DeltaY >= n) {
        DeltaY = n == 0 ? -Y : n - 1 - Y;
        clamped = true;
    }
    const bool playing = FMacroState == TEasyEditSourceMacroState::csPlayingMacro;
    // An undo outside macro playback must put the caret exactly where it was recorded, even past
    // the end of a line, so the cut to the line's end below is not applied to it.
    const bool exactUndo = FUndoRunning && !playing;
    const int ty = Y + DeltaY;
    // The limit is the end column of the target line, not of the line being left.
    const int L = GetRelativeChar(ty, LineEndCol(ty));
    if ((long long)X + DeltaX > L) {
        if ((FOptions & srBeyondEol) || TemplateInsFlag) {
            // The wanted step goes out in the record and is read back from it, so whatever handles
            // the operation can change the step before it is taken.
            TEasyOperationRec op;
            op.Operation = oprNavigate;
            op.Pt = op.Pt2 = QPoint(DeltaX, DeltaY);
            Send(&op);
            DeltaX = op.Pt.x();
            DeltaY = op.Pt.y();
        } else if (!exactUndo) {
            DeltaX = L - X;
        }
    }
    // A vertical step that was cut short ends at the end of the last line, whatever column was
    // asked for. This also overrides the step read back above.
    if (clamped)
        DeltaX = L - X;
    const int tx = X + DeltaX;
    int alen = 0, dif = 0;
    // With srAlwaysOnTabs the caret may not rest inside a tab, so it goes to the nearer edge, and
    // to the left one on a tie. For a tab 4 columns wide alen is 3: dif 1 or 2 goes back to its
    // start, dif 3 goes 1 forward to its end. INT_MAX is kept out because it stands for an
    // unbounded column, not a place in the line.
    if ((FOptions & srAlwaysOnTabs) && (FOptions & srUseTab) && tx != INT_MAX &&
        FStrings->LineHasTab(Y + DeltaY)) {
        FTabStopList.PosToRealPos(FStrings->LineView(Y + DeltaY), tx, alen, dif);
        if (dif > 0)
            DeltaX += dif > (alen + 1) / 2 ? alen + 1 - dif : -dif;
    } else if (CaretInHiddenMark(tx, Y + DeltaY, dif, alen, true)) {
        // The mark of a folded line is snapped like a tab. For "..." after a line ending at column
        // 10, column 11 goes back to 10 and column 12 forward to 13.
        DeltaX += dif > (alen + 1) / 2 ? alen + 1 - dif : -dif;
    }
    // When nothing is left of the step, an update still runs with FPosFlag set, but no undo record
    // is added and the line is not trimmed.
    if (DeltaX == 0 && DeltaY == 0) {
        Update u(this, oprNavigate);
        FPosFlag = true;
        return;
    }
    Update u(this, oprNavigate);
    // Leaving a line trims its trailing blanks, and this must happen while the caret is still on
    // that line. The trim may itself call JumpTo on the same line; DeltaY is 0 there, so it does
    // not come back into this branch.
    if (DeltaY != 0) {
        const bool editBefore = FChangedState & csEdit;
        const bool trimmed = TrimTrailingSpaces(!(FOptions & srBeyondEol));
        // Marks an update in which the trim was the first edit. That is asked only with
        // srBeyondEol, where the trim is made without an undo record.
        if (trimmed && (FOptions & srBeyondEol) && !editBefore)
            FChangedState |= csLineTrimmed;
    }
    FCurrentPosition += QPoint(DeltaX, DeltaY);
    if (FOptions & srAllowUndo) {
        TEasyUndoData *data = nullptr;
        // The step is stored when it belongs to an insertion or when undo keeps plain caret moves
        // too. Otherwise the record is added without data.
        if (FCurOperation == oprInsert || !(FOptions & srUndoOnlyChanges)) {
            data = new TEasyUndoData;
            data->DeltaX = DeltaX;
            data->DeltaY = DeltaY;
        }
        AddUndoRecord(oprNavigate, data, 0, 0);
    }
    const int ny = FCurrentPosition.y();
    // Only a jump opens the fold around a hidden target line. A plain step leaves folds as they
    // are.
    if (FJumpFlag && ny < FStrings->Count() && !FStrings->GetLineVisible(ny) &&
        !DoNotExpandLinesAutomatically) {
        FStrings->ExpandEnclosingFold(ny);
        LinesCollapseChanged();
    }
}

// Turns an absolute position into a relative step for Navigate, with FJumpFlag set so that a
// folded target line is opened.
void TCustomEasyEditSource::JumpTo(int Char, int Line)
{
    const bool old = FJumpFlag;
    FJumpFlag = true;
    // The old value is put back, not false, because jumps nest: Navigate can trim the line being
    // left, the trim jumps as well, and the outer jump still needs the flag when it reaches the
    // fold check at its end.
    struct Restore {
        bool &F;
        bool V;
        ~Restore() { F = V; }
    } restore{FJumpFlag, old};
    // Char may be INT_MAX, meaning as far right as possible, so the difference is taken in 64 bits
    // and clamped before it becomes an int again.
    const long long dx = (long long)Char - FCurrentPosition.x();
    Navigate(int(std::clamp<long long>(dx, INT_MIN, INT_MAX)), Line - FCurrentPosition.y());
}

// Steps one column left, but takes a tab or a fold mark in one go, and may go on to the end of the
// line above.
void TCustomEasyEditSource::MoveLeft()
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    int alen = 0, dif = 0;
    if (LineTabs(Y) && X > 0 &&
        (!(FOptions & srCursorThroughTabs) || (FOptions & srAlwaysOnTabs))) {
        // Looks at the column to the left. If that lies dif columns into a tab, dif + 1 steps
        // reach the tab's start: for a tab over columns 4 to 7 and the caret at 8, column 7 gives
        // dif 3 and the caret goes 4 back, to 4.
        FTabStopList.PosToRealPos(FStrings->LineView(Y), X - 1, alen, dif);
        if (dif > 0) {
            Navigate(-dif - 1, 0);
            return;
        }
    }
    // The end of the mark is not checked here, so from any column past the line's end the step
    // leads back to the end of the text.
    if (X > 0 && CaretInHiddenMark(X - 1, Y, dif, alen, false) && dif > 0) {
        Navigate(-dif - 1, 0);
        return;
    }
    if (X > 0 || !(FOptions & srMoveUpAtLineBegin))
        Navigate(-1, 0);
    else if (Y > 0)
        JumpTo(GetRelativeChar(Y - 1, LineEndCol(Y - 1)), Y - 1);
}

// The mirror of MoveLeft. Force takes a tab as a whole even where srCursorThroughTabs would let
// the caret walk through it.
void TCustomEasyEditSource::MoveRightEx(bool Force)
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    int alen = 0, dif = 0;
    if (LineTabs(Y) &&
        (Force || !(FOptions & srCursorThroughTabs) || (FOptions & srAlwaysOnTabs))) {
        FTabStopList.PosToRealPos(FStrings->LineView(Y), X + 1, alen, dif);
        if (dif > 0) {
            // Reaches the column just behind the tab. For a tab over columns 4 to 7 and the caret
            // at 4, column 5 gives dif 1 and alen 3, so the step is 3 - 1 + 2 = 4 and ends at 8.
            Navigate(alen - dif + 2, 0);
            return;
        }
    }
    if (CaretInHiddenMark(X + 1, Y, dif, alen, false) && dif > 0) {
        Navigate(alen - dif + 2, 0);
        return;
    }
    // The caret goes down only if a line follows or srBeyondEof lets it stand below the last one.
    // Otherwise it takes the plain step, which Navigate limits.
    if ((FOptions & srMoveDownAtLineEnd) && X >= GetRelativeChar(Y, LineEndCol(Y)) &&
        (Y < FStrings->Count() - 1 || (FOptions & srBeyondEof))) {
        JumpTo(0, Y + 1);
        return;
    }
    Navigate(1, 0);
}

// Tells whether a column falls in the mark shown behind a collapsed line. Dif and ALen get the
// meaning PosToRealPos gives them for a tab, so callers use the same arithmetic for both; on false
// they are left untouched. With CheckEnd, a mark "..." after column 10 covers columns 11 and 12,
// its edges 10 and 13 being ordinary places. Without it, each column past 10 counts.
bool TCustomEasyEditSource::CaretInHiddenMark(int Char, int Line, int &Dif, int &ALen,
                                              bool CheckEnd) const
{
    if (!UseCollapsingMarks || !(FOptions & srAllowHiddenLines) || !FStrings->GetCollapsed(Line))
        return false;
    QString mark = FStrings->GetHiddenMark(Line);
    if (mark.isEmpty())
        mark = QStringLiteral("...");
    const int N = int(mark.size());
    const int T = GetRelativeChar(Line, LineEndCol(Line));
    if (Char > T && (!CheckEnd || Char < T + N)) {
        Dif = Char - T;
        if (N > 0)
            ALen = N - 1;
        return true;
    }
    return false;
}

void TCustomEasyEditSource::EnsureCaretLine()
{
    const int Y = FCurrentPosition.y();
    if (Y < FStrings->Count())
        return;
    CountGuard own(FStringUpateCount);
    QStringList add;
    for (int k = FStrings->Count(); k <= Y; ++k)
        add << QString();
    FStrings->InsertStrings(FStrings->Count(), add);
    AddChange(0, INT_MAX, Y, INT_MAX, true);
}

// ---------------------------------------------------------------------------
// Words

bool TCustomEasyEditSource::IsDelimiter(const QString &s, int Index) const
{
    // Index is 1-based, and a position outside the text is not a delimiter.
    if (Index < 1 || Index > s.size())
        return false;
    return FDelimiters.Contains(s[Index - 1]);
}

namespace {

// The word at a character of a line read through At (1-based positions, as GetWord gives
// them), Len characters long.
template <typename Char>
void WordAt(int X, int Len, Char At, const TCharSet &Delimiters, int &ABegin, int &AEnd,
            TEasyWordSelType AType)
{
    // Positions outside the line answer false in both tests, so the walks below can ask about a
    // neighbour without checking the bounds first.
    auto isD = [&](int i) { return i >= 1 && i <= Len && Delimiters.Contains(At(i - 1)); };
    auto is1 = [&](int i) { return i >= 1 && i <= Len && At(i - 1).unicode() == 1; };
    // Starts at the character right of the column, or at the last one if the column is past the
    // end. Delimiters there are skipped to the left first: in "ab  cd" a start on the second blank
    // finds "ab".
    int i = std::min(X + 1, Len);
    const int fallback = i;
    while (i > 0 && isD(i))
        --i;
    bool firstStep = true;
    // A character with code 1 stops the walk: it never goes on from one, and steps onto one only
    // as its first step. The walk to the right below keeps the same rule.
    while (i - 1 >= 1 && !isD(i - 1) && !is1(i) && (firstStep || !is1(i - 1))) {
        --i;
        firstStep = false;
    }
    // Only delimiters lie to the left, so the search starts over and goes right. In "  cd" from
    // column 0 it finds the word at positions 3 to 4.
    if (i == 0)
        i = fallback;
    while (i <= Len && isD(i))
        ++i;
    // Nothing but delimiters: the results stay as the caller set them, which is 0 and 0 in
    // GetWord.
    if (i > Len)
        return;
    ABegin = i;
    firstStep = true;
    while (i < Len && !isD(i + 1) && !is1(i) && (firstStep || !is1(i + 1))) {
        ++i;
        firstStep = false;
    }
    // At counts from 0, so At(i) is the character after position i. For "ab  cd" the word ends at
    // 2; wsWordAndSpace takes one blank and ends at 3, wsToNextWord takes all delimiters and ends
    // at 4.
    if (AType == TEasyWordSelType::wsWordAndSpace) {
        if (i < Len && At(i) == u' ')
            ++i;
    } else if (AType == TEasyWordSelType::wsToNextWord) {
        while (i < Len && isD(i + 1))
            ++i;
    }
    AEnd = i;
}

} // namespace

// Gives the word as 1-based positions, both ends included, with 0 and 0 for no word. A one-letter
// word therefore has ABegin equal to AEnd, and callers must tell it from no word by ABegin being
// above 0.
void TCustomEasyEditSource::GetWord(QPoint APoint, int &ABegin, int &AEnd,
                                    TEasyWordSelType AType) const
{
    ABegin = AEnd = 0;
    if (APoint.x() < 0)
        return;
    if (LineTabs(APoint.y())) {
        // Tabs shown as blanks: the word is found in the line as shown.
        const QString s = FStrings->Borrow(APoint.y());
        WordAt(
            APoint.x(), int(s.size()), [&](int i) { return s[i]; }, FDelimiters, ABegin, AEnd,
            AType);
        return;
    }
    // Read where the word is: a very long line is not decoded whole for it.
    TEasyLineReader line(*FStrings, APoint.y());
    if (line.Length() == 0)
        return;
    WordAt(
        APoint.x(), line.Length(), [&](int i) { return line[i]; }, FDelimiters, ABegin, AEnd,
        AType);
}

QString TCustomEasyEditSource::GetTextAt(QPoint Pt, bool CheckWord) const
{
    const int y = Pt.y();
    // In a line with tabs the column counts in the line as shown, so the length, the character and
    // the word must all be taken from that same form.
    const bool shown = LineTabs(y);
    const int len = shown ? int(FStrings->Borrow(y).size()) : FStrings->LineLength(y);
    // With CheckWord the column itself must hold a word character. Without it GetWord may answer
    // with a word beside the column.
    if (CheckWord) {
        if (Pt.x() < 0 || Pt.x() >= len)
            return QString();
        const QChar c = shown ? FStrings->Borrow(y)[Pt.x()] : FStrings->LineSpan(y, Pt.x(), 1)[0];
        if (FDelimiters.Contains(c))
            return QString();
    }
    int b = 0, e = 0;
    GetWord(Pt, b, e, TEasyWordSelType::wsWord);
    // The second half lets one-letter words through while 0 and 0 falls out. Positions 3 to 5
    // become mid(2, 3).
    if (b < e || (b == e && b > 0)) {
        if (shown)
            return QStringView(FStrings->Borrow(y)).mid(b - 1, e - b + 1).toString();
        return FStrings->LineSpan(y, b - 1, e - b + 1).toString(); // a copy: the span is lent
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Text

bool TCustomEasyEditSource::CanChange(TEasyOperation, const QString &)
{
    // This body agrees to any edit. The edit methods that ask it do so before they change
    // anything, and give up the edit when the answer is false.
    return true;
}

void TCustomEasyEditSource::BeforeLineChange(int, int, TEasyOperation, int, const QString &) {}

void TCustomEasyEditSource::AfterLineChange(int, int, TEasyOperation) {}

bool TCustomEasyEditSource::RefusesEdit(int Line) const
{
    return IsReadOnly() || FStrings->GetLineReadOnly(Line);
}

// Gives the character index for the caret's column. Dif is how many columns the caret stands
// inside a tab, 0 if it is not in one. In a line without tabs the column is the index, and it can
// lie past the line's end, so callers must compare it with the length.
int TCustomEasyEditSource::CaretCharIndex(int &Dif) const
{
    Dif = 0;
    const int X = FCurrentPosition.x();
    if (X == INT_MAX || !LineTabs(FCurrentPosition.y()))
        return X;
    int alen = 0;
    return FTabStopList.PosToRealPos(FStrings->LineView(FCurrentPosition.y()), X, alen, Dif);
}

void TCustomEasyEditSource::StoreLine(int Line, const QString &S)
{
    FStrings->Put(Line, S);
}

// Parses the changed line again and reports what changed. When ReparseLine answers true, the
// reported range runs to the end of the text, as the lines below may now look different; otherwise
// it is this line alone.
void TCustomEasyEditSource::AfterTextChange(int Line, int FromX)
{
    const bool stateChanged = ReparseLine(Line);
    AddChange(FromX, INT_MAX, Line, stateChanged ? INT_MAX : Line, true);
}

void TCustomEasyEditSource::InsertStringWithData(const QString &S, const QString &Data,
                                                 bool DisableSpellingCheck)
{
    if (S.isEmpty() || RefusesEdit(FCurrentPosition.y()) || !CanChange(oprInsert, S))
        return;
    CountGuard own(FStringUpateCount);
    Update u(this, oprInsert);
    // The caret may stand below the last line, so its line has to exist before the line's length
    // and text are read.
    EnsureCaretLine();
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    // The line is only read until the edit: no copy of it on the typing path.
    const int oldLen = FStrings->LineLength(Y);
    int dif = 0;
    int P = CaretCharIndex(dif);
    // In the middle of a tab the text goes in front of the tab with dif blanks before it, so that
    // it starts at the caret's column. With a tab from column 4 and the caret at 6, two blanks
    // come first.
    const QString ins = dif > 0 ? QString(dif, u' ') + S : S;
    QString pad;
    // How far the caret stood past the line's end (in columns, as it moves).
    int padColumns = 0;
    if (oldLen < P || (NeedTabs() && dif == 0 && X > GetRelativeChar(Y, oldLen))) {
        // Pad up to the caret's column.
        QString raw = FStrings->GetStr(Y);
        const int target = NeedTabs() ? X : P;
        auto width = [&](const QString &t) {
            return NeedTabs() ? FTabStopList.RealPosToPos(t, int(t.size())) : int(t.size());
        };
        // A blank line may be padded with tabs as long as they do not pass the target, and blanks
        // do the rest. With tab stops every 4 columns, an empty line and the caret at 10, that
        // gives two tabs and two blanks.
        if (IsBlankText(raw) && (FOptions & srTabIndent) && (FOptions & srOptimalFill)) {
            while (width(raw + u'\t') <= target)
                raw += u'\t';
        }
        const int w = width(raw);
        if (w < target)
            raw += QString(target - w, u' ');
        P = int(raw.size());
        pad = raw.mid(oldLen);
        padColumns = NeedTabs() ? X - GetRelativeChar(Y, oldLen) : int(pad.size());
    }
    BeforeLineChange(P, Y, oprInsert, int(ins.size()), Data);
    // Padding and text go in with one replacement, starting at the old end of the line, so the
    // line is changed once.
    if (pad.isEmpty())
        FStrings->ReplaceText(Y, P, 0, ins);
    else
        FStrings->ReplaceText(Y, oldLen, 0, pad + ins);
    AfterLineChange(P, Y, oprInsert);
    AfterTextChange(Y, X);
    if (FOptions & srAllowUndo) {
        // The class goes into the undo record: 1 for a single word character, 2 for blanks, 0 for
        // anything else.
        uint8_t cls = 0;
        if (S.size() == 1 && WordChars.Contains(S[0]))
            cls = 1;
        else if (!S.isEmpty() && IsBlankText(S))
            cls = 2;
        if (!pad.isEmpty()) {
            // The padding is part of what this edit wrote: undo takes it back
            // after the text, so the line is saved as it was before. Its
            // records come first in this update and the text's last, so the
            // undo step stays one with the word typed on after it.
            auto *back = new TEasyUndoData;
            // For a line of 3 characters with the caret at column 8, the records are: 5 back, the
            // 5 blanks, 5 forward, the text.
            back->DeltaX = -padColumns;
            AddUndoRecord(oprNavigate, back, 0, 0);
            // The position is set directly, not through Navigate, because the padding's record
            // must be made from the old line end without a real caret move, which would add
            // records of its own.
            const QPoint caret = FCurrentPosition;
            FCurrentPosition.rx() -= padColumns;
            AddEditUndo(oprInsert, int(pad.size()), 2);
            FCurrentPosition = caret;
            auto *fwd = new TEasyUndoData;
            fwd->DeltaX = padColumns;
            AddUndoRecord(oprNavigate, fwd, 0, 0);
            AddEditUndo(oprInsert, int(ins.size()), cls);
        } else if (dif == 0) {
            AddEditUndo(oprInsert, int(ins.size()), cls);
        } else {
            // The inserted text begins dif columns left of the caret, so the records step back,
            // insert and step forward again.
            LockUndo();
            auto *back = new TEasyUndoData;
            back->DeltaX = -dif;
            AddUndoRecord(oprNavigate, back, 0, 0);
            AddEditUndo(oprInsert, int(ins.size()), cls);
            auto *fwd = new TEasyUndoData;
            fwd->DeltaX = dif;
            AddUndoRecord(oprNavigate, fwd, 0, 0);
            UnlockUndo();
        }
    }
    // Marks move by columns, not characters. In a line with tabs the width is measured in the new
    // text: a tab put in at column 2 with a stop at 4 is only 2 columns wide.
    int widthDelta = int(ins.size());
    if (LineTabs(Y)) {
        const QStringView text = FStrings->LineView(Y);
        widthDelta = FTabStopList.RealPosToPos(text, P + int(ins.size())) -
                     FTabStopList.RealPosToPos(text, P);
    }
    ShiftMarks(widthDelta, 0);
    // With live spelling on, the re-parse after the change has marked the words already.
    if (!DisableSpellingCheck && !LiveSpellActive())
        SpellCheckLine(Y);
}

void TCustomEasyEditSource::DeleteString(int Len)
{
    if (RefusesEdit(FCurrentPosition.y()) || !CanChange(oprDelete, QString()))
        return;
    int dif = 0;
    CaretCharIndex(dif);
    // For a tab over columns 4 to 7 and the caret at 6, two blanks go in at 4. The tab then starts
    // at 6, and the deletion takes it without moving the text left of the caret.
    if (NeedTabs() && dif >= 1 && FCurrentPosition.y() < FStrings->Count()) {
        // Split the tab so that the caret column starts where it does.
        LockUndo();
        Navigate(-dif, 0);
        InsertString(QString(dif, u' '), true);
        Navigate(dif, 0);
        DoDeleteString(Len);
        UnlockUndo();
        return;
    }
    DoDeleteString(Len);
}

// Deletes Len columns right of the caret, or up to the line's end for INT_MAX. It does not ask
// RefusesEdit or CanChange, so callers have to settle that first.
void TCustomEasyEditSource::DoDeleteString(int Len)
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    if (Y >= FStrings->Count() || Len <= 0)
        return;
    CountGuard own(FStringUpateCount);
    Update u(this, oprDelete);
    int dif = 0;
    const int P = CaretCharIndex(dif);
    const int lineLen = FStrings->LineLength(Y);
    if (P >= lineLen)
        return;
    // A line with tabs is measured from its start; of any other only the characters
    // deleted are copied out (a very long line is not decoded whole for a key, and what a
    // deletion reads there is not left decoded: a Replace All's many deletions would
    // decode most of the line).
    const bool tabs = LineTabs(Y);
    const QStringView raw = tabs ? FStrings->LineView(Y) : QStringView();
    const bool playing = FMacroState == TEasyEditSourceMacroState::csPlayingMacro;
    int n = Len;
    if (Len == INT_MAX) {
        n = lineLen - P;
    } else if (tabs && !(FUndoRunning && !playing)) {
        int alen = 0, d2 = 0;
        int e = FTabStopList.PosToRealPos(raw, X + Len, alen, d2);
        if (d2 > 0)
            ++e;
        n = e - P;
    }
    // The text is copied out before the edit: the undo record needs it, and its size is the true
    // number of characters removed, which the line's end may make smaller than n.
    const QString R = tabs ? raw.mid(P, std::max(n, 0)).toString()
                           : FStrings->CopySpan(Y, P, std::max(n, 0));
    if (R.isEmpty())
        return;
    if (FOptions & srAllowUndo) {
        auto *d = new TEasyUndoData;
        d->AString = R;
        // Codes the highlighter makes come back by parsing again; only codes cached
        // for the line (those set from outside among them) travel with the text.
        int codesLen = 0;
        const QChar *codes = FStrings->CachedData(Y, codesLen);
        // Codes can be cached for fewer characters than the line has, so the copy is cut to those
        // that exist.
        if (codes && P < codesLen)
            d->AData = QString(codes + P, std::min<qsizetype>(R.size(), codesLen - P));
        d->Pt = FCurrentPosition;
        d->Len = 0;
        const bool viewSel = ActiveViewHasSelection && ActiveViewHasSelection();
        d->Sel = (FUndoRunning && !viewSel) ? 0 : int(R.size());
        AddUndoRecord(oprDelete, d, 0, 0);
    }
    // The width must be taken before ReplaceText, since raw is a view of the stored line and is
    // measured with the old text.
    const int widthR = tabs ? FTabStopList.RealPosToPos(raw, P + int(R.size())) -
                                         FTabStopList.RealPosToPos(raw, P)
                                   : int(R.size());
    BeforeLineChange(P, Y, oprDelete, Len, QString());
    FStrings->ReplaceText(Y, P, int(R.size()), QStringView());
    AfterLineChange(P, Y, oprDelete);
    AfterTextChange(Y, X);
    ShiftMarks(-widthR, 0);
    if (!LiveSpellActive())
        SpellCheckLine(Y);
}

// Replaces several stretches of one line as a single edit. The positions refer to the line before
// the edit and must rise without overlap, though stretches may touch. One bad item makes the
// method return false before anything is changed.
bool TCustomEasyEditSource::ReplaceInLine(int Line, const std::vector<TEasySpanReplacement> &Items)
{
    if (Items.empty() || Line < 0 || Line >= FStrings->Count() || RefusesEdit(Line) ||
        !CanChange(oprOther, QString()))
        return false;
    const int len = FStrings->LineLength(Line);
    int end = 0;
    for (const TEasySpanReplacement &r : Items) {
        // Written as a subtraction because r.Pos + r.Len could overflow for a wild item.
        if (r.Pos < end || r.Len < 0 || r.Pos > len - r.Len)
            return false;
        end = r.Pos + r.Len;
    }
    CountGuard own(FStringUpateCount);
    Update u(this, oprOther);
    const bool tabs = LineTabs(Line);
    const int firstX = GetRelativeChar(Line, Items.front().Pos);
    // The undo record: each stretch where the edit leaves it, and the texts it replaced,
    // copied out without decoding a very long line into the document.
    std::unique_ptr<TEasyUndoData> undo;
    // Built before the edit, while the old texts are still there. AString holds them joined, and
    // the lengths in Spans tell them apart.
    if (FOptions & srAllowUndo) {
        undo = std::make_unique<TEasyUndoData>();
        undo->Pt = QPoint(firstX, Line);
        undo->Spans.reserve(Items.size());
        qsizetype old = 0;
        for (const TEasySpanReplacement &r : Items)
            old += r.Len;
        undo->AString.resize(old);
        TEasyPassReader reader;
        int shift = 0;
        qsizetype at = 0;
        for (const TEasySpanReplacement &r : Items) {
            // Stores where the stretch will be after the edit. If 3 characters at 2 become 1, the
            // shift is -2, and a stretch at 10 is recorded at 8.
            undo->Spans.push_back({r.Pos + shift, int(r.Text.size()), r.Len});
            at += FStrings->CopySpan(Line, r.Pos, r.Len,
                                     reinterpret_cast<char16_t *>(undo->AString.data()) + at,
                                     reader);
            shift += int(r.Text.size()) - r.Len;
        }
    }
    // A line kept with checkpoints is parsed again around each cluster of stretches, from
    // the checkpoint before it until the parse is back in step: one parse over all of them
    // would read the whole of what lies between the first and the last (a minified sheet's
    // whole line). The brackets of those stretches are listed after, in one pass: listed
    // with each, every later bracket of the line would move once per stretch. Stretches
    // close together are parsed as one; very many clusters, or a cluster over a long
    // stretch, make the line parsed whole (a very long line in the background).
    constexpr int ClusterGap = 8 << 10;
    constexpr size_t MaxClusters = 2000;
    constexpr int MaxClusterChars = 256 << 10;
    std::vector<size_t> clusterEnds; // one past each cluster's last item
    bool tooWide = false;
    // A cluster ends where the next stretch starts more than 8192 characters after this one ends.
    // After an end at 100, a start at 8000 stays in the cluster and a start at 9000 opens a new
    // one.
    for (size_t i = 0, first = 0; i < Items.size(); ++i) {
        const bool last = i + 1 == Items.size() ||
                          Items[i + 1].Pos - (Items[i].Pos + Items[i].Len) > ClusterGap;
        if (!last)
            continue;
        clusterEnds.push_back(i + 1);
        tooWide = tooWide ||
                  Items[i].Pos + Items[i].Len - Items[first].Pos > MaxClusterChars;
        first = i + 1;
    }
    const bool marked = (FParser || LiveSpellActive()) && FBlockUpdateCount == 0 &&
                        FStrings->ParseMarks(Line) != nullptr;
    const bool apart = marked && !tooWide && clusterEnds.size() <= MaxClusters;
    // The marks are dropped before the edits, so that the single parse at the end does not resume
    // from them.
    if (marked && !apart)
        FStrings->SetParseMarks(Line, nullptr);
    // Kept from before the edit, because the line may be parsed several times below and only the
    // difference between the first and the last state decides whether the lines below are
    // affected.
    const uint32_t oldEnd = FStrings->EndContext(Line);
    std::vector<TEasyLineEdit> unbracketed;
    std::vector<QStringView> unbracketedTexts;
    {
        SetFor spans(FSpanEdits, apart);
        size_t to = Items.size();
        // Clusters, and the stretches within them, are done from right to left. An edit then
        // leaves the text before it alone, so the original positions of the remaining items stay
        // valid without any shift. With ends 3 and 5, items 4 and 3 come first, then 2, 1 and 0.
        for (auto c = clusterEnds.rbegin(); c != clusterEnds.rend(); ++c) {
            const size_t from = std::next(c) == clusterEnds.rend() ? 0 : *std::next(c);
            to = *c;
            for (size_t i = to; i-- > from;) {
                const TEasySpanReplacement &r = Items[i];
                const int newLen = int(r.Text.size());
                const int x = tabs ? GetRelativeChar(Line, r.Pos) : r.Pos;
                // The old width is measured before the replacement and the new one after it, as a
                // tab's width depends on the text around it.
                const int oldWidth = tabs ? GetRelativeChar(Line, r.Pos + r.Len) - x : r.Len;
                BeforeLineChange(r.Pos, Line, oprOther, r.Len, QString());
                FStrings->ReplaceText(Line, r.Pos, r.Len, r.Text);
                AfterLineChange(r.Pos, Line, oprOther);
                const int newWidth = tabs ? GetRelativeChar(Line, r.Pos + newLen) - x : newLen;
                ShiftMarksAt(x, Line, newWidth - oldWidth);
            }
            if (!apart)
                continue;
            const int resumed = FSpanResumed;
            ReparseLine(Line);
            if (FSpanResumed == resumed) {
                // Parsed whole (or left to the background, which lists them all again):
                // the brackets of the stretches done so far are listed with it.
                unbracketed.clear();
                unbracketedTexts.clear();
                continue;
            }
            for (size_t i = to; i-- > from;) {
                const TEasySpanReplacement &r = Items[i];
                unbracketed.push_back(
                    TEasyLineEdit{true, r.Pos, r.Pos + r.Len, int(r.Text.size()) - r.Len});
                // Only views are kept, so the strings in Items have to stay unchanged until
                // SpliceBrackets has run.
                unbracketedTexts.push_back(QStringView(r.Text));
            }
        }
    }
    if (apart)
        if (const std::shared_ptr<TEasyLineParseMarks> marks = FStrings->ParseMarks(Line))
            marks->Settle();
    if (apart && !unbracketed.empty() && FNeedBrackets && FCurlyBrackets) {
        // The edits were gathered from right to left. Both lists are turned round together, so
        // that they run from left to right and an edit and its text keep the same index.
        std::reverse(unbracketed.begin(), unbracketed.end());
        std::reverse(unbracketedTexts.begin(), unbracketedTexts.end());
        SpliceBrackets(Line, unbracketed, unbracketedTexts);
    }
    if (!apart)
        ReparseLine(Line);
    const bool stateChanged = FStrings->EndContext(Line) != oldEnd;
    AddChange(firstX, INT_MAX, Line, stateChanged ? INT_MAX : Line, true);
    // The record is held by the unique_ptr until here and handed over once the edit is complete.
    if (undo)
        AddUndoRecord(oprReplaceSpans, undo.release(), 0, 0);
    if (!LiveSpellActive())
        SpellCheckLine(Line);
    return true;
}

// Appends the next line to the caret's line. The caret must be at or past the end of the text;
// blanks fill the gap if it is past it.
void TCustomEasyEditSource::JoinStrings()
{
    const int Y = FCurrentPosition.y();
    if (RefusesEdit(Y) || FStrings->GetLineReadOnly(Y + 1) || !CanChange(oprJoin, QString()))
        return;
    if (Y >= FStrings->Count() - 1 || FStrings->Count() == 1)
        return;
    int dif = 0;
    const int P = CaretCharIndex(dif);
    QString raw = FStrings->GetStr(Y);
    CountGuard own(FStringUpateCount);
    Update u(this, oprJoin);
    if ((FChangedState & csUndo) && raw.size() > P) {
        // Undoing a break: only blanks the break left behind may be cut.
        bool blanks = true;
        // Code 1 is below 32 but counts as text here, so a line holding it after the caret is not
        // cut.
        for (int k = P; k < raw.size(); ++k)
            if (raw[k].unicode() > 32 || raw[k].unicode() == 1)
                blanks = false;
        if (blanks) {
            raw.truncate(P);
            StoreLine(Y, raw);
        }
    }
    // Joining with text after the caret could not be undone exactly.
    if (raw.size() > P)
        return;
    // With 5 characters in the line and the caret at index 8, three blanks come between the two
    // texts.
    const int ALen = std::max(P - int(raw.size()), 0);
    BeforeLineChange(P, Y, oprJoin, ALen, QString());
    // Asked before either line is deleted, because the deletion renumbers the lines below. The
    // answer decides whether a mark at Y + 1 is dropped afterwards.
    const bool markBelow = FStrings->NavigateBackLines().FindByLine(Y + 2) >= 0;
    const int oldLen = GetRelativeChar(Y, int(raw.size()));
    // A blank line joined with a fold's first line (undoing a break before it)
    // leaves the fold on the joined line.
    bool headerUp = !(FStrings->GetItemState(Y) & (istExpanded | istCollapsed)) &&
                    (FStrings->GetItemState(Y + 1) & (istExpanded | istCollapsed));
    for (int k = 0; headerUp && k < raw.size(); ++k)
        headerUp = raw[k] == u' ' || raw[k] == u'\t';
    // The joined text goes into the line that carries the fold, and the other one is deleted. When
    // the lower line stays, it moves up to Y, so the code below can use Y in both cases.
    if (headerUp) {
        StoreLine(Y + 1, raw + QString(ALen, u' ') + FStrings->GetStr(Y + 1));
        FStrings->Delete(Y);
    } else {
        StoreLine(Y, raw + QString(ALen, u' ') + FStrings->GetStr(Y + 1));
        FStrings->Delete(Y + 1);
    }
    if (!markBelow)
        FStrings->NavigateBackLines().RemoveNavigateBackMark(Y + 1);
    if (FOptions & srAllowUndo) {
        // The 1 notes that the fold's line was the one kept, so that the record differs from a
        // join that kept the upper line.
        AddEditUndo(oprJoin, headerUp ? 1 : 0, 0);
        if (FMacroState == TEasyEditSourceMacroState::csRecordingMacro)
            AddMacroRecordEx2(oprJoin, 0, 0);
    }
    AfterLineChange(P, Y, oprJoin);
    ReparseLine(Y);
    AddChange(P, INT_MAX, Y, INT_MAX, true);
    // Marks from the lower line go up one line and right by the width of what now stands before
    // them, 5 + 3 = 8 columns in a line of 5 filled up to 8.
    ShiftMarks(oldLen + ALen, -1);
}

void TCustomEasyEditSource::BreakString()
{
    if (RefusesEdit(FCurrentPosition.y()) || !CanChange(oprBreak, QString()))
        return;
    int Y = FCurrentPosition.y();
    {
        CountGuard own(FStringUpateCount);
        // An empty text gets one line first, so there is something to break. A caret below the
        // last line does nothing.
        if (FStrings->Count() == 0)
            FStrings->Add(QString());
        if (Y > FStrings->Count() - 1)
            return;
        Update u(this, oprBreak);
        int dif = 0;
        // With the caret inside a tab the break falls behind that tab, as a tab cannot be split in
        // two.
        const int P = CaretCharIndex(dif) + (dif > 0 ? 1 : 0);
        const QString raw = FStrings->GetStr(Y);
        const TEasyItemStates state = FStrings->GetItemState(Y);
        // Breaking a fold's first line before its text (in its indent) moves the text
        // down; the fold moves with it, and the new empty line takes the header's
        // place in whatever fold holds the header.
        bool headerMoves = (state & (istExpanded | istCollapsed)) &&
                           (P < raw.size() || (FUndoRunning && FUndoBreakTakesFold));
        for (int i = 0; headerMoves && i < P; ++i)
            headerMoves = raw[i] == u' ' || raw[i] == u'\t';
        // Putting the new line above leaves the fold with the old line, which becomes Y + 1.
        // Otherwise the new line goes below and the header keeps its place.
        if (headerMoves) {
            FStrings->Insert(Y, QString());
            if (state & istHidden) {
                FStrings->SetHiddenLevel(Y, FStrings->GetHiddenLevel(Y + 1));
                FStrings->SetVisible(Y, false);
            }
        } else {
            FStrings->Insert(Y + 1, QString());
            if (state & (istHidden | istExpanded | istCollapsed)) {
                FStrings->SetHiddenLevel(Y + 1, FStrings->GetHiddenLevel(Y));
                FStrings->SetVisible(Y + 1, false);
            }
        }
        BeforeLineChange(P, Y, oprBreak, 0, QString());
        if (headerMoves) {
            // At P 0 there is nothing to move: the new line at Y is empty as it should be, and the
            // whole text is already at Y + 1.
            if (P > 0) {
                StoreLine(Y, raw.left(P));
                StoreLine(Y + 1, raw.mid(P));
            }
        } else if (P < raw.size()) {
            StoreLine(Y + 1, raw.mid(P));
            StoreLine(Y, raw.left(P));
        }
        if (FOptions & srAllowUndo) {
            AddEditUndo(oprBreak, 0, 0);
            if (FMacroState == TEasyEditSourceMacroState::csRecordingMacro)
                AddMacroRecordEx2(oprBreak, 0, 0);
        }
        AfterLineChange(P, Y, oprBreak);
        ReparseLine(Y);
        AddChange(FCurrentPosition.x(), INT_MAX, Y, INT_MAX, true);
        // Measured after the line was cut, so this is the width of the part that stayed. Breaking
        // "foo bar" at 4 moves the marks 4 columns left and 1 line down.
        ShiftMarks(-GetRelativeChar(Y, LineEndCol(Y)), 1);
        // Not done during undo, where trimming would be a further change on top of the one being
        // taken back.
        if (!FUndoRunning)
            TrimTrailingSpaces(true);
    }
    FStrings->NavigateBackLines().RemoveNavigateBackMark(Y);
    FStrings->PlaceNavigateBackMark(Y + 1, 0, FCurrentPosition, true);
}

// Removes whole lines, all or none: N is cut to the lines that exist, and one read-only line among
// them stops the removal before anything is touched.
void TCustomEasyEditSource::RemoveLines(int Index, int N)
{
    if (Index < 0 || N <= 0 || Index >= FStrings->Count() || IsReadOnly() ||
        !CanChange(oprDeleteBlock, QString()))
        return;
    N = std::min(N, FStrings->Count() - Index);
    for (int k = 0; k < N; ++k)
        if (FStrings->GetLineReadOnly(Index + k))
            return;
    CountGuard own(FStringUpateCount);
    Update u(this, oprDeleteBlock);
    // The caret goes to the start of the block before the lines are taken, so it does not stand on
    // a line that is about to go.
    JumpTo(0, Index);
    BeforeLineChange(0, Index, oprDeleteBlock, 0, QString());
    // The lines are taken out as one block, which the undo record then holds on to. With undo off,
    // this method's hold on it ends when it returns.
    std::shared_ptr<TEasyLineBlock> lines = FStrings->TakeLines(Index, N);
    if (FOptions & srAllowUndo) {
        auto *d = new TEasyUndoData;
        d->Pt = QPoint(0, Index);
        d->Len = N;
        const bool viewSel = ActiveViewHasSelection && ActiveViewHasSelection();
        // Two characters are counted for each line's break: 3 lines with 10 characters give 16.
        // The sum is made in 64 bits and capped before it goes into an int.
        const qint64 chars = EasyLineBlockChars(*lines) + 2LL * N;
        d->Sel = (FUndoRunning && !viewSel) ? 0 : int(std::min<qint64>(chars, INT_MAX / 2));
        d->Lines = std::move(lines);
        AddUndoRecord(oprDeleteBlock, d, 0, 0);
    }
    AfterLineChange(0, Index, oprDeleteBlock);
    AddChange(0, INT_MAX, Index, INT_MAX, true);
    ShiftMarks(0, -N);
}

// Puts a block taken by TakeLines back at Index. Index may equal the line count, which appends. An
// empty block opens no update.
void TCustomEasyEditSource::RestoreLines(int Index, const std::shared_ptr<TEasyLineBlock> &Lines)
{
    if (!Lines || Index < 0 || Index > FStrings->Count() || IsReadOnly())
        return;
    const int n = EasyLineBlockCount(*Lines);
    if (n == 0)
        return;
    CountGuard own(FStringUpateCount);
    Update u(this, oprInsertBlock);
    BeforeLineChange(0, Index, oprInsertBlock, 0, QString());
    FStrings->PutLines(Index, Lines);
    LinesInserted(Index, n);
}

void TCustomEasyEditSource::InsertLinesAt(int Index, const QStringList &Lines)
{
    if (Lines.isEmpty() || Index < 0 || Index > FStrings->Count() || IsReadOnly() ||
        FStrings->GetLineReadOnly(Index) || !CanChange(oprInsertBlock, QString()))
        return;
    const int n = int(Lines.size());
    CountGuard own(FStringUpateCount);
    Update u(this, oprInsertBlock);
    BeforeLineChange(0, Index, oprInsertBlock, 0, QString());
    // Lines put inside a folded block stay hidden with it, as a line broken there does.
    const bool hidden = FStrings->GetItemState(Index) & istHidden;
    // State and level are read before the insertion, while Index still names the line that the new
    // ones push down.
    const int level = FStrings->GetHiddenLevel(Index);
    FStrings->InsertStrings(Index, Lines);
    if (hidden)
        for (int k = 0; k < n; ++k) {
            FStrings->SetHiddenLevel(Index + k, level);
            FStrings->SetVisible(Index + k, false);
        }
    LinesInserted(Index, n);
}

// The common end of RestoreLines and InsertLinesAt. The lines must already be in place and the
// caller's update open; the caret goes to the first new line, and marks move down by n.
void TCustomEasyEditSource::LinesInserted(int Index, int n)
{
    JumpTo(0, Index);
    if (FOptions & srAllowUndo) {
        auto *d = new TEasyUndoData;
        d->Pt = QPoint(0, Index);
        d->Len = n;
        AddUndoRecord(oprInsertBlock, d, n, 0);
    }
    AfterLineChange(0, Index, oprInsertBlock);
    AddChange(0, INT_MAX, Index, INT_MAX, true);
    ShiftMarks(0, n);
}

void TCustomEasyEditSource::AddString(int Index, const QString &S)
{
    Update u(this, oprInsert);
    if (Index <= 0)
        JumpTo(0, 0);
    else
        JumpTo(GetRelativeChar(Index - 1, LineEndCol(Index - 1)), Index - 1);
    BreakString();
    JumpTo(0, Index);
    InsertString(S);
}

void TCustomEasyEditSource::Clear()
{
    Update u(this, oprOther);
    // Set by hand because the bookmarks go together with the text.
    FChangedState |= csBookMarkChanged;
    FStrings->Clear();
    FBookMarks.Clear();
    FLineStyles.Clear();
}

void TCustomEasyEditSource::DeleteLeft()
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    // FirstNonBlank is 1-based, so X + 1 means the caret stands right before the first text of the
    // line. Only there does the key take away a whole indent step.
    if ((FOptions & srBackUnindents) && X > 0 && Y < FStrings->Count() &&
        FirstNonBlank(FStrings->Get(Y)) == X + 1) {
        const int C = PrevIndentColumn();
        JumpTo(C, Y);
        DeleteString(X - C);
        // The deletion can take more than asked when the caret was kept off a tab. With a tab 8
        // columns wide, C 4 and srAlwaysOnTabs, the jump snaps to 0 and the whole tab goes; f is
        // then 0, and 4 blanks bring the text to column 4.
        if (NeedTabs()) {
            const int f = FirstNonBlank(FStrings->Get(Y)) - 1;
            if (f < C) {
                JumpTo(f, Y);
                InsertString(QString(C - f, u' '));
            }
        }
        JumpTo(C, Y);
        return;
    }
    // If MoveLeft went over a whole tab, one column is still enough: DoDeleteString removes a tab
    // that is partly covered entirely.
    MoveLeft();
    DeleteString(1);
}

// Finds the nearest line above that is not blank and is indented less than the caret's column.
// With the caret at 8 and indents of 8 and then 4 above it, the result is 4.
int TCustomEasyEditSource::PrevIndentColumn() const
{
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    int line = 0;
    for (int k = std::min(Y, FStrings->Count()) - 1; k >= 1; --k) {
        const QString s = FStrings->Get(k);
        if (!IsBlankText(s) && FirstNonBlank(s) <= X) {
            line = k;
            break;
        }
    }
    const QString s = FStrings->Get(line);
    if (s.isEmpty())
        return 0;
    const int indent = FirstNonBlank(s) - 1;
    return indent < X ? indent : 0;
}

namespace {

// Tabs up to the last tab stop within Column, blanks for the rest.
template <typename Stops> QString optimalFill(Stops &TabStops, int Column)
{
    QString fill;
    int col = 0;
    // Get must return a stop beyond col, or the loop would not end. With stops every 4 and Column
    // 10 it passes 4 and 8, stops at 12 and leaves 2 blanks.
    while (TabStops.Get(col) <= Column) {
        fill += u'\t';
        col = TabStops.Get(col);
    }
    return fill + QString(Column - col, u' ');
}

} // namespace

// Brings the caret to Column on its line, writing the indent first if Insert is set. Without
// Insert the text stays as it is and only the caret moves.
void TCustomEasyEditSource::AutoIndent(bool Insert, int Column)
{
    if (!(FOptions & srAutoIndent))
        return;
    const int Y = FCurrentPosition.y();
    if (Insert && Column > 0) {
        QString fill;
        // The indent the line above carries, tabs and blanks as they are, when
        // it is the one asked for: a tab-indented text stays tab-indented.
        if ((FOptions & srPrevIndent) && Y > 0) {
            for (int y = Y - 1; y >= 0 && fill.isEmpty(); --y) {
                const QString above = FStrings->GetStr(y);
                qsizetype n = 0;
                while (n < above.size() && (above.at(n) == u' ' || above.at(n) == u'\t'))
                    ++n;
                if (n == above.size())
                    continue; // blank lines give no indent
                // Only the nearest line with text is looked at. If its indent has another width,
                // the fill is built from the options below.
                if (GetRelativeChar(y, int(n)) == Column)
                    fill = above.left(n);
                break;
            }
        }
        if (fill.isEmpty()) {
            if (!(FOptions & srUseTab))
                fill = QString(Column, u' ');
            else if (FOptions & srOptimalFill)
                fill = optimalFill(FTabStopList, Column);
            else if ((FOptions & srPrevIndent) && Y > 0)
                fill = FStrings->GetStr(Y - 1).left(GetRealChar(Y - 1, Column));
            else
                fill = QString(Column, u' ');
        }
        InsertString(fill);
    }
    JumpTo(Column, Y);
}

// Cuts the blanks at the end of the caret's line and tells whether there were any. Undoable sends
// the cut through DoDeleteString, which records it; otherwise the line is stored directly.
bool TCustomEasyEditSource::TrimTrailingSpaces(bool Undoable)
{
    if (FOptions & srLeaveTrailSpaces)
        return false;
    const int X = FCurrentPosition.x(), Y = FCurrentPosition.y();
    if (Y >= FStrings->Count() || RefusesEdit(Y))
        return false;
    const QString raw = FStrings->GetStr(Y);
    const QString t = TrimRightBlanks(raw);
    if (t.size() == raw.size())
        return false;
    Update u(this, oprDelete);
    const TEasySourceOptions saved = FOptions;
    // The caret may stand in the blanks being cut. Without this option, the jump back to X would
    // stop at the new, shorter end.
    FOptions |= srBeyondEol;
    struct Restore {
        TEasySourceOptions &O;
        TEasySourceOptions V;
        // Only the one bit is put back, so a change made to the other options in the meantime is
        // kept.
        ~Restore() { O = (O & ~srBeyondEol) | (V & srBeyondEol); }
    } restore{FOptions, saved};
    if (Undoable) {
        JumpTo(GetRelativeChar(Y, int(t.size())), Y);
        DoDeleteString(INT_MAX);
        JumpTo(X, Y);
    } else {
        {
            CountGuard own(FStringUpateCount);
            StoreLine(Y, t);
        }
        AfterTextChange(Y, X);
    }
    return true;
}

// Overwrites the codes of the characters from Point.x() on, with one code in Data per character.
// The text itself is not touched.
void TCustomEasyEditSource::UpdateData(QPoint Point, const QString &Data)
{
    const int Y = Point.y();
    if (Y < 0 || Y >= FStrings->Count() || Point.x() < 0)
        return;
    QString codes = FStrings->GetStrData(Y);
    if (FOptions & srAllowUndo) {
        auto *d = new TEasyUndoData;
        // The old codes are saved before the change. The copy is shorter than Data where the line
        // had no codes yet.
        d->AData = codes.mid(Point.x(), Data.size());
        d->Pt = Point;
        AddUndoRecord(oprUpdateData, d, 0, 0);
    }
    const int need = Point.x() + int(Data.size());
    // The gap is filled with EasyNoCode so that Data lands at its place. With 3 codes, Point.x() 5
    // and 2 new codes, 7 are needed and 4 are appended.
    if (codes.size() < need)
        codes.append(QString(need - codes.size(), QChar(EasyNoCode)));
    codes.replace(Point.x(), Data.size(), Data);
    FStrings->SetStrData(Y, codes);
}

} // namespace editor
