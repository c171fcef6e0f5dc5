/*
 * Answers the icon and type name of a file from its name alone, through the MIME database, and
 * keeps one entry per MIME type. Both overrides ask kindOf first and fall back to Qt's provider
 * when the name tells nothing, which is also the way folders go. The lock covers the cache, since
 * calls may come from more than one thread.
 */
#include "publishing/explorer/filextypes.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace publishing {

bool TFilexFileTypes::kindOf(const QFileInfo &Info, TKind &Kind) const
{
    if (!Info.isFile())
        return false;
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(Info.fileName(), QMimeDatabase::MatchExtension);
    // The default type is what the database answers when no pattern fits the name.
    if (!mime.isValid() || mime.isDefault())
        return false;
    QMutexLocker lock(&FLock);
    auto it = FKinds.constFind(mime.name());
    if (it == FKinds.constEnd()) {
        TKind kind;
        kind.Icon = QIcon::fromTheme(mime.iconName());
        if (kind.Icon.isNull())
            kind.Icon = QIcon::fromTheme(mime.genericIconName());
        if (kind.Icon.isNull())
            kind.Icon = QFileIconProvider::icon(QFileIconProvider::File);
        kind.Type = mime.comment().isEmpty() ? mime.name() : mime.comment();
        it = FKinds.insert(mime.name(), kind);
    }
    // Copied out while the lock is held, because a later insert may move the entries of the hash.
    Kind = *it;
    return true;
}

QIcon TFilexFileTypes::icon(const QFileInfo &Info) const
{
    TKind kind;
    return kindOf(Info, kind) ? kind.Icon : QFileIconProvider::icon(Info);
}

QString TFilexFileTypes::type(const QFileInfo &Info) const
{
    TKind kind;
    return kindOf(Info, kind) ? kind.Type : QFileIconProvider::type(Info);
}

} // namespace publishing
