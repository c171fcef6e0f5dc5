/*
 * Records what a chat showed, stores it as JSON text, plain or gzipped, and keeps an index of the
 * stored conversations that can be searched. The recorder collects display events and segments in
 * memory, ToJson and FromJson translate them, and ReadHistoryText and WriteHistoryText are the way
 * to and from disk for conversations and index alike. A damaged index is renamed aside and rebuilt
 * from the conversation files in its folder. The search depends on the exact layout
 * HistoryJsonText writes, so the writer and the byte tests must change together.
 */
#include "ai/history/mz_ai_history.h"

#include "foundation/prompts.h"
#include "platform/CheckedFile.h"
#include "platform/RegularFile.h"
#include "platform/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace ai {

namespace {

// A conversation of a few hundred messages inflates to a few megabytes; the
// cap only stops a crafted file from filling memory.
constexpr qint64 kMaxInflatedBytes = 1024ll * 1024 * 1024;
// Limits the bytes on disk, before anything is read; the limit above applies to the inflated text.
constexpr qint64 kMaxHistoryFileBytes = 512ll * 1024 * 1024;

std::function<void(const QString &)> &damageReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

std::string historyUtf8(const QString &Text)
{
    return Text.toStdString();
}

QString historyStr(const json &Value)
{
    return JsonToQString(Value);
}

[[noreturn]] void notFound(const char *Name)
{
    // Also thrown for a member that is there but has the wrong type, so the message covers both
    // cases.
    throw EHistoryError(std::string("Value '") + Name + "' not found");
}

const json &required(const json &Object, const char *Name)
{
    // On a value that is not an object, find returns end(), so a stray number or string in an
    // event list ends in the same "not found" error.
    const auto it = Object.find(Name);
    if (it == Object.end())
        notFound(Name);
    return *it;
}

int requiredInt(const json &Object, const char *Name)
{
    const json &v = required(Object, Name);
    if (!v.is_number())
        notFound(Name);
    // Accepts numbers written with a fraction too: 3.0 is read as 3, and 3.7 is cut to 3.
    return v.is_number_integer() ? int(v.get<qint64>()) : int(v.get<double>());
}

QString requiredString(const json &Object, const char *Name)
{
    const json &v = required(Object, Name);
    if (!v.is_string())
        notFound(Name);
    return historyStr(v);
}

QDateTime timeOr(const json &Object, const char *Name, const QDateTime &Default)
{
    // Times are optional, unlike the required members: a missing, non-string or unparsable one
    // gives the default instead of failing the whole file.
    const auto it = Object.find(Name);
    if (it == Object.end() || !it->is_string())
        return Default;
    const QDateTime t = ParseHistoryDateTime(historyStr(*it));
    return t.isValid() ? t : Default;
}

bool gzipBytes(const QByteArray &In, QByteArray &Out)
{
    z_stream z{};
    // 31 is the largest window, 15, plus 16, which asks zlib for a gzip header and trailer instead
    // of its own format.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room
    // for the whole stream. Any result but Z_STREAM_END means the output is incomplete and counts
    // as failure.
    Out.resize(qsizetype(deflateBound(&z, uLong(In.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(In.constData()));
    z.avail_in = uInt(In.size());
    z.next_out = reinterpret_cast<Bytef *>(Out.data());
    z.avail_out = uInt(Out.size());
    const int rc = deflate(&z, Z_FINISH);
    Out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool gunzipBytes(const QByteArray &In, QByteArray &Out)
{
    z_stream z{};
    // 47 is the largest window, 15, plus 32, which lets zlib detect a gzip or a zlib header by
    // itself.
    if (inflateInit2(&z, 47) != Z_OK)
        return false;
    Out.clear();
    // A single gzip member ends with its inflated size (modulo 4 GB): the
    // buffer is made that large at once rather than grown.
    qsizetype expected = In.size() * 4;
    // A gzip member has at least a 10-byte header and an 8-byte trailer, so shorter input has no
    // size field to read.
    if (In.size() >= 18) {
        const auto *tail = reinterpret_cast<const uchar *>(In.constData() + In.size() - 4);
        // The size is stored low byte first: tail bytes 10 27 00 00 in hex give 0x2710, which is
        // 10000.
        const qsizetype isize = qsizetype(tail[0]) | qsizetype(tail[1]) << 8 |
                                qsizetype(tail[2]) << 16 | qsizetype(tail[3]) << 24;
        // The value is only a hint taken from the file, so zero or anything above the cap is
        // ignored and the guess of four times the input stays. The extra byte keeps the buffer
        // from being exactly full at the end of the data, which could cause a needless doubling.
        if (isize > 0 && isize <= kMaxInflatedBytes)
            expected = isize + 1;
    }
    Out.resize(qMax<qsizetype>(4096, expected));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(In.constData()));
    z.avail_in = uInt(In.size());
    int rc = Z_OK;
    while (true) {
        // The buffer is full but the stream has not ended. It doubles, for example from 4096 to
        // 8192, up to the cap; at the cap the loop stops with rc not at Z_STREAM_END, so the
        // result is false.
        if (qint64(z.total_out) >= Out.size()) {
            if (Out.size() >= kMaxInflatedBytes)
                break;
            Out.resize(qMin<qint64>(Out.size() * 2, kMaxInflatedBytes));
        }
        // Set anew in each round, because resizing may move the buffer; total_out tells how much
        // of it is already filled.
        z.next_out = reinterpret_cast<Bytef *>(Out.data() + z.total_out);
        z.avail_out = uInt(Out.size() - qsizetype(z.total_out));
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        // No input left and no progress possible means the stream was cut off. With input left,
        // the same code only asks for more room, so the loop goes on.
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    Out.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool isGz(const QString &FileName)
{
    return FileName.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive);
}

} // namespace

// ---- Text and times ----------------------------------------------------------------

QByteArray HistoryJsonText(const json &Value)
{
    // Indents by two spaces, escapes everything outside ASCII and replaces invalid UTF-8 instead
    // of throwing. The byte search relies on this form: one member per line, and plain ASCII
    // throughout.
    const std::string text = Value.dump(2, ' ', true, json::error_handler_t::replace);
    QByteArray out;
    out.reserve(qsizetype(text.size() + text.size() / 8));
    for (const char c : text) {
        // A slash can occur only inside a string here, where the escaped form means the same to a
        // JSON parser: a/b becomes a\/b. Line breaks within strings are already escaped, so a raw
        // newline is always layout and can become CR LF.
        if (c == '/')
            out += "\\/";
        else if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    out += "\r\n";
    return out;
}

QString FormatHistoryDateTime(const QDateTime &Time, bool Millis)
{
    return Time.toString(Millis ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ParseHistoryDateTime(const QString &Text)
{
    const QString t = Text.trimmed();
    QDateTime d;
    // The length picks the format: 23 characters with milliseconds, 19 without. Any other length
    // leaves the time invalid, which callers must test for.
    if (t.size() == 23)
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    else if (t.size() == 19)
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d;
}

QString GetApiHistoryFileName(const QString &FileName)
{
    // The double ending needs its own case, because suffix() would see only "gz". Cutting its 8
    // characters turns chat.json.gz into chat.api.json.gz, while chat.json becomes chat.api.json
    // below.
    if (FileName.endsWith(QLatin1String(".json.gz"), Qt::CaseInsensitive))
        return FileName.left(FileName.size() - 8) + QStringLiteral(".api.json.gz");
    const QFileInfo info(FileName);
    const QString suffix = info.suffix();
    const QString base =
        suffix.isEmpty() ? FileName : FileName.left(FileName.size() - suffix.size() - 1);
    return base + QStringLiteral(".api.json");
}

bool IsConversationFileName(const QString &Name)
{
    // These names share the folder with the conversations but are not conversations. The test for
    // .api.json looks anywhere in the name, so it covers the gzipped form as well.
    if (Name.compare(QLatin1String("index.json"), Qt::CaseInsensitive) == 0 ||
        Name.compare(QLatin1String("current.json"), Qt::CaseInsensitive) == 0 ||
        Name.contains(QLatin1String(".api.json"), Qt::CaseInsensitive))
        return false;
    // Names such as chat.json.damaged2 match neither ending, so a file kept aside is not taken for
    // a conversation again.
    return Name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
           Name.endsWith(QLatin1String(".json.gz"), Qt::CaseInsensitive);
}

bool ReadHistoryText(const QString &FileName, QByteArray &Text, QString *Error)
{
    Text.clear();
    QFile file(FileName);
    if (!platform::openRegularForReading(file, Error))
        return false;
    if (file.size() > kMaxHistoryFileBytes) {
        if (Error)
            *Error = QStringLiteral("The file is too large to be a conversation.");
        return false;
    }
    const QByteArray raw = file.readAll();
    // The file name alone decides whether the content is inflated, just as it decides compression
    // in WriteHistoryText. On failure Text is left empty, so a partly inflated text never reaches
    // the caller.
    if (!isGz(FileName)) {
        Text = raw;
        return true;
    }
    if (!gunzipBytes(raw, Text)) {
        if (Error)
            *Error = QStringLiteral("The file is not a complete gzip stream.");
        Text.clear();
        return false;
    }
    return true;
}

bool WriteHistoryText(const QString &FileName, const QByteArray &Text, QString *Error)
{
    // Mode 0600 lets only the owner read and write the file, since it holds the user's
    // conversations; the packed branch below uses the same mode.
    if (!isGz(FileName))
        return platform::writeFileChecked(FileName, Text, Error, 0600);
    QByteArray packed;
    if (!gzipBytes(Text, packed)) {
        if (Error)
            *Error = QStringLiteral("The text could not be compressed.");
        return false;
    }
    return platform::writeFileChecked(FileName, packed, Error, 0600);
}

void SetHistoryDamageReporter(std::function<void(const QString &Text)> Reporter)
{
    damageReporter() = std::move(Reporter);
}
CORVANE_SEAM(SetHistoryDamageReporter, [] { return bool(damageReporter()); });

QString KeepDamagedFileAside(const QString &FileName, const QString &Why)
{
    QString target = FileName + QStringLiteral(".damaged");
    // Looks for a free name so that earlier damaged copies survive: .damaged comes first, then
    // .damaged2, .damaged3 and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = FileName + QStringLiteral(".damaged%1").arg(n);
    const bool moved = QFile::rename(FileName, target);
    const QString text =
        moved ? QStringLiteral("The AI conversation file \"%1\" is damaged (%2). It was kept "
                               "aside as \"%3\"; the rest of the history is loaded.")
                    .arg(QFileInfo(FileName).fileName(), Why, QFileInfo(target).fileName())
              : QStringLiteral("The AI conversation file \"%1\" is damaged (%2) and could not "
                               "be moved aside.")
                    .arg(QFileInfo(FileName).fileName(), Why);
    if (damageReporter())
        damageReporter()(text);
    else
        foundation::ShowMessage(text, foundation::MessageKind::Warning);
    // An empty result tells the caller that the damaged file is still in its old place.
    return moved ? target : QString();
}

// ---- The recorder ---------------------------------------------------------------

void TAIChatHistoryManager::Clear()
{
    // Drops the data and any open segment, but leaves the recording switch as it was.
    FHistory = TAIChatHistory{};
    FCurrentSegmentType.clear();
    FCurrentSegmentStartAPIIndex = -1;
    FCurrentSegmentStartDisplayIndex = -1;
}

void TAIChatHistoryManager::StartRecording()
{
    FRecordingEnabled = true;
    // A start time that is already set is kept, so recording on after a load does not make the
    // conversation look new; ResetConversationStartTime is the way to force a new one.
    if (!FHistory.ConversationStartTime.isValid())
        FHistory.ConversationStartTime = QDateTime::currentDateTime();
}

void TAIChatHistoryManager::ResetConversationStartTime()
{
    FHistory.ConversationStartTime = QDateTime::currentDateTime();
}

void TAIChatHistoryManager::RecordDisplayEvent(const QString &Command, const QString &Data,
                                               int APIMessageIndex)
{
    if (!FRecordingEnabled)
        return;
    FHistory.DisplayEvents.append({QDateTime::currentDateTime(), Command, Data, APIMessageIndex});
}

void TAIChatHistoryManager::BeginSegment(const QString &SegmentType)
{
    // Segments do not nest: an open one is closed first, so that the new one starts right behind
    // it. The start positions are the current counts, which are the indexes the next message and
    // the next event will get.
    closeCurrentSegment();
    FCurrentSegmentType = SegmentType;
    FCurrentSegmentStartAPIIndex = FHistory.APIMessageCount;
    FCurrentSegmentStartDisplayIndex = int(FHistory.DisplayEvents.size());
}

void TAIChatHistoryManager::EndSegment()
{
    closeCurrentSegment();
}

void TAIChatHistoryManager::closeCurrentSegment()
{
    if (FCurrentSegmentType.isEmpty())
        return;
    // Both ends are inclusive. A segment begun at 4 display events and closed at 6 covers 4 to 5.
    // If nothing was added, each end is one below its start and the segment is dropped; if only
    // one side grew, the other is stored as such an empty range.
    const int apiEnd = FHistory.APIMessageCount - 1;
    const int displayEnd = int(FHistory.DisplayEvents.size()) - 1;
    if (displayEnd >= FCurrentSegmentStartDisplayIndex || apiEnd >= FCurrentSegmentStartAPIIndex)
        FHistory.Segments.append({FCurrentSegmentStartAPIIndex, apiEnd,
                                  FCurrentSegmentStartDisplayIndex, displayEnd,
                                  FCurrentSegmentType});
    FCurrentSegmentType.clear();
    FCurrentSegmentStartAPIIndex = -1;
    FCurrentSegmentStartDisplayIndex = -1;
}

void TAIChatHistoryManager::SyncWithAPIMessageCount(int APIMessageCount, int FilesSentCount)
{
    // Segment bounds are taken from this count, so it has to be up to date before a segment is
    // begun or ended.
    FHistory.APIMessageCount = APIMessageCount;
    FHistory.FilesSentCount = FilesSentCount;
}

bool TAIChatHistoryManager::HasHistory() const
{
    return !FHistory.DisplayEvents.isEmpty() || FHistory.APIMessageCount > 0;
}

json TAIChatHistoryManager::ToJson(const QDateTime &SavedAt) const
{
    // Writes only the number of API messages, not the messages themselves. The member names must
    // match those FromJson and rebuildIndex read, and "conversation_title" and "data" are also
    // searched for as raw bytes.
    json o = json::object();
    o["version"] = "1.0";
    o["saved_at"] = historyUtf8(FormatHistoryDateTime(SavedAt));
    o["conversation_start"] = historyUtf8(FormatHistoryDateTime(FHistory.ConversationStartTime));
    o["conversation_title"] = historyUtf8(FHistory.ConversationTitle);
    o["api_message_count"] = FHistory.APIMessageCount;
    o["files_sent_count"] = FHistory.FilesSentCount;
    json events = json::array();
    for (const TAIChatDisplayEvent &e : FHistory.DisplayEvents) {
        json j = json::object();
        j["timestamp"] = historyUtf8(FormatHistoryDateTime(e.Timestamp, true));
        j["command"] = historyUtf8(e.Command);
        j["data"] = historyUtf8(e.Data);
        j["api_message_index"] = e.APIMessageIndex;
        events.push_back(std::move(j));
    }
    o["display_events"] = std::move(events);
    json segments = json::array();
    for (const TAIChatConversationSegment &s : FHistory.Segments) {
        json j = json::object();
        j["type"] = historyUtf8(s.SegmentType);
        j["api_start"] = s.APIMessageStartIndex;
        j["api_end"] = s.APIMessageEndIndex;
        j["display_start"] = s.DisplayEventStartIndex;
        j["display_end"] = s.DisplayEventEndIndex;
        segments.push_back(std::move(j));
    }
    o["segments"] = std::move(segments);
    return o;
}

bool TAIChatHistoryManager::SaveToFile(const QString &FileName, QString *Error)
{
    // An invalid time would be written as an empty text and be read back as the moment of loading,
    // so a missing start time is fixed now.
    if (!FHistory.ConversationStartTime.isValid())
        FHistory.ConversationStartTime = QDateTime::currentDateTime();
    return WriteHistoryText(FileName, HistoryJsonText(ToJson(QDateTime::currentDateTime())), Error);
}

void TAIChatHistoryManager::FromJson(const json &Object)
{
    // The old state goes first, so a value that is not an object leaves an empty history. Missing
    // or mistyped required members throw EHistoryError from the helpers.
    Clear();
    if (!Object.is_object())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    FHistory.APIMessageCount = requiredInt(Object, "api_message_count");
    FHistory.FilesSentCount = requiredInt(Object, "files_sent_count");
    FHistory.ConversationStartTime = timeOr(Object, "conversation_start", now);
    if (const auto it = Object.find("conversation_title"); it != Object.end())
        FHistory.ConversationTitle = historyStr(*it);
    const json &events = required(Object, "display_events");
    if (!events.is_array())
        notFound("display_events");
    for (const json &e : events) {
        TAIChatDisplayEvent ev;
        ev.Command = requiredString(e, "command");
        ev.Data = requiredString(e, "data");
        ev.APIMessageIndex = requiredInt(e, "api_message_index");
        ev.Timestamp = timeOr(e, "timestamp", now);
        FHistory.DisplayEvents.append(std::move(ev));
    }
    const json &segments = required(Object, "segments");
    if (!segments.is_array())
        notFound("segments");
    for (const json &s : segments) {
        TAIChatConversationSegment seg;
        seg.SegmentType = requiredString(s, "type");
        seg.APIMessageStartIndex = requiredInt(s, "api_start");
        seg.APIMessageEndIndex = requiredInt(s, "api_end");
        seg.DisplayEventStartIndex = requiredInt(s, "display_start");
        seg.DisplayEventEndIndex = requiredInt(s, "display_end");
        FHistory.Segments.append(std::move(seg));
    }
}

void TAIChatHistoryManager::LoadFromFile(const QString &FileName)
{
    // A missing file is no error and returns before Clear, so whatever is in memory stays. An
    // unreadable or malformed file throws instead, after the old history is gone.
    if (!QFileInfo::exists(FileName))
        return;
    Clear();
    QByteArray text;
    QString error;
    if (!ReadHistoryText(FileName, text, &error))
        throw EHistoryError(error.toStdString());
    const std::optional<json> parsed = ParseJson(text);
    if (!parsed || !parsed->is_object())
        throw EHistoryError("not a JSON object");
    FromJson(*parsed);
}

// ---- The index -------------------------------------------------------------------

namespace {

bool readIndex(const QString &IndexFilePath, TConversationIndex &Index, QString &Why)
{
    QByteArray text;
    if (!ReadHistoryText(IndexFilePath, text, &Why))
        return false;
    const std::optional<json> parsed = ParseJson(text);
    if (!parsed || !parsed->is_object()) {
        Why = QStringLiteral("not a JSON object");
        return false;
    }
    // The helpers report a bad member by throwing. Here that becomes a false result with the
    // reason in Why, and the entries read before it are dropped so the caller never sees half a
    // list.
    try {
        if (const auto v = parsed->find("version"); v != parsed->end() && v->is_string())
            Index.Version = historyStr(*v);
        const json &list = required(*parsed, "conversations");
        if (!list.is_array())
            notFound("conversations");
        const QDateTime now = QDateTime::currentDateTime();
        for (const json &e : list) {
            TConversationIndexEntry entry;
            entry.FileName = requiredString(e, "filename");
            entry.Title = requiredString(e, "title");
            entry.StartTime = timeOr(e, "start_time", now);
            Index.Entries.append(std::move(entry));
        }
    } catch (const std::exception &e) {
        Index.Entries.clear();
        Why = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

// The index as the conversation files beside it say, oldest first.
TConversationIndex rebuildIndex(const QString &Folder)
{
    TConversationIndex index;
    QDir dir(Folder);
    // The entries follow the file names in this sorted listing; the start times read below do not
    // reorder them.
    const QStringList names = dir.entryList({QStringLiteral("*.json"), QStringLiteral("*.json.gz")},
                                            QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!IsConversationFileName(name))
            continue;
        QByteArray text;
        // One bad file is skipped without a report, so it cannot stop the others from being
        // listed.
        if (!ReadHistoryText(dir.filePath(name), text))
            continue;
        const std::optional<json> parsed = ParseJson(text);
        if (!parsed || !parsed->is_object())
            continue;
        TConversationIndexEntry entry;
        entry.FileName = name;
        if (const auto t = parsed->find("conversation_title"); t != parsed->end())
            entry.Title = historyStr(*t);
        // Without a usable start time in the file, the time it was last changed stands in.
        entry.StartTime =
            timeOr(*parsed, "conversation_start", QFileInfo(dir.filePath(name)).lastModified());
        index.Entries.append(std::move(entry));
    }
    return index;
}

} // namespace

void LoadConversationIndex(const QString &IndexFilePath, TConversationIndex &Index)
{
    // Starts empty, so a missing index file simply means no conversations.
    Index = TConversationIndex{};
    if (!QFileInfo::exists(IndexFilePath))
        return;
    QString why;
    if (readIndex(IndexFilePath, Index, why))
        return;
    // The damaged file has to be moved before the rebuilt index is saved, because both use the
    // same path. If the move fails, nothing is rebuilt or written here.
    if (KeepDamagedFileAside(IndexFilePath, why).isEmpty())
        return;
    Index = rebuildIndex(QFileInfo(IndexFilePath).absolutePath());
    SaveConversationIndex(IndexFilePath, Index);
}

bool SaveConversationIndex(const QString &IndexFilePath, const TConversationIndex &Index,
                           QString *Error)
{
    json o = json::object();
    o["version"] = historyUtf8(Index.Version);
    o["updated_at"] = historyUtf8(FormatHistoryDateTime(QDateTime::currentDateTime()));
    json list = json::array();
    for (const TConversationIndexEntry &e : Index.Entries) {
        json j = json::object();
        j["filename"] = historyUtf8(e.FileName);
        j["title"] = historyUtf8(e.Title);
        j["start_time"] = historyUtf8(FormatHistoryDateTime(e.StartTime));
        list.push_back(std::move(j));
    }
    o["conversations"] = std::move(list);
    // Rewrites the whole index each time, so Index must hold every entry that is to survive.
    return WriteHistoryText(IndexFilePath, HistoryJsonText(o), Error);
}

bool UpdateConversationInIndex(const QString &IndexFilePath, const QString &ConversationFileName,
                               const QString &Title, const QDateTime &StartTime)
{
    TConversationIndex index;
    // Reads the index from disk, changes one entry and writes it all back, so nothing is cached
    // between calls.
    LoadConversationIndex(IndexFilePath, index);
    bool found = false;
    // The file name is the key and is compared exactly, including case. The first match is updated
    // in place and keeps its position; a new conversation goes to the end.
    for (TConversationIndexEntry &e : index.Entries)
        if (e.FileName == ConversationFileName) {
            e.Title = Title;
            e.StartTime = StartTime;
            found = true;
            break;
        }
    if (!found)
        index.Entries.append({ConversationFileName, Title, StartTime});
    return SaveConversationIndex(IndexFilePath, index);
}

bool RemoveConversationFromIndex(const QString &IndexFilePath, const QString &ConversationFileName)
{
    TConversationIndex index;
    LoadConversationIndex(IndexFilePath, index);
    for (qsizetype i = 0; i < index.Entries.size(); ++i)
        if (index.Entries.at(i).FileName == ConversationFileName) {
            index.Entries.removeAt(i);
            break;
        }
    // Saves even when no entry matched, so a true result means the index was written, not that
    // something was removed.
    return SaveConversationIndex(IndexFilePath, index);
}

// ---- Search ----------------------------------------------------------------------

namespace {

bool containsFolded(const QString &Haystack, const QString &Needle)
{
    return Haystack.contains(Needle, Qt::CaseInsensitive);
}

// The escaped form a text takes in the files, for a quick byte test before
// anything is parsed: only ASCII needles can be tested that way.
bool asciiNeedle(const QString &Needle, QByteArray &Out)
{
    // Quotes, backslashes, control characters and everything outside ASCII look different in the
    // file than in the needle, so these needles go the slower way through the parser.
    for (const QChar c : Needle)
        if (c.unicode() < 32 || c.unicode() > 126 || c == u'"' || c == u'\\')
            return false;
    // Brings the needle into the form HistoryJsonText gives a text, then folds its case: A/b
    // becomes a\/b.
    Out = Needle.toLatin1().replace("/", "\\/").toLower();
    return true;
}

bool bytesContainFolded(QByteArrayView Hay, const QByteArray &LowerNeedle)
{
    if (LowerNeedle.isEmpty())
        return true;
    const uchar first = uchar(LowerNeedle.at(0));
    const uchar firstUp = uchar(std::toupper(first));
    const qsizetype n = LowerNeedle.size();
    const char *h = Hay.constData();
    // One past the last place where a match can start: 10 bytes and a needle of 3 allow starts 0
    // to 7. A needle longer than the text leaves the loop unentered.
    const char *end = h + Hay.size() - n + 1;
    const char *p = h;
    // memchr finds candidates far faster than a byte loop; both cases of the
    // first letter are looked for, the nearer one checked first.
    // "end" stands for "no further candidate".
    const char *lower = nullptr, *upper = firstUp != first ? nullptr : end;
    while (p < end) {
        // A candidate found earlier is kept until p has passed it, so memchr does not scan the
        // same stretch again. For "ab" in "xAaB", lower is 2 and upper 1; the try at 1 fails, p
        // moves to 2, the kept lower is tried and matches.
        if (!lower || (lower < p && lower != end)) {
            lower = static_cast<const char *>(std::memchr(p, first, size_t(end - p)));
            if (!lower)
                lower = end;
        }
        if (!upper || (upper < p && upper != end)) {
            upper = static_cast<const char *>(std::memchr(p, firstUp, size_t(end - p)));
            if (!upper)
                upper = end;
        }
        const char *c = std::min(lower, upper);
        if (c >= end)
            return false;
        qsizetype k = 1;
        while (k < n && char(std::tolower(uchar(c[k]))) == LowerNeedle.at(k))
            ++k;
        if (k == n)
            return true;
        p = c + 1;
    }
    return false;
}

// True when the text has LowerNeedle on a line that holds the title or a
// shown text. The files keep one member per line and no string spans lines,
// so the line tells which member a hit is in without parsing the file.
bool hitInShownText(const QByteArray &Text, const QByteArray &LowerNeedle)
{
    // The quotes, colon and space are exactly as dump writes them, and the opening quote of the
    // value is included, so only string values count.
    static const QByteArray prefixes[] = {"\"data\": \"", "\"conversation_title\": \""};
    qsizetype from = 0;
    while (from < Text.size()) {
        qsizetype end = Text.indexOf('\n', from);
        if (end < 0)
            end = Text.size();
        // Skips the indentation, which differs between the title and the events nested deeper.
        qsizetype start = from;
        while (start < end && Text.at(start) == ' ')
            ++start;
        for (const QByteArray &prefix : prefixes) {
            if (end - start > prefix.size() &&
                QByteArrayView(Text.constData() + start, prefix.size()) == prefix &&
                bytesContainFolded(QByteArrayView(Text.constData() + start + prefix.size(),
                                                  end - start - prefix.size()),
                                   LowerNeedle))
                return true;
        }
        from = end + 1;
    }
    return false;
}

bool conversationMatches(const QString &FileName, const QString &Needle)
{
    QByteArray text;
    if (!ReadHistoryText(FileName, text))
        return false;
    QByteArray quick;
    if (asciiNeedle(Needle, quick)) {
        // Most of the work can be saved here: if the needle is nowhere in the file, the lines need
        // not be split. A hit may still lie in a timestamp or a command, so the line test decides.
        if (!bytesContainFolded(text, quick))
            return false;
        return hitInShownText(text, quick);
    }
    const std::optional<json> parsed = ParseJson(text);
    if (!parsed || !parsed->is_object())
        return false;
    // Here the parsed strings are compared with Unicode case folding. As on the quick way, only
    // the title and the shown data count.
    if (const auto t = parsed->find("conversation_title");
        t != parsed->end() && containsFolded(historyStr(*t), Needle))
        return true;
    if (const auto events = parsed->find("display_events");
        events != parsed->end() && events->is_array())
        for (const json &e : *events)
            if (const auto d = e.find("data"); d != e.end() && containsFolded(historyStr(*d), Needle))
                return true;
    return false;
}

} // namespace

QStringList SearchConversations(const QString &Folder, const QString &Text)
{
    TConversationIndex index;
    LoadConversationIndex(QDir(Folder).filePath(QStringLiteral("index.json")), index);
    const qsizetype n = index.Entries.size();
    // One byte per entry rather than vector<bool>, whose packed bits could not be written by
    // several threads at once.
    std::vector<char> hit(size_t(n), 0);
    // Each file is read and inflated on its own, so the files are shared out
    // among a few threads; the order of the result is the index's.
    const int workers = int(std::clamp<qsizetype>(n / 64, 1, 4));
    const auto work = [&](int Worker) {
        // Each worker takes every workers-th entry: with 3, worker 1 handles 1, 4, 7 and so on. No
        // two write the same element, so no lock is needed.
        for (qsizetype i = Worker; i < n; i += workers) {
            const TConversationIndexEntry &e = index.Entries.at(i);
            // Cheapest test first: an empty search matches everything and a title hit saves
            // reading the file.
            hit[size_t(i)] = Text.isEmpty() || containsFolded(e.Title, Text) ||
                             conversationMatches(QDir(Folder).filePath(e.FileName), Text);
        }
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w)
        threads.emplace_back(work, w);
    // The calling thread does share 0 itself, and the joins must come before hit is read, because
    // the threads use these locals by reference.
    work(0);
    for (std::thread &t : threads)
        t.join();
    QStringList found;
    for (qsizetype i = 0; i < n; ++i)
        if (hit[size_t(i)])
            found << index.Entries.at(i).FileName;
    return found;
}

} // namespace ai
