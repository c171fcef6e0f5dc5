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
        const int from = y == first ? firstChar : 0;
        const int to = y == last ? lastEnd : Lines.LineLength(y);
        if (y == Line)
            near.Place = int(near.Text.size()) + Index - from;
        // Only what is copied is read: a very long line is not decoded whole for it.
        near.Text.append(Lines.LineSpan(y, from, to - from));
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

qint64 LinearOffsetOf(const editor::TCustomEasyEdit &Editor, QPoint At)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    if (lines.Count() == 0)
        return 0;
    const int y = std::clamp(At.y(), 0, lines.Count() - 1);
    const int index =
        std::clamp(Editor.GetRealChar(y, std::max(At.x(), 0)), 0, lines.LineLength(y));
    return lines.LineOffset(y) + index;
}

bool CutNearText(const TNearText &Wide, qint64 Place, int Before, int After, TNearText &Out)
{
    // The ends ReadNearText chooses, in linear offsets: Before and After characters
    // from the place, the document's ends, and never half a line break (an end that
    // falls between CR and LF leaves the break out).
    const QChar *text = Wide.Text.constData();
    const qint64 wideEnd = Wide.Base + Wide.Text.size() - (Wide.AtEnd ? 2 : 0);
    if (Place < Wide.Base || Place > wideEnd)
        return false;
    qint64 start = std::max<qint64>(0, Place - std::max(Before, 0));
    qint64 end = Place + std::max(After, 0);
    if (start < Wide.Base) {
        if (!Wide.AtStart)
            return false;
        start = Wide.Base;
    }
    if (end >= wideEnd) {
        if (!Wide.AtEnd && end > wideEnd)
            return false;
        end = wideEnd;
    }
    if (start > Wide.Base && start < wideEnd && text[start - Wide.Base] == u'\n')
        ++start;
    if (end < wideEnd && end > start && text[end - Wide.Base] == u'\n')
        --end;
    const qsizetype from = qsizetype(start - Wide.Base);
    const qsizetype length = qsizetype(end - start);
    Out.AtStart = start == 0;
    Out.AtEnd = Wide.AtEnd && end == wideEnd;
    Out.Text.resize(length + (Out.AtEnd ? 2 : 0));
    std::copy(text + from, text + from + length + (Out.AtEnd ? 2 : 0), Out.Text.data());
    Out.Base = start;
    Out.Place = int(Place - start);
    // The line the piece starts on: the breaks of the wider piece before it.
    int line = Wide.FirstLine;
    qsizetype lineStart = -1;
    for (qsizetype i = 0; i < from; ++i)
        if (text[i] == u'\n') {
            ++line;
            lineStart = i;
        }
    Out.FirstLine = line;
    Out.FirstChar = lineStart < 0 ? Wide.FirstChar + int(from) : int(from - lineStart - 1);
    return true;
}

} // namespace documents
