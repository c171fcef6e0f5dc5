#include "shell/lookup/popuppanel.h"
#include "foundation/KvDropShadow.h"

#include "shell/common/mz_scaling.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace shell {

namespace {

bool isNavigationKey(int Key)
{
    return Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_PageUp ||
           Key == Qt::Key_PageDown;
}

bool isEnterKey(int Key)
{
    return Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Tab ||
           Key == Qt::Key_Backtab;
}

} // namespace

// ---------------------------------------------------------------------------
// TPopupPanel

TPopupPanel::TPopupPanel(QWidget *Owner)
    : QFrame(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // A thin border, no activation: the owner's window keeps the focus and
    // looks active the whole time.
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // A drop shadow under the panel, where the desktop can show one.
    foundation::TKvDropShadow::Attach(this);
    hide();
}

TPopupPanel::~TPopupPanel()
{
    qApp->removeEventFilter(this);
}

bool TPopupPanel::insidePanel(const QWidget *Widget) const
{
    return Widget && (Widget == this || isAncestorOf(Widget));
}

void TPopupPanel::PlaceAt(QWidget *AlignmentControl)
{
    if (!AlignmentControl)
        return;
    QPoint at = AlignmentControl->mapToGlobal(QPoint(0, AlignmentControl->height() + 2));
    QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = AlignmentControl->screen();
    if (screen && at.y() + height() > screen->availableGeometry().bottom() + 1)
        at.ry() -= AlignmentControl->height() + height();
    move(at);
}

void TPopupPanel::RollDown(QWidget *OwnerControl, QWidget *AlignmentControl)
{
    if (FDoNotAllow)
        return;
    if (!OwnerControl || isVisible()) {
        PlaceAt(AlignmentControl);
        return;
    }
    FOwnerControl = OwnerControl;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PlaceAt(AlignmentControl ? AlignmentControl : OwnerControl);
    show();
    raise();
    QApplication::restoreOverrideCursor();
    // The panel watches the whole program while it is open, in place of a
    // modal loop of its own: the caller returns at once and typing goes on.
    qApp->installEventFilter(this);
}

void TPopupPanel::RollUp(bool Select)
{
    if (isVisible()) {
        qApp->removeEventFilter(this);
        if (QWidget *grabber = QWidget::mouseGrabber(); insidePanel(grabber))
            grabber->releaseMouse();
        hide();
        if (QWidget *owner = FOwnerControl) {
            owner->window()->update();
            if (owner->isEnabled() && owner->isVisible() && owner->focusPolicy() != Qt::NoFocus)
                owner->setFocus(Qt::PopupFocusReason);
        }
    }
    // A roll-down asked for from inside the event would reopen the panel
    // that is just closing.
    FDoNotAllow = true;
    struct Allow {
        bool &Flag;
        ~Allow() { Flag = false; }
    } allow{FDoNotAllow};
    if (OnRollUp)
        OnRollUp(this, Select);
}

void TPopupPanel::KeyPressDispatch(QKeyEvent *Key, bool &Handled)
{
    const int key = Key->key();
    if (isNavigationKey(key) && !(Key->modifiers() & Qt::ShiftModifier)) {
        if (FWheelMouseTarget) {
            QKeyEvent copy(Key->type(), key, Qt::NoModifier, Key->text(), Key->isAutoRepeat());
            QCoreApplication::sendEvent(FWheelMouseTarget, &copy);
        }
        Handled = true;
        return;
    }
    // Enter chooses; the key itself still reaches the owner, which may act
    // on it (a find field starts the search). A tab counts as Enter.
    if (isEnterKey(key))
        RollUp(true);
}

bool TPopupPanel::keyTarget(const QWidget *Widget) const
{
    // A key travels up from the focus widget to its parents; it is acted on
    // once, where it starts.
    const QWidget *focus = QApplication::focusWidget();
    return focus ? Widget == focus : Widget == FOwnerControl;
}

bool TPopupPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (!isVisible() || !Watched->isWidgetType())
        return QFrame::eventFilter(Watched, Event);
    auto *widget = static_cast<QWidget *>(Watched);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (insidePanel(widget))
            break;
        // A press anywhere else closes the panel and goes no further.
        RollUp(false);
        return true;
    }
    case QEvent::Wheel: {
        if (insidePanel(widget) || !FWheelMouseTarget)
            break;
        // A scrolling list takes the wheel in its viewport.
        QWidget *target = FWheelMouseTarget;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
            target = area->viewport();
        auto *wheel = static_cast<QWheelEvent *>(Event);
        const QPointF global = wheel->globalPosition();
        QWheelEvent copy(target->mapFromGlobal(global), global, wheel->pixelDelta(),
                         wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                         wheel->inverted());
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
    case QEvent::ShortcutOverride: {
        // The panel's keys are not shortcuts of the window while it is open.
        auto *key = static_cast<QKeyEvent *>(Event);
        if (keyTarget(widget) && !(key->modifiers() & Qt::AltModifier) &&
            (key->key() == Qt::Key_Escape || isEnterKey(key->key()) ||
             isNavigationKey(key->key()))) {
            Event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        if (!keyTarget(widget))
            break;
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->modifiers() & Qt::AltModifier) {
            RollUp(false); // a menu key: the menus take over
            break;
        }
        if (key->key() == Qt::Key_Escape) {
            RollUp(false);
            return true;
        }
        bool handled = false;
        KeyPressDispatch(key, handled);
        return handled;
    }
    case QEvent::ApplicationDeactivate:
        RollUp(false);
        break;
    default:
        break;
    }
    return QFrame::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// TPopupLookupPanel

TPopupLookupPanel::TPopupLookupPanel(QWidget *Owner) : TPopupPanel(Owner)
{
    FListBox = new QListWidget(this);
    FListBox->setObjectName(QStringLiteral("ListBox"));
    FListBox->setFrameShape(QFrame::NoFrame);
    FListBox->setFocusPolicy(Qt::NoFocus);
    FListBox->setUniformItemSizes(true);
    FListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListBox->viewport()->setMouseTracking(true);
    FListBox->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(FListBox);
    FWheelMouseTarget = FListBox;
}

QString TPopupLookupPanel::Selection() const
{
    const QList<QListWidgetItem *> selected = FListBox->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TPopupLookupPanel::fill(const QStringList &Rows, QWidget *AlignmentControl)
{
    FListBox->clear();
    const int rowHeight = ScaleForDPI(15);
    for (const QString &row : Rows) {
        auto *item = new QListWidgetItem(row, FListBox);
        item->setSizeHint(QSize(0, rowHeight));
    }
    if (AlignmentControl)
        setFixedWidth(AlignmentControl->width() + ExtraWidth);
    setFixedHeight(rowHeight * qMin(int(Rows.size()), kMaxRows) + 4);
}

void TPopupLookupPanel::RollDownList(QWidget *OwnerControl, QWidget *AlignmentControl)
{
    fill(Items, AlignmentControl);
    if (Items.isEmpty())
        RollUp(false);
    else
        RollDown(OwnerControl, AlignmentControl);
}

void TPopupLookupPanel::RollDownFilter(QWidget *OwnerControl, QWidget *AlignmentControl,
                                       const QString &Filter)
{
    if (Filter.isEmpty()) {
        RollUp(false);
        return;
    }
    const QLocale locale;
    const QString prefix = locale.toLower(Filter);
    QStringList rows;
    for (const QString &entry : std::as_const(Items))
        if (locale.toLower(entry).startsWith(prefix))
            rows << entry;
    fill(rows, AlignmentControl);
    if (rows.isEmpty())
        RollUp(false);
    else
        RollDown(OwnerControl, AlignmentControl);
}

bool TPopupLookupPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FListBox->viewport()) {
        if (Event->type() == QEvent::MouseMove) {
            // The row under the mouse is the one Enter would choose.
            auto *mouse = static_cast<QMouseEvent *>(Event);
            if (QListWidgetItem *item = FListBox->itemAt(mouse->position().toPoint()))
                FListBox->setCurrentItem(item);
            return true;
        }
        if (Event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(Event);
            if (QListWidgetItem *item = FListBox->itemAt(mouse->position().toPoint()))
                FListBox->setCurrentItem(item);
            RollUp(true);
            return true;
        }
        return false;
    }
    return TPopupPanel::eventFilter(Watched, Event);
}

} // namespace shell
