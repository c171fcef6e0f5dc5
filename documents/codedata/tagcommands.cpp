/*
 * Selects, deletes or recases markup tags around the caret or in the selection. The search
 * commands take the whole text with CR LF breaks, because selection offsets count a break as two
 * characters, and look for the angle brackets nearest the caret. Found positions are 1-based and
 * lose one when they become editor offsets. The two element commands finish by updating the
 * selection fold, depending on a global option.
 */
#include "documents/codedata/tagcommands.h"

#include "documents/editing/editprocs.h"
#include "documents/folding/foldstate.h"
#include "documents/window/childdoc.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "language/langutil.h"

namespace documents {

namespace {

QString documentText(const editor::TCustomEasyEdit &Editor)
{
    return Editor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

void selectRange(editor::TCustomEasyEdit &Editor, int Start, int Length)
{
    Editor.SetSelStart(Start);
    Editor.SetSelLength(Length);
}

// The element at the caret (1-based positions into the text); false when the
// caret is at no tag of a known element.
bool elementAtCaret(editor::TCustomEasyEdit &Editor, language::TMarkupBlock &Block)
{
    // The search runs on a lower-cased copy, so callers take only positions and lengths from
    // Block.
    const QString text = documentText(Editor).toLower();
    const int s = Editor.GetSelStart();
    const int a = foundation::LastPosBefore(text, QStringLiteral("<"), s);
    if (a == 0 || foundation::PosFrom(text, QStringLiteral(">"), std::max(s - 1, 1)) == 0)
        return false;
    int p = a + 1;
    // For "</div>" at a = 1, p starts on the slash at 2 and moves to 3, where the name begins.
    const bool endTag = language::SafeCharAt(text, p) == u'/';
    if (endTag)
        ++p;
    const QString name = language::ScanCharsInSet(text, language::csAlnum, p);
    if (name.isEmpty())
        return false;
    return endTag ? language::FindEnclosingTagBlock(text, a, name, Block)
                  : language::FindTagBlock(text, a, name, Block);
}

void afterElementSelection(editor::TCustomEasyEdit &Editor)
{
    if (!foundation::Options.Settings.CodeCollapse2)
        UpdateSelectionFold(Editor, true);
}

} // namespace

bool SelectTag(editor::TCustomEasyEdit &Editor)
{
    const QString text = documentText(Editor);
    const int s = Editor.GetSelStart();
    const int a = foundation::LastPosBefore(text, QStringLiteral("<"), s);
    const int c = foundation::LastPosBefore(text, QStringLiteral(">"), s - 1);
    const int d = foundation::PosFrom(text, QStringLiteral(">"), std::max(s, 1));
    // A ">" between the "<" and the caret means that tag has already ended and the caret is in
    // text.
    if (a == 0 || d == 0 || a >= d || c >= a)
        return false;
    // "<" at 1 and ">" at 3 select 3 characters from offset 0.
    selectRange(Editor, a - 1, d - a + 1);
    return true;
}

void DelTag(editor::TCustomEasyEdit &Editor)
{
    SelectTag(Editor);
    if (Editor.GetSelLength() > 0)
        Editor.DeleteSelectedText();
}

bool SelectTextBetweenTags(editor::TCustomEasyEdit &Editor)
{
    language::TMarkupBlock block;
    const bool found = elementAtCaret(Editor, block);
    if (found) {
        // The jump comes first; the length then counts from the new place.
        JumpToOffset(Editor, block.Position - 1, true);
        Editor.SetSelLength(int(block.Contents.size()));
    }
    afterElementSelection(Editor);
    return found;
}

bool FindClosingTag(editor::TCustomEasyEdit &Editor)
{
    language::TMarkupBlock block;
    const bool found = elementAtCaret(Editor, block);
    if (found) {
        JumpToOffset(Editor, block.TagStart - 1, true);
        // No + 1 here: TagEnd is one past the tag.
        Editor.SetSelLength(block.TagEnd - block.TagStart);
    }
    afterElementSelection(Editor);
    return found;
}

void UpperTags(editor::TCustomEasyEdit &Editor, int DocType, bool Upper, bool OnlyNames)
{
    if (DocType != dtHTML && DocType != dtPHP && DocType != dtSVG)
        return;
    if (Editor.GetSelLength() == 0)
        return;
    Editor.SetSelText(foundation::ChangeTagsCase(Editor.GetSelText(), Upper, OnlyNames));
}

} // namespace documents
