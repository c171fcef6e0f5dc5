#pragma once

// What go to anything lists besides files: the symbols of PHP, JavaScript
// and CSS texts and of the project index, the occurrences of a word in one
// text, and the project names. Plain functions on texts and item lists, so
// the window only decides where the texts come from.

#include "search/goto/gotofilter.h"

#include "language/langutil_cssitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_php.h"

#include <QPoint>
#include <QString>
#include <QStringList>

namespace search {

// The languages whose symbols are listed, in the order they are listed.
enum class TSymbolLanguage { Php, JavaScript, Css };

// "<" and ">" (and "&") as entities: names and paths shown in the result list.
QString EscapeAngles(const QString &S);

// The 0-based line and character (x = character, y = line) of a 1-based
// character offset into Text. A CR LF pair is one break, counted as two
// characters of the offset, as the index counts them in files read as they are.
QPoint PointOfOffset(const QString &Text, int Position);

// File paths inside BasePath become relative (IsRelativeFPath); others stay whole.
void SetSymbolPath(TProjectSymbol &Symbol, const QString &FilePath, const QString &BasePath);

// The mapping of parser items to listed symbols. PHP keeps classes,
// functions, properties and constants, members shown as "Class->name" or
// "Class::name" when static; JavaScript keeps functions, methods and classes
// of the top level (and the methods of its classes); CSS gives ".class",
// "#id" and custom properties, and items without a file are left out.
void AppendPhpSymbols(const language::TPhpItems &Items, const QString &BasePath,
                      QList<TProjectSymbol> &Out);
void AppendJsSymbols(const language::TPArrJsItems &Items, const QString &BasePath,
                     QList<TProjectSymbol> &Out);
void AppendCssSymbols(const language::TCSSItems &Items, const QString &BasePath,
                      QList<TProjectSymbol> &Out);

// The symbols of one language in Text, which belongs to FilePath (a page's
// script or style blocks only when IsHtml). Line and Column are set from Text.
QList<TProjectSymbol> ParseTextSymbols(TSymbolLanguage Language, const QString &Text, bool IsHtml,
                                       const QString &FilePath, const QString &BasePath);

// Every occurrence of Word (letter case aside) in Text, overlapping ones
// included, at most kGotoMaxSymbols + 1: Name is the word around the hit and
// DispName the line around it, both as HTML with the hit in bold. An empty
// word finds nothing.
QList<TProjectSymbol> FindWordOccurrences(const QString &Word, const QString &Text,
                                          const QString &Path);

// The projects whose names contain Filter (letter case aside); all for an empty one.
QStringList FilterProjectNames(const QString &Filter, const QStringList &Names);

// One row of the result list: a first line and a grey second line, both HTML.
QString ResultRow(const QString &First, const QString &Second);

} // namespace search
