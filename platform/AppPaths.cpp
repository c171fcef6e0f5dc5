#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

// XDG base folders given as relative paths are to be ignored.
QString xdgBase(const char *variable, const char *fallback)
{
    QString base = qEnvironmentVariable(variable);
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
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

void setProgramFolderOverride(const QString &folder)
{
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

bool ensurePrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(folder);
    if (!QFileInfo(clean).isDir() && !QDir().mkpath(clean))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace platform
