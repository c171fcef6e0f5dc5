/*
 * Turns a Markdown guide into an HTML page with a keyword index and shows the topic for a keyword
 * in the browser. ReadHelpIndex walks the parsed guide to collect topics and keywords, then
 * renders it and gives the headings their anchors. Stored and looked-up words both pass through
 * HelpKeywordKey, so a change there affects both sides alike. ShowHelpKeyword reads the guide anew
 * on each call, writes its pages to a help folder below the temporary one, and opens either a page
 * that moves on to the topic or the index.
 */
#include "foundation/helpindex.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/services.h"
#include "foundation/sysprocs.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cmark.h>

#include <algorithm>
#include <memory>

namespace foundation {

namespace {

// The text of a node and its children, as the reader sees it.
QString nodeText(cmark_node *Node)
{
    QString text;
    cmark_iter *it = cmark_iter_new(Node);
    for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        // Containers are reported on entering and on leaving; acting on entering alone handles a
        // node once.
        if (e != CMARK_EVENT_ENTER)
            continue;
        cmark_node *n = cmark_iter_get_node(it);
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
            text += QString::fromUtf8(cmark_node_get_literal(n));
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u' ';
            break;
        default:
            break;
        }
    }
    cmark_iter_free(it);
    return text.simplified();
}

void addKeyword(THelpIndex &Index, const QString &Keyword, int Topic)
{
    QString word = Keyword.simplified();
    while (word.endsWith(u':') || word.endsWith(u'.') || word.endsWith(u','))
        word.chop(1);
    // An empty key, a word met before the first heading (Topic -1) and a key already present are
    // dropped, so stored entries point at a real topic.
    const QString key = HelpKeywordKey(word);
    // The first topic that names a keyword is the one it stands for.
    if (key.isEmpty() || Topic < 0 || Index.Keywords.contains(key))
        return;
    Index.Keywords.insert(key, {word, Topic});
}

QString escaped(const QString &Text)
{
    return Text.toHtmlEscaped();
}

QString pageStart(const QString &Title)
{
    // Leaves the body open for the caller to fill and close. The percent sign in the style is
    // followed by no digit, so arg replaces just the title marker.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font:15px/1.5 sans-serif;max-width:52em;margin:2em auto;"
                          "padding:0 1em;color:#1d1d1f}code{background:#f2f2f2;padding:0 3px}"
                          "pre{background:#f6f6f6;padding:8px;overflow:auto}img{max-width:100%}"
                          "li{margin:2px 0}</style></head><body>\n")
        .arg(escaped(Title));
}

} // namespace

QString HelpKeywordKey(const QString &Keyword)
{
    QString k = Keyword;
    // "&&" is a written "&"; a single one marks a letter.
    k.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The doubled signs have to be parked before the single ones go: "Find && &Replace" ends as
    // "find & replace".
    k.remove(u'&');
    k.replace(u'\x01', u'&');
    k = k.simplified();
    // Repeats because tails can be stacked: "Open...:" loses the colon in the first pass and the
    // dots in the next.
    for (bool more = true; more && !k.isEmpty();) {
        more = false;
        for (const QString &tail :
             {QStringLiteral("..."), QStringLiteral("\u2026"), QStringLiteral(":")})
            if (k.endsWith(tail)) {
                k.chop(tail.size());
                k = k.trimmed();
                more = true;
            }
    }
    return k.toCaseFolded();
}

QString HelpAnchor(const QString &Title)
{
    QString anchor;
    // A space gives a hyphen of its own and other signs vanish, so "Find & Replace" becomes
    // "find--replace".
    for (const QChar c : Title.toLower())
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    return anchor;
}

THelpIndex ReadHelpIndex(const QString &Markdown)
{
    THelpIndex index;
    const QByteArray source = Markdown.toUtf8();
    cmark_node *document =
        cmark_parse_document(source.constData(), size_t(source.size()), CMARK_OPT_DEFAULT);
    if (!document)
        return index;
    QMap<QString, int> anchors;
    // Stays -1 until the first heading, and addKeyword refuses words met before it.
    int topic = -1;
    cmark_iter *it = cmark_iter_new(document);
    for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        if (e != CMARK_EVENT_ENTER)
            continue;
        cmark_node *n = cmark_iter_get_node(it);
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_HEADING: {
            THelpTopic t;
            t.Title = nodeText(n);
            t.Level = cmark_node_get_heading_level(n);
            // Headings of one title are told apart as the guide's links do.
            const QString base = HelpAnchor(t.Title);
            const int seen = anchors.value(base, 0);
            // Three headings "Options" get "options", "options-1" and "options-2".
            t.Anchor = seen == 0 ? base : base + u'-' + QString::number(seen);
            anchors[base] = seen + 1;
            index.Topics << t;
            topic = int(index.Topics.size()) - 1;
            addKeyword(index, t.Title, topic);
            break;
        }
        case CMARK_NODE_STRONG: {
            // The iterator also enters the children of a heading, so bold text there belongs to
            // the topic just added. "File > Save As" is entered whole and as "Save As".
            const QString text = nodeText(n);
            addKeyword(index, text, topic);
            // A menu path is also known by its last step.
            const QStringList steps = text.split(QStringLiteral(" > "));
            if (steps.size() > 1)
                addKeyword(index, steps.last(), topic);
            break;
        }
        case CMARK_NODE_CODE:
            addKeyword(index, QString::fromUtf8(cmark_node_get_literal(n)), topic);
            break;
        default:
            break;
        }
    }
    cmark_iter_free(it);
    // Rendering reads the tree, so the document is freed after it. The string comes from cmark's
    // allocator and belongs to the caller, hence the free.
    char *html = cmark_render_html(document, CMARK_OPT_DEFAULT);
    index.Html = QString::fromUtf8(html);
    free(html);
    cmark_node_free(document);

    // The headings carry their anchors, in the order they were read.
    static const QRegularExpression opening(QStringLiteral("<h([1-6])>"));
    QString out;
    qsizetype from = 0;
    int next = 0;
    // Matches are paired with topics by position, which relies on the renderer writing heading
    // tags without attributes and in document order. A heading tag quoted in code is escaped and
    // does not count. A surplus match gets an empty id.
    for (QRegularExpressionMatchIterator m = opening.globalMatch(index.Html); m.hasNext();) {
        const QRegularExpressionMatch h = m.next();
        out += QStringView(index.Html).mid(from, h.capturedStart() - from);
        out += QStringLiteral("<h%1 id=\"%2\">")
                   .arg(h.captured(1),
                        next < index.Topics.size() ? index.Topics[next].Anchor : QString());
        ++next;
        from = h.capturedEnd();
    }
    out += QStringView(index.Html).mid(from);
    index.Html = out;
    return index;
}

int FindHelpTopic(const THelpIndex &Index, const QString &Keyword)
{
    // Uses the same key as addKeyword, so "&Save As..." finds the entry for "Save As".
    const auto it = Index.Keywords.constFind(HelpKeywordKey(Keyword));
    return it == Index.Keywords.constEnd() ? -1 : it->Topic;
}

QString ShippedHelpFile()
{
    return platform::programFolder() + QStringLiteral("/help/user-guide.md");
}

// False covers both an unknown keyword and a failure to read the guide or write a page; for an
// unknown keyword the index page is still prepared and opened.
bool ShowHelpKeyword(const QString &HelpFile, const QString &Keyword)
{
    // Callers written for compiled help name a ".chm" file, which nothing here
    // reads: any help file but a Markdown one means the program's own guide.
    const QString suffix = QFileInfo(HelpFile).suffix().toLower();
    const bool isMarkdown = suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
    const QString file = isMarkdown ? HelpFile : ShippedHelpFile();
    const QFileInfo info(file);
    if (!info.isFile())
        return false;
    const QString markdown = LoadTextFromFile(file, MyUtf8Encoding());
    if (markdown.isEmpty())
        return false;
    const THelpIndex index = ReadHelpIndex(markdown);
    QString folder;
    try {
        folder = GetTempDir() + QStringLiteral("help/");
    } catch (const std::exception &) {
        return false;
    }
    if (!QDir().mkpath(folder))
        return false;

    // Pictures and the guide's links to other files are read beside the guide.
    const QString helpFolder = info.absolutePath() + u'/';
    QString html = index.Html;
    // Picks links that have no scheme and do not start with "#" or "/". "img/a.png" gets the
    // guide's folder in front, because the page is written elsewhere; "#save" stays a jump within
    // the page.
    static const QRegularExpression relative(
        QStringLiteral("(<img src=\"|<a href=\")(?![a-zA-Z][a-zA-Z0-9+.-]*:|#|/)([^\"]*)\""));
    html.replace(relative, QStringLiteral("\\1") + QUrl::fromLocalFile(helpFolder).toString() +
                               QStringLiteral("\\2\""));
    const QString title = index.Topics.isEmpty() ? info.completeBaseName() : index.Topics[0].Title;
    const QString pageName = info.completeBaseName() + QStringLiteral(".html");
    // Saved first, since the topic page and the index page both link to it.
    if (!SaveTextToFile(pageStart(title) + html + QStringLiteral("</body></html>\n"),
                        folder + pageName, NoBOMUtf8Encoding()))
        return false;

    const int topic = FindHelpTopic(index, Keyword);
    QString shown;
    if (topic >= 0) {
        // Browsers are handed files, not addresses: the topic is reached from
        // a page of its own that moves on to it.
        shown = folder + QStringLiteral("topic.html");
        // Both pages lie in one folder, so a relative target such as "user-guide.html#save-as" is
        // enough.
        const QString target = pageName + u'#' + index.Topics[topic].Anchor;
        // Both values go in through one arg call, so a percent sign in a title is not taken for a
        // marker. The visible link serves when the refresh is not followed.
        if (!SaveTextToFile(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                           "<meta http-equiv=\"refresh\" content=\"0; url=%1\">"
                                           "<title>%2</title></head><body><a href=\"%1\">%2</a>"
                                           "</body></html>\n")
                                .arg(escaped(target), escaped(index.Topics[topic].Title)),
                            shown, NoBOMUtf8Encoding()))
            return false;
    } else {
        // The index, every keyword in order, with the one asked for first.
        QList<const THelpIndex::TEntry *> entries;
        // The pointers refer to entries inside index, which is const and outlives the list.
        for (const THelpIndex::TEntry &e : index.Keywords)
            entries << &e;
        // Sorts by the word as shown, in the user's locale, and not by the folded key.
        std::stable_sort(entries.begin(), entries.end(), [](const auto *A, const auto *B) {
            return QString::localeAwareCompare(A->Keyword, B->Keyword) < 0;
        });
        QString page = pageStart(QStringLiteral("Index"));
        page += QStringLiteral("<h1>Index</h1>\n");
        // A blank keyword gets the plain index, without the line about a missing topic.
        if (!Keyword.trimmed().isEmpty())
            page += QStringLiteral("<p>No topic of the help is indexed under \u201C%1\u201D.</p>\n")
                        .arg(escaped(Keyword.trimmed()));
        page += QStringLiteral("<ul>\n");
        for (const THelpIndex::TEntry *e : std::as_const(entries))
            page += QStringLiteral("<li><a href=\"%1#%2\">%3</a> \u2014 %4</li>\n")
                        .arg(escaped(pageName), escaped(index.Topics[e->Topic].Anchor),
                             escaped(e->Keyword), escaped(index.Topics[e->Topic].Title));
        page += QStringLiteral("</ul></body></html>\n");
        shown = folder + QStringLiteral("index.html");
        if (!SaveTextToFile(page, shown, NoBOMUtf8Encoding()))
            return false;
    }
    // Without this callback the pages are written but not shown, and the result still tells
    // whether the keyword was found.
    if (const auto &open = ShellServices().OpenUrl)
        open(QUrl::fromLocalFile(shown).toString());
    return topic >= 0;
}

} // namespace foundation
