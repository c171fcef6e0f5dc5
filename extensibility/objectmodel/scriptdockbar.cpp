/*
 * Gives a dock panel its own title bar, with a caption, a pin and a close button, and hides the
 * panel's contents while it is unpinned. The pin button's checked state is the only record of
 * being pinned: a click and SetPinned both change it, and its toggled signal updates the icon, the
 * tip and the contents. While unpinned, an event filter on the dock shows the contents on mouse
 * enter and hides them on leave.
 */
#include "extensibility/objectmodel/scriptdockbar.h"

#include <QDockWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace extensibility {

TScriptDockBar::TScriptDockBar(QDockWidget *Dock) : QWidget(Dock), FDock(Dock)
{
    setObjectName(QStringLiteral("ScriptDockBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(1);
    FCaption = new QLabel(Dock->windowTitle(), this);
    FCaption->setObjectName(QStringLiteral("Caption"));
    row->addWidget(FCaption, 1);
    const auto button = [this, row](const char *Name, QStyle::StandardPixmap Icon,
                                    const QString &Tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(Icon));
        b->setToolTip(Tip);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    FPin = button("PinButton", QStyle::SP_TitleBarShadeButton, tr("Auto Hide"));
    FPin->setCheckable(true);
    // Checked before toggled is connected, so the handler does not run here; the icon and tip
    // given above already match the pinned state.
    FPin->setChecked(true);
    FClose = button("CloseButton", QStyle::SP_TitleBarCloseButton, tr("Close"));
    connect(Dock, &QDockWidget::windowTitleChanged, FCaption, &QLabel::setText);
    connect(FPin, &QToolButton::toggled, this, [this](bool Pinned) {
        FPin->setIcon(style()->standardIcon(Pinned ? QStyle::SP_TitleBarShadeButton
                                                   : QStyle::SP_TitleBarUnshadeButton));
        FPin->setToolTip(Pinned ? tr("Auto Hide") : tr("Pin"));
        showContents(Pinned);
    });
    connect(FClose, &QToolButton::clicked, Dock, &QDockWidget::close);
    Dock->installEventFilter(this);
    Dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    Dock->setTitleBarWidget(this);
}

TScriptDockBar *TScriptDockBar::Of(QDockWidget *Dock)
{
    if (!Dock)
        return nullptr;
    // A dock that already has this bar gets it back, so its pin state survives repeated calls.
    if (auto *bar = qobject_cast<TScriptDockBar *>(Dock->titleBarWidget()))
        return bar;
    return new TScriptDockBar(Dock);
}

bool TScriptDockBar::Pinned() const
{
    return FPin->isChecked();
}

void TScriptDockBar::SetPinned(bool Value)
{
    // Setting the current value emits no toggled signal, so the contents stay as they are.
    FPin->setChecked(Value);
}

void TScriptDockBar::SetButtons(bool Pin, bool Close)
{
    FPin->setVisible(Pin);
    FClose->setVisible(Close);
    // A panel without its close button cannot be closed by the user.
    QDockWidget::DockWidgetFeatures f = FDock->features();
    f.setFlag(QDockWidget::DockWidgetClosable, Close);
    FDock->setFeatures(f);
    // With the pin hidden the user could not pin the panel again, so it is pinned here.
    if (!Pin)
        SetPinned(true);
}

bool TScriptDockBar::PinShown() const
{
    // isHidden reports the button's own setting, so the answer holds even while the dock itself is
    // not on screen.
    return !FPin->isHidden();
}

bool TScriptDockBar::CloseShown() const
{
    return !FClose->isHidden();
}

void TScriptDockBar::showContents(bool Show)
{
    if (QWidget *contents = FDock->widget())
        contents->setVisible(Show);
}

bool TScriptDockBar::eventFilter(QObject *Watched, QEvent *Event)
{
    // Unpinned: the contents slide out while the mouse is on the panel.
    if (Watched == FDock && !Pinned()) {
        if (Event->type() == QEvent::Enter)
            showContents(true);
        else if (Event->type() == QEvent::Leave)
            showContents(false);
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace extensibility
