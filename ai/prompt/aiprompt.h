#pragma once

// Turning a batch of queued requests into the body of one "ai-prompt"
// request: the system message of a new conversation, the selection, the
// attached files (as text blocks, or as image and document parts), the tool
// schemas the permissions allow, and synthetic answers for tool calls a
// previous round left open.

#include "ai/frontend/airequest.h"
#include "ai/frontend/aiseams.h"
#include "ai/service/aiprotocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace ai {

inline constexpr int kMaxSelectionChars = 100000;
// Text files larger than this are not attached: a model's context holds far
// less, and reading them would stall the window.
inline constexpr qint64 kMaxAttachmentBytes = 2ll * 1024 * 1024;

QString LimitSelectionText(const QString &Text);
QString DisplayPath(const QString &Path, const QString &Root);
QString BuildFileNameList(const QStringList &Files, const QString &Root);

// Reads an attached text file: the encoding is detected, and a binary or
// oversized file is refused with the reason in Why (the caller tells the
// user). False also when the file cannot be read.
bool ReadAttachmentText(const QString &Path, QString &Text, QString &Why);
// The contents block of the text files. Files that cannot be sent are left
// out, each with a line in Refused.
QString BuildFileContentsBlock(const QStringList &Files, const QString &Root,
                               QStringList *Refused = nullptr);

bool IsImageFile(const QString &Path);
bool IsPdfFile(const QString &Path);
bool IsImageOrPdfFile(const QString &Path);
bool HasImageOrPdfFiles(const QStringList &Files);
// The images and PDF files of a list, in order.
QStringList MediaFilesOf(const QStringList &Files);
// An attached file the user chose, read by its name; empty when it cannot
// be read or is larger than kMaxMediaAttachmentBytes.
QString FileToBase64(const QString &Path);
QString AttachmentMediaType(const QString &Path);
// Read: bytes read when the files were attached (a tool's), sent instead of
// reading the names again.
json BuildMultimodalContent(const QStringList &Files, const QString &Text, const QString &Root,
                            QStringList *Refused = nullptr, const TAttachedBytes &Read = {});
bool IsMultimodalContent(const QString &Text);
std::optional<json> RefreshMultimodalContent(const QString &Text);
QString StripMultimodalData(const QString &Text);

bool MetaNeedsContext(const QString &Value);
QString CodeLanguageName(int Code);
QString DocTypeName(int DocType);

// The system message of a new conversation.
QString BuildSystemPrompt(int Action, bool ToolsOffered, const TPromptMetaAnalysisResult &Meta,
                          const QString &ToolSchemas, const std::optional<TAIProject> &Project,
                          const QString &UserPrompt);

TAIRequestQueue RepairToolRound(const TAIRequestQueue &Items, const TAIMessagesHistory &History);
// Fills an item for the tool rounds: not blocking, no custom messages.
TAIRequestQueueItem MakeAIRequestItem(const QString &Prompt, const QString &ShowPrompt, int Action,
                                      TAIHistoryMode HistoryMode, const QStringList &SendingFiles,
                                      bool FromDialog, bool CanUseTools);

// A batch made ready: the body, and what the chat shows of it.
struct TAssembledRequest {
    QByteArray Body;
    TAIRequestQueue Items; // after trimming and repair
    int Action = aiAsk;
    bool Blocking = false;
    bool FromDialog = false;
    bool ToolsOffered = false;
    bool NewConversation = false;
    QString SelCode;
    QStringList Refused; // attached files that could not be sent, one line each
};
// Builds the body of a batch and applies what building it changes (a new
// conversation empties the history, the files-sent list and the queue) but
// shows and sends nothing.
TAssembledRequest AssembleAIRequest(const TAIRequestQueue &Items);
// Builds, shows and sends the batch.
void DoAIRequestBatch(const TAIRequestQueue &Items);

} // namespace ai
