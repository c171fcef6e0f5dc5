/*
 * Settles where the program keeps its data, maps file extensions to document types, converts paths
 * between their stored, mirrored and URL forms, and builds the addresses of help pages.
 * InitAppFolders, InitSupportedFileTypes and LoadProductURLs fill shared globals, so code that
 * reads those globals earlier sees empty or default data. Portable paths go both ways through
 * ProgramMountPoint, which lets a stored path follow the program's drive to another mount point.
 * Backups take their target folder from TryGetMirroredFolder. Opening pages and splitting tool
 * lines go through callbacks in ShellServices.
 */
#include "foundation/global_folders.h"

#include "platform/Trash.h"

#include "foundation/datafiles.h"
#include "foundation/helpindex.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace foundation {

namespace {

QString withSlash(const QString &Folder)
{
    return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// Empty means no override, so ProgramMountPoint detects the mount point itself. MakePortablePath
// tests it too, and compares devices only while it is empty.
QString &mountPointOverride()
{
    static QString m;
    return m;
}

// With only /mnt/usb in existence, /mnt/usb/new/a.txt fails stat twice and then yields the device
// of /mnt/usb. Device is left untouched when the result is false.
bool deviceOf(const QString &Path, dev_t &Device)
{
    // A path that does not exist yet lies on the device of its nearest
    // existing folder.
    QString p = QDir::cleanPath(Path);
    while (!p.isEmpty()) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0) {
            Device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    return false;
}

bool hasNoDotDot(const QString &Relative)
{
    // Compares whole components: "a/../b" is refused while "a..b" passes, because two dots inside
    // a name do not climb.
    for (const QString &part : Relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

// ---------------------------------------------------------------------------
// Folders

bool ForceFolders(const QString &Folder)
{
    QString f = Folder;
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    if (f.isEmpty())
        return false;
    if (QFileInfo(f).isDir())
        return true;
    return QDir().mkpath(f);
}

bool FolderExists(const QString &Folder)
{
    return QFileInfo(Folder).isDir();
}

bool InitAppFolders(QString *Error)
{
    TAppFolders &f = AppFolders;
    // Problems are gathered rather than returned at once, so the remaining folders are still set
    // up and the user sees the reasons together.
    QStringList problems;
    auto secure = [&](const QString &Folder) {
        QString why;
        if (!platform::ensurePrivateFolder(Folder, &why))
            problems.append(why);
    };
    if (PortableMode) {
        f.Base = withSlash(platform::programFolder());
    } else {
        f.Base = withSlash(platform::dataFolder());
        secure(f.Base);
    }
    f.LayoutsFolder = f.Base + QStringLiteral("layouts/14.0/");
    f.SettingsFolder = f.Base + QStringLiteral("settings/");
    f.PluginsFolder = f.Base + QStringLiteral("plugins/");
    f.PluginsToInstallFolder = f.Base + QStringLiteral("plugins_to_install/");
    f.TemplatesFolder = f.Base + QStringLiteral("templates/");
    f.LogsFolder = f.Base + QStringLiteral("logs/");
    // Temporary files stay in the cache folder even in portable mode. The recovery folder lies
    // inside it and is just named here; no step of this function creates it.
    f.TempFolder = withSlash(platform::cacheFolder());
    f.RecoveryFolder = f.TempFolder + QStringLiteral("MZRecovery/");

    if (PortableMode)
        ForceFolders(f.SettingsFolder);
    else
        secure(f.SettingsFolder);
    // Comes after the settings folder is secured: mkpath makes missing parents with default
    // permissions, so the other order could create the settings folder without the private ones.
    ForceFolders(f.SettingsFolder + QStringLiteral("snippets/"));
    ForceFolders(f.LayoutsFolder);
    secure(f.TempFolder);
    SetSettingsFolder(f.SettingsFolder);

    const QStringList &switches = ShellServices().StartupSwitches;
    if (switches.contains(QStringLiteral("-loglibrary")) && ShellServices().SetLibraryScannerLog) {
        ForceFolders(f.LogsFolder);
        ShellServices().SetLibraryScannerLog(f.LogsFolder + QStringLiteral("library.log"));
    }
    if (switches.contains(QStringLiteral("-ftplog")))
        ForceFolders(f.LogsFolder);

    if (problems.isEmpty())
        return true;
    // Each writer checks its folder again before it writes, so nothing lands
    // in a folder another user controls; this only tells the user at once.
    const QString message = problems.join(QLatin1Char('\n'));
    if (Error)
        *Error = message;
    else
        ShowMessage(message, MessageKind::Error);
    return false;
}

// ---------------------------------------------------------------------------
// File types

int AddParserData(const QString &Name, TParserStylesAccess *Parser)
{
    // The returned index is the position of the new entry, which file types keep in
    // ParserDataIndex. Inserting or removing earlier entries would shift it.
    ParserList.append(TParserData{Name, QString(), Parser});
    return int(ParserList.size()) - 1;
}

void InitSupportedFileTypes()
{
    struct Row {
        const char *name;
        int docType;
        const char *extensions;
        bool separate;
    };
    // Extensions are written without dots or spaces, since FileMatchesExtensions splits at commas
    // and adds the dot itself. Order counts: if two rows shared an extension, GetDocTypeForFile
    // would take the later one.
    static const Row rows[] = {
        {"HTML", 1, "htm,html,htt,hta,cfm,sgm,sgml,shtm,shtml,stm,stml,pht,phtml,xhtml,vue", true},
        {"CSS", 3, "css", true},
        {"SASS", 19, "scss,sass", false},
        {"LESS", 20, "less", false},
        {"JavaScript", 4, "js,json,jsx,mjs,cjs", true},
        {"PHP", 9, "php,inc,class", true},
        {"XML", 2, "xml,xsd,xsl,xslt", true},
        {"Text", 7, "txt,ini,inf,log,bat", true},
        {"SVG", 22, "svg", true},
        {"Markdown", 23, "md,markdown,mdown,mkd,mkdn", true},
    };
    // Both lists are emptied together, so a second call makes no duplicates and the indexes start
    // at 0 again: HTML gets parser entry 0, CSS 1, SASS 2.
    SupportedFileTypes.clear();
    ParserList.clear();
    for (const Row &r : rows) {
        TSupportedFileType t;
        t.Name = QString::fromLatin1(r.name);
        t.Extensions = QString::fromLatin1(r.extensions);
        t.DocType = r.docType;
        t.SeparateAssoc = r.separate;
        t.ParserDataIndex = AddParserData(t.Name, nullptr);
        SupportedFileTypes.append(t);
    }
}

bool FileMatchesExtensions(const QString &ExtList, const QString &FileName)
{
    // Separators of both kinds count, so a dot in a folder name is not taken for an extension: in
    // "site.d/readme" the dot at 4 lies before the slash at 6 and the extension is empty.
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > slash ? FileName.mid(dot).toLower().trimmed() : QString();
    if (ext.isEmpty() && ExtList.contains(QLatin1String("<none>")))
        return true;
    if (ext.isEmpty())
        return false;
    for (const QString &item : ExtList.split(QLatin1Char(',')))
        if (ext == QLatin1Char('.') + item.toLower())
            return true;
    return false;
}

int GetDocTypeForFile(const QString &FileName)
{
    // Zero stands for no match. The loop has no break, so the last matching row decides; "a.scss"
    // gives 19.
    int docType = 0;
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (FileMatchesExtensions(t.Extensions, FileName))
            docType = t.DocType;
    return docType;
}

QString GetSupportedTypeName(int DocType)
{
    QString name = QStringLiteral("default");
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (t.DocType == DocType)
            name = t.Name;
    return name;
}

int GetDocTypeByName(const QString &Name)
{
    int docType = 0;
    for (const TSupportedFileType &t : SupportedFileTypes)
        if (t.Name == Name)
            docType = t.DocType;
    return docType;
}

// ---------------------------------------------------------------------------
// Paths

std::optional<QString> TryGetMirroredFolder(const QString &Path)
{
    QString s = Path;
    if (IsFtpFileName(s)) {
        // The first five characters give way to "ftp.", which sets remote sites apart from local
        // folders. With "Site|/www/a.css" left after them, the steps give "ftp.Site\/www/a.css",
        // then "ftp.Site\www/a.css", and "ftp.Site/www/" in the end.
        s = QStringLiteral("ftp.") + s.mid(5);
        s.replace(QLatin1Char('|'), QLatin1Char('\\'));
        s.replace(QLatin1String("\\/"), QLatin1String("\\"));
    }
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype last = s.lastIndexOf(QLatin1Char('/'));
    if (last < 0)
        return QString();
    s = s.left(last + 1);
    // A drive ("C:/") loses its colon and a root its slash: the result is
    // always relative to the folder it is put under.
    s.replace(QLatin1String(":/"), QLatin1String("/"));
    // Dropping empty parts removes a leading slash, so "/home/u/a.css" gives "home/u/" and
    // "C:/web/a.css" gives "C/web/".
    QStringList parts = s.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    // Tested after backslashes have become slashes, so a ".." between either kind of separator is
    // refused.
    if (!hasNoDotDot(parts.join(QLatin1Char('/'))))
        return std::nullopt;
    if (parts.isEmpty())
        return QString();
    return parts.join(QLatin1Char('/')) + QLatin1Char('/');
}

QString GetMirroredFolder(const QString &Path)
{
    return TryGetMirroredFolder(Path).value_or(QString());
}

bool BackupBeforeSave(const QString &FileName, QString *Error)
{
    // A file that does not exist yet has no earlier contents to keep, so a first save goes ahead
    // without a copy.
    if (!Options.Files.Backups || !QFileInfo(FileName).isFile())
        return true;
    auto fail = [&](const QString &why) {
        const QString message =
            QStringLiteral("The backup copy of %1 could not be made: %2").arg(FileName, why);
        // A caller that does not take the message still lets the user know.
        if (Error)
            *Error = message;
        else
            ShowMessage(message, MessageKind::Warning);
        return false;
    };
    QString target;
    const QString backupDir = Options.Files.BackupDir;
    // A BackupDir that is set but missing is not created; the copy then goes beside the file, as
    // with no BackupDir.
    if (!backupDir.isEmpty() && FolderExists(backupDir)) {
        const auto mirrored = TryGetMirroredFolder(FileName);
        if (!mirrored)
            return fail(QStringLiteral("the file name leads outside the backup folder"));
        // Mirroring the source folder keeps files of one name apart: with "/bak" as BackupDir,
        // "/home/u/web/a.css" goes to "/bak/home/u/web/a.css".
        const QString folder = withSlash(backupDir) + *mirrored;
        if (!ForceFolders(folder))
            return fail(QStringLiteral("the folder %1 cannot be created").arg(folder));
        target = folder + QFileInfo(FileName).fileName();
    } else {
        target = FileName + QStringLiteral(".bak");
    }
    QString error;
    if (!platform::copyFileChecked(FileName, target, &error))
        return fail(error);
    return true;
}

bool DeleteToRecycleBin(const QString &FileName, QString *Error)
{
    // Our own: the trash info must carry the path URL-escaped, or a file
    // manager cannot put back a name with "%" or non-ASCII characters in it.
    return platform::moveToTrash(FileName, nullptr, Error);
}

void SetProgramMountPointOverride(const QString &MountPoint)
{
    mountPointOverride() = MountPoint;
}

QString ProgramMountPoint()
{
    if (!mountPointOverride().isEmpty())
        return mountPointOverride() == QLatin1String("/") ? QString() : mountPointOverride();
    // Symbolic links are resolved first, so the climb follows the real folders. A missing program
    // folder gives an empty path.
    QString path = QFileInfo(platform::programFolder()).canonicalFilePath();
    dev_t device{};
    if (path.isEmpty() || !deviceOf(path, device))
        return QString();
    // Climbs while the parent is on the same device. For "/media/usb/app", with "/media" on
    // another device, it moves to "/media/usb" and stops there.
    for (;;) {
        const QString parent = QFileInfo(path).path();
        dev_t parentDevice{};
        if (parent == path || !deviceOf(parent, parentDevice) || parentDevice != device)
            break;
        path = parent;
    }
    return path == QLatin1String("/") ? QString() : path;
}

QString MakePortablePath(const QString &Path)
{
    // Relative paths, and those already in the "%SELF%" form, do not start with a slash and come
    // back unchanged, so converting twice does no harm.
    if (!PortableMode || !Path.startsWith(QLatin1Char('/')))
        return Path;
    const QString mount = ProgramMountPoint();
    // The slash in the comparison keeps "/media/usb2/a" from counting as part of "/media/usb". For
    // the root, mount is empty and this test is passed over.
    if (!mount.isEmpty() && Path != mount && !Path.startsWith(mount + QLatin1Char('/')))
        return Path;
    dev_t programDevice{}, pathDevice{};
    // A path below the mount point may still lie on another file system mounted deeper, above all
    // when the program is on the root. Such a path would not move with the program and stays
    // absolute. An override need not name a real mount point, so devices are not compared then.
    if (mountPointOverride().isEmpty() &&
        (!deviceOf(platform::programFolder(), programDevice) || !deviceOf(Path, pathDevice) ||
         programDevice != pathDevice))
        return Path;
    // With the mount point "/media/usb", 10 characters, "/media/usb/web/a.css" becomes
    // "%SELF%:/web/a.css".
    return QStringLiteral("%SELF%:") + Path.mid(mount.size());
}

QString ExpandPortablePath(const QString &Path)
{
    if (!Path.startsWith(QLatin1String("%SELF%")))
        return Path;
    // Seven characters are the marker and its colon. "%SELF%:/web/a.css" leaves "/web/a.css",
    // which then follows the present mount point, or stands alone when that is the root.
    QString rest = Path.mid(7);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ProgramMountPoint() + rest;
}

namespace {

void convertPaths(QStringList &Strings, bool ValuesOnly, QString (*convert)(const QString &))
{
    for (QString &line : Strings) {
        if (!ValuesOnly) {
            line = convert(line);
            continue;
        }
        // Splits at the first "=", so a path may itself contain that sign. Lines without one have
        // no value and stay as they are.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            line = line.left(eq + 1) + convert(line.mid(eq + 1));
    }
}

void convertToolPaths(QStringList &List, QString (*convert)(const QString &))
{
    const auto &item = ShellServices().GetCommaTextItem;
    for (QString &line : List) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString value = line.mid(eq + 1);
        // Rebuilds the value from its items 0 to 2, with the program in item 1 converted.
        // GetCommaTextItem has to be set before such a line is reached.
        const QStringList items = {item(value, 0), convert(item(value, 1)), item(value, 2)};
        line = line.left(eq + 1) + JoinCommaText(items);
    }
}

} // namespace

void MakePortablePaths(QStringList &Strings, bool ValuesOnly)
{
    convertPaths(Strings, ValuesOnly, &MakePortablePath);
}

void ExpandPortablePaths(QStringList &Strings, bool ValuesOnly)
{
    convertPaths(Strings, ValuesOnly, &ExpandPortablePath);
}

void MakePortableToolPaths(QStringList &List)
{
    convertToolPaths(List, &MakePortablePath);
}

void ExpandPortableToolPaths(QStringList &List)
{
    convertToolPaths(List, &ExpandPortablePath);
}

QString GetDocumentRelativePath(const QString &FileName)
{
    // With no callback or no active document, just the slashes change. With "/site/css/a.css"
    // active, "/site/img/b.png" becomes "../img/b.png".
    const auto &active = DocumentServices().GetActiveFileName;
    const QString activeFile = active ? active() : QString();
    QString rel = FileName;
    if (!activeFile.isEmpty())
        rel = QDir(QFileInfo(activeFile).path()).relativeFilePath(FileName);
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return rel;
}

QString MapPathToURL(const QString &Path)
{
    QString result = Path;
    QString working = Path;
    if (Path.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive))
        working.replace(QLatin1Char('|'), QLatin1Char('/'));
    const QString lowered = working.toLower();
    for (const QString &line : ShellServices().FolderMappingList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString prefix = line.left(eq);
        if (!lowered.startsWith(prefix.toLower()))
            continue;
        QString mapped = working;
        // The prefix is compared in lower case but cut from the unlowered path, so the rest keeps
        // its case: the mapping "/srv/web=/site" turns "/SRV/web/Img/A.png" into
        // "/site/Img/A.png". The loop goes on, so the last fitting line wins, not the longest
        // prefix.
        mapped.replace(0, prefix.size(), line.mid(eq + 1));
        mapped.replace(QLatin1Char('\\'), QLatin1Char('/'));
        result = mapped;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Browsers, help and product pages

TBrowserPaths DetectBrowserPaths(bool UseDefaultNames)
{
    TBrowserPaths p;
    // Sets the fallback first and lets the first name found on the search path replace it, so the
    // names stand in order of preference. Without UseDefaultNames, a browser that is not found is
    // left empty.
    auto find = [&](QString &out, const char *defaultName,
                    std::initializer_list<const char *> names) {
        out = UseDefaultNames ? QString::fromLatin1(defaultName) : QString();
        for (const char *n : names) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(n));
            if (!found.isEmpty()) {
                out = found;
                return;
            }
        }
    };
    // There is no Internet Explorer here; its name stays the default.
    p.IE = UseDefaultNames ? QStringLiteral("iexplore.exe") : QString();
    find(p.Firefox, "firefox", {"firefox", "firefox-esr"});
    find(p.Opera, "opera", {"opera"});
    find(p.Chrome, "google-chrome", {"google-chrome", "google-chrome-stable", "chromium"});
    find(p.Edge, "microsoft-edge", {"microsoft-edge", "microsoft-edge-stable"});
    return p;
}

void SetIEFeatureKeys()
{
    static const char base[] = "\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
    // The values are named after the program's executable file. A key that does not open is
    // skipped, and a standard exception ends the attempt without any sign to the caller.
    try {
        TRegistryAPI reg(false);
        if (reg.OpenKey(QString::fromLatin1(base) + QStringLiteral("FEATURE_BROWSER_EMULATION\\"),
                        true))
            reg.WriteInteger(programFileName(), 11000);
        if (reg.OpenKey(QString::fromLatin1(base) +
                            QStringLiteral("FEATURE_DISABLE_NAVIGATION_SOUNDS\\"),
                        true))
            reg.WriteInteger(programFileName(), 1);
        reg.Flush();
    } catch (const std::exception &) {
    }
}

QString HTMLElementHelpURL(const QString &Tag)
{
    return QStringLiteral("https://developer.mozilla.org") +
           (Tag.isEmpty() ? QStringLiteral("/en-US/docs/Web/HTML/Reference")
                          : QStringLiteral("/en-US/docs/Web/HTML/Element/") + Tag);
}

QString CSSPropertyHelpURL(const QString &Name)
{
    return QStringLiteral("https://developer.mozilla.org") +
           (Name.isEmpty() ? QStringLiteral("/en-US/docs/CSS/CSS_Reference")
                           : QStringLiteral("/en-US/docs/CSS/") + Name);
}

QString SassFunctionHelpURL(const QString &Name)
{
    return QStringLiteral("https://sass-lang.com/documentation/Sass/Script/Functions.html#") +
           Name + QStringLiteral("-instance_method");
}

void OpenHTMLElementHelp(const QString &Tag)
{
    ShellServices().OpenUrl(HTMLElementHelpURL(Tag));
}
void OpenCSSPropertyHelp(const QString &Name)
{
    ShellServices().OpenUrl(CSSPropertyHelpURL(Name));
}
void OpenSassFunctionHelp(const QString &Name)
{
    ShellServices().OpenUrl(SassFunctionHelpURL(Name));
}

QString HelpTopicURL(const QString &Page)
{
    QString base = ProductURLs.strURLHelp;
    // An address written with or without its last slash gives the same result. An empty one gets
    // no slash, so Page then comes back alone.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + Page;
}

void OpenHelpTopic(const QString &Page)
{
    ShellServices().OpenUrl(HelpTopicURL(Page));
}

bool HtmlHelpKeyword(const QString &HelpFile, const QString &Keyword)
{
    return ShowHelpKeyword(HelpFile, Keyword);
}

void LoadProductURLs()
{
    const QString file = platform::programFolder() + QStringLiteral("/data/product.dat");
    if (!QFileInfo::exists(file))
        return;
    try {
        TMemDataFile data(file);
        const QString s = QStringLiteral("URL");
        TProductURLs &u = ProductURLs;
        // The present address is offered as the default of the read. When an EDataFileError comes
        // part way, entries assigned before it keep their new values and the rest their old ones.
        u.strURLGeneral = data.ReadString(s, QStringLiteral("strURLGeneral"), u.strURLGeneral);
        u.strURLSupport = data.ReadString(s, QStringLiteral("strURLSupport"), u.strURLSupport);
        u.strURLForum = data.ReadString(s, QStringLiteral("strURLForum"), u.strURLForum);
        u.strURLCompany = data.ReadString(s, QStringLiteral("strURLCompany"), u.strURLCompany);
        u.strURLHelp = data.ReadString(s, QStringLiteral("strURLHelp"), u.strURLHelp);
        u.strURLTwitter = data.ReadString(s, QStringLiteral("strURLTwitter"), u.strURLTwitter);
    } catch (const EDataFileError &) {
    }
}

} // namespace foundation
