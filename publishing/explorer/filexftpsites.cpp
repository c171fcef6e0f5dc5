// The File Explorer's FTP page as the panel shows it: the site tree's own
// menu with its Edit command, and the remote list's keys. The page serves
// the FTP window too, which has its own menus and keys for these.

#include "foundation/proclib.h"
#include "foundation/services.h"
#include "publishing/explorer/filexftp.h"
#include "publishing/explorer/panFilex.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/listview.h"
#include "publishing/remote/remotecmds.h"
#include "publishing/sites/ftp_lib.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

namespace publishing {

namespace {

// The first press in the filter box takes its whole text, so typing
// replaces it; the box re-arms when the mouse leaves it.
class TSelectAllOnFirstPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(Watched);
        if (!edit)
            return false;
        if (Event->type() == QEvent::Leave) {
            FArmed = true;
        } else if (Event->type() == QEvent::MouseButtonRelease && FArmed) {
            FArmed = false;
            // After the press has placed the caret.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }

private:
    bool FArmed = true;
};

// Each remote name shows itself as its tooltip: the list cuts long ones.
class TCaptionTips : public QObject {
public:
    TCaptionTips(QTreeWidget *List) : QObject(List), FList(List) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(Event);
        const QTreeWidgetItem *item = FList->itemAt(help->pos());
        if (!item)
            return false;
        QToolTip::showText(help->globalPos(), item->text(0), FList->viewport());
        return true;
    }

private:
    QTreeWidget *FList;
};

// Backspace goes up a level, Delete deletes, F2 renames, while connected
// and idle. The list claims these keys before any shortcut sees them: the
// main window's F2 (the preview) and every command of the program answer
// in all its windows.
class TRemoteListKeys : public QObject {
public:
    TRemoteListKeys(TFilexFtpPage *Page) : QObject(Page), FPage(Page) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        const bool claim = Event->type() == QEvent::ShortcutOverride;
        if (!claim && Event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->modifiers() != Qt::NoModifier)
            return false;
        const int k = key->key();
        if (k != Qt::Key_Backspace && k != Qt::Key_Delete && k != Qt::Key_F2)
            return false;
        if (claim) {
            key->accept();
            return true;
        }
        if (!FPage->MyFtp->Connected() || FPage->Busy())
            return true;
        if (k == Qt::Key_Backspace)
            FPage->LevelUp();
        else if (k == Qt::Key_Delete)
            FtpDeleteSelected(FPage->MyFtp, FPage->MyListHelper.get());
        else
            FtpRenameSelected(FPage->MyFtp, FPage->MyListHelper.get());
        return true;
    }

private:
    TFilexFtpPage *FPage;
};

// The folder tree's hint is the address of the folder shown.
class TFolderAddressTip : public QObject {
public:
    TFolderAddressTip(TFilexFtpPage *Page) : QObject(Page), FPage(Page) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::ToolTip || !FPage->MyFtp->Connected())
            return false;
        const auto *help = static_cast<QHelpEvent *>(Event);
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("ftp://") + FPage->MyFtp->Connection().Server +
                               FPage->MyFtp->CurrentDirectory(),
                           FPage->RemoteFolderTree->viewport());
        return true;
    }

private:
    TFilexFtpPage *FPage;
};

QAction *pageAction(TFilexFtpPage *Page, const char *Name)
{
    return Page->findChild<QAction *>(QString::fromLatin1(Name));
}

bool siteSelected(const QTreeWidget *Tree)
{
    const QTreeWidgetItem *node = Tree->currentItem();
    return node && node->parent();
}

} // namespace

void FillFtpSiteMenu(TFilexFtpPage *Page, QMenu &Menu)
{
    for (const char *name : {"CmdConnect", "CmdDisconnect", "-", "CmdSiteAdd", "CmdSiteDelete",
                             "CmdSiteProperties", "-", "CmdFtpSettings"}) {
        if (QLatin1String(name) == QLatin1String("-"))
            Menu.addSeparator();
        else if (QAction *a = pageAction(Page, name))
            Menu.addAction(a);
    }
}

void InstallFtpPageExtras(TFilexFtpPage *Page)
{
    QTreeWidget *sites = Page->lvConnections;
    auto *edit = new QAction(QStringLiteral("&Edit FTP Site..."), Page);
    edit->setObjectName(QStringLiteral("CmdSiteProperties"));
    QObject::connect(edit, &QAction::triggered, Page, [Page] {
        if (EditFtpSite(Page->lvConnections, FtpSettings))
            SaveFtpSettings(FtpSettings, foundation::PortableMode);
    });
    QAction *remove = pageAction(Page, "CmdSiteDelete");
    // Remove and Edit act on a site, not on the tree's group nodes.
    auto follow = [sites, remove, edit] {
        const bool site = siteSelected(sites);
        edit->setEnabled(site);
        if (remove)
            remove->setEnabled(site);
    };
    QObject::connect(sites, &QTreeWidget::currentItemChanged, Page, follow);
    follow();

    for (QTreeWidget *tree : {sites, Page->lvFilteredConnections}) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tree, &QWidget::customContextMenuRequested, Page,
                         [Page, tree](const QPoint &Pos) {
                             QMenu menu(Page);
                             FillFtpSiteMenu(Page, menu);
                             menu.exec(tree->viewport()->mapToGlobal(Pos));
                         });
    }

    // The remote list's keys. An edited name has the focus, so its own
    // keys never get here.
    QTreeWidget *list = Page->RemoteFileList;
    list->installEventFilter(new TRemoteListKeys(Page));
    list->viewport()->installEventFilter(new TCaptionTips(list));
    Page->RemoteFolderTree->viewport()->installEventFilter(new TFolderAddressTip(Page));
    Page->edFilter->installEventFilter(new TSelectAllOnFirstPress(Page->edFilter));
}

} // namespace publishing
