/*
 * Records which of a fixed list of named actions have been used at least once, as one bit per
 * action, and turns those bits into a short text. A name's position in the table is its bit
 * number, so the table, the byte count and the packed text depend on one another. IncUsage looks
 * the name up in a sorted list of names not yet seen, sets its bit and removes it from that list,
 * so a repeated action costs one failed search. GetUsageString compresses the bits and encodes
 * them as Base64, while Reset clears the bits and refills the list. All of this works on a single
 * shared state, created at first use.
 */
#include "foundation/stat_actions.h"

#include <zlib.h>

#include <algorithm>

namespace foundation {

namespace {

// Gives the names in bit order, built once at the first call and shared from then on. The two
// empty strings at positions 68 and 69 hold their places so that ActSaveFileList stays at 70;
// taking them out would shift every later action by two bits. A new action belongs at the end,
// after ActProjectOpenFTP at position 326.
const QStringList &table()
{
    // Never reorder or remove entries: positions are stored bit numbers.
    static const QStringList names = {
        QStringLiteral("ActFileNew"),
        QStringLiteral("ActFileNewHTML"),
        QStringLiteral("ActFileTemplates"),
        QStringLiteral("ActFileNewCSS"),
        QStringLiteral("ActFolderOpen"),
        QStringLiteral("ActFileNewPHP"),
        QStringLiteral("ActFileOpen"),
        QStringLiteral("ActFTPOpen"),
        QStringLiteral("ActFileSave"),
        QStringLiteral("ActFileSaveAs"),
        QStringLiteral("ActFileSaveTemplate"),
        QStringLiteral("ActFTPSave"),
        QStringLiteral("ActFileSaveAll"),
        QStringLiteral("ActPublishToWeb"),
        QStringLiteral("ActCloseAll"),
        QStringLiteral("ActCloseAllOther"),
        QStringLiteral("ActFileDelete"),
        QStringLiteral("ActPrint"),
        QStringLiteral("ActPrintSetup"),
        QStringLiteral("ActPrintPrev"),
        QStringLiteral("ActExit"),
        QStringLiteral("ActRedo"),
        QStringLiteral("ActUndo"),
        QStringLiteral("ActCut"),
        QStringLiteral("ActCopy"),
        QStringLiteral("ActCopySyn"),
        QStringLiteral("ActPaste"),
        QStringLiteral("ActSmartPaste"),
        QStringLiteral("ActExtClip"),
        QStringLiteral("ActSelectAll"),
        QStringLiteral("ActDelete"),
        QStringLiteral("ActIndent"),
        QStringLiteral("ActUnindent"),
        QStringLiteral("ActDuplicateLine"),
        QStringLiteral("ActDeleteLine"),
        QStringLiteral("ActUpperCaseText"),
        QStringLiteral("ActLowerCaseText"),
        QStringLiteral("ActCapitalize"),
        QStringLiteral("ActToggleCase"),
        QStringLiteral("ActFind"),
        QStringLiteral("ActFindNext"),
        QStringLiteral("ActFindPrev"),
        QStringLiteral("ActFindQNext"),
        QStringLiteral("ActFindQPrev"),
        QStringLiteral("ActReplace"),
        QStringLiteral("ActGoTo"),
        QStringLiteral("ActFindBrace"),
        QStringLiteral("ActFindInFiles"),
        QStringLiteral("ActReplaceInFiles"),
        QStringLiteral("ActBookmark"),
        QStringLiteral("ActBookmarkNext"),
        QStringLiteral("ActBookmarkPrev"),
        QStringLiteral("ActBookmarkDel"),
        QStringLiteral("ActProjectNew"),
        QStringLiteral("ActProjectManage"),
        QStringLiteral("ActProjectPublish"),
        QStringLiteral("ActProjectUpload"),
        QStringLiteral("ActProjectUploadAll"),
        QStringLiteral("ActWindowReset"),
        QStringLiteral("ActWindowTileHorizontally"),
        QStringLiteral("ActWindowTileVertically"),
        QStringLiteral("ActHelpTopics"),
        QStringLiteral("ActHelpCode"),
        QStringLiteral("ActWebSite"),
        QStringLiteral("ActOnlineSupport"),
        QStringLiteral("ActWebLinksEdit"),
        QStringLiteral("ActNewVersion"),
        QStringLiteral("ActAbout"),
        QString() /* reserved */,
        QString() /* reserved */,
        QStringLiteral("ActSaveFileList"),
        QStringLiteral("ActLoadFileList"),
        QStringLiteral("ActToolbarSearch"),
        QStringLiteral("ActBraceSelectText"),
        QStringLiteral("ActBraceLeft"),
        QStringLiteral("ActBraceRight"),
        QStringLiteral("ActBlockComment"),
        QStringLiteral("ActLineComment"),
        QStringLiteral("ActNavigateBack"),
        QStringLiteral("ActNavigateForward"),
        QStringLiteral("ActProjectEditCurrent"),
        QStringLiteral("ActProjectToDo"),
        QStringLiteral("ActManagePlugins"),
        QStringLiteral("ActProjectGoto"),
        QStringLiteral("ActClose"),
        QStringLiteral("ActCustomizeToolbarIcon"),
        QStringLiteral("ActUserTool1"),
        QStringLiteral("ActPluginEmmet__Emmet__Expand_Abbreviation"),
        QStringLiteral("ActPluginEmmet__Emmet__Match_Tag_Pair__Outward_"),
        QStringLiteral("ActPluginEmmet__Emmet__Match_Tag_Pair__Inward_"),
        QStringLiteral("ActPluginEmmet__Emmet__Wrap_With_Abbrevation"),
        QStringLiteral("ActPluginEmmet__Emmet__Next_Edit_Point"),
        QStringLiteral("ActPluginEmmet__Emmet__Previous_Edit_Point"),
        QStringLiteral("ActPluginEmmet__Emmet__Select_Line"),
        QStringLiteral("ActPluginEmmet__Emmet__Merge_Lines"),
        QStringLiteral("ActPluginEmmet__Emmet__Toggle_Comment"),
        QStringLiteral("ActPluginEmmet__Emmet__Split_Join_Tag"),
        QStringLiteral("ActPluginEmmet__Emmet__Remove_Tag"),
        QStringLiteral("ActPluginEmmet__Emmet__Evaluate_Math_Expression"),
        QStringLiteral("ActPluginEmmet__Emmet__Increment_Number_by_1"),
        QStringLiteral("ActPluginEmmet__Emmet__Decrement_Number_by_1"),
        QStringLiteral("ActPluginEmmet__Emmet__Increment_Number_by_0_1"),
        QStringLiteral("ActPluginEmmet__Emmet__Decrement_Number_by_0_1"),
        QStringLiteral("ActPluginEmmet__Emmet__Increment_Number_by_10"),
        QStringLiteral("ActPluginEmmet__Emmet__Decrement_Number_by_10"),
        QStringLiteral("ActPluginEmmet__Emmet__Select_Next_Item"),
        QStringLiteral("ActPluginEmmet__Emmet__Select_Previous_Item"),
        QStringLiteral("ActPluginEmmet__Emmet__Reflect_CSS_Value"),
        QStringLiteral("ActOpenURLMenu"),
        QStringLiteral("ActOpenURL"),
        QStringLiteral("ActOpenURL2"),
        QStringLiteral("ActStopURL"),
        QStringLiteral("ActPreview"),
        QStringLiteral("ActPreviewFull"),
        QStringLiteral("ActPreviewIE"),
        QStringLiteral("ActPreviewFireFox"),
        QStringLiteral("ActPreviewChrome"),
        QStringLiteral("ActPreviewOpera"),
        QStringLiteral("ActSpellCheck"),
        QStringLiteral("ActSpellAddWord"),
        QStringLiteral("ActWinExplore"),
        QStringLiteral("ActColToHex"),
        QStringLiteral("ActHTMLW3Valid"),
        QStringLiteral("ActTidyRun"),
        QStringLiteral("ActTidyConfig"),
        QStringLiteral("ActLayout"),
        QStringLiteral("ActSaveLayout"),
        QStringLiteral("ActFileExplorer"),
        QStringLiteral("ActInspector"),
        QStringLiteral("ActWinObjects"),
        QStringLiteral("ActCodeExplorer"),
        QStringLiteral("ActSqlExplorer"),
        QStringLiteral("ActWinOutput"),
        QStringLiteral("ActLibrary"),
        QStringLiteral("ActDebugTools"),
        QStringLiteral("ActStatusBar"),
        QStringLiteral("ActHidePanels"),
        QStringLiteral("ActPreviewToolbar"),
        QStringLiteral("ActPreviewRulers"),
        QStringLiteral("ActPreviewSynch"),
        QStringLiteral("ActPreviewTabs"),
        QStringLiteral("ActPreviousView"),
        QStringLiteral("ActNextView"),
        QStringLiteral("ActFileExplorerFocus"),
        QStringLiteral("ActLibraryFocus"),
        QStringLiteral("ActWordWrap"),
        QStringLiteral("ActURL"),
        QStringLiteral("ActAutoSpellCheck"),
        QStringLiteral("ActHiddenCharacters"),
        QStringLiteral("ActBlockSelect"),
        QStringLiteral("ActCodeCollapse"),
        QStringLiteral("ActCodeCollapse2"),
        QStringLiteral("ActKeyboardShortcuts"),
        QStringLiteral("ActCustomizePopup"),
        QStringLiteral("ActCustomizeTabMenu"),
        QStringLiteral("ActLibEdit"),
        QStringLiteral("ActConfigureBrowsers"),
        QStringLiteral("ActPreferences"),
        QStringLiteral("ActExportSettings"),
        QStringLiteral("ActImportSettings"),
        QStringLiteral("ActCseValidator"),
        QStringLiteral("ActUSBInstall"),
        QStringLiteral("ActMacroRun"),
        QStringLiteral("ActMacroRecord"),
        QStringLiteral("ActMacroSave"),
        QStringLiteral("ActMacroManager"),
        QStringLiteral("ActDiffCompare"),
        QStringLiteral("ActRefreshPreview"),
        QStringLiteral("ActGotoAnything"),
        QStringLiteral("ActActivateFolderOfCurrentFile"),
        QStringLiteral("ActHTMLNewDoc"),
        QStringLiteral("ActHTMLLink"),
        QStringLiteral("ActHTMLImage"),
        QStringLiteral("ActHTMLLine"),
        QStringLiteral("ActHTMLList"),
        QStringLiteral("ActHTMLSSLink"),
        QStringLiteral("ActHTMLStyle"),
        QStringLiteral("ActHTMLTable"),
        QStringLiteral("ActHTMLCell"),
        QStringLiteral("ActHTMLRow"),
        QStringLiteral("ActHTMLCellTd"),
        QStringLiteral("ActHTMLForm"),
        QStringLiteral("ActHTMLTextBox"),
        QStringLiteral("ActHTMLTextArea"),
        QStringLiteral("ActHTMLCheckBox"),
        QStringLiteral("ActHTMLRadioButt"),
        QStringLiteral("ActHTMLListBox"),
        QStringLiteral("ActHTMLButton"),
        QStringLiteral("ActHTMLFmImage"),
        QStringLiteral("ActHTMLHidden"),
        QStringLiteral("ActHTMLFrameset"),
        QStringLiteral("ActHTMLFrame"),
        QStringLiteral("ActHTMLNoframes"),
        QStringLiteral("ActHTMLIFrame"),
        QStringLiteral("ActHTMLBase"),
        QStringLiteral("ActHTMLSpace"),
        QStringLiteral("ActHTMLBreak"),
        QStringLiteral("ActHTMLUserMetaVar"),
        QStringLiteral("ActHTMLSysMetaVar"),
        QStringLiteral("ActHTMLMetaRef"),
        QStringLiteral("ActHTMLMetaViewport"),
        QStringLiteral("ActHTMLChar"),
        QStringLiteral("ActCSSParagraph"),
        QStringLiteral("ActHTMLOList"),
        QStringLiteral("ActHTMLUList"),
        QStringLiteral("ActH1"),
        QStringLiteral("ActH2"),
        QStringLiteral("ActH3"),
        QStringLiteral("ActH4"),
        QStringLiteral("ActH5"),
        QStringLiteral("ActH6"),
        QStringLiteral("ActHTMLBig"),
        QStringLiteral("ActHTMLSmall"),
        QStringLiteral("ActHTMLParagraph"),
        QStringLiteral("ActHTMLSupScr"),
        QStringLiteral("ActHTMLSubScr"),
        QStringLiteral("ActSelectTag"),
        QStringLiteral("ActSelectContent"),
        QStringLiteral("ActSelectTagBlock"),
        QStringLiteral("ActDeleteTag"),
        QStringLiteral("ActUpdateImageSize"),
        QStringLiteral("ActHTMLConvertStyle"),
        QStringLiteral("ActUpperTag"),
        QStringLiteral("ActLowerTag"),
        QStringLiteral("ActUpperTagName"),
        QStringLiteral("ActLowerTagName"),
        QStringLiteral("ActCharsToEntities"),
        QStringLiteral("ActEntitiesToChars"),
        QStringLiteral("ActAddLineBreaks"),
        QStringLiteral("ActHTMLRef"),
        QStringLiteral("ActHTMLDateStamp"),
        QStringLiteral("ActHTMLTimeStamp"),
        QStringLiteral("ActEditThisTag"),
        QStringLiteral("ActHTMLFormatter"),
        QStringLiteral("ActCSSWizard"),
        QStringLiteral("ActCSSSelector"),
        QStringLiteral("ActCSSBraces"),
        QStringLiteral("ActCSSDuplicate"),
        QStringLiteral("ActCSSDelete"),
        QStringLiteral("ActCSSImport"),
        QStringLiteral("ActCSSMedia"),
        QStringLiteral("ActCSSFont"),
        QStringLiteral("ActCSSBold"),
        QStringLiteral("ActCSSItalic"),
        QStringLiteral("ActCSSUnderline"),
        QStringLiteral("ActCSSCenter"),
        QStringLiteral("ActCSSLeft"),
        QStringLiteral("ActCSSRight"),
        QStringLiteral("ActCSSJustify"),
        QStringLiteral("ActCSSLine"),
        QStringLiteral("ActCSSTextColor"),
        QStringLiteral("ActCSSBgColor"),
        QStringLiteral("ActCSSSelProp"),
        QStringLiteral("ActCSSSelSel"),
        QStringLiteral("ActCSSRef"),
        QStringLiteral("ActCSSW3Valid"),
        QStringLiteral("ActCSSValidate"),
        QStringLiteral("ActCSSBox"),
        QStringLiteral("ActCSSGradient"),
        QStringLiteral("ActCSSTextShadow"),
        QStringLiteral("ActCSSFormatter"),
        QStringLiteral("ActCSSCompress"),
        QStringLiteral("ActCSSPrefixize"),
        QStringLiteral("ActCSSFormatterLegacy"),
        QStringLiteral("ActScript"),
        QStringLiteral("ActNoscript"),
        QStringLiteral("ActJavaScript"),
        QStringLiteral("ActShowFunctionHint"),
        QStringLiteral("ActShowAutoComplete"),
        QStringLiteral("ActOpenLinkedFile"),
        QStringLiteral("ActFunJS"),
        QStringLiteral("ActDocWrite"),
        QStringLiteral("ActScriptAlert"),
        QStringLiteral("ActScriptConfirm"),
        QStringLiteral("ActScriptPrompt"),
        QStringLiteral("ActJavaScriptSnippets"),
        QStringLiteral("ActJavaScriptFormat"),
        QStringLiteral("ActJavascriptMinify"),
        QStringLiteral("ActJavaScriptLint"),
        QStringLiteral("ActASPVariable"),
        QStringLiteral("ActASPTag"),
        QStringLiteral("ActASPTags"),
        QStringLiteral("ActASPOut"),
        QStringLiteral("ActASPIncFile"),
        QStringLiteral("ActASPIncVirt"),
        QStringLiteral("ActASPSnippets"),
        QStringLiteral("ActPHPVar"),
        QStringLiteral("ActPHPTag"),
        QStringLiteral("ActPHPOutput"),
        QStringLiteral("ActPHPBlock"),
        QStringLiteral("ActPHPRequire"),
        QStringLiteral("ActPHPInclude"),
        QStringLiteral("ActPHPSnippets"),
        QStringLiteral("ActSSIVariable"),
        QStringLiteral("ActSSIInclude1"),
        QStringLiteral("ActSSIInclude2"),
        QStringLiteral("ActSSICode"),
        QStringLiteral("ActPHPConvert"),
        QStringLiteral("ActPHPSyntaxCheck"),
        QStringLiteral("ActPHPDoc"),
        QStringLiteral("ActPHPFormat"),
        QStringLiteral("ActDbgRun"),
        QStringLiteral("ActDbgStop"),
        QStringLiteral("ActDbgStepOver"),
        QStringLiteral("ActDbgStepInto"),
        QStringLiteral("ActDbgStepOut"),
        QStringLiteral("ActDbgRunToCursor"),
        QStringLiteral("ActDbgToggleBreak"),
        QStringLiteral("ActDbgClearBreakpoints"),
        QStringLiteral("ActDbgSettings"),
        QStringLiteral("ActERubyTag"),
        QStringLiteral("ActERubyOutput"),
        QStringLiteral("ActRubyRun"),
        QStringLiteral("ActFindDeclaration"),
        QStringLiteral("ActSelectFrameworks"),
        QStringLiteral("ActJSLibrary"),
        QStringLiteral("ActPHPFormatLegacy"),
        QStringLiteral("ActTabReset"),
        QStringLiteral("ActTabRows2"),
        QStringLiteral("ActTabColumns2"),
        QStringLiteral("ActTabSplitHorizontally"),
        QStringLiteral("ActTabSplitVertically"),
        QStringLiteral("ActTabDuplicate"),
        QStringLiteral("ActTabColumns3"),
        QStringLiteral("ActTabRows3"),
        QStringLiteral("ActPreviewEdge"),
        QStringLiteral("ActProjectOpenFTP"),
    };
    return names;
}

// The 327 entries use bits 0 to 326, and 41 bytes hold 328, so one more entry still fits. From the
// 329th entry on this number must grow as well, or IncUsage would index past the end of the array.
// It also fixes the length of the data that gets compressed.
constexpr int kUsageBytes = 41; // ceil(327 / 8)

// The two members mirror each other: a named action is either still in pending with its bit clear,
// or gone from pending with its bit set. IncUsage and reset change both together, and any new code
// that touches one must do the same.
struct UsageState {
    // Must stay sorted, because IncUsage searches it by halving; erasing an element keeps the
    // order of the rest.
    QStringList pending; // sorted by code unit, shrinking as names are recorded
    // Gets its full length here, before the constructor body runs, since reset only overwrites
    // bytes and never resizes.
    QByteArray bits = QByteArray(kUsageBytes, 0);
    UsageState() { reset(); }
    // Serves both the constructor and TActionUse::Reset, so a fresh state and a cleared one are
    // the same: 325 names pending and no bit set.
    void reset()
    {
        pending.clear();
        // The reserved empty entries are left out, so an empty action name is never found and
        // cannot set bit 68, the first position whose entry is empty.
        for (const QString &n : table())
            if (!n.isEmpty())
                pending.append(n);
        // The comparison is case-sensitive and goes by character code, with no regard to locale,
        // so ActFTPOpen comes before ActFileNew because 'T' is less than 'i'. IncUsage passes the
        // same comparison to its search; if the two differed, the search could miss names that are
        // present.
        std::sort(pending.begin(), pending.end(),
                  [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
        // Without a size argument, fill keeps the current length, so the array stays at
        // kUsageBytes.
        bits.fill(0);
    }
};

// The state is created at the first call instead of at program start, and its constructor calls
// table(), which builds the names in the same way. Neither therefore depends on the order in which
// static objects of different source files are set up.
UsageState &usageState()
{
    static UsageState s;
    return s;
}

// Encodes the data as Base64 and breaks it into lines of 76 characters joined by CR LF. Empty data
// gives an empty string.
QString mimeBase64(const QByteArray &data)
{
    const QByteArray plain = data.toBase64();
    QString out;
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        // The break goes in front of every line but the first, so the text never ends with one:
        // 100 characters become a line of 76, a break and a line of 24.
        if (i > 0)
            out += QLatin1String("\r\n");
        // Base64 is plain ASCII, so reading it as Latin-1 loses nothing; mid stops at the end of
        // the data when fewer than 76 characters are left.
        out += QString::fromLatin1(plain.mid(i, 76));
    }
    return out;
}

} // namespace

// The list holds the reserved empty entries too, so an index into it is the bit number, but code
// that shows or walks the names has to skip the blanks. The reference stays valid until the
// program's static objects are destroyed.
const QStringList &TActionUse::KnownActions()
{
    return table();
}

// Marks an action as used; despite the name nothing is counted, so the second and later calls for
// the same action change nothing until Reset. Names must match the table exactly, including upper
// and lower case.
void TActionUse::IncUsage(const QString &ActionName)
{
    UsageState &s = usageState();
    auto it = std::lower_bound(
        s.pending.begin(), s.pending.end(), ActionName,
        [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    // lower_bound gives the first name not less than the one asked for, which may be a different
    // name or the end, so both cases are checked. Unknown, empty and already recorded names all
    // leave here.
    if (it == s.pending.end() || *it != ActionName)
        return;
    // The position in pending says nothing about the bit, because that list is sorted and shrinks;
    // the number has to come from the unsorted table. This linear search runs only the first time
    // an action is recorded.
    const int p = int(table().indexOf(ActionName));
    // Bits fill each byte from the lowest up. ActCut at position 23 goes to byte 2, bit 7, which
    // adds 128 to that byte; ActFileSave at position 8 goes to byte 1, bit 0. Working on the
    // unsigned value keeps the byte between 0 and 255 even when bit 7 is set.
    if (p >= 0)
        s.bits[p / 8] = char(static_cast<unsigned char>(s.bits[p / 8]) | (1u << (p % 8)));
    // Comes last because it invalidates the iterator, and it is what makes the next call for this
    // name return early.
    s.pending.erase(it);
}

// Packs the bits with zlib and returns them as Base64 text. An empty result means that no action
// was recorded or that the compression failed; a caller cannot tell the two apart from the string.
// Reading it does not clear anything, so calls without new actions in between describe the same
// set.
QString TActionUse::GetUsageString()
{
    const QByteArray &bits = usageState().bits;
    // Without this test an unused state would still give a non-empty string, since zlib writes a
    // header and checksum even for data that is all zeros.
    if (std::all_of(bits.begin(), bits.end(), [](char c) { return c == 0; }))
        return QString();
    // compressBound gives the largest size the result can take, which may exceed the 41 input
    // bytes because of zlib's own overhead. The variable first tells compress2 how much room there
    // is and then receives the length really written.
    uLongf size = compressBound(uLong(bits.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                  reinterpret_cast<const Bytef *>(bits.constData()), uLong(bits.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return QString();
    // The buffer was allocated at the upper bound without being initialised, so the part behind
    // the written length must be cut off before encoding, or stray bytes would end up in the text.
    packed.truncate(qsizetype(size));
    return mimeBase64(packed);
}

// Returns the raw bits as a value of its own, so later calls of IncUsage or Reset do not alter
// what the caller holds. The array has all 41 bytes even when nothing was recorded, unlike
// GetUsageString, which is then empty.
QByteArray TActionUse::UsageBits()
{
    return usageState().bits;
}

// Forgets every recorded action and makes all names pending again, so the next use of each sets
// its bit anew. Whoever needs the old bits must fetch them before this call.
void TActionUse::Reset()
{
    usageState().reset();
}

} // namespace foundation
