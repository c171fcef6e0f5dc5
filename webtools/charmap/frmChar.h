#pragma once

// The Special Characters window: the characters of the entity file in a
// grid and a table, and their entities inserted at the caret of the active
// document. One window lives beside the main window, shown again on each
// call with its state.

#include "webtools/charmap/entities.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace webtools {

class TfmChar : public QDialog {
    Q_OBJECT
public:
    explicit TfmChar(QWidget *Parent = nullptr);

    QTabWidget *PageControl;
    QWidget *tsGrid, *tsTable;
    QTableWidget *CharMap;
    QLabel *lbDescription;
    QTreeWidget *lvCharMap;
    QPushButton *InsertButt, *CloseButt;
    QCheckBox *cbCloseOnInsert;
    bool Loaded = false;

    // Fills grid and table from a section of the entity file.
    void LoadCategory(const QString &Name, const QString &FileName = QString());
    // The cell of item Index is selectable only when the item exists.
    bool SelectCell(int Col, int Row);
    void InsertSelected();
    int ItemCount() const;

    // The window of the main window, made on first use.
    static TfmChar *Instance();
    static void ShowCharMap();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QList<TCharMapItem> FItems;
};

} // namespace webtools
