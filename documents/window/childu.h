#pragma once

// The document window: an editor over the document's edit source, the preview
// area beside or below it, and the view tabs that switch between code, preview
// and the two split views. Windows are made only by CreateDocumentWindow
// (mz_documents), listed by the window manager and shown in the document area
// of the main window.

#include "documents/window/childdoc.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QSplitter;
class QTabBar;

namespace editor {
class TEasyEdit;
class TCustomEasyEdit;
} // namespace editor

namespace documents {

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
    // The changed-on-disk check, after activation and after replacements on disk.
    void OnActivateTimer();
    // The file age of this window and of every other view of its document.
    void SetAgeForAllViews(qint64 Age);

    // --- Per-file state (memory.ini) ------------------------------------------------------
    void SaveFileState(bool SkipFolding) override;
    void LoadFileState();
    // The text of the preview-file box and whether it shows its first entry.
    QString PreviewFileText() const { return FPreviewFile; }
    void SetPreviewFileText(const QString &Text) { FPreviewFile = Text; }

    // --- Editor notifications -----------------------------------------------------------
    void EditorSourceChanged(unsigned State);
    void EditorSelectionChanged();
    void EditorClick();
    void EditorDblClick();
    void EditorExit();
    // True when the editor may take the keyboard focus back.
    bool NeedFocusToEditor() const;
    QString SyntaxCheckErrorHint() const { return SilentSyntaxCheckHint; }

    // The window that holds the focus-return and activation timers' target.
    static TChildForm *CurrentChild();

protected:
    void DocTypeChanged(int OldType) override;
    QString PreviewSourceText() const override { return FPreviewFile; }
    void HighlighterAttached(editor::TEasyEditorParser *Parser) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void RefreshTimerTimer();
    void PauseTimerTimer();
    void GiveMyCaretBackTimerTimer();
    void applyEditorOptions(bool DynamicOff);
    void applyColors(bool DynamicOff);
    bool dynamicHighlightingOff() const;
    bool saveLocalFile(const QString &aFilename);
    bool keepsEveryCharacter(const QString &Text);
    // OldName is a copy: the window's own name changes on the way.
    void finishSave(const QString &aFilename, QString OldName);

    QLabel *FPreviewLabel = nullptr;
    QString FPreviewFile;
    bool FLargeTextMode = false;
    bool FSkipCloseQuery = false;
};

} // namespace documents
