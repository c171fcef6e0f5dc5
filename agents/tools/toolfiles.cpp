#include "agents/tools/toolfiles.h"

#include "foundation/myunicode.h"

#include <QDir>
#include <QFileInfo>

namespace agents {

namespace {

using platform::ConfinedFolder;
using platform::ConfinedResult;

// Runs Fn on the path of FullPath relative to Root, or refuses.
template <typename Fn> ConfinedResult beneath(const QString &Root, const QString &FullPath, Fn fn)
{
    const ConfinedFolder folder(Root);
    if (!folder.isOpen()) {
        ConfinedResult r;
        r.outcome = ConfinedResult::Failed;
        r.error = ENOENT;
        r.message = folder.openError();
        return r;
    }
    QString rel;
    if (!folder.relativeOf(FullPath, rel))
        return ConfinedResult::outside(FullPath);
    return fn(folder, rel);
}

} // namespace

platform::EntryKind ProjectFileKind(const QString &Root, const QString &FullPath,
                                    TFileAccess *Access)
{
    platform::EntryKind kind = platform::EntryKind::Missing;
    const ConfinedResult r =
        beneath(Root, FullPath, [&](const ConfinedFolder &F, const QString &Rel) {
            ConfinedResult k;
            kind = F.kindOf(Rel, &k);
            return k;
        });
    if (r.refused() && kind == platform::EntryKind::Missing)
        kind = platform::EntryKind::Other;
    if (Access)
        *Access = r;
    return kind;
}

TFileAccess ReadProjectBytes(const QString &Root, const QString &FullPath, QByteArray &Bytes,
                             qint64 MaxSize)
{
    Bytes.clear();
    return beneath(Root, FullPath, [&](const ConfinedFolder &F, const QString &Rel) {
        return F.readFile(Rel, Bytes, MaxSize);
    });
}

TFileAccess ReadProjectText(const QString &Root, const QString &FullPath, QString &Text,
                            const foundation::TEncoding **Encoding, qint64 MaxSize)
{
    Text.clear();
    QByteArray bytes;
    const TFileAccess r = ReadProjectBytes(Root, FullPath, bytes, MaxSize);
    if (!r)
        return r;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    Text = foundation::DecodeTextBytes(bytes, enc, detected, true, 0);
    if (Encoding)
        *Encoding = enc;
    return r;
}

TFileAccess WriteProjectText(const QString &Root, const QString &FullPath, const QString &Text,
                             const foundation::TEncoding *Encoding, bool MakeFolders)
{
    const foundation::TEncoding *enc = Encoding ? Encoding : foundation::NoBOMUtf8Encoding();
    const QByteArray bytes = enc->GetPreamble() + enc->GetBytes(Text);
    return beneath(Root, FullPath, [&](const ConfinedFolder &F, const QString &Rel) {
        return F.writeFile(Rel, bytes, -1, MakeFolders);
    });
}

TFileAccess MakeProjectFolders(const QString &Root, const QString &FullPath)
{
    return beneath(Root, FullPath,
                   [&](const ConfinedFolder &F, const QString &Rel) { return F.makeFolders(Rel); });
}

TFileAccess RunConfined(const QString &Root, const QString &FullPath,
                        const std::function<bool()> &Work)
{
    const ConfinedFolder folder(Root);
    // Only what lies beneath the root is confined by the scope: work on
    // another name is not done at all.
    QString rel;
    if (!folder.relativeOf(FullPath, rel))
        return ConfinedResult::outside(FullPath);
    const platform::ConfinedScope scope(folder);
    const bool done = Work();
    if (scope.lastRefusal().refused())
        return scope.lastRefusal();
    if (done)
        return {};
    ConfinedResult r;
    r.outcome = ConfinedResult::Failed;
    r.message = QStringLiteral("\"%1\" could not be opened or saved.").arg(rel);
    return r;
}

TFileAccess ReadOwnFile(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).readFile(fi.fileName(), Bytes, MaxSize);
}

TFileAccess WriteOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).writeFile(fi.fileName(), Bytes, NewFileMode);
}

TFileAccess AppendOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).appendFile(fi.fileName(), Bytes, NewFileMode);
}

TFileAccess RemoveOwnFile(const QString &FullPath)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).removeFile(fi.fileName());
}

QString StatusPathOf(const QString &Root, const QString &FullPath)
{
    const QString root = QDir::cleanPath(Root);
    const QString path = QDir::cleanPath(FullPath);
    if (!root.isEmpty() && path.startsWith(root + u'/'))
        return path.mid(root.size() + 1);
    return path;
}

} // namespace agents
