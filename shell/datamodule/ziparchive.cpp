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

#include <memory>
#include <optional>
#include <vector>

namespace shell {

namespace {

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
    IsFolder = name.endsWith(QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

struct TUnpacked {
    QString Path; // relative to the folder
    bool IsFolder = false;
    QByteArray Content;
};

} // namespace

bool PackFolderToZip(const QString &Folder, const QString &ArchiveFile, QString *Error)
{
    const QDir base(Folder);
    if (!base.exists())
        return fail(Error, QStringLiteral("The folder %1 does not exist.").arg(Folder));
    const QString archivePath = QFileInfo(ArchiveFile).absoluteFilePath();

    QStringList names;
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
        zip_source_t *source =
            zip_source_buffer(archive.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source)
            return fail(Error, archiveError(archive.get()));
        const QByteArray entry = name.toUtf8();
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
        static const char emptyZip[22] = {'P', 'K', 5, 6};
        bytes = QByteArray(emptyZip, sizeof emptyZip);
    }
    QString why;
    if (!platform::writeFileChecked(ArchiveFile, bytes, &why))
        return fail(Error, why);
    return true;
}

bool UnpackZipArchive(const QString &ArchiveFile, const QString &Folder, const TZipLimits &Limits,
                      QString *Error)
{
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Error,
                    QStringLiteral("Cannot read %1: %2").arg(ArchiveFile, file.errorString()));
    if (file.size() > Limits.MaxArchive)
        return fail(Error, QStringLiteral("%1 is too large to unpack.").arg(ArchiveFile));
    const QByteArray data = file.readAll();

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &err);
    if (!source)
        return fail(Error, zipError(&err));
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!archive) {
        zip_source_free(source);
        return fail(Error,
                    QStringLiteral("%1 is not a ZIP archive: %2").arg(ArchiveFile, zipError(&err)));
    }

    // Everything is checked and read before the first file is written.
    std::vector<TUnpacked> entries;
    QSet<QString> files, folders;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        TUnpacked entry;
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
                if (entry.Content.size() > Limits.MaxEntry || total > Limits.MaxTotal)
                    return fail(Error,
                                QStringLiteral("The archive entry \"%1\" is too large.").arg(name));
            }
            if (files.contains(entry.Path))
                return fail(Error, QStringLiteral("The archive holds \"%1\" twice.").arg(name));
            files << entry.Path;
        }
        // Every parent is a folder; a name used as both file and folder
        // could only be half written.
        const QStringList parts = entry.Path.split(QLatin1Char('/'));
        for (int p = 1; p < parts.size() + (entry.IsFolder ? 1 : 0); ++p)
            folders << parts.mid(0, p).join(QLatin1Char('/'));
        entries.push_back(std::move(entry));
    }
    for (const QString &f : std::as_const(files))
        if (folders.contains(f))
            return fail(Error,
                        QStringLiteral("The archive uses \"%1\" as a file and a folder.").arg(f));

    const QDir base(Folder);
    if (!base.mkpath(QStringLiteral(".")))
        return fail(Error, QStringLiteral("Cannot create the folder %1.").arg(Folder));
    const QString root = QDir::cleanPath(base.absolutePath()) + QLatin1Char('/');
    for (const TUnpacked &entry : entries) {
        const QString target = QDir::cleanPath(root + entry.Path);
        if (!target.startsWith(root))
            return fail(Error,
                        QStringLiteral("\"%1\" lies outside the target folder.").arg(entry.Path));
        const QString folder = entry.IsFolder ? target : QFileInfo(target).path();
        if (!QDir().mkpath(folder))
            return fail(Error, QStringLiteral("Cannot create the folder %1.").arg(folder));
        QString why;
        if (!entry.IsFolder && !platform::writeFileChecked(target, entry.Content, &why))
            return fail(Error, why);
    }
    return true;
}

} // namespace shell
