/*
 * Keeps find results as plain records and serves them to a Qt view as a two-level tree of files
 * and their hits. A search builds records with MakeFindFile, which cuts the text around each hit,
 * and AddFiles moves them in. An index carries its place in its internal id: 0 for a file row, the
 * file's number plus one for a hit. Locate reads that id back, and data, copying and removal rest
 * on the same scheme, so index, parent, FileIndex and HitIndex must agree on it.
 */
#include "search/output/findresults.h"
#include "foundation/stringsu.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyle>

namespace search {

namespace {
const QString kEllipsis = QStringLiteral("...");
// Stands before the match count, both in the second column of a file row and in its copied form.
const QString kMatchesGap = QString(11, u' ');
} // namespace

void CutFragments(const QString &Text, TFindHit &Hit)
{
    // With a hit at 150 and a length of 5, the left side takes characters 50 to 149 and the right
    // side starts at offset 154.
    const qsizetype p = Hit.Position; // 1-based
    const qsizetype size = Text.size();
    const bool reachesStart = p < 101;
    const qsizetype from = reachesStart ? 1 : p - 100;
    QStringView before = QStringView(Text).mid(from - 1, std::max<qsizetype>(0, p - from));
    // Held to the text's size, so a hit that reaches past the end leaves an empty right side
    // instead of a negative length.
    const qsizetype afterAt = std::min(size, p - 1 + Hit.Length);
    const qsizetype afterLen = std::min<qsizetype>(100, size - afterAt);
    QStringView after = QStringView(Text).mid(afterAt, afterLen);
    const bool reachesEnd = size - afterAt <= 100;
    // A side stops at the hit's line: after the LF before it, at the CR
    // after it.
    const qsizetype lf = before.lastIndexOf(u'\n');
    const bool dotsBefore = lf < 0 && !reachesStart;
    if (lf >= 0)
        before = before.mid(lf + 1);
    const qsizetype cr = after.indexOf(u'\r');
    const bool dotsAfter = cr < 0 && !reachesEnd;
    if (cr >= 0)
        after = after.left(cr);
    const QStringView name = QStringView(Text).mid(p - 1, Hit.Length);
    QString &t = Hit.Text;
    // The pieces are appended, so Hit.Text has to be empty on entry. The 3 is the length of the
    // ellipsis, which makes one allocation enough.
    t.reserve((dotsBefore ? 3 : 0) + before.size() + name.size() + after.size() +
              (dotsAfter ? 3 : 0));
    if (dotsBefore)
        t += kEllipsis;
    t += before;
    // Taken after the dots and the left side are in, because FragmentStart, Name and FragmentEnd
    // split Text at this offset and at Length.
    Hit.NameAt = int(t.size());
    t += name;
    t += after;
    if (dotsAfter)
        t += kEllipsis;
}

void TFindResultsModel::Clear()
{
    // Views drop their indexes on a reset, so no row has to be announced one by one.
    beginResetModel();
    FFiles.clear();
    FBaseFolder.clear();
    endResetModel();
}

void TFindResultsModel::SetBaseFolder(const QString &Folder)
{
    // Cleaned and turned to forward slashes, the form QDir works with in DisplayName. Clear
    // empties it, so it has to be set after a clear.
    FBaseFolder =
        Folder.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(Folder));
    // Only column 0 of the file rows depends on the folder, so only that range is announced.
    if (!FFiles.empty())
        emit dataChanged(index(0, 0), index(FileCount() - 1, 0));
}

QString TFindResultsModel::DisplayName(const TFindFile &File) const
{
    const QString path = LocationText(File, nullptr);
    if (FBaseFolder.isEmpty() || !QDir::isAbsolutePath(path))
        return path;
    // A long folder in front of every row pushes the file names out of view;
    // the folder searched is known (the tip keeps the whole path).
    const QString relative = QDir(FBaseFolder).relativeFilePath(path);
    // A file outside the folder would come out as a climb through "..", so it keeps its full path.
    return relative.startsWith(QLatin1String("..")) ? path : relative;
}

TFindFile MakeFindFile(const QString &Name, const QString &Text, int ImageIndex,
                       const foundation::TIntegerArray &Matches, bool IsItemToBeReplaced,
                       bool Fragments)
{
    TFindFile f;
    f.Name = Name;
    f.IsItemToBeReplaced = IsItemToBeReplaced;
    // Matches holds four numbers for each hit: position, length, row and column. Eight numbers
    // thus make two hits. The count is set without Fragments too, when Hits stays empty and Text
    // is not read.
    f.itCount = int(Matches.size() / 4);
    f.ImageIndex = ImageIndex;
    if (Fragments) {
        f.Hits.reserve(size_t(f.itCount));
        for (qsizetype i = 0; i + 3 < Matches.size(); i += 4) {
            TFindHit h;
            h.Position = Matches[i];
            h.Length = Matches[i + 1];
            h.Row = Matches[i + 2];
            h.Column = Matches[i + 3];
            h.ImageIndex = ImageIndex;
            CutFragments(Text, h);
            f.Hits.push_back(std::move(h));
        }
    }
    return f;
}

void TFindResultsModel::AddFile(const QString &Name, const QString &Text, int ImageIndex,
                                const foundation::TIntegerArray &Matches, bool IsItemToBeReplaced,
                                bool Fragments)
{
    std::vector<TFindFile> one;
    one.push_back(MakeFindFile(Name, Text, ImageIndex, Matches, IsItemToBeReplaced, Fragments));
    AddFiles(std::move(one));
}

void TFindResultsModel::AddFiles(std::vector<TFindFile> &&Files)
{
    // An empty list would announce a last row that lies before the first.
    if (Files.empty())
        return;
    const int first = int(FFiles.size());
    // The last row is inclusive: two files added to three become rows 3 and 4.
    beginInsertRows({}, first, first + int(Files.size()) - 1);
    for (TFindFile &f : Files)
        FFiles.push_back(std::move(f));
    endInsertRows();
}

void TFindResultsModel::RemoveHit(int File, int Hit)
{
    if (File < 0 || File >= FileCount() || Hit < 0 || Hit >= int(FFiles[size_t(File)].Hits.size()))
        return;
    // The view must hear of the removal before the record goes. itCount stays as it was, so the
    // file row goes on showing the number found by the search.
    beginRemoveRows(FileIndex(File), Hit, Hit);
    auto &hits = FFiles[size_t(File)].Hits;
    hits.erase(hits.begin() + Hit);
    endRemoveRows();
}

void TFindResultsModel::RemoveFile(int File)
{
    if (File < 0 || File >= FileCount())
        return;
    beginRemoveRows({}, File, File);
    FFiles.erase(FFiles.begin() + File);
    endRemoveRows();
}

int TFindResultsModel::HitCount() const
{
    int n = 0;
    for (const TFindFile &f : FFiles)
        n += int(f.Hits.size());
    return n;
}

bool TFindResultsModel::Locate(const QModelIndex &Index, int &File, int &Hit) const
{
    if (!Index.isValid() || Index.model() != this)
        return false;
    // Example: row 4 with id 0 is the fifth file, while row 4 with id 3 is the fifth hit of file
    // 2. File and Hit are written even when the range check below then answers false.
    if (Index.internalId() == 0) {
        File = Index.row();
        Hit = -1;
    } else {
        File = int(Index.internalId()) - 1;
        Hit = Index.row();
    }
    return File >= 0 && File < FileCount() &&
           (Hit < 0 || Hit < int(FFiles[size_t(File)].Hits.size()));
}

QModelIndex TFindResultsModel::FileIndex(int File) const
{
    return File >= 0 && File < FileCount() ? createIndex(File, 0, quintptr(0)) : QModelIndex();
}

QModelIndex TFindResultsModel::HitIndex(int File, int Hit) const
{
    if (File < 0 || File >= FileCount() || Hit < 0 || Hit >= int(FFiles[size_t(File)].Hits.size()))
        return {};
    // The plus one keeps the hits of file 0 apart from file rows, whose id is 0.
    return createIndex(Hit, 0, quintptr(File + 1));
}

QString TFindResultsModel::LocationText(const TFindFile &File, const TFindHit *Hit)
{
    if (Hit)
        return QStringLiteral("[%1:%2]").arg(Hit->Row).arg(Hit->Column);
    return File.Name.startsWith(u'*') ? File.Name.mid(1) : File.Name;
}

QString TFindResultsModel::CopyText(int File, int Hit) const
{
    const TFindFile &f = FFiles[size_t(File)];
    if (Hit < 0)
        return QStringLiteral("\r\n") + f.Name + kMatchesGap + QString::number(f.itCount) + u' ' +
               foundation::strMatches;
    const TFindHit &h = f.Hits[size_t(Hit)];
    return QStringLiteral("\r\n") + LocationText(f, &h) + u'\t' + h.Text;
}

QModelIndex TFindResultsModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Column < 0 || Column > 1 || Row < 0)
        return {};
    if (!Parent.isValid())
        return Row < FileCount() ? createIndex(Row, Column, quintptr(0)) : QModelIndex();
    // Hits have no children, so the tree ends at the second level.
    if (Parent.internalId() != 0)
        return {};
    const int file = Parent.row();
    if (file >= FileCount() || Row >= int(FFiles[size_t(file)].Hits.size()))
        return {};
    return createIndex(Row, Column, quintptr(file + 1));
}

QModelIndex TFindResultsModel::parent(const QModelIndex &Child) const
{
    if (!Child.isValid() || Child.internalId() == 0)
        return {};
    // The parent is given in column 0, the only column that rowCount lets have children.
    return createIndex(int(Child.internalId()) - 1, 0, quintptr(0));
}

int TFindResultsModel::rowCount(const QModelIndex &Parent) const
{
    if (!Parent.isValid())
        return FileCount();
    if (Parent.internalId() != 0 || Parent.column() != 0 || Parent.row() >= FileCount())
        return 0;
    return int(FFiles[size_t(Parent.row())].Hits.size());
}

int TFindResultsModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TFindResultsModel::data(const QModelIndex &Index, int Role) const
{
    int file = 0, hit = 0;
    if (!Locate(Index, file, hit))
        return {};
    const TFindFile &f = FFiles[size_t(file)];
    const TFindHit *h = hit >= 0 ? &f.Hits[size_t(hit)] : nullptr;
    switch (Role) {
    case Qt::DisplayRole:
        if (Index.column() == 0)
            return h ? LocationText(f, h) : DisplayName(f);
        if (!h)
            return kMatchesGap + QString::number(f.itCount) + u' ' + foundation::strMatches;
        return h->Text;
    case Qt::ToolTipRole:
        return Index.column() == 0 && !h ? QVariant(f.Name) : QVariant();
    case Qt::DecorationRole:
        // A file to be replaced in looks different from a file with hits.
        if (!h && Index.column() == 0)
            return QApplication::style()->standardIcon(
                f.IsItemToBeReplaced ? QStyle::SP_FileDialogContentsView : QStyle::SP_FileIcon);
        return {};
    case Qt::FontRole:
        if (!h && Index.column() == 1) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case FragmentStartRole:
        // A file row answers with an empty but valid string. THitDelegate tests HitRole for
        // validity to tell this model's rows from others, so an invalid value here would change
        // that test.
        return h ? h->FragmentStart().toString() : QString();
    case HitRole:
        return h ? h->Name().toString() : QString();
    case FragmentEndRole:
        return h ? h->FragmentEnd().toString() : QString();
    case IsFileRole:
        return !h;
    default:
        return {};
    }
}

} // namespace search
