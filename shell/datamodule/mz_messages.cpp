/*
 * Holds the program's message texts as global strings that can be rewritten while it runs, and the
 * store that reads translations from a language file. One table ties each message key to the
 * address of its string and to its English text, so a message can be found by key, overwritten,
 * and put back. The store keeps one set of key and text pairs per language; Load fills it,
 * SetLanguage picks the language and signals the change, and the lookups then answer from that
 * language first and English second. The English texts are captured when the table is first asked
 * for, so that has to happen before any message is overwritten.
 */
#include "shell/datamodule/mz_messages.h"

#include "foundation/datafiles.h"
#include "foundation/stringsu.h"
#include "shell/common/mz_lists.h"

#include <QFileInfo>

namespace shell {

// These strings are not const because kRows holds their addresses and ResetMessages assigns
// through them. The text given here is the English one, and it is also what a reset restores when
// foundation::TextTable() has no row for the variable. A new message needs a row in kRows as well;
// without it MessageTable does not list it and ResetMessages passes it by.
QString strFtpEnterValidName = QStringLiteral("Please specify a valid filename.");
QString strDeleteFile = QStringLiteral("Delete File");
QString strFtpConnSettings = QStringLiteral("Connection Settings");
QString strFtpQuickConnect = QStringLiteral("Quick Connect");
// In the text of a Qt label or button the ampersand marks the next letter as the keyboard
// mnemonic, here D. A translation places its own ampersand, since the whole text is replaced.
QString strFtpDirectory = QStringLiteral("&Directory:");
QString strFtpOk = QStringLiteral("OK");
// Separate from foundation::strOpen, which has its own key in kRows. The two are translated
// independently, so changing one leaves the other as it was.
QString strFtpOpen = QStringLiteral("Open");
QString strFtpSave = QStringLiteral("Save");
QString strFtpConnect = QStringLiteral("Connect");
// The %s is the place where the directory goes. A translation replaces the whole text, so it has
// to carry the %s too. QString::arg does not fill this kind of marker; it looks for %1, %2 and so
// on.
QString strFtpNoSelection =
    QStringLiteral("Nothing is selected. Would you like to use the current directory %s?");
QString strFtpNoDirectory =
    QStringLiteral("FTP directory %s does not exist. Please create it and try again.");
QString strFtpPublish = QStringLiteral("Publish to FTP");
// The adjacent literals are joined into one string, so the space after "Add" is what separates it
// from "it". The two line breaks put an empty line between the failure and the advice, and the %s
// takes the name whose site is not known.
QString strFtpUnknownSite =
    QStringLiteral("Could not complete the transfer. \r\n\r\nThe FTP site of %s is not known. Add "
                   "it to the FTP connections and try again.");
// Has the same English wording as strFtpQuickConnect but is another variable with another key. A
// language has to translate both keys, or one of the two places stays English.
QString strQuick = QStringLiteral("Quick Connect");
QString strFtpProjectsFTP = QStringLiteral("Current Project's FTP");
QString strUpdateCheckFailed = QStringLiteral(
    "Could not retrieve the update information. Would you like to visit the product website?");
QString strNoUpdatesAvail = QStringLiteral("You are already using the latest version.");

namespace {

// Ties a message key to the variable that holds its text. Only addresses are stored, so the rows
// do not depend on whether the strings have been constructed yet; their contents are read later,
// in MessageTable. Key and variable are linked by nothing but their row: a row that pairs a key
// with the wrong variable still compiles, and that key's translation would then land in the other
// message.
struct TKeyedText {
    // Points to a string literal, which lives as long as the program, so it can be handed on
    // without a copy.
    const char *Key;
    // Points to a global string and does not own it. Writing through it changes the text for all
    // code that reads that variable afterwards; text already copied into a widget stays as it is.
    QString *Text;
};

// The rows in their fixed order.
const TKeyedText kRows[] = {
    {"Document", &foundation::Document},
    {"Modif", &foundation::Modif},
    {"strCancel", &foundation::strCancel},
    {"strClose", &foundation::strClose},
    {"strSaveDocAs", &foundation::strSaveDocAs},
    {"strSave", &foundation::strSave},
    {"captFinish", &foundation::captFinish},
    {"strLoading", &foundation::strLoading},
    {"strTagParams", &foundation::strTagParams},
    {"strHTMLTags", &foundation::strHTMLTags},
    {"strBtnFinish", &foundation::strBtnFinish},
    {"strBtnNext", &foundation::strBtnNext},
    {"strBtnBack", &foundation::strBtnBack},
    {"strWebSite", &foundation::strWebSite},
    {"StrWebValue", &foundation::StrWebValue},
    {"StrWebName", &foundation::StrWebName},
    {"StrWebTitle", &foundation::StrWebTitle},
    {"StrLbWith", &foundation::StrLbWith},
    {"StrLbReplace", &foundation::StrLbReplace},
    {"StrReplaceRule", &foundation::StrReplaceRule},
    {"strRegExInvalid", &foundation::strRegExInvalid},
    {"strBtnSingleLine", &foundation::strBtnSingleLine},
    {"strBtnMultiLine", &foundation::strBtnMultiLine},
    {"strReplace", &foundation::strReplace},
    {"strFind", &foundation::strFind},
    {"strReplaceInFiles", &foundation::strReplaceInFiles},
    {"strFindInFiles", &foundation::strFindInFiles},
    {"strSavedSearch", &foundation::strSavedSearch},
    {"strSavedSearchName", &foundation::strSavedSearchName},
    {"ReplaceCapt", &foundation::ReplaceCapt},
    {"FindCapt", &foundation::FindCapt},
    {"FNName", &foundation::FNName},
    {"FNVB", &foundation::FNVB},
    {"FNJS", &foundation::FNJS},
    {"LabelEnvironmentName", &foundation::LabelEnvironmentName},
    {"CaptSaveEnvironment", &foundation::CaptSaveEnvironment},
    {"strPHPVarTitle", &foundation::strPHPVarTitle},
    {"strSSIVarTitle", &foundation::strSSIVarTitle},
    {"strASPVarTitle", &foundation::strASPVarTitle},
    {"NameLbl", &foundation::NameLbl},
    {"strValueInput", &foundation::strValueInput},
    {"strShortcutTakenBy2", &foundation::strShortcutTakenBy2},
    {"strShortcutTakenBy", &foundation::strShortcutTakenBy},
    {"strShortcutExists", &foundation::strShortcutExists},
    {"strSearchFileChanged", &foundation::strSearchFileChanged},
    {"strTotalMatches", &foundation::strTotalMatches},
    {"strSearchReplaceAll", &foundation::strSearchReplaceAll},
    {"strReplaceComplete", &foundation::strReplaceComplete},
    {"strSearchComplete", &foundation::strSearchComplete},
    {"strReplaceAllWarning", &foundation::strReplaceAllWarning},
    {"strSearchFinished", &foundation::strSearchFinished},
    {"NoSelText", &foundation::NoSelText},
    {"NoToDel", &foundation::NoToDel},
    {"NoToolData", &foundation::NoToolData},
    {"NoFnName", &foundation::NoFnName},
    {"HTTPError", &foundation::HTTPError},
    {"HTTPOK", &foundation::HTTPOK},
    {"AuthOK", &foundation::AuthOK},
    {"EnterID", &foundation::EnterID},
    {"EnterPass", &foundation::EnterPass},
    {"AuthNeeded", &foundation::AuthNeeded},
    {"InvalidHost", &foundation::InvalidHost},
    {"GetFailure", &foundation::GetFailure},
    {"strCouldNotConnect", &foundation::strCouldNotConnect},
    {"strTidyNoDefaultTask", &foundation::strTidyNoDefaultTask},
    {"strTidyDeleteSettings", &foundation::strTidyDeleteSettings},
    {"strTidyTaskExists", &foundation::strTidyTaskExists},
    {"strTidyEnterTaskName", &foundation::strTidyEnterTaskName},
    {"strNotPublished", &foundation::strNotPublished},
    {"strNoProjectFtp", &foundation::strNoProjectFtp},
    {"strNoProjectFiles", &foundation::strNoProjectFiles},
    {"strNoProjectFile", &foundation::strNoProjectFile},
    {"strNoProjectSelected", &foundation::strNoProjectSelected},
    {"strNoProject", &foundation::strNoProject},
    {"strProjectFolderInvalid", &foundation::strProjectFolderInvalid},
    {"strProjectExists", &foundation::strProjectExists},
    {"strSelectProjectFolder", &foundation::strSelectProjectFolder},
    {"strSelectProjectLibraryFolder", &foundation::strSelectProjectLibraryFolder},
    {"SaveOnUpload", &foundation::SaveOnUpload},
    {"SaveChangesOnUpload", &foundation::SaveChangesOnUpload},
    {"Recvd", &foundation::Recvd},
    {"Bytes_Recvd", &foundation::Bytes_Recvd},
    {"Bytes_Sent", &foundation::Bytes_Sent},
    {"Status_UploadFailed", &foundation::Status_UploadFailed},
    {"Status_UploadSuccess", &foundation::Status_UploadSuccess},
    {"Status_Connected", &foundation::Status_Connected},
    {"WhantAbortUpload", &foundation::WhantAbortUpload},
    {"FileUploadSuccess", &foundation::FileUploadSuccess},
    {"FileUploadFailed", &foundation::FileUploadFailed},
    {"FTPConnectionFailed", &foundation::FTPConnectionFailed},
    {"FTPCanNotConnect", &foundation::FTPCanNotConnect},
    {"strPublish", &foundation::strPublish},
    {"strPublishMustSave", &foundation::strPublishMustSave},
    {"strCollapseConflict", &foundation::strCollapseConflict},
    {"strBlockSelConflict", &foundation::strBlockSelConflict},
    {"DLLNotFound", &foundation::DLLNotFound},
    {"DocNotExist", &foundation::DocNotExist},
    {"RunError", &foundation::RunError},
    {"PreviewError", &foundation::PreviewError},
    {"InvalidLine", &foundation::InvalidLine},
    {"OutOfMem", &foundation::OutOfMem},
    {"strCseNotLoaded", &foundation::strCseNotLoaded},
    {"strCseNotFound", &foundation::strCseNotFound},
    {"strErrorOnLine", &foundation::strErrorOnLine},
    {"strLiveSyntaxCheck", &foundation::strLiveSyntaxCheck},
    {"strLanguageBrowseExe", &foundation::strLanguageBrowseExe},
    {"strSyntaxNoErrorsNoWarnings", &foundation::strSyntaxNoErrorsNoWarnings},
    {"strSyntaxNoErrors", &foundation::strSyntaxNoErrors},
    {"strParserNotExecuted", &foundation::strParserNotExecuted},
    {"strRubyRunFile", &foundation::strRubyRunFile},
    {"strRubySyntaxCheck", &foundation::strRubySyntaxCheck},
    {"strPHPDbgPortInUse", &foundation::strPHPDbgPortInUse},
    {"strPHPDbgMustSave", &foundation::strPHPDbgMustSave},
    {"strPHPDbgPHPOnly", &foundation::strPHPDbgPHPOnly},
    {"strPHPDbgNoFile", &foundation::strPHPDbgNoFile},
    {"strPHPOpenExe", &foundation::strPHPOpenExe},
    {"strPHPSyntaxCheck", &foundation::strPHPSyntaxCheck},
    {"strPHPExeNotFound", &foundation::strPHPExeNotFound},
    {"strPHPSetPathToPHPExe", &foundation::strPHPSetPathToPHPExe},
    {"strPHPSpecifyPHPExe", &foundation::strPHPSpecifyPHPExe},
    {"strPHPDownloadPackageInstaller", &foundation::strPHPDownloadPackageInstaller},
    {"strDoNotContinue", &foundation::strDoNotContinue},
    {"strDownload", &foundation::strDownload},
    {"strBrowse", &foundation::strBrowse},
    {"strJSSyntaxCheck", &foundation::strJSSyntaxCheck},
    {"strCompareNoFile", &foundation::strCompareNoFile},
    {"strCompareMustSave", &foundation::strCompareMustSave},
    {"strCompareNoTool", &foundation::strCompareNoTool},
    {"strCompareRemoteMissing", &foundation::strCompareRemoteMissing},
    {"strImageCalcSize", &foundation::strImageCalcSize},
    {"strNoStyleBlocks", &foundation::strNoStyleBlocks},
    {"strGeckoError", &foundation::strGeckoError},
    {"strGeckoNotFound", &foundation::strGeckoNotFound},
    {"strGeneratePreview", &foundation::strGeneratePreview},
    {"strNeedSave", &foundation::strNeedSave},
    {"strNeedSavePrev", &foundation::strNeedSavePrev},
    {"strSaveAndEd", &foundation::strSaveAndEd},
    {"strSaveAndPrev", &foundation::strSaveAndPrev},
    {"PluginExists", &foundation::PluginExists},
    {"PluginInstallError", &foundation::PluginInstallError},
    {"strWantSave", &foundation::strWantSave},
    {"strFileAlreadyOpen", &foundation::strFileAlreadyOpen},
    {"strWantReload", &foundation::strWantReload},
    {"strWantRevFtp", &foundation::strWantRevFtp},
    {"strWantRev", &foundation::strWantRev},
    {"strSaveChanges", &foundation::strSaveChanges},
    {"strFolderOutOfReach", &foundation::strFolderOutOfReach},
    {"ConfirmFileExists", &foundation::ConfirmFileExists},
    {"InvalidFileName", &foundation::InvalidFileName},
    {"InvalidFile", &foundation::InvalidFile},
    {"NoAppAsoc", &foundation::NoAppAsoc},
    {"PathNotFound", &foundation::PathNotFound},
    {"FileNotFound", &foundation::FileNotFound},
    {"SaveError", &foundation::SaveError},
    {"OpenError", &foundation::OpenError},
    {"strFolderNotExist", &foundation::strFolderNotExist},
    {"strSelectFolder", &foundation::strSelectFolder},
    {"strEnterFileName", &foundation::strEnterFileName},
    {"strCreateFile", &foundation::strCreateFile},
    {"strParserSaveNotPossible", &foundation::strParserSaveNotPossible},
    {"strParserSave", &foundation::strParserSave},
    {"strSelectPhpDocPath", &foundation::strSelectPhpDocPath},
    {"strFileExtensions", &foundation::strFileExtensions},
    {"strSelectWWWRoot", &foundation::strSelectWWWRoot},
    {"strSelectBackupDir", &foundation::strSelectBackupDir},
    {"strSelectTempDir", &foundation::strSelectTempDir},
    {"Caption_Tidy", &foundation::Caption_Tidy},
    {"Caption_FileExplorer", &foundation::Caption_FileExplorer},
    {"Caption_NewDocument", &foundation::Caption_NewDocument},
    {"Caption_CodeExplorer", &foundation::Caption_CodeExplorer},
    {"SpellingCheckComplete", &foundation::SpellingCheckComplete},
    {"ScriptError", &foundation::ScriptError},
    {"strDeleteSnippet", &foundation::strDeleteSnippet},
    {"strDeleteLibraryFolder", &foundation::strDeleteLibraryFolder},
    {"strLibrary", &foundation::strLibrary},
    {"strEnterFolderName", &foundation::strEnterFolderName},
    {"strNewFolder", &foundation::strNewFolder},
    {"strTab4", &foundation::strTab4},
    {"strTab3", &foundation::strTab3},
    {"strTab2", &foundation::strTab2},
    {"strTab1", &foundation::strTab1},
    {"strNoTemplatesAvailable", &foundation::strNoTemplatesAvailable},
    {"strSMDoubleQuoteAutoComplete", &foundation::strSMDoubleQuoteAutoComplete},
    {"strSMSingleQuoteAutoComplete", &foundation::strSMSingleQuoteAutoComplete},
    {"strSMRoundBracketAutoComplete", &foundation::strSMRoundBracketAutoComplete},
    {"strSMSquareBracketAutoComplete", &foundation::strSMSquareBracketAutoComplete},
    {"strSMCurlyBracketAutoIndent", &foundation::strSMCurlyBracketAutoIndent},
    {"strSMCurlyBracketAutoComplete", &foundation::strSMCurlyBracketAutoComplete},
    {"strSMBraceAutoComplete", &foundation::strSMBraceAutoComplete},
    {"strSMTagAutoComplete", &foundation::strSMTagAutoComplete},
    {"strSMTagAutoIndent", &foundation::strSMTagAutoIndent},
    {"strSMReindentOnPaste", &foundation::strSMReindentOnPaste},
    {"strSMUndoReindentOnPaste", &foundation::strSMUndoReindentOnPaste},
    {"strOpenFileAtCursor", &foundation::strOpenFileAtCursor},
    {"strOpenSourceImage", &foundation::strOpenSourceImage},
    {"strOpenLinkFile", &foundation::strOpenLinkFile},
    {"strOpenLink", &foundation::strOpenLink},
    {"strItemOther", &foundation::strItemOther},
    {"strItemRuby", &foundation::strItemRuby},
    {"strItemPHP", &foundation::strItemPHP},
    {"strItemSpelling", &foundation::strItemSpelling},
    {"strItemSearch", &foundation::strItemSearch},
    {"strItemTools", &foundation::strItemTools},
    {"strItemTools_Integration", &foundation::strItemTools_Integration},
    {"strItemTools_Programs", &foundation::strItemTools_Programs},
    {"strItemPreview", &foundation::strItemPreview},
    {"strItemPreview_CSSPreview", &foundation::strItemPreview_CSSPreview},
    {"strItemPreview_Mappings", &foundation::strItemPreview_Mappings},
    {"strItemPreview_ScriptPreview", &foundation::strItemPreview_ScriptPreview},
    {"strItemPreview_Browsers", &foundation::strItemPreview_Browsers},
    {"strItemPreview_General", &foundation::strItemPreview_General},
    {"strItemDocumentTypes", &foundation::strItemDocumentTypes},
    {"strItemLanguageOptions_ASPNet", &foundation::strItemLanguageOptions_ASPNet},
    {"strItemLanguageOptions_PHP", &foundation::strItemLanguageOptions_PHP},
    {"strItemLanguageOptions_CSS", &foundation::strItemLanguageOptions_CSS},
    {"strItemLanguageOptions_HTML", &foundation::strItemLanguageOptions_HTML},
    {"strItemLanguageOptions", &foundation::strItemLanguageOptions},
    {"strItemFiles", &foundation::strItemFiles},
    {"strItemFiles_SaveDialog", &foundation::strItemFiles_SaveDialog},
    {"strItemFiles_OpenDialog", &foundation::strItemFiles_OpenDialog},
    {"strItemFiles_Associations", &foundation::strItemFiles_Associations},
    {"strItemFiles_Backups", &foundation::strItemFiles_Backups},
    {"strItemFiles_General", &foundation::strItemFiles_General},
    {"strItemEditor", &foundation::strItemEditor},
    {"strItemEditor_Special", &foundation::strItemEditor_Special},
    {"strItemEditor_AutoReplace", &foundation::strItemEditor_AutoReplace},
    {"strItemEditor_AutoComplete", &foundation::strItemEditor_AutoComplete},
    {"strItemEditor_Colors", &foundation::strItemEditor_Colors},
    {"strItemEditor_MarginGutter", &foundation::strItemEditor_MarginGutter},
    {"strItemEditor_Highlighting", &foundation::strItemEditor_Highlighting},
    {"strItemEditor_General", &foundation::strItemEditor_General},
    {"strItemGeneral", &foundation::strItemGeneral},
    {"fSpecial", &foundation::fSpecial},
    {"strFtpEnterValidName", &strFtpEnterValidName},
    {"strDeleteFile", &strDeleteFile},
    {"strFtpConnSettings", &strFtpConnSettings},
    {"strFtpQuickConnect", &strFtpQuickConnect},
    {"strFtpDirectory", &strFtpDirectory},
    {"strFtpOk", &strFtpOk},
    {"strFtpOpen", &strFtpOpen},
    {"strFtpSave", &strFtpSave},
    {"strFtpConnect", &strFtpConnect},
    {"strFtpNoSelection", &strFtpNoSelection},
    {"strFtpNoDirectory", &strFtpNoDirectory},
    {"strFtpPublish", &strFtpPublish},
    {"strFtpUnknownSite", &strFtpUnknownSite},
    {"strQuick", &strQuick},
    {"strFtpProjectsFTP", &strFtpProjectsFTP},
    {"strUpdateCheckFailed", &strUpdateCheckFailed},
    {"strNoUpdatesAvail", &strNoUpdatesAvail},
    {"strEnterMacroName", &foundation::strEnterMacroName},
    {"strMacroName", &foundation::strMacroName},
    {"strMacro", &foundation::strMacro},
    {"strDeleteMacro", &foundation::strDeleteMacro},
    {"strMacroExists", &foundation::strMacroExists},
    {"strMacroRecording", &foundation::strMacroRecording},
    {"strSettingsExportClose", &foundation::strSettingsExportClose},
    {"strSettingsImportRestart", &foundation::strSettingsImportRestart},
    {"strSettingsError", &foundation::strSettingsError},
    {"strLoadRecovery", &foundation::strLoadRecovery},
    {"SelectedCapt", &foundation::SelectedCapt},
    {"CheckedCapt", &foundation::CheckedCapt},
    {"RadioButton", &foundation::RadioButton},
    {"CheckBox", &foundation::CheckBox},
    {"NoItem", &foundation::NoItem},
    {"NoBase", &foundation::NoBase},
    {"NoLink", &foundation::NoLink},
    {"NoChoiceVal", &foundation::NoChoiceVal},
    {"NoImage", &foundation::NoImage},
    {"NoMultiple", &foundation::NoMultiple},
    {"Integ", &foundation::Integ},
    {"strAncestor", &foundation::strAncestor},
    {"strParent", &foundation::strParent},
    {"strSibling", &foundation::strSibling},
    {"strItemAccount", &foundation::strItemAccount},
    {"strWebkitError", &foundation::strWebkitError},
    {"strEdgeError", &foundation::strEdgeError},
    {"strRequestCancelled", &foundation::strRequestCancelled},
    {"strServerResponseError", &foundation::strServerResponseError},
    {"strRequestError", &foundation::strRequestError},
    {"strSwitchToFasterGPT", &foundation::strSwitchToFasterGPT},
    {"strConversationGettingLong", &foundation::strConversationGettingLong},
    {"strConversationVeryLong", &foundation::strConversationVeryLong},
    {"strAddSourceCode", &foundation::strAddSourceCode},
    {"strAIPromptCheck", &foundation::strAIPromptCheck},
    {"strAIPromptExplain", &foundation::strAIPromptExplain},
    {"strAIPromptSimplify", &foundation::strAIPromptSimplify},
    {"strAIPromptAddComments", &foundation::strAIPromptAddComments},
    {"strContinueConversation", &foundation::strContinueConversation},
    {"strAbort", &foundation::strAbort},
    {"strWaitingForResponse", &foundation::strWaitingForResponse},
    {"strAiCreditsSpentBuyMore", &foundation::strAiCreditsSpentBuyMore},
    {"strInvalidLoginCredentials", &foundation::strInvalidLoginCredentials},
    {"strInvalidCredentials", &foundation::strInvalidCredentials},
    {"strYourEmailNotVerified", &foundation::strYourEmailNotVerified},
    {"strConnectionError", &foundation::strConnectionError},
    {"strRegistrationAlmostComplete", &foundation::strRegistrationAlmostComplete},
    {"strPleaseEnterEmailAndPassword", &foundation::strPleaseEnterEmailAndPassword},
    {"strToUseAIYouNeedAccount", &foundation::strToUseAIYouNeedAccount},
    {"strAccountNotLoggedIn", &foundation::strAccountNotLoggedIn},
    {"strAccountLoggedIn", &foundation::strAccountLoggedIn},
    {"strAccountLoggingIn", &foundation::strAccountLoggingIn},
    {"strAccountLoggingOut", &foundation::strAccountLoggingOut},
    {"strAccountCreatingAccount", &foundation::strAccountCreatingAccount},
    {"strSavedPrompt", &foundation::strSavedPrompt},
    {"strSavedPromptName", &foundation::strSavedPromptName},
    {"strAIEnterPrompt", &foundation::strAIEnterPrompt},
    {"strAIModelDescriptions", &foundation::strAIModelDescriptions},
    {"strAIOpenFileExpected", &foundation::strAIOpenFileExpected},
    {"strFiles", &foundation::strFiles},
    {"strFile", &foundation::strFile},
    {"strCreateNewFile", &foundation::strCreateNewFile},
    {"strUpdateFile", &foundation::strUpdateFile},
    {"strCopy", &foundation::strCopy},
    {"strInsert", &foundation::strInsert},
    {"strDiff", &foundation::strDiff},
    {"strOpen", &foundation::strOpen},
    {"strSummarizeContinue", &foundation::strSummarizeContinue},
    {"strCurrentSelection", &foundation::strCurrentSelection},
    {"strReplaceWithThis", &foundation::strReplaceWithThis},
    {"strCurrentFileContent", &foundation::strCurrentFileContent},
    {"strNewFileContent", &foundation::strNewFileContent},
    {"strDenyRequest", &foundation::strDenyRequest},
    {"strEnterReasonForDenying", &foundation::strEnterReasonForDenying},
    {"strRequestErrorCheckJSON", &foundation::strRequestErrorCheckJSON},
    {"strSendingFileContentToImproveContext", &foundation::strSendingFileContentToImproveContext},
    {"strPreparingToReceiveFileContent", &foundation::strPreparingToReceiveFileContent},
    {"strPreparingToReceiveFileChanges", &foundation::strPreparingToReceiveFileChanges},
    {"strGetIDEInfo", &foundation::strGetIDEInfo},
    {"strSearchPHPSymbol", &foundation::strSearchPHPSymbol},
    {"strAIWantsToSearchPHPSymbolsInvalidParams",
     &foundation::strAIWantsToSearchPHPSymbolsInvalidParams},
    {"strSearchForInFile", &foundation::strSearchForInFile},
    {"strSearchForInSpecificFiles", &foundation::strSearchForInSpecificFiles},
    {"strSearchForInFiles", &foundation::strSearchForInFiles},
    {"strInDirectory", &foundation::strInDirectory},
    {"strInDirectories", &foundation::strInDirectories},
    {"strAIWantsToSearchContentInvalidParams", &foundation::strAIWantsToSearchContentInvalidParams},
    {"strReadFile", &foundation::strReadFile},
    {"strReadFileLines1To", &foundation::strReadFileLines1To},
    {"strReadFileLinesFromToEnd", &foundation::strReadFileLinesFromToEnd},
    {"strReadFileLinesFromTo", &foundation::strReadFileLinesFromTo},
    {"strAIWantsToReadFileInvalidParams", &foundation::strAIWantsToReadFileInvalidParams},
    {"strGlob", &foundation::strGlob},
    {"strGlobInDirectory", &foundation::strGlobInDirectory},
    {"strAIWantsToFindFilesGlobInvalidParams", &foundation::strAIWantsToFindFilesGlobInvalidParams},
    {"strListFilesWithRegex", &foundation::strListFilesWithRegex},
    {"strListFiles", &foundation::strListFiles},
    {"strListFilesWithRegexInDirectory", &foundation::strListFilesWithRegexInDirectory},
    {"strListFilesInDirectory", &foundation::strListFilesInDirectory},
    {"strAIWantsToWriteFileNoToolCallID", &foundation::strAIWantsToWriteFileNoToolCallID},
    {"strAIWantsToWriteFileInvalidParams", &foundation::strAIWantsToWriteFileInvalidParams},
    {"strReceiveFileContent", &foundation::strReceiveFileContent},
    {"strReceiveFileChanges", &foundation::strReceiveFileChanges},
    {"strErrorReadingFile", &foundation::strErrorReadingFile},
    {"strNoFilesFoundInDirectory", &foundation::strNoFilesFoundInDirectory},
    {"strUnknownFunction", &foundation::strUnknownFunction},
    {"strPreviouslyAttachedFile", &foundation::strPreviouslyAttachedFile},
    {"strFilesAttachedDuringConversation", &foundation::strFilesAttachedDuringConversation},
    {"strAddedFiles", &foundation::strAddedFiles},
    {"strIncludedFullContentOfFiles", &foundation::strIncludedFullContentOfFiles},
    {"strFilesWereAttached", &foundation::strFilesWereAttached},
    {"strTool", &foundation::strTool},
    {"strToolResponseFor", &foundation::strToolResponseFor},
    {"strSummarizingConversation", &foundation::strSummarizingConversation},
    {"strReason", &foundation::strReason},
    {"strWritingFile", &foundation::strWritingFile},
    {"strApplyingChangesTo", &foundation::strApplyingChangesTo},
    {"strError", &foundation::strError},
    {"strAlreadyExists", &foundation::strAlreadyExists},
    {"strFileDoesNotExist", &foundation::strFileDoesNotExist},
    {"strFileNotInProject", &foundation::strFileNotInProject},
    {"strFileSuccessfullyWritten", &foundation::strFileSuccessfullyWritten},
    {"strFileSuccessfullyUpdated", &foundation::strFileSuccessfullyUpdated},
    {"strFileSuccessfullyDeleted", &foundation::strFileSuccessfullyDeleted},
    {"strAllToolsDisabled", &foundation::strAllToolsDisabled},
    {"strToolsNotSupportedByEngine", &foundation::strToolsNotSupportedByEngine},
    {"strToolsPrefix", &foundation::strToolsPrefix},
    {"strToolRead", &foundation::strToolRead},
    {"strToolWrite", &foundation::strToolWrite},
    {"strToolSearch", &foundation::strToolSearch},
    {"strToolBrowse", &foundation::strToolBrowse},
    {"strTaskStatusFinished", &foundation::strTaskStatusFinished},
    {"strTaskStatusError", &foundation::strTaskStatusError},
    {"strTaskStatusSkipped", &foundation::strTaskStatusSkipped},
    {"strTaskStatusStopped", &foundation::strTaskStatusStopped},
    {"strSendingSelection", &foundation::strSendingSelection},
    {"strCommandExecutionError", &foundation::strCommandExecutionError},
    {"strSendingIDEInformation", &foundation::strSendingIDEInformation},
    {"strPHPSymbolSearchError", &foundation::strPHPSymbolSearchError},
    {"strSendingPHPSymbolSearchResults", &foundation::strSendingPHPSymbolSearchResults},
    {"strSearchContentError", &foundation::strSearchContentError},
    {"strSendingContentSearchResults", &foundation::strSendingContentSearchResults},
    {"strNoTextMatchesFoundFor", &foundation::strNoTextMatchesFoundFor},
    {"strSendingGlobError", &foundation::strSendingGlobError},
    {"strSendingGlobSearchResults", &foundation::strSendingGlobSearchResults},
    {"strNoFilesFoundMatchingPattern", &foundation::strNoFilesFoundMatchingPattern},
    {"strReadFileError", &foundation::strReadFileError},
    {"strSendingFileContent", &foundation::strSendingFileContent},
    {"strSendingDirectoryListing", &foundation::strSendingDirectoryListing},
    {"strFileContentError", &foundation::strFileContentError},
    {"strFileWriteError", &foundation::strFileWriteError},
    {"strDiffApplyError", &foundation::strDiffApplyError},
    {"strErrorExecutingTool", &foundation::strErrorExecutingTool},
    {"strRequestDenied", &foundation::strRequestDenied},
    {"strAIWantsToSearchPHPSymbol", &foundation::strAIWantsToSearchPHPSymbol},
    {"strAIWantsToSearchForInFile", &foundation::strAIWantsToSearchForInFile},
    {"strAIWantsToSearchForInSpecificFiles", &foundation::strAIWantsToSearchForInSpecificFiles},
    {"strAIWantsToSearchForInFiles", &foundation::strAIWantsToSearchForInFiles},
    {"strAIWantsToReadEntireFile", &foundation::strAIWantsToReadEntireFile},
    {"strAIWantsToReadFileBeginningToLine", &foundation::strAIWantsToReadFileBeginningToLine},
    {"strAIWantsToReadFileFromLineToEnd", &foundation::strAIWantsToReadFileFromLineToEnd},
    {"strAIWantsToReadFileLines", &foundation::strAIWantsToReadFileLines},
    {"strAIWantsToFindFilesGlobInRoot", &foundation::strAIWantsToFindFilesGlobInRoot},
    {"strAIWantsToFindFilesGlobInDirectory", &foundation::strAIWantsToFindFilesGlobInDirectory},
    {"strAIWantsToListFilesWithRegexInRoot", &foundation::strAIWantsToListFilesWithRegexInRoot},
    {"strAIWantsToListFilesInRoot", &foundation::strAIWantsToListFilesInRoot},
    {"strAIWantsToListFilesWithRegexInDirectory",
     &foundation::strAIWantsToListFilesWithRegexInDirectory},
    {"strAIWantsToListFilesInDirectory", &foundation::strAIWantsToListFilesInDirectory},
    {"strAIWantsToExecuteFunction", &foundation::strAIWantsToExecuteFunction},
    {"strAllow", &foundation::strAllow},
    {"strDeny", &foundation::strDeny},
    {"strDenyWithMessage", &foundation::strDenyWithMessage},
    {"strTaskStatusCancelled", &foundation::strTaskStatusCancelled},
    {"strRoundWaitingHeader", &foundation::strRoundWaitingHeader},
    {"strRoundRunningHeader", &foundation::strRoundRunningHeader},
    {"strRoundSendingResults", &foundation::strRoundSendingResults},
    {"strRoundReplyQueued", &foundation::strRoundReplyQueued},
    {"strRoundAllowAll", &foundation::strRoundAllowAll},
    {"strRoundDenyAll", &foundation::strRoundDenyAll},
    {"strRoundCancel", &foundation::strRoundCancel},
    {"strRoundReply", &foundation::strRoundReply},
    {"strRoundStop", &foundation::strRoundStop},
    {"strRoundStopping", &foundation::strRoundStopping},
    {"strRoundExecuting", &foundation::strRoundExecuting},
    {"strRoundDeniedReplied", &foundation::strRoundDeniedReplied},
    {"strRoundErrorInvalidParams", &foundation::strRoundErrorInvalidParams},
    {"strRoundStoppedPartial", &foundation::strRoundStoppedPartial},
    {"strRoundOfDone", &foundation::strRoundOfDone},
    {"strRoundPreviewContent", &foundation::strRoundPreviewContent},
    {"strRoundShowChanges", &foundation::strRoundShowChanges},
    {"strRoundHide", &foundation::strRoundHide},
    {"strRoundSelected", &foundation::strRoundSelected},
    {"strRoundUnresolved", &foundation::strRoundUnresolved},
    {"strCannotCompressDuringRound", &foundation::strCannotCompressDuringRound},
    {"strRoundVisionFilesNotSent", &foundation::strRoundVisionFilesNotSent},
    {"strRoundAddFilesStopTools", &foundation::strRoundAddFilesStopTools},
    // Ours, after the fixed rows: a language file that lacks them shows English.
    {"strOpenLinkQuestion", &foundation::strOpenLinkQuestion},
    {"strStartOutOfMemory", &foundation::strStartOutOfMemory},
};

} // namespace

// Builds the full message table on the first call and returns the same list from then on, in the
// order of kRows. The first call reads the current contents of the strings, so it has to come
// after the program's global objects are constructed and before a translation is written into
// them. A translation already in place at that moment could be recorded as the English text and
// would then survive each ResetMessages.
const QList<TMessageRow> &MessageTable()
{
    // The lambda runs once, when control first reaches this line; C++ makes other threads wait
    // until the static is ready. Later calls skip it, so changes made to the strings afterwards do
    // not reach the stored English texts.
    static const QList<TMessageRow> table = [] {
        // The English text of each row is the variable's text before any
        // translation touched it.
        QHash<const QString *, QString> english;
        // The hash is keyed by the address of the variable, not by its name or text. Two messages
        // with equal wording therefore stay apart, and a row of kRows finds its English text
        // through the same pointer it already holds.
        for (const foundation::TTextRow &row : foundation::TextTable())
            english.insert(row.Text, row.English);
        // Filled in the order of kRows, because iterating the hash would give no dependable order.
        // The hash serves only as a lookup while the list is built.
        QList<TMessageRow> rows;
        // The second argument of value() is the fallback for variables without a row in
        // foundation::TextTable(): their present text is taken as the English. If strFtpOpen has
        // no row there, its entry becomes the key "strFtpOpen", the address of strFtpOpen and the
        // text "Open", as long as nothing has overwritten it. A variable that does have a row gets
        // the recorded English even if its present text differs.
        for (const TKeyedText &r : kRows)
            rows.append({r.Key, r.Text, english.value(r.Text, *r.Text)});
        // The list becomes the static itself; the temporary hash is gone once the lambda ends.
        return rows;
    }();
    // The reference stays valid until the program's statics are destroyed, so callers can iterate
    // over it without copying the list.
    return table;
}

// Puts the English text back into each variable of the table. Done before another language's
// messages are written, it keeps a message that the new language lacks from staying in the
// previous language. It touches the variables only: it emits no signal and does not change the
// store's current language, so text already copied into a window stays until that window sets it
// again.
void ResetMessages()
{
    // If this is the first use of the table, the loop also builds it, so the order rule of
    // MessageTable applies here too. For example, with "Open" recorded for strFtpOpen and "Ouvrir"
    // now in it, the assignment brings back "Open"; a variable that still holds its English text
    // ends up unchanged.
    for (const TMessageRow &row : MessageTable())
        *row.Text = row.English;
}

// Replaces the whole contents of the store with the sections of a language file, one section per
// language. It returns false when FileName is not an existing regular file, and the store is then
// empty rather than still holding the earlier file's texts. The current language is left alone and
// languageChanged is not emitted, so a file is loaded before SetLanguage; windows already open do
// not pick up new texts from Load by itself.
bool TLanguageStore::Load(const QString &FileName)
{
    // Both containers are emptied together, since each name in FOrder is expected to have its
    // texts in FTexts. Clearing before the file check is what makes a failed load end with no
    // languages but the built-in English one.
    FTexts.clear();
    FOrder.clear();
    // A folder with this name is refused as well as a missing path. The check comes before the
    // file object is created, so nothing is parsed in that case.
    if (!QFileInfo(FileName).isFile())
        return false;
    // Local to this call: the texts are copied into FTexts below, and the store needs nothing from
    // the file once Load returns.
    foundation::TMemDataFile file(FileName);
    QStringList sections;
    file.ReadSections(sections);
    // std::as_const keeps the range loop from detaching the implicitly shared list, which would
    // copy it for nothing.
    for (const QString &section : std::as_const(sections)) {
        // Declared inside the loop so that each section starts with an empty list and the lines of
        // one language cannot run into the next, whatever ReadSectionValues does with a list that
        // already has entries.
        QStringList lines;
        file.ReadSectionValues(section, lines);
        // The index operator creates the entry if it is not there, so a language whose section has
        // no usable lines is still known, with no texts. The reference stays good through the
        // inner loop because only the inner hash is changed there, not FTexts.
        QHash<QString, QString> &texts = FTexts[section];
        for (const QString &line : std::as_const(lines)) {
            // The first equals sign ends the key and later ones belong to the value:
            // "fmPreferences.Caption=A=B" gives the key "fmPreferences.Caption" and the value
            // "A=B". A key therefore cannot contain an equals sign, which matters for components
            // known by their English text.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Skips lines without an equals sign, where indexOf gives -1, and lines that start
            // with one, where it gives 0 and there would be no key. Blanks around the key are
            // trimmed, but the value goes to UnescapeValue with its blanks intact. When a key
            // occurs twice in a section, the later line replaces the earlier one.
            if (eq > 0)
                texts.insert(line.left(eq).trimmed(), UnescapeValue(line.mid(eq + 1)));
        }
        // Remembers the order in which the sections were read, which Languages passes on; FTexts
        // is used only to find a language by its name.
        FOrder << section;
    }
    // Success means that the file was there, not that it held any text: a file without sections
    // also ends here, with no languages loaded.
    return true;
}

// Lists the languages to choose from, in the order of the file. English is part of the list even
// after a failed load, because the program's own texts are English and need no section.
QStringList TLanguageStore::Languages() const
{
    // Works on a copy, so an added "English" does not get into FOrder, which names only sections
    // that were really read.
    QStringList out = FOrder;
    // The comparison is exact, including case. Sections German and French give English, German,
    // French; sections German and English come back unchanged, with English staying second.
    if (!out.contains(QLatin1String("English")))
        out.prepend(QStringLiteral("English"));
    return out;
}

// Makes Name the current language and tells the listeners. The name is not checked against the
// loaded sections: an unknown one is accepted, and lookups then find only what the English section
// has. Texts are read from the store when they are asked for, so the file should be loaded by the
// time the signal goes out.
void TLanguageStore::SetLanguage(const QString &Name)
{
    // An empty name stands for English. This is settled before the comparison below, so asking for
    // an empty name while English is current counts as no change.
    const QString name = Name.isEmpty() ? QStringLiteral("English") : Name;
    // Without this return, choosing the current language again would make TFormTranslator go
    // through all top-level windows once more. It also means that calling SetLanguage with the
    // same name after a new Load does not refresh the windows.
    if (name == FLanguage)
        return;
    // Has to be set before the signal: TFormTranslator::TranslateAll is connected to it and calls
    // Lookup, which reads FLanguage. The other way round, the windows would be filled from the
    // language just left.
    FLanguage = name;
    emit languageChanged();
}

// Finds Key in the current language, then in English, and reports whether it was there at all. A
// key with an empty text counts as found and ends the search, so the English section is not asked
// for it; translateText then shows the form's own English text. Keys are matched exactly,
// including case and ampersands, as "fmPreferences.&Margin:" has to be.
bool TLanguageStore::Lookup(const QString &Key, QString &Text) const
{
    // When the current language is English, the same section is searched twice, with the same
    // result. The order matters: with English first, its entry would hide the translation of any
    // key found in both.
    for (const QString &language : {FLanguage, QStringLiteral("English")}) {
        // find() is used because it leaves the store as it is when the language is unknown; the
        // loop simply goes on to the next name.
        if (auto lang = FTexts.find(language); lang != FTexts.end())
            if (auto it = lang->find(Key); it != lang->end()) {
                // Text is written only on a hit. After a false result it still holds what the
                // caller put in, so the return value has to be tested, as translateText does.
                Text = *it;
                return true;
            }
    }
    // Reached when neither section has the key, which includes an empty store. It is the normal
    // case for components that the language file does not mention.
    return false;
}

// Returns the text itself for callers that need no found flag. Unlike Lookup, it treats an empty
// text in the current language as missing and goes on to English: with an empty French entry and
// "Settings" in the English section, Text gives "Settings", while Lookup gives true and an empty
// text.
QString TLanguageStore::Text(const QString &Key) const
{
    if (auto lang = FTexts.find(FLanguage); lang != FTexts.end())
        if (auto it = lang->find(Key); it != lang->end() && !it->isEmpty())
            return *it;
    // No test for an empty text is needed here, since there is no further language to try and the
    // result would be an empty string either way.
    if (auto english = FTexts.find(QStringLiteral("English")); english != FTexts.end())
        if (auto it = english->find(Key); it != english->end())
            return *it;
    // The key is in neither section, or the store is empty. A caller cannot tell this from a key
    // whose English text is empty; where the difference matters, Lookup reports it.
    return QString();
}

} // namespace shell
