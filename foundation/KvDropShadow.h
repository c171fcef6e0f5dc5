#pragma once
// A soft shadow right of and below a popup window, as the desktop gives its own
// menus: a translucent window of its own that follows the popup (shown, moved,
// resized and hidden with it, and stacked just under it). Drawn only where the
// desktop composes translucent windows; elsewhere a shadow would be a black block,
// and the popup goes without.

#include <QPointer>
#include <QWidget>

namespace foundation {

class TKvDropShadow : public QWidget {
public:
    // Gives Popup (a top-level window) its shadow, owned by the popup; returns it,
    // or nullptr where shadows cannot be drawn.
    static TKvDropShadow *Attach(QWidget *Popup);
    // The shadow's reach beyond the popup's right and bottom edges, in pixels.
    static constexpr int kDepth = 6;

    QWidget *Popup() const { return FPopup; }
    // Where the shadow window lies for the popup's place now.
    QRect ShadowGeometry() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    explicit TKvDropShadow(QWidget *Popup);
    void follow();
    QPointer<QWidget> FPopup;
};

} // namespace foundation
