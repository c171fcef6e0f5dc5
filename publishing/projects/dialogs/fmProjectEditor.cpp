/*
 * Runs the project properties dialog and the smaller dialog that builds exclusion lines.
 * NewProject and EditProject fill a TfmProjectEditor, run it modally and write the project after
 * OK has passed CheckAccept. PrevName is taken at the first show, so the fields have to be filled
 * before exec(). UntouchedLibraryPaths lets the hidden library list follow the root folder, and
 * FlagNeedRefreshLibs makes OK rescan the project. RemoteFolderValue stands apart from the dialogs
 * and brings a typed remote folder into its stored form.
 */
#include "publishing/projects/dialogs/fmProjectEditor.h"

#include "documents/open/mz_documents.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "foundation/sysprocs.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "publishing/browser/fmmain.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/projects/projectpublish.h"
#include "publishing/projects/projects.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/sites/ftp_lib.h"
#include "shell/services.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace publishing {

namespace {

const char *kFileTypeChoices[] = {
    "*.htm;*.html;*.css;*.js;*.php;*.asp;*.xml;*.gif;*.jpg;*.png;*.swf;*.twig;*.less", "*.*"};

// Kept for the life of the process and shared by all editor instances, so Add File opens where the
// last file was picked, even for another project.
QString lastAddFileFolder;

QStringList listLines(const QListWidget *List)
{
    QStringList lines;
    for (int i = 0; i < List->count(); ++i)
        lines << List->item(i)->text();
    return lines;
}

// Puts a bar after each line, the last one included: "a" and "b" give "a|b|", and an empty list
// gives an empty string.
QString joinedWithBars(const QStringList &Lines)
{
    QString s;
    for (const QString &l : Lines)
        s += l + u'|';
    return s;
}

// The label is created without a parent; the layout it is added to gives it one.
QLabel *buddyLabel(const QString &Text, QWidget *Buddy)
{
    auto *label = new QLabel(Text);
    label->setBuddy(Buddy);
    return label;
}

// The hook may hold no function, and then nothing is fired.
void fireSignal(const char *Name)
{
    if (const auto &fire = shell::Hooks().Extensibility.FireSignal)
        fire(QString::fromLatin1(Name), QString());
}

void refreshExplorerFtpSites()
{
    if (TpnFilex *p = TpnFilex::Instance())
        p->RefreshFileExplorer();
}

// The memo paints its example while it is empty, as a hint of what to write.
class TContextMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QString Example;

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        // The base class paints first, so the example is drawn on top of an empty editor with its
        // frame and cursor already in place.
        QPlainTextEdit::paintEvent(Event);
        if (!document()->isEmpty() || Example.isEmpty())
            return;
        // The text of a scroll area is painted on its viewport, so the painter has to open there
        // and not on the widget itself.
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.setFont(font());
        p.drawText(viewport()->rect().adjusted(3, 1, -3, -1), Qt::TextWordWrap | Qt::AlignTop,
                   Example);
    }
};

} // namespace

// Builds the pages, whose order is relied on elsewhere by number: 0 General, 1 exclusions, 2
// publishing, 3 library paths, 4 AI. showEvent hides page 3, and the checks of OK jump to page 0
// or 2, so a page that is moved or inserted needs those numbers changed too.
TfmProjectEditor::TfmProjectEditor(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Project Properties"));
    setObjectName(QStringLiteral("fmProjectEditor"));
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    // General
    auto *general = new QWidget;
    auto *form = new QFormLayout(general);
    edName = new QLineEdit;
    edName->setObjectName(QStringLiteral("edName"));
    form->addRow(buddyLabel(QStringLiteral("&Project Name:"), edName), edName);
    edRoot = new QLineEdit;
    edRoot->setObjectName(QStringLiteral("edRoot"));
    auto *browse = new QPushButton(foundation::strBrowse);
    browse->setToolTip(QStringLiteral("Select Local Folder"));
    auto *rootRow = new QHBoxLayout;
    rootRow->addWidget(edRoot);
    rootRow->addWidget(browse);
    // A label beside a row of widgets needs its buddy set to show its
    // access key rather than a literal "&".
    form->addRow(buddyLabel(QStringLiteral("&Root Folder:"), edRoot), rootRow);
    edFileTypes = new QComboBox;
    edFileTypes->setObjectName(QStringLiteral("edFileTypes"));
    edFileTypes->setEditable(true);
    for (const char *c : kFileTypeChoices)
        edFileTypes->addItem(QString::fromLatin1(c));
    edFileTypes->setCurrentText(QStringLiteral("*.*"));
    auto *typesRow = new QHBoxLayout;
    typesRow->addWidget(edFileTypes, 1);
    typesRow->addWidget(new QLabel(QStringLiteral("(separate with ;)")));
    form->addRow(buddyLabel(QStringLiteral("Included &File Types:"), edFileTypes), typesRow);
    Pages->addTab(general, QStringLiteral("General"));

    // Exclusions
    auto *excl = new QWidget;
    auto *exclLayout = new QVBoxLayout(excl);
    auto *exclNote = new QLabel(QStringLiteral(
        "Files and folders listed here are left out of the project: they are not searched, "
        "indexed or published (for example build output, node_modules or private notes)."));
    exclNote->setWordWrap(true);
    exclLayout->addWidget(exclNote);
    lbExcludes = new QListWidget;
    lbExcludes->setObjectName(QStringLiteral("lbExcludes"));
    lbExcludes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    exclLayout->addWidget(lbExcludes);
    auto *exclButtons = new QHBoxLayout;
    auto *addFolder = new QPushButton(QStringLiteral("Add Folder..."));
    auto *addFile = new QPushButton(QStringLiteral("Add File..."));
    auto *remove = new QPushButton(QStringLiteral("Remove"));
    exclButtons->addWidget(addFolder);
    exclButtons->addWidget(addFile);
    exclButtons->addWidget(remove);
    exclButtons->addStretch();
    exclLayout->addLayout(exclButtons);
    Pages->addTab(excl, QStringLiteral("Excluded Files and Folders"));

    // Publishing
    auto *pub = new QWidget;
    auto *pubLayout = new QVBoxLayout(pub);
    auto *pubNote = new QLabel(QStringLiteral(
        "Select the remote FTP/SFTP folder that corresponds to the root folder of the project. "
        "Project files are published to this folder."));
    pubNote->setWordWrap(true);
    pubLayout->addWidget(pubNote);
    auto *ftpRow = new QHBoxLayout;
    auto *ftpLabel = new QLabel(QStringLiteral("FTP &Directory:"));
    edFtpFolder = new QLineEdit;
    edFtpFolder->setObjectName(QStringLiteral("edFtpFolder"));
    // Select... fills it; a wrong folder can be put right here by hand.
    edFtpFolder->setPlaceholderText(QStringLiteral("FTP::site\\/folder|"));
    ftpLabel->setBuddy(edFtpFolder);
    auto *selectFtp = new QPushButton(QStringLiteral("Select..."));
    selectFtp->setToolTip(QStringLiteral("Select FTP Folder"));
    ftpRow->addWidget(ftpLabel);
    ftpRow->addWidget(edFtpFolder, 1);
    ftpRow->addWidget(selectFtp);
    pubLayout->addLayout(ftpRow);
    pubLayout->addStretch();
    Pages->addTab(pub, QStringLiteral("Publishing Settings"));

    // Library paths: kept for the symbol index, never shown.
    auto *libs = new QWidget;
    auto *libLayout = new QVBoxLayout(libs);
    lbLibraryPaths = new QListWidget;
    libLayout->addWidget(lbLibraryPaths);
    // The page exists so that the list has an owner and can be read like the others; showEvent
    // hides it.
    Pages->addTab(libs, QStringLiteral("Library Paths"));

    // AI
    auto *ai = new QWidget;
    auto *aiLayout = new QVBoxLayout(ai);
    auto *aiNote = new QLabel(QStringLiteral(
        "Project instructions are given to the AI assistant in chats and code generation for "
        "this project: describe the project, its technologies and its coding standards."));
    aiNote->setWordWrap(true);
    aiLayout->addWidget(aiNote);
    auto *memo = new TContextMemo;
    memo->setObjectName(QStringLiteral("edAIProjectContext"));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AIProjectContextDefaultPlaceholderText =
        QStringLiteral("Example: PHP bakery ordering system using MySQL and PSR coding standards. "
                       "Follows \nMVC pattern. Uses Bootstrap 5.");
    memo->Example = AIProjectContextDefaultPlaceholderText;
    edAIProjectContext = memo;
    aiLayout->addWidget(memo);
    Pages->addTab(ai, QStringLiteral("AI"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    layout->addWidget(buttons);
    // accept() is virtual, so OK reaches the override below and CheckAccept runs before the dialog
    // can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("projects/dlgproject.htm")); });
    // Typing, Browse and setText from code all arrive here, which keeps the library list and the
    // rescan flag in step with the field whoever changes it.
    connect(edRoot, &QLineEdit::textChanged, this, [this] { rootChanged(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // Carries the current root in as the starting point and the chosen folder out.
        QString folder = edRoot->text();
        if (foundation::BrowseForFolder(folder, foundation::strSelectProjectFolder, true))
            edRoot->setText(QDir::cleanPath(folder));
        edRoot->setFocus();
    });
    connect(selectFtp, &QPushButton::clicked, this, [this] { selectFtpFolder(); });
    connect(addFolder, &QPushButton::clicked, this, [this] { AddExcludedFolder(); });
    connect(addFile, &QPushButton::clicked, this, [this] {
        if (!checkRootFolder())
            return;
        // The first use in a session starts in the project root. A cancelled dialog returns an
        // empty list, which leaves the remembered folder alone and adds nothing.
        const QString start = lastAddFileFolder.isEmpty() ? edRoot->text() : lastAddFileFolder;
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Add File"), start, QStringLiteral("All Files (*)"));
        if (!files.isEmpty())
            lastAddFileFolder = QFileInfo(files.first()).absolutePath();
        AddExcludedFiles(files);
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelectedExcludes(); });
    resize(560, 420);
}

// A window can be shown more than once, so this setup runs at the first show only; a later one
// must not replace PrevName with a half-edited name.
void TfmProjectEditor::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    const QString root = QDir::cleanPath(edRoot->text());
    // Decides from the filled fields whether the library list may follow the root, overriding what
    // was set while loading. It may when both are empty, or when the single path is the root
    // itself: "/srv/site/" and "/srv/site" clean to the same text and count as equal. Two or more
    // paths are left as they are.
    UntouchedLibraryPaths =
        (lbLibraryPaths->count() == 0 && edRoot->text().isEmpty()) ||
        (lbLibraryPaths->count() == 1 && QDir::cleanPath(lbLibraryPaths->item(0)->text()) == root);
    // Empty for a new project, the loaded name for an edited one; the duplicate check, the rescan
    // and the rename all start from it.
    PrevName = edName->text();
    Pages->setCurrentIndex(0);
    Pages->setTabVisible(3, false);
}

// The root may have been filled in already, while the list was not following it yet. Calling
// rootChanged once more brings that folder into the list.
void TfmProjectEditor::SetNewProjectProperties()
{
    UntouchedLibraryPaths = true;
    rootChanged();
    FlagNeedRefreshLibs = true;
}

// Copies the root into the library list as it is typed: "/" adds the first path, and "/s" then
// replaces the text of that same path instead of adding another. Clearing the field empties the
// path but keeps the item, so the next text lands in it. A list the user's project filled with
// other paths is not touched.
void TfmProjectEditor::rootChanged()
{
    if (UntouchedLibraryPaths) {
        const QString root = edRoot->text();
        if (lbLibraryPaths->count() == 0 && !root.isEmpty())
            lbLibraryPaths->addItem(root);
        else if (lbLibraryPaths->count() == 1)
            lbLibraryPaths->item(0)->setText(root);
    }
    FlagNeedRefreshLibs = true;
}

void TfmProjectEditor::LoadProject(const QString &Name)
{
    TProjectFolder p;
    ReadProject(Name, p);
    edName->setText(Name);
    // Switched off before the root is set, because setText calls rootChanged at once and the
    // library list is to come from the stored paths below.
    UntouchedLibraryPaths = false;
    edRoot->setText(p.RootFolder);
    edFileTypes->setCurrentText(p.FileTypes);
    lbExcludes->clear();
    lbExcludes->addItems(p.ExcludeFilters);
    edFtpFolder->setText(p.FtpFolder);
    lbLibraryPaths->clear();
    lbLibraryPaths->addItems(p.LibraryPaths);
    // The stored text may hold Windows line ends, while the editor works with plain line feeds.
    // The copy leaves the record as it was read.
    edAIProjectContext->setPlainText(
        QString(p.ProjectContext).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Cleared last: setting the root above raised it, and OK should not rescan merely because the
    // dialog was filled.
    FlagNeedRefreshLibs = false;
}

// Guards the Add buttons, since exclusions are made relative to the root and have no meaning
// without an existing folder. On failure it beeps and leads the user to the field.
bool TfmProjectEditor::checkRootFolder()
{
    if (!edRoot->text().isEmpty() && QFileInfo(edRoot->text()).isDir())
        return true;
    QApplication::beep();
    Pages->setCurrentIndex(0);
    edRoot->setFocus();
    return false;
}

QString TfmProjectEditor::ExcludeValue() const
{
    return joinedWithBars(listLines(lbExcludes));
}

// The library paths in the same form as the exclusions, a bar after each. The rescan and the
// saving of an edited project use it; a new project stores its root instead.
QString TfmProjectEditor::LibraryValue() const
{
    return joinedWithBars(listLines(lbLibraryPaths));
}

void TfmProjectEditor::AddExcludedFolder()
{
    if (!checkRootFolder())
        return;
    // The root goes in cleaned, as the dialog later cuts it off the front of the picked folders.
    // Lines already in the list are not looked for, so a repeated choice appears twice.
    TfmProjectAddExclude dlg(this, QDir::cleanPath(edRoot->text()));
    if (dlg.exec() != QDialog::Accepted)
        return;
    for (const QString &line : dlg.Lines())
        lbExcludes->addItem(line);
}

// Adds the files as paths relative to the root. One for which no relative path results is reported
// and passed over, and the remaining files are still added.
void TfmProjectEditor::AddExcludedFiles(const QStringList &Files)
{
    // Root and file are both cleaned, so that a trailing or doubled slash does not keep them from
    // matching.
    const QString root = QDir::cleanPath(edRoot->text());
    for (const QString &f : Files) {
        const QString rel = RelativeToRoot(QDir::cleanPath(f), root);
        if (rel.isEmpty()) {
            foundation::ShowMessage(foundation::strNoProjectFile,
                                    foundation::MessageKind::Information);
            continue;
        }
        lbExcludes->addItem(rel);
    }
}

void TfmProjectEditor::RemoveSelectedExcludes()
{
    // A copy of the selection, which stays valid while the items go.
    const QList<QListWidgetItem *> selected = lbExcludes->selectedItems();
    if (selected.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Deleting a list item also takes it out of its list.
    qDeleteAll(selected);
    if (lbExcludes->count() > 0)
        lbExcludes->setCurrentRow(0);
}

// Rescans the project's files with the values now in the dialog, not the stored ones, since OK has
// not written anything yet. Without a name there is nothing to file the result under; CheckAccept
// therefore sets PrevName for a new project first. For an edited project the scan runs under the
// old name, as the rename follows later.
void TfmProjectEditor::RefreshLibraryData()
{
    if (PrevName.isEmpty())
        return;
    FlagNeedRefreshLibs = false;
    // Joined with bars between the lines and then stripped of bars and spaces at both ends, so
    // that empty lines there make no empty masks: "" and "*.log" join to "|*.log" and leave
    // "*.log".
    QString joined = listLines(lbExcludes).join(u'|');
    while (joined.startsWith(u'|') || joined.startsWith(u' '))
        joined.remove(0, 1);
    while (joined.endsWith(u'|') || joined.endsWith(u' '))
        joined.chop(1);
    const QString root = QDir::cleanPath(edRoot->text());
    language::ScanProjectFiles(PrevName, edFileTypes->currentText(), LibraryValue(), QString(),
                               SplitProjectList(joined), root + u'/', true);
}

// Works on a trimmed copy and rebuilds the value from its parts. With a site named Work,
// "ftp::Work\/www//img/../" gets its bar, the folder cleans to "/www", and the result is
// "FTP::Work\/www|". Empty input is valid and means that no remote folder is set.
bool RemoteFolderValue(const QString &Typed, QString &Folder)
{
    QString t = Typed.trimmed();
    // Emptied before the first return, so a refused text leaves no old value behind.
    Folder.clear();
    if (t.isEmpty())
        return true;
    if (!t.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive))
        return false;
    // With the bar in place, the one-folder test below is simple: the first bar must be the last
    // character. "FTP::Work\/www|a.htm" becomes "FTP::Work\/www|a.htm|", whose first bar comes
    // earlier, and is refused.
    if (!t.endsWith(u'|'))
        t += u'|';
    const QString site = FtpIdSiteName(t);
    const QString dir = FtpIdRemoteDir(t);
    // One folder: no file part, and a site name before it.
    if (site.isEmpty() || t.indexOf(u'|') != t.size() - 1)
        return false;
    // A folder given as "./" cleans to ".", which is stored as no folder at all: "FTP::Work\|".
    QString clean = dir.isEmpty() ? dir : QDir::cleanPath(dir);
    if (clean == QLatin1String("."))
        clean.clear();
    Folder = QStringLiteral("FTP::") + site + u'\\' + clean + u'|';
    return true;
}

// Tests name, root and remote folder in turn and stops at the first failure with the focus on that
// field. Once they pass it also changes state: the remote folder is rewritten, PrevName may be set
// and the rescan may run. The store is written only after the dialog has closed.
bool TfmProjectEditor::CheckAccept()
{
    const QString name = edName->text();
    // A section name cannot hold brackets or line breaks, and an empty name
    // would make a project nobody can select.
    if (name.trimmed().isEmpty() || name.contains(u'[') || name.contains(u']') ||
        name.contains(u'\n') || name.contains(u'\r')) {
        foundation::ShowMessage(QStringLiteral("Please enter a project name (without square "
                                               "brackets)."),
                                foundation::MessageKind::Information, windowTitle());
        Pages->setCurrentIndex(0);
        edName->setFocus();
        return false;
    }
    // Another project's name is refused, but an edited project may keep its own name or change its
    // case, as from "Site" to "site". A new project has an empty PrevName, so an existing name is
    // refused in whatever case it was found.
    if (name != PrevName && ProjectExists(name) && name.toLower() != PrevName.toLower()) {
        foundation::ShowMessage(foundation::strProjectExists, foundation::MessageKind::Information,
                                windowTitle());
        Pages->setCurrentIndex(0);
        edName->setFocus();
        return false;
    }
    if (edRoot->text().isEmpty() || !QFileInfo(edRoot->text()).isDir()) {
        foundation::ShowMessage(foundation::strProjectFolderInvalid,
                                foundation::MessageKind::Information, windowTitle());
        Pages->setCurrentIndex(0);
        edRoot->setFocus();
        return false;
    }
    QString folder;
    if (!RemoteFolderValue(edFtpFolder->text(), folder)) {
        foundation::ShowMessage(
            QStringLiteral("Please enter the remote folder as FTP::site\\/folder| (the name of "
                           "an FTP site, a backslash, the folder and a bar), or choose it with "
                           "Select..."),
            foundation::MessageKind::Information, windowTitle());
        Pages->setCurrentIndex(2);
        edFtpFolder->setFocus();
        return false;
    }
    // The normalised form goes back into the field, because the Write methods read the field and
    // not this local value.
    edFtpFolder->setText(folder);
    // Gives a new project the name RefreshLibraryData needs; with PrevName empty it would return
    // without scanning.
    if (PrevName.isEmpty())
        PrevName = name;
    if (FlagNeedRefreshLibs)
        RefreshLibraryData();
    return true;
}

void TfmProjectEditor::accept()
{
    if (CheckAccept())
        QDialog::accept();
}

void TfmProjectEditor::WriteNewProject()
{
    const QString root = foundation::MakePortablePath(QDir::cleanPath(edRoot->text()));
    // The root is passed a second time as the library paths, which for a new project are just that
    // folder.
    WriteProject(edName->text(), root, edFileTypes->currentText(), ExcludeValue(),
                 edFtpFolder->text(), root, EncodeProjectContext(edAIProjectContext->toPlainText()),
                 false);
}

// The rename comes first, as UpdateProject addresses the project by the name now in the field.
void TfmProjectEditor::WriteEditedProject()
{
    const QString name = edName->text();
    RenameProject(PrevName, name);
    const QString root = foundation::MakePortablePath(QDir::cleanPath(edRoot->text()));
    UpdateProject(name, root, edFileTypes->currentText(), ExcludeValue(), edFtpFolder->text(),
                  LibraryValue(),
                  EncodeProjectContext(edAIProjectContext->toPlainText().trimmed()));
}

void TfmProjectEditor::selectFtpFolder()
{
    // The FTP window in its folder-picking mode: the user connects and walks
    // to the folder, so it exists on the server as chosen.
    QString folder;
    if (FtpBrowseFolder(folder))
        edFtpFolder->setText(folder);
    // Runs after a cancelled choice too.
    refreshExplorerFtpSites();
}

// ---- Add Excluded Files or Folders ----

TfmProjectAddExclude::TfmProjectAddExclude(QWidget *Parent, const QString &Root)
    : QDialog(Parent), FRoot(Root)
{
    setWindowTitle(QStringLiteral("Add Excluded Files or Folders"));
    auto *layout = new QVBoxLayout(this);
    rbAll = new QRadioButton(QStringLiteral("In &all folders"));
    rbSelected = new QRadioButton(QStringLiteral("Only in &selected folder(s):"));
    rbSelected->setChecked(true);
    layout->addWidget(rbAll);
    layout->addWidget(rbSelected);
    Model = new QFileSystemModel(this);
    // Folders only, hidden ones included, so that one like ".git" can be excluded as well.
    Model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // Setting the root path makes the model load and watch that folder; the root index below makes
    // the tree start there and not at the top of the file system.
    Model->setRootPath(Root);
    Tree = new QTreeView;
    Tree->setModel(Model);
    Tree->setRootIndex(Model->index(Root));
    Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column 0 is the name; size, type and date are of no use for choosing a folder.
    for (int c = 1; c < Model->columnCount(); ++c)
        Tree->hideColumn(c);
    Tree->header()->hide();
    layout->addWidget(Tree);
    auto *row = new QHBoxLayout;
    edFileTypes = new QComboBox;
    edFileTypes->setEditable(true);
    row->addWidget(buddyLabel(QStringLiteral("Exclude &files of type:"), edFileTypes));
    edFileTypes->addItems({QStringLiteral("*.*"), QStringLiteral("*")});
    row->addWidget(edFileTypes, 1);
    row->addWidget(new QLabel(QStringLiteral("(separate with ;)")));
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The tree is live only while the second button is on, which is the state the dialog starts
    // in.
    connect(rbSelected, &QRadioButton::toggled, Tree, &QWidget::setEnabled);
    resize(420, 460);
}

// Makes one line for each picked folder, or a single line without a folder for the whole project.
// With root "/srv/site", folder "/srv/site/build" and types "*.js;*.css", the line is
// "build\*.js;*.css": the types stay together. With nothing picked the list is empty, and so
// nothing gets added.
QStringList TfmProjectAddExclude::Lines() const
{
    const QString types = edFileTypes->currentText();
    if (rbAll->isChecked())
        return {types};
    QStringList lines;
    for (const QModelIndex &i : Tree->selectionModel()->selectedRows()) {
        const QString rel = RelativeToRoot(Model->filePath(i), FRoot);
        if (!rel.isEmpty())
            lines << rel + u'\\' + types;
    }
    return lines;
}

// A blank type would make lines that end in a bare backslash, so the dialog stays open and drops
// down its choices.
void TfmProjectAddExclude::accept()
{
    if (edFileTypes->currentText().trimmed().isEmpty()) {
        QApplication::beep();
        edFileTypes->setFocus();
        edFileTypes->showPopup();
        return;
    }
    QDialog::accept();
}

// ---- Entry points ----

bool NewProject(QWidget *Owner, QString &Name)
{
    TfmProjectEditor dlg(Owner);
    const QString active = documents::GetActiveFileName();
    // A name that is empty, starts with "*" or is a remote id gives no local folder to propose,
    // and the root stays empty. "/srv/site/index.php" proposes "/srv/site".
    if (!active.isEmpty() && !active.startsWith(u'*') &&
        !active.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive))
        dlg.edRoot->setText(QFileInfo(active).absolutePath());
    // Comes before exec(), because the first show judges the library list by what it holds then.
    dlg.SetNewProjectProperties();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.WriteNewProject();
    Name = dlg.edName->text();
    return true;
}

bool EditProject(QWidget *Owner, QString &Name)
{
    TfmProjectEditor dlg(Owner);
    dlg.LoadProject(Name);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.WriteEditedProject();
    Name = dlg.edName->text();
    // Fired after the project has been written, so a listener that reads it gets the new values
    // and name.
    fireSignal("project_edited");
    if (TpnFilex *p = TpnFilex::Instance(); p && p->isVisible()) {
        p->ActivateProject(Name);
        p->RefreshFileExplorer();
    }
    return true;
}

} // namespace publishing
