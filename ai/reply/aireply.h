#pragma once

// What happens when an AI request has ended: failures shown in the chat
// (with the two special cases, no credits left and a conversation grown
// too long), a good answer applied (history replaced, answer and thinking
// shown, tool calls handed to a tool round, the conversation saved, the
// long-conversation warning, generated code into the editor), the end of a
// summary, and the meta-analysis answer read.

#include "ai/service/aiprotocol.h"

#include <QString>

#include <functional>
#include <optional>

namespace ai {

void HandleAIResponse(int Action, const THttpRequestResult &Result, bool FromDialog);
void HandleAIRequestError(const QString &FailureText, bool FromDialog);
// False when a required member was missing (the chat says so).
bool HandleAIReply(int Action, const TFinalAnswer &Answer, bool FromDialog);
// True when the request must not go on (cancelled, or the user went to buy
// credits).
bool HandleMetaAnalysisResponse(int Action, const THttpRequestResult &Result, bool FromDialog,
                                TPromptMetaAnalysisResult &Meta);

// The one fenced code block of a text; false (both empty) unless exactly one.
bool ExtractCodeBlock(const QString &Text, QString &Language, QString &Code);

int EstimateTokens(const QString &Text, const QString &Model);
int EstimateCredits(const QString &Model, qint64 InputTokens, qint64 OutputTokens);
qint64 EstimateConversationTokens(const QString &Model, const TAIMessagesHistory &History);
int EstimateConversationCredits(const QString &Model, const TAIMessagesHistory &History);
// Credits spent by the last good answer.
int LastCreditsSpent();

// The change preview: given the generated code, its language and the
// action, the text to put into the editor, or nothing when the user did not
// accept it. Until the preview dialog installs itself, code for actions
// that want a preview is left in the chat and not applied.
using TCodePreviewHook = std::function<std::optional<QString>(
    const QString &Code, const QString &Language, int Action, bool ShowDialog)>;
void SetCodePreviewHook(TCodePreviewHook Hook);
// Opens the credits purchase page.
void SetBuyCreditsHook(std::function<void()> Hook);

} // namespace ai
