/*
 * Shows the stored projects in a sorted list and hands New, Edit and Delete on to the project
 * editor and the store. The list is filled once, in the constructor; afterwards each action
 * corrects its own row without reading the store again. Edit and Delete take their project from
 * the selection, and the Delete key leads to the same method as the button.
 */
#include "publishing/projects/dialogs/fmProjects.h"

#include "publishing/projects/dialogs/fmProjectEditor.h"
#include "publishing/projects/projects.h"
#include "shell/services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace publishing {

namespace {

QTreeWidgetItem *projectRow(const QIcon &Icon, const QString &Name)
{
    auto *row = new QTreeWidgetItem(QStringList{Name});
    row->setIcon(0, Icon);
    return row;
}

} // namespace

TfmProjects::TfmProjects(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Projects"));
    setObjectName(QStringLiteral("fmProjects"));
    auto *layout = new QHBoxLayout(this);
    lvProjects = new QTreeWidget;
    lvProjects->setObjectName(QStringLiteral("lvProjects"));
    lvProjects->setColumnCount(1);
    lvProjects->setHeaderLabels({QStringLiteral("Project name")});
    lvProjects->setRootIsDecorated(false);
    lvProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProjects->header()->setStretchLastSection(true);
    lvProjects->setSortingEnabled(true);
    lvProjects->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(lvProjects, 1);
    auto *buttons = new QVBoxLayout;
    btnNew = new QPushButton(QStringLiteral("&New..."));
    btnEdit = new QPushButton(QStringLiteral("&Edit..."));
    btnDelete = new QPushButton(QStringLiteral("&Delete"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    for (QPushButton *b : {btnNew, btnEdit, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    // Closing has nothing left to confirm, as each action has written its change by then.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvProjects, &QTreeWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(lvProjects, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    fill();
    resize(440, 320);
}

void TfmProjects::fill()
{
    lvProjects->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &name : ProjectNames())
        lvProjects->addTopLevelItem(projectRow(icon, name));
    // The current project starts out selected, so Edit and Delete can be used at once. If it is
    // not in the list, no row is chosen here.
    const auto found = lvProjects->findItems(CurrentProjectName(), Qt::MatchExactly, 0);
    if (!found.isEmpty() && !CurrentProjectName().isEmpty())
        lvProjects->setCurrentItem(found.first());
    // Called directly because no selection signal comes when nothing gets selected, and both
    // buttons would stay enabled.
    updateButtons();
}

void TfmProjects::updateButtons()
{
    const bool selected = !lvProjects->selectedItems().isEmpty();
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

void TfmProjects::NewClick()
{
    QString name;
    // The name is filled in by the dialog and is used only after OK.
    if (!NewProject(this, name))
        return;
    QTreeWidgetItem *item = projectRow(style()->standardIcon(QStyle::SP_DirIcon), name);
    // Sorting is on, so the row moves to its alphabetical place by itself.
    lvProjects->addTopLevelItem(item);
    lvProjects->setCurrentItem(item);
}

QTreeWidgetItem *TfmProjects::SelectedRow() const
{
    // The row the user sees chosen: the cursor (Ctrl+arrows) can stand on
    // another one, or on none.
    const QList<QTreeWidgetItem *> rows = lvProjects->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Also reached by a double click. The dialog may rename the project, and the new name comes back
// through the variable; changing the text then sorts the row anew.
void TfmProjects::EditClick()
{
    QTreeWidgetItem *item = SelectedRow();
    if (!item)
        return;
    QString name = item->text(0);
    if (EditProject(this, name))
        item->setText(0, name);
}

void TfmProjects::DeleteClick()
{
    QTreeWidgetItem *item = SelectedRow();
    if (!item)
        return;
    // The name has to be read before the row is deleted, since the row is its only holder here.
    DeleteProject(item->text(0));
    // Deleting a tree item also removes it from the tree; the first remaining row is then chosen,
    // so the buttons have something to act on.
    delete item;
    if (lvProjects->topLevelItemCount() > 0)
        lvProjects->setCurrentItem(lvProjects->topLevelItem(0));
    lvProjects->setFocus();
    if (const auto &fire = shell::Hooks().Extensibility.FireSignal)
        fire(QStringLiteral("project_deleted"), QString());
}

// Delete counts only while the list has the focus. Other keys go on to the dialog, which handles
// Enter and Escape.
void TfmProjects::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Delete && lvProjects->hasFocus()) {
        DeleteClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

} // namespace publishing
