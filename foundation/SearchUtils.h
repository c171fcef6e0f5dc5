#pragma once

// Search and replace over a whole text held as one string: plain search with
// whole-word and case options, regular expressions over PCRE2, replace-all,
// case-preserving replacement, and the front end that cuts a text into the
// part before, the searched region and the part after.
//
// Everything here is reentrant: no shared state, no user interface except the
// optional error message, which goes through the prompt hooks. Worker threads
// may search at the same time.
//
// A match list holds four integers per match: 1-based position in the whole
// text, length, 1-based line and 1-based column, all in UTF-16 units.

#include <QChar>
#include <QList>
#include <QString>

#include <vector>

namespace foundation {

class TPcreRegex;
using TIntegerArray = QList<int>;

// Whether a failed regular expression is reported to the user (the message
// "The regular expression you entered is incomplete or erroneous.").
enum class TSearchErrorReport { Silent, ShowMessage };

QString NormalizeLineBreaks(const QString &S);
// Lower-cased code unit by code unit (a surrogate stays as it is), so that positions in
// the copy are positions in the original: how the plain search ignores case.
QString LowerUnits(QStringView S);
bool IsWordChar(QChar C);
int CountChar(QChar C, const QString &S);

QString MatchReplacementCase(const QString &Found, const QString &Replacement);

// One replacement of a replace-all: the Length characters at the 0-based
// Start of the searched text give way to Text.
struct TTextReplacement {
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Text;
};
using TTextReplacements = std::vector<TTextReplacement>;

// Given Pieces, the replace-alls below list each replacement there, in text
// order, instead of building the replaced text (they then return an empty
// string): an editor applies them where they are, without a second copy of a
// big document.
QString ReplaceAllText(const QString &S, const QString &Find, const QString &Replace,
                       bool PreserveCase, bool IgnoreCase, bool WholeWord, int &Count,
                       TTextReplacements *Pieces = nullptr);

// Every match is replaced, zero-length ones included, and the scan always
// ends (it steps past an empty match).
QString RegexReplaceCounted(TSearchErrorReport Wnd, const QString &S, const QString &Pattern,
                            bool IgnoreCase, const QString &Replacement, int &Count,
                            TTextReplacements *Pieces = nullptr);

void FindTextMatches(const QString &Text, const QString &Find, bool WholeWord,
                     TIntegerArray &Matches, int LineOffset, int CharOffset, bool FirstOnly,
                     bool Backward, bool IgnoreCase);

// Zero-length matches are not reported; the search goes on past them. The
// first Start characters of Subject are context only (seen by anchors and
// look-behinds, not searched).
void FindRegexMatches(int CharOffset, int Start, int LineOffset, TIntegerArray &Matches,
                      bool &PatternError, TSearchErrorReport Wnd, bool FirstOnly, bool Backward,
                      bool IgnoreCase, const QString &Pattern, const QString &Subject);

// The same search with the expression compiled once by the caller, as a
// search over many texts does. A matcher failure yields no matches.
void FindRegexMatches(int CharOffset, int Start, int LineOffset, TIntegerArray &Matches,
                      const TPcreRegex &Regex, bool FirstOnly, bool Backward,
                      const QString &Subject);

// Pattern with its "\n" and "\r\n" escapes made to match the line breaks of
// Text: CR LF where Text breaks its lines with CR LF, else LF.
QString MatchLineBreakEscapes(const QString &Pattern, const QString &Text);

void SearchInText(TSearchErrorReport Wnd, const QString &Find, const QString &Replace,
                  QString &NewText, bool FirstOnly, TIntegerArray &Matches, bool ReplaceAll,
                  int &Count, int From, int SelStart, bool WholeWord, bool PreserveCase, bool Regex,
                  bool CaseSensitive, bool EntireText, bool NotSelectionOnly, bool Forward,
                  const QString &SelText, const QString &AllText,
                  TTextReplacements *Pieces = nullptr);

} // namespace foundation
