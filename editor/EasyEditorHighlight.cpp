// Marks that help the reader: the bracket pair around the caret, the pair of special
// words (tags, block keywords) around it with the words that have no partner, and the
// whole-word occurrences of a string the program asks to show.

#include "editor/EasyEditor.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

constexpr int MaxSpecialWordLines = 300000;
constexpr int MaxBracketTries = 31;
constexpr int MaxBracketIntervalEntries = 10000;

int comparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    return a.x() < b.x() ? -1 : (a.x() > b.x() ? 1 : 0);
}

} // namespace

void TCustomEasyEdit::invalidateCell(QPoint textPoint, int width)
{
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
    const int ci = GetRealChar(caret.y(), caret.x());
    if (ci < 0 || ci >= line.size())
        return;
    const QChar ch = line[ci];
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
    s->JumpTo(GetRelativeChar(p.y(), p.x()), p.y());
    s->EndSourceUpdate();
}

bool TCustomEasyEdit::insideBracketInterval(QPoint p) const
{
    const int n = int(FBracketIntervals.size());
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
    invalidateCell(FOpenBracket, 1);
    invalidateCell(FCloseBracket, 1);
    FOpenBracket = FCloseBracket = QPoint(-1, -1);
}

void TCustomEasyEdit::UpdateBracketMatch()
{
    ClearBracketMatch();
    TCustomEasyEditSource *s = EditSource();
    const QPoint c0 = CurrentPosition();
    const QPoint caret(GetRealChar(c0.y(), c0.x()), c0.y());
    bool held = false;
    QPoint open, close;
    for (TEasyBracketsList *list :
         {s->CurlyBrackets(), s->RoundBrackets(), s->SquareBrackets(), s->AngleBrackets()}) {
        if (!list || list->Count() == 0)
            continue;
        const int first = list->FindFirstGreater(caret, false);
        if (first >= list->Count())
            continue;
        int tries = 0;
        for (int k = first - 1; k >= 0; --k) {
            const TEasyBracketItem &item = list->Items(k);
            if (!item.Open() || !insideBracketInterval(item.Point()))
                continue;
            if (++tries > MaxBracketTries)
                break;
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
    if (!held && FOpenBracket2.x() >= 0 && FCloseBracket2.x() >= 0) {
        open = FOpenBracket2;
        close = FCloseBracket2;
        held = true;
    }
    if (!held)
        return;
    FOpenBracket = QPoint(GetRelativeChar(open.y(), open.x()), open.y());
    FCloseBracket = QPoint(GetRelativeChar(close.y(), close.x()), close.y());
    invalidateCell(FOpenBracket, 1);
    invalidateCell(FCloseBracket, 1);
}

bool TCustomEasyEdit::IsBracketHighlighted(int line, int aChar) const
{
    if (!FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        return false;
    return (aChar == FOpenBracket.x() + 1 && line == FOpenBracket.y()) ||
           (aChar == FCloseBracket.x() + 1 && line == FCloseBracket.y());
}

// ---------------------------------------------------------------------------
// Special words

void TCustomEasyEdit::UpdateSpecialWordMatch()
{
    for (const TEasySpecialWordItem &w : FSpecialWordsDisplayed)
        invalidateCell(w.FPointDrawCheck, w.FLength);
    FSpecialWordStart = FSpecialWordEnd = -1;
    FSpecialWordsInvalid.clear();
    FSpecialWordsDisplayed.clear();
    TCustomEasyEditSource *s = EditSource();
    TEasySpecialWordsList *list = s->SpecialWords();
    const int lineCount = s->Strings().Count();
    if (!list || lineCount > MaxSpecialWordLines) {
        FBracketIntervals.clear();
        FOpenBracket2 = FCloseBracket2 = QPoint(-1, -1);
        return;
    }
    const QPoint c0 = CurrentPosition();
    const QPoint caret(GetRealChar(c0.y(), c0.x()), c0.y());
    if (Parser())
        s->ParseToShown(lineCount - 1);
    // Words left behind by lines that are gone.
    {
        const int from = list->FindFirstGreater(QPoint(0, lineCount), false);
        if (from < list->Count())
            list->DeleteRange(from, list->Count() - from);
    }
    FBracketIntervals.clear();
    FOpenBracket2 = FCloseBracket2 = QPoint(-1, -1);

    const int n = list->Count();
    std::vector<int> stack1, stack2, unmatched;
    int pairOpen = -1, pairClose = -1;
    const bool caretAfterAll =
        n > 0 && comparePoints(QPoint(list->Items(n - 1).FPoint.x() + list->Items(n - 1).FLength,
                                      list->Items(n - 1).FPoint.y()),
                               caret) < 0;
    auto atOrAfterCaret = [&](const TEasySpecialWordItem &w) {
        return TEasySpecialWordsList::PosIsGreater(w, caret, true);
    };
    auto atOrBeforeCaret = [&](const TEasySpecialWordItem &w) {
        return comparePoints(w.FPoint, caret) <= 0;
    };
    auto cutBack = [&](std::vector<int> &st, size_t pos) {
        for (size_t k = pos + 1; k < st.size(); ++k)
            unmatched.push_back(st[k]);
        st.resize(pos);
    };
    for (int i = 0; i < n && !caretAfterAll; ++i) {
        const TEasySpecialWordItem &w = list->Items(i);
        std::vector<int> &st = w.FDimension == 1 ? stack1 : stack2;
        if (w.FOpen) {
            st.push_back(i);
            continue;
        }
        if (stack1.empty() && stack2.empty()) {
            unmatched.push_back(i);
            continue;
        }
        int pos = -1;
        for (int k = int(st.size()) - 1; k >= 0; --k)
            if (list->Items(st[size_t(k)]).FEndtype == w.FStartType) {
                pos = k;
                break;
            }
        if (pos < 0) {
            unmatched.push_back(i);
            continue;
        }
        const int j = st[size_t(pos)];
        const TEasySpecialWordItem &o = list->Items(j);
        bool counts = true;
        if (w.FDimension != 1 && !stack1.empty() && stack1.back() > st.back()) {
            // A word of the first family is still open inside this pair: the pair does
            // not count as the caret's, but stands in for a bracket pair.
            counts = false;
            if (FCloseBracket2.x() < 0 && atOrAfterCaret(w) && atOrBeforeCaret(o)) {
                FOpenBracket2 = o.FPoint;
                FCloseBracket2 = w.FPoint;
            }
        }
        if (pairOpen < 0 && atOrAfterCaret(w) && atOrBeforeCaret(o)) {
            if (counts) {
                pairOpen = j;
                pairClose = i;
            }
            cutBack(st, size_t(pos));
            continue;
        }
        // The words left open inside a pair that closes are unmatched (also when this is
        // the document's last word and the pair the outermost).
        cutBack(st, size_t(pos));
    }
    if (!caretAfterAll) {
        unmatched.insert(unmatched.end(), stack1.begin(), stack1.end());
        unmatched.insert(unmatched.end(), stack2.begin(), stack2.end());
    }
    std::sort(unmatched.begin(), unmatched.end());
    if (pairOpen >= 0) {
        FSpecialWordsDisplayed.push_back(list->Items(pairClose));
        FSpecialWordEnd = 0;
        FSpecialWordsDisplayed.push_back(list->Items(pairOpen));
        FSpecialWordStart = 1;
    }
    for (int i : unmatched) {
        if (list->Items(i).FDontHighlightIfNotClosed)
            continue;
        FSpecialWordsInvalid.push_back(int(FSpecialWordsDisplayed.size()));
        FSpecialWordsDisplayed.push_back(list->Items(i));
    }

    // Brackets pair only within the caret's block level.
    std::vector<QPoint> pts;
    int depth = 0;
    if (pairOpen < 0) {
        pts.push_back(QPoint(0, 0));
        for (int i = 0; i < n; ++i) {
            const TEasySpecialWordItem &w = list->Items(i);
            if (w.FOpen) {
                if (++depth == 1)
                    pts.push_back(w.FPoint);
            } else if (depth > 0 && --depth == 0) {
                pts.push_back(w.FPoint);
            }
        }
        pts.push_back(QPoint(INT_MAX, INT_MAX));
    } else {
        for (int i = pairOpen; i <= pairClose; ++i) {
            const TEasySpecialWordItem &w = list->Items(i);
            if (w.FOpen) {
                ++depth;
                if (i == pairOpen || depth == 2)
                    pts.push_back(w.FPoint);
            } else {
                if (depth > 0)
                    --depth;
                if (i == pairClose || depth == 1)
                    pts.push_back(w.FPoint);
            }
        }
    }
    for (size_t k = 0; k + 1 < pts.size(); k += 2)
        FBracketIntervals.insert(FBracketIntervals.end(),
                                 {pts[k].x(), pts[k].y(), pts[k + 1].x(), pts[k + 1].y()});

    for (const TEasySpecialWordItem &w : FSpecialWordsDisplayed)
        invalidateCell(w.FPointDrawCheck, w.FLength);
}

void TCustomEasyEdit::GetSpecialWordRanges(int line, int fromChar, int toChar,
                                           std::vector<int> &ranges, int &startIndex,
                                           int &endIndex) const
{
    startIndex = endIndex = -1;
    if (!FOptions2.has(TEasyEditorOption2::eoHighlightSpecialWords) &&
        !FOptions.has(TEasyEditorOption::eoHighlightBrackets))
        return;
    std::vector<int> order;
    for (int i = 0; i < int(FSpecialWordsDisplayed.size()); ++i) {
        const TEasySpecialWordItem &w = FSpecialWordsDisplayed[size_t(i)];
        if (w.FPoint.y() == line && w.FPoint.x() + 1 >= fromChar && w.FPoint.x() + 1 < toChar)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return comparePoints(FSpecialWordsDisplayed[size_t(a)].FPoint,
                             FSpecialWordsDisplayed[size_t(b)].FPoint) < 0;
    });
    for (int i : order) {
        const TEasySpecialWordItem &w = FSpecialWordsDisplayed[size_t(i)];
        const int pair = int(ranges.size() / 2);
        if (i == FSpecialWordStart)
            startIndex = pair;
        if (i == FSpecialWordEnd)
            endIndex = pair;
        ranges.push_back(w.FPoint.x() + 1);
        ranges.push_back(w.FPoint.x() + 1 + w.FLength);
    }
}

// ---------------------------------------------------------------------------
// Found words

const std::vector<TCustomEasyEdit::TFoundWord> &TCustomEasyEdit::foundWordsOfLine(int line) const
{
    static const std::vector<TFoundWord> none;
    if (FFindWordsText.isEmpty())
        return none;
    const TCustomEasyEditSource *s = EditSource();
    if (line < 0 || line >= s->Strings().Count())
        return none;
    const QString text = s->Strings().Get(line);
    auto it = FFoundWordLines.find(line);
    if (it != FFoundWordLines.end() && it->second.Text == text)
        return it->second.Words;
    FoundLine &f = FFoundWordLines[line];
    f.Text = text;
    f.Words.clear();
    const QString &w = FFindWordsText;
    const Qt::CaseSensitivity cs = FFindWordsCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int len = int(w.size());
    int from = 0;
    while (from <= text.size() - len) {
        const int at = int(text.indexOf(w, from, cs));
        if (at < 0)
            break;
        const int p = at + 1; // 1-based
        const bool before = p == 1 || s->IsDelimiter(text, p - 1);
        const bool after = p + len > text.size() || s->IsDelimiter(text, p + len);
        if (before && after) {
            f.Words.push_back(TFoundWord{p, line, len});
            from = at + len;
        } else {
            from = at + len + 1;
        }
    }
    return f.Words;
}

bool TCustomEasyEdit::HighlightFindWords(const QString &strToHighlight, bool caseSensitive)
{
    UnHighlightFindWords();
    if (strToHighlight.isEmpty())
        return false;
    FFindWordsText = strToHighlight;
    FFindWordsCase = caseSensitive;
    // Only the rows shown are searched now; the painter asks for the others as they
    // come into view, so a long document costs nothing here.
    bool any = false;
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
        const auto &words = foundWordsOfLine(line);
        if (!words.empty()) {
            any = true;
            InvalidateLines(line, line);
        }
    }
    return any;
}

void TCustomEasyEdit::UnHighlightFindWords()
{
    for (const auto &[line, f] : FFoundWordLines)
        if (!f.Words.empty())
            InvalidateLines(line, line);
    FFoundWordLines.clear();
    FFindWordsText.clear();
}

std::vector<TCustomEasyEdit::TFoundWord> TCustomEasyEdit::WordsToHilight() const
{
    std::vector<TFoundWord> all;
    for (const auto &[line, f] : FFoundWordLines)
        all.insert(all.end(), f.Words.begin(), f.Words.end());
    return all;
}

std::vector<TCustomEasyEdit::TFoundWord> TCustomEasyEdit::FoundWordsAll() const
{
    std::vector<TFoundWord> all;
    for (int y = 0, n = EditSource()->Strings().Count(); y < n; ++y) {
        const auto &w = foundWordsOfLine(y);
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

void TCustomEasyEdit::GetHighlightedWordRanges(int line, int fromChar, int toChar,
                                               std::vector<int> &ranges) const
{
    for (const TFoundWord &w : foundWordsOfLine(line))
        if (w.Char >= fromChar && w.Char < toChar) {
            ranges.push_back(w.Char);
            ranges.push_back(w.Char + w.Len);
        }
}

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
        if (w.Line > caret.y() || (w.Line == caret.y() && w.Char - 1 + w.Len >= caret.x())) {
            k = i;
            break;
        }
    }
    int target;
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
    const QPoint start(GetRelativeChar(t.Line, t.Char - 1), t.Line);
    SetSelection(TRect{}, TEasySelType::slNone);
    s->JumpTo(start.x(), start.y());
    SetSelLength(t.Len);
}

} // namespace editor
