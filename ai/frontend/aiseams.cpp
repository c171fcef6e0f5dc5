/*
 * Holds the replaceable hooks through which the request code reaches the editor, the current
 * project, the coding agents, the chat panel and the prompt window. They live in function-local
 * statics made on first use, and the project, panel and prompt calls forward to theirs or give
 * nothing back when none is installed. Document access alone starts out filled, with lambdas onto
 * the real documents.
 */
#include "ai/frontend/aiseams.h"

#include "documents/codedata/codedata.h"
#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "platform/Seams.h"

namespace ai {

namespace {

TAIDocumentAccess realDocuments()
{
    // The lambdas look up the active document when they are called, so one table stays right while
    // the user switches documents. Without an editor, the selected text is empty, its line is 0
    // and a replacement does nothing.
    TAIDocumentAccess d;
    d.HasDocument = [] { return documents::GetActiveEditor() != nullptr; };
    d.ExtendSelectionToLineStart = [] { documents::ExtendSelectionToLineStart(); };
    d.SelectedText = [] {
        editor::TCustomEasyEdit *e = documents::GetActiveEditor();
        return e ? e->GetSelText() : QString();
    };
    d.SelectionTop = [] {
        editor::TCustomEasyEdit *e = documents::GetActiveEditor();
        return e ? e->SelRect().Top : 0;
    };
    d.ActiveFileName = [] { return documents::GetActiveFileName(); };
    d.ActiveDocType = [] { return documents::GetActiveDocType(); };
    d.ActiveCodeData = [] {
        // The call needs a string argument, whose content is dropped here; only the result is
        // passed on, as a plain int.
        QString word;
        return int(documents::GetActiveCodeData(word));
    };
    d.OpenFileNames = [] { return documents::GetOpenFileNames(); };
    d.ReplaceSelection = [](const QString &Text) {
        if (editor::TCustomEasyEdit *e = documents::GetActiveEditor())
            e->SetSelText(Text);
    };
    d.FocusEditor = [] {
        if (editor::TCustomEasyEdit *e = documents::GetActiveEditor())
            e->setFocus();
    };
    d.EditorWidget = []() -> QWidget * { return documents::GetActiveEditor(); };
    return d;
}

std::function<std::optional<TAIProject>()> &projectReader()
{
    static std::function<std::optional<TAIProject>()> reader;
    return reader;
}

std::function<TAIChatPanel *()> &panelHook()
{
    static std::function<TAIChatPanel *()> hook;
    return hook;
}

std::function<void(bool)> &showHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

std::function<void()> &promptHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

TAIDocumentAccess &DocumentAccess()
{
    static TAIDocumentAccess access = realDocuments();
    return access;
}

void ResetDocumentAccess()
{
    // Assigns into the same object, so references taken from DocumentAccess() earlier stay valid
    // and see the real functions again.
    DocumentAccess() = realDocuments();
}

std::optional<TAIProject> CurrentAIProject()
{
    return projectReader() ? projectReader()() : std::nullopt;
}

void SetAIProjectReader(std::function<std::optional<TAIProject>()> Reader)
{
    projectReader() = std::move(Reader);
}
CORVANE_SEAM(SetAIProjectReader, [] { return bool(projectReader()); });

TAIAgentHandOff &AgentHandOff()
{
    // Its functions start out empty, and calling an empty std::function throws, so test a member
    // before using it.
    static TAIAgentHandOff handOff;
    return handOff;
}

TAIChatPanel *AIChatPanel()
{
    return panelHook() ? panelHook()() : nullptr;
}

void ShowAIChatPanel(bool Create)
{
    if (showHook())
        showHook()(Create);
}

void SetAIChatPanelHooks(std::function<TAIChatPanel *()> Panel, std::function<void(bool)> Show)
{
    panelHook() = std::move(Panel);
    showHook() = std::move(Show);
}
CORVANE_SEAM(SetAIChatPanelHooks, [] { return bool(panelHook()) && bool(showHook()); });

void SetPromptWindowHook(std::function<void()> ShowAgain)
{
    promptHook() = std::move(ShowAgain);
}
CORVANE_SEAM(SetPromptWindowHook, [] { return bool(promptHook()); });

void ShowPromptWindowAgain()
{
    if (promptHook())
        promptHook()();
}

} // namespace ai
