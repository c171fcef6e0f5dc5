#pragma once

// The built-in CSS check and the vendor prefixer on the active document. The
// check lists its messages in the Output panel, the last rule first, each row
// knowing the line and column a double-click goes to; the prefixer replaces
// the document as one undo step.

#include "language/validcss.h"

#include <QString>

namespace editor {
class TCustomEasyEdit;
}

namespace webtools {

// Line (from 1) and column (as the editor counts it, tabs expanded, from 1)
// of a 1-based position in Text, whose lines are joined by LF.
struct TCssCheckPlace {
    int Line = 1, Column = 1;
};
QList<TCssCheckPlace> CssCheckPlaces(const QString &Text, const QList<int> &Positions,
                                     const editor::TCustomEasyEdit *Editor);

// Checks Editor's text (a style sheet unless HtmlMode) and lists the results.
// False when there was nothing to check: no style blocks, or only empty ones.
bool RunCssCheckOn(editor::TCustomEasyEdit &Editor, bool HtmlMode);
// Lists Results for Text in the Output panel ("Selector", "Message"); false
// without a panel.
bool ListCssCheckResults(const language::TCSSVldtnRslts &Results, const QString &Text,
                         editor::TCustomEasyEdit *Editor);

// The prefixer's result for Text: the whole style sheet, or each style block
// of a page.
QString PrefixizeText(const QString &Text, bool StyleSheet);
// Prefixes Editor's text in place; false when nothing changed.
bool PrefixizeEditor(editor::TCustomEasyEdit &Editor, bool StyleSheet);

// The commands on the active document.
void CssCheckCommand();
void PrefixizeCommand();

} // namespace webtools
