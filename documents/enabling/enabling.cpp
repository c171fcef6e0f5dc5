/*
 * Turns a TEnablingInput into a list of command names, each with its enabled state. CommandStates
 * appends the rows in a fixed order through TRows and stops early unless the full check is asked
 * for. Some rows follow the document's type and others the language at the caret, so within one
 * document the second kind can change as the caret moves. Nothing outside the input is read, and
 * equal inputs give equal lists.
 */
#include "documents/enabling/enabling.h"

#include "documents/window/childdoc.h"

#include <initializer_list>

namespace documents {

namespace {

using L = TLanguageType;

bool typeIn(int Type, std::initializer_list<int> Types)
{
    for (int t : Types)
        if (t == Type)
            return true;
    return false;
}

bool languageIn(L Language, std::initializer_list<L> Languages)
{
    for (L l : Languages)
        if (l == Language)
            return true;
    return false;
}

// Appends to the caller's vector through a reference, so it must not outlive that vector. One call
// gives all its names the same state and reason, and a name set twice would appear twice, because
// nothing is merged.
class TRows {
public:
    explicit TRows(std::vector<TCommandState> &Out) : FOut(Out) {}
    void set(std::initializer_list<const char *> Names, bool Enabled, const QString &Reason = {})
    {
        for (const char *n : Names)
            FOut.push_back({QString::fromLatin1(n), Enabled, Reason});
    }

private:
    std::vector<TCommandState> &FOut;
};

} // namespace

bool DocumentHasText(int LineCount, int FirstLineLength)
{
    // One line of one character counts as no text, one line of two characters does, and so do two
    // empty lines. A count of zero gives false.
    return LineCount > 1 || (LineCount == 1 && FirstLineLength > 1);
}

std::vector<TCommandState> CommandStates(const TEnablingInput &In, bool FullCheck)
{
    std::vector<TCommandState> out;
    // Room for the 28 rows of the short check or the 130 of the full one, so the vector need not
    // grow on the way. Raise the figures if the table outgrows them.
    out.reserve(FullCheck ? 160 : 40);
    TRows rows(out);
    const int type = In.DocType;
    const bool text = In.HasText;

    rows.set({"ActSpellCheck"},
             typeIn(type, {dtHTML, dtXML, dtCSS, dtText, dtPHP, dtSass, dtLess, dtSVG}));
    rows.set({"ActSelectAll", "ActDelete", "ActFind", "ActFindNext", "ActFindPrev", "ActReplace",
              "ActFindBrace", "ActGoTo", "ActUnindent", "ActIndent"},
             text);
    rows.set({"ActUndo"}, In.CanUndo);
    rows.set({"ActRedo"}, In.CanRedo);
    rows.set({"ActUpperCaseText", "ActLowerCaseText", "ActCapitalize", "ActToggleCase"}, text);
    // Needs both flags: in a document of a single character these stay off even when that
    // character is selected.
    rows.set({"ActAIModify", "ActAICheck", "ActAIExplain", "ActAISimplify", "ActAIComments"},
             In.Sel && text);
    rows.set({"ActAddLineBreaks"}, text);
    rows.set({"ActCSSW3Valid"}, type == dtCSS);
    rows.set({"ActCSSValidate"}, typeIn(type, {dtHTML, dtCSS, dtPHP, dtSVG}));
    rows.set({"ActCSSFormatter"}, typeIn(type, {dtHTML, dtCSS, dtPHP, dtSass, dtLess, dtSVG}));
    const bool compress = typeIn(type, {dtHTML, dtCSS, dtPHP, dtSVG});
    rows.set({"ActCSSCompress"}, compress);
    rows.set({"ActCSSPrefixize"}, compress);
    // The remaining commands are left out of the short result, not reported as disabled, so a
    // caller must not take a missing name for an off state.
    if (!FullCheck)
        return out;

    // Template code (language 9, Smarty) is markup that may hold HTML; PHP
    // code is language 6, whatever the document's type code says.
    const L lang = In.Language;
    // The two groups differ in two languages: XML has tags to select but takes no HTML inserts,
    // while JavaScript takes the inserts but has no tag commands.
    const bool markup = languageIn(lang, {L::ltHtml, L::ltXml, L::ltPhp, L::ltSmarty});
    const bool htmlInsert = languageIn(lang, {L::ltHtml, L::ltJavaScript, L::ltPhp, L::ltSmarty});
    const bool css = lang == L::ltCss;
    // Markdown is recognised by the document's type, so its rows stay on whatever language the
    // caret reports.
    const bool markdown = type == dtMarkdown;

    rows.set({"ActBraceSelectText"}, In.BracketPairFound);
    // A word at the caret is enough, because CopyFromEditor and CutFromEditor fall back to it when
    // nothing is selected.
    rows.set({"ActCopy", "ActCut"}, In.Sel || In.WordAtCaret);
    // The Selection submenu holds Select Tag, Select Content and the bracket
    // selection, which are for a caret without a selection: closing it while
    // nothing is selected would hide them, so it follows the text instead.
    rows.set({"MenuSelection"}, text);
    rows.set({"ActBlockComment"}, languageIn(lang, {L::ltHtml, L::ltXml, L::ltCss, L::ltJavaScript,
                                                    L::ltPhp, L::ltRuby, L::ltSmarty,
                                                    L::ltCSharp}));
    rows.set({"ActLineComment"},
             languageIn(lang, {L::ltJavaScript, L::ltPhp, L::ltRuby, L::ltCSharp}));
    rows.set({"ActHelpCode"},
             text && languageIn(lang, {L::ltHtml, L::ltCss, L::ltPhp, L::ltSmarty}));
    // Goes by document type, so moving the caret into a script or style block does not switch it
    // off.
    rows.set({"cmdTidy", "TidyTasksList"}, typeIn(type, {dtHTML, dtPHP}));
    rows.set({"ActDeleteTag", "ActSelectTag", "ActSelectContent", "ActSelectTagBlock"},
             text && markup);
    rows.set({"MenuDoctype", "ActHTMLSSLink", "ActHTMLStyle"}, htmlInsert);
    rows.set({"ActUpperTag", "ActLowerTag", "ActUpperTagName", "ActLowerTagName"}, text && markup);
    rows.set({"MenuEncoding", "ActHTMLBreak", "ActHTMLImage", "ActHTMLLink", "ActHTMLLine",
              "ActHTMLList", "ActHTMLUserMetaVar", "ActHTMLMetaRef", "ActHTMLMetaViewport",
              "ActHTMLSysMetaVar"},
             htmlInsert);
    rows.set({"ActHTMLUList", "ActHTMLOList"}, htmlInsert || markdown);
    rows.set({"ActHTMLTable",   "ActHTMLCell",     "ActHTMLRow",       "ActHTMLCellTd",
              "ActHTMLParagraph", "ActHTMLSupScr", "ActHTMLSubScr",    "ActHTMLBig",
              "ActHTMLSmall",   "ActHTMLFrameset", "ActHTMLFrame",     "ActHTMLBase",
              "ActHTMLNoframes", "ActHTMLIFrame",  "ActHTMLForm",      "ActHTMLTextBox",
              "ActHTMLTextArea", "ActHTMLCheckBox", "ActHTMLRadioButt", "ActHTMLListBox",
              "ActHTMLButton",  "ActHTMLFmImage",  "ActHTMLHidden"},
             htmlInsert);
    rows.set({"ActH1", "ActH2", "ActH3", "ActH4", "ActH5", "ActH6"}, htmlInsert || markdown);
    rows.set({"ActHTMLChar", "ActHTMLSpace"}, htmlInsert);
    rows.set({"MenuTables", "MenuForms", "MenuFrames", "MenuMeta"}, htmlInsert);
    rows.set({"MenuHeading"}, htmlInsert || markdown);
    rows.set({"ActScript", "ActNoscript", "ActJavaScript"}, htmlInsert);
    rows.set({"ActCSSSelProp", "ActCSSSelSel"}, css);
    // A rule of the indented syntax is its selector line with the
    // declarations indented below it: braces have no meaning there.
    if (In.IndentedStyle)
        rows.set({"ActCSSBraces"}, false,
                 QStringLiteral("Insert Braces is off in indented Sass (.sass): a rule there is its "
                                "selector line with the declarations indented below it, without "
                                "braces. Create Selector writes one."));
    else
        rows.set({"ActCSSBraces"}, css);
    rows.set({"ActCSSSelector", "ActCSSImport", "ActCSSMedia", "ActCSSDuplicate", "ActCSSDelete"},
             css);
    rows.set({"ActCSSParagraph"}, htmlInsert || css);
    // In a Markdown document whose caret language is neither CSS nor one of the insert group, bold
    // and italic are on while the underline and alignment rows below are off.
    rows.set({"ActCSSBold", "ActCSSItalic"}, htmlInsert || css || markdown);
    rows.set({"ActCSSUnderline", "ActCSSCenter", "ActCSSLeft", "ActCSSRight", "ActCSSJustify",
              "ActCSSTextColor", "ActCSSBgColor", "ActCSSLine", "ActCSSFont"},
             htmlInsert || css);
    rows.set({"ActCSSBox", "ActCSSGradient", "ActCSSTextShadow"}, css);
    rows.set({"edCSSFont", "edCSSFontSize"}, css);
    rows.set({"ListCSSFont", "ListCSSFontSize", "MenuCSSFont", "ListCssCommonStyles",
              "MenuCSSLineHeight"},
             htmlInsert || css);
    // Depends only on whether there are closed tabs to reopen, not on the document's type or text.
    rows.set({"ActTabReopenClosed"}, In.ClosedTabs);
    return out;
}

} // namespace documents
