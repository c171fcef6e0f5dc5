#pragma once

// The one conversation the assistant holds at a time, as the service sees
// it (the API history), the files attached so far, and saving, loading and
// summarising it.

#include "ai/history/mz_ai_history.h"
#include "ai/service/aiprotocol.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ai {

// The API history; empty at start.
TAIMessagesHistory &AIHistory();
void SetAIHistory(const TAIMessagesHistory &Messages);
void FreeMessageJson(TAIMessage &Message);
TAIMessagesHistory CopyHistoryPrefix(int N);
// The history before the user message being edited (Index counts the
// user's own questions from 0; -1 searches by text from the end).
TAIMessagesHistory HistoryBeforeUserMessage(const QString &Text, int Index);
int CountUserMessages(const TAIMessagesHistory &Messages);

// Every file attached during the conversation, in order, no exact repeats.
QStringList &FilesSent();
void AddSentFile(const QString &Path);

// The recorder of what the chat showed (one for the program).
TAIChatHistoryManager &ChatHistory();

QString MakeConversationTitle(const QString &Text);
QString ConversationToText(const TAIMessagesHistory &Messages);
// The summary request's prompt for the current history and files.
QString BuildCompressionPrompt();
void CompressConversation();

// "aichat/" in the user data folder, with a trailing "/".
QString ConversationFolder();
// Saves the shown and the API halves of the current conversation when it
// has an answer. A write that fails is reported once (a full disk), never
// silently dropped; the old files stay whole.
bool SaveCurrentConversation(const QString &FileName = QString());
void LoadCurrentConversation();
void DeleteOldConversations(const QDateTime &Now = QDateTime::currentDateTime());
bool ParseConversationFileTime(const QString &Name, QDateTime &Time);

// The API half of a saved conversation.
json ApiHistoryToJson(const TAIMessagesHistory &Messages, const QStringList &FilesSent);

} // namespace ai
