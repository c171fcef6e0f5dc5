#pragma once

// One queued request to the AI service, as the front end keeps it.

#include "ai/service/aiprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace ai {

// Attached files whose bytes were read when they were attached, by full
// path: a tool reads the image or PDF a model names beneath the project
// folder, and these bytes are sent, not whatever the name holds later.
using TAttachedBytes = QHash<QString, QByteArray>;

enum class TAIHistoryMode { ahmNewConversation, ahmContinueLast, ahmCustom };

struct TAIRequestQueueItem {
    QString Prompt;
    QString ShowPrompt;
    int Action = aiAsk;
    TAIHistoryMode HistoryMode = TAIHistoryMode::ahmContinueLast;
    TAIMessagesHistory CustomMessages;
    QStringList SendingFiles;
    TAttachedBytes SendingBytes;
    bool Blocking = false;
    bool FromDialog = false;
    bool CanUseTools = false;
    TPromptMetaAnalysisResult Meta;
};
using TAIRequestQueue = QList<TAIRequestQueueItem>;

} // namespace ai
