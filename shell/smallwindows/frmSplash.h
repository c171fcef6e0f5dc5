#pragma once

// The splash window shown while the program starts.

#include <QWidget>

class QLabel;

namespace shell {

class TfmSplash : public QWidget {
    Q_OBJECT
public:
    TfmSplash();
    QLabel *lbVersion;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// The splash window of this run, null when none is shown.
TfmSplash *Splash();
// Creates, shows and paints it at once.
void ShowSplash();
// Hides and frees it; nothing when none is shown.
void HideSplash();

} // namespace shell
