/*
 * Turns a folder of conversation files plus its index into the list the history browser shows, and
 * carries out loading and deleting for it. LoadConversations first takes the index entries whose
 * files exist, then scans the folder for the rest, reading title and start from those files
 * themselves. Loading and deleting work through the current-conversation option, which must agree
 * with what the chat holds and is saved whenever it changes here.
 */
#include "ai/historybrowser/aihistorylist.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aiseams.h"
#include "ai/history/mz_ai_history.h"
#include "foundation/constants.h"
#include "foundation/global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ai {

namespace {

QString indexPath(const QString &Folder)
{
    return QDir(Folder).filePath(QStringLiteral("index.json"));
}

// Title and start of a file the index does not know; false when it cannot
// be read or is not a JSON object.
bool readConversationHeader(const QString &Path, QString &Title, QDateTime &Start)
{
    // Title and Start are written only once the text has parsed as an object, so on false the
    // caller's variables are untouched.
    QByteArray text;
    if (!ReadHistoryText(Path, text))
        return false;
    const std::optional<json> parsed = ParseJson(text);
    if (!parsed || !parsed->is_object())
        return false;
    Title.clear();
    if (const auto t = parsed->find("conversation_title"); t != parsed->end() && t->is_string())
        Title = JsonToQString(*t).trimmed();
    if (Title.isEmpty())
        Title = QStringLiteral("(no title)");
    Start = QDateTime();
    if (const auto s = parsed->find("conversation_start"); s != parsed->end() && s->is_string())
        Start = ParseHistoryDateTime(JsonToQString(*s));
    // A missing or unreadable start becomes the present moment, so such a file sorts as the
    // newest. LoadConversations then writes that time to the index, which later listings use
    // instead of reading the file again.
    if (!Start.isValid())
        Start = QDateTime::currentDateTime();
    return true;
}

} // namespace

TConversationItems LoadConversations(const QString &Folder)
{
    TConversationItems items;
    const QDir dir(Folder);
    if (!dir.exists())
        return items;
    TConversationIndex index;
    LoadConversationIndex(indexPath(Folder), index);
    bool changed = false;
    TConversationIndexEntries kept;
    // Names already listed, so that the folder scan below opens only the files the index lacks.
    QSet<QString> known;
    for (const TConversationIndexEntry &e : index.Entries) {
        const QString path = dir.filePath(e.FileName);
        if (!QFileInfo(path).isFile()) {
            changed = true;
            continue;
        }
        kept << e;
        known.insert(e.FileName);
        items << TConversationItem{path, e.Title, e.StartTime};
    }
    // Both patterns are needed: a wildcard must match the whole name, so "*.json" does not find
    // "x.json.gz".
    const QStringList names = dir.entryList({QStringLiteral("*.json"), QStringLiteral("*.json.gz")},
                                            QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!IsConversationFileName(name) || known.contains(name))
            continue;
        QString title;
        QDateTime start;
        // An unreadable file is left out of both the list and the index, so the next listing tries
        // it again.
        if (!readConversationHeader(dir.filePath(name), title, start))
            continue;
        kept << TConversationIndexEntry{name, title, start};
        known.insert(name);
        items << TConversationItem{dir.filePath(name), title, start};
        changed = true;
    }
    if (changed) {
        // The index keeps its own order, with new files appended by name; the sort below touches
        // only the returned items.
        index.Entries = kept;
        SaveConversationIndex(indexPath(Folder), index);
    }
    // A stable sort: equal times keep the order the index gave them.
    std::stable_sort(items.begin(), items.end(),
                     [](const TConversationItem &A, const TConversationItem &B) {
                         // The comparison must stay strict: with ">=" equal times would each
                         // precede the other, which std::stable_sort does not allow.
                         return A.StartTime > B.StartTime;
                     });
    return items;
}

TConversationItems FilterConversations(const TConversationItems &Items, const QString &Text)
{
    const QString needle = Text.trimmed();
    if (needle.isEmpty())
        return Items;
    TConversationItems kept;
    for (const TConversationItem &item : Items)
        if (item.Title.contains(needle, Qt::CaseInsensitive))
            kept << item;
    return kept;
}

QString RelativeAge(const QDateTime &StartTime, const QDateTime &Now)
{
    // Each unit is cut down, not rounded: 119 minutes give "1h ago", and 13 days give "1w ago". A
    // start in the future gives zero or negative minutes, shown as "0m ago".
    const qint64 minutes = StartTime.secsTo(Now) / 60;
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(std::max<qint64>(minutes, 0));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    return QStringLiteral("%1w ago").arg(days / 7);
}

bool LoadConversationIntoChat(const QString &FileName, QString *Error)
{
    // The order matters: an open round is cancelled first, then the chat is saved while the option
    // still names the old conversation.
    if (TAIChatPanel *p = AIChatPanel(); p && p->HasOpenRound())
        p->CancelRoundSilently(QStringLiteral("conversation loaded"));
    if (ChatHistory().HasHistory())
        SaveCurrentConversation();
    // Only the bare name is used; the file is looked up in ConversationFolder(), whatever folder
    // FileName had.
    const QString name = QFileInfo(FileName).fileName();
    if (!QFileInfo(ConversationFolder() + name).isFile()) {
        if (Error)
            *Error = QStringLiteral("The file %1 does not exist.")
                         .arg(QDir::toNativeSeparators(ConversationFolder() + name));
        return false;
    }
    // LoadCurrentConversation takes no name, so the option has to be set before the call.
    foundation::Options.Tools.AICurrentConversationFile = name;
    foundation::SaveAICurrentConversationFile();
    LoadCurrentConversation();
    // A file that turned out damaged was set aside and cleared the setting.
    if (foundation::Options.Tools.AICurrentConversationFile != name) {
        if (Error)
            *Error = QStringLiteral("The conversation file is damaged and was set aside.");
        return false;
    }
    return true;
}

bool DeleteConversation(const QString &FileName, QString *Error)
{
    const QFileInfo fi(FileName);
    const QString folder = fi.absolutePath();
    const QString name = fi.fileName();
    // A file that is already gone is no error: its companion and index entry are still removed.
    if (fi.exists() && !QFile::remove(FileName)) {
        if (Error)
            *Error =
                QStringLiteral("%1 could not be deleted.").arg(QDir::toNativeSeparators(FileName));
        return false;
    }
    const QString companion = QDir(folder).filePath(GetApiHistoryFileName(name));
    if (QFileInfo::exists(companion))
        QFile::remove(companion);
    if (!RemoveConversationFromIndex(indexPath(folder), name)) {
        if (Error)
            *Error = QStringLiteral("The conversation index could not be written.");
        return false;
    }
    // A reference, so clear() empties the option itself before it is saved.
    QString &current = foundation::Options.Tools.AICurrentConversationFile;
    if (current == name) {
        current.clear();
        foundation::SaveAICurrentConversationFile();
    }
    return true;
}

} // namespace ai
