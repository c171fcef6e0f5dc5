#pragma once

// What a conversation looked like, kept on disk: the recorder of the
// commands the chat page showed (replayable in order), the conversation
// files with their service-message companions, and the index the history
// browser lists. Files live in the private "aichat" folder; compressed
// files are gzip, everything is ASCII JSON with CR LF lines, and every
// write goes through the checked writer so a full disk leaves the old file.
//
// A damaged file is never silently dropped or deleted: it is renamed aside
// (".damaged" appended) and reported once, and the rest of the history
// still loads.

#include "ai/service/aiprotocol.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace ai {

struct TAIChatDisplayEvent {
    QDateTime Timestamp;
    QString Command;
    QString Data;
    int APIMessageIndex = -1;
};

struct TAIChatConversationSegment {
    int APIMessageStartIndex = 0;
    int APIMessageEndIndex = 0;
    int DisplayEventStartIndex = 0;
    int DisplayEventEndIndex = 0;
    QString SegmentType;
};

struct TAIChatHistory {
    int APIMessageCount = 0;
    QList<TAIChatDisplayEvent> DisplayEvents;
    QList<TAIChatConversationSegment> Segments;
    int FilesSentCount = 0;
    QDateTime ConversationStartTime; // invalid: not set
    QString ConversationTitle;
};

// A conversation file that cannot be read: not JSON, or a required member
// missing ("Value 'segments' not found").
class EHistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TAIChatHistoryManager {
public:
    void Clear();
    void StartRecording();
    void StopRecording() { FRecordingEnabled = false; }
    bool Recording() const { return FRecordingEnabled; }
    void ResetConversationStartTime();
    void RecordDisplayEvent(const QString &Command, const QString &Data, int APIMessageIndex);
    void BeginSegment(const QString &SegmentType);
    void EndSegment();
    void SyncWithAPIMessageCount(int APIMessageCount, int FilesSentCount);
    int GetCurrentAPIMessageCount() const { return FHistory.APIMessageCount; }
    void SetConversationTitle(const QString &Title) { FHistory.ConversationTitle = Title; }
    QString GetConversationTitle() const { return FHistory.ConversationTitle; }
    bool HasHistory() const;
    QList<TAIChatDisplayEvent> GetDisplayEventsForReplay() const { return FHistory.DisplayEvents; }
    const TAIChatHistory &History() const { return FHistory; }

    // False, with the reason, when the file could not be written; the old
    // file is then whole.
    bool SaveToFile(const QString &FileName, QString *Error = nullptr);
    // Nothing when the file is missing. Throws EHistoryError for a damaged
    // file; what was read before the damage stays.
    void LoadFromFile(const QString &FileName);
    // The file's JSON object as SaveToFile writes it.
    json ToJson(const QDateTime &SavedAt) const;
    // Reads a parsed conversation object (throws as LoadFromFile).
    void FromJson(const json &Object);

private:
    void closeCurrentSegment();

    TAIChatHistory FHistory;
    QString FCurrentSegmentType;
    int FCurrentSegmentStartAPIIndex = -1;
    int FCurrentSegmentStartDisplayIndex = -1;
    bool FRecordingEnabled = false;
};

struct TConversationIndexEntry {
    QString FileName;
    QString Title;
    QDateTime StartTime;
};
using TConversationIndexEntries = QList<TConversationIndexEntry>;
struct TConversationIndex {
    QString Version = QStringLiteral("1.0");
    TConversationIndexEntries Entries;
};

// A missing index reads as an empty one. A damaged index is kept aside,
// reported, and rebuilt from the conversation files beside it.
void LoadConversationIndex(const QString &IndexFilePath, TConversationIndex &Index);
bool SaveConversationIndex(const QString &IndexFilePath, const TConversationIndex &Index,
                           QString *Error = nullptr);
bool UpdateConversationInIndex(const QString &IndexFilePath, const QString &ConversationFileName,
                               const QString &Title, const QDateTime &StartTime);
bool RemoveConversationFromIndex(const QString &IndexFilePath, const QString &ConversationFileName);

// The text of a history file, inflated when its name ends in ".gz". False
// when it is missing or cannot be read or inflated.
bool ReadHistoryText(const QString &FileName, QByteArray &Text, QString *Error = nullptr);
bool WriteHistoryText(const QString &FileName, const QByteArray &Text, QString *Error = nullptr);
// The ASCII, CR LF text of a JSON value as the history files hold it.
QByteArray HistoryJsonText(const json &Value);
// "yyyy-mm-dd hh:nn:ss" (and ".zzz" with Millis), local time.
QString FormatHistoryDateTime(const QDateTime &Time, bool Millis = false);
// Invalid for a text not in that form.
QDateTime ParseHistoryDateTime(const QString &Text);
// "x.json.gz" -> "x.api.json.gz"; "x.json" -> "x.api.json".
QString GetApiHistoryFileName(const QString &FileName);

// Renames a damaged file aside and reports it; returns the new name (empty
// when even the rename failed).
QString KeepDamagedFileAside(const QString &FileName, const QString &Why);
// Where damage is reported; by default a warning for the user.
void SetHistoryDamageReporter(std::function<void(const QString &Text)> Reporter);

// True for names that are never conversations: "index.json", "current.json"
// and companions.
bool IsConversationFileName(const QString &Name);

// The history browser filters by title only, as users know it; this search
// of the whole texts has no caller in the program yet (the bench measures
// it against a large history).
// Full-text search over the conversations listed in the index of Folder:
// titles and shown texts, ignoring case. The names of the matching files
// in index order.
QStringList SearchConversations(const QString &Folder, const QString &Text);

} // namespace ai
