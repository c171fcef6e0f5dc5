/*
 * Picks the images, style sheets and scripts out of a page's HTML and turns each link into a path
 * relative to the page's folder. A link loses its query, is resolved against that folder and
 * looked up on disk. It then has to lie below the folder twice: as written, and with symbolic
 * links resolved.
 */
#include "publishing/projects/linkedfiles.h"

#include "language/langutil_htmlitems.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace publishing {

namespace {

// A cache-busting "?v=3" or a "#part" is not part of the file's name.
QString withoutQuery(const QString &Link)
{
    const qsizetype cut = Link.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return cut >= 0 ? Link.left(cut) : Link;
}

bool isLinkedBelow(const QString &Path, const QString &Folder)
{
    return Path.startsWith(Folder) && Path.size() > Folder.size();
}

} // namespace

QStringList CollectLinkedFiles(const QString &Text, const QString &DocumentFile)
{
    QStringList result;
    const QFileInfo doc(DocumentFile);
    QString folder = QDir::cleanPath(doc.absolutePath());
    // The closing slash keeps "/site/a" from matching "/site/ab/x.png".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // Where the folder itself is reached through a link, its files are
    // checked against where it really is.
    QString realFolder = QFileInfo(doc.absolutePath()).canonicalFilePath();
    // The canonical path is empty when the folder does not exist. Going on would turn it into "/",
    // and every absolute path would pass the last check.
    if (realFolder.isEmpty())
        return result;
    if (!realFolder.endsWith(u'/'))
        realFolder += u'/';

    language::THtmlItems items;
    language::ParseHtmlItems(Text, false, items);
    for (const language::THtmlItem &item : std::as_const(items)) {
        if (item.ItemType != language::hltImage && item.ItemType != language::hltStyle &&
            item.ItemType != language::htlScript)
            continue;
        QString link = withoutQuery(item.Text.trimmed());
        link.replace(u'\\', u'/');
        if (link.isEmpty() || link.startsWith(u'/'))
            continue;
        QString full = QDir::cleanPath(folder + link);
        if (!QFileInfo(full).isFile()) {
            // "my%20photo.jpg" names "my photo.jpg" on disk.
            const QString decoded =
                QDir::cleanPath(folder + QUrl::fromPercentEncoding(link.toUtf8()));
            if (decoded == full || !QFileInfo(decoded).isFile())
                continue;
            full = decoded;
        }
        // cleanPath has folded any "..", so "../x.png" seen from "/site/a/" is now "/site/x.png"
        // and drops out here.
        if (!isLinkedBelow(full, folder))
            continue;
        if (!isLinkedBelow(QFileInfo(full).canonicalFilePath(), realFolder))
            continue;
        const QString relative = full.mid(folder.size());
        if (!result.contains(relative))
            result << relative;
    }
    return result;
}

} // namespace publishing
