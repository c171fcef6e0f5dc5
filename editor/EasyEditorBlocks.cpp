// Keyboard selection, the block commands, and the clipboard.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <climits>

namespace editor {

namespace {

// Marks clipboard text this process wrote, so that a column block pastes as a block
// only when it came from us.
const QString OwnerFormat = QStringLiteral("application/x-corvane-editor-owner");

// Gives the process id as decimal text, so process 4312 stamps "4312". PasteBlock compares the
// bytes exactly, so a block copied in a second running copy of the program, which has another id,
// pastes here as a stream.
QByteArray ownerStamp()
{
    return QByteArray::number(QCoreApplication::applicationPid());
}

// The result says whether the text can be read back from the clipboard, not just that it was
// handed over. CutBlock deletes the selection on the strength of this answer.
bool writeSystemClipboard(const QString &text)
{
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    // setMimeData takes ownership of this object, so it is not deleted here and must not be used
    // again after that call.
    auto *md = new QMimeData;
    md->setText(text);
    md->setData(OwnerFormat, ownerStamp());
    cb->setMimeData(md);
    const QMimeData *back = cb->mimeData();
    return back && back->text() == text;
}

// Holds a counter one higher for the life of a scope and lowers it on each way out, early returns
// included. Because it counts rather than sets a flag, scopes on the same counter can nest, as
// when ChangeSelectedLines calls PasteStrings.
struct CountUp {
    int &C;
    explicit CountUp(int &c) : C(c) { ++C; }
    ~CountUp() { --C; }
};

// Puts the point that comes first in the text into Left and Top, comparing lines before columns.
// Points (8,2) and (4,2) give Left 4, Right 8; points (1,5) and (9,3) give 9,3 to 1,5, so Left may
// be greater than Right when the lines differ.
TRect ordered(QPoint a, QPoint b)
{
    if (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x()))
        std::swap(a, b);
    return TRect{a.x(), a.y(), b.x(), b.y()};
}

} // namespace

// Shared by all editors of the process, since they share one clipboard. It describes the last
// successful copy and counts only while the clipboard still carries our stamp.
TEasySelType TCustomEasyEdit::ClipboardSelType = TEasySelType::slStream;
// Can be replaced by another function. It must return true only once the text is stored, because
// false makes copyToClipboard report failure and CutBlock then leaves the document alone.
std::function<bool(const QString &)> TCustomEasyEdit::ClipboardWriter = writeSystemClipboard;

// ---------------------------------------------------------------------------
// Keyboard selection

void TCustomEasyEdit::SelectStreamBlock(std::uint8_t code)
{
    selectByKeys(code, TEasySelType::slStream);
}

void TCustomEasyEdit::SelectSquareBlock(std::uint8_t code)
{
    selectByKeys(code, TEasySelType::slBlock);
}

// Runs one navigation command and stretches the selection over the distance moved. While a macro
// is being recorded, the state is csRecordingMacroBlock for the length of the move, and the Finish
// object switches it back and writes the single record when the method ends.
void TCustomEasyEdit::selectByKeys(std::uint8_t code, TEasySelType type)
{
    TCustomEasyEditSource *s = EditSource();
    const bool rec = s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro;
    if (rec)
        s->SetMacroState(TEasyEditSourceMacroState::csRecordingMacroBlock);
    const QPoint caret = CurrentPosition();
    // SelectBlock gets the address of this variable, while Finish holds a copy from before the
    // move. The record therefore keeps the flag the step started with.
    bool lineEnd = FLineEnd.FPos;
    // One record per step, which the replay rebuilds the step from: the types before and
    // after, the anchor, the navigation code and the line-end flag. The move inside the
    // step is not recorded again.
    struct Finish {
        TCustomEasyEditSource *S;
        bool Rec;
        std::uint8_t Code;
        TEasySelType OldType, NewType;
        QPoint Anchor;
        bool LineEnd;
        ~Finish()
        {
            if (!Rec)
                return;
            // The recording state comes back before the record is added, and being in a destructor
            // this also happens if the move leaves by an exception.
            S->SetMacroState(TEasyEditSourceMacroState::csRecordingMacro);
            auto *d = new TEasyUndoData;
            d->DeltaX = Code; // the replay reads the navigation code here
            d->DeltaY = LineEnd ? 1 : 0;
            d->Pt = Anchor;
            d->Len = int(OldType);
            d->Sel = int(NewType);
            S->AddMacroRecord(oprMacroSelectBlock, d, 0, 0);
        }
    } finish{s,
             rec,
             code,
             FSelType,
             type,
             FSelType == TEasySelType::slNone || FOptions.has(TEasyEditorOption::eoPersistentBlocks)
                 ? caret
                 : FSelStart,
             lineEnd};
    auto nav = [this, code] { Navigate(code); };
    if (FOptions.has(TEasyEditorOption::eoPersistentBlocks)) {
        // With persistent blocks the step starts from the caret, not from an older anchor. The
        // first argument tells SelectBlock whether a selection already exists.
        SelectBlock(FSelType != TEasySelType::slNone, type, &lineEnd, nav, caret);
    } else {
        // Only the first step of a selection sets the anchor; later steps reuse FSelStart. That is
        // why MarkWord and SelectCurrentLine set FSelStart too: a following keyboard step extends
        // from there.
        if (FSelType == TEasySelType::slNone)
            FSelStart = caret;
        SelectBlock(false, type, &lineEnd, nav, FSelStart);
    }
}

// ---------------------------------------------------------------------------
// Block commands

void TCustomEasyEdit::ProcessBlock(std::uint8_t code)
{
    TCustomEasyEditSource *s = EditSource();
    // The command is recorded before it runs. The test is for csRecordingMacro alone, so the
    // csRecordingMacroBlock state that selectByKeys sets during a move does not pass it.
    if (s->MacroState() == TEasyEditSourceMacroState::csRecordingMacro)
        s->AddMacroRecordEx2(oprMacroProcessBlock, code, 0);
    switch (code) {
    case kcCopy:
        CopyBlock();
        break;
    case kcCut:
        CutBlock();
        break;
    case kcPaste:
        PasteBlock();
        break;
    case kcDeleteSelection:
    case kcDeleteBlock:
        DeleteBlock();
        break;
    case kcMarkBlockBegin:
    case kcMarkBlockEnd:
        markBlock(code == kcMarkBlockBegin);
        break;
    case kcCopyBlockToCaret:
        // Text and type are read before the selection is cleared, since SelStrings returns an
        // empty list once there is none. The caret has not moved, so the copy goes in where it
        // stands.
        if (FSelType != TEasySelType::slNone) {
            const QStringList lines = SelStrings();
            const TEasySelType type = FSelType;
            SetSelection(TRect{}, TEasySelType::slNone);
            PasteStrings(lines, type);
        }
        break;
    case kcLowerCaseWord:
    case kcUpperCaseWord:
        // MarkWord selects the word, the case command then works on that selection, and the
        // restore argument puts the caret back where it was inside the word.
        NavigateAndProcess(kcMarkWord, -1, true,
                           code == kcLowerCaseWord ? kcLowerCaseBlock : kcUpperCaseBlock);
        break;
    case kcIndentBlock:
        // Without restore the caret ends at the start of the changed block. The case commands pass
        // true instead and keep the caret in place.
        ChangeSelectedLines(false, [this](QString &l) { IndentBlockLine(l); });
        break;
    case kcUnindentBlock:
        ChangeSelectedLines(false, [this](QString &l) { UnindentBlockLine(l); });
        break;
    case kcSelectLine:
        SelectLine();
        break;
    case kcUpperCaseBlock:
    case kcLowerCaseBlock:
    case kcToggleCase:
    case kcCapitalizeBlock:
        changeCase(code);
        break;
    case kcMarkWord:
        MarkWord();
        break;
    case kcMoveBlockToCaret:
        DropText(true);
        break;
    case kcSelectAll: {
        const int last = std::max(0, s->Strings().Count() - 1);
        SetSelection(TRect{0, 0, lineColumns(last), last}, TEasySelType::slStream);
        break;
    }
    case kcUnselect:
        SetSelection(TRect{}, TEasySelType::slNone);
        break;
    case kcTabBlock:
        EnTabBlock();
        break;
    case kcUntabBlock:
        DeTabBlock();
        break;
    case kcSelectWrapLine:
        SelectWrapLine();
        break;
    case kcCopyBrief:
        CopyBriefBlock();
        break;
    case kcCutLine:
        CutLine();
        break;
    default:
        break;
    }
}

// With a selection present, moves one of its ends to the caret and keeps its type. Without one,
// the first call only remembers the caret in FBlockStart, and the next call selects the text
// between that point and the new caret.
void TCustomEasyEdit::markBlock(bool begin)
{
    const QPoint c = CurrentPosition();
    if (FSelType != TEasySelType::slNone) {
        TRect r = FSelRect;
        if (begin) {
            r.Left = c.x();
            r.Top = c.y();
        } else {
            r.Right = c.x();
            r.Bottom = c.y();
        }
        SetSelection(r, FSelType);
    } else if (FBlockStart.x() >= 0) {
        // The command decides which end the caret is. After a first mark at (2,1), "mark end" at
        // (7,1) selects 2,1 to 7,1, with the remembered point as the start.
        const TRect r = begin ? TRect{c.x(), c.y(), FBlockStart.x(), FBlockStart.y()}
                              : TRect{FBlockStart.x(), FBlockStart.y(), c.x(), c.y()};
        FBlockStart = c;
        SetSelection(r, TEasySelType::slStream);
    } else {
        FBlockStart = c;
    }
}

// ChangeSelectedLines calls the lambda once for each selected piece of a line, so the code sees
// only the selected part and not the text around it.
void TCustomEasyEdit::changeCase(std::uint8_t code)
{
    const QLocale loc;
    const TCharSet delims = EditSource()->Delimiters();
    ChangeSelectedLines(true, [&](QString &l) {
        switch (code) {
        case kcUpperCaseBlock:
            l = loc.toUpper(l);
            break;
        case kcLowerCaseBlock:
            l = loc.toLower(l);
            break;
        case kcToggleCase:
            // A character that differs from its upper case is a lower-case letter and goes up; the
            // rest go down. Digits and signs equal both forms and stay, so "aB1" becomes "Ab1".
            for (QChar &c : l)
                c = c.toUpper() != c ? c.toUpper() : c.toLower();
            break;
        default: {
            // Capitalizing first lowers the whole piece, then raises each character that follows a
            // delimiter or opens the piece. With the space as a delimiter, "heLLO wORLD" becomes
            // "Hello World". A selection that starts inside a word raises its first selected
            // letter.
            l = loc.toLower(l);
            for (int i = 0; i < l.size(); ++i)
                if (!delims.Contains(l[i].unicode()) &&
                    (i == 0 || delims.Contains(l[i - 1].unicode())))
                    l[i] = l[i].toUpper();
            break;
        }
        }
    });
}

// Returns one string for each selected line, from top to bottom, with an empty string where
// nothing is covered. PasteStrings relies on that count to put the rows back. Selection columns
// are turned into character indexes first, because a tab is one character but may span several
// columns.
QStringList TCustomEasyEdit::SelStrings() const
{
    QStringList out;
    if (FSelType == TEasySelType::slNone)
        return out;
    const TCustomEasyEditSource *s = EditSource();
    const int count = s->Strings().Count();
    // The selection may reach below the last line, as SelectLine does on that line. Such lines
    // read as empty and their columns pass through unchanged.
    auto raw = [&](int y) { return y < count ? s->Strings().GetStr(y) : QString(); };
    auto real = [&](int y, int col) { return y < count ? s->GetRealChar(y, col) : col; };
    if (FSelType == TEasySelType::slStream) {
        const TRect r = FSelRect;
        for (int y = r.Top; y <= r.Bottom; ++y) {
            const QString t = raw(y);
            const int from = y == r.Top ? real(y, r.Left) : 0;
            // INT_MAX stands for "to the end of the line" and becomes -1 for mid(). With lines
            // "hello" and "world", a stream from 3,0 to 2,1 gives "lo" and "wo"; with Right 0 the
            // second string is empty, which later keeps the line break.
            const int to = y == r.Bottom ? real(y, r.Right) : INT_MAX;
            out << (from < t.size() ? t.mid(from, to == INT_MAX ? -1 : std::max(0, to - from))
                                    : QString());
        }
        return out;
    }
    const bool reduce = FOptions.has(TEasyEditorOption::eoReduceBlockSel);
    const int top = std::min(FSelRect.Top, FSelRect.Bottom);
    const int bottom = std::max(FSelRect.Top, FSelRect.Bottom);
    for (int y = top; y <= bottom; ++y) {
        int from = 0, to = 0;
        QString piece;
        // Block types ask for the covered columns line by line. A line shorter than the block's
        // left edge leaves piece empty.
        if (SelectionRangeOfLine(FSelRect, FSelType, y, reduce, from, to)) {
            const QString t = raw(y);
            const int a = real(y, from);
            const int b = to == INT_MAX ? int(t.size()) : real(y, to);
            if (a < t.size())
                piece = t.mid(a, std::max(0, b - a));
        }
        // Added even when empty, so that the rows of a column block keep their distance when
        // pasted.
        out << piece;
    }
    return out;
}

// The jump comes first because DeleteString and JoinStrings both work at the caret. INT_MAX means
// the rest of the line, and only that count can go with a join, since the caret is then at the end
// of the line.
void TCustomEasyEdit::DeleteChars(int line, int aChar, bool joinLines, int count)
{
    TCustomEasyEditSource *s = EditSource();
    s->JumpTo(aChar, line);
    s->DeleteString(count);
    if (joinLines && count == INT_MAX)
        s->JoinStrings();
}

// Deletes from the bottom up, so that the numbers of the lines above stay valid. For "abcd", "x",
// "efgh" and a stream from 2,0 to 1,2: the last line loses "e", the middle line goes, the first
// line loses "cd", and the join gives "abfgh". The rectangle must have Top above Bottom.
void TCustomEasyEdit::deleteStreamLines(const TRect &r)
{
    TCustomEasyEditSource *s = EditSource();
    const int count = s->Strings().Count();
    if (r.Bottom < count && r.Right > 0)
        DeleteChars(r.Bottom, 0, false, r.Right);
    const int whole = std::min(r.Bottom, count) - r.Top - 1;
    if (whole > 0)
        s->RemoveLines(r.Top + 1, whole);
    if (r.Top < count) {
        DeleteChars(r.Top, r.Left, false, INT_MAX);
        if (r.Bottom < count || r.Top + 1 < count)
            s->JoinStrings();
    }
    s->JumpTo(r.Left, r.Top);
}

// A stream that ends in the "..." shown after a folded line takes the lines hidden under
// it along: they were part of what was selected on screen.
static void deleteFoldUnderMark(TCustomEasyEditSource *s, const TRect &r)
{
    const TEasyStrings &strings = s->Strings();
    // The mark can only matter at the lower end of the selection. If the rectangle was given
    // upside down, that end is held in Left, not in Right.
    const int head = std::max(r.Top, r.Bottom);
    const int right = r.Top <= r.Bottom ? r.Right : r.Left;
    // The end must lie past the text itself: on a line of 10 characters, column 10 still leaves
    // the hidden lines alone and column 11 takes them.
    if (!s->HasOption(srAllowHiddenLines) || head < 0 || head + 1 >= strings.Count() ||
        !strings.GetCollapsed(head) || right <= int(strings[head].size()))
        return;
    // The first hidden line sets the level. The run ends at a visible line or at one of a lower
    // level, so deeper folds inside it go along.
    const int level = strings.GetHiddenLevel(head + 1);
    int last = head;
    while (last + 1 < strings.Count() && !strings.GetLineVisible(last + 1) &&
           strings.GetHiddenLevel(last + 1) >= level)
        ++last;
    if (last > head)
        s->RemoveLines(head + 1, last - head);
}

// Removes the selected text, leaves the caret at the start of the gap and clears the selection.
// Callers that need the text, the type or the corners must read them beforehand.
void TCustomEasyEdit::DeleteBlock()
{
    if (FSelType == TEasySelType::slNone)
        return;
    TCustomEasyEditSource *s = EditSource();
    {
        SourceUpdate u(s, oprDeleteBlock);
        BlockUpdate b(s);
        const TRect r = FSelRect;
        const TEasySelType type = FSelType;
        const int count = s->Strings().Count();
        if (type == TEasySelType::slStream) {
            // Has to run before the text goes, because it compares the selection's end with the
            // length of the folded line.
            deleteFoldUnderMark(s, r);
            // Within one line the ends may be in either order: Left 7 and Right 3 delete four from
            // column 3.
            if (r.Top == r.Bottom) {
                DeleteChars(r.Top, std::min(r.Left, r.Right), false, std::abs(r.Right - r.Left));
            } else {
                deleteStreamLines(r);
            }
        } else {
            const bool reduce = FOptions.has(TEasyEditorOption::eoReduceBlockSel);
            const int top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
            // Each line loses only its own columns and no lines are joined. Lines below the end of
            // the document are skipped, and INT_MAX is passed on as it is, because INT_MAX minus
            // from would no longer mean the rest of the line.
            for (int y = std::min(bottom, count - 1); y >= top; --y) {
                int from = 0, to = 0;
                if (SelectionRangeOfLine(r, type, y, reduce, from, to) && from < to)
                    DeleteChars(y, from, false, to == INT_MAX ? INT_MAX : to - from);
            }
            s->JumpTo(std::min(r.Left, r.Right), top);
        }
    }
    SetSelection(TRect{}, TEasySelType::slNone);
}

// Returns true only when the selected text reached the clipboard. An empty selection gives false,
// also when eoForceCutCopy has just cleared the clipboard.
bool TCustomEasyEdit::copyToClipboard()
{
    if (FSelType == TEasySelType::slNone) {
        if (FOptions.has(TEasyEditorOption::eoForceCutCopy)) {
            if (QClipboard *cb = QGuiApplication::clipboard())
                cb->clear();
        }
        return false;
    }
    // The document's own line breaks: an LF file copies as LF text.
    QString text = SelStrings().join(LineBreakText(EditSource()->Strings().LineBreak()));
    // A stream that ends at the start of a line holds that line break: whole lines
    // copied with Shift+Down paste back as whole lines. Other shapes end with no
    // text of their own after the last break.
    if (FSelType != TEasySelType::slStream)
        for (int k = 0; k < 2 && !text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n');
             ++k)
            text.chop(1);
    if (!ClipboardWriter || !ClipboardWriter(text))
        return false; // the clipboard keeps its old content
    // Set only after a successful write, so the shape keeps matching the text that is on the
    // clipboard.
    ClipboardSelType = FSelType;
    return true;
}

// The result is not needed here: the document keeps its text whether or not the copy worked.
void TCustomEasyEdit::CopyBlock()
{
    copyToClipboard();
    if (FOptions.has(TEasyEditorOption::eoDeselectOnCutCopy))
        SetSelection(TRect{}, TEasySelType::slNone);
}

void TCustomEasyEdit::CutBlock()
{
    if (FSelType == TEasySelType::slNone) {
        copyToClipboard(); // empties the clipboard with eoForceCutCopy
        return;
    }
    // Text whose copy did not reach the clipboard stays in the document.
    if (!copyToClipboard())
        return;
    DeleteBlock();
    if (FOptions.has(TEasyEditorOption::eoDeselectOnCutCopy))
        SetSelection(TRect{}, TEasySelType::slNone);
}

// Without a selection it copies the caret's line including its break, because SelectLine ends at
// column 0 of the next line: "abc" goes out as "abc" plus a line break.
void TCustomEasyEdit::CopyBriefBlock()
{
    if (FSelType != TEasySelType::slNone) {
        CopyBlock();
        return;
    }
    SelectLine();
    CopyBlock();
    SetSelection(TRect{}, TEasySelType::slNone);
}

void TCustomEasyEdit::CutLine()
{
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate u(s, oprOther);
    if (FSelType != TEasySelType::slNone) {
        const TRect r = FSelRect;
        const int bottom = std::max(r.Top, r.Bottom) + (r.Right > 0 ? 1 : 0);
        CountUp c(FSelUpdateCount);
        SetSelection(TRect{0, std::min(r.Top, r.Bottom), 0, bottom}, TEasySelType::slStream);
        CutBlock();
    } else {
        // No navigation takes place: the line is selected, then cut. The caret is not restored and
        // stays at column 0, where DeleteBlock puts it.
        NavigateAndProcess(kcSelectLine, -1, false, kcCut);
    }
}

bool TCustomEasyEdit::CanPaste() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    const QMimeData *md = cb ? cb->mimeData() : nullptr;
    return md && md->hasText();
}

QStringList TCustomEasyEdit::readClipboard() const
{
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return {};
    const QMimeData *md = nullptr;
    // Tries up to five times to get the data, sleeping 30 ms after each miss. The calling thread
    // is blocked for about 150 ms at worst.
    for (int attempt = 0; attempt < 5; ++attempt) {
        md = cb->mimeData();
        if (md)
            break;
        QThread::msleep(30);
    }
    if (!md || !md->hasText())
        return {};
    // The two-character break stands first in the pattern, so CR LF counts as one break and not
    // two. A break at the end yields a last empty string, which is what makes whole lines paste as
    // whole lines.
    return md->text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

void TCustomEasyEdit::DoBeforePaste(QStringList &lines)
{
    if (OnBeforePaste)
        OnBeforePaste(this, lines);
}

// The order matters: the old selection goes first, so the caret stands at the gap, then the shape
// is settled, the text read and adjusted, the handler asked, and the result inserted.
void TCustomEasyEdit::PasteBlock()
{
    TCustomEasyEditSource *s = EditSource();
    {
        SourceUpdate u(s, oprInsert);
        if (NeedDeleteBlock())
            DeleteBlock();
        const QClipboard *cb = QGuiApplication::clipboard();
        const QMimeData *md = cb ? cb->mimeData() : nullptr;
        if (!md || md->data(OwnerFormat) != ownerStamp())
            ClipboardSelType = TEasySelType::slStream; // text of other programs is a stream
        QStringList lines = readClipboard();
        // When NeedTabs() is false, PasteStrings counts one column per character, so tabs have to
        // be replaced before it measures the lines.
        if (!s->NeedTabs()) {
            for (QString &l : lines)
                if (l.contains(u'\t'))
                    l = s->TabStopList().GetRealString(l);
        }
        // The handler sees the lines after the tab replacement. If it empties the list,
        // PasteStrings inserts nothing.
        DoBeforePaste(lines);
        PasteStrings(lines, ClipboardSelType);
    }
    // PasteStrings selects what it inserted. That selection is kept only with persistent blocks.
    if (!FOptions.has(TEasyEditorOption::eoPersistentBlocks))
        SetSelection(TRect{}, TEasySelType::slNone);
}

void TCustomEasyEdit::PasteStrings(const QStringList &lines, TEasySelType selType)
{
    if (lines.isEmpty())
        return;
    TCustomEasyEditSource *s = EditSource();
    const QPoint c = CurrentPosition();
    const int X = c.x(), Y = c.y();
    const int n = int(lines.size());
    // Gives the width in columns, which differs from the length when the text holds tabs.
    auto width = [&](const QString &t) {
        return s->NeedTabs() ? s->TabStopList().RealPosToPos(t, int(t.size())) : int(t.size());
    };
    {
        CountUp sel(FSelUpdateCount);
        SourceUpdate u(s, oprInsertBlock);
        BlockUpdate b(s);
        if (n > 1 && selType != TEasySelType::slBlock) {
            {
                OptionScope keep(s, srLeaveTrailSpaces);
                // Splits the line at the caret; the first string then goes in without a jump, so
                // the code counts on the caret staying on line Y. Pasting "1", "2", "3" at column
                // 2 of "abcd" gives "ab" and "cd", then "ab1" and "3cd", and last "2" between
                // them.
                s->BreakString();
            }
            s->InsertString(lines.first());
            s->JumpTo(0, Y + 1);
            s->InsertString(lines.last());
            // The lines between go in whole, in one step: the lines after them move once.
            if (n > 2)
                s->InsertLinesAt(Y + 1, lines.mid(1, n - 2));
            // The last string starts at column 0, so its width is the end column. Pasting "ab" and
            // "cde" at 4,7 selects 4,7 to 3,8.
            const int endX = width(lines.last());
            s->JumpTo(endX, Y + n - 1);
            SetSelection(TRect{X, Y, endX, Y + n - 1}, TEasySelType::slStream);
        } else if (n == 1) {
            s->InsertString(lines.first());
            const int w = width(lines.first());
            SetSelection(TRect{X, Y, X + w, Y}, TEasySelType::slStream);
            if (selType == TEasySelType::slBlock) {
                // Pasting a one-line column again and again fills a column.
                MoveCaretBy(0, 1);
            } else {
                s->JumpTo(X + w, Y);
            }
        } else {
            {
                // A column block can be taller than the text left below the caret, so jumps past
                // the last line have to be allowed while its rows go in.
                OptionScope beyond(s, srBeyondEof);
                for (int i = n - 1; i >= 0; --i) {
                    s->JumpTo(X, Y + i);
                    s->InsertString(lines[i]);
                }
                s->JumpTo(X, Y + n - 1);
            }
            if (FWordWrap)
                SetSelection(TRect{}, TEasySelType::slNone);
            else
                SetSelection(TRect{X, Y, X + width(lines.first()) - 1, Y + n - 1},
                             TEasySelType::slBlock);
        }
    }
    s->PlaceNavigateBackMark(Y, X, c, true);
}

bool TCustomEasyEdit::NeedDeleteBlock() const
{
    return FOptions.has(TEasyEditorOption::eoOverwriteBlocks) &&
           !FOptions.has(TEasyEditorOption::eoPersistentBlocks) && FSelType != TEasySelType::slNone;
}

// Runs up to three steps, and a negative code leaves a step out: a command, a move whose path
// becomes the selection, and a command on that selection.
void TCustomEasyEdit::NavigateAndProcess(int before, int navCode, bool restore, int after)
{
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate u(s, oprOther);
    const QPoint c0 = CurrentPosition();
    if (before >= 0)
        ProcessBlock(std::uint8_t(before));
    if (navCode >= 0) {
        Navigate(std::uint8_t(navCode));
        // The move may go backwards, so the two points are ordered: from (8,2) to (4,2) selects
        // columns 4 to 8.
        SetSelection(ordered(c0, CurrentPosition()), TEasySelType::slStream);
        if (after >= 0)
            ProcessBlock(std::uint8_t(after));
        // Only a selection made by the move is cleared here. Without a move, the last command
        // works on whatever the first one selected, as with kcSelectLine followed by kcCut.
        SetSelection(TRect{}, TEasySelType::slNone);
    } else if (after >= 0) {
        ProcessBlock(std::uint8_t(after));
    }
    if (restore)
        s->JumpTo(c0.x(), c0.y());
}

// Passes each selected piece through lineOp and replaces the block by a delete and a paste of the
// same type. It does nothing without a selection.
void TCustomEasyEdit::ChangeSelectedLines(bool restore,
                                          const std::function<void(QString &)> &lineOp)
{
    if (FSelType == TEasySelType::slNone)
        return;
    TCustomEasyEditSource *s = EditSource();
    const QPoint c = CurrentPosition();
    CountUp sel(FSelUpdateCount);
    SourceUpdate u(s, oprOther);
    const QStringList lines = SelStrings();
    QStringList changed = lines;
    for (QString &l : changed)
        lineOp(l);
    // If lineOp changed nothing, the document is left untouched, with no delete and no insert.
    if (changed != lines) {
        const TEasySelType type = FSelType;
        // Taken before DeleteBlock, which clears the selection. A column block may have been drawn
        // from any corner, so its upper left one is worked out; a stream simply starts at Left and
        // Top.
        const QPoint start = type == TEasySelType::slBlock
                                 ? QPoint(std::min(FSelRect.Left, FSelRect.Right),
                                          std::min(FSelRect.Top, FSelRect.Bottom))
                                 : QPoint(FSelRect.Left, FSelRect.Top);
        DeleteBlock();
        s->JumpTo(start.x(), start.y());
        PasteStrings(changed, type);
        // PasteStrings leaves the new text selected, and the caret goes to its start. A column
        // paste with word wrap leaves no selection, and then the caret stays.
        if (FSelType != TEasySelType::slNone)
            s->JumpTo(std::min(FSelRect.Left, FSelRect.Right),
                      std::min(FSelRect.Top, FSelRect.Bottom));
    }
    if (restore)
        s->JumpTo(c.x(), c.y());
}

// ---------------------------------------------------------------------------
// Line and word selections

void TCustomEasyEdit::SelectLine()
{
    const int y = CurrentPosition().y();
    // Ends at column 0 of the next line, so the line break belongs to the selection.
    // SelectWrapLine stops at the line's last column and leaves the break out.
    SetSelection(TRect{0, y, 0, y + 1}, TEasySelType::slStream);
}

void TCustomEasyEdit::SelectWrapLine()
{
    const int y = CurrentPosition().y();
    SetSelection(TRect{0, y, lineColumns(y), y}, TEasySelType::slStream);
}

// Moves the caret to the start of the line and also puts the anchor there, so that a following
// keyboard selection extends from the line's beginning.
void TCustomEasyEdit::SelectCurrentLine()
{
    CountUp sel(FSelUpdateCount);
    EditSource()->JumpToChar(0);
    SelectLine();
    FSelStart = QPoint(0, CurrentPosition().y());
}

void TCustomEasyEdit::MarkLine()
{
    SelectCurrentLine();
}

void TCustomEasyEdit::MarkWord()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint c = CurrentPosition();
    int b = 0, e = 0;
    // The word finder counts in the caret's columns (tab-expanded on a line with tabs).
    s->GetWord(c, b, e, TEasyWordSelType::wsWord);
    // No word at the caret: caret and selection stay as they were.
    if (e <= 0)
        return;
    // The word's start counts from 1 while selection columns count from 0. A word reported as 3 to
    // 6 is selected from 2 to 6, four columns.
    const int from = b - 1;
    const int to = e;
    CountUp sel(FSelUpdateCount);
    s->JumpTo(to, c.y());
    SetSelection(TRect{from, c.y(), to, c.y()}, TEasySelType::slStream);
    FSelStart = QPoint(from, c.y());
}

void TCustomEasyEdit::MarkLineOrWord()
{
    if (FOptions.has(TEasyEditorOption::eoDblClickLine))
        MarkLine();
    else
        MarkWord();
}

// The first call stores the selection and hides it, the next one brings it back. A selection made
// in between is stored in place of the old one.
void TCustomEasyEdit::ToggleSelectionVisible(std::uint8_t)
{
    if (FSelType != TEasySelType::slNone) {
        FStoredSelRect = FSelRect;
        FStoredSelType = FSelType;
        SetSelection(TRect{}, TEasySelType::slNone);
        FSelectionStored = true;
    } else if (FSelectionStored) {
        FSelectionStored = false;
        SetSelection(FStoredSelRect, FStoredSelType);
    }
}

// Copies or moves the selected text to the caret. Returns false without a selection or with the
// caret inside it, as the text cannot be dropped into itself.
bool TCustomEasyEdit::DropText(bool move)
{
    const QPoint c = CurrentPosition();
    if (FSelType == TEasySelType::slNone || InsideBlock(c.x(), c.y()))
        return false;
    TCustomEasyEditSource *s = EditSource();
    s->LockUndo();
    // A guard, so the lock taken above is released however the method ends.
    struct Unlock {
        TCustomEasyEditSource *S;
        ~Unlock() { S->UnlockUndo(); }
    } unlock{s};
    const QStringList lines = SelStrings();
    const TEasySelType type = FSelType;
    if (move) {
        // Deleting the block can shift the place to drop at: with columns 0 to 2 selected and the
        // caret at column 5 of the same line, the target becomes column 3. The place is therefore
        // kept as a stored position and read back after the delete, before its handle is given up.
        const int h = AddStoredPosition(c);
        DeleteBlock();
        const QPoint p = StoredPosition(h);
        RemoveStoredPosition(h);
        s->JumpTo(p.x(), p.y());
    }
    PasteStrings(lines, type);
    return true;
}

} // namespace editor
