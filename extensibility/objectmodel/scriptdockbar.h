#pragma once

// The header of a plug-in's dock panel: its caption with a pin and a close
// button, as the program's own panels have them (no float button). An
// unpinned panel hides itself down to this header and shows its contents
// while the mouse is over it; pinning it keeps them shown.

#include <QWidget>

class QDockWidget;
class QLabel;
class QToolButton;

namespace extensibility {

class TScriptDockBar : public QWidget {
    Q_OBJECT
public:
    explicit TScriptDockBar(QDockWidget *Dock);

    // The header of Dock, made when it has none yet.
    static TScriptDockBar *Of(QDockWidget *Dock);

    bool Pinned() const;
    void SetPinned(bool Value);
    // Which buttons show: the pin and the close button.
    void SetButtons(bool Pin, bool Close);
    bool PinShown() const;
    bool CloseShown() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void showContents(bool Show);

    QDockWidget *FDock;
    QLabel *FCaption;
    QToolButton *FPin;
    QToolButton *FClose;
};

} // namespace extensibility
