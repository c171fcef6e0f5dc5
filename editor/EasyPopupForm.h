#pragma once

// The borderless window that hosts the popup list while it is shown. The list
// is borrowed from its owner widget and given back when the popup closes; an
// event filter on the owner's window keeps the popup hidden, shown and moved
// along with it. At most one popup is open in the program at a time.

#include "editor/EasyPopup.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QSizeGrip;

namespace editor {

class TEasyPopup;
// Called when the popup closes, with the borrowed control and whether the
// user accepted.
using TEasyPopupEvent = std::function<void(QWidget *sender, bool accept)>;

// Watches one owner window for the popups shown on its behalf.
class TPopupHook : public QObject {
public:
    explicit TPopupHook(QWidget *form);
    QWidget *Form() const { return FForm; }
    void Add(TEasyPopup *popup);
    void Remove(TEasyPopup *popup);
    bool IsEmpty() const { return FPopups.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPopups(bool show);
    QPointer<QWidget> FForm;
    QPoint FLastPos;
    std::vector<QPointer<TEasyPopup>> FPopups;
};

class TPopupHooks {
public:
    // Nil when the popup has no control or the control no window.
    static TPopupHook *HookPopupWindow(TEasyPopup *popup);
    static void UnhookPopupWindow(TEasyPopup *popup);
    // How many owner windows are hooked (the collection lives only while one is).
    static int Count();

private:
    static std::vector<std::unique_ptr<TPopupHook>> *&Hooks();
};

class TEasyPopup : public QWidget {
public:
    explicit TEasyPopup(QWidget *owner = nullptr);
    ~TEasyPopup() override;

    void PopupAt(int x, int y);
    void SetPopupDirectionUp();
    void ClosePopup(bool accept, bool freeNow);

    QWidget *PopupControl() const { return FPopupControl; }
    void SetPopupControl(QWidget *control);
    bool Accepted() const { return FAccepted; }
    bool IsClosing() const { return FIsClosing; }
    QPoint OriginalPopupPos() const { return FOriginalPopupPos; }
    bool Sizeable() const { return FSizeable; }
    // Whether the popup means to be on screen (its owner may hide it for a while).
    bool WantVisible() const { return FWantVisible; }
    void HideForOwner();
    void ShowForOwner();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend void ShowEasyPopup(QWidget *, QWidget *, int, TEasyPopupEvent, QObject *, int, bool,
                              bool, int);
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

    QPointer<QWidget> FPopupControl;
    TPopupHook *FHook = nullptr;
    QPointer<QWidget> FOldParent;
    bool FOldVisible = false;
    QRect FOldRect;
    TEasyListBox::TNotifyEvent FOldDblClick;
    TEasyListBox::TMouseEvent FOldMouseUp;
    bool FHandleClick = false;
    TEasyPopupEvent FCallBack;
    bool FInDestroyHandle = false;
    bool FIsClosing = false;
    QPoint FOriginalPopupPos;
    int FLineHeight = 0;
    bool FAccepted = false;
    bool FSizeable = false;
    bool FWantVisible = false;
    bool FHiddenByOwner = false;
    QSizeGrip *FGrip = nullptr;
};

// The open popup, or nil.
TEasyPopup *CurrentEasyPopup();

// Opens the popup for the control at (x, y) in the editor's coordinates. Does
// nothing while a popup is open.
void ShowEasyPopup(QWidget *control, QWidget *editor, int x, TEasyPopupEvent closeCallback,
                   QObject *callbackOwner, int lineHeight, bool closeOnSingleClick, bool sizeable,
                   int y);
// Closes the open popup at once, accepting or not.
void CloseEasyPopup(bool accept);

} // namespace editor
