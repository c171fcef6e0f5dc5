#pragma once

// The typing aids of a document window: while markup or style code is typed,
// the window closes start tags, completes rule braces, pairs brackets and
// quotes, aligns closing tags and opens indented lines on Enter. Each aid acts
// on the window's editor before the key reaches it and reports whether it
// changed the text; the key handlers decide which key and setting call which
// aid and swallow the key when the aid acted. An aid that does not act leaves
// the text untouched.

#include <QChar>
#include <QString>

namespace documents {

class TChildForm;

// The codes an inserted pair leaves in the completion's ACType0.
inline constexpr int kPairCurly = 98;
inline constexpr int kPairSquare = 97;
inline constexpr int kPairRound = 96;
inline constexpr int kPairSingleQuote = 95;
inline constexpr int kPairDoubleQuote = 94;

// The opening and closing characters of a pair code; false for another code.
bool PairCharacters(int Code, QChar &Opening, QChar &Closing);

// One indent unit: BlockIndent spaces when indenting with spaces, else a tab.
QString IndentUnit();
// The unit the document itself indents with, where its lines show one (a tab,
// or the blanks its indented lines share); else the settings' unit. A sheet
// indented by 2 goes on being indented by 2.
QString IndentUnit(TChildForm &Form);
// The leading run of blanks and tabs of a line.
QString LineIndentation(const QString &Line);

// The highlighter places the caret inside a string or a comment: the token
// before it is one, and so is the one after it unless the line ends there.
bool CaretInStringOrComment(TChildForm &Form);

// ">" is about to be typed: closes the start tag at the caret ("<div" gives
// "<div>|</div>"), or in an XHTML document ends a void one with " />".
bool AutoCloseTag(TChildForm &Form, bool FromKeyPress);
// "{" is about to be typed in style code: the brace and its closing one,
// laid out by the rule format.
bool CompleteCssBrace(TChildForm &Form);
// The opening character of Code is about to be typed: types it with its
// closing partner and leaves the caret between them.
bool InsertBracketPair(TChildForm &Form, int Code);
// "</" was just typed on a line of blanks: takes the indentation of the
// start tag it closes.
bool ReindentClosingTag(TChildForm &Form);
// Enter right after a start tag: an indented line, and a closing tag that
// followed at once moves to its own line under the start tag.
bool SplitTagOnEnter(TChildForm &Form);
// Enter after "{": an indented line, and a "}" that followed at once moves to
// its own line.
bool SplitBracesOnEnter(TChildForm &Form);
// Keeps a shown parameter hint below the caret.
void RefreshParameterHint(TChildForm &Form);

} // namespace documents
