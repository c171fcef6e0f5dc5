/*
 * Lets the user install, enable, disable, remove and configure plug-ins, and edits a plug-in's
 * properties.ini in a grid built from that file. Rows of the plug-in list carry only names, so
 * each action finds the current row's entry in PluginInfos by name, acts on it and, where the set
 * or state of plug-ins may have changed, fills the list again. Requests from scripts wait for the
 * event loop and then run the same dialog methods, on the open manager if there is one and
 * otherwise on a temporary dialog that isn't shown.
 */
#include "extensibility/manager/frmPlugins.h"

#include "extensibility/manager/plugincatalog.h"

#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/plugins/pluginsignals.h"
#include "extensibility/plugins/pluginstore.h"

#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace extensibility {

namespace {

// Set only while ManagePlugins runs its dialog; the temporary dialog of forEachNamed is not
// entered here.
QPointer<TfmPlugins> gManager;

constexpr int kSpareBelowRows = 150;

void sendTo(TPluginScript *PS, const char *Signal)
{
    QVariantList none;
    CallSignal(QString::fromLatin1(Signal), none, PS);
}

} // namespace

TfmPlugins *PluginManagerDialog()
{
    return gManager.data();
}

// Appends the installed plug-ins so that the catalog can tell what is present. With Foo at version
// 1.2 and Bar without a version, the result is Base followed by ?installed=Foo[1.2],Bar. An empty
// Base gives an empty address.
QString PluginCatalogAddress(const QString &Base)
{
    if (Base.isEmpty())
        return QString();
    QStringList installed;
    for (const TPluginInfo &p : PluginInfos())
        installed << p.Name + (p.Version.isEmpty() ? QString() : u'[' + p.Version + u']');
    return Base + QStringLiteral("?installed=") + installed.join(u',');
}

TfmPlugins::TfmPlugins(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Plugins"));
    setObjectName(QStringLiteral("fmPlugins"));
    setMinimumSize(640, 440);
    auto *pages = new QTabWidget(this);
    auto *installed = new QWidget(pages);
    PluginList = new QTreeWidget(installed);
    PluginList->setObjectName(QStringLiteral("PluginList"));
    PluginList->setHeaderLabels({QStringLiteral("Name")});
    PluginList->header()->setStretchLastSection(false);
    PluginList->header()->resizeSection(0, 250);
    PluginList->setRootIsDecorated(false);
    PluginList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PluginList->setAllColumnsShowFocus(true);
    btnInstall = new QPushButton(QStringLiteral("Install..."), installed);
    btnShortcuts = new QPushButton(QStringLiteral("Shortcuts..."), installed);
    btnOptions = new QPushButton(QStringLiteral("Options"), installed);
    btnDisable = new QPushButton(QStringLiteral("Disable"), installed);
    btnEnable = new QPushButton(QStringLiteral("Enable"), installed);
    btnRemove = new QPushButton(QStringLiteral("Remove"), installed);
    btnAbout = new QPushButton(QStringLiteral("About"), installed);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b :
         {btnInstall, btnShortcuts, btnOptions, btnDisable, btnEnable, btnRemove, btnAbout})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *row = new QHBoxLayout(installed);
    row->addWidget(PluginList, 1);
    row->addLayout(buttons);
    pages->addTab(installed, QStringLiteral("Installed Plugins"));
    // The page gets a function and not a finished address, so the installed list is collected when
    // the address is asked for and includes plug-ins added since the dialog opened.
    auto *catalog =
        new TPluginCatalogPage([] { return PluginCatalogAddress(PluginCatalogBase()); }, pages);
    // Packages from the catalog take the same path as a file picked with the Install button.
    catalog->OnInstall = [this](const QString &File) { InstallFromFile(File); };
    CatalogPage = catalog;
    pages->addTab(catalog, QStringLiteral("Plugin Catalog"));
    // The catalog page is activated only when its tab is chosen, so opening the manager for the
    // installed plug-ins alone doesn't start it.
    connect(pages, &QTabWidget::currentChanged, this, [pages, catalog](int Index) {
        if (pages->widget(Index) == catalog)
            catalog->Activate();
    });
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btnHelp->setToolTip(QStringLiteral("Help"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *main = new QVBoxLayout(this);
    main->addWidget(pages, 1);
    main->addLayout(bottom);
    resize(672, 442);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("plugins/index.htm")); });
    connect(PluginList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(PluginList, &QTreeWidget::itemDoubleClicked, this, [this] { Options(); });
    connect(btnInstall, &QPushButton::clicked, this, [this] { Install(); });
    connect(btnShortcuts, &QPushButton::clicked, this, [this] { Shortcuts(); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { Options(); });
    connect(btnEnable, &QPushButton::clicked, this, [this] { Enable(); });
    // False means the user made the request and is asked to confirm.
    connect(btnDisable, &QPushButton::clicked, this, [this] { Disable(false); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(btnAbout, &QPushButton::clicked, this, [this] { About(); });
    // Comes last because filling the list also updates the buttons, which must all exist by then.
    FillList();
}

TfmPlugins::~TfmPlugins() = default;

// Clearing deletes the row items, so the current plug-in is remembered by name and selected again
// afterwards. If it is gone, for example after Remove, no row is selected here.
void TfmPlugins::FillList()
{
    const QString keep = PluginList->currentItem() ? PluginList->currentItem()->text(0) : QString();
    PluginList->clear();
    const QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-addon"),
                                        style()->standardIcon(QStyle::SP_FileIcon));
    for (const TPluginInfo &p : PluginInfos()) {
        // Passing the tree as parent adds the row and gives the tree ownership of it.
        auto *item = new QTreeWidgetItem(PluginList, {p.Name});
        item->setIcon(0, icon);
        // Disabled plug-ins are drawn in silver.
        if (!p.Enabled)
            item->setForeground(0, QColor(0xC0, 0xC0, 0xC0));
    }
    SelectPlugin(keep);
    // Needed even after SelectPlugin, which changes nothing when the name isn't found.
    UpdateButtons();
}

void TfmPlugins::SelectPlugin(const QString &Name)
{
    for (int i = 0; i < PluginList->topLevelItemCount(); ++i)
        if (PluginList->topLevelItem(i)->text(0) == Name) {
            PluginList->setCurrentItem(PluginList->topLevelItem(i));
            return;
        }
}

// Gives an index into PluginInfos, not a row number, or a negative value when no row is current.
// It stays valid only until the plug-in list changes.
int TfmPlugins::selectedIndex() const
{
    QTreeWidgetItem *item = PluginList->currentItem();
    return item ? IndexOfPlugin(item->text(0)) : -1;
}

// Enable and Disable take turns in the same place, so one of them is visible at a time. With
// nothing selected, Disable is shown greyed out. Install and Shortcuts need no selection and are
// left alone.
void TfmPlugins::UpdateButtons()
{
    const int i = selectedIndex();
    if (i < 0) {
        btnOptions->setEnabled(false);
        btnDisable->setEnabled(false);
        btnRemove->setEnabled(false);
        btnAbout->setEnabled(false);
        btnDisable->setVisible(true);
        btnEnable->setVisible(false);
        return;
    }
    const TPluginInfo &p = PluginInfos().at(i);
    btnOptions->setEnabled(p.HasOptions);
    btnDisable->setVisible(p.Enabled);
    btnDisable->setEnabled(p.Enabled);
    btnEnable->setVisible(!p.Enabled);
    btnEnable->setEnabled(!p.Enabled);
    btnRemove->setEnabled(true);
    btnAbout->setEnabled(true);
}

// The list is filled again whether or not the installation worked. Saving the shortcuts comes
// after the installation, so it sees whatever the new plug-in brought with it; the hook may be
// unset and is then skipped.
void TfmPlugins::InstallFromFile(const QString &ZipFile)
{
    InstallPluginPackage(ZipFile, false);
    FillList();
    if (const auto &save = shell::Hooks().Extensibility.SaveKeyboardShortcuts)
        save();
}

void TfmPlugins::Install()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Zip Archive (*.zip)"));
    // A cancelled file dialog returns an empty name.
    if (!file.isEmpty() && QFileInfo::exists(file))
        InstallFromFile(file);
}

void TfmPlugins::Shortcuts()
{
    {
        // The inner block destroys the shortcut dialog before the load hook runs. The hook runs
        // however the dialog was closed.
        shell::TfmShortcuts dialog(this);
        dialog.ActionToSelect = ShortcutsActionToSelect();
        dialog.LoadShortcuts();
        dialog.exec();
    }
    if (const auto &load = shell::Hooks().Extensibility.LoadKeyboardShortcuts)
        load();
}

// Picks the first menu action the selected plug-in registered. Without a selection, a script
// object or any registered action, it falls back to the manager's own action.
QString TfmPlugins::ShortcutsActionToSelect() const
{
    const int i = selectedIndex();
    const TPluginScript *ps = i >= 0 ? PluginInfos().at(i).PS : nullptr;
    if (ps && !ps->FRegisteredMenuActions.isEmpty())
        return ps->FRegisteredMenuActions.first();
    return QStringLiteral("ActManagePlugins");
}

void TfmPlugins::Options()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    // Copied, not referenced, because the dialog below runs an event loop during which the plug-in
    // list may change.
    const TPluginInfo p = PluginInfos().at(i);
    TfmPluginProperties dialog(this);
    // The file name is simply appended, so PluginFolderOf has to return a path that ends in a
    // separator.
    dialog.EditPluginProperties(p.Name, PluginFolderOf(p) + QStringLiteral("properties.ini"));
    // Looked up again by name, since the earlier index may no longer fit. The script drops its
    // cached settings even after Cancel, which only costs it another read.
    const int now = IndexOfPlugin(p.Name);
    if (now >= 0 && PluginInfos().at(now).PS)
        PluginInfos().at(now).PS->ResetSettingsCache();
}

// An enabled plug-in isn't loaded again but still gets both signals.
void TfmPlugins::Enable()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const QString name = PluginInfos().at(i).Name;
    if (!PluginInfos().at(i).Enabled)
        LoadPluginFolder(PluginFolderOf(PluginInfos().at(i)), true, true);
    // Loading may rearrange PluginInfos, so the entry is found again by the saved name. If it has
    // no script object now, no signal is sent.
    const int now = IndexOfPlugin(name);
    if (now >= 0)
        if (TPluginScript *ps = PluginInfos().at(now).PS) {
            // The order is fixed: enabled first, then ready, and both go to this script alone.
            sendTo(ps, "enabled");
            sendTo(ps, "ready");
        }
    FillList();
}

// FromScript skips the question, so a script's request doesn't wait for the user. Otherwise
// anything but Yes leaves the plug-in as it is, and No is the default answer.
void TfmPlugins::Disable(bool FromScript)
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    // A copy, because unloading may change the list that the entry lives in while p is still in
    // use.
    const TPluginInfo p = PluginInfos().at(i);
    if (!FromScript &&
        foundation::AskQuestion(foundation::FormatText(foundation::strPluginDisable, {p.Name}),
                                foundation::PromptButtons::YesNoCancel,
                                foundation::MessageKind::Plain,
                                foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes)
        return;
    if (p.Enabled && p.PS)
        UnloadPlugin(p.PS, true, false, false);
    FillList();
}

void TfmPlugins::Remove()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const TPluginInfo p = PluginInfos().at(i);
    if (foundation::AskQuestion(foundation::FormatText(foundation::strPluginRemove, {p.Name}),
                                foundation::PromptButtons::YesNoCancel,
                                foundation::MessageKind::Question,
                                foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes)
        return;
    // A plug-in with a script object has to be unloaded as part of its removal; without one there
    // is nothing to unload and its entry is removed directly.
    if (p.PS)
        UnloadPlugin(p.PS, false, true, true);
    else
        RemovePluginInfo(p, true);
    FillList();
}

void TfmPlugins::About()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const TPluginInfo &p = PluginInfos().at(i);
    foundation::ShowMessage(p.Name + u' ' + p.Version + QStringLiteral("\r\nAuthor: ") + p.Author +
                                QStringLiteral("\r\n\r\n") + p.About,
                            foundation::MessageKind::Information,
                            QStringLiteral("About ") + p.Name);
}

// The pointer is set before exec so that requests arriving while the dialog is open act on it and
// its list shows the result. It is cleared before the dialog goes out of scope.
void ManagePlugins()
{
    TfmPlugins dialog(shell::Mirovel());
    gManager = &dialog;
    dialog.exec();
    gManager.clear();
}

namespace {
// Makes the named row current before calling Run, since Enable and Disable act on the current row.
// An unknown name runs nothing.
void forEachNamed(const QString &Name, const std::function<void(TfmPlugins &)> &Run)
{
    std::unique_ptr<TfmPlugins> own;
    TfmPlugins *dialog = PluginManagerDialog();
    if (!dialog) {
        // Creating the dialog fills its list, which is all the methods need; it is destroyed when
        // this function returns.
        own = std::make_unique<TfmPlugins>();
        dialog = own.get();
    }
    // Run fills the list again and so deletes the row items. The count and the items are therefore
    // fetched anew on each pass and no item pointer is kept across the call.
    for (int i = 0; i < dialog->PluginList->topLevelItemCount(); ++i)
        if (dialog->PluginList->topLevelItem(i)->text(0) == Name) {
            dialog->PluginList->setCurrentItem(dialog->PluginList->topLevelItem(i));
            Run(*dialog);
        }
}
} // namespace

void DisablePlugin(const QString &Name)
{
    forEachNamed(Name, [](TfmPlugins &D) { D.Disable(true); });
}

void EnablePlugin(const QString &Name)
{
    forEachNamed(Name, [](TfmPlugins &D) { D.Enable(); });
}

// The zero timer lets the calling script return to the event loop first, which matters when a
// plug-in disables itself and its script is about to be unloaded. Name is captured by value
// because the call outlives this function. The namespace prefix is needed: without it the name
// would resolve to this method.
void TScriptablePlugins::DisablePlugin(const QString &Name)
{
    QTimer::singleShot(0, qApp, [Name] { extensibility::DisablePlugin(Name); });
}

void TScriptablePlugins::EnablePlugin(const QString &Name)
{
    QTimer::singleShot(0, qApp, [Name] { extensibility::EnablePlugin(Name); });
}

// ---------------------------------------------------------------------------

std::function<bool(TfmPluginProperties &)> &TfmPluginProperties::Runner()
{
    // Empty by default. When set, it stands in for the modal exec call and its result counts as OK
    // or Cancel.
    static std::function<bool(TfmPluginProperties &)> runner;
    return runner;
}

TfmPluginProperties::TfmPluginProperties(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmPluginProperties"));
    Inspector = new QTableWidget(0, 2, this);
    Inspector->horizontalHeader()->hide();
    Inspector->verticalHeader()->hide();
    Inspector->setColumnWidth(0, 164);
    Inspector->horizontalHeader()->setStretchLastSection(true);
    lbInspectorHint = new QLabel(this);
    lbInspectorHint->setWordWrap(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *left = new QVBoxLayout;
    left->addWidget(Inspector, 1);
    left->addWidget(lbInspectorHint);
    auto *right = new QVBoxLayout;
    right->addWidget(ok);
    right->addWidget(cancel);
    right->addStretch();
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Hints are kept by row number; value() gives an empty text for row -1, which is reported when
    // no cell is current.
    connect(Inspector, &QTableWidget::currentCellChanged, this,
            [this](int Row) { lbInspectorHint->setText(hints.value(Row)); });
    resize(385, 433);
}

// The kind of editor in the cell decides the text form: a check box gives 1 or 0, a spin box its
// number, the others their text. SetRowValue must accept the same forms, or values would change
// between saving and opening.
QString TfmPluginProperties::RowValue(int Row) const
{
    QWidget *w = Inspector->cellWidget(Row, 1);
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return QString();
}

// Only the exact text 1 ticks a check box. A spin box shows 0 for text that isn't a number, and
// that 0 is saved if the user presses OK.
void TfmPluginProperties::SetRowValue(int Row, const QString &Value)
{
    QWidget *w = Inspector->cellWidget(Row, 1);
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(Value == QLatin1String("1"));
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(Value.toInt());
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentText(Value);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(Value);
}

// The Properties section maps each name to its editor type, Values holds the current values and
// Hints the help texts. A combo property also has a section under its own name with its choices.
// For example, Size=int under Properties and Size=12 under Values give a spin box showing 12.
// Returns false, leaving the file unwritten, if it doesn't exist or the user cancels.
bool TfmPluginProperties::EditPluginProperties(const QString &PluginName,
                                               const QString &PropertiesIniFile)
{
    Inspector->setRowCount(0);
    hints.clear();
    if (!QFileInfo::exists(PropertiesIniFile))
        return false;
    foundation::TMemDataFile ini(PropertiesIniFile);
    QStringList names;
    ini.ReadSection(QStringLiteral("Properties"), names);
    for (const QString &name : names) {
        const QString type =
            ini.ReadString(QStringLiteral("Properties"), name, QStringLiteral("string"));
        const QString value = ini.ReadString(QStringLiteral("Values"), name, QString());
        // Exactly one hint is added per row, empty if the file has none, to keep both in step.
        hints << ini.ReadString(QStringLiteral("Hints"), name, QString());
        const int row = Inspector->rowCount();
        Inspector->insertRow(row);
        auto *caption = new QTableWidgetItem(name);
        // Leaving out the editable flag protects the caption, which is the key under which the
        // value is saved.
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Inspector->setItem(row, 0, caption);
        QWidget *editor = nullptr;
        if (type == QLatin1String("check")) {
            editor = new QCheckBox(Inspector);
        } else if (type == QLatin1String("int")) {
            auto *spin = new QSpinBox(Inspector);
            // The default range of 0 to 99 would clamp stored values outside it.
            spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            editor = spin;
        } else if (type == QLatin1String("combo")) {
            auto *combo = new QComboBox(Inspector);
            const QString items = ini.ReadString(name, QStringLiteral("values"), QString());
            // Splitting a|b|c gives three choices, while an empty string would give one blank
            // entry.
            if (!items.isEmpty())
                combo->addItems(items.split(u'|'));
            // Must come before SetRowValue: a combo box that isn't editable ignores a text missing
            // from its choices, so a custom stored value would be lost.
            combo->setEditable(true);
            editor = combo;
        } else {
            editor = new QLineEdit(Inspector);
        }
        Inspector->setCellWidget(row, 1, editor);
        SetRowValue(row, value);
    }
    Inspector->resizeRowsToContents();
    // A short grid does not leave the dialog mostly empty: at most 150 pixels
    // stay below its last row.
    if (layout())
        layout()->activate();
    // Measured after the layout has been activated, so that the grid has its real height. With a
    // grid of 411, a frame of 1 and rows totalling 150, spare is 259 and the dialog gets 109
    // pixels shorter. Rows taller than the grid make it negative and change nothing.
    const int spare =
        Inspector->height() - 2 * Inspector->frameWidth() - Inspector->verticalHeader()->length();
    if (spare > kSpareBelowRows)
        resize(width(), height() - (spare - kSpareBelowRows));
    setWindowTitle(PluginName + u' ' + QStringLiteral("Properties"));
    // The rows are complete at this point, so a runner can read and set them, and what it sets is
    // saved below.
    const bool ok = Runner() ? Runner()(*this) : exec() == QDialog::Accepted;
    if (!ok)
        return false;
    // Writes each row, changed or not, so a property that had no stored value gets one. UpdateFile
    // follows once all of them are in.
    for (int row = 0; row < Inspector->rowCount(); ++row)
        ini.WriteString(QStringLiteral("Values"), Inspector->item(row, 0)->text(), RowValue(row));
    ini.UpdateFile();
    return true;
}

} // namespace extensibility
