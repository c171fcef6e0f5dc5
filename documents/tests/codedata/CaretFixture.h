#pragma once

// Windows whose text marks the caret with "|" (and a selection with "[" and
// "]"), for the caret data, tag commands and HTML procedures.

#include "../editing/EditingFixture.h"

class CaretFixture : public EditingFixture {
protected:
    // A shown window holding Text without its markers, caret or selection set.
    documents::TChildForm *at(const QString &Name, QString Text)
    {
        const qsizetype open = Text.indexOf(u'['), caretMark = Text.indexOf(u'|');
        qsizetype from = -1, to = -1;
        if (open >= 0) {
            Text.remove(open, 1);
            to = Text.indexOf(u']');
            Text.remove(to, 1);
            from = open;
        } else if (caretMark >= 0) {
            Text.remove(caretMark, 1);
            from = to = caretMark;
        }
        documents::TChildForm *f = window(Name, Text);
        if (from >= 0)
            place(f, pointOf(Text, from), pointOf(Text, to));
        return f;
    }
    static documents::TChildForm *activeForm() { return documents::GetActiveChild(); }
    static QPoint pointOf(const QString &Text, qsizetype Index)
    {
        const QString before = Text.left(Index);
        const int line = int(before.count(u'\n'));
        const int col = int(Index - (before.lastIndexOf(u'\n') + 1));
        return QPoint(col, line);
    }
    // The stored text with the caret marked, or the selection bracketed.
    static QString marked(documents::TChildForm *F)
    {
        editor::TEasyEdit &e = *F->Editor;
        QStringList lines;
        for (int y = 0; y < e.Lines()->Count(); ++y)
            lines << e.Lines()->GetStr(y);
        QString t = lines.join(u'\n');
        auto index = [&](QPoint p) {
            int i = 0;
            for (int y = 0; y < p.y(); ++y)
                i += int(lines[y].size()) + 1;
            return i + p.x();
        };
        if (e.SelType() != editor::TEasySelType::slNone && e.GetSelLength() > 0) {
            const editor::TRect &r = e.SelRect();
            const int a = index(QPoint(r.Left, r.Top)), b = index(QPoint(r.Right, r.Bottom));
            t.insert(std::max(a, b), u']');
            t.insert(std::min(a, b), u'[');
        } else {
            t.insert(index(e.CurrentPosition()), u'|');
        }
        return t;
    }
};
