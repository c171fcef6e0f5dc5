#pragma once

// Text transformations for the live preview (source positions written into
// start tags, a temporary id on the element at the caret, loadable
// protocol-relative links) and the call-tip emphasis of one argument.

#include <QString>

namespace language {

QString InsertCaretMarkerAttribute(const QString &html);
bool InsertCaretMarkerId(QString &html, int caretPos, QString &elementId, bool &inserted);
QString FixProtocolRelativeUrls(const QString &text);
QString BoldCallTipArgument(const QString &signature, int paramIndex);

} // namespace language
