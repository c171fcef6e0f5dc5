/*
 * Builds the paths of the program's per-user folders and of the files beside its binary. User
 * paths start from an XDG variable or its fallback under the home folder, while portable settings
 * hang off the program folder, which an override can redirect. Most functions only compose a path
 * and leave the disk alone; creating a folder and restricting it to its owner happens in
 * ensurePrivateFolder, which privateCacheFolder turns into an exception on failure.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A function-local static is built on first use, so the override also works during static
// initialisation.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

// XDG base folders given as relative paths are to be ignored.
QString xdgBase(const char *variable, const char *fallback)
{
    QString base = qEnvironmentVariable(variable);
    // An unset variable reads as empty and takes the fallback too: XDG_CACHE_HOME=cache or no
    // value both give ~/.cache.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String(fallback);
    return base;
}

} // namespace

QString configFolder()
{
    return QDir::cleanPath(xdgBase("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/Vendrel"));
}

QString xdgDataHome()
{
    return QDir::cleanPath(xdgBase("XDG_DATA_HOME", "/.local/share"));
}

QString dataFolder()
{
    return QDir::cleanPath(xdgBase("XDG_DATA_HOME", "/.local/share") +
                           QStringLiteral("/Vendrel/Corvane"));
}

QString cacheFolder()
{
    return QDir::cleanPath(xdgBase("XDG_CACHE_HOME", "/.cache") +
                           QStringLiteral("/Vendrel/Corvane"));
}

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    // applicationDirPath needs a live application object; before one exists, the /proc link is
    // resolved to the binary's folder instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void setProgramFolderOverride(const QString &folder)
{
    // An empty folder clears the override, since programFolder tests for emptiness.
    programFolderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString registryFilePath()
{
    return configFolder() + QStringLiteral("/registry.dat");
}

QString portableSettingsFile()
{
    return programFolder() + QStringLiteral("/settings/settings.dat");
}

bool portableSettingsPresent()
{
    return QFileInfo(portableSettingsFile()).isFile();
}

bool ensurePrivateFolder(const QString &folder, QString *error)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error =
                QStringLiteral("The private folder \"%1\" cannot be used: %2").arg(folder, why);
        return false;
    };
    if (folder.isEmpty())
        return refuse(QStringLiteral("no folder was given"));
    const QString clean = QDir::cleanPath(folder);
    // mkpath also creates missing parents, with modes left to the umask.
    if (!QFileInfo(clean).isDir() && !QDir().mkpath(clean))
        return refuse(QStringLiteral("it cannot be created"));
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return refuse(QStringLiteral("it is not a folder"));
    // Someone else's folder could be read, or have files planted in it, by
    // its owner whatever its mode says now.
    if (st.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to another user"));
    // Runs for new folders as well: one made as 0755 under umask 022 is tightened to 0700. The
    // mask 07777 includes the setuid, setgid and sticky bits, so 02700 also triggers the chmod.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

QString privateCacheFolder()
{
    const QString folder = cacheFolder();
    QString error;
    if (!ensurePrivateFolder(folder, &error))
        throw PrivateFolderError(error.toStdString());
    return folder;
}

} // namespace platform
