#pragma once

// Driving an FTP page (the explorer's, or the FTP window's remote side)
// against a loopback server: connect to a stored site, pick list items.

#include "ServerFixtures.h"

#include "publishing/explorer/filexftp.h"
#include "publishing/ftp/ftpthread.h"
#include "publishing/remote/listview.h"
#include "publishing/sites/ftp_lib.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace publishing_tests {

// The stored site "loop" for a loopback FTP server, starting in Folder.
inline publishing::TFtpSite LoopSite(const TFtpTestServer &Server, const QString &Folder)
{
    publishing::TFtpSite s;
    s.Name = QStringLiteral("loop");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = Server.Port();
    s.Username = Server.User();
    s.Password = Server.Password();
    s.Passive = true;
    s.InitialDir = Folder;
    return s;
}

// Connects Page to stored site Index and waits until Shown is listed.
inline bool ConnectPage(publishing::TFilexFtpPage *Page, int Index, const QString &Shown)
{
    Page->RefreshFtpSiteList();
    QTreeWidget *sites = Page->lvConnections;
    QTreeWidgetItem *stored = sites->topLevelItem(sites->topLevelItemCount() - 1);
    if (!stored || Index >= stored->childCount())
        return false;
    sites->setCurrentItem(stored->child(Index));
    if (!Page->Connect())
        return false;
    // The connect itself is done (its last events handled), not only the
    // listing it shows on the way.
    const quint64 connect = Page->MyFtp->LastPosted();
    return WaitUntil([&] {
        return Page->MyFtp->Finished(connect) && Page->MyFtp->Connected() &&
               !Page->MyFtp->VeryBusy() && Page->MyListHelper->ShownNames().contains(Shown);
    });
}

// Makes Name the one selected remote item.
inline void SelectRemote(publishing::TFilexFtpPage *Page, const QString &Name)
{
    const QList<QTreeWidgetItem *> items = Page->RemoteFileList->findItems(Name, Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty()) << Name.toStdString();
    Page->RemoteFileList->clearSelection();
    items.first()->setSelected(true);
    Page->RemoteFileList->setCurrentItem(items.first());
}

// Waits until the page's worker is connected, idle and in a folder ending
// with Folder.
inline bool WaitForFolder(publishing::TFilexFtpPage *Page, const QString &Folder)
{
    return WaitUntil([&] {
        QString d = Page->MyFtp->CurrentDirectory();
        while (d.size() > 1 && d.endsWith('/'))
            d.chop(1);
        return !Page->MyFtp->VeryBusy() && d.endsWith(Folder);
    });
}

} // namespace publishing_tests
