#pragma once
// The pairing of a document's special words (opening and closing tags, block keywords)
// and, for a caret, the pair that encloses it. Which words pair and which have no
// partner depends only on the words themselves, not on the caret: it is worked out
// once for a list of words and kept until the words change in kind or number, so a
// caret move or a key that leaves the words as they were costs a binary search and a
// walk up the nesting, not a walk over the whole document.
//
// The pairing: words are taken in document order; an opening word is pushed on the
// stack of its family (family 1, and one stack for all others); a closing word pairs
// with the nearest opening word on its family's stack whose end type equals its start
// type, and every word above that one on the stack is left without a partner. A pair of
// another family than 1 closed while a word of family 1 is still open inside it does
// not count as the caret's pair; it stands in for a bracket pair instead.

#include <QPoint>

#include <cstdint>
#include <vector>

namespace editor {

struct TEasySpecialWordItem;

class TEasySpecialWordMatch {
public:
    // Works the pairing out again when the words differ in kind, order or number from
    // those of the last call; true when it did. Positions alone do not matter: words
    // that moved with the text keep their partners.
    bool Update(const std::vector<TEasySpecialWordItem> &words);
    void Clear();
    int Count() const { return int(FKinds.size()); }
    // The length of the longest word, so that a painter looking at a stretch of a line
    // knows how far before it a word may begin and still reach into it.
    int MaxLength() const { return FMaxLength; }

    // The index of a word's partner, -1 for a word without one.
    int Partner(int index) const { return FPartner[size_t(index)]; }
    // Whether the pair a closing word ends may be the caret's pair.
    bool PairCounts(int closeIndex) const { return FCounts[size_t(closeIndex)] != 0; }
    // The words without a partner, in document order.
    const std::vector<int> &Unmatched() const { return FUnmatched; }
    // Without a partner and highlighted as such.
    bool ShownUnmatched(int index) const { return FShown[size_t(index)] != 0; }

    struct TCaretPairs {
        int Open = -1, Close = -1;       // the caret's pair (indexes), -1 when none
        int AltOpen = -1, AltClose = -1; // the pair that stands in for brackets
        bool AfterAll = false;           // the caret lies after the last word
    };
    // The innermost pair around the caret (a character index and line): the first pair
    // in the order of its closing word whose closing word ends at or after the caret and
    // whose opening word starts at or before it.
    TCaretPairs ForCaret(const std::vector<TEasySpecialWordItem> &words, QPoint caret) const;

    // The regions in which brackets pair, as (start char, start line, end char, end
    // line): outside every outermost block without a caret pair, else inside the caret's
    // block outside its child blocks. Kept per pair.
    const std::vector<int> &BracketIntervals(const std::vector<TEasySpecialWordItem> &words,
                                             int pairOpen, int pairClose);

    // After an Update that worked the pairing out again: the new indexes of words whose
    // "shown without a partner" state changed, among the words that stayed (the ones
    // before and after the changed stretch), and the changed stretch itself.
    const std::vector<int> &ChangedShown() const { return FChangedShown; }
    int ChangedFrom() const { return FChangedFrom; }
    int ChangedTo() const { return FChangedTo; } // exclusive, in new indexes

private:
    static std::uint64_t kindOf(const TEasySpecialWordItem &w);
    void build(const std::vector<TEasySpecialWordItem> &words);
    // Walks one family's chain of pairs around a gap, innermost first.
    int chainStart(int family, int gap, int wordAtCaret,
                   const std::vector<TEasySpecialWordItem> &words) const;

    std::vector<std::uint64_t> FKinds;
    std::vector<QPoint> FPositions;
    std::vector<int> FPartner;
    std::vector<std::uint8_t> FCounts;
    std::vector<std::uint8_t> FShown;
    std::vector<int> FUnmatched;
    // Per gap g (before word g, g = 0 .. count): the opening word of the innermost pair
    // of family 1 (FEnclosing1) and of the other families (FEnclosing2) with its
    // opening word before g and its closing word at or after g; -1 for none.
    std::vector<int> FEnclosing1, FEnclosing2;
    // Per opening word of a pair: the opening word of the pair of its family around it.
    std::vector<int> FParent;
    std::vector<int> FIntervals;
    int FMaxLength = 0;
    int FIntervalsPair = -2; // the pair FIntervals were made for (-1: none)
    std::vector<int> FChangedShown;
    int FChangedFrom = 0, FChangedTo = 0;
};

} // namespace editor
