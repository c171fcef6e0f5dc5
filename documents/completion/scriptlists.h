#pragma once

// What a script or PHP block offers without a plug-in: the names the document
// itself defines (functions, classes, variables) and the signature of the
// function a call at the caret goes to.

#include "documents/completion/complists.h"

#include <QString>

namespace documents {

// The document's own names for a list in script code (Php false) or PHP code.
// AfterDollar: the typed word follows a "$", so PHP variables insert without it.
void FillScriptNames(const QString &Text, bool Php, bool IsHtml, const QString &FilePath,
                     bool AfterDollar, TCompletionItems &Items);

// The signature of the document's function that the call around Caret
// (0-based) goes to, with the argument at the caret in bold; empty when the
// caret is in no call or the function is not defined in the document.
QString ScriptParameterHint(const QString &Text, int Caret, bool Php, bool IsHtml,
                            const QString &FilePath);

} // namespace documents
