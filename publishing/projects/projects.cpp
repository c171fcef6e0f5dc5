/*
 * Stores named projects as sections of an ini file and keeps the chosen one in memory. Reading a
 * project opens the file anew and turns the stored text into usable values: portable paths
 * expanded, "|" lists split, line breaks decoded. Writing changes keys in the loaded file and
 * passes it to save, which tells the user of a failure and returns false so that dependent steps
 * can stop. SetCurrentProject fills the name and record shared by the accessors, then brings the
 * language index and the file dialogs into line. The colour scan keeps its result in a file of its
 * own under the same project name.
 */
#include "publishing/projects/projects.h"
#include "publishing/projects/publishscan.h"

#include "documents/open/mz_documents.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "language/index/externalLibraryAPI_db.h"
#include "language/langutil_colors.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <exception>
#include <optional>

namespace publishing {

namespace {

const QString kRootFolder = QStringLiteral("RootFolder");
const QString kFileTypes = QStringLiteral("FileTypes");
const QString kExcludeFilters = QStringLiteral("ExcludeFilters");
const QString kFtpFolder = QStringLiteral("FtpFolder");
const QString kLastFolder = QStringLiteral("LastFolder");
const QString kLibraryPaths = QStringLiteral("LibraryPaths");
const QString kProjectContext = QStringLiteral("ProjectContext");
const QString kBrowseFolder = QStringLiteral("BrowseFolder");
const QString kTemporary = QStringLiteral("Temporary");

// Both are empty until the first SetCurrentProject. ReadProject refuses an empty name, so lookups
// made before then find no project.
QString currentName;
TProjectFolder currentProject;

// Plain concatenation: no separator is added, so the base folder has to end in one.
QString dataFile(const char *Name)
{
    return foundation::AppFolders.Base + QLatin1String(Name);
}

// A root as stored by older versions may carry backslashes or a trailing
// separator; both are read into the one form every comparison expects.
QString normalFolder(const QString &Path)
{
    if (Path.isEmpty())
        return Path;
    // cleanPath converts only the platform's own separators, so backslashes are replaced by hand
    // to work everywhere: "/www\site/" becomes "/www/site".
    QString p = QDir::cleanPath(QString(Path).replace(u'\\', u'/'));
    // The length check keeps a lone "/" from becoming empty. A drive root "C:/" does come out as
    // "C:"; IsBelowFolder adds the slash back when it compares.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

// Writes a data file and tells the user when it could not: a project that
// silently failed to save would be gone at the next start.
bool save(foundation::TMemDataFile &File)
{
    try {
        // UpdateFile reports failure by throwing; the exception is turned into a result here so
        // that callers such as RenameProject can stop before touching anything else.
        File.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        foundation::ShowMessage(QStringLiteral("The project list could not be saved: %1")
                                    .arg(QString::fromLocal8Bit(e.what())),
                                foundation::MessageKind::Error);
        return false;
    }
}

// An empty base folder counts as failure before anything is created; otherwise the data files
// would be written relative to the working directory.
bool ensureDataFolder()
{
    return !foundation::AppFolders.Base.isEmpty() &&
           foundation::ForceFolders(foundation::AppFolders.Base);
}

} // namespace

QString ProjectsFileName()
{
    return dataFile("projects.ini");
}
QString ProjectColorsFileName()
{
    return dataFile("projects_colors.ini");
}
QString PublishFileName()
{
    return dataFile("publish.ini");
}
QString ProjectUploadFileName()
{
    return dataFile("projects_upload.ini");
}

// Nothing is escaped, so an item must not contain "|": "a|b" would come back from SplitProjectList
// as two items.
QString JoinProjectList(const foundation::TStringArray &Items)
{
    return Items.join(u'|');
}

foundation::TStringArray SplitProjectList(const QString &Value)
{
    return foundation::SplitByChar(Value, u'|');
}

// An ini value has to stay on one line, so each line break is stored as "|||": "a\r\nb\nc" becomes
// "a|||b|||c".
QString EncodeProjectContext(const QString &Text)
{
    QString s = Text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("|||"));
    // Text typed here has bare line feeds; they are line breaks all the same.
    s.replace(u'\n', QStringLiteral("|||"));
    // A carriage return still here had no line feed after it; it is dropped, not counted as a
    // break.
    s.remove(u'\r');
    return s;
}

// Every break comes back as CR LF, whichever form was typed, and a "|||" that was in the text
// itself also reads as a break.
QString DecodeProjectContext(const QString &Value)
{
    return QString(Value).replace(QStringLiteral("|||"), QStringLiteral("\r\n"));
}

bool IsBelowFolder(const QString &Path, const QString &Root)
{
    const QString root = normalFolder(Root);
    if (root.isEmpty())
        return false;
    const QString path = QDir::fromNativeSeparators(Path);
    // The added slash keeps "/www/site2/a" from counting as below "/www/site". The length check
    // rules out the root written with a trailing slash: "/www/site/" has 10 characters, which is
    // not more than 9 + 1.
    return path.startsWith(root == u'/' ? root : root + u'/') && path.size() > root.size() + 1;
}

QString RelativeToRoot(const QString &Path, const QString &Root)
{
    if (!IsBelowFolder(Path, Root))
        return QString();
    const QString root = normalFolder(Root);
    // With the root "/www/site" (9 characters), "/www/site/css/a.css" is cut from position 10 and
    // gives "css/a.css".
    return QDir::fromNativeSeparators(Path).mid(root == u'/' ? 1 : root.size() + 1);
}

void ListProjectNames(QStringList &Strings)
{
    Strings.clear();
    try {
        const foundation::TMemDataFile file(ProjectsFileName());
        file.ReadSections(Strings);
    } catch (...) {
        // An unreadable list reads as an empty one; writing makes it again.
    }
    // The sort goes by letter case, so "Zeta" comes before "alpha".
    Strings.sort();
}

QStringList ProjectNames()
{
    QStringList names;
    ListProjectNames(names);
    return names;
}

// A list that cannot be read counts as not holding the project.
bool ProjectExists(const QString &Name)
{
    try {
        const foundation::TMemDataFile file(ProjectsFileName());
        return file.SectionExists(Name);
    } catch (...) {
        return false;
    }
}

// Loaded is cleared first and set only after the last key has been read. On failure the other
// fields may hold old or partly read values, so callers must go by the result or by Loaded.
bool ReadProject(const QString &Name, TProjectFolder &Project)
{
    Project.Loaded = false;
    if (Name.isEmpty())
        return false;
    try {
        const foundation::TMemDataFile file(ProjectsFileName());
        if (!file.SectionExists(Name))
            return false;
        Project.RootFolder = normalFolder(
            foundation::ExpandPortablePath(file.ReadString(Name, kRootFolder, QString())));
        Project.FileTypes = file.ReadString(Name, kFileTypes, QString());
        Project.ExcludeFilters =
            SplitProjectList(file.ReadString(Name, kExcludeFilters, QString()));
        Project.FtpFolder = file.ReadString(Name, kFtpFolder, QString());
        // WriteProjectRecord stores this relative to the root, and empty for the root itself. With
        // the root "/www/site", "css" gives "/www/site/css", while an empty value gives
        // "/www/site/" with a trailing slash.
        const QString last =
            QDir::fromNativeSeparators(file.ReadString(Name, kLastFolder, QString()));
        // Older stores kept the folder absolute; one inside the root is still good.
        Project.LastFolder = QDir::isAbsolutePath(last) && IsBelowFolder(last, Project.RootFolder)
                                 ? last
                                 : Project.RootFolder + u'/' + last;
        // Only a missing key falls back to the root below; a key stored empty is left as it is.
        Project.LibraryPaths = SplitProjectList(file.ReadString(Name, kLibraryPaths, QString()));
        // Projects written before library paths existed index their root.
        if (!file.ValueExists(Name, kLibraryPaths) && !Project.RootFolder.isEmpty())
            Project.LibraryPaths = {Project.RootFolder};
        Project.ProjectContext = DecodeProjectContext(file.ReadString(Name, kProjectContext, {}));
        Project.AssetsBrowseDir =
            file.ValueExists(Name, kBrowseFolder)
                ? foundation::ExpandPortablePath(file.ReadString(Name, kBrowseFolder, QString()))
                : Project.RootFolder;
    } catch (...) {
        return false;
    }
    Project.Loaded = true;
    return true;
}

// Differs from UpdateProject in noting the name as just created, for manageProjects to pick up
// after its dialog, and in always writing the Temporary key.
void WriteProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                  const QString &ExcludeFilters, const QString &FtpFolder,
                  const QString &LibraryPaths, const QString &ProjectContext, bool Temporary)
{
    LastCreatedProjectName() = Name;
    UpdateProject(Name, RootFolder, FileTypes, ExcludeFilters, FtpFolder, LibraryPaths,
                  ProjectContext, Temporary);
}

void UpdateProject(const QString &Name, const QString &RootFolder, const QString &FileTypes,
                   const QString &ExcludeFilters, const QString &FtpFolder,
                   const QString &LibraryPaths, const QString &ProjectContext,
                   std::optional<bool> Temporary)
{
    if (!ensureDataFolder())
        return;
    // The whole file is loaded and only these keys change, so other projects and the keys not
    // named here survive the save.
    foundation::TMemDataFile file(ProjectsFileName());
    file.WriteString(Name, kRootFolder, RootFolder);
    file.WriteString(Name, kFileTypes, FileTypes);
    file.WriteString(Name, kExcludeFilters, ExcludeFilters);
    file.WriteString(Name, kFtpFolder, FtpFolder);
    file.WriteString(Name, kLibraryPaths, LibraryPaths);
    file.WriteString(Name, kProjectContext, ProjectContext);
    // The browse folder returns to the root, so one kept by SaveProjectBrowseFolder lasts only
    // until the next update.
    file.WriteString(Name, kBrowseFolder, RootFolder);
    if (Temporary)
        file.WriteBool(Name, kTemporary, *Temporary);
    save(file);
}

// The counterpart of ReadProject: it takes decoded values and encodes them itself, unlike
// UpdateProject. Every field overwrites its key, so pass a record that was read in full. Temporary
// is left alone.
void WriteProjectRecord(const QString &Name, const TProjectFolder &Project)
{
    if (Name.isEmpty() || !ensureDataFolder())
        return;
    foundation::TMemDataFile file(ProjectsFileName());
    file.WriteString(Name, kRootFolder, foundation::MakePortablePath(Project.RootFolder));
    file.WriteString(Name, kFileTypes, Project.FileTypes);
    file.WriteString(Name, kExcludeFilters, JoinProjectList(Project.ExcludeFilters));
    file.WriteString(Name, kFtpFolder, Project.FtpFolder);
    // Both sides are normalised because ReadProject returns the root with a trailing slash when
    // nothing was stored. Stored as empty, the last folder follows the root if that changes.
    const QString last = normalFolder(Project.LastFolder);
    file.WriteString(Name, kLastFolder,
                     last == normalFolder(Project.RootFolder)
                         ? QString()
                         : foundation::GetRelativeToFolder(Project.RootFolder, last));
    file.WriteString(Name, kLibraryPaths, JoinProjectList(Project.LibraryPaths));
    file.WriteString(Name, kProjectContext, EncodeProjectContext(Project.ProjectContext));
    file.WriteString(Name, kBrowseFolder, foundation::MakePortablePath(Project.AssetsBrowseDir));
    save(file);
}

void SaveProjectBrowseFolder(const QString &Name, const QString &Folder)
{
    if (Name.isEmpty() || !ensureDataFolder())
        return;
    foundation::TMemDataFile file(ProjectsFileName());
    file.WriteString(Name, kBrowseFolder, foundation::MakePortablePath(Folder));
    save(file);
}

void DeleteProject(const QString &Name)
{
    try {
        foundation::TMemDataFile file(ProjectsFileName());
        file.EraseSection(Name);
        save(file);
        foundation::TMemDataFile publish(PublishFileName());
        // The publish file is rewritten only when it holds something for this project.
        if (publish.SectionExists(Name)) {
            publish.EraseSection(Name);
            save(publish);
        }
    } catch (...) {
    }
    // Outside the try block, so the library file is removed even when a data file could not be
    // read.
    language::DeleteProjectPhpLibFile(Name);
}

// The current project name is not changed here; a caller that renames the current project has to
// switch to the new name, as afterEdit does.
void RenameProject(const QString &OldName, const QString &NewName)
{
    if (OldName == NewName)
        return;
    foundation::TMemDataFile file(ProjectsFileName());
    file.RenameSection(OldName, NewName);
    // If the list was not saved, the project still has its old name on disk; moving the library
    // file and upload record would part them from it.
    if (!save(file))
        return;
    language::RenameProjectPhpLibFile(OldName, NewName);
    // What was published stays published under the new name.
    try {
        RenameProjectUploads(OldName, NewName);
    } catch (const std::exception &e) {
        foundation::ShowMessage(QStringLiteral("The upload record could not be saved: %1")
                                    .arg(QString::fromLocal8Bit(e.what())),
                                foundation::MessageKind::Error);
    }
}

QString CurrentProjectName()
{
    return currentName;
}

const TProjectFolder &CurrentProject()
{
    return currentProject;
}

// One shared slot, handed out by reference: WriteProject fills it, and whoever takes the name must
// clear it or it will be taken again.
QString &LastCreatedProjectName()
{
    static QString name;
    return name;
}

// An empty or unknown name selects no project: the record stays at its defaults with Loaded false.
// Name and record are set before the language calls, since the language's hook asks for the
// current project by CurrentProjectName.
void SetCurrentProject(const QString &Name)
{
    currentName = Name;
    // ReadProject leaves the fields alone when it finds no such project, so without this reset the
    // previous project's folders would remain.
    currentProject = TProjectFolder();
    ReadProject(Name, currentProject);
    language::ResetLibraryItemCaches();
    // The files are scanned again only when the upgrade call returns true, and neither step runs
    // for a project that was not read.
    if (currentProject.Loaded && language::UpgradeLibraryDatabase(Name))
        language::ScanProjectFiles(Name, currentProject.FileTypes,
                                   JoinProjectList(currentProject.LibraryPaths), QString(),
                                   currentProject.ExcludeFilters, currentProject.RootFolder, false);
    // New files of the project are opened and saved from its folder.
    if (currentProject.Loaded)
        documents::SetFileDialogFolder(currentProject.RootFolder);
}

void GetCurrentProjectFtpFolder(QString &Folder)
{
    TProjectFolder p;
    Folder = ReadProject(currentName, p) ? p.FtpFolder : QString();
}

void LoadProjectColors(const QString &Name, QString &Colors)
{
    Colors.clear();
    if (Name.isEmpty())
        return;
    try {
        const foundation::TMemDataFile file(ProjectColorsFileName());
        QStringList lines;
        file.ReadSectionValues(Name, lines);
        for (const QString &l : std::as_const(lines))
            Colors += l + u'\n';
    } catch (...) {
    }
}

namespace {

// The extensions of the HTML, CSS and PHP rows of the file type table, as
// the user configured them.
QString colorFileExtensions()
{
    QStringList lists;
    for (const foundation::TSupportedFileType &t : std::as_const(foundation::SupportedFileTypes))
        if (t.DocType == 1 || t.DocType == 3 || t.DocType == 9)
            lists << t.Extensions;
    // Used only when no row of the table matched; comma-separated like the joined rows, so the
    // caller gets one form either way.
    if (lists.isEmpty())
        lists << QStringLiteral(
            "htm,html,htt,hta,cfm,sgm,sgml,shtm,shtml,stm,stml,pht,phtml,xhtml,vue,css,php,inc,"
            "class");
    return lists.join(u',');
}

} // namespace

// Cancelled works both ways: it is reset here, then watched while events are handled, so the
// caller's Stop can set it in mid-scan. After a stop Colors is empty and the stored list is
// unchanged, because nothing is erased until the scan is complete.
void ScanProjectColors(const QString &Name, bool &Cancelled, QString &Colors)
{
    Colors.clear();
    if (Name.isEmpty())
        return;
    Cancelled = false;
    TProjectFolder p;
    if (!ReadProject(Name, p) || p.RootFolder.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The window stays live throughout, so that Stop is seen at once:
    // handing events on every few dozen milliseconds costs the scan nothing.
    QElapsedTimer pump;
    const auto keepAlive = [&pump] {
        // The timer starts out invalid, so the first call handles events at once. It restarts
        // after they are handled, so the 50 ms do not include the time they took.
        if (!pump.isValid() || pump.elapsed() >= 50) {
            QCoreApplication::processEvents();
            pump.start();
        }
    };
    QStringList files;
    int rejected = 0;
    foundation::FindFiles(
        p.RootFolder, p.FileTypes, true, Cancelled, files, true, rejected, {},
        [&keepAlive](bool &) { keepAlive(); }, p.ExcludeFilters);
    const QString extensions = colorFileExtensions();
    QStringList colors;
    for (const QString &f : std::as_const(files)) {
        if (Cancelled)
            break;
        if (!foundation::FileMatchesExtensions(extensions, f))
            continue;
        // The collector starts its list afresh for every text.
        QStringList found;
        language::CollectCssColors(foundation::LoadTextFromFile(f), found);
        colors << found;
        colors.removeDuplicates();
        keepAlive();
    }
    // Restored before the Cancelled check: override cursors stack, and returning first would leave
    // the wait cursor on.
    QGuiApplication::restoreOverrideCursor();
    if (Cancelled)
        return;
    colors.sort();
    colors.removeDuplicates();
    if (!ensureDataFolder())
        return;
    foundation::TMemDataFile file(ProjectColorsFileName());
    // The old section goes first, so colours no longer used in the project disappear from the
    // list.
    file.EraseSection(Name);
    for (const QString &c : std::as_const(colors))
        file.WriteValue(Name, c);
    // Colors is filled only after a successful save, so the caller is never given a list that was
    // not stored.
    if (!save(file))
        return;
    for (const QString &c : std::as_const(colors))
        Colors += c + u'\n';
}

} // namespace publishing
