/*
 * Runs one separate window that shows the preview page of the active document, or a page typed
 * into its address box. ShowPreviewWindow creates or raises it, RefreshBrowsers picks the address,
 * and DoPreview makes the engine navigate or reload. CurFName and FURL remember the last page
 * asked for, so an exchanged engine can load it again. FShownForm and FShownEditCount tell the
 * typing timer whether the text has moved on since the last refresh. IsWindowRefreshing decides
 * whether the keyboard may return to the editor after a load. Chosen sizes end in FSize, which
 * layoutEngine applies to the canvas and the engine's view.
 */
#include "documents/previewwindow/frmPreview.h"

#include "documents/hooks/dochooks.h"
#include "documents/preview/previewarea.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewsync.h"
#include "documents/previewwindow/keyhandover.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// The height of the horizontal ruler and the width of the vertical one, in pixels.
constexpr int kRulerSize = 20;
// Under the program's own key, beside its settings.
QString placementKey()
{
    return QLatin1String(foundation::kOptionsKey) + QLatin1String("Tools\\Preview");
}

// Gives a reference, so callers can assign the window as well as read it. QPointer turns null when
// the window is destroyed, also by its owner, and the next ShowPreviewWindow then makes a new one.
QPointer<TfmPreview> &theWindow()
{
    static QPointer<TfmPreview> window;
    return window;
}

// Does nothing while the shell has set no hook. An empty text is sent as a single space.
void statusText(const QString &Text)
{
    if (const auto &status = ShellHooks().SetStatusMessage)
        status(Text.isEmpty() ? QStringLiteral(" ") : Text, false);
}

// Falls back from the widget's own screen to the primary one, and to 1280 by 1024 when there is no
// screen at all, so callers get a usable size in each case.
QSize screenSize(const QWidget *Widget)
{
    const QScreen *screen = Widget->screen() ? Widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1280, 1024);
}

} // namespace

// This text is also a marker: showsGeneratedPreview and NavigateToAddress compare it exactly,
// letter case included. It differs in case from kGeneratePreviewFile, so the two cannot stand in
// for each other.
QString TfmPreview::GeneratePreviewFileText()
{
    return QStringLiteral("Generate Preview File");
}

// Used when the sizes file does not exist. Each line has the form ParsePreviewWindowSize reads:
// "320 x 480 - iPhone" stands for 320 by 480, and the label is only for the user.
QStringList TfmPreview::DefaultSizes()
{
    return {QStringLiteral("1280 x 1024"),
            QStringLiteral("1280 x 800"),
            QStringLiteral("1366 x 768"),
            QStringLiteral("1024 x 768"),
            QStringLiteral("800 x 600"),
            QStringLiteral("640 x 480"),
            QStringLiteral("320 x 480 - iPhone"),
            QStringLiteral("768 x 1024 - iPad"),
            QStringLiteral("980 x 1090 - iPhone/iPad (default viewport)")};
}

// ---------------------------------------------------------------------------
// The one window

TfmPreview *TfmPreview::Instance()
{
    // Null before the first ShowPreviewWindow and again after Free.
    return theWindow();
}

TfmPreview *TfmPreview::ShowPreviewWindow(QWidget *Owner)
{
    bool created = false;
    if (!theWindow()) {
        theWindow() = new TfmPreview(Owner);
        created = true;
        if (!foundation::LoadWindowPlacement(theWindow(), placementKey()))
            foundation::MaximizeWindow(theWindow());
    }
    TfmPreview *w = theWindow();
    // The window takes the focus when it is hidden or covers part of the main
    // window (a window beside it leaves the keyboard where it is).
    bool mustShow = created || w->isHidden();
    if (!mustShow && Owner) {
        // Both frames are shrunk by 15 pixels on each side, so a slight overlap still counts as
        // lying side by side. With the main window ending at x = 1019 and this one starting at
        // 1000, the shrunk edges are 1004 and 1015: no intersection, and the focus stays put.
        const QRect mine = w->frameGeometry().adjusted(15, 15, -15, -15);
        const QRect main = Owner->window()->frameGeometry().adjusted(15, 15, -15, -15);
        mustShow = mine.intersects(main);
    }
    if (mustShow) {
        // Taken before show() and activateWindow(), which may change the active window;
        // HandKeysOver needs the one the user was typing in. The owner's window stands in when the
        // program has no active window.
        QWidget *from = QApplication::activeWindow();
        if (!from && Owner)
            from = Owner->window();
        w->show();
        w->raise();
        w->activateWindow();
        // The keys go to the page (Page Down scrolls it, Ctrl+= zooms it),
        // also those typed before the desktop has made the window active.
        if (w->FEngine)
            w->FEngine->Widget()->setFocus(Qt::ActiveWindowFocusReason);
        HandKeysOver(from, w);
    }
    // When the window was just brought up, the keyboard stays here after the load. Otherwise the
    // refresh counts as a background one and the caret goes back to the editor.
    w->RefreshBrowsers(mustShow, false);
    return w;
}

// A living window writes its placement in its destructor, so Between can simply run. Without a
// window nothing here would write it later, so the stored placement is handed to
// CarryWindowPlacement together with Between.
void TfmPreview::KeepSettingsAcross(const std::function<void()> &Between)
{
    if (theWindow()) {
        if (Between)
            Between();
        return;
    }
    foundation::CarryWindowPlacement(placementKey(), Between);
}

// Deleting runs the destructor, which saves the placement. Calling this without a window is
// harmless, as deleting a null pointer does nothing.
void TfmPreview::Free()
{
    delete theWindow().data();
    theWindow() = nullptr;
}

// ---------------------------------------------------------------------------
// Creation

TfmPreview::TfmPreview(QWidget *Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("fmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(1024, 768);
    // The actions must exist before the controls, because createControls puts them into the
    // toolbar and the Tools menu.
    createActions();
    createControls();

    // The sizes file replaces every entry but "Fit to Window".
    const QStringList sizes =
        LoadPreviewSizes(PreviewDataFile(QStringLiteral("preview_sizes.ini")));
    cbxSize->addItem(QStringLiteral("Fit to Window"));
    // The existence of the file decides, not its content: a file without any sizes leaves "Fit to
    // Window" as the one entry.
    cbxSize->addItems(QFileInfo::exists(PreviewDataFile(QStringLiteral("preview_sizes.ini")))
                          ? sizes
                          : DefaultSizes());

    // While the address is empty, ApplyPreviewBrowser makes the engine without loading a page. The
    // first page comes with RefreshBrowsers.
    FURL.clear();
    const bool rulers = foundation::Options.Tools.PreviewWinRulers;
    // setChecked does not emit triggered, so SetRulersVisible is not run from here and the two
    // rulers have to be set by hand.
    ActShowRulers->setChecked(rulers);
    PaintBoxX->setVisible(rulers);
    PaintBoxY->setVisible(rulers);

    ApplyPreviewBrowser();
    const int size = foundation::Options.Tools.PreviewWinSize;
    {
        const QSignalBlocker block(cbxSize);
        cbxSize->setCurrentIndex(size >= 0 && size < cbxSize->count() ? size : 0);
    }
    SizeChanged();

    // While the user types, the window follows the text at the pace of the
    // document windows' own refresh.
    FTypingTimer.setInterval(std::max(1, foundation::Options.Settings.PreviewTimer) * 1000);
    // The timer keeps running while the window is hidden; TypingTimerTimer decides at each tick
    // whether there is anything to do.
    connect(&FTypingTimer, &QTimer::timeout, this, [this] { TypingTimerTimer(); });
    FTypingTimer.start();
}

void TfmPreview::TypingTimerTimer()
{
    TChildForm *form = FormManager().ActiveChild();
    if (!form || !isVisible())
        return;
    // RefreshBrowsers records both values, so a pass goes on when the text was edited since then
    // or when another document has become active.
    if (form == FShownForm && form->EditCount == FShownEditCount)
        return;
    // A typed address does not change with the text.
    if (!showsGeneratedPreview())
        return;
    // Nothing is recorded when the pass stops here, so the first tick after the list has closed
    // catches up on the edits.
    if (form->Editor && form->Editor->PopupWindowVisible())
        return;
    RefreshBrowsers(false, false);
}

// The placement is read from the window while it is still whole. The developer tools are hidden
// through the engine, so that has to come before the engine is released.
TfmPreview::~TfmPreview()
{
    foundation::SaveWindowPlacement(this, placementKey());
    HideDevTools();
    FEngine.reset();
}

void TfmPreview::createActions()
{
    ActRefresh = MakeHintedAction(this, QStringLiteral("Refresh"), QStringLiteral("Refresh"),
                                  "view-refresh");
    Action1 = MakeHintedAction(this, QStringLiteral("Refresh Preview"), QString());
    ActShowRulers = MakeHintedAction(this, QStringLiteral("Show Rulers"), QString(), nullptr, true);
    ActIE = MakeHintedAction(this, QStringLiteral("Internet Explorer"),
                             QStringLiteral("Internet Explorer Preview"), nullptr, true);
    // ApplyPreviewBrowser makes it visible when Options.PreviewIE is set or this engine is the
    // chosen one. Nothing here hides it again after that.
    ActIE->setVisible(false);
    ActWebkit = MakeHintedAction(this, QStringLiteral("Chrome (Webkit)"),
                                 QStringLiteral("Chrome Preview"), nullptr, true);
    ActEdge = MakeHintedAction(this, QStringLiteral("Edge"), QStringLiteral("Edge Preview"),
                               nullptr, true);
    ActXRay = MakeHintedAction(this, QStringLiteral("Execute &XRay"), QString());
    ActDevTools =
        MakeHintedAction(this, QStringLiteral("Developer Tools"), QString(), nullptr, true);

    // A typed address is loaded again directly, which also works with no document open;
    // RefreshBrowsers would return without an active document.
    connect(ActRefresh, &QAction::triggered, this, [this] {
        if (!showsGeneratedPreview())
            DoPreview(CurFName, FURL, true);
        else
            RefreshBrowsers(true, false);
    });
    connect(Action1, &QAction::triggered, ActRefresh, &QAction::trigger);
    connect(ActShowRulers, &QAction::triggered, this, [this](bool On) { SetRulersVisible(On); });
    connect(ActIE, &QAction::triggered, this, [this] { selectEngine(pbIE); });
    connect(ActWebkit, &QAction::triggered, this, [this] { selectEngine(pbWebkit); });
    connect(ActEdge, &QAction::triggered, this, [this] { selectEngine(pbEdge); });
    connect(ActXRay, &QAction::triggered, this,
            [this] { RunScriptFile(PreviewDataFile(QStringLiteral("wxray.js"))); });
    // triggered comes from the user's click, not from setChecked, so the ticks set in ShowDevTools
    // and HideDevTools do not lead back here.
    connect(ActDevTools, &QAction::triggered, this, [this](bool On) {
        if (FEngine && FEngine->Kind() == pbEdge) {
            // Edge keeps its tools in a window of their own.
            ActDevTools->setChecked(false);
            HideDevTools();
            FEngine->ShowDevTools(nullptr, nullptr);
        } else if (On) {
            ShowDevTools(nullptr);
        } else {
            HideDevTools();
        }
    });

    // Esc and F5 belong to the window, also while the page has the keyboard.
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    auto *refresh = new QAction(this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, [this] { RefreshBrowsers(true, false); });
    addAction(refresh);
}

// Builds the toolbar above a splitter that holds the page and the developer tools. It must run
// before ApplyPreviewBrowser, which puts the engine's view into FCanvas.
void TfmPreview::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Toolbar = new QToolBar(this);
    Toolbar->setMovable(false);
    Toolbar->setIconSize(QSize(16, 16));
    edAddress = new QComboBox(Toolbar);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    edAddress->setEditable(true);
    // The box must not add typed text on its own: NavigateToAddress first completes the address
    // and then inserts it below the first entry.
    edAddress->setInsertPolicy(QComboBox::NoInsert);
    edAddress->setMinimumWidth(264);
    edAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This entry has to stay at index 0, because showsGeneratedPreview tests for that index.
    edAddress->addItem(GeneratePreviewFileText());
    Toolbar->addWidget(edAddress);
    Toolbar->addAction(ActRefresh);
    Toolbar->addSeparator();
    miTools = new QMenu(QStringLiteral("Tools"), this);
    ToolsButton = new QToolButton(Toolbar);
    ToolsButton->setText(QStringLiteral("Tools"));
    ToolsButton->setMenu(miTools);
    ToolsButton->setPopupMode(QToolButton::InstantPopup);
    Toolbar->addWidget(ToolsButton);
    Toolbar->addSeparator();
    Toolbar->addAction(ActIE);
    Toolbar->addAction(ActWebkit);
    Toolbar->addAction(ActEdge);
    Toolbar->addSeparator();
    cbxSize = new QComboBox(Toolbar);
    cbxSize->setObjectName(QStringLiteral("cbxSize"));
    cbxSize->setMinimumWidth(200);
    Toolbar->addWidget(cbxSize);
    layout->addWidget(Toolbar);

    miTools->addAction(ActShowRulers);
    miTools->addSeparator();
    miTools->addAction(ActXRay);
    miTools->addAction(ActDevTools);
    miSnippetsSeparator = miTools->addSeparator();
    miSnippetsSeparator->setVisible(false);
    connect(miTools, &QMenu::aboutToShow, this, [this] { FillToolsMenu(); });

    // The page with its rulers on the left, the developer tools on the right.
    lmdDockSite = new QSplitter(Qt::Horizontal, this);
    lmdDockSite->setChildrenCollapsible(false);
    auto *browser = new QWidget(lmdDockSite);
    auto *browserLayout = new QVBoxLayout(browser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    PaintBoxX = new TPreviewRuler(true, browser);
    PaintBoxX->setFixedHeight(kRulerSize);
    browserLayout->addWidget(PaintBoxX);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    PaintBoxY = new TPreviewRuler(false, browser);
    PaintBoxY->setFixedWidth(kRulerSize);
    row->addWidget(PaintBoxY);
    ScrollBox = new QScrollArea(browser);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // layoutEngine alone sets the size of the canvas. A resizable widget would be fitted to the
    // viewport, and a chosen device size would be lost.
    ScrollBox->setWidgetResizable(false);
    FCanvas = new QWidget;
    ScrollBox->setWidget(FCanvas);
    // The viewport also changes when a ruler appears or the splitter moves, without a resize of
    // the window itself; eventFilter catches those cases.
    ScrollBox->viewport()->installEventFilter(this);
    row->addWidget(ScrollBox, 1);
    browserLayout->addLayout(row, 1);
    lmdDockSite->addWidget(browser);

    lmdDevTools = MakeDevToolsPanel(lmdDockSite, FDevToolsHost, [this] { HideDevTools(); });
    lmdDockSite->addWidget(lmdDevTools);
    // ShowDevTools takes the hidden state as the sign that the splitter's width has yet to be
    // divided.
    lmdDevTools->hide();
    layout->addWidget(lmdDockSite, 1);

    connect(cbxSize, &QComboBox::currentIndexChanged, this, [this] { SizeChanged(); });
    // activated reports the user's choice and is not sent for setCurrentIndex, so filling the box
    // from code starts no navigation.
    connect(edAddress, &QComboBox::activated, this,
            [this](int Index) { NavigateToAddress(edAddress->itemText(Index)); });
    connect(edAddress->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { NavigateToAddress(edAddress->currentText()); });
}

// ---------------------------------------------------------------------------
// Engines

void TfmPreview::selectEngine(TPreviewBrowser Kind)
{
    // Stored first, because ApplyPreviewBrowser reads the choice from the options and not from an
    // argument.
    foundation::Options.Tools.PreviewBrowser = Kind;
    ApplyPreviewBrowser();
    SizeChanged();
}

// Brings the engine in line with the stored choice, then the ticks, the layout and the page. An
// engine of the right kind is kept; when no new one can be made, the old one stays in use.
void TfmPreview::ApplyPreviewBrowser()
{
    foundation::TToolsOptions &tools = foundation::Options.Tools;
    FormPreviewBrowser = PreviewBrowserFromSetting(tools.PreviewBrowser);
    if (FormPreviewBrowser == pbIE && ActDevTools->isChecked()) {
        ActDevTools->setChecked(false);
        HideDevTools();
    }
    TPreviewBrowser want = FormPreviewBrowser;
    if (!FEngine || FEngine->Kind() != want) {
        std::unique_ptr<TPreviewEngine> engine =
            MakePreviewEngine(want, FCanvas, ActEdge, ActWebkit);
        FormPreviewBrowser = want;
        if (engine) {
            // Must come before the exchange: HideDevTools speaks to the current FEngine, which the
            // next line destroys.
            HideDevTools();
            FEngine = std::move(engine);
            QWidget *view = FEngine->Widget();
            view->setParent(FCanvas);
            view->setMinimumSize(1, 1);
            view->show();
            // The callbacks belong to the engine object, so each new engine needs them set again.
            FEngine->OnLoadFinished = [this](bool) { pageLoaded(); };
            FEngine->OnStatusText = statusText;
            FEngine->OnZoomChanged = [](int Step) { statusText(ZoomStatusText(Step)); };
            // The point is a local copy, so the pointer passed on is valid only during this call.
            FEngine->OnInspectElement = [this](QPoint At) {
                ActDevTools->setChecked(true);
                ShowDevTools(&At);
            };
        }
    }
    // A click flips the tick of the clicked action, even of the engine already in use. Setting all
    // three from FormPreviewBrowser leaves exactly one ticked.
    ActIE->setChecked(FormPreviewBrowser == pbIE);
    ActWebkit->setChecked(FormPreviewBrowser == pbWebkit);
    ActEdge->setChecked(FormPreviewBrowser == pbEdge);
    if (foundation::Options.PreviewIE || ActIE->isChecked()) {
        ActIE->setVisible(true);
        ActWebkit->setVisible(true);
    }
    // A new view has no useful geometry until this call, also when the window itself does not
    // change its size.
    layoutEngine();
    if (!FURL.isEmpty())
        DoPreview(CurFName, FURL, true);
}

// ---------------------------------------------------------------------------
// Showing pages

bool TfmPreview::showsGeneratedPreview() const
{
    // Both tests are needed: typing over the text leaves the index at 0 until the address is
    // confirmed.
    return edAddress->currentIndex() == 0 && edAddress->currentText() == GeneratePreviewFileText();
}

// FocusWindow keeps the keyboard in this window after the load. DoNotUpdatePreview shows the
// generated preview without calling UpdatePreviewFile first; it has no effect on a typed address.
void TfmPreview::RefreshBrowsers(bool FocusWindow, bool DoNotUpdatePreview)
{
    TChildForm *form = FormManager().ActiveChild();
    if (!form)
        return;
    IsWindowRefreshing = !FocusWindow;
    FShownForm = form;
    FShownEditCount = form->EditCount;
    if (showsGeneratedPreview()) {
        if (!DoNotUpdatePreview)
            form->UpdatePreviewFile(false, QString());
        // PName is read after UpdatePreviewFile, so an address changed by that call is the one
        // shown. An unchanged address leads to a reload, a changed one to a navigation.
        DoPreview(form->FName, form->PName, false);
    } else {
        DoPreview(form->FName, FURL, true);
    }
}

void TfmPreview::DoPreview(const QString &FName, const QString &URL, bool MustReload)
{
    // Compared before CurFName is overwritten. An empty name never counts as the same file, so two
    // typed pages in a row are not taken for one document.
    const bool sameFile = !FName.isEmpty() && CurFName == FName;
    CurFName = FName;
    const bool reload = MustReload || URL != FURL;
    FURL = URL;
    // The web server hook gets a copy, while FURL keeps the address as it was asked for. The next
    // call thus compares like with like, even if the hook changes the copy.
    QString address = URL;
    if (const auto &prepare = ShellHooks().PrepareWebserverIfNeeded) {
        const TChildForm *form = FormManager().ActiveChild();
        prepare(address, form && form->FName == FName ? form->DocType : dtNone);
    }
    // The name and address are already recorded here, so ApplyPreviewBrowser can load the page
    // once there is an engine.
    if (!FEngine)
        return;
    // The flag named reload leads to Navigate: it is set when the caller insists or the address
    // differs from the last one. Only an unchanged address without that demand uses the engine's
    // own Reload.
    if (reload)
        FEngine->Navigate(address, sameFile);
    else
        FEngine->Reload();
}

void TfmPreview::NavigateToAddress(const QString &Address)
{
    QString address = Address.trimmed();
    if (address.isEmpty() || address == GeneratePreviewFileText()) {
        const QSignalBlocker block(edAddress);
        // Index and text are both put back, because showsGeneratedPreview asks for both.
        edAddress->setCurrentIndex(0);
        edAddress->setEditText(GeneratePreviewFileText());
        RefreshBrowsers(true, false);
        return;
    }
    if (!QFileInfo(address).isFile() && !address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("http://"));
    {
        // The typed addresses follow the first entry, newest first; the list
        // is not kept between runs.
        const QSignalBlocker block(edAddress);
        int at = edAddress->findText(address, Qt::MatchExactly);
        // An address already listed is selected where it stands instead of being added twice. A
        // new one goes to index 1, which leaves the first entry in its place.
        if (at < 0) {
            edAddress->insertItem(1, address);
            at = 1;
        }
        edAddress->setCurrentIndex(at);
        edAddress->setEditText(address);
    }
    // The user is working in this window, so the finished load must not send the keyboard to the
    // editor.
    IsWindowRefreshing = false;
    // A typed page starts at its top.
    DoPreview(QString(), address, true);
}

// The flag is not cleared here, so later loads pass this way too until the window is shown anew or
// asked for with focus; giveCaretBack then checks again. The delayed call is bound to this window
// and is dropped if the window is deleted first.
void TfmPreview::pageLoaded()
{
    if (!IsWindowRefreshing)
        return;
    // Let the page settle in its window first, then the editor takes the keys.
    QTimer::singleShot(10, this, [this] { giveCaretBack(); });
}

void TfmPreview::giveCaretBack()
{
    // Only while the user works in the document: a click into this window
    // meanwhile keeps the keyboard here.
    TChildForm *form = FormManager().ActiveChild();
    if (!form || !form->NeedFocusToEditor())
        return;
    if (const auto &focus = ShellHooks().SetEditorFocus)
        focus();
}

// ---------------------------------------------------------------------------
// Sizes and rulers

void TfmPreview::SizeChanged()
{
    const int index = cbxSize->currentIndex();
    if (index < 0)
        return;
    // An empty FSize is how layoutEngine knows that the page should fill the viewport. For the
    // other entries, a part of the text that cannot be read is taken from the screen's size.
    if (index == 0)
        FSize = QSize();
    else
        FSize = ParsePreviewWindowSize(cbxSize->itemText(index), screenSize(this));
    foundation::Options.Tools.PreviewWinSize = index;
    layoutEngine();
}

// Gives the canvas and the engine's view the same size. With 1280 by 1024 chosen in a viewport of
// 1000 by 700, the canvas is larger than the viewport and the scroll box scrolls over it. Without
// a chosen size both take the viewport's size, so this has to run again whenever the viewport
// changes.
void TfmPreview::layoutEngine()
{
    if (!ScrollBox)
        return;
    const QSize client = ScrollBox->viewport()->size();
    const QSize size = FSize.isEmpty() ? client : FSize;
    FCanvas->resize(size);
    if (FEngine)
        FEngine->Widget()->setGeometry(QRect(QPoint(0, 0), size));
}

// No layoutEngine call is needed: showing or hiding a ruler resizes the viewport, and eventFilter
// reacts to that.
void TfmPreview::SetRulersVisible(bool Visible)
{
    foundation::Options.Tools.PreviewWinRulers = Visible;
    ActShowRulers->setChecked(Visible);
    PaintBoxX->setVisible(Visible);
    PaintBoxY->setVisible(Visible);
}

// ---------------------------------------------------------------------------
// Scripts, bookmarklets, developer tools

void TfmPreview::RunScriptFile(const QString &FileName)
{
    // The file is loaded at each run, past the cache of PreviewScriptText.
    if (FEngine)
        FEngine->RunScript(foundation::LoadTextFromFile(FileName));
}

// Runs each time the Tools menu is about to open. The entries carry just a number; the script file
// is looked up when one is clicked.
void TfmPreview::FillToolsMenu()
{
    AddBookmarkletItems(miTools, FBookmarkletItems, miSnippetsSeparator,
                        [this](int Number) { BookmarkletClick(Number); });
}

void TfmPreview::BookmarkletClick(int Number)
{
    // An empty name means that the number has no usable script in the folder, and then nothing is
    // run.
    if (const QString file = BookmarkletScriptFile(BookmarkletsFolder(), Number); !file.isEmpty())
        RunScriptFile(file);
}

// At is the point of the page to inspect, or null to open the tools without one. With pbEdge no
// host is passed and the panel stays closed; with pbIE nothing happens.
void TfmPreview::ShowDevTools(const QPoint *At)
{
    if (!FEngine || FEngine->Kind() == pbIE)
        return;
    if (FEngine->Kind() == pbEdge) {
        FEngine->ShowDevTools(nullptr, At);
        return;
    }
    // Asked before show(), which clears the hidden state.
    const bool first = lmdDevTools->isHidden();
    lmdDevTools->show();
    if (first) {
        const int whole = lmdDockSite->width();
        // Up to 1000 pixels the tools get half of the width, above that a third: 1000 splits into
        // 500 and 500, 1200 into 800 for the page and 400 for the tools. This happens when the
        // panel opens, so a splitter the user has moved stays put while the tools are open.
        const int tools = whole < 1001 ? whole / 2 : whole / 3;
        lmdDockSite->setSizes({std::max(1, whole - tools), std::max(1, tools)});
    }
    FEngine->ShowDevTools(FDevToolsHost, At);
    ActDevTools->setChecked(true);
}

// May be called at any stage and repeatedly. The first ApplyPreviewBrowser calls it before an
// engine is stored, hence the tests for null.
void TfmPreview::HideDevTools()
{
    if (FEngine)
        FEngine->HideDevTools();
    if (lmdDevTools)
        lmdDevTools->hide();
    if (ActDevTools)
        ActDevTools->setChecked(false);
}

// ---------------------------------------------------------------------------
// Window events

void TfmPreview::closeEvent(QCloseEvent *Event)
{
    // Closing only hides the window; it lives until the program ends.
    Event->ignore();
    // The engine and its page stay alive. Hiding does not save the placement; the destructor does
    // that.
    hide();
}

void TfmPreview::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    layoutEngine();
}

void TfmPreview::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // A load that ends just after the window was shown must not take the keyboard away from it.
    IsWindowRefreshing = false;
    layoutEngine();
}

bool TfmPreview::eventFilter(QObject *Watched, QEvent *Event)
{
    // The event is only observed and then passed on, so the viewport still handles its own resize.
    if (ScrollBox && Watched == ScrollBox->viewport() && Event->type() == QEvent::Resize)
        layoutEngine();
    return QWidget::eventFilter(Watched, Event);
}

} // namespace documents
