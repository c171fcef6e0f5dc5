/*
 * Pairs opening words with closing words and finds the pairs around a caret, using tables indexed
 * by a word's place in the list. Update compares the list with the previous one and has build
 * refill the tables when the kinds differ. ForCaret and BracketIntervals then read those tables
 * together with the list, so they must get the list last given to Update. The list has to be in
 * document order, because ForCaret searches it by halving. Bracket intervals are kept for one pair
 * at a time and dropped when a word moves.
 */
#include "editor/EasySpecialMatch.h"

#include "editor/EasyEditSource.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

// Orders by line first, then by character: (9, 2) comes before (0, 3).
int comparePoints(QPoint a, QPoint b)
{
    if (a.y() != b.y())
        return a.y() < b.y() ? -1 : 1;
    return a.x() < b.x() ? -1 : (a.x() > b.x() ? 1 : 0);
}

} // namespace

// Packs what the pairing depends on into one number, so that two words compare in one step: start
// type from bit 0, end type from bit 16, dimension from bit 32, then two flags at bits 48 and 49.
// The first three must each fit in 16 bits or they would run into their neighbours. The position
// is left out, so a word that merely moved keeps its kind.
std::uint64_t TEasySpecialWordMatch::kindOf(const TEasySpecialWordItem &w)
{
    return std::uint64_t(w.FStartType) | std::uint64_t(w.FEndtype) << 16 |
           std::uint64_t(w.FDimension) << 32 | std::uint64_t(w.FOpen) << 48 |
           std::uint64_t(w.FDontHighlightIfNotClosed) << 49;
}

void TEasySpecialWordMatch::Clear()
{
    FKinds.clear();
    FPositions.clear();
    FPartner.clear();
    FCounts.clear();
    FShown.clear();
    FUnmatched.clear();
    FEnclosing1.clear();
    FEnclosing2.clear();
    FParent.clear();
    FIntervals.clear();
    // -2 marks that no intervals are held; -1 cannot serve, as it is the key for "no caret pair".
    FIntervalsPair = -2;
    FMaxLength = 0;
    FChangedShown.clear();
    FChangedFrom = FChangedTo = 0;
}

// Finds the changed stretch by matching kinds from both ends. Example: kinds A B C D becoming A X
// C D give head 1 and tail 2, so the stretch runs from 1 up to but not including 2. A pure
// deletion gives an empty stretch.
bool TEasySpecialWordMatch::Update(const std::vector<TEasySpecialWordItem> &words)
{
    const size_t n = words.size(), old = FKinds.size();
    // The stretch that changed: the words before it and after it kept their kinds.
    size_t head = 0;
    while (head < n && head < old && FKinds[head] == kindOf(words[head]))
        ++head;
    if (head == n && n == old) {
        // The same words, perhaps moved along with the text: the intervals, which are
        // positions, are made again when next asked for.
        for (size_t i = 0; i < n; ++i)
            if (FPositions[i] != words[i].FPoint) {
                FPositions[i] = words[i].FPoint;
                FIntervalsPair = -2;
            }
        FChangedShown.clear();
        // An empty stretch at the end of the list: no word changed.
        FChangedFrom = FChangedTo = int(n);
        return false;
    }
    size_t tail = 0;
    // Both limits leave out the head, so no word is counted twice: for A A becoming A, head is 1
    // and tail must stay 0.
    while (tail < n - head && tail < old - head &&
           FKinds[old - 1 - tail] == kindOf(words[n - 1 - tail]))
        ++tail;
    // Saved before build, which fills FShown anew with the size of the new list.
    const std::vector<std::uint8_t> wasShown = std::move(FShown);
    build(words);
    FChangedFrom = int(head);
    FChangedTo = int(n - tail);
    FChangedShown.clear();
    for (size_t i = 0; i < head; ++i)
        if (wasShown[i] != FShown[i])
            FChangedShown.push_back(int(i));
    // Words of the tail are matched by their distance from the end, since their indexes shift when
    // the number of words changes.
    for (size_t k = 0; k < tail; ++k)
        if (wasShown[old - 1 - k] != FShown[n - 1 - k])
            FChangedShown.push_back(int(n - 1 - k));
    // The tail loop ran backwards, so its indexes were added in descending order.
    std::sort(FChangedShown.begin(), FChangedShown.end());
    return true;
}

// Works in two walks over the list: the first finds the partners with one stack per family, the
// second uses them to record which pair surrounds each gap and each pair.
void TEasySpecialWordMatch::build(const std::vector<TEasySpecialWordItem> &words)
{
    const int n = int(words.size());
    FKinds.resize(size_t(n));
    FPositions.resize(size_t(n));
    FMaxLength = 0;
    for (int i = 0; i < n; ++i) {
        FKinds[size_t(i)] = kindOf(words[size_t(i)]);
        FPositions[size_t(i)] = words[size_t(i)].FPoint;
        FMaxLength = std::max(FMaxLength, words[size_t(i)].FLength);
    }
    FPartner.assign(size_t(n), -1);
    FCounts.assign(size_t(n), 0);
    FShown.assign(size_t(n), 0);
    FUnmatched.clear();
    FIntervals.clear();
    FIntervalsPair = -2;

    std::vector<int> stack1, stack2;
    // Removes the matched word at pos and everything above it; the words above lose their chance
    // of a partner. Example: with 0, 3, 5 on the stack and pos 1, word 5 is left unmatched and
    // just 0 remains.
    auto cutBack = [&](std::vector<int> &st, size_t pos) {
        for (size_t k = pos + 1; k < st.size(); ++k)
            FUnmatched.push_back(st[k]);
        st.resize(pos);
    };
    for (int i = 0; i < n; ++i) {
        const TEasySpecialWordItem &w = words[size_t(i)];
        std::vector<int> &st = w.FDimension == 1 ? stack1 : stack2;
        if (w.FOpen) {
            st.push_back(i);
            continue;
        }
        if (stack1.empty() && stack2.empty()) {
            FUnmatched.push_back(i);
            continue;
        }
        int pos = -1;
        // Goes from the top down, so the nearest fitting opening word wins.
        for (int k = int(st.size()) - 1; k >= 0; --k)
            if (words[size_t(st[size_t(k)])].FEndtype == w.FStartType) {
                pos = k;
                break;
            }
        if (pos < 0) {
            // The stack is left as it was, so a stray closing word does not cost the open words
            // their partners.
            FUnmatched.push_back(i);
            continue;
        }
        const int j = st[size_t(pos)];
        // A word of the first family still open inside this pair: the pair stands in for
        // a bracket pair rather than being the caret's.
        const bool counts = !(w.FDimension != 1 && !stack1.empty() && stack1.back() > st.back());
        FPartner[size_t(i)] = j;
        FPartner[size_t(j)] = i;
        // Set at the closing word alone; the opening word's entry stays 0. Example: family 2 opens
        // at 0, family 1 opens at 1, family 2 closes at 2: word 1 is still open above 0, so the
        // pair 0 and 2 does not count.
        FCounts[size_t(i)] = counts ? 1 : 0;
        // Has to come last, because the test for counts still needs the top of the uncut stack.
        cutBack(st, size_t(pos));
    }
    // Opening words still on a stack at the end met no closing word.
    FUnmatched.insert(FUnmatched.end(), stack1.begin(), stack1.end());
    FUnmatched.insert(FUnmatched.end(), stack2.begin(), stack2.end());
    std::sort(FUnmatched.begin(), FUnmatched.end());
    // Words with FDontHighlightIfNotClosed stay in the unmatched list but are not shown.
    for (int i : FUnmatched)
        if (!words[size_t(i)].FDontHighlightIfNotClosed)
            FShown[size_t(i)] = 1;

    // The pairs of a family nest properly: a second walk with a stack of pairs only gives
    // each gap its innermost pair and each pair its parent.
    FEnclosing1.assign(size_t(n) + 1, -1);
    FEnclosing2.assign(size_t(n) + 1, -1);
    FParent.assign(size_t(n), -1);
    std::vector<int> pairs1, pairs2;
    for (int i = 0; i < n; ++i) {
        // Recorded before word i is handled, so a pair that closes at i still surrounds gap i.
        // Example: open, open, close, close in one family gives -1, 0, 1, 0, -1 for gaps 0 to 4,
        // and the parent of 1 is 0.
        FEnclosing1[size_t(i)] = pairs1.empty() ? -1 : pairs1.back();
        FEnclosing2[size_t(i)] = pairs2.empty() ? -1 : pairs2.back();
        const int p = FPartner[size_t(i)];
        if (p < 0)
            continue;
        std::vector<int> &pairs = words[size_t(i)].FDimension == 1 ? pairs1 : pairs2;
        if (p > i) {
            FParent[size_t(i)] = pairs.empty() ? -1 : pairs.back();
            pairs.push_back(i);
        } else if (!pairs.empty() && pairs.back() == p) {
            pairs.pop_back();
        }
    }
    FEnclosing1[size_t(n)] = pairs1.empty() ? -1 : pairs1.back();
    FEnclosing2[size_t(n)] = pairs2.empty() ? -1 : pairs2.back();
}

// The gap tables know pairs opened before the gap, so a pair opened by the word at the caret
// itself has to be looked for first. A closing word there needs no such step, as its pair still
// surrounds the gap.
int TEasySpecialWordMatch::chainStart(int family, int gap, int wordAtCaret,
                                      const std::vector<TEasySpecialWordItem> &words) const
{
    // A word that holds the caret and opens a pair of this family is the innermost.
    if (wordAtCaret >= 0 && FPartner[size_t(wordAtCaret)] > wordAtCaret &&
        (words[size_t(wordAtCaret)].FDimension == 1) == (family == 1))
        return wordAtCaret;
    return family == 1 ? FEnclosing1[size_t(gap)] : FEnclosing2[size_t(gap)];
}

// Two binary searches place the caret among the words, then the family chains are followed
// outwards until a counting and a non-counting pair are found or both chains end.
TEasySpecialWordMatch::TCaretPairs
TEasySpecialWordMatch::ForCaret(const std::vector<TEasySpecialWordItem> &words, QPoint caret) const
{
    TCaretPairs r;
    const int n = int(words.size());
    // Compares the number of words alone, so a changed list of the same length needs an Update
    // before this call.
    if (n == 0 || n != Count())
        return r;
    // k0: the first word that ends at or after the caret; k1: the first that starts after it.
    const auto k0 =
        int(std::partition_point(words.begin(), words.end(),
                                 [&](const TEasySpecialWordItem &w) {
                                     return !TEasySpecialWordsList::PosIsGreater(w, caret, true);
                                 }) -
            words.begin());
    if (k0 >= n) {
        r.AfterAll = true;
        return r;
    }
    const auto k1 = int(std::partition_point(words.begin(), words.end(),
                                             [&](const TEasySpecialWordItem &w) {
                                                 return comparePoints(w.FPoint, caret) <= 0;
                                             }) -
                        words.begin());
    // Word k0 ends at or after the caret, and k1 > k0 means it also starts at or before it, so it
    // holds the caret. Where two words touch at the caret, k0 is the first of them.
    const int atCaret = k1 > k0 ? k0 : -1;
    int a = chainStart(1, k0, atCaret, words);
    int b = chainStart(2, k0, atCaret, words);
    // Both chains run outwards; taken together by the position of the closing words,
    // the first pair that counts is the caret's.
    while ((a >= 0 || b >= 0) && (r.Open < 0 || r.AltOpen < 0)) {
        int open;
        // The pair that closes earlier is the inner one: if a closes at word 6 and b at word 9, a
        // is taken and replaced by its parent.
        if (b < 0 || (a >= 0 && FPartner[size_t(a)] < FPartner[size_t(b)])) {
            open = a;
            a = FParent[size_t(a)];
        } else {
            open = b;
            b = FParent[size_t(b)];
        }
        const int close = FPartner[size_t(open)];
        if (FCounts[size_t(close)]) {
            if (r.Open < 0) {
                r.Open = open;
                r.Close = close;
            }
        } else if (r.AltOpen < 0) {
            r.AltOpen = open;
            r.AltClose = close;
        }
    }
    return r;
}

const std::vector<int> &
TEasySpecialWordMatch::BracketIntervals(const std::vector<TEasySpecialWordItem> &words,
                                        int pairOpen, int pairClose)
{
    // The opening word is enough as a key, since its partner is fixed until the next rebuild. The
    // second test keeps -2, the mark for nothing held, from passing as a pair.
    if (FIntervalsPair == pairOpen && pairOpen >= -1)
        return FIntervals;
    FIntervalsPair = pairOpen;
    std::vector<QPoint> pts;
    int depth = 0;
    const int n = int(words.size());
    // Points are collected as alternating starts and ends. With one block opening at (5, 1) and
    // closing at (2, 4), the regions are (0, 0) to (5, 1) and (2, 4) to the open end. Depth counts
    // words of both families, and a closing word at depth 0 is ignored.
    if (pairOpen < 0) {
        pts.push_back(QPoint(0, 0));
        for (int i = 0; i < n; ++i) {
            const TEasySpecialWordItem &w = words[size_t(i)];
            if (w.FOpen) {
                if (++depth == 1)
                    pts.push_back(w.FPoint);
            } else if (depth > 0 && --depth == 0) {
                pts.push_back(w.FPoint);
            }
        }
        pts.push_back(QPoint(INT_MAX, INT_MAX));
    } else {
        // Depth 1 is the caret's own block: a child's opening word ends a region and its closing
        // word starts the next. For the pair 0 and 3 around a child 1 and 2, the regions run from
        // word 0 to 1 and from word 2 to 3.
        for (int i = pairOpen; i <= pairClose && i < n; ++i) {
            const TEasySpecialWordItem &w = words[size_t(i)];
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
    FIntervals.clear();
    // A point left without a mate gives no region: after an outermost block that is not closed,
    // the open end is dropped.
    for (size_t k = 0; k + 1 < pts.size(); k += 2)
        FIntervals.insert(FIntervals.end(),
                          {pts[k].x(), pts[k].y(), pts[k + 1].x(), pts[k + 1].y()});
    return FIntervals;
}

} // namespace editor
