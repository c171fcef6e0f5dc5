#pragma once

// What the request front end needs of the parts around it: the editor and
// the document windows, the current project, the coding-agent launch and
// the chat panel. Each comes through a small set of hooks so that the panel
// and the agents (built on top of this) install themselves, and tests
// install fakes. The defaults reach the real document windows; the panel
// and the agents default to "not there".

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace ai {

// The active document as the requests see it.
struct TAIDocumentAccess {
    std::function<bool()> HasDocument;
    // Moves a multi-line selection's start to column 0 when only blanks
    // precede it.
    std::function<void()> ExtendSelectionToLineStart;
    std::function<QString()> SelectedText;
    // The 0-based line where the selection starts.
    std::function<int()> SelectionTop;
    std::function<QString()> ActiveFileName;
    std::function<int()> ActiveDocType;
    std::function<int()> ActiveCodeData;
    std::function<QStringList()> OpenFileNames;
    // Replaces the selection (inserts at the caret without one) as one undo
    // step.
    std::function<void(const QString &Text)> ReplaceSelection;
    // The editor takes the keyboard focus when its window agrees.
    std::function<void()> FocusEditor;
    // The active document's editor, for placing windows over it.
    std::function<QWidget *()> EditorWidget;
};
TAIDocumentAccess &DocumentAccess();
// Puts the real document windows back (tests call it in teardown).
void ResetDocumentAccess();

struct TAIProject {
    QString Name;
    QString RootFolder;
    QString ProjectContext;
    QStringList ExcludeFilters;
    // The file masks of the project's files (";"-separated); empty lists
    // every file.
    QString FileTypes;
    // The folders the symbol index reads for the project.
    QStringList LibraryPaths;
};
// The selected project; none until the project store installs its reader.
std::optional<TAIProject> CurrentAIProject();
void SetAIProjectReader(std::function<std::optional<TAIProject>()> Reader);

// The coding agents take a request instead of the service when one of them
// is the chosen model.
struct TAIAgentHandOff {
    std::function<bool()> IsCodexModelSelected;
    std::function<bool()> IsClaudeCodeModelSelected;
    std::function<void(const QString &Prompt, const QStringList &Files)> StartCodexWithPrompt;
    std::function<void(const QString &Prompt)> StartClaudeCodeWithPrompt;
    std::function<QString(const QString &Prompt, int Action)> GetQuickActionPrompt;
};
TAIAgentHandOff &AgentHandOff();

// The chat panel as the requests drive it. Every member has a harmless
// default so a panel only overrides what it shows.
class TAIChatPanel {
public:
    virtual ~TAIChatPanel() = default;
    virtual void ClearAIChat() {}
    virtual void StartHistoryRecording() {}
    virtual void AddToolsStatus() {}
    virtual void AddAIChatCode(const QString &Code) { (void)Code; }
    virtual void AddAIChatQuestion(const QString &Text, bool Editable)
    {
        (void)Text;
        (void)Editable;
    }
    virtual void AddAIChatResponse(const QString &Text) { (void)Text; }
    virtual void AddAIChatThought(const QString &Text) { (void)Text; }
    virtual void AddAIChatError(const QString &Text) { (void)Text; }
    virtual void AddAIChatErrorWithCompressionButton(const QString &Text) { (void)Text; }
    virtual void ShowLongWarning(int UserMessages, bool TokenLimit)
    {
        (void)UserMessages;
        (void)TokenLimit;
    }
    virtual void SendFileSentInfo(const QString &DisplayPath) { (void)DisplayPath; }
    virtual void AddAISentFiles(const QString &DisplayPaths) { (void)DisplayPaths; }
    virtual void ShowAbortButton() {}
    virtual void SendGPT40Hint() {}
    virtual void UpdatePartialResponse(const QString &Text) { (void)Text; }
    virtual void UpdatePartialThought(const QString &Text) { (void)Text; }
    virtual void RestoreConversationHistory() {}
    // Tool rounds.
    virtual void ProcessToolsRequest(const QString &ToolCalls) { (void)ToolCalls; }
    virtual bool HasOpenRound() const { return false; }
    virtual bool RoundHasRunningSlots() const { return false; }
    virtual void CancelRoundSilently(const QString &Reason) { (void)Reason; }
    virtual void ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                                     const QStringList &Files, bool FromDialog, bool DenyPending)
    {
        (void)Prompt;
        (void)ShowPrompt;
        (void)Action;
        (void)Files;
        (void)FromDialog;
        (void)DenyPending;
    }
    // The keyboard focus is in the panel.
    virtual bool HasFocus() const { return false; }
};

// The panel when it exists; null otherwise.
TAIChatPanel *AIChatPanel();
// Shows the panel, creating and docking it when Create is set and there is
// none: the shell installs the maker. Failures are the shell's to swallow.
void ShowAIChatPanel(bool Create);
void SetAIChatPanelHooks(std::function<TAIChatPanel *()> Panel,
                         std::function<void(bool Create)> Show);

// The prompt window: shown again after a failed request that came from it.
void SetPromptWindowHook(std::function<void()> ShowAgain);
void ShowPromptWindowAgain();

} // namespace ai
