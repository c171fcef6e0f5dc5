// The editor's coupling to its pages and rulers and a few small operations the program
// calls directly.

#include "editor/EasyEditor.h"

#include <QPainter>

#include <algorithm>

namespace editor {

void TCustomEasyEdit::AssignText(TCustomEasyEdit *editor, bool selectionOnly)
{
    if (!editor || editor == this)
        return;
    TEasyStrings *from = editor->Lines();
    QStringList lines;
    const int count = from ? from->Count() : 0;
    if (selectionOnly && editor->SelType() != TEasySelType::slNone) {
        TRect r = editor->SelRect();
        if (r.Top > r.Bottom || (r.Top == r.Bottom && r.Left > r.Right))
            SwapRectCorners(r);
        for (int line = std::max(0, r.Top); line <= std::min(r.Bottom, count - 1); ++line) {
            const QString s = from->Get(line);
            if (editor->SelType() == TEasySelType::slBlock) {
                const int a = std::min(r.Left, r.Right), b = std::max(r.Left, r.Right);
                lines << s.mid(a, b - a);
            } else {
                const int a = line == r.Top ? r.Left : 0;
                const int b = line == r.Bottom ? r.Right : int(s.size());
                lines << s.mid(a, std::max(0, b - a));
            }
        }
    } else {
        for (int line = 0; line < count; ++line)
            lines << from->Get(line);
    }
    SetLines(lines);
}

void TCustomEasyEdit::TempHighlightLineWithStyle(int index, const QString &styleName)
{
    const int style = FLineStyles->IndexOfName(styleName);
    if (style >= 0 && EditSource())
        EditSource()->TempHighlightLine(index, style);
}

void TCustomEasyEdit::PaintRowsTo(QPainter &p, const QRect &area, int firstLine)
{
    const int oldLine = FWindowLine;
    FWindowLine = std::max(0, firstLine);
    p.save();
    p.translate(area.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), area.size()));
    paintView(p, QRect(QPoint(0, 0), area.size()));
    p.restore();
    FWindowLine = oldLine;
}

} // namespace editor
