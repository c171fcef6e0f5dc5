#pragma once

// Loading of the program's highlighter rule scripts and the JSX look-ahead
// handler. The shell installs its own versions of these services at start-up;
// until then (and in tests) the defaults below do the least the program needs:
// read data/parsers/<parser name>.dat beside the executable and tell JSX tags
// apart with a small lexical test.

#include "editor/EasyParserStyles.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace editor {

// The rule-script folder: "data/parsers" beside the executable unless set.
QString ParserScriptsDir();
void SetParserScriptsDir(const QString &Dir);
// The script file of a parser component: "<name>.dat"; the SVG highlighter
// shares the HTML highlighter's file.
QString ParserScriptFileName(const QString &ParserName);

// What a caller adds around the default loader. The program installs a whole
// loader of its own (SetInitParserScriptProc), which adds the reserved words
// and stored styles itself; these serve headless uses such as the benches.
struct TParserScriptHooks {
    // May add the user's custom reserved words to the script's lines.
    std::function<void(TEasyEditorParser &, QStringList &)> AddCustomResWords;
    // Applies the stored per-language colours to the parser's styles.
    std::function<void(TEasyEditorParser &)> ApplyStoredStyles;
    // Installed as the parser's JSX function; JsxLookaheadHandler when empty.
    TJsxLookaheadFunction JsxLookahead;
    TCustomStyleFunction CustomStyle;
};
TParserScriptHooks &ParserScriptHooks();

// Loads the parser's rule script unless it already has more than one rule
// line. A missing or faulty script is logged (file, and line for a faulty
// rule) and answers false; what could be read stays in the parser.
using TInitParserScriptProc = std::function<bool(TEasyEditorParser &)>;
void SetInitParserScriptProc(TInitParserScriptProc Proc);
bool InitParserScript(TEasyEditorParser &TheParser);
bool DefaultInitParserScript(TEasyEditorParser &TheParser);

// Lexical test of the text at a "<": does a JSX tag start here?
struct TJsxTagInfo {
    bool IsTag = false;
    bool IsClosing = false;
    // The tag ends with "/>" (also assumed when its end is not on this line).
    bool SelfClosing = false;
};
using TJsxTagTest = std::function<TJsxTagInfo(QStringView Text)>;
TJsxTagInfo DefaultJsxTagTest(QStringView Text);
// The language subsystem may install a better test.
void SetJsxTagTest(TJsxTagTest Test);

// The parser's JSX function: for a JSX rule, accepts an opening tag (pushing
// true and its self-closing flag on the two stacks) or a closing tag (pushing
// false and true); for a JSX-end rule, rejects on an empty stack, else pops
// both stacks and accepts when the popped closing flag was set.
bool JsxLookaheadHandler(TEasySpecialDirective Special, TSpecialParamRec &Params, QStringView Text,
                         bool &IsOpening, bool &IsClosing);

} // namespace editor
