// Marks that help the reader: the bracket pair around the caret, the pair of special
// words (tags, block keywords) around it with the words that have no partner, and the
// whole-word occurrences of a string the program asks to show.

#include "editor/EasyEditor.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

// Decides which brackets, special words and found strings are shown highlighted, and repaints the
// places where that changed. The special word match also leaves FBracketIntervals and a spare
// bracket pair behind; the bracket match reads both, so it depends on the latest word match. Found
// words are searched line by line on demand and kept in FFoundWordLines until the search string is
// replaced or cleared. Points in the bracket and word lists count real characters from 0, while
// the ranges handed out count from 1 with the end excluded.
constexpr int MaxSpecialWordLines = 300000;
// Counts openers tried per bracket list; the 32nd ends the search in that list.
constexpr int MaxBracketTries = 31;
// Counts integers, not intervals: at four per interval this is 2500 intervals.
constexpr int MaxBracketIntervalEntries = 10000;

// Document order, line before column. The binary searches below rely on their lists being sorted
// this way.
int comparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    return a.x() < b.x() ? -1 : (a.x() > b.x() ? 1 : 0);
}

} // namespace

void TCustomEasyEdit::invalidateCell(QPoint textPoint, int width)
{
    // A negative coordinate stands for "no position", so callers can pass an unset point without
    // testing it.
    if (textPoint.x() < 0 || textPoint.y() < 0)
        return;
    const QPoint px = TextToPixelPoint(textPoint);
    viewport()->update(QRect(px, QSize(std::max(1, width) * charWidth(), rowHeight())));
}

// ---------------------------------------------------------------------------
// Brackets

void TCustomEasyEdit::FindBracket(std::uint8_t)
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    const QStringView line = s->Strings().LineView(caret.y());
    // The caret's column is a display column; the text has to be indexed by real character.
    const int ci = GetRealChar(caret.y(), caret.x());
    if (ci < 0 || ci >= line.size())
        return;
    const QChar ch = line[ci];
    // Goes in as the position of the bracket at the caret and comes back as that of its partner.
    QPoint p(ci, caret.y());
    bool found = false;
    if (ch == u'(' || ch == u'<' || ch == u'[' || ch == u'{')
        found = s->FindCloseBracket(ch, p);
    else if (ch == u')' || ch == u'>' || ch == u']' || ch == u'}')
        found = s->FindOpenBracket(ch, p);
    else
        return;
    if (!found)
        return;
    s->BeginSourceUpdate(oprNavigate);
    // The partner is a real character position and has to become a display column again before the
    // jump.
    s->JumpTo(GetRelativeChar(p.y(), p.x()), p.y());
    s->EndSourceUpdate();
}

// Reads FBracketIntervals as a flat array of start x, start y, end x, end y, sorted by start. With
// intervals 0-10 and 20-30 on one line, column 25 finds the second and is inside, while column 15
// finds the first, which ends too early.
bool TCustomEasyEdit::insideBracketInterval(QPoint p) const
{
    const int n = int(FBracketIntervals.size());
    // No intervals, or too many of them, means no restriction: every point is accepted.
    if (n == 0 || n > MaxBracketIntervalEntries)
        return true;
    // The last interval that starts at or before p.
    int lo = 0, hi = n / 4 - 1, at = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const QPoint start(FBracketIntervals[size_t(mid) * 4],
                           FBracketIntervals[size_t(mid) * 4 + 1]);
        if (comparePoints(start, p) <= 0) {
            at = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (at < 0)
        return false;
    const QPoint end(FBracketIntervals[size_t(at) * 4 + 2], FBracketIntervals[size_t(at) * 4 + 3]);
    return comparePoints(end, p) >= 0;
}

void TCustomEasyEdit::ClearBracketMatch()
{
    // The old cells are repainted before the positions are overwritten, as nothing else remembers
    // them.
    invalidateCell(FOpenBracket, 1);
    invalidateCell(FCloseBracket, 1);
    FOpenBracket = FCloseBracket = QPoint(-1, -1);
}

void TCustomEasyEdit::UpdateBracketMatch()
{
    // A pair that stays where it was is not repainted: each key inside a pair of braces
    // would otherwise repaint both of them, far apart as they may be.
    const QPoint wasOpen = FOpenBracket, wasClose = FCloseBracket;
    // Reset first because matchBrackets leaves both points alone when it finds no pair.
    FOpenBracket = FCloseBracket = QPoint(-1, -1);
    matchBrackets();
    for (const auto &[was, now] :
         {std::pair(wasOpen, FOpenBracket), std::pair(wasClose, FCloseBracket)})
        if (was != now) {
            invalidateCell(was, 1);
            invalidateCell(now, 1);
        }
}

// Looks for the closest pair around the caret in each bracket list, then keeps the tightest of
// those. The result is left in FOpenBracket and FCloseBracket as display columns.
void TCustomEasyEdit::matchBrackets()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint c0 = CurrentPosition();
    const QPoint caret(GetRealChar(c0.y(), c0.x()), c0.y());
    bool held = false;
    QPoint open, close;
    for (TEasyBracketsList *list :
         {s->CurlyBrackets(), s->RoundBrackets(), s->SquareBrackets(), s->AngleBrackets()}) {
        if (!list || list->Count() == 0)
            continue;
        // Splits the list at the caret: openers are sought before this index, and an index at the
        // end leaves no bracket ahead that could close a pair.
        const int first = list->FindFirstGreater(caret, false);
        if (first >= list->Count())
            continue;
        int tries = 0;
        // Walking backwards makes the first opener whose partner is not before the caret the
        // innermost one. In "a(b(c)de)" with the caret at 7, the opener at 3 closes at 5 and is
        // passed over; the one at 1 closes at 8 and is taken.
        for (int k = first - 1; k >= 0; --k) {
            const TEasyBracketItem &item = list->Items(k);
            if (!item.Open() || !insideBracketInterval(item.Point()))
                continue;
            if (++tries > MaxBracketTries)
                break;
            // Starts just after the opener, and FindCloseBracket moves it to the closing bracket.
            QPoint partner(item.Point().x() + 1, item.Point().y());
            if (!list->FindCloseBracket(partner))
                continue;
            if (comparePoints(partner, caret) < 0)
                continue;
            // The tighter pair wins across lists.
            if (!held ||
                (comparePoints(item.Point(), open) > 0 && comparePoints(partner, close) < 0)) {
                open = item.Point();
                close = partner;
                held = true;
            }
            break;
        }
    }
    // No list gave a pair, so the one left by matchSpecialWords is used, if there is one.
    if (!held && FOpenBracket2.x() >= 0 && FCloseBracket2.x() >= 0) {
        open = FOpenBracket2;
        close = FCloseBracket2;
        held = true;
    }
    if (!held)
        return;
    FOpenBracket = QPoint(GetRelativeChar(open.y(), open.x()), open.y());
    FCloseBracket = QPoint(GetRelativeChar(close.y(), close.x()), close.y());
}

// aChar counts from 1 and the stored columns from 0, so a bracket at column 4 answers to aChar 5.
// An unset pair has line -1 and matches no real line.
bool TCustomEasyEdit::IsBracketHighlighted(int line, int aChar) const
{
    if (!FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        return false;
    return (aChar == FOpenBracket.x() + 1 && line == FOpenBracket.y()) ||
           (aChar == FCloseBracket.x() + 1 && line == FCloseBracket.y());
}

// ---------------------------------------------------------------------------
// Special words

const std::vector<TEasySpecialWordItem> *TCustomEasyEdit::specialWords() const
{
    const TCustomEasyEditSource *s = EditSource();
    const TEasySpecialWordsList *list = s ? s->SpecialWords() : nullptr;
    return list ? &list->Data() : nullptr;
}

// The pair around the caret is shown wherever the caret is; words without a partner are shown only
// while FSpecialAfterAll is false.
bool TCustomEasyEdit::specialWordShown(int index) const
{
    // The index is checked against the words last paired, as the flags looked up below belong to
    // that pairing.
    if (!FSpecialActive || index < 0 || index >= FSpecialMatch.Count())
        return false;
    return index == FSpecialPairOpen || index == FSpecialPairClose ||
           (!FSpecialAfterAll && FSpecialMatch.ShownUnmatched(index));
}

// The indexes must be sorted, because words of one line are grouped only when they are neighbours.
// Eight words on a line are repainted one by one; nine repaint the whole line.
void TCustomEasyEdit::invalidateSpecialWords(const std::vector<TEasySpecialWordItem> &words,
                                             const std::vector<int> &indexes)
{
    // Many words of one line (a minified page) are repainted as the line, once.
    constexpr int kWordsPerLine = 8;
    for (size_t k = 0; k < indexes.size();) {
        const int line = words[size_t(indexes[k])].FPoint.y();
        size_t end = k;
        while (end < indexes.size() && words[size_t(indexes[end])].FPoint.y() == line)
            ++end;
        if (end - k > size_t(kWordsPerLine)) {
            InvalidateLines(line, line);
        } else {
            for (size_t i = k; i < end; ++i) {
                const TEasySpecialWordItem &w = words[size_t(indexes[i])];
                invalidateCell(w.FPointDrawCheck, w.FLength);
            }
        }
        k = end;
    }
}

void TCustomEasyEdit::UpdateSpecialWordMatch()
{
    std::vector<TEasySpecialWordItem> before;
    // Takes the old pair and leaves the member empty, which is what it must be if
    // matchSpecialWords finds no pair. Copies are kept instead of indexes, so the old cells can
    // still be found after the word list has changed.
    before.swap(FSpecialPairShown);
    matchSpecialWords();
    // Only the words of the pair that came or went are repainted: every key typed between
    // two tags would otherwise repaint both, however far apart they are.
    const auto repaintGone = [this](const std::vector<TEasySpecialWordItem> &From,
                                    const std::vector<TEasySpecialWordItem> &In) {
        for (const TEasySpecialWordItem &w : From)
            if (std::none_of(In.begin(), In.end(), [&w](const TEasySpecialWordItem &o) {
                    return o.FPointDrawCheck == w.FPointDrawCheck && o.FLength == w.FLength;
                }))
                invalidateCell(w.FPointDrawCheck, w.FLength);
    };
    // The first call repaints words that lost their highlight, the second those that gained it. A
    // word in both lists, with the same place and length, is left alone.
    repaintGone(before, FSpecialPairShown);
    repaintGone(FSpecialPairShown, before);
}

// Brings the word list up to date, pairs the words, picks the pair for the caret and stores what
// the painter and the bracket match read. Indexes stored here are valid only for the list as it is
// now, which is why readers compare the counts first.
void TCustomEasyEdit::matchSpecialWords()
{
    FSpecialPairOpen = FSpecialPairClose = -1;
    TCustomEasyEditSource *s = EditSource();
    TEasySpecialWordsList *list = s->SpecialWords();
    const int lineCount = s->Strings().Count();
    if (!list || lineCount > MaxSpecialWordLines) {
        // Repainting everything is needed only if words without a partner were on show; the old
        // pair is handled by UpdateSpecialWordMatch.
        if (FSpecialActive && !FSpecialAfterAll && !FSpecialMatch.Unmatched().empty())
            invalidateAll();
        FSpecialActive = false;
        FSpecialMatch.Clear();
        FBracketIntervals.clear();
        FOpenBracket2 = FCloseBracket2 = QPoint(-1, -1);
        return;
    }
    const QPoint c0 = CurrentPosition();
    const QPoint caret(GetRealChar(c0.y(), c0.x()), c0.y());
    // Pairing needs the words of the whole document, not just those of the rows on screen, so
    // parsing is carried through to the last line.
    if (Parser())
        s->ParseToShown(lineCount - 1);
    // Words left behind by lines that are gone.
    {
        const int from = list->FindFirstGreater(QPoint(0, lineCount), false);
        if (from < list->Count())
            list->DeleteRange(from, list->Count() - from);
    }
    const std::vector<TEasySpecialWordItem> &words = list->Data();
    // Both flags are overwritten below, and the old values decide what has to be repainted.
    const bool wasAfterAll = FSpecialAfterAll, wasActive = FSpecialActive;
    // The pairing is worked out again only when the words changed in kind or number;
    // then only the words whose state changed are repainted (the changed stretch lies
    // in the edited text, which is repainted anyway).
    if (FSpecialMatch.Update(words) && wasActive && !wasAfterAll) {
        std::vector<int> repaint = FSpecialMatch.ChangedShown();
        for (int i = FSpecialMatch.ChangedFrom(); i < FSpecialMatch.ChangedTo(); ++i)
            if (FSpecialMatch.ShownUnmatched(i))
                repaint.push_back(i);
        // Two sources were joined, and invalidateSpecialWords needs the words of a line next to
        // each other.
        std::sort(repaint.begin(), repaint.end());
        invalidateSpecialWords(words, repaint);
    }
    FSpecialActive = true;
    const TEasySpecialWordMatch::TCaretPairs pairs = FSpecialMatch.ForCaret(words, caret);
    FSpecialAfterAll = pairs.AfterAll;
    // Past the last word nothing counts as unmatched; the words shown so far go, or
    // come back when the caret returns.
    if (FSpecialAfterAll != wasAfterAll || !wasActive) {
        std::vector<int> shown;
        for (int i : FSpecialMatch.Unmatched())
            if (FSpecialMatch.ShownUnmatched(i))
                shown.push_back(i);
        invalidateSpecialWords(words, shown);
    }
    FSpecialPairOpen = pairs.Open;
    FSpecialPairClose = pairs.Close;
    // The point (-1, -1) is what matchBrackets takes as "no spare pair".
    FOpenBracket2 = pairs.AltOpen >= 0 ? words[size_t(pairs.AltOpen)].FPoint : QPoint(-1, -1);
    FCloseBracket2 = pairs.AltClose >= 0 ? words[size_t(pairs.AltClose)].FPoint : QPoint(-1, -1);
    // The intervals only matter to the bracket match.
    if (FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        FBracketIntervals = FSpecialMatch.BracketIntervals(words, pairs.Open, pairs.Close);
    else
        FBracketIntervals.clear();
    // An open index implies a close index here, so only the first is tested.
    if (pairs.Open >= 0)
        FSpecialPairShown = {words[size_t(pairs.Close)], words[size_t(pairs.Open)]};
}

const std::vector<TEasySpecialWordItem> &TCustomEasyEdit::SpecialWordsDisplayed() const
{
    // The buffer is a member that each call refills, so a returned reference shows the new
    // contents after the next call.
    std::vector<TEasySpecialWordItem> &out = FSpecialDisplayed;
    out.clear();
    const std::vector<TEasySpecialWordItem> *words = specialWords();
    // Differing counts mean the list has changed since it was paired, and the stored indexes could
    // then point at other words.
    if (!words || !FSpecialActive || FSpecialMatch.Count() != int(words->size()))
        return out;
    // The closing word comes first, then the opening one, then those without a partner;
    // SpecialWordsInvalid counts on this order.
    if (FSpecialPairOpen >= 0) {
        out.push_back((*words)[size_t(FSpecialPairClose)]);
        out.push_back((*words)[size_t(FSpecialPairOpen)]);
    }
    if (!FSpecialAfterAll)
        for (int i : FSpecialMatch.Unmatched())
            if (FSpecialMatch.ShownUnmatched(i))
                out.push_back((*words)[size_t(i)]);
    return out;
}

// Gives the positions within SpecialWordsDisplayed of the words that have no partner. With a pair
// shown and three such words the result is 2, 3, 4; without a pair it is 0, 1, 2. Both methods
// must filter alike for these to agree.
std::vector<int> TCustomEasyEdit::SpecialWordsInvalid() const
{
    std::vector<int> out;
    const std::vector<TEasySpecialWordItem> *words = specialWords();
    if (!words || !FSpecialActive || FSpecialAfterAll ||
        FSpecialMatch.Count() != int(words->size()))
        return out;
    int index = FSpecialPairOpen >= 0 ? 2 : 0;
    for (int i : FSpecialMatch.Unmatched())
        if (FSpecialMatch.ShownUnmatched(i))
            out.push_back(index++);
    return out;
}

void TCustomEasyEdit::GetSpecialWordRanges(int line, int fromChar, int toChar,
                                           std::vector<int> &ranges, int &startIndex,
                                           int &endIndex) const
{
    // These are pair numbers within ranges, not word indexes; -1 means that end of the pair is not
    // in this stretch.
    startIndex = endIndex = -1;
    if (!FOptions2.has(TEasyEditorOption2::eoHighlightSpecialWords) &&
        !FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        return;
    const std::vector<TEasySpecialWordItem> *words = specialWords();
    if (!words || !FSpecialActive || FSpecialMatch.Count() != int(words->size()))
        return;
    // The words of this stretch of the line, found by position.
    auto it = std::lower_bound(
        words->begin(), words->end(), QPoint(fromChar - 1, line),
        [](const TEasySpecialWordItem &w, QPoint p) { return comparePoints(w.FPoint, p) < 0; });
    // Word positions count from 0 while toChar counts from 1 and is excluded. A word at 4 with
    // length 3 gives the range 5 to 8.
    for (; it != words->end() && it->FPoint.y() == line && it->FPoint.x() + 1 < toChar; ++it) {
        const int i = int(it - words->begin());
        if (!specialWordShown(i))
            continue;
        // Taken from the current size, so the numbers stay right when ranges already holds
        // entries.
        const int pair = int(ranges.size() / 2);
        if (i == FSpecialPairOpen)
            startIndex = pair;
        if (i == FSpecialPairClose)
            endIndex = pair;
        ranges.push_back(it->FPoint.x() + 1);
        ranges.push_back(it->FPoint.x() + 1 + it->FLength);
    }
}

// ---------------------------------------------------------------------------
// Found words

namespace {

// Lines at least this long are searched a stretch at a time.
constexpr int FoundWordsLongLine = 1 << 16;
// Characters searched on each side of a stretch asked for, so that scrolling along the
// line and moving the caret find what they need in the stretch kept.
constexpr int FoundWordsMargin = 1 << 15;

} // namespace

// Appends the whole-word occurrences that start in From to To, counted from 1 with To excluded.
// Limits outside the line are clipped, so 1 and INT_MAX ask for all of it.
void TCustomEasyEdit::searchFoundWords(int line, int From, int To,
                                       std::vector<TFoundWord> &Out) const
{
    const TCustomEasyEditSource *s = EditSource();
    const TEasyStrings &l = s->Strings();
    const int lineLen = l.LineLength(line);
    const QString &w = FFindWordsText;
    const int len = int(w.size());
    const Qt::CaseSensitivity cs = FFindWordsCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const TCharSet &delims = s->Delimiters();
    From = std::max(From, 1);
    To = int(std::min<qint64>(To, qint64(lineLen) + 1));
    // A chunk at a time, each read with the character before it and the occurrence's
    // length and one more after it, so that no chunk holds much of the line.
    constexpr int Chunk = 1 << 20;
    for (int from = From; from < To; from += Chunk) {
        const int to = int(std::min<qint64>(qint64(from) + Chunk, To));
        const int lo = std::max(from - 1, 1);                                // 1-based, first read
        // The extra length lets the last possible start be judged. With a word of 5 characters
        // starting at to - 1, its last character is at to + 3 and the one to test as a delimiter
        // at to + 4, the last one read.
        const int hi = int(std::min<qint64>(qint64(to) + len, lineLen + 1)); // excluded
        const QStringView text = l.LineSpan(line, lo - 1, hi - lo);
        const auto delimAt = [&](int p) { // p 1-based; outside the line: a boundary
            return p < 1 || p > lineLen || delims.Contains(text[p - lo]);
        };
        // Starts past the leading character, which is read only for the boundary test. A match
        // that begins at "to" is left to the next chunk, so none is reported twice.
        for (qsizetype at = from - lo; at >= 0 && at + lo < to;) {
            at = text.indexOf(w, at, cs);
            if (at < 0 || at + lo >= to)
                break;
            const int p = int(at) + lo;
            if (delimAt(p - 1) && delimAt(p + len)) {
                Out.push_back(TFoundWord{p, line, len});
                at += len;
            } else {
                at += len + 1; // as a short line is searched
            }
        }
    }
}

// The reference points into FFoundWordLines and lasts until that line is searched again or the
// highlight is cleared. Long lines keep one stretch, which may be wider than asked for; shorter
// ones are kept whole.
const std::vector<TCustomEasyEdit::TFoundWord> &
TCustomEasyEdit::foundWordsOfLine(int line, int fromChar, int toChar) const
{
    static const std::vector<TFoundWord> none;
    if (FFindWordsText.isEmpty())
        return none;
    const TCustomEasyEditSource *s = EditSource();
    const TEasyStrings &l = s->Strings();
    if (line < 0 || line >= l.Count())
        return none;
    if (l.LineLength(line) >= FoundWordsLongLine) {
        auto it = FFoundWordLines.find(line);
        // A long line is checked by the store's change count, so its text need not be kept or
        // compared.
        const quint64 changes = l.ChangeCount();
        if (it != FFoundWordLines.end() && it->second.Changes == changes &&
            it->second.From <= std::max(fromChar, 1) &&
            std::min<qint64>(toChar, qint64(l.LineLength(line)) + 1) <= it->second.To)
            return it->second.Words;
        FoundLine &f = FFoundWordLines[line];
        f.Text.clear();
        f.Words.clear();
        f.Changes = changes;
        // The margin is added before it is taken away so that the result is never below 1. Asking
        // for 100000 to 100200 searches 67232 to 132968, or to the line's end if that comes first.
        f.From = std::max(fromChar, 1 + FoundWordsMargin) - FoundWordsMargin;
        f.To = int(std::min<qint64>(qint64(std::min(toChar, INT_MAX - FoundWordsMargin)) +
                                        FoundWordsMargin,
                                    qint64(l.LineLength(line)) + 1));
        searchFoundWords(line, f.From, f.To, f.Words);
        return f.Words;
    }
    const QString text = l.Get(line);
    auto it = FFoundWordLines.find(line);
    // Comparing To as well keeps out an entry from a time when the line was long: its text was
    // cleared and would equal that of a line that is now empty.
    if (it != FFoundWordLines.end() && it->second.Text == text && it->second.To == INT_MAX)
        return it->second.Words;
    FoundLine &f = FFoundWordLines[line];
    f = FoundLine();
    f.Text = text;
    const QString &w = FFindWordsText;
    const Qt::CaseSensitivity cs = FFindWordsCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int len = int(w.size());
    int from = 0;
    while (from <= text.size() - len) {
        const int at = int(text.indexOf(w, from, cs));
        if (at < 0)
            break;
        const int p = at + 1; // 1-based
        // The line's start and end count as boundaries. Searching "foo" in "foo bar foo", the
        // second match has p = 9, and p + len = 12 is past the 11 characters.
        const bool before = p == 1 || s->IsDelimiter(text, p - 1);
        const bool after = p + len > text.size() || s->IsDelimiter(text, p + len);
        if (before && after) {
            f.Words.push_back(TFoundWord{p, line, len});
            from = at + len;
        } else {
            // Must step as searchFoundWords does, or long and short lines would give different
            // matches.
            from = at + len + 1;
        }
    }
    return f.Words;
}

// The result tells only whether the rows on screen hold an occurrence; false does not mean that
// the document has none.
bool TCustomEasyEdit::HighlightFindWords(const QString &strToHighlight, bool caseSensitive)
{
    // Comes before the new string is set, since it repaints the old matches and then empties both
    // the cache and the string.
    UnHighlightFindWords();
    if (strToHighlight.isEmpty())
        return false;
    FFindWordsText = strToHighlight;
    FFindWordsCase = caseSensitive;
    // Only the rows shown are searched now; the painter asks for the others as they
    // come into view, so a long document costs nothing here.
    bool any = false;
    // One row more than is shown, to take in a row that is only partly visible.
    const int rows = std::max(RowsShown(), 1) + 1;
    const int count = EditSource()->Strings().Count();
    const int top = TopRow();
    for (int r = 0, last = -1; r < rows; ++r) {
        const int line = PointOfRow(top + r).y();
        if (line < 0 || line >= count)
            break;
        if (line == last)
            continue; // another row of a wrapped line
        last = line;
        // Of a very long line, the columns shown (a wrapped one's rows from the top row's
        // start on).
        const int first = FWordWrap ? PointOfRow(top + r).x() : FWindowChar;
        // Wide enough for a wrapped line that fills the window: with rows at 40 and 80 columns it
        // is 41 * 80 = 3280 characters.
        const int span = (rows + 1) * std::max(ColumnsShown(), 1);
        const auto &words = foundWordsOfLine(line, GetRealChar(line, first) + 1,
                                             GetRealChar(line, first) + 1 + span);
        if (!words.empty()) {
            any = true;
            InvalidateLines(line, line);
        }
    }
    return any;
}

void TCustomEasyEdit::UnHighlightFindWords()
{
    // The cache is the only record of which lines carry highlights, so they are repainted before
    // it is emptied.
    for (const auto &[line, f] : FFoundWordLines)
        if (!f.Words.empty())
            InvalidateLines(line, line);
    FFoundWordLines.clear();
    FFindWordsText.clear();
}

// Covers only the lines searched so far; FoundWordsAll goes through the whole document.
std::vector<TCustomEasyEdit::TFoundWord> TCustomEasyEdit::WordsToHilight() const
{
    std::vector<TFoundWord> all;
    for (const auto &[line, f] : FFoundWordLines)
        all.insert(all.end(), f.Words.begin(), f.Words.end());
    return all;
}

// Results come in document order, which SelectHilightedNext needs for its search and its stepping.
std::vector<TCustomEasyEdit::TFoundWord> TCustomEasyEdit::FoundWordsAll() const
{
    std::vector<TFoundWord> all;
    const TEasyStrings &l = EditSource()->Strings();
    for (int y = 0, n = l.Count(); y < n; ++y) {
        if (l.LineLength(y) >= FoundWordsLongLine) {
            // Long lines are searched straight into the result, past the cache, so the stretch
            // kept for painting is not replaced.
            if (!FFindWordsText.isEmpty())
                searchFoundWords(y, 1, INT_MAX, all);
            continue;
        }
        const auto &w = foundWordsOfLine(y);
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

void TCustomEasyEdit::GetHighlightedWordRanges(int line, int fromChar, int toChar,
                                               std::vector<int> &ranges) const
{
    const std::vector<TFoundWord> &words = foundWordsOfLine(line, fromChar, toChar);
    // The kept words may reach beyond the stretch asked for, so both ends are cut here. An
    // occurrence at 5 with length 3 gives 5 and 8.
    auto it = std::lower_bound(words.begin(), words.end(), fromChar,
                               [](const TFoundWord &w, int c) { return w.Char < c; });
    for (; it != words.end() && it->Char < toChar; ++it) {
        ranges.push_back(it->Char);
        ranges.push_back(it->Char + it->Len);
    }
}

// Selects the next or previous occurrence, going round at the ends of the document. When nothing
// is highlighted it selects the word at the caret instead, unless there is already a selection.
void TCustomEasyEdit::SelectHilightedNext(bool moveDownwards)
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint c0 = CurrentPosition();
    const QPoint caret(GetRealChar(c0.y(), c0.x()), c0.y());
    const std::vector<TFoundWord> all = FoundWordsAll();
    if (all.empty()) {
        if (FSelType != TEasySelType::slNone)
            return;
        const QString text = s->Strings().GetStr(caret.y());
        // Both ends grow outwards from the caret until they meet a delimiter. In "foo bar" with
        // the caret at 5, b stops at 4 and e at 7, which selects "bar"; a caret with delimiters on
        // both sides selects nothing.
        int b = std::min<int>(caret.x(), text.size()), e = b;
        while (b > 0 && !s->IsDelimiter(text, b))
            --b;
        while (e < text.size() && !s->IsDelimiter(text, e + 1))
            ++e;
        if (e > b)
            SetSelection(TRect{GetRelativeChar(caret.y(), b), caret.y(),
                               GetRelativeChar(caret.y(), e), caret.y()},
                         TEasySelType::slStream);
        return;
    }
    // The first occurrence the caret is in, at, or before.
    int k = -1;
    for (int i = 0; i < int(all.size()); ++i) {
        const TFoundWord &w = all[size_t(i)];
        // The end counts as part of the occurrence: one at character 5 with length 3 still holds a
        // caret at 7, but not at 8.
        if (w.Line > caret.y() || (w.Line == caret.y() && w.Char - 1 + w.Len >= caret.x())) {
            k = i;
            break;
        }
    }
    int target;
    // Nothing lies at or after the caret, so moving down starts again at the first occurrence and
    // moving up takes the last.
    if (k < 0) {
        target = moveDownwards ? 0 : int(all.size()) - 1;
    } else {
        const TFoundWord &w = all[size_t(k)];
        // An occurrence still ahead of the caret is the next one itself; only the one
        // the caret stands on is stepped over.
        const bool ahead = w.Line > caret.y() || w.Char - 1 > caret.x();
        target = moveDownwards ? (ahead ? k : k + 1) : k - 1;
    }
    const int n = int(all.size());
    if (target < 0)
        target = n - 1;
    if (target >= n)
        target = 0;
    const TFoundWord &t = all[size_t(target)];
    // Found positions count real characters from 1, so one is taken off before the conversion to a
    // display column.
    const QPoint start(GetRelativeChar(t.Line, t.Char - 1), t.Line);
    // The old selection is dropped before the jump, and the new one is then measured from where
    // the caret lands.
    SetSelection(TRect{}, TEasySelType::slNone);
    s->JumpTo(start.x(), start.y());
    SetSelLength(t.Len);
}

} // namespace editor
