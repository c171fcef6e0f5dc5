#pragma once

// Find Declaration in a document window: the PHP name at the caret is looked
// up (language/php) and the caret jumps to its declaration, in the same
// document or in the file that holds it, opened when it is not open yet.

#include "language/langeditor.h"

#include <QString>

#include <vector>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// An editor as the language routines read it: its text with CR LF between
// lines (so offsets match the editor's own), the selection, the caret's
// column and the highlighter's token name of any character. The text is
// taken once, when the view is made.
class TEditorLangView : public language::LangEditor {
public:
    explicit TEditorLangView(editor::TCustomEasyEdit &Editor);
    // Over a text the caller already holds (the window's snapshot of the
    // editor text with CR LF breaks): nothing of the text is copied.
    TEditorLangView(editor::TCustomEasyEdit &Editor, const QString &Text);
    QString text() const override { return FText; }
    int selStart() const override;
    int selLength() const override;
    int caretColumn() const override;
    QString tokenStyleAt(int offset) const override;

private:
    editor::TCustomEasyEdit &FEditor;
    QString FText;
    std::vector<int> FLineStarts; // offsets of the lines in FText
};

// Runs Find Declaration on the active document. True when the caret moved to
// a declaration (a navigate-back mark stays at the old place); false, and
// nothing changes, when there is no active document or nothing was found.
bool FindDeclarationCommand();

} // namespace documents
