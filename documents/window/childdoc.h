#pragma once

// The document behind a document window, without any widget: its name and
// caption, type code, encoding, file age and flags, the edit source (shared by
// every view of the document), and the rules that decide its type, its
// highlighter and token lists, its size thresholds and what closing it asks.
// TChildForm adds the editor view, the tabs and the timers on top of it, so the
// rules here are tested without showing anything.

#include "foundation/services.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace editor {
class TCustomEasyEditSource;
class TEasyEditorParser;
class TEasyStrings;
struct TEasyPassReader;
} // namespace editor

namespace foundation {
class TEncoding;
}

namespace platform {
class ConfinedFolder;
}

namespace documents {

// Document type codes.
inline constexpr int dtNone = 0;
inline constexpr int dtHTML = 1;
inline constexpr int dtXML = 2;
inline constexpr int dtCSS = 3;
inline constexpr int dtJavaScript = 4;
inline constexpr int dtText = 7;
inline constexpr int dtPHP = 9;
inline constexpr int dtSass = 19;
inline constexpr int dtLess = 20;
inline constexpr int dtSVG = 22;
inline constexpr int dtMarkdown = 23;

// Size thresholds of a new window, in characters of its longest line.
inline constexpr int kHugeWordWrapLine = 1000000;
inline constexpr int kHugeDynamicLine = 30000;
// Texts longer than this defer their status refresh to a pause in typing.
inline constexpr int kLargeTextLength = 20480;
// A type that did not change keeps its highlighter on texts at least this long.
inline constexpr qint64 kReparseLimit = 1048576;

// What a type brings: its highlighter component, the token classes the live
// spell checker reads and those that count as strings. Unchanged lists keep
// what the window's previous type set.
struct TDocTypeInfo {
    QString Parser;
    QStringList SpellTokens;
    bool SpellUnchanged = false;
    QStringList StringTokens;
    bool StringsUnchanged = false;
    bool SpecialWords = false; // built before the highlighter is attached
};
TDocTypeInfo DocTypeInfo(int DocType);

// The type of a document name: HTML for files of the browser cache folder
// "Content.IE5", else by extension (0 when no row matches).
int DocTypeForName(const QString &Name);

// Which of the four view tabs a type offers (Code, Preview, H-Split, V-Split);
// false when the type keeps the tabs as they were.
bool TabsForDocType(int DocType, bool (&Visible)[4]);
// The preview tabs make sense for the type at all.
bool CanUsePreviewTabs(int DocType);
// A page, opened mostly to be previewed: the browser's graphics are made ahead for it. Not
// a style sheet or XML, mostly edited without a preview, whose session would keep the
// graphics driver (some 60 MB) for nothing.
bool PreparesPreviewAhead(int DocType);

// Untitled documents: "Untitled" + a number + the extension of the name pattern
// ("*.css" gives Untitled1.css). The number is program-wide, counts up before
// every use and is never reused while the program runs.
QString NextUntitledCaption(const QString &NamePattern);
void ResetUntitledCounter(); // tests
// A document brought back with the caption number N: later ones count on from it.
void ReserveUntitledNumber(int N);

// The short name the dock tab shows for a caption.
QString ShortName(const QString &Caption);
// The hint of a document's dock panel: its name, or its caption when untitled,
// with the first "|" of a remote name shown as "/".
QString PanelHint(const QString &Name, const QString &Caption);

// What closing a modified window asks.
enum class TCloseAsk {
    Nothing,     // not modified, or No to All was chosen: close
    AnswerNo,    // another view keeps the text: close without asking
    SaveConfirm, // the four-button question (several modified documents closing)
    MessageBox,  // Yes, No, Cancel
};
TCloseAsk DecideCloseQuestion(bool Modified, bool NoToAll, bool ClosingMany, int ModifiedDocuments,
                              bool OtherViewShares);

// The text of Lines from the character Char of line Line on, about MaxChars long, its
// lines joined by Break and none after the last line; Line and Char move past it, Line
// to -1 at the end. A big text is copied this way a piece at a time; a copy that goes
// through all of it reads through Pass, so that it leaves nothing decoded behind.
QString ReadTextSlice(const editor::TEasyStrings &Lines, int &Line, int &Char, int MaxChars,
                      QStringView Break, editor::TEasyPassReader *Pass = nullptr);

class TChildDocument {
public:
    TChildDocument();
    virtual ~TChildDocument();
    TChildDocument(const TChildDocument &) = delete;
    TChildDocument &operator=(const TChildDocument &) = delete;

    // --- State ----------------------------------------------------------------
    QString FName = QStringLiteral("*.htm"); // local path, "FTP::..." or "*.ext"
    QString FCaption;
    QString PName; // preview address
    int DocType = dtNone;
    const foundation::TEncoding *TextEncoding = nullptr;
    qint64 FAge = 0; // file time stamp (ms since the epoch); 0 unknown
    bool NeedActivate = false;
    bool NeedRefresh = false;
    bool NeedRefreshForSync = false;
    // Counts the edits; previews outside the window compare it to what they showed.
    quint64 EditCount = 0;
    bool FlagIsDirty = false;
    bool FlagModifiedAfterTransfer = false;
    bool FlagNotYetActuallyVisible = true;
    bool FlagClosed = false;
    bool FlagTabClosing = false;
    bool FlagRefreshCollapseNeeded = false;
    bool ShouldCloseAfterFtpSave = false;
    bool HugeDisableDynamicHighlighting = false;
    bool HugeDisableWordWrap = false;
    bool TemporarilyDisableDynamicHighlighting = false;
    QString SilentSyntaxCheckHint;
    QStringList TempFiles; // deleted with the window
    // The folder of FName, held open since the file was opened or saved under
    // this name: what the AI tools and the coding agents reach the file
    // beneath, so that a folder name that leads elsewhere later is told
    // apart. Null for untitled and remote documents.
    std::shared_ptr<const platform::ConfinedFolder> HeldFolder;
    // Holds the folder of FName now (beneath the folder of an agent's scope
    // when one holds it, no link followed), or lets go of it.
    void HoldFolder();

    // --- Edit source ------------------------------------------------------------
    editor::TCustomEasyEditSource &EditSource() const { return *FSource; }
    std::shared_ptr<editor::TCustomEasyEditSource> SharedSource() const { return FSource; }
    // Another view's document becomes this window's; the old one is released.
    void ShareSourceOf(const TChildDocument &Other);
    bool SharesSourceWith(const TChildDocument &Other) const;
    // The number of windows showing this document (1 without other views).
    long ViewCount() const { return FSource.use_count(); }

    bool IsModified() const;
    void SetModified(bool Value);
    bool IsUntitled() const { return FName.startsWith(QLatin1Char('*')); }
    // The text as one string, every line followed by CR LF.
    QString TextWithBreaks() const;
    // Its length without building it.
    qint64 TextLength() const;
    // The length of the text as a save writes it: the breaks of the line-break setting
    // between the lines (one character each, two for CR LF), none after the last. What
    // the status bar shows as the document's size and what makes a document large.
    qint64 SavedTextLength() const;
    // The longest line, in characters, from the line store.
    int LongestLine() const;

    // --- Type ---------------------------------------------------------------------
    // Sets the type from the name and, when it changed (or ResetParser on a text
    // under kReparseLimit), the highlighter and the token lists. True when the
    // type changed.
    bool InitDocTypeCore(bool ResetParser);

    // --- Preview page and files --------------------------------------------------------
    // The preview address (PName) and the file behind it: the document itself,
    // a generated copy of the unsaved text, a remote document's mapped web
    // address, the page of a style sheet's rules or the Markdown page.
    bool FlagReloadWebBrowser = false; // the address changed: navigate, not reload
    int MarkdownYAMLFrontMatterLines = 0;
    // Brings the address and its file up to date (before every refresh, and
    // with ReWriteOnSave after a save, OldFName being the name before it).
    // Without WriteFile only the address is chosen: a window that shows no
    // preview keeps no preview file beside the document.
    void UpdatePreviewFile(bool ReWriteOnSave, const QString &OldFName, bool WriteFile = true);
    void GetPreviewFileName(bool ReWriteOnSave);
    // Deletes the generated preview file (FNameToCheck empty: the document's name).
    void RemovePreviewFile(const QString &FNameToCheck);
    // The user picked a preview source; empty lets the next update choose.
    void SetNewPreviewFile(const QString &NewPName);
    // A generated copy of the text for outside tools; its name, or empty when
    // it could not be written.
    QString SaveTempFile();
    // The page last written to the preview file when the browser can take it
    // in place of the page it shows (an HTML page); empty when it cannot. The
    // unsaved edits of the open style sheets a page links reach its preview
    // through the preview's page scheme (SetUnsavedPageResource), under the
    // sheets' own addresses.
    QString PreviewPageText;

    // --- Crash recovery ---------------------------------------------------------------
    // The document as the crash-recovery step reads and clears it.
    foundation::TChildFormAccess &RecoveryAccess();
    // Writes caret, bookmarks and (unless SkipFolding) folding into memory.ini;
    // the window implements it (it needs the view's first row).
    virtual void SaveFileState(bool SkipFolding) { (void)SkipFolding; }

protected:
    // Called by InitDocTypeCore; the window shows the type's tabs and colours.
    virtual void DocTypeChanged(int OldType) { (void)OldType; }
    virtual void HighlighterAttached(editor::TEasyEditorParser *Parser) { (void)Parser; }
    // The preview toolbar follows the type (its source box and widths).
    virtual void RefreshPreviewBar() {}
    // The text of the preview source box: a page chosen to show a style sheet in.
    virtual QString PreviewSourceText() const { return {}; }

private:
    void WriteDocumentPreviewFile();
    void WriteCssPreviewPage();
    void WriteMarkdownPreviewPage();

    class TAccess;
    std::shared_ptr<editor::TCustomEasyEditSource> FSource;
    std::unique_ptr<TAccess> FAccess;
};

} // namespace documents
