#pragma once

// "Prefixize CSS": adds the vendor-prefixed companions a declaration needs,
// replaces obsolete names, adds prefixed alternative values and keeps the
// prefixed forms of gradients in step with the standard form. All knowledge
// comes from the prefix file (data/prefixizer.ini).

#include <QString>

namespace language {

QString PrefixizeCss(const QString &css, const QString &prefixFile);
QString PrefixizeHtmlStyles(const QString &html, const QString &prefixFile);

} // namespace language
