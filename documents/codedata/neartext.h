#pragma once

// The text around one place of a document, read through the editor's line store
// and bounded: the lines before and after the place joined with CR LF, a line
// longer than the bound cut around it. The language routines read this piece as
// they would read the whole text, and positions they find in it become the
// editor's linear offsets by adding Base. A document no longer than the bounds is
// read whole, so on ordinary files every answer is the one the whole text gives;
// on a big one the answer comes from the neighbourhood of the caret, in time that
// does not grow with the document.

#include <QPoint>
#include <QString>

namespace editor {
class TEasyStrings;
class TCustomEasyEdit;
} // namespace editor

namespace documents {

// Bounds, in characters on each side of the place: what the code data at the caret
// reads (a tag, a rule and the word there), and what completion reads (its lists
// of the document's own names come from this far around the caret).
inline constexpr int kNearCodeChars = 64 * 1024;
inline constexpr int kNearListChars = 512 * 1024;

struct TNearText {
    QString Text;
    qint64 Base = 0;     // the linear offset (two per line break) of Text's first character
    int Place = 0;       // the place, as a 0-based offset into Text
    int FirstLine = 0;   // the line Text starts on
    int FirstChar = 0;   // the character of that line Text starts at (0 unless cut)
    bool AtStart = true; // Text starts where the document starts
    bool AtEnd = true;   // Text ends where the document ends

    // A linear offset of the document as an offset into Text; -1 when outside.
    int Local(qint64 Linear) const
    {
        const qint64 l = Linear - Base;
        return l >= 0 && l <= Text.size() ? int(l) : -1;
    }
    // The line and character (index, not column) of an offset into Text.
    QPoint PointOf(int Local) const;
};

// Reads up to Before characters before the place (Line, and the character index
// Index in it) and up to After characters from it on, breaks counted as two.
TNearText ReadNearText(const editor::TEasyStrings &Lines, int Line, int Index, int Before,
                       int After);
// The same around a text point (column, line) of an editor.
TNearText ReadNearText(const editor::TCustomEasyEdit &Editor, QPoint At, int Before, int After);
// The piece ReadNearText gives around the linear offset Place, cut from a wider piece
// read earlier of the same text; false when Wide does not hold all of it.
bool CutNearText(const TNearText &Wide, qint64 Place, int Before, int After, TNearText &Out);
// The linear offset of a text point (column, line) of an editor, clamped to the text.
qint64 LinearOffsetOf(const editor::TCustomEasyEdit &Editor, QPoint At);

} // namespace documents
