#pragma once

// The document window: an editor over the document's edit source, the preview
// area beside or below it, and the view tabs that switch between code, preview
// and the two split views. Windows are made only by CreateDocumentWindow
// (mz_documents), listed by the window manager and shown in the document area
// of the main window.

#include "documents/codedata/codedata.h"
#include "documents/editing/editprocs.h"
#include "documents/enabling/enabling.h"
#include "documents/preview/previewrules.h"
#include "documents/window/childdoc.h"
#include "foundation/myunicode.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabBar;

namespace platform {
class CheckedFile;
}

namespace editor {
class TEasyEdit;
class TCustomEasyEdit;
} // namespace editor

namespace documents {

class TPreviewEngine;
struct TBackgroundSave;
class TPreviewArea;
class TDocCompletion;

// The view tabs.
inline constexpr int kTabCode = 0;
inline constexpr int kTabPreview = 1;
inline constexpr int kTabHSplit = 2;
inline constexpr int kTabVSplit = 3;

// Set by plug-in scripts (TEditorSettings.LegacyWordNavigation); re-applied to
// every window through RefreshAllEditors.
extern bool LegacyWordNavigation;

class TChildForm : public QWidget, public TChildDocument {
public:
    explicit TChildForm(QWidget *Parent = nullptr);
    ~TChildForm() override;

    editor::TEasyEdit *Editor = nullptr;
    QTabBar *TabSet = nullptr;
    QSplitter *RzSplitter = nullptr;
    QWidget *PreviewPane = nullptr;
    QTimer RefreshTimer;
    QTimer PauseTimer;
    QTimer GiveMyCaretBackTimer;

    bool BlockEditorAutoFocus = false;
    bool FlagDblClick = false;
    bool WeakHint = false;
    // The editor's code templates were filled from the snippet library.
    bool TemplatesLoaded = false;
    // The document's indentation as pastes read it.
    TIndentStats IndentStats;
    // Rebuilds the word folds shortly after the text changed.
    QTimer FoldTimer;

    // --- Life cycle ---------------------------------------------------------------
    // Shows the window and its dock panel, and makes it the active document.
    void Show();
    void FormActivate();
    void FormDeactivate();
    // Asks about unsaved changes; CanClose comes back false when the window stays.
    void FormCloseQuery(bool &CanClose);
    // Closes through the dock panel once, then frees the window.
    void FormClose();
    // Runs the close question and closes; true when the window closed.
    bool CloseWindow();
    // Reads the per-file state (caret, bookmarks, folds) of the window's file.
    void LoadSettings();

    // --- View tabs ------------------------------------------------------------------
    void TabSetChange(int Index);
    int TabIndex() const;
    // The tab bar is shown when the PreviewTabs option is on and the type has a preview.
    void SetTabVisibility();
    bool CanUsePreviewTabs() const { return documents::CanUsePreviewTabs(DocType); }

    // --- Type and settings ------------------------------------------------------------
    void InitDocType(bool ResetParser);
    // Applies the program's editor options to the editor; with InitDType the type
    // and highlighter are set up again as well.
    void RefreshEditor(bool InitDType);
    // Position, size, modified and encoding panes of the status bar.
    void RefreshStatus();
    // Word wrap off for this window because of a very long line.
    void ForceWordWrapOff(bool Silent);
    // Large-text mode: status refreshes wait for a pause in typing.
    bool LargeTextMode() const { return FLargeTextMode; }

    // --- Saving and changes on disk ----------------------------------------------------------
    // False only when writing the file failed, or a changed file on disk was not
    // overwritten (the text is then still unsaved).
    bool SaveFile(const QString &aFilename, int aFileage, bool WillCloseAfterSave);
    void SaveFileAs(bool NoChDir);
    // The user's own Save: as SaveFile, but a document of BackgroundSaveChars or more has
    // its file made durable (synced and renamed over the old one) on a thread of its own
    // once every byte is written, while the window goes on taking keys. Those keys are not
    // in that save and leave the document modified. Done(saved) runs once the save ended,
    // at once when nothing went to the background.
    void StartSave(std::function<void(bool Saved)> Done);
    // A save whose file is still being made durable is waited for and finished (its
    // failure told, the document marked saved or not); false when it failed. Every other
    // save, and closing the window, wait for it first.
    bool WaitForSave();
    bool SaveRunning() const { return FSaving || FBackgroundSave != nullptr; }
    // Smaller documents are saved at once: their sync costs less than a thread's start.
    static qint64 BackgroundSaveChars;
    // For tests: runs on the thread that makes the file durable, before it does.
    static std::function<void()> BeforeBackgroundCommit;
    // The changed-on-disk check, after activation and after replacements on disk.
    void OnActivateTimer();
    // The file age of this window and of every other view of its document.
    void SetAgeForAllViews(qint64 Age);

    // --- Per-file state (memory.ini) ------------------------------------------------------
    void SaveFileState(bool SkipFolding) override;
    void LoadFileState();
    // The first row LoadFileState brought back (-1: none); the view keeps it
    // once the window has its size, rather than scrolling to the caret.
    int RestoredTopLine = -1;
    // Once the window has its size: the restored first row, or else the caret in view.
    void ShowRestoredView();
    // The text of the preview-file box and whether it shows its first entry.
    QString PreviewFileText() const { return FPreviewFile; }
    void SetPreviewFileText(const QString &Text) { FPreviewFile = Text; }

    // --- Editor notifications -----------------------------------------------------------
    void EditorSourceChanged(unsigned State);
    void EditorSelectionChanged();
    void EditorClick();
    void EditorDblClick();
    void EditorExit();
    // Pasted lines take the document's indentation (ReindentOnPaste).
    void EditorBeforePaste(QStringList &Lines);
    // True when the editor may take the keyboard focus back.
    bool NeedFocusToEditor() const;
    QString SyntaxCheckErrorHint() const { return SilentSyntaxCheckHint; }

    // --- Live preview: engines --------------------------------------------------------
    // The window's engine; the PreviewBrowser setting holds the last choice.
    TPreviewBrowser FormPreviewBrowser = pbWebkit;
    QAction *ActWebkit = nullptr;
    QAction *ActEdge = nullptr;
    QAction *ActIE = nullptr;
    QAction *ActDevTools = nullptr;
    // "View Page Source": the source of the page the preview shows, in a window.
    QAction *ActViewSource = nullptr;
    // Makes (or switches to) the engine of the PreviewBrowser setting, falling
    // back from Edge to Chromium to Internet Explorer; false when none exists.
    bool InitPreviewBrowser();
    void ShowPreviewBrowser();
    void HidePreviewBrowser();
    // Loads an address into the engine, keeping the page's scroll position
    // when asked.
    void WebBrowserNavigate(const QString &Url, bool SaveScrollPosition);
    // Reloads the page without the cache.
    void ReloadPreview();
    // The address the engine shows; empty without one.
    QString GetPreviewUrl() const;
    void RunPreviewScript(const QString &Script);
    void RunPreviewScriptFile(const QString &FileName);
    // The developer tools: beside the preview (Chromium) or in a window of
    // their own (Edge); with At, the element there is inspected.
    void OpenDevToolsPanel(const QPoint *At);
    void HideDevTools();
    // The engine, null until a preview view first needs one.
    TPreviewEngine *PreviewEngine() const { return FEngine.get(); }

    // --- Live preview: caret and preview in step ------------------------------------
    QAction *ActSynchronize = nullptr;
    QAction *ActXRay = nullptr;
    bool MarkdownPreviewSyncInProgress = false;
    bool IsSyncApplicable() const;
    // "Synchronize with Cursor" on or off (the setting and the main command
    // follow); the preview opens again, with or without the marking script.
    void SetSynchronize(bool On);
    // Marks the element at the caret (scrolls a Markdown preview to its block).
    void SyncPreviewToCaret();
    void SyncMarkdownPreview(bool Highlight);
    void ScrollMarkdownPreviewToCursor();
    // A style sheet's preview jumps to the sample of the rule at the caret.
    void SyncCssPreviewToRule();
    // Moves the caret to a linear position, with navigate-back marks, centred.
    void DoCursorSync(int Position);
    // A message of the preview's page script ("MZ Sync:", "MD Sync:").
    void ConsoleSyncMessage(const QString &Text);
    // An error a script of the preview page threw: unless the NoDebugger
    // option is on, the user goes on, stops the page's scripts, or stops them
    // and jumps to the line (TempTimer, OnTempTimer).
    void WebBrowserScriptError(const QString &Message, int Line, const QString &Source);
    void OnTempTimer();
    QTimer *TempTimer = nullptr;
    int TempJumpX = 0, TempJumpY = 0; // 0-based column and line of the jump

    // --- Live preview: toolbar, sizes, refreshing ----------------------------------------
    QWidget *Spacer = nullptr;
    QComboBox *cbxFileLocation = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *PaintBoxX = nullptr;
    QWidget *PaintBoxY = nullptr;
    QAction *ActOpenPreviewFile = nullptr;
    QAction *ActRefresh = nullptr;
    QAction *ActShowRulers = nullptr;
    QAction *ActCloseToolbar = nullptr;
    QAction *ActPreviewSizeFitToWindow = nullptr;
    QAction *ActPreviewSizeCustom = nullptr;
    int FCustomPreviewSizeWidth = 0;
    int FCustomPreviewSizeHeight = 0;
    // Refreshes the preview when its pane is shown; true when it did.
    bool RefreshIfPreviewVisible();
    // The refresh: the preview file brought up to date, then a new address
    // loaded (keeping the scroll position) or the page reloaded.
    void ActRefreshExecute();
    // The refresh that follows typing: the page shown takes the new text in
    // place when it can, keeping its pictures and scroll position on screen.
    void RefreshEditedPreview();
    // "1024 x 768 - Tablet"; an empty or unreadable text fits the window.
    void SetPreviewSize(const QString &SizeText);
    void UpdatePreviewPosition();
    // The part of the preview in sight in its scroll box, its window shown there only.
    void ClipPreviewToScrollBox();
    void FormResize();
    void SetRulersVisible(bool Visible);
    void SetPreviewToolbarVisible(bool Visible);
    // The source box confirmed (Enter, or a choice from its list).
    void PreviewSourceConfirmed();
    void ActOpenPreviewFileExecute();
    // The sizes and bookmarklets of the Tools menu (for the menus and tests).
    QMenu *PreviewToolsMenu() const;

    // --- Caret code data, command states and decorations -------------------------------
    // The language and word at the caret, computed once per caret position.
    TLanguageType GetCodeData(QString &Word, bool AdvancedTagStartSearchRequired);
    void ResetCodeDataCache();
    TCodeData &CodeData() { return *FCodeData; }
    // The enabled state of the commands for this document and its caret
    // (the cheap rows, and with FullCheck the rows that need the caret).
    std::vector<TCommandState> CommandStates(bool FullCheck);
    // Occurrences of the selected word are marked.
    bool FlagSelectionHighlighted = false;
    void DoHighlightSelectedWord(bool &Flag);
    void DoUnHighlightSelectedWords(bool &Flag);
    // Idle counting while the mouse rests over the editor.
    void StartCountingIdle();
    void StopCountingIdle();
    bool IdleCounting() const { return FIdleTimer != nullptr; }
    qint64 MouseIdleCounter = 0;

    // --- Completion ---------------------------------------------------------------------
    TDocCompletion &Completion() { return *FCompletion; }

    // The window that holds the focus-return and activation timers' target.
    static TChildForm *CurrentChild();

protected:
    void DocTypeChanged(int OldType) override;
    void RefreshPreviewBar() override;
    QString PreviewSourceText() const override { return FPreviewFile; }
    void HighlighterAttached(editor::TEasyEditorParser *Parser) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;

public:
    // The code features run after the paint of the key that asked for them, with
    // whatever else follows the caret in that frame.
    void InvokeCodeFeaturesLater(unsigned Features);

private:
    // What follows the caret beyond its paint (the command states, the code data at
    // the caret, the panels that show it) runs once per frame, after the paint of the
    // key that moved it: FullCheck also refreshes the states that read the code.
    void followCaretLater(bool FullCheck);
    void followCaret();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void RefreshTimerTimer();
    // A page whose preview shows while another window edits a style sheet it
    // links: the sheets it links that changed since its preview last looked
    // (the paths it links them by).
    QStringList LinkedSheetsChanged();
    quint64 FSheetsSeen = 0;
    // The page shown takes the present text of the sheets it links from
    // Sheets in place; reloaded when it cannot.
    void RefreshLinkedSheets(const QStringList &Sheets);

    void PauseTimerTimer();
    void GiveMyCaretBackTimerTimer();
    void FoldTimerTimer();
    // The mouse and key events that make, discard and extend the folds.
    void FoldingInput(QEvent *Event);
    void applyEditorOptions(bool DynamicOff);
    void applyColors(bool DynamicOff);
    bool dynamicHighlightingOff() const;
    // The save behind SaveFile and StartSave; with Done, the local file may be made durable
    // in the background, and Done is then taken (left empty) to run once it is.
    bool saveFile(const QString &aFilename, bool WillCloseAfterSave,
                  std::function<void(bool)> *Done);
    bool saveLocalFile(const QString &aFilename, std::function<void(bool)> *Done);
    bool completeBackgroundSave(TBackgroundSave &Job);
    // A window whose file one of the document's views is still making durable.
    bool savingFile() const;
    // Writes the text to FileName as every save writes it: the lines with the
    // TextFormat setting's breaks, none after the last, in the document's
    // encoding (asking first when its code page cannot hold every character).
    // False with Why empty when the user chose not to save, else with the reason.
    // With Job, the bytes go to Job's worker, which writes them and then makes the file
    // durable unless this fails; Version is the text's change count the file holds.
    bool writeSavedText(const QString &FileName, QString &Why, TBackgroundSave *Job = nullptr,
                        quint64 *Version = nullptr);
    bool startBackgroundWrite(const QString &FileName, TBackgroundSave &Job,
                              const foundation::TTextProducer &Text, QString &Why);
    // The same bytes in a private temporary file of their own, for an upload.
    bool writeRemoteCopy(QString &Copy, QString &Why);
    // A save is writing the file (it serves the event loop between its pieces).
    bool FSaving = false;
    // The text holds a date, time or include block to rewrite before the save.
    bool FSaveMarkers = false;
    // The changed-on-disk check found no change: tells once that the file
    // was deleted behind the document, which then counts as modified.
    void noteFileGone();
    bool keepsEveryCharacter(const foundation::TTextProducer &Text);
    // The file being made durable on a thread of its own, while the window takes keys.
    std::shared_ptr<TBackgroundSave> FBackgroundSave;
    // OldName is a copy: the window's own name changes on the way. TextChanged: the text was
    // edited after the saved bytes were taken, and stays modified.
    void finishSave(const QString &aFilename, QString OldName, bool TextChanged = false);

    void CreatePreviewArea();
    void CreatePreviewActions();
    void PreviewReload();
    void PreviewLoaded(bool Ok);
    void refreshPreview(bool InPlace);
    // One in-place update at a time: each is worked out against the text the
    // page shows, which the answer of the one before sets. A refresh asked
    // meanwhile waits for that answer; an answer that comes after a load of
    // the page has started is about a page that is gone and is dropped.
    void updatePageInPlace();
    void pageLoadStarts();
    quint64 FPreviewLoads = 0;       // every navigation and reload counts one
    quint64 FPageUpdateInFlight = 0; // the update whose answer is awaited, 0 none
    quint64 FPageUpdateIds = 0;
    bool FPageUpdateQueued = false;    void SyncWebkitToCaret(bool AfterLoad);
    void CaretMovedForSync();
    // The style-sheet rule the caret is in, read from the document's beginning only.
    int cssRuleAtCaret();
    void BookmarkletClick(int Number);
    void FillToolsMenu();
    void ApplyPreviewSource(bool Load);

    void UpdateSelectedWordMarks();
    void OnIdle();

    std::unique_ptr<TCodeData> FCodeData;
    std::unique_ptr<TDocCompletion> FCompletion;
    std::unique_ptr<QTimer> FIdleTimer;
    std::unique_ptr<TPreviewEngine> FEngine;
    std::unique_ptr<TPreviewArea> FArea;
    QTimer FCaretSyncTimer;
    bool FFollowPosted = false;
    bool FFollowMoved = false;
    bool FFollowFull = false;
    unsigned FFollowFeatures = 0;
    QString FPreviewFile;
    // The page text the browser shows, when it showed a page it can update in place.
    QString FShownPageText;
    // DocumentChanges() when the page shown was loaded or last updated: a
    // timed refresh that finds the page, its address and every document as
    // they were then (the user only came back to this document) leaves the
    // page as it stands, its scripts not run a second time.
    quint64 FChangesShown = 0;
    bool pageShowsTheTextAsItIs(const QString &OldAddress, const QString &Address);
    bool FLargeTextMode = false;
    bool FSkipCloseQuery = false;
    bool FScriptErrorShown = false;
};

// Style sheets edited or saved in this run, each with the number of the last
// change (counting all sheets): the pages previewed beside them compare it
// with the number they last showed.
struct TStyleSheetEdits {
    quint64 Count = 0;
    QHash<QString, quint64> Last;
};
const TStyleSheetEdits &StyleSheetEdits();
void StyleSheetEdited(const QString &FileName);
// Edits and saves of any document in this run, counted: what a page shows
// may come from any of them (its scripts, its sheets, the page itself).
quint64 DocumentChanges();
void DocumentChanged();

} // namespace documents
