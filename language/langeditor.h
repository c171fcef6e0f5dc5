#pragma once

#include <QString>

#include <algorithm>

namespace language {

// What the language routines need to read from an editor. The code editor
// implements this; tests use a plain in-memory fake, so parsers never depend on
// widgets.
class LangEditor {
public:
    virtual ~LangEditor() = default;

    // The whole text, lines joined with CR LF.
    virtual QString text() const = 0;

    // Selection start as a 0-based linear offset into text() (the caret when
    // nothing is selected).
    virtual int selStart() const = 0;

    virtual int selLength() const { return 0; }

    // The caret's column (0-based); beyond the line's end when the caret
    // stands in virtual space. By default the column of selStart().
    virtual int caretColumn() const
    {
        const QString t = text();
        const int s = std::min<int>(selStart(), t.size());
        const int lineStart = t.lastIndexOf(QLatin1Char('\n'), s - 1) + 1;
        return s - lineStart;
    }

    // The end column of the caret's line (its length without the line break).
    virtual int caretLineEndColumn() const
    {
        const QString t = text();
        const int s = std::min<int>(selStart(), t.size());
        const int lineStart = t.lastIndexOf(QLatin1Char('\n'), s - 1) + 1;
        int e = t.indexOf(QLatin1Char('\n'), s);
        if (e < 0)
            e = t.size();
        if (e > lineStart && t.at(e - 1) == QLatin1Char('\r'))
            --e;
        return e - lineStart;
    }

    // Name of the highlighter style of the character at a 0-based offset;
    // empty when the editor has none there.
    virtual QString tokenStyleAt(int offset) const
    {
        Q_UNUSED(offset);
        return QString();
    }
};

} // namespace language
