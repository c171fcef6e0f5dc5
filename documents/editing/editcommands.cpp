// The editing commands of the command set that need more than the editor:
// comments by the language at the caret, Match Bracket, and the bookmark
// commands.

#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>

namespace documents {

namespace {

// How far back the commands look for the tag or comment opener the caret
// lies after, so a long page is not read whole for a keystroke.
constexpr int kLookBackLines = 5000;

// The highlighter says the character at the point (the one before it at a
// line's end) is part of a comment.
bool commentAt(editor::TCustomEasyEdit &Editor, QPoint At)
{
    editor::TCustomEasyParser *parser = Editor.Parser();
    if (!parser)
        return false;
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    source.ParseTo(At.y());
    const int length = Editor.GetRelativeChar(At.y(), source.Strings().LineLength(At.y()));
    const int column = At.x() < length ? At.x() : At.x() - 1;
    if (column < 0)
        return false;
    const int token = Editor.PaintTokenStyle(At.y(), column);
    for (const char *name : {"tcomment", "tcsscomment", "tjscomment", "tXMLcomment"})
        if (token >= 0 && parser->GetStyleByName(QString::fromLatin1(name)) == token)
            return true;
    return false;
}

// The last of Needles that starts before the point, looking back line by line:
// its index in Needles, or -1 when none is near.
int lastBefore(editor::TCustomEasyEdit &Editor, QPoint At,
               std::initializer_list<QStringView> Needles)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    for (int y = std::min(At.y(), lines.Count() - 1), stop = std::max(0, At.y() - kLookBackLines);
         y >= stop; --y) {
        QStringView line = lines.LineView(y);
        if (y == At.y())
            line = line.left(Editor.GetRealChar(y, At.x()));
        int found = -1;
        qsizetype where = -1;
        int k = 0;
        for (QStringView needle : Needles) {
            const qsizetype i = line.lastIndexOf(needle, -1, Qt::CaseInsensitive);
            if (i > where) {
                where = i;
                found = k;
            }
            ++k;
        }
        if (found >= 0)
            return found;
    }
    return -1;
}

// Inside a page's style or script block: its opening tag came after the last
// closing one.
bool inStyleOrScript(editor::TCustomEasyEdit &Editor, QPoint At)
{
    const int last = lastBefore(Editor, At, {u"<style", u"</style", u"<script", u"</script"});
    return last == 0 || last == 2;
}

// Inside a comment of a page: a markup comment when its "<!--" opened after the
// last "/*".
bool inMarkupComment(editor::TCustomEasyEdit &Editor, QPoint At)
{
    return lastBefore(Editor, At, {u"<!--", u"/*"}) == 0;
}

bool isMarkupType(int DocType)
{
    return DocType == dtHTML || DocType == dtXML || DocType == dtPHP || DocType == dtSVG ||
           DocType == dtMarkdown;
}

int activeDocType()
{
    TChildForm *f = GetActiveChild();
    return f ? f->DocType : dtNone;
}

} // namespace

void BlockCommentCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    const QPoint at = edit::SelectionStartOrCaret(*e);
    const bool inComment = commentAt(*e, e->CurrentPosition());
    bool markup = false;
    if (isMarkupType(activeDocType()))
        markup = inComment ? inMarkupComment(*e, e->CurrentPosition()) : !inStyleOrScript(*e, at);
    if (markup)
        ToggleHtmlBlockComment(*e, inComment);
    else
        ToggleCssBlockComment(*e, inComment);
}

void LineCommentCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    const int type = activeDocType();
    if (isMarkupType(type) && type != dtPHP && !inStyleOrScript(*e, edit::SelectionStartOrCaret(*e))) {
        // Markup has no line comment: the lines go into a markup comment.
        ToggleHtmlBlockComment(*e, false);
        return;
    }
    ToggleLineComment(*e, type == dtText ? QStringLiteral("#") : QStringLiteral("//"));
}

void MatchBracketCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    if (isMarkupType(activeDocType()) && !inStyleOrScript(*e, e->CurrentPosition()) &&
        JumpToMatchingTag(*e))
        return;
    const QPoint open = e->OpenBracket(), close = e->CloseBracket();
    if (open.x() < 0 || open.y() < 0 || close.x() < 0 || close.y() < 0)
        return;
    // From the opening bracket (or next to it) to the closing one, else back.
    const int caret = e->TextPointToPos(e->CurrentPosition());
    const int o = e->TextPointToPos(open), c = e->TextPointToPos(close);
    if (std::abs(caret - o) <= std::abs(caret - c))
        JumpToPoint(*e, close, true);
    else
        JumpToPoint(*e, open, true);
}

// ---------------------------------------------------------------------------
// Bookmarks

void ToggleNumberedBookmark(int Number)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e || Number < 0 || Number > 9)
        return;
    e->EditSource()->ToggleBookMark(Number, e->CurrentPosition());
    UpdateBookmarkActions();
}

void ToggleBookmarkAtCaret()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    editor::TCustomEasyEditSource &source = *e->EditSource();
    const QPoint caret = e->CurrentPosition();
    const int here = source.GetLineBookMark(caret.y());
    if (here >= 0) {
        source.ClearBookmark(here);
    } else {
        for (int n = 0; n <= 9; ++n) {
            QPoint at;
            if (!source.FindBookMark(n, at)) {
                source.SetBookMark(n, caret);
                break;
            }
        }
    }
    UpdateBookmarkActions();
}

void GoToAdjacentBookmark(bool Backward)
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    int n = FindAdjacentBookmark(*e, e->CurrentPosition(), Backward);
    if (n < 0) {
        // Round the document: from its start, or from past its last line.
        const int last = e->Lines()->Count() - 1;
        const QPoint from = Backward ? QPoint(INT_MAX, std::max(last, 0)) : QPoint(-1, 0);
        n = FindAdjacentBookmark(*e, from, Backward);
    }
    QPoint at;
    if (n >= 0 && e->EditSource()->FindBookMark(n, at))
        JumpToPoint(*e, at, false);
}

void ClearAllBookmarks()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    e->EditSource()->ClearAllBookmarks();
    UpdateBookmarkActions();
}

} // namespace documents
