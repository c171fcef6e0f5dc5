#pragma once

// The list box dialog: a select element with its options, built in a list
// with a small item editor. Editing an existing select changes only its own
// attributes; its options stay as they are in the document.

#include "webtools/tagdialogs/tagform.h"

class QCheckBox;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace webtools {

// The list-view routines of the dialog: an item's caption is column 0, its
// sub-items the columns after it.
void DeleteSelectedListItem(QTreeWidget *List);
void MoveListItemUp(QTreeWidget *List);
void MoveListItemDown(QTreeWidget *List);
QTreeWidgetItem *AddListItem(QTreeWidget *List, const QString &Caption,
                             const QString &SubItemsText);
void SetListItem(QTreeWidgetItem *Item, const QString &Caption, const QString &SubItemsText);

// One option: its text, whether it starts selected, and its value.
class TListItemForm : public QDialog {
    Q_OBJECT
public:
    explicit TListItemForm(QWidget *Parent = nullptr);
    QLineEdit *edChoice, *edValue;
    QCheckBox *cbSelected;
    void accept() override;
};

class TListBoxForm : public TTagForm {
    Q_OBJECT
public:
    explicit TListBoxForm(QWidget *Parent = nullptr);
    void Prepare() override;
    bool BuildAnswer() override;
    QString HelpElement() const override { return QStringLiteral("input"); }

    QLineEdit *edName, *edID, *edHeight, *edTab;
    QTreeWidget *ItemList;
    QPushButton *btnAdd, *btnRemove, *btnEdit;
    QToolButton *btnUp, *btnDown;
    QCheckBox *cbDisabled, *cbMultiple;

    // Tests and scripted runs answer the item editor through this: it gets
    // the filled editor and returns whether OK was pressed.
    std::function<bool(TListItemForm &Editor)> ItemEditorRunner;

    void SetButtons();
    void AddItem();
    void EditItem();
    void RemoveItem();
    // At most one option marked selected.
    bool Validate() const;

private:
    bool runEditor(TListItemForm &Editor);
    void multipleToggled(bool On);
};

} // namespace webtools
