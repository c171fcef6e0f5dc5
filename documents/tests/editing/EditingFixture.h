#pragma once

// Document windows holding a given text, for the editing procedures and the
// folds: the window is made the way the open road makes it (type, highlighter,
// special words), and the editor's clipboard writes into a string.

#include "../DocFixture.h"

#include "documents/folding/foldstate.h"
#include "editor/EasyEditor.h"

class EditingFixture : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        savedWriter = editor::TCustomEasyEdit::ClipboardWriter;
        editor::TCustomEasyEdit::ClipboardWriter = [this](const QString &Text) {
            clipboard = Text;
            return true;
        };
    }
    void TearDown() override
    {
        editor::TCustomEasyEdit::ClipboardWriter = savedWriter;
        DocFixture::TearDown();
    }

    // A shown window named Name (its extension gives the type) holding Text.
    documents::TChildForm *window(const QString &Name, const QString &Text)
    {
        documents::TChildForm *f =
            documents::CreateDocumentWindow(path(Name), QString(), Text, false, false, nullptr);
        f->resize(600, 400);
        f->FormActivate();
        return f;
    }
    static editor::TEasyEdit &ed(documents::TChildForm *F) { return *F->Editor; }
    // The stored lines (tabs as they are), joined by LF.
    static QString text(documents::TChildForm *F)
    {
        const editor::TEasyStrings &l = *F->Editor->Lines();
        QStringList lines;
        for (int y = 0; y < l.Count(); ++y)
            lines << l.GetStr(y);
        return lines.join(u'\n');
    }
    static void select(documents::TChildForm *F, int X1, int Y1, int X2, int Y2)
    {
        F->Editor->SetCurrentPosition(QPoint(X2, Y2));
        F->Editor->SetSelection(editor::TRect{X1, Y1, X2, Y2}, editor::TEasySelType::slStream);
    }
    static void caret(documents::TChildForm *F, int X, int Y)
    {
        F->Editor->SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
        F->Editor->SetCurrentPosition(QPoint(X, Y));
    }
    // The caret at From when To is the same point, else From..To selected.
    static void place(documents::TChildForm *F, QPoint From, QPoint To)
    {
        if (From == To)
            caret(F, From.x(), From.y());
        else
            select(F, From.x(), From.y(), To.x(), To.y());
    }

    QString clipboard;
    std::function<bool(const QString &)> savedWriter;
};

inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace documents {
inline void PrintTo(const TFoldState &S, std::ostream *Os)
{
    *Os << '{' << S.IncCollapse.toStdString() << " | " << S.DecCollapse.toStdString() << " | "
        << S.sVisible.toStdString() << " | " << S.sLineVisible.toStdString() << " | "
        << S.sExpanded.toStdString() << '}';
}
} // namespace documents
