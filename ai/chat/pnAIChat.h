#pragma once

// The docked AI Chat panel: the conversation drawn by our own chat page in
// the embedded browser, steered by short messages in both directions. The
// panel holds the state (the message queue while the page loads, the open
// tool round, the busy indicator in the dock caption); the page only draws.
//
// At most one panel exists; ChatPanel() is null while there is none.

#include "ai/frontend/aiseams.h"
#include "ai/tools/aitoolround.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class QToolBar;

namespace documents {
class TPageHost;
class TBrowserSite;
struct TPageMessage;
} // namespace documents

namespace ai {

inline constexpr char kChatChannel[] = "Webkit GPT Channel";

class TpnAIChat : public QWidget, public TAIChatPanel {
    Q_OBJECT
public:
    explicit TpnAIChat(QWidget *Parent = nullptr);
    ~TpnAIChat() override;

    // --- Host to page --------------------------------------------------------------
    void SendToPage(const QString &Command, const QString &Data);
    // Straight to a ready page; dropped otherwise, never recorded.
    void SendDirect(const QString &Command, const QString &Data);

    void ClearAIChat() override;
    void StartHistoryRecording() override;
    void AddToolsStatus() override;
    void AddAIChatCode(const QString &Code) override;
    void AddAIChatQuestion(const QString &Text, bool Editable) override;
    void AddAIChatResponse(const QString &Text) override;
    void AddAIChatThought(const QString &Text) override;
    void AddAIChatError(const QString &Text) override;
    void AddAIChatErrorWithCompressionButton(const QString &Text) override;
    void ShowLongWarning(int UserMessages, bool Severe) override;
    void SendFileSentInfo(const QString &DisplayPath) override;
    void AddAISentFiles(const QString &DisplayPaths) override;
    void ShowAbortButton() override;
    void SendGPT40Hint() override;
    void UpdatePartialResponse(const QString &Text) override;
    void UpdatePartialThought(const QString &Text) override;
    void RestoreConversationHistory() override;
    void ProcessToolsRequest(const QString &ToolCalls) override;
    bool HasOpenRound() const override;
    bool RoundHasRunningSlots() const override;
    void CancelRoundSilently(const QString &Reason) override;
    void ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                             const QStringList &Files, bool FromDialog, bool DenyPending) override;
    bool HasFocus() const override;

    void SendSelectionStatus(bool HasSelection);
    void SelectionUpdated();
    void SendFileValidationResult(const QString &FileNames);
    void InitializeHomePanel();
    void SendTranslations();

    // A page-to-host message's text (a JSON object), as the page sent it.
    void HandlePageCommand(const QString &Text);

    TToolRoundHost &Rounds() { return FRounds; }
    documents::TPageHost *Browser() const { return WebkitBrowser; }
    bool PageReady() const { return CanPreview; }
    QString DefaultUrl() const { return FDefaultUrl; }

    // Everything the chat page was sent, in order (tests read it).
    struct TSent {
        QString Command, Data;
    };

signals:
    // The page finished loading and has had what the load end sends.
    void PageLoaded();

private:
    void createBrowser();
    void resetPage();
    void pageLoaded();
    void onPageMessage(const documents::TPageMessage &Message);
    void deliver(const QString &Command, const QString &Data);
    void browserMessageTick();
    void requestQueueTick();
    void updateBusyCaption();
    void sendEditorColors();
    // The file tags of a reply, carried out through the review before the
    // reply is shown; their results go back to the model as the next request.
    void ProcessResponseFileTags(const QString &Text);
    void insertText(const QString &Text, bool Diff);
    void validateFilePaths(const QString &Text);
    void editMessage(const QString &Text, int Index, const QString &Files);
    void resendEdited(const QString &Original, int Index, const QString &Edited,
                      const QStringList &Files);
    void aiAction(const QString &Name);
    void abort();

    QToolBar *Toolbar = nullptr;
    QWidget *MainPanel = nullptr;
    documents::TPageHost *WebkitBrowser = nullptr;
    documents::TBrowserSite *BrowserSite = nullptr; // where WebkitBrowser is shown
    QTimer BrowserMessageTimer;
    QTimer AIRequestQueueTimer;
    QString FDefaultFile = QStringLiteral("chat.htm");
    QString FDefaultUrl;
    bool CanPreview = false;
    struct TQueued {
        QString Command, Data;
        bool Recorded = false;
    };
    std::vector<TQueued> MsgQueue;
    bool FBusyCaptionOn = false;
    QString FBusyCaptionBase;
    int FBusyCaptionTick = 0;
    int FBusyIdleTicks = 0;
    bool FHistoryLoadedOnce = false;
    TToolRoundHost FRounds;
};

// The panel when it exists.
TpnAIChat *ChatPanel();
// Registers the panel with the shell's AI Chat dock and the request side.
void InstallAIChatPanel();

// A reply's Markdown as HTML with nothing that runs: raw HTML is dropped and
// links keep only web and mail addresses. The page sanitises once more.
QString RenderChatMarkdown(const QString &Text);

// The script that hands the editor's colours and font to the chat page as
// CSS variables ("--html-<style>-text" ...), led by a check that makes a page
// without its bridge ask to be loaded again.
QString ChatEditorColorsScript();
// The same variables for the diff page of the AI Code Preview, without the
// check: a style's background is "transparent" where it has none or has the
// editor's own (EditorBackground, a colour integer), so the page's own marks
// of changed lines show through.
QString DiffEditorColorsScript(int EditorBackground);
// The file tags of a reply as the chat shows them: a line naming the file
// and the content (or the diff) as a code block.
QString ShowFileTags(const QString &Text);
// The pieces of Text ("|"-separated paths relative to Root, as the page sent
// them) that name existing files inside Root; none that ".." leads out.
QString ExistingProjectPaths(const QString &Text, const QString &Root);

} // namespace ai
