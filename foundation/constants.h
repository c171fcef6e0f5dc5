#pragma once

// Program-wide option variables with their defaults, the program folders,
// the product addresses, the supported file types and the parser list.

#include "foundation/colorutils.h" // kNoColor

#include <QList>
#include <QString>
#include <QStringList>

namespace foundation {

class TParserStylesAccess;

inline constexpr int kProgramMajorVersion = 7;
inline constexpr int kProgramMinorVersion = 0;
// The build of this source; recorded as "VersionRun7" when the program was
// started without its version set (GetFileBuildNumber gives 0 then).
inline constexpr int kProgramBuildNumber = 300;

// Every option lives below this key of the current user.
inline constexpr char kOptionsKey[] = "\\Software\\Vendrel\\Corvane\\7.0\\";
inline constexpr char kCommonKey[] = "\\Software\\Vendrel\\Common";

// A remembered window rectangle; Known is set once it was read or placed.
struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool Known = false;
    bool operator==(const TWindowRect &) const = default;
};

struct TGeneralOptions {
    bool ShowWelcome = true;
    int FilexSplitter = 35;
    QString FilexDirectory;
    int FilexView = 0;
    int FilexFileSort = 0;
    QString FilexTreeRoot;
    QString FilexFilter = QStringLiteral("*");
    bool FilexProject = false;
    bool ShellMenu = false;
    bool ViewDetails = false;
    bool FTPViewDetails = false;
    bool ShowHiddenFiles = true;
    int ftpMainPanelLeftRatioPercent = 50;
    int ftpMainLocalView = 1;
    int ftpMainLocalSort = 0;
    int ftpMainLocalFirstColWidth = 0;
    int ftpMainRemoteView = 1;
    int ftpMainRemoteSort = 0;
};

struct TSettingsOptions {
    int PreviewTimer = 3;
    bool ClickableURL = false;
    bool WordWrap = false;
    bool HighlightBrackets = true;
    bool HighlightTokens = true;
    bool HighlightSelectedWord = true;
    bool CodeCollapse = false;
    bool CodeCollapse2 = false;
    bool MiniMap = true;
    bool IndentLinesVisible = true;
    bool HiddenCharacters = false;
    bool CursorTraverse = false;
    bool AutoIndent = true;
    bool SmartTabs = false;
    int BlockIndent = 4;
    int TabSize = 4;
    bool TabIndent = true;
    bool TabsToSpaces = true;
    bool SmartHome = false;
    bool ShowGutter = true;
    bool ShowMargin = true;
    bool LineNumbers = true;
    bool HighlightSyntax = true;
    int Margin = 90;
    int LMargin = 2;
    bool HighlightFocused = true;
    bool HighlightBookmarked = true;
    bool LeaveTrailSpaces = false;
    int UIStyle2 = 0;
    bool LockToolbars = false;
    QString DocType = QStringLiteral("CSS");
    bool WrapLongLines = true;
    bool PrintHighlighted = true;
    bool BlackAndWhite = false; // stored as "Black&White"
    bool PrintLineNumbers = false;
    bool NoSavePrev = true;
    int StartOpen = 0;
    int OpenDocIndex = 0;
    int ExitSave = 0;
    bool NotifyFind = true;
    bool CloseFind = false;
    bool FindEntireScope = false;
    bool FindWrap = false;
    bool CloseFindInFiles = true;
    bool FindAdvanced = true;
    bool AutoReplace = true;
    bool RememberBookmarks = true;
    bool RememberCursorPos = true;
    bool RememberPreviewFile = true;
    QString SelectedProject;
    bool TidyErrorsOnly = false;
    bool SmartButton = true;
    bool AutoComplete = true;
    int AutoCompleteDelay = 1000;
    bool InspectorSort = false;
    bool ExplorerSwitch = true;
    bool ExplorerSort = false;
    bool CurlyBracketAutoComplete = true;
    bool CurlyBracketAutoIndent = true;
    bool SquareBracketAutoComplete = true;
    bool optRoundBracketAutoComplete = true;
    bool SingleQuoteAutoComplete = true;
    bool DoubleQuoteAutoComplete = true;
    bool ReindentOnPaste = true;
    bool ShowTabClose = true;
    bool FindDocked = true;
    bool FindCurrentProjectPreselected = false;
    QString ActionStat;
    bool InlineColorPreview = true;
    // The notification feed and the version service; empty: never asked.
    QString NotificationURL;
    QString UpdateCheckURL;
    // The maker's AI service and account service; empty: AI commands and
    // sign-in stay off and nothing is sent anywhere.
    QString AIServiceURL;
    QString AccountServiceURL;
};

// The twelve editor colours, kept once for the light and once for the dark theme.
struct TEditorColors {
    int FocusedColor = 0;
    int BookmarkedColor = 0;
    int ErrorLineColor = 0;
    int BracketMatchColor = 0;
    int BlockMatchColor = 0;
    int BlockMatchErrorColor = 0;
    int SelectedMatchColor = 0;
    int MarginColor = 0;
    int GutterColor = 0;
    int LineNumberColor = 0;
    int FmtMarkColor = 0;
    int IndentLineColor = 0;
    bool operator==(const TEditorColors &) const = default;
};
TEditorColors LightEditorColors();
TEditorColors DarkEditorColors();

struct THTMLOptions {
    bool AutoComplete = true;
    bool AutoIndent = true;
    bool UpperCaseTags = false;
    bool UpperCaseTagNames = false;
    bool UseStrong = false;
    bool UseEm = false;
    bool UseDoctype = true;
    QString HTMLSpec = QStringLiteral("HTML 5");
};

struct TCSSOptions {
    QString CSSSpec = QStringLiteral("CSS Actual");
    int RuleFormat = 1;
    bool CompleteBraces = true;
    bool CSSSelSeparate = false;
    bool CSSSelCategorize = false;
    bool CSSExGetVarReferences = false;
    bool AutoToolbar = false;
    bool InsertEmptyLine = true;
};

struct TToolsOptions {
    QString IExplore;
    QString FireFox;
    QString Opera;
    QString Chrome;
    QString Edge;
    int Default = 0;
    bool NoDebugger = true;
    bool UseMappings = true;
    bool PreviewToolbar = true;
    bool PreviewRulers = true;
    bool PreviewSynch = false;
    bool PreviewWinRulers = true;
    bool PreviewTabs = true;
    int PreviewBrowser = 1; // one byte wide
    int PreviewWinSize = 0;
    bool HidePanels = false;
    bool SpellAutoCheck = false;
    bool WatchClipboard = true;
    QString MacroLastUsed;
    bool RefreshPreviewOnSave = true;
    // Raw HTML in Markdown reaches the preview page only when the user allows it.
    bool MarkdownRawHtml = false;
    QString DiffPath;
    QString AIEngine;
    int AICreditsLeft = 0;
    bool AIShowPreview = true;
    bool AIPreviewPreferDiff = false;
    QString AIUserContext;
    bool AIRememberAddFileSelection = false;
    bool AIEnableTools = true;
    int AIToolsReadPermission = 1;
    int AIToolsWritePermission = 1;
    int AIToolsSearchPermission = 1;
    int AIToolsBrowsePermission = 1;
    QString AICurrentConversationFile;
    QString AccountUsername;
    // Kept in the secret store, never in the settings files.
    QString AccountPassword;
    QString AccountToken;
    bool AutoLoginIfLoggedOut = false;
};

struct TFontOptions {
    QString Name = QStringLiteral("Courier New");
    int Size = 10;
};

struct TFilesOptions {
    int OnChanged = 0;
    // Line breaks of saved documents: LF, the native form here (0 CR LF, 1 LF, 2 CR).
    int TextFormat = 1;
    bool AnsiUtf8 = false;
    int DefaultEncoding = 2;
    QString BackupDir;
    bool Backups = false;
    bool CrashRecovery = true;
    QString Associations = QStringLiteral("css,scss,less,php,xml,md");
};

struct TProgramOptions {
    // General, besides the table: window rectangles and start-up values.
    TWindowRect MainWindow;
    TWindowRect AIAddFile;
    TWindowRect AIPreview;
    QString OpenDlgDir;
    bool HideSplashScreen = false;
    QString InterfaceLanguage = QStringLiteral("English");
    int LastBuildRun = 0;           // the build that saved the settings last
    bool FirstRunOfVersion = false; // no build of this major version ran before
    TGeneralOptions General;

    QString DefTemplate;
    QString TempDir; // preview temporary folder
    TSettingsOptions Settings;

    TEditorColors Colors = LightEditorColors();
    TEditorColors ColorsDark = DarkEditorColors();
    THTMLOptions HTML;
    TCSSOptions CSS;
    QString DefPreview;
    TToolsOptions Tools;
    TFontOptions Font;
    TFilesOptions Files;

    // Shown in data\preview.ini, not in the settings.
    bool PreviewIE = false;
};

// The options of this run.
extern TProgramOptions Options;
// Back to the defaults (tests, and a fresh start).
void ResetOptions();

// Set by the shell before the folders are resolved: settings/settings.dat
// exists beside the program.
extern bool PortableMode;

// The program's folders, each with a trailing "/" (InitAppFolders).
struct TAppFolders {
    QString Base;
    QString LayoutsFolder;
    QString SettingsFolder;
    QString PluginsFolder;
    QString PluginsToInstallFolder;
    QString TemplatesFolder;
    QString LogsFolder;
    QString TempFolder;     // private temporary files
    QString RecoveryFolder; // crash-recovery copies, inside TempFolder
};
extern TAppFolders AppFolders;

// The maker's web addresses; data/product.dat can override them.
struct TProductURLs {
    QString strURLGeneral = QStringLiteral("https://www.vendrel.com/corvane/");
    QString strURLSupport = QStringLiteral("https://www.vendrel.com/corvane/support/");
    QString strURLForum = QStringLiteral("https://www.vendrel.com/forum/");
    QString strURLCompany = QStringLiteral("https://www.vendrel.com/");
    QString strURLHelp = QStringLiteral("https://www.vendrel.com/corvane/help/");
    QString strURLTwitter = QStringLiteral("https://twitter.com/vendrel");
};
extern TProductURLs ProductURLs;

struct TSupportedFileType {
    QString Name;
    QString Extensions; // comma-separated, without dots
    int DocType = 0;
    int ParserDataIndex = -1;
    bool SeparateAssoc = false;
};
extern QList<TSupportedFileType> SupportedFileTypes;

struct TParserData {
    QString ParserName;
    QString CustomParser;                  // a custom rule script, empty for the built-in one
    TParserStylesAccess *Parser = nullptr; // shared highlighter, not owned
};
extern QList<TParserData> ParserList;

} // namespace foundation
