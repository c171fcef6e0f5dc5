/*
 * Stores the catalogue's base address in the registry, decides which addresses may be loaded, and
 * runs the page that shows the catalogue in an embedded browser and installs what it downloads.
 * Activate builds the browser once and navigates it to the address FAddress gives. A download from
 * that page goes through download, which picks folder and file name, and on a later event loop
 * turn through DownloadFinished, which asks, calls OnInstall and deletes the file. FDownloadDir is
 * set by the first download and removed with the page.
 */
#include "extensibility/manager/plugincatalog.h"

#include "documents/preview/browsersite.h"
#include "documents/preview/pagehost.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/sysprocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace extensibility {

namespace {

const char kKey[] = "\\Software\\Vendrel\\Corvane\\7.0\\Plugins";
const char kValue[] = "CatalogURL";

bool loopbackHost(const QString &Host)
{
    if (Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(Host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString PluginCatalogBase()
{
    try {
        foundation::TRegistryAPI reg;
        if (reg.OpenKeyReadOnly(QLatin1String(kKey)) && reg.ValueExists(QLatin1String(kValue)))
            return reg.ReadString(QLatin1String(kValue)).trimmed();
    } catch (...) {
        // An unreadable setting is no catalogue.
    }
    return QString();
}

// Storing an empty address has the same effect as having none, as PluginCatalogBase returns an
// empty string for both. Nothing is written when the key cannot be opened.
void SetPluginCatalogBase(const QString &Address)
{
    foundation::TRegistryAPI reg;
    if (reg.OpenKey(QLatin1String(kKey), true))
        reg.WriteString(QLatin1String(kValue), Address.trimmed());
}

bool PluginCatalogUrlAllowed(const QUrl &Url)
{
    if (!Url.isValid() || Url.host().isEmpty())
        return false;
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && loopbackHost(Url.host());
}

TPluginCatalogPage::TPluginCatalogPage(std::function<QString()> Address, QWidget *Parent)
    : QWidget(Parent), FAddress(std::move(Address))
{
    setObjectName(QStringLiteral("pnlPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FNotice = new QLabel(this);
    FNotice->setWordWrap(true);
    FNotice->setAlignment(Qt::AlignCenter);
    FNotice->hide();
    layout->addWidget(FNotice, 1);
    auto *address = new QPushButton(QStringLiteral("Catalogue Address..."), this);
    address->setObjectName(QStringLiteral("btnCatalogAddress"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(address);
    layout->addLayout(row);
    connect(address, &QPushButton::clicked, this, [this] { EditAddress(); });
}

void TPluginCatalogPage::EditAddress()
{
    QString value = PluginCatalogBase();
    if (!foundation::InputQuery(QStringLiteral("Plugin Catalog"),
                                QStringLiteral("Address of the plug-in catalogue page (https):"),
                                value))
        return;
    value = value.trimmed();
    // An empty answer skips the check: it clears the stored address. Cancelling the prompt has
    // already returned above and changes nothing.
    if (!value.isEmpty() && !PluginCatalogUrlAllowed(QUrl(value))) {
        foundation::ShowMessage(QStringLiteral("\"%1\" is not an https address.").arg(value),
                                foundation::MessageKind::Warning);
        return;
    }
    SetPluginCatalogBase(value);
    Activate();
}

TPluginCatalogPage::~TPluginCatalogPage()
{
    // The check matters: QDir of an empty path means the working directory, which would then be
    // deleted with all its contents.
    if (!FDownloadDir.isEmpty())
        QDir(FDownloadDir).removeRecursively();
}

void TPluginCatalogPage::showNotice(const QString &Text)
{
    // FSite stays null until an accepted address has been shown once, so a notice can come before
    // any browser exists.
    if (FSite)
        FSite->hide();
    FNotice->setText(Text);
    FNotice->show();
}

void TPluginCatalogPage::Activate()
{
    const QString address = FAddress ? FAddress() : QString();
    if (address.isEmpty()) {
        showNotice(
            QStringLiteral("The online plug-in catalogue is not available: no catalogue address is "
                           "configured. Install plug-in packages (.zip) with \"Install...\"."));
        return;
    }
    const QUrl url(address);
    if (!PluginCatalogUrlAllowed(url)) {
        showNotice(QStringLiteral("The plug-in catalogue address \"%1\" is not used: packages "
                                  "from the catalogue run inside the program, so the catalogue "
                                  "must be served over https.")
                       .arg(address));
        return;
    }
    // Runs once per page. The download handler is connected in here too; connecting it on each
    // call would handle one download several times.
    if (!FBrowser) {
        // Made without a parent and shown in a window of its own: a browser view
        // made inside a window makes Qt compose all of that window, for good.
        FBrowser = new documents::TPageHost;
        FBrowser->setObjectName(QStringLiteral("CatalogBrowser"));
        // A remote page: it never talks to the program.
        FBrowser->SetBridgeEnabled(false);
        FSite = new documents::TBrowserSite(this);
        // Index 1 puts the browser between the notice, at 0, and the button row. The cast relies
        // on the constructor having set a QVBoxLayout.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, FSite, 1);
        FSite->SetView(FBrowser);
        // Downloads are a profile's business; only this page's are ours.
        connect(documents::TPageHost::SharedProfile(), &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest *Request) {
                    if (FBrowser && Request->page() == FBrowser->page())
                        download(Request);
                });
    }
    FNotice->hide();
    FSite->show();
    FBrowser->Navigate(url);
}

void TPluginCatalogPage::download(QWebEngineDownloadRequest *Request)
{
    // The folder is made on demand and reused. After a failure FDownloadDir stays empty, so the
    // next download tries again.
    if (FDownloadDir.isEmpty()) {
        try {
            const QString base = foundation::GetTempDir();
            QDir dir(base);
            // The object's address in hex keeps the folders of two pages living in one process
            // apart: a page at 0x1f40 gets "plugin-catalog-1f40".
            const QString name = QStringLiteral("plugin-catalog-%1").arg(quintptr(this), 0, 16);
            if (!dir.mkpath(name))
                throw std::runtime_error("mkpath");
            FDownloadDir = dir.filePath(name);
        } catch (...) {
            Request->cancel();
            foundation::ShowMessage(
                QStringLiteral("The plug-in package could not be downloaded: the program's "
                               "temporary folder is not available."),
                foundation::MessageKind::Error);
            return;
        }
    }
    // The suggested name is the server's: keep only a plain file name.
    QString name = QFileInfo(Request->suggestedFileName()).fileName();
    // No name stays empty or begins with a dot: ".zip" becomes "download.zip" and ".." becomes
    // "download..". Folder and name have to be set before accept, after which Qt no longer lets
    // them change.
    if (name.isEmpty() || name.startsWith(u'.'))
        name = QStringLiteral("download") + name;
    Request->setDownloadDirectory(FDownloadDir);
    Request->setDownloadFileName(name);
    const QUrl from = Request->url();
    QPointer<TPluginCatalogPage> self(this);
    connect(Request, &QWebEngineDownloadRequest::isFinishedChanged, this, [self, Request, from] {
        if (!self || !Request->isFinished())
            return;
        const QString file =
            QDir(Request->downloadDirectory()).filePath(Request->downloadFileName());
        // Cancelled and interrupted downloads also count as finished. Their partial file goes, and
        // the signal still tells listeners that the download is over.
        if (Request->state() != QWebEngineDownloadRequest::DownloadCompleted) {
            QFile::remove(file);
            emit self->DownloadHandled(file);
            return;
        }
        // Installing runs scripts and shows dialogs: not inside the browser's
        // own notification.
        QTimer::singleShot(0, self, [self, file, from] {
            if (self)
                self->DownloadFinished(file, from);
        });
    });
    Request->accept();
}

void TPluginCatalogPage::DownloadFinished(const QString &File, const QUrl &From)
{
    const QString name = QFileInfo(File).fileName();
    if (name.endsWith(QLatin1String(".zip"))) {
        // Some addresses, such as "data:" ones, have no host; the whole address is shown then, so
        // the question still names a source.
        const QString host = From.host().isEmpty() ? From.toString() : From.host();
        // Both places are filled in one pass, so a file name containing "%2" is shown as it is
        // instead of being replaced by the host.
        const auto answer = foundation::AskQuestion(
            QStringLiteral("Install the plug-in package \"%1\" downloaded from %2?\n\nA plug-in "
                           "runs scripts inside the program; install only packages you trust.")
                .arg(name, host),
            foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
            foundation::PromptAnswer::No);
        if (answer == foundation::PromptAnswer::Yes && OnInstall) {
            // OnInstall must be done with File when it returns, as the file is deleted below. The
            // reload then fetches the address anew, since its installed list may have changed.
            OnInstall(File);
            if (FBrowser && FAddress)
                FBrowser->Navigate(QUrl(FAddress()));
        }
    }
    QFile::remove(File);
    emit DownloadHandled(File);
}

} // namespace extensibility
