// ZIP archives: folders packed into one file and unpacked again, for
// plug-in packages.

#include "shell/datamodule/ziparchive.h"

#include "platform/CheckedFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace shell {

namespace {

// Returns false in every case, so a caller can store the reason and leave in one statement. A null
// Error simply drops the text.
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

// Discarding closes the archive without writing pending changes, so every early return in
// PackFolderToZip throws the half-built archive away.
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
    // Taken before the split, because SkipEmptyParts drops the trailing slash that marks a folder:
    // "a/b/" gives the path "a/b" with IsFolder true.
    IsFolder = name.endsWith(QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return std::nullopt;
    QStringList parts;
    // Double slashes and "." steps vanish here, which makes different spellings equal: "x//y",
    // "./x/y" and "x/y" all give "x/y". The duplicate test in UnpackZipArchive relies on this.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

// One entry that passed the directory checks, kept until the writing pass. Index finds its data
// again, Name serves the messages, and Path is in the normal form of safeEntryPath. Size stays 0
// for a folder, whose data is never read.
struct TUnpacked {
    zip_uint64_t Index;
    QString Name; // as stored
    QString Path; // relative to the folder
    bool IsFolder = false;
    qint64 Size = 0; // as the directory declares it
};

} // namespace

bool PackFolderToZip(const QString &Folder, const QString &ArchiveFile, QString *Error)
{
    const QDir base(Folder);
    if (!base.exists())
        return fail(Error, QStringLiteral("The folder %1 does not exist.").arg(Folder));
    // Both sides are compared in absolute form. Without the test, an archive left inside Folder by
    // an earlier run would be packed into its own successor.
    const QString archivePath = QFileInfo(ArchiveFile).absoluteFilePath();

    QStringList names;
    // Only files are listed, so a folder that holds none leaves no entry and does not come back on
    // unpacking.
    QDirIterator it(base.absolutePath(),
                    QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).absoluteFilePath() == archivePath)
            continue;
        names << base.relativeFilePath(path);
    }
    names.sort();

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buffer)
        return fail(Error, zipError(&err));
    // Takes a second reference: a successful open hands the first to the archive, and zip_close
    // drops it. This one is held by keep, so the finished bytes can still be read from buffer
    // afterwards.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, &zip_source_free);
    ZipPtr archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &err));
    if (!archive)
        return fail(Error, zipError(&err));

    // libzip reads the data at closing time: the contents live until then.
    std::vector<QByteArray> contents;
    contents.reserve(names.size());
    for (const QString &name : names) {
        QFile file(base.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                Error,
                QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
        contents.push_back(file.readAll());
        const QByteArray &bytes = contents.back();
        // The source points into the QByteArray held by contents, and the final 0 tells libzip not
        // to free that memory. All files are therefore in memory together until zip_close.
        zip_source_t *source =
            zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return fail(Error, archiveError(archive.get()));
        const QByteArray entry = name.toUtf8();
        // Success passes source to the archive; on failure it still belongs to this function and
        // has to be freed.
        if (zip_file_add(archive.get(), entry.constData(), source,
                         ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return fail(Error, archiveError(archive.get()));
        }
    }
    if (zip_close(archive.get()) != 0)
        return fail(Error, archiveError(archive.get()));
    archive.release(); // closed and freed by zip_close

    // An archive without entries is still written (the end record alone).
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > 0) {
        if (zip_source_open(buffer) != 0)
            return fail(Error, zipError(zip_source_error(buffer)));
        bytes.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(buffer, bytes.data(), st.size);
        zip_source_close(buffer);
        if (got != zip_int64_t(st.size))
            return fail(Error, QStringLiteral("The archive could not be assembled."));
    } else {
        // Four bytes are given and the language zeroes the other 18, 22 in all. The explicit
        // sizeof keeps those zeros, which a string-length copy would cut off.
        static const char emptyZip[22] = {'P', 'K', 5, 6};
        bytes = QByteArray(emptyZip, sizeof emptyZip);
    }
    QString why;
    // The target is first touched here, when the whole archive exists in memory, so no earlier
    // failure reaches an existing file.
    if (!platform::writeFileChecked(ArchiveFile, bytes, &why))
        return fail(Error, why);
    return true;
}

bool UnpackZipArchive(const QString &ArchiveFile, const QString &Folder, const TZipLimits &Limits,
                      QString *Error, const TZipProgress &Progress)
{
    const QFileInfo info(ArchiveFile);
    if (!info.isFile() || !info.isReadable())
        return fail(Error, QStringLiteral("Cannot read %1.").arg(ArchiveFile));
    if (info.size() > Limits.MaxArchive)
        return fail(Error, QStringLiteral("%1 is too large to unpack.").arg(ArchiveFile));
    // libzip reads the directory, and later each entry, from the file itself.
    int code = 0;
    ZipPtr archive(
        zip_open(QFile::encodeName(ArchiveFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        const QString why = zipError(&err);
        zip_error_fini(&err);
        return fail(Error, QStringLiteral("%1 is not a ZIP archive: %2").arg(ArchiveFile, why));
    }

    // Everything the directory tells is checked before the first entry is
    // decompressed: names, kinds and declared sizes.
    std::vector<TUnpacked> entries;
    QSet<QString> files, folders;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0)
            return fail(Error, QStringLiteral("Cannot read the directory of %1: %2")
                                   .arg(ArchiveFile, archiveError(archive.get())));
        const QString name =
            (st.valid & ZIP_STAT_NAME) && st.name ? QString::fromUtf8(st.name) : QString();
        TUnpacked entry{zip_uint64_t(i), name, QString(), false, 0};
        const std::optional<QString> path = safeEntryPath(name, entry.IsFolder);
        if (path)
            entry.Path = *path;
        else
            return fail(Error, QStringLiteral("The archive entry \"%1\" points outside the "
                                              "target folder.")
                                   .arg(name));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), zip_uint64_t(i), 0, &opsys,
                                             &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // For entries made on Unix the upper 16 bits hold the file mode. 0x81A40000 gives
            // 0100644, a regular file; 0xA1FF0000 gives 0120777, a symbolic link, and is refused.
            // Type 0 means that no kind was recorded, and the entry passes.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return fail(Error, QStringLiteral("The archive entry \"%1\" is a link or a "
                                                  "special file.")
                                       .arg(name));
        }
        if (entry.Path.isEmpty())
            continue; // "./" and the like: the folder itself
        if (!entry.IsFolder) {
            if (!(st.valid & ZIP_STAT_SIZE))
                return fail(Error,
                            QStringLiteral("The archive entry \"%1\" has no size.").arg(name));
            // Clamped before the cast, since a declared size above INT64_MAX would turn negative
            // and slip under both bounds.
            entry.Size = qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(INT64_MAX)));
            // Each addend is capped at one above MaxTotal, enough to fail the test without letting
            // the sum run away. With MaxTotal 100 and 60 so far, a huge declared size adds 101 and
            // gives 161, which is refused.
            total += std::min<qint64>(entry.Size, Limits.MaxTotal + 1);
            if (entry.Size > Limits.MaxEntry || total > Limits.MaxTotal)
                return fail(Error,
                            QStringLiteral("The archive entry \"%1\" is too large.").arg(name));
            if (files.contains(entry.Path))
                return fail(Error, QStringLiteral("The archive holds \"%1\" twice.").arg(name));
            files << entry.Path;
        }
        // Every parent is a folder; a name used as both file and folder
        // could only be half written.
        const QStringList parts = entry.Path.split(QLatin1Char('/'));
        // A file adds only its parents, a folder adds itself too: the file "a/b/c" adds "a" and
        // "a/b", and the folder "a/b/" adds the same two.
        for (int p = 1; p < parts.size() + (entry.IsFolder ? 1 : 0); ++p)
            folders << parts.mid(0, p).join(QLatin1Char('/'));
        entries.push_back(std::move(entry));
    }
    // Needs its own pass over the finished sets, because "a" may be listed before or after "a/b".
    for (const QString &f : std::as_const(files))
        if (folders.contains(f))
            return fail(Error,
                        QStringLiteral("The archive uses \"%1\" as a file and a folder.").arg(f));

    const QDir base(Folder);
    // The first change on disk; every refusal above leaves the target untouched.
    if (!base.mkpath(QStringLiteral(".")))
        return fail(Error, QStringLiteral("Cannot create the folder %1.").arg(Folder));
    // The closing slash matters to startsWith below: without it, "/t/pack" would also match
    // "/t/package/x".
    const QString root = QDir::cleanPath(base.absolutePath()) + QLatin1Char('/');
    QSet<QString> made;
    qint64 done = 0;
    // True means stop. An empty Progress never stops the work. Otherwise fail() stores the reason
    // and its false is negated to true; the short circuit keeps Error untouched while the work
    // goes on.
    const auto stopped = [&] {
        return Progress && !Progress(done, total) &&
               !fail(Error, QStringLiteral("Unpacking %1 was stopped.").arg(ArchiveFile));
    };
    std::vector<char> chunk(size_t(1) << 16);
    for (const TUnpacked &entry : entries) {
        const QString target = QDir::cleanPath(root + entry.Path);
        if (!target.startsWith(root))
            return fail(Error,
                        QStringLiteral("\"%1\" lies outside the target folder.").arg(entry.Path));
        // An archive need not list its folders, so the parent of a file is made from the file's
        // own path. The set made spares a repeated mkpath for files that share a folder.
        const QString folder = entry.IsFolder ? target : QFileInfo(target).path();
        if (!made.contains(folder)) {
            if (!QDir().mkpath(folder))
                return fail(Error, QStringLiteral("Cannot create the folder %1.").arg(folder));
            made << folder;
        }
        if (entry.IsFolder)
            continue;
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(
            zip_fopen_index(archive.get(), entry.Index, 0), &zip_fclose);
        if (!in)
            return fail(Error, QStringLiteral("Cannot read \"%1\": %2")
                                   .arg(entry.Name, archiveError(archive.get())));
        platform::CheckedFile out(target);
        out.setSyncDeferred(true); // all at once below: one sync, not thousands
        if (!out.open())
            return fail(Error,
                        QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        qint64 written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), chunk.data(), chunk.size());
            if (got < 0)
                return fail(Error,
                            QStringLiteral("Cannot read \"%1\": %2")
                                .arg(entry.Name, QString::fromUtf8(zip_file_strerror(in.get()))));
            if (got == 0)
                break;
            written += got;
            // Checked before the write: the bounds were judged on the declared size, so no byte
            // beyond it may reach the file. An entry declared as 100 bytes that yields 300 in its
            // first chunk writes nothing.
            if (written > entry.Size)
                return fail(Error, QStringLiteral("The archive entry \"%1\" is larger than its "
                                                  "directory says.")
                                       .arg(entry.Name));
            if (out.write(chunk.data(), got) != got)
                return fail(Error,
                            QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
            done += got;
            if (stopped())
                return false;
        }
        // A truncated entry ends early without an error from the reader: a file cut short
        // would otherwise be installed as if whole.
        if (written != entry.Size)
            return fail(Error, QStringLiteral("The archive entry \"%1\" is shorter than its "
                                              "directory says.")
                                   .arg(entry.Name));
        if (!out.commit())
            return fail(Error,
                        QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        // Asked again after each file, since an empty one never reaches the call inside the loop.
        // After the last file Done equals Total, and a stop even there returns false.
        if (stopped())
            return false;
    }
    QString why;
    if (!platform::syncFileSystemOf(root, &why))
        return fail(Error, why);
    return true;
}

} // namespace shell
