#pragma once

// What the file picker knows without a window: the size limits by file
// type, how a size reads, how a filter ranks a file, listing the current
// project's files, and the program's memory of recently sent files and of
// the last selection.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace ai {

struct TAIProject;

enum class TFileCategory { fcAdditional, fcSuggested, fcRecentlySent, fcOpen, fcProject };
inline constexpr int kFileCategoryCount = 5;
QString FileCategoryCaption(TFileCategory Category);

enum class TSortType { stNone, stName, stSize, stScore };

// One file as the picker shows it.
struct TFileNodeInfo {
    QString FullName;
    // The path relative to the project folder, or the bare name of an
    // added file.
    QString FileName;
    // The folder part of FileName (of the full path for added files).
    QString Folder;
    // The project folder with a trailing "/", or empty.
    QString BaseDir;
    QDateTime DateModified;
    qint64 FileSize = 0;
    bool AlreadySent = false;
    bool ExceedsSizeThreshold = false;
    bool ExceedsTooLargeThreshold = false;
};

struct TSizeThresholds {
    qint64 Large = 30720;
    qint64 TooLarge = 204800;
};
// Pictures and PDF files have their own limits; Other holds those of every
// other file.
TSizeThresholds SizeThresholdsFor(const QString &Path, const TSizeThresholds &Other = {});

// "%.2f %s" with B, KB, MB, GB or TB.
QString FormatPickerFileSize(qint64 Bytes);

// How well Filter (trimmed, lower case) fits a file: matches on the bare
// name count more than matches on the path, and the exact name most.
double PickerFileScore(const QString &Filter, const QString &BareName, const QString &Folder,
                       const QString &DisplayedName);
// Whether the filter keeps a file: its displayed name, or the folder with it.
bool PickerFileMatches(const QString &Filter, const QString &Folder, const QString &DisplayedName);

// Fills the file facts of Info for Path (relative to BaseDir when inside it).
void FillFileNodeInfo(TFileNodeInfo &Info, const QString &Path, const QString &BaseDir,
                      const TSizeThresholds &Other);

// The project's files: its file types as masks, hidden and binary files
// skipped, its exclusions left out. Stops early when Stop is set.
QStringList ListProjectFiles(const TAIProject &Project, const std::atomic_bool &Stop);

// The files sent lately, most recent first, at most ten, for the running
// program only.
QStringList RecentlySentFiles();
void AddRecentlySentFile(const QString &FullPath);
void ClearRecentlySentFiles();
// The checked files of the last pick when the user asked to remember them.
QStringList &RememberedSelection();

// "/" for a Windows-style "\" and a project-relative name made absolute.
// Empty for a line that cannot be a path (blank, or holding a NUL).
QString PickerPathFromLine(const QString &Line, const QString &ProjectFolder);

} // namespace ai
