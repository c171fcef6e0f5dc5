#pragma once

// The smaller services the document window gives its editor: the character
// painted for each formatting mark, and the rules of the selected-word marks.
// The special words behind matching tags, blocks and brackets live with the
// word folding (folding/foldwords).

#include "editor/EasyEditorTypes.h"

#include <QChar>
#include <QString>

namespace documents {

// Set only by plug-ins (TEditorSettings.ShowNewlinesAsHiddenCharacters); off
// at start and never stored.
extern bool ShowNewlinesAsHiddenCharacters;

// The character of a formatting mark: line ends get none unless plug-ins ask
// for them; spaces, tabs and the end of the file keep the editor's own.
QChar FormattingMarkChar(editor::TEasyFormattingMark Mark, QChar EditorChar, bool ShowNewlines);

// The drawing states of the place of a line's custom gutter image, exactly.
bool IsGutterImageDraw(editor::TEasyDrawStates States);

// A selection worth marking throughout the document: not empty, without
// blanks around it and on one line.
bool MarkableSelection(const QString &Selected);

} // namespace documents
