#pragma once

// Settings archives (".szip"): the whole settings folder packed into one ZIP
// file, to carry a configuration to another machine, and unpacked again.

#include <QString>

#include <functional>

namespace shell {

class TDataActions;

// Packs every regular file under Folder (recursively, paths relative to it)
// into a new ZIP archive written to ArchiveFile through the checked save.
// Symbolic links are left out, so nothing outside the folder travels along;
// so is the archive itself when it lies inside the folder. False, with the
// reason in Error, when a file cannot be read or the archive not written (an
// existing archive is then left as it was).
bool WriteSettingsArchive(const QString &Folder, const QString &ArchiveFile,
                          QString *Error = nullptr);

// Unpacks ArchiveFile into Folder, creating sub-folders as stored. The archive
// is refused whole (nothing written) when it cannot be read or any entry is
// unsafe: a name that is empty, absolute, carries a drive letter or a ".."
// step, a symbolic link, or an entry too large for a settings file. Every
// file is written through the checked save.
bool UnpackSettingsArchive(const QString &ArchiveFile, const QString &Folder,
                           QString *Error = nullptr);

// The settings commands' file choice; empty when cancelled. Replaceable so
// that the commands can run without a modal dialog.
struct TSettingsArchiveDialogs {
    std::function<QString()> ChooseExportFile;
    std::function<QString()> ChooseImportFile;
};
TSettingsArchiveDialogs &SettingsArchiveDialogs();

// Ties the archive to the end of the run (the main window's destruction).
void InstallSettingsTransfer();
// Export Settings and Import Settings.
void InstallSettingsTransferCommands(TDataActions &Actions);

} // namespace shell
