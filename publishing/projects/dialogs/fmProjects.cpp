#include "publishing/projects/dialogs/fmProjects.h"

#include "publishing/projects/dialogs/fmProjectEditor.h"
#include "publishing/projects/projects.h"
#include "shell/services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace publishing {

TfmProjects::TfmProjects(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Projects"));
    setObjectName(QStringLiteral("fmProjects"));
    auto *layout = new QHBoxLayout(this);
    lvProjects = new QListWidget;
    lvProjects->setObjectName(QStringLiteral("lvProjects"));
    lvProjects->setSortingEnabled(true);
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
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvProjects, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    connect(lvProjects, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    fill();
    resize(440, 320);
}

void TfmProjects::fill()
{
    lvProjects->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &name : ProjectNames())
        lvProjects->addItem(new QListWidgetItem(icon, name));
    const auto found = lvProjects->findItems(CurrentProjectName(), Qt::MatchExactly);
    if (!found.isEmpty() && !CurrentProjectName().isEmpty())
        lvProjects->setCurrentItem(found.first());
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
    if (!NewProject(this, name))
        return;
    auto *item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), name);
    lvProjects->addItem(item);
    lvProjects->setCurrentItem(item);
}

void TfmProjects::EditClick()
{
    QListWidgetItem *item = lvProjects->currentItem();
    if (!item || !item->isSelected())
        return;
    QString name = item->text();
    if (EditProject(this, name))
        item->setText(name);
}

void TfmProjects::DeleteClick()
{
    QListWidgetItem *item = lvProjects->currentItem();
    if (!item || !item->isSelected())
        return;
    DeleteProject(item->text());
    delete item;
    if (lvProjects->count() > 0)
        lvProjects->setCurrentRow(0);
    lvProjects->setFocus();
    if (const auto &fire = shell::Hooks().Extensibility.FireSignal)
        fire(QStringLiteral("project_deleted"), QString());
}

void TfmProjects::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Delete && lvProjects->hasFocus()) {
        DeleteClick();
        return;
    }
    QDialog::keyPressEvent(Event);
}

} // namespace publishing
