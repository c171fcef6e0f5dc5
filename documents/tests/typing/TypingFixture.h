#pragma once

// Document windows typed into with real key events: a text with "|" for the
// caret goes in, keys go to the editor as the user presses them, and the text
// comes back with "|" where the caret ended.

#include "../editing/EditingFixture.h"

#include <QTest>

class TypingFixture : public EditingFixture {
protected:
    void SetUp() override
    {
        EditingFixture::SetUp();
        // The smart-tag button would stay up between cases.
        foundation::Options.Settings.SmartButton = false;
    }

    // A window named Name holding Text, the caret at its "|".
    documents::TChildForm *typed(const QString &Name, const QString &Text)
    {
        const qsizetype bar = Text.indexOf(u'|');
        QString plain = Text;
        plain.remove(bar, 1);
        documents::TChildForm *f = window(Name, plain);
        const QString before = Text.left(bar);
        const int y = int(before.count(u'\n'));
        const int x = int(before.size() - (before.lastIndexOf(u'\n') + 1));
        caret(f, f->Editor->GetRelativeChar(y, x), y);
        return f;
    }
    // The text with "|" at the caret, lines joined by LF.
    static QString withCaret(documents::TChildForm *F)
    {
        const editor::TEasyStrings &l = *F->Editor->Lines();
        const QPoint c = F->Editor->CurrentPosition();
        const int index = F->Editor->GetRealChar(c.y(), c.x());
        QStringList lines;
        for (int y = 0; y < l.Count(); ++y) {
            QString s = l.GetStr(y);
            if (y == c.y())
                s = s.leftJustified(index, u' ').insert(index, u'|');
            lines << s;
        }
        if (c.y() >= l.Count())
            lines << QStringLiteral("|");
        return lines.join(u'\n');
    }
    // Types each character as a key press of its own ("\n" is Enter).
    static void keys(documents::TChildForm *F, const QString &Keys)
    {
        for (QChar c : Keys) {
            if (c == u'\n')
                QTest::keyClick(F->Editor, Qt::Key_Return);
            else
                QTest::keyClick(F->Editor, c.toLatin1());
        }
    }
};
