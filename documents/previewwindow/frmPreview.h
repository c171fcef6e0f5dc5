#pragma once

// The free-floating preview window: the active document's preview, or any
// address typed into its address box, in the engine of the PreviewBrowser
// setting, with device sizes, pixel rulers, X-Ray, bookmarklets, zoom and the
// developer tools. There is one for the program, made by the first "Full
// Screen Preview..." command; closing it only hides it. While the user types
// in the editor, refreshes hand the keyboard back to the editor after each
// page load.

#include "documents/preview/previewrules.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;

namespace documents {

class TPreviewEngine;
class TChildForm;

class TfmPreview : public QWidget {
public:
    explicit TfmPreview(QWidget *Owner);
    ~TfmPreview() override;

    // The one window, null until the command first makes it.
    static TfmPreview *Instance();
    // "Full Screen Preview...": makes the window once (placement restored,
    // maximised when none is stored), shows or raises it, and shows the
    // active document in it.
    static TfmPreview *ShowPreviewWindow(QWidget *Owner);
    // Frees the window (the main window's shutdown).
    static void Free();
    // Runs Between (which switches the settings store) so that the window's
    // settings reach the new store too: the window saves them as it goes, or,
    // when it does not exist this run, its stored placement is carried over.
    static void KeepSettingsAcross(const std::function<void()> &Between);

    // Shows the active document: its preview file (rewritten first unless
    // DoNotUpdatePreview) while the address box shows "Generate Preview
    // File", else the typed address again. Without FocusWindow the keyboard
    // goes back to the editor once the page has loaded.
    void RefreshBrowsers(bool FocusWindow, bool DoNotUpdatePreview);
    // Loads URL, or refreshes it when it is what the window shows already
    // (the page keeps its scroll position when FName is the same document).
    void DoPreview(const QString &FName, const QString &URL, bool MustReload);
    // The address box's text confirmed or an entry chosen.
    void NavigateToAddress(const QString &Address);
    // Makes the engine of the PreviewBrowser setting (falling back as the
    // document windows do) and shows the current address again in it.
    void ApplyPreviewBrowser();
    // Applies the size entry chosen in the size box.
    void SizeChanged();
    void RunScriptFile(const QString &FileName);
    void BookmarkletClick(int Number);
    void SetRulersVisible(bool Visible);
    void ShowDevTools(const QPoint *At);
    void HideDevTools();
    void FillToolsMenu();

    // The first entry of the address box.
    static QString GeneratePreviewFileText();
    // The size box's entries when there is no sizes file.
    static QStringList DefaultSizes();

    QToolBar *Toolbar = nullptr;
    QComboBox *edAddress = nullptr;
    QComboBox *cbxSize = nullptr;
    QToolButton *ToolsButton = nullptr;
    QMenu *miTools = nullptr;
    QAction *miSnippetsSeparator = nullptr;
    QAction *ActRefresh = nullptr;
    QAction *Action1 = nullptr; // "Refresh Preview", the same command by another name
    QAction *ActShowRulers = nullptr;
    QAction *ActIE = nullptr;
    QAction *ActWebkit = nullptr;
    QAction *ActEdge = nullptr;
    QAction *ActXRay = nullptr;
    QAction *ActDevTools = nullptr;
    QSplitter *lmdDockSite = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *PaintBoxX = nullptr;
    QWidget *PaintBoxY = nullptr;
    QWidget *lmdDevTools = nullptr;

    QString FURL;
    QString CurFName;
    bool IsWindowRefreshing = false;
    TPreviewBrowser FormPreviewBrowser = pbWebkit;
    TPreviewEngine *Engine() const { return FEngine.get(); }
    // The size of the page area in the chosen entry; empty for "Fit to Window".
    QSize PreviewSize() const { return FSize; }

protected:
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void createActions();
    void createControls();
    void layoutEngine();
    void pageLoaded();
    void giveCaretBack();
    void selectEngine(TPreviewBrowser Kind);
    // The address box shows its first entry: the document's own preview.
    bool showsGeneratedPreview() const;
    // Refreshes without taking the keyboard when the active document changed
    // since the window last showed it.
    void TypingTimerTimer();

    std::unique_ptr<TPreviewEngine> FEngine;
    QWidget *FCanvas = nullptr;
    QWidget *FDevToolsHost = nullptr;
    QList<QAction *> FBookmarkletItems;
    QSize FSize;
    QTimer FTypingTimer;
    QPointer<TChildForm> FShownForm;
    quint64 FShownEditCount = 0;
};

} // namespace documents
