/*
 * Lets the user rearrange the window's context menus and toolbars in a dialog and puts the result
 * in place on OK. Each container's links are read into FEdited when it is first selected, and
 * every button changes that copy, after which the item list is rebuilt from it. Nothing reaches
 * the window until accept applies the copies, so Cancel has nothing to undo. The combo box index
 * is also the index into FContainers, and the two must stay in step. One dialog at a time is known
 * through currentDialog, which the icon command uses to find it.
 */
#include "shell/commands/frmCustomize.h"

#include "foundation/proclib.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// Set by the constructor and cleared by the destructor. The commands read it to refuse a second
// dialog and to pass the icon command to the open one.
QPointer<TfmCustomize> currentDialog;

// Takes the caption by value because remove changes it in place: "&Save" becomes "Save", for
// display and for matching the filter.
QString plain(QString Caption)
{
    return Caption.remove(QLatin1Char('&'));
}

QString containerCaption(QWidget *Container, QMainWindow *Window)
{
    if (auto *w = qobject_cast<TMirovel *>(Window)) {
        if (Container == w->PopupMenu)
            return QStringLiteral("Editor Context Menu");
        if (Container == w->TaskbarPopup)
            return QStringLiteral("Document Tab Menu");
    }
    return QStringLiteral("Toolbar: ") + Container->windowTitle();
}

void setIconEnabled(bool On)
{
    if (TDataActions *actions = TDataActions::Instance())
        actions->SetRuleEnabled(actions->Action(QStringLiteral("ActCustomizeToolbarIcon")), On);
}

} // namespace

// Returns a reference to a static function object, so a caller can assign its own way of choosing
// a picture. While it is empty, ChangeIcon opens the standard file dialog.
std::function<QString(QWidget *)> &TfmCustomize::ChoosePictureFile()
{
    static std::function<QString(QWidget *)> choose;
    return choose;
}

TfmCustomize::TfmCustomize(QMainWindow *Window, QWidget *Initial) : QDialog(Window), FWindow(Window)
{
    setObjectName(QStringLiteral("fmCustomize"));
    setWindowTitle(QStringLiteral("Customize"));
    resize(720, 480);
    if (auto *w = qobject_cast<TMirovel *>(Window)) {
        FContainers << w->PopupMenu << w->TaskbarPopup;
        for (QToolBar *bar : w->Toolbars())
            if (bar)
                FContainers << bar;
    }
    // A container the window did not list is put first, before the combo box is filled, so that it
    // gets an entry and an index like the others.
    if (Initial && !FContainers.contains(Initial))
        FContainers.prepend(Initial);

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *customize = new QLabel(QStringLiteral("&Customize:"), this);
    top->addWidget(customize);
    cbxBar = new QComboBox(this);
    cbxBar->setObjectName(QStringLiteral("cbxBar"));
    customize->setBuddy(cbxBar);
    // Filled before currentIndexChanged is connected below: adding the first entry already selects
    // it, and the handler would run while the item list does not exist yet.
    for (QWidget *c : std::as_const(FContainers))
        cbxBar->addItem(containerCaption(c, Window));
    top->addWidget(cbxBar, 1);
    root->addLayout(top);

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Find command"));
    left->addWidget(new QLabel(QStringLiteral("Commands:"), this));
    left->addWidget(edFilter);
    tvCommands = new QTreeWidget(this);
    tvCommands->setObjectName(QStringLiteral("tvCommands"));
    tvCommands->setHeaderHidden(true);
    tvCommands->setIconSize(QSize(16, 16));
    left->addWidget(tvCommands, 1);
    lists->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    btnAdd = new QPushButton(QStringLiteral("&Add >"), this);
    btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    btnUp = new QPushButton(QStringLiteral("Move &Up"), this);
    btnDown = new QPushButton(QStringLiteral("Move &Down"), this);
    btnGroup = new QPushButton(QStringLiteral("Begin a &Group"), this);
    btnGroup->setCheckable(true);
    btnIcon = new QPushButton(QStringLiteral("Change &Icon..."), this);
    for (QPushButton *b : {btnAdd, btnRemove, btnUp, btnDown, btnGroup, btnIcon}) {
        // Qt makes push buttons in a dialog auto-default, so one of these could take over the
        // Enter key from the dialog's default button.
        b->setAutoDefault(false);
        middle->addWidget(b);
    }
    middle->addStretch();
    lists->addLayout(middle);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Items:"), this));
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    lbItems->setIconSize(QSize(16, 16));
    right->addWidget(lbItems, 1);
    lists->addLayout(right, 1);
    root->addLayout(lists, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmCustomize::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmCustomize::reject);

    connect(cbxBar, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < FContainers.size())
            SelectContainer(FContainers.at(i));
    });
    connect(edFilter, &QLineEdit::textChanged, this, [this] { fillCommands(); });
    // Category rows carry no command name in UserRole, so a double click on one adds nothing and
    // just opens or closes it.
    connect(tvCommands, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *Item) {
        if (Item && !Item->data(0, Qt::UserRole).toString().isEmpty())
            AddCommand(Item->data(0, Qt::UserRole).toString());
    });
    connect(tvCommands, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(lbItems, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *item = tvCommands->currentItem())
            AddCommand(item->data(0, Qt::UserRole).toString());
    });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // Connected to clicked, not toggled, because updateButtons calls setChecked when the selection
    // moves. That emits toggled, which would write the state back into the links and rebuild the
    // list.
    connect(btnGroup, &QPushButton::clicked, this, [this](bool On) { SetBeginGroup(On); });
    // The button triggers the shared action, whose handler finds this dialog through Current() and
    // calls ChangeIcon. Button and action thus take the same path.
    if (TDataActions *actions = TDataActions::Instance())
        connect(btnIcon, &QPushButton::clicked,
                actions->Action(QStringLiteral("ActCustomizeToolbarIcon")), &QAction::trigger);

    currentDialog = this;
    // Runs before any container has been read into FEdited; the updateButtons call inside it copes
    // because Links() then answers an empty list.
    fillCommands();
    SelectContainer(Initial && FContainers.contains(Initial) ? Initial : FContainers.value(0));
}

TfmCustomize::~TfmCustomize()
{
    if (currentDialog == this)
        currentDialog = nullptr;
    setIconEnabled(false);
}

TfmCustomize *TfmCustomize::Current()
{
    return currentDialog;
}

QWidget *TfmCustomize::Container() const
{
    return FContainers.value(cbxBar->currentIndex());
}

// Reads a container's links only on the first visit, so edits survive switching away and back. The
// copy is stored before the combo box moves, because that signal calls this method again; the
// inner call finds the index already equal and does not go round a second time. A container that
// is not in the list is ignored.
void TfmCustomize::SelectContainer(QWidget *Container)
{
    const int index = FContainers.indexOf(Container);
    if (index < 0)
        return;
    if (!FEdited.contains(Container))
        FEdited.insert(Container, ItemLinksOf(Container));
    if (cbxBar->currentIndex() != index)
        cbxBar->setCurrentIndex(index); // comes back here
    fillItems();
}

// The index operator creates an empty list for a container not yet read, and accept would apply
// that as well. Use it for changes after SelectContainer has loaded the container, and Links() for
// reading.
QList<TBarItemLink> &TfmCustomize::edited()
{
    return FEdited[Container()];
}

const QList<TBarItemLink> &TfmCustomize::Links() const
{
    // Static so that the returned reference stays valid when there is no entry to refer to.
    static const QList<TBarItemLink> none;
    auto it = FEdited.constFind(Container());
    return it == FEdited.constEnd() ? none : *it;
}

void TfmCustomize::fillCommands()
{
    tvCommands->clear();
    TDataActions *actions = TDataActions::Instance();
    if (!actions)
        return;
    // Trimmed, so a filter of blanks alone counts as none and shows every command that has a
    // caption.
    const QString filter = edFilter->text().trimmed();
    QHash<QString, QTreeWidgetItem *> categories;
    for (TActionList *list : actions->Lists())
        for (QAction *a : list->Actions()) {
            const QString caption = plain(a->text());
            if (caption.isEmpty() ||
                (!filter.isEmpty() && !caption.contains(filter, Qt::CaseInsensitive)))
                continue;
            QString category = TDataActions::Category(a);
            if (category.isEmpty())
                category = QStringLiteral("Other");
            // A reference into the hash: assigning the new item also records it for the next
            // command of the category. Categories are made on demand, so one without a match does
            // not appear.
            QTreeWidgetItem *&parent = categories[category];
            if (!parent) {
                parent = new QTreeWidgetItem(tvCommands, {category});
                parent->setFlags(Qt::ItemIsEnabled);
            }
            auto *item = new QTreeWidgetItem(parent, {caption});
            item->setIcon(0, a->icon());
            item->setData(0, Qt::UserRole, a->objectName());
            item->setToolTip(0, a->objectName());
        }
    tvCommands->sortItems(0, Qt::AscendingOrder);
    if (!filter.isEmpty())
        tvCommands->expandAll();
    updateButtons();
}

// Rebuilds the list from the links and keeps the row number. The row is read first because clear
// resets it.
void TfmCustomize::fillItems()
{
    const int row = lbItems->currentRow();
    lbItems->clear();
    for (const TBarItemLink &l : Links()) {
        QObject *item = FindBarItem(FWindow, l.ItemName);
        QAction *action = qobject_cast<QAction *>(item);
        if (auto *menu = qobject_cast<QMenu *>(item))
            action = menu->menuAction();
        // The user's own caption wins, then the action's text, then the bare item name for a link
        // that no longer leads to an action. A submenu is represented by its menuAction.
        QString caption = (l.UserDefine & udCaption) ? l.UserCaption
                          : action                   ? plain(action->text())
                                                     : l.ItemName;
        auto *row = new QListWidgetItem(
            l.BeginGroup ? QStringLiteral("\u2500\u2500 ") + caption : caption, lbItems);
        QIcon icon = action ? action->icon() : QIcon();
        // A picture that cannot be decoded leaves the action's own icon in place.
        if (l.UserDefine & udGlyph) {
            QPixmap picture;
            if (picture.loadFromData(l.UserGlyph))
                icon = QIcon(picture);
        }
        row->setIcon(icon);
    }
    // Here row is again the number saved at the top. After removing the last of four items, row 3
    // becomes min(3, 2) = 2; with an empty list, or with nothing selected before, it is -1 and
    // nothing is selected.
    lbItems->setCurrentRow(std::min(row, lbItems->count() - 1));
    updateButtons();
}

// Depends on both lists, so a change of selection in either one calls it. With three items and row
// 2 selected, Up is enabled and Down is not, as 2 + 1 < 3 fails. The first item cannot begin a
// group, having nothing above it to be parted from.
void TfmCustomize::updateButtons()
{
    const int row = SelectedLink();
    const int count = int(Links().size());
    QTreeWidgetItem *command = tvCommands->currentItem();
    btnAdd->setEnabled(command && !command->data(0, Qt::UserRole).toString().isEmpty());
    btnRemove->setEnabled(row >= 0);
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row + 1 < count);
    btnGroup->setEnabled(row > 0);
    btnGroup->setChecked(row >= 0 && Links().at(row).BeginGroup);
    btnIcon->setEnabled(CanChangeIcon());
    setIconEnabled(CanChangeIcon());
}

void TfmCustomize::SelectLink(int Index)
{
    lbItems->setCurrentRow(Index);
}

int TfmCustomize::SelectedLink() const
{
    // The row is checked against the links as well as against -1, since the widget and the links
    // can differ for a moment while the list is being rebuilt.
    const int row = lbItems->currentRow();
    return row >= 0 && row < Links().size() ? row : -1;
}

void TfmCustomize::AddCommand(const QString &Name)
{
    if (Name.isEmpty() || !FindBarItem(FWindow, Name))
        return;
    TBarItemLink link;
    link.ItemName = Name;
    // Inserts after the selected item, or at the end without a selection: with row 1 selected the
    // new link gets index 2. It is then selected, so several commands added in turn keep their
    // order.
    const int at = SelectedLink() < 0 ? int(edited().size()) : SelectedLink() + 1;
    edited().insert(at, link);
    fillItems();
    SelectLink(at);
}

void TfmCustomize::RemoveSelected()
{
    const int row = SelectedLink();
    if (row < 0)
        return;
    edited().removeAt(row);
    fillItems();
}

void TfmCustomize::MoveSelected(int Step)
{
    const int row = SelectedLink();
    const int to = row + Step;
    // The test of row is needed besides that of the target: with nothing selected, row is -1 and a
    // step of 1 gives the valid-looking target 0.
    if (row < 0 || to < 0 || to >= Links().size())
        return;
    edited().move(row, to);
    fillItems();
    SelectLink(to);
}

void TfmCustomize::SetBeginGroup(bool On)
{
    const int row = SelectedLink();
    if (row < 0)
        return;
    edited()[row].BeginGroup = On;
    fillItems();
    SelectLink(row);
}

bool TfmCustomize::CanChangeIcon() const
{
    return qobject_cast<QToolBar *>(Container()) && SelectedLink() >= 0;
}

// Stores the picture in the link as PNG bytes, whatever format the file had. The link is changed
// only after loading and encoding have both succeeded, so a false result means the old icon is
// still there.
bool TfmCustomize::SetSelectedIcon(const QString &FileName)
{
    const int row = SelectedLink();
    if (!CanChangeIcon() || FileName.isEmpty())
        return false;
    QImage picture;
    try {
        if (!foundation::LoadFileToBitmap(FileName, picture) || picture.isNull())
            return false;
    } catch (...) {
        return false; // a file that cannot be read changes nothing either
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return false;
    TBarItemLink &link = edited()[row];
    link.UserGlyph = png;
    // Adds the flag without clearing others, so a caption the user set for the same item is kept.
    link.UserDefine |= udGlyph;
    fillItems();
    SelectLink(row);
    return true;
}

void TfmCustomize::ChangeIcon()
{
    if (!CanChangeIcon())
        return;
    const auto &choose = ChoosePictureFile();
    // Cancelling yields an empty name, which SetSelectedIcon turns down.
    const QString file =
        choose ? choose(this)
               : QFileDialog::getOpenFileName(
                     this, QStringLiteral("Open Picture"), QString(),
                     QStringLiteral("Pictures (*.png *.bmp *.gif *.jpg *.jpeg);;All files (*)"));
    SetSelectedIcon(file);
}

// Applies every container that was visited, changed or not; those never selected have no entry and
// are not touched. Names are resolved against the window again at this point.
void TfmCustomize::accept()
{
    for (auto it = FEdited.cbegin(); it != FEdited.cend(); ++it)
        ApplyItemLinks(it.key(), it.value(),
                       [this](const QString &Name) { return FindBarItem(FWindow, Name); });
    QDialog::accept();
}

void InstallCustomizeCommands(TDataActions &A)
{
    // Takes a pointer to member, not the menu itself, so the menu is read from the main window
    // when the command runs.
    auto customize = [](auto Member) {
        return [Member](QAction *) {
            TMirovel *w = Mirovel();
            if (!w || TfmCustomize::Current())
                return;
            // exec returns only when the dialog is closed, and leaving the scope then runs the
            // destructor, which clears Current() and disables the icon action.
            TfmCustomize dialog(w, w->*Member);
            dialog.exec();
        };
    };
    A.SetHandler(QStringLiteral("ActCustomizePopup"), customize(&TMirovel::PopupMenu));
    A.SetHandler(QStringLiteral("ActCustomizeTabMenu"), customize(&TMirovel::TaskbarPopup));
    A.SetHandler(QStringLiteral("ActCustomizeToolbarIcon"), [](QAction *) {
        if (TfmCustomize *dialog = TfmCustomize::Current())
            dialog->ChangeIcon();
    });
    // Only the customisation offers a toolbar item to change.
    setIconEnabled(false);
}

} // namespace shell
