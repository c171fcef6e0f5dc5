// The site tree the FTP window and the file explorer show, and the site
// dialog's add, edit and delete on it.

#include "publishing/sites/ftp_lib.h"

#include "foundation/prompts.h"
#include "shell/common/mz_scaling.h"

#include <QIcon>
#include <QTreeWidget>

#include <map>
#include <vector>

namespace publishing {

namespace {

// A single slot shared by all trees: each fill overwrites it, so it describes the latest fill and
// not a particular tree.
std::function<QString()> &projectFolder()
{
    static std::function<QString()> callback;
    return callback;
}

bool &hasProjectNode()
{
    static bool has = false;
    return has;
}

QIcon treeIcon(int Image)
{
    switch (Image) {
    case 0:
        return QIcon::fromTheme(QStringLiteral("folder-remote"));
    case 2:
        // The second icon is the fallback for themes that have no "network-connect".
        return QIcon::fromTheme(QStringLiteral("network-connect"),
                                QIcon::fromTheme(QStringLiteral("network-server")));
    // Image 1, used for the sites and for the project node, ends up here.
    default:
        return QIcon::fromTheme(QStringLiteral("network-server"));
    }
}

QTreeWidgetItem *makeItem(const QString &Text, int Image)
{
    auto *item = new QTreeWidgetItem(QStringList{Text});
    item->setData(0, kFtpTreeImageRole, Image);
    item->setIcon(0, treeIcon(Image));
    item->setSizeHint(0, QSize(-1, shell::ScaleForDPI(20)));
    return item;
}

// The index of the site a node stands for, -1 for a root node.
int siteIndexOf(QTreeWidgetItem *Item)
{
    // A site's place among its siblings doubles as its index in Settings.FtpSites: the third child
    // gives 2. This holds only while the children keep the list's order, so sorting the tree or
    // inserting a child elsewhere would make edit and delete hit the wrong site.
    if (!Item || !Item->parent())
        return -1;
    return Item->parent()->indexOfChild(Item);
}

TFtpSiteFormValues formFrom(const TFtpSite &S)
{
    TFtpSiteFormValues v;
    v.Label = S.Name;
    v.Host = S.Host;
    v.Port = S.Port;
    v.ServerType = S.ServerType;
    v.User = S.Username;
    v.Password = S.Password;
    v.Passive = S.Passive;
    v.InitialDir = S.InitialDir;
    v.RememberDir = S.RemDir;
    v.KeyFile = S.KeyFile;
    v.KeyPassPhrase = S.KeyPassPhrase;
    return v;
}

// Leaves two fields alone: Name, which the callers set through MakeUniqueSiteName because the
// label may need changing, and RemoteBookmarks, which thus survive an edit.
void formTo(const TFtpSiteFormValues &V, TFtpSite &S)
{
    S.Host = V.Host;
    S.Port = V.Port;
    S.ServerType = V.ServerType;
    S.Username = V.User;
    S.Password = V.Password;
    S.Passive = V.Passive;
    S.InitialDir = V.InitialDir;
    S.RemDir = V.RememberDir;
    S.KeyFile = V.KeyFile;
    S.KeyPassPhrase = V.KeyPassPhrase;
    // A password typed at a prompt belonged to the former host and user, so it must not be carried
    // over to the new values.
    S.RememberedPassword.clear();
}

std::map<int, std::function<void(QTreeWidget *)>> &sitesListeners()
{
    static std::map<int, std::function<void(QTreeWidget *)>> listeners;
    return listeners;
}

void sitesChanged(QTreeWidget *Changed)
{
    // A listener may refill its tree and so add or drop listeners: each
    // one still there is told once.
    std::vector<int> ids;
    for (const auto &l : sitesListeners())
        ids.push_back(l.first);
    for (const int id : ids) {
        const auto it = sitesListeners().find(id);
        if (it != sitesListeners().end()) {
            // A copy, because a listener may remove itself while it runs, and erasing the map
            // entry would destroy the function being executed.
            const auto listener = it->second;
            listener(Changed);
        }
    }
}

// The setter hands back the dialog it replaces, so null is swapped in and the result put back.
// Between the two calls no dialog is installed.
TFtpSiteDialog currentSiteDialog()
{
    // Read without taking it away.
    TFtpSiteDialog dialog = SetFtpSiteDialog(nullptr);
    SetFtpSiteDialog(dialog);
    return dialog;
}

} // namespace

void FillFtpSiteTree(QTreeWidget *SiteTree, const TFtpSettings &Settings,
                     std::function<QString()> ProjectFolder)
{
    // Both values are stored before the null check, so a call without a tree still updates them.
    projectFolder() = ProjectFolder;
    hasProjectNode() = bool(ProjectFolder);
    if (!SiteTree)
        return;
    // FtpLibMessages returns by value; binding the result to a const reference keeps it alive to
    // the end of the function.
    const TFtpLibMessages &m = FtpLibMessages();
    SiteTree->setUpdatesEnabled(false);
    // Destroys the old items, so node pointers kept from before a fill are no longer valid.
    SiteTree->clear();
    // The order of the root nodes matters: AddFtpSite computes the position of the connections
    // node from it.
    SiteTree->addTopLevelItem(makeItem(m.QuickConnectNode, 2));
    if (ProjectFolder)
        SiteTree->addTopLevelItem(makeItem(m.ProjectNode, 1));
    QTreeWidgetItem *sites = makeItem(m.ConnectionsNode, 0);
    SiteTree->addTopLevelItem(sites);
    // Appended in list order, which is what siteIndexOf relies on.
    for (const TFtpSite &site : Settings.FtpSites)
        sites->addChild(makeItem(site.Name, 1));
    SiteTree->expandAll();
    SiteTree->setUpdatesEnabled(true);
}

std::function<QString()> FtpProjectFolderCallback()
{
    return projectFolder();
}

bool FtpTreeHasProjectNode()
{
    return hasProjectNode();
}

int AddFtpSitesListener(std::function<void(QTreeWidget *Changed)> Listener)
{
    static int next = 0;
    // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer
    // listener.
    sitesListeners()[++next] = std::move(Listener);
    return next;
}

void RemoveFtpSitesListener(int Id)
{
    // An id that is not in the map is ignored.
    sitesListeners().erase(Id);
}

bool AddFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings)
{
    const TFtpSiteDialog dialog = currentSiteDialog();
    if (!dialog)
        return false;
    TFtpSiteFormValues values;
    if (!dialog(SiteTree, values, false))
        return false;
    TFtpSite site;
    // No list entry is this site yet, hence -1 for the index to except.
    MakeUniqueSiteName(values.Label, -1, Settings, site.Name);
    formTo(values, site);
    Settings.FtpSites.append(site);
    if (SiteTree) {
        // The connections node follows "Quick Connect" and, if present, the project node: index 1
        // without it, 2 with it. The count check below skips a tree that has no such node.
        const int p = FtpTreeHasProjectNode() ? 1 : 0;
        if (SiteTree->topLevelItemCount() > 1 + p)
            SiteTree->topLevelItem(1 + p)->addChild(makeItem(site.Name, 1));
    }
    // Called once list and tree agree, so a listener that reads the settings finds the new site.
    sitesChanged(SiteTree);
    return true;
}

bool EditFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings)
{
    QTreeWidgetItem *node = SiteTree ? SiteTree->currentItem() : nullptr;
    const int index = siteIndexOf(node);
    // Rejects a root node or no selection (-1), and a node beyond the end of the list.
    if (index < 0 || index >= Settings.FtpSites.size())
        return false;
    const TFtpSiteDialog dialog = currentSiteDialog();
    if (!dialog)
        return false;
    // The dialog works on a copy, so cancelling leaves the stored site as it was.
    TFtpSiteFormValues values = formFrom(Settings.FtpSites[index]);
    if (!dialog(SiteTree, values, true))
        return false;
    TFtpSite &site = Settings.FtpSites[index];
    // Excepting the site's own index lets it keep its name without clashing with itself.
    MakeUniqueSiteName(values.Label, index, Settings, site.Name);
    formTo(values, site);
    node->setText(0, site.Name);
    sitesChanged(SiteTree);
    return true;
}

bool DeleteSelectedFtpSite(QTreeWidget *SiteTree, TFtpSettings &Settings)
{
    QTreeWidgetItem *node = SiteTree ? SiteTree->currentItem() : nullptr;
    const int index = siteIndexOf(node);
    if (index < 0 || index >= Settings.FtpSites.size())
        return false;
    // Any answer other than Yes keeps the site.
    if (foundation::AskQuestion(
            QStringLiteral("Are you sure you want to delete the selected FTP site?"),
            foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
            foundation::PromptAnswer::No) != foundation::PromptAnswer::Yes)
        return false;
    // Deleting the item also takes it out of its parent. With the list entry removed next, the
    // later sites move up by one in both places and the indexes still match.
    delete node;
    Settings.FtpSites.removeAt(index);
    sitesChanged(SiteTree);
    return true;
}

} // namespace publishing
