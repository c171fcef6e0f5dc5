#include "platform/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Creates Folder when missing and accepts it only when it is a folder of
// ours that nobody else can enter: a shared /tmp lets anyone create the
// name first, so an existing folder is checked, never trusted.
bool securePrivateFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        folder = QDir::cleanPath(runtime) + QStringLiteral("/Vendrel-Corvane");
    else
        folder = QStringLiteral("/tmp/Vendrel-Corvane-%1").arg(::getuid());
    return securePrivateFolder(folder) ? folder : QString();
}

QString currentUserName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

QString instanceKey(const QString &settingsFolder)
{
    QString folder = QDir::cleanPath(settingsFolder);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
    const QByteArray seed = (currentUserName() + QLatin1Char('\n') + folder).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace platform
