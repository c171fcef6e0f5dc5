/*
 * Holds one process-wide set of hooks each for the document windows, the shell and the file
 * explorer, plus the defaults they begin with. A set is built at the first call of its accessor,
 * which hands out a reference, so whoever assigns a hook changes it for all callers. Only some of
 * the shell hooks get a default here; the other hooks start empty and must be tested before a
 * call. The comma-text pair at the end splits and joins lists, and GetCommaTextItem relies on the
 * splitting half.
 */
#include "foundation/services.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace foundation {

namespace {

TDocumentServices &documents()
{
    static TDocumentServices s;
    return s;
}

TShellServices makeShellDefaults()
{
    TShellServices s;
    s.GetCommaTextItem = [](const QString &CommaText, int Index) {
        const QStringList items = SplitCommaText(CommaText);
        return Index >= 0 && Index < items.size() ? items.at(Index) : QString();
    };
    s.GetIndentText = [] { return QStringLiteral("\t"); };
    // Only the first '=' splits a line, so the part after it may hold more of them; lines without
    // one are dropped. A=*.a and B=*.b give A|*.a|B|*.b.
    s.NameValuesToFilter = [](const QStringList &List) {
        QString filter;
        for (const QString &line : List) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            if (!filter.isEmpty())
                filter += QLatin1Char('|');
            filter += line.left(eq) + QLatin1Char('|') + line.mid(eq + 1);
        }
        return filter;
    };
    s.DesktopSize = [] {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            if (QScreen *screen = app->primaryScreen())
                return screen->availableGeometry().size();
        return QSize(1920, 1080);
    };
    s.FontExists = [](const QString &Family) {
        // QFontDatabase needs a QGuiApplication, so without one every font is reported as present.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return true;
        return QFontDatabase::families().contains(Family, Qt::CaseInsensitive);
    };
    s.OpenUrl = [](const QString &Url) { return QDesktopServices::openUrl(QUrl(Url)); };
    return s;
}

TShellServices &shell()
{
    static TShellServices s = makeShellDefaults();
    return s;
}

TFileExplorerServices &explorer()
{
    static TFileExplorerServices s;
    return s;
}

} // namespace

TDocumentServices &DocumentServices()
{
    return documents();
}
TShellServices &ShellServices()
{
    return shell();
}
TFileExplorerServices &FileExplorerServices()
{
    return explorer();
}

// Assigns into the existing objects, so references taken earlier stay valid, but hooks installed
// before are lost.
void ResetServices()
{
    documents() = TDocumentServices{};
    shell() = makeShellDefaults();
    explorer() = TFileExplorerServices{};
}

QStringList SplitCommaText(const QString &CommaText)
{
    QStringList items;
    const qsizetype n = CommaText.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && CommaText.at(i).unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    // Each pass starts on a non-blank character and consumes an item, a comma or both, so the loop
    // ends; a,,b gives a, an empty item and b.
    while (i < n) {
        QString item;
        if (CommaText.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (CommaText.at(i) == QLatin1Char('"')) {
                    // A doubled quote stands for one, so "d""e" yields d"e. Without a closing
                    // quote the item runs to the end of the text.
                    if (i + 1 < n && CommaText.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += CommaText.at(i++);
            }
        } else {
            while (i < n && CommaText.at(i) != QLatin1Char(',') && CommaText.at(i).unicode() > ' ')
                item += CommaText.at(i++);
        }
        items.append(item);
        skipBlanks();
        if (i < n && CommaText.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            if (i == n)
                items.append(QString()); // a trailing comma ends with an empty item
        }
    }
    return items;
}

QString JoinCommaText(const QStringList &Items)
{
    QStringList parts;
    for (const QString &item : Items) {
        // An empty item is written as "", or a list of one empty item would come back from
        // SplitCommaText with no items.
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

} // namespace foundation
