#pragma once

// The one record of the window layout's state.

#include <QList>
#include <QPointer>
#include <QString>

namespace shell {

class TfmFloating;

struct TLayoutSettings {
    // A dock layout is being loaded, or the main window has not finished
    // its first showing: panels are then marked visible without showing.
    bool FlagDocksLoading = false;
    QList<QPointer<TfmFloating>> FFloatingForms;
    QString FDockStyle = QStringLiteral("VS2012");
};
TLayoutSettings &LayoutSettings();

} // namespace shell
