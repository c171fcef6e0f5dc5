#pragma once

// The model's tool calls of one answer, held as a round: one slot per call,
// each waiting for the user's consent where the permissions ask for it,
// running its tool, and ending with a result. When every slot has ended the
// results go back to the service in one batch, followed by the user's reply
// when one was typed meanwhile.
//
// Main thread only. Late answers (tool workers, prompts) carry the
// generation they started under and are dropped once it changed.

#include "ai/frontend/airequest.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace ai {

enum class TToolConsent { tcAuto, tcAsk, tcInvalid, tcNone, tcChoice };
enum class TToolSlotState {
    tsPending,
    tsRunning,
    tsDone,
    tsDenied,
    tsDeniedReplied,
    tsError,
    tsStopped,
    tsCancelled
};
QString SlotStateName(TToolSlotState State);
QString ConsentName(TToolConsent Consent);

struct TToolRoundSlot {
    QString ToolCallId;
    QString FunctionName;
    QString Arguments = QStringLiteral("{}");
    QString RequestJson;
    TToolConsent Consent = TToolConsent::tcAsk;
    TToolSlotState State = TToolSlotState::tsPending;
    QString Message;
    QString Title;
    QStringList Options;
    bool CanStop = false;
    QString ResultJson;
    QString DisplayStatus;
    QStringList AttachFiles;
    TAttachedBytes AttachBytes; // of the files a tool read when it ran
    // The user's permissions do not let this tool run at all.
    bool Refused = false;
};

class TToolRound {
public:
    QString Id;
    int Generation = 0;
    std::vector<TToolRoundSlot> Slots;
    bool HasReply = false;
    QString ReplyPrompt;
    QString ReplyShowPrompt;
    int ReplyAction = 0;
    QStringList ReplyFiles;
    bool ReplyFromDialog = false;

    int IndexOf(const QString &ToolCallId) const;
    bool AllTerminal() const;
    int PendingCount() const;
    int RunningCount() const;
};

// --- Reading a call -----------------------------------------------------------------

// "gen_" and eight upper-case hex digits of a rolling hash of Text.
QString GenerateToolCallId(const QString &Text);
// An array parameter, also when the model sent it as the text of an array;
// such a text is parsed and put back into Args as the array.
bool GetJsonArrayParam(nlohmann::ordered_json &Args, const std::string &Name,
                       nlohmann::ordered_json &Array);
// Empty, ".", "./" or ".\" after trimming.
bool IsCurrentFolderPath(const QString &Path);
// Fills the slot's consent, question, title, options and stoppability.
void ClassifyToolCall(const nlohmann::ordered_json &Call, TToolRoundSlot &Slot);

// --- The round's owner ---------------------------------------------------------------

class TToolRoundHost {
public:
    // Command, data, and whether it goes straight to the page unrecorded.
    std::function<void(const QString &Command, const QString &Data, bool Immediate)> SendToPage;
    std::function<void(const QString &Text)> ShowError;
    // The prompt window asking for a deny message; Done gets the text and
    // files when the user sends one.
    std::function<void(std::function<void(const QString &Text, const QStringList &Files)> Done)>
        AskDenyMessage;
    // The prompt window in follow-up mode ("reply").
    std::function<void()> ShowReplyPrompt;
    // True while a file review runs: tool executions wait for it.
    std::function<bool()> FileReviewActive;
    std::function<void(bool)> SetFileReviewActive;
    // Whether the shown conversation already holds a round with this id (a
    // conversation brought back from an earlier run, whose generations
    // started from the same number).
    std::function<bool(const QString &RoundId)> RoundIdTaken;

    TToolRoundHost();
    ~TToolRoundHost();

    const TToolRound *Round() const { return FRound.get(); }
    int Generation() const { return FRoundGeneration; }
    bool SubmitPending() const { return FRoundSubmitPending; }

    void ProcessToolsRequest(const QString &RequestJson);
    bool HasOpenRound() const { return FRound != nullptr; }
    bool RoundHasRunningSlots() const;
    void CancelRoundSilently(const QString &Why);
    void AbortRound();
    void ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                             const QStringList &Files, bool FromDialog, bool DenyPending);
    void HandleRoundAction(const QString &Action, const QString &RoundId, const QString &Text,
                           const QString &ToolCallId);
    void DenySlotsWithMessage(const QStringList &ToolCallIds, const QString &Message,
                              const QStringList &Files);
    // On every tick of the panel's queue timer.
    void SubmitResolvedRound();
    void FreeRound();
    // Round messages of the open round, for the end of a replay.
    void SendRoundShow(bool Immediate);

    void FinishSlot(int Generation, const QString &ToolCallId, const QString &FunctionName,
                    const QString &Content, bool IsError, const QString &DisplayStatus,
                    const QStringList &Files = {}, const TAttachedBytes &Bytes = {});
    void SetSlotResult(int Generation, const QString &ToolCallId, const QString &ResultJson,
                       const QString &DisplayStatus, const QStringList &Files, TToolSlotState State,
                       const TAttachedBytes &Bytes = {});
    void ExecuteToolAction(const QString &Action, const QString &CommandJson);

private:
    void startToolRound(nlohmann::ordered_json &Calls);
    void closeRound(const QString &Reason, const QString &Why);
    void approveSlot(int Index, const QString &Action);
    void denySlot(int Index, const QString &Reason, TToolSlotState State,
                  const QString &DisplayStatus, const QStringList &Files);
    void stopSlot(int Index);
    void openDenyMessagePrompt(const QStringList &ToolCallIds);
    void checkRoundResolved();
    void sendRoundUpdate(int Index);
    void sendRoundClose(const QString &Reason);
    QString roundPhase() const;
    QString attachFilesToText(const QString &Text, QStringList &Files, bool LeadingBreak);
    void runTool(int Gen, const QString &Id, const QString &Name, nlohmann::ordered_json &Args,
                 bool InvalidRequest);
    void runDeferred();

    std::unique_ptr<TToolRound> FRound;
    int FRoundGeneration = 0;
    bool FRoundSubmitPending = false;
    struct TDeferred {
        QString Action, CommandJson;
    };
    std::vector<TDeferred> FDeferredToolActions;
    std::shared_ptr<bool> FAlive;
};

} // namespace ai
