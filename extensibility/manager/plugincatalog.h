#pragma once

// "Plugin Catalog": the online plug-in catalogue shown in the manager, from
// which packages download and install directly. The catalogue is a web page
// the user configures (there is no built-in address); a package it offers is
// code that will run inside the program, so it only comes over https (or from
// this machine), and the user confirms each install, seeing the file and the
// host it came from.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QWebEngineDownloadRequest;

namespace documents {
class TPageHost;
class TBrowserSite;
} // namespace documents

namespace extensibility {

// The catalogue's base address from the settings; empty when none is set.
QString PluginCatalogBase();
void SetPluginCatalogBase(const QString &Address);
// A catalogue may be shown from Url: https anywhere, http only on this machine.
bool PluginCatalogUrlAllowed(const QUrl &Url);

class TPluginCatalogPage : public QWidget {
    Q_OBJECT
public:
    // Address gives the catalogue address to load each time the page is shown
    // (the installed list changes as packages are installed).
    TPluginCatalogPage(std::function<QString()> Address, QWidget *Parent = nullptr);
    ~TPluginCatalogPage() override;

    // The page was switched to: the browser is made on the first call; every
    // call loads the catalogue address afresh.
    void Activate();
    // "Catalogue Address...": asks for the base address and shows the page.
    void EditAddress();
    documents::TPageHost *Browser() const { return FBrowser; }
    QLabel *Notice() const { return FNotice; }

    // A finished download: a ".zip" (lower case, as the catalogue serves them)
    // goes to OnInstall when the user agrees (asked through the program's
    // question prompt); the file is deleted in every case.
    void DownloadFinished(const QString &File, const QUrl &From);

    // Called with a package to install; the manager installs and refills.
    std::function<void(const QString &File)> OnInstall;

signals:
    // A download of this page is over (installed, refused, failed); File is
    // already deleted.
    void DownloadHandled(const QString &File);

private:
    void download(QWebEngineDownloadRequest *Request);
    void showNotice(const QString &Text);

    std::function<QString()> FAddress;
    documents::TPageHost *FBrowser = nullptr;
    documents::TBrowserSite *FSite = nullptr; // where FBrowser is shown
    QLabel *FNotice = nullptr;
    QString FDownloadDir;
};

} // namespace extensibility
