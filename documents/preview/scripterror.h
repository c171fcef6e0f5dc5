#pragma once

// Errors of the preview page's own scripts: the box that reports one (unless
// the "Disable Script debugger messages" option is on) and what the user's
// answer does: go on, stop the page's scripts, or stop them and jump to the
// line that threw.

#include <QString>

namespace documents {

// Whether a console message of the page reports an error its script threw and
// nothing caught (level 2 is an error; "Uncaught ..." is how the browser words
// an uncaught exception, where console.error() writes any text).
bool IsScriptErrorMessage(int Level, const QString &Message);

// The box's text for an error: line, character (empty when the browser gave
// none), message and code.
QString ScriptErrorText(const QString &Line, const QString &Char, const QString &Message,
                        const QString &Code);

// The error's text as the box shows it, without the browser's "Uncaught ".
QString ScriptErrorMessage(const QString &Message);

} // namespace documents
