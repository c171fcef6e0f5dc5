#pragma once

// What the two docked search bars of the Search panel share: a container
// that scrolls when the panel is smaller than the bar, the Undock, Help and
// close buttons, Esc closing the panel, and the switch between the
// single-line and multi-line fields as the panel's height changes.

#include "search/find/findcontrols.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace search {

class TfmFind;
struct TFindFieldTargets;

// A find window's four match option boxes.
struct TMatchOptionBoxes {
    QCheckBox *MatchCase, *WholeWord, *Regex, *PreserveCase;
};

class TDockedSearchBar : public QWidget {
    Q_OBJECT
public:
    // HelpPage: the bar's page under the help address.
    TDockedSearchBar(const QString &HelpPage, TSearchDialogLayout Layout, QWidget *Parent);

    QWidget *MainContainerPanel;
    QToolButton *btnUndock, *btnHelp, *imgClose;
    // The match options, on their own toolbar.
    QToolBar *tbOptions;
    QAction *cbMatchCase, *cbWholeWord, *cbRegEx, *cbPresCase;
    TSearchDialogLayout FLayout;

    virtual void ApplyLayout(TSearchDialogLayout Layout) = 0;

    // Closes the Search panel.
    std::function<void()> OnClose;
    // Undocks: the bar's window shows instead (the bar has handed it its
    // values by then).
    std::function<void()> OnUndock;

protected:
    // A checkable item of an options toolbar.
    static QAction *CheckItem(QToolBar *Bar, const QString &Caption, const char *Name,
                              bool Checked = false);
    double DpiScale() const;
    // The window's option boxes take the bar's options, or give theirs.
    void MatchOptionsTo(const TMatchOptionBoxes &Boxes) const;
    void MatchOptionsFrom(const TMatchOptionBoxes &Boxes);
    // A saved search applied to the bar sets its options.
    void SetOptionTargets(TFindFieldTargets &Targets);
    // "Save Search...": the texts given and the bar's options.
    void SaveSearchIn(TfmFind &Find, const QString &FindValue, bool HasReplace,
                      const QString &ReplaceValue) const;
    // The layout the bar's resize rules choose for a client height at 96 DPI.
    virtual TSearchDialogLayout LayoutForClientHeight(int Height) const = 0;
    // Copies the bar's values into its window before it undocks.
    virtual void HandValuesToWindow() = 0;

    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void CloseSearchPanel();

    // Set while a layout is applied: its own resizing changes nothing.
    bool FApplying = false;

private:
    QScrollArea *FScroll;
};

} // namespace search
