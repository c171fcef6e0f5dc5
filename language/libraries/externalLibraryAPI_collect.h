#pragma once

// Which class names, ids, custom properties, HTML tags and attributes, and
// PHP declarations are known beyond the current document: the current
// project's items from the symbol index caches merged with the items of the
// enabled frameworks.
//
// Main thread only.

#include "language/langutil_cssitems.h"
#include "language/langutil_htmlitems.h"
#include "language/langutil_php.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace language {

// Kinds of CSS items, as bits.
enum : int { kLibCssClasses = 1, kLibCssIds = 2, kLibCssVars = 4, kLibCssAll = 7 };
// Kinds of HTML items, as bits.
enum : int { kLibHtmlTags = 1, kLibHtmlAttributes = 2 };

// The bit of a CSS item kind.
int LibCssKindBit(TCSSItemType Kind);

// The project's items whose context element is empty or ContextElement
// (compared ignoring case; "*" takes every element's), and the frameworks'
// items, of the asked kinds,
// merged by name: a project item that passes the filters hides the framework
// items of its name. LinkedAddresses are the style sheets and scripts the
// page links: frameworks they bring count as enabled for this request.
bool GetLibItemsCSS(const QString &ContextElement, int Kinds, TCSSItems &Items, bool IncludeProject,
                    bool IncludeFrameworks, const QStringList &LinkedAddresses = {});

// The frameworks' HTML tags and attributes, by name.
bool GetLibItemsHTML(int Kinds, THtmlItems &Items);

// PHP declarations: bit k of TypeMask selects TPhpItemType k (0: every
// type). With ClassName, the members of that class and of its ancestors,
// all named as members of ClassName. Items may repeat.
bool GetLibItemsPHP(std::uint16_t TypeMask, TPhpItems &Items, bool GlobalOnly,
                    const QString &ClassName, bool IncludeProject, bool IncludeFrameworks);

void FilterPhpItemsByType(std::uint16_t TypeMask, const TPhpItems &Items, TPhpItems &Result);

} // namespace language
