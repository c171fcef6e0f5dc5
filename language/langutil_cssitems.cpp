/*
 * Turns style sheets into completion items (classes, ids and custom properties) and finds the
 * rules that apply to an element of a page. Sheets are reached through a page's stylesheet links
 * and @import statements, resolved to local paths, parsed into outlines and cached by path.
 * CollectHtmlCssItems and CollectCssDocumentItems go through their sources in a fixed order and
 * keep the first item of each name, so that order decides which file an item points to. Positions
 * in the results are 1-based, and 0 stands for nothing found or no position.
 */
#include "language/langutil_cssitems.h"

#include "language/langutil.h"
#include "language/libraries/externalLibraryAPI_collect.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>

namespace language {

// When set, this replaces GetLibItemsCSS in both collectors below. It gets the item kind, the
// lower-case tag name, the page's stylesheet links and the list to fill; for custom properties the
// tag and the links are empty.
std::function<void(TCSSItemType, const QString &, const QStringList &, TCSSItems &)>
    LibItemsCSSSource;

namespace {

// ASCII only. The backslash counts as part of a name so that an escaped name is not split at its
// escape; callers that need the plain name resolve or exclude it themselves.
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_' || c == u'\\';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Any failure to load gives an empty text, so one unreadable sheet does not stop the collection of
// the others.
QString loadText(const QString &path)
{
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    try {
        return foundation::LoadTextFromFileEx(path, encoding, detected, true);
    } catch (...) {
        return QString();
    }
}

// Drops attribute selectors, arguments, pseudo-classes and strings, so only
// element names, classes and ids are left.
QString cleanSelector(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == u'\\' && i + 1 < n) {
            // An escaped character belongs to the name ("md\\:flex").
            out += c;
            out += s.at(++i);
        } else if (c == u'[') {
            // Without a closing bracket the rest of the selector is dropped: i is set to n, which
            // ends the loop.
            const int e = s.indexOf(u']', i + 1);
            i = e < 0 ? n : e;
        } else if (c == u'(') {
            const int e = s.indexOf(u')', i + 1);
            i = e < 0 ? n : e;
        } else if (c == u':') {
            // Only the colon and the name go here; arguments in parentheses are dropped by the
            // branch above on the next step. "li.on:not(.x)" thus becomes "li.on".
            int j = i + 1;
            while (j < n && isNameChar(s.at(j)))
                ++j;
            i = j - 1;
        } else if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < n && !(s.at(j) == c && s.at(j - 1) != u'\\'))
                ++j;
            i = j; // through the closing quote (or the end)
        } else {
            out += c;
        }
    }
    for (QChar &c : out)
        if (c == u',' || c == u'>' || c == u'+' || c == u'~')
            c = u' ';
    return out;
}

// The outline adds "(@media ...)" to the names of rules in at-rule blocks;
// the selector is before it.
QString selectorText(const TStyleSelector &sel)
{
    if (sel.Media.isEmpty())
        return sel.Name;
    // The last match is taken, because the media text stands at the end of the name and the
    // selector may have parentheses of its own. A name without that text is returned whole.
    const int at = sel.Name.lastIndexOf(QLatin1Char('(') + sel.Media);
    return at >= 0 ? sel.Name.left(at) : sel.Name;
}

// Appends an item for each class and id in the selector, without removing duplicates. Classes and
// ids carry the start of their rule as position, variables their own start.
void selectorItems(const TStyleSelector &sel, const QString &filePath, bool includeVariables,
                   TCSSItems &items)
{
    const QString s = cleanSelector(selectorText(sel));
    const int n = s.size();
    int i = 0;
    while (i < n) {
        if (s.at(i) != u'.' && s.at(i) != u'#') {
            ++i;
            continue;
        }
        int b = i;
        while (b > 0 && isNameChar(s.at(b - 1)))
            --b;
        // The element is read once, before the chain of names, so in "li.on.big" both "on" and
        // "big" get the context "li". For ".on" it is empty.
        const QString context = s.mid(b, i - b);
        while (i < n && (s.at(i) == u'.' || s.at(i) == u'#')) {
            const TCSSItemType type = s.at(i) == u'.' ? citCSSClass : citCSSId;
            // The name as markup writes it: escapes resolved, letters of
            // any script (utility frameworks write "md\:flex", "w-1\/2",
            // a leading digit "\31 0").
            QString name;
            int e = i + 1;
            while (e < n) {
                const QChar c = s.at(e);
                if (c == u'\\' && e + 1 < n) {
                    // A hex escape has at most six digits, and one blank after it belongs to the
                    // escape. In "\31 0" the digits 31 give the character "1", the blank is
                    // skipped and "0" follows, so the name is "10".
                    int h = e + 1;
                    while (h < n && h < e + 7 && isHexDigit(s.at(h)))
                        ++h;
                    if (h > e + 1) {
                        const char32_t code = s.mid(e + 1, h - e - 1).toUInt(nullptr, 16);
                        // Zero and values above the last Unicode code point name no character, so
                        // the replacement character stands in for them.
                        name += code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&code, 1)
                                                             : QString(QChar::ReplacementCharacter);
                        e = h < n && s.at(h).isSpace() ? h + 1 : h;
                    } else {
                        name += s.at(e + 1);
                        e += 2;
                    }
                } else if (isNameChar(c) || c.unicode() >= 0x80) {
                    name += c;
                    ++e;
                } else {
                    break;
                }
            }
            items << TCSSItem{type, context, name, filePath, sel.Start};
            i = e;
        }
    }
    if (includeVariables)
        for (const TCSSVariable &v : sel.Variables)
            items << TCSSItem{citCssVar, QString(), v.VarName, filePath, v.VarStart};
}

// The classes (Marker ".") or ids (Marker "#") a selector offers an element
// named Tag (any element for the Tag "*"): every compound selector whose
// element is Tag, "*" or left out gives each name it carries, so
// ".card.wide" offers card and wide, and a
// list ".h6, h6" offers h6 without its comma. Escaped characters count as
// written in the markup ("md\:flex" offers md:flex); pseudo-classes with
// their arguments and attribute selectors offer nothing.
void compoundNames(const QString &Selector, QChar Marker, const QString &Tag,
                   const std::function<void(const QString &)> &Add)
{
    const int n = int(Selector.size());
    auto isName = [](QChar c) {
        return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
    };
    // A name from i on; i ends after it.
    auto readName = [&](int &i) {
        QString name;
        while (i < n) {
            const QChar c = Selector.at(i);
            if (c == u'\\' && i + 1 < n) {
                name += Selector.at(i + 1);
                i += 2;
            } else if (isName(c)) {
                name += c;
                ++i;
            } else {
                break;
            }
        }
        return name;
    };
    // Expects i on the opening bracket and leaves it after the matching closing one, or at the end
    // of the text if there is none. Nested pairs are counted, while escaped and quoted brackets
    // are not: in ":is(:not(.a))" the first ")" only brings the depth from 2 to 1.
    auto skipPast = [&](int &i, QChar Open, QChar Close) {
        int depth = 0;
        for (; i < n; ++i) {
            const QChar c = Selector.at(i);
            if (c == u'\\') {
                ++i;
            } else if (c == u'"' || c == u'\'') {
                for (++i; i < n && Selector.at(i) != c; ++i)
                    if (Selector.at(i) == u'\\')
                        ++i;
            } else if (c == Open) {
                ++depth;
            } else if (c == Close && --depth == 0) {
                ++i;
                return;
            }
        }
    };
    int i = 0;
    while (i < n) {
        // One compound selector: its element, then classes, ids, pseudo-classes.
        while (i < n &&
               (Selector.at(i).isSpace() || QStringLiteral(",>+~").contains(Selector.at(i))))
            ++i;
        QString element;
        if (i < n && Selector.at(i) == u'*')
            element = QStringLiteral("*"), ++i;
        else
            element = readName(i);
        // Decides for the whole compound, whose names are gathered first and passed on at its end.
        // With the Tag "li" and the Marker ".", "ul.menu li.on#x" gives only "on": "menu" belongs
        // to another element and "x" has the other marker.
        const bool fits = element.isEmpty() || element == QLatin1String("*") ||
                          Tag == QLatin1String("*") ||
                          element.compare(Tag, Qt::CaseInsensitive) == 0;
        QStringList names;
        while (i < n) {
            const QChar c = Selector.at(i);
            if (c == u'.' || c == u'#') {
                ++i;
                const QString name = readName(i);
                if (c == Marker && !name.isEmpty())
                    names << name;
            } else if (c == u':') {
                // Takes "::before" as well as ":hover". The name is read only to step over it, and
                // a following argument list is skipped whole, so the classes inside ":not(.a)" are
                // not offered.
                while (i < n && Selector.at(i) == u':')
                    ++i;
                readName(i);
                if (i < n && Selector.at(i) == u'(')
                    skipPast(i, u'(', u')');
            } else if (c == u'[') {
                skipPast(i, u'[', u']');
            } else if (c.isSpace() || QStringLiteral(",>+~").contains(c)) {
                break;
            } else {
                ++i; // anything else ends nothing: a namespace bar, a stray character
            }
        }
        if (fits)
            for (const QString &name : std::as_const(names))
                Add(name);
    }
}

// Returns the attribute in lower case for comparing keywords such as rel. The value as written
// goes to *value, if given, because a path in href must keep its case.
QString lowerAttr(const QString &html, const TMarkupTag &tag, const char *name, QString *value)
{
    QStringList params;
    TTagData d;
    d.TagStart = tag.Position;
    d.Params = &params;
    ParseTagData(html, d);
    QString v = GetTagParamValue(d, QLatin1String(name));
    if (value)
        *value = v;
    return v.toLower();
}

} // namespace

// Gives a clean path for a link that can be a local file, or an empty string for one that cannot.
// It does not check that the file exists; the collectors test the result with IsLocalFile before
// reading.
QString ResolveStyleSheetLink(const QString &documentPath, const QString &link)
{
    QString l = link.trimmed();
    if (l.isEmpty() || l.startsWith(QLatin1String("//")) || documentPath.isEmpty())
        return QString();
    // An address with a scheme ("http:", "data:") is no local file.
    const int colon = l.indexOf(u':');
    const int slash = l.indexOf(u'/');
    if (colon > 0 && (slash < 0 || colon < slash))
        return QString();
    // A query or fragment is not part of the file name: "a.css?v=2" becomes "a.css".
    const int cut = l.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        l.truncate(cut);
    // A link from the site root goes on without its slash, so it is resolved in the same way as a
    // relative one.
    if (l.startsWith(u'/'))
        l.remove(0, 1);
    const QString doc = QString(documentPath).replace(u'\\', u'/');
    if (QDir::isRelativePath(doc))
        return QString();
    // FindStylesheetLink compares this result with a target path by plain equality, so both have
    // to go through cleanPath.
    return QDir::cleanPath(foundation::ResolveLinkPath(doc, l));
}

// The cache lives as long as the process and is shared by all threads. An entry holds while size
// and modification time are unchanged; after that it is replaced, and entries are not removed. A
// missing file or a directory gives an empty outline without touching the cache.
TStyleSelectors CachedStyleSheetOutline(const QString &path)
{
    struct Entry {
        qint64 size;
        QDateTime modified;
        TStyleSelectors outline;
    };
    static QMutex lock;
    static std::map<QString, Entry> cache;
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir())
        return {};
    {
        QMutexLocker locker(&lock);
        auto it = cache.find(path);
        if (it != cache.end() && it->second.size == fi.size() &&
            it->second.modified == fi.lastModified())
            return it->second.outline;
    }
    // The lock is not held while the file is read and parsed, so a slow sheet does not block other
    // threads. Two threads may parse the same sheet at once; the later one then overwrites the
    // entry.
    TStyleSelectors outline;
    ParseStyleSheet(loadText(path), false, outline, TStyleTexts::Full, StyleDialectOfFile(path));
    QMutexLocker locker(&lock);
    cache[path] = Entry{fi.size(), fi.lastModified(), outline};
    return outline;
}

// Appends to items and leaves what is already there. An empty path or one that is not a local file
// adds nothing.
void ParseCssItems(const QString &filePath, TCSSItems &items, bool includeVariables)
{
    if (filePath.isEmpty() || !foundation::IsLocalFile(filePath))
        return;
    const TStyleSelectors outline = CachedStyleSheetOutline(filePath);
    // A rough guess of three items for each rule, or six with variables, to avoid repeated growth;
    // squeeze gives back what was not used.
    items.reserve(items.size() + outline.size() * (includeVariables ? 6 : 3));
    for (const TStyleSelector &sel : outline)
        selectorItems(sel, filePath, includeVariables, items);
    items.squeeze();
}

// Works on text in memory, such as an unsaved document. The path is not read: it labels the items
// and, for a plain style sheet, selects the dialect.
void ParseCssTextItems(const QString &text, bool isHtml, const QString &filePath, TCSSItems &items,
                       bool includeVariables)
{
    TStyleSelectors outline;
    if (isHtml)
        ParseHtmlStyleBlocks(text, false, outline);
    else
        ParseStyleSheet(text, false, outline, TStyleTexts::Full, StyleDialectOfFile(filePath));
    for (const TStyleSelector &sel : std::as_const(outline))
        selectorItems(sel, filePath, includeVariables, items);
}

// Takes the first "@import " at or after the 1-based fromPos. start stays 0 if there is none,
// which is how the callers' loops end. With inStyleOnly it also needs a "<style" before it and a
// "</style>" after it.
void FindCssImport(const QString &text, int &start, int &len, bool inStyleOnly, int fromPos,
                   QString &url)
{
    start = len = 0;
    url.clear();
    const int at = text.indexOf(QLatin1String("@import "), std::max(fromPos, 1) - 1);
    if (at < 0)
        return;
    if (inStyleOnly) {
        const int open = text.lastIndexOf(QLatin1String("<style"), at);
        const int close = text.indexOf(QLatin1String("</style>"), at);
        if (open < 0 || close < 0)
            return;
    }
    start = at + 1;
    int p = at + 8;
    while (p < text.size() && (text.at(p) == u' ' || text.at(p) == u'\t'))
        ++p;
    if (p < text.size() && (text.at(p) == u'"' || text.at(p) == u'\'')) {
        const int e = text.indexOf(text.at(p), p + 1);
        // A missing closing quote lets the address run to the end of the text.
        url = text.mid(p + 1, (e < 0 ? text.size() : e) - p - 1);
    } else {
        int u = text.indexOf(QLatin1String("url("), p);
        if (u >= 0) {
            u += 4;
            while (u < text.size() && (text.at(u) == u'"' || text.at(u) == u'\''))
                ++u;
            int e = u;
            while (e < text.size() && text.at(e) != u'"' && text.at(e) != u'\'' &&
                   text.at(e) != u')')
                ++e;
            url = text.mid(u, e - u);
        }
    }
    int e = p;
    while (e < text.size() && text.at(e) != u';' && text.at(e) != u'\r' && text.at(e) != u'\n')
        ++e;
    // The range includes the character that ends the statement, and the minimum keeps it within
    // the text when nothing does. For a text of just @import "a.css"; the semicolon is at index
    // 15, so start is 1 and len is 16.
    len = std::min<int>(e, text.size() - 1) - at + 1;
}

bool FindStylesheetLink(const QString &html, const QString &htmlFileName,
                        const QString &cssFileName, int &start, int &len)
{
    start = len = 0;
    const QString target = QDir::cleanPath(QString(cssFileName).replace(u'\\', u'/'));
    int pos = 1;
    TMarkupTag tag;
    // A tag of length 0 would leave pos where it is and repeat forever, so it ends the loop.
    while (FindNextTagNoCase(html, pos, u"link", tag) && tag.Length > 0) {
        QString href;
        if (lowerAttr(html, tag, "rel", nullptr) == QLatin1String("stylesheet")) {
            lowerAttr(html, tag, "href", &href);
            // The loop goes on after a match, so with several links to the same sheet the last one
            // is reported.
            if (ResolveStyleSheetLink(htmlFileName, href) == target) {
                start = tag.Position;
                len = tag.Length;
            }
        }
        pos = tag.Position + tag.Length;
    }
    if (start)
        return true;
    int s, l;
    QString url;
    // The page's style blocks are tried only when no link matches, and only the first import found
    // is compared.
    FindCssImport(html, s, l, true, 1, url);
    if (s && ResolveStyleSheetLink(htmlFileName, url) == target) {
        start = s;
        len = l;
        return true;
    }
    return false;
}

// Returns the addresses as written, in page order, with remote ones and duplicates included. rel
// has to be exactly "stylesheet", in any case, and a link without href is left out.
QStringList PageStyleSheetLinks(const QString &html)
{
    QStringList links;
    int pos = 1;
    TMarkupTag link;
    while (FindNextTagNoCase(html, pos, u"link", link) && link.Length > 0) {
        QString href;
        if (lowerAttr(html, link, "rel", nullptr) == QLatin1String("stylesheet")) {
            lowerAttr(html, link, "href", &href);
            if (!href.isEmpty())
                links << href;
        }
        pos = link.Position + link.Length;
    }
    return links;
}

// Mode 1 collects classes and mode 2 ids; any other value just empties both lists. items gets the
// names that fit the tag, if collectItems is set, and selectors gets the rules that match search,
// if DoSearch is set. The sources come in this order: linked sheets, imports, libraries, the
// page's own style blocks.
void CollectHtmlCssItems(const QString &html, const QString &tagName, const QString &fileName,
                         bool collectItems, TCSSItems &items, int mode, const TStyleSearch &search,
                         TStyleSelectors &selectors)
{
    items.clear();
    selectors.clear();
    if (mode != 1 && mode != 2)
        return;
    const QString tag = tagName.toLower();
    const QChar marker = mode == 1 ? u'.' : u'#';
    const TCSSItemType kind = mode == 1 ? citCSSClass : citCSSId;
    QSet<QString> kept, keptFolded;

    // Names that differ only in case count as one, and the first one met stays. A class found in a
    // linked sheet therefore keeps that path even if the page's own style block has it too.
    auto keep = [&](const QString &name) {
        if (kept.contains(name) || keptFolded.contains(name.toLower()))
            return false;
        kept.insert(name);
        keptFolded.insert(name.toLower());
        return true;
    };
    // Does both jobs for one sheet: offers its names and picks out its matching rules. An empty
    // path stands for the page itself.
    auto handleSheet = [&](const TStyleSelectors &outline, const QString &path) {
        for (const TStyleSelector &sel : outline) {
            if (collectItems)
                compoundNames(selectorText(sel), marker, tag, [&](const QString &name) {
                    if (keep(name))
                        items << TCSSItem{kind, tagName, name, path, 0};
                });
            if (!search.DoSearch)
                continue;
            for (const QString &part : selectorText(sel).split(u' ', Qt::SkipEmptyParts)) {
                if (part.size() <= 1)
                    continue;
                if (search.DoSearch) {
                    int t = 0;
                    while (t < part.size() && part.at(t).isLetterOrNumber())
                        ++t;
                    const QString partTag = part.left(t).toLower();
                    // A part with both a class and an id matches on either.
                    QStringList tokens;
                    for (const QChar mk : {QChar(u'.'), QChar(u'#')}) {
                        const int i = part.indexOf(mk);
                        if (i < 0)
                            continue;
                        int e = i + 1;
                        while (e < part.size() && isNameChar(part.at(e)) && part.at(e) != u'\\')
                            ++e;
                        tokens << part.mid(i, e - i);
                    }
                    // The part must name the element, or name none but carry a class or id. For a
                    // "div" with the class "card", "div.card#top" matches through ".card", ".card"
                    // matches without an element, and "p.card" fails on the element.
                    const bool tagOk = partTag == tag || (partTag.isEmpty() && !tokens.isEmpty());
                    bool tokenOk = tokens.isEmpty();
                    for (const QString &tk : std::as_const(tokens))
                        if (tk == QLatin1Char('.') + search.sClass ||
                            tk == QLatin1Char('#') + search.sID)
                            tokenOk = true;
                    if (tagOk && tokenOk) {
                        TStyleSelector copy = sel;
                        // The outline does not know its file here, so the copy gets it from the
                        // sheet being handled.
                        copy.FileName = path;
                        selectors << copy;
                    }
                }
            }
        }
    };

    const QStringList links = PageStyleSheetLinks(html);
    // Relative links need the page's own location. Without a local file name, linked and imported
    // sheets are skipped, and libraries and style blocks are still used.
    if (!fileName.isEmpty() && foundation::IsLocalFile(fileName)) {
        for (const QString &href : links) {
            const QString path = ResolveStyleSheetLink(fileName, href);
            if (!path.isEmpty() && foundation::IsLocalFile(path))
                handleSheet(CachedStyleSheetOutline(path), path);
        }
        int s = 0, l = 0, from = 1;
        QString url;
        for (;;) {
            FindCssImport(html, s, l, true, from, url);
            if (!s)
                break;
            const QString path = ResolveStyleSheetLink(fileName, url);
            if (!path.isEmpty() && foundation::IsLocalFile(path))
                handleSheet(CachedStyleSheetOutline(path), path);
            // s is the 1-based position of the "@", so the next search starts right behind it and
            // cannot find the same statement again.
            from = s + 1;
        }
    }
    if (collectItems) {
        // Libraries supply names only; their rules are not part of the search. The page's links go
        // along with the request.
        TCSSItems lib;
        if (LibItemsCSSSource)
            LibItemsCSSSource(kind, tag, links, lib);
        else
            GetLibItemsCSS(tag, LibCssKindBit(kind), lib, true, true, links);
        for (const TCSSItem &item : std::as_const(lib))
            if (keep(item.Name))
                items << item;
    }
    TStyleSelectors own;
    ParseHtmlStyleBlocks(html, false, own);
    handleSheet(own, QString());
    // Offered as a list to pick from: in the order of their names.
    std::stable_sort(items.begin(), items.end(), [](const TCSSItem &a, const TCSSItem &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
}

// Collects custom properties only, for a document that is itself a style sheet. Its own come
// first, then those of the sheets it imports, then those of libraries, and the list stays in that
// order.
void CollectCssDocumentItems(const QString &text, const QString &fileName, TCSSItems &items)
{
    items.clear();
    QSet<QString> kept;
    auto takeVariables = [&](const TStyleSelectors &outline, const QString &path) {
        for (const TStyleSelector &sel : outline)
            for (const TCSSVariable &v : sel.Variables) {
                // Names are compared without case, and the first definition wins. One from the
                // document thus hides an imported one of the same name and has an empty path.
                const QString folded = v.VarName.toLower();
                if (kept.contains(folded))
                    continue;
                kept.insert(folded);
                items << TCSSItem{citCssVar, QString(), v.VarName, path, v.VarStart};
            }
    };
    TStyleSelectors own;
    ParseStyleSheet(text, false, own, TStyleTexts::Full, StyleDialectOfFile(fileName));
    takeVariables(own, QString());
    if (!fileName.isEmpty() && foundation::IsLocalFile(fileName)) {
        int s = 0, l = 0, from = 1;
        QString url;
        for (;;) {
            // The text is a plain style sheet, so an import counts without a style tag around it.
            // Imports inside the imported sheets are not followed here.
            FindCssImport(text, s, l, false, from, url);
            if (!s)
                break;
            const QString path = ResolveStyleSheetLink(fileName, url);
            if (!path.isEmpty() && foundation::IsLocalFile(path))
                takeVariables(CachedStyleSheetOutline(path), path);
            from = s + 1;
        }
    }
    {
        TCSSItems lib;
        if (LibItemsCSSSource)
            LibItemsCSSSource(citCssVar, QString(), QStringList(), lib);
        else
            GetLibItemsCSS(QString(), kLibCssVars, lib, true, true);
        // The same name check applies, so a library variable is added only if neither the document
        // nor its imports define it.
        for (const TCSSItem &item : std::as_const(lib))
            if (!kept.contains(item.Name.toLower())) {
                kept.insert(item.Name.toLower());
                items << item;
            }
    }
}

} // namespace language
