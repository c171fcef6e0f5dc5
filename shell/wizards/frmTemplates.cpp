/*
 * Gathers template files from a shipped and a user folder tree, shows them as icons under one tab
 * per sub-folder, and hands the chosen one's text to the document service. Free functions over
 * folder paths work out tabs and items, and the dialog only displays their results.
 * NewFromTemplateCommand drives it: it reads the tab names, builds the dialog, which fills itself
 * in its constructor, and opens the choice after the dialog is accepted. FItems and the list
 * widget are always refilled together, because each list item stores its index into FItems.
 */
#include "shell/wizards/frmTemplates.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/common/mz_scaling.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace shell {

namespace {

// An empty folder name is no folder: QDir would read it as the working
// folder, whose subfolders are no template tabs.
QStringList subFolders(const QString &Folder)
{
    if (Folder.isEmpty())
        return {};
    return QDir(Folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below Folder by its relative name.
void collect(const QString &Folder, QMap<QString, QString> &Files)
{
    const QDir root(Folder);
    if (Folder.isEmpty() || !root.exists())
        return;
    // The iterator gives no useful order; the map sorts by relative name. Inserting an existing
    // key replaces its path, which is how a later call overrides an earlier one.
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        Files.insert(root.relativeFilePath(path), path);
    }
}

// Icon is the value from TemplateIcon. The standard icon is the fallback when the desktop theme
// lacks the named one; it is fetched either way, so Style must not be null.
QIcon iconFor(int Icon, const QStyle *Style)
{
    // Distinct shapes for the four kinds the list tells apart.
    switch (Icon) {
    case 1:
        return QIcon::fromTheme(QStringLiteral("text-html"),
                                Style->standardIcon(QStyle::SP_FileIcon));
    case 2:
        return QIcon::fromTheme(QStringLiteral("text-css"),
                                Style->standardIcon(QStyle::SP_FileDialogDetailedView));
    case 3:
        return QIcon::fromTheme(QStringLiteral("text-javascript"),
                                Style->standardIcon(QStyle::SP_FileDialogContentsView));
    case 4:
        return QIcon::fromTheme(QStringLiteral("application-x-php"),
                                Style->standardIcon(QStyle::SP_FileDialogInfoView));
    default:
        return QIcon::fromTheme(QStringLiteral("text-x-generic"),
                                Style->standardIcon(QStyle::SP_FileIcon));
    }
}

} // namespace

// GetExeDir has to end with a separator, since the path is joined as plain text.
QString ProgramTemplatesFolder()
{
    return foundation::GetExeDir() + QStringLiteral("data/templates/");
}

QStringList TemplateTabs(const QString &ProgramFolder, const QString &UserFolder,
                         const QStringList &IniTabs)
{
    QStringList tabs;
    if (!QFileInfo(ProgramFolder).isDir())
        return tabs;
    // The first spelling of a name wins. With "HTML" and "CSS" from the ini, "Mine" and "css" in
    // the user folder and "CSS" and "PHP" in the program folder, the tabs are HTML, CSS, Mine,
    // PHP.
    auto add = [&tabs](const QString &Name) {
        if (!Name.trimmed().isEmpty() && !tabs.contains(Name, Qt::CaseInsensitive))
            tabs << Name;
    };
    // Only ini names are trimmed. Folder names stay exact, because the tab text is later used as
    // the folder name.
    for (const QString &t : IniTabs)
        add(t.trimmed());
    for (const QString &t : subFolders(UserFolder))
        add(t);
    for (const QString &t : subFolders(ProgramFolder))
        add(t);
    return tabs;
}

// Translates between two numberings that overlap: document type 4 gives icon 3, while icon 4 comes
// from document type 9. Other types give 0, which iconFor draws as a generic file.
int TemplateIcon(const QString &FileName)
{
    switch (foundation::GetDocTypeForFile(FileName)) {
    case 9:
        return 4;
    case 4:
        return 3;
    case 3:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

QList<TTemplateItem> TemplatesOfTab(const QString &ProgramFolder, const QString &UserFolder,
                                    const QString &Tab)
{
    // A tab name never leads out of the templates folders.
    if (Tab.isEmpty() || Tab.contains(QLatin1Char('/')) || Tab.contains(QLatin1Char('\\')) ||
        Tab == QLatin1String("..") || Tab == QLatin1String("."))
        return {};
    QMap<QString, QString> files;
    // An empty base folder is skipped here, since joined with Tab it would name a folder below the
    // working directory.
    if (!ProgramFolder.isEmpty())
        collect(QDir(ProgramFolder).filePath(Tab), files);
    if (!UserFolder.isEmpty())
        collect(QDir(UserFolder).filePath(Tab), files); // the user's copy wins
    QList<TTemplateItem> items;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        TTemplateItem item;
        item.FileName = it.key();
        item.Path = it.value();
        // Drops the folder and the last extension only: "sub/page.min.css" is captioned
        // "page.min".
        item.Caption = QFileInfo(it.key()).completeBaseName();
        item.Icon = TemplateIcon(it.key());
        items << item;
    }
    return items;
}

void OpenTemplate(const TTemplateItem &Item)
{
    QString text;
    try {
        text = foundation::LoadTextFromFile(Item.Path);
    } catch (...) {
        // Drops whatever a failed read left behind, so the document opens empty.
        text.clear();
    }
    const QString suffix = QFileInfo(Item.FileName).suffix();
    // The extension alone is passed on: "sub/page.html" becomes "*.html", and a file without one
    // becomes "*". With no NewDocument handler set, nothing happens.
    if (foundation::DocumentServices().NewDocument)
        foundation::DocumentServices().NewDocument(
            QStringLiteral("*") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix), text,
            false);
}

// ---------------------------------------------------------------------------

TfmTemplates::TfmTemplates(QWidget *Parent, const QString &ProgramFolder, const QString &UserFolder,
                           const QStringList &IniTabs)
    : QDialog(Parent), FProgramFolder(ProgramFolder), FUserFolder(UserFolder), FIniTabs(IniTabs)
{
    setObjectName(QStringLiteral("fmTemplates"));
    setWindowTitle(QStringLiteral("New from Template"));
    auto *box = new QVBoxLayout(this);
    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setExpanding(false);
    box->addWidget(TabControl);
    TempList = new QListWidget(this);
    TempList->setObjectName(QStringLiteral("TempList"));
    TempList->setViewMode(QListView::IconMode);
    TempList->setIconSize(QSize(ScaleForDPI(32), ScaleForDPI(32)));
    TempList->setGridSize(QSize(ScaleForDPI(110), ScaleForDPI(72)));
    TempList->setResizeMode(QListView::Adjust);
    TempList->setMovement(QListView::Static);
    TempList->setWordWrap(true);
    box->addWidget(TempList, 1);
    auto *buttons = new QDialogButtonBox(this);
    OKButt = buttons->addButton(QDialogButtonBox::Ok);
    CancelButt = buttons->addButton(QDialogButtonBox::Cancel);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Accepting only closes the dialog. The template is opened by Exec, which the command calls
    // afterwards.
    connect(TempList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // The index is -1 once the bar has no tabs left, and then there is no text to look up.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int Index) {
        if (Index >= 0)
            AddTemplates(TabControl->tabText(Index));
    });
    resize(ScaleForDPI(560), ScaleForDPI(380));
    GetTemplates();
}

void TfmTemplates::GetTemplates()
{
    // Removing and adding tabs changes the current index, and each change would reload the list.
    // With signals blocked, the first tab has to be loaded by hand below.
    const QSignalBlocker block(TabControl);
    while (TabControl->count() > 0)
        TabControl->removeTab(0);
    for (const QString &tab : TemplateTabs(FProgramFolder, FUserFolder, FIniTabs))
        TabControl->addTab(tab);
    if (TabControl->count() > 0) {
        TabControl->setCurrentIndex(0);
        AddTemplates(TabControl->tabText(0));
    }
}

// Tab is both the caption and the folder name. The old FItems are replaced in the same call that
// clears the list, so no item keeps an index into a former tab.
void TfmTemplates::AddTemplates(const QString &Tab)
{
    TempList->clear();
    FItems = TemplatesOfTab(FProgramFolder, FUserFolder, Tab);
    for (int i = 0; i < FItems.size(); ++i) {
        auto *item =
            new QListWidgetItem(iconFor(FItems[i].Icon, style()), FItems[i].Caption, TempList);
        item->setToolTip(FItems[i].FileName);
        item->setData(Qt::UserRole, i);
    }
    // Preselects the first template, so OK has something to open without a click.
    if (TempList->count() > 0)
        TempList->setCurrentRow(0);
}

bool TfmTemplates::HasTabs() const
{
    return TabControl->count() > 0;
}

// Item is left untouched when the result is false.
bool TfmTemplates::Selected(TTemplateItem &Item) const
{
    QListWidgetItem *item = nullptr;
    const QList<QListWidgetItem *> selected = TempList->selectedItems();
    item = selected.isEmpty() ? TempList->currentItem() : selected.first();
    if (!item)
        return false;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= FItems.size())
        return false;
    Item = FItems.at(index);
    return true;
}

void TfmTemplates::Exec()
{
    TTemplateItem item;
    if (Selected(item))
        OpenTemplate(item);
}

void NewFromTemplateCommand(QWidget *Parent)
{
    QStringList iniTabs;
    // An unreadable ini is no error: the tabs then come from the folders alone.
    try {
        foundation::TMemDataFile newdoc(foundation::GetExeDir() +
                                        QStringLiteral("data/newdoc.ini"));
        newdoc.ReadSection(QStringLiteral("%tabs"), iniTabs);
    } catch (...) {
        iniTabs.clear();
    }
    TfmTemplates dialog(Parent, ProgramTemplatesFolder(), foundation::AppFolders.TemplatesFolder,
                        iniTabs);
    // Tabs are filled in the constructor, so this can be tested before anything is shown.
    if (!dialog.HasTabs()) {
        foundation::ShowMessage(foundation::strNoTemplatesAvailable,
                                foundation::MessageKind::Error);
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        dialog.Exec();
}

} // namespace shell
