// File enumeration and image headers.

#include "foundation/proclib.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <jpeglib.h>

namespace foundation {

namespace {

const char BinaryMasks[] =
    "*.gif;*.jpg;*.bmp;*.png;*.swf;*.ico;*.exe;*.zip;*.rar;*.pdf;*.psd;*.avi;*.mp4;*.mp3;*.mkv";

QString withSlashes(QString S)
{
    return S.replace(u'\\', u'/');
}

// One exclusion, split into the folder it applies under (lower-cased, with a
// trailing "/") and the name pattern inside it.
struct PathRule {
    QString Prefix;
    QString Name;
    bool matches(const QString &Path, const QString &LastName) const
    {
        return Path.startsWith(Prefix, Qt::CaseInsensitive) &&
               MatchesFileMask(LastName, Name, true);
    }
};

PathRule makeRule(const QString &FullMask)
{
    const QString M = withSlashes(FullMask).toLower();
    const qsizetype Slash = M.lastIndexOf(u'/');
    return {M.left(Slash + 1), M.mid(Slash + 1)};
}

struct NameFilter {
    QStringList Masks;
    QStringList Binary;
    bool MatchAll = false;

    bool anyWildcard(const QStringList &List, const QString &Name) const
    {
        return std::any_of(List.begin(), List.end(),
                           [&](const QString &M) { return MatchesWildcard(Name, M); });
    }
};

class Walker {
public:
    Walker(bool &Cancel, int &Rejected, const TFindProgress &OnProgress)
        : Cancel(Cancel), Rejected(Rejected), OnProgress(OnProgress)
    {
    }

    NameFilter Filter;
    std::vector<PathRule> FolderRules;
    std::vector<PathRule> FileRules;
    bool Recursive = false;
    qint64 MinMSecs = -1;
    QStringList Found;
    // Told of each file as it is found, in the order of the walk.
    TFoundFile OnFound;
    void found(QString &&Path)
    {
        if (OnFound)
            OnFound(Path);
        Found.append(std::move(Path));
    }

    // Files come out in the order of a case-insensitive sort of their full
    // paths: each folder's entries are sorted by name (a folder's name
    // followed by "/"), and a folder's whole content is emitted at its place.
    void walk(const QString &Dir)
    {
        std::vector<Entry> Entries;
        bool Complete = false;
        try {
            Complete = listFolder(Dir, Entries);
        } catch (...) {
            // OnProgress threw: what this folder gave so far is kept too.
            for (Entry &E : Entries)
                if (!E.IsDir)
                    found(std::move(E.Path));
            throw;
        }
        if (Entries.size() > 1)
            std::sort(Entries.begin(), Entries.end(), [](const Entry &A, const Entry &B) {
                const int C = QString::compare(A.Key, B.Key, Qt::CaseInsensitive);
                return C != 0 ? C < 0 : A.Key < B.Key;
            });
        for (Entry &E : Entries) {
            if (!E.IsDir) {
                found(std::move(E.Path));
                continue;
            }
            if (!Complete || Cancel)
                continue; // a cancelled search keeps the files it has
            if (!FolderRules.empty() && excluded(FolderRules, E.Path, E.Key.chopped(1)))
                continue;
            walk(E.Path);
        }
    }

private:
    struct Entry {
        QString Key; // the name, with "/" after a folder's name
        QString Path;
        bool IsDir;
    };

    bool &Cancel;
    int &Rejected;
    const TFindProgress &OnProgress;
    qint64 Ticks = 0;
    std::set<std::pair<dev_t, ino_t>> Visited;

    // Collects the accepted files and the subfolders to walk of Dir; false
    // when the listing stopped early (cancelled) or Dir is not to be walked.
    bool listFolder(const QString &Dir, std::vector<Entry> &Entries)
    {
        const QByteArray Native = QFile::encodeName(Dir.isEmpty() ? QStringLiteral("/") : Dir);
        // Closed also when OnProgress throws out of the walk.
        const std::unique_ptr<DIR, int (*)(DIR *)> Handle(opendir(Native.constData()), closedir);
        DIR *D = Handle.get();
        if (!D)
            return false; // unreadable folders count as empty
        struct stat St;
        if (fstat(dirfd(D), &St) != 0 || !Visited.insert({St.st_dev, St.st_ino}).second)
            return false;
        bool FirstEntry = true;
        while (dirent *E = readdir(D)) {
            const char *N = E->d_name;
            if (N[0] == '.' && (N[1] == 0 || (N[1] == '.' && N[2] == 0)))
                continue;
            if (!FirstEntry && tick())
                return false;
            FirstEntry = false;

            bool IsDir = E->d_type == DT_DIR;
            bool IsFile = E->d_type == DT_REG;
            const bool NeedStat =
                E->d_type == DT_LNK || E->d_type == DT_UNKNOWN || (IsFile && MinMSecs >= 0);
            struct stat Info;
            if (NeedStat) {
                if (fstatat(dirfd(D), N, &Info, 0) != 0)
                    continue; // a dangling link
                IsDir = S_ISDIR(Info.st_mode);
                IsFile = S_ISREG(Info.st_mode);
            }
            if (IsDir) {
                // Folders whose names begin with "." are the hidden ones.
                if (Recursive && N[0] != '.') {
                    const QString Name = QFile::decodeName(N);
                    Entries.push_back({Name + u'/', Dir + u'/' + Name, true});
                }
                continue;
            }
            if (!IsFile)
                continue; // pipes, sockets, devices: reading them could block
            const QString Name = QFile::decodeName(N);
            if (IsGeneratedPreviewName(Name))
                continue;
            QString Path = Dir + u'/' + Name;
            if (!FileRules.empty() && excluded(FileRules, Path, Name))
                continue;
            if (MinMSecs >= 0) {
                const qint64 M =
                    qint64(Info.st_mtim.tv_sec) * 1000 + Info.st_mtim.tv_nsec / 1000000;
                if (M <= MinMSecs)
                    continue;
            }
            if (accepts(Name))
                Entries.push_back({Name, std::move(Path), false});
            else
                ++Rejected;
        }
        return true;
    }

    // True when the search is to stop.
    bool tick()
    {
        if (++Ticks % 100 == 0 && OnProgress)
            OnProgress(Cancel);
        return Cancel;
    }

    static bool excluded(const std::vector<PathRule> &Rules, const QString &Path,
                         const QString &Name)
    {
        return std::any_of(Rules.begin(), Rules.end(),
                           [&](const PathRule &R) { return R.matches(Path, Name); });
    }

    bool accepts(const QString &Name)
    {
        if (!Filter.Binary.isEmpty() && Filter.anyWildcard(Filter.Binary, Name))
            return false;
        if (Filter.MatchAll)
            return true;
        return Filter.Masks.contains(Name, Qt::CaseSensitive) ||
               Filter.anyWildcard(Filter.Masks, Name);
    }
};

} // namespace

QString GeneratedPreviewName(const QString &Prefix, int Number, const QString &Random,
                             const QString &Extension)
{
    return Prefix + QString::number(Number) + u'-' + Random + u'~' + Extension;
}

bool IsGeneratedPreviewName(QStringView FileName)
{
    qsizetype i = 0;
    if (FileName.startsWith(u"prev"))
        i = 4;
    else if (FileName.startsWith(u"tmp"))
        i = 3;
    else
        return false;
    const qsizetype digits = i;
    while (i < FileName.size() && FileName[i] >= u'0' && FileName[i] <= u'9')
        ++i;
    if (i == digits || i + 10 > FileName.size() || FileName[i] != u'-')
        return false;
    for (qsizetype k = i + 1; k < i + 9; ++k) {
        const QChar c = FileName[k];
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return FileName[i + 9] == u'~';
}

void FindFiles(const QString &Folder, const QString &Masks, bool Recursive, bool &Cancel,
               QStringList &Files, bool SkipBinary, int &Rejected, const QDateTime &MinDate,
               const TFindProgress &OnProgress, const TStringArray &ExcludeMasks,
               const TFoundFile &OnFound)
{
    Rejected = 0;
    Walker W(Cancel, Rejected, OnProgress);
    W.OnFound = OnFound;
    W.Recursive = Recursive;
    W.Filter.Masks =
        (Masks.isEmpty() ? QStringLiteral("*") : Masks).split(u';', Qt::SkipEmptyParts);
    for (QString &M : W.Filter.Masks)
        M = M.trimmed();
    W.Filter.MatchAll = W.Filter.Masks.contains(QStringLiteral("*"));
    if (SkipBinary)
        W.Filter.Binary = QString::fromLatin1(BinaryMasks).split(u';');
    if (MinDate.isValid() && MinDate.toMSecsSinceEpoch() != 0)
        W.MinMSecs = MinDate.toMSecsSinceEpoch();

    // Full paths also for a relative Folder; links in it stay as given.
    QString Root = QDir::cleanPath(QDir::current().absoluteFilePath(withSlashes(Folder)));
    if (Root == QLatin1String("/"))
        Root.clear(); // children are then "/name"

    for (const QString &M : ExcludeMasks) {
        const QString Mask = withSlashes(M);
        const QString Full = (Root.isEmpty() ? QStringLiteral("/") : Root + u'/') + Mask;
        if (Mask.endsWith(QLatin1String("/*.*")))
            W.FolderRules.push_back(makeRule(Full.left(Full.size() - 4)));
        else
            W.FileRules.push_back(makeRule(Full));
    }

    // Whatever happens in the walk (OnProgress may throw), the caller gets
    // what was found so far, sorted and without duplicates.
    struct Deliver {
        Walker &W;
        QStringList &Files;
        ~Deliver()
        {
            QStringList &F = W.Found;
            auto Before = [](const QString &A, const QString &B) {
                const int C = QString::compare(A, B, Qt::CaseInsensitive);
                return C != 0 ? C < 0 : A < B;
            };
            // The walk emits sorted paths; only sibling folders whose names
            // differ in case alone can leave them out of order.
            if (!std::is_sorted(F.begin(), F.end(), Before))
                std::sort(F.begin(), F.end(), Before);
            QStringList Out = std::move(F);
            Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
            Files = std::move(Out);
        }
    } Guard{W, Files};

    if (!Cancel)
        W.walk(Root);
}

// ---------------------------------------------------------------------------
// Image sizes

namespace {

quint32 le16(const uchar *P)
{
    return quint32(P[0]) | quint32(P[1]) << 8;
}
quint32 le24(const uchar *P)
{
    return le16(P) | quint32(P[2]) << 16;
}
quint32 le32(const uchar *P)
{
    return le24(P) | quint32(P[3]) << 24;
}
quint32 be32(const uchar *P)
{
    return quint32(P[0]) << 24 | quint32(P[1]) << 16 | quint32(P[2]) << 8 | quint32(P[3]);
}

struct JpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
};

void jpegErrorExit(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<JpegError *>(Info->err)->Jump, 1);
}

void jpegNoMessage(j_common_ptr) {}

bool jpegSize(const QString &FileName, int &Width, int &Height)
{
    FILE *F = std::fopen(QFile::encodeName(FileName).constData(), "rb");
    if (!F)
        return false;
    jpeg_decompress_struct Info;
    JpegError Err;
    Info.err = jpeg_std_error(&Err.Mgr);
    Err.Mgr.error_exit = jpegErrorExit;
    Err.Mgr.output_message = jpegNoMessage;
    bool Ok = false;
    if (setjmp(Err.Jump) == 0) {
        jpeg_create_decompress(&Info);
        jpeg_stdio_src(&Info, F);
        if (jpeg_read_header(&Info, TRUE) == JPEG_HEADER_OK) {
            Width = int(Info.image_width);
            Height = int(Info.image_height);
            Ok = true;
        }
    }
    jpeg_destroy_decompress(&Info);
    std::fclose(F);
    return Ok;
}

} // namespace

bool GetImageSize(const QString &FileName, int &Width, int &Height)
{
    Width = -1;
    Height = -1;
    const QString Path = withSlashes(FileName);
    const qsizetype Dot = Path.lastIndexOf(u'.');
    const QString Ext = Dot < 0 ? QString() : Path.mid(Dot).trimmed().toLower();
    const bool Known = Ext == QLatin1String(".gif") || Ext == QLatin1String(".jpg") ||
                       Ext == QLatin1String(".jpeg") || Ext == QLatin1String(".bmp") ||
                       Ext == QLatin1String(".dib") || Ext == QLatin1String(".png") ||
                       Ext == QLatin1String(".webp");
    if (!Known)
        return false;

    if (Ext == QLatin1String(".jpg") || Ext == QLatin1String(".jpeg")) {
        if (!jpegSize(Path, Width, Height))
            return false;
        return Width > 0 && Height > 0;
    }

    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Head = F.read(32);
    const auto *B = reinterpret_cast<const uchar *>(Head.constData());
    const qsizetype N = Head.size();
    qint64 W = -1, H = -1;
    if (Ext == QLatin1String(".gif")) {
        if (N < 10)
            return false;
        W = le16(B + 6);
        H = le16(B + 8);
    } else if (Ext == QLatin1String(".bmp") || Ext == QLatin1String(".dib")) {
        if (N < 26)
            return false;
        W = qint32(le32(B + 18));
        // A negative height marks a picture stored top-down; it is as tall.
        H = std::abs(qint64(qint32(le32(B + 22))));
    } else if (Ext == QLatin1String(".png")) {
        if (N < 24)
            return false;
        // The header holds full 32-bit sizes; pictures wider than 65535 exist.
        W = be32(B + 16);
        H = be32(B + 20);
    } else { // .webp
        if (N < 16)
            return false;
        const QByteArray Tag = Head.mid(12, 4);
        if (Tag == "VP8 ") {
            if (N < 30 || B[23] != 0x9D || B[24] != 0x01 || B[25] != 0x2A)
                return false;
            W = le16(B + 26);
            H = le16(B + 28);
        } else if (Tag == "VP8L") {
            if (N < 25 || B[20] != 0x2F)
                return false;
            const quint32 B0 = B[21], B1 = B[22], B2 = B[23], B3 = B[24];
            W = (B0 + 256 * (B1 & 0x3F)) + 1;
            H = ((B1 >> 6) + 4 * B2 + 1024 * (B3 & 0x0F)) + 1;
        } else if (Tag == "VP8X") {
            if (N < 30)
                return false;
            W = qint64(le24(B + 24)) + 1;
            H = qint64(le24(B + 27)) + 1;
        } else {
            Width = Height = 0;
            return false;
        }
    }
    if (W > INT_MAX || H > INT_MAX)
        return false;
    Width = int(W);
    Height = int(H);
    return Width > 0 && Height > 0;
}

bool LoadFileToBitmap(const QString &FileName, QImage &Bitmap)
{
    QFile F(withSlashes(FileName));
    if (!F.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file \"" + FileName.toStdString() +
                                 "\": " + F.errorString().toStdString());
    const QByteArray Data = F.readAll();
    const char *Format = nullptr;
    if (Data.startsWith("BM"))
        Format = "BMP";
    else if (Data.startsWith("\x89PNG\r\n\x1a\n"))
        Format = "PNG";
    else if (Data.startsWith("GIF"))
        Format = "GIF";
    else if (Data.startsWith("\xFF\xD8"))
        Format = "JPG";
    if (!Format)
        return false;
    QImage Image;
    if (!Image.loadFromData(Data, Format))
        return false;
    Bitmap = std::move(Image);
    return true;
}

} // namespace foundation
