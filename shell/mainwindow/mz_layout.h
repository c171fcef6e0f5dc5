#pragma once

// The one record of the window layout's state.

#include <QList>
#include <QPointer>
#include <QString>

class QDockWidget;

namespace shell {

class TfmFloating;

struct TLayoutSettings {
    // A dock layout is being loaded, or the main window has not finished
    // its first showing: panels are then marked visible without showing.
    bool FlagDocksLoading = false;
    // Tool panels closed by the hide-panels mode, and of those the ones that
    // were the shown tab of their group.
    QList<QPointer<QDockWidget>> FHiddenPanels;
    QList<QPointer<QDockWidget>> FHiddenActivePanels;
    // Every floating window made so far; hidden ones are reused.
    QList<QPointer<TfmFloating>> FFloatingForms;
    // The dock style in use (the interface style's).
    QString FDockStyle = QStringLiteral("VS2012");
};
TLayoutSettings &LayoutSettings();

} // namespace shell
