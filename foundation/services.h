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
    std::function<void(const QString &FileName, bool RecoveryForm)> SaveFileList;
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
