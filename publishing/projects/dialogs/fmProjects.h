#pragma once

// "Projects": lists the stored projects and creates, edits and deletes them.

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace publishing {

class TfmProjects : public QDialog {
public:
    explicit TfmProjects(QWidget *Parent);

    QTreeWidget *lvProjects = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;

    // The selected row; null when none is.
    QTreeWidgetItem *SelectedRow() const;

    void NewClick();
    void EditClick();
    void DeleteClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void fill();
    void updateButtons();
};

} // namespace publishing
