/*
 * Keeps a translucent window lined up with a popup by filtering the popup's events: showing,
 * moving and resizing lead to follow, hiding hides the shadow. The popup is also the shadow's
 * parent, so Qt deletes the two together. Painting clips out the popup's own area and darkens only
 * the strip left around it.
 */
#include "foundation/KvDropShadow.h"

#include "platform/Compositing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace foundation {

TKvDropShadow *TKvDropShadow::Attach(QWidget *Popup)
{
    if (!Popup || !platform::translucentWindowsComposited())
        return nullptr;
    return new TKvDropShadow(Popup);
}

TKvDropShadow::TKvDropShadow(QWidget *Popup)
    : QWidget(Popup, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      FPopup(Popup)
{
    setObjectName(QStringLiteral("KvDropShadow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    Popup->installEventFilter(this);
    // A popup already on screen has had its Show event, so the filter would not hear of it.
    if (Popup->isVisible())
        follow();
}

QRect TKvDropShadow::ShadowGeometry() const
{
    if (!FPopup)
        return QRect();
    const QRect r = FPopup->frameGeometry();
    // For a popup of 200 x 100 at (50, 40) and a depth of 6 this gives 203 x 103 at (53, 43),
    // reaching 6 pixels past the right and bottom edges.
    return QRect(r.left() + kDepth / 2, r.top() + kDepth / 2, r.width() + kDepth - kDepth / 2,
                 r.height() + kDepth - kDepth / 2);
}

void TKvDropShadow::follow()
{
    if (!FPopup || !FPopup->isVisible()) {
        hide();
        return;
    }
    setGeometry(ShadowGeometry());
    if (!isVisible()) {
        // Mapped before the popup is raised, so it lies under it.
        show();
        FPopup->raise();
    }
}

bool TKvDropShadow::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FPopup) {
        switch (Event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            follow();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    // The popup must still handle these events itself.
    return false;
}

void TKvDropShadow::paintEvent(QPaintEvent *)
{
    if (!FPopup)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The popup covers the top-left part; the shadow shows on its right and bottom,
    // darkest at the popup's edge and fading outwards.
    const QRect popup = FPopup->frameGeometry().translated(-pos());
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath covered;
    covered.addRect(QRectF(popup));
    p.setClipPath(outside.subtracted(covered));
    p.setPen(Qt::NoPen);
    // Works from the widest, faintest layer inwards, alpha 3 at i = 6 up to 18 at i = 1. All of
    // them overlap beside the popup, which makes the shadow darkest there.
    for (int i = kDepth; i >= 1; --i) {
        const int alpha = 110 * (kDepth - i + 1) / kDepth / kDepth;
        p.setBrush(QColor(0, 0, 0, alpha));
        const QRectF r = QRectF(popup).adjusted(i - 1, i - 1, i, i);
        p.drawRoundedRect(r, i, i);
    }
}

} // namespace foundation
