// The edit commands: undo and redo, the clipboard (with the mirror commands
// of the classic keys), Copy with Highlighting, Smart Paste, deletion, line
// operations, case conversion, comments and brackets.

#include "shell/commands/commands.h"

#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyExport.h"
#include "editor/EasyKeys.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/mz_status.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

namespace shell {

namespace {

using documents::TChildForm;
using editor::TEasySelType;

// Null when no child window is active or the active one is not a TChildForm, because dynamic_cast
// gives null in both cases; callers test the result before using it.
TChildForm *activeEditForm()
{
    return dynamic_cast<TChildForm *>(ChildFormManager().ActiveChild());
}

// Undo and Redo leave the two commands and the modified pane as the
// editor now is.
void undoOrRedo(bool Redo)
{
    // The form can exist without an editor, so both pointers are checked before the reference to
    // the editor is taken.
    TChildForm *form = activeEditForm();
    if (!form || !form->Editor)
        return;
    editor::TCustomEasyEdit &e = *form->Editor;
    Redo ? e.Redo() : e.Undo();
    // The enabled state is asked of the editor after the step, not worked out here: an undo
    // usually makes a redo possible and may use up the last undo. Either action may be missing
    // from the action module, and then only the other one is refreshed.
    if (TDataActions *actions = TDataActions::Instance()) {
        if (QAction *undo = actions->Action(QStringLiteral("ActUndo")))
            actions->SetRuleEnabled(undo, e.CanUndo());
        if (QAction *redo = actions->Action(QStringLiteral("ActRedo")))
            actions->SetRuleEnabled(redo, e.CanRedo());
    }
    SetStatusModified(form->IsModified());
}

// Marks first and pastes second, since PasteIntoEditor works on the selection as it finds it. A
// selection the user already made is left as it is and becomes what is replaced.
void smartPaste()
{
    // Nothing selected: the word at the caret is what the paste replaces.
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor(); e && e->GetSelLength() == 0)
        e->MarkWord();
    documents::PasteIntoEditor();
}

} // namespace

// Works in three steps: settle which case is meant, run the editor's own block command inside an
// undo group, then put back the caret and selection recorded beforehand. Without a selection it
// returns before anything is touched.
void ChangeSelectionCase(TCaseChange Change)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || e->SelType() == TEasySelType::slNone || e->GetSelLength() == 0)
        return;
    // Toggle is turned into one of the three real changes by looking at the text. "hello world"
    // equals its lower-case form and becomes Capitalize; "Hello World" equals neither form and
    // becomes Upper; "HELLO WORLD" equals its upper-case form and becomes Lower. Mixed text such
    // as "hELLO" also goes to Upper.
    if (Change == TCaseChange::Toggle) {
        // lower -> Capitalised -> UPPER -> lower; text without letters stays.
        const QLocale locale;
        const QString text = e->GetSelText();
        // The upper-case test has to come first for text like "123", which equals both of its
        // forms: it ends as Lower, which has no letters to change.
        if (locale.toUpper(text) == text)
            Change = TCaseChange::Lower;
        else if (locale.toLower(text) == text)
            Change = TCaseChange::Capitalize;
        else
            Change = TCaseChange::Upper;
    }
    // Tested after Toggle has been resolved, so a toggle that came out as Capitalize is held to
    // the same rule for columns.
    const bool block = e->SelType() == TEasySelType::slBlock;
    if (Change == TCaseChange::Capitalize && block)
        return;
    // Rectangle, type, both end points and the caret are all read before the block command runs,
    // as they are what the lines after it restore.
    const editor::TRect rect = e->SelRect();
    const TEasySelType type = e->SelType();
    QPoint anchor, end;
    e->GetSelectionPoints(anchor, end);
    const QPoint caret = e->CurrentPosition();
    {
        // The group lives only in these braces. It is closed by its destructor before the caret
        // and selection are restored, so the restoring is not part of the edit.
        documents::edit::TEditGroup group(*e);
        e->ProcessBlock(Change == TCaseChange::Upper   ? editor::kcUpperCaseBlock
                        : Change == TCaseChange::Lower ? editor::kcLowerCaseBlock
                                                       : editor::kcCapitalizeBlock);
    }
    // The same text stays selected, the caret where it was: the case of a
    // column can be changed again at once.
    e->SetCurrentPosition(caret);
    e->SetSelection(rect, type);
    e->SetSelPoints(anchor, end);
}

bool CopyWithHighlighting()
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e || e->GetSelLength() == 0)
        return false;
    // The RTF is written to memory and picked up below with data(), so no temporary file is
    // involved.
    QBuffer rtf;
    rtf.open(QIODevice::WriteOnly);
    editor::TEasyFormattedExport exporter(*e);
    exporter.SaveToFmtStream(rtf, true, editor::EasyExporterClass<editor::TEasyRtfExporter>());
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Created only after the clipboard is known to exist: setMimeData takes ownership of the
    // object, and an earlier return would have left it without an owner.
    auto *data = new QMimeData;
    data->setText(e->SelStrings().join(QLatin1Char('\n')));
    // Word processors look for either name.
    data->setData(QStringLiteral("text/rtf"), rtf.data());
    data->setData(QStringLiteral("application/rtf"), rtf.data());
    clipboard->setMimeData(data);
    return true;
}

void InstallEditCommands(TDataActions &A)
{
    // Both helpers hold A by reference but are used only while this function runs. The handlers
    // they install outlive it, which is why each one captures its own copy of Work.
    auto run = [&A](const char *Name, std::function<void()> Work) {
        A.SetHandler(QString::fromLatin1(Name), [Work](QAction *) { Work(); });
    };
    auto withEditor = [&A](const char *Name, std::function<void(editor::TCustomEasyEdit &)> Work) {
        A.SetHandler(QString::fromLatin1(Name), [Work](QAction *) {
            // The active editor is looked up each time the command is triggered, never at
            // installation, so the handler follows the user from document to document and does
            // nothing when there is no editor.
            if (editor::TCustomEasyEdit *e = documents::GetActiveEditor())
                Work(*e);
        });
    };
    run("ActUndo", [] { undoOrRedo(false); });
    run("ActRedo", [] { undoOrRedo(true); });
    // Without a selection Copy and Cut take the word at the caret; the
    // mirrors are the same commands on Shift+Del, Ctrl+Ins and Shift+Ins.
    for (const char *name : {"ActCut", "CutMirror"})
        run(name, documents::CutFromEditor);
    for (const char *name : {"ActCopy", "CopyMirror"})
        run(name, documents::CopyFromEditor);
    for (const char *name : {"ActPaste", "PasteMirror"})
        run(name, documents::PasteIntoEditor);
    run("ActCopySyn", [] { CopyWithHighlighting(); });
    run("ActSmartPaste", smartPaste);
    withEditor("ActSelectAll", [](editor::TCustomEasyEdit &E) {
        E.SelectAll();
        // The hook may be unset, so it is tested before the call; it is told about the selection
        // after SelectAll has made it.
        if (const auto &manage = documents::ShellHooks().ManageActns)
            manage(true);
    });
    withEditor("ActDelete", [](editor::TCustomEasyEdit &E) { E.DeleteBlock(); });
    run("ActIndent", documents::IndentSelectedLines);
    run("ActUnindent", documents::UnindentSelectedLines);
    withEditor("ActDuplicateLine", [](editor::TCustomEasyEdit &E) { documents::DuplicateLine(E); });
    withEditor("ActDeleteLine",
               [](editor::TCustomEasyEdit &E) { E.DeleteStr(editor::kcDeleteLine); });
    run("ActUpperCaseText", [] { ChangeSelectionCase(TCaseChange::Upper); });
    run("ActLowerCaseText", [] { ChangeSelectionCase(TCaseChange::Lower); });
    run("ActCapitalize", [] { ChangeSelectionCase(TCaseChange::Capitalize); });
    run("ActToggleCase", [] { ChangeSelectionCase(TCaseChange::Toggle); });
    withEditor("ActBraceSelectText",
               [](editor::TCustomEasyEdit &E) { documents::SelectBetweenBrackets(E); });
    withEditor("ActBraceLeft",
               [](editor::TCustomEasyEdit &E) { documents::JumpToMatchingBracket(E, false); });
    withEditor("ActBraceRight",
               [](editor::TCustomEasyEdit &E) { documents::JumpToMatchingBracket(E, true); });
    run("ActBlockComment", documents::BlockCommentCommand);
    run("ActLineComment", documents::LineCommentCommand);
}

} // namespace shell
