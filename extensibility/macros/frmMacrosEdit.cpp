/*
 * Shows the stored macros as rows of name and shortcut text and turns the user's choices into
 * changes to the macro store or into a request to run. Renaming, deleting and assigning a key
 * update the store at once, so closing the dialog does not take them back. Running only fills the
 * public fields and the macro list and accepts the dialog; playing is left to the caller. The tree
 * rows are the dialog's working copy: the methods read the name and shortcut back from the row's
 * text.
 */
#include "extensibility/macros/frmMacrosEdit.h"

#include "extensibility/macros/macrostore.h"
#include "extensibility/shortcuts/kbshortcuts.h"

#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/frmShortcuts.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace extensibility {

namespace {
} // namespace

TfmMacrosEdit::TfmMacrosEdit(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Edit & Run Macros"));
    setObjectName(QStringLiteral("fmMacrosEdit"));
    MacroList.UndoOnlyChanges = true;
    lvMacros = new QTreeWidget(this);
    lvMacros->setObjectName(QStringLiteral("lvMacros"));
    lvMacros->setHeaderLabels({QStringLiteral("Macro"), QStringLiteral("Shortcut")});
    lvMacros->setRootIsDecorated(false);
    lvMacros->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMacros->header()->resizeSection(0, 200);
    auto *group = new QGroupBox(QStringLiteral("Run Macro"), this);
    rbRunTimes = new QRadioButton(QStringLiteral("Specified number of times:"), group);
    rbEndOfFile = new QRadioButton(QStringLiteral("Run until the end of file"), group);
    sedRunCnt = new QSpinBox(group);
    sedRunCnt->setRange(1, 10000);
    auto *gl = new QVBoxLayout(group);
    auto *times = new QHBoxLayout;
    times->addWidget(rbRunTimes);
    times->addWidget(sedRunCnt);
    gl->addLayout(times);
    gl->addWidget(rbEndOfFile);
    btnRun = new QPushButton(QStringLiteral("Run"), this);
    btnRename = new QPushButton(QStringLiteral("Rename"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnAssign = new QPushButton(QStringLiteral("Assign Shortcut..."), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnRun, btnRename, btnDelete, btnAssign})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Recorded Macros:"), this));
    left->addWidget(lvMacros);
    left->addWidget(group);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    connect(lvMacros, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(btnRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { Rename(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnAssign, &QPushButton::clicked, this, [this] { AssignShortcut(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the count picks the counted mode, also when SetSpinValue does it. A caller that
    // wants the end-of-file mode must therefore call SetUntilEnd after setting the count.
    connect(sedRunCnt, &QSpinBox::valueChanged, this, [this] { rbRunTimes->setChecked(true); });
    sedRunCnt->installEventFilter(this);
    resize(520, 360);
    // The rows must exist before applyRunSettings looks for the last used title among them.
    fill();
    applyRunSettings();
}

bool TfmMacrosEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == sedRunCnt && Event->type() == QEvent::FocusIn)
        rbRunTimes->setChecked(true);
    // The event is passed on, so the spin box still handles its own focus change.
    return QDialog::eventFilter(Watched, Event);
}

void TfmMacrosEdit::fill()
{
    lvMacros->clear();
    // Every row shows the macro picture, as the commands that run macros do.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("media-playback-start"),
                                        style()->standardIcon(QStyle::SP_MediaPlay));
    // Passing the tree as parent appends the item and gives the tree ownership of it.
    for (const TRecMacrosSignature &m : MacroStore().ReadMacrosTitles())
        (new QTreeWidgetItem(lvMacros, {m.Name, ShortcutValueText(m.Sh)}))->setIcon(0, icon);
    updateButtons();
}

// Brings the widgets in line with the public fields. If no row bears the last used title, the
// selection is left as it was.
void TfmMacrosEdit::applyRunSettings()
{
    rbRunTimes->setChecked(gbRunTimes);
    // Both buttons are set because Qt refuses to uncheck the checked button of an exclusive pair.
    // With gbRunTimes false and the first one checked, the line above changes nothing, and
    // checking this one is what switches the pair.
    rbEndOfFile->setChecked(!gbRunTimes);
    {
        // Without the blocker a changed count would emit valueChanged, whose handler checks the
        // counted mode and would override an end-of-file choice just applied. The spin box holds
        // the value within 1 to 10000, so a count of 0 shows as 1.
        const QSignalBlocker block(sedRunCnt);
        sedRunCnt->setValue(giRunTimes);
    }
    for (int i = 0; i < RowCount(); ++i)
        if (RowTitle(i) == gsLastUsed) {
            SelectRow(i);
            break;
        }
    updateButtons();
}

// Callers set the fields after construction, when the constructor has already applied the
// defaults, so they are applied again here.
int TfmMacrosEdit::exec()
{
    applyRunSettings();
    return QDialog::exec();
}

// Run needs a selected row, while the other buttons need only a non-empty list. Rename then falls
// back on the first row; Delete and AssignShortcut do nothing without a selection.
void TfmMacrosEdit::updateButtons()
{
    const bool any = RowCount() > 0;
    btnRun->setEnabled(selectedRow() >= 0);
    btnRename->setEnabled(any);
    btnDelete->setEnabled(any);
    btnAssign->setEnabled(any);
}

// Returns -1 when nothing is selected. The current item alone is not enough, since an item can
// stay current after it has been deselected.
int TfmMacrosEdit::selectedRow() const
{
    QTreeWidgetItem *item = lvMacros->currentItem();
    return item && item->isSelected() ? lvMacros->indexOfTopLevelItem(item) : -1;
}

int TfmMacrosEdit::RowCount() const
{
    return lvMacros->topLevelItemCount();
}

// Row must lie between 0 and RowCount() - 1, because the item is used without a null check. The
// same holds for RowShortcut.
QString TfmMacrosEdit::RowTitle(int Row) const
{
    return lvMacros->topLevelItem(Row)->text(0);
}

QString TfmMacrosEdit::RowShortcut(int Row) const
{
    return lvMacros->topLevelItem(Row)->text(1);
}

void TfmMacrosEdit::SelectRow(int Row)
{
    lvMacros->setCurrentItem(lvMacros->topLevelItem(Row));
    updateButtons();
}

int TfmMacrosEdit::SpinValue() const
{
    return sedRunCnt->value();
}

void TfmMacrosEdit::SetSpinValue(int Value)
{
    sedRunCnt->setValue(Value);
}

bool TfmMacrosEdit::UntilEndChecked() const
{
    return rbEndOfFile->isChecked();
}

void TfmMacrosEdit::SetUntilEnd(bool UntilEnd)
{
    (UntilEnd ? rbEndOfFile : rbRunTimes)->setChecked(true);
}

// Copies the choices into the public fields, has the store read the macro into MacroList, and then
// accepts, which makes exec return Accepted. Without a selected row the dialog stays open and the
// fields keep their values.
void TfmMacrosEdit::Run()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    gsLastUsed = RowTitle(row);
    giRunTimes = sedRunCnt->value();
    gbRunTimes = rbRunTimes->isChecked();
    QString title = gsLastUsed;
    MacroStore().ReadMacro(title, -1, MacroList, gbSaveMacroAfterExec);
    accept();
}

void TfmMacrosEdit::Rename()
{
    if (RowCount() == 0)
        return;
    if (selectedRow() < 0)
        SelectRow(0);
    QTreeWidgetItem *item = lvMacros->topLevelItem(selectedRow());
    QString name = item->text(0);
    if (!foundation::InputQuery(foundation::strEnterMacroName, foundation::strMacroName, name))
        return;
    if (MacroStore().MacroExists(name)) {
        foundation::ShowMessage(foundation::strMacroExists, foundation::MessageKind::Information,
                                windowTitle());
        return;
    }
    // The update takes the shortcut as well as the name, so the key is parsed back from the row's
    // second column to keep it across the rename.
    MacroStore().UpdateMacro(item->text(0), name,
                             ShortcutValue(shell::ShortCutFromText(item->text(1)).value(0)));
    item->setText(0, name);
}

void TfmMacrosEdit::Delete()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The title is copied first because the row it comes from is destroyed below.
    const QString title = RowTitle(row);
    if (foundation::AskQuestion(foundation::strDeleteMacro + QStringLiteral(" - ") + title,
                                foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                                foundation::PromptAnswer::No,
                                foundation::strMacro) != foundation::PromptAnswer::Yes)
        return;
    MacroStore().DeleteByName(title);
    // Taking the item out of the tree hands its ownership to the caller, so it has to be deleted
    // here.
    delete lvMacros->takeTopLevelItem(row);
    BuildKBShortcuts();
    updateButtons();
}

void TfmMacrosEdit::AssignShortcut()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    QTreeWidgetItem *item = lvMacros->topLevelItem(row);
    // Asks again until the user gives a usable key or cancels. A cancelled prompt leaves both the
    // row and the store unchanged.
    for (;;) {
        const std::optional<QKeySequence> key =
            shell::AskShortcutCombination(this, shell::ShortCutFromText(item->text(1)).value(0));
        if (!key)
            return;
        const int value = ShortcutValue(*key);
        // A value of 0 skips the test for a free key, so the empty shortcut can be given to more
        // than one macro.
        if (value != 0 && !IsShortcutFree(value))
            continue;
        item->setText(1, ShortcutValueText(value));
        MacroStore().UpdateMacro(item->text(0), item->text(0), value);
        BuildKBShortcuts();
        return;
    }
}

} // namespace extensibility
