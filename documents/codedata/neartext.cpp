#include "documents/codedata/neartext.h"

#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"

#include <algorithm>
#include <vector>

namespace documents {

QPoint TNearText::PointOf(int Local) const
{
    Local = std::clamp(Local, 0, int(Text.size()));
    int line = FirstLine;
    int start = 0;
    const QChar *p = Text.constData();
    for (int i = 0; i < Local; ++i)
        if (p[i] == u'\n') {
            ++line;
            start = i + 1;
        }
    // An offset between CR and LF stays at the end of its line.
    int x = Local - start;
    if (x > 0 && Local <= Text.size() && p[Local - 1] == u'\r')
        --x;
    return QPoint(x + (line == FirstLine ? FirstChar : 0), line);
}

TNearText ReadNearText(const editor::TEasyStrings &Lines, int Line, int Index, int Before,
                       int After)
{
    TNearText near;
    const int count = Lines.Count();
    if (count == 0)
        return near;
    Line = std::clamp(Line, 0, count - 1);
    Index = std::clamp(Index, 0, Lines.LineLength(Line));
    Before = std::max(Before, 0);
    After = std::max(After, 0);

    // The lines before the place, nearest first, until the budget is spent; the
    // last of them may be cut at its start.
    int first = Line;
    int firstChar = std::max(0, Index - Before);
    qint64 budget = qint64(Before) - (Index - firstChar);
    while (firstChar == 0 && first > 0 && budget >= 2) {
        budget -= 2;
        const int len = Lines.LineLength(first - 1);
        --first;
        firstChar = int(std::max<qint64>(0, len - budget));
        budget -= len - firstChar;
    }
    // And after it: the last line may be cut at its end.
    int last = Line;
    int lastEnd = int(std::min<qint64>(Lines.LineLength(Line), qint64(Index) + After));
    budget = qint64(After) - (lastEnd - Index);
    while (lastEnd == Lines.LineLength(last) && last + 1 < count && budget >= 2) {
        budget -= 2;
        ++last;
        lastEnd = int(std::min<qint64>(Lines.LineLength(last), budget));
        budget -= lastEnd;
    }

    qint64 size = 0;
    for (int y = first; y <= last; ++y) {
        const int from = y == first ? firstChar : 0;
        const int to = y == last ? lastEnd : Lines.LineLength(y);
        size += to - from + 2;
    }
    near.Text.reserve(size);
    for (int y = first; y <= last; ++y) {
        const QStringView line = Lines.LineView(y);
        const int from = y == first ? firstChar : 0;
        const int to = y == last ? lastEnd : int(line.size());
        if (y == Line)
            near.Place = int(near.Text.size()) + Index - from;
        near.Text.append(line.mid(from, to - from));
        if (y < last)
            near.Text.append(QLatin1String("\r\n"));
    }
    near.FirstLine = first;
    near.FirstChar = firstChar;
    near.Base = Lines.LineOffset(first) + firstChar;
    near.AtStart = first == 0 && firstChar == 0;
    near.AtEnd = last == count - 1 && lastEnd == Lines.LineLength(last);
    // The whole text ends with a break after its last line, as the store writes it.
    if (near.AtEnd)
        near.Text.append(QLatin1String("\r\n"));
    return near;
}

TNearText ReadNearText(const editor::TCustomEasyEdit &Editor, QPoint At, int Before, int After)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    const int y = std::clamp(At.y(), 0, std::max(0, lines.Count() - 1));
    const int index =
        std::clamp(Editor.GetRealChar(y, std::max(At.x(), 0)), 0, lines.LineLength(y));
    return ReadNearText(lines, y, index, Before, After);
}

} // namespace documents
