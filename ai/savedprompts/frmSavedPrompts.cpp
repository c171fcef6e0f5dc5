/*
 * Edits a list of prompts directly in WorkItems, which the caller fills before the dialog is shown
 * and reads after it closes. Row n of List stands for WorkItems entry n, so each action changes
 * both together and the indexes stay valid. There is no undo and no accepting result: Close merely
 * ends the dialog, and the changes are already made. EnableButtons follows the current row,
 * through the list's signal and through direct calls after a change.
 */
#include "ai/savedprompts/frmSavedPrompts.h"

#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ai {

TfmSavedPrompts::TfmSavedPrompts(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSavedPrompts"));
    setWindowTitle(QStringLiteral("Saved Prompts"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    resize(325, 311);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setUniformItemSizes(true);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnRename->setObjectName(QStringLiteral("btnRename"));
    btnUp = new QToolButton(this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnUp->setToolTip(QStringLiteral("Move Up"));
    btnDown = new QToolButton(this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnDown->setToolTip(QStringLiteral("Move Down"));
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRename);
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);

    connect(btnRename, &QPushButton::clicked, this, &TfmSavedPrompts::btnRenameClick);
    connect(btnUp, &QToolButton::clicked, this, &TfmSavedPrompts::btnUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TfmSavedPrompts::btnDownClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmSavedPrompts::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda drops the row number the signal carries; EnableButtons reads the current row
    // itself.
    connect(List, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
    connect(List, &QListWidget::itemDoubleClicked, this, [this] { btnRenameClick(); });
}

// Fills the list here and not in the constructor, because WorkItems is assigned only after
// construction.
void TfmSavedPrompts::showEvent(QShowEvent *Event)
{
    List->clear();
    for (const TSavedPrompt &p : WorkItems)
        List->addItem(p.Name);
    EnableButtons();
    QDialog::showEvent(Event);
    // Centred on the screen, not over the prompt window that owns it.
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        // The frame geometry includes the title bar, and move also positions the frame, so the
        // whole window is centred and not just its contents.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

// currentRow is -1 without a selection, which disables all four buttons. With a single entry, row
// 0 fails both 0 > 0 and 0 < 0, so neither move button is enabled.
void TfmSavedPrompts::EnableButtons()
{
    const int row = List->currentRow();
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row < List->count() - 1);
    btnRename->setEnabled(row >= 0);
    btnDelete->setEnabled(row >= 0);
}

// Also reached by double-click. InputQuery edits the name in place, and a cancelled query returns
// before anything is written.
void TfmSavedPrompts::btnRenameClick()
{
    const int row = List->currentRow();
    if (row < 0 || row >= WorkItems.size())
        return;
    QString name = WorkItems.at(row).Name;
    if (!foundation::InputQuery(foundation::strSavedPrompt, foundation::strSavedPromptName, name))
        return;
    WorkItems[row].Name = name;
    List->item(row)->setText(name);
}

// Exchanges two entries and rewrites both captions instead of moving list items. Moving up from
// row 0 gives -1 and moving down from the last row gives the list size; both are refused. The
// selection follows the moved entry, so repeated clicks carry it further.
void TfmSavedPrompts::swapWith(int Offset)
{
    const int row = List->currentRow();
    const int other = row + Offset;
    if (row < 0 || other < 0 || other >= WorkItems.size())
        return;
    WorkItems.swapItemsAt(row, other);
    List->item(row)->setText(WorkItems.at(row).Name);
    List->item(other)->setText(WorkItems.at(other).Name);
    List->setCurrentRow(other);
    EnableButtons();
}

void TfmSavedPrompts::btnUpClick()
{
    swapWith(-1);
}

void TfmSavedPrompts::btnDownClick()
{
    swapWith(1);
}

void TfmSavedPrompts::btnDeleteClick()
{
    const int row = List->currentRow();
    if (row < 0 || row >= WorkItems.size())
        return;
    WorkItems.removeAt(row);
    // takeItem removes the item from the list and passes ownership to the caller, so it must be
    // deleted here.
    delete List->takeItem(row);
    if (!WorkItems.isEmpty())
        List->setCurrentRow(std::min(row, int(WorkItems.size()) - 1));
    EnableButtons();
}

} // namespace ai
