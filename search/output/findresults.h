#pragma once

// The find results of the Output panel as a two-level model: one row per
// file, one child row per hit with the text around it on its line. Built
// for very many hits: rows are plain records, nothing per row is a widget
// or an item object.

#include "foundation/SearchUtils.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace search {

struct TFindHit {
    // What the row shows: the text before the hit on its line, the matched
    // text and the text after it, one after the other in one string (a
    // search makes hundreds of thousands of them).
    QString Text;
    int NameAt = 0;   // where the matched text starts in Text
    int Position = 0; // 1-based in the file's text
    int Length = 0;   // of the match, and of its text in Text
    int Row = 0;      // 1-based
    int Column = 0;   // 1-based
    int ImageIndex = 4;

    QStringView FragmentStart() const { return QStringView(Text).left(NameAt); }
    QStringView Name() const { return QStringView(Text).mid(NameAt, Length); }
    QStringView FragmentEnd() const { return QStringView(Text).mid(NameAt + Length); }
};

struct TFindFile {
    QString Name; // path, or "*" and the caption of a never-saved document
    bool IsItemToBeReplaced = false;
    int itCount = 0;
    int ImageIndex = 4; // the image the caller gave its hits
    std::vector<TFindHit> Hits;
};

// The fragment rule: up to 100 characters each side of the hit, cut at the
// hit's line; "..." marks a side that was cut short of its line's end
// without reaching the start or end of the text. Fills Hit's Text and
// NameAt for the hit at its Position and Length.
void CutFragments(const QString &Text, TFindHit &Hit);

// A file row with its hits (with Fragments) as AddFile makes it; built
// where the search runs, so the panel only takes it over.
TFindFile MakeFindFile(const QString &Name, const QString &Text, int ImageIndex,
                       const foundation::TIntegerArray &Matches, bool IsItemToBeReplaced,
                       bool Fragments);

class TFindResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Roles the delegate and the panel read.
    enum { FragmentStartRole = Qt::UserRole + 1, HitRole, FragmentEndRole, IsFileRole };

    void Clear();
    // Adds a file row and, with Fragments, its hits.
    void AddFile(const QString &Name, const QString &Text, int ImageIndex,
                 const foundation::TIntegerArray &Matches, bool IsItemToBeReplaced, bool Fragments);
    // Adds file rows made by MakeFindFile, all at once.
    void AddFiles(std::vector<TFindFile> &&Files);
    void RemoveHit(int File, int Hit);
    void RemoveFile(int File);

    int FileCount() const { return int(FFiles.size()); }
    const TFindFile &File(int Index) const { return FFiles[size_t(Index)]; }
    TFindFile &File(int Index) { return FFiles[size_t(Index)]; }
    int HitCount() const;
    // File and hit of an index; Hit is -1 for a file row.
    bool Locate(const QModelIndex &Index, int &File, int &Hit) const;
    QModelIndex FileIndex(int File) const;
    QModelIndex HitIndex(int File, int Hit) const;

    // "[row:col]" for a hit, the name without its "*" for a file.
    static QString LocationText(const TFindFile &File, const TFindHit *Hit);
    // File rows show their paths relative to this folder (the searched one);
    // empty: full paths. Clear() forgets it.
    void SetBaseFolder(const QString &Folder);
    QString DisplayName(const TFindFile &File) const;
    // The copied form of a row: CR LF first.
    QString CopyText(int File, int Hit) const;

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = {}) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;

private:
    std::vector<TFindFile> FFiles;
    QString FBaseFolder;
};

} // namespace search
