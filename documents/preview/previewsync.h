#pragma once

// Caret and preview kept in step, the parts that need no window: which
// element of the page the caret stands in and the script that marks it, the
// Markdown line the preview scrolls to, the style-sheet rule the preview
// jumps to, and where in the source a click in the preview lands.
//
// Text positions here follow the editor's linear offsets: 0-based, every line
// break counted as two characters (the text as TextWithBreaks gives it).

#include <QString>

namespace documents {

// Synchronisation runs with its command ticked, in the two split views, for
// HTML, SVG and Markdown documents.
bool IsSyncApplicableFor(bool SyncTicked, int Tab, int DocType);

// The last start tag that begins at or before SelStart: its name and how many
// start tags of that name (letter case aside) precede it, itself included.
// False before the first tag.
bool ElementAtCaret(const QString &Text, int SelStart, QString &Tag, int &Count);
// "(//p)[3]".
QString ElementXPath(const QString &Tag, int Count);
// The script that marks the element: the marking script's text, then the
// call of xRayElementByXPath with the XPath (a quoted, escaped string) and
// the mode 2. A tag name that cannot name an element marks nothing.
QString XRayElementScript(const QString &XRayText, const QString &Tag, int Count);
// After a load with no element at the caret: the marking script is set up so
// that clicks are reported.
QString XRayInitScript(const QString &XRayText);

// Markdown: the 1-based line of the rendered text for a caret line (0-based)
// of the document, the front matter taken off; at least 1.
int MarkdownPreviewLine(int CaretLine, int FrontMatterLines);
QString MarkdownSyncScript(const QString &XRayText, int Line, bool Highlight);
// Scrolls the block of Line (or the nearest one above it) to the top.
QString ScrollMarkdownScript(int Line);

// A message of the page's script.
struct TSyncMessage {
    enum TKind { None, Element, Markdown };
    TKind Kind = None;
    int Number = 0; // Element: the n-th element of its name; Markdown: the line
    QString Tag;    // Element: the tag name, lower case
};
// "MZ Sync:" n ":" tag and "MD Sync:" line ":" anything; anything else, or a
// message without its second ":", is None.
TSyncMessage ParseSyncMessage(const QString &Text);
inline constexpr char kElementSyncPrefix[] = "MZ Sync:";
inline constexpr char kMarkdownSyncPrefix[] = "MD Sync:";

// Where a click on the n-th element named Tag puts the caret: just after the
// ">" of its start tag. False when the source has no such element.
bool ElementSourcePosition(const QString &Text, int Number, const QString &Tag, int &Offset);
// The document line (0-based) a click on the Markdown block of Line goes to;
// -1 when the line is not above 0.
int MarkdownSourceLine(int Line, int FrontMatterLines);

// The index of the top-level rule of a style sheet whose braces enclose
// SelStart; -1 when the caret is in no rule (on a selector, between rules).
int CssRuleAtCaret(const QString &Text, int SelStart);

// A file of the program's data folder ("xray.js").
QString PreviewDataFile(const QString &Name);
// The text of a page script from the program's data folder ("xray.js"),
// read once and again only when the file changed; empty when missing.
QString PreviewScriptText(const QString &FileName);

} // namespace documents
