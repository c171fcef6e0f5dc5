/*
 * Manages named HTML Tidy tasks, each stored as one section of a data file with a line for each
 * option. The list window opens the editor for a new, existing or copied task and refills itself
 * from the file once the editor is accepted. The editor builds its rows from a catalogue, lays the
 * stored values over the catalogue's defaults and on OK writes the whole section back. The file is
 * the state they share: it is opened anew for each operation, and the editor and deletion match
 * section names by case. When the list window closes, the main window's task menus are rebuilt
 * from it.
 */
#include "webtools/tidy/frmTidy.h"

#include "webtools/tidy/tidyruns.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>

namespace webtools {

namespace {

// Which editor a row carries (item data of column 0).
enum RowKind { rkCheck = 1, rkSpin, rkCombo, rkText };
// Category rows carry nothing under this role and so read as 0. That is why the row kinds start at
// 1 and why a nonzero value marks an option row.
constexpr int kKindRole = Qt::UserRole + 1;
// Stands for an integer option without a value. It lies just below the accepted values, which
// start at 0, so a real 0 stays distinct from "not set".
constexpr int kUnsetSpin = -1;

// Case and surrounding blanks do not matter: " Yes " is checked. Other text, such as "no", "1" or
// nothing, leaves the box unchecked.
bool checkedText(const QString &Text)
{
    const QString v = Text.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("y") ||
           v == QLatin1String("t");
}

// A name becomes a section header: a bracket or a line break would cut it.
bool usableTaskName(const QString &Name)
{
    return !Name.trimmed().isEmpty() && !Name.contains(QLatin1Char(']')) &&
           !Name.contains(QLatin1Char('[')) && !Name.contains(QLatin1Char('\n')) &&
           !Name.contains(QLatin1Char('\r'));
}

// Turns a failed write into a message and false, so that callers can leave their window or list as
// it was.
bool saveData(foundation::TMemDataFile &Data)
{
    try {
        Data.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        foundation::ShowMessage(QStringLiteral("The HTML Tidy tasks could not be saved:\r\n\r\n%1")
                                    .arg(QString::fromUtf8(e.what())),
                                foundation::MessageKind::Error, foundation::Caption_Tidy);
        return false;
    }
}

void openAddress(const QString &Address)
{
    QDesktopServices::openUrl(QUrl(Address));
}

} // namespace

QString TidyCatalogueFile()
{
    return foundation::GetExeDir() + QStringLiteral("data/tidy/settings.dat");
}

// ---- the task editor ----

TfmTidyConfig::TfmTidyConfig(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("HTML Tidy Task"));
    edTaskName = new QLineEdit(this);
    edTaskName->setObjectName(QStringLiteral("edTaskName"));
    Grid = new QTreeWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(2);
    Grid->setHeaderLabels({QStringLiteral("Option"), QStringLiteral("Value")});
    Grid->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    Grid->setColumnWidth(0, 230);
    Grid->setAlternatingRowColors(true);
    auto *name = new QFormLayout;
    auto *label = new QLabel(QStringLiteral("Task &name:"), this);
    label->setBuddy(edTaskName);
    name->addRow(label, edTaskName);
    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // OK goes to the class's own accept(), which saves first, so a failed save leaves the editor
    // open with the user's input.
    connect(box, &QDialogButtonBox::accepted, this, &TfmTidyConfig::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this, [this] { help(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(Grid, 1);
    layout->addWidget(box);
    resize(520, 560);
}

// The rows are built at the first show only; showing the window again must not overwrite what the
// user has entered.
void TfmTidyConfig::showEvent(QShowEvent *Event)
{
    if (!FPrepared)
        Prepare();
    QDialog::showEvent(Event);
}

// Works in a fixed order: categories, then option rows with the catalogue's defaults, then the
// stored values of the named task. It reads edTaskName and JustCopy, so both have to be set before
// the window is first shown.
void TfmTidyConfig::Prepare()
{
    FPrepared = true;
    // Value cells in the window colour of the interface style.
    QPalette p = Grid->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window).lighter(104));
    Grid->setPalette(p);
    FlagDefault = false;
    Grid->clear();

    foundation::TMemDataFile catalogue(TidyCatalogueFile());
    QStringList groups, options, types;
    catalogue.ReadSectionValues(QStringLiteral("groups"), groups);
    catalogue.ReadSectionValues(QStringLiteral("options"), options);
    catalogue.ReadSectionValues(QStringLiteral("types"), types);
    QHash<QString, QTreeWidgetItem *> categories;
    for (const QString &g : std::as_const(groups)) {
        // A line is "id=caption". With "1=Markup" the bold row reads "Markup" and is filed under
        // "InspectorGroup1", the key that an option with group "1" builds below. Lines without an
        // id are skipped.
        const qsizetype eq = g.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        auto *cat = new QTreeWidgetItem(Grid, {g.mid(eq + 1)});
        QFont f = cat->font(0);
        f.setBold(true);
        cat->setFont(0, f);
        cat->setFirstColumnSpanned(true);
        categories.insert(QStringLiteral("InspectorGroup") + g.left(eq).trimmed(), cat);
    }
    QHash<QString, QStringList> lists;
    // A line such as "case=lower|upper" defines the type "case" with two choices for a combo box.
    for (const QString &t : std::as_const(types)) {
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq > 0)
            lists.insert(t.left(eq).trimmed(), t.mid(eq + 1).split(QLatin1Char('|')));
    }
    for (const QString &rawName : std::as_const(options)) {
        const QString option = rawName.trimmed();
        // An option needs both its name in the list and a section of its own; a name alone gives
        // no row.
        if (option.isEmpty() || !catalogue.SectionExists(option))
            continue;
        const QString type = catalogue.ReadString(option, QStringLiteral("type"), QString());
        const QString value = catalogue.ReadString(option, QStringLiteral("value"), QString());
        const QString group =
            QStringLiteral("InspectorGroup") +
            catalogue.ReadString(option, QStringLiteral("group"), QString()).trimmed();
        // An unknown group yields a null parent, and the option then becomes a top-level row
        // instead of being lost.
        QTreeWidgetItem *parent = categories.value(group);
        auto *item =
            parent ? new QTreeWidgetItem(parent, {option}) : new QTreeWidgetItem(Grid, {option});
        QWidget *editorWidget = nullptr;
        if (type == QLatin1String("boolean")) {
            item->setData(0, kKindRole, rkCheck);
            auto *check = new QCheckBox(Grid);
            editorWidget = check;
        } else if (type == QLatin1String("integer")) {
            item->setData(0, kKindRole, rkSpin);
            auto *spin = new QSpinBox(Grid);
            spin->setRange(kUnsetSpin, INT_MAX);
            // A spin box shows its special text at its minimum, so the range has to begin at
            // kUnsetSpin for this to appear.
            spin->setSpecialValueText(QStringLiteral("(not set)"));
            spin->setValue(kUnsetSpin);
            // Joining the choices catches two cases at once: a type that is not defined, and one
            // whose choices are all empty. Both end up as a plain text field.
            editorWidget = spin;
        } else if (!lists.value(type).join(QString()).isEmpty()) {
            item->setData(0, kKindRole, rkCombo);
            auto *combo = new QComboBox(Grid);
            // The blank first choice lets the user leave the option without a value.
            combo->addItem(QString());
            combo->addItems(lists.value(type));
            editorWidget = combo;
        } else {
            item->setData(0, kKindRole, rkText);
            editorWidget = new QLineEdit(Grid);
        }
        editorWidget->setObjectName(option);
        // The widget must be attached before SetValue, which reaches it through the row. The tree
        // owns it from here on.
        Grid->setItemWidget(item, 1, editorWidget);
        SetValue(option, value);
    }
    Grid->collapseAll();
    if (Grid->topLevelItemCount() > 0)
        Grid->setCurrentItem(Grid->topLevelItem(0));

    // No name means a new task: the catalogue's defaults stand and the name field stays open for
    // typing.
    const QString name = edTaskName->text();
    if (name.isEmpty())
        return;
    // The name of an existing task is locked. Save() later reads the disabled field as the sign
    // that this section may be overwritten.
    if (!JustCopy) {
        edTaskName->setEnabled(false);
        edTaskName->setStyleSheet(QStringLiteral("color: palette(mid);"));
    }
    foundation::TMemDataFile data(TidyDataFile());
    // Names that differ only in case, such as "Page" and "page", are separate tasks.
    data.SetCaseSensitiveSections(true);
    if (data.SectionExists(name)) {
        QStringList lines;
        data.ReadSectionValues(name, lines);
        // Only the first "=" divides a line, so a value may contain more of them. A key without a
        // row is ignored by SetValue.
        for (const QString &line : std::as_const(lines)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                SetValue(line.left(eq), line.mid(eq + 1));
        }
        // The default mark is not an option row, so it is kept aside here and written back by
        // Save().
        FlagDefault = data.ReadInteger(name, QStringLiteral("default"), 0) > 0;
    }
    // The suffix comes last because the section had to be read under the source's name. Copying
    // "Page" offers "Page Copy", which the user can still change.
    if (JustCopy)
        edTaskName->setText(name + QStringLiteral(" Copy"));
}

// Finds an option by its exact name, or returns null. Category rows are passed over, so a caption
// equal to an option's name is not mistaken for it.
QTreeWidgetItem *TfmTidyConfig::row(const QString &Option) const
{
    for (QTreeWidgetItemIterator it(Grid); *it; ++it)
        if ((*it)->data(0, kKindRole).toInt() != 0 && (*it)->text(0) == Option)
            return *it;
    return nullptr;
}

// The names come in the order of the tree, category by category, and Save() writes them in that
// order.
QStringList TfmTidyConfig::OptionNames() const
{
    QStringList names;
    for (QTreeWidgetItemIterator it(Grid); *it; ++it)
        if ((*it)->data(0, kKindRole).toInt() != 0)
            names << (*it)->text(0);
    return names;
}

// Shows the text in whatever editor the row has and returns false if no row bears the name. The
// casts rely on the row kind and the widget having been set together in Prepare().
bool TfmTidyConfig::SetValue(const QString &Option, const QString &Text)
{
    QTreeWidgetItem *item = row(Option);
    if (!item)
        return false;
    QWidget *w = Grid->itemWidget(item, 1);
    switch (item->data(0, kKindRole).toInt()) {
    case rkCheck:
        static_cast<QCheckBox *>(w)->setChecked(checkedText(Text));
        break;
    case rkSpin: {
        auto *spin = static_cast<QSpinBox *>(w);
        bool ok = false;
        const int v = Text.trimmed().toInt(&ok);
        // "12" gives 12, while "-3", "abc" and an empty text all fall back to "not set".
        spin->setValue(ok && v >= 0 ? v : kUnsetSpin);
        break;
    }
    case rkCombo: {
        auto *combo = static_cast<QComboBox *>(w);
        // The search is exact and respects case, so "Auto" does not match a listed "auto" and is
        // added as a choice of its own.
        int i = combo->findText(Text);
        // A value the catalogue does not list is the user's: keep it.
        if (i < 0) {
            combo->addItem(Text);
            i = combo->count() - 1;
        }
        combo->setCurrentIndex(i);
        break;
    }
    default:
        static_cast<QLineEdit *>(w)->setText(Text);
    }
    return true;
}

// The counterpart of SetValue: returns the text that goes into the file. A check box has no unset
// state and gives "yes" or "no", while an unset number gives an empty text. An unknown option
// gives an empty text too.
QString TfmTidyConfig::Value(const QString &Option) const
{
    QTreeWidgetItem *item = row(Option);
    if (!item)
        return QString();
    QWidget *w = Grid->itemWidget(item, 1);
    switch (item->data(0, kKindRole).toInt()) {
    case rkCheck:
        return static_cast<QCheckBox *>(w)->isChecked() ? QStringLiteral("yes")
                                                        : QStringLiteral("no");
    case rkSpin: {
        const int v = static_cast<QSpinBox *>(w)->value();
        return v == kUnsetSpin ? QString() : QString::number(v);
    }
    case rkCombo:
        return static_cast<QComboBox *>(w)->currentText();
    default:
        // One line a value in tidy.dat.
        return static_cast<QLineEdit *>(w)
            ->text()
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
}

// An enabled name field means a new or copied task, whose name has to be usable and not yet taken.
// A locked name belongs to an existing task and skips both checks. On a refusal the file is
// untouched.
bool TfmTidyConfig::Save()
{
    const QString name = edTaskName->text();
    if (edTaskName->isEnabled()) {
        if (!usableTaskName(name)) {
            foundation::ShowMessage(foundation::strTidyEnterTaskName,
                                    foundation::MessageKind::Information, foundation::Caption_Tidy);
            edTaskName->setFocus();
            return false;
        }
        // Without this check, the erase below would wipe out another task of the same name.
        if (TidyTaskExists(name)) {
            foundation::ShowMessage(foundation::strTidyTaskExists,
                                    foundation::MessageKind::Information, foundation::Caption_Tidy);
            edTaskName->setFocus();
            return false;
        }
    } else if (name.isEmpty()) {
        return false;
    }
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    // The section is emptied first so that it holds just the current rows. The default mark goes
    // with it and is written again at the end.
    data.EraseSection(name);
    for (const QString &option : OptionNames())
        data.WriteString(name, option, Value(option));
    data.WriteInteger(name, QStringLiteral("default"), FlagDefault ? 1 : 0);
    return saveData(data);
}

// The window closes with Accepted only after a successful save, and the list window relies on that
// to decide whether to reload.
void TfmTidyConfig::accept()
{
    if (Save())
        QDialog::accept();
}

void TfmTidyConfig::help()
{
    QString anchor;
    // The name of the current row becomes the page's anchor, so help opens at that option; with no
    // current row it opens at the top.
    if (QTreeWidgetItem *item = Grid->currentItem())
        anchor = item->text(0);
    openAddress(QStringLiteral("https://api.html-tidy.org/tidy/quickref_5.6.0.html") +
                (anchor.isEmpty() ? QString() : QLatin1Char('#') + anchor));
}

// ---- the task list ----

TfmTidy::TfmTidy(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("HTML Tidy Configuration"));
    lvTaskName = new QTreeWidget(this);
    lvTaskName->setObjectName(QStringLiteral("lvTaskName"));
    lvTaskName->setColumnCount(2);
    lvTaskName->setHeaderLabels({QStringLiteral("Task name"), QStringLiteral("Default")});
    lvTaskName->setRootIsDecorated(false);
    lvTaskName->setSortingEnabled(true);
    lvTaskName->sortByColumn(0, Qt::AscendingOrder);
    lvTaskName->setColumnWidth(0, 260);
    lvTaskName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cbErrorsOnly =
        new QCheckBox(QStringLiteral("&Display messages only if errors/warnings found"), this);
    cbErrorsOnly->setObjectName(QStringLiteral("cbErrorsOnly"));
    auto *about = new QLabel(
        QStringLiteral("A task is a set of HTML Tidy options. \"Execute\" runs the selected task "
                       "on the active document; \"Execute Tidy Task\" runs the default one."),
        this);
    about->setWordWrap(true);

    const auto make = [this](const QString &Caption, const char *Name) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // Otherwise pressing Enter in the dialog could trigger one of these buttons, such as
        // Delete.
        b->setAutoDefault(false);
        return b;
    };
    btnNew = make(QStringLiteral("&New..."), "btnNew");
    btnEdit = make(QStringLiteral("&Edit..."), "btnEdit");
    btnCopy = make(QStringLiteral("C&opy..."), "btnCopy");
    btnDelete = make(QStringLiteral("&Delete"), "btnDelete");
    btnDefault = make(QStringLiteral("Set De&fault"), "btnDefault");
    btnExecute = make(QStringLiteral("E&xecute"), "btnExecute");
    btnClose = make(QStringLiteral("Close"), "btnClose");
    btnHelp = make(QStringLiteral("Help"), "btnHelp");
    connect(btnNew, &QPushButton::clicked, this, [this] { NewTask(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditTask(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyTask(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteTask(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { SetDefault(); });
    connect(btnExecute, &QPushButton::clicked, this, [this] { Execute(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("html/htmltidy.htm")); });
    connect(lvTaskName, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(lvTaskName, &QTreeWidget::itemDoubleClicked, this, [this] { EditTask(); });
    // The runner is a replaceable member, so Execute() can be used with another action than really
    // running the task.
    RunTask = [](const QString &Task) { RunTidyTask(Task); };

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnNew, btnEdit, btnCopy, btnDelete, btnDefault, btnExecute})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto *top = new QHBoxLayout;
    top->addWidget(lvTaskName, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(top, 1);
    layout->addWidget(cbErrorsOnly);
    resize(520, 360);
    updateButtons();
}

// Unlike the editor, this window reloads its list every time it is shown.
void TfmTidy::showEvent(QShowEvent *Event)
{
    Prepare();
    QDialog::showEvent(Event);
}

void TfmTidy::Prepare()
{
    FillTidyTaskList(lvTaskName);
    // Selecting the first row gives the buttons a task to act on straight away.
    if (lvTaskName->topLevelItemCount() > 0)
        lvTaskName->setCurrentItem(lvTaskName->topLevelItem(0));
    cbErrorsOnly->setChecked(foundation::Options.Settings.TidyErrorsOnly);
    updateButtons();
}

// An empty result means that nothing is selected; the callers then do nothing.
QString TfmTidy::SelectedTask() const
{
    const QList<QTreeWidgetItem *> selected = lvTaskName->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// New is left out because it needs no task. Copy stays enabled too, and CopyTask() itself ignores
// an empty selection.
void TfmTidy::updateButtons()
{
    const bool any = !lvTaskName->selectedItems().isEmpty();
    for (QPushButton *b : {btnDefault, btnDelete, btnEdit, btnExecute})
        b->setEnabled(any);
}

// The match is exact. If no row has the name, the selection stays as it is.
void TfmTidy::selectTask(const QString &Name)
{
    for (int i = 0; i < lvTaskName->topLevelItemCount(); ++i)
        if (lvTaskName->topLevelItem(i)->text(0) == Name)
            lvTaskName->setCurrentItem(lvTaskName->topLevelItem(i));
    updateButtons();
}

// The name and the copy flag go in before the editor is shown, because its Prepare() reads them
// then. Afterwards the name is read back from the field, since the suffix or the user may have
// changed it, and the new row is selected by it.
void TfmTidy::openEditor(const QString &Name, bool Copy)
{
    TfmTidyConfig editor(this);
    editor.edTaskName->setText(Name);
    editor.JustCopy = Copy;
    if (RunEditor(editor) == QDialog::Accepted) {
        FillTidyTaskList(lvTaskName);
        selectTask(editor.edTaskName->text());
    }
    lvTaskName->setFocus();
}

void TfmTidy::NewTask()
{
    // The empty name is what tells the editor to start a new task.
    openEditor(QString(), false);
}

void TfmTidy::EditTask()
{
    if (const QString name = SelectedTask(); !name.isEmpty())
        openEditor(name, false);
}

void TfmTidy::CopyTask()
{
    if (const QString name = SelectedTask(); !name.isEmpty())
        openEditor(name, true);
}

// Asks first, with No as the preset answer. The row goes only after the file has been saved, so a
// failed save leaves list and file in agreement.
void TfmTidy::DeleteTask()
{
    const QList<QTreeWidgetItem *> selected = lvTaskName->selectedItems();
    if (selected.isEmpty())
        return;
    if (foundation::AskQuestion(foundation::strTidyDeleteSettings, foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Warning, foundation::PromptAnswer::No,
                                foundation::Caption_Tidy) != foundation::PromptAnswer::Yes)
        return;
    foundation::TMemDataFile data(TidyDataFile());
    data.SetCaseSensitiveSections(true);
    data.EraseSection(selected.first()->text(0));
    if (!saveData(data))
        return;
    delete selected.first();
    // Deleting a row can make its neighbour current. Clearing this disables the buttons, so a
    // second click on Delete cannot hit the next task.
    lvTaskName->clearSelection();
    lvTaskName->setCurrentItem(nullptr);
    updateButtons();
    lvTaskName->setFocus();
}

// Stores the choice first and then updates the second column by hand. Every row is blanked before
// the chosen one gets its "Yes", so at most one row shows it.
void TfmTidy::SetDefault()
{
    const QList<QTreeWidgetItem *> selected = lvTaskName->selectedItems();
    if (selected.isEmpty())
        return;
    SetDefaultTidyTask(selected.first()->text(0));
    for (int i = 0; i < lvTaskName->topLevelItemCount(); ++i)
        lvTaskName->topLevelItem(i)->setText(1, QString());
    selected.first()->setText(1, QStringLiteral("Yes"));
    lvTaskName->setFocus();
}

// The task is started while the window is still open, and the window closes after the call
// returns. Without a selection the window simply stays open.
void TfmTidy::Execute()
{
    const QString name = SelectedTask();
    if (name.isEmpty())
        return;
    if (RunTask)
        RunTask(name);
    accept();
}

// Accepting, rejecting and closing the window all pass through here, so the check box is
// remembered even when the user leaves with Close.
void TfmTidy::done(int Result)
{
    foundation::Options.Settings.TidyErrorsOnly = cbErrorsOnly->isChecked();
    QDialog::done(Result);
}

// ---- the main window's task menu ----

void LoadTidyTasksMenu()
{
    // Without a main window there are no menus to fill.
    shell::TMirovel *window = shell::Mirovel();
    if (!window)
        return;
    QStringList names;
    ReadTidyTaskNames(names);
    names.sort(Qt::CaseInsensitive);
    // The toolbar's Tidy button and the Tools menu's HTML Tidy submenu.
    for (QMenu *menu :
         {window->TidyPopup, window->findChild<QMenu *>(QStringLiteral("MenuTidy"))}) {
        if (!menu)
            continue;
        // This mark tells the task entries from the menu's fixed ones. Only marked actions are
        // removed, so the function can be called again without doubling entries or losing the
        // others.
        static const char *const kTaskItem = "corvaneTidyTask";
        for (QAction *a : menu->actions())
            if (a->property(kTaskItem).toBool()) {
                menu->removeAction(a);
                // Deletion waits for the event loop, as the action may still be in use, for
                // example while its own signal is being handled.
                a->deleteLater();
            }
        if (names.isEmpty())
            continue;
        // The separator is marked as well, so that it goes with the tasks at the next rebuild. It
        // is reached only when there are tasks, so no lone line is left at the end.
        menu->addSeparator()->setProperty(kTaskItem, true);
        for (const QString &name : std::as_const(names)) {
            // A single "&" would become a shortcut mark: "R&D" is passed as "R&&D" and shows as
            // "R&D". The unchanged name is used to run the task.
            QAction *a =
                menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            a->setProperty(kTaskItem, true);
            a->setStatusTip(
                QStringLiteral("Runs the HTML Tidy task \"%1\" on the document").arg(name));
            // The name is captured by value because the list ends with this function, while the
            // action lives on.
            QObject::connect(a, &QAction::triggered, a, [name] { RunTidyTask(name); });
        }
    }
}

void ConfigureTidy()
{
    {
        // The inner block destroys the dialog before the menus are rebuilt.
        TfmTidy dialog(shell::Mirovel());
        dialog.exec();
    }
    // Runs whatever the dialog's result was, since tasks are saved as they are edited and Close
    // does not undo them.
    LoadTidyTasksMenu();
}

} // namespace webtools
