#pragma once

// The special words of a document: the opening and closing words the edit
// source collects while it parses, which the editor uses to highlight a
// matching tag or block and the word folding uses to find foldable blocks.

#include <QString>

namespace editor {
class TCustomEasyEditSource;
}

namespace documents {

// True when the tag name is in the collapsible-tags set: the keys of section
// "Collapsible" of data/collapsibletags.ini, read once, or twelve common block
// elements when the file is missing or its section is empty. Exact and
// case-sensitive.
bool IsCollapsibleTag(const QString &TagName);
// Forgets the set read (tests).
void ResetCollapsibleTags();

// Registers the special words of the document type in its edit source from
// the HighlightTokens, HighlightBrackets and CodeCollapse2 settings: tag pairs
// for markup, braces (and, for highlighting, square and round brackets) for
// style sheets, scripts and the blocks inside pages, the PHP block markers.
// Needs the source's highlighter. Leaves a registration that would not change
// alone; otherwise the source parses again and true is returned.
bool CreateSpecialWords(editor::TCustomEasyEditSource &Source, int DocType);

} // namespace documents
