/*
 * Plain-string helpers that normalise line breaks and measure blanks, helpers that read or clear
 * an editor's selection, and two scope guards around edits of its source. Points carry the column
 * in x and the line in y. Each guard opens its update in the constructor and closes it in the
 * destructor, so the lifetime of the object is the extent of the update.
 */
#include "documents/editing/edittext.h"

#include "editor/EasyEditor.h"

namespace documents::edit {

QString NormalizeBreaks(const QString &Text)
{
    if (!Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n')))
        return Text;
    QString s;
    s.reserve(Text.size() + Text.size() / 16);
    for (qsizetype i = 0, n = Text.size(); i < n; ++i) {
        const QChar c = Text[i];
        if (c == u'\r') {
            s += kCrLf;
            // A CR LF pair is consumed whole, so "a\r\nb" keeps one break instead of gaining a
            // second.
            if (i + 1 < n && Text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            s += kCrLf;
        } else {
            s += c;
        }
    }
    return s;
}

bool IsBlankText(QStringView Text)
{
    for (QChar c : Text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QString LineIndentAt(const QString &Text, int Offset)
{
    // An Offset out of range is clamped. In "ab\n  cd", offset 6 walks back to 3, the scan stops
    // at 5, and the two blanks are returned.
    int start = std::clamp(Offset, 0, int(Text.size()));
    while (start > 0 && Text.at(start - 1) != u'\n' && Text.at(start - 1) != u'\r')
        --start;
    int end = start;
    while (end < Text.size() && (Text.at(end) == u' ' || Text.at(end) == u'\t'))
        ++end;
    return Text.mid(start, end - start);
}

bool SelectionSpan(const editor::TCustomEasyEdit &Editor, QPoint &From, QPoint &To)
{
    if (Editor.SelType() == editor::TEasySelType::slNone)
        return false;
    const editor::TRect &r = Editor.SelRect();
    From = QPoint(r.Left, r.Top);
    To = QPoint(r.Right, r.Bottom);
    if (To.y() < From.y() || (To.y() == From.y() && To.x() < From.x()))
        std::swap(From, To);
    return true;
}

QPoint SelectionStartOrCaret(const editor::TCustomEasyEdit &Editor)
{
    QPoint from, to;
    return SelectionSpan(Editor, from, to) ? from : Editor.CurrentPosition();
}

QString LineTextBefore(const editor::TCustomEasyEdit &Editor, QPoint Point)
{
    const QString line = Editor.Lines()->GetStr(Point.y());
    // A tab can fill several columns, so the column is turned into a character index before
    // cutting.
    return line.left(Editor.GetRealChar(Point.y(), Point.x()));
}

void DropSelection(editor::TCustomEasyEdit &Editor)
{
    Editor.SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
}

TEditGroup::TEditGroup(editor::TCustomEasyEdit &Editor) : FSource(*Editor.EditSource())
{
    FSource.BeginSourceUpdate(editor::oprOther);
    FSource.LockUndo();
}

TEditGroup::~TEditGroup()
{
    // Closed in the reverse order of the constructor.
    FSource.UnlockUndo();
    FSource.EndSourceUpdate();
}

TBlockEdit::TBlockEdit(editor::TCustomEasyEdit &Editor) : FSource(*Editor.EditSource())
{
    FSource.BeginBlockUpdate();
}

TBlockEdit::~TBlockEdit()
{
    FSource.EndBlockUpdate();
}

} // namespace documents::edit
