#pragma once

// Find Declaration in a document window: the PHP name at the caret is looked
// up (language/php) and the caret jumps to its declaration, in the same
// document or in the file that holds it, opened when it is not open yet.

#include "documents/codedata/neartext.h"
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
// taken once, when the view is made: the whole text, or a piece around the
// selection's start (TNearText), whose offsets then count from its own start
// (Base() turns them into the editor's).
class TEditorLangView : public language::LangEditor {
public:
    explicit TEditorLangView(editor::TCustomEasyEdit &Editor);
    // Over a piece the caller already holds: nothing of the text is copied.
    TEditorLangView(editor::TCustomEasyEdit &Editor, const TNearText &Near);
    QString text() const override { return FText; }
    int selStart() const override;
    int selLength() const override;
    int caretColumn() const override;
    int caretLineEndColumn() const override;
    QString tokenStyleAt(int offset) const override;
    // The editor's linear offset of the text's first character.
    qint64 Base() const { return FBase; }

private:
    editor::TCustomEasyEdit &FEditor;
    QString FText;
    qint64 FBase = 0;
    int FPlace = -1; // the selection's start in a piece; -1 for the whole text
    int FFirstLine = 0;
    int FFirstChar = 0;
    std::vector<int> FLineStarts; // offsets in FText of the lines from FFirstLine on
};

// Runs Find Declaration on the active document. True when the caret moved to
// a declaration (a navigate-back mark stays at the old place); false, and
// nothing changes, when there is no active document or nothing was found.
bool FindDeclarationCommand();

} // namespace documents
