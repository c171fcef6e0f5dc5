#pragma once

#include <QString>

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

    // Name of the highlighter style of the character at a 0-based offset;
    // empty when the editor has none there.
    virtual QString tokenStyleAt(int offset) const
    {
        Q_UNUSED(offset);
        return QString();
    }
};

} // namespace language
