/*
 * Answers the file dialog's questions about a file without touching a widget: its size class,
 * whether and how well it fits a filter, and its full path. FillFileNodeInfo gathers one row's
 * facts and takes the limits from SizeThresholdsFor. ListProjectFiles polls a stop flag, so a
 * worker thread can run it. The recently sent list is shared by the whole program, and one mutex
 * guards it.
 */
#include "ai/filepicker/aifilepicker.h"

#include "ai/frontend/aiseams.h"
#include "foundation/proclib.h"
#include "search/fuzzy/fuzzyutils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace ai {

QString FileCategoryCaption(TFileCategory Category)
{
    switch (Category) {
    case TFileCategory::fcAdditional:
        return QStringLiteral("Manually Added Files");
    case TFileCategory::fcSuggested:
        return QStringLiteral("Suggested Files");
    case TFileCategory::fcRecentlySent:
        return QStringLiteral("Recently Sent Files");
    case TFileCategory::fcOpen:
        return QStringLiteral("Open Files");
    case TFileCategory::fcProject:
        return QStringLiteral("Project Files");
    }
    return {};
}

// The suffix alone decides, ignoring case: "A.PNG" gets the picture limits whatever Other holds.
TSizeThresholds SizeThresholdsFor(const QString &Path, const TSizeThresholds &Other)
{
    const QString ext = QFileInfo(Path).suffix().toLower();
    static const QStringList images = {QStringLiteral("png"), QStringLiteral("jpg"),
                                       QStringLiteral("jpeg"), QStringLiteral("gif"),
                                       QStringLiteral("webp")};
    if (images.contains(ext))
        return {1048576, 5242880};
    if (ext == QLatin1String("pdf"))
        return {5242880, 33554432};
    return Other;
}

// Divides by 1024 until the number drops below 1024 or the unit is TB: 1536 gives "1.50 KB".
QString FormatPickerFileSize(qint64 Bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double n = double(Bytes);
    int unit = 0;
    while (n >= 1024 && unit < 4) {
        n /= 1024;
        ++unit;
    }
    return QString::asprintf("%.2f %s", n, units[unit]);
}

// A hit on the bare name adds 100 when the file has a folder. If the name scores 20 and the path
// 15, the result is max(20, 15) + 100 = 120; an exact name, ignoring case, makes it 1200.
double PickerFileScore(const QString &Filter, const QString &BareName, const QString &Folder,
                       const QString &DisplayedName)
{
    const double s = search::FuzzyMatchScore(Filter, BareName);
    double score = s;
    if (!Folder.isEmpty()) {
        const double t = std::max(s, search::FuzzyMatchScore(Filter, DisplayedName));
        score = s > 0 ? t + 100 : t;
    }
    if (Filter.toLower() == BareName.toLower())
        score *= 10;
    return score;
}

bool PickerFileMatches(const QString &Filter, const QString &Folder, const QString &DisplayedName)
{
    if (Filter.isEmpty() || search::FuzzyIsMatch(Filter, DisplayedName))
        return true;
    // A manually added file shows only its bare name, so this second try is what finds it by its
    // folder.
    return !Folder.isEmpty() && search::FuzzyIsMatch(Filter, Folder + DisplayedName);
}

void FillFileNodeInfo(TFileNodeInfo &Info, const QString &Path, const QString &BaseDir,
                      const TSizeThresholds &Other)
{
    Info.FullName = Path;
    // BaseDir must end in "/": "/p/" splits "/p/src/a.cpp" into FileName "src/a.cpp" and Folder
    // "src/", while a bare "/p" would also claim "/pq/a.cpp".
    if (!BaseDir.isEmpty() && Path.startsWith(BaseDir)) {
        Info.BaseDir = BaseDir;
        Info.FileName = Path.mid(BaseDir.size());
    } else {
        Info.BaseDir.clear();
        Info.FileName = Path;
    }
    const qsizetype slash = Info.FileName.lastIndexOf(u'/');
    Info.Folder = slash < 0 ? QString() : Info.FileName.left(slash + 1);
    const QFileInfo fi(Path);
    Info.FileSize = fi.exists() ? fi.size() : 0;
    Info.DateModified = fi.exists() ? fi.lastModified() : QDateTime::currentDateTime();
    const TSizeThresholds limits = SizeThresholdsFor(Path, Other);
    // Strictly greater: with the default limit a file of exactly 30720 bytes is not yet large.
    Info.ExceedsSizeThreshold = Info.FileSize > limits.Large;
    Info.ExceedsTooLargeThreshold = Info.FileSize > limits.TooLarge;
}

QStringList ListProjectFiles(const TAIProject &Project, const std::atomic_bool &Stop)
{
    QString root = QDir::fromNativeSeparators(Project.RootFolder);
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    QStringList files;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return files;
    bool cancel = false;
    int rejected = 0;
    foundation::FindFiles(
        root, Project.FileTypes, true, cancel, files, true, rejected, {},
        [&Stop](bool &Cancel) { Cancel = Stop.load(); }, Project.ExcludeFilters);
    // A stopped search gives an empty list, not a partial one, so the caller must test Stop before
    // taking empty to mean no files.
    if (Stop.load())
        return {};
    foundation::RemoveExcludedFiles(files, Project.ExcludeFilters, root);
    return files;
}

namespace {

QMutex &memoryLock()
{
    static QMutex lock;
    return lock;
}

// Callers must hold memoryLock() for as long as they use the reference.
QStringList &recentlySent()
{
    static QStringList list;
    return list;
}

} // namespace

QStringList RecentlySentFiles()
{
    QMutexLocker lock(&memoryLock());
    return recentlySent();
}

void AddRecentlySentFile(const QString &FullPath)
{
    QMutexLocker lock(&memoryLock());
    QStringList &list = recentlySent();
    // Removing first moves a file that is sent again to the front instead of listing it twice.
    list.removeAll(FullPath);
    list.prepend(FullPath);
    while (list.size() > 10)
        list.removeLast();
}

void ClearRecentlySentFiles()
{
    QMutexLocker lock(&memoryLock());
    recentlySent().clear();
}

QStringList &RememberedSelection()
{
    static QStringList list;
    return list;
}

// ProjectFolder must end in "/" because it is simply put in front: "src\..\a.cpp" with "/p/"
// becomes "/p/a.cpp". With no project folder a relative name comes back trimmed and with "/" only.
QString PickerPathFromLine(const QString &Line, const QString &ProjectFolder)
{
    QString path = Line.trimmed();
    // Lists may come from the AI model: a name no file can have is skipped.
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/')) {
        if (ProjectFolder.isEmpty())
            return path;
        path = ProjectFolder + path;
    }
    return QDir::cleanPath(path);
}

} // namespace ai
