/*
 * Lists the saved layouts in a dialog that can activate one or delete its files. The constructor
 * ties both buttons to the list's current item, so they are enabled only while there is one.
 * Activating hands the name to OnActivate and then accepts; deleting leaves the dialog open.
 * Accepting and rejecting both end in done, which keeps the selected name in SelItem for the
 * caller.
 */
#include "shell/layout/frmLayouts.h"

#include "foundation/prompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

TfmLayouts::TfmLayouts(QWidget *Parent, const QString &Folder, const QStringList &Names)
    : QDialog(Parent), List(new QListWidget(this)), btnOK(new QPushButton(tr("Activate"), this)),
      btnRemove(new QPushButton(tr("Delete"), this)), btnClose(new QPushButton(tr("Close"), this)),
      FFolder(Folder)
{
    setObjectName(QStringLiteral("fmLayouts"));
    setWindowTitle(tr("Environment Layouts"));
    List->setObjectName(QStringLiteral("List"));
    List->setSortingEnabled(true);
    List->addItems(Names);
    if (List->count() > 0)
        List->setCurrentRow(0);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    resize(380, 260);
    connect(btnOK, &QPushButton::clicked, this, &TfmLayouts::btnOKClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfmLayouts::btnRemoveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QListWidget::itemDoubleClicked, this, &TfmLayouts::btnOKClick);
    auto updateButtons = [this] {
        const bool selected = List->currentItem() != nullptr;
        btnOK->setEnabled(selected);
        btnRemove->setEnabled(selected);
    };
    connect(List, &QListWidget::currentItemChanged, this, updateButtons);
    // The first row was selected before the signal was connected, so the buttons are set once by
    // hand; an empty list starts with both disabled.
    updateButtons();
}

void TfmLayouts::btnRemoveClick()
{
    QListWidgetItem *item = List->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    QStringList failed;
    // A layout need not have all three files, so missing ones are passed over and only a failed
    // removal counts.
    for (const char *ext : {".lay", ".lmd", ".png"}) {
        const QString file = QDir(FFolder).filePath(name + QString::fromLatin1(ext));
        if (QFileInfo::exists(file) && !QFile::remove(file))
            failed << QFileInfo(file).fileName();
    }
    if (!failed.isEmpty()) {
        foundation::ShowMessage(tr("Could not delete %1.").arg(failed.join(QStringLiteral(", "))),
                                foundation::MessageKind::Error);
        // The entry stays in the list while one of its files remains, so the deletion can be tried
        // again.
        return;
    }
    // Deleting the item also takes it out of the list, and the change of current item updates the
    // buttons.
    delete item;
}

void TfmLayouts::btnOKClick()
{
    QListWidgetItem *item = List->currentItem();
    if (!item)
        return;
    // The layout loads while the dialog is still open, since accept comes after it.
    if (OnActivate)
        OnActivate(item->text());
    accept();
}

void TfmLayouts::done(int Result)
{
    // Stored before QDialog::done, so the name is there when the dialog reports its end. Without a
    // current item SelItem keeps its value.
    if (QListWidgetItem *item = List->currentItem())
        SelItem = item->text();
    QDialog::done(Result);
}

} // namespace shell
