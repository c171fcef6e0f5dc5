// The File Explorer in the main window: the shell's panel gets the form,
// editors take its drags as markup, and its settings dialog.

#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/htmledit/filemarkup.h"
#include "documents/input/editorinput.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "publishing/browser/fmmain.h"
#include "publishing/dialogs/fmconnect.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace publishing {

namespace {

// Splits the payload of one drag format into names, one a line. Empty parts are dropped, so a
// final line break adds no name: "a.htm\nb.css\n" gives two. A drag without this format has empty
// data and gives an empty list, which the callers below take as nothing to drop.
QStringList draggedNames(const QMimeData &Data, const char *Format)
{
    return QString::fromUtf8(Data.data(QString::fromLatin1(Format)))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A file of the local views goes into a document as markup; a folder does
// not go in at all.
documents::TPanelDrop localDrop()
{
    documents::TPanelDrop drop;
    // Only the first name is tested because only the first is inserted. A selection that starts
    // with a folder is therefore refused even when files follow it, and one that starts with a
    // file is taken whatever comes after.
    drop.Accepts = [](const QMimeData &Data) {
        const QStringList names = draggedNames(Data, kFilexLocalMime);
        return !names.isEmpty() && !QFileInfo(names.first()).isDir();
    };
    drop.Drop = [](const QMimeData &Data) {
        // The names are read again from the drop's own data, and first() must not be called on an
        // empty list, hence the second check.
        const QStringList names = draggedNames(Data, kFilexLocalMime);
        if (!names.isEmpty())
            documents::InsertFileDropMarkup(names.first());
    };
    return drop;
}

// A drag of the remote views puts its first name into the document: the
// list's names (files only, when files are selected) as markup, the tree's
// folder as its path.
documents::TPanelDrop firstNameDrop(const char *Format, void (*Insert)(const QString &Name))
{
    documents::TPanelDrop drop;
    // The lambdas keep the Format pointer, not a copy of the text, so it has to outlive the
    // registration. The kFilexFtp... constants passed in have static storage and do.
    drop.Accepts = [Format](const QMimeData &Data) {
        return !draggedNames(Data, Format).isEmpty();
    };
    drop.Drop = [Format, Insert](const QMimeData &Data) {
        const QStringList names = draggedNames(Data, Format);
        if (!names.isEmpty())
            Insert(names.first());
    };
    return drop;
}

// Adapts InsertFileDropMarkup to the one-argument function pointer firstNameDrop takes, and fixes
// the second argument to true, which the local drop leaves at its default.
void insertRemoteName(const QString &Name)
{
    documents::InsertFileDropMarkup(Name, true);
}

} // namespace

// Writes the dialog's values into the global options in memory; the explorer's views are not
// touched here. Values.Root is 0 for the desktop, 1 for My Computer, anything else for the folder
// in Values.Folder.
void ApplyFilexSettings(const TFilexSettingsValues &Values)
{
    foundation::TGeneralOptions &g = foundation::Options.General;
    // A blank filter would be stored as an empty mask, so it becomes "*". Otherwise only the outer
    // spaces go: "  *.gif; " is stored as "*.gif;".
    g.FilexFilter =
        Values.Filter.trimmed().isEmpty() ? QStringLiteral("*") : Values.Filter.trimmed();
    // The three choices share one string: "Desktop", empty for My Computer, or a path.
    // ShowFilexSettings decodes it the same way, so both must change together. A custom folder
    // that does not exist leaves the former root in place, while the filter and the hidden files
    // setting are still applied.
    if (Values.Root == 0)
        g.FilexTreeRoot = QStringLiteral("Desktop");
    else if (Values.Root == 1)
        g.FilexTreeRoot.clear();
    else if (QFileInfo(Values.Folder).isDir())
        g.FilexTreeRoot = Values.Folder;
    g.ShowHiddenFiles = Values.ShowHidden;
}

// Runs the settings dialog modally and returns true on OK, also when the custom folder was not
// accepted by ApplyFilexSettings. Cancel returns before anything is written to the options.
bool ShowFilexSettings(QWidget *Owner)
{
    const foundation::TGeneralOptions &g = foundation::Options.General;
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("File Explorer Settings"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("&Show Files of Type:"), &dialog));
    auto *filter = new QComboBox(&dialog);
    filter->setEditable(true);
    filter->addItems(
        {QStringLiteral("*"),
         QStringLiteral("*.htm;*.html;*.css;*.js;*.php;*.php3;*.asp;*.aspx;*.txt;*.inc;"),
         QStringLiteral(
             "*.htm;*.html;*.css;*.js;*.php;*.php3;*.asp;*.aspx;*.txt;*.inc;*.gif;*.jpg;*.png;"),
         QStringLiteral("*.gif;*.jpg;*.png;"),
         QStringLiteral("*.htm;*.html;*.php;*.php3;*.asp;*.aspx;")});
    // Comes after addItems, because filling an empty combo box selects its first entry and would
    // put "*" over the stored filter. The stored text need not be one of the entries.
    filter->setEditText(g.FilexFilter);
    layout->addWidget(filter);
    auto *group = new QGroupBox(QStringLiteral("Folder Tree Root"), &dialog);
    auto *gl = new QVBoxLayout(group);
    auto *desktop = new QRadioButton(QStringLiteral("&Desktop"), group);
    auto *drives = new QRadioButton(QStringLiteral("&My Computer"), group);
    auto *custom = new QRadioButton(QStringLiteral("&Custom Folder:"), group);
    auto *folder = new QLineEdit(group);
    auto *browse = new QPushButton(QStringLiteral("&Browse..."), group);
    gl->addWidget(desktop);
    gl->addWidget(drives);
    gl->addWidget(custom);
    auto *row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    gl->addLayout(row);
    layout->addWidget(group);
    auto *hidden = new QCheckBox(QStringLiteral("S&how Hidden Files and Folders"), &dialog);
    hidden->setChecked(g.ShowHiddenFiles);
    layout->addWidget(hidden);
    // One of the three buttons is always checked from here on, and buttons of one parent exclude
    // each other. That is why reading the choice back can treat "neither desktop nor drives" as
    // custom.
    if (g.FilexTreeRoot.isEmpty())
        drives->setChecked(true);
    else if (g.FilexTreeRoot == QLatin1String("Desktop"))
        desktop->setChecked(true);
    else {
        custom->setChecked(true);
        folder->setText(g.FilexTreeRoot);
    }
    // clicked fires for the user's own click but not for setChecked, so preselecting the custom
    // root or choosing a folder by Browse does not move the focus.
    QObject::connect(custom, &QRadioButton::clicked, folder, [folder] { folder->setFocus(); });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        QString dir = folder->text();
        // The dialog starts from the folder typed so far. A false result or an empty path leaves
        // both the text and the chosen button as they were.
        if (foundation::BrowseForFolder(dir, foundation::strSelectFolder, false) &&
            !dir.isEmpty()) {
            folder->setText(dir);
            custom->setChecked(true);
        }
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TFilexSettingsValues v;
    v.Filter = filter->currentText();
    v.Root = desktop->isChecked() ? 0 : drives->isChecked() ? 1 : 2;
    v.Folder = folder->text();
    v.ShowHidden = hidden->isChecked();
    ApplyFilexSettings(v);
    return true;
}

void OpenFromFtp()
{
    // The two lists run index by index: temps[i] is the downloaded copy of the remote file
    // files[i].
    QStringList files, temps;
    if (FtpBrowseOpen(files, temps,
                      foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding)))
        OpenFtpDownloadedFiles(files, temps);
    // Done whether or not files were chosen, since the sites may have changed in the dialog.
    // Without a panel or its FTP page there is no list to refresh.
    if (TpnFilex *p = TpnFilex::Instance(); p && p->FtpPage())
        p->FtpPage()->RefreshFtpSiteList();
}

// Saves the active document to an FTP site under a name chosen in the dialog. Returns false when a
// transfer is running, when no document is active, or when FtpBrowseSave does not succeed; in all
// these cases the document keeps its name and modified state.
bool SaveToFtp()
{
    // The hook is optional; when unset, no transfer is assumed to be running.
    const auto &busy = shell::Hooks().Publishing.FtpTransferActive;
    if (busy && busy()) {
        foundation::ShowMessage(foundation::strFtpTransferInProgress,
                                foundation::MessageKind::Information);
        return false;
    }
    documents::TChildForm *form = documents::FormManager().ActiveChild();
    if (!form)
        return false;
    // A copy goes to the dialog, so the form's own name changes only in the success branch below.
    QString name = form->FName;
    const QString text = foundation::ApplyLineBreakStyle(form->TextWithBreaks(),
                                                         foundation::Options.Files.TextFormat);
    const bool ok = FtpBrowseSave(name, text, form->TextEncoding);
    if (ok) {
        // The document is the remote file from now on.
        form->SetModified(false);
        form->FlagIsDirty = false;
        // Both names are set before the document panel and the application title are told to
        // update.
        form->FName = name;
        form->FCaption = name;
        documents::UpdateDocumentPanel(form, 1);
        const auto &status = documents::ShellHooks().SetStatusModified;
        if (status)
            status(false);
        if (const auto &title = documents::ShellHooks().UpdateAppTitle)
            title();
    }
    if (TpnFilex *p = TpnFilex::Instance(); p && p->FtpPage())
        p->FtpPage()->RefreshFtpSiteList();
    return ok;
}

// Registers drops, panel content and hooks. The callbacks look up TpnFilex::Instance() each time
// they run instead of keeping a pointer, because the panel is made only when Create is called;
// until then they do nothing.
void InstallFileExplorer()
{
    InstallFtpDialogs();
    InstallFilexServices();
    documents::SetPanelDrop(QString::fromLatin1(kFilexLocalMime), localDrop());
    documents::SetPanelDrop(QString::fromLatin1(kFilexFtpMime),
                            firstNameDrop(kFilexFtpMime, insertRemoteName));
    documents::SetPanelDrop(QString::fromLatin1(kFilexFtpFolderMime),
                            firstNameDrop(kFilexFtpFolderMime, documents::InsertTextIndented));
    shell::TToolPanelContent content;
    // Hands back the existing panel when there is one, so a repeated call does not build a second.
    content.Create = []() -> QWidget * {
        return TpnFilex::Instance() ? TpnFilex::Instance() : new TpnFilex(nullptr);
    };
    // The first that can take the keys: the folder tree, the file list, the
    // FTP connections, the remote files.
    content.Focus = [] {
        TpnFilex *p = TpnFilex::Instance();
        if (!p)
            return false;
        QList<QWidget *> candidates{p->ShellTree, p->FileList};
        if (TFilexFtpPage *ftp = p->FtpPage())
            candidates << ftp->lvConnections << ftp->RemoteFileList;
        // isVisible() is false for a widget on a hidden page, so the candidates of the page in
        // front win over earlier ones behind it. False tells the caller that nothing took the
        // focus.
        for (QWidget *w : candidates)
            if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::OtherFocusReason);
                return true;
            }
        return false;
    };
    shell::SetToolPanelContent(shell::TToolPanel::FileExplorer, content);
    // The explorer's own command takes the active document's folder with
    // its project page and tree-root rules, which the folder alone lacks.
    shell::SetFileExplorerBrowser([](const QString &) {
        if (TpnFilex *p = TpnFilex::Instance())
            p->CmdCurrDirExecute();
    });
    // The main window's commands are made after the subsystems install
    // themselves; the command hook runs once they exist.
    shell::Hooks().Publishing.InstallCommands = [] {
        shell::TDataActions *actions = shell::TDataActions::Instance();
        if (!actions)
            return;
        actions->SetHandler(QStringLiteral("ActFtpManager"),
                            [](QAction *) { TfrmMain::ShowFtpManager(); });
        actions->SetHandler(QStringLiteral("ActFTPOpen"), [](QAction *) { OpenFromFtp(); });
        actions->SetHandler(QStringLiteral("ActFTPSave"), [](QAction *) { SaveToFtp(); });
        actions->SetHandler(QStringLiteral("ActProjectOpenFTP"),
                            [](QAction *) { TfrmMain::ShowFtpProjectManager(); });
        // Marked as waiting for the FTP window while it was not there.
        for (const char *name : {"ActFTPOpen", "ActFTPSave", "ActProjectOpenFTP"})
            actions->SetUnavailableReason(QString::fromLatin1(name), QString());
    };
    shell::Hooks().Publishing.BrowseFtpFolder = [](QString &Folder) {
        // The result is held so that the site list is refreshed after a cancelled choice too.
        const bool chosen = FtpBrowseFolder(Folder);
        // The window may have added or changed sites.
        if (TpnFilex *p = TpnFilex::Instance(); p && p->FtpPage())
            p->FtpPage()->RefreshFtpSiteList();
        return chosen;
    };
    // The selected project is read when the hook runs, not when it is installed, so a later change
    // of project is followed.
    shell::Hooks().Publishing.FileExplorerActivateProject = [] {
        if (TpnFilex *p = TpnFilex::Instance())
            p->ActivateProject(foundation::Options.Settings.SelectedProject);
    };
}

} // namespace publishing
