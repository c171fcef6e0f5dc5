#pragma once

// The files of a project as the AI chat and the coding agents reach them:
// every read, write, listing and removal goes through the platform's confined
// file access beneath a folder that was opened once and is held while the
// chat or the agent works there (the project, a Codex session's folder, the
// folder of a document the user opened). No link inside the folder can lead
// an access out of it, and once the folder's own name leads elsewhere
// (renamed, removed, swapped for a link) every access is refused with a
// sentence that says so. This is the one place in the agents that opens a
// project file.
//
// A path an agent names is resolved once, where its tool takes it, into a
// TAgentPath; everything the tool does then takes that value, so one place
// decides where a path leads.
//
// Any thread, unless said otherwise.

#include "platform/ConfinedFile.h"

#include <QString>

#include <functional>
#include <memory>

namespace foundation {
class TEncoding;
}

namespace agents {

// The outcome of one access: Done, Refused (with the reason, for the model
// and the status line) or Failed.
using TFileAccess = platform::ConfinedResult;
// A folder held open while someone works beneath it.
using THeldFolder = std::shared_ptr<const platform::ConfinedFolder>;

// A path an agent or the AI chat named, resolved.
struct TAgentPath {
    THeldFolder Root;    // what it is reached beneath; null when nothing is
    QString Rel;         // beneath Root, "/"-separated; empty for Root itself
    QString FullPath;    // Root's name + "/" + Rel: what documents and texts name
    QString DisplayName; // as the tool texts show it
    // Why the path may not be used, a sentence; empty when it may.
    QString Refusal;
    // The path was refused by the confined access (a link on the way, a
    // folder whose name no longer leads to it), not only found wanting.
    bool RefusedAccess = false;
    int Error = 0; // the refusal's errno (ESTALE: the root's name moved)
    platform::EntryKind Kind = platform::EntryKind::Missing; // when it was resolved
    bool Exists = false; // an existing regular file
};

// FullPath (absolute) reached beneath Root: refused when it does not lie
// beneath it, when Root's name no longer leads to it, when a link lies on
// the way, or when it names a device, pipe or socket.
TAgentPath AgentPathBeneath(const THeldFolder &Root, const QString &FullPath,
                            const QString &DisplayName = QString());

// Whether Root's name still leads to the folder held: a refusal says so, and
// the user is told once, on the status line (never in a message box).
TFileAccess CheckHeldFolder(const THeldFolder &Root);

// What Path is now, looked at again beneath its root.
platform::EntryKind AgentFileKind(const TAgentPath &Path, TFileAccess *Access = nullptr);
// The bytes of the file (MaxSize as for ConfinedFolder::readFile).
TFileAccess ReadAgentBytes(const TAgentPath &Path, QByteArray &Bytes, qint64 MaxSize = -1);
// Its decoded text, with the encoding it was read in.
TFileAccess ReadAgentText(const TAgentPath &Path, QString &Text,
                          const foundation::TEncoding **Encoding = nullptr, qint64 MaxSize = -1);
// Writes Text in Encoding (UTF-8 without BOM when null).
TFileAccess WriteAgentText(const TAgentPath &Path, const QString &Text,
                           const foundation::TEncoding *Encoding, bool MakeFolders);
// Makes the folders Path lies in.
TFileAccess MakeAgentFolders(const TAgentPath &Path);
// Runs Work (the program's own loading or saving of Path's file, which reads
// through openRegularForReading and writes through the checked save
// routine) so that whatever it reads or writes beneath Path's root goes
// through the confined access; the answer is Refused when a link stopped it,
// or when the root's name no longer leads to it, and Failed, with what the
// program's code noted, when Work answered false for another reason.
TFileAccess RunConfined(const TAgentPath &Path, const std::function<bool()> &Work);

// A session's folder (a project, a Codex session's working folder), opened
// now by its name and held while the result is kept.
THeldFolder HoldSessionFolder(const QString &Folder);

// The program's own files beside the project (settings, lock files, logs,
// pasted pictures) go the same way, beneath their own folder: the name
// itself is never followed as a link, and a pipe in its place is refused
// rather than waited on.
TFileAccess ReadOwnFile(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize = -1);
TFileAccess WriteOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode = 0600);
TFileAccess AppendOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode = 0600);
TFileAccess RemoveOwnFile(const QString &FullPath);

// A path for status lines and texts: relative to Root when beneath it, else
// in full, with control characters shown as platform::shownFileName does.
QString StatusPathOf(const QString &Root, const QString &FullPath);
// A name or path as the texts show it (platform::shownFileName).
QString ShownPath(const QString &Path);

} // namespace agents
