/*
 * Records a document in the desktop's shared list of recently used files. The list is read whole
 * as text, an entry for the same document is cut out, a fresh one goes in at the end, and the text
 * is written back. Entries are found by string search on the escaped address, so lookup, removal
 * and insertion must all use the same escaped form.
 */
#include "platform/RecentDocuments.h"

#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace platform {

QString recentDocumentsFile()
{
    return xdgDataHome() + QStringLiteral("/recently-used.xbel");
}

namespace {

const char kEmptyList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n";

// Escapes text for an attribute value in either kind of quotes; toHtmlEscaped leaves the
// apostrophe alone.
QString xmlAttr(const QString &S)
{
    QString r = S.toHtmlEscaped();
    r.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return r;
}

// Removes the bookmark element of Href from the list text; false when absent.
bool removeBookmark(QString &Text, const QString &Href)
{
    const QString start = QStringLiteral("<bookmark href=\"") + Href + QLatin1Char('"');
    const qsizetype from = Text.indexOf(start);
    if (from < 0)
        return false;
    const QString close = QStringLiteral("</bookmark>");
    const qsizetype to = Text.indexOf(close, from);
    const qsizetype selfClose = Text.indexOf(QLatin1String("/>"), from);
    const qsizetype tagEnd = Text.indexOf(QLatin1Char('>'), from);
    qsizetype end;
    // True only when the bookmark's own tag closes itself, not a tag nested in it. In <bookmark
    // href="a"/> the "/>" is at 18 and the first ">" at 19, so the element ends before 20.
    if (selfClose >= 0 && selfClose + 1 == tagEnd)
        end = tagEnd + 1;
    else if (to >= 0)
        end = to + close.size();
    else
        return false;
    // Take the line's indentation and break with it.
    qsizetype lineStart = from;
    while (lineStart > 0 && (Text.at(lineStart - 1) == u' ' || Text.at(lineStart - 1) == u'\t'))
        --lineStart;
    if (end < Text.size() && Text.at(end) == u'\n')
        ++end;
    Text.remove(lineStart, end - lineStart);
    return true;
}

} // namespace

bool addToRecentDocuments(const QString &FilePath, const QString &AppName, const QString &Exec)
{
    const QString path = QFileInfo(FilePath).absoluteFilePath();
    const QString file = recentDocumentsFile();
    QString text;
    {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(f.readAll());
    }
    // A missing list, or text without the closing tag, starts from the empty one; the insertion
    // below relies on that tag being present.
    if (!text.contains(QLatin1String("</xbel>")))
        text = QString::fromLatin1(kEmptyList);

    const QString href = xmlAttr(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
    QString added;
    {
        // Keep when the file was first added.
        const QString start = QStringLiteral("<bookmark href=\"") + href + QLatin1Char('"');
        const qsizetype at = text.indexOf(start);
        if (at >= 0) {
            const qsizetype a = text.indexOf(QLatin1String("added=\""), at);
            const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), at);
            // The attribute counts only inside this bookmark's opening tag, not in a later entry.
            // The 7 is the length of added=" and leads to the value: with a at 30 and the closing
            // quote at 64, 27 characters are taken.
            if (a >= 0 && a < tagEnd)
                added = text.mid(a + 7, text.indexOf(QLatin1Char('"'), a + 7) - a - 7);
        }
    }
    removeBookmark(text, href);

    // The three literal zeros pad milliseconds to six digits: 678 ms becomes .678000Z.
    const QString now =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
    if (added.isEmpty())
        added = now;
    // Judged by the file name alone; the document is not opened.
    const QString mime =
        QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    // All values go into one arg() call, which does not look for markers in text already inserted.
    // With chained calls, an address containing "%3F" could have its "%3" replaced by a later
    // value.
    const QString entry =
        QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%3\" visited=\"%3\">\n"
                       "    <info>\n"
                       "      <metadata owner=\"http://freedesktop.org\">\n"
                       "        <mime:mime-type type=\"%4\"/>\n"
                       "        <bookmark:applications>\n"
                       "          <bookmark:application name=\"%5\" exec=\"%6\" modified=\"%3\" "
                       "count=\"1\"/>\n"
                       "        </bookmark:applications>\n"
                       "      </metadata>\n"
                       "    </info>\n"
                       "  </bookmark>\n")
            .arg(href, added, now, xmlAttr(mime), xmlAttr(AppName),
                 xmlAttr(QLatin1Char('\'') + Exec + QLatin1Char('\'')));
    text.insert(text.lastIndexOf(QLatin1String("</xbel>")), entry);

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    return writeFileChecked(file, text.toUtf8());
}

} // namespace platform
