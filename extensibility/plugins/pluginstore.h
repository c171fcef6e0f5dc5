#pragma once

// The plug-ins on disk and in the running program. A plug-in is a folder
// under the plugins folder that holds a description file "plugin.ini" (one
// section, "Astravo Mirovel Plugin"), an entry script and whatever else the
// script uses; "properties.ini" beside them marks a plug-in with options.
// Packages (ZIP archives) are installed into new folders there; packages
// left in "plugins_to_install" are installed silently at the next start.
//
// The table of known plug-ins (PluginInfos) and the running ones
// (PluginScripts) live from the first LoadPlugins to FreeAllPlugins.

#include <QList>
#include <QString>

namespace extensibility {

class TPluginScript;

inline constexpr char kPluginSection[] = "Astravo Mirovel Plugin";

// One known plug-in.
struct TPluginInfo {
    QString Name;
    QString Version;
    QString Author;
    QString About;
    bool Enabled = false;
    QString Ini; // full path of its plugin.ini; the folder is its directory
    bool HasOptions = false;
    TPluginScript *PS = nullptr; // null while it is not running
};

QList<TPluginInfo> &PluginInfos();
QList<TPluginScript *> &PluginScripts();
// By exact name; -1 when absent.
int IndexOfPlugin(const QString &Name);
int IndexOfPluginScript(const TPluginScript *PS);
// The folder of a record, with a trailing slash.
QString PluginFolderOf(const TPluginInfo &Info);

// Loads every plug-in folder at start-up; nothing with "-safe-mode".
void LoadPlugins();
// Reads one folder (with a trailing slash) into the table and, when the
// plug-in is enabled, starts it. True when its entry script was started
// (also when it then failed). ForceEnable enables a disabled plug-in and
// writes that back; IsAppReady is false during start-up.
bool LoadPluginFolder(const QString &Folder, bool ForceEnable, bool IsAppReady);
// 0: Folder holds no plug-in, or one not installed yet; 1: installed, same
// or newer version; 2: an older version is installed (in ExistingFolder).
int CheckPluginInstalled(const QString &Folder, QString &ExistingFolder, QString &Name);
// Stops a running plug-in. Its commands stay in the menus, disabled, unless
// it is uninstalled.
void UnloadPlugin(TPluginScript *PS, bool Disable, bool Uninstall, bool DeleteFolder);
void RemovePluginInfo(const TPluginInfo &Info, bool DeleteFolder);
// What became of a package.
enum class TInstallResult {
    Installed,        // the plug-in runs
    AlreadyInstalled, // the same or a newer version runs already
    NotInstalled,     // it failed, was declined or refused: nothing of it stays
};
// Installs or updates from a package. Silent shows no messages; Why then
// receives what they would have said. Packages larger than 512 MB, or
// unpacking to an entry larger than 256 MB or more than 1 GB in all, are
// refused before anything is unpacked.
TInstallResult InstallPluginPackage(const QString &ZipFile, bool Silent, QString *Why = nullptr);
// Installs the packages waiting in the pending-install folder and deletes
// them; true when there was any. A package that could not be installed is
// kept in the folder "not installed" inside it, and the Output panel says
// what failed and where the package is.
bool InstallPendingPlugins();
// Carries the user's [Values] of an installed plug-in's properties.ini into
// the one of its update.
void MergePluginValues(const QString &OldPropertiesFile, const QString &NewPropertiesFile);
// The end of the run: every running plug-in freed, the table emptied.
void FreeAllPlugins();

} // namespace extensibility
