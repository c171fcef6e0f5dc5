#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// The user data folder ($XDG_DATA_HOME/Vendrel/Corvane) and the folder of
// temporary and recovery files ($XDG_CACHE_HOME/Vendrel/Corvane); both are
// read from the environment on every call.
QString dataFolder();
// $XDG_DATA_HOME itself (~/.local/share when unset or relative).
QString xdgDataHome();
QString cacheFolder();

// Where the program keeps its per-user configuration: $XDG_CONFIG_HOME/Vendrel
// (~/.config/Vendrel when the variable is unset or not absolute). Read from the
// environment on every call, so tests can point it at a temporary folder.
QString configFolder();

// The folder that holds the running executable, unless a caller overrode it
// (tests, and a shell that wants to treat another folder as "beside the program").
QString programFolder();
void setProgramFolderOverride(const QString &folder);

// The per-user registry file that stands in for HKEY_CURRENT_USER and friends.
QString registryFilePath();

// The portable settings file beside the program; its presence switches the
// program to portable mode.
QString portableSettingsFile();
bool portableSettingsPresent();

// Creates Folder (and its parents) and makes sure the folder itself is private
// to the user: owned by the effective user, mode 0700. Returns false, with the
// reason in Error, when it cannot be created, belongs to someone else or
// cannot be secured; callers then fail rather than use a shared folder.
bool ensurePrivateFolder(const QString &folder, QString *error = nullptr);

class PrivateFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The private folder of temporary and recovery files (cacheFolder()), made
// and secured by ensurePrivateFolder. Throws PrivateFolderError, whose text
// names the folder and the reason, when that fails.
QString privateCacheFolder();

} // namespace platform
