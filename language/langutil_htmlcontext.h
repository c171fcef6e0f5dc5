#pragma once

// What the caret stands on in markup (a tag name, an attribute name or value,
// a class name, a closing tag) or in a style attribute, for the completion
// lists; and the highlighter style under a text position.

#include <QString>

namespace language {

class LangEditor;

// The style name at a 0-based offset; unless exact, blanks and unstyled
// characters defer to the token before them.
QString GetTokenStyleAt(const LangEditor *editor, int offset, bool exact = false);

bool GetHtmlCompletionContext(const LangEditor *editor, bool forced, QString &tagName,
                              QString &attrName, QString &word, int &kind, int &wordStart,
                              int &wordLength, int &lineOffset, int &acType);

bool GetStyleAttrCompletionContext(const QString &styleText, int pos, QString &propertyName,
                                   QString &word, int &kind, int &wordStart, int &wordLength,
                                   int &acType);

} // namespace language
