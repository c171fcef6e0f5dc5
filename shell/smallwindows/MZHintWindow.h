#pragma once

// The program's hint window: hints stay on the monitor they belong to, never
// pull the main window in front of other programs, and slide or fade in
// when the desktop animates tool tips.

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRect>

class QTimer;

namespace shell {

// Where a hint of the given rectangle goes on a monitor: grown by 4 pixels
// in height, shrunk to the monitor when larger, moved up and left so it
// ends inside the monitor, never left of its left edge, and pulled down to
// the monitor's top when it would end above it.
QRect PlaceHintRect(const QRect &Rect, const QRect &Monitor);

class TMZHintWindow : public QLabel {
    Q_OBJECT
public:
    TMZHintWindow();

    void ActivateHint(const QRect &Rect, const QString &Hint);
    void HideHint();

    // Installs the hint window for the whole application (once).
    static void Install();
    static TMZHintWindow *Instance();

    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QElapsedTimer FLastActivation;
    bool FActivating = false;
    QTimer *FHideTimer;
    QPointer<QWidget> FOwnerWidget;
};

} // namespace shell
