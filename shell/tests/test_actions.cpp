/*
 * Checks the shell's commands: that TDataActions holds each one listed in kIndex in the right
 * list, place, tag and shortcut, and that documents, options, external tools, plugins, failures
 * and the interface language change them as they should. Most tests use the Commands fixture,
 * which builds a new TDataActions after ShellFixture has set itself up, so handlers and callbacks
 * set in one test do not reach the next. A test looks a command up by name, changes some state,
 * calls EnableActions, DisableActions or another method that applies it, and then reads the
 * result. RuleEnabled tells what the rules allow, while isEnabled on the action also needs a
 * handler. Text shown to the user is read back from the fixture's messages.
 */
#include "ShellFixture.h"

#include "shell/actions/dmActions.h"
#include "shell/commands/commandguard.h"
#include "shell/datamodule/dmMain.h"

#include <QMenu>
#include <QTemporaryDir>

using namespace shell;

namespace {

// Every stored command: list, name, tag and shortcut ("-" for none), each
// list in the order it holds its commands.
const char *const kIndex = "alStandard ActFileNew -1 Ctrl+N\n"
                           "alStandard ActFileNewHTML -1 -\n"
                           "alStandard ActFileTemplates -1 -\n"
                           "alStandard ActFileNewCSS -1 -\n"
                           "alStandard ActFolderOpen -1 -\n"
                           "alStandard ActFileOpen -1 Ctrl+O\n"
                           "alStandard ActFTPOpen -1 -\n"
                           "alStandard ActFileSave 0 Ctrl+S\n"
                           "alStandard ActFileSaveAs 0 -\n"
                           "alStandard ActFileSaveTemplate 0 -\n"
                           "alStandard ActFTPSave 0 -\n"
                           "alStandard ActFileSaveAll 0 Shift+Ctrl+S\n"
                           "alStandard ActPublishToWeb 0 -\n"
                           "alStandard ActCloseAll 0 -\n"
                           "alStandard ActCloseAllOther 0 -\n"
                           "alStandard ActFileDelete 0 -\n"
                           "alStandard ActPrint 0 Ctrl+P\n"
                           "alStandard ActPrintSetup -1 -\n"
                           "alStandard ActPrintPrev 0 -\n"
                           "alStandard ActExit -1 -\n"
                           "alStandard ActRedo 0 Shift+Ctrl+Z\n"
                           "alStandard ActUndo 0 Ctrl+Z\n"
                           "alStandard ActCut 0 -\n"
                           "alStandard ActCopy 0 -\n"
                           "alStandard ActCopySyn 0 -\n"
                           "alStandard ActPaste -1 -\n"
                           "alStandard ActSmartPaste -1 Shift+Ctrl+V\n"
                           "alStandard ActExtClip -1 -\n"
                           "alStandard ActSelectAll 0 Ctrl+A\n"
                           "alStandard CutMirror 0 Shift+Del\n"
                           "alStandard CopyMirror 0 Ctrl+Ins\n"
                           "alStandard PasteMirror 0 Shift+Ins\n"
                           "alStandard ActDelete 0 -\n"
                           "alStandard ActIndent 0 -\n"
                           "alStandard ActUnindent 0 -\n"
                           "alStandard ActDuplicateLine 0 Ctrl+D\n"
                           "alStandard ActDeleteLine 0 -\n"
                           "alStandard ActUpperCaseText 0 -\n"
                           "alStandard ActLowerCaseText 0 -\n"
                           "alStandard ActCapitalize 0 -\n"
                           "alStandard ActToggleCase 0 Shift+F4\n"
                           "alStandard ActFind 0 Ctrl+F\n"
                           "alStandard ActFindNext 0 F3\n"
                           "alStandard ActFindPrev 0 Shift+F3\n"
                           "alStandard ActFindQNext 0 Ctrl+F3\n"
                           "alStandard ActFindQPrev 0 Shift+Ctrl+F3\n"
                           "alStandard ActReplace 0 Ctrl+R\n"
                           "alStandard ActGoTo 0 Ctrl+G\n"
                           "alStandard ActFindBrace 0 -\n"
                           "alStandard ActFindInFiles -1 -\n"
                           "alStandard ActReplaceInFiles -1 -\n"
                           "alStandard ActBookmark 0 -\n"
                           "alStandard ActBookmarkNext 0 -\n"
                           "alStandard ActBookmarkPrev 0 -\n"
                           "alStandard ActBookmarkDel 0 -\n"
                           "alStandard Bookmark0Act 0 -\n"
                           "alStandard Bookmark1Act 1 -\n"
                           "alStandard Bookmark2Act 2 -\n"
                           "alStandard Bookmark3Act 3 -\n"
                           "alStandard Bookmark4Act 4 -\n"
                           "alStandard Bookmark5Act 5 -\n"
                           "alStandard Bookmark6Act 6 -\n"
                           "alStandard Bookmark7Act 7 -\n"
                           "alStandard Bookmark8Act 8 -\n"
                           "alStandard Bookmark9Act 9 -\n"
                           "alStandard ActProjectNew -1 -\n"
                           "alStandard ActProjectManage -1 -\n"
                           "alStandard ActProjectPublish -1 -\n"
                           "alStandard ActProjectUpload 0 -\n"
                           "alStandard ActProjectUploadAll 0 -\n"
                           "alStandard ActTabReset 0 -\n"
                           "alStandard ActTabRows2 0 -\n"
                           "alStandard ActTabColumns2 0 -\n"
                           "alStandard ActHelpTopics -1 Ctrl+F1\n"
                           "alStandard ActHelpCode -1 F1\n"
                           "alStandard ActWebSite -1 -\n"
                           "alStandard ActOnlineSupport -1 -\n"
                           "alStandard ActWebLinksEdit -1 -\n"
                           "alStandard ActNewVersion -1 -\n"
                           "alStandard ActAbout -1 -\n"
                           "alStandard ActSaveFileList -1 -\n"
                           "alStandard ActLoadFileList -1 -\n"
                           "alStandard ActToolbarSearch 0 Ctrl+backslash\n"
                           "alStandard ActBraceSelectText 0 Shift+Ctrl+A\n"
                           "alStandard ActBraceLeft 0 Ctrl+Alt+Left\n"
                           "alStandard ActBraceRight 0 Ctrl+Alt+Right\n"
                           "alStandard ActBlockComment 0 -\n"
                           "alStandard ActLineComment 0 -\n"
                           "alStandard ActNavigateBack 0 Alt+Left\n"
                           "alStandard ActNavigateForward 0 Alt+Right\n"
                           "alStandard ActProjectEditCurrent -1 -\n"
                           "alStandard ActProjectToDo -1 -\n"
                           "alStandard ActManagePlugins -1 -\n"
                           "alStandard ActProjectGoto -1 -\n"
                           "alStandard ActClose 0 -\n"
                           "alStandard ActCustomizeToolbarIcon 0 -\n"
                           "alStandard ActTabColumns3 0 -\n"
                           "alStandard ActTabRows3 0 -\n"
                           "alStandard ActTabSplitHorizontally 0 -\n"
                           "alStandard ActTabSplitVertically 0 -\n"
                           "alStandard ActTabDuplicate 0 -\n"
                           "alStandard ActProjectOpenFTP -1 -\n"
                           "alStandard ActReloadFromFTP 0 -\n"
                           "alStandard ActTabNext 0 -\n"
                           "alStandard ActTabPrevious 0 -\n"
                           "alStandard ActTabReopenClosed -1 Shift+Ctrl+T\n"
                           "alStandard ActCompareWithRemote 0 -\n"
                           "alTools ActOpenURLMenu 1 -\n"
                           "alTools ActOpenURL 1 -\n"
                           "alTools ActOpenURL2 1 -\n"
                           "alTools ActStopURL 1 -\n"
                           "alTools ActPreview 1 F2\n"
                           "alTools ActPreviewFull 0 F12\n"
                           "alTools ActPreviewFireFox 1 -\n"
                           "alTools ActPreviewChrome 1 -\n"
                           "alTools ActPreviewOpera 1 -\n"
                           "alTools ActPreviewEdge 1 -\n"
                           "alTools ActSpellCheck 0 F7\n"
                           "alTools ActSpellAddWord 0 -\n"
                           "alTools ActWinExplore 1 F6\n"
                           "alTools ActColToHex 0 F8\n"
                           "alTools ActHTMLW3Valid 0 -\n"
                           "alTools ActTidyRun 0 -\n"
                           "alTools ActTidyConfig 0 -\n"
                           "alTools ActLayout 1 -\n"
                           "alTools ActSaveLayout 1 -\n"
                           "alTools ActFileExplorer 1 -\n"
                           "alTools ActInspector 1 -\n"
                           "alTools ActCodeExplorer 1 -\n"
                           "alTools ActAIChat 0 -\n"
                           "alTools ActWinOutput 1 -\n"
                           "alTools ActLibrary 1 -\n"
                           "alTools ActStatusBar 1 -\n"
                           "alTools ActHidePanels 1 F4\n"
                           "alTools ActPreviewToolbar 1 -\n"
                           "alTools ActPreviewRulers 1 -\n"
                           "alTools ActPreviewSynch 0 -\n"
                           "alTools ActPreviewTabs 1 -\n"
                           "alTools ActPreviousView 0 Ctrl+PgUp\n"
                           "alTools ActNextView 0 Ctrl+PgDn\n"
                           "alTools ActFileExplorerFocus 0 -\n"
                           "alTools ActLibraryFocus 0 -\n"
                           "alTools ActWordWrap 1 -\n"
                           "alTools ActURL 1 -\n"
                           "alTools ActAutoSpellCheck 1 -\n"
                           "alTools ActHiddenCharacters 1 -\n"
                           "alTools ActBlockSelect 0 -\n"
                           "alTools ActCodeCollapse 0 -\n"
                           "alTools ActCodeCollapse2 0 -\n"
                           "alTools ActKeyboardShortcuts 1 -\n"
                           "alTools ActCustomizePopup 1 -\n"
                           "alTools ActCustomizeTabMenu 1 -\n"
                           "alTools ActLibEdit 1 -\n"
                           "alTools ActConfigureBrowsers 1 -\n"
                           "alTools ActPreferences 1 -\n"
                           "alTools ActExportSettings 1 -\n"
                           "alTools ActImportSettings 1 -\n"
                           "alTools ActCseValidator 0 -\n"
                           "alTools ActMacroRun 0 -\n"
                           "alTools ActMacroRecord 0 -\n"
                           "alTools ActMacroSave 0 -\n"
                           "alTools ActMacroManager 0 -\n"
                           "alTools ActDiffCompare 0 -\n"
                           "alTools ActRefreshPreview 0 F5\n"
                           "alTools ActGotoAnything -1 Ctrl+grave accent\n"
                           "alTools ActActivateFolderOfCurrentFile 0 -\n"
                           "alTools ActLockToolbars 0 -\n"
                           "alTools ActFtpManager 0 -\n"
                           "alTools ActMinimap 0 -\n"
                           "alTools ActAIAsk -1 Alt+grave accent\n"
                           "alTools ActAIWrite 0 -\n"
                           "alTools ActAIModify 0 -\n"
                           "alTools ActAICheck 0 -\n"
                           "alTools ActAIExplain 0 -\n"
                           "alTools ActAISimplify 0 -\n"
                           "alTools ActAIComments 0 -\n"
                           "alTools ActAILoadChat -1 -\n"
                           "alTools ActAITools 0 -\n"
                           "alTools ActAIToolsDisable 0 -\n"
                           "alTools ActAIClaudeCode 0 -\n"
                           "alTools ActAICodex 0 -\n"
                           "alMarkup ActHTMLNewDoc -1 -\n"
                           "alMarkup ActHTMLLink 0 Ctrl+K\n"
                           "alMarkup ActHTMLImage 0 Ctrl+M\n"
                           "alMarkup ActHTMLLine 0 -\n"
                           "alMarkup ActHTMLList 0 -\n"
                           "alMarkup ActHTMLSSLink 0 -\n"
                           "alMarkup ActHTMLStyle 0 -\n"
                           "alMarkup ActHTMLTable 0 Ctrl+T\n"
                           "alMarkup ActHTMLCell 0 -\n"
                           "alMarkup ActHTMLRow 0 Shift+Ctrl+R\n"
                           "alMarkup ActHTMLCellTd 0 Shift+Ctrl+D\n"
                           "alMarkup ActHTMLForm 0 -\n"
                           "alMarkup ActHTMLTextBox 0 -\n"
                           "alMarkup ActHTMLTextArea 0 -\n"
                           "alMarkup ActHTMLCheckBox 0 -\n"
                           "alMarkup ActHTMLRadioButt 0 -\n"
                           "alMarkup ActHTMLListBox 0 -\n"
                           "alMarkup ActHTMLButton 0 -\n"
                           "alMarkup ActHTMLFmImage 0 -\n"
                           "alMarkup ActHTMLHidden 0 -\n"
                           "alMarkup ActHTMLFrameset 0 -\n"
                           "alMarkup ActHTMLFrame 0 -\n"
                           "alMarkup ActHTMLNoframes 0 -\n"
                           "alMarkup ActHTMLIFrame 0 -\n"
                           "alMarkup ActHTMLBase 0 -\n"
                           "alMarkup ActHTMLSpace 0 Shift+Space\n"
                           "alMarkup ActHTMLBreak 0 Shift+Enter\n"
                           "alMarkup ActHTMLUserMetaVar 0 -\n"
                           "alMarkup ActHTMLSysMetaVar 0 -\n"
                           "alMarkup ActHTMLMetaRef 0 -\n"
                           "alMarkup ActHTMLMetaViewport 0 -\n"
                           "alMarkup ActHTMLChar 0 Ctrl+Alt+S\n"
                           "alMarkup ActCSSParagraph 0 -\n"
                           "alMarkup ActHTMLOList 0 -\n"
                           "alMarkup ActHTMLUList 0 -\n"
                           "alMarkup ActH1 1 Shift+Alt+1\n"
                           "alMarkup ActH2 2 Shift+Alt+2\n"
                           "alMarkup ActH3 3 Shift+Alt+3\n"
                           "alMarkup ActH4 4 Shift+Alt+4\n"
                           "alMarkup ActH5 5 Shift+Alt+5\n"
                           "alMarkup ActH6 6 Shift+Alt+6\n"
                           "alMarkup ActHTMLBig 0 Ctrl+]\n"
                           "alMarkup ActHTMLSmall 0 Ctrl+[\n"
                           "alMarkup ActHTMLParagraph 0 Ctrl+Alt+P\n"
                           "alMarkup ActHTMLSupScr 0 Shift+Ctrl+=\n"
                           "alMarkup ActHTMLSubScr 0 Ctrl+=\n"
                           "alMarkup ActSelectTag 0 Ctrl+Q\n"
                           "alMarkup ActSelectContent 0 -\n"
                           "alMarkup ActSelectTagBlock 0 -\n"
                           "alMarkup ActDeleteTag 0 Ctrl+Del\n"
                           "alMarkup ActUpdateImageSize 0 -\n"
                           "alMarkup ActHTMLConvertStyle 0 -\n"
                           "alMarkup ActUpperTag 0 -\n"
                           "alMarkup ActLowerTag 0 -\n"
                           "alMarkup ActUpperTagName 0 -\n"
                           "alMarkup ActLowerTagName 0 -\n"
                           "alMarkup ActCharsToEntities 0 -\n"
                           "alMarkup ActEntitiesToChars 0 -\n"
                           "alMarkup ActAddLineBreaks 0 -\n"
                           "alMarkup ActHTMLRef -1 -\n"
                           "alMarkup ActHTMLDateStamp 0 -\n"
                           "alMarkup ActHTMLTimeStamp 0 -\n"
                           "alMarkup ActEditThisTag 0 -\n"
                           "alMarkup ActHTMLFormatter 0 -\n"
                           "alScript ActScript 0 -\n"
                           "alScript ActNoscript 0 -\n"
                           "alScript ActJavaScript 0 -\n"
                           "alScript ActShowFunctionHint 0 Shift+Ctrl+Space\n"
                           "alScript ActShowAutoComplete 0 Ctrl+Space\n"
                           "alScript ActOpenLinkedFile 0 -\n"
                           "alScript ActJavascriptMinify 0 -\n"
                           "alScript ActFindDeclaration 0 -\n"
                           "alScript ActSelectFrameworks 1 -\n"
                           "alCSS ActCSSWizard -1 -\n"
                           "alCSS ActCSSSelector 0 -\n"
                           "alCSS ActCSSBraces 0 -\n"
                           "alCSS ActCSSDuplicate 0 -\n"
                           "alCSS ActCSSDelete 0 -\n"
                           "alCSS ActCSSImport 0 -\n"
                           "alCSS ActCSSMedia 0 -\n"
                           "alCSS ActCSSFont 0 Shift+Ctrl+F\n"
                           "alCSS ActCSSBold 0 Ctrl+B\n"
                           "alCSS ActCSSItalic 0 Ctrl+I\n"
                           "alCSS ActCSSUnderline 0 Ctrl+U\n"
                           "alCSS ActCSSCenter 0 Ctrl+E\n"
                           "alCSS ActCSSLeft 0 -\n"
                           "alCSS ActCSSRight 0 -\n"
                           "alCSS ActCSSJustify 0 -\n"
                           "alCSS ActCSSLine 0 -\n"
                           "alCSS ActCSSTextColor 0 -\n"
                           "alCSS ActCSSBgColor 0 -\n"
                           "alCSS ActCSSSelProp 0 Ctrl+W\n"
                           "alCSS ActCSSSelSel 0 Ctrl+Q\n"
                           "alCSS ActCSSRef -1 -\n"
                           "alCSS ActCSSW3Valid 0 -\n"
                           "alCSS ActCSSValidate 0 -\n"
                           "alCSS ActCSSBox 0 -\n"
                           "alCSS ActCSSGradient 0 -\n"
                           "alCSS ActCSSTextShadow 0 -\n"
                           "alCSS ActCSSFormatter 0 -\n"
                           "alCSS ActCSSCompress 0 -\n"
                           "alCSS ActCSSPrefixize 0 -\n"
                           "alCSS ActCSSFormatterLegacy 0 -\n"
                           "alCSS ActCSSCompressLegacy 0 -\n"
                           "alCSS ActCSSFormatterLegacyCssComb 0 -\n";

// Gives an empty string when no list holds the action. It differs from every list name in kIndex,
// so such a command fails its comparison with a readable message and no null pointer is followed.
QString listName(TDataActions &A, QAction *Action)
{
    TActionList *list = A.ListOf(Action);
    return list ? list->objectName() : QString();
}

// Writes an action's first shortcut the way kIndex does, with "-" for none. Further alternatives
// are ignored. PortableText keeps the names the same whatever the system language or platform, so
// the results can be compared with literals such as "Shift+Del".
QString shortcutText(const QAction *Action)
{
    const QList<QKeySequence> keys = Action->shortcuts();
    return keys.isEmpty() ? QStringLiteral("-") : keys.first().toString(QKeySequence::PortableText);
}

} // namespace

// Gives each test its own full set of commands. GoogleTest builds a new fixture object for every
// TEST_F, so a test may remove commands, set handlers or load tools without putting them back.
// State outside the object, such as the global options, is not covered by this.
class Commands : public ShellFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, so the commands are created in the surroundings it prepares.
        // An override of SetUp replaces the inherited one, and without this call the base part
        // would not run at all.
        ShellFixture::SetUp();
        actions = std::make_unique<TDataActions>();
    }
    // Created in SetUp and not in a constructor, so it is null until then. As a member of the
    // derived class it is destroyed before the ShellFixture part, but after TearDown has run.
    std::unique_ptr<TDataActions> actions;
};

// Works in two directions. The counts catch a command that was added to a list without an entry in
// kIndex, and the loop catches an entry whose command is absent, misplaced or has another tag or
// shortcut. Whoever adds a stored command has to extend kIndex at the matching place and raise
// both the total and the count of its list.
TEST_F(Commands, EveryStoredCommandIsInItsListInOrderWithItsTagAndShortcut)
{
    // The last line of kIndex also ends in a line break, so a plain split would yield an empty
    // extra line at the end. Skipping empty parts keeps the count at 286 and lets the loop rely on
    // every line having its fields.
    const QStringList lines = QString::fromLatin1(kIndex).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 286);
    // The next expected place in each list, by list name. QHash inserts a zero for a name it has
    // not met, so the first command of each list is expected at index 0 with no set-up here.
    QHash<QString, int> position;
    int total = 0;
    for (TActionList *list : actions->Lists())
        total += list->Count();
    // The five counts below add up to the same figure: 107 + 74 + 64 + 9 + 32 = 286. A change to
    // one list therefore needs two numbers changed here, as well as the size of the index checked
    // above.
    EXPECT_EQ(total, 286);
    EXPECT_EQ(actions->alStandard->Count(), 107);
    EXPECT_EQ(actions->alTools->Count(), 74);
    EXPECT_EQ(actions->alMarkup->Count(), 64);
    EXPECT_EQ(actions->alScript->Count(), 9);
    EXPECT_EQ(actions->alCSS->Count(), 32);
    for (const QString &line : lines) {
        // A shortcut may contain a blank itself: "alTools ActGotoAnything -1 Ctrl+grave accent"
        // splits into five fields and not four. The first three are fixed, and the rest is joined
        // again further down.
        const QStringList f = line.split(' ');
        const QString list = f[0], name = f[1];
        QAction *a = actions->Action(name);
        // Stops the test at an unknown name, because the checks below go through the pointer. The
        // other checks are EXPECTs, so one run reports every command that differs.
        ASSERT_TRUE(a) << name.toStdString();
        EXPECT_EQ(listName(*actions, a), list) << name.toStdString();
        // The postfix increment hands out the present place and moves on for the next line of the
        // same list. The lines of one list must keep their order in kIndex, while lines of other
        // lists in between would do no harm.
        const int index = position[list]++;
        // Goes from the action to its list, from there to the list's position in Lists(), and back
        // to a list through List(). This also checks that the values of TActionListId follow the
        // order of Lists(). If the two drift apart, List() returns another list, where indexOf
        // gives -1 and the comparison fails.
        EXPECT_EQ(actions->List(TActionListId(actions->Lists().indexOf(actions->ListOf(a))))
                      ->Actions()
                      .indexOf(a),
                  index)
            << name.toStdString();
        EXPECT_EQ(TDataActions::Tag(a), f[2].toInt()) << name.toStdString();
        // Puts a shortcut with a blank together again: the fields "Ctrl+grave" and "accent" become
        // "Ctrl+grave accent". For a shortcut without blanks the join changes nothing.
        const QString stored = f.mid(3).join(' ');
        const QList<QKeySequence> expected = ShortCutFromText(stored == "-" ? QString() : stored);
        // value(0) yields an empty key sequence when a list has no entries, so commands without a
        // shortcut compare equal here and first() is not called on an empty list. Only the first
        // shortcut is compared, since one text can stand for several keys.
        EXPECT_EQ(a->shortcuts().value(0), expected.value(0)) << name.toStdString();
        // Needed beside the check above. If a text in the index could not be read, the expected
        // list would be empty, and an action that lost its shortcut for the same reason would
        // compare equal. Here such a case fails: the text is not "-", yet the action has no
        // shortcut.
        EXPECT_EQ(stored == "-", a->shortcuts().isEmpty()) << name.toStdString();
    }
}

// Tests the reader on its own, with expected keys written as Qt constants. The index test passes
// its texts through the same ShortCutFromText, so a key misread in the same way on both sides
// would go unnoticed there.
TEST(StoredShortcuts, ReadTheirKeyNames)
{
    // The cases cover the spellings that differ from plain letters: short names such as Del, Ins
    // and PgDn, keys written as words such as "grave accent" and "backslash", bare punctuation,
    // digits, function keys, and modifiers in the order Shift, Ctrl, Alt.
    const struct {
        const char *Text;
        QKeySequence Key;
    } cases[] = {
        {"Ctrl+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Shift+Ctrl+Z", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},
        {"Shift+Del", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {"Ctrl+Ins", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {"Ctrl+PgDn", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"Ctrl+grave accent", QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)},
        {"Alt+grave accent", QKeySequence(Qt::ALT | Qt::Key_QuoteLeft)},
        {"Ctrl+backslash", QKeySequence(Qt::CTRL | Qt::Key_Backslash)},
        {"Shift+Ctrl+=", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Equal)},
        {"Ctrl+[", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {"Shift+Alt+1", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_1)},
        {"F12", QKeySequence(Qt::Key_F12)},
        {"Ctrl+Space", QKeySequence(Qt::CTRL | Qt::Key_Space)},
    };
    for (const auto &c : cases) {
        const QList<QKeySequence> keys = ShortCutFromText(c.Text);
        // first() may not be called on an empty list, so a text that gives no keys ends the test
        // here and is named in the message.
        ASSERT_FALSE(keys.isEmpty()) << c.Text;
        EXPECT_EQ(keys.first(), c.Key) << c.Text;
    }
    // Enter is the main key and the keypad's.
    EXPECT_EQ(ShortCutFromText("Shift+Enter").size(), 2);
    // No text means no shortcut, which the index test relies on when it turns "-" into an empty
    // string.
    EXPECT_TRUE(ShortCutFromText("").isEmpty());
    // An unknown key name drops the whole shortcut. The modifier that was read before it must not
    // be left as a shortcut of its own.
    EXPECT_TRUE(ShortCutFromText("Ctrl+NoSuchKey").isEmpty());
}

// Picks out facts that are easy to break when commands are tidied up: the second set of clipboard
// keys, one key used in two lists, commands that start hidden, and the difference between a
// category and a caption.
TEST_F(Commands, TheMirrorsAndTheSharedShortcutsAreWhereTheyBelong)
{
    // These keys sit on commands of their own. In the index ActCut, ActCopy and ActPaste have "-"
    // for a shortcut, so dropping a mirror as a duplicate would lose its key.
    EXPECT_EQ(shortcutText(actions->Action("CutMirror")), "Shift+Del");
    EXPECT_EQ(shortcutText(actions->Action("CopyMirror")), "Ctrl+Ins");
    EXPECT_EQ(shortcutText(actions->Action("PasteMirror")), "Shift+Ins");
    // Both are stored with Ctrl+Q, one in alMarkup and one in alCSS. The sharing is intended, so a
    // check for duplicate shortcuts must not take the key from either of them.
    EXPECT_EQ(actions->Action("ActSelectTag")->shortcuts(),
              actions->Action("ActCSSSelSel")->shortcuts());
    EXPECT_FALSE(actions->Action("ActAIClaudeCode")->isVisible());
    EXPECT_FALSE(actions->Action("ActAICodex")->isVisible());
    // Categories are stored words, captions keep their accelerators.
    EXPECT_EQ(TDataActions::Category(actions->Action("ActFileTemplates")), "FileNew");
    EXPECT_EQ(actions->Action("ActFileNew")->text(), "&New");
}

// The tag has to be read together with the list. Tag 1 keeps ActPreviewToolbar in alTools and
// ActSelectFrameworks in alScript enabled without a document, but ActH1 in alMarkup has tag 1 as
// well and needs one. Tag -1 leaves a command enabled in both states in every list sampled here.
// The table asks RuleEnabled and not isEnabled, because a command without a handler stays disabled
// whatever its rule says.
TEST_F(Commands, FollowTheDocumentsByTheRulesOfEachList)
{
    // The rules, as enabled after the last document closed and after one opened.
    const struct {
        const char *Name;
        bool WithoutDocument;
        // Can be false in both states: ActCSSBold stays off after EnableActions, as an open
        // document alone is not enough for it.
        bool WithDocument;
    } cases[] = {
        {"ActFileNew", true, true},           // alStandard, -1
        {"ActFileSave", false, true},         // alStandard, 0
        {"Bookmark3Act", false, true},        // alStandard, 3
        {"ActPaste", true, true},             // alStandard, -1
        {"ActH1", false, true},               // alMarkup, 1
        {"ActHTMLRef", true, true},           // alMarkup, -1
        {"ActHTMLLink", false, true},         // alMarkup, 0
        {"ActPreviewToolbar", true, true},    // alTools, 1
        {"ActPreviewFull", false, true},      // alTools, 0
        {"ActGotoAnything", true, true},      // alTools, -1
        {"ActShowAutoComplete", false, true}, // alScript, 0
        {"ActSelectFrameworks", true, true},  // alScript, 1
        {"ActCSSBold", false, false},         // alCSS, 0: the caret decides
        {"ActCSSRef", true, true},            // alCSS, -1
    };
    // The closed state is applied and checked first and the open state second, on the same object,
    // so the second pass also shows that EnableActions undoes what DisableActions did.
    actions->DisableActions();
    for (const auto &c : cases)
        EXPECT_EQ(actions->RuleEnabled(actions->Action(c.Name)), c.WithoutDocument) << c.Name;
    actions->EnableActions();
    for (const auto &c : cases)
        EXPECT_EQ(actions->RuleEnabled(actions->Action(c.Name)), c.WithDocument) << c.Name;
}

// Two exceptions to the rules by tag, both worked out from outside state when EnableActions runs.
// A macro being recorded holds back running, saving and managing macros, and reopening a tab needs
// a closed one to reopen, although ActTabReopenClosed has the tag -1.
TEST_F(Commands, RecordingAMacroAndTheClosedListShapeWhatOpensWithADocument)
{
    actions->Action("ActMacroRecord")->setChecked(true);
    QString last;
    // Captures the variable by reference, so the assignment further down changes the answer
    // without setting the callback again. The empty string it returns at first means that no tab
    // has been closed.
    actions->LastClosedTab = [&] { return last; };
    actions->EnableActions();
    for (const char *name : {"ActMacroRun", "ActMacroSave", "ActMacroManager"})
        EXPECT_FALSE(actions->RuleEnabled(actions->Action(name))) << name;
    EXPECT_FALSE(actions->RuleEnabled(actions->Action("ActTabReopenClosed")));
    actions->Action("ActMacroRecord")->setChecked(false);
    last = "/w/a.css";
    // Both conditions were changed above, and the test calls EnableActions again before it asks
    // for the rules. Code that changes either of them should do the same and not count on the
    // commands following by themselves.
    actions->EnableActions();
    EXPECT_TRUE(actions->RuleEnabled(actions->Action("ActMacroRun")));
    EXPECT_TRUE(actions->RuleEnabled(actions->Action("ActTabReopenClosed")));
}

// Separates two reasons for a disabled command. The rule may allow it while no handler is set, and
// then the action is disabled and its status tip says so. Setting a handler repairs both, and the
// rule still decides from then on.
TEST_F(Commands, ACommandWithoutItsWorkStaysDisabledAndSaysSo)
{
    QAction *open = actions->Action("ActFileOpen");
    actions->EnableActions();
    EXPECT_TRUE(actions->RuleEnabled(open));
    EXPECT_FALSE(open->isEnabled());
    EXPECT_EQ(open->statusTip(), "Open: not available yet in this version.");
    int runs = 0;
    // No call of EnableActions follows, so SetHandler itself has to bring the action up to date,
    // using the rule that already holds. The status tip loses its addition in the same step.
    actions->SetHandler("ActFileOpen", [&](QAction *) { ++runs; });
    EXPECT_TRUE(open->isEnabled());
    EXPECT_EQ(open->statusTip(), "Open");
    open->trigger();
    EXPECT_EQ(runs, 1);
    // The rules still switch it with the documents.
    actions->SetHandler("ActFileSave", [&](QAction *) { ++runs; });
    actions->DisableActions();
    EXPECT_FALSE(actions->Action("ActFileSave")->isEnabled());
    // The trigger must not reach the handler of a disabled command. Both handlers raise the same
    // counter, so it has to stay at the 1 left by ActFileOpen.
    actions->Action("ActFileSave")->trigger();
    EXPECT_EQ(runs, 1);
}

// The options are globals outside the fixture object, so they are set before
// InitActionsBySettings, which copies them into the check marks.
TEST_F(Commands, TogglesTakeTheirStateFromTheOptions)
{
    foundation::Options.Settings.WordWrap = true;
    foundation::Options.Settings.MiniMap = false;
    // This option and its command run in opposite directions: the option enables the tools and the
    // command disables them, so false has to show as a checked ActAIToolsDisable.
    foundation::Options.Tools.AIEnableTools = false;
    // While this flag is set, exporting and importing settings are both ruled out, although their
    // tag 1 in alTools would otherwise keep them enabled.
    foundation::SettingsImportRun = true;
    actions->InitActionsBySettings();
    EXPECT_TRUE(actions->Action("ActWordWrap")->isChecked());
    EXPECT_FALSE(actions->Action("ActMinimap")->isChecked());
    EXPECT_TRUE(actions->Action("ActAIToolsDisable")->isChecked());
    EXPECT_FALSE(actions->RuleEnabled(actions->Action("ActExportSettings")));
    EXPECT_FALSE(actions->RuleEnabled(actions->Action("ActImportSettings")));
    // Puts the global back for the tests that run later in the same process. The checks before it
    // are EXPECTs, which go on after a failure, so this line is still reached when one of them
    // fails.
    foundation::SettingsImportRun = false;
    // Stored as checked until the options say otherwise.
    EXPECT_TRUE(actions->Action("ActStatusBar")->isChecked());
}

// An empty result has two causes: nothing follows the prefix, or the name does not start with it.
// A caller that has to tell them apart must look at the name itself.
TEST(ActionIds, AreWhatFollowsThePrefix)
{
    EXPECT_EQ(TDataActions::GetActionId("ActUserTool", "ActUserTool"), "");
    EXPECT_EQ(TDataActions::GetActionId("ActUserTool", "ActUserTool7"), "7");
    EXPECT_EQ(TDataActions::GetActionId("ActUserTool", "ActPlugin_x__y"), "");
}

// The number before the equals sign becomes part of the command's name, so
// "3=Format,prettier,%file" gives ActUserTool3. A new list removes the commands of the one before,
// together with their bar items. An empty list is the exception: it disables the menu and leaves
// the commands in place.
TEST_F(Commands, ToolListsReplaceTheToolCommandsAndAnEmptyOneLeavesThem)
{
    TMirovel w; // the menus, with "External Programs"
    TDataActions &a = *actions;
    a.BuildMenus(&w);
    QMenu *launch = w.findChild<QMenu *>("LaunchMenu");
    // The menu is found by its object name, which BuildMenus has to set. Without it the check of
    // menuAction() at the end would go through a null pointer.
    ASSERT_TRUE(launch);
    a.LoadToolsMenu({"1=\"Terminal\",xterm,", "2=Lint,eslint,%file"});
    a.LoadToolsMenu({"3=Format,prettier,%file", "4=Serve,php,-S"});
    QStringList tools;
    for (QAction *x : a.alStandard->Actions())
        if (x->objectName().startsWith("ActUserTool"))
            tools << x->objectName();
    // Shows both halves of a reload: tools 1 and 2 are gone, and tools 3 and 4 stand in the order
    // of the list that was loaded.
    EXPECT_EQ(tools, (QStringList{"ActUserTool3", "ActUserTool4"}));
    EXPECT_TRUE(a.BarItem("CmdActUserTool3"));
    EXPECT_FALSE(a.BarItem("CmdActUserTool1"));
    EXPECT_EQ(TDataActions::Category(a.Action("ActUserTool3")), "User");
    EXPECT_EQ(TDataActions::Tag(a.Action("ActUserTool3")), -1);
    // The stored commands of alStandard take the places 0 to 106, so the first tool stands at 107.
    // A higher index would mean that tools of the first load were left behind, a lower one that a
    // stored command was lost.
    EXPECT_EQ(a.alStandard->Actions().indexOf(a.Action("ActUserTool3")), 107);

    // Afterwards ActUserTool4 still exists, so finding a tool command does not prove that the
    // present list contains it. The disabled menu is what shows that the list is empty.
    a.LoadToolsMenu({});
    EXPECT_FALSE(launch->menuAction()->isEnabled());
    EXPECT_TRUE(a.Action("ActUserTool4"));
}

// The marker %FILE in a tool's parameters makes it depend on an open document. Without one, such a
// tool gives a message and is not started, while a tool without the marker runs as usual.
TEST_F(Commands, AToolThatNeedsAFileSaysSoWithoutADocument)
{
    QStringList started;
    // Takes the place of the real launch, so no process is started. The three parts are joined
    // into one string, which lets a single comparison cover the program, its arguments and the
    // file.
    actions->RunExternalTool = [&](const QString &P, const QString &Args, const QString &File) {
        started << P + " " + Args + " " + File;
    };
    actions->HasDocument = [] { return false; };
    actions->ActiveFileName = [] { return QString(); };
    // Fields with blanks are quoted in the tools list.
    actions->LoadToolsMenu({"1=Lint,eslint,%FILE", "2=Serve,php,\"-S localhost:8000\""});
    actions->Action("ActUserTool1")->trigger();
    EXPECT_EQ(messages,
              QStringList{"Can not launch external tool, because this tool expects a file "
                          "as a parameter, but there are no open files."});
    actions->Action("ActUserTool2")->trigger();
    // The list has one entry, so the first tool was not started. The quotes around "-S
    // localhost:8000" are gone and the blank inside is kept. The blank at the very end is the one
    // put before the file name, which is empty here.
    EXPECT_EQ(started, QStringList{"php -S localhost:8000 "});
}

// Adding is repeatable: the same name gives back the same menu or action, so a plugin that
// registers twice does not double its entries. A shortcut that another command already holds is
// refused, but the command itself is still added.
TEST_F(Commands, PluginCommandsAreAddedOnceAndGetNoShortcutThatIsTaken)
{
    QMenu plugins;
    QMenu *category = actions->AddUserCategory(&plugins, "PluginCategory__Tools", "Tools", 11);
    EXPECT_EQ(actions->AddUserCategory(&plugins, "PluginCategory__Tools", "Tools", 11), category);
    int runs = 0;
    QAction *a = actions->AddUserAction(
        category, [&](QAction *) { ++runs; }, "ActPluginBeautify__Tools__Run", "Run", true,
        "Ctrl+N", "Plugins", 11);
    EXPECT_TRUE(a->shortcuts().isEmpty()); // Ctrl+N is New
    QAction *b = actions->AddUserAction(
        category, [&](QAction *) { ++runs; }, "ActPluginBeautify__Tools__Other", "Other", false,
        "Shift+Ctrl+F12", "Plugins", 11);
    // This combination is free, so it is granted. Together with the refused Ctrl+N it shows that
    // the shortcut is left out because it is taken, not because the command comes from a plugin.
    EXPECT_EQ(b->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F12));
    // A second add only renames it.
    EXPECT_EQ(actions->AddUserAction(category, nullptr, "ActPluginBeautify__Tools__Run", "Again",
                                     true, "", "Plugins", 11),
              a);
    EXPECT_EQ(a->text(), "Again");
    EXPECT_EQ(TDataActions::Tag(a), 0);
    // Both actions raise the same counter, and this is the first trigger in the test, so 1 means
    // that the handler of b ran exactly once.
    b->trigger();
    EXPECT_EQ(runs, 1);
    // Removing a command has to take its bar item along, which is registered under the same name
    // with "Cmd" in front. Otherwise a toolbar could still offer a command that no longer exists.
    actions->RemoveUserAction("ActPluginBeautify__Tools__Run");
    EXPECT_FALSE(actions->Action("ActPluginBeautify__Tools__Run"));
    EXPECT_FALSE(actions->BarItem("CmdActPluginBeautify__Tools__Run"));
    actions->RemoveUserCategory("PluginCategory__Tools");
    EXPECT_FALSE(actions->BarItem("CmdPluginCategory__Tools"));
    // Removing a name that was not added has to pass quietly. There is nothing to compare
    // afterwards: the line fails the test if the call throws or crashes.
    actions->RemoveUserAction("NoSuchCommand");
}

// A command that throws (an index database that cannot be made, a full
// disk) is reported and the program goes on: the next command runs.
TEST_F(Commands, ACommandThatThrowsIsReportedAndTheProgramGoesOn)
{
    QMenu menu;
    QMenu *category = actions->AddUserCategory(&menu, "PluginCategory__Tools", "Tools", 11);
    // An exception type local to this test, so the code that reports it cannot name it in a catch
    // clause. The text has to arrive through a base class and its what().
    struct EDatabase : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    int after = 0;
    QAction *failing = actions->AddUserAction(
        category,
        [](QAction *) { throw EDatabase("unable to open database file: lib_site.sqlite"); },
        "ActPluginX__Tools__Fail", "&New Project...", false, "", "Plugins", 11);
    QAction *next = actions->AddUserAction(
        category, [&](QAction *) { ++after; }, "ActPluginX__Tools__Next", "Next", false, "",
        "Plugins", 11);
    failing->trigger();
    // Lets the event loop deliver a report that was put off until after the trigger, so that the
    // count below does not depend on when it is shown.
    QCoreApplication::processEvents();
    // messages[0] is read next, so the test must stop here if nothing was reported. A count above
    // 1 would mean that one failure was reported more than once.
    ASSERT_EQ(messages.size(), 1);
    // The caption is "&New Project...", but the message names the command "New Project": the
    // accelerator sign and the trailing dots are left out.
    EXPECT_TRUE(messages[0].startsWith("The command \"New Project\" could not be completed"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("unable to open database file: lib_site.sqlite"));
    next->trigger();
    EXPECT_EQ(after, 1);

    // A reporter of its own (a crash reporter's) takes the place of the box.
    QStringList seen;
    // The earlier reporter is kept because this setting is not part of the fixture and outlasts
    // the test. The new one refers to the local list seen, so it has to be replaced before that
    // list goes out of scope.
    const TUnhandledErrorReporter old = SetUnhandledErrorReporter(
        [&](const QString &Where, const QString &What) { seen << Where + ": " + What; });
    failing->trigger();
    QCoreApplication::processEvents();
    SetUnhandledErrorReporter(old);
    // The two arguments are kept apart by the reporter's interface: the first says where, here The
    // command "New Project", and the second carries the text of the exception. The colon between
    // them is added by the lambda above.
    EXPECT_EQ(seen, QStringList{"The command \"New Project\": unable to open database file: "
                                "lib_site.sqlite"});
    // Still the one message of the first failure, so a reporter that has been set replaces the box
    // and does not come on top of it.
    EXPECT_EQ(messages.size(), 1);
}

// The caption and hint come from the language file, but the category stays the stored word, so
// code may go on comparing categories in any interface language.
TEST_F(Commands, CaptionsFollowTheInterfaceLanguageButCategoriesDoNot)
{
    // The English section has no entries, so the return to English below must find its caption
    // somewhere other than in this file.
    const QString file = writeFile("lang/Languages.sib",
                                   "[English]\n"
                                   "[Deutsch]\n"
                                   "ActFileNew.Caption=&Neu\n"
                                   "ActFileNew.Hint=Neues Dokument|Legt ein neues Dokument an\n");
    TLanguageStore store;
    ASSERT_TRUE(store.Load(file));
    store.SetLanguage("Deutsch");
    actions->TranslateCaptions(store);
    QAction *a = actions->Action("ActFileNew");
    EXPECT_EQ(a->text(), "&Neu");
    // The hint holds two texts divided by a bar. The part before it becomes the tool tip, and
    // "Legt ein neues Dokument an" must not appear in it.
    EXPECT_EQ(a->toolTip(), "Neues Dokument");
    EXPECT_EQ(TDataActions::Category(a), "File");
    store.SetLanguage("English");
    actions->TranslateCaptions(store);
    // By now "&Neu" has replaced the action's text and the file has no English caption, so
    // TranslateCaptions has to fall back on the built-in one. If it left commands without an entry
    // as they are, the German caption would remain.
    EXPECT_EQ(a->text(), "&New");
}
