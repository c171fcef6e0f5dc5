// The default token styles of every language, in a light and a dark scheme:
// a designer opening a style sheet sees selectors, properties, values,
// colours, comments and strings apart at once. The rule scripts that ship
// with the program name some tokens differently (tselector for the CSS
// selector); each language's aliases give those the look of their default.

#include "shell/datamodule/dmMain.h"

#include "foundation/services.h"

#include <QHash>

namespace shell {

namespace {

// Builds the default styles and aliases for each highlighter name. Small group functions hold the
// rows of one language or part of a page; the builders further down join groups into Defaults, in
// the order they are added, and pair them with alias lists. LanguageStyles runs the builders once,
// on its first call, and afterwards hands out references to the finished tables. An alias needs
// its target among the Defaults of the same builder, so a group and the aliases that point into it
// have to be used together.
constexpr int B = foundation::kFontBold;
constexpr int I = foundation::kFontItalic;
constexpr int U = foundation::kFontUnderline;
constexpr int S = foundation::kFontStrikeOut;

using Group = QList<TStyleDefault>;

// The order matters: markdown() picks rows 0 and 2 by position to leave out "turl". A row inserted
// or moved here changes what it gets.
const Group &baseGroup()
{
    static const Group g = {
        {"tnone", "Default", 0, 0xD0D0D0, 0x000000},
        {"turl", "URL", U, 0x6A9FB5, 0x0000FF},
        {"twhitespace", "Whitespace", 0, 0xD0D0D0, 0x000000},
    };
    return g;
}

// The four rows the script highlighter shares with the markup ones.
const Group &markupShared()
{
    static const Group g = {
        {"tresword", "HTML Known Tag Name", 0, 0x6A9FB5, 0x0000FF},
        {"tident", "HTML Identifier", 0, 0xAA759F, 0x000080},
        {"tstring", "HTML Value", 0, 0x75B5AA, 0x008080},
        {"tsymbol", "HTML Symbol", 0, 0x6A9FB5, 0x0000FF},
    };
    return g;
}

// Returned by value because the rows depend on Php. The last two rows are appended separately so
// that the ASP row, when present, comes before them.
Group markupGroup(bool Php)
{
    Group g = {
        {"tresword", "HTML Known Tag Name", 0, 0x6A9FB5, 0x0000FF},
        {"tunknown", "HTML Unknown Tag Name", 0, 0xAC4142, 0xFF0000},
        {"tident", "HTML Identifier", 0, 0xAA759F, 0x000080},
        {"tcomment", "HTML Comment", I, 0x858585, 0x808080},
        {"tstring", "HTML Value", 0, 0x75B5AA, 0x008080},
        {"tsymbol", "HTML Symbol", 0, 0x6A9FB5, 0x0000FF},
        {"tentity", "HTML Entity", 0, 0x90A959, 0x008000},
        {"thtmlstyle", "HTML Style Tag", 0, 0xD28445, 0x800080},
        {"thtmlscript", "HTML JavaScript Tag", 0, 0xAA759F, 0x800080},
    };
    // The fields fill by position, so the dark background has to be spelled out, though it equals
    // the default, to reach the yellow light background after it.
    if (Php)
        g.append({"thtmlasp", "ASP in HTML", 0, 0x75B5AA, 0x000000, 0x202020, 0xFFFF00});
    g.append({"tdoctype", "DOCTYPE Section", I, 0xF4BF75, 0x808000});
    g.append({"tXMLinstr", "XML Processing Instruction", I, 0x75B5AA, 0x008080});
    return g;
}

// Style sheets on their own (CSS, LESS, SASS) or inside a page.
Group cssGroup(bool StyleSheet)
{
    // StyleSheet changes two light colours: symbols are 0x808080 in a style sheet and black in a
    // page, embedded rules 0x008080 and black. The u suffixes are needed: a choice made at run
    // time between int values would be a narrowing conversion to the unsigned field, which braces
    // do not allow.
    Group g = {
        {"tcssstring", "CSS String", 0, 0x90A959, 0x008000},
        {"tcsscomment", "CSS Comment", I, 0x858585, 0x808080},
        {"tcsscolor", "CSS Color", 0, 0xAA759F, 0x800080},
        {"tcssinteger", "CSS Integer", 0, 0xAA759F, 0x800080},
        {"tcssfloat", "CSS Float", 0, 0xAA759F, 0x800080},
        {"tcssresword", "CSS Known Property", 0, 0xD0D0D0, 0x000000},
        {"tcssproperty", "CSS Unknown Property", 0, 0xAC4142, 0xFF0000},
        {"tcssbracket", "CSS Bracket", B, 0xD0D0D0, 0x000080},
        {"tcssselector", "CSS Selector", B, 0xD28445, 0x800000},
        {"tcssvalue", "CSS Value", 0, 0x6A9FB5, 0x0000FF},
        {"tcsssymbol", "CSS Symbol", 0, 0xB0B0B0, StyleSheet ? 0x808080u : 0x000000u},
        {"tcssonelinerule", "CSS @import, charset, namespace", I, 0x75B5AA, 0x008080},
        {"tcssembedrules", "CSS @media, page, font-face", B | I, 0xAA759F,
         StyleSheet ? 0x008080u : 0x000000u},
        {"tcssimportant", "CSS !important", 0, 0xAA759F, 0x000000},
    };
    // Pages lack these two rows, so page() gives both tokens the look of "tcssvalue" through
    // aliases instead.
    if (StyleSheet) {
        g.append({"tcssvariable", "CSS Pre-processor Variable", 0, 0xAC4142, 0x808000});
        g.append({"tcssfunction", "CSS Pre-processor Function", 0, 0x6A9FB5, 0x000080});
    }
    return g;
}

// Has the tokens of javaScriptGroup() except "tjshtmlinjs", but integers are bold here and plain
// there. Tokens aliased to "tjsinteger" therefore look different in a page and in a script of its
// own.
const Group &scriptInMarkupGroup()
{
    static const Group g = {
        {"tjsstring", "JavaScript String", 0, 0x90A959, 0x008000},
        {"tjscomment", "JavaScript Comment", I, 0x858585, 0x808080},
        {"tjsident", "JavaScript Identifier", 0, 0xD0D0D0, 0x000080},
        {"tjsinteger", "JavaScript Integer", B, 0xAA759F, 0x800080},
        {"tjsfloat", "JavaScript Float", 0, 0xAA759F, 0x800080},
        {"tjsresword", "JavaScript Reserved Word", B, 0x6A9FB5, 0x000080},
        {"tjssymbol", "JavaScript Symbol", 0, 0xB0B0B0, 0x000000},
        {"tjssymbol2", "JavaScript Brackets", 0, 0xD0D0D0, 0x000000},
    };
    return g;
}

// Joined only by page(true), after the HTML, CSS and JavaScript rows.
const Group &phpGroup()
{
    static const Group g = {
        {"tphpstring", "PHP String", 0, 0x90A959, 0x008000},
        {"tphpcomment", "PHP Comment", I, 0x858585, 0x808080},
        {"tphpinteger", "PHP Integer", 0, 0xAA759F, 0x800080},
        {"tphpfloat", "PHP Float", 0, 0xAA759F, 0x800080},
        {"tphpident", "PHP Identifier", 0, 0xD0D0D0, 0x000000},
        {"tphpresword", "PHP Reserved Word", B, 0x6A9FB5, 0x000080},
        {"tphpvar", "PHP Variable", 0, 0xAC4142, 0xFF0000},
        {"tphpstringvar", "PHP Variable In String", 0, 0xF4BF75, 0x008000},
        {"tphpsymbol", "PHP Symbol", 0, 0xB0B0B0, 0x808080},
        {"tphptag", "PHP Tag", B, 0xD0D0D0, 0x000080},
    };
    return g;
}

// "tjshtmlinjs" has to stay, because script() points "tjsxtext" at it.
const Group &javaScriptGroup()
{
    static const Group g = {
        {"tjsstring", "String", 0, 0x90A959, 0x008000},
        {"tjscomment", "Comment", I, 0x858585, 0x808080},
        {"tjsident", "Identifier", 0, 0xD0D0D0, 0x000080},
        {"tjsinteger", "Integer", 0, 0xAA759F, 0x800080},
        {"tjsfloat", "Float", 0, 0xAA759F, 0x800080},
        {"tjsresword", "Reserved Word", B, 0x6A9FB5, 0x000080},
        {"tjssymbol", "Symbol", 0, 0xB0B0B0, 0x000000},
        {"tjssymbol2", "Brackets", 0, 0xD0D0D0, 0x000000},
        {"tjshtmlinjs", "Embedded HTML", 0, 0xD0D0D0, 0x000000},
    };
    return g;
}

const Group &xmlGroup()
{
    static const Group g = {
        {"tXMLattrname", "Attribute Name", 0, 0xAA759F, 0x0000FF},
        {"tXMLattrvalue", "Attribute Value", 0, 0x75B5AA, 0x000080},
        {"tXMLcomment", "Comment", I, 0x858585, 0x808080},
        {"tXMLident", "Element Name", 0, 0x6A9FB5, 0x800000},
        {"tXMLinteger", "Integer", 0, 0xAA759F, 0x800080},
        {"tXMLfloat", "Float", 0, 0xAA759F, 0x800080},
        {"tXMLresword", "Reserved Word", B, 0x6A9FB5, 0x008000},
        {"tXMLinstr", "Processing Instruction", I, 0x75B5AA, 0x008080},
        {"tXMLcdata", "CDATA Section", I, 0xF4BF75, 0x808000},
        {"tXMLdoctype", "DOCTYPE Section", I, 0xF4BF75, 0x0000FF},
        {"tXMLsymbol", "Symbol", 0, 0x6A9FB5, 0x0000FF},
    };
    return g;
}

// Bold, italic, bold italic and strikethrough share one colour per scheme, so the font style bits
// alone set them apart.
const Group &markdownGroup()
{
    static const Group g = {
        {"theader", "Header", B, 0xD0D0D0, 0x000080},
        {"tbold", "Bold", B, 0xD0D0D0, 0x000000},
        {"titalic", "Italic", I, 0xD0D0D0, 0x000000},
        {"tbolitalic", "Bold Italic", B | I, 0xD0D0D0, 0x000000},
        {"tstrikethrough", "Strikethrough", S, 0xD0D0D0, 0x000000},
        {"tlistmarker", "List Marker", 0, 0x75B5AA, 0x008080},
        {"tquotemarker", "Quote Marker", 0, 0x90A959, 0x008000},
        {"tlink", "Link", 0, 0x6A9FB5, 0x0000FF},
        {"tinlinecode", "Inline Code", 0, 0xD28445, 0x800080},
        {"tcodeblock", "Code Block", 0, 0xD28445, 0x800080},
    };
    return g;
}

// Page fragments in Markdown code fences, in the light and dark colours of
// the markup group (the fences' scripts already use the markup group's token
// names for themselves).
const Group &markupInMarkdownGroup()
{
    // The colours are copies, not references: a colour changed in markupGroup() has to be changed
    // here too, or the fences and the pages drift apart.
    static const Group g = {
        {"ttag", "HTML Tag", 0, 0x6A9FB5, 0x0000FF},
        {"tattribute", "HTML Attribute", 0, 0xAA759F, 0x000080},
        {"thtmlvalue", "HTML Value", 0, 0x75B5AA, 0x008080},
        {"tentity", "HTML Entity", 0, 0x90A959, 0x008000},
        {"tdirective", "HTML DOCTYPE", I, 0xF4BF75, 0x808000},
        {"thtmlcomment", "HTML Comment", I, 0x858585, 0x808080},
        {"thtmlsymbol", "HTML Symbol", 0, 0x6A9FB5, 0x0000FF},
    };
    return g;
}

using Aliases = QList<QPair<QString, QString>>;

// The shipped style-sheet scripts' tokens.
const Aliases &cssAliases()
{
    static const Aliases a = {
        {"tcssclass", "tcssselector"},    {"tcssid", "tcssselector"},
        {"tcsspseudo", "tcssselector"},   {"tcssattribute", "tcssselector"},
        {"tcssatrule", "tcssembedrules"},
    };
    return a;
}

// Script tokens, alone or inside a page.
const Aliases &scriptAliases()
{
    // Used by page(), script() and markdown(), each of which includes a group with the "tjs..."
    // targets. "tresword1" takes the number look, not that of the reserved words.
    static const Aliases a = {
        {"tresword", "tjsresword"}, {"tident", "tjsident"},   {"tresword1", "tjsinteger"},
        {"ttemplate", "tjsstring"}, {"tregexp", "tjsstring"},
    };
    return a;
}

// Joins the lists in order without removing duplicates. No script token occurs twice in the lists
// built below; keep it so, since nothing here decides which entry would win.
Aliases concat(std::initializer_list<Aliases> Parts)
{
    Aliases out;
    for (const Aliases &p : Parts)
        out += p;
    return out;
}

// Shared by CSS, LESS and SASS. Variables and functions need no alias, as cssGroup(true) has rows
// for them.
TLanguageStyles styleSheet()
{
    TLanguageStyles s;
    s.Defaults = baseGroup() + cssGroup(true);
    s.Aliases = cssAliases();
    return s;
}

TLanguageStyles page(bool Php)
{
    TLanguageStyles s;
    s.Defaults = baseGroup() + markupGroup(Php) + cssGroup(false) + scriptInMarkupGroup();
    if (Php)
        s.Defaults += phpGroup();
    // A target names a row of Defaults and is not to be looked up as an alias again. "ttag" takes
    // the tag name row "tresword", while a script's own "tresword" goes to "tjsresword"; following
    // both steps would give tags the look of reserved words.
    s.Aliases =
        concat({{{"ttag", "tresword"}, {"tattribute", "tident"}, {"tdirective", "tdoctype"}},
                cssAliases(),
                {{"tcssfunction", "tcssvalue"}, {"tcssvariable", "tcssvalue"}},
                // Numbers outside the style blocks are the scripts'.
                {{"tinteger", "tjsinteger"}},
                scriptAliases()});
    return s;
}

TLanguageStyles script()
{
    TLanguageStyles s;
    s.Defaults = baseGroup() + markupShared() + javaScriptGroup();
    // "tstring", "tsymbol", "tident" and "tresword" are also rows of markupShared(), yet as script
    // tokens they take the JavaScript look. The markup rows "tresword" and "tident" are reached
    // through "ttag" and "tattribute".
    s.Aliases = concat({scriptAliases(),
                        {{"tstring", "tjsstring"},
                         {"tinteger", "tjsinteger"},
                         {"tsymbol", "tjssymbol"},
                         {"tcomment", "tjscomment"},
                         {"ttag", "tresword"},
                         {"tattribute", "tident"},
                         {"tjsxtext", "tjshtmlinjs"}}});
    return s;
}

TLanguageStyles xml()
{
    TLanguageStyles s;
    s.Defaults = baseGroup() + xmlGroup();
    // Strings take the attribute value look and entities that of reserved words. Tokens the script
    // already names like a row need no entry.
    s.Aliases = {{"ttag", "tXMLident"},         {"tattribute", "tXMLattrname"},
                 {"tstring", "tXMLattrvalue"},  {"tentity", "tXMLresword"},
                 {"tdirective", "tXMLdoctype"}, {"tsymbol", "tXMLsymbol"},
                 {"tcomment", "tXMLcomment"},   {"tcdata", "tXMLcdata"}};
    return s;
}

TLanguageStyles markdown()
{
    TLanguageStyles s;
    // Without "turl": a Markdown address is a link.
    s.Defaults = {baseGroup().at(0), baseGroup().at(2)};
    s.Defaults += markdownGroup();
    // Code fences hold style sheets, scripts and pages.
    s.Defaults += cssGroup(true) + scriptInMarkupGroup() + markupInMarkdownGroup();
    // With "turl" left out of the rows, this alias gives addresses the "tlink" look. Plain
    // comments and strings take the JavaScript rows, which are present because of the fences.
    s.Aliases = concat({{{"theading", "theader"},
                         {"tcode", "tinlinecode"},
                         {"tquote", "tquotemarker"},
                         {"tlist", "tlistmarker"},
                         {"tsymbol", "tlistmarker"},
                         {"turl", "tlink"},
                         {"tcomment", "tjscomment"},
                         {"tstring", "tjsstring"}},
                        cssAliases(),
                        scriptAliases()});
    return s;
}

// Base rows and no aliases; also the answer for a name LanguageStyles does not know.
TLanguageStyles text()
{
    TLanguageStyles s;
    s.Defaults = baseGroup();
    return s;
}

} // namespace

// The first call builds the tables of all ten highlighters, later ones just look up. Names must
// match exactly, case included: "cssparser" gets the plain text styles. The result refers to
// static data that is not changed afterwards, so callers may keep the reference.
const TLanguageStyles &LanguageStyles(const QString &ParserName)
{
    static const QHash<QString, TLanguageStyles> byParser = {
        {"HTMLParser", page(false)},    {"SVGParser", page(false)},   {"PHPParser", page(true)},
        {"CSSParser", styleSheet()},    {"LessParser", styleSheet()}, {"SassParser", styleSheet()},
        {"JSParser", script()},         {"XMLParser", xml()},         {"TxtParser", text()},
        {"MarkdownParser", markdown()},
    };
    static const TLanguageStyles none = text();
    auto it = byParser.find(ParserName);
    // Returns the stored entry through the iterator; value(ParserName) would give a temporary copy
    // and leave the returned reference dangling.
    return it == byParser.end() ? none : it.value();
}

} // namespace shell
