/*
 * Decides from its arguments alone what the document window paints for marks and gutter images and
 * which selections are worth marking.
 */
#include "documents/decorations/decorations.h"

namespace documents {

bool ShowNewlinesAsHiddenCharacters = false;

QChar FormattingMarkChar(editor::TEasyFormattingMark Mark, QChar EditorChar, bool ShowNewlines)
{
    if (Mark == editor::TEasyFormattingMark::fmEol && !ShowNewlines)
        return QChar(0);
    return EditorChar;
}

bool IsGutterImageDraw(editor::TEasyDrawStates States)
{
    using S = editor::TEasyDrawState;
    // The sets must be equal: one state more or less makes this false.
    return States == editor::TEasyDrawStates{S::csdBeforePaint, S::csdCustomGutterImage};
}

bool MarkableSelection(const QString &Selected)
{
    return !Selected.isEmpty() && Selected == Selected.trimmed() &&
           !Selected.contains(u'\n') && !Selected.contains(u'\r');
}

} // namespace documents
