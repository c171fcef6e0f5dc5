/*
 * Shows the active document's pages as they will print, in a dialog with a toolbar, a zoomable
 * page area and a status bar. The constructor only builds and connects the controls; the document
 * is attached at the first show. From then on, page commands go through one clamping method that
 * also refreshes the controls. Zooming is either a fixed percentage or a fit to the page area, and
 * the choice is remembered in two fields so that a later resize can apply it again. Mouse presses
 * and resizes reach the dialog through an event filter on the page area's viewport.
 */
#include "documents/print/frmPrintPrev.h"

#include "documents/open/mz_documents.h"
#include "documents/preview/previewarea.h"
#include "documents/print/printdoc.h"
#include "editor/EasyEditor.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// Both limits are compared with the scale before the step is added or taken off, so they bound the
// starting point, not the result: a right click at 75 gives 25, and at 25 nothing more is taken
// off.
constexpr int kMaxClickScale = 400;
constexpr int kMinClickScale = 50;
constexpr int kClickStep = 50;

} // namespace

TfmPrintPrev::TfmPrintPrev(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmPrintPrev"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // Closing leaves the object alive, and its first-show flag with it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(900, 700);

    FirstCmd = MakeHintedAction(this, QStringLiteral("First"),
                                QStringLiteral("First|Go to first page"), "go-first");
    FirstCmd->setShortcut(QKeySequence(QStringLiteral("Alt+F")));
    PrevCmd = MakeHintedAction(this, QStringLiteral("Previous"),
                               QStringLiteral("Previous|Go to previous page"), "go-previous");
    PrevCmd->setShortcut(QKeySequence(QStringLiteral("Alt+P")));
    NextCmd = MakeHintedAction(this, QStringLiteral("Next"), QStringLiteral("Next|Go to next page"),
                               "go-next");
    NextCmd->setShortcut(QKeySequence(QStringLiteral("Alt+N")));
    LastCmd = MakeHintedAction(this, QStringLiteral("Last"), QStringLiteral("Last|Go to last page"),
                               "go-last");
    LastCmd->setShortcut(QKeySequence(QStringLiteral("Alt+L")));
    ZoomCmd = MakeHintedAction(this, QStringLiteral("Zoom"), QStringLiteral("Zoom|Zoom In/Out"),
                               "zoom-original");
    ZoomCmd->setShortcut(QKeySequence(QStringLiteral("Alt+Z")));
    PrintCmd = MakeHintedAction(this, QStringLiteral("Print"),
                                QStringLiteral("Print|Print the document"), "document-print");
    PrintCmd->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    CloseCmd = MakeHintedAction(this, QStringLiteral("&Close"),
                                QStringLiteral("Close|Close Print Preview"), "window-close");
    CloseCmd->setShortcut(QKeySequence(QStringLiteral("Alt+C")));
    // Adding the commands to the dialog itself ties their shortcuts to its window, whichever
    // control happens to display them.
    for (QAction *a : {FirstCmd, PrevCmd, NextCmd, LastCmd, ZoomCmd, PrintCmd, CloseCmd}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->addAction(FirstCmd);
    ToolBar->addAction(PrevCmd);
    ToolBar->addAction(NextCmd);
    ToolBar->addAction(LastCmd);
    ZoomMenu = new QMenu(this);
    // A positive tag is a percentage, a negative one a way of fitting the page, and a null caption
    // stands for a separator.
    const struct {
        const char *Caption;
        int Tag;
    } zooms[] = {{"Whole Page", -1}, {"Page Width", -2}, {nullptr, 0},  {"25%", 25},
                 {"50%", 50},        {"75%", 75},        {"100%", 100}, {"150%", 150},
                 {"200%", 200},      {"400%", 400}};
    for (const auto &z : zooms) {
        if (!z.Caption) {
            ZoomMenu->addSeparator();
            continue;
        }
        QAction *item = ZoomMenu->addAction(QString::fromLatin1(z.Caption));
        item->setData(z.Tag);
        // Captured by value, because the table is local to the constructor and gone by the time an
        // item is clicked.
        const int tag = z.Tag;
        connect(item, &QAction::triggered, this, [this, tag] { ZoomItemClick(tag); });
    }
    ZoomButton = new QToolButton(ToolBar);
    ZoomButton->setDefaultAction(ZoomCmd);
    ZoomButton->setMenu(ZoomMenu);
    // A click on the button's face runs its default action, while the arrow beside it opens the
    // menu of scales.
    ZoomButton->setPopupMode(QToolButton::MenuButtonPopup);
    ZoomButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->addWidget(ZoomButton);
    ToolBar->addAction(PrintCmd);
    ToolBar->addSeparator();
    ToolBar->addAction(CloseCmd);
    layout->addWidget(ToolBar);

    PrintPreview = new editor::TEasyPrintPreview(this);
    PrintPreview->setBackgroundRole(QPalette::Dark);
    PrintPreview->SetPageIndex(0);
    PrintPreview->SetRows(1);
    PrintPreview->SetColumns(1);
    PrintPreview->SetScale(100);
    PrintPreview->SetPageInterval(8);
    PrintPreview->SetUseMagnifier(false);
    PrintPreview->SetSmoothScroll(false);
    // A scroll area's mouse presses and size changes arrive at its viewport, so the filter has to
    // sit there and not on the preview widget.
    PrintPreview->viewport()->installEventFilter(this);
    layout->addWidget(PrintPreview, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    PagePanel = new QLabel(StatusBar);
    PagePanel->setFixedWidth(100);
    HintPanel = new QLabel(StatusBar);
    HintPanel->setFixedWidth(400);
    StatusBar->addWidget(PagePanel);
    StatusBar->addWidget(HintPanel);
    layout->addWidget(StatusBar);

    connect(FirstCmd, &QAction::triggered, this, [this] { GoToPage(0); });
    connect(PrevCmd, &QAction::triggered, this,
            [this] { GoToPage(std::max(0, PrintPreview->PageIndex() - 1)); });
    // No upper check is needed here or for the last page: GoToPage clamps the index, even the -1
    // that a count of zero gives.
    connect(NextCmd, &QAction::triggered, this, [this] { GoToPage(PrintPreview->PageIndex() + 1); });
    connect(LastCmd, &QAction::triggered, this, [this] { GoToPage(PrintPreview->PageCount() - 1); });
    connect(ZoomCmd, &QAction::triggered, this, [this] {
        PrintPreview->SetScale(100);
        PrintPreview->FitPagesToWindow(client());
    });
    connect(PrintCmd, &QAction::triggered, this, [] { PrintDocument(true); });
    connect(CloseCmd, &QAction::triggered, this, &QDialog::accept);
    // The long hints show in the status bar while the mouse is over a button.
    for (QAction *a : {FirstCmd, PrevCmd, NextCmd, LastCmd, ZoomCmd, PrintCmd, CloseCmd})
        connect(a, &QAction::hovered, this, [this, a] { HintPanel->setText(a->statusTip()); });
}

TfmPrintPrev::~TfmPrintPrev()
{
    // The preview's copy of the text goes before the editor it was taken from.
    PrintPreview->SetEditor(nullptr);
}

QRect TfmPrintPrev::client() const
{
    return PrintPreview->viewport()->rect();
}

// The document is loaded once per dialog object, not at each show. The flag is set before FormShow
// because the event filter ignores resizes until then, and attaching the document may itself
// resize the viewport.
void TfmPrintPrev::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfmPrintPrev::FormShow()
{
    // Without an active editor the preview stays empty and the controls keep the state the
    // constructor gave them.
    editor::TCustomEasyEdit *active = GetActiveEditor();
    if (!active)
        return;
    // Set on the editor before the preview receives it, so the preview starts from the printer's
    // page size.
    ApplyPrinterPageSize(*active);
    PrintPreview->SetEditor(active);
    PrintPreview->SetPageIndex(0);
    PreviewResize();
    UpdatePageControls();
    const QString printer = CurrentPrinter().printerName();
    // With no printer name the general hints stay. The status tip matters as well as the tooltip,
    // since hovering copies it to the status bar.
    if (!printer.isEmpty()) {
        PrintCmd->setToolTip(QStringLiteral("Print (%1)").arg(printer));
        PrintCmd->setStatusTip(QStringLiteral("Print the document on %1").arg(printer));
    }
}

// Takes a zero-based index and accepts any value: with five pages, Next on index 4 asks for 5 and
// stays at 4. The lower bound of 0 on the last index keeps the clamp's range valid when there are
// no pages.
void TfmPrintPrev::GoToPage(int Index)
{
    const int last = std::max(0, PrintPreview->PageCount() - 1);
    PrintPreview->SetPageIndex(std::clamp(Index, 0, last));
    UpdatePageControls();
}

// Needed after every change of page or document. The index counts from 0 but the panel from 1, so
// index 2 reads "Page: 3". With one page or none, both First and Last are disabled.
void TfmPrintPrev::UpdatePageControls()
{
    const int index = PrintPreview->PageIndex();
    FirstCmd->setEnabled(index > 0);
    LastCmd->setEnabled(index < PrintPreview->PageCount() - 1);
    PagePanel->setText(QStringLiteral(" Page: %1").arg(index + 1));
}

void TfmPrintPrev::ZoomItemClick(int Tag)
{
    if (Tag > 0) {
        FFixedScale = true;
        PrintPreview->SetScale(Tag);
        PrintPreview->FitPagesToWindow(client());
        return;
    }
    // Both fields must be set before PreviewResize, which reads them to choose how to scale.
    FFixedScale = false;
    FScaleType = Tag == -1 ? editor::TEasyScaleType::stWholePage : editor::TEasyScaleType::stPageWidth;
    PreviewResize();
}

// The left button enlarges and any other one reduces. Either way the scale becomes fixed, even at
// a limit, so a later resize no longer fits the page to the window.
void TfmPrintPrev::PreviewMouseDown(Qt::MouseButton Button)
{
    FFixedScale = true;
    const int scale = PrintPreview->Scale();
    if (Button == Qt::LeftButton) {
        if (scale < kMaxClickScale)
            PrintPreview->SetScale(scale + kClickStep);
    } else if (scale > kMinClickScale) {
        PrintPreview->SetScale(scale - kClickStep);
    }
    PrintPreview->FitPagesToWindow(client());
}

void TfmPrintPrev::PreviewResize()
{
    if (FFixedScale)
        PrintPreview->FitPagesToWindow(client());
    else
        PrintPreview->ApplyScaleType(client(), FScaleType);
}

bool TfmPrintPrev::eventFilter(QObject *Watched, QEvent *Event)
{
    // The page area's own size counts, which the scroll bars take from.
    if (Watched == PrintPreview->viewport() && Event->type() == QEvent::MouseButtonPress)
        PreviewMouseDown(static_cast<QMouseEvent *>(Event)->button());
    else if (Watched == PrintPreview->viewport() && Event->type() == QEvent::Resize && FShown)
        PreviewResize();
    // The event is not swallowed, so the preview still handles its own presses and resizes
    // afterwards.
    return QDialog::eventFilter(Watched, Event);
}

} // namespace documents
