#pragma once

// "Projects": lists the stored projects and creates, edits and deletes them.

#include <QDialog>

class QTreeWidget;
class QPushButton;

namespace publishing {

class TfmProjects : public QDialog {
public:
    explicit TfmProjects(QWidget *Parent);

    QTreeWidget *lvProjects = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;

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
