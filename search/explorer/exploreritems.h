#pragma once

// What the code explorer shows of a document, as a flat list of items in
// tree order (each item names its parent by index): the selectors and
// custom properties of a style sheet or of a page's style blocks, the
// images, links, style sheets, scripts, ids, classes and forms of a page,
// and the headings of a Markdown text. Building the list touches no widget,
// so it is tested and timed on its own; the panel lays it onto its tree.

#include "language/langutil_style.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace search {

// The explorer's languages and the key texts their remembered state is
// kept under.
enum TExplorerLang {
    elNone = 0,
    elHTML = 1,
    elCSS = 3,
    elJS = 4,
    elPHP = 6,
    elRuby = 8,
    elMarkdown = 12
};
QString ExplorerLangKey(int Lang);

struct TMdHeading {
    QString Text;
    int Start = 0; // 0-based offset of the heading's line
    int Level = 1;
};
using TMdHeadings = QList<TMdHeading>;

// The ATX and setext headings of a Markdown text, past a front matter block
// and outside fenced code blocks.
TMdHeadings ParseMarkdownHeadings(const QString &Text);

struct TExplorerItem {
    QString Text;
    int ImageIndex = 0; // 0 for a category, the item's kind + 2 otherwise
    int Parent = -1;    // index of the parent item; -1 for a top-level item
    int Start = -1;     // 0-based offset the caret goes to; -1 for a category
    int End = -1;       // end of the item's extent (the caret test)
    int Kind = -1;      // the selector kind or HTML item type; -1 for a category
    bool Category() const { return Start < 0; }
};

struct TExplorerItems {
    QList<TExplorerItem> Items;
    int Focused = -1; // the item that holds the caret, or -1
};

struct TCssExplorerOptions {
    bool SeparateGroups = false;
    bool Categorize = false;
    bool VariableReferences = false;
    // Sass and Less are outlined in their own terms, their nested rules
    // under the rules they are written in (unless categorized by type).
    language::TStyleDialect Dialect = language::TStyleDialect::Css;
};

// Category titles, in the order of the CSS selector kinds (0 to 3) and of
// the HTML item types (0 to 6).
const QStringList &CssCategoryTitles();
const QStringList &HtmlCategoryTitles();

// A document longer than this many characters has its structure read aside, from its
// first kExplorerPrefixChars characters, and shows at most kExplorerMaxItems items: a
// tree of a million selectors would cost more memory than the document and help nobody.
inline constexpr qint64 kExplorerSyncChars = 1 << 20;
inline constexpr int kExplorerPrefixChars = 4 << 20;
// After reading a text this long aside, the reading thread hands the memory it freed back.
inline constexpr int kExplorerGiveBackChars = 1 << 20;
inline constexpr int kExplorerMaxItems = 5000;
// Items cut to kExplorerMaxItems, with a last item that says so when anything was left
// out (Cut: the text read was only the document's beginning).
TExplorerItems LimitExplorerItems(TExplorerItems Items, bool Cut);

// Text is the document with CR LF breaks, so its offsets are the editor's.
// Page: the style blocks of an HTML page rather than a whole style sheet.
TExplorerItems BuildCssItems(const QString &Text, bool Page, const TCssExplorerOptions &Options,
                             int Caret);
TExplorerItems BuildHtmlItems(const QString &Text);
TExplorerItems BuildMarkdownItems(const QString &Text, int Caret);

} // namespace search
