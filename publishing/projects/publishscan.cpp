/*
 * Lists a project's local files for publishing, keeps a record of uploads for each destination,
 * and decides which chosen files may be sent. ListPublishFiles walks the project and the dropped
 * items into rows and joins upload times and sizes to them by key. RecordProjectUploads writes
 * those entries from a transfer's results. Reader and writer alike first move a project's
 * undivided record to its current destination. The key ties these parts together: a relative path
 * with backslashes, looked up in lower case. CheckPublishableFiles tests files against the root
 * and the exclusions, and FilesNotCompleted matches results back to the files requested.
 */
#include "publishing/projects/publishscan.h"

#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "publishing/projects/projects.h"
#include "publishing/ftp/remotepaths.h"
#include "publishing/remote/ftpremote.h"
#include "publishing/sites/ftp_lib.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace publishing {

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kDateFilter = QStringLiteral("DateFilter");
const QString kAutoSelect = QStringLiteral("AutoSelectUnpublished");

QString withSep(const QString &Folder)
{
    return Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

// A given destination wins. An empty one is worked out from the project's stored remote folder,
// and the result is still empty when the project has none.
QString destinationOf(const QString &ProjectName, const QString &Destination)
{
    return Destination.isEmpty() ? ProjectDestination(ProjectName) : Destination;
}

QString toKeyForm(QString S)
{
    return S.replace(u'/', u'\\');
}

// Resolves symbolic links of a file below a folder, asking the file system
// once per folder: a 20,000-file tree has far fewer folders than files.
class TCanonicalNames {
public:
    // A path that is itself a link is resolved on its own. For other files only the folder is
    // resolved and the name is put back: with /p/a linking to /q, /p/a/x.css gives /q/x.css. An
    // empty result means the path could not be resolved. Path needs "/" separators.
    QString Of(const QString &Path)
    {
        const QFileInfo info(Path);
        if (info.isSymLink())
            return info.canonicalFilePath();
        const qsizetype slash = Path.lastIndexOf(u'/');
        const QString folder = Path.left(slash);
        auto it = FFolders.constFind(folder);
        // A failed lookup is stored too, as an empty string, so a folder that cannot be resolved
        // is also asked for only once.
        if (it == FFolders.constEnd())
            it = FFolders.insert(
                folder,
                QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder).canonicalFilePath());
        return it->isEmpty() ? QString() : *it + Path.mid(slash);
    }

private:
    // Folder as spelled in the path, to its resolved form. Entries are not refreshed, so an object
    // should serve one scan or check and no longer.
    QHash<QString, QString> FFolders;
};

// Adds a row if Full is still a file; anything else, such as a file gone since the walk, is left
// out. Full must start with Base, because FileName is cut off by length, not by comparison:
// /p/css/a.css with base /p gives FileName css/a.css and Folder css/.
void addRow(QList<TMyFileRec> &Rows, const QString &Full, const QString &Base)
{
    const QFileInfo info(Full);
    if (!info.isFile())
        return;
    TMyFileRec r;
    r.FullName = Full;
    r.BaseDir = withSep(Base);
    r.FileName = Full.mid(r.BaseDir.size());
    const qsizetype slash = r.FileName.lastIndexOf(u'/');
    r.Folder = slash >= 0 ? r.FileName.left(slash + 1) : QString();
    const QDateTime modified = info.lastModified();
    // A date the packed form cannot hold counts as changed now.
    r.DateModified = DateTimeToDos(modified.isValid() ? modified : QDateTime::currentDateTime());
    // Left at 0, the row could never be newer than a recorded upload, and Unpublished would miss
    // it by date.
    if (r.DateModified == 0)
        r.DateModified = DateTimeToDos(QDateTime::currentDateTime());
    r.Size = info.size();
    Rows << r;
}

// Day and week are spans of 24 and 168 hours back from Now, not calendar days; the month is a
// calendar month. Other filters give an invalid date. pdfUnpublished is one of them, since it
// depends on the upload record and is applied at the end of ListPublishFiles.
QDateTime minimumDate(int Filter, const QDateTime &Now)
{
    switch (Filter) {
    case pdfToday:
        return Now.addSecs(-24 * 3600);
    case pdfWeek:
        return Now.addSecs(-168 * 3600);
    case pdfMonth:
        return Now.addMonths(-1);
    default:
        return {};
    }
}

} // namespace

// Packs the fields from the year in the high bits down to the seconds, so comparing two results as
// numbers compares the times. 2024-03-05 14:30:10 is stored as 44, 3, 5, 14, 30 and 5. Seconds are
// halved, so 10 and 11 pack alike. A year that does not fit the range gives 0.
qint64 DateTimeToDos(const QDateTime &Time)
{
    const QDateTime local = Time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return 0;
    // Each field is widened before the shift: 127 for the year 2107, shifted by 25 bits, would
    // overflow a 32-bit int.
    return (qint64(d.year() - 1980) << 25) | (qint64(d.month()) << 21) | (qint64(d.day()) << 16) |
           (qint64(t.hour()) << 11) | (qint64(t.minute()) << 5) | qint64(t.second() / 2);
}

// Reverses the packing; the result is local time with an even number of seconds. Bits that form no
// real date or time, such as month 0 or hour 25, give an invalid value, which readUploadSection
// uses to drop such entries.
QDateTime DosToDateTime(qint64 Dos)
{
    if (Dos <= 0)
        return {};
    const QDate d(int((Dos >> 25) & 0x7F) + 1980, int((Dos >> 21) & 0x0F), int((Dos >> 16) & 0x1F));
    const QTime t(int((Dos >> 11) & 0x1F), int((Dos >> 5) & 0x3F), int(Dos & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

// Subfolder "sub" and FileName "css/a.css" give sub\css\a.css. Case is kept, so code that looks up
// a record has to lower it first.
QString TMyFileRec::Key(const QString &Subfolder) const
{
    return toKeyForm(Subfolder.isEmpty() ? FileName : withSep(Subfolder) + FileName);
}

// The order of steps matters: the project tree, the dropped items, removal of skipped files, the
// join with the upload record, and last the unpublished filter, which needs the joined values. A
// project folder that does not exist adds no rows, but the dropped items are still listed.
QList<TMyFileRec> ListPublishFiles(const TPublishScan &Scan, bool &Cancel)
{
    QList<TMyFileRec> rows;
    const QString root = Scan.ProjectFolder.isEmpty()
                             ? QString()
                             : QDir::cleanPath(QDir::fromNativeSeparators(Scan.ProjectFolder));
    if (root.isEmpty() && Scan.DroppedItems.isEmpty())
        return rows;
    const QDateTime now = Scan.Now.isValid() ? Scan.Now : QDateTime::currentDateTime();
    const QDateTime minDate = minimumDate(Scan.DateFilter, now);
    int rejected = 0;
    if (!root.isEmpty() && QFileInfo(root).isDir()) {
        QStringList files;
        foundation::FindFiles(root, Scan.ProjectFilter, true, Cancel, files, false, rejected,
                              minDate, {}, Scan.ProjectExcludeFilters);
        // A link inside the tree may lead anywhere; what it leads out of the
        // project is not the project's to publish.
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        TCanonicalNames canonical;
        rows.reserve(files.size());
        for (const QString &f : std::as_const(files)) {
            // Cancel is looked at before each file, and once set the rows gathered so far are
            // thrown away.
            if (Cancel)
                return {};
            // Both sides are compared in resolved form. If the root itself is a link, its files
            // resolve to somewhere else and would all fail against the root as spelled.
            if (!IsBelowFolder(canonical.Of(f), canonicalRoot))
                continue;
            // The masks see the path as found under the root as spelled, so exclusions go by the
            // names inside the project and not by link targets.
            if (foundation::MatchesAnyPathMask(f, Scan.ProjectExcludeFilters, root))
                continue;
            addRow(rows, f, root);
        }
    }
    for (const QString &item : Scan.DroppedItems) {
        const QString path = QDir::cleanPath(QDir::fromNativeSeparators(item));
        const QFileInfo info(path);
        // A single dropped file skips the name filter and the minimum date. Its base is its own
        // folder, so FileName is the bare name.
        if (info.isFile()) {
            addRow(rows, path, info.absolutePath());
            continue;
        }
        QStringList files;
        foundation::FindFiles(path, Scan.ProjectFilter, true, Cancel, files, false, rejected,
                              minDate);
        // The base is the parent of the dropped folder, so the folder's own name stays in front:
        // dropping /d/img lists img/a.png. SaveRememberedSelection relies on that first part.
        for (const QString &f : std::as_const(files))
            addRow(rows, f, info.absolutePath());
    }
    if (!Scan.SkipFiles.isEmpty()) {
        // Paths are compared as whole strings, so SkipFiles must spell them exactly as FullName
        // does, case and separators included.
        const QSet<QString> skip(Scan.SkipFiles.begin(), Scan.SkipFiles.end());
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const TMyFileRec &r) { return skip.contains(r.FullName); }),
                   rows.end());
    }
    if (!Scan.ProjectName.isEmpty()) {
        const QString destination = destinationOf(Scan.ProjectName, Scan.Destination);
        const QHash<QString, qint64> uploads = ReadProjectUploads(Scan.ProjectName, destination);
        const QHash<QString, qint64> sizes = ReadProjectUploadSizes(Scan.ProjectName, destination);
        for (TMyFileRec &r : rows) {
            // The maps hold lower-case keys, so the row's key is lowered as well. A row without an
            // entry gets 0 and counts as never uploaded. Sizes are joined only without a
            // subfolder, as RecordProjectUploads stores them only without a prefix.
            const QString key = r.Key(Scan.PublishSubfolder).toLower();
            r.DateUploaded = uploads.value(key, 0);
            // A size belongs to the file below the root that has the key.
            if (Scan.PublishSubfolder.isEmpty() && !Scan.ProjectFolder.isEmpty() &&
                r.FullName.startsWith(withSep(Scan.ProjectFolder)))
                r.SizeUploaded = sizes.value(key, -1);
        }
    }
    // Has to follow the join above. Without a project name the upload fields keep their defaults,
    // 0 and -1, so every row counts as unpublished and stays.
    if (Scan.DateFilter == pdfUnpublished)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const TMyFileRec &r) { return !r.Unpublished(); }),
                   rows.end());
    return rows;
}

// A known site gives user@host:port:folder, so two site entries with the same account, host and
// port share one record. The text becomes part of a section name in the upload record; a change to
// its form would cut projects off from what they have recorded.
QString PublishDestination(const QString &FtpFolder)
{
    if (FtpFolder.trimmed().isEmpty())
        return QString();
    const QString siteName = FtpIdSiteName(FtpFolder);
    // "/www", "/www/" and "//www" are one folder.
    QString folder = FtpIdRemoteDir(FtpFolder).trimmed();
    // One pass turns four slashes into two, so it repeats until none are doubled.
    while (folder.contains(QLatin1String("//")))
        folder.replace(QLatin1String("//"), QLatin1String("/"));
    // A lone "/" stays, because there it is the folder itself and not a trailing separator.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const int index = FindFtpSite(siteName);
    // A site that is not in the settings has no known server, so its name stands in. This text
    // differs from the one the same site gives once it is found.
    if (index < 0)
        return QStringLiteral("site ") + siteName + u':' + folder;
    // The site stands for its server: a site renamed still publishes to
    // the same files, one pointed at another server does not.
    const TFtpSite &site = FtpSettings.FtpSites[index];
    QString host = site.Host.trimmed().toLower();
    // Brackets are taken off first and put back only around an IPv6 literal, so both ways of
    // writing it give one text and its colons stay apart from the one before the port.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (IsIPv6Literal(host))
        host = u'[' + host + u']';
    // A port of 0 or less means the usual one for the server type, so an SFTP site without a port
    // and one with 22 entered share a record.
    const int port = site.Port > 0                            ? site.Port
                     : site.ServerType == fstSFTP            ? 22
                     : site.ServerType == fstFTPSImplicit    ? 990
                                                             : 21;
    return site.Username + u'@' + host + u':' + QString::number(port) + u':' + folder;
}

// Reads the project again on each call, so the result follows a changed remote folder. A project
// that cannot be read gives an empty text.
QString ProjectDestination(const QString &ProjectName)
{
    TProjectFolder project;
    return ReadProject(ProjectName, project) ? PublishDestination(project.FtpFolder) : QString();
}

namespace {

// The record of one destination lives in a section of its own; the sizes
// in another, so the dates' section keeps the form other versions read.
// Without a destination the project's own section serves, as it always did.
QString dateSection(const QString &ProjectName, const QString &Destination)
{
    // The bar marks where the project's name ends; RenameProjectUploads looks for it to tell
    // "Shop|..." from a project called "Shop2".
    return Destination.isEmpty() ? ProjectName : ProjectName + u'|' + Destination;
}

QString sizeSection(const QString &ProjectName, const QString &Destination)
{
    return QStringLiteral("Sizes:") + dateSection(ProjectName, Destination);
}

// The record of a project kept before destinations were told apart goes to
// the destination it is first used for (the one the project publishes to
// then, the best guess there is of where it was made); a later time of
// the same file wins. True when the file changed.
bool claimProjectRecord(foundation::TMemDataFile &File, const QString &ProjectName,
                        const QString &Destination)
{
    // Only the destination the project publishes to now may take the undivided record. A call for
    // any other one leaves it in place.
    if (Destination.isEmpty() || Destination != ProjectDestination(ProjectName))
        return false;
    bool changed = false;
    for (const bool sizes : {false, true}) {
        const QString from = sizes ? sizeSection(ProjectName, QString()) : ProjectName;
        if (!File.SectionExists(from))
            continue;
        const QString to =
            sizes ? sizeSection(ProjectName, Destination) : dateSection(ProjectName, Destination);
        QStringList lines;
        File.ReadSectionValues(from, lines);
        for (const QString &line : std::as_const(lines)) {
            // Split at the last "=", because the key is a path that may contain one while the
            // value is a number: a=b.css=123 has the key a=b.css.
            const qsizetype eq = line.lastIndexOf(u'=');
            if (eq <= 0)
                continue;
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            const QString there = File.ReadString(to, key, QString());
            // Packed times compare as numbers, so the larger date is the later one. Sizes have no
            // such order, and one already at the destination stays.
            if (there.isEmpty() || (!sizes && there.toLongLong() < value.toLongLong()))
                File.WriteString(to, key, value);
        }
        // Erased after its lines are copied. As the section is then missing, no later call can
        // hand the same record to a second destination.
        File.EraseSection(from);
        changed = true;
    }
    return changed;
}

// An exception from the file gives an empty map, so files show as not uploaded and the listing
// goes on.
QHash<QString, qint64> readUploadSection(const QString &ProjectName, const QString &Destination,
                                         bool Dates)
{
    QHash<QString, qint64> uploads;
    QStringList lines;
    try {
        foundation::TMemDataFile file(ProjectUploadFileName());
        if (claimProjectRecord(file, ProjectName, Destination)) {
            try {
                file.UpdateFile();
            } catch (...) {
                // Read as claimed all the same; the next record writes it.
            }
        }
        file.ReadSectionValues(Dates ? dateSection(ProjectName, Destination)
                                     : sizeSection(ProjectName, Destination),
                               lines);
    } catch (...) {
        return uploads;
    }
    uploads.reserve(lines.size());
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.lastIndexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        // A date must unpack to a real time and a size must not be negative; other lines are left
        // out, and their files count as not recorded. Size 0 is valid, for an empty file. Keys
        // that differ only in case or slashes become one, and the later line wins.
        const qint64 value = line.mid(eq + 1).trimmed().toLongLong(&ok);
        // Records written with "/" (dropped folders of older versions) name
        // the same files as those written with "\".
        if (ok && (Dates ? DosToDateTime(value).isValid() : value >= 0))
            uploads.insert(toKeyForm(line.left(eq)).toLower(), value);
    }
    return uploads;
}

} // namespace

QHash<QString, qint64> ReadProjectUploads(const QString &ProjectName, const QString &Destination)
{
    return readUploadSection(ProjectName, destinationOf(ProjectName, Destination), true);
}

QHash<QString, qint64> ReadProjectUploadSizes(const QString &ProjectName,
                                              const QString &Destination)
{
    return readUploadSection(ProjectName, destinationOf(ProjectName, Destination), false);
}

// With Prefix "sub/", the line "/css/a.css=123" writes 123 under sub\css\a.css. Exceptions are not
// caught here, unlike in the readers, so the caller has to expect them.
void RecordProjectUploads(const QString &ProjectName, const QStringList &Results,
                          const QString &Prefix, const QString &Destination)
{
    if (ProjectName.isEmpty() || Results.isEmpty() ||
        !foundation::ForceFolders(foundation::AppFolders.Base))
        return;
    TProjectFolder project;
    const QString root =
        ReadProject(ProjectName, project) ? withSep(project.RootFolder) : QString();
    const QString destination = destinationOf(ProjectName, Destination);
    foundation::TMemDataFile file(ProjectUploadFileName());
    // Must come before the loop. Claimed afterwards, an old size would return for a file whose
    // size entry the loop has just deleted.
    claimProjectRecord(file, ProjectName, destination);
    const QString dates = dateSection(ProjectName, destination);
    const QString sizes = sizeSection(ProjectName, destination);
    for (const QString &line : Results) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString name = line.left(eq);
        while (name.startsWith(u'/'))
            name.remove(0, 1);
        const QString key = toKeyForm(Prefix + name);
        file.WriteString(dates, key, line.mid(eq + 1));
        // The size of the file below the root that was sent (a folder
        // published into a subfolder may come from elsewhere: no size).
        const QFileInfo sent(root.isEmpty() || !Prefix.isEmpty()
                                 ? QString()
                                 : root + QString(key).replace(u'\\', u'/'));
        // Without a local file to measure, an earlier size is removed; Unpublished would otherwise
        // compare the current file with the size of an older upload.
        if (sent.isFile())
            file.WriteString(sizes, key, QString::number(sent.size()));
        else
            file.DeleteKey(sizes, key);
    }
    file.UpdateFile();
}

void RenameProjectUploads(const QString &OldName, const QString &NewName)
{
    if (OldName == NewName || !QFileInfo::exists(ProjectUploadFileName()))
        return;
    foundation::TMemDataFile file(ProjectUploadFileName());
    QStringList sections;
    file.ReadSections(sections);
    bool changed = false;
    for (const QString &section : std::as_const(sections))
        for (const QString &prefix : {QString(), QStringLiteral("Sizes:")}) {
            // A project owns the section with exactly its name and those where a bar follows, with
            // or without the "Sizes:" prefix. Renaming Shop to Store turns "Sizes:Shop|dest" into
            // "Sizes:Store|dest"; the part after the name is carried over unchanged.
            const QString mine = prefix + OldName;
            if (section == mine || section.startsWith(mine + u'|')) {
                file.RenameSection(section, prefix + NewName + section.mid(mine.size()));
                changed = true;
            }
        }
    if (changed)
        file.UpdateFile();
}

// If the file cannot be read, the defaults of TPublishOptions remain in force.
TPublishOptions ReadPublishOptions()
{
    TPublishOptions o;
    try {
        const foundation::TMemDataFile file(PublishFileName());
        o.DateFilter = file.ReadInteger(kGeneral, kDateFilter, pdfShowAll);
        o.AutoSelectUnpublished = file.ReadBool(kGeneral, kAutoSelect, true);
    } catch (...) {
    }
    // Stored values from -5 to -1 are read as pdfShowAll; other values are returned as stored.
    if (o.DateFilter >= -5 && o.DateFilter <= -1)
        o.DateFilter = pdfShowAll;
    return o;
}

QStringList ReadRememberedSelection(const QString &ProjectName)
{
    QStringList lines;
    if (ProjectName.isEmpty())
        return lines;
    try {
        const foundation::TMemDataFile file(PublishFileName());
        file.ReadSectionValues(ProjectName, lines);
    } catch (...) {
    }
    lines.removeAll(QString());
    return lines;
}

// Writes the section anew from the kept lines followed by the keys of the checked rows. Without a
// subfolder nothing is kept, so with Remember off the project's selection ends up empty. The
// options are saved in either case.
void SaveRememberedSelection(const QString &ProjectName, const QString &Subfolder,
                             const QList<TMyFileRec> &Rows, bool Remember,
                             const TPublishOptions &Options)
{
    if (ProjectName.isEmpty() || !foundation::ForceFolders(foundation::AppFolders.Base))
        return;
    foundation::TMemDataFile file(PublishFileName());
    QStringList keep;
    if (!Subfolder.isEmpty() && !Rows.isEmpty()) {
        // Only the dropped folder's own part of the selection is replaced.
        const QString first = Rows.first().FileName;
        const qsizetype slash = first.indexOf(u'/');
        file.ReadSectionValues(ProjectName, keep);
        if (slash >= 0) {
            // The first row names the dropped folder: subfolder "sub" and row "img/a.png" give the
            // prefix sub\img\. Both sides are lowered, because remembered lines keep their case. A
            // first row without a slash is a lone file, and then all old lines stay.
            const QString prefix = toKeyForm(withSep(Subfolder) + first.left(slash + 1)).toLower();
            keep.erase(
                std::remove_if(keep.begin(), keep.end(),
                               [&](const QString &l) { return l.toLower().startsWith(prefix); }),
                keep.end());
        }
    }
    // Must follow the read into keep above, or the lines to be preserved would be lost.
    file.EraseSection(ProjectName);
    QStringList lines = keep;
    if (Remember)
        for (const TMyFileRec &r : Rows)
            if (r.Checked)
                lines << r.Key(Subfolder);
    lines.removeAll(QString());
    for (const QString &l : std::as_const(lines))
        file.WriteValue(ProjectName, l);
    file.WriteInteger(kGeneral, kDateFilter, Options.DateFilter);
    file.WriteBool(kGeneral, kAutoSelect, Options.AutoSelectUnpublished);
    file.UpdateFile();
}

// The first test that fails gives the reason, so a missing file is reported as missing and not as
// outside the root. Files and BaseDirs grow together, which keeps their indexes matched.
TPublishCheck CheckPublishableFiles(const QString &Root,
                                    const foundation::TStringArray &ExcludeFilters,
                                    const QStringList &Files, const QStringList &BaseDirs)
{
    TPublishCheck check;
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(Root));
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    TCanonicalNames canonical;
    for (int i = 0; i < Files.size(); ++i) {
        const QString rel = QDir::fromNativeSeparators(Files[i]);
        // BaseDirs may be shorter than Files; a file without an entry is taken relative to the
        // root.
        const QString base = withSep(QDir::fromNativeSeparators(BaseDirs.value(i, root)));
        // Parts such as ".." are folded before the tests, so a path is judged by where it leads:
        // ../x.css with base /p/ becomes /x.css, which is not below /p.
        const QString full = QDir::cleanPath(base + rel);
        QString reason;
        if (canonicalRoot.isEmpty())
            reason = QStringLiteral("the project root folder does not exist");
        else if (!QFileInfo(full).isFile())
            reason = QStringLiteral("the file does not exist");
        else if (!IsBelowFolder(full, root) || !IsBelowFolder(canonical.Of(full), canonicalRoot))
            reason = QStringLiteral("outside the project root folder");
        else if (foundation::MatchesAnyPathMask(full, ExcludeFilters, root))
            reason = QStringLiteral("excluded from the project");
        if (!reason.isEmpty()) {
            check.Refused << rel + QStringLiteral(": ") + reason;
            continue;
        }
        check.Files << rel;
        check.BaseDirs << base;
    }
    return check;
}

QStringList FilesNotCompleted(const QStringList &Requested, const QStringList &Results)
{
    QStringList done;
    for (const QString &line : Results) {
        QString name = line.section(u'=', 0, 0).trimmed();
        name.replace(u'\\', u'/');
        while (name.startsWith(u'/'))
            name.remove(0, 1);
        done << name;
    }
    // Each completed entry answers one requested file. The worker may name
    // the remote file with the target folder in front, so an entry may end
    // with the requested name; the longest requested names choose first and
    // an exact match beats such an ending, so sub/a.css never answers for
    // a.css.
    QList<qsizetype> order(Requested.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return Requested[a].size() > Requested[b].size();
    });
    QList<bool> claimed(done.size(), false), found(Requested.size(), false);
    // All exact matches are settled before any ending is tried. For a.css and sub/a.css with
    // results www/sub/a.css and www/a.css, the longer name takes the first entry and a.css the
    // second. In the opposite order a.css would take www/sub/a.css and leave sub/a.css missing.
    for (const bool exact : {true, false})
        for (const qsizetype i : std::as_const(order)) {
            if (found[i])
                continue;
            const QString name = QString(Requested[i]).replace(u'\\', u'/');
            // The "/" before the name keeps ba.css from answering for a.css. The search stops at
            // the first match, so a name requested twice needs two entries.
            for (qsizetype d = 0; d < done.size() && !found[i]; ++d)
                if (!claimed[d] && (exact ? done[d] == name : done[d].endsWith(u'/' + name))) {
                    claimed[d] = true;
                    found[i] = true;
                }
        }
    QStringList missing;
    // Goes through the request in its own order and returns the names as they were given, not in
    // the "/" form used for matching.
    for (qsizetype i = 0; i < Requested.size(); ++i)
        if (!found[i])
            missing << Requested[i];
    return missing;
}

} // namespace publishing
