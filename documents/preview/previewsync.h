#pragma once

// Caret and preview kept in step, the parts that need no window: which
// element of the page the caret stands in and the script that marks it, the
// Markdown line the preview scrolls to, the style-sheet rule the preview
// jumps to, and where in the source a click in the preview lands.
//
// Text positions here follow the editor's linear offsets: 0-based, every line
// break counted as two characters (the text as TextWithBreaks gives it).

#include <QString>

#include <functional>
#include <utility>
#include <vector>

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

// The caret sync on a document's own text, read from its beginning only as far as the
// answer needs: the element or rule at a place depends on nothing after it (the parsers
// read left to right), so the text before a place and a little past it gives the answer
// the whole text gives. What was read is kept for the text version it was read at, so
// caret moves in an unchanged document read nothing again, and the caret near the top
// of a big document never reads the rest of it.
//
// Read(MinChars, Whole) gives the text from the document's start, at least MinChars
// long unless the document is shorter (then Whole is set), breaks counted as two.
using TTextPrefixReader = std::function<QString(int MinChars, bool &Whole)>;

class TCaretSyncMemo {
public:
    // Characters read past the place, at least; tests make it small to cut the text
    // inside rules and tags.
    explicit TCaretSyncMemo(int Margin = 64 * 1024) : FMargin(std::max(Margin, 1)) {}
    // As CssRuleAtCaret over the whole text of version Version.
    int CssRule(quint64 Version, int SelStart, const TTextPrefixReader &Read);
    // As ElementAtCaret over the whole text of version Version.
    bool Element(quint64 Version, int SelStart, const TTextPrefixReader &Read, QString &Tag,
                 int &Count);
    // Characters read from documents so far; for measurements and tests.
    qint64 CharsRead() const { return FCharsRead; }

private:
    enum class TKind { None, Css, Html };
    struct TTag {
        int Start;
        int Count; // start tags of its name (letter case aside) up to it, itself included
        QString Name;
    };
    bool holds(TKind Kind, quint64 Version, int SelStart) const;
    QString read(const TTextPrefixReader &Read, int MinChars, bool &Whole);
    int FMargin;
    TKind FKind = TKind::None;
    quint64 FVersion = 0;
    // Answers stand for places below this; every place when the whole text was read.
    qint64 FStable = -1;
    std::vector<std::pair<int, int>> FRules; // each rule's StyleStart and StyleEnd
    std::vector<TTag> FTags;
    qint64 FCharsRead = 0;
};

// A file of the program's data folder ("xray.js").
QString PreviewDataFile(const QString &Name);
// The text of a page script from the program's data folder ("xray.js"),
// read once and again only when the file changed; empty when missing.
QString PreviewScriptText(const QString &FileName);

} // namespace documents
