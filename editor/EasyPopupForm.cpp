/*
 * Lends a control to a borderless popup window and hands it back when that window is destroyed.
 * ShowEasyPopup records the control's parent, geometry and handlers, hooks the control's window,
 * then moves the control into the popup and shows it. Keys, clicks and deactivation lead to
 * ClosePopup, which reports through the callback before the popup is destroyed, either at once or
 * from the event loop. gCurrentPopup ties this together: it is set on opening and stays set until
 * the close has reported, so a second popup cannot open in between.
 */
#include "editor/EasyPopupForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QSizeGrip>

#include <algorithm>

namespace editor {

static TEasyPopup *gCurrentPopup = nullptr;

TEasyPopup *CurrentEasyPopup()
{
    return gCurrentPopup;
}

// --- hooks ------------------------------------------------------------------

TPopupHook::TPopupHook(QWidget *form) : FForm(form)
{
    // Later moves are applied as differences from this position, so it has to be taken before the
    // first Move event arrives.
    FLastPos = form->pos();
    form->installEventFilter(this);
}

void TPopupHook::Add(TEasyPopup *popup)
{
    for (auto &p : FPopups)
        if (p == popup)
            return;
    FPopups.emplace_back(popup);
}

void TPopupHook::Remove(TEasyPopup *popup)
{
    // Entries whose popup is already destroyed go too, so dead pointers cannot keep the hook from
    // becoming empty and being dropped.
    std::erase_if(FPopups, [popup](const QPointer<TEasyPopup> &p) { return !p || p == popup; });
    if (FPopups.empty() && FForm)
        FForm->removeEventFilter(this);
}

void TPopupHook::ShowPopups(bool show)
{
    for (auto &p : FPopups) {
        if (!p)
            continue;
        if (show)
            p->ShowForOwner();
        else
            p->HideForOwner();
    }
}

bool TPopupHook::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != FForm)
        return false;
    switch (e->type()) {
    case QEvent::WindowActivate:
    case QEvent::Show:
        // The window's state is tested rather than inferred from the event, so a minimized owner
        // hides its popups even on Show or activation.
        ShowPopups(FForm->isVisible() && !FForm->isMinimized());
        break;
    case QEvent::Hide:
        ShowPopups(false);
        break;
    case QEvent::WindowStateChange:
        ShowPopups(FForm->isVisible() && !FForm->isMinimized());
        break;
    case QEvent::Move: {
        // The popup travels with its owner window.
        const QPoint delta = FForm->pos() - FLastPos;
        FLastPos = FForm->pos();
        for (auto &p : FPopups)
            if (p)
                p->move(p->pos() + delta);
        break;
    }
    default:
        break;
    }
    return false;
}

std::vector<std::unique_ptr<TPopupHook>> *&TPopupHooks::Hooks()
{
    static std::vector<std::unique_ptr<TPopupHook>> *hooks = nullptr;
    return hooks;
}

int TPopupHooks::Count()
{
    return Hooks() ? int(Hooks()->size()) : 0;
}

TPopupHook *TPopupHooks::HookPopupWindow(TEasyPopup *popup)
{
    QWidget *control = popup ? popup->PopupControl() : nullptr;
    QWidget *form = control ? control->window() : nullptr;
    // A control already moved into the popup has the popup as its window; hooking that would make
    // the popup follow itself.
    if (!form || form == popup)
        return nullptr;
    auto *&hooks = Hooks();
    if (!hooks)
        hooks = new std::vector<std::unique_ptr<TPopupHook>>;
    TPopupHook *hook = nullptr;
    for (auto &h : *hooks)
        if (h->Form() == form)
            hook = h.get();
    if (!hook) {
        hooks->push_back(std::make_unique<TPopupHook>(form));
        hook = hooks->back().get();
    }
    hook->Add(popup);
    return hook;
}

void TPopupHooks::UnhookPopupWindow(TEasyPopup *popup)
{
    auto *&hooks = Hooks();
    if (!hooks)
        return;
    for (auto it = hooks->begin(); it != hooks->end(); ++it) {
        (*it)->Remove(popup);
        if ((*it)->IsEmpty()) {
            // Erasing invalidates the iterator, so the loop must stop here.
            hooks->erase(it);
            break;
        }
    }
    if (hooks->empty()) {
        delete hooks;
        hooks = nullptr;
    }
}

// --- popup ------------------------------------------------------------------

TEasyPopup::TEasyPopup(QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    hide();
}

TEasyPopup::~TEasyPopup()
{
    // Hiding and reparenting below can bring close or deactivate events; this flag keeps them from
    // starting ClosePopup on a half-destroyed popup.
    FInDestroyHandle = true;
    // Give the control back before the window takes its children with it.
    if (QWidget *c = FPopupControl) {
        c->removeEventFilter(this);
        c->hide();
        c->setParent(FOldParent);
        // Geometry is relative to the parent and setParent hides the widget, so both are restored
        // only after the control is back under its old parent.
        c->setGeometry(FOldRect);
        c->setVisible(FOldVisible);
        if (auto *list = dynamic_cast<TEasyListBox *>(c)) {
            list->OnDblClick = FOldDblClick;
            // FOldMouseUp is filled in only for single-click closing; without this test an empty
            // handler would replace the list's own.
            if (FHandleClick)
                list->OnMouseUp = FOldMouseUp;
        }
    }
    // Unhooks from the owner window. When the control died first, FPopupControl is already null
    // and this returns early, the destroyed handler having unhooked.
    SetPopupControl(nullptr);
    if (gCurrentPopup == this)
        gCurrentPopup = nullptr;
    // The editor gets its focus back whichever way the popup closed.
    if (FOldParent && FOldParent->isVisible() && FOldParent->focusPolicy() != Qt::NoFocus)
        FOldParent->setFocus();
}

void TEasyPopup::SetPopupControl(QWidget *control)
{
    if (control == FPopupControl)
        return;
    if (FPopupControl) {
        TPopupHooks::UnhookPopupWindow(this);
        FHook = nullptr;
    }
    FPopupControl = control;
    if (control)
        FHook = TPopupHooks::HookPopupWindow(this);
}

void TEasyPopup::PopupAt(int x, int y)
{
    FOriginalPopupPos = QPoint(x, y);
    move(x, y);
    FWantVisible = true;
    show();
    if (FPopupControl)
        FPopupControl->setFocus();
}

void TEasyPopup::SetPopupDirectionUp()
{
    // The bottom edge lands one line height above the original point: with y 300, height 120 and
    // line height 16 the popup moves to y 164 and ends at 284.
    move(FOriginalPopupPos.x(), FOriginalPopupPos.y() - height() - FLineHeight);
    FWantVisible = true;
    show();
}

void TEasyPopup::HideForOwner()
{
    if (isVisible()) {
        // Set before hide(), so that the deactivation hiding may cause is not taken for a cancel
        // in event().
        FHiddenByOwner = true;
        hide();
    }
}

void TEasyPopup::ShowForOwner()
{
    if (FWantVisible && FHiddenByOwner && !FIsClosing) {
        FHiddenByOwner = false;
        show();
    }
}

// Runs once per popup: FIsClosing shuts out the closes that the callback or hide() may trigger in
// turn. The callback sees the control still inside the popup, since only the destructor gives it
// back.
void TEasyPopup::ClosePopup(bool accept, bool freeNow)
{
    if (!gCurrentPopup || FIsClosing)
        return;
    FIsClosing = true;
    FAccepted = accept;
    FWantVisible = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (FCallBack)
        FCallBack(FPopupControl, accept);
    if (!freeNow) {
        hide();
        if (gCurrentPopup == this)
            gCurrentPopup = nullptr;
        // Key, mouse and window events of the popup or its control may be on the stack here, so
        // destruction waits for the event loop.
        deleteLater();
    } else {
        // No member may be touched after this; the destructor also clears gCurrentPopup.
        delete this;
    }
}

bool TEasyPopup::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad Enter carries Qt::KeypadModifier, which is not tested, so it accepts like Return;
    // Shift+Tab or Ctrl+Enter go on to the control.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        ClosePopup(true, false);
        return true;
    case Qt::Key_Escape:
        ClosePopup(false, false);
        return true;
    default:
        return false;
    }
}

bool TEasyPopup::eventFilter(QObject *watched, QEvent *e)
{
    // The popup sees the control's keys first.
    if (watched == FPopupControl && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (HandleKey(k->key(), k->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TEasyPopup::keyPressEvent(QKeyEvent *e)
{
    if (!HandleKey(e->key(), e->modifiers()))
        QWidget::keyPressEvent(e);
}

void TEasyPopup::closeEvent(QCloseEvent *e)
{
    // The window system closes a popup on a click elsewhere: that cancels.
    if (!FIsClosing && !FInDestroyHandle) {
        e->ignore();
        ClosePopup(false, false);
        return;
    }
    QWidget::closeEvent(e);
}

bool TEasyPopup::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::WindowDeactivate:
        if (!FInDestroyHandle && !FHiddenByOwner && isVisible()) {
            ClosePopup(false, false);
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        // Alt alone would open a menu of the owner window.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Alt) {
            e->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

void TEasyPopup::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (FPopupControl)
        FPopupControl->setGeometry(rect());
    if (FGrip) {
        const QSize s = FGrip->sizeHint();
        FGrip->setGeometry(width() - s.width(), height() - s.height(), s.width(), s.height());
        // The control fills the whole popup and would otherwise cover the grip.
        FGrip->raise();
    }
}

void ShowEasyPopup(QWidget *control, QWidget *editor, int x, TEasyPopupEvent closeCallback,
                   QObject *callbackOwner, int lineHeight, bool closeOnSingleClick, bool sizeable,
                   int y)
{
    if (gCurrentPopup || !control)
        return;
    auto *popup = new TEasyPopup(nullptr);
    gCurrentPopup = popup;
    if (callbackOwner) {
        // A callback whose owner is gone is not called.
        QPointer<QObject> owner(callbackOwner);
        popup->FCallBack = [owner, cb = std::move(closeCallback)](QWidget *s, bool a) {
            if (owner && cb)
                cb(s, a);
        };
    } else {
        popup->FCallBack = std::move(closeCallback);
    }
    popup->FLineHeight = lineHeight;
    popup->FSizeable = sizeable;

    popup->FOldParent = control->parentWidget();
    popup->FOldVisible = control->isVisible();
    popup->FOldRect = control->geometry();
    auto *list = dynamic_cast<TEasyListBox *>(control);
    if (list)
        popup->FOldDblClick = list->OnDblClick;
    popup->resize(control->width(), 0);

    // Must precede setParent(popup): the hook is placed on control->window(), which is still the
    // owner window here and would be the popup itself afterwards.
    popup->SetPopupControl(control);
    QObject::connect(control, &QObject::destroyed, popup, [popup] {
        // The control went away while borrowed: nothing is left to give back.
        popup->FPopupControl = nullptr;
        TPopupHooks::UnhookPopupWindow(popup);
        popup->FHook = nullptr;
    });

    control->setParent(popup);
    control->setGeometry(popup->rect());
    control->show();
    control->installEventFilter(popup);
    if (list) {
        QPointer<TEasyPopup> guard(popup);
        list->OnDblClick = [guard](QObject *) {
            if (guard)
                guard->ClosePopup(true, false);
        };
        if (closeOnSingleClick) {
            popup->FHandleClick = true;
            popup->FOldMouseUp = list->OnMouseUp;
            list->OnMouseUp = [guard](QObject *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
                if (guard && b == Qt::LeftButton)
                    guard->ClosePopup(true, false);
            };
        }
    }
    if (sizeable) {
        popup->FGrip = new QSizeGrip(popup);
        popup->FGrip->show();
    }
    const QPoint screen = editor ? editor->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    popup->PopupAt(screen.x(), screen.y());
}

void CloseEasyPopup(bool accept)
{
    // freeNow is true, so the popup is destroyed and the control back with its parent before this
    // returns; a popup already closing is left to finish.
    if (gCurrentPopup)
        gCurrentPopup->ClosePopup(accept, true);
}

} // namespace editor
