#pragma once

// The door through which the program asks the AI service for something:
// whether a request goes to a coding agent instead, through the
// meta-analysis step, now or into the queue; the queue pump the chat
// panel's timer drives; the busy test; user messages routed into an open
// tool round; and the blocking and background ways of sending. Everything
// here runs on the main thread.

#include "ai/frontend/airequest.h"
#include "ai/service/mz_ai.h"

namespace ai {

struct TAssembledRequest;

void SubmitAIRequest(const QString &Prompt, const QString &ShowPrompt, int Action,
                     TAIHistoryMode HistoryMode, const TAIMessagesHistory &CustomMessages,
                     const QStringList &SendingFiles, bool Blocking, bool FromDialog,
                     bool CanUseTools, const TPromptMetaAnalysisResult &Meta = {});
void AIRequestWithMeta(const QString &Prompt, const QString &ShowPrompt, int Action,
                       TAIHistoryMode HistoryMode, const TAIMessagesHistory &CustomMessages,
                       const QStringList &SendingFiles, bool Blocking, bool FromDialog,
                       bool CanUseTools);
void RunAIRequestNow(const TAIRequestQueueItem &Item);
void EnqueueAIRequest(const TAIRequestQueueItem &Item);
void EnqueueAIRequestFirst(const TAIRequestQueueItem &Item);
void EnqueueAIRequests(const TAIRequestQueue &Items);
TAIRequestQueue TakeQueuedUserRequests();
// The pump: sends everything queued as one batch when nothing runs.
void ProcessAIRequestQueue();
bool IsAIBusy();
bool RouteIntoOpenRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                        TAIHistoryMode HistoryMode, const QStringList &SendingFiles,
                        bool FromDialog);
void CancelCurrentAIRequest();

// A copy of the queue (tests and the chat panel's state).
TAIRequestQueue QueuedAIRequests();
void ClearAIRequestQueue();

// The user cancelled the current round: queued tool results are dropped
// and tool calls of a late answer ignored.
bool RoundCancelled();
void SetRoundCancelled(bool Cancelled);
// A file review or a deferred tool action is in progress (owned by the
// chat panel); counts as busy.
bool FileReviewActive();
void SetFileReviewActive(bool Active);
// Whether an agent search or glob worker runs; installed by the agent tools.
void SetToolSearchRunningHook(std::function<bool()> Running);

// The question the chat shows for actions 3 to 6 without a text of their own.
QString FixedQuestionText(int Action);

// Sends a built batch: blocking (the user waits in the wait form) or in the
// background, and hands the outcome to the reply handling.
void SendAssembledRequest(const TAssembledRequest &Request);
// Runs one request while the user waits; code -1 when cancelled.
THttpRequestResult RunBlockingRequest(const QString &ApiMethod, const QByteArray &Json,
                                      bool WithPartials, bool MarkRoundCancelled);
// The keyboard focus is in the chat panel (or the prompt window).
bool AIHasFocus();
void SetPromptWindowFocusHook(std::function<bool()> HasFocus);

} // namespace ai
