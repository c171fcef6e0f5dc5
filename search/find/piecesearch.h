#pragma once

// The find of one document read a piece at a time: the same matches, lines and columns as
// the foundation's SearchInText gives over the document's whole text, without copying that
// text out. A 50 MB minified sheet is one line of 50 million characters; copied out and
// searched in one go it held the window for over half a second and doubled the memory.
//
// Pieces overlap where a match may cross their edge: a plain search reads the find text's
// length less one more, and one character on each side for the whole-word check (which,
// as in the whole-text search, looks no further than the searched region). A regular
// expression is matched with partial matching: a match that reaches a piece's end is
// searched again over a longer piece, so it is exactly what the whole text gives as long
// as it (with what it looks ahead at) fits in MaxRegexMatch characters; a longer one ends
// where it would end were the text to stop there. Look-behinds and \b see as far back as
// the pattern can look.
//
// A backward search gives the last of the matches a forward search finds (matches do not
// overlap, so the last one depends on where the chain of matches starts): it reads the
// region from its start.

#include "foundation/SearchUtils.h"

#include <QString>

#include <functional>
#include <vector>

namespace search {

// The text searched, read a piece at a time.
struct TPieceSource {
    qsizetype Size = 0;
    // Appends the characters From..From+Len (within Size) to Out.
    std::function<void(qsizetype From, qsizetype Len, std::vector<char16_t> &Out)> Read;
    // How many CR characters stand before Pos.
    std::function<qsizetype(qsizetype Pos)> CarriageReturnsBefore;
    // The first CR or LF at or after Pos; Size when there is none.
    std::function<qsizetype(qsizetype Pos)> NextBreak;
    // Whether the whole text's first line break is CR LF, or it holds no LF (then a
    // pattern's "\n" means a CR LF break).
    bool CrLfText = true;
};

// The region and options of one find, as SearchInText takes them.
struct TPieceSearch {
    QString Find;
    bool WholeWord = false;
    bool Regex = false;
    bool CaseSensitive = false;
    bool Forward = true;
    bool FirstOnly = true;
    // The region searched: characters RegionStart..RegionEnd of the text.
    qsizetype RegionStart = 0;
    qsizetype RegionEnd = 0;
    qsizetype PieceChars = qsizetype(1) << 16;
    qsizetype MaxRegexMatch = qsizetype(4) << 20;
    // Called between two pieces; answering false stops the search.
    std::function<bool()> Between;
};

enum class TPieceSearchResult { Done, PatternError, Stopped };

// The region SearchInText searches for these arguments (From 1-based, as it takes it).
void SearchRegion(qsizetype Size, int From, int SelStart, qsizetype SelLength, bool EntireText,
                  bool NotSelectionOnly, bool Forward, qsizetype &Start, qsizetype &End);

// Matches gets what SearchInText gives for the region (four integers a match). A bad
// regular expression or a matcher failure gives no match (the user told as Wnd says).
TPieceSearchResult SearchInPieces(const TPieceSource &Source, const TPieceSearch &Search,
                                  foundation::TIntegerArray &Matches,
                                  foundation::TSearchErrorReport Wnd);

// A source over a text held whole (for tests and small texts).
TPieceSource StringPieceSource(const QString &Text);

} // namespace search
