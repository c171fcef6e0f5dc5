/*
 * Serves local files to the embedded browser under a private URL scheme in which the host part is
 * a random key standing for a set of folders. An address is built by LocalPageUrl, which files the
 * key in a table guarded by a mutex; a request comes back through the scheme handler, which looks
 * the key up, checks the path against its folders and replies with unsaved text or the file. A
 * request interceptor on the same profile sends file addresses named by a page through the scheme
 * and blocks its other outside requests. The scheme has to be registered before the application
 * object exists, the handler and interceptor installed before a page loads.
 */
#include "documents/preview/pagescheme.h"

#include "documents/preview/previewpage.h"
#include "foundation/proclib.h"
#include "foundation/sysprocs.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace documents {

namespace {

QString schemeName()
{
    return QString::fromLatin1(kLocalPageScheme);
}

// Keys and the folders they stand for. A key is made once per set of folders
// and lives as long as the program: a page reloaded a thousand times keeps
// one origin (and its storage), and nothing a page learns outlives the run.
struct TKeys {
    // Guards both maps, which change together: a key found in ByRoots must also be in Roots, or
    // its pages would be refused as having an unknown key.
    std::mutex Lock;
    QHash<QString, QStringList> Roots; // key -> canonical folders or files
    // The join uses a zero character, which no file name can hold, so two different lists never
    // give the same text. The order of the folders counts: the same folders listed in another
    // order get another key.
    QHash<QString, QString> ByRoots;   // joined folders -> key
};

TKeys &keys()
{
    static TKeys k;
    return k;
}

// The key becomes a URL host, which is compared without regard to case, so only lower-case letters
// and digits are used; the leading letter keeps it from being all digits. The bound of 36 is the
// alphabet's length (26 + 10) and has to change with it.
QString newKey()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString key = QStringLiteral("p");
    for (int i = 0; i < 20; ++i)
        key += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return key;
}

// Resolves links and ".." and gives an empty string for a path that does not exist; callers take
// empty as "not there".
QString canonicalPreviewPath(const QString &Path)
{
    return QFileInfo(Path).canonicalFilePath();
}

// Both paths must be canonical, since this compares text only. The character after the root has to
// be a slash: with root /site, /site/a.css is within, while /sitemap.css also starts with /site
// but has "m" there and is not.
bool within(const QString &Path, const QString &Root)
{
    if (Root == QLatin1String("/"))
        return Path.startsWith(u'/');
    return Path == Root || (Path.startsWith(Root) && Path.at(Root.size()) == u'/');
}

// Hidden names below a root (.git, .env, .ssh in a page's folder) are not
// resources of a page.
bool hiddenBelow(const QString &Path, const QString &Root)
{
    // Cuts off the root and its slash; "/" is its own slash, so only one character goes. For
    // /site/.git/config below /site the rest is ".git/config" and the first part hides it. Dots in
    // the root itself do not count.
    const QString rest = Path.mid(Root == QLatin1String("/") ? 1 : Root.size() + 1);
    for (const QStringView part : QStringView(rest).split(u'/'))
        if (part.startsWith(u'.'))
            return true;
    return false;
}

// Returns a copy, so the caller works on it after the lock is released. An unknown key gives an
// empty list.
QStringList rootsOfKey(const QString &Key)
{
    TKeys &k = keys();
    std::lock_guard<std::mutex> guard(k.Lock);
    return k.Roots.value(Key);
}

QByteArray contentType(const QString &Path)
{
    const QString ext = QFileInfo(Path).suffix().toLower();
    // Pages of the server languages preview as the markup they hold.
    static const QStringList pages = {"htm",  "html", "shtml", "php",  "phtml", "php3",
                                      "php4", "php5", "asp",   "aspx", "jsp",   "cfm"};
    if (pages.contains(ext))
        return "text/html";
    if (ext == QLatin1String("js") || ext == QLatin1String("mjs") || ext == QLatin1String("cjs") ||
        ext == QLatin1String("jsx"))
        return "text/javascript";
    if (ext == QLatin1String("css"))
        return "text/css";
    if (ext == QLatin1String("svg"))
        return "image/svg+xml";
    if (ext == QLatin1String("xhtml") || ext == QLatin1String("xht"))
        return "application/xhtml+xml";
    if (ext == QLatin1String("xml") || ext == QLatin1String("xsl"))
        return "text/xml";
    if (ext == QLatin1String("json") || ext == QLatin1String("map"))
        return "application/json";
    if (ext == QLatin1String("wasm"))
        return "application/wasm";
    static const QMimeDatabase mimes;
    // Goes by the extension alone and does not read the file, so the type also fits unsaved text
    // that differs from the disk.
    const QMimeType type = mimes.mimeTypeForFile(Path, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArrayLiteral("application/octet-stream")
                            : type.name().toLatin1();
}

TUnsavedPageResource &unsavedSource()
{
    static TUnsavedPageResource source;
    return source;
}

TLocalPageRefusal &refusalListener()
{
    static TLocalPageRefusal listener;
    return listener;
}

class TLocalPageHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *Job) override
    {
        const QByteArray method = Job->requestMethod();
        if (method != "GET" && method != "HEAD") {
            Job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const TLocalPageAnswer answer =
            ResolveLocalPageRequest(Job->requestUrl(), Job->initiator());
        // An empty Refusal next to an empty Path means the file is missing; a filled one means a
        // rule turned the request down. The page sees a different error for each.
        if (answer.Path.isEmpty()) {
            Job->fail(answer.Refusal.isEmpty() ? QWebEngineUrlRequestJob::UrlNotFound
                                               : QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        QByteArray unsaved;
        if (UnsavedPageResource(answer.Path, unsaved)) {
            // The buffer has no parent, and the job reads from it after this method returns; the
            // connection to the job's end is what frees it.
            auto *buffer = new QBuffer;
            buffer->setData(unsaved);
            buffer->open(QIODevice::ReadOnly);
            connect(Job, &QObject::destroyed, buffer, &QObject::deleteLater);
            Job->reply(contentType(answer.Path), buffer);
            return;
        }
        // Opened without waiting: a pipe put in place of the file after the
        // check must not hold the program.
        const int fd =
            ::open(QFile::encodeName(answer.Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        // Checks the opened descriptor and not the path again, so what is tested is exactly what
        // will be read.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            Job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *file = new QFile;
        // From a successful open on, the QFile owns the descriptor and closes it when deleted.
        if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            delete file;
            Job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // The browser reads the file until it drops the job.
        connect(Job, &QObject::destroyed, file, &QObject::deleteLater);
        Job->reply(contentType(answer.Path), file);
    }
};

class TLocalPageGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // The target decides the outcome: empty blocks, a changed address redirects, the same address
    // passes untouched.
    void interceptRequest(QWebEngineUrlRequestInfo &Info) override
    {
        const QUrl target =
            LocalPageRequestTarget(Info.requestUrl(), Info.initiator(), Info.firstPartyUrl());
        if (target.isEmpty()) {
            Info.block(true);
            const QUrl asked = Info.requestUrl();
            const QUrl page =
                IsLocalPageUrl(Info.firstPartyUrl()) ? Info.firstPartyUrl() : Info.initiator();
            // Info is valid only during this call, so the addresses are copied and the listener
            // runs later, from the event loop of this object's thread. It is looked up only then,
            // so one replaced in between gets the report.
            QMetaObject::invokeMethod(
                this,
                [asked, page] {
                    if (const TLocalPageRefusal &listener = refusalListener())
                        listener(asked, page);
                },
                Qt::QueuedConnection);
        } else if (target != Info.requestUrl()) {
            Info.redirect(target);
        }
    }
};

// While the program's units load, before any application object exists.
const bool schemeRegistered = (RegisterLocalPageScheme(), true);

} // namespace

void RegisterLocalPageScheme()
{
    // Reached from the static initialiser above and from any explicit call; the scheme must be
    // registered only once.
    static std::once_flag once;
    std::call_once(once, [] {
        QWebEngineUrlScheme scheme(kLocalPageScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Secure as file pages are (the page's scripts keep the modern APIs);
        // XMLHttpRequest works within the page's own key. File addresses a
        // page names reach the request filter, which serves those of the
        // page's folders through the scheme and refuses the rest.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                        QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
    });
    (void)schemeRegistered;
}

void InstallLocalPageScheme(QWebEngineProfile *Profile)
{
    // A profile that already has the handler is left as it is, so repeated calls do no harm. Both
    // new objects are children of the profile and go with it.
    if (!Profile || Profile->urlSchemeHandler(kLocalPageScheme))
        return;
    Profile->installUrlSchemeHandler(kLocalPageScheme, new TLocalPageHandler(Profile));
    Profile->setUrlRequestInterceptor(new TLocalPageGuard(Profile));
}

bool IsLocalPageUrl(const QUrl &Url)
{
    return Url.scheme().compare(schemeName(), Qt::CaseInsensitive) == 0;
}

// Builds the address without checking that Path lies in Roots; that happens when the browser asks
// for it. Roots that do not exist are dropped, and if none is left the key stands for an empty
// list, so each request for it is refused.
QUrl LocalPageUrl(const QString &Path, const QStringList &Roots)
{
    QStringList roots;
    for (const QString &root : Roots) {
        const QString c = canonicalPreviewPath(root);
        if (!c.isEmpty() && !roots.contains(c))
            roots.append(c);
    }
    QString key;
    {
        TKeys &k = keys();
        std::lock_guard<std::mutex> guard(k.Lock);
        const QString joined = roots.join(QChar(0));
        key = k.ByRoots.value(joined);
        if (key.isEmpty()) {
            key = newKey();
            k.ByRoots.insert(joined, key);
            k.Roots.insert(key, roots);
        }
    }
    QUrl url;
    url.setScheme(schemeName());
    url.setHost(key);
    // Links are not resolved here, so a page's relative addresses start from the folder it was
    // named in. Decoded mode takes the path literally: a file a#b.html is written with %23 and
    // does not turn into a fragment.
    url.setPath(QDir::cleanPath(QDir(Path).absolutePath()), QUrl::DecodedMode);
    return url;
}

// The order matters to ResolveLocalPageRequest, which judges hidden names from the first root that
// holds the file. With the page in /proj/.docs, that folder comes before /proj, so
// /proj/.docs/a.css is served; the other way round ".docs" would hide it.
QStringList LocalPageRoots(const QString &Path)
{
    const QString page = canonicalPreviewPath(Path);
    if (page.isEmpty())
        return {};
    QStringList roots;
    // The temporary folder holds the unsaved text of every document: a page
    // written there reads nothing but itself.
    QStringList temporary;
    temporary << canonicalPreviewPath(PreviewTempFolder());
    // When the system's temporary folder cannot be had, the preview folder alone is compared.
    try {
        temporary << canonicalPreviewPath(foundation::GetTempDir());
    } catch (const std::exception &) {
    }
    bool inTemporary = false;
    for (const QString &t : std::as_const(temporary))
        if (!t.isEmpty() && within(page, t))
            inTemporary = true;
    if (inTemporary) {
        // The root is the file itself, which within() accepts only by equality, so its neighbours
        // stay out of reach.
        roots << page;
    } else {
        const QString folder = QFileInfo(page).absolutePath();
        roots << folder;
        QString name;
        language::TProjectFolder project;
        if (language::CurrentProjectHook && language::CurrentProjectHook(name, project)) {
            const QString root = canonicalPreviewPath(project.RootFolder);
            // A project rooted at "/" would open the whole disk to the page, and one that does not
            // contain the page has nothing to do with it.
            if (!root.isEmpty() && root != QLatin1String("/") && within(page, root) &&
                root != folder)
                roots << root;
        }
    }
    // The pictures the generated pages show.
    const QString resources = canonicalPreviewPath(foundation::GetExeDir() + QStringLiteral("data/resources"));
    if (!resources.isEmpty())
        roots << resources;
    return roots;
}

QUrl LocalPageUrlFor(const QString &Path)
{
    return LocalPageUrl(Path, LocalPageRoots(Path));
}

// File addresses that name a host, and all other schemes, pass unchanged.
QUrl ShownUrl(const QUrl &Url)
{
    if (!Url.isLocalFile() || !Url.host().isEmpty())
        return Url;
    QUrl shown = LocalPageUrlFor(Url.toLocalFile());
    // Query and fragment travel still encoded, so an escaped "&" (%26) does not become a separator
    // on the way.
    shown.setQuery(Url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    shown.setFragment(Url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return shown;
}

// The way back from ShownUrl: the key is dropped, the path, query and fragment stay.
QUrl FileUrlOf(const QUrl &Url)
{
    if (!IsLocalPageUrl(Url))
        return Url;
    QUrl file = QUrl::fromLocalFile(Url.path(QUrl::FullyDecoded));
    file.setQuery(Url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    file.setFragment(Url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return file;
}

// Three outcomes: Path set, the file may be served; Refusal set, a rule forbids it; both empty,
// there is no such file. Path is canonical, so callers open the very file that was checked.
TLocalPageAnswer ResolveLocalPageRequest(const QUrl &Url, const QUrl &Initiator)
{
    TLocalPageAnswer answer;
    if (!IsLocalPageUrl(Url)) {
        answer.Refusal = QStringLiteral("not a local page address");
        return answer;
    }
    const QString key = Url.host().toLower();
    // A page reaches the files of its own key only; the program's own loads
    // come without an initiator.
    if (Initiator.isValid() && !Initiator.isEmpty() &&
        (!IsLocalPageUrl(Initiator) || Initiator.host().toLower() != key)) {
        answer.Refusal = QStringLiteral("asked by another page");
        return answer;
    }
    const QStringList roots = rootsOfKey(key);
    if (roots.isEmpty()) {
        answer.Refusal = QStringLiteral("unknown key");
        return answer;
    }
    const QString asked = QDir::cleanPath(Url.path(QUrl::FullyDecoded));
    if (!asked.startsWith(u'/')) {
        answer.Refusal = QStringLiteral("not an absolute path");
        return answer;
    }
    // Links are resolved before the folders are compared, so a link inside the page's folder that
    // points to a file elsewhere is judged by where it leads.
    const QString path = canonicalPreviewPath(asked);
    if (path.isEmpty())
        return answer; // not found
    const QString *root = nullptr;
    for (const QString &r : roots)
        if (within(path, r)) {
            root = &r;
            break;
        }
    if (!root) {
        answer.Refusal = QStringLiteral("outside the page's folders");
        return answer;
    }
    if (path != *root && hiddenBelow(path, *root)) {
        answer.Refusal = QStringLiteral("a hidden file");
        return answer;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return answer;
    if (S_ISDIR(st.st_mode)) {
        answer.Refusal = QStringLiteral("a folder");
        return answer;
    }
    if (!S_ISREG(st.st_mode)) {
        answer.Refusal = QStringLiteral("not a regular file");
        return answer;
    }
    answer.Path = path;
    return answer;
}

// Returns Target itself when it may go ahead, a scheme address when a file should be served in its
// place, and an empty address when it is refused. Requests that involve no local page are not
// touched.
QUrl LocalPageRequestTarget(const QUrl &Target, const QUrl &Initiator, const QUrl &FirstParty)
{
    // The initiator comes first; the first party stands in when the initiator is not a local page.
    const QUrl *page = IsLocalPageUrl(Initiator)    ? &Initiator
                       : IsLocalPageUrl(FirstParty) ? &FirstParty
                                                    : nullptr;
    if (!page || IsLocalPageUrl(Target))
        return Target;
    const QString scheme = Target.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return Target;
    // A file of the page's own folders named by its file address is served
    // as any other of them; whatever else is not.
    if (Target.isLocalFile() && Target.host().isEmpty()) {
        // Starting from the page's own address keeps its key, so the file is judged by that page's
        // folders. The empty initiator then passes the same-key check, which the shared key
        // already settles.
        QUrl shown = *page;
        shown.setPath(QDir::cleanPath(Target.path(QUrl::FullyDecoded)), QUrl::DecodedMode);
        shown.setQuery(Target.query(QUrl::FullyEncoded), QUrl::StrictMode);
        shown.setFragment(QString());
        if (!ResolveLocalPageRequest(shown, QUrl()).Path.isEmpty())
            return shown;
    }
    return {};
}

void SetUnsavedPageResource(TUnsavedPageResource Source)
{
    unsavedSource() = std::move(Source);
}

// True only when the source filled in Body; on false the handler goes on to the file on disk. The
// thread is compared before the source is called, so the source never runs off the main thread.
bool UnsavedPageResource(const QString &Path, QByteArray &Body)
{
    // The documents live on the main thread, where the browser asks for its
    // pages; anywhere else the file on disk is served.
    const TUnsavedPageResource &source = unsavedSource();
    const QCoreApplication *app = QCoreApplication::instance();
    return source && app && QThread::currentThread() == app->thread() && source(Path, Body);
}

void SetLocalPageRefusalListener(TLocalPageRefusal Listener)
{
    refusalListener() = std::move(Listener);
}

// The same decision as the interceptor's, for callers that need only yes or no, such as the page's
// navigation check. A file address that would be redirected counts as allowed.
bool LocalPageRequestRefused(const QUrl &Target, const QUrl &Initiator, const QUrl &FirstParty)
{
    return LocalPageRequestTarget(Target, Initiator, FirstParty).isEmpty();
}

} // namespace documents
