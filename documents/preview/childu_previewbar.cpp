// The preview pane of a document window: its toolbar (the preview source box,
// refresh, the Tools menu with rulers, device sizes, synchronisation, X-Ray,
// developer tools and bookmarklets, the engine buttons), the scroll box with
// the rulers, and when and how the preview refreshes.

#include "documents/hooks/dochooks.h"
#include "documents/preview/browsersite.h"
#include "documents/preview/chromiumhandlers.h"
#include "documents/preview/previewarea.h"
#include "documents/preview/previewengine.h"
#include "documents/preview/previewsync.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// Builds the pane once through CreatePreviewArea and then keeps three paths running. Commands,
// edits and source choices lead to refreshPreview, which rewrites the preview file and then leaves
// the page alone, navigates, patches it or reloads it. The source box sets FPreviewFile, the
// remembered choice, and PName, the address shown, before it asks for that refresh. Changes of
// size, rulers or scroll position lead to UpdatePreviewPosition or ClipPreviewToScrollBox. The
// page state (FShownPageText, FChangesShown, FPageUpdateInFlight) is shared with the engine code,
// whose loads reset it, so answers that arrive late are checked against it.
constexpr int kRulerSize = 20;

// Calls a function for the events of the objects it watches.
class TEventWatcher : public QObject {
public:
    TEventWatcher(QObject *Parent, std::function<void(QObject *, QEvent *)> OnEvent)
        : QObject(Parent), FOnEvent(std::move(OnEvent))
    {
    }
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        FOnEvent(Watched, Event);
        // False lets the event go on to the watched widget; true would swallow its focus and
        // resize handling.
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> FOnEvent;
};

void setCommandChecked(const char *Name, bool Checked)
{
    // The shell may have set no hook; the command's mark is then simply not mirrored.
    if (const auto &set = ShellHooks().SetCommandChecked)
        set(QString::fromLatin1(Name), Checked);
}

} // namespace

QAction *MakeHintedAction(QObject *Parent, const QString &Caption, const QString &Hint,
                          const char *Icon, bool Checkable)
{
    auto *a = new QAction(Caption, Parent);
    if (!Hint.isEmpty()) {
        // "Short text|Long text": the tip and the status line.
        const qsizetype bar = Hint.indexOf(u'|');
        // With "Refresh Preview|Updates built-in preview" the bar is at 15: the first 15
        // characters become the tip and the text from 16 on the status line. A hint without a bar
        // serves as both.
        a->setToolTip(bar < 0 ? Hint : Hint.left(bar));
        a->setStatusTip(bar < 0 ? Hint : Hint.mid(bar + 1));
    }
    // Without the icon in the theme the action keeps none, and a tool button then shows the
    // caption instead.
    if (Icon && QIcon::hasThemeIcon(QString::fromLatin1(Icon)))
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(Icon)));
    a->setCheckable(Checkable);
    return a;
}

QWidget *MakeDevToolsPanel(QWidget *Parent, QWidget *&Host, const std::function<void()> &OnClose)
{
    auto *panel = new QWidget(Parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("Developer Tools")), 1);
    auto *close = new QToolButton(panel);
    close->setAutoRaise(true);
    close->setText(QStringLiteral("x"));
    close->setToolTip(QStringLiteral("Close the developer tools"));
    // The panel is the connection's context, so the copied OnClose is dropped with it; whatever
    // OnClose captures must live as long as the panel.
    QObject::connect(close, &QToolButton::clicked, panel, [OnClose] { OnClose(); });
    header->addWidget(close);
    layout->addLayout(header);
    // Host is handed back through the reference but belongs to the panel, and stretch 1 gives it
    // all the height the header leaves.
    Host = new QWidget(panel);
    layout->addWidget(Host, 1);
    return panel;
}

QString BookmarkletsFolder()
{
    return PreviewDataFile(QStringLiteral("preview/bookmarklets/"));
}

void AddBookmarkletItems(QMenu *Menu, QList<QAction *> &Items, QAction *Separator,
                         const std::function<void(int Number)> &OnClick)
{
    // The list is read again at each call, so a bookmarklet added while the program runs appears
    // at the next opening of the menu. Items are recognised by number alone (3 is "miSnippet3"): a
    // known number is skipped, even under a new name, and of two entries with one number the first
    // wins.
    const QList<TBookmarklet> list =
        LoadBookmarklets(BookmarkletsFolder() + QStringLiteral("bookmarklets.ini"));
    for (const TBookmarklet &b : list) {
        const QString name = QStringLiteral("miSnippet%1").arg(b.Number);
        const bool present = std::any_of(Items.begin(), Items.end(),
                                         [&](QAction *a) { return a->objectName() == name; });
        if (present)
            continue;
        auto *item = new QAction(b.Name, Menu);
        item->setObjectName(name);
        // Copied because b refers into the local list, which is gone by the time the item is
        // clicked.
        const int number = b.Number;
        QObject::connect(item, &QAction::triggered, Menu, [OnClick, number] { OnClick(number); });
        Menu->addAction(item);
        Items.append(item);
        if (Separator)
            Separator->setVisible(true);
    }
}

// ---------------------------------------------------------------------------
// Rulers

TPreviewRuler::TPreviewRuler(bool Horizontal, QWidget *Parent)
    : QWidget(Parent), FHorizontal(Horizontal)
{
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself; pixels it left out would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewRuler::paintEvent(QPaintEvent *)
{
    // The shell's ruler routines draw the ticks and distances, as for every
    // preview of the program.
    if (const auto &paint = ShellHooks().PaintPreviewRuler) {
        paint(this, FHorizontal);
        return;
    }
    // Without the shell's hook the ruler is a plain strip, filled completely because of
    // WA_OpaquePaintEvent.
    QPainter p(this);
    p.fillRect(rect(), palette().base());
}

// ---------------------------------------------------------------------------
// Creation

void TChildForm::CreatePreviewActions()
{
    ActOpenPreviewFile = MakeHintedAction(
        this, QStringLiteral("Open Preview File..."),
        QStringLiteral("Open Preview File|Opens custom preview file"), "document-open");
    ActRefresh = MakeHintedAction(this, QStringLiteral("Refresh Preview"),
                                  QStringLiteral("Refresh Preview|Updates built-in preview"),
                                  "view-refresh");
    ActShowRulers = MakeHintedAction(this, QStringLiteral("Show Rulers"),
                                     QStringLiteral("Show Rulers|Turns preview rulers on or off"),
                                     nullptr, true);
    ActSynchronize = MakeHintedAction(
        this, QStringLiteral("Synchronize with Cursor"),
        QStringLiteral("Synchronize with Cursor|Turns on or off cursor-preview synchronization"),
        nullptr, true);
    ActCloseToolbar = MakeHintedAction(this, QStringLiteral("Close Preview Toolbar"),
                                       QStringLiteral("Close Preview Toolbar|Closes this toolbar"),
                                       "window-close");
    // The three engine choices are all served by the built-in Chromium.
    ActIE = MakeHintedAction(
        this, QStringLiteral("Internet Explorer Preview"),
        QStringLiteral("Internet Explorer Preview|Shown in the built-in browser"), nullptr, true);
    ActIE->setChecked(true);
    // Stays hidden until InitPreviewBrowser finds the PreviewIE option set or this engine chosen.
    ActIE->setVisible(false);
    ActWebkit = MakeHintedAction(
        this, QStringLiteral("Chrome Preview"),
        QStringLiteral("Chrome Preview|Developer tools beside the preview"), nullptr, true);
    ActEdge = MakeHintedAction(
        this, QStringLiteral("Edge Preview"),
        QStringLiteral("Edge Preview|Developer tools in a window of their own"), nullptr, true);
    ActXRay = MakeHintedAction(this, QStringLiteral("Execute &XRay"), QString());
    ActDevTools =
        MakeHintedAction(this, QStringLiteral("Developer Tools"), QString(), nullptr, true);
    ActViewSource = MakeHintedAction(
        this, QStringLiteral("View Page &Source"),
        QStringLiteral("View Page Source|The source of the page the preview shows"));
    ActPreviewSizeFitToWindow = MakeHintedAction(this, QStringLiteral("Fit to Window"), QString());
    ActPreviewSizeCustom = MakeHintedAction(this, QStringLiteral("Custom..."), QString());

    // The handlers hang on triggered, not toggled: setChecked does not emit it, so
    // SetRulersVisible or InitPreviewBrowser can set the marks without running the commands again.
    connect(ActOpenPreviewFile, &QAction::triggered, this, [this] { ActOpenPreviewFileExecute(); });
    connect(ActRefresh, &QAction::triggered, this, [this] { ActRefreshExecute(); });
    connect(ActShowRulers, &QAction::triggered, this, [this](bool On) { SetRulersVisible(On); });
    connect(ActSynchronize, &QAction::triggered, this, [this](bool On) { SetSynchronize(On); });
    connect(ActCloseToolbar, &QAction::triggered, this, [this] { TabSetChange(kTabCode); });
    connect(ActViewSource, &QAction::triggered, this, [this] {
        if (FEngine)
            FEngine->ViewSource();
    });
    // The choice must be in the options first, because InitPreviewBrowser reads the wanted engine
    // from there. Clicking the engine already in use unchecks its action, and InitPreviewBrowser
    // sets the mark again. On success the current tab is entered once more with the engine in
    // place.
    auto engine = [this](TPreviewBrowser Kind) {
        foundation::Options.Tools.PreviewBrowser = Kind;
        FormPreviewBrowser = Kind;
        if (InitPreviewBrowser())
            TabSetChange(TabIndex());
        else {
            ActIE->setChecked(FormPreviewBrowser == pbIE);
            ActWebkit->setChecked(FormPreviewBrowser == pbWebkit);
            ActEdge->setChecked(FormPreviewBrowser == pbEdge);
        }
    };
    connect(ActIE, &QAction::triggered, this, [engine] { engine(pbIE); });
    connect(ActWebkit, &QAction::triggered, this, [engine] { engine(pbWebkit); });
    connect(ActEdge, &QAction::triggered, this, [engine] { engine(pbEdge); });
    connect(ActXRay, &QAction::triggered, this,
            [this] { RunPreviewScriptFile(PreviewDataFile(QStringLiteral("wxray.js"))); });
    connect(ActDevTools, &QAction::triggered, this, [this](bool On) {
        if (FEngine && FEngine->Kind() == pbEdge) {
            // With Edge the item acts as a plain command: the click's own toggle is undone, and
            // each click asks for the tools again instead of closing them.
            ActDevTools->setChecked(false);
            OpenDevToolsPanel(nullptr);
        } else if (On) {
            OpenDevToolsPanel(nullptr);
        } else {
            HideDevTools();
        }
    });
    connect(ActPreviewSizeFitToWindow, &QAction::triggered, this, [this] { SetPreviewSize({}); });
    connect(ActPreviewSizeCustom, &QAction::triggered, this, [this] {
        QString value = FCustomPreviewSizeWidth > 0 && FCustomPreviewSizeHeight > 0
                            ? QStringLiteral("%1 x %2")
                                  .arg(FCustomPreviewSizeWidth)
                                  .arg(FCustomPreviewSizeHeight)
                            : QStringLiteral("360 x 640");
        const auto &ask = ShellHooks().InputQuery;
        // The box starts from the size in use, or 360 x 640 when the preview fits the window, and
        // value carries the answer back. Without the hook or on a cancelled box the size stays.
        if (ask && ask(QStringLiteral("Enter custom preview size:"), value))
            SetPreviewSize(value);
    });
}

void TChildForm::CreatePreviewArea()
{
    FArea = std::make_unique<TPreviewArea>();
    // The actions come first, since the toolbar and the Tools menu below are filled with them.
    CreatePreviewActions();

    auto *paneLayout = new QVBoxLayout(PreviewPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);

    // The toolbar strip.
    Spacer = new QWidget(PreviewPane);
    auto *bar = new QHBoxLayout(Spacer);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(2);
    cbxFileLocation = new QComboBox(Spacer);
    cbxFileLocation->setMinimumWidth(120);
    cbxFileLocation->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbxFileLocation->setInsertPolicy(QComboBox::NoInsert);
    cbxFileLocation->setToolTip(QStringLiteral("What the preview shows"));
    bar->addWidget(cbxFileLocation, 1);
    FArea->ToolBar = new QToolBar(Spacer);
    FArea->ToolBar->setIconSize(QSize(16, 16));
    FArea->ToolBar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    bar->addWidget(FArea->ToolBar);
    QToolBar *tb = FArea->ToolBar;
    tb->addSeparator();
    tb->addAction(ActRefresh);
    tb->addAction(ActOpenPreviewFile);
    tb->addSeparator();
    FArea->ToolsMenu = new QMenu(QStringLiteral("Tools"), this);
    FArea->ToolsButton = new QToolButton(tb);
    FArea->ToolsButton->setText(QStringLiteral("Tools"));
    FArea->ToolsButton->setMenu(FArea->ToolsMenu);
    FArea->ToolsButton->setPopupMode(QToolButton::InstantPopup);
    tb->addWidget(FArea->ToolsButton);
    tb->addSeparator();
    tb->addAction(ActIE);
    tb->addAction(ActWebkit);
    tb->addAction(ActEdge);
    tb->addSeparator();
    tb->addAction(ActCloseToolbar);
    // Measured after the buttons are in: a hint of 24 still gives 28 pixels, a hint of 34 gives
    // 34.
    Spacer->setFixedHeight(std::max(28, Spacer->sizeHint().height()));
    paneLayout->addWidget(Spacer);

    // The Tools menu.
    QMenu *tools = FArea->ToolsMenu;
    tools->addAction(ActShowRulers);
    FArea->SizesMenu = tools->addMenu(QStringLiteral("Preview Size"));
    FArea->SizesMenu->addAction(ActPreviewSizeFitToWindow);
    for (const QString &size :
         LoadPreviewSizes(PreviewDataFile(QStringLiteral("preview_sizes.ini")))) {
        QAction *item = FArea->SizesMenu->addAction(size);
        // size is captured by value; the list it comes from lasts only as long as this loop.
        connect(item, &QAction::triggered, this, [this, size] { SetPreviewSize(size); });
        FArea->SizeItems.append(item);
    }
    FArea->SizesMenu->addSeparator();
    FArea->SizesMenu->addAction(ActPreviewSizeCustom);
    tools->addAction(ActSynchronize);
    tools->addSeparator();
    tools->addAction(ActXRay);
    tools->addAction(ActDevTools);
    tools->addAction(ActViewSource);
    FArea->BookmarkletSeparator = tools->addSeparator();
    FArea->BookmarkletSeparator->setVisible(false);
    connect(tools, &QMenu::aboutToShow, this, [this] { FillToolsMenu(); });

    // The preview and, beside or below it, the developer tools.
    FArea->BrowserSite = new QSplitter(Qt::Horizontal, PreviewPane);
    FArea->BrowserSite->setChildrenCollapsible(false);
    ScrollBox = new QScrollArea(FArea->BrowserSite);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size UpdatePreviewPosition gives it. A resizable one would be stretched
    // to the viewport, and the layout would no longer decide where scrolling begins.
    ScrollBox->setWidgetResizable(false);
    FArea->Canvas = new QWidget;
    FArea->Canvas->setAutoFillBackground(true);
    ScrollBox->setWidget(FArea->Canvas);
    // Rulers, browser site and placeholder are all children of the canvas, so they scroll together
    // and share its coordinates.
    PaintBoxX = new TPreviewRuler(true, FArea->Canvas);
    PaintBoxY = new TPreviewRuler(false, FArea->Canvas);
    FArea->Site = new TBrowserSite(FArea->Canvas);
    FArea->Site->hide();
    FArea->Placeholder = new QLabel(FArea->Canvas);
    FArea->Placeholder->setAlignment(Qt::AlignCenter);
    FArea->Placeholder->setEnabled(false);
    FArea->BrowserSite->addWidget(ScrollBox);

    FArea->DevToolsPanel =
        MakeDevToolsPanel(FArea->BrowserSite, FArea->DevToolsHost, [this] { HideDevTools(); });
    // The order counts: OpenDevToolsPanel hands out sizes as page first, tools second. Side by
    // side at a width of 1200 the tools get 400 and the page 800.
    FArea->BrowserSite->addWidget(FArea->DevToolsPanel);
    FArea->DevToolsPanel->hide();
    paneLayout->addWidget(FArea->BrowserSite, 1);

    connect(cbxFileLocation, &QComboBox::activated, this, [this] { PreviewSourceConfirmed(); });
    // A preview larger than the scroll box shows the part scrolled into sight.
    for (QScrollBar *bar : {ScrollBox->horizontalScrollBar(), ScrollBox->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { ClipPreviewToScrollBox(); });
    // No Qt parent: FArea->Watcher holds it. Opening the box's drop-down list takes the focus with
    // PopupFocusReason, which counts as still being in the box, so a page that finishes loading
    // does not pull the focus away from an open list.
    auto *watcher = new TEventWatcher(nullptr, [this](QObject *Watched, QEvent *Event) {
        if (Watched == cbxFileLocation) {
            // While the box has the focus, loading pages leave it there.
            if (Event->type() == QEvent::FocusIn)
                BlockEditorAutoFocus = true;
            else if (Event->type() == QEvent::FocusOut &&
                     static_cast<QFocusEvent *>(Event)->reason() != Qt::PopupFocusReason)
                BlockEditorAutoFocus = false;
        } else if (Event->type() == QEvent::Resize) {
            UpdatePreviewPosition();
        }
    });
    FArea->Watcher.reset(watcher);
    cbxFileLocation->installEventFilter(watcher);
    // The viewport is watched rather than the scroll box, because it also changes size when scroll
    // bars come and go, and the layout is computed from it.
    ScrollBox->viewport()->installEventFilter(watcher);

    const bool rulers = foundation::Options.Tools.PreviewRulers;
    // The widgets are brought in line with the stored options directly; going through
    // SetRulersVisible would write the option back and lay out a pane that is still being built.
    ActShowRulers->setChecked(rulers);
    PaintBoxX->setVisible(rulers);
    PaintBoxY->setVisible(rulers);
    ActSynchronize->setChecked(foundation::Options.Tools.PreviewSynch);
    Spacer->setVisible(foundation::Options.Tools.PreviewToolbar);
    RefreshPreviewBar();
}

// ---------------------------------------------------------------------------
// The toolbar

void TChildForm::RefreshPreviewBar()
{
    if (!cbxFileLocation)
        return;
    ActOpenPreviewFile->setVisible(false);
    // Emptying and refilling the box moves its current index; blocked, none of that reaches
    // listeners as a choice.
    const QSignalBlocker block(cbxFileLocation);
    cbxFileLocation->clear();
    bool editable = false;
    if (DocType == dtCSS) {
        editable = true;
        ActOpenPreviewFile->setVisible(true);
        cbxFileLocation->addItems(ShellHooks().CssPreviewPages());
    } else if (DocType == dtHTML || DocType == dtPHP || DocType == dtSVG) {
        editable = true;
    }
    // Only on a real change: setEditable(true) makes a new line edit and setEditable(false)
    // deletes it, so each line edit gets returnPressed connected once. Connecting at every refresh
    // would add a handler each time.
    if (editable != cbxFileLocation->isEditable()) {
        cbxFileLocation->setEditable(editable);
        if (editable) {
            // The box's text applies when the user confirms it, not on every keystroke.
            cbxFileLocation->setInsertPolicy(QComboBox::NoInsert);
            cbxFileLocation->lineEdit()->setPlaceholderText(QStringLiteral("Address or file"));
            connect(cbxFileLocation->lineEdit(), &QLineEdit::returnPressed, this,
                    [this] { PreviewSourceConfirmed(); });
        }
    }
    // Inserted after the pages so that it is always entry 0, which ApplyPreviewSource relies on to
    // recognise it. With pages a.htm and b.htm, b.htm ends up at index 2.
    cbxFileLocation->insertItem(0, QString::fromLatin1(kGeneratePreviewFile));
    if (!FPreviewFile.isEmpty() && editable) {
        // The source remembered for the file.
        const int at = cbxFileLocation->findText(FPreviewFile);
        // A source missing from the list gives -1 and is written into the box as typed text,
        // without becoming an entry.
        if (at > 0)
            cbxFileLocation->setCurrentIndex(at);
        else
            cbxFileLocation->setEditText(FPreviewFile);
    } else {
        cbxFileLocation->setCurrentIndex(0);
    }
    // A page: the browser's graphics are made ahead, off the window's thread, once the
    // window is back in its event loop.
    if (PreparesPreviewAhead(DocType))
        QTimer::singleShot(0, qApp, [] { StartBrowserGraphics(); });
}

QMenu *TChildForm::PreviewToolsMenu() const
{
    return FArea ? FArea->ToolsMenu : nullptr;
}

void TChildForm::FillToolsMenu()
{
    // Checked at each opening of the menu, since the engine may be made and given an address long
    // after the menu.
    ActViewSource->setEnabled(FEngine && !FEngine->Url().isEmpty());
    AddBookmarkletItems(FArea->ToolsMenu, FArea->BookmarkletItems, FArea->BookmarkletSeparator,
                        [this](int Number) { BookmarkletClick(Number); });
}

void TChildForm::BookmarkletClick(int Number)
{
    if (const QString file = BookmarkletScriptFile(BookmarkletsFolder(), Number); !file.isEmpty())
        RunPreviewScriptFile(file);
}

void TChildForm::SetPreviewToolbarVisible(bool Visible)
{
    if (Spacer)
        Spacer->setVisible(Visible);
    FormResize();
}

void TChildForm::SetRulersVisible(bool Visible)
{
    foundation::Options.Tools.PreviewRulers = Visible;
    setCommandChecked("ActPreviewRulers", Visible);
    // The mark has to be set before FormResize: UpdatePreviewPosition reads it from ActShowRulers,
    // not from the option, to decide whether to leave room for the rulers.
    if (ActShowRulers)
        ActShowRulers->setChecked(Visible);
    if (PaintBoxX) {
        PaintBoxX->setVisible(Visible);
        PaintBoxY->setVisible(Visible);
    }
    FormResize();
}

// ---------------------------------------------------------------------------
// The preview source box

void TChildForm::PreviewSourceConfirmed()
{
    // Enter in the box and the choice it may make are one confirmation.
    if (FArea->SourceApplyQueued)
        return;
    FArea->SourceApplyQueued = true;
    // Queued, so the box has settled its text by the time it is read, and a second signal from the
    // same Enter finds the flag set and is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before applying, because applying may show a message box that waits for the
            // user; a new confirmation after that is queued normally.
            FArea->SourceApplyQueued = false;
            ApplyPreviewSource(true);
        },
        Qt::QueuedConnection);
}

void TChildForm::ApplyPreviewSource(bool Load)
{
    const QString text = cbxFileLocation->currentText();
    const bool first = text == cbxFileLocation->itemText(0);
    // The text alone is not enough: first tells that it equals entry 0, the generated preview, and
    // not a file or address typed by the user.
    const TPreviewSourceChoice choice = InterpretPreviewSource(DocType, text, first);
    const bool shown = TabIndex() != kTabCode;
    switch (choice.Kind) {
    case TPreviewSourceChoice::Generated:
    case TPreviewSourceChoice::Reset: {
        const QSignalBlocker block(cbxFileLocation);
        cbxFileLocation->setCurrentIndex(0);
        if (cbxFileLocation->isEditable())
            cbxFileLocation->setEditText(cbxFileLocation->itemText(0));
        FPreviewFile.clear();
        // An empty address lets the next refresh choose one. An unmodified local HTML file is then
        // shown from its own file, a style sheet from a generated page. SetNewPreviewFile also
        // removes the previously generated file.
        SetNewPreviewFile(QString());
        break;
    }
    case TPreviewSourceChoice::WebAddress:
        // The box gets back what the user typed, while the page is loaded from the interpreted
        // address.
        FPreviewFile = text.trimmed();
        SetNewPreviewFile(choice.Address);
        if (Load && shown) {
            // Loaded right here, so the flag SetNewPreviewFile may have set is cleared, or the
            // next refresh would navigate a second time. With the preview not shown it stays set
            // for later.
            FlagReloadWebBrowser = false;
            WebBrowserNavigate(choice.Address, false);
        }
        return;
    case TPreviewSourceChoice::LocalPage:
        FPreviewFile = choice.Address;
        // A style sheet is shown in a copy of the page that carries the text
        // being edited, so every refresh shows the edits; other documents
        // show the chosen page itself.
        SetNewPreviewFile(DocType == dtCSS ? QString() : choice.Address);
        break;
    case TPreviewSourceChoice::Missing:
        foundation::ShowMessage(foundation::FormatText(foundation::FileNotFound, {choice.Address}),
                                foundation::MessageKind::Warning);
        // Leaves before anything is changed: the former source and its page stay in use.
        return;
    // Confirming the same source again still falls through to the refresh below.
    case TPreviewSourceChoice::Unchanged:
        break;
    }
    if (Load && shown)
        ActRefreshExecute();
}

void TChildForm::ActOpenPreviewFileExecute()
{
    const auto &dialog = ShellHooks().OpenFileDialog;
    if (!dialog)
        return;
    // Both folder services are optional: without them the dialog gets an empty folder and the
    // chosen one is not remembered.
    const auto &services = foundation::ChildFormServices();
    const QString folder = services.GetAssetsBrowseDir ? services.GetAssetsBrowseDir() : QString();
    const QString file = dialog(QStringLiteral("Open Preview File"),
                                QStringLiteral("HTML Files (*.htm *.html)"), folder);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (services.SetAssetsBrowseDir)
        services.SetAssetsBrowseDir(QFileInfo(file).absolutePath());
    AddToHistoryList(ShellHooks().CssPreviewPages(), file, 0);
    // Set before RefreshPreviewBar, which selects it in the refilled box; ApplyPreviewSource then
    // reads the choice from the box's text. In another order the old source would be applied.
    FPreviewFile = file;
    RefreshPreviewBar();
    ApplyPreviewSource(true);
}

// ---------------------------------------------------------------------------
// Refreshing

bool TChildForm::RefreshIfPreviewVisible()
{
    // isHidden asks only whether the pane itself was hidden, so a pane inside a window that is not
    // on screen still refreshes.
    if (TabIndex() == kTabCode || PreviewPane->isHidden())
        return false;
    ActRefreshExecute();
    return true;
}

void TChildForm::ActRefreshExecute()
{
    // The plain refresh never skips and never patches: it navigates or reloads even when the text
    // is unchanged.
    refreshPreview(false);
}

void TChildForm::RefreshEditedPreview()
{
    refreshPreview(true);
}

void TChildForm::refreshPreview(bool InPlace)
{
    if (!FormManager().ActiveChild() || TabIndex() == kTabCode)
        return;
    const auto &prepare = ShellHooks().PrepareWebserverIfNeeded;
    FArea->LastCssRule = -1;
    // Copied before the update, which may choose another file name and so change PName.
    QString oldAddress = PName;
    UpdatePreviewFile(false, QString());
    QString address = PName;
    if (prepare) {
        // Both addresses pass through the same hook, so that DecideRefresh compares like with like
        // if the hook rewrites them.
        prepare(oldAddress, DocType);
        prepare(address, DocType);
    }
    if (InPlace && pageShowsTheTextAsItIs(oldAddress, address)) {
        // Nothing changed since the page was shown (the user came back to
        // it): loading it again would only run its scripts again.
    } else if (DecideRefresh(oldAddress, address, GetPreviewUrl(), FlagReloadWebBrowser) ==
               TRefreshAction::Navigate) {
        FlagReloadWebBrowser = false;
        WebBrowserNavigate(address, true);
    } else if (InPlace && FEngine && !FShownPageText.isEmpty() && !PreviewPageText.isEmpty()) {
        // Loading the page again would show it blank, then without its
        // pictures, then at the top before it scrolls back: the page takes the
        // change where it stands, and only when it cannot is it loaded again.
        updatePageInPlace();
    } else {
        // Also the way for a page whose text is not kept: UpdatePreviewFile empties
        // PreviewPageText and fills it only when it writes a page, so a saved file shown from disk
        // has nothing to patch with.
        ReloadPreview();
    }
    NeedRefresh = false;
}

bool TChildForm::pageShowsTheTextAsItIs(const QString &OldAddress, const QString &Address)
{
    // The change count is shared by all documents, so an edit reported for another one, such as a
    // linked sheet, also rules out skipping. With an update under way it is not yet known what the
    // page shows. A Reload verdict with the flag off means that the address is still the one
    // loaded.
    return FEngine && !FlagReloadWebBrowser && FPreviewLoads > 0 && !FPageUpdateInFlight &&
           FChangesShown == DocumentChanges() && PreviewPageText == FShownPageText &&
           DecideRefresh(OldAddress, Address, GetPreviewUrl(), false) == TRefreshAction::Reload;
}

void TChildForm::updatePageInPlace()
{
    // One update runs at a time, since the next must be worked out against a text the page is
    // known to show. With A shown and B under way, edits C and D only set the flag; once B is
    // confirmed, B to D is sent and C is never sent.
    if (FPageUpdateInFlight) {
        FPageUpdateQueued = true;
        return;
    }
    FPageUpdateQueued = false;
    const quint64 id = ++FPageUpdateIds;
    FPageUpdateInFlight = id;
    const QString next = PreviewPageText;
    // The answer may come after the window is destroyed; the pointer is then null.
    QPointer<TChildForm> self(this);
    FEngine->UpdatePage(FShownPageText, next, [self, next, id](bool Updated) {
        // A load or a new engine sets the number to 0, and numbers are not reused: if update 4 is
        // cut off by a reload and 5 is sent later, the answer to 4 is dropped.
        if (!self || self->FPageUpdateInFlight != id)
            return;
        // Released first, or the follow-up update below would find itself blocked and only queue
        // again.
        self->FPageUpdateInFlight = 0;
        if (!Updated) {
            // The reload shows the latest written text and clears the queue, so nothing more has
            // to be sent.
            self->ReloadPreview();
            return;
        }
        self->FShownPageText = next;
        self->FChangesShown = DocumentChanges();
        // The latest text, against what the page shows now.
        if (self->FPageUpdateQueued && self->FEngine && self->PreviewPageText != next)
            self->updatePageInPlace();
        self->FPageUpdateQueued = false;
    });
}

void TChildForm::RefreshLinkedSheets(const QStringList &Sheets)
{
    if (!FEngine || TabIndex() == kTabCode)
        return;
    QStringList paths;
    for (const QString &sheet : Sheets) {
        paths << QDir::cleanPath(QFileInfo(sheet).absoluteFilePath());
        // A page may link a sheet by its plain path or by the one behind a symbolic link, so both
        // are passed on. The canonical path is empty for a file that does not exist and is often
        // equal to the first; neither case adds an entry.
        const QString canonical = QFileInfo(sheet).canonicalFilePath();
        if (!canonical.isEmpty() && !paths.contains(canonical))
            paths << canonical;
    }
    QPointer<TChildForm> self(this);
    // Remembered to tell in the answer whether a load has started since. Otherwise, a page that
    // could not take the sheets gets a full refresh.
    const quint64 loads = FPreviewLoads;
    FEngine->RefreshStyleSheets(paths, [self, loads](bool Refreshed) {
        // A load since reads the sheets as they are.
        if (!self || Refreshed || self->FPreviewLoads != loads)
            return;
        self->ActRefreshExecute();
    });
}

// ---------------------------------------------------------------------------
// Sizes and placement

void TChildForm::SetPreviewSize(const QString &SizeText)
{
    int w = 0;
    int h = 0;
    // Both start at 0, which stands for no custom size; the empty text of Fit to Window is meant
    // to leave them so.
    ParsePreviewSize(SizeText, w, h);
    FCustomPreviewSizeWidth = w;
    FCustomPreviewSizeHeight = h;
    UpdatePreviewPosition();
}

void TChildForm::UpdatePreviewPosition()
{
    // A resize may arrive before CreatePreviewArea has run.
    if (!FArea || !ScrollBox)
        return;
    const bool rulers = ActShowRulers && ActShowRulers->isChecked();
    const TPreviewLayout l = LayoutPreview(ScrollBox->viewport()->size(), FCustomPreviewSizeWidth,
                                           FCustomPreviewSizeHeight, rulers, kRulerSize);
    // The new canvas size can add or remove scroll bars; the viewport then changes size and the
    // watcher runs this method again with the new measure.
    FArea->Canvas->resize(l.Canvas);
    if (FEngine)
        FArea->Site->setGeometry(l.Browser);
    // After the site has its new place, because the visible part is worked out from its position.
    ClipPreviewToScrollBox();
    FArea->Placeholder->setGeometry(l.Browser);
    if (rulers) {
        PaintBoxX->setGeometry(l.RulerX);
        PaintBoxY->setGeometry(l.RulerY);
        PaintBoxX->update();
        PaintBoxY->update();
    }
}

void TChildForm::ClipPreviewToScrollBox()
{
    if (!FArea || !FArea->Site)
        return;
    QWidget *viewport = ScrollBox->viewport();
    // The viewport's corner in the site's coordinates. With a viewport of 800 x 600, a site of
    // 1000 x 900 at 20,20 and the canvas scrolled 120 to the right, the corner is 100,-20, and the
    // cut with the site's own rectangle leaves 800 x 580 from 100,0. Scrolled fully out of sight,
    // it is empty.
    const QRect inView(FArea->Site->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    FArea->Site->SetVisiblePart(inView.intersected(FArea->Site->rect()));
}

void TChildForm::FormResize()
{
    UpdatePreviewPosition();
}

} // namespace documents
