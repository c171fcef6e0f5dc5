/*
 * Holds the English texts of the user interface as plain global strings, plus a table that ties
 * each one to its key and keeps its English original. Code reads the variables directly, so
 * assigning one changes what later readers get; the table, built once at start-up after the
 * variables have their values, is what lets the originals be put back. Texts holding %s or %d are
 * patterns for FormatText, which fills the marks from left to right with strings the caller has
 * already converted. The variables are shared by the whole program and nothing here locks them.
 */
#include "foundation/stringsu.h"

#include <iterator>

namespace foundation {

// These variables must stay non-const, because ResetTexts writes to them through the pointers kept
// in the table. A new text needs two edits: its definition up here, before the table is built, and
// a row in buildTable; without the row ResetTexts would not touch it. The order of the definitions
// does not matter to the values, since no text is built from another one.
QString strItemGeneral = QStringLiteral("General");
QString strItemEditor_General = QStringLiteral("Text Editor - General");
QString strItemEditor_MarginGutter = QStringLiteral("Text Editor - Margin and Gutter");
QString strItemEditor_Highlighting = QStringLiteral("Text Editor - Highlighting");
QString strItemEditor_Colors = QStringLiteral("Text Editor - Colors");
QString strItemEditor_AutoComplete = QStringLiteral("Text Editor - Auto Complete");
QString strItemEditor_AutoReplace = QStringLiteral("Text Editor - Auto Replace");
QString strItemEditor_Special = QStringLiteral("Text Editor - Special");
// The bare area name is a text of its own and is not used to build the "Text Editor - Colors" kind
// of caption above. Changing it, here or by translation, leaves the longer captions as they are,
// so the part before the dash has to be kept the same by hand. Files, Language Options, Preview
// and External Tools repeat the same arrangement.
QString strItemEditor = QStringLiteral("Text Editor");
QString strItemFiles_General = QStringLiteral("Files - General");
QString strItemFiles_Backups = QStringLiteral("Files - Backups");
QString strItemFiles_Associations = QStringLiteral("Files - Associations");
QString strItemFiles_OpenDialog = QStringLiteral("Files - Open Dialog");
QString strItemFiles_SaveDialog = QStringLiteral("Files - Save Dialog");
QString strItemFiles = QStringLiteral("Files");
// Here the bare area name comes before its pages, while Text Editor, Files, Preview and External
// Tools have it after theirs. The rows in buildTable follow the same order, so moving a definition
// for tidiness gives no reason to move its row.
QString strItemLanguageOptions = QStringLiteral("Language Options");
QString strItemLanguageOptions_HTML = QStringLiteral("Language Options - HTML");
QString strItemLanguageOptions_CSS = QStringLiteral("Language Options - CSS");
QString strItemLanguageOptions_PHP = QStringLiteral("Language Options - PHP");
QString strItemLanguageOptions_ASPNet = QStringLiteral("Language Options - ASP.NET");
QString strItemDocumentTypes = QStringLiteral("Document Types");
QString strItemPreview_General = QStringLiteral("Preview - General");
QString strItemPreview_Browsers = QStringLiteral("Preview - Browsers");
QString strItemPreview_ScriptPreview = QStringLiteral("Preview - Script Preview");
QString strItemPreview_Mappings = QStringLiteral("Preview - Mappings");
QString strItemPreview_CSSPreview = QStringLiteral("Preview - CSS Preview");
QString strItemPreview = QStringLiteral("Preview");
// The variable's name is shorter than its text: "Tools" in the names of this group stands beside
// "External Tools" in the captions. The keys in the table repeat the names and not the captions,
// so rewording a caption leaves its key alone.
QString strItemTools_Programs = QStringLiteral("External Tools - External Programs");
QString strItemTools_Integration = QStringLiteral("External Tools - Integration");
QString strItemTools = QStringLiteral("External Tools");
QString strItemSearch = QStringLiteral("Search");
QString strItemSpelling = QStringLiteral("Spelling");
QString strItemPHP = QStringLiteral("PHP");
QString strItemRuby = QStringLiteral("Ruby");
QString strItemAccount = QStringLiteral("Account");
QString strItemOther = QStringLiteral("Other");
QString strOpenLink = QStringLiteral("Open Link Location");
QString strOpenLinkFile = QStringLiteral("Open Linked File");
QString strOpenSourceImage = QStringLiteral("Open Source Image");
QString strOpenFileAtCursor = QStringLiteral("Open File at Cursor");
// The compiler joins neighbouring string pieces with nothing between them, so a piece that breaks
// between two words has to carry the blank itself, as "may have " does before "occurred". The two
// CR LF pairs leave an empty line between the statement and the question; the longer messages
// below are built the same way.
QString strLoadRecovery =
    QStringLiteral("The application did not close properly. Data loss may have "
                   "occurred.\r\n\r\nWould you like to load the auto-saved recovery data?");
QString strBrowse = QStringLiteral("Browse...");
// In a Qt menu, button or label the ampersand is not shown as such but makes the letter after it
// the keyboard shortcut. A translation may move it to another letter, but it has to stand directly
// before that letter. FormatText gives the ampersand no meaning and would copy it through.
QString strSMTagAutoComplete = QStringLiteral("&Disable HTML Tag Auto Complete");
QString strSMTagAutoIndent = QStringLiteral("&Disable HTML Tag Auto Indent");
QString strSMBraceAutoComplete = QStringLiteral("&Disable CSS Brace Auto Complete");
QString strSMCurlyBracketAutoComplete = QStringLiteral("&Disable Curly Bracket Auto Complete");
QString strSMCurlyBracketAutoIndent = QStringLiteral("&Disable Curly Bracket Auto Indent");
QString strSMSquareBracketAutoComplete = QStringLiteral("&Disable Square Bracket Auto Complete");
QString strSMRoundBracketAutoComplete = QStringLiteral("&Disable Round Bracket Auto Complete");
QString strSMSingleQuoteAutoComplete = QStringLiteral("&Disable Single Quotes Auto Complete");
QString strSMDoubleQuoteAutoComplete = QStringLiteral("&Disable Double Quotes Auto Complete");
QString strSMReindentOnPaste = QStringLiteral("&Disable Mismatching Indenting Fix On Paste");
// This is the counterpart of strSMReindentOnPaste: that one is worded to switch the behaviour off,
// this one to take back what it did. Its shortcut letter is U rather than D, so the two can be
// told apart by key where they are offered together.
QString strSMUndoReindentOnPaste = QStringLiteral("&Undo Mismatching Indenting Fix");
QString strNoTemplatesAvailable =
    QStringLiteral("There are no templates available. Please reinstall the software to restore "
                   "default templates.");
// The numbers are part of the four texts and are not filled in by FormatText, so each tab has a
// variable and a table row of its own, and a fifth tab would need both.
QString strTab1 = QStringLiteral("Tab 1");
QString strTab2 = QStringLiteral("Tab 2");
QString strTab3 = QStringLiteral("Tab 3");
QString strTab4 = QStringLiteral("Tab 4");
QString strNewFolder = QStringLiteral("New Folder");
QString strEnterFolderName = QStringLiteral("Enter Folder Name:");
QString strLibrary = QStringLiteral("Library");
QString strDeleteLibraryFolder =
    QStringLiteral("You are about to delete the selected folder with its snippets and "
                   "subfolders.\r\n\r\nAre you sure you want to delete the selected folder?");
QString strDeleteSnippet = QStringLiteral("Are you sure you want to delete the selected snippet?");
QString ScriptError = QStringLiteral("Script Errors and Warnings");
QString SpellingCheckComplete = QStringLiteral("The spelling check is complete.");
QString Caption_CodeExplorer = QStringLiteral("Code Explorer");
QString Caption_NewDocument = QStringLiteral("New Document");
QString Caption_FileExplorer = QStringLiteral("File Explorer");
QString Caption_Tidy = QStringLiteral("HTML Tidy");
QString strSelectTempDir =
    QStringLiteral("Please select the folder where temporary files will be stored.");
QString strSelectBackupDir =
    QStringLiteral("Please select the folder where backup files will be stored.");
QString strSelectWWWRoot =
    QStringLiteral("Please select a local folder for mapping to web server path.");
QString strFileExtensions = QStringLiteral("file extensions");
QString strSelectPhpDocPath = QStringLiteral("Select the folder of the PHP documentation");
// The two settings questions name different moments: the export happens as the program closes, the
// import after it has started again. Both ask about an action that ends the running program, so
// the wording must keep that part clear.
QString strSettingsExportClose =
    QStringLiteral("The settings will be exported when the program closes. Close the program now?");
QString strSettingsImportRestart = QStringLiteral(
    "The settings will be imported after the program restarts. Restart the program now?");
// Needs one argument, the reason. Given {"disk full"}, FormatText returns the first sentence, an
// empty line and "disk full"; given an empty list it leaves the two characters %s in the message.
// The breaks here are plain LF where many other messages use CR LF, and FormatText copies either
// kind unchanged.
QString strSettingsError = QStringLiteral("Settings export/import error.\n\n%s");
QString strParserSave = QStringLiteral("Save the changes to the highlighter file?");
QString strParserSaveNotPossible = QStringLiteral("The highlighter file could not be saved.");
QString fSpecial = QStringLiteral("Special");
QString strCreateFile = QStringLiteral("Create File");
QString strEnterFileName = QStringLiteral("Enter file name with extension.");
QString strSelectFolder = QStringLiteral("Select Folder:");
QString strFolderNotExist = QStringLiteral(
    "The specified folder does not exist. Please specify valid folder and try again.");
// One argument, the file name. FormatText does not read an inserted argument again, so a name that
// itself holds a mark comes out whole: {"50%d.txt"} gives "File 50%d.txt could not be opened." The
// same holds for FileNotFound and PathNotFound below.
QString OpenError = QStringLiteral("File %s could not be opened.");
// Each reason is a line of its own that begins with CR LF, a star and a blank. The source pieces
// are cut in the middle of those lines ("* File " ends one and "is locked" starts the next), so a
// new reason has to bring its own CR LF and star; starting a new piece does not start a new line.
QString SaveError = QStringLiteral("The file can not be saved.\r\n\r\nPossible reasons:\r\n* File "
                                   "is locked by some other application or background service\r\n* "
                                   "File is read-only\r\n* The drive is full or write-protected");
QString FileNotFound = QStringLiteral("File %s not found.");
QString PathNotFound = QStringLiteral("Path %s not found.");
QString NoAppAsoc = QStringLiteral("No application is associated with this file type.");
// The last line shows nine characters; the backslash and the double quote are only doubled or
// escaped for the compiler. The text merely tells the user the rule and nothing here checks a name
// against it, so a change in the characters that are refused has to be made in this list as well.
QString InvalidFile =
    QStringLiteral("A filename must be at least one character long and cannot contain any of the "
                   "following characters:\n/ \\ : * ? \" < > |");
// The double quotes belong to the text, so the argument is the bare name. Passing a name that is
// already quoted would show two pairs.
QString InvalidFileName = QStringLiteral("\"%s\" is not a valid file name.");
QString ConfirmFileExists = QStringLiteral("File with the specified name already exists.\n\nWould "
                                           "you like to replace that file with the new one?");
QString strFolderOutOfReach = QStringLiteral("Folder can not be displayed, because it is located "
                                             "outside the current Folder Tree View root.");
// Ends in a blank and has no %s, so the name of the document has to be joined on after it. Handing
// the name to FormatText would lose it, because an argument without a mark to fill is ignored. A
// translation has to keep the blank and a word order that lets the name come last.
QString strSaveChanges = QStringLiteral("Do you want to save the changes you made to ");
// Reverts to the last version on disk, while strWantRevFtp below speaks of the remote version of a
// file that is already open. Both take the file name as their one argument, so exchanging them
// would still format without any sign of a mistake.
QString strWantRev = QStringLiteral("Do you want to revert to the last saved version of %s ?");
QString strWantRevFtp = QStringLiteral(
    "File %s is already open. Do you want to revert to the remote version of the file?");
// This and strWantSave share their first two lines but ask opposite things: yes here throws the
// user's unsaved changes away, yes there goes on with saving after another program has updated the
// file. Both take one argument, the file name, which the CR LF pairs put on a line of its own.
QString strWantReload = QStringLiteral(
    "Another application has updated file\r\n%s\r\nLoad it and discard your unsaved changes?");
QString strWantSave = QStringLiteral(
    "Another application has updated file\r\n%s\r\nDo you want to continue with save?");
QString strFileAlreadyOpen =
    QStringLiteral("File %s is already open and has unsaved changes. Do you want to replace it?");
QString PluginInstallError = QStringLiteral("Error while trying to install plugin.");
// Takes the plug-in's name inside the quotes that are already in the text. PluginInstallError
// above has no mark, so a reason passed to FormatText with it would not appear.
QString PluginExists = QStringLiteral("Installation failed: plugin \"%s\" is already installed.");
// The next four questions cover two situations. strSaveAndPrev and strSaveAndEd speak of a
// document that has changed and offer to use the new version; strNeedSavePrev and strNeedSave say
// that the action cannot go on without saving. An answer of no therefore means something different
// in each pair.
QString strSaveAndPrev = QStringLiteral(
    "Document has changed.\r\n\r\nWould you like to save it and preview the new version?");
QString strSaveAndEd = QStringLiteral(
    "Document has changed.\r\n\r\nWould you like to save it and use the new version?");
QString strNeedSavePrev = QStringLiteral(
    "You must save the document before previewing it.\r\n\r\nWould you like to save it now?");
QString strNeedSave = QStringLiteral("The document must be saved before performing this "
                                     "action.\r\n\r\nWould you like to save it now?");
QString strGeneratePreview = QStringLiteral("Generating preview...");
QString strGeckoNotFound = QStringLiteral("The Gecko engine was not found.");
QString strGeckoError = QStringLiteral("The Gecko engine could not be started.");
// The name speaks of one engine and the text of another. Users see only the text, while the
// table's key repeats the variable's name, so correcting one of them does not call for changing
// the other.
QString strWebkitError = QStringLiteral("The Chromium engine could not be started.");
QString strEdgeError = QStringLiteral("The Edge engine could not be started.");
QString strNoStyleBlocks = QStringLiteral("There are no style blocks or they all are empty.");
QString strImageCalcSize =
    QStringLiteral("Unable to calculate image size. Image file does not exist or it is invalid.");
QString strAncestor = QStringLiteral("Ancestor");
QString strParent = QStringLiteral("Parent");
QString strSibling = QStringLiteral("Sibling");
QString strJSSyntaxCheck = QStringLiteral("JavaScript Syntax Check");
QString strPHPSyntaxCheck = QStringLiteral("PHP Syntax Check");
QString strPHPOpenExe = QStringLiteral("Select the PHP executable");
QString strPHPDbgNoFile = QStringLiteral("There is no file to debug.");
QString strPHPDbgPHPOnly = QStringLiteral("Only PHP files can be debugged.");
QString strPHPDbgMustSave = QStringLiteral("The file must be saved before it can be debugged.");
// The %d takes a string like any other mark, because FormatText treats %d and %s alike and does no
// number formatting. The caller converts the port first: {"9000"} gives "The debugger port 9000 is
// already in use."
QString strPHPDbgPortInUse = QStringLiteral("The debugger port %d is already in use.");
QString strPHPExeNotFound = QStringLiteral("The PHP executable was not found.");
QString strPHPSetPathToPHPExe = QStringLiteral("Set the path to the PHP executable");
QString strPHPSpecifyPHPExe =
    QStringLiteral("Please specify the PHP executable in the preferences.");
QString strPHPDownloadPackageInstaller = QStringLiteral("Download the PHP package installer");
QString strDoNotContinue = QStringLiteral("Do not continue");
// Meant for a file that has not been saved at all, whereas strCompareMustSave below is for one
// that was saved and then changed. In both cases the comparison needs an up-to-date file on disk,
// and both offer to save and carry on.
QString strCompareNoFile = QStringLiteral("You must save this file before you can compare it with "
                                          "other files.\r\n\r\nWould you like to save it now?");
QString strCompareMustSave =
    QStringLiteral("The document has changed since the last save. You must save the changes before "
                   "you can compare it with other files.\r\n\r\nSave changes and continue?");
QString strCompareNoTool =
    QStringLiteral("You must first specify an external file comparison tool in Preferences.");
QString strCompareRemoteMissing = QStringLiteral("File could not be found on FTP server.");
QString strRubySyntaxCheck = QStringLiteral("Ruby Syntax Check");
QString strRubyRunFile = QStringLiteral("Run Ruby File");
// A checker that did not run is a different result from one that ran and found nothing. Keep this
// text apart from strSyntaxNoErrors, or a failed start would read as a good result.
QString strParserNotExecuted = QStringLiteral("The syntax checker could not be run.");
// Speaks of errors only and leaves open whether there were warnings; strSyntaxNoErrorsNoWarnings
// below rules out both. The shorter text is the one that stays true for a check that does not
// report warnings.
QString strSyntaxNoErrors = QStringLiteral("No errors found.");
QString strSyntaxNoErrorsNoWarnings = QStringLiteral("No errors or warnings found.");
QString strLanguageBrowseExe = QStringLiteral("Select the executable");
// The required version is written out as ordinary characters here and again in strCseNotLoaded, so
// raising it means editing both texts. The first is for a validator that is not installed, the
// second for one that could not be loaded, which is why only the second offers the latest one.
QString strCseNotFound =
    QStringLiteral("CSE Validator not found. You need to install CSE Validator 8.0 or "
                   "later.\r\n\r\nWould you like to get the CSE Validator now?");
QString strCseNotLoaded =
    QStringLiteral("Could not load CSE Validator. You need to have CSE Validator 8.0 or "
                   "later.\r\n\r\nWould you like to get the latest CSE Validator now?");
QString OutOfMem = QStringLiteral("Out of memory.");
QString InvalidLine = QStringLiteral("Invalid line number.");
QString PreviewError = QStringLiteral("The preview could not be shown.");
QString RunError = QStringLiteral("Can not run specified command.");
// Takes the document's name, and DLLNotFound after it the library's. The neighbouring texts
// without a mark (OutOfMem, InvalidLine, PreviewError, RunError) can be shown as they are, with no
// call to FormatText.
QString DocNotExist = QStringLiteral("The document %s does not exist on the hard drive.");
QString DLLNotFound = QStringLiteral("The library %s was not found.");
QString strBlockSelConflict = QStringLiteral("This command cannot be used with a block selection.");
QString strCollapseConflict =
    QStringLiteral("This command cannot be used while code is collapsed.");
QString strPublishMustSave = QStringLiteral(
    "The file needs to be saved before it can be published.\r\n\r\nWould you like to save it now?");
QString strPublish = QStringLiteral("Publish");
QString FTPCanNotConnect = QStringLiteral("Cannot connect to the FTP server.");
// Ends in a colon and a blank with no mark after them, so the server's message has to be joined on
// at the end. FormatText would return this text unchanged and drop the message, as it does with
// any argument that has no mark.
QString FTPConnectionFailed =
    QStringLiteral("Could not complete the transfer. \r\n\r\nFTP Error: ");
QString FileUploadFailed = QStringLiteral("The file upload failed.");
QString FileUploadSuccess = QStringLiteral("The file was uploaded.");
QString WhantAbortUpload = QStringLiteral("Do you want to abort the upload?");
QString Status_Connected = QStringLiteral("Connected");
QString Status_UploadSuccess = QStringLiteral("Upload complete");
QString Status_UploadFailed = QStringLiteral("Upload failed");
// Takes the count as text: {"1024"} gives "1024 bytes sent". Bytes_Recvd works the same way and
// has the word "received" written out in it; the separate Recvd below is not used to build it, so
// a change of wording has to be made in both.
QString Bytes_Sent = QStringLiteral("%d bytes sent");
QString Bytes_Recvd = QStringLiteral("%d bytes received");
QString Recvd = QStringLiteral("received");
// A full question, while SaveOnUpload below has the wording of an option's label, without a
// question mark. They describe the same step from two sides and should be kept in agreement.
QString SaveChangesOnUpload = QStringLiteral("Save the changes before uploading?");
QString SaveOnUpload = QStringLiteral("Save before uploading");
QString strSelectProjectFolder = QStringLiteral("Select the root folder of your project.");
QString strSelectProjectLibraryFolder =
    QStringLiteral("Select the folder containing library files.");
QString strProjectExists = QStringLiteral(
    "A project with the specified name already exists. Please enter a different name.");
QString strProjectFolderInvalid =
    QStringLiteral("Please specify a valid and existing project root folder.");
QString strNoProject = QStringLiteral("There is no project.");
QString strNoProjectSelected = QStringLiteral(
    "There is no project selected. Please select a valid project from the Project menu.");
QString strNoProjectFile =
    QStringLiteral("The file must be saved in the current project root folder or its subfolders.");
// Explains two things in one message: that no open file belongs to the project, and why, namely
// that only files under the project's root folder count. strNoProjectFile above states the same
// rule for a single file, so a change to the rule touches both texts.
QString strNoProjectFiles =
    QStringLiteral("None of the open files belong to the current project.\n\nOnly files saved in "
                   "the current project root folder or its subfolders can be published.");
// Ends in two line breaks so that the names of the files can be joined on below an empty line.
// Trimming the text, or a translation that drops the breaks, would put the first name on the same
// line as the colon.
QString strNotPublished =
    QStringLiteral("These files were not published and are still listed as unpublished:\n\n");
QString strNoProjectFtp = QStringLiteral("The project FTP directory has not been specified or does "
                                         "not exist. Please specify a valid FTP directory.");
// The text tells the user which names are refused, but no check is made here. If the characters
// allowed in a task name change, this sentence has to be changed with them.
QString strTidyEnterTaskName =
    QStringLiteral("Please specify a task name without brackets or line breaks.");
QString strTidyTaskExists =
    QStringLiteral("Task with the specified name already exists. Please specify a different name.");
QString strTidyDeleteSettings =
    QStringLiteral("Once deleted, this task can not be restored automatically.\r\n\r\nAre you sure "
                   "you want to delete this task?");
QString strTidyNoDefaultTask =
    QStringLiteral("The default HTML Tidy task is not set. Would you like to set it now?");
QString strCouldNotConnect = QStringLiteral("Could not connect.");
QString GetFailure = QStringLiteral("The download failed.");
QString InvalidHost = QStringLiteral("Invalid host name.");
QString AuthNeeded = QStringLiteral("Authentication needed");
QString EnterPass = QStringLiteral("Enter the password:");
QString EnterID = QStringLiteral("Enter the user name:");
QString AuthOK = QStringLiteral("Authentication successful");
QString HTTPOK = QStringLiteral("OK");
// Takes the status code as a string: {"404"} gives "HTTP error 404". HTTPOK above is a complete
// text without a mark.
QString HTTPError = QStringLiteral("HTTP error %d");
QString NoFnName = QStringLiteral("Enter a function name.");
QString NoToolData = QStringLiteral("Please specify Name and Path field values.");
QString NoToDel = QStringLiteral("Nothing to delete.");
QString NoSelText = QStringLiteral("Please select some text first.");
// The argument opens the sentence, so it has to be a name that can stand there as it is, with its
// capital letter. It is the only mark; the "(s)" after "document" is ordinary text and passes
// through unchanged.
QString strSearchFinished = QStringLiteral("%s has finished searching the document(s).");
QString strReplaceAllWarning =
    QStringLiteral("This operation may potentially change many files on your disk.\r\n\r\nAre you "
                   "sure you want to perform Replace All operation?");
// Despite its name this text says that nothing was found. The message for a search that has run to
// its end is strSearchFinished above, so choose between them by the text and not by the variable's
// name.
QString strSearchComplete = QStringLiteral("Search string not found.");
// The two replacement messages take the same single count and differ only in the opening words, so
// either formats correctly with the other's argument. With {"12"} this one gives "12 replacements
// were made."
QString strReplaceComplete = QStringLiteral("%d replacements were made.");
QString strSearchReplaceAll =
    QStringLiteral("Replace operation complete, %d replacements were made.");
QString strTotalMatches = QStringLiteral("Total matches: %d");
QString strSearchFileChanged =
    QStringLiteral("The file was changed; search results are not accurate.");
// Three answers to a key combination that is already in use, each with the name of its holder as
// the one argument. This one and strShortcutTakenBy end by asking for another combination, so
// there is nothing to agree to; strShortcutTakenBy2 offers to reassign it and so needs a yes or no
// from the user. strKeyTakenByMacro further down is the same kind of refusal for macros.
QString strShortcutExists =
    QStringLiteral("The specified key combination is already assigned to the snippet "
                   "\"%s\".\r\n\r\nPlease enter a different key combination.");
QString strShortcutTakenBy =
    QStringLiteral("The specified key combination is already assigned to the command "
                   "\"%s\".\r\n\r\nPlease enter a different key combination.");
QString strShortcutTakenBy2 =
    QStringLiteral("The specified key combination is already assigned to the command "
                   "\"%s\".\r\n\r\nWould you like to reassign it?");
QString strValueInput = QStringLiteral("Enter Value");
QString NameLbl = QStringLiteral("Name:");
QString strRequestCancelled = QStringLiteral("Request cancelled.");
QString strServerResponseError = QStringLiteral("Server response error.");
QString strRequestError = QStringLiteral("Request error.");
QString strSwitchToFasterGPT = QStringLiteral(
    "Switch to GPT 5 mini for much faster and only a little bit less accurate results.");
// These four are complete instructions rather than captions. Assigning a translation to one of
// them changes the instruction itself for whoever reads the variable afterwards, not just what a
// button would say.
QString strAIPromptCheck = QStringLiteral("Check the selected code for issues.");
QString strAIPromptExplain = QStringLiteral("Explain the selected code.");
QString strAIPromptSimplify = QStringLiteral("Simplify the selected code.");
QString strAIPromptAddComments = QStringLiteral("Add comments to the selected code.");
QString strContinueConversation = QStringLiteral("Continue conversation");
QString strAddSourceCode = QStringLiteral("Add files");
QString strAbort = QStringLiteral("Abort");
QString strWaitingForResponse = QStringLiteral("Waiting for response...");
// The milder of two warnings: it only suggests a new conversation. strConversationVeryLong below
// is the stronger one and also offers summarizing, so the two are meant for different lengths and
// not for showing together.
QString strConversationGettingLong =
    QStringLiteral("The conversation is getting long. Start a new conversation to improve speed "
                   "and reduce credit consumption.");
// Names the "Summarize & Continue" command in the middle of the sentence as plain characters. It
// is not taken from strSummarizeContinue, so whoever renames or translates that text has to change
// the same words here, or the message will point to a command the user cannot find.
QString strConversationVeryLong =
    QStringLiteral("The conversation is very long. Every message now consumes a large amount of "
                   "credits, and responses may become slower and less accurate. Use Summarize & "
                   "Continue or start a new conversation.");
QString strAiCreditsSpentBuyMore =
    QStringLiteral("You have spent all your AI credits. Would you like to buy more credits now?");
// Plural and singular are separate texts because FormatText only inserts arguments and cannot bend
// a word to a number. The caller picks the one that fits the count, and a translation can give
// each its own form.
QString strFiles = QStringLiteral("files");
QString strFile = QStringLiteral("file");
QString strCreateNewFile = QStringLiteral("Create New File:");
QString strUpdateFile = QStringLiteral("Update File:");
QString strCopy = QStringLiteral("Copy");
QString strInsert = QStringLiteral("Insert");
QString strDiff = QStringLiteral("Diff");
QString strOpen = QStringLiteral("Open");
// strConversationVeryLong quotes this text word for word, so the two have to be changed together.
QString strSummarizeContinue = QStringLiteral("Summarize & Continue");
QString strCurrentSelection = QStringLiteral("Current selection");
QString strReplaceWithThis = QStringLiteral("Replace with this");
QString strCurrentFileContent = QStringLiteral("Current file content");
QString strNewFileContent = QStringLiteral("New file content");
QString strDenyRequest = QStringLiteral("Deny Request");
QString strEnterReasonForDenying =
    QStringLiteral("Enter reason for denying this request or tell AI what to do differently...");
QString strRequestErrorCheckJSON = QStringLiteral(
    "Request error, please check if the JSON sent corresponds to the specifications:");
QString strSendingFileContentToImproveContext =
    QStringLiteral("Sending file content to improve context:");
QString strPreparingToReceiveFileContent =
    QStringLiteral("Preparing to receive the file content...");
QString strPreparingToReceiveFileChanges =
    QStringLiteral("Preparing to receive the file changes...");
QString strGetIDEInfo = QStringLiteral("Get IDE info");
// From here to strListFilesInDirectory stand the short descriptions of a tool request; the "AI
// wants to" texts further down describe the same requests as full sentences. Most pairs take the
// same arguments in the same order, so one argument list serves both, but the texts for a range of
// lines differ: see strAIWantsToReadFileLines.
QString strSearchPHPSymbol = QStringLiteral("Search PHP symbol \"%s\"");
QString strAIWantsToSearchPHPSymbolsInvalidParams =
    QStringLiteral("AI wants to search for PHP symbols but provided invalid parameters");
// Three arguments in this order: the kind of thing searched for, the searched text, the file.
// {"text", "foo", "a.php"} gives: Search for text "foo" in file a.php. Marks carry no numbers, so
// a translation has to keep them in this order even where its grammar would prefer another.
QString strSearchForInFile = QStringLiteral("Search for %s \"%s\" in file %s");
// The third argument is the number of files and not a name. strSearchForInFiles below has only the
// first two marks, so a third argument given to it would vanish without notice.
QString strSearchForInSpecificFiles = QStringLiteral("Search for %s \"%s\" in %d specific files");
QString strSearchForInFiles = QStringLiteral("Search for %s \"%s\" in files");
// A piece to be put behind one of the search texts above, hence the small first letter. It has no
// blank in front, so the code that joins them has to add one. This form takes a path, while
// strInDirectories takes the number of directories.
QString strInDirectory = QStringLiteral("in directory \"%s\"");
QString strInDirectories = QStringLiteral("in %d directories");
QString strAIWantsToSearchContentInvalidParams =
    QStringLiteral("AI wants to search for content but provided invalid parameters");
QString strReadFile = QStringLiteral("Read file %s");
QString strReadFileLines1To = QStringLiteral("Read file %s (lines 1-%d)");
QString strReadFileLinesFromToEnd = QStringLiteral("Read file %s (lines %d-end)");
QString strReadFileLinesFromTo = QStringLiteral("Read file %s (lines %d-%d)");
QString strAIWantsToReadFileInvalidParams =
    QStringLiteral("AI wants to read a file but provided invalid parameters");
// The pattern comes first and the directory second, here and in the longer sentences for the same
// request. Both are quoted by the text, so they are passed bare.
QString strGlob = QStringLiteral("Glob \"%s\"");
QString strGlobInDirectory = QStringLiteral("Glob \"%s\" in directory \"%s\"");
QString strAIWantsToFindFilesGlobInvalidParams =
    QStringLiteral("AI wants to find files using glob pattern but provided invalid parameters");
// There is no blank between the first mark and "files", so a first argument that is not empty has
// to bring its own: "PHP " with "*.php" makes strListFiles read "List PHP files (*.php)", and an
// empty one gives "List files (*.php)". Without the blank the words would run together as
// "PHPfiles". The longer strAIWantsToListFiles texts follow the same rule.
QString strListFilesWithRegex = QStringLiteral("List %sfiles (%s) with regex filter \"%s\"");
QString strListFiles = QStringLiteral("List %sfiles (%s)");
// The directory is the last argument, after the filter. strListFilesInDirectory has no filter, so
// there the directory moves up to third place; passing it the longer list would show the filter as
// the directory.
QString strListFilesWithRegexInDirectory =
    QStringLiteral("List %sfiles (%s) with regex filter \"%s\" in directory \"%s\"");
QString strListFilesInDirectory = QStringLiteral("List %sfiles (%s) in directory \"%s\"");
QString strAIWantsToWriteFileNoToolCallID =
    QStringLiteral("The AI wants to write a file, but the request has no tool call id.");
// Ends in a colon and a blank so that the reason can be joined on. The other texts about invalid
// parameters, for searching, reading and finding files, end without them and are complete as they
// stand.
QString strAIWantsToWriteFileInvalidParams =
    QStringLiteral("AI wants to write a file but provided invalid parameters: ");
// From here on the requests are told as full sentences. The arguments are those of the short texts
// above, so a change to the marks in one text usually has to be made in its partner too.
QString strAIWantsToSearchPHPSymbol = QStringLiteral("AI wants to search for PHP symbol \"%s\"");
QString strAIWantsToSearchForInFile = QStringLiteral("AI wants to search for %s \"%s\" in file %s");
QString strAIWantsToSearchForInSpecificFiles =
    QStringLiteral("AI wants to search for %s \"%s\" in %d specific files");
QString strAIWantsToSearchForInFiles = QStringLiteral("AI wants to search for %s \"%s\" in files");
QString strAIWantsToReadEntireFile = QStringLiteral("AI wants to read entire file %s");
QString strAIWantsToReadFileBeginningToLine =
    QStringLiteral("AI wants to read file %s (from beginning to line %d)");
QString strAIWantsToReadFileFromLineToEnd =
    QStringLiteral("AI wants to read file %s (from line %d to end)");
QString strAIWantsToReadFileLines =
    QStringLiteral("AI wants to read file %s (lines %d to %d, %d lines total)");
QString strAIWantsToFindFilesGlobInRoot =
    QStringLiteral("AI wants to find files matching glob pattern \"%s\" in project root");
QString strAIWantsToFindFilesGlobInDirectory =
    QStringLiteral("AI wants to find files matching glob pattern \"%s\" in directory \"%s\"");
// The four list sentences take the kind of file, the pattern, then the filter if there is one,
// then the directory if there is one. The kind needs its own blank at the end, as with
// strListFiles, because "%sfiles" leaves none.
QString strAIWantsToListFilesWithRegexInRoot = QStringLiteral(
    "AI wants to list %sfiles matching pattern \"%s\" with regex filter \"%s\" in project root");
QString strAIWantsToListFilesInRoot =
    QStringLiteral("AI wants to list %sfiles matching pattern \"%s\" in project root");
QString strAIWantsToListFilesWithRegexInDirectory =
    QStringLiteral("AI wants to list %sfiles matching pattern \"%s\" with regex filter \"%s\" in "
                   "directory \"%s\"");
QString strAIWantsToListFilesInDirectory =
    QStringLiteral("AI wants to list %sfiles matching pattern \"%s\" in directory \"%s\"");
QString strAIWantsToExecuteFunction = QStringLiteral("AI wants to execute function: %s");
QString strAllow = QStringLiteral("Allow");
QString strDeny = QStringLiteral("Deny");
QString strDenyWithMessage = QStringLiteral("Deny with message");
QString strReceiveFileContent = QStringLiteral("Receive File Content");
QString strReceiveFileChanges = QStringLiteral("Receive File Changes");
// Names two possible causes because the text has room only for the file's name. strReadFileError
// further down takes the reason instead and does not name the file.
QString strErrorReadingFile =
    QStringLiteral("Error reading file \"%s\". The file may not exist or is not accessible.");
QString strNoFilesFoundInDirectory =
    QStringLiteral("No files found matching the specified criteria in directory \"%s\". The "
                   "directory may not exist or is empty.");
QString strUnknownFunction =
    QStringLiteral("Unknown function: %s. This function is not supported.");
QString strPreviouslyAttachedFile = QStringLiteral("Previously attached file");
QString strFilesAttachedDuringConversation =
    QStringLiteral("Files that were attached during this conversation:");
QString strAddedFiles = QStringLiteral("Added files:");
// The colon follows the mark directly, so the argument should not end in punctuation. {"3 files"}
// gives "Included full content of 3 files:" and the list can follow on the next line.
QString strIncludedFullContentOfFiles = QStringLiteral("Included full content of %s:");
QString strFilesWereAttached = QStringLiteral("Files that were attached:");
// Two arguments, the tool's name and then the call's id, in the same order as in
// strToolResponseFor below. Both are plain strings, so the wrong order would not be noticed by the
// compiler or by FormatText.
QString strTool = QStringLiteral("Tool: %s (id: %s)");
QString strToolResponseFor = QStringLiteral("Tool response for %s (id: %s):");
QString strSummarizingConversation = QStringLiteral("Summarizing conversation...");
QString strReason = QStringLiteral("Reason:");
QString strWritingFile = QStringLiteral("Writing file:");
QString strApplyingChangesTo = QStringLiteral("Applying changes to:");
// Has a colon because something is meant to follow it; strTaskStatusError below is the same word
// without one, as a state that stands alone. They are separate texts, so a translation can treat
// them differently.
QString strError = QStringLiteral("Error:");
// The texts from here to strFileSuccessfullyDeleted are ends of sentences: small first letter, no
// mark and no full stop. The file's name has to be put in front with a blank between, for example
// "a.php" and "already exists". Since the name is joined in code, a translation cannot move it
// elsewhere in the sentence.
QString strAlreadyExists = QStringLiteral("already exists");
QString strFileDoesNotExist = QStringLiteral("does not exist");
QString strFileNotInProject = QStringLiteral("is not in the current project or working directory");
QString strFileSuccessfullyWritten = QStringLiteral("has been successfully written to disk");
QString strFileSuccessfullyUpdated = QStringLiteral("has been successfully updated");
QString strFileSuccessfullyDeleted = QStringLiteral("has been successfully deleted");
QString strAllToolsDisabled = QStringLiteral("All tools disabled");
QString strToolsNotSupportedByEngine = QStringLiteral("Tools not supported by this engine");
// Begins a line to which the names of the tool groups below can be added. Those names are separate
// one-word texts without blanks or commas, so the code that lists several has to supply both.
QString strToolsPrefix = QStringLiteral("Tools:");
QString strToolRead = QStringLiteral("Read");
QString strToolWrite = QStringLiteral("Write");
QString strToolSearch = QStringLiteral("Search");
QString strToolBrowse = QStringLiteral("Browse");
// The states in which a request can end. strTaskStatusCancelled belongs to them too but is defined
// further down, after strRequestDenied, so look there as well when changing their wording.
QString strTaskStatusFinished = QStringLiteral("Finished");
QString strTaskStatusError = QStringLiteral("Error");
QString strTaskStatusSkipped = QStringLiteral("Skipped");
QString strTaskStatusStopped = QStringLiteral("Stopped");
QString strSendingSelection = QStringLiteral("Sending the selection...");
// Here and in the other texts of this group that end in a colon and %s, the mark takes the reason
// of the failure. The "Sending ..." texts between them have no mark and are shown as they are
// while a result is on its way.
QString strCommandExecutionError = QStringLiteral("The command could not be run: %s");
QString strSendingIDEInformation = QStringLiteral("Sending editor information...");
QString strPHPSymbolSearchError = QStringLiteral("The PHP symbol search failed: %s");
QString strSendingPHPSymbolSearchResults =
    QStringLiteral("Sending the PHP symbol search results...");
QString strSearchContentError = QStringLiteral("The content search failed: %s");
QString strSendingContentSearchResults = QStringLiteral("Sending the content search results...");
// Has neither a mark nor a blank at its end, so the searched text has to be joined on with a blank
// in front. strNoFilesFoundMatchingPattern below is used in the same way with a file pattern.
QString strNoTextMatchesFoundFor = QStringLiteral("No text matches found for");
QString strSendingGlobError = QStringLiteral("The file search failed: %s");
QString strSendingGlobSearchResults = QStringLiteral("Sending the file search results...");
QString strNoFilesFoundMatchingPattern = QStringLiteral("No files found matching pattern");
QString strReadFileError = QStringLiteral("The file could not be read: %s");
QString strSendingFileContent = QStringLiteral("Sending the file content...");
QString strSendingDirectoryListing = QStringLiteral("Sending the folder listing...");
QString strFileContentError = QStringLiteral("The file content is not valid: %s");
QString strFileWriteError = QStringLiteral("The file could not be written: %s");
QString strDiffApplyError = QStringLiteral("The changes could not be applied: %s");
// The argument is the tool's name and not a reason, unlike in the error texts just above, where
// the mark after the colon takes the reason.
QString strErrorExecutingTool = QStringLiteral("Error running the tool %s");
QString strRequestDenied = QStringLiteral("Request denied");
QString strTaskStatusCancelled = QStringLiteral("Cancelled");
// Takes the number of requests that still need an answer: {"2"} gives "AI is waiting for 2
// decision(s)". The "(s)" stands for both forms, as FormatText does not choose between singular
// and plural.
QString strRoundWaitingHeader = QStringLiteral("AI is waiting for %d decision(s)");
// The finished number comes first and the total second: {"2", "5"} gives "Running tools, 2 of 5
// done". strRoundOfDone below takes the same two numbers in the same order.
QString strRoundRunningHeader = QStringLiteral("Running tools, %d of %d done");
QString strRoundSendingResults = QStringLiteral("Sending results to the AI...");
QString strRoundReplyQueued = QStringLiteral("Your reply is queued");
// The brackets are part of the text, so only the number is passed. strRoundDenyAll has no count,
// and an argument given to it would be ignored.
QString strRoundAllowAll = QStringLiteral("Allow all (%d)");
QString strRoundDenyAll = QStringLiteral("Deny all");
// Says the same as strCancel further down, and strRoundStop the same as strStop. Each has its own
// variable and table row, so one can be reworded or translated without touching the other, and a
// change meant for both has to be made twice.
QString strRoundCancel = QStringLiteral("Cancel");
QString strRoundReply = QStringLiteral("Reply...");
QString strRoundStop = QStringLiteral("Stop");
QString strRoundStopping = QStringLiteral("Stopping...");
QString strRoundExecuting = QStringLiteral("Executing...");
QString strRoundDeniedReplied = QStringLiteral("Denied, you replied instead");
QString strRoundErrorInvalidParams = QStringLiteral("Error, invalid parameters");
QString strRoundStoppedPartial = QStringLiteral("Stopped, partial result");
QString strRoundOfDone = QStringLiteral("%d of %d done");
QString strRoundPreviewContent = QStringLiteral("Preview content");
QString strRoundShowChanges = QStringLiteral("Show changes");
QString strRoundHide = QStringLiteral("Hide");
QString strRoundSelected = QStringLiteral("Selected:");
QString strRoundUnresolved = QStringLiteral("Session ended before the requests were answered");
QString strCannotCompressDuringRound = QStringLiteral(
    "Finish or abort the pending tool requests before summarizing the conversation.");
// Only states that the attachment is refused and tells the user to try again later.
// strRoundAddFilesStopTools below is for the same situation but asks whether to stop the tools and
// send the files now, so it needs a yes or no.
QString strRoundVisionFilesNotSent =
    QStringLiteral("Images and PDFs cannot be attached while tool requests are pending. Add them "
                   "again after the AI has answered.");
QString strRoundAddFilesStopTools =
    QStringLiteral("Tool requests are still in progress and images or PDFs cannot be added until "
                   "they finish. Stop the pending tool requests and send the files now?");
QString strAIEnterPrompt = QStringLiteral("Enter your prompt...");
// One string holding a list: a bar separates the entries, and within an entry an equals sign
// separates the model's name from its description, as in "OpenAI o3-mini=Good for coding tasks."
// Neither character may therefore appear inside a name or a description. The source pieces are cut
// in the middle of entries, so only the bar marks a new one. A translation should change the part
// after the equals sign and leave the names alone.
QString strAIModelDescriptions = QStringLiteral(
    "ChatGPT 3.5=Obsolete|OpenAI GPT-4o mini=Good for quick info. Very fast. Very cheap.|OpenAI "
    "GPT-4o=Good for various tasks. Fast. Expensive.|OpenAI GPT-5=Strong general-purpose model, "
    "but superseded by newer models.|OpenAI GPT-5 mini=Great for quick tasks and coding. Very "
    "fast.|OpenAI GPT Astra=Best for the hardest coding, reasoning and agentic tasks. Extremely "
    "expensive.|OpenAI GPT Sol=Excellent for complex coding, reasoning and professional tasks. "
    "Expensive.|OpenAI GPT Terra=Balanced for coding and everyday complex tasks. Fast and "
    "affordable.|OpenAI GPT Luna=Fast and very affordable for high-volume tasks and coding.|OpenAI "
    "GPT-4.1=Good for various tasks and coding. Fast. Expensive.|OpenAI GPT-4.1 mini=Good for "
    "quick info and tasks. Very fast.|OpenAI o3-mini=Good for coding tasks.|OpenAI "
    "o3-mini-high=Great for coding tasks.|OpenAI o4-mini=Good for coding tasks.|OpenAI "
    "o4-mini-high=Great for coding tasks.|Claude Opus thinking=Top-tier for complex coding, "
    "reasoning and planning. Very expensive.|Claude Opus=Excellent for coding tasks. Very "
    "expensive.|Claude Fable=Best for the hardest coding, reasoning and long-running tasks. "
    "Extremely expensive.|Claude Sonnet=Strong for coding and complex tasks. Good balance of "
    "quality and cost.|Claude Sonnet thinking=Very strong for difficult coding and reasoning "
    "tasks. Good balance of quality and cost.|Claude Haiku=Fast and economical for simple tasks, "
    "quick answers and light coding.|DeepSeek-R1 on AWS=Great for coding tasks.|Google Gemini 2.5 "
    "Pro=Great for coding tasks.|Google Gemini 3 Pro=Excellent for complex tasks, coding and "
    "general-purpose work.|Google Gemini 3 Flash=Strong, fast model for coding, reasoning and "
    "agentic tasks. Affordable.");
QString strAIOpenFileExpected =
    QStringLiteral("AI functionality expects a file to work with, but there are no open files.");
QString strInvalidLoginCredentials = QStringLiteral("Invalid login credentials.");
QString strInvalidCredentials = QStringLiteral("Invalid credentials.");
QString strYourEmailNotVerified =
    QStringLiteral("Your email address has not been verified. Please check your inbox for the "
                   "verification email to complete your registration.");
QString strConnectionError = QStringLiteral("Connection error.");
QString strRegistrationAlmostComplete =
    QStringLiteral("Registration Almost Complete! Please check your email to verify your account "
                   "and finalize the process.");
QString strPleaseEnterEmailAndPassword =
    QStringLiteral("Please enter e-mail and password to continue.");
// Offers to go to the Account page, so it is a question with a yes or no. strAIOpenFileExpected
// above only reports that no file is open and leaves nothing to decide.
QString strToUseAIYouNeedAccount = QStringLiteral(
    "The AI assistant needs an account. Log in or register on the Account page now?");
QString strAccountNotLoggedIn = QStringLiteral("Not logged in");
QString strAccountLoggedIn = QStringLiteral("Logged in");
QString strAccountLoggingIn = QStringLiteral("Logging in...");
QString strAccountLoggingOut = QStringLiteral("Logging out...");
QString strAccountCreatingAccount = QStringLiteral("Creating account...");
QString strASPVarTitle = QStringLiteral("ASP Variable");
QString strSSIVarTitle = QStringLiteral("SSI Variable");
QString strPHPVarTitle = QStringLiteral("PHP Variable");
QString CaptSaveEnvironment = QStringLiteral("Save Environment Layout");
QString LabelEnvironmentName = QStringLiteral("The name of the environment layout:");
QString FNJS = QStringLiteral("JavaScript Function");
QString FNVB = QStringLiteral("VBScript Function");
QString FNName = QStringLiteral("Function name:");
// The same word as strFind a few lines below, but a separate text with a key of its own. The same
// goes for "Macro" and "Finish" style words elsewhere: equal English does not mean one shared
// variable, and a translation may need a noun in one place and a verb in the other.
QString FindCapt = QStringLiteral("Find");
QString ReplaceCapt = QStringLiteral("Find & Replace");
QString strFindInFiles = QStringLiteral("Find in Files");
QString strReplaceInFiles = QStringLiteral("Replace in Files");
QString strFind = QStringLiteral("Find");
QString strReplace = QStringLiteral("Replace");
QString strBtnMultiLine = QStringLiteral("Multi Line");
QString strBtnSingleLine = QStringLiteral("Single Line");
QString strRegExInvalid =
    QStringLiteral("The regular expression you entered is incomplete or erroneous.");
QString strSavedSearch = QStringLiteral("Saved Search");
QString strSavedSearchName = QStringLiteral("Name the Saved Search:");
QString strSavedPrompt = QStringLiteral("Saved Prompt");
QString strSavedPromptName = QStringLiteral("Name the Saved Prompt:");
QString StrReplaceRule = QStringLiteral("Replace Rule");
// The two labels have different shortcut letters, R and W, so each field can be reached by its own
// key. A translation has to keep them different; the same care applies to "&Title:" and
// "&Address:" below.
QString StrLbReplace = QStringLiteral("&Replace:");
QString StrLbWith = QStringLiteral("&With:");
QString StrWebTitle = QStringLiteral("Online Resource");
QString StrWebName = QStringLiteral("&Title:");
QString StrWebValue = QStringLiteral("&Address:");
// Holds the same text as strValueInput and does not mention macros; the label that asks for the
// macro's name is strMacroName. Go by the text when choosing one for a dialog.
QString strEnterMacroName = QStringLiteral("Enter Value");
QString strMacroName = QStringLiteral("Macro Name:");
QString strMacro = QStringLiteral("Macro");
QString strDeleteMacro = QStringLiteral("Are you sure you want to delete the selected Macro?");
QString strMacroExists = QStringLiteral(
    "A macro with the specified name already exists. Please enter a different name.");
QString strMacroRecording = QStringLiteral("Macro recording in progress...");
QString strWebSite = QStringLiteral("Web Site");
// The angle brackets are meant as arrows and are part of the button's text, as is the blank beside
// them. The letters B, N and F differ, so the three buttons can be used side by side from the
// keyboard.
QString strBtnBack = QStringLiteral("< &Back");
QString strBtnNext = QStringLiteral("&Next >");
QString strBtnFinish = QStringLiteral("&Finish");
QString strHTMLTags = QStringLiteral("HTML Tags");
QString strTagParams = QStringLiteral("Tag Parameters");
QString captFinish = QStringLiteral("Finish");
QString strSave = QStringLiteral("Save");
// The mark stands in the middle: {"page.html"} gives "Save page.html As". The name cannot simply
// be joined on at the end, which is why this text is a pattern and strSave is not.
QString strSaveDocAs = QStringLiteral("Save %s As");
QString strClose = QStringLiteral("Close");
QString strCancel = QStringLiteral("Cancel");
QString Modif = QStringLiteral("Modified");
// The text is the word shown for a document without a name, not the word "document". It is an
// ordinary global variable with a very general name inside the namespace, so a local variable or
// type called the same will hide it.
QString Document = QStringLiteral("Untitled");
QString strLoading = QStringLiteral("Loading...");
QString Integ = QStringLiteral("Please enter a valid number.");
QString NoMultiple = QStringLiteral("Multiple choices are already selected. Please choose a single "
                                    "initial selection before turning off multiple selections.");
QString NoImage = QStringLiteral("Select an image.");
QString NoChoiceVal = QStringLiteral("Please specify Choice field value.");
QString NoLink = QStringLiteral("Enter a link.");
QString NoBase = QStringLiteral("Please select a URL or Target.");
QString NoItem = QStringLiteral("Add at least one item.");
QString CheckBox = QStringLiteral("Checkbox");
QString RadioButton = QStringLiteral("Radio button");
QString CheckedCapt = QStringLiteral("&Checked");
// From here to strWordWrapLongLine the order of the definitions and of the table part ways: in the
// table strOpenLinkQuestion and strStartOutOfMemory, the last two defined, come before this whole
// group. Use the table and not this list to find a row's place.
QString strDefault = QStringLiteral("Default");
QString strDownload = QStringLiteral("Download");
QString strDisableAutoReplace = QStringLiteral("&Disable Auto Replace");
// The lower-case texts here are pieces of a longer line, such as a search summary, with no marks
// and no blanks at the ends. The code that joins them to numbers and names has to add the blanks.
QString strErrorOnLine = QStringLiteral("error on line");
QString strFilesSearched = QStringLiteral("files searched");
QString strMatchesFoundIn = QStringLiteral("matches found in");
QString strMatches = QStringLiteral("matches");
QString strFilesExcludedByFilters = QStringLiteral("files excluded by filters");
QString strRefresh = QStringLiteral("Refresh");
QString strStop = QStringLiteral("Stop");
QString SelectedCapt = QStringLiteral("&Selected");
// A list in one string, one engine a line, separated by CR LF with none after the last line, so
// splitting at CR LF gives ten names and no empty one. Each name is spelled exactly as before an
// equals sign in strAIModelDescriptions; a name changed in only one of the two would no longer
// match its description.
QString strAIEngines =
    QStringLiteral("Claude Fable\r\nClaude Opus thinking\r\nClaude Sonnet thinking\r\nClaude "
                   "Haiku\r\nOpenAI GPT Astra\r\nOpenAI GPT Sol\r\nOpenAI GPT Terra\r\nOpenAI GPT "
                   "Luna\r\nGoogle Gemini 3 Pro\r\nGoogle Gemini 3 Flash");
QString strOpenManyDocuments =
    QStringLiteral("You are about to open %d documents at once. This may take a while. Are you "
                   "sure you want to continue?");
// The plug-in texts take one argument each, but not the same kind: strPluginInstallFailed wants a
// file's name, the others the plug-in's. Installing and disabling both say that the change takes
// effect after a restart; strPluginRemoved does not, and strPluginRemove warns beforehand that the
// files are deleted.
QString strPluginInstalled =
    QStringLiteral("The plug-in %s was installed. It is available after the program restarts.");
QString strPluginInstallFailed = QStringLiteral("File %s does not contain valid plugin.");
QString strPluginDisable = QStringLiteral("Are you sure you want to disable plugin \"%s\"?");
QString strPluginDisabled =
    QStringLiteral("The plug-in %s is disabled. It is unloaded when the program restarts.");
QString strPluginRemove =
    QStringLiteral("Are you sure you want to uninstall and remove plugin \"%s\"?\r\nAll plugin "
                   "scripts and files will be deleted.");
QString strPluginRemoved = QStringLiteral("The plug-in %s was removed.");
QString strLiveSyntaxCheck = QStringLiteral("Live syntax check");
QString strLiveSyntaxCheckFailed = QStringLiteral("The live syntax check could not be run.");
// Takes the reason after the colon, while strLiveSyntaxCheckFailed above is complete without one.
// Both report that the check did not run, not that it found errors.
QString strPHPSyntaxCheckFailed = QStringLiteral("The PHP syntax check could not be run: %s");
// The reason goes into a paragraph of its own after an empty line, so it may be several lines
// long. strFormatErrorOnLine below takes a line number as a string and nothing else, for the case
// where the place of the error is known.
QString strFormatError =
    QStringLiteral("The operation could not be performed due to following error:\r\n\r\n%s");
QString strFormatErrorOnLine = QStringLiteral("The code could not be formatted: error on line %d.");
// Contains a tag name in angle brackets as plain characters. A widget that reads its text as rich
// text would take it for markup and not show it, so this message has to be displayed as plain
// text.
QString strNoJavaScriptBlocks =
    QStringLiteral("JavaScript minifier only works in JavaScript files or for HTML-based files by "
                   "placing cursor inside the <script> block that you would like to minify.");
QString strLayoutReset = QStringLiteral("Reset the layout to its default?");
QString strLayoutSaveName = QStringLiteral("Enter the name of the layout:");
QString strLayoutExists = QStringLiteral("A layout named %s already exists. Replace it?");
QString strEdgeLaunchError = QStringLiteral("The Edge browser could not be started.");
QString strToolNeedsOpenFile =
    QStringLiteral("Can not launch external tool, because this tool expects a file as a parameter, "
                   "but there are no open files.");
// Only tells the user that a second transfer cannot start. strFtpTransferAbort below is the
// question to ask when the running transfer itself is to be given up.
QString strFtpTransferInProgress = QStringLiteral(
    "Another FTP transfer is in progress. Only one FTP transfer is supported at a time.");
QString strFtpTransferAbort = QStringLiteral("A file transfer is in progress. Abort it?");
QString strKeyTakenByMacro =
    QStringLiteral("The specified key combination is already assigned to the macro "
                   "\"%s\".\r\n\r\nPlease enter a different key combination.");
// One message for two steps: it says that colour will be switched off and asks whether to print at
// all. An answer of no therefore means not printing, and not printing in colour.
QString strDarkPrintColorless =
    QStringLiteral("You have dark color scheme enabled. To save printer ink, color printing will "
                   "be disabled.\r\nDo you want to continue and print in colorless mode?");
QString strWordWrapLongLine =
    QStringLiteral("Word wrap was turned off for this file because it contains a very long line.");
QString strOpenLinkQuestion = QStringLiteral("Open the link \"%s\"?");
QString strStartOutOfMemory =
    QStringLiteral("Can not perform the task while the computer is out of memory.\r\n\r\nPlease "
                   "close some programs and then try again.");

namespace {

// Every text, keyed rows first, in their fixed order; the English text of
// each is the variable's value before any translation, taken here, after
// the definitions above and so after their initialisation.
QList<TTextRow> buildTable()
{
    // The array only describes the rows. It pairs each key with the address of its variable, so
    // the English text is not written a second time here but read through the pointer below. That
    // makes a wrong pair easy to miss: a key beside the wrong variable compiles without complaint.
    // The key and the variable on a line should have the same name wherever a key is given. New
    // keyed rows go behind the fixed ones, so that the rows before them keep their places.
    const struct {
        // Points to a string literal, which lives as long as the program, so the key stays valid
        // after this local array is gone.
        const char *Key;
        // The address of the global variable and not a copy of its text. ResetTexts needs the
        // address to write to the variable that the rest of the program reads.
        QString *Text;
    } rows[] = {
        {"strItemGeneral", &strItemGeneral},
        {"strItemEditor_General", &strItemEditor_General},
        {"strItemEditor_MarginGutter", &strItemEditor_MarginGutter},
        {"strItemEditor_Highlighting", &strItemEditor_Highlighting},
        {"strItemEditor_Colors", &strItemEditor_Colors},
        {"strItemEditor_AutoComplete", &strItemEditor_AutoComplete},
        {"strItemEditor_AutoReplace", &strItemEditor_AutoReplace},
        {"strItemEditor_Special", &strItemEditor_Special},
        {"strItemEditor", &strItemEditor},
        {"strItemFiles_General", &strItemFiles_General},
        {"strItemFiles_Backups", &strItemFiles_Backups},
        {"strItemFiles_Associations", &strItemFiles_Associations},
        {"strItemFiles_OpenDialog", &strItemFiles_OpenDialog},
        {"strItemFiles_SaveDialog", &strItemFiles_SaveDialog},
        {"strItemFiles", &strItemFiles},
        {"strItemLanguageOptions", &strItemLanguageOptions},
        {"strItemLanguageOptions_HTML", &strItemLanguageOptions_HTML},
        {"strItemLanguageOptions_CSS", &strItemLanguageOptions_CSS},
        {"strItemLanguageOptions_PHP", &strItemLanguageOptions_PHP},
        {"strItemLanguageOptions_ASPNet", &strItemLanguageOptions_ASPNet},
        {"strItemDocumentTypes", &strItemDocumentTypes},
        {"strItemPreview_General", &strItemPreview_General},
        {"strItemPreview_Browsers", &strItemPreview_Browsers},
        {"strItemPreview_ScriptPreview", &strItemPreview_ScriptPreview},
        {"strItemPreview_Mappings", &strItemPreview_Mappings},
        {"strItemPreview_CSSPreview", &strItemPreview_CSSPreview},
        {"strItemPreview", &strItemPreview},
        {"strItemTools_Programs", &strItemTools_Programs},
        {"strItemTools_Integration", &strItemTools_Integration},
        {"strItemTools", &strItemTools},
        {"strItemSearch", &strItemSearch},
        {"strItemSpelling", &strItemSpelling},
        {"strItemPHP", &strItemPHP},
        {"strItemRuby", &strItemRuby},
        {"strItemAccount", &strItemAccount},
        {"strItemOther", &strItemOther},
        {"strOpenLink", &strOpenLink},
        {"strOpenLinkFile", &strOpenLinkFile},
        {"strOpenSourceImage", &strOpenSourceImage},
        {"strOpenFileAtCursor", &strOpenFileAtCursor},
        {"strLoadRecovery", &strLoadRecovery},
        {"strBrowse", &strBrowse},
        {"strSMTagAutoComplete", &strSMTagAutoComplete},
        {"strSMTagAutoIndent", &strSMTagAutoIndent},
        {"strSMBraceAutoComplete", &strSMBraceAutoComplete},
        {"strSMCurlyBracketAutoComplete", &strSMCurlyBracketAutoComplete},
        {"strSMCurlyBracketAutoIndent", &strSMCurlyBracketAutoIndent},
        {"strSMSquareBracketAutoComplete", &strSMSquareBracketAutoComplete},
        {"strSMRoundBracketAutoComplete", &strSMRoundBracketAutoComplete},
        {"strSMSingleQuoteAutoComplete", &strSMSingleQuoteAutoComplete},
        {"strSMDoubleQuoteAutoComplete", &strSMDoubleQuoteAutoComplete},
        {"strSMReindentOnPaste", &strSMReindentOnPaste},
        {"strSMUndoReindentOnPaste", &strSMUndoReindentOnPaste},
        {"strNoTemplatesAvailable", &strNoTemplatesAvailable},
        {"strTab1", &strTab1},
        {"strTab2", &strTab2},
        {"strTab3", &strTab3},
        {"strTab4", &strTab4},
        {"strNewFolder", &strNewFolder},
        {"strEnterFolderName", &strEnterFolderName},
        {"strLibrary", &strLibrary},
        {"strDeleteLibraryFolder", &strDeleteLibraryFolder},
        {"strDeleteSnippet", &strDeleteSnippet},
        {"ScriptError", &ScriptError},
        {"SpellingCheckComplete", &SpellingCheckComplete},
        {"Caption_CodeExplorer", &Caption_CodeExplorer},
        {"Caption_NewDocument", &Caption_NewDocument},
        {"Caption_FileExplorer", &Caption_FileExplorer},
        {"Caption_Tidy", &Caption_Tidy},
        {"strSelectTempDir", &strSelectTempDir},
        {"strSelectBackupDir", &strSelectBackupDir},
        {"strSelectWWWRoot", &strSelectWWWRoot},
        {"strFileExtensions", &strFileExtensions},
        {"strSelectPhpDocPath", &strSelectPhpDocPath},
        {"strSettingsExportClose", &strSettingsExportClose},
        {"strSettingsImportRestart", &strSettingsImportRestart},
        {"strSettingsError", &strSettingsError},
        {"strParserSave", &strParserSave},
        {"strParserSaveNotPossible", &strParserSaveNotPossible},
        {"fSpecial", &fSpecial},
        {"strCreateFile", &strCreateFile},
        {"strEnterFileName", &strEnterFileName},
        {"strSelectFolder", &strSelectFolder},
        {"strFolderNotExist", &strFolderNotExist},
        {"OpenError", &OpenError},
        {"SaveError", &SaveError},
        {"FileNotFound", &FileNotFound},
        {"PathNotFound", &PathNotFound},
        {"NoAppAsoc", &NoAppAsoc},
        {"InvalidFile", &InvalidFile},
        {"InvalidFileName", &InvalidFileName},
        {"ConfirmFileExists", &ConfirmFileExists},
        {"strFolderOutOfReach", &strFolderOutOfReach},
        {"strSaveChanges", &strSaveChanges},
        {"strWantRev", &strWantRev},
        {"strWantRevFtp", &strWantRevFtp},
        {"strWantReload", &strWantReload},
        {"strWantSave", &strWantSave},
        {"strFileAlreadyOpen", &strFileAlreadyOpen},
        {"PluginInstallError", &PluginInstallError},
        {"PluginExists", &PluginExists},
        {"strSaveAndPrev", &strSaveAndPrev},
        {"strSaveAndEd", &strSaveAndEd},
        {"strNeedSavePrev", &strNeedSavePrev},
        {"strNeedSave", &strNeedSave},
        {"strGeneratePreview", &strGeneratePreview},
        {"strGeckoNotFound", &strGeckoNotFound},
        {"strGeckoError", &strGeckoError},
        {"strWebkitError", &strWebkitError},
        {"strEdgeError", &strEdgeError},
        {"strNoStyleBlocks", &strNoStyleBlocks},
        {"strImageCalcSize", &strImageCalcSize},
        {"strAncestor", &strAncestor},
        {"strParent", &strParent},
        {"strSibling", &strSibling},
        {"strJSSyntaxCheck", &strJSSyntaxCheck},
        {"strPHPSyntaxCheck", &strPHPSyntaxCheck},
        {"strPHPOpenExe", &strPHPOpenExe},
        {"strPHPDbgNoFile", &strPHPDbgNoFile},
        {"strPHPDbgPHPOnly", &strPHPDbgPHPOnly},
        {"strPHPDbgMustSave", &strPHPDbgMustSave},
        {"strPHPDbgPortInUse", &strPHPDbgPortInUse},
        {"strPHPExeNotFound", &strPHPExeNotFound},
        {"strPHPSetPathToPHPExe", &strPHPSetPathToPHPExe},
        {"strPHPSpecifyPHPExe", &strPHPSpecifyPHPExe},
        {"strPHPDownloadPackageInstaller", &strPHPDownloadPackageInstaller},
        {"strDoNotContinue", &strDoNotContinue},
        {"strCompareNoFile", &strCompareNoFile},
        {"strCompareMustSave", &strCompareMustSave},
        {"strCompareNoTool", &strCompareNoTool},
        {"strCompareRemoteMissing", &strCompareRemoteMissing},
        {"strRubySyntaxCheck", &strRubySyntaxCheck},
        {"strRubyRunFile", &strRubyRunFile},
        {"strParserNotExecuted", &strParserNotExecuted},
        {"strSyntaxNoErrors", &strSyntaxNoErrors},
        {"strSyntaxNoErrorsNoWarnings", &strSyntaxNoErrorsNoWarnings},
        {"strLanguageBrowseExe", &strLanguageBrowseExe},
        {"strCseNotFound", &strCseNotFound},
        {"strCseNotLoaded", &strCseNotLoaded},
        {"OutOfMem", &OutOfMem},
        {"InvalidLine", &InvalidLine},
        {"PreviewError", &PreviewError},
        {"RunError", &RunError},
        {"DocNotExist", &DocNotExist},
        {"DLLNotFound", &DLLNotFound},
        {"strBlockSelConflict", &strBlockSelConflict},
        {"strCollapseConflict", &strCollapseConflict},
        {"strPublishMustSave", &strPublishMustSave},
        {"strPublish", &strPublish},
        {"FTPCanNotConnect", &FTPCanNotConnect},
        {"FTPConnectionFailed", &FTPConnectionFailed},
        {"FileUploadFailed", &FileUploadFailed},
        {"FileUploadSuccess", &FileUploadSuccess},
        {"WhantAbortUpload", &WhantAbortUpload},
        {"Status_Connected", &Status_Connected},
        {"Status_UploadSuccess", &Status_UploadSuccess},
        {"Status_UploadFailed", &Status_UploadFailed},
        {"Bytes_Sent", &Bytes_Sent},
        {"Bytes_Recvd", &Bytes_Recvd},
        {"Recvd", &Recvd},
        {"SaveChangesOnUpload", &SaveChangesOnUpload},
        {"SaveOnUpload", &SaveOnUpload},
        {"strSelectProjectFolder", &strSelectProjectFolder},
        {"strSelectProjectLibraryFolder", &strSelectProjectLibraryFolder},
        {"strProjectExists", &strProjectExists},
        {"strProjectFolderInvalid", &strProjectFolderInvalid},
        {"strNoProject", &strNoProject},
        {"strNoProjectSelected", &strNoProjectSelected},
        {"strNoProjectFile", &strNoProjectFile},
        {"strNoProjectFiles", &strNoProjectFiles},
        {"strNotPublished", &strNotPublished},
        {"strNoProjectFtp", &strNoProjectFtp},
        {"strTidyEnterTaskName", &strTidyEnterTaskName},
        {"strTidyTaskExists", &strTidyTaskExists},
        {"strTidyDeleteSettings", &strTidyDeleteSettings},
        {"strTidyNoDefaultTask", &strTidyNoDefaultTask},
        {"strCouldNotConnect", &strCouldNotConnect},
        {"GetFailure", &GetFailure},
        {"InvalidHost", &InvalidHost},
        {"AuthNeeded", &AuthNeeded},
        {"EnterPass", &EnterPass},
        {"EnterID", &EnterID},
        {"AuthOK", &AuthOK},
        {"HTTPOK", &HTTPOK},
        {"HTTPError", &HTTPError},
        {"NoFnName", &NoFnName},
        {"NoToolData", &NoToolData},
        {"NoToDel", &NoToDel},
        {"NoSelText", &NoSelText},
        {"strSearchFinished", &strSearchFinished},
        {"strReplaceAllWarning", &strReplaceAllWarning},
        {"strSearchComplete", &strSearchComplete},
        {"strReplaceComplete", &strReplaceComplete},
        {"strSearchReplaceAll", &strSearchReplaceAll},
        {"strTotalMatches", &strTotalMatches},
        {"strSearchFileChanged", &strSearchFileChanged},
        {"strShortcutExists", &strShortcutExists},
        {"strShortcutTakenBy", &strShortcutTakenBy},
        {"strShortcutTakenBy2", &strShortcutTakenBy2},
        {"strValueInput", &strValueInput},
        {"NameLbl", &NameLbl},
        {"strRequestCancelled", &strRequestCancelled},
        {"strServerResponseError", &strServerResponseError},
        {"strRequestError", &strRequestError},
        {"strSwitchToFasterGPT", &strSwitchToFasterGPT},
        {"strAIPromptCheck", &strAIPromptCheck},
        {"strAIPromptExplain", &strAIPromptExplain},
        {"strAIPromptSimplify", &strAIPromptSimplify},
        {"strAIPromptAddComments", &strAIPromptAddComments},
        {"strContinueConversation", &strContinueConversation},
        {"strAddSourceCode", &strAddSourceCode},
        {"strAbort", &strAbort},
        {"strWaitingForResponse", &strWaitingForResponse},
        {"strConversationGettingLong", &strConversationGettingLong},
        {"strConversationVeryLong", &strConversationVeryLong},
        {"strAiCreditsSpentBuyMore", &strAiCreditsSpentBuyMore},
        {"strFiles", &strFiles},
        {"strFile", &strFile},
        {"strCreateNewFile", &strCreateNewFile},
        {"strUpdateFile", &strUpdateFile},
        {"strCopy", &strCopy},
        {"strInsert", &strInsert},
        {"strDiff", &strDiff},
        {"strOpen", &strOpen},
        {"strSummarizeContinue", &strSummarizeContinue},
        {"strCurrentSelection", &strCurrentSelection},
        {"strReplaceWithThis", &strReplaceWithThis},
        {"strCurrentFileContent", &strCurrentFileContent},
        {"strNewFileContent", &strNewFileContent},
        {"strDenyRequest", &strDenyRequest},
        {"strEnterReasonForDenying", &strEnterReasonForDenying},
        {"strRequestErrorCheckJSON", &strRequestErrorCheckJSON},
        {"strSendingFileContentToImproveContext", &strSendingFileContentToImproveContext},
        {"strPreparingToReceiveFileContent", &strPreparingToReceiveFileContent},
        {"strPreparingToReceiveFileChanges", &strPreparingToReceiveFileChanges},
        {"strGetIDEInfo", &strGetIDEInfo},
        {"strSearchPHPSymbol", &strSearchPHPSymbol},
        {"strAIWantsToSearchPHPSymbolsInvalidParams", &strAIWantsToSearchPHPSymbolsInvalidParams},
        {"strSearchForInFile", &strSearchForInFile},
        {"strSearchForInSpecificFiles", &strSearchForInSpecificFiles},
        {"strSearchForInFiles", &strSearchForInFiles},
        {"strInDirectory", &strInDirectory},
        {"strInDirectories", &strInDirectories},
        {"strAIWantsToSearchContentInvalidParams", &strAIWantsToSearchContentInvalidParams},
        {"strReadFile", &strReadFile},
        {"strReadFileLines1To", &strReadFileLines1To},
        {"strReadFileLinesFromToEnd", &strReadFileLinesFromToEnd},
        {"strReadFileLinesFromTo", &strReadFileLinesFromTo},
        {"strAIWantsToReadFileInvalidParams", &strAIWantsToReadFileInvalidParams},
        {"strGlob", &strGlob},
        {"strGlobInDirectory", &strGlobInDirectory},
        {"strAIWantsToFindFilesGlobInvalidParams", &strAIWantsToFindFilesGlobInvalidParams},
        {"strListFilesWithRegex", &strListFilesWithRegex},
        {"strListFiles", &strListFiles},
        {"strListFilesWithRegexInDirectory", &strListFilesWithRegexInDirectory},
        {"strListFilesInDirectory", &strListFilesInDirectory},
        {"strAIWantsToWriteFileNoToolCallID", &strAIWantsToWriteFileNoToolCallID},
        {"strAIWantsToWriteFileInvalidParams", &strAIWantsToWriteFileInvalidParams},
        {"strAIWantsToSearchPHPSymbol", &strAIWantsToSearchPHPSymbol},
        {"strAIWantsToSearchForInFile", &strAIWantsToSearchForInFile},
        {"strAIWantsToSearchForInSpecificFiles", &strAIWantsToSearchForInSpecificFiles},
        {"strAIWantsToSearchForInFiles", &strAIWantsToSearchForInFiles},
        {"strAIWantsToReadEntireFile", &strAIWantsToReadEntireFile},
        {"strAIWantsToReadFileBeginningToLine", &strAIWantsToReadFileBeginningToLine},
        {"strAIWantsToReadFileFromLineToEnd", &strAIWantsToReadFileFromLineToEnd},
        {"strAIWantsToReadFileLines", &strAIWantsToReadFileLines},
        {"strAIWantsToFindFilesGlobInRoot", &strAIWantsToFindFilesGlobInRoot},
        {"strAIWantsToFindFilesGlobInDirectory", &strAIWantsToFindFilesGlobInDirectory},
        {"strAIWantsToListFilesWithRegexInRoot", &strAIWantsToListFilesWithRegexInRoot},
        {"strAIWantsToListFilesInRoot", &strAIWantsToListFilesInRoot},
        {"strAIWantsToListFilesWithRegexInDirectory", &strAIWantsToListFilesWithRegexInDirectory},
        {"strAIWantsToListFilesInDirectory", &strAIWantsToListFilesInDirectory},
        {"strAIWantsToExecuteFunction", &strAIWantsToExecuteFunction},
        {"strAllow", &strAllow},
        {"strDeny", &strDeny},
        {"strDenyWithMessage", &strDenyWithMessage},
        {"strReceiveFileContent", &strReceiveFileContent},
        {"strReceiveFileChanges", &strReceiveFileChanges},
        {"strErrorReadingFile", &strErrorReadingFile},
        {"strNoFilesFoundInDirectory", &strNoFilesFoundInDirectory},
        {"strUnknownFunction", &strUnknownFunction},
        {"strPreviouslyAttachedFile", &strPreviouslyAttachedFile},
        {"strFilesAttachedDuringConversation", &strFilesAttachedDuringConversation},
        {"strAddedFiles", &strAddedFiles},
        {"strIncludedFullContentOfFiles", &strIncludedFullContentOfFiles},
        {"strFilesWereAttached", &strFilesWereAttached},
        {"strTool", &strTool},
        {"strToolResponseFor", &strToolResponseFor},
        {"strSummarizingConversation", &strSummarizingConversation},
        {"strReason", &strReason},
        {"strWritingFile", &strWritingFile},
        {"strApplyingChangesTo", &strApplyingChangesTo},
        {"strError", &strError},
        {"strAlreadyExists", &strAlreadyExists},
        {"strFileDoesNotExist", &strFileDoesNotExist},
        {"strFileNotInProject", &strFileNotInProject},
        {"strFileSuccessfullyWritten", &strFileSuccessfullyWritten},
        {"strFileSuccessfullyUpdated", &strFileSuccessfullyUpdated},
        {"strFileSuccessfullyDeleted", &strFileSuccessfullyDeleted},
        {"strAllToolsDisabled", &strAllToolsDisabled},
        {"strToolsNotSupportedByEngine", &strToolsNotSupportedByEngine},
        {"strToolsPrefix", &strToolsPrefix},
        {"strToolRead", &strToolRead},
        {"strToolWrite", &strToolWrite},
        {"strToolSearch", &strToolSearch},
        {"strToolBrowse", &strToolBrowse},
        {"strTaskStatusFinished", &strTaskStatusFinished},
        {"strTaskStatusError", &strTaskStatusError},
        {"strTaskStatusSkipped", &strTaskStatusSkipped},
        {"strTaskStatusStopped", &strTaskStatusStopped},
        {"strSendingSelection", &strSendingSelection},
        {"strCommandExecutionError", &strCommandExecutionError},
        {"strSendingIDEInformation", &strSendingIDEInformation},
        {"strPHPSymbolSearchError", &strPHPSymbolSearchError},
        {"strSendingPHPSymbolSearchResults", &strSendingPHPSymbolSearchResults},
        {"strSearchContentError", &strSearchContentError},
        {"strSendingContentSearchResults", &strSendingContentSearchResults},
        {"strNoTextMatchesFoundFor", &strNoTextMatchesFoundFor},
        {"strSendingGlobError", &strSendingGlobError},
        {"strSendingGlobSearchResults", &strSendingGlobSearchResults},
        {"strNoFilesFoundMatchingPattern", &strNoFilesFoundMatchingPattern},
        {"strReadFileError", &strReadFileError},
        {"strSendingFileContent", &strSendingFileContent},
        {"strSendingDirectoryListing", &strSendingDirectoryListing},
        {"strFileContentError", &strFileContentError},
        {"strFileWriteError", &strFileWriteError},
        {"strDiffApplyError", &strDiffApplyError},
        {"strErrorExecutingTool", &strErrorExecutingTool},
        {"strRequestDenied", &strRequestDenied},
        {"strTaskStatusCancelled", &strTaskStatusCancelled},
        {"strRoundWaitingHeader", &strRoundWaitingHeader},
        {"strRoundRunningHeader", &strRoundRunningHeader},
        {"strRoundSendingResults", &strRoundSendingResults},
        {"strRoundReplyQueued", &strRoundReplyQueued},
        {"strRoundAllowAll", &strRoundAllowAll},
        {"strRoundDenyAll", &strRoundDenyAll},
        {"strRoundCancel", &strRoundCancel},
        {"strRoundReply", &strRoundReply},
        {"strRoundStop", &strRoundStop},
        {"strRoundStopping", &strRoundStopping},
        {"strRoundExecuting", &strRoundExecuting},
        {"strRoundDeniedReplied", &strRoundDeniedReplied},
        {"strRoundErrorInvalidParams", &strRoundErrorInvalidParams},
        {"strRoundStoppedPartial", &strRoundStoppedPartial},
        {"strRoundOfDone", &strRoundOfDone},
        {"strRoundPreviewContent", &strRoundPreviewContent},
        {"strRoundShowChanges", &strRoundShowChanges},
        {"strRoundHide", &strRoundHide},
        {"strRoundSelected", &strRoundSelected},
        {"strRoundUnresolved", &strRoundUnresolved},
        {"strCannotCompressDuringRound", &strCannotCompressDuringRound},
        {"strRoundVisionFilesNotSent", &strRoundVisionFilesNotSent},
        {"strRoundAddFilesStopTools", &strRoundAddFilesStopTools},
        {"strAIEnterPrompt", &strAIEnterPrompt},
        {"strAIModelDescriptions", &strAIModelDescriptions},
        {"strAIOpenFileExpected", &strAIOpenFileExpected},
        {"strInvalidLoginCredentials", &strInvalidLoginCredentials},
        {"strInvalidCredentials", &strInvalidCredentials},
        {"strYourEmailNotVerified", &strYourEmailNotVerified},
        {"strConnectionError", &strConnectionError},
        {"strRegistrationAlmostComplete", &strRegistrationAlmostComplete},
        {"strPleaseEnterEmailAndPassword", &strPleaseEnterEmailAndPassword},
        {"strToUseAIYouNeedAccount", &strToUseAIYouNeedAccount},
        {"strAccountNotLoggedIn", &strAccountNotLoggedIn},
        {"strAccountLoggedIn", &strAccountLoggedIn},
        {"strAccountLoggingIn", &strAccountLoggingIn},
        {"strAccountLoggingOut", &strAccountLoggingOut},
        {"strAccountCreatingAccount", &strAccountCreatingAccount},
        {"strASPVarTitle", &strASPVarTitle},
        {"strSSIVarTitle", &strSSIVarTitle},
        {"strPHPVarTitle", &strPHPVarTitle},
        {"CaptSaveEnvironment", &CaptSaveEnvironment},
        {"LabelEnvironmentName", &LabelEnvironmentName},
        {"FNJS", &FNJS},
        {"FNVB", &FNVB},
        {"FNName", &FNName},
        {"FindCapt", &FindCapt},
        {"ReplaceCapt", &ReplaceCapt},
        {"strFindInFiles", &strFindInFiles},
        {"strReplaceInFiles", &strReplaceInFiles},
        {"strFind", &strFind},
        {"strReplace", &strReplace},
        {"strBtnMultiLine", &strBtnMultiLine},
        {"strBtnSingleLine", &strBtnSingleLine},
        {"strRegExInvalid", &strRegExInvalid},
        {"strSavedSearch", &strSavedSearch},
        {"strSavedSearchName", &strSavedSearchName},
        {"strSavedPrompt", &strSavedPrompt},
        {"strSavedPromptName", &strSavedPromptName},
        {"StrReplaceRule", &StrReplaceRule},
        {"StrLbReplace", &StrLbReplace},
        {"StrLbWith", &StrLbWith},
        {"StrWebTitle", &StrWebTitle},
        {"StrWebName", &StrWebName},
        {"StrWebValue", &StrWebValue},
        {"strEnterMacroName", &strEnterMacroName},
        {"strMacroName", &strMacroName},
        {"strMacro", &strMacro},
        {"strDeleteMacro", &strDeleteMacro},
        {"strMacroExists", &strMacroExists},
        {"strMacroRecording", &strMacroRecording},
        {"strWebSite", &strWebSite},
        {"strBtnBack", &strBtnBack},
        {"strBtnNext", &strBtnNext},
        {"strBtnFinish", &strBtnFinish},
        {"strHTMLTags", &strHTMLTags},
        {"strTagParams", &strTagParams},
        {"captFinish", &captFinish},
        {"strSave", &strSave},
        {"strSaveDocAs", &strSaveDocAs},
        {"strClose", &strClose},
        {"strCancel", &strCancel},
        {"Modif", &Modif},
        {"Document", &Document},
        {"strLoading", &strLoading},
        {"Integ", &Integ},
        {"NoMultiple", &NoMultiple},
        {"NoImage", &NoImage},
        {"NoChoiceVal", &NoChoiceVal},
        {"NoLink", &NoLink},
        {"NoBase", &NoBase},
        {"NoItem", &NoItem},
        {"CheckBox", &CheckBox},
        {"RadioButton", &RadioButton},
        {"CheckedCapt", &CheckedCapt},
        // Ours, after the fixed rows: a language file that lacks them shows English.
        {"strOpenLinkQuestion", &strOpenLinkQuestion},
        {"strStartOutOfMemory", &strStartOutOfMemory},
        {"", &strDefault},
        {"", &strDownload},
        {"", &strDisableAutoReplace},
        {"", &strErrorOnLine},
        {"", &strFilesSearched},
        {"", &strMatchesFoundIn},
        {"", &strMatches},
        {"", &strFilesExcludedByFilters},
        {"", &strRefresh},
        {"", &strStop},
        {"", &SelectedCapt},
        {"", &strAIEngines},
        {"", &strOpenManyDocuments},
        {"", &strPluginInstalled},
        {"", &strPluginInstallFailed},
        {"", &strPluginDisable},
        {"", &strPluginDisabled},
        {"", &strPluginRemove},
        {"", &strPluginRemoved},
        {"", &strLiveSyntaxCheck},
        {"", &strLiveSyntaxCheckFailed},
        {"", &strPHPSyntaxCheckFailed},
        {"", &strFormatError},
        {"", &strFormatErrorOnLine},
        {"", &strNoJavaScriptBlocks},
        {"", &strLayoutReset},
        {"", &strLayoutSaveName},
        {"", &strLayoutExists},
        {"", &strEdgeLaunchError},
        {"", &strToolNeedsOpenFile},
        {"", &strFtpTransferInProgress},
        {"", &strFtpTransferAbort},
        {"", &strKeyTakenByMacro},
        {"", &strDarkPrintColorless},
        {"", &strWordWrapLongLine},
    };
    // Filled as a separate list because the rows above hold only a key and an address; the English
    // text is added while copying.
    QList<TTextRow> table;
    // The number of rows is known from the array, so the list gets its memory in one go and does
    // not have to move its rows as it grows.
    table.reserve(std::size(rows));
    // The third value reads the variable through its pointer at this moment, which is how the
    // original gets into the table. It works only while the variables still hold their English
    // texts; run after a translation, it would record the translated texts as the originals. The
    // copy shares its characters with the variable, and a later assignment to the variable leaves
    // the table's copy as it was.
    for (const auto &row : rows)
        table.append({row.Key, row.Text, *row.Text});
    return table;
}

// Variables of one source file are initialised from top to bottom, so this has to stay below the
// definitions: placed above them, it would copy strings that had not been given their texts yet.
// The list is built once and is const, yet the variables its rows point to can still be written
// through those pointers.
const QList<TTextRow> kTable = buildTable();

} // namespace

// Gives other code the way from a key to its variable: find the row, then assign through its Text
// pointer. The order of initialisation between source files is not fixed, so this must not be
// called from the initialiser of a global variable in another file, where the table may still be
// empty.
const QList<TTextRow> &TextTable()
{
    // Returned by reference, so no rows are copied and the reference stays good while the program
    // runs.
    return kTable;
}

// Puts the English originals back into the variables, whatever was assigned to them since the
// start. Calling it before assigning another language leaves the texts which that language lacks
// in English and not in the language used before. Calling it twice does no harm. It changes only
// the variables: a QString copied from one earlier, such as a caption already set, keeps its old
// text. Nothing is locked, so no other thread may be reading the texts meanwhile.
void ResetTexts()
{
    // The row is const, but that protects only the pointer and not the string it points to, so the
    // assignment is allowed. It shares the characters of the table's copy instead of duplicating
    // them, which makes a full reset cheap.
    for (const TTextRow &row : TextTable())
        *row.Text = row.English;
}

QString FormatText(const QString &Text, const QStringList &Args)
{
    // Built as a new string, because Text may be one of the shared variables and has to keep its
    // marks for the next call.
    QString out;
    // Enough for a text without marks. With long arguments the result outgrows this and the string
    // enlarges itself, so the value affects speed only.
    out.reserve(Text.size());
    // Index of the next unused argument. It moves only when a mark is really filled, so %% and
    // unknown marks do not use one up.
    int next = 0;
    // Goes through the text by UTF-16 units. A character made of two units is copied as its two
    // halves in turn, and neither half can be mistaken for a percent sign.
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        // Ordinary characters are copied here, and so is a percent sign at the very end: "100%"
        // comes out unchanged. The check on the length also makes the look at the following
        // character below possible, as there would be none to read after the last one.
        if (c != QLatin1Char('%') || i + 1 >= Text.size()) {
            out += c;
            continue;
        }
        // Only looked at for now. Whether it is used up depends on the branch taken: the first two
        // step over it, the last one leaves it for the next turn of the loop.
        const QChar k = Text.at(i + 1);
        // Stepping over the second percent sign is what keeps it from starting a mark of its own.
        // "%%s" gives "%s" and takes no argument; without the extra step the second sign would be
        // read together with the s and replaced.
        if (k == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if ((k == QLatin1Char('s') || k == QLatin1Char('d')) && next < Args.size()) {
            // The argument goes straight to the result and is not searched for marks, so a percent
            // sign in a file name or an error message does no damage. The index is known to be in
            // range, because the condition above has compared it with the number of arguments.
            out += Args.at(next++);
            // Steps over the letter of the mark. Without it "File %s" with "a.php" would end in
            // "a.phps".
            ++i;
        } else {
            // Reached for a percent sign before some other character, and for %s or %d when the
            // arguments have run out. Only the sign is copied here; the loop then copies the
            // character after it as ordinary text. So "50% done" stays as it is, and a mark
            // without an argument remains visible instead of disappearing.
            out += c;
        }
    }
    // Arguments left over at this point are dropped without notice, so a caller that passes more
    // than the text has marks gets no sign of it.
    return out;
}

} // namespace foundation
