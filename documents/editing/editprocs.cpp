/*
 * Edits and navigates the text of the editor handed in: line duplication, comment toggling,
 * rewriting of marker blocks, jumps between brackets and tags, and fitting the indentation of
 * pasted lines. Two kinds of position run through the code, linear offsets into the text with CRLF
 * breaks and points of column and line; a column is turned into a string index with GetRealChar
 * and back with GetRelativeChar. Edits of several steps run inside an edit group and go from the
 * later place to the earlier, or line by line, so that positions worked out beforehand still hold.
 * Jumps end in JumpToPoint, which records where the caret came from. Indentation of pasted lines
 * follows statistics that TIndentStats keeps until the scanned part of the text changes.
 */
#include "documents/editing/editprocs.h"

#include "documents/editing/edittext.h"
#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"
#include "language/langutil.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTime>

#include <numeric>

#include <algorithm>
#include <numeric>
#include <vector>

namespace documents {

using edit::kCrLf;

namespace {

// Replaces Length characters at a linear offset by Text, as one undo step; the
// caret ends after the text.
void replaceRange(editor::TCustomEasyEdit &Editor, int Offset, int Length, const QString &Text)
{
    Editor.SetSelStart(Offset);
    // With Length 0 nothing is selected, so SetSelText inserts at the offset instead of replacing.
    if (Length > 0)
        Editor.SetSelLength(Length);
    Editor.SetSelText(Text);
    edit::DropSelection(Editor);
}

// A selection over several lines that ends at column 0 of a line ends at the
// end of the line before instead: the selected text never carries its last
// line break, so replacing it would join that line with the next.
void dropTrailingBreak(editor::TCustomEasyEdit &Editor)
{
    QPoint from, to;
    if (!edit::SelectionSpan(Editor, from, to) || to.y() <= from.y() || to.x() != 0)
        return;
    const int last = to.y() - 1;
    const int end = Editor.GetRelativeChar(last, Editor.Lines()->LineLength(last));
    // Here the selection holds nothing but the line break itself; cutting it back would leave it
    // empty or reversed, so it stays.
    if (last == from.y() && end <= from.x())
        return;
    Editor.SetCurrentPosition(QPoint(end, last));
    Editor.SetSelection(editor::TRect{from.x(), from.y(), end, last},
                        editor::TEasySelType::slStream);
}

// Deletes Length characters at a linear offset (within one line).
void deleteAt(editor::TCustomEasyEdit &Editor, int Offset, int Length)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    // DeleteString works at the source's own position, so the offset is turned into a point and
    // the source is moved there first.
    const QPoint p = Editor.PosToTextPoint(Offset);
    source.JumpTo(p.x(), p.y());
    source.DeleteString(Length);
}

// Inserts Text (which may hold line breaks) at a text point; the caret ends
// after it.
void insertAt(editor::TCustomEasyEdit &Editor, QPoint At, const QString &Text)
{
    // A selection still standing would be replaced by SetSelText, so it goes before the caret is
    // placed.
    edit::DropSelection(Editor);
    Editor.SetCurrentPosition(At);
    Editor.SetSelText(Text);
    edit::DropSelection(Editor);
}

// Removes the delimiters of the comment whose Open starts at one linear
// offset and whose Close starts at another, leaving the text between them
// untouched; the caret ends where Close stood.
void uncomment(editor::TCustomEasyEdit &Editor, int OpenAt, int CloseAt, int OpenLength,
               int CloseLength)
{
    {
        edit::TEditGroup group(Editor);
        edit::DropSelection(Editor);
        // The closing delimiter goes first: it lies later in the text, so OpenAt is still right
        // for the second deletion.
        deleteAt(Editor, CloseAt, CloseLength);
        deleteAt(Editor, OpenAt, OpenLength);
    }
    // Everything before CloseAt has lost OpenLength characters. With a two-character Open at
    // offset 10, the text "ab" and Close at 14, the caret lands at 12, right behind "ab".
    Editor.SetCurrentPosition(Editor.PosToTextPoint(CloseAt - OpenLength));
}

int caretOffset(const editor::TCustomEasyEdit &Editor)
{
    return Editor.TextPointToPos(Editor.CurrentPosition());
}

int leadingRun(const QString &Line, QChar Ch)
{
    int n = 0;
    while (n < Line.size() && Line[n] == Ch)
        ++n;
    return n;
}

QString afterLeadingBlanks(const QString &Line)
{
    int i = 0;
    while (i < Line.size() && (Line[i] == u' ' || Line[i] == u'\t'))
        ++i;
    return Line.mid(i);
}

} // namespace

// ---------------------------------------------------------------------------

void DuplicateLine(editor::TCustomEasyEdit &Editor)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    const QPoint caret = Editor.CurrentPosition();
    const int line = caret.y();
    const editor::TEasyStrings &lines = source.Strings();
    if (line < 0 || line >= std::max(1, lines.Count()))
        return;
    const QString text = lines.GetStr(line);
    edit::DropSelection(Editor);
    {
        edit::TEditGroup group(Editor);
        // The last line has no line after it to insert before, so the break goes in front of the
        // copy at the line's end. Elsewhere the copy goes in at column 0 of the next line with its
        // break behind it. Both ways put the copy on line + 1.
        if (line >= lines.Count() - 1) {
            Editor.SetCurrentPosition(
                QPoint(Editor.GetRelativeChar(line, lines.LineLength(line)), line));
            Editor.SetSelText(kCrLf + text);
        } else {
            Editor.SetCurrentPosition(QPoint(0, line + 1));
            Editor.SetSelText(text + kCrLf);
        }
        edit::DropSelection(Editor);
        // The caret moves to the copy and keeps its column, so repeating the command duplicates
        // the line again.
        Editor.SetCurrentPosition(QPoint(caret.x(), line + 1));
    }
}

// ---------------------------------------------------------------------------
// Comments

void ToggleBlockComment(editor::TCustomEasyEdit &Editor, const QString &Open, const QString &Close,
                        bool InComment)
{
    // Shift is read from the keyboard at the moment of the call; the overload below takes it as an
    // argument and so does not depend on the keyboard.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    ToggleBlockComment(Editor, Open, Close, InComment, shift);
}

// Tries to remove a comment first, either the one around the caret or the one that is selected,
// and wraps the selection or the caret in delimiters only when neither attempt returned.
void ToggleBlockComment(editor::TCustomEasyEdit &Editor, const QString &Open, const QString &Close,
                        bool InComment, bool ShiftHeld)
{
    const int lo = int(Open.size()), lc = int(Close.size());
    if (lo == 0 || lc == 0)
        return;
    dropTrailingBreak(Editor);
    const QString selected = Editor.GetSelText();
    const QString trimmed = selected.trimmed();
    // A selection that begins and ends with the delimiters, blanks around it aside, counts as a
    // comment whatever the caller found. The length test keeps the two delimiters from sharing a
    // character, as they could in a three-character text with two-character delimiters.
    if (trimmed.size() >= lo + lc && trimmed.startsWith(Open) && trimmed.endsWith(Close)) {
        InComment = true;
        const int start = Editor.GetSelStart();
        // The start moves behind Open so that the search below finds this Open before it: with the
        // selection at 10, one leading blank and a two-character Open, it becomes 13.
        Editor.SetSelStart(start + int(selected.indexOf(Open)) + lo);
    }

    if (InComment) {
        const QString text = Editor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
        const int s = Editor.GetSelStart();
        // 1-based positions, 0 for none.
        auto lastWithin = [&](const QString &What, int Count) {
            // Too few characters to hold What gives 0; a negative start would make lastIndexOf
            // count from the end of the text.
            if (Count < What.size())
                return 0;
            // The last occurrence that lies wholly within the first Count characters.
            return int(text.lastIndexOf(What, Count - What.size())) + 1;
        };
        auto firstFrom = [&](const QString &What, int From1) {
            // From1 is 1-based; clamping keeps a position near the text's start from turning
            // negative, which indexOf would count from the end.
            return int(text.indexOf(What, std::max(0, From1 - 1))) + 1;
        };
        // The last Open that starts before the selection start, even when the caret is still
        // inside that delimiter.
        const int a = lastWithin(Open, s + lo - 1);
        // The last Close that starts before the selection start, to be weighed against the Open
        // just found.
        const int b = lastWithin(Close, s + lc - 1);
        // The search begins a delimiter's length back, so a Close that ends exactly at the caret
        // is still found.
        const int c = firstFrom(Close, s - lc + 1);
        // The next Open from one character before the caret; it is the same one as a when the
        // caret stands one character into it, which the test below allows for.
        const int d = firstFrom(Open, s);
        // For a two-character Open at offset 0, "ab", Close at 4 and the caret at 3, the values
        // are a 1, b 0, c 5 and d 0, so the delimiters at offsets 0 and 4 are removed.
        if (a > 0 && c > a && (((b == 0 || a > b) && (d == 0 || c < d || d == a)) || d <= b)) {
            uncomment(Editor, a - 1, c - 1, lo, lc);
            return;
        }
    }

    // Only the delimiters change: a comment over thousands of lines costs two
    // small edits, not a rewrite of what it holds.
    QPoint from, to;
    const bool hasSelection = edit::SelectionSpan(Editor, from, to);
    if (hasSelection) {
        const QString sel = Editor.GetSelText();
        // A selection that is exactly one comment (its first Close is its end).
        if (sel.size() >= lo + lc && sel.startsWith(Open) &&
            sel.indexOf(Close) == sel.size() - lc) {
            const int start = Editor.TextPointToPos(from);
            uncomment(Editor, start, start + int(sel.size()) - lc, lo, lc);
            return;
        }
    }

    // Shift puts the delimiters on lines of their own, a selection is wrapped tightly, and at a
    // bare caret a blank goes on either side of it for the text to be typed.
    const QString separator = ShiftHeld ? kCrLf : (hasSelection ? QString() : QStringLiteral(" "));
    if (!hasSelection)
        from = to = Editor.CurrentPosition();
    {
        edit::TEditGroup group(Editor);
        // Close is inserted before Open because it lies later: the point from is still right
        // afterwards. Without a selection both go in at the same point, and the caret ends between
        // the two separators.
        insertAt(Editor, to, separator + Close);
        const QPoint closed = Editor.CurrentPosition();
        insertAt(Editor, from, Open + separator);
        if (hasSelection) {
            // The caret after the comment: on a one-line comment the opening
            // delimiter moved the end along.
            const bool sameLine = from.y() == to.y() && separator.isEmpty();
            // For a selection from column 4 to 6 and two-character delimiters, Close ends at
            // column 8 and Open then pushes that to 10. With Shift, Open adds one line instead and
            // the column stays.
            Editor.SetCurrentPosition(
                sameLine ? QPoint(closed.x() + lo, closed.y())
                         : QPoint(closed.x(), closed.y() + int(separator.count(kCrLf))));
        }
    }
}

void ToggleCssBlockComment(editor::TCustomEasyEdit &Editor, bool InComment)
{
    ToggleBlockComment(Editor, QStringLiteral("/*"), QStringLiteral("*/"), InComment);
}

void ToggleHtmlBlockComment(editor::TCustomEasyEdit &Editor, bool InComment)
{
    ToggleBlockComment(Editor, QStringLiteral("<!--"), QStringLiteral("-->"), InComment);
}

// Adds or removes Prefix. Without a selection over several lines the caret's line decides, by
// whether a prefix stands before the caret; with one, the prefix is removed only if all the
// selected lines have it.
void ToggleLineComment(editor::TCustomEasyEdit &Editor, const QString &Prefix)
{
    if (Prefix.isEmpty())
        return;
    const editor::TEasyStrings &lines = *Editor.Lines();
    QPoint from, to;
    const bool hasSelection = edit::SelectionSpan(Editor, from, to);
    const bool multi = hasSelection && to.y() > from.y();

    if (!multi) {
        const QPoint caret = Editor.CurrentPosition();
        const QString line = lines.GetStr(caret.y());
        const int p = int(line.indexOf(Prefix));
        // Only the first prefix on the line is looked at, and it must start left of the caret; it
        // may follow other text. Otherwise a new prefix is inserted further down.
        if (p >= 0 && Editor.GetRelativeChar(caret.y(), p) < caret.x()) {
            int n = int(Prefix.size());
            // One blank behind the prefix goes with it, to undo the blank that is added when
            // commenting without a selection.
            if (p + n < line.size() && line[p + n] == u' ')
                ++n;
            const int caretIndex = Editor.GetRealChar(caret.y(), caret.x());
            {
                edit::TEditGroup group(Editor);
                Editor.SetSelection(editor::TRect{Editor.GetRelativeChar(caret.y(), p), caret.y(),
                                                  Editor.GetRelativeChar(caret.y(), p + n),
                                                  caret.y()},
                                    editor::TEasySelType::slStream);
                Editor.DeleteSelectedText();
                // A caret behind the removed part moves back by its length, one inside it goes to
                // where the prefix began. With the prefix at index 0 and three characters removed,
                // index 5 becomes 2 and index 1 becomes 0.
                const int after = caretIndex >= p + n ? caretIndex - n : std::min(caretIndex, p);
                Editor.SetCurrentPosition(
                    QPoint(Editor.GetRelativeChar(caret.y(), after), caret.y()));
            }
            return;
        }
    } else {
        // A selection that ends at column 0 of a line does not take that line.
        const int last = to.x() == 0 ? to.y() - 1 : std::min(to.y(), lines.Count() - 1);
        QStringList text;
        bool commented = true;
        for (int y = from.y(); y <= last; ++y) {
            const QString line = lines.GetStr(y);
            // A single line without the prefix, a blank one included, makes the command comment
            // the whole block once more instead of removing prefixes.
            if (!afterLeadingBlanks(line).startsWith(Prefix))
                commented = false;
            text << line;
        }
        if (commented && !text.isEmpty()) {
            // Each line loses its prefix where it stands; nothing else is rewritten.
            editor::TCustomEasyEditSource &source = *Editor.EditSource();
            {
                edit::TEditGroup group(Editor);
                edit::TBlockEdit block(Editor);
                edit::DropSelection(Editor);
                for (int y = from.y(); y <= last; ++y) {
                    // The index comes from the copy read before the edits; each line is edited
                    // once, so it still holds. Only the prefix goes, since commenting several
                    // lines adds no blank after it.
                    const int at = int(text[y - from.y()].indexOf(Prefix));
                    source.JumpTo(Editor.GetRelativeChar(y, at), y);
                    source.DeleteString(int(Prefix.size()));
                }
            }
            Editor.SetCurrentPosition(QPoint(0, from.y()));
            return;
        }
    }

    if (!hasSelection) {
        // At a bare caret the prefix goes in where the caret stands, not at the start of the line.
        Editor.SetSelText(Prefix + QLatin1Char(' '));
        edit::DropSelection(Editor);
        return;
    }
    if (!multi) {
        insertAt(Editor, from, Prefix);
        // The prefix pushed the selected text to the right, so the old end column grows by its
        // length.
        Editor.SetCurrentPosition(QPoint(to.x() + int(Prefix.size()), to.y()));
        return;
    }
    // Every selected line gets the prefix at its start (the first line at the
    // selection's start); the line the selection ends on at column 0 stays.
    const int last = to.x() == 0 ? to.y() - 1 : to.y();
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    {
        edit::TEditGroup group(Editor);
        edit::TBlockEdit block(Editor);
        edit::DropSelection(Editor);
        for (int y = from.y(); y <= last; ++y) {
            source.JumpTo(y == from.y() ? from.x() : 0, y);
            // The insertion happens at the source's position just set; no line is added, so the
            // line numbers of the loop stay valid.
            source.InsertString(Prefix);
        }
    }
    // A selection that ended at column 0 leaves the caret at the end of the last commented line,
    // measured after the prefix went in. Otherwise the caret stays behind the same character,
    // moved along by the prefix.
    Editor.SetCurrentPosition(QPoint(to.x() == 0
                                         ? Editor.GetRelativeChar(last, lines.LineLength(last))
                                         : to.x() + int(Prefix.size()),
                                     last));
}

// ---------------------------------------------------------------------------
// Marker blocks

namespace {

// A block is this opener, a name, an optional parameter, the closing mark, the content that gets
// replaced, and the end mark. The marks themselves are left in the text, so the block can be
// refreshed again.
const QString kMarkerOpen = QStringLiteral("<!--%");
const QString kMarkerClose = QStringLiteral("%-->");
const QString kMarkerEnd = QStringLiteral("<!---->");

// The content of an "IncFile" block; null when the block is to stay as it is.
QString includedFileContent(const QString &Parameter, const QString &BaseFolder)
{
    if (Parameter.isEmpty())
        return QString();
    // A parameter with a colon or a leading slash is taken as a full path, any other is looked for
    // under BaseFolder.
    QString path = Parameter.contains(QLatin1Char(':')) || Parameter.startsWith(QLatin1Char('/'))
                       ? Parameter
                       : BaseFolder + Parameter;
    const qsizetype doubled = path.indexOf(QStringLiteral("\\\\"));
    if (doubled >= 0)
        path.remove(doubled, 1);
    // Qt takes forward slashes on every platform, so paths written with backslashes work as well.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(path).isFile())
        return QString();
    QString text;
    const foundation::TEncoding *encoding = nullptr;
    // A file that cannot be read gives null too, so the block keeps its last content rather than
    // being emptied.
    if (!foundation::LoadDocumentText(path, text, encoding))
        return QString();
    // The leading break starts the content on the line below the opener; it also makes the result
    // of an empty file different from null.
    return kCrLf + edit::NormalizeBreaks(text);
}

} // namespace

// For "IncFile" Value is the folder that relative file names start from and each block names its
// own file; for other names Value is the content of every block found.
void UpdateMarkerBlocks(editor::TCustomEasyEdit &Editor, const QString &Name, const QString &Value)
{
    const QString opener = kMarkerOpen + Name;
    const bool include = Name == QLatin1String("IncFile");
    // Asked first, so that a document without such a block is not copied whole.
    if (!Editor.Lines()->MayHold(opener))
        return;
    // One read of the text: the blocks are found first and rewritten from the
    // last to the first, so the offsets of the earlier ones stay true.
    const QString text = Editor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
    struct TRewrite {
        int From;
        int Length;
        QString Content;
    };
    std::vector<TRewrite> rewrites;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype o = text.indexOf(opener, pos);
        if (o < 0)
            break;
        const qsizetype c = text.indexOf(kMarkerClose, o);
        const qsizetype e = text.indexOf(kMarkerEnd, o + 1);
        // With no end mark ahead, no later block can be complete either, so the search stops.
        if (e < 0)
            break;
        const qsizetype nameEnd = o + opener.size();
        // The closing mark must follow the name and the end mark must follow the closing mark. A
        // block that fails this is passed over, and the search goes on behind its end mark.
        if (c >= nameEnd && e >= c + kMarkerClose.size()) {
            const qsizetype contentStart = c + kMarkerClose.size();
            const QString content =
                include ? includedFileContent(text.mid(nameEnd, c - nameEnd).trimmed(), Value)
                        : edit::NormalizeBreaks(Value);
            // Content that is already right is not rewritten; when this holds for all blocks, the
            // function returns before any edit and the document stays unchanged.
            if (!content.isNull() &&
                QStringView(text).mid(contentStart, e - contentStart) != content)
                rewrites.push_back({int(contentStart), int(e - contentStart), content});
        }
        pos = e + kMarkerEnd.size();
    }
    if (rewrites.empty())
        return;

    // The selection comes back over the same text: blocks rewritten before it
    // move it by what they grew or shrank.
    int selStart = Editor.GetSelStart();
    const int selLength = Editor.GetSelLength();
    // Rewriting moves the caret through the changed blocks, so the scroll position is noted here
    // and put back after the selection.
    const int windowLine = Editor.WindowLine();
    const int windowChar = Editor.WindowChar();
    {
        edit::TEditGroup group(Editor);
        for (auto it = rewrites.rbegin(); it != rewrites.rend(); ++it)
            replaceRange(Editor, it->From, it->Length, it->Content);
    }
    for (const TRewrite &r : rewrites)
        if (r.From + r.Length <= selStart)
            selStart += int(r.Content.size()) - r.Length;
    Editor.SetSelStart(selStart);
    if (selLength > 0)
        Editor.SetSelLength(selLength);
    Editor.SetWindowLine(windowLine);
    Editor.SetWindowChar(windowChar);
}

// Both stamps use the short formats of the default locale; the time stamp is the date, a blank and
// the time. Each pass reads the text anew, so the second sees the offsets the first one left.
void UpdateDateStamps(editor::TCustomEasyEdit &Editor)
{
    if (!Editor.Lines()->MayHold(kMarkerOpen))
        return;
    const QLocale locale;
    const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    UpdateMarkerBlocks(Editor, QStringLiteral("DateStamp"), date);
    UpdateMarkerBlocks(Editor, QStringLiteral("TimeStamp"),
                       date + QLatin1Char(' ') +
                           locale.toString(QTime::currentTime(), QLocale::ShortFormat));
}

void UpdateIncludeFiles(editor::TCustomEasyEdit &Editor, const QString &BaseFolder)
{
    QString folder = BaseFolder;
    // The slash lets a relative name be appended directly. An empty folder stays empty, as a lone
    // slash would turn relative names into paths from the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    UpdateMarkerBlocks(Editor, QStringLiteral("IncFile"), folder);
}

// ---------------------------------------------------------------------------
// Caret jumps

void JumpToPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool MarkTarget)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    const QPoint old = Editor.CurrentPosition();
    // The place left is recorded before anything moves, so that navigating back can return to it.
    source.PlaceNavigateBackMark(old.y(), old.x(), old, true);
    editor::TEasyStrings &lines = source.Strings();
    if (Editor.FoldingEnabled())
        for (int guard = 0;
             guard < 256 && Point.y() < lines.Count() && !lines.GetLineVisible(Point.y()); ++guard)
            lines.ExpandEnclosingFold(Point.y());
    edit::DropSelection(Editor);
    Editor.SetCurrentPosition(Point);
    Editor.EnsureCaretVisible();
    // The position is read back instead of using Point, so the mark stands where the caret really
    // ended.
    const QPoint now = Editor.CurrentPosition();
    if (MarkTarget)
        source.PlaceNavigateBackMark(now.y(), now.x(), now, true);
    else
        source.PlaceNavigateBackMark(now.y(), now.x(), old, false);
}

void JumpToNamedPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool MarkTarget)
{
    // Pending layout changes are delivered first, so the jump scrolls by the size the editor will
    // really have.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int top = Editor.TopRow();
    JumpToPoint(Editor, Point, MarkTarget);
    // Only a jump that scrolled the view is centred; a target already in sight leaves the view
    // still.
    if (Editor.TopRow() != top)
        Editor.CenterCurrentLine(false);
}

void JumpToOffset(editor::TCustomEasyEdit &Editor, int Offset, bool MarkTarget)
{
    JumpToPoint(Editor, Editor.PosToTextPoint(std::max(0, Offset)), MarkTarget);
}

// The caret must stand at the start of the selection when this is called, because its position is
// taken as the start point.
void OrientSelection(editor::TCustomEasyEdit &Editor, bool CaretAtEnd)
{
    const QPoint start = Editor.CurrentPosition();
    // Read before the caret moves, while the selection is still the one to orient.
    const QPoint end = Editor.PosToTextPoint(Editor.GetSelStart() + Editor.GetSelLength());
    Editor.SetCurrentPosition(end);
    Editor.SetSelection(editor::TRect{start.x(), start.y(), end.x(), end.y()},
                        editor::TEasySelType::slStream);
    if (CaretAtEnd) {
        // The second point is the end the caret stands at, here and in the other branch.
        Editor.SetSelPoints(start, end);
    } else {
        Editor.SetCurrentPosition(start);
        Editor.SetSelection(editor::TRect{start.x(), start.y(), end.x(), end.y()},
                            editor::TEasySelType::slStream);
        Editor.SetSelPoints(end, start);
    }
}

// ---------------------------------------------------------------------------
// Brackets

namespace {

bool isSet(QPoint P)
{
    // A negative coordinate stands for a bracket that was not found.
    return P.x() >= 0 && P.y() >= 0;
}

int comparePoints(QPoint A, QPoint B)
{
    if (A.y() != B.y())
        return A.y() < B.y() ? -1 : 1;
    return A.x() < B.x() ? -1 : (A.x() > B.x() ? 1 : 0);
}

// The bracket lists hold only lines parsed so far; they are parsed on until
// the list holds a bracket past the caret or the text ends.
void parseForBrackets(editor::TCustomEasyEditSource &Source, QPoint Caret, bool Forward)
{
    // The lists exist while a view highlights brackets; the commands need them
    // whatever the highlight setting says.
    if (!Source.NeedBrackets())
        Source.SetNeedBrackets(true);
    const int count = Source.Strings().Count();
    if (!Forward) {
        // Going back, the brackets up to the caret's own line are enough.
        Source.ParseTo(Caret.y());
        return;
    }
    auto hasAfter = [&] {
        for (editor::TEasyBracketsList *list :
             {Source.CurlyBrackets(), Source.RoundBrackets(), Source.SquareBrackets()})
            if (list && list->FindFirstGreater(Caret, false) < list->Count())
                return true;
        return false;
    };
    for (int upto = Caret.y() + 200; !hasAfter(); upto = upto * 2 + 200) {
        Source.ParseTo(std::min(upto, count - 1));
        if (upto >= count - 1)
            break;
    }
}

} // namespace

bool FindNearestBracket(editor::TCustomEasyEdit &Editor, bool Forward, QPoint &Point)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    const QPoint c0 = Editor.CurrentPosition();
    // The bracket lists hold string indexes, so the caret's column is converted before comparing
    // and the result is converted back at the end.
    const QPoint caret(Editor.GetRealChar(c0.y(), c0.x()), c0.y());
    parseForBrackets(source, caret, Forward);
    bool have = false;
    QPoint chosen = caret;
    for (editor::TEasyBracketsList *list :
         {source.CurlyBrackets(), source.RoundBrackets(), source.SquareBrackets()}) {
        if (!list || list->Count() == 0)
            continue;
        QPoint candidate;
        if (Forward) {
            const int i = list->FindFirstGreater(caret, false);
            // A list without a bracket on the wanted side answers with the caret itself, which
            // stands for none from here on.
            candidate = i < list->Count() ? list->Items(i).Point() : caret;
        } else {
            const int i = list->FindFirstGreater(caret, false) - 1;
            candidate = i >= 0 ? list->Items(i).Point() : caret;
        }
        if (!have) {
            chosen = candidate;
            have = true;
            continue;
        }
        const bool nearer =
            Forward ? comparePoints(candidate, chosen) < 0 : comparePoints(candidate, chosen) > 0;
        // While chosen is the caret, the earlier lists gave nothing and the candidate takes over.
        // Going forward from (5,10) with candidates none, (8,10) and (2,11), the result is (8,10).
        if (chosen == caret || (nearer && candidate != caret))
            chosen = candidate;
    }
    const bool found = have && chosen != caret;
    // Without a find Point is the caret's own position; JumpToMatchingBracket counts on that when
    // it measures the distance.
    Point = found ? QPoint(Editor.GetRelativeChar(chosen.y(), chosen.x()), chosen.y()) : c0;
    return found;
}

void SelectBetweenBrackets(editor::TCustomEasyEdit &Editor)
{
    const QPoint open = Editor.OpenBracket();
    const QPoint close = Editor.CloseBracket();
    if (!isSet(open) || !isSet(close))
        return;
    // The selection runs from behind the opening bracket up to the closing one and takes neither;
    // the caret ends at its start.
    const QPoint start(open.x() + 1, open.y());
    Editor.SetCurrentPosition(start);
    Editor.SetSelection(editor::TRect{start.x(), start.y(), close.x(), close.y()},
                        editor::TEasySelType::slStream);
    Editor.SetSelPoints(close, start);
}

// Uses the bracket pair the editor has marked at the caret when there is one, and otherwise
// searches for the nearest bracket in the wanted direction.
void JumpToMatchingBracket(editor::TCustomEasyEdit &Editor, bool ToRight)
{
    const QPoint open = Editor.OpenBracket();
    const QPoint close = Editor.CloseBracket();
    const QPoint caret = Editor.CurrentPosition();
    const int at = Editor.TextPointToPos(caret);
    auto afterPoint = [&](QPoint P) { return Editor.PosToTextPoint(Editor.TextPointToPos(P) + 1); };
    if (isSet(open) && isSet(close)) {
        const int o = Editor.TextPointToPos(open);
        const int c = Editor.TextPointToPos(close);
        // From outside the pair the caret goes inside it, to the nearer end.
        if (o >= at)
            JumpToPoint(Editor, afterPoint(open), true);
        else if (at > c)
            JumpToPoint(Editor, close, true);
        else if (ToRight) {
            // With brackets at 10 and 20, going right from 15 leads to 20, while from 19 or 20 the
            // text between them is selected.
            if (c - at < 2)
                SelectBetweenBrackets(Editor);
            else
                JumpToPoint(Editor, close, true);
        } else if (at - o > 1) {
            JumpToPoint(Editor, afterPoint(open), true);
        } else {
            JumpToPoint(Editor, close, true);
        }
        return;
    }

    QPoint found;
    bool have = FindNearestBracket(Editor, ToRight, found);
    if (ToRight && std::abs(Editor.TextPointToPos(found) - at) <= 1) {
        // Right next to a bracket (or with none ahead): select back to the
        // nearest bracket before the caret.
        QPoint before;
        if (FindNearestBracket(Editor, false, before)) {
            const QPoint start = afterPoint(before);
            JumpToPoint(Editor, start, true);
            // Nothing is selected when the caret already stands right behind that bracket.
            if (comparePoints(start, caret) < 0)
                Editor.SetSelection(editor::TRect{start.x(), start.y(), caret.x(), caret.y()},
                                    editor::TEasySelType::slStream);
        } else {
            // With no bracket before the caret either, it just moves on by one character.
            JumpToOffset(Editor, at + 1, true);
        }
        return;
    }
    // Going left with nothing behind, the nearest bracket ahead will do.
    if (!have && !ToRight)
        have = FindNearestBracket(Editor, true, found);
    if (!have)
        return;
    const QString line = Editor.Lines()->GetStr(found.y());
    const int index = Editor.GetRealChar(found.y(), found.x());
    const QChar ch = index < line.size() ? line[index] : QChar();
    QPoint target = found;
    // The caret ends on the inner side: behind an opening bracket, in front of a closing one.
    if (ch == u'(' || ch == u'<' || ch == u'[' || ch == u'{')
        target = afterPoint(found);
    target.setX(std::max(0, target.x()));
    JumpToPoint(Editor, target, true);
}

bool JumpToMatchingTag(editor::TCustomEasyEdit &Editor)
{
    // Lower case throughout, so names match however they are written and the scan below needs only
    // small letters.
    const QString text = Editor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF).toLower();
    const int s = caretOffset(Editor);
    // The language functions count positions from 1 and give 0 for none, while the caret offset
    // counts from 0.
    const int tagStart = language::FindTagStartSkipQuotes(text, s + 1);
    if (tagStart <= 0)
        return false;
    language::TTagData data;
    data.TagStart = tagStart;
    language::ParseTagDataEx(text, true, data);
    if (data.TagName.isEmpty())
        return false;

    // At offset 0 nothing lies before the caret, and a start of -1 would search from the end of
    // the text.
    const qsizetype lt = s > 0 ? text.lastIndexOf(QLatin1Char('<'), s - 1) : -1;
    if (lt < 0 || text.indexOf(QLatin1Char('>'), std::max(0, s - 2)) < 0)
        return false;
    qsizetype nameStart = lt + 1;
    const bool closing = nameStart < text.size() && text[nameStart] == u'/';
    if (closing)
        ++nameStart;
    qsizetype nameEnd = nameStart;
    // Hyphens too: custom elements (<my-card>) pair like any other.
    while (nameEnd < text.size() && ((text[nameEnd] >= u'0' && text[nameEnd] <= u'9') ||
                                     (text[nameEnd] >= u'a' && text[nameEnd] <= u'z') ||
                                     (text[nameEnd] == u'-' && nameEnd > nameStart)))
        ++nameEnd;
    // The caret must be in the tag's name: for a div tag at offset 0, offsets 1 to 3 pass and 4
    // does not. Elsewhere in the tag the command is left to its other ways of matching.
    if (s < nameStart || s >= nameEnd)
        return false;
    const QString name = text.mid(nameStart, nameEnd - nameStart);
    // The name read here and the one parsed from the tag's start must agree, or the caret stays
    // where it is.
    if (name != data.TagName)
        return false;

    language::TMarkupTag partner;
    if (closing) {
        if (!language::FindOpeningTag(text, int(lt) + 1, name, partner))
            return false;
        JumpToOffset(Editor, partner.Position, true);
    } else {
        if (!language::FindClosingTag(text, int(nameEnd) + 1, name, partner))
            return false;
        // The 1-based Position used as an offset already lies one character on; a closing tag
        // takes one more for its slash. The caret thus lands at the name, from where the command
        // can jump back.
        JumpToOffset(Editor, partner.Position + 1, true);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Indentation of pasted and inserted lines

namespace {

// Bounds the work on long texts: lines from this index on neither enter the statistics nor make
// them stale.
constexpr int kIndentScanLines = 10001;

} // namespace

void TIndentStats::SourceChanged(const editor::TCustomEasyEditSource &Source)
{
    if (!FValid)
        return;
    const editor::TEasyEditSourceStates s = Source.State();
    // States without a change of text, such as mere caret movement, keep the cached result.
    if (!(s &
          (editor::csEdit | editor::csCountChanged | editor::csParagraphChanged | editor::csUndo)))
        return;
    // Lines added to a short text join the lines read: any change inside the
    // window counts, wherever the text ended.
    const int first = Source.FirstChangedLine();
    // A negative line does not tell where the change was, so it also discards the result.
    if (first < 0 || first < kIndentScanLines)
        FValid = false;
}

TIndentStats::TResult TIndentStats::Get(const editor::TCustomEasyEditSource &Source,
                                        int IndentWidth)
{
    // The width is part of the key because the share of fitting lines depends on it.
    if (FValid && FWidth == IndentWidth)
        return FResult;
    const editor::TEasyStrings &lines = Source.Strings();
    const int count = lines.Count();
    int indented = 0, multiples = 0;            // lines indented by more than one blank
    int startTab = 0, startBlank = 0, seen = 0; // non-blank lines starting with white space
    int step = 0;
    for (int y = 0, n = std::min(count, kIndentScanLines); y < n; ++y) {
        const QStringView line = lines.LineView(y);
        if (edit::IsBlankText(line))
            continue;
        int blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        if (blanks > 1) {
            ++indented;
            // The common divisor starts at 0 and so takes the first count as it is: 4, 8 and 12
            // blanks give 4, and a line with 6 brings it down to 2.
            step = std::gcd(step, blanks);
            if (IndentWidth > 0 && blanks % IndentWidth == 0)
                ++multiples;
        }
        if (line[0] == u'\t' || line[0] == u' ') {
            ++seen;
            (line[0] == u'\t' ? startTab : startBlank) += 1;
        }
    }
    // A text without indented lines fits any width. Otherwise more than nine in ten must fit: 19
    // of 20 pass, 18 of 20 do not.
    FResult.Qualifies = indented == 0 || double(multiples) / indented > 0.9;
    FResult.IndentsWithTabs = seen == 0 || double(startTab) / seen > 0.9;
    FResult.IndentsWithSpaces = seen == 0 || double(startBlank) / seen > 0.9;
    // One indented line says little about the unit (it may sit two levels
    // deep); the step is trusted once two lines agree on it.
    FResult.BlankStep = indented > 1 && step > 1 && step <= 8 ? step : 0;
    // Tells a text that shows a habit from one where both flags above are true only because
    // nothing was seen.
    FResult.Indented = seen > 0;
    FWidth = IndentWidth;
    FValid = true;
    return FResult;
}

// Rewrites Lines to the document's habit and returns true when a conversion ran. Stats, when
// given, saves scanning the document again for each paste.
bool AdaptPastedIndentation(editor::TCustomEasyEdit &Editor, QStringList &Lines, int IndentWidth,
                            bool PreferTabs, TIndentStats *Stats)
{
    TIndentStats local;
    const TIndentStats::TResult doc =
        (Stats ? *Stats : local).Get(*Editor.EditSource(), IndentWidth);
    // A document that does not keep to IndentWidth gives no pattern to adapt to, so the lines stay
    // as they are.
    if (!doc.Qualifies || IndentWidth <= 0)
        return false;
    const bool useTabs = PreferTabs && doc.IndentsWithTabs;
    const bool useSpaces = !PreferTabs && doc.IndentsWithSpaces;

    int unit = -1;
    bool allMultiples = true, startsWithTab = false;
    const int scan = std::min<int>(int(Lines.size()), kIndentScanLines);
    for (int i = 0; i < scan; ++i) {
        const QString &line = Lines[i];
        const int n = edit::IsBlankText(line) ? 0 : leadingRun(line, u' ');
        if (line.startsWith(u'\t'))
            startsWithTab = true;
        // Leading zeros are replaced by the first real count, then the common divisor is kept:
        // counts of 0, 2, 4 and 6 give a unit of 2. Single blanks after that are ignored.
        if (unit < 0 || unit == 0)
            unit = n;
        else if (n > 1)
            unit = std::gcd(unit, n);
        if (n > 1 && n % IndentWidth != 0)
            allMultiples = false;
    }
    unit = std::max(unit, 0);

    // Runs when the lines have a unit of their own that does not fit IndentWidth, or when they are
    // indented with blanks and the document wants tabs.
    if ((!allMultiples && unit != IndentWidth && unit > 1) ||
        (useTabs && !startsWithTab && unit > 1)) {
        for (QString &line : Lines) {
            const int n = leadingRun(line, u' ');
            if (n < unit)
                continue;
            // With a unit of 2 and an IndentWidth of 4, six blanks are three levels and become
            // three tabs or twelve blanks.
            const int levels = n / unit;
            line = (useTabs ? QString(levels, u'\t') : QString(levels * IndentWidth, u' ')) +
                   line.mid(n);
        }
        return true;
    }
    // The opposite case: leading tabs become IndentWidth blanks each, two tabs giving eight blanks
    // at width 4. Tabs further along the line stay.
    if (startsWithTab && useSpaces) {
        for (QString &line : Lines) {
            const int t = leadingRun(line, u'\t');
            if (t > 0)
                line = QString(t * IndentWidth, u' ') + line.mid(t);
        }
        return true;
    }
    return false;
}

void IndentInsertedLines(editor::TCustomEasyEdit &Editor, QStringList &Lines, bool UseTabs)
{
    // One line, even with a break at its end, has no following lines to indent.
    if (Lines.size() <= 1 || (Lines.size() == 2 && Lines[1].isEmpty()))
        return;
    const QChar ch = UseTabs ? u'\t' : u' ';
    const editor::TEasyStrings &doc = *Editor.Lines();
    QPoint from, to;
    const bool selected = edit::SelectionSpan(Editor, from, to);
    if (!selected)
        from = to = Editor.CurrentPosition();
    const QString line = doc.GetStr(from.y());
    const int index = Editor.GetRealChar(from.y(), from.x());
    QString prefix;
    if (!edit::IsBlankText(line) && index < line.size()) {
        const QString before = line.left(index);
        // Anything but ch before the insertion point leaves the prefix empty, so nothing is
        // indented unless a selection over several lines supplies a width below.
        if (leadingRun(before, ch) == before.size())
            prefix = before;
    } else {
        prefix = QString(from.x(), ch);
    }

    // The smallest indentation from the second line on; the first is left out because it continues
    // the line at the caret.
    int g = -1;
    for (qsizetype i = 1; i < Lines.size(); ++i)
        if (!Lines[i].isEmpty()) {
            const int n = leadingRun(Lines[i], ch);
            g = g < 0 ? n : std::min(g, n);
        }
    g = std::max(g, 0);

    int w = int(prefix.size());
    if (selected && to.y() > from.y()) {
        // A selection over several lines is measured by its least indented line instead of by the
        // place where it starts.
        w = -1;
        for (int y = from.y(); y <= to.y() && y < doc.Count(); ++y) {
            const int n = leadingRun(doc.GetStr(y), ch);
            w = w < 0 ? n : std::min(w, n);
        }
        w = std::max(w, 0);
    }
    // Lines that already bring an indentation of their own keep it, so it is not added twice.
    if (g != 0 || w <= 0)
        return;
    const QString indent(w, ch);
    for (QString &l : Lines)
        if (!l.isEmpty())
            l.prepend(indent);
    // The first line goes in behind indentation that is already there. With the caret behind four
    // blanks, "a" and "b" both get four, and "a" loses them again here.
    if (from.x() > 0 && !prefix.isEmpty() && Lines[0].startsWith(prefix))
        Lines[0].remove(0, prefix.size());
}

} // namespace documents
