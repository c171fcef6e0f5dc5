#pragma once

// What the document windows need of the subsystems above them: the main window
// and its data module (the shell), search, publishing, plug-ins and the AI
// assistant. Each of them installs its part at start-up; until it does, every
// hook does the least that keeps documents working headless and in tests (a
// plain list of windows, no dock site, silent status panes, no signals).

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace editor {
class TCustomEasyEdit;
class TEasyEditorParser;
} // namespace editor

namespace foundation {
class TEncoding;
} // namespace foundation

class QPainter;
class QWidget;

namespace documents {

class TChildForm;

// ---------------------------------------------------------------------------
// The ordered list of document windows and the active one. The shell owns the
// program's list (its window manager derives from this and keeps the tab
// order of the document area); this base is a complete list on its own.

class TChildFormList {
public:
    virtual ~TChildFormList() = default;
    // Appends a window unless it is listed already.
    virtual void AddForm(TChildForm *Form);
    // Takes a window out of the list (it is being destroyed).
    virtual void CloseForm(TChildForm *Form);
    virtual int GetFormCount() const;
    // In tab order; null out of range.
    virtual TChildForm *GetChild(int Index) const;
    virtual TChildForm *ActiveChild() const { return FActive; }
    virtual void SetActiveChild(TChildForm *Form);
    int IndexOf(const TChildForm *Form) const;

protected:
    std::vector<TChildForm *> FForms;
    TChildForm *FActive = nullptr;
};

// The list in use: the shell's once installed, else a default one.
TChildFormList &FormManager();
// Null puts the default back.
void SetFormManager(TChildFormList *Manager);

// ---------------------------------------------------------------------------
// The shell: main window, dock site, data module, status bar and program flags.

// A flag written on the main thread and read by worker threads (the search and
// glob workers stop when the program closes). It copies like a bool, so the hooks
// can still be put back as a whole.
class TThreadFlag {
public:
    TThreadFlag(bool Value = false) : FValue(Value) {}
    TThreadFlag(const TThreadFlag &Other) : FValue(Other.FValue.load()) {}
    TThreadFlag &operator=(const TThreadFlag &Other)
    {
        FValue.store(Other.FValue.load());
        return *this;
    }
    TThreadFlag &operator=(bool Value)
    {
        FValue.store(Value);
        return *this;
    }
    operator bool() const { return FValue.load(); }

private:
    std::atomic<bool> FValue;
};

// The shell puts the defaults back (ResetDocumentHooks) before its main window
// goes away: document windows freed with it call some of these as they go.
struct TShellHooks {
    // --- Dock site ------------------------------------------------------------
    // Puts a new document window into a dock panel of the document area as the
    // last tab of the active document's zone. The default leaves the window
    // free standing (shown as its own window when it is shown).
    std::function<void(TChildForm *Form, bool NotYetVisible)> DockDocumentWindow;
    // True while the window sits in a dock panel.
    std::function<bool(const TChildForm *Form)> IsDocked;
    // The panel's tab caption and hint changed.
    std::function<void(TChildForm *Form, const QString &Caption, const QString &Hint)>
        SetPanelCaption;
    // Closes the window's dock panel. The window finishes closing after it (the
    // panel's handler may also set FlagTabClosing and call FormClose itself).
    std::function<void(TChildForm *Form)> ClosePanel;
    // Brings the window's panel forward in its zone (and its top-level window).
    std::function<void(TChildForm *Form)> ShowPanel;

    // --- Main window ----------------------------------------------------------
    // The program's title, for the captions of the questions documents ask.
    QString ProgramTitle = QStringLiteral("Corvane");
    std::function<void()> UpdateAppTitle;
    // A document window closed; WasActive when it was the active one.
    std::function<void(bool WasActive)> ClosedWindow;
    // The Insert key state and the bookmark commands follow the active document.
    // Left empty by the program: this desktop has no keyboard Insert lock to
    // set, and all editors share one overwrite state.
    std::function<void()> RefreshKeyboard;
    // Ticks bookmark command Number (0 to 9) and its toolbar button.
    std::function<void(int Number, bool Checked)> CheckBookmarkAction;
    std::function<void()> ActiveWindowChanged;
    // Gives the active document's editor the keyboard focus.
    std::function<void()> SetEditorFocus;
    // The next value of the navigation history counter shared by the navigate-back
    // marks of every document (default: a counter of this subsystem).
    std::function<uint32_t()> GetNavBackItemCounter;
    // Begin/end of a bar-manager update around batches of window changes. Left
    // empty by the program: its toolbars repaint once per event anyway.
    std::function<void()> BeginBarUpdate;
    std::function<void()> EndBarUpdate;
    // Command states for the active document (the command module's ManageActns).
    std::function<void(bool Full)> ManageActns;
    // Whether the recently-closed list holds a document (Reopen Closed Tab).
    std::function<bool()> HasClosedTabs;
    // Re-runs caret-context features (bit 1 inspector, 2 code explorer, 16
    // completion, 32 CSS toolbar, 64 document refresh, 128 related styles).
    std::function<void(unsigned Features)> InvokeCodeFeatures;
    // The caret or selection of the active document moved; the shell brings
    // the tools that follow the caret up to date.
    std::function<void(TChildForm *Form)> CaretMoved;
    // Empties the inspector panel when it is shown.
    std::function<void()> ClearInspector;
    // The Open and Save dialogs; empty results mean cancelled.
    std::function<QStringList(const QString &Folder)> OpenFilesDialog;
    // Save As: Title, suggested name (a full path or a bare name), default folder
    // and the encoding index to start at; returns the chosen name (empty when
    // cancelled) and the chosen encoding index.
    std::function<QString(const QString &Title, const QString &Suggested, const QString &Folder,
                          int &EncodingIndex)>
        SaveAsDialog;
    // Refreshes the file explorer panel when it is shown (after Save As).
    std::function<void()> RefreshFileExplorer;
    // The previews of a file shown anywhere are refreshed.
    std::function<void(const QString &FileName)> RefreshVisiblePreviews;

    // --- Live preview -------------------------------------------------------------
    // The tick of a main-window command that follows a window's state
    // ("ActPreviewRulers", "ActPreviewSynch").
    std::function<void(const QString &Command, bool Checked)> SetCommandChecked;
    // The address a preview loads for a document of DocType: mapped to the
    // web server when folder mappings are on; a PHP document's local page
    // becomes the page that explains why it needs a server. The default does
    // exactly that.
    std::function<void(QString &Address, int DocType)> PrepareWebserverIfNeeded;
    // Asks for one line of text; false when cancelled. Default: an input dialog.
    std::function<bool(const QString &Prompt, QString &Value)> InputQuery;
    // Picks an existing file; empty when cancelled. Default: a file dialog.
    std::function<QString(const QString &Title, const QString &Filter, const QString &Folder)>
        OpenFileDialog;
    // The pages style sheets are previewed in, most recent first; the shell
    // keeps the list with the window environment. Default: a list of its own.
    std::function<QStringList &()> CssPreviewPages;

    // --- Status bar -----------------------------------------------------------
    std::function<void(int Col, int Line)> SetStatusPosition; // both 1-based
    std::function<void(qint64 Size)> SetStatusSize;
    std::function<void(bool Modified)> SetStatusModified;
    std::function<void(const foundation::TEncoding *Encoding)> SetStatusEncoding;
    // Does nothing while a macro is being recorded (the shell decides).
    std::function<void(const QString &Text, bool Highlight)> SetStatusMessage;

    // --- Data module ------------------------------------------------------------
    // The shared highlighter of a component ("CSSParser", "HTMLParser", ...),
    // its rule script loaded on first use. Default: one instance per name owned
    // by this subsystem, loaded through the editor's InitParserScript.
    std::function<editor::TEasyEditorParser *(const QString &ComponentName)> SharedParser;
    // The recently closed documents (names beginning with "*" are ignored).
    std::function<void(const QString &FileName)> AddToClosedTabsList;
    std::function<void(const QString &FileName)> RemoveFromClosedTabsList;
    // The invalid-syntax mark of a file (the syntax checker's line mark).
    std::function<void(const QString &FileName)> ClearInvalidSyntaxLine;

    // --- Program-wide flags ---------------------------------------------------
    TThreadFlag MainWindowClosing = false; // set on the main window's close
    bool ClosingSeveral = false;    // Close All, Close Other
    bool NoToAll = false;           // chosen during a Close All / exit
    bool DarkTheme = false;
    bool BlockSelectMode = false; // the Block Select Mode command (not stored)
    // Raised by the go-to-anything window while it is shown: the document window
    // then leaves the keyboard focus where it is.
    int FocusBlockCounter = 0;
    // Set by the macro recorder when a save happened while it records the window.
    std::function<void(TChildForm *Form)> NoteMacroSave;

    // --- History lists ------------------------------------------------------------
    // The Reopen (most recent first, 12 entries) and Open From (folders) lists;
    // the shell keeps them with the window environment and shows them as menus.
    QStringList ReopenList;
    QStringList OpenFromList;
    // The lists changed. Left empty by the program: its menus read the lists
    // each time they open.
    std::function<void()> HistoryListsChanged;

    // --- Shared routines of the shell -------------------------------------------
    // Its most-recent-list routine (the entry moves or goes to the top, the
    // list keeps MaxCount entries) and its screen scaling. Until the shell
    // installs them, an entry simply goes on top of the trimmed list and
    // nothing is scaled.
    std::function<void(QStringList &List, const QString &Text, int MaxCount)> AddToHistoryList;
    std::function<int(int Value)> ScaleForDPI;
    // Paints one of the preview's pixel rulers into its box (Horizontal: the
    // one above the page). Until the shell installs it the box stays blank.
    std::function<void(QWidget *Box, bool Horizontal)> PaintPreviewRuler;
};
TShellHooks &ShellHooks();

// ---------------------------------------------------------------------------
// Files, projects and publishing.

struct TPublishingHooks {
    // Fetches a remote "FTP::" document on the FTP thread and calls OnFinished on
    // the main thread with its text. Not set: remote names cannot be opened.
    using TFtpFinished = std::function<void(const QString &FileName, const QString &Text,
                                            const foundation::TEncoding *Encoding, bool Silent)>;
    std::function<void(const QString &RemotePath, TFtpFinished OnFinished, bool Silent)>
        FtpOpenText;
    // Uploads a remote document (TMirovel.SaveFileFtp) from Copy, a private
    // temporary file holding the bytes a local save writes, which the hook
    // then owns. Not set: remote saves fail.
    std::function<void(const QString &Name, TChildForm *Form, const QString &Copy)> SaveFileFtp;
    // Queues a saved file of the current project for re-indexing.
    std::function<void(const QString &FileName)> RescanProjectFile;
};
TPublishingHooks &PublishingHooks();

// ---------------------------------------------------------------------------
// Plug-ins, the AI assistant and the coding agents.

// A snippet of the snippet library: the text before the caret (or the
// selection) and the text after it, which may be empty.
struct TSnippet {
    QString Title;
    QString Contents1;
    QString Contents2;
    QString ShCut;
    QString Callword; // the word typed to expand it as a code template
};

struct TPluginHooks {
    // Runs the handlers of a document signal ("document_open", "modified", ...).
    std::function<void(const QString &Name, TChildForm *Form)> FireDocumentSignal;
    // A window's file is being read: the bytes read so far and the file's size
    // (its editor's OnFileLoad event).
    std::function<void(TChildForm *Form, int Pos, int Size)> FileLoadProgress;
    // The library's snippets flagged as editor code templates, in library order.
    // Not set: there are none.
    std::function<std::vector<TSnippet>()> GetTemplateSnippets;
    // Replaces every prompt token of a snippet by the user's answer, asking each
    // distinct prompt once; Cancelled when the user cancels. Not set: the text
    // stays as it is.
    std::function<QString(const QString &Text, bool &Cancelled)> ExpandSnippetPrompts;
    // "gutter_image": a line's custom gutter image is about to be drawn. Set
    // before windows open; windows made without it draw no custom images.
    std::function<void(TChildForm *Form, int Char, int Line, int Left, QPainter &Canvas, int Height,
                       int Width, int Top)>
        FireGutterImageSignal;
};
TPluginHooks &PluginHooks();

struct TAssistantHooks {
    // The chat panel follows whether the editor has a selection.
    std::function<void()> SelectionUpdated;
    // Tells a running agent server that the selection changed.
    std::function<void()> ClaudeCodeSelectionPing;
};
TAssistantHooks &AssistantHooks();

// Every hook back to its default, the program flags cleared and the lists
// emptied (start-up, and tests).
void ResetDocumentHooks();

// ---------------------------------------------------------------------------
// Small shared routines.

// Moves Text to the top of a most-recent list, or inserts it there, then trims
// the list to MaxCount entries when MaxCount is above 0 (the shell's routine).
void AddToHistoryList(QStringList &List, const QString &Text, int MaxCount);

// The shared highlighter of a component, through the installed hook.
editor::TEasyEditorParser *SharedParser(const QString &ComponentName);

// Fires a plug-in document signal when a plug-in host is installed.
void FireDocumentSignal(const QString &Name, TChildForm *Form);

// Value scaled from 96 dots per inch to the screen's, rounded (the shell's routine).
int ScaleForDPI(int Value);

// The rule of PrepareWebserverIfNeeded's default (see TShellHooks).
void PrepareWebserverAddress(QString &Address, int DocType);

} // namespace documents
