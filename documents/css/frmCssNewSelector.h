#pragma once

// The New Selector dialog: builds selectors from an element, a class or id
// and a pseudo-class, optionally combined with a second such group, collects
// them in a list and says whether they make one rule or one rule each.

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace documents {

class TfmCssNewSelector : public QDialog {
public:
    explicit TfmCssNewSelector(QWidget *Owner);

    QLineEdit *edSelector = nullptr;
    QPushButton *btnAdd = nullptr;
    QGroupBox *gbFirst = nullptr;
    QComboBox *lbHTML = nullptr;
    QRadioButton *rbClass = nullptr;
    QRadioButton *rbID = nullptr;
    QLineEdit *cbxClass = nullptr;
    QComboBox *lbPseudoElement = nullptr;
    QComboBox *cbxCombinator = nullptr;
    QGroupBox *gbSecond = nullptr;
    QComboBox *lbHTML2 = nullptr;
    QRadioButton *tbClass2 = nullptr;
    QRadioButton *rbID2 = nullptr;
    QLineEdit *cbxClass2 = nullptr;
    QComboBox *lbPseudoElement2 = nullptr;
    QListWidget *lbSelectors = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QRadioButton *rbSingle = nullptr;
    QRadioButton *rbSeparate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // The selectors of the list: joined by ", " for a single rule, each
    // followed by ";" for separate rules; empty for an empty list.
    QString SelectorCode() const;
    // Rebuilds the selector box from the two groups.
    void RebuildSelector();
    void AddSelector();
    void RemoveSelector();
    void MoveSelector(int By);

    // The pseudo-classes offered in both groups.
    static QStringList PseudoClasses();
    // An id box's text gets "#" in front (a leading "." becomes "#"); a class
    // box's text "." (a leading "#" becomes ".").
    static QString MarkName(const QString &Text, bool Id);

    // OK needs a selector: one in the list, or one in the box, which then
    // goes into the list as "Add >>" would put it.
    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void combinatorChanged();
    void markGroup(QLineEdit *Box, bool Id);
    void updateOk();
    bool FShown = false;
};

} // namespace documents
