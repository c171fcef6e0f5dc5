// The editing commands of the command set that need more than the editor:
// comments by the language at the caret, Match Bracket, and the bookmark
// commands.

#include "documents/codedata/codedata.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/window/childdoc.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"

#include <QApplication>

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

// Inside a comment of a page: a markup comment when its "<!--" opened after the
// last "/*".
bool inMarkupComment(editor::TCustomEasyEdit &Editor, QPoint At)
{
    return lastBefore(Editor, At, {u"<!--", u"/*"}) == 0;
}

} // namespace

// The language at the caret decides the delimiters: a page's style and script
// blocks take their own comments, and so does server code inside a page.
void BlockCommentCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    TChildForm *f = GetActiveChild();
    if (!e || !f)
        return;
    QString word;
    const TLanguageType language = f->GetCodeData(word, false);
    const bool inComment = commentAt(*e, e->CurrentPosition());
    switch (language) {
    case TLanguageType::ltHtml:
    case TLanguageType::ltXml:
    case TLanguageType::ltWml:
        ToggleHtmlBlockComment(*e, inComment && inMarkupComment(*e, e->CurrentPosition()));
        break;
    case TLanguageType::ltCss:
    case TLanguageType::ltJavaScript:
    case TLanguageType::ltPhp:
    case TLanguageType::ltCSharp:
        ToggleCssBlockComment(*e, inComment);
        break;
    case TLanguageType::ltRuby:
        ToggleLineComment(*e, QStringLiteral("#"));
        break;
    default:
        // Plain text has no comment delimiters; a style sheet's are the
        // nearest to what a user of a file without a language would expect.
        if (f->DocType == dtText)
            ToggleCssBlockComment(*e, inComment);
        break;
    }
}

void LineCommentCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    TChildForm *f = GetActiveChild();
    if (!e || !f)
        return;
    QString word;
    switch (f->GetCodeData(word, false)) {
    case TLanguageType::ltJavaScript:
    case TLanguageType::ltPhp:
    case TLanguageType::ltCSharp:
        ToggleLineComment(*e, QStringLiteral("//"));
        break;
    case TLanguageType::ltRuby:
        ToggleLineComment(*e, QStringLiteral("#"));
        break;
    case TLanguageType::ltCss:
        // Plain CSS has no line comment ("//" would swallow the next rule);
        // the preprocessors have one.
        if (f->DocType == dtSass || f->DocType == dtLess)
            ToggleLineComment(*e, QStringLiteral("//"));
        break;
    case TLanguageType::ltHtml:
    case TLanguageType::ltXml:
    case TLanguageType::ltWml:
        // Markup has no line comment: the lines go into a markup comment.
        ToggleHtmlBlockComment(*e, false);
        break;
    default:
        if (f->DocType == dtText)
            ToggleLineComment(*e, QStringLiteral("#"));
        break;
    }
}

namespace {

// The PHP delimiter the caret touches, read from the run of delimiter
// characters around it: "<?php" or "<?" (true, Open) or "?>".
bool phpMarkerAtCaret(const QString &Text, int Pos, bool &Open)
{
    auto inSet = [&Text](int i) {
        if (i < 0 || i >= Text.size())
            return false;
        const QChar c = Text.at(i).toLower();
        return c == u'<' || c == u'>' || c == u'?' || c == u'h' || c == u'p';
    };
    int from = Pos, to = Pos;
    while (inSet(from - 1))
        --from;
    while (inSet(to))
        ++to;
    const QString run = Text.mid(from, to - from).toLower();
    // The marker within the run that the caret is in or next to.
    for (const QString &marker :
         {QStringLiteral("<?php"), QStringLiteral("<?"), QStringLiteral("?>")}) {
        for (qsizetype at = run.indexOf(marker); at >= 0; at = run.indexOf(marker, at + 1)) {
            const int begin = from + int(at), end = begin + int(marker.size());
            if (begin <= Pos && Pos <= end) {
                Open = marker != QLatin1String("?>");
                return true;
            }
        }
    }
    return false;
}

bool isBracket(QChar C)
{
    return QStringView(u"()<>[]{}").contains(C);
}

} // namespace

bool MatchBracketCommand()
{
    editor::TCustomEasyEdit *e = GetActiveEditor();
    TChildForm *f = GetActiveChild();
    if (!e || !f)
        return false;
    const QPoint old = e->CurrentPosition();
    QString word;
    const TLanguageType language = f->GetCodeData(word, true);
    const QString token = f->CodeData().Cache().TokenPrev;
    if ((language == TLanguageType::ltHtml ||
         (language == TLanguageType::ltJavaScript && token == u"thtmlscript") ||
         (language == TLanguageType::ltCss && token == u"thtmlstyle")) &&
        JumpToMatchingTag(*e))
        return true;

    if (f->DocType == dtPHP) {
        // The partner of a PHP marker is looked for in the text around the caret.
        const TNearText &near = f->CodeData().NearSelection();
        const QString &text = near.Text;
        const int pos = near.Place;
        bool open = false;
        if (phpMarkerAtCaret(text, pos, open)) {
            const qsizetype target =
                open ? text.indexOf(QLatin1String("?>"), pos)
                     : text.lastIndexOf(QLatin1String("<?"), std::max(0, pos - 2));
            if (target >= 0) {
                JumpToOffset(*e, int(near.Base + target), true);
                return true;
            }
        }
    }

    // The bracket after the caret, else the one before it.
    const QStringView line = e->Lines()->LineView(old.y());
    const int at = e->GetRealChar(old.y(), old.x());
    int from = -1;
    if (at >= 0 && at < line.size() && isBracket(line[at]))
        from = at;
    else if (at > 0 && at - 1 < line.size() && isBracket(line[at - 1]))
        from = at - 1;
    if (from < 0)
        return false;
    const QChar bracket = line[from];
    QPoint partner(from, old.y());
    editor::TCustomEasyEditSource &source = *e->EditSource();
    const bool found = QStringView(u"(<[{").contains(bracket)
                           ? source.FindCloseBracket(bracket, partner)
                           : source.FindOpenBracket(bracket, partner);
    if (!found)
        return false;
    JumpToPoint(*e, QPoint(e->GetRelativeChar(partner.y(), partner.x()), partner.y()), true);
    return true;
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
        int n = 0;
        QPoint at;
        while (n <= 9 && source.FindBookMark(n, at))
            ++n;
        if (n > 9) {
            // All ten are in use: nothing to set.
            QApplication::beep();
            return;
        }
        source.SetBookMark(n, caret);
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
