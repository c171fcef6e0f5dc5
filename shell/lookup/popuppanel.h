#pragma once

// Drop-down lists under edit fields that filter themselves as the user
// types, as a browser's address bar does. The panel never takes the focus:
// typing goes on in the owner's field while the panel watches the program's
// keys and clicks. Up, Down, Page Up and Page Down move the list's
// selection; Enter or Tab choose (and still reach the field); Esc closes it
// without reaching the field; a click anywhere else closes it and is not
// delivered; the mouse wheel scrolls the list wherever the mouse is.

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QListWidget;

namespace shell {

class TPopupPanel : public QFrame {
    Q_OBJECT
public:
    // Fired after the panel closed; Select tells whether an entry was chosen.
    using TPopupRollUpEvent = std::function<void(TPopupPanel *Sender, bool Select)>;

    explicit TPopupPanel(QWidget *Owner);
    ~TPopupPanel() override;

    // Opens the panel under AlignmentControl (OwnerControl when none) for
    // OwnerControl, which gets the focus back when it closes. While the
    // panel is open, or without an owner, it is only placed again. Ignored
    // while the roll-up event runs.
    void RollDown(QWidget *OwnerControl, QWidget *AlignmentControl);
    // Closes the panel, gives the owner the focus back and fires OnRollUp.
    void RollUp(bool Select);
    bool IsOpen() const { return isVisible(); }

    TPopupRollUpEvent OnRollUp;
    QWidget *OwnerControl() const { return FOwnerControl; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The keys of the open panel; Handled swallows the key.
    void KeyPressDispatch(QKeyEvent *Key, bool &Handled);
    // Top left at the control's (0, height + 2) on the screen, or above the
    // control when the panel would reach below the screen.
    void PlaceAt(QWidget *AlignmentControl);
    bool insidePanel(const QWidget *Widget) const;
    bool keyTarget(const QWidget *Widget) const;

    bool FDoNotAllow = false;
    QPointer<QWidget> FOwnerControl;
    // Receives the wheel and the navigation keys while the panel is open.
    QPointer<QWidget> FWheelMouseTarget;
};

class TPopupLookupPanel : public TPopupPanel {
    Q_OBJECT
public:
    explicit TPopupLookupPanel(QWidget *Owner);

    // Every entry, in the order the list shows them.
    QStringList Items;
    // Added to the aligning control's width.
    int ExtraWidth = 0;
    // The selected row's text, empty when none.
    QString Selection() const;
    QListWidget *ListBox() const { return FListBox; }
    // The most rows shown before the list scrolls.
    static constexpr int kMaxRows = 8;

    // Shows every entry; with none the panel closes instead.
    void RollDownList(QWidget *OwnerControl, QWidget *AlignmentControl);
    // Shows the entries that start with Filter, ignoring case, in their
    // order; an empty Filter or no match closes the panel instead.
    void RollDownFilter(QWidget *OwnerControl, QWidget *AlignmentControl, const QString &Filter);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void fill(const QStringList &Rows, QWidget *AlignmentControl);

    QListWidget *FListBox;
};

} // namespace shell
