#pragma once

// The saved conversations as the history browser lists them: read from the
// index and the folder (the index mended where it and the folder disagree),
// filtered by title, loaded into the chat, or deleted with their companion
// and their index entry.

#include <QDateTime>
#include <QList>
#include <QString>

namespace ai {

struct TConversationItem {
    QString FileName; // full path
    QString Title;
    QDateTime StartTime;
};
using TConversationItems = QList<TConversationItem>;

// Newest first; equal times keep their index order. Index entries whose file
// is gone are dropped and files missing from the index are added to it, and
// the index is rewritten when either happened.
TConversationItems LoadConversations(const QString &Folder);
// The items whose title contains Text (trimmed), ignoring case.
TConversationItems FilterConversations(const TConversationItems &Items, const QString &Text);
// "12m ago", "3h ago", "5d ago", "2w ago".
QString RelativeAge(const QDateTime &StartTime,
                    const QDateTime &Now = QDateTime::currentDateTime());

// Saves what the chat holds, makes FileName the current conversation and
// replays it into the chat. False with the reason when it cannot be loaded.
bool LoadConversationIntoChat(const QString &FileName, QString *Error = nullptr);
// Deletes the file, its companion and its index entry; the current
// conversation setting is cleared when it named this file.
bool DeleteConversation(const QString &FileName, QString *Error = nullptr);

} // namespace ai
