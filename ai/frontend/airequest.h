#pragma once

// One queued request to the AI service, as the front end keeps it.

#include "ai/service/aiprotocol.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ai {

enum class TAIHistoryMode { ahmNewConversation, ahmContinueLast, ahmCustom };

struct TAIRequestQueueItem {
    QString Prompt;
    QString ShowPrompt;
    int Action = aiAsk;
    TAIHistoryMode HistoryMode = TAIHistoryMode::ahmContinueLast;
    TAIMessagesHistory CustomMessages;
    QStringList SendingFiles;
    bool Blocking = false;
    bool FromDialog = false;
    bool CanUseTools = false;
    TPromptMetaAnalysisResult Meta;
};
using TAIRequestQueue = QList<TAIRequestQueueItem>;

} // namespace ai
