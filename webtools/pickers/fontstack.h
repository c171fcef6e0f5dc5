#pragma once

// Font-family stacks ("Open Sans", Arial, sans-serif) as the font picker
// edits them, the web-font catalogue it offers, and the lines that load a
// web font into a page.

#include <QString>
#include <QStringList>

namespace webtools {

// The six generic families, in the picker's order.
const QStringList &GenericFontFamilies();

// An entry without its enclosing quotes: when it begins with a double or
// single quote, its first and last characters go.
QString StripFontQuotes(const QString &Entry);
// The stack's entries, trimmed and unquoted (empty entries dropped).
QStringList FontStackEntries(const QString &Stack);
// A family as a stack writes it: in double quotes when it holds a blank (or
// a character that would end an unquoted name), a double quote inside
// escaped.
QString QuoteFontName(const QString &Family);
// True when an entry of Stack equals Font, ignoring case and quotes.
bool StackHasFont(const QString &Stack, const QString &Font);
// Appends Font (quoted as needed) unless the stack has it already.
QString AddFont(const QString &Stack, const QString &Font);
// The entries that are not Font, each as written, joined by ", ".
QString RemoveFont(const QString &Stack, const QString &Font);
// The stack with every generic family removed and Generic added last, so
// that a stack holds at most one generic family.
QString SetGenericFamily(const QString &Stack, const QString &Generic);

// The favourites query value: every font of every stack, quotes removed,
// trimmed, joined by ",".
QString FavouriteFontsList(const QStringList &Stacks);

// The style sheet address of the web-font service for a family and, when
// given, its chosen styles ("regular", "700italic" ...).
QString WebFontAddress(const QString &Family, const QStringList &Styles = {},
                       const QString &Subset = QStringLiteral("latin"));
// "@import url(" + address + ");" with the "regular"-only suffix dropped.
QString WebFontImport(const QString &Address);
// Turns a web-font import line into a link element; Xhtml closes it with " />".
QString ImportToLinkTag(const QString &ImportCode, bool Xhtml);

// One family of the web-font catalogue.
struct TWebFont {
    QString Family;
    QString Category; // serif, sans-serif, display, handwriting, monospace
    QStringList Styles;
    QStringList Subsets;
};
// Reads the catalogue: a JSON array of objects with "family", "category",
// "styles" and "subsets", one object a line. An entry that does not parse
// or has no family is skipped (Skipped counts them); a file that cannot be
// read gives an empty list.
QList<TWebFont> LoadWebFontCatalogue(const QString &FileName, int *Skipped = nullptr);

} // namespace webtools
