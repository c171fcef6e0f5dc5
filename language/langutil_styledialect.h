#pragma once

// The outline reads Sass (its braced syntax) and Less through the CSS outline:
// the text is first given a copy in which what CSS would misread is neutral,
// character for character, so every position stays the text's own.

#include "language/langutil_style.h"

#include <QString>

#include <vector>

namespace language {

// A copy of text of the same length in which interpolations ("#{...}" in
// Sass, "@{...}" in Less, nested ones and strings in them included) and
// Less's JavaScript between backticks hold no character the outline reads
// as structure, and "//" comments are blanks.
QString MaskStyleDialect(const QString &text, TStyleDialect dialect);
// The characters of an interpolation that MaskStyleDialect replaced, back.
void UnmaskStyleText(QString &text);
void UnmaskStyleSelector(TStyleSelector &rule);

// The indented syntax of Sass written out in the braced one: a line whose
// next one is indented deeper opens a block ("{" after its code), any other
// ends a statement (";"), blocks close ("}") after the code of their last
// line, "=" and "+" at a line's start are @mixin and @include, and comment
// blocks (a comment line with the lines indented under it) are blanks.
// Origin holds, for each character of Text and for its end, the index in the
// indented text of the character it stands for or is inserted before.
struct TSassBraced {
    QString Text;
    std::vector<int> Origin;
};
TSassBraced BraceSassIndented(const QString &text);

// What a Sass or Less at-rule met in a rule block or at the top is to the outline.
enum class TDialectAtRule {
    Other,     // read as CSS reads it
    Condition, // its block holds declarations of the rule around it (@if, @include)
    Rules,     // its block is a rule of its own (@mixin)
    Skip,      // its block is no style (@function)
    AtRoot     // @at-root: its selector stands on its own
};
TDialectAtRule DialectAtRule(const QString &keyword, TStyleDialect dialect);

// Whether a selector is a Less mixin's definition (".m(@a; @b) when (...)"),
// whose rules stand for whatever calls it.
bool IsLessMixinDefinition(const QString &selector, TStyleDialect dialect);

// A block opened inside a Less call: "each(@list, {" runs its ruleset for
// every item, in the rule around it; any other call (a mixin's,
// ".m(@a, { ... });") takes the ruleset as an argument, which is no style
// where it is written.
enum class TLessRulesetCall { None, Each, Other };
TLessRulesetCall LessRulesetCall(const QString &prelude, TStyleDialect dialect);
// The context the rules of an each() block are listed under: "each(@list)".
QString LessEachContext(const QString &prelude);
// A Less selector without its guard (".a when (@dark)" is ".a"), the
// selector its nested rules stand in; the selector itself when it has none.
QString LessWithoutGuard(const QString &selector, TStyleDialect dialect);

// Whether a name read where a declaration stands is a Sass or Less statement
// (a variable, a module's variable, @include, @extend, a mixin call) rather
// than a property.
bool IsDialectStatement(QStringView name, TStyleDialect dialect);

} // namespace language
