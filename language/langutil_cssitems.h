#pragma once

// The class names, ids and custom properties that style sheets define, and the
// style sheets an HTML page pulls in (link tags and @import).

#include "language/langutil_style.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace language {

enum TCSSItemType { citCSSClass = 0, citCSSId = 1, citCssVar = 2 };

struct TCSSItem {
    TCSSItem() = default;
    TCSSItem(TCSSItemType Type, QString Context, QString ItemName, QString Path, int At,
             QString Descr = QString())
        : ItemType(Type), ContextElement(std::move(Context)), Name(std::move(ItemName)),
          FilePath(std::move(Path)), Start(At), Description(std::move(Descr))
    {
    }
    TCSSItemType ItemType = citCSSClass;
    QString ContextElement;
    QString Name;
    QString FilePath; // the file that defines it; empty for a framework's item
    int Start = 0;
    QString Description; // what a framework says of it
};
using TCSSItems = QList<TCSSItem>;

struct TStyleSearch {
    bool DoSearch = false;
    QString sID;
    QString sClass;
};

// Where the items of the project index and the frameworks come from: the
// collector GetLibItemsCSS unless set (tests set it). pageLinks are the
// style sheets the page links.
extern std::function<void(TCSSItemType kind, const QString &contextElement,
                          const QStringList &pageLinks, TCSSItems &items)>
    LibItemsCSSSource;

// The addresses of the style sheets the page's link tags name, as written.
QStringList PageStyleSheetLinks(const QString &html);

void ParseCssItems(const QString &filePath, TCSSItems &items, bool includeVariables);
// The classes, ids (and custom properties) of a text that is not on disk or
// differs from it, such as an editor's unsaved text; a page's style blocks
// when isHtml. Positions are 1-based into text; items are appended.
void ParseCssTextItems(const QString &text, bool isHtml, const QString &filePath, TCSSItems &items,
                       bool includeVariables);
// The classes (mode 1) or ids (mode 2) usable on the element tagName: those
// written without an element, or for "*" or that element. The tag name "*"
// asks for those of every element (`header.masthead` gives masthead).
void CollectHtmlCssItems(const QString &html, const QString &tagName, const QString &fileName,
                         bool collectItems, TCSSItems &items, int mode, const TStyleSearch &search,
                         TStyleSelectors &selectors);
void CollectCssDocumentItems(const QString &text, const QString &fileName, TCSSItems &items);
bool FindStylesheetLink(const QString &html, const QString &htmlFileName,
                        const QString &cssFileName, int &start, int &len);
void FindCssImport(const QString &text, int &start, int &len, bool inStyleOnly, int fromPos,
                   QString &url);

// The local file a link of a document names, with the letter case kept; empty
// for addresses with a scheme, protocol-relative ones, and documents that have
// no folder of their own (a link is never resolved against the process's
// current folder).
QString ResolveStyleSheetLink(const QString &documentPath, const QString &link);

// The outline of a style sheet file, kept while its size and time stay the same.
TStyleSelectors CachedStyleSheetOutline(const QString &path);

} // namespace language
