#pragma once

// The small editing procedures the command set, the snippet library, the AI
// assistant and the HTML and CSS procedures share. All act on the active
// document's editor (GetActiveEditor, of mz_documents) and do nothing while no
// document is open. Texts handed in break lines with CR LF (a lone LF or CR
// is taken as CR LF too).

#include "documents/open/mz_documents.h"

#include <QPoint>
#include <QString>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

struct TSnippet;

// Inserts Text at the caret; when Text holds several lines and the caret line
// holds only blanks before the caret, every further line gets that indent.
void InsertTextIndented(const QString &Text);
// Puts Before and After around the selection (or at the caret) and keeps the
// text that was selected selected between them, as one undo step. Texts of
// several lines take the indent of the line where the selection starts.
void WrapSelection(const QString &Before, const QString &After);
// The indented form: every line break of Before and After is followed by
// Indent; with AddIndentAndBreak, Before starts with Indent and After ends with
// a line break.
void WrapSelectionIndented(const QString &Before, const QString &After, const QString &Indent,
                           bool AddIndentAndBreak);
// Text with trailing blanks and tabs removed from every line, lines joined by
// CR LF. The wrapping routines above place the selection by text points, so
// they need no offset corrected by it; no program path calls it today.
QString TrimLinesRight(const QString &Text);

// Refills the code templates of one editor from the snippet library, or with
// null those of every window that has its templates loaded.
void LoadCodeTemplates(editor::TCustomEasyEdit *Editor);
void InsertSnippetItem(const TSnippet &Snippet);
// Expands the snippet's prompts (a prompt used in both parts is asked once),
// then inserts Before at the caret, or with After puts both around the
// selection. Nothing happens when the user cancels a prompt.
void InsertSnippetText(const QString &Before, const QString &After);

// The clipboard commands. Paste opens an untitled document of the default type
// when none is open. Copy without a selection copies the word at the caret;
// Cut without one cuts it.
void PasteIntoEditor();
void CopyFromEditor();
void CutFromEditor();
// Indent and unindent the selected lines, or the caret line. A selection that
// ends at column 0 of a later line does not indent that line (unindent does).
void IndentSelectedLines();
void UnindentSelectedLines();
// A selection over several lines whose first line holds only blanks before it
// starts at that line's column 0 instead.
void ExtendSelectionToLineStart();

// The word at a text point and the word at the caret for spell checking; the
// underscore separates words while they run, so "main_menu" is two words.
// The editor's spelling popup reads the live check's marks instead
// (MisspeltWordAt), which split at the underscore the same way; these serve
// callers that have no live check to read.
bool GetWordAtPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool CheckWord, QString &Word);
void MarkWordAtCaret(editor::TCustomEasyEdit &Editor);

// Bookmarks: the bookmarked lines take the bookmark line style (unless they
// carry another style) while the HighlightBookmarked setting is on; every view
// of the document repaints.
void RefreshBookmarkStyles(editor::TCustomEasyEdit &Editor);
// The number of the nearest bookmark strictly after Point (or before it with
// Backward); the lower number on equal positions; -1 when none.
int FindAdjacentBookmark(editor::TCustomEasyEdit &Editor, QPoint Point, bool Backward);
// Ticks the ten bookmark commands for the active document.
void UpdateBookmarkActions();
// The bookmark commands: a numbered bookmark set at the caret line or taken
// off it; the plain toggle takes the caret line's bookmark off or sets the
// lowest free number there; Next and Previous go round the document.
void ToggleNumberedBookmark(int Number);
void ToggleBookmarkAtCaret();
void GoToAdjacentBookmark(bool Backward);
void ClearAllBookmarks();

// The commands that pick their delimiters by the language at the caret:
// markup comments in a page (style sheet and script comments inside its style
// and script blocks), "/*" "*/" elsewhere; line comments "//", "#" in plain
// text, and a markup comment over the lines in a page's markup. The comment
// state comes from the highlighter's token at the caret.
void BlockCommentCommand();
void LineCommentCommand();
// Match Bracket: from a tag name to its partner tag in markup; in a PHP
// document from "<?php" or "<?" to the "?>" that closes it and back; else
// from the bracket after (or before) the caret to its partner. True when the
// caret moved (with navigate-back marks at both ends).
bool MatchBracketCommand();

} // namespace documents
