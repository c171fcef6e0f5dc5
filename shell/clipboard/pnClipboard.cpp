/*
 * Shows the clipboard history as a list and pastes, drags out or removes its entries. The rows
 * hold no text of their own: a row's number is the history index, and the delegate reads, lays out
 * and paints the entry found there. A change to the history therefore has to be followed by
 * RefreshList, which the panel's own commands call themselves and the clipboard monitor calls for
 * a visible panel. The static clipboardWindow points to the current panel and is how the installed
 * callbacks reach it. InstallClipboardHistory only registers those callbacks; the panel itself is
 * made when the tool panels run Create.
 */
#include "shell/clipboard/pnClipboard.h"

#include "documents/input/editorinput.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "shell/actions/dmActions.h"
#include "shell/clipboard/clipmonitor.h"
#include "shell/clipboard/extclipboard.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

TpnClipboard *clipboardWindow = nullptr;

// A row shows a few lines at most; a 200 KB entry need not be laid out whole.
constexpr int kPreviewLines = 16;
// Applies to each line of a text with line breaks, and to the whole of a text without any.
constexpr int kPreviewChars = 2048;
// Leaves room for the 16-pixel icon, which is painted 2 pixels in from the row's left edge and so
// ends at 18.
constexpr int kTextLeft = 25;
constexpr int kTextMargin = 5;

QString expandTabs(QString Line)
{
    return Line.replace(QLatin1Char('\t'), QStringLiteral("    "));
}

// Between a change to the history and the next RefreshList, a row gives whatever entry now has its
// index. A missing history or a free slot gives an empty string.
QString historyEntry(int Row)
{
    TExtClipBoard *history = ExtClipBoard();
    return history ? history->Item(Row) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Rows

TClipboardItemDelegate::TClipboardItemDelegate(TpnClipboard *Panel)
    : QStyledItemDelegate(Panel), FPanel(Panel)
{
}

// CR, LF and CR LF each count as one break, and blank lines inside the text are kept. For "a", CR
// LF, "b", LF the first pass adds "a" and moves start from 0 to 3, the second adds "b" and moves
// it to 5, the text's size, which ends the loop with two lines.
QStringList TClipboardItemDelegate::LayoutLines(const QString &Text, const QFont &Font, int Width)
{
    QStringList lines;
    if (Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'))) {
        qsizetype start = 0;
        while (start <= Text.size() && lines.size() < kPreviewLines) {
            qsizetype end = start;
            while (end < Text.size() && Text.at(end) != QLatin1Char('\r') &&
                   Text.at(end) != QLatin1Char('\n'))
                ++end;
            // Width plays no part in this branch: a long line stays one line here and is shortened
            // when it is painted.
            lines << expandTabs(Text.mid(start, qMin<qsizetype>(end - start, kPreviewChars)));
            if (end >= Text.size())
                break;
            start = end + 1;
            if (Text.at(end) == QLatin1Char('\r') && start < Text.size() &&
                Text.at(start) == QLatin1Char('\n'))
                ++start;
            if (start >= Text.size())
                break; // a last line break starts no empty line
        }
        return lines;
    }
    // The cut comes before the tabs are expanded, so the laid-out text can be longer than
    // kPreviewChars.
    const QString text = expandTabs(Text.left(kPreviewChars));
    QTextLayout layout(text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < kPreviewLines;
         line = layout.createLine()) {
        // The width decides where the line breaks, so it must be set before textStart and
        // textLength are read. A very narrow list can make Width zero or negative, hence the
        // minimum of 1.
        line.setLineWidth(qMax(1, Width));
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void TClipboardItemDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option,
                                   const QModelIndex &Index) const
{
    // The interface style's colours, so the list follows a dark style.
    const bool selected = Option.state & QStyle::State_Selected;
    const QColor back = Option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    const QColor fore = Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect r = Option.rect;
    Painter->save();
    Painter->fillRect(r, back);
    Painter->setPen(back);
    Painter->drawRect(r.adjusted(0, 0, -1, -1));
    FPanel->EntryIcon.paint(Painter, QRect(r.topLeft() + QPoint(2, 2), QSize(16, 16)));

    const QRect area = r.adjusted(kTextLeft, kTextMargin, -kTextMargin, -kTextMargin);
    const QFontMetrics fm(Option.font);
    const QStringList lines = LayoutLines(historyEntry(Index.row()), Option.font, area.width());
    // Counts whole lines only. A row of 87 pixels leaves 77 for text, so a line spacing of 15
    // gives 5 lines; a row too low for one line still draws one.
    const int fit = qMax(1, area.height() / qMax(1, fm.lineSpacing()));
    Painter->setPen(fore);
    Painter->setFont(Option.font);
    Painter->setClipRect(area);
    const QChar dots(0x2026);
    for (int i = 0; i < lines.size() && i < fit; ++i) {
        QString line = lines.at(i);
        if (i == fit - 1 && lines.size() > fit)
            line += dots; // more follows below
        // Runs after the dots are added: if the line with its dots is too wide, the cut puts an
        // ellipsis at the new end, so the mark is not lost.
        line = fm.elidedText(line, Qt::ElideRight, area.width());
        // drawText takes the baseline, not the top of the line, so the ascent is added.
        Painter->drawText(area.left(), area.top() + i * fm.lineSpacing() + fm.ascent(), line);
    }
    Painter->restore();
}

QSize TClipboardItemDelegate::sizeHint(const QStyleOptionViewItem &Option,
                                       const QModelIndex &Index) const
{
    // Measured on the list itself, with the same left and right margins that paint takes off, so
    // that both break the text at the same places when a row spans the viewport.
    const int width = FPanel->ListBox->viewport()->width();
    const QFont font = FPanel->ListBox->font();
    const int lines =
        int(LayoutLines(historyEntry(Index.row()), font, width - kTextMargin - kTextLeft).size());
    // At a line spacing of 15, three lines need 3 * 15 + 10 = 55 pixels; ten lines would need 160
    // and are held to kMaxRowHeight, where paint marks the rest with dots.
    const int height = lines * QFontMetrics(font).lineSpacing() + 2 * kTextMargin;
    Q_UNUSED(Option);
    return QSize(width, qMin(height, kMaxRowHeight));
}

// ---------------------------------------------------------------------------
// The list

TClipboardListBox::TClipboardListBox(QWidget *Parent) : QListWidget(Parent)
{
    setObjectName(QStringLiteral("ListBox"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights depend on the viewport's width through the word wrap, so the rows must be laid
    // out again when the list is resized.
    setResizeMode(QListView::Adjust);
    // Rows differ in height with their number of lines; uniform sizes would give them all the
    // height of one.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setToolTip(QStringLiteral("Double click to Paste"));
    // Rows are dragged out to editors only: the order is the history's.
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    viewport()->setMouseTracking(false);
}

// The caller takes over the returned object. The text is read from the history at this moment,
// because the item itself carries only a placeholder.
QMimeData *TClipboardListBox::mimeData(const QList<QListWidgetItem *> &Items) const
{
    if (Items.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    const int entry = row(Items.first());
    data->setText(historyEntry(entry));
    data->setData(QString::fromLatin1(kClipboardEntryMime), QByteArray::number(entry));
    return data;
}

bool TClipboardListBox::viewportEvent(QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        // Any button selects the row first, so the menu acts on it.
        auto *mouse = static_cast<QMouseEvent *>(Event);
        if (QListWidgetItem *item = itemAt(mouse->position().toPoint()))
            setCurrentItem(item);
        // The press still goes on to the base class, so its normal handling, double clicks
        // included, is kept.
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->buttons() & Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            foundation::StartDragOnMouseMove(this, mouse->buttons(), at.x(), at.y());
            // Moving with the button down must not select other rows.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QListWidget::viewportEvent(Event);
}

// ---------------------------------------------------------------------------
// The panel

TpnClipboard::TpnClipboard(QWidget *Parent) : QWidget(Parent)
{
    clipboardWindow = this;
    setObjectName(QStringLiteral("pnClipboard"));
    EntryIcon =
        QIcon::fromTheme(QStringLiteral("edit-paste"), style()->standardIcon(QStyle::SP_FileIcon));

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    auto button = [this](const char *Name, const QString &Caption, const char *Icon) {
        auto *b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(Caption);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(Icon)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ToolBar->addWidget(b);
        return b;
    };
    btnPaste = button("btnPaste", QStringLiteral("Paste"), "edit-paste");
    btnClearAll = button("btnClearAll", QStringLiteral("Clear All"), "edit-clear-all");
    btnDisable = button("btnDisable", QStringLiteral("Disable"), "media-playback-pause");
    btnDisable->setToolTip(QStringLiteral("Disable Clipboard Monitoring"));
    btnDisable->setCheckable(true);
    // The button is checked while monitoring is off, the reverse of the option.
    btnDisable->setChecked(!foundation::Options.Tools.WatchClipboard);

    ListBox = new TClipboardListBox(this);
    // A view does not own its delegate; the panel passed here is its parent and deletes it. The
    // delegate reads ListBox and EntryIcon from the panel, so both are set before it can be asked
    // to paint.
    ListBox->setItemDelegate(new TClipboardItemDelegate(this));
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    pmRemove = PopupMenu->addAction(QStringLiteral("Remove"));
    pmRemove->setObjectName(QStringLiteral("pmRemove"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(ListBox, 1);

    connect(btnPaste, &QToolButton::clicked, this, &TpnClipboard::btnPasteClick);
    connect(btnClearAll, &QToolButton::clicked, this, &TpnClipboard::btnClearAllClick);
    connect(btnDisable, &QToolButton::clicked, this, &TpnClipboard::btnDisableClick);
    connect(pmRemove, &QAction::triggered, this, &TpnClipboard::pmRemoveClick);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &TpnClipboard::btnPasteClick);
    connect(ListBox, &QListWidget::itemSelectionChanged, this, &TpnClipboard::updateButtons);
    connect(ListBox, &QWidget::customContextMenuRequested, this, &TpnClipboard::showPopupMenu);
    // Comes last because it uses the list and the Paste button, and sets that button's first
    // state.
    RefreshList();
}

TpnClipboard::~TpnClipboard()
{
    // If a newer panel has already taken the pointer, the older one must not clear it.
    if (clipboardWindow == this)
        clipboardWindow = nullptr;
}

TpnClipboard *pnClipboard()
{
    return clipboardWindow;
}

void TpnClipboard::RefreshList()
{
    // The row number is remembered, not the entry. After row 2 of 5 is removed, the entry that
    // moved up into row 2 is selected; after the last row is removed, nothing is.
    const int selected = ListBox->currentRow();
    const int count = ExtClipBoard() ? ExtClipBoard()->Count() : 0;
    ListBox->clear();
    for (int i = 0; i < count; ++i)
        ListBox->addItem(QStringLiteral("clip"));
    if (selected >= 0 && selected < count)
        ListBox->setCurrentRow(selected);
    // Called directly, so that Paste is also right when the refill raises no selection signal.
    updateButtons();
}

void TpnClipboard::updateButtons()
{
    btnPaste->setEnabled(!ListBox->selectedItems().isEmpty());
}

void TpnClipboard::btnPasteClick()
{
    const QList<QListWidgetItem *> selected = ListBox->selectedItems();
    if (selected.isEmpty())
        return;
    const QString text = historyEntry(ListBox->row(selected.first()));
    // Also catches a row whose history slot has become empty since the list was last filled.
    if (text.isEmpty())
        return;
    // The clipboard is filled first because the paste hook takes its text from there. With
    // monitoring on, this change can come back to ClipboardChanged, but the history turns down a
    // text it already holds, so the entry keeps its place.
    foundation::SetClipboardText(text);
    CallHook(Hooks().Documents.PasteIntoEditor);
    CallHook(MirovelSteps().SetEditorFocus);
}

void TpnClipboard::btnClearAllClick()
{
    if (TExtClipBoard *history = ExtClipBoard())
        history->Clear();
    // Without this, copying the last text once more would count as no change, and it would not
    // enter the emptied history.
    ClipboardMonitor().ClipboardBuff.clear();
    RefreshList();
    CallHook(MirovelSteps().SetEditorFocus);
}

void TpnClipboard::pmRemoveClick()
{
    const QList<QListWidgetItem *> selected = ListBox->selectedItems();
    if (selected.isEmpty())
        return;
    if (TExtClipBoard *history = ExtClipBoard())
        history->Remove(ListBox->row(selected.first()));
    // Removing an entry shifts the later indexes down by one, so the rows have to be rebuilt
    // before they are used again.
    RefreshList();
}

void TpnClipboard::btnDisableClick()
{
    // A reference to the option itself: flipping it changes the setting, not a copy.
    bool &watch = foundation::Options.Tools.WatchClipboard;
    watch = !watch;
    if (watch)
        ClipboardMonitor().StartClipboardMonitoring();
    else
        ClipboardMonitor().StopClipboardMonitoring();
    // A user's click has already toggled the checkable button. Setting it from the option keeps
    // the two in step when this method is called from code as well.
    btnDisable->setChecked(!watch);
}

void TpnClipboard::showPopupMenu(const QPoint &At)
{
    // A right press on a row has already selected it in viewportEvent, so Remove acts on the row
    // under the mouse.
    pmRemove->setEnabled(!ListBox->selectedItems().isEmpty());
    PopupMenu->popup(ListBox->viewport()->mapToGlobal(At));
}

bool TpnClipboard::DockVisible() const
{
    // The nearest dock panel above decides; a panel that sits in no dock answers for itself.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dock = qobject_cast<QDockWidget *>(w))
            return dock->isVisible();
    return isVisible();
}

TpnClipboard *ShowClipboardPanel(bool Show)
{
    // The tool panels make the form on first use, dock it and refresh it.
    SetToolPanelShown(TToolPanel::Clipboard, true, Show);
    // Read after the call above, since the constructor sets the pointer when the panel is first
    // made there.
    return clipboardWindow;
}

void InstallClipboardHistory()
{
    TMirovelSteps &steps = MirovelSteps();
    steps.StartClipboardMonitor = [] { ClipboardMonitor().StartClipboardMonitoring(); };
    steps.StopClipboardMonitor = [] { ClipboardMonitor().StopClipboardMonitoring(); };
    // However the clipboard dock panel comes to show (a saved layout, the
    // window's panel menu), the tool panels give it the history.
    TToolPanelContent content;
    content.Create = []() -> QWidget * {
        // The panel is the context object of the connection below, so the connection ends with the
        // panel and the captured pointer is not used after that.
        auto *panel = new TpnClipboard;
        // A panel coming to the front shows what was copied meanwhile.
        if (QDockWidget *dock = ToolPanelDock(TToolPanel::Clipboard))
            QObject::connect(dock, &QDockWidget::visibilityChanged, panel, [panel](bool Visible) {
                if (Visible)
                    panel->RefreshList();
            });
        return panel;
    };
    content.AfterDock = [] {
        if (clipboardWindow)
            clipboardWindow->RefreshList();
    };
    SetToolPanelContent(TToolPanel::Clipboard, content);
    // A row dropped on a document is pasted there as the Paste button does;
    // the editor takes it while a row is selected.
    documents::TPanelDrop drop;
    // The row number in the dragged data is not read. The press that starts a drag also selects
    // its row, so the selected row stands for the dragged one.
    drop.Accepts = [](const QMimeData &) {
        return clipboardWindow && !clipboardWindow->ListBox->selectedItems().isEmpty();
    };
    drop.Drop = [](const QMimeData &) {
        if (clipboardWindow)
            clipboardWindow->btnPasteClick();
    };
    // Registered for the private row format, so ordinary text dropped from elsewhere does not
    // arrive here.
    documents::SetPanelDrop(QString::fromLatin1(kClipboardEntryMime), drop);
}

void InstallClipboardCommands(TDataActions &Actions)
{
    Actions.SetHandler(QStringLiteral("ActExtClip"), [](QAction *) { ShowClipboardPanel(true); });
}

} // namespace shell
