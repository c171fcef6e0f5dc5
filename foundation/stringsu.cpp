#include "foundation/stringsu.h"

namespace foundation {

QString strItemGeneral = QStringLiteral("General");
QString strItemEditor_General = QStringLiteral("General");
QString strItemEditor_MarginGutter = QStringLiteral("Margin and Gutter");
QString strItemEditor_Highlighting = QStringLiteral("Highlighting");
QString strItemEditor_Colors = QStringLiteral("Colors");
QString strItemEditor_AutoComplete = QStringLiteral("Auto Complete");
QString strItemEditor_AutoReplace = QStringLiteral("Auto Replace");
QString strItemEditor_Special = QStringLiteral("Special");
QString strItemEditor = QStringLiteral("Editor");
QString strItemFiles_General = QStringLiteral("General");
QString strItemFiles_Backups = QStringLiteral("Backups");
QString strItemFiles_Associations = QStringLiteral("Associations");
QString strItemFiles_OpenDialog = QStringLiteral("Open Dialog");
QString strItemFiles_SaveDialog = QStringLiteral("Save Dialog");
QString strItemFiles = QStringLiteral("Files");
QString strItemLanguageOptions = QStringLiteral("Language Options");
QString strItemLanguageOptions_HTML = QStringLiteral("HTML");
QString strItemLanguageOptions_CSS = QStringLiteral("CSS");
QString strItemLanguageOptions_PHP = QStringLiteral("PHP");
QString strItemLanguageOptions_ASPNet = QStringLiteral("ASP.NET");
QString strItemDocumentTypes = QStringLiteral("Document Types");
QString strItemPreview_General = QStringLiteral("General");
QString strItemPreview_Browsers = QStringLiteral("Browsers");
QString strItemPreview_ScriptPreview = QStringLiteral("Script Preview");
QString strItemPreview_Mappings = QStringLiteral("Mappings");
QString strItemPreview_CSSPreview = QStringLiteral("CSS Preview");
QString strItemPreview = QStringLiteral("Preview");
QString strItemTools_Programs = QStringLiteral("Programs");
QString strItemTools_Integration = QStringLiteral("Integration");
QString strItemTools = QStringLiteral("Tools");
QString strItemSearch = QStringLiteral("Search");
QString strItemSpelling = QStringLiteral("Spelling");
QString strItemPHP = QStringLiteral("PHP");
QString strItemRuby = QStringLiteral("Ruby");
QString strItemAccount = QStringLiteral("Account");
QString strItemOther = QStringLiteral("Other");
QString strOpenLink = QStringLiteral("Open Link");
QString strOpenLinkFile = QStringLiteral("Open Linked File");
QString strOpenSourceImage = QStringLiteral("Open Source Image");
QString strOpenFileAtCursor = QStringLiteral("Open File at Cursor");
QString strLoadRecovery =
    QStringLiteral("The application did not close properly. Data loss may have "
                   "occurred.\r\n\r\nWould you like to load the auto-saved recovery data?");
QString strBrowse = QStringLiteral("Browse...");
QString strSMTagAutoComplete = QStringLiteral("Tag Auto Complete");
QString strSMTagAutoIndent = QStringLiteral("&Disable HTML Tag Auto Indent");
QString strSMBraceAutoComplete = QStringLiteral("Brace Auto Complete");
QString strSMCurlyBracketAutoComplete = QStringLiteral("Curly Bracket Auto Complete");
QString strSMCurlyBracketAutoIndent = QStringLiteral("Curly Bracket Auto Indent");
QString strSMSquareBracketAutoComplete = QStringLiteral("Square Bracket Auto Complete");
QString strSMRoundBracketAutoComplete = QStringLiteral("Round Bracket Auto Complete");
QString strSMSingleQuoteAutoComplete = QStringLiteral("Single Quote Auto Complete");
QString strSMDoubleQuoteAutoComplete = QStringLiteral("Double Quote Auto Complete");
QString strSMReindentOnPaste = QStringLiteral("Reindent on Paste");
QString strSMUndoReindentOnPaste = QStringLiteral("Undo Reindent on Paste");
QString strNoTemplatesAvailable = QStringLiteral("No templates available");
QString strTab1 = QStringLiteral("Tab 1");
QString strTab2 = QStringLiteral("Tab 2");
QString strTab3 = QStringLiteral("Tab 3");
QString strTab4 = QStringLiteral("Tab 4");
QString strNewFolder = QStringLiteral("New Folder");
QString strEnterFolderName = QStringLiteral("Enter the folder name:");
QString strLibrary = QStringLiteral("Library");
QString strDeleteLibraryFolder = QStringLiteral("Delete the folder \"%s\" and all snippets in it?");
QString strDeleteSnippet = QStringLiteral("Delete the snippet \"%s\"?");
QString ScriptError = QStringLiteral("Script error: %s");
QString SpellingCheckComplete = QStringLiteral("The spelling check is complete.");
QString Caption_CodeExplorer = QStringLiteral("Code Explorer");
QString Caption_NewDocument = QStringLiteral("New Document");
QString Caption_FileExplorer = QStringLiteral("File Explorer");
QString Caption_Tidy = QStringLiteral("HTML Tidy");
QString strSelectTempDir = QStringLiteral("Select the folder for temporary files");
QString strSelectBackupDir = QStringLiteral("Select the folder for backup copies");
QString strSelectWWWRoot = QStringLiteral("Select the web root folder");
QString strFileExtensions = QStringLiteral("File extensions");
QString strSelectPhpDocPath = QStringLiteral("Select the folder of the PHP documentation");
QString strSettingsExportClose =
    QStringLiteral("The settings will be exported when the program closes. Close the program now?");
QString strSettingsImportRestart = QStringLiteral(
    "The settings will be imported after the program restarts. Restart the program now?");
QString strSettingsError = QStringLiteral("The settings could not be exported or imported:\r\n%s");
QString strParserSave = QStringLiteral("Save the changes to the highlighter file?");
QString strParserSaveNotPossible = QStringLiteral("The highlighter file could not be saved.");
QString fSpecial = QStringLiteral("Special");
QString strCreateFile = QStringLiteral("Create File");
QString strEnterFileName = QStringLiteral("Enter the file name:");
QString strSelectFolder = QStringLiteral("Select Folder");
QString strFolderNotExist = QStringLiteral("The folder %s does not exist.");
QString OpenError = QStringLiteral("File %s could not be opened.");
QString SaveError = QStringLiteral("File %s could not be saved.");
QString FileNotFound = QStringLiteral("File %s was not found.");
QString PathNotFound = QStringLiteral("The path %s was not found.");
QString NoAppAsoc = QStringLiteral("No application is associated with this file type.");
QString InvalidFile = QStringLiteral("%s is not a valid file.");
QString InvalidFileName = QStringLiteral("%s is not a valid file name.");
QString ConfirmFileExists = QStringLiteral("File %s already exists.\r\nDo you want to replace it?");
QString strFolderOutOfReach = QStringLiteral("The folder %s cannot be reached.");
QString strSaveChanges = QStringLiteral("Do you want to save the changes you made to ");
QString strWantRev = QStringLiteral("Do you want to revert to the last saved version of %s ?");
QString strWantRevFtp = QStringLiteral(
    "Do you want to download the server version of %s again and discard your changes?");
QString strWantReload = QStringLiteral(
    "Another application has updated file\r\n%s\r\nLoad it and discard your unsaved changes?");
QString strWantSave = QStringLiteral("Do you want to save %s?");
QString strFileAlreadyOpen = QStringLiteral("File %s is already open.");
QString PluginInstallError = QStringLiteral("The plug-in could not be installed:\r\n%s");
QString PluginExists = QStringLiteral("A plug-in named %s is already installed. Replace it?");
QString strSaveAndPrev =
    QStringLiteral("The document must be saved before it can be previewed. Save it now?");
QString strSaveAndEd = QStringLiteral("The document must be saved first. Save it now?");
QString strNeedSavePrev = QStringLiteral("Please save the document before previewing it.");
QString strNeedSave = QStringLiteral("Please save the document first.");
QString strGeneratePreview = QStringLiteral("Generating preview...");
QString strGeckoNotFound = QStringLiteral("The Gecko engine was not found.");
QString strGeckoError = QStringLiteral("The Gecko engine could not be started.");
QString strWebkitError = QStringLiteral("The Chromium engine could not be started.");
QString strEdgeError = QStringLiteral("The Edge engine could not be started.");
QString strNoStyleBlocks = QStringLiteral("The document contains no style blocks.");
QString strImageCalcSize = QStringLiteral("Calculating the image size...");
QString strAncestor = QStringLiteral("Ancestor");
QString strParent = QStringLiteral("Parent");
QString strSibling = QStringLiteral("Sibling");
QString strJSSyntaxCheck = QStringLiteral("JavaScript Syntax Check");
QString strPHPSyntaxCheck = QStringLiteral("PHP Syntax Check");
QString strPHPOpenExe = QStringLiteral("Select the PHP executable");
QString strPHPDbgNoFile = QStringLiteral("There is no file to debug.");
QString strPHPDbgPHPOnly = QStringLiteral("Only PHP files can be debugged.");
QString strPHPDbgMustSave = QStringLiteral("The file must be saved before it can be debugged.");
QString strPHPDbgPortInUse = QStringLiteral("The debugger port %d is already in use.");
QString strPHPExeNotFound = QStringLiteral("The PHP executable was not found.");
QString strPHPSetPathToPHPExe = QStringLiteral("Set the path to the PHP executable");
QString strPHPSpecifyPHPExe =
    QStringLiteral("Please specify the PHP executable in the preferences.");
QString strPHPDownloadPackageInstaller = QStringLiteral("Download the PHP package installer");
QString strDoNotContinue = QStringLiteral("Do not continue");
QString strCompareNoFile = QStringLiteral("There is no file to compare.");
QString strCompareMustSave = QStringLiteral("The file must be saved before it can be compared.");
QString strCompareNoTool = QStringLiteral("No compare tool is set. Set one in the preferences.");
QString strCompareRemoteMissing = QStringLiteral("The remote file does not exist.");
QString strRubySyntaxCheck = QStringLiteral("Ruby Syntax Check");
QString strRubyRunFile = QStringLiteral("Run Ruby File");
QString strParserNotExecuted = QStringLiteral("The syntax checker could not be run.");
QString strSyntaxNoErrors = QStringLiteral("No errors found.");
QString strSyntaxNoErrorsNoWarnings = QStringLiteral("No errors or warnings found.");
QString strLanguageBrowseExe = QStringLiteral("Select the executable");
QString strCseNotFound = QStringLiteral("The validator was not found.");
QString strCseNotLoaded = QStringLiteral("The validator could not be loaded.");
QString OutOfMem = QStringLiteral("Out of memory.");
QString InvalidLine = QStringLiteral("Invalid line number.");
QString PreviewError = QStringLiteral("The preview could not be shown.");
QString RunError = QStringLiteral("%s could not be run.");
QString DocNotExist = QStringLiteral("The document does not exist.");
QString DLLNotFound = QStringLiteral("The library %s was not found.");
QString strBlockSelConflict = QStringLiteral("This command cannot be used with a block selection.");
QString strCollapseConflict =
    QStringLiteral("This command cannot be used while code is collapsed.");
QString strPublishMustSave =
    QStringLiteral("The document must be saved before it can be published.");
QString strPublish = QStringLiteral("Publish");
QString FTPCanNotConnect = QStringLiteral("Cannot connect to the FTP server.");
QString FTPConnectionFailed = QStringLiteral("The FTP connection failed.");
QString FileUploadFailed = QStringLiteral("The file upload failed.");
QString FileUploadSuccess = QStringLiteral("The file was uploaded.");
QString WhantAbortUpload = QStringLiteral("Do you want to abort the upload?");
QString Status_Connected = QStringLiteral("Connected");
QString Status_UploadSuccess = QStringLiteral("Upload complete");
QString Status_UploadFailed = QStringLiteral("Upload failed");
QString Bytes_Sent = QStringLiteral("%d bytes sent");
QString Bytes_Recvd = QStringLiteral("%d bytes received");
QString Recvd = QStringLiteral("received");
QString SaveChangesOnUpload = QStringLiteral("Save the changes before uploading?");
QString SaveOnUpload = QStringLiteral("Save before uploading");
QString strSelectProjectFolder = QStringLiteral("Select the project folder");
QString strSelectProjectLibraryFolder = QStringLiteral("Select the project library folder");
QString strProjectExists = QStringLiteral("A project named %s already exists.");
QString strProjectFolderInvalid = QStringLiteral("The project folder is not valid.");
QString strNoProject = QStringLiteral("There is no project.");
QString strNoProjectSelected = QStringLiteral("No project is selected.");
QString strNoProjectFile = QStringLiteral("The file does not belong to a project.");
QString strNoProjectFiles = QStringLiteral("The project has no files.");
QString strNotPublished = QStringLiteral("The project has not been published yet.");
QString strNoProjectFtp = QStringLiteral("No FTP site is set for the project.");
QString strTidyEnterTaskName = QStringLiteral("Enter the task name:");
QString strTidyTaskExists = QStringLiteral("A task named %s already exists.");
QString strTidyDeleteSettings = QStringLiteral("Delete the settings of %s?");
QString strTidyNoDefaultTask = QStringLiteral("No default task is set.");
QString strCouldNotConnect = QStringLiteral("Could not connect.");
QString GetFailure = QStringLiteral("The download failed.");
QString InvalidHost = QStringLiteral("Invalid host name.");
QString AuthNeeded = QStringLiteral("Authentication needed");
QString EnterPass = QStringLiteral("Enter the password:");
QString EnterID = QStringLiteral("Enter the user name:");
QString AuthOK = QStringLiteral("Authentication successful");
QString HTTPOK = QStringLiteral("OK");
QString HTTPError = QStringLiteral("HTTP error %d");
QString NoFnName = QStringLiteral("Enter a function name.");
QString NoToolData = QStringLiteral("Enter the tool's data.");
QString NoToDel = QStringLiteral("Nothing to delete.");
QString NoSelText = QStringLiteral("Please select some text first.");
QString strSearchFinished = QStringLiteral("The search is finished.");
QString strReplaceAllWarning =
    QStringLiteral("Replace all occurrences? This cannot be undone for closed files.");
QString strSearchComplete = QStringLiteral("Search complete.");
QString strReplaceComplete = QStringLiteral("Replace complete.");
QString strSearchReplaceAll =
    QStringLiteral("Replace operation complete, %d replacements were made.");
QString strTotalMatches = QStringLiteral("Total matches: %d");
QString strSearchFileChanged = QStringLiteral("The file %s changed since it was searched.");
QString strShortcutExists = QStringLiteral("This shortcut already exists.");
QString strShortcutTakenBy = QStringLiteral("This shortcut is taken by %s.");
QString strShortcutTakenBy2 = QStringLiteral("Do you want to assign it anyway?");
QString strValueInput = QStringLiteral("Enter a value:");
QString NameLbl = QStringLiteral("Name:");
QString strRequestCancelled = QStringLiteral("The request was cancelled.");
QString strServerResponseError = QStringLiteral("The server sent an unexpected response.");
QString strRequestError = QStringLiteral("The request failed: %s");
QString strSwitchToFasterGPT = QStringLiteral("The service is busy. Switch to a faster model?");
QString strAIPromptCheck = QStringLiteral("Check this code for errors");
QString strAIPromptExplain = QStringLiteral("Explain this code");
QString strAIPromptSimplify = QStringLiteral("Simplify this code");
QString strAIPromptAddComments = QStringLiteral("Add comments to this code");
QString strContinueConversation = QStringLiteral("Continue the conversation");
QString strAddSourceCode = QStringLiteral("Add source code");
QString strAbort = QStringLiteral("Abort");
QString strWaitingForResponse = QStringLiteral("Waiting for the response...");
QString strConversationGettingLong =
    QStringLiteral("This conversation is getting long. Summarize it to keep answers fast?");
QString strConversationVeryLong =
    QStringLiteral("This conversation is very long. Start a new one or summarize it.");
QString strAiCreditsSpentBuyMore =
    QStringLiteral("Your AI credits are spent. Buy more to continue.");
QString strFiles = QStringLiteral("Files");
QString strFile = QStringLiteral("File");
QString strCreateNewFile = QStringLiteral("Create new file");
QString strUpdateFile = QStringLiteral("Update file");
QString strCopy = QStringLiteral("Copy");
QString strInsert = QStringLiteral("Insert");
QString strDiff = QStringLiteral("Diff");
QString strOpen = QStringLiteral("Open");
QString strSummarizeContinue = QStringLiteral("Summarize and continue");
QString strCurrentSelection = QStringLiteral("Current selection");
QString strReplaceWithThis = QStringLiteral("Replace with this");
QString strCurrentFileContent = QStringLiteral("Current file content");
QString strNewFileContent = QStringLiteral("New file content");
QString strDenyRequest = QStringLiteral("Deny request");
QString strEnterReasonForDenying = QStringLiteral("Enter the reason for denying:");
QString strRequestErrorCheckJSON =
    QStringLiteral("The request failed: the answer is not valid JSON.");
QString strSendingFileContentToImproveContext =
    QStringLiteral("Sending file content to improve the context...");
QString strPreparingToReceiveFileContent =
    QStringLiteral("Preparing to receive the file content...");
QString strPreparingToReceiveFileChanges =
    QStringLiteral("Preparing to receive the file changes...");
QString strGetIDEInfo = QStringLiteral("Get editor information");
QString strSearchPHPSymbol = QStringLiteral("Search PHP symbol \"%s\"");
QString strAIWantsToSearchPHPSymbolsInvalidParams =
    QStringLiteral("The AI wants to search PHP symbols, but the parameters are invalid.");
QString strSearchForInFile = QStringLiteral("Search for \"%s\" in %s");
QString strSearchForInSpecificFiles = QStringLiteral("Search for \"%s\" in the files %s");
QString strSearchForInFiles = QStringLiteral("Search for \"%s\" in files");
QString strInDirectory = QStringLiteral("in the folder %s");
QString strInDirectories = QStringLiteral("in the folders %s");
QString strAIWantsToSearchContentInvalidParams =
    QStringLiteral("The AI wants to search the content, but the parameters are invalid.");
QString strReadFile = QStringLiteral("Read file %s");
QString strReadFileLines1To = QStringLiteral("Read lines 1 to %d of %s");
QString strReadFileLinesFromToEnd = QStringLiteral("Read from line %d to the end of %s");
QString strReadFileLinesFromTo = QStringLiteral("Read lines %d to %d of %s");
QString strAIWantsToReadFileInvalidParams =
    QStringLiteral("The AI wants to read a file, but the parameters are invalid.");
QString strGlob = QStringLiteral("Find files matching %s");
QString strGlobInDirectory = QStringLiteral("Find files matching %s in %s");
QString strAIWantsToFindFilesGlobInvalidParams =
    QStringLiteral("The AI wants to find files, but the parameters are invalid.");
QString strListFilesWithRegex = QStringLiteral("List files matching %s");
QString strListFiles = QStringLiteral("List files");
QString strListFilesWithRegexInDirectory = QStringLiteral("List files matching %s in %s");
QString strListFilesInDirectory = QStringLiteral("List files in %s");
QString strAIWantsToWriteFileNoToolCallID =
    QStringLiteral("The AI wants to write a file, but the request has no tool call id.");
QString strAIWantsToWriteFileInvalidParams =
    QStringLiteral("The AI wants to write a file, but the parameters are invalid.");
QString strAIWantsToSearchPHPSymbol =
    QStringLiteral("The AI wants to search the PHP symbol \"%s\".");
QString strAIWantsToSearchForInFile = QStringLiteral("The AI wants to search for \"%s\" in %s.");
QString strAIWantsToSearchForInSpecificFiles =
    QStringLiteral("The AI wants to search for \"%s\" in the files %s.");
QString strAIWantsToSearchForInFiles =
    QStringLiteral("The AI wants to search for \"%s\" in the project files.");
QString strAIWantsToReadEntireFile = QStringLiteral("The AI wants to read the whole file %s.");
QString strAIWantsToReadFileBeginningToLine =
    QStringLiteral("The AI wants to read %s from the beginning to line %d.");
QString strAIWantsToReadFileFromLineToEnd =
    QStringLiteral("The AI wants to read %s from line %d to the end.");
QString strAIWantsToReadFileLines = QStringLiteral("The AI wants to read lines %d to %d of %s.");
QString strAIWantsToFindFilesGlobInRoot =
    QStringLiteral("The AI wants to find files matching %s in the project.");
QString strAIWantsToFindFilesGlobInDirectory =
    QStringLiteral("The AI wants to find files matching %s in %s.");
QString strAIWantsToListFilesWithRegexInRoot =
    QStringLiteral("The AI wants to list the project files matching %s.");
QString strAIWantsToListFilesInRoot = QStringLiteral("The AI wants to list the project files.");
QString strAIWantsToListFilesWithRegexInDirectory =
    QStringLiteral("The AI wants to list the files matching %s in %s.");
QString strAIWantsToListFilesInDirectory = QStringLiteral("The AI wants to list the files in %s.");
QString strAIWantsToExecuteFunction = QStringLiteral("The AI wants to run the function %s.");
QString strAllow = QStringLiteral("Allow");
QString strDeny = QStringLiteral("Deny");
QString strDenyWithMessage = QStringLiteral("Deny with message");
QString strReceiveFileContent = QStringLiteral("Receiving file content");
QString strReceiveFileChanges = QStringLiteral("Receiving file changes");
QString strErrorReadingFile = QStringLiteral("Error reading the file %s");
QString strNoFilesFoundInDirectory = QStringLiteral("No files found in %s");
QString strUnknownFunction = QStringLiteral("Unknown function %s");
QString strPreviouslyAttachedFile = QStringLiteral("Previously attached file");
QString strFilesAttachedDuringConversation =
    QStringLiteral("Files attached during the conversation");
QString strAddedFiles = QStringLiteral("Added files");
QString strIncludedFullContentOfFiles =
    QStringLiteral("The full content of these files is included:");
QString strFilesWereAttached = QStringLiteral("Files were attached");
QString strTool = QStringLiteral("Tool");
QString strToolResponseFor = QStringLiteral("Tool response for %s");
QString strSummarizingConversation = QStringLiteral("Summarizing the conversation...");
QString strReason = QStringLiteral("Reason");
QString strWritingFile = QStringLiteral("Writing file %s");
QString strApplyingChangesTo = QStringLiteral("Applying changes to %s");
QString strError = QStringLiteral("Error");
QString strAlreadyExists = QStringLiteral("%s already exists.");
QString strFileDoesNotExist = QStringLiteral("The file %s does not exist.");
QString strFileNotInProject = QStringLiteral("The file %s is not in the project.");
QString strFileSuccessfullyWritten = QStringLiteral("The file %s was written.");
QString strFileSuccessfullyUpdated = QStringLiteral("The file %s was updated.");
QString strFileSuccessfullyDeleted = QStringLiteral("The file %s was deleted.");
QString strAllToolsDisabled = QStringLiteral("All tools are disabled.");
QString strToolsNotSupportedByEngine = QStringLiteral("This engine does not support tools.");
QString strToolsPrefix = QStringLiteral("Tools:");
QString strToolRead = QStringLiteral("Read");
QString strToolWrite = QStringLiteral("Write");
QString strToolSearch = QStringLiteral("Search");
QString strToolBrowse = QStringLiteral("Browse");
QString strTaskStatusFinished = QStringLiteral("Finished");
QString strTaskStatusError = QStringLiteral("Error");
QString strTaskStatusSkipped = QStringLiteral("Skipped");
QString strTaskStatusStopped = QStringLiteral("Stopped");
QString strSendingSelection = QStringLiteral("Sending the selection...");
QString strCommandExecutionError = QStringLiteral("The command could not be run: %s");
QString strSendingIDEInformation = QStringLiteral("Sending editor information...");
QString strPHPSymbolSearchError = QStringLiteral("The PHP symbol search failed: %s");
QString strSendingPHPSymbolSearchResults =
    QStringLiteral("Sending the PHP symbol search results...");
QString strSearchContentError = QStringLiteral("The content search failed: %s");
QString strSendingContentSearchResults = QStringLiteral("Sending the content search results...");
QString strNoTextMatchesFoundFor = QStringLiteral("No text matches found for \"%s\".");
QString strSendingGlobError = QStringLiteral("The file search failed: %s");
QString strSendingGlobSearchResults = QStringLiteral("Sending the file search results...");
QString strNoFilesFoundMatchingPattern = QStringLiteral("No files found matching %s.");
QString strReadFileError = QStringLiteral("The file could not be read: %s");
QString strSendingFileContent = QStringLiteral("Sending the file content...");
QString strSendingDirectoryListing = QStringLiteral("Sending the folder listing...");
QString strFileContentError = QStringLiteral("The file content is not valid: %s");
QString strFileWriteError = QStringLiteral("The file could not be written: %s");
QString strDiffApplyError = QStringLiteral("The changes could not be applied: %s");
QString strErrorExecutingTool = QStringLiteral("Error running the tool %s");
QString strRequestDenied = QStringLiteral("The request was denied.");
QString strTaskStatusCancelled = QStringLiteral("Cancelled");
QString strRoundWaitingHeader = QStringLiteral("Waiting for your decision");
QString strRoundRunningHeader = QStringLiteral("Running tools");
QString strRoundSendingResults = QStringLiteral("Sending results...");
QString strRoundReplyQueued = QStringLiteral("Reply queued");
QString strRoundAllowAll = QStringLiteral("Allow all");
QString strRoundDenyAll = QStringLiteral("Deny all");
QString strRoundCancel = QStringLiteral("Cancel");
QString strRoundReply = QStringLiteral("Reply");
QString strRoundStop = QStringLiteral("Stop");
QString strRoundStopping = QStringLiteral("Stopping...");
QString strRoundExecuting = QStringLiteral("Executing...");
QString strRoundDeniedReplied = QStringLiteral("Denied with a reply");
QString strRoundErrorInvalidParams = QStringLiteral("Error: invalid parameters");
QString strRoundStoppedPartial = QStringLiteral("Stopped; some results were sent");
QString strRoundOfDone = QStringLiteral("%d of %d done");
QString strRoundPreviewContent = QStringLiteral("Preview content");
QString strRoundShowChanges = QStringLiteral("Show changes");
QString strRoundHide = QStringLiteral("Hide");
QString strRoundSelected = QStringLiteral("Selected");
QString strRoundUnresolved = QStringLiteral("Unresolved");
QString strCannotCompressDuringRound =
    QStringLiteral("The conversation cannot be summarized while tools are running.");
QString strRoundVisionFilesNotSent =
    QStringLiteral("Image files were not sent: the engine cannot read them.");
QString strRoundAddFilesStopTools =
    QStringLiteral("Adding files stops the running tools. Continue?");
QString strAIEnterPrompt = QStringLiteral("Enter your prompt");
QString strAIModelDescriptions = QStringLiteral("Model descriptions");
QString strAIOpenFileExpected = QStringLiteral("Open a file first.");
QString strInvalidLoginCredentials = QStringLiteral("Invalid login credentials.");
QString strInvalidCredentials = QStringLiteral("Invalid credentials.");
QString strYourEmailNotVerified = QStringLiteral("Your e-mail address is not verified yet.");
QString strConnectionError = QStringLiteral("Connection error.");
QString strRegistrationAlmostComplete =
    QStringLiteral("Registration is almost complete. Please confirm your e-mail address.");
QString strPleaseEnterEmailAndPassword =
    QStringLiteral("Please enter your e-mail address and password.");
QString strToUseAIYouNeedAccount = QStringLiteral("To use the AI assistant you need an account.");
QString strAccountNotLoggedIn = QStringLiteral("Not logged in");
QString strAccountLoggedIn = QStringLiteral("Logged in as %s");
QString strAccountLoggingIn = QStringLiteral("Logging in...");
QString strAccountLoggingOut = QStringLiteral("Logging out...");
QString strAccountCreatingAccount = QStringLiteral("Creating the account...");
QString strASPVarTitle = QStringLiteral("ASP Variable");
QString strSSIVarTitle = QStringLiteral("SSI Variable");
QString strPHPVarTitle = QStringLiteral("PHP Variable");
QString CaptSaveEnvironment = QStringLiteral("Save Environment");
QString LabelEnvironmentName = QStringLiteral("Environment name:");
QString FNJS = QStringLiteral("JavaScript Function");
QString FNVB = QStringLiteral("VBScript Function");
QString FNName = QStringLiteral("Function name:");
QString FindCapt = QStringLiteral("Find");
QString ReplaceCapt = QStringLiteral("Replace");
QString strFindInFiles = QStringLiteral("Find in Files");
QString strReplaceInFiles = QStringLiteral("Replace in Files");
QString strFind = QStringLiteral("Find");
QString strReplace = QStringLiteral("Replace");
QString strBtnMultiLine = QStringLiteral("Multi-line");
QString strBtnSingleLine = QStringLiteral("Single line");
QString strRegExInvalid =
    QStringLiteral("The regular expression you entered is incomplete or erroneous.");
QString strSavedSearch = QStringLiteral("Saved Search");
QString strSavedSearchName = QStringLiteral("Name of the saved search:");
QString strSavedPrompt = QStringLiteral("Saved Prompt");
QString strSavedPromptName = QStringLiteral("Name of the saved prompt:");
QString StrReplaceRule = QStringLiteral("Replace Rule");
QString StrLbReplace = QStringLiteral("Replace:");
QString StrLbWith = QStringLiteral("With:");
QString StrWebTitle = QStringLiteral("Web Link");
QString StrWebName = QStringLiteral("Name:");
QString StrWebValue = QStringLiteral("Address:");
QString strEnterMacroName = QStringLiteral("Enter the macro name:");
QString strMacroName = QStringLiteral("Macro name");
QString strMacro = QStringLiteral("Macro");
QString strDeleteMacro = QStringLiteral("Delete the macro %s?");
QString strMacroExists = QStringLiteral("A macro named %s already exists.");
QString strMacroRecording = QStringLiteral("Macro recording in progress...");
QString strWebSite = QStringLiteral("Web Site");
QString strBtnBack = QStringLiteral("< &Back");
QString strBtnNext = QStringLiteral("&Next >");
QString strBtnFinish = QStringLiteral("&Finish");
QString strHTMLTags = QStringLiteral("HTML Tags");
QString strTagParams = QStringLiteral("Tag Parameters");
QString captFinish = QStringLiteral("Finish");
QString strSave = QStringLiteral("Save");
QString strSaveDocAs = QStringLiteral("Save %s As");
QString strClose = QStringLiteral("Close");
QString strCancel = QStringLiteral("Cancel");
QString Modif = QStringLiteral("Modified");
QString Document = QStringLiteral("Untitled");
QString strLoading = QStringLiteral("Loading...");
QString Integ = QStringLiteral("The value must be a whole number.");
QString NoMultiple = QStringLiteral("Multiple selection is not allowed.");
QString NoImage = QStringLiteral("Select an image.");
QString NoChoiceVal = QStringLiteral("Enter a value for the choice.");
QString NoLink = QStringLiteral("Enter a link.");
QString NoBase = QStringLiteral("Enter a base address.");
QString NoItem = QStringLiteral("Add at least one item.");
QString CheckBox = QStringLiteral("Check Box");
QString RadioButton = QStringLiteral("Radio Button");
QString CheckedCapt = QStringLiteral("Checked");
QString strDefault = QStringLiteral("Default");
QString strDownload = QStringLiteral("Download");
QString strDisableAutoReplace = QStringLiteral("&Disable Auto Replace");
QString strErrorOnLine = QStringLiteral("error on line");
QString strFilesSearched = QStringLiteral("files searched");
QString strMatchesFoundIn = QStringLiteral("matches found in");
QString strMatches = QStringLiteral("matches");
QString strFilesExcludedByFilters = QStringLiteral("files excluded by filters");
QString strRefresh = QStringLiteral("Refresh");
QString strStop = QStringLiteral("Stop");
QString SelectedCapt = QStringLiteral("&Selected");
QString strAIEngines =
    QStringLiteral("Claude Fable\r\nClaude Opus thinking\r\nClaude Sonnet thinking\r\nClaude "
                   "Haiku\r\nOpenAI GPT Astra\r\nOpenAI GPT Sol\r\nOpenAI GPT Terra\r\nOpenAI GPT "
                   "Luna\r\nGoogle Gemini 3 Pro\r\nGoogle Gemini 3 Flash");
QString strOpenManyDocuments =
    QStringLiteral("You are about to open %d documents at once. Continue?");
QString strPluginInstalled =
    QStringLiteral("The plug-in %s was installed. It is available after the program restarts.");
QString strPluginInstallFailed = QStringLiteral("The plug-in package %s could not be installed.");
QString strPluginDisable = QStringLiteral("Disable the plug-in %s?");
QString strPluginDisabled =
    QStringLiteral("The plug-in %s is disabled. It is unloaded when the program restarts.");
QString strPluginRemove = QStringLiteral("Remove the plug-in %s?");
QString strPluginRemoved = QStringLiteral("The plug-in %s was removed.");
QString strLiveSyntaxCheck = QStringLiteral("Live syntax check");
QString strLiveSyntaxCheckFailed = QStringLiteral("The live syntax check could not be run.");
QString strPHPSyntaxCheckFailed = QStringLiteral("The PHP syntax check could not be run: %s");
QString strFormatError = QStringLiteral("The code could not be formatted:\r\n%s");
QString strFormatErrorOnLine = QStringLiteral("The code could not be formatted: error on line %d.");
QString strNoJavaScriptBlocks = QStringLiteral("The document contains no JavaScript blocks.");
QString strLayoutReset = QStringLiteral("Reset the layout to its default?");
QString strLayoutSaveName = QStringLiteral("Enter the name of the layout:");
QString strLayoutExists = QStringLiteral("A layout named %s already exists. Replace it?");
QString strEdgeLaunchError = QStringLiteral("The Edge browser could not be started.");
QString strToolNeedsOpenFile =
    QStringLiteral("This tool works on the open file. Open a file first.");
QString strFtpTransferInProgress =
    QStringLiteral("A file transfer is in progress. Please wait until it ends.");
QString strFtpTransferAbort = QStringLiteral("A file transfer is in progress. Abort it?");
QString strKeyTakenByMacro = QStringLiteral("This key combination is used by the macro %s.");
QString strDarkPrintColorless =
    QStringLiteral("The dark theme prints without colours. Print anyway?");
QString strWordWrapLongLine =
    QStringLiteral("Word wrap was turned off because a line is very long.");

const QList<TTextRow> &TextTable()
{
    static const QList<TTextRow> table = {
        {"strItemGeneral", &strItemGeneral, "General"},
        {"strItemEditor_General", &strItemEditor_General, "General"},
        {"strItemEditor_MarginGutter", &strItemEditor_MarginGutter, "Margin and Gutter"},
        {"strItemEditor_Highlighting", &strItemEditor_Highlighting, "Highlighting"},
        {"strItemEditor_Colors", &strItemEditor_Colors, "Colors"},
        {"strItemEditor_AutoComplete", &strItemEditor_AutoComplete, "Auto Complete"},
        {"strItemEditor_AutoReplace", &strItemEditor_AutoReplace, "Auto Replace"},
        {"strItemEditor_Special", &strItemEditor_Special, "Special"},
        {"strItemEditor", &strItemEditor, "Editor"},
        {"strItemFiles_General", &strItemFiles_General, "General"},
        {"strItemFiles_Backups", &strItemFiles_Backups, "Backups"},
        {"strItemFiles_Associations", &strItemFiles_Associations, "Associations"},
        {"strItemFiles_OpenDialog", &strItemFiles_OpenDialog, "Open Dialog"},
        {"strItemFiles_SaveDialog", &strItemFiles_SaveDialog, "Save Dialog"},
        {"strItemFiles", &strItemFiles, "Files"},
        {"strItemLanguageOptions", &strItemLanguageOptions, "Language Options"},
        {"strItemLanguageOptions_HTML", &strItemLanguageOptions_HTML, "HTML"},
        {"strItemLanguageOptions_CSS", &strItemLanguageOptions_CSS, "CSS"},
        {"strItemLanguageOptions_PHP", &strItemLanguageOptions_PHP, "PHP"},
        {"strItemLanguageOptions_ASPNet", &strItemLanguageOptions_ASPNet, "ASP.NET"},
        {"strItemDocumentTypes", &strItemDocumentTypes, "Document Types"},
        {"strItemPreview_General", &strItemPreview_General, "General"},
        {"strItemPreview_Browsers", &strItemPreview_Browsers, "Browsers"},
        {"strItemPreview_ScriptPreview", &strItemPreview_ScriptPreview, "Script Preview"},
        {"strItemPreview_Mappings", &strItemPreview_Mappings, "Mappings"},
        {"strItemPreview_CSSPreview", &strItemPreview_CSSPreview, "CSS Preview"},
        {"strItemPreview", &strItemPreview, "Preview"},
        {"strItemTools_Programs", &strItemTools_Programs, "Programs"},
        {"strItemTools_Integration", &strItemTools_Integration, "Integration"},
        {"strItemTools", &strItemTools, "Tools"},
        {"strItemSearch", &strItemSearch, "Search"},
        {"strItemSpelling", &strItemSpelling, "Spelling"},
        {"strItemPHP", &strItemPHP, "PHP"},
        {"strItemRuby", &strItemRuby, "Ruby"},
        {"strItemAccount", &strItemAccount, "Account"},
        {"strItemOther", &strItemOther, "Other"},
        {"strOpenLink", &strOpenLink, "Open Link"},
        {"strOpenLinkFile", &strOpenLinkFile, "Open Linked File"},
        {"strOpenSourceImage", &strOpenSourceImage, "Open Source Image"},
        {"strOpenFileAtCursor", &strOpenFileAtCursor, "Open File at Cursor"},
        {"strLoadRecovery", &strLoadRecovery,
         "The application did not close properly. Data loss may have occurred.\r\n\r\nWould you "
         "like to load the auto-saved recovery data?"},
        {"strBrowse", &strBrowse, "Browse..."},
        {"strSMTagAutoComplete", &strSMTagAutoComplete, "Tag Auto Complete"},
        {"strSMTagAutoIndent", &strSMTagAutoIndent, "&Disable HTML Tag Auto Indent"},
        {"strSMBraceAutoComplete", &strSMBraceAutoComplete, "Brace Auto Complete"},
        {"strSMCurlyBracketAutoComplete", &strSMCurlyBracketAutoComplete,
         "Curly Bracket Auto Complete"},
        {"strSMCurlyBracketAutoIndent", &strSMCurlyBracketAutoIndent, "Curly Bracket Auto Indent"},
        {"strSMSquareBracketAutoComplete", &strSMSquareBracketAutoComplete,
         "Square Bracket Auto Complete"},
        {"strSMRoundBracketAutoComplete", &strSMRoundBracketAutoComplete,
         "Round Bracket Auto Complete"},
        {"strSMSingleQuoteAutoComplete", &strSMSingleQuoteAutoComplete,
         "Single Quote Auto Complete"},
        {"strSMDoubleQuoteAutoComplete", &strSMDoubleQuoteAutoComplete,
         "Double Quote Auto Complete"},
        {"strSMReindentOnPaste", &strSMReindentOnPaste, "Reindent on Paste"},
        {"strSMUndoReindentOnPaste", &strSMUndoReindentOnPaste, "Undo Reindent on Paste"},
        {"strNoTemplatesAvailable", &strNoTemplatesAvailable, "No templates available"},
        {"strTab1", &strTab1, "Tab 1"},
        {"strTab2", &strTab2, "Tab 2"},
        {"strTab3", &strTab3, "Tab 3"},
        {"strTab4", &strTab4, "Tab 4"},
        {"strNewFolder", &strNewFolder, "New Folder"},
        {"strEnterFolderName", &strEnterFolderName, "Enter the folder name:"},
        {"strLibrary", &strLibrary, "Library"},
        {"strDeleteLibraryFolder", &strDeleteLibraryFolder,
         "Delete the folder \"%s\" and all snippets in it?"},
        {"strDeleteSnippet", &strDeleteSnippet, "Delete the snippet \"%s\"?"},
        {"ScriptError", &ScriptError, "Script error: %s"},
        {"SpellingCheckComplete", &SpellingCheckComplete, "The spelling check is complete."},
        {"Caption_CodeExplorer", &Caption_CodeExplorer, "Code Explorer"},
        {"Caption_NewDocument", &Caption_NewDocument, "New Document"},
        {"Caption_FileExplorer", &Caption_FileExplorer, "File Explorer"},
        {"Caption_Tidy", &Caption_Tidy, "HTML Tidy"},
        {"strSelectTempDir", &strSelectTempDir, "Select the folder for temporary files"},
        {"strSelectBackupDir", &strSelectBackupDir, "Select the folder for backup copies"},
        {"strSelectWWWRoot", &strSelectWWWRoot, "Select the web root folder"},
        {"strFileExtensions", &strFileExtensions, "File extensions"},
        {"strSelectPhpDocPath", &strSelectPhpDocPath, "Select the folder of the PHP documentation"},
        {"strSettingsExportClose", &strSettingsExportClose,
         "The settings will be exported when the program closes. Close the program now?"},
        {"strSettingsImportRestart", &strSettingsImportRestart,
         "The settings will be imported after the program restarts. Restart the program now?"},
        {"strSettingsError", &strSettingsError,
         "The settings could not be exported or imported:\r\n%s"},
        {"strParserSave", &strParserSave, "Save the changes to the highlighter file?"},
        {"strParserSaveNotPossible", &strParserSaveNotPossible,
         "The highlighter file could not be saved."},
        {"fSpecial", &fSpecial, "Special"},
        {"strCreateFile", &strCreateFile, "Create File"},
        {"strEnterFileName", &strEnterFileName, "Enter the file name:"},
        {"strSelectFolder", &strSelectFolder, "Select Folder"},
        {"strFolderNotExist", &strFolderNotExist, "The folder %s does not exist."},
        {"OpenError", &OpenError, "File %s could not be opened."},
        {"SaveError", &SaveError, "File %s could not be saved."},
        {"FileNotFound", &FileNotFound, "File %s was not found."},
        {"PathNotFound", &PathNotFound, "The path %s was not found."},
        {"NoAppAsoc", &NoAppAsoc, "No application is associated with this file type."},
        {"InvalidFile", &InvalidFile, "%s is not a valid file."},
        {"InvalidFileName", &InvalidFileName, "%s is not a valid file name."},
        {"ConfirmFileExists", &ConfirmFileExists,
         "File %s already exists.\r\nDo you want to replace it?"},
        {"strFolderOutOfReach", &strFolderOutOfReach, "The folder %s cannot be reached."},
        {"strSaveChanges", &strSaveChanges, "Do you want to save the changes you made to "},
        {"strWantRev", &strWantRev, "Do you want to revert to the last saved version of %s ?"},
        {"strWantRevFtp", &strWantRevFtp,
         "Do you want to download the server version of %s again and discard your changes?"},
        {"strWantReload", &strWantReload,
         "Another application has updated file\r\n%s\r\nLoad it and discard your unsaved changes?"},
        {"strWantSave", &strWantSave, "Do you want to save %s?"},
        {"strFileAlreadyOpen", &strFileAlreadyOpen, "File %s is already open."},
        {"PluginInstallError", &PluginInstallError, "The plug-in could not be installed:\r\n%s"},
        {"PluginExists", &PluginExists, "A plug-in named %s is already installed. Replace it?"},
        {"strSaveAndPrev", &strSaveAndPrev,
         "The document must be saved before it can be previewed. Save it now?"},
        {"strSaveAndEd", &strSaveAndEd, "The document must be saved first. Save it now?"},
        {"strNeedSavePrev", &strNeedSavePrev, "Please save the document before previewing it."},
        {"strNeedSave", &strNeedSave, "Please save the document first."},
        {"strGeneratePreview", &strGeneratePreview, "Generating preview..."},
        {"strGeckoNotFound", &strGeckoNotFound, "The Gecko engine was not found."},
        {"strGeckoError", &strGeckoError, "The Gecko engine could not be started."},
        {"strWebkitError", &strWebkitError, "The Chromium engine could not be started."},
        {"strEdgeError", &strEdgeError, "The Edge engine could not be started."},
        {"strNoStyleBlocks", &strNoStyleBlocks, "The document contains no style blocks."},
        {"strImageCalcSize", &strImageCalcSize, "Calculating the image size..."},
        {"strAncestor", &strAncestor, "Ancestor"},
        {"strParent", &strParent, "Parent"},
        {"strSibling", &strSibling, "Sibling"},
        {"strJSSyntaxCheck", &strJSSyntaxCheck, "JavaScript Syntax Check"},
        {"strPHPSyntaxCheck", &strPHPSyntaxCheck, "PHP Syntax Check"},
        {"strPHPOpenExe", &strPHPOpenExe, "Select the PHP executable"},
        {"strPHPDbgNoFile", &strPHPDbgNoFile, "There is no file to debug."},
        {"strPHPDbgPHPOnly", &strPHPDbgPHPOnly, "Only PHP files can be debugged."},
        {"strPHPDbgMustSave", &strPHPDbgMustSave,
         "The file must be saved before it can be debugged."},
        {"strPHPDbgPortInUse", &strPHPDbgPortInUse, "The debugger port %d is already in use."},
        {"strPHPExeNotFound", &strPHPExeNotFound, "The PHP executable was not found."},
        {"strPHPSetPathToPHPExe", &strPHPSetPathToPHPExe, "Set the path to the PHP executable"},
        {"strPHPSpecifyPHPExe", &strPHPSpecifyPHPExe,
         "Please specify the PHP executable in the preferences."},
        {"strPHPDownloadPackageInstaller", &strPHPDownloadPackageInstaller,
         "Download the PHP package installer"},
        {"strDoNotContinue", &strDoNotContinue, "Do not continue"},
        {"strCompareNoFile", &strCompareNoFile, "There is no file to compare."},
        {"strCompareMustSave", &strCompareMustSave,
         "The file must be saved before it can be compared."},
        {"strCompareNoTool", &strCompareNoTool,
         "No compare tool is set. Set one in the preferences."},
        {"strCompareRemoteMissing", &strCompareRemoteMissing, "The remote file does not exist."},
        {"strRubySyntaxCheck", &strRubySyntaxCheck, "Ruby Syntax Check"},
        {"strRubyRunFile", &strRubyRunFile, "Run Ruby File"},
        {"strParserNotExecuted", &strParserNotExecuted, "The syntax checker could not be run."},
        {"strSyntaxNoErrors", &strSyntaxNoErrors, "No errors found."},
        {"strSyntaxNoErrorsNoWarnings", &strSyntaxNoErrorsNoWarnings,
         "No errors or warnings found."},
        {"strLanguageBrowseExe", &strLanguageBrowseExe, "Select the executable"},
        {"strCseNotFound", &strCseNotFound, "The validator was not found."},
        {"strCseNotLoaded", &strCseNotLoaded, "The validator could not be loaded."},
        {"OutOfMem", &OutOfMem, "Out of memory."},
        {"InvalidLine", &InvalidLine, "Invalid line number."},
        {"PreviewError", &PreviewError, "The preview could not be shown."},
        {"RunError", &RunError, "%s could not be run."},
        {"DocNotExist", &DocNotExist, "The document does not exist."},
        {"DLLNotFound", &DLLNotFound, "The library %s was not found."},
        {"strBlockSelConflict", &strBlockSelConflict,
         "This command cannot be used with a block selection."},
        {"strCollapseConflict", &strCollapseConflict,
         "This command cannot be used while code is collapsed."},
        {"strPublishMustSave", &strPublishMustSave,
         "The document must be saved before it can be published."},
        {"strPublish", &strPublish, "Publish"},
        {"FTPCanNotConnect", &FTPCanNotConnect, "Cannot connect to the FTP server."},
        {"FTPConnectionFailed", &FTPConnectionFailed, "The FTP connection failed."},
        {"FileUploadFailed", &FileUploadFailed, "The file upload failed."},
        {"FileUploadSuccess", &FileUploadSuccess, "The file was uploaded."},
        {"WhantAbortUpload", &WhantAbortUpload, "Do you want to abort the upload?"},
        {"Status_Connected", &Status_Connected, "Connected"},
        {"Status_UploadSuccess", &Status_UploadSuccess, "Upload complete"},
        {"Status_UploadFailed", &Status_UploadFailed, "Upload failed"},
        {"Bytes_Sent", &Bytes_Sent, "%d bytes sent"},
        {"Bytes_Recvd", &Bytes_Recvd, "%d bytes received"},
        {"Recvd", &Recvd, "received"},
        {"SaveChangesOnUpload", &SaveChangesOnUpload, "Save the changes before uploading?"},
        {"SaveOnUpload", &SaveOnUpload, "Save before uploading"},
        {"strSelectProjectFolder", &strSelectProjectFolder, "Select the project folder"},
        {"strSelectProjectLibraryFolder", &strSelectProjectLibraryFolder,
         "Select the project library folder"},
        {"strProjectExists", &strProjectExists, "A project named %s already exists."},
        {"strProjectFolderInvalid", &strProjectFolderInvalid, "The project folder is not valid."},
        {"strNoProject", &strNoProject, "There is no project."},
        {"strNoProjectSelected", &strNoProjectSelected, "No project is selected."},
        {"strNoProjectFile", &strNoProjectFile, "The file does not belong to a project."},
        {"strNoProjectFiles", &strNoProjectFiles, "The project has no files."},
        {"strNotPublished", &strNotPublished, "The project has not been published yet."},
        {"strNoProjectFtp", &strNoProjectFtp, "No FTP site is set for the project."},
        {"strTidyEnterTaskName", &strTidyEnterTaskName, "Enter the task name:"},
        {"strTidyTaskExists", &strTidyTaskExists, "A task named %s already exists."},
        {"strTidyDeleteSettings", &strTidyDeleteSettings, "Delete the settings of %s?"},
        {"strTidyNoDefaultTask", &strTidyNoDefaultTask, "No default task is set."},
        {"strCouldNotConnect", &strCouldNotConnect, "Could not connect."},
        {"GetFailure", &GetFailure, "The download failed."},
        {"InvalidHost", &InvalidHost, "Invalid host name."},
        {"AuthNeeded", &AuthNeeded, "Authentication needed"},
        {"EnterPass", &EnterPass, "Enter the password:"},
        {"EnterID", &EnterID, "Enter the user name:"},
        {"AuthOK", &AuthOK, "Authentication successful"},
        {"HTTPOK", &HTTPOK, "OK"},
        {"HTTPError", &HTTPError, "HTTP error %d"},
        {"NoFnName", &NoFnName, "Enter a function name."},
        {"NoToolData", &NoToolData, "Enter the tool's data."},
        {"NoToDel", &NoToDel, "Nothing to delete."},
        {"NoSelText", &NoSelText, "Please select some text first."},
        {"strSearchFinished", &strSearchFinished, "The search is finished."},
        {"strReplaceAllWarning", &strReplaceAllWarning,
         "Replace all occurrences? This cannot be undone for closed files."},
        {"strSearchComplete", &strSearchComplete, "Search complete."},
        {"strReplaceComplete", &strReplaceComplete, "Replace complete."},
        {"strSearchReplaceAll", &strSearchReplaceAll,
         "Replace operation complete, %d replacements were made."},
        {"strTotalMatches", &strTotalMatches, "Total matches: %d"},
        {"strSearchFileChanged", &strSearchFileChanged,
         "The file %s changed since it was searched."},
        {"strShortcutExists", &strShortcutExists, "This shortcut already exists."},
        {"strShortcutTakenBy", &strShortcutTakenBy, "This shortcut is taken by %s."},
        {"strShortcutTakenBy2", &strShortcutTakenBy2, "Do you want to assign it anyway?"},
        {"strValueInput", &strValueInput, "Enter a value:"},
        {"NameLbl", &NameLbl, "Name:"},
        {"strRequestCancelled", &strRequestCancelled, "The request was cancelled."},
        {"strServerResponseError", &strServerResponseError,
         "The server sent an unexpected response."},
        {"strRequestError", &strRequestError, "The request failed: %s"},
        {"strSwitchToFasterGPT", &strSwitchToFasterGPT,
         "The service is busy. Switch to a faster model?"},
        {"strAIPromptCheck", &strAIPromptCheck, "Check this code for errors"},
        {"strAIPromptExplain", &strAIPromptExplain, "Explain this code"},
        {"strAIPromptSimplify", &strAIPromptSimplify, "Simplify this code"},
        {"strAIPromptAddComments", &strAIPromptAddComments, "Add comments to this code"},
        {"strContinueConversation", &strContinueConversation, "Continue the conversation"},
        {"strAddSourceCode", &strAddSourceCode, "Add source code"},
        {"strAbort", &strAbort, "Abort"},
        {"strWaitingForResponse", &strWaitingForResponse, "Waiting for the response..."},
        {"strConversationGettingLong", &strConversationGettingLong,
         "This conversation is getting long. Summarize it to keep answers fast?"},
        {"strConversationVeryLong", &strConversationVeryLong,
         "This conversation is very long. Start a new one or summarize it."},
        {"strAiCreditsSpentBuyMore", &strAiCreditsSpentBuyMore,
         "Your AI credits are spent. Buy more to continue."},
        {"strFiles", &strFiles, "Files"},
        {"strFile", &strFile, "File"},
        {"strCreateNewFile", &strCreateNewFile, "Create new file"},
        {"strUpdateFile", &strUpdateFile, "Update file"},
        {"strCopy", &strCopy, "Copy"},
        {"strInsert", &strInsert, "Insert"},
        {"strDiff", &strDiff, "Diff"},
        {"strOpen", &strOpen, "Open"},
        {"strSummarizeContinue", &strSummarizeContinue, "Summarize and continue"},
        {"strCurrentSelection", &strCurrentSelection, "Current selection"},
        {"strReplaceWithThis", &strReplaceWithThis, "Replace with this"},
        {"strCurrentFileContent", &strCurrentFileContent, "Current file content"},
        {"strNewFileContent", &strNewFileContent, "New file content"},
        {"strDenyRequest", &strDenyRequest, "Deny request"},
        {"strEnterReasonForDenying", &strEnterReasonForDenying, "Enter the reason for denying:"},
        {"strRequestErrorCheckJSON", &strRequestErrorCheckJSON,
         "The request failed: the answer is not valid JSON."},
        {"strSendingFileContentToImproveContext", &strSendingFileContentToImproveContext,
         "Sending file content to improve the context..."},
        {"strPreparingToReceiveFileContent", &strPreparingToReceiveFileContent,
         "Preparing to receive the file content..."},
        {"strPreparingToReceiveFileChanges", &strPreparingToReceiveFileChanges,
         "Preparing to receive the file changes..."},
        {"strGetIDEInfo", &strGetIDEInfo, "Get editor information"},
        {"strSearchPHPSymbol", &strSearchPHPSymbol, "Search PHP symbol \"%s\""},
        {"strAIWantsToSearchPHPSymbolsInvalidParams", &strAIWantsToSearchPHPSymbolsInvalidParams,
         "The AI wants to search PHP symbols, but the parameters are invalid."},
        {"strSearchForInFile", &strSearchForInFile, "Search for \"%s\" in %s"},
        {"strSearchForInSpecificFiles", &strSearchForInSpecificFiles,
         "Search for \"%s\" in the files %s"},
        {"strSearchForInFiles", &strSearchForInFiles, "Search for \"%s\" in files"},
        {"strInDirectory", &strInDirectory, "in the folder %s"},
        {"strInDirectories", &strInDirectories, "in the folders %s"},
        {"strAIWantsToSearchContentInvalidParams", &strAIWantsToSearchContentInvalidParams,
         "The AI wants to search the content, but the parameters are invalid."},
        {"strReadFile", &strReadFile, "Read file %s"},
        {"strReadFileLines1To", &strReadFileLines1To, "Read lines 1 to %d of %s"},
        {"strReadFileLinesFromToEnd", &strReadFileLinesFromToEnd,
         "Read from line %d to the end of %s"},
        {"strReadFileLinesFromTo", &strReadFileLinesFromTo, "Read lines %d to %d of %s"},
        {"strAIWantsToReadFileInvalidParams", &strAIWantsToReadFileInvalidParams,
         "The AI wants to read a file, but the parameters are invalid."},
        {"strGlob", &strGlob, "Find files matching %s"},
        {"strGlobInDirectory", &strGlobInDirectory, "Find files matching %s in %s"},
        {"strAIWantsToFindFilesGlobInvalidParams", &strAIWantsToFindFilesGlobInvalidParams,
         "The AI wants to find files, but the parameters are invalid."},
        {"strListFilesWithRegex", &strListFilesWithRegex, "List files matching %s"},
        {"strListFiles", &strListFiles, "List files"},
        {"strListFilesWithRegexInDirectory", &strListFilesWithRegexInDirectory,
         "List files matching %s in %s"},
        {"strListFilesInDirectory", &strListFilesInDirectory, "List files in %s"},
        {"strAIWantsToWriteFileNoToolCallID", &strAIWantsToWriteFileNoToolCallID,
         "The AI wants to write a file, but the request has no tool call id."},
        {"strAIWantsToWriteFileInvalidParams", &strAIWantsToWriteFileInvalidParams,
         "The AI wants to write a file, but the parameters are invalid."},
        {"strAIWantsToSearchPHPSymbol", &strAIWantsToSearchPHPSymbol,
         "The AI wants to search the PHP symbol \"%s\"."},
        {"strAIWantsToSearchForInFile", &strAIWantsToSearchForInFile,
         "The AI wants to search for \"%s\" in %s."},
        {"strAIWantsToSearchForInSpecificFiles", &strAIWantsToSearchForInSpecificFiles,
         "The AI wants to search for \"%s\" in the files %s."},
        {"strAIWantsToSearchForInFiles", &strAIWantsToSearchForInFiles,
         "The AI wants to search for \"%s\" in the project files."},
        {"strAIWantsToReadEntireFile", &strAIWantsToReadEntireFile,
         "The AI wants to read the whole file %s."},
        {"strAIWantsToReadFileBeginningToLine", &strAIWantsToReadFileBeginningToLine,
         "The AI wants to read %s from the beginning to line %d."},
        {"strAIWantsToReadFileFromLineToEnd", &strAIWantsToReadFileFromLineToEnd,
         "The AI wants to read %s from line %d to the end."},
        {"strAIWantsToReadFileLines", &strAIWantsToReadFileLines,
         "The AI wants to read lines %d to %d of %s."},
        {"strAIWantsToFindFilesGlobInRoot", &strAIWantsToFindFilesGlobInRoot,
         "The AI wants to find files matching %s in the project."},
        {"strAIWantsToFindFilesGlobInDirectory", &strAIWantsToFindFilesGlobInDirectory,
         "The AI wants to find files matching %s in %s."},
        {"strAIWantsToListFilesWithRegexInRoot", &strAIWantsToListFilesWithRegexInRoot,
         "The AI wants to list the project files matching %s."},
        {"strAIWantsToListFilesInRoot", &strAIWantsToListFilesInRoot,
         "The AI wants to list the project files."},
        {"strAIWantsToListFilesWithRegexInDirectory", &strAIWantsToListFilesWithRegexInDirectory,
         "The AI wants to list the files matching %s in %s."},
        {"strAIWantsToListFilesInDirectory", &strAIWantsToListFilesInDirectory,
         "The AI wants to list the files in %s."},
        {"strAIWantsToExecuteFunction", &strAIWantsToExecuteFunction,
         "The AI wants to run the function %s."},
        {"strAllow", &strAllow, "Allow"},
        {"strDeny", &strDeny, "Deny"},
        {"strDenyWithMessage", &strDenyWithMessage, "Deny with message"},
        {"strReceiveFileContent", &strReceiveFileContent, "Receiving file content"},
        {"strReceiveFileChanges", &strReceiveFileChanges, "Receiving file changes"},
        {"strErrorReadingFile", &strErrorReadingFile, "Error reading the file %s"},
        {"strNoFilesFoundInDirectory", &strNoFilesFoundInDirectory, "No files found in %s"},
        {"strUnknownFunction", &strUnknownFunction, "Unknown function %s"},
        {"strPreviouslyAttachedFile", &strPreviouslyAttachedFile, "Previously attached file"},
        {"strFilesAttachedDuringConversation", &strFilesAttachedDuringConversation,
         "Files attached during the conversation"},
        {"strAddedFiles", &strAddedFiles, "Added files"},
        {"strIncludedFullContentOfFiles", &strIncludedFullContentOfFiles,
         "The full content of these files is included:"},
        {"strFilesWereAttached", &strFilesWereAttached, "Files were attached"},
        {"strTool", &strTool, "Tool"},
        {"strToolResponseFor", &strToolResponseFor, "Tool response for %s"},
        {"strSummarizingConversation", &strSummarizingConversation,
         "Summarizing the conversation..."},
        {"strReason", &strReason, "Reason"},
        {"strWritingFile", &strWritingFile, "Writing file %s"},
        {"strApplyingChangesTo", &strApplyingChangesTo, "Applying changes to %s"},
        {"strError", &strError, "Error"},
        {"strAlreadyExists", &strAlreadyExists, "%s already exists."},
        {"strFileDoesNotExist", &strFileDoesNotExist, "The file %s does not exist."},
        {"strFileNotInProject", &strFileNotInProject, "The file %s is not in the project."},
        {"strFileSuccessfullyWritten", &strFileSuccessfullyWritten, "The file %s was written."},
        {"strFileSuccessfullyUpdated", &strFileSuccessfullyUpdated, "The file %s was updated."},
        {"strFileSuccessfullyDeleted", &strFileSuccessfullyDeleted, "The file %s was deleted."},
        {"strAllToolsDisabled", &strAllToolsDisabled, "All tools are disabled."},
        {"strToolsNotSupportedByEngine", &strToolsNotSupportedByEngine,
         "This engine does not support tools."},
        {"strToolsPrefix", &strToolsPrefix, "Tools:"},
        {"strToolRead", &strToolRead, "Read"},
        {"strToolWrite", &strToolWrite, "Write"},
        {"strToolSearch", &strToolSearch, "Search"},
        {"strToolBrowse", &strToolBrowse, "Browse"},
        {"strTaskStatusFinished", &strTaskStatusFinished, "Finished"},
        {"strTaskStatusError", &strTaskStatusError, "Error"},
        {"strTaskStatusSkipped", &strTaskStatusSkipped, "Skipped"},
        {"strTaskStatusStopped", &strTaskStatusStopped, "Stopped"},
        {"strSendingSelection", &strSendingSelection, "Sending the selection..."},
        {"strCommandExecutionError", &strCommandExecutionError, "The command could not be run: %s"},
        {"strSendingIDEInformation", &strSendingIDEInformation, "Sending editor information..."},
        {"strPHPSymbolSearchError", &strPHPSymbolSearchError, "The PHP symbol search failed: %s"},
        {"strSendingPHPSymbolSearchResults", &strSendingPHPSymbolSearchResults,
         "Sending the PHP symbol search results..."},
        {"strSearchContentError", &strSearchContentError, "The content search failed: %s"},
        {"strSendingContentSearchResults", &strSendingContentSearchResults,
         "Sending the content search results..."},
        {"strNoTextMatchesFoundFor", &strNoTextMatchesFoundFor,
         "No text matches found for \"%s\"."},
        {"strSendingGlobError", &strSendingGlobError, "The file search failed: %s"},
        {"strSendingGlobSearchResults", &strSendingGlobSearchResults,
         "Sending the file search results..."},
        {"strNoFilesFoundMatchingPattern", &strNoFilesFoundMatchingPattern,
         "No files found matching %s."},
        {"strReadFileError", &strReadFileError, "The file could not be read: %s"},
        {"strSendingFileContent", &strSendingFileContent, "Sending the file content..."},
        {"strSendingDirectoryListing", &strSendingDirectoryListing,
         "Sending the folder listing..."},
        {"strFileContentError", &strFileContentError, "The file content is not valid: %s"},
        {"strFileWriteError", &strFileWriteError, "The file could not be written: %s"},
        {"strDiffApplyError", &strDiffApplyError, "The changes could not be applied: %s"},
        {"strErrorExecutingTool", &strErrorExecutingTool, "Error running the tool %s"},
        {"strRequestDenied", &strRequestDenied, "The request was denied."},
        {"strTaskStatusCancelled", &strTaskStatusCancelled, "Cancelled"},
        {"strRoundWaitingHeader", &strRoundWaitingHeader, "Waiting for your decision"},
        {"strRoundRunningHeader", &strRoundRunningHeader, "Running tools"},
        {"strRoundSendingResults", &strRoundSendingResults, "Sending results..."},
        {"strRoundReplyQueued", &strRoundReplyQueued, "Reply queued"},
        {"strRoundAllowAll", &strRoundAllowAll, "Allow all"},
        {"strRoundDenyAll", &strRoundDenyAll, "Deny all"},
        {"strRoundCancel", &strRoundCancel, "Cancel"},
        {"strRoundReply", &strRoundReply, "Reply"},
        {"strRoundStop", &strRoundStop, "Stop"},
        {"strRoundStopping", &strRoundStopping, "Stopping..."},
        {"strRoundExecuting", &strRoundExecuting, "Executing..."},
        {"strRoundDeniedReplied", &strRoundDeniedReplied, "Denied with a reply"},
        {"strRoundErrorInvalidParams", &strRoundErrorInvalidParams, "Error: invalid parameters"},
        {"strRoundStoppedPartial", &strRoundStoppedPartial, "Stopped; some results were sent"},
        {"strRoundOfDone", &strRoundOfDone, "%d of %d done"},
        {"strRoundPreviewContent", &strRoundPreviewContent, "Preview content"},
        {"strRoundShowChanges", &strRoundShowChanges, "Show changes"},
        {"strRoundHide", &strRoundHide, "Hide"},
        {"strRoundSelected", &strRoundSelected, "Selected"},
        {"strRoundUnresolved", &strRoundUnresolved, "Unresolved"},
        {"strCannotCompressDuringRound", &strCannotCompressDuringRound,
         "The conversation cannot be summarized while tools are running."},
        {"strRoundVisionFilesNotSent", &strRoundVisionFilesNotSent,
         "Image files were not sent: the engine cannot read them."},
        {"strRoundAddFilesStopTools", &strRoundAddFilesStopTools,
         "Adding files stops the running tools. Continue?"},
        {"strAIEnterPrompt", &strAIEnterPrompt, "Enter your prompt"},
        {"strAIModelDescriptions", &strAIModelDescriptions, "Model descriptions"},
        {"strAIOpenFileExpected", &strAIOpenFileExpected, "Open a file first."},
        {"strInvalidLoginCredentials", &strInvalidLoginCredentials, "Invalid login credentials."},
        {"strInvalidCredentials", &strInvalidCredentials, "Invalid credentials."},
        {"strYourEmailNotVerified", &strYourEmailNotVerified,
         "Your e-mail address is not verified yet."},
        {"strConnectionError", &strConnectionError, "Connection error."},
        {"strRegistrationAlmostComplete", &strRegistrationAlmostComplete,
         "Registration is almost complete. Please confirm your e-mail address."},
        {"strPleaseEnterEmailAndPassword", &strPleaseEnterEmailAndPassword,
         "Please enter your e-mail address and password."},
        {"strToUseAIYouNeedAccount", &strToUseAIYouNeedAccount,
         "To use the AI assistant you need an account."},
        {"strAccountNotLoggedIn", &strAccountNotLoggedIn, "Not logged in"},
        {"strAccountLoggedIn", &strAccountLoggedIn, "Logged in as %s"},
        {"strAccountLoggingIn", &strAccountLoggingIn, "Logging in..."},
        {"strAccountLoggingOut", &strAccountLoggingOut, "Logging out..."},
        {"strAccountCreatingAccount", &strAccountCreatingAccount, "Creating the account..."},
        {"strASPVarTitle", &strASPVarTitle, "ASP Variable"},
        {"strSSIVarTitle", &strSSIVarTitle, "SSI Variable"},
        {"strPHPVarTitle", &strPHPVarTitle, "PHP Variable"},
        {"CaptSaveEnvironment", &CaptSaveEnvironment, "Save Environment"},
        {"LabelEnvironmentName", &LabelEnvironmentName, "Environment name:"},
        {"FNJS", &FNJS, "JavaScript Function"},
        {"FNVB", &FNVB, "VBScript Function"},
        {"FNName", &FNName, "Function name:"},
        {"FindCapt", &FindCapt, "Find"},
        {"ReplaceCapt", &ReplaceCapt, "Replace"},
        {"strFindInFiles", &strFindInFiles, "Find in Files"},
        {"strReplaceInFiles", &strReplaceInFiles, "Replace in Files"},
        {"strFind", &strFind, "Find"},
        {"strReplace", &strReplace, "Replace"},
        {"strBtnMultiLine", &strBtnMultiLine, "Multi-line"},
        {"strBtnSingleLine", &strBtnSingleLine, "Single line"},
        {"strRegExInvalid", &strRegExInvalid,
         "The regular expression you entered is incomplete or erroneous."},
        {"strSavedSearch", &strSavedSearch, "Saved Search"},
        {"strSavedSearchName", &strSavedSearchName, "Name of the saved search:"},
        {"strSavedPrompt", &strSavedPrompt, "Saved Prompt"},
        {"strSavedPromptName", &strSavedPromptName, "Name of the saved prompt:"},
        {"StrReplaceRule", &StrReplaceRule, "Replace Rule"},
        {"StrLbReplace", &StrLbReplace, "Replace:"},
        {"StrLbWith", &StrLbWith, "With:"},
        {"StrWebTitle", &StrWebTitle, "Web Link"},
        {"StrWebName", &StrWebName, "Name:"},
        {"StrWebValue", &StrWebValue, "Address:"},
        {"strEnterMacroName", &strEnterMacroName, "Enter the macro name:"},
        {"strMacroName", &strMacroName, "Macro name"},
        {"strMacro", &strMacro, "Macro"},
        {"strDeleteMacro", &strDeleteMacro, "Delete the macro %s?"},
        {"strMacroExists", &strMacroExists, "A macro named %s already exists."},
        {"strMacroRecording", &strMacroRecording, "Macro recording in progress..."},
        {"strWebSite", &strWebSite, "Web Site"},
        {"strBtnBack", &strBtnBack, "< &Back"},
        {"strBtnNext", &strBtnNext, "&Next >"},
        {"strBtnFinish", &strBtnFinish, "&Finish"},
        {"strHTMLTags", &strHTMLTags, "HTML Tags"},
        {"strTagParams", &strTagParams, "Tag Parameters"},
        {"captFinish", &captFinish, "Finish"},
        {"strSave", &strSave, "Save"},
        {"strSaveDocAs", &strSaveDocAs, "Save %s As"},
        {"strClose", &strClose, "Close"},
        {"strCancel", &strCancel, "Cancel"},
        {"Modif", &Modif, "Modified"},
        {"Document", &Document, "Untitled"},
        {"strLoading", &strLoading, "Loading..."},
        {"Integ", &Integ, "The value must be a whole number."},
        {"NoMultiple", &NoMultiple, "Multiple selection is not allowed."},
        {"NoImage", &NoImage, "Select an image."},
        {"NoChoiceVal", &NoChoiceVal, "Enter a value for the choice."},
        {"NoLink", &NoLink, "Enter a link."},
        {"NoBase", &NoBase, "Enter a base address."},
        {"NoItem", &NoItem, "Add at least one item."},
        {"CheckBox", &CheckBox, "Check Box"},
        {"RadioButton", &RadioButton, "Radio Button"},
        {"CheckedCapt", &CheckedCapt, "Checked"},
        {"", &strDefault, "Default"},
        {"", &strDownload, "Download"},
        {"", &strDisableAutoReplace, "&Disable Auto Replace"},
        {"", &strErrorOnLine, "error on line"},
        {"", &strFilesSearched, "files searched"},
        {"", &strMatchesFoundIn, "matches found in"},
        {"", &strMatches, "matches"},
        {"", &strFilesExcludedByFilters, "files excluded by filters"},
        {"", &strRefresh, "Refresh"},
        {"", &strStop, "Stop"},
        {"", &SelectedCapt, "&Selected"},
        {"", &strAIEngines,
         "Claude Fable\r\nClaude Opus thinking\r\nClaude Sonnet thinking\r\nClaude Haiku\r\nOpenAI "
         "GPT Astra\r\nOpenAI GPT Sol\r\nOpenAI GPT Terra\r\nOpenAI GPT Luna\r\nGoogle Gemini 3 "
         "Pro\r\nGoogle Gemini 3 Flash"},
        {"", &strOpenManyDocuments, "You are about to open %d documents at once. Continue?"},
        {"", &strPluginInstalled,
         "The plug-in %s was installed. It is available after the program restarts."},
        {"", &strPluginInstallFailed, "The plug-in package %s could not be installed."},
        {"", &strPluginDisable, "Disable the plug-in %s?"},
        {"", &strPluginDisabled,
         "The plug-in %s is disabled. It is unloaded when the program restarts."},
        {"", &strPluginRemove, "Remove the plug-in %s?"},
        {"", &strPluginRemoved, "The plug-in %s was removed."},
        {"", &strLiveSyntaxCheck, "Live syntax check"},
        {"", &strLiveSyntaxCheckFailed, "The live syntax check could not be run."},
        {"", &strPHPSyntaxCheckFailed, "The PHP syntax check could not be run: %s"},
        {"", &strFormatError, "The code could not be formatted:\r\n%s"},
        {"", &strFormatErrorOnLine, "The code could not be formatted: error on line %d."},
        {"", &strNoJavaScriptBlocks, "The document contains no JavaScript blocks."},
        {"", &strLayoutReset, "Reset the layout to its default?"},
        {"", &strLayoutSaveName, "Enter the name of the layout:"},
        {"", &strLayoutExists, "A layout named %s already exists. Replace it?"},
        {"", &strEdgeLaunchError, "The Edge browser could not be started."},
        {"", &strToolNeedsOpenFile, "This tool works on the open file. Open a file first."},
        {"", &strFtpTransferInProgress,
         "A file transfer is in progress. Please wait until it ends."},
        {"", &strFtpTransferAbort, "A file transfer is in progress. Abort it?"},
        {"", &strKeyTakenByMacro, "This key combination is used by the macro %s."},
        {"", &strDarkPrintColorless, "The dark theme prints without colours. Print anyway?"},
        {"", &strWordWrapLongLine, "Word wrap was turned off because a line is very long."},
    };
    return table;
}

void ApplyTranslation(const std::function<QString(const QString &Key)> &Translate)
{
    for (const TTextRow &row : TextTable()) {
        if (!*row.Key)
            continue;
        const QString text = Translate(QString::fromLatin1(row.Key));
        *row.Text = text.isEmpty() ? QString::fromUtf8(row.English) : text;
    }
}

void ResetTexts()
{
    for (const TTextRow &row : TextTable())
        *row.Text = QString::fromUtf8(row.English);
}

QString FormatText(const QString &Text, const QStringList &Args)
{
    QString out;
    out.reserve(Text.size());
    int next = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= Text.size()) {
            out += c;
            continue;
        }
        const QChar k = Text.at(i + 1);
        if (k == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if ((k == QLatin1Char('s') || k == QLatin1Char('d')) && next < Args.size()) {
            out += Args.at(next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace foundation
