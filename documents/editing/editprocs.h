#pragma once

// Editing procedures that take the editor they act on: duplicate the caret
// line, toggle block and line comments, refresh the marker blocks of a page
// before it is saved, jump between brackets and between a tag and its partner
// with navigate-back marks, and fit the indentation of pasted or inserted
// lines to the document.

#include <QPoint>
#include <QString>
#include <QStringList>

namespace editor {
class TCustomEasyEdit;
class TCustomEasyEditSource;
} // namespace editor

namespace documents {

// Copies the caret line below itself as one undo step; the caret goes to the
// copy at the same column.
void DuplicateLine(editor::TCustomEasyEdit &Editor);

// Removes the delimiters of the comment around the caret (InComment: the
// highlighter says the caret is in a comment, or the selection is one whole
// comment), or of a selection that is exactly one comment; otherwise puts the
// delimiters around the selection, or inserts an empty comment at the caret.
// The Shift key held puts the delimiters on lines of their own.
void ToggleBlockComment(editor::TCustomEasyEdit &Editor, const QString &Open, const QString &Close,
                        bool InComment);
void ToggleBlockComment(editor::TCustomEasyEdit &Editor, const QString &Open, const QString &Close,
                        bool InComment, bool ShiftHeld);
void ToggleCssBlockComment(editor::TCustomEasyEdit &Editor, bool InComment);
void ToggleHtmlBlockComment(editor::TCustomEasyEdit &Editor, bool InComment);
// Uncomments the caret line when Prefix stands before the caret, or the
// selected lines when all of them start with it; otherwise comments them (a
// selection that ends at column 0 of a line leaves that line alone).
void ToggleLineComment(editor::TCustomEasyEdit &Editor, const QString &Prefix);

// Marker blocks: "<!--%" Name [parameter] "%-->" content "<!---->". Every
// block of that name gets Value as its content ("IncFile" blocks: the text of
// the file the parameter names, after a line break, when it can be read). One
// undo step; an unchanged content is not rewritten. Selection and scroll
// position are restored when anything changed.
void UpdateMarkerBlocks(editor::TCustomEasyEdit &Editor, const QString &Name, const QString &Value);
// "DateStamp" blocks get today's short date, "TimeStamp" blocks the date and
// the time, in the user's locale.
void UpdateDateStamps(editor::TCustomEasyEdit &Editor);
// "IncFile" blocks relative to BaseFolder (the document's folder).
void UpdateIncludeFiles(editor::TCustomEasyEdit &Editor, const QString &BaseFolder);

// Brackets: the editor's highlighted pair, else the nearest curly, round or
// square bracket. All jumps leave navigate-back marks.
void SelectBetweenBrackets(editor::TCustomEasyEdit &Editor);
void JumpToMatchingBracket(editor::TCustomEasyEdit &Editor, bool ToRight);
// The nearest bracket after (Forward) or before the caret; Point is the caret
// itself and the result false when there is none.
bool FindNearestBracket(editor::TCustomEasyEdit &Editor, bool Forward, QPoint &Point);
// From a tag name under the caret to the name of its partner tag (nested tags
// of the same name are skipped); false when the caret is on no tag name or
// the partner is missing.
bool JumpToMatchingTag(editor::TCustomEasyEdit &Editor);

// Re-applies the selection as a stream selection from the caret, with the
// caret at its end or its start.
void OrientSelection(editor::TCustomEasyEdit &Editor, bool CaretAtEnd);
// Programmatic caret jumps: a navigate-back mark at the old caret, and at the
// target with MarkTarget (else only when the jump went more than 10 lines).
// A target inside a closed fold opens the fold.
void JumpToOffset(editor::TCustomEasyEdit &Editor, int Offset, bool MarkTarget);
void JumpToPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool MarkTarget);
// A jump to a place a message names (a script error, a checker's message, a
// link to a file's line): where the line shows already nothing scrolls,
// otherwise it is centred. Layouts still pending (the code view shown again
// in place of the preview, a document just opened) are settled first: on
// the size it had before, the editor put the line on its top row.
void JumpToNamedPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool MarkTarget);

// What the document's leading white space looks like: read from its first
// 10,001 lines once and kept until an edit reaches those lines, so that a
// paste into a big file does not read them again.
class TIndentStats {
public:
    // The owner calls this for every change of the edit source (at the end of
    // its update), while the source still knows which lines changed.
    void SourceChanged(const editor::TCustomEasyEditSource &Source);
    void Invalidate() { FValid = false; }

    // Indent statistics of the source for an indent width.
    struct TResult {
        bool Qualifies = false; // indents match the width (or the text has none)
        bool IndentsWithTabs = false;
        bool IndentsWithSpaces = false;
        // The step the blank-indented lines share (2 in a sheet indented by
        // 2, 4, 6 ...); 0 when they share none above 1 or there are none.
        int BlankStep = 0;
        // Some non-blank line starts with white space.
        bool Indented = false;
    };
    TResult Get(const editor::TCustomEasyEditSource &Source, int IndentWidth);

private:
    bool FValid = false;
    int FWidth = 0;
    TResult FResult;
};

// Rewrites the leading white space of lines about to be pasted to the
// document's indent width and tab style; true when it rewrote them. Without
// Stats the document is read again.
bool AdaptPastedIndentation(editor::TCustomEasyEdit &Editor, QStringList &Lines, int IndentWidth,
                            bool PreferTabs, TIndentStats *Stats = nullptr);
// Indents lines about to be inserted at the selection start (or caret) to the
// indentation there, when they carry none of their own.
void IndentInsertedLines(editor::TCustomEasyEdit &Editor, QStringList &Lines, bool UseTabs);

} // namespace documents
