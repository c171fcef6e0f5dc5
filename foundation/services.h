#pragma once

// What the foundation needs of the subsystems above it: the document
// windows, the application shell and the file explorer install these hooks
// at start-up. Until they do, each hook does the least that keeps the
// foundation working (nothing, an empty answer, or a plain default), and
// tests install fakes.

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace foundation {

// Font style bits of a highlighter style.
inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeOut = 8;

struct TParserStyleColors {
    int Color = 0;     // background colour integer
    int FontColor = 0; // text colour integer
    int FontStyle = 0; // kFont... bits
    bool operator==(const TParserStyleColors &) const = default;
};

// One shared highlighter as the options see it: its token names and the
// colours of their styles. The editor's highlighter class implements it.
class TParserStylesAccess {
public:
    virtual ~TParserStylesAccess() = default;
    // The component name, such as "CSSParser" (it names the rule script).
    virtual QString ComponentName() const = 0;
    virtual int RuleCount() const = 0;
    virtual QStringList TokenNames() const = 0;
    virtual bool GetStyle(const QString &Name, TParserStyleColors &Out) const = 0;
    virtual void SetStyle(const QString &Name, const TParserStyleColors &Colors) = 0;
};

// Document windows and live preview.
struct TDocumentServices {
    std::function<void(const QString &NamePattern, const QString &Text, bool Modified)> NewDocument;
    std::function<QString()> GetActiveFileName;
    // The recovery form (untitled documents included) is the crash-recovery step's: it
    // says nothing itself and gives the reason of a failure in Why; the other form tells
    // the user. False when the list could not be written.
    std::function<bool(const QString &FileName, bool RecoveryForm, QString *Why)> SaveFileList;
    std::function<void(const QString &FileName, bool RecoveryForm)> LoadFileList;
    std::function<bool()> UseXhtmlSyntax;
    std::function<QString()> GetCurrentHtmlSpec;
    std::function<void(const QString &Markup)> InsertMarkup;
    std::function<void(const QString &Opening, const QString &Closing)> WrapWithTags;
    std::function<void(const QString &NewAttributes, const QString &RemovedAttributes,
                       bool KeepCaretInside)>
        UpdateTagAttributes;
    std::function<void(const QString &NewAttributes, const QString &RemovedAttributes,
                       const QString &Content)>
        UpdateTagAttributesAndContent;
};
TDocumentServices &DocumentServices();

// The application shell.
struct TShellServices {
    // Lists the main window fills before the options load.
    QStringList HtmlSpecNames;
    QStringList CssSpecNames;
    QStringList OpenFilterList; // name=masks
    QStringList SaveFilterList;
    QStringList FolderMappingList; // local prefix=URL
    bool DarkThemeFlag = false;
    bool SettingsExportFlag = false;
    QStringList StartupSwitches; // "-loglibrary", "-ftplog", ...

    // The ten shared highlighters, HTML, CSS, LESS, SASS, JS, XML, PHP,
    // Text, Markdown, SVG; null entries are skipped.
    std::function<QList<TParserStylesAccess *>()> AllParsers;
    std::function<void(TParserStylesAccess &Parser)> InitParserScript;
    std::function<void()> SetGeneralColorsDarkOrLight;
    // A changed filter list becomes the filter text of the open or save dialogs.
    std::function<void(const QString &Filter)> SetOpenDialogFilter;
    std::function<void(const QString &Filter)> SetSaveDialogFilter;
    // Set only while a library scanner exists.
    std::function<void(const QString &LogFile)> SetLibraryScannerLog;

    // Hooks with working defaults.
    std::function<QString(const QString &CommaText, int Index)> GetCommaTextItem;
    std::function<QString()> GetIndentText;
    std::function<QString(const QStringList &List)> NameValuesToFilter;
    std::function<QSize()> DesktopSize;
    std::function<bool(const QString &Family)> FontExists;
    std::function<bool(const QString &Url)> OpenUrl;
    // Opens a file, address or program with its parameter line and tells the
    // user in words why it could not be opened; unset: OpenUrl alone.
    std::function<bool(const QString &FileName, const QString &Parameters)> ShellOpenFile;
};
TShellServices &ShellServices();

// The file explorer panel; the hooks are empty while the panel does not exist.
struct TFileExplorerServices {
    std::function<void()> RememberLastFolder;
    std::function<void()> RememberProjectLastFolder;
    std::function<int()> SplitterPercent;
    std::function<bool()> ProjectChecked;
    bool Exists() const { return bool(SplitterPercent); }
};
TFileExplorerServices &FileExplorerServices();

// Restores every hook to its default (start-up, and tests).
void ResetServices();

// The comma-text rules of the defaults: items separated by commas or
// blanks, double quotes around items that hold them ("" for a quote).
QStringList SplitCommaText(const QString &CommaText);
QString JoinCommaText(const QStringList &Items);

} // namespace foundation

// ---- Document windows and the active editor, for crash recovery and the tag dialogs ----
// The document windows and the shell implement these small interfaces; the
// state behind them lives in mz_recovery.cpp.

namespace foundation {

// One document window, as crash recovery reads and clears it.
class TChildFormAccess {
public:
    virtual ~TChildFormAccess() = default;
    // Untitled documents have a name that begins with "*".
    virtual QString FileName() const = 0;
    virtual QString Caption() const = 0;
    // The document's encoding index (0 ANSI, 1 UTF-8, 2 UTF-8 without BOM, 3 UTF-16).
    virtual int TextEncoding() const = 0;
    // False while the window's editor has no document behind it.
    virtual bool HasEditSource() const = 0;
    virtual bool Modified() const = 0;
    // The editor's whole text, lines joined by CR LF with one trailing CR LF.
    virtual QString EditorText() const = 0;
    // Set by the window whenever the document changes; cleared by recovery.
    virtual bool RecoveryDirty() const = 0;
    virtual void SetRecoveryDirty(bool Value) = 0;
    // Writes caret, bookmarks and (unless SkipFolding) folding into memory.ini.
    virtual void SaveFileState(bool SkipFolding) = 0;
    // For copying a big document a piece at a time: the length of its text (characters
    // and breaks of two, as EditorText counts them; -1 when unknown), a number that
    // changes with every change of the text, and the text from the character Char of
    // line Line on, about MaxChars long, its lines joined by Break with none after the
    // last line. Line and Char move past what was given; Line becomes -1 at the end.
    virtual qint64 TextLength() const { return -1; }
    virtual quint64 TextVersion() const { return 0; }
    virtual QString TextSlice(int &Line, int &Char, int MaxChars, QStringView Break) const
    {
        (void)Char;
        (void)MaxChars;
        (void)Break;
        Line = -1;
        return QString();
    }
};

// The editor's block selection mode that selects both stream and block.
inline constexpr int kBlockSelModeBoth = 3;

// The active editor, as the tag dialogs read and change it. Positions are
// linear offsets in which every line break counts as 2.
class TActiveEditorAccess {
public:
    virtual ~TActiveEditorAccess() = default;
    virtual QString SelText() const = 0;
    virtual QString Text() const = 0;
    virtual int SelStart() const = 0;
    virtual int SelLength() const = 0;
    virtual int BlockSelMode() const = 0;
    virtual void SetBlockSelMode(int Mode) = 0;
    virtual void ClearAllBookmarks() = 0;
    virtual void SelectAll() = 0;
    // Replaces the selection as one undo step.
    virtual void SetSelText(const QString &Text) = 0;
};

// Caret-context features the shell runs; the tag dialogs refresh the inspector.
inline constexpr unsigned kCodeFeatureInspector = 1u << 0;

struct TChildFormServices {
    // The window manager, in tab order.
    std::function<int()> GetFormCount;
    std::function<TChildFormAccess *(int Index)> GetChild;
    // The active document's editor, null when no document is open.
    std::function<TActiveEditorAccess *()> GetEditor;
    // Reads the recovery dock layout into memory and queues its loading.
    std::function<void(const QString &FileName)> LoadRecoveryLayoutDelayed;
    // Brings back what else the recovered session had (its project, its
    // panels, the document it was working in) from the recovery folder,
    // which is deleted right after the call.
    std::function<void(const QString &Folder)> LoadRecoverySession;
    // Hides and frees the splash screen when it is shown.
    std::function<void()> HideSplashScreen;
    std::function<QString()> GetAssetsBrowseDir;
    std::function<void(const QString &Folder)> SetAssetsBrowseDir;
    std::function<void(unsigned Features)> InvokeCodeFeatures;
    // The current interface language; defaults to the option.
    std::function<QString()> GetInterfaceLanguage;
};
TChildFormServices &ChildFormServices();

// Set by the document windows when tabs open, close or move; cleared by the
// recovery step.
extern bool TabsChanged;

// Back to the defaults (start-up, and tests).
void ResetChildFormServices();

} // namespace foundation
// ---- end of document windows and the active editor ----
