// Settings archives and the Export/Import Settings commands.

#include "shell/datamodule/settingsarchive.h"

#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/CheckedFile.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/ziparchive.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/startup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <optional>
#include <vector>

namespace shell {

namespace {

// Settings files are small; these bounds only stop a crafted archive from
// filling the memory or the disk.
constexpr qint64 kMaxArchiveSize = 256ll << 20;
// Counts the unpacked bytes of a single entry: 64 << 20 is 67,108,864.
constexpr qint64 kMaxEntrySize = 64ll << 20;
// Counts the unpacked bytes of all entries together. The check uses ">", so four entries of
// exactly 64 MiB still pass and one byte more is refused.
constexpr qint64 kMaxTotalSize = 256ll << 20;

// Returns false in every case, so a caller can set the reason and leave in one statement. Error
// may be null; the reason is then dropped.
bool fail(QString *Error, const QString &Why)
{
    if (Error)
        *Error = Why;
    return false;
}

QString zipError(zip_error_t *Err)
{
    return QString::fromUtf8(zip_error_strerror(Err));
}

QString archiveError(zip_t *Archive)
{
    return QString::fromUtf8(zip_strerror(Archive));
}

// Discarding closes the archive without writing anything back, and also releases the source that a
// successful open took over.
struct ZipCloser {
    void operator()(zip_t *Archive) const { zip_discard(Archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The checked relative path of an entry (empty for the folder itself), or
// nothing when the entry must not be written: absolute names, drive letters
// and ".." steps would reach outside the folder. Backslashes count as
// separators, as some Windows tools store them.
std::optional<QString> safeEntryPath(const QString &Name, bool &IsFolder)
{
    QString name = Name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Set before any refusal below. After the backslash replacement, "themes\" counts as a folder
    // just as "themes/" does.
    IsFolder = name.endsWith(QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Refuses any name whose second character is a colon, so both "C:/x" and "C:x" fail, and so
    // does a plain file called "a:b".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return std::nullopt;
    QStringList parts;
    // Empty and "." steps drop out, so "a\.\b//c" becomes "a/b/c". A ".." step is refused even
    // where it would stay inside, as in "a/../b". "./" gives an empty path, which differs from
    // nullopt.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

// What an unpacking changed in the settings folder, to put back when a later
// step fails: the old content of every replaced file (kept under a hard link,
// which takes no room, or in a copy), the files that are new, and the
// folders made for them.
class TFolderUndo {
public:
    // Any return before Commit undoes the changes through here. After Commit or an explicit
    // Rollback the lists are empty and this does nothing.
    ~TFolderUndo() { Rollback(); }

    bool MakeFolder(const QString &Folder)
    {
        QStringList missing;
        // Climbs from Folder to the nearest path that exists and collects what is missing,
        // outermost first. With only /s present, /s/a/b gives /s/a, then /s/a/b, the order in
        // which mkdir needs them.
        for (QString f = QDir::cleanPath(Folder); !QFileInfo::exists(f); f = QFileInfo(f).path())
            missing.prepend(f);
        for (const QString &f : std::as_const(missing)) {
            if (!QDir().mkdir(f))
                return QFileInfo(f).isDir();
            // Only folders made here are recorded, so Rollback leaves those that were already
            // there. Prepending puts /s/a/b before /s/a.
            FFolders.prepend(f);
        }
        // A path that exists but is a file passes the loop with nothing to make, and is caught
        // here.
        return QFileInfo(Folder).isDir();
    }
    // Call before Target is replaced.
    bool Keep(const QString &Target, QString *Why)
    {
        if (!QFileInfo::exists(Target)) {
            // No old content to keep; undoing means removing the file. It is noted before it
            // exists, and removing a file that never came is harmless.
            FNew << Target;
            return true;
        }
        const QString kept = keptName(Target);
        // The copy is tried only when the link fails, for example on a file system without hard
        // links. Why is handed to the copy alone.
        if (::link(QFile::encodeName(Target).constData(), QFile::encodeName(kept).constData()) ==
                0 ||
            platform::copyFileChecked(Target, kept, Why)) {
            FKept.append({Target, kept});
            return true;
        }
        return false;
    }
    void Rollback()
    {
        // Renaming the kept file over its target puts the old content back in one step, with no
        // moment when the target is missing.
        for (auto it = FKept.rbegin(); it != FKept.rend(); ++it)
            ::rename(QFile::encodeName(it->second).constData(),
                     QFile::encodeName(it->first).constData());
        // Files go before folders, because rmdir removes only an empty folder; for the same reason
        // FFolders runs from the deepest up.
        for (const QString &f : std::as_const(FNew))
            QFile::remove(f);
        for (const QString &f : std::as_const(FFolders))
            QDir().rmdir(f);
        FKept.clear();
        FNew.clear();
        FFolders.clear();
    }
    void Commit()
    {
        // The old contents are no longer needed. Clearing the lists afterwards keeps the
        // destructor from undoing the finished import.
        for (const auto &[target, kept] : FKept)
            QFile::remove(kept);
        FKept.clear();
        FNew.clear();
        FFolders.clear();
    }

private:
    // Finds a free hidden name beside the target: for "a/x.ini" it tries "a/.x.ini.import-old",
    // then "a/.x.ini.import-old1", and so on. Staying in the same folder lets link and rename
    // work, as neither can cross file systems.
    static QString keptName(const QString &Target)
    {
        const QFileInfo info(Target);
        for (int n = 0;; ++n) {
            const QString name = info.path() + QStringLiteral("/.") + info.fileName() +
                                 QStringLiteral(".import-old") +
                                 (n ? QString::number(n) : QString());
            if (!QFileInfo::exists(name))
                return name;
        }
    }
    QList<std::pair<QString, QString>> FKept; // target, its old content
    QStringList FNew;
    QStringList FFolders; // deepest first
};

// One checked entry, held in memory until the whole archive has passed.
struct TUnpacked {
    QString Path; // relative to the folder
    bool IsFolder = false;
    QByteArray Content;
};

} // namespace

bool WriteSettingsArchive(const QString &Folder, const QString &ArchiveFile, QString *Error)
{
    if (!QDir(Folder).exists())
        return fail(Error, QStringLiteral("The settings folder %1 does not exist.").arg(Folder));
    return PackFolderToZip(Folder, ArchiveFile, Error);
}

// Works in three passes: read and check all entries into memory, write each file in full beside
// its target, then move them into place one by one.
bool UnpackSettingsArchive(const QString &ArchiveFile, const QString &Folder, QString *Error)
{
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Error,
                    QStringLiteral("Cannot read %1: %2").arg(ArchiveFile, file.errorString()));
    if (file.size() > kMaxArchiveSize)
        return fail(Error,
                    QStringLiteral("%1 is too large for a settings archive.").arg(ArchiveFile));
    // The zip source reads straight from this buffer and does not copy it, so data must outlive
    // archive. Being declared first, it is destroyed last.
    const QByteArray data = file.readAll();

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &err);
    if (!source)
        return fail(Error, zipError(&err));
    // ZIP_CHECKCONS adds stricter consistency checks at opening, so an archive that contradicts
    // itself is refused here.
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!archive) {
        // A failed open does not take over the source, so it has to be freed here; after a
        // successful one the archive owns it.
        zip_source_free(source);
        return fail(
            Error,
            QStringLiteral("%1 is not a settings archive: %2").arg(ArchiveFile, zipError(&err)));
    }

    // Everything is checked and read before the first file is written.
    std::vector<TUnpacked> entries;
    QSet<QString> files, folders;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        // An entry without a readable name becomes an empty string, which safeEntryPath refuses.
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        TUnpacked entry;
        const std::optional<QString> path = safeEntryPath(name, entry.IsFolder);
        if (path)
            entry.Path = *path;
        else
            return fail(Error, QStringLiteral("The archive entry \"%1\" points outside the "
                                              "settings folder.")
                                   .arg(name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), zip_uint64_t(i), 0, &opsys,
                                             &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // Archives made on Unix keep the file mode in the upper 16 bits. Attributes 0xA1FF0000
            // give 0xA1FF, whose type bits 0xA000 mean a symbolic link, so that entry is refused.
            // Type 0 means none was stored and passes.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return fail(Error, QStringLiteral("The archive entry \"%1\" is a link or a "
                                                  "special file.")
                                       .arg(name));
        }
        if (entry.Path.isEmpty())
            continue; // "./" and the like: the folder itself
        if (!entry.IsFolder) {
            std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(
                zip_fopen_index(archive.get(), zip_uint64_t(i), 0), &zip_fclose);
            if (!in)
                return fail(Error, QStringLiteral("Cannot read \"%1\": %2")
                                       .arg(name, archiveError(archive.get())));
            char chunk[65536];
            for (;;) {
                const zip_int64_t got = zip_fread(in.get(), chunk, sizeof chunk);
                if (got < 0)
                    return fail(Error,
                                QStringLiteral("Cannot read \"%1\": %2")
                                    .arg(name, QString::fromUtf8(zip_file_strerror(in.get()))));
                if (got == 0)
                    break;
                entry.Content.append(chunk, qsizetype(got));
                total += got;
                // Tested after every chunk against the bytes really unpacked, not against a size
                // the archive declares, so reading overshoots a limit by at most one 64 KiB chunk.
                if (entry.Content.size() > kMaxEntrySize || total > kMaxTotalSize)
                    return fail(Error, QStringLiteral("The archive entry \"%1\" is too large "
                                                      "for a settings file.")
                                           .arg(name));
            }
            // Compares the cleaned paths, so "a/b" and "a\.\b" count as the same file. Repeated
            // folder entries are allowed.
            if (files.contains(entry.Path))
                return fail(Error, QStringLiteral("The archive holds \"%1\" twice.").arg(name));
            files << entry.Path;
        }
        // Every parent is a folder; a name used as both file and folder
        // could only be half written.
        const QStringList parts = entry.Path.split(QLatin1Char('/'));
        // A file adds only its parents, a folder entry adds itself too: the file "a/b/c" gives "a"
        // and "a/b", and the folder "a/b/" gives the same two.
        for (int p = 1; p < parts.size() + (entry.IsFolder ? 1 : 0); ++p)
            folders << parts.mid(0, p).join(QLatin1Char('/'));
        entries.push_back(std::move(entry));
    }
    // Has to wait until all entries are read, since the file "a" may come before or after "a/b".
    for (const QString &f : std::as_const(files))
        if (folders.contains(f))
            return fail(Error,
                        QStringLiteral("The archive uses \"%1\" as a file and a folder.").arg(f));

    const QDir base(Folder);
    if (!base.mkpath(QStringLiteral(".")))
        return fail(Error, QStringLiteral("Cannot create the settings folder %1.").arg(Folder));
    // The closing slash matters for the prefix test below: without it, "/s/conf2/x" would pass as
    // lying inside "/s/conf".
    const QString root = QDir::cleanPath(base.absolutePath()) + QLatin1Char('/');

    // All or nothing: every new file is written in full beside its target
    // before the first one takes a target's place, and a target replaced
    // before a later one fails gets its old content back.
    TFolderUndo undo;
    // Declared after undo, so on an early return the staged files are destroyed before undo tries
    // to remove the folders that held them.
    std::vector<std::pair<QString, std::unique_ptr<platform::CheckedFile>>> staged;
    for (const TUnpacked &entry : entries) {
        const QString target = QDir::cleanPath(root + entry.Path);
        if (!target.startsWith(root))
            return fail(Error,
                        QStringLiteral("\"%1\" lies outside the settings folder.").arg(entry.Path));
        const QString folder = entry.IsFolder ? target : QFileInfo(target).path();
        // A file's parent folders are made even when the archive has no entries of their own for
        // them.
        if (!undo.MakeFolder(folder))
            return fail(Error, QStringLiteral("Cannot create the folder %1.").arg(folder));
        if (entry.IsFolder)
            continue;
        auto out = std::make_unique<platform::CheckedFile>(target);
        if (!out->open(QIODevice::WriteOnly) || out->write(entry.Content) != entry.Content.size())
            return fail(Error, out->errorString());
        // The file stays uncommitted here; its target is untouched until the loop below.
        staged.emplace_back(target, std::move(out));
    }
    for (auto &[target, out] : staged) {
        QString why;
        // Keep must come first, as the commit replaces the old content. If Keep fails, the commit
        // is not tried.
        if (!undo.Keep(target, &why) || !out->commit()) {
            // An empty reason here means Keep gave none, so the text comes from the file that was
            // being committed.
            if (why.isEmpty())
                why = out->errorString();
            undo.Rollback();
            return fail(Error, why);
        }
    }
    undo.Commit();
    return true;
}

TSettingsArchiveDialogs &SettingsArchiveDialogs()
{
    // One shared object for the whole program. Both functions start out empty, which makes
    // startTransfer show its own file dialog.
    static TSettingsArchiveDialogs dialogs;
    return dialogs;
}

// ---------------------------------------------------------------------------
// The data module's side of the settings transfer

bool TDataMain::SettingsExport()
{
    // Doubles as the refusal flag: once it holds a text, the packing below is skipped and that
    // text is shown.
    QString why;
    QString archive = SettingsExportFile;
    // "backup" becomes "backup.szip", while a name with any suffix, such as "backup.old", is kept.
    // SettingsExportFile itself does not change.
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".szip");
    // An archive without the settings written at this close would carry old
    // settings, or none at all, as if it were complete.
    if (SettingsSaveFailed())
        why = QStringLiteral("The settings could not be written to %1 before packing them, so no "
                             "archive was made.")
                  .arg(foundation::SettingsFileName());
    else if (!QFileInfo(foundation::SettingsFileName()).isFile())
        why = QStringLiteral("%1 is missing, so no archive was made.")
                  .arg(foundation::SettingsFileName());
    if (!why.isEmpty() || !WriteSettingsArchive(foundation::SettingsFolder(), archive, &why)) {
        // settings.dat stays: the next start takes the settings saved
        // during this shutdown from it, so none are lost.
        foundation::ShowMessage(foundation::FormatText(foundation::strSettingsError, {why}),
                                foundation::MessageKind::Error);
        return false;
    }
    // Reached only after the packing has reported success, so a failed export never removes the
    // settings file.
    QFile::remove(foundation::SettingsFileName());
    return true;
}

bool TDataMain::SettingsImport()
{
    // A file that has vanished since it was chosen ends the import without a message; a failed
    // unpacking shows one.
    if (!QFileInfo::exists(SettingsExportFile))
        return false;
    QString why;
    if (!UnpackSettingsArchive(SettingsExportFile, foundation::SettingsFolder(), &why)) {
        foundation::ShowMessage(foundation::FormatText(foundation::strSettingsError, {why}),
                                foundation::MessageKind::Error);
        return false;
    }
    return true;
}

namespace {

// An empty result means the user cancelled, the same convention the replaceable choosers follow.
QString runArchiveDialog(bool Save)
{
    QFileDialog dialog(Mirovel(), Save ? QStringLiteral("Export Settings")
                                       : QStringLiteral("Import Settings"));
    dialog.setNameFilter(QStringLiteral("Exported Settings (*.szip)"));
    dialog.setDefaultSuffix(QStringLiteral("szip"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Only records the request and asks to close; the packing or unpacking itself runs later, through
// the steps set by InstallSettingsTransfer.
void startTransfer(bool Export)
{
    TSettingsArchiveDialogs &dialogs = SettingsArchiveDialogs();
    const auto &choose = Export ? dialogs.ChooseExportFile : dialogs.ChooseImportFile;
    const QString file = choose ? choose() : runArchiveDialog(Export);
    TDataMain *data = TDataMain::Instance();
    if (file.isEmpty() || !data)
        return;
    // Choosing the same command again replaces the file picked before.
    data->SettingsExportFile = file;
    if (Export)
        ExportSettingsOnExit = true;
    else
        ImportSettingsOnExit = true;
    // Switches off the opposite command, so that one run cannot be asked both to export and to
    // import.
    if (TDataActions *actions = TDataActions::Instance())
        actions->SetRuleEnabled(actions->Action(Export ? QStringLiteral("ActImportSettings")
                                                       : QStringLiteral("ActExportSettings")),
                                false);
    const QString question =
        Export ? foundation::strSettingsExportClose : foundation::strSettingsImportRestart;
    // The request is already recorded at this point. Answering anything but Yes only leaves the
    // window open; nothing here withdraws the request.
    if (foundation::AskQuestion(question) != foundation::PromptAnswer::Yes)
        return;
    // Set only after a Yes, so declining an import does not ask for a restart at a later close.
    if (!Export)
        RestartOnExit = true;
    if (TMirovel *window = Mirovel())
        window->close();
}

} // namespace

// The results of both steps are dropped, because SettingsExport and SettingsImport report their
// failures to the user themselves. Without a data module the steps do nothing.
void InstallSettingsTransfer()
{
    TMirovelSteps &steps = MirovelSteps();
    steps.WriteSettingsArchive = [] {
        if (TDataMain *data = TDataMain::Instance())
            data->SettingsExport();
    };
    steps.UnpackSettingsArchive = [] {
        if (TDataMain *data = TDataMain::Instance())
            data->SettingsImport();
    };
}

// The handlers must be set before the rule below, since setting one enables its action again.
void InstallSettingsTransferCommands(TDataActions &Actions)
{
    Actions.SetHandler(QStringLiteral("ActExportSettings"), [](QAction *) { startTransfer(true); });
    Actions.SetHandler(QStringLiteral("ActImportSettings"),
                       [](QAction *) { startTransfer(false); });
    // Setting a handler enables; an import run keeps them off.
    if (foundation::SettingsImportRun)
        for (const char *name : {"ActExportSettings", "ActImportSettings"})
            Actions.SetRuleEnabled(Actions.Action(QString::fromLatin1(name)), false);
}

} // namespace shell
