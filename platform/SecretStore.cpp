// glib's headers use "signals" as a member name, so they must be read before
// Qt turns it into a keyword.
#ifdef CORVANE_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "platform/SecretStore.h"

#include <future>
#include <mutex>

#include "platform/AppPaths.h"
#include "platform/RegistryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace platform {

namespace {

const QString kSecretSection = QStringLiteral("Secrets");

#ifdef CORVANE_HAVE_LIBSECRET
// Store, lookup and clear all pass this schema, so an item is found again by its one attribute,
// "key". The null name ends the attribute list.
const SecretSchema *corvaneSchema()
{
    static const SecretSchema schema = {
        "com.vendrel.Corvane.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

bool sessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool serviceStore(const QString &key, const QString &secret)
{
    GError *error = nullptr;
    const QByteArray k = key.toUtf8();
    const QByteArray label = QByteArrayLiteral("Corvane: ") + k;
    const QByteArray value = secret.toUtf8();
    const gboolean ok = secret_password_store_sync(
        corvaneSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.constData(), nullptr,
        &error, "key", k.constData(), static_cast<char *>(nullptr));
    if (error)
        g_error_free(error);
    return ok;
}

std::optional<QString> serviceLookup(const QString &key)
{
    GError *error = nullptr;
    const QByteArray k = key.toUtf8();
    gchar *pw = secret_password_lookup_sync(corvaneSchema(), nullptr, &error, "key", k.constData(),
                                            static_cast<char *>(nullptr));
    if (error)
        g_error_free(error);
    // Null stands for a missing item as well as a failed call; either way lookup() goes on to the
    // file.
    if (!pw)
        return std::nullopt;
    QString out = QString::fromUtf8(pw);
    // The caller owns the returned password; this call wipes the buffer before freeing it, and out
    // already has its own copy.
    secret_password_free(pw);
    return out;
}

bool serviceRemove(const QString &key)
{
    GError *error = nullptr;
    const QByteArray k = key.toUtf8();
    secret_password_clear_sync(corvaneSchema(), nullptr, &error, "key", k.constData(),
                               static_cast<char *>(nullptr));
    // Judged by the error, not by the return value, which is also false when no item matched:
    // removing a key that was never stored counts as success.
    const bool ok = error == nullptr;
    if (error)
        g_error_free(error);
    return ok;
}
#endif

std::shared_ptr<RegistryFile> openSecretFile()
{
    const QString path = SecretStore::secretFilePath();
    if (!ensurePrivateFolder(QFileInfo(path).absolutePath()))
        return nullptr;
    // Someone may have widened the file's mode; secrets stay private regardless.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // 077 masks the group and other bits: a mode of 0644 leaves 044 and is set to 0600, while 0600
    // leaves 0 and is not touched. When the file does not exist yet, stat() fails and the step is
    // skipped.
    if (::stat(native.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(native.constData(), 0600);
    try {
        return RegistryFile::open(path);
    } catch (const RegistryFileError &) {
        return nullptr;
    }
}

bool fileStore(const QString &key, const QString &secret)
{
    auto file = openSecretFile();
    if (!file)
        return false;
    // Base64 keeps any character on one line; the protection is the file mode.
    file->setValue(kSecretSection, key, QString::fromLatin1(secret.toUtf8().toBase64()));
    try {
        file->flush();
    } catch (const RegistryFileError &) {
        return false;
    }
    return true;
}

std::optional<QString> fileLookup(const QString &key)
{
    if (!QFileInfo::exists(SecretStore::secretFilePath()))
        return std::nullopt;
    auto file = openSecretFile();
    if (!file)
        return std::nullopt;
    const auto v = file->value(kSecretSection, key);
    if (!v)
        return std::nullopt;
    // Undoes the encoding of fileStore(): "cHc=" becomes the UTF-8 bytes of "pw".
    return QString::fromUtf8(QByteArray::fromBase64(v->toLatin1()));
}

bool fileRemove(const QString &key)
{
    if (!QFileInfo::exists(SecretStore::secretFilePath()))
        return true;
    auto file = openSecretFile();
    if (!file)
        return false;
    file->deleteValue(kSecretSection, key);
    try {
        file->flush();
    } catch (const RegistryFileError &) {
        return false;
    }
    return true;
}

} // namespace

QString SecretStore::secretFilePath()
{
    return configFolder() + QStringLiteral("/secrets.dat");
}

namespace {

std::mutex prefetchLock;
// Valid from prefetchAvailability() until the next secretServiceAvailable() takes it; read and
// written under prefetchLock.
std::shared_future<bool> prefetched;

bool probeSecretService();

} // namespace

void SecretStore::prefetchAvailability()
{
    std::lock_guard<std::mutex> guard(prefetchLock);
    // An answer still waiting to be taken is kept, so a repeated call starts no second probe.
    if (!prefetched.valid())
        prefetched = std::async(std::launch::async, probeSecretService).share();
}

bool SecretStore::secretServiceAvailable()
{
    std::shared_future<bool> answer;
    {
        std::lock_guard<std::mutex> guard(prefetchLock);
        // Taken out under the lock but waited for after it, so a slow probe does not hold up other
        // callers. A prefetched answer serves one call; later calls probe afresh, as the keyring
        // may have been locked or unlocked since.
        answer = std::move(prefetched);
        prefetched = {};
    }
    return answer.valid() ? answer.get() : probeSecretService();
}

namespace {

bool probeSecretService()
{
#ifdef CORVANE_HAVE_LIBSECRET
    if (!sessionBusPresent())
        return false;
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!service)
        return false;
    bool usable = false;
    error = nullptr;
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    if (collection) {
        // No default collection, or a locked one, leaves the service unusable, and the constructor
        // then picks the file unless a backend was forced.
        usable = !secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    g_object_unref(service);
    return usable;
#else
    return false;
#endif
}

} // namespace

SecretStore::SecretStore(std::optional<Backend> forced)
{
    if (forced)
        m_backend = *forced;
    else
        m_backend = secretServiceAvailable() ? Backend::SecretService : Backend::File;
#ifndef CORVANE_HAVE_LIBSECRET
    // Overrides even a forced SecretService, because the code for that backend is not compiled in
    // without libsecret.
    m_backend = Backend::File;
#endif
}

namespace {

// Secrets kept for this run only, and what the user said about the file.
struct Session {
    std::mutex lock;
    SecretStoreQuestions questions;
    std::optional<bool> keepInFile;
    QHash<QString, QString> secrets;
};

Session &session()
{
    static Session s;
    return s;
}

// Asks once a run whether secrets may go to the file; the answer holds.
bool fileAllowed()
{
    Session &s = session();
    std::function<bool(const QString &)> ask;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.keepInFile)
            return *s.keepInFile;
        ask = s.questions.KeepInFile;
    }
    // Asked with the lock released, since the callback may wait for the user or call back into
    // this class, which takes the same non-recursive mutex. With no callback the answer is true,
    // and that is remembered too, so a KeepInFile installed later is not asked until
    // resetSession().
    const bool answer = ask ? ask(SecretStore::secretFilePath()) : true;
    std::lock_guard<std::mutex> guard(s.lock);
    // Two threads can both have asked; the first answer stored wins, and both return it.
    if (!s.keepInFile)
        s.keepInFile = answer;
    return *s.keepInFile;
}

// Returns false in every case so that store() can report and fail in one statement; the callback
// is copied out and runs without the lock.
bool failed(const QString &why)
{
    std::function<void(const QString &)> tell;
    {
        std::lock_guard<std::mutex> guard(session().lock);
        tell = session().questions.Failed;
    }
    if (tell)
        tell(why);
    return false;
}

} // namespace

void SecretStore::setQuestions(SecretStoreQuestions questions)
{
    std::lock_guard<std::mutex> guard(session().lock);
    session().questions = std::move(questions);
}

void SecretStore::resetSession()
{
    std::lock_guard<std::mutex> guard(session().lock);
    session().keepInFile.reset();
    session().secrets.clear();
}

bool SecretStore::store(const QString &key, const QString &secret)
{
#ifdef CORVANE_HAVE_LIBSECRET
    if (m_backend == Backend::SecretService) {
        if (!serviceStore(key, secret)) {
            {
                std::lock_guard<std::mutex> guard(session().lock);
                // lookup() reads the session copy first, so the new secret is used in this run
                // even if the keyring still holds an older one.
                session().secrets.insert(key, secret);
            }
            return failed(QStringLiteral("The keyring did not take the password (%1).").arg(key));
        }
        // A copy kept in the file from a run without a keyring is now stale.
        fileRemove(key);
        return true;
    }
#endif
    if (!fileAllowed()) {
        std::lock_guard<std::mutex> guard(session().lock);
        session().secrets.insert(key, secret);
        // Keeping it for the session is what the user chose, so this is success and Failed is not
        // called.
        return true;
    }
    if (!fileStore(key, secret)) {
        // Kept for the run at least, so what the user typed still works.
        {
            std::lock_guard<std::mutex> guard(session().lock);
            session().secrets.insert(key, secret);
        }
        return failed(QStringLiteral("The password (%1) could not be written to %2.")
                          .arg(key, secretFilePath()));
    }
    std::lock_guard<std::mutex> guard(session().lock);
    // A copy left by an earlier failed write would otherwise hide the new value, as lookup() looks
    // here before the file.
    session().secrets.remove(key);
    return true;
}

std::optional<QString> SecretStore::lookup(const QString &key) const
{
    {
        std::lock_guard<std::mutex> guard(session().lock);
        const auto it = session().secrets.constFind(key);
        if (it != session().secrets.constEnd())
            return it.value();
    }
#ifdef CORVANE_HAVE_LIBSECRET
    if (m_backend == Backend::SecretService) {
        if (auto v = serviceLookup(key))
            return v;
    }
#endif
    // Reached with the keyring backend as well: a secret saved by a run without a keyring is still
    // found here.
    return fileLookup(key);
}

bool SecretStore::remove(const QString &key)
{
    {
        std::lock_guard<std::mutex> guard(session().lock);
        session().secrets.remove(key);
    }
    bool ok = fileRemove(key);
#ifdef CORVANE_HAVE_LIBSECRET
    if (m_backend == Backend::SecretService)
        ok = serviceRemove(key) && ok;
#endif
    return ok;
}

} // namespace platform
