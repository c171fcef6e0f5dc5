#pragma once

#include "language/langeditor.h"

#include <QStringList>

// An editor stand-in: a text, a caret and optional per-character style names.
class FakeEditor : public language::LangEditor {
public:
    QString Text;
    int Caret = 0;          // 0-based offset
    QStringList Styles;     // one entry per character, may be shorter than the text
    int VirtualColumns = 0; // how far the caret stands beyond its line's end

    int caretColumn() const override
    {
        return language::LangEditor::caretColumn() + VirtualColumns;
    }

    QString text() const override { return Text; }
    int selStart() const override { return Caret; }
    QString tokenStyleAt(int offset) const override
    {
        return offset >= 0 && offset < Styles.size() ? Styles[offset] : QString();
    }

    // Places the caret where "|" stands in the text and removes it.
    static FakeEditor withCaret(QString text)
    {
        FakeEditor e;
        e.Caret = text.indexOf(u'|');
        text.remove(e.Caret, 1);
        e.Text = text;
        return e;
    }
};
