#pragma once

// The tag commands of a document window: select the tag around the caret or
// delete it, select an element's content or the whole element, and change the
// case of the tags in the selection. Positions are the editor's linear
// offsets, which count two characters per line break whatever the document's
// own line breaks are.

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// Selects from the "<" before the caret through the next ">", when no tag
// ended between that "<" and the caret; a caret right after a ">" selects the
// tag it ends. False when nothing was selected.
bool SelectTag(editor::TCustomEasyEdit &Editor);
// SelectTag, then deletes the selection (an existing selection is deleted
// also when no tag was found).
void DelTag(editor::TCustomEasyEdit &Editor);
// The element whose start or end tag is at the caret: its content, or the
// whole element from its start tag through its end tag. The jump leaves
// navigate-back marks. False when no element was found.
bool SelectTextBetweenTags(editor::TCustomEasyEdit &Editor);
bool FindClosingTag(editor::TCustomEasyEdit &Editor);
// Tag names (and, unless OnlyNames, attribute names) of the selection to
// upper or lower case, for markup documents only (HTML, PHP, SVG); one undo
// step.
void UpperTags(editor::TCustomEasyEdit &Editor, int DocType, bool Upper, bool OnlyNames);

} // namespace documents
