/*
 * Shows the commands with their keys, lets the user find and reassign them, and carries the
 * assignment between the actions and keyboard.ini. LoadShortcuts fills the tree from the live
 * actions; after that the tree rows are the working copy, and AssignShortcut changes only their
 * text. Closing the dialog goes through done(), which writes the rows to the file, and the
 * LoadKeyboardShortcuts hook then reads the file back into the actions. A key given in the dialog
 * therefore reaches its command only after the dialog has closed and that hook has run.
 */
#include "shell/commands/frmShortcuts.h"

#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// Loading and saving must name the same section: with two different names every key would read
// back as empty.
const QString kSection = QStringLiteral("Shortcuts");

QString withoutAccelerator(QString Caption)
{
    // The mark would otherwise get in the way of sorting and searching: "&Open" has to be found by
    // typing "open".
    return Caption.remove(QLatin1Char('&'));
}

// Both columns sort by their text, without regard to letter case.
class TShortcutRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        // The column is read at each comparison, so one row class serves both headers; a row
        // outside a tree compares by its caption.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(Other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// "Assign Shortcut": one combination; Backspace, Enter and Space with a
// modifier are taken as combinations too.
class TfmShortcutAssign : public QDialog {
public:
    TfmShortcutAssign(QWidget *Parent, const QKeySequence &Current) : QDialog(Parent)
    {
        setObjectName(QStringLiteral("fmShortcutAssign"));
        setWindowTitle(QStringLiteral("Assign Shortcut"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(
            new QLabel(QStringLiteral("Press desired shortcut key combination."), this));
        HotKey = new QKeySequenceEdit(Current, this);
        HotKey->setObjectName(QStringLiteral("HotKey"));
        layout->addWidget(HotKey);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // Enter must reach the key box, not close the dialog.
        for (QAbstractButton *b : buttons->buttons())
            if (auto *push = qobject_cast<QPushButton *>(b))
                push->setAutoDefault(false), push->setDefault(false);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Only the first combination counts: the box stops after it.
        connect(HotKey, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence &K) {
            // Setting the box again raises this signal a second time, now with a single
            // combination, so it ends there. Ctrl+K followed by Ctrl+C comes out as Ctrl+K.
            if (K.count() > 1)
                HotKey->setKeySequence(QKeySequence(K[0]));
        });
        // The filter sees each key before the box does; without it the box would record plain
        // Enter and Esc as shortcuts.
        HotKey->installEventFilter(this);
        HotKey->setFocus();
    }
    QKeySequence Combination() const
    {
        const QKeySequence k = HotKey->keySequence();
        // An emptied box gives an empty sequence, which is an answer and not a cancel: the caller
        // uses it to take the key off a command.
        return k.isEmpty() ? QKeySequence() : QKeySequence(k[0]);
    }

protected:
    // Plain Enter and Esc answer the dialog, as in any other one; only with a
    // modifier do they become a combination.
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == HotKey && Event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(Event);
            // Only these four count as held. The keypad flag is masked out, so Enter on the
            // numeric keypad still answers the dialog like the main one.
            const Qt::KeyboardModifiers held =
                key->modifiers() &
                (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (held == Qt::NoModifier) {
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    accept();
                    // Returning true keeps the key from the box as well, so the combination just
                    // accepted is not replaced by Enter.
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    reject();
                    return true;
                }
            }
        }
        return QDialog::eventFilter(Watched, Event);
    }

private:
    QKeySequenceEdit *HotKey = nullptr;
};

} // namespace

QString KeyboardShortcutsFile()
{
    return foundation::SettingsFolder() + QStringLiteral("keyboard.ini");
}

void LoadKeyboardShortcuts()
{
    TDataActions *actions = TDataActions::Instance();
    const QString fileName = KeyboardShortcutsFile();
    if (!actions || !QFileInfo(fileName).isFile())
        return;
    try {
        foundation::TMemDataFile file(fileName);
        // Commands are looked up by object name, the same key SaveShortcuts writes. One without an
        // entry reads as empty text, and that is how a key the user removed stays removed at the
        // next start.
        for (TActionList *list : actions->Lists())
            for (QAction *a : list->Actions())
                a->setShortcuts(
                    ShortCutFromText(file.ReadString(kSection, a->objectName(), QString())));
    } catch (const std::exception &) {
        // An unreadable file leaves the shortcuts as they are.
    }
}

std::function<std::optional<QKeySequence>(QWidget *, const QKeySequence &)> &
TfmShortcuts::AskCombination()
{
    // Starts out empty, and AskShortcutCombination shows the real dialog as long as it is. The
    // static is shared, so a replacement stays in force until it is reset.
    static std::function<std::optional<QKeySequence>(QWidget *, const QKeySequence &)> ask;
    return ask;
}

TfmShortcuts::TfmShortcuts(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmShortcuts"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    resize(560, 520);
    auto *root = new QVBoxLayout(this);
    auto *findRow = new QHBoxLayout;
    auto *findLabel = new QLabel(QStringLiteral("&Find Command:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    findLabel->setBuddy(edFind);
    auto *findNext = new QPushButton(QStringLiteral("Find Next"), this);
    // No button here may be an automatic default: Enter in the find box would press it in addition
    // to searching.
    findNext->setAutoDefault(false);
    findRow->addWidget(findLabel);
    findRow->addWidget(edFind, 1);
    findRow->addWidget(findNext);
    root->addLayout(findRow);

    lvActions = new QTreeWidget(this);
    lvActions->setObjectName(QStringLiteral("lvActions"));
    lvActions->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    lvActions->setRootIsDecorated(false);
    lvActions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvActions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvActions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvActions->header()->setSectionsClickable(true);
    lvActions->setSortingEnabled(true);
    // Column -1 means no sorting, so the rows stand in the order of the action lists until a
    // header is clicked. It has to follow setSortingEnabled, which sorts at once by the current
    // indicator.
    lvActions->sortByColumn(-1, Qt::AscendingOrder);
    root->addWidget(lvActions, 1);

    auto *buttons = new QHBoxLayout;
    btnAssign = new QPushButton(QStringLiteral("Assign Shortcut..."), this);
    btnAssign->setEnabled(false);
    btnAssign->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnAssign);
    buttons->addWidget(close);
    root->addLayout(buttons);

    // textEdited reports typing only, so SetFindText fills the box without starting a search.
    // Typing searches from the top each time, while Enter and the button go on from the selected
    // row.
    connect(edFind, &QLineEdit::textEdited, this, [this] { Find(false); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { Find(true); });
    connect(findNext, &QPushButton::clicked, this, [this] { Find(true); });
    connect(lvActions, &QTreeWidget::currentItemChanged, this,
            [this] { btnAssign->setEnabled(SelectedRow() >= 0); });
    connect(lvActions, &QTreeWidget::itemActivated, this, [this] { AssignShortcut(); });
    connect(btnAssign, &QPushButton::clicked, this, [this] { AssignShortcut(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because filling the list needs the tree, and a selection made by it must already
    // reach the button's handler.
    LoadShortcuts();
}

void TfmShortcuts::LoadShortcuts()
{
    // The rows are rebuilt from the actions, so keys assigned in the list but not yet saved and
    // applied are lost by a second call.
    lvActions->clear();
    TDataActions *actions = TDataActions::Instance();
    if (!actions)
        return;
    QTreeWidgetItem *select = nullptr;
    for (TActionList *list : actions->Lists())
        for (QAction *a : list->Actions()) {
            const QString name = a->objectName();
            if (!name.startsWith(QLatin1String("Act")) ||
                name.startsWith(QLatin1String("ActAIClaudeCode")))
                continue;
            auto *item = new TShortcutRow(
                lvActions, {withoutAccelerator(a->text()), ShortCutToText(a->shortcut())});
            item->setIcon(0, a->icon());
            // Ties the row to its command: RowAction returns this name, and SaveShortcuts uses it
            // as the entry's key in the file.
            item->setData(0, Qt::UserRole, name);
            // The constructor has already filled the list before a caller can set ActionToSelect,
            // so the caller must set it and then call LoadShortcuts again.
            if (name == ActionToSelect)
                select = item;
        }
    if (select) {
        lvActions->setCurrentItem(select);
        lvActions->scrollToItem(select);
    }
}

bool TfmShortcuts::SaveShortcuts()
{
    try {
        // The settings folder may not exist yet, and the file could not be written without it.
        foundation::ForceFolders(foundation::SettingsFolder());
        foundation::TMemDataFile file(KeyboardShortcutsFile());
        // Rows without a key are not written below, so an old entry would survive and bring back a
        // key the user has removed.
        file.EraseSection(kSection);
        for (int i = 0; i < RowCount(); ++i)
            if (!RowShortcut(i).isEmpty())
                file.WriteString(kSection, RowAction(i), RowShortcut(i));
        file.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        foundation::ShowMessage(QStringLiteral("The keyboard shortcuts could not be saved.\n") +
                                    QString::fromStdString(e.what()),
                                foundation::MessageKind::Warning);
        return false;
    }
}

QTreeWidgetItem *TfmShortcuts::row(int Row) const
{
    // Null for a row outside the list, which is why the Row... readers test it and answer with an
    // empty string.
    return lvActions->topLevelItem(Row);
}

int TfmShortcuts::RowCount() const
{
    return lvActions->topLevelItemCount();
}

QString TfmShortcuts::RowCaption(int Row) const
{
    return row(Row) ? row(Row)->text(0) : QString();
}

QString TfmShortcuts::RowShortcut(int Row) const
{
    return row(Row) ? row(Row)->text(1) : QString();
}

QString TfmShortcuts::RowAction(int Row) const
{
    return row(Row) ? row(Row)->data(0, Qt::UserRole).toString() : QString();
}

int TfmShortcuts::SelectedRow() const
{
    QTreeWidgetItem *item = lvActions->currentItem();
    return item ? lvActions->indexOfTopLevelItem(item) : -1;
}

void TfmShortcuts::SelectRow(int Row)
{
    if (QTreeWidgetItem *item = row(Row)) {
        lvActions->setCurrentItem(item);
        lvActions->scrollToItem(item);
    }
}

void TfmShortcuts::SetFindText(const QString &Text)
{
    edFind->setText(Text);
}

void TfmShortcuts::Find(bool FromNext)
{
    const QString text = edFind->text();
    const int count = RowCount();
    if (text.isEmpty() || count == 0)
        return;
    const int selected = SelectedRow();
    // With 10 rows and row 4 selected, a search from the next row starts at 5; with row 9
    // selected, or none, it starts at 0.
    const int start = FromNext && selected >= 0 && selected + 1 < count ? selected + 1 : 0;
    for (int i = 0; i < count; ++i) {
        // Runs through every row once: from 5 of 10 it visits 5 to 9, then 0 to 4, so the selected
        // row is tried last. Without a match the selection stays.
        const int at = (start + i) % count;
        if (RowCaption(at).contains(text, Qt::CaseInsensitive)) {
            SelectRow(at);
            return;
        }
    }
}

void TfmShortcuts::AssignShortcut()
{
    const int selected = SelectedRow();
    if (selected < 0)
        return;
    // Held as a pointer because changing a text in a sorted tree can move rows, after which the
    // index may mean another command.
    QTreeWidgetItem *item = row(selected);
    // Each refusal below goes round again and asks anew; the loop ends with a key set or with the
    // user cancelling.
    for (;;) {
        const std::optional<QKeySequence> key =
            AskShortcutCombination(this, ShortCutFromText(item->text(1)).value(0));
        if (!key)
            return;
        // Keys are compared and stored as text, in the form the second column shows and the file
        // holds.
        const QString text = ShortCutToText(*key);
        // Snippets and macros keep their keys: only commands give them up.
        if (const auto &owner = Hooks().Extensibility.UserShortcutConflict) {
            const QString taken = owner(*key);
            if (!taken.isEmpty()) {
                foundation::ShowMessage(taken, foundation::MessageKind::Information, windowTitle());
                continue;
            }
        }
        QTreeWidgetItem *other = nullptr;
        // An empty text skips the search: when a key is being removed, every row without one would
        // otherwise count as a conflict.
        for (int i = 0; !text.isEmpty() && i < RowCount(); ++i)
            if (i != selected && RowShortcut(i) == text)
                other = row(i);
        if (other) {
            const QString question =
                foundation::FormatText(foundation::strShortcutTakenBy2, {other->text(0)});
            if (foundation::AskQuestion(question) != foundation::PromptAnswer::Yes)
                continue;
            // The other command gives up its key first, so that no two rows keep the same
            // combination.
            other->setText(1, QString());
        }
        item->setText(1, text);
        return;
    }
}

std::optional<QKeySequence> AskShortcutCombination(QWidget *Parent, const QKeySequence &Current)
{
    // A replacement decides alone, including whether the answer counts as cancelled; the dialog is
    // then not even created.
    if (const auto &ask = TfmShortcuts::AskCombination())
        return ask(Parent, Current);
    TfmShortcutAssign dialog(Parent, Current);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.Combination();
    return std::nullopt;
}

void TfmShortcuts::done(int Result)
{
    // Accept, reject, Esc and the window's close button all end in done(), so there is no way to
    // leave without saving. A failed save has shown its message by then and does not keep the
    // dialog open.
    SaveShortcuts();
    QDialog::done(Result);
}

void InstallShortcutCommands(TDataActions &A)
{
    A.SetHandler(QStringLiteral("ActKeyboardShortcuts"), [](QAction *) {
        {
            // The inner block destroys the dialog before the keys are applied; by then done() has
            // written the file that the hook reads.
            TfmShortcuts dialog(Mirovel());
            dialog.exec();
        }
        CallHook(Hooks().Extensibility.LoadKeyboardShortcuts);
    });
    // The user's keys apply at start; a later shortcut table (snippets and
    // macros) takes over this hook.
    if (!Hooks().Extensibility.LoadKeyboardShortcuts)
        Hooks().Extensibility.LoadKeyboardShortcuts = LoadKeyboardShortcuts;
}

} // namespace shell
